#pragma once
// DALI bus of a simulated adapter: up to 16 control gears with their data
// transfer registers, minimum level, fade time, output level, measured power
// and memory banks. Takes the bytes of the unit's "Y" requests.

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

namespace fwpeer {

struct DaliChild
{
    quint8 minLevel = 1;
    quint8 fadeTime = 0;
    quint16 level = 0;       // output level last set from DTR1:DTR0
    quint16 powerDeciW = 0;  // measured power in 0.1 W
    // When set, the measured power (0.1 W) follows the output level through it.
    std::function<quint16(quint16 level)> powerCurve;
    bool answers = true;     // false: a gear that does not answer queries
    // Memory banks 0 to 3, 32 bytes each. Bank 0: GTIN at 3, firmware at 9, serial at 11;
    // bank 2: the dimming curve at offsets 3 to 16; bank 3: the driver's firmware code at 3.
    QByteArray banks[4] = {QByteArray(32, '\0'), QByteArray(32, '\0'), QByteArray(32, '\0'), QByteArray(32, '\0')};
    quint8 dtr0 = 0;
    quint8 dtr1 = 0;
    quint8 dtr2 = 0;
    // Device types QUERY DEVICE TYPE reports: none (the gear does not answer), one, or
    // several (0xFF, then each by QUERY NEXT DEVICE TYPE, then 0xFE).
    QList<quint8> deviceTypes;
    int nextDeviceType = 0;

    // The nine curve values kept in bank 2.
    QList<int> curve() const;
    void setCurve(const QList<int>& curve);
    void setIdentity(quint64 gtin, quint16 firmware, quint32 serial);
    // Power now measured, in 0.1 W.
    quint16 power() const { return powerCurve ? powerCurve(level) : powerDeciW; }
};

class DaliBus
{
public:
    int childCount() const { return int(m_children.size()); }
    // Appends a child; its short address is its index.
    int addChild(const DaliChild& child = DaliChild());
    void clear() { m_children.clear(); }
    DaliChild child(int index) const { return m_children.value(index); }
    DaliChild& childRef(int index) { return m_children[index]; }
    // Forward frames carried, oldest first (the request bytes in hexadecimal).
    QStringList frames() const { return m_frames; }

    // Handles the hexadecimal bytes after "Y"; value is the reply's value text: data, then the
    // status "01" when a gear answered ("00" when none did). False for a malformed request.
    bool handle(const QString& hexBytes, QString& value);

private:
    QList<int> addressed(quint8 addressByte) const;
    QString query(const QList<int>& gears, quint8 opcode);

    QList<DaliChild> m_children;
    QStringList m_frames;
};

}  // namespace fwpeer
