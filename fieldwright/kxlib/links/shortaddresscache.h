#pragma once
// Process-wide table from device serial number to its last known network short address.

#include <QHash>
#include <QMutex>
#include <QObject>

class ShortAddressCache : public QObject
{
    Q_OBJECT
public:
    static ShortAddressCache* Instance();

    bool contains(unsigned long sn);
    // 0 when nothing is cached for the serial number.
    unsigned short getAddressForSN(unsigned long sn);
    // Address 0 is refused; notify emits signalShortAddressCacheChanged.
    void setSNAddress(unsigned long sn, unsigned short address, bool notify);
    bool removeAddressForSN(unsigned long sn);
    // Forgets every address, quietly (a fresh start of the table).
    void clear();

signals:
    void signalShortAddressCacheChanged(unsigned long sn, unsigned short address);

private:
    ShortAddressCache() = default;

    QHash<unsigned long, unsigned short> m_table;
    QMutex m_lock;
};
