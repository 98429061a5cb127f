#include "shortaddresscache.h"

#include "kxdebug.h"

static QString snText(unsigned long sn)
{
    return QStringLiteral("%1").arg(sn, 8, 16, QLatin1Char('0'));
}

static QString addrText(unsigned short address)
{
    return QStringLiteral("%1").arg(address, 4, 16, QLatin1Char('0'));
}

ShortAddressCache* ShortAddressCache::Instance()
{
    // Function-local static: thread-safe creation, lives until the process ends.
    static ShortAddressCache* s_instance = new ShortAddressCache;
    return s_instance;
}

bool ShortAddressCache::contains(unsigned long sn)
{
    QMutexLocker locker(&m_lock);
    return m_table.contains(sn);
}

unsigned short ShortAddressCache::getAddressForSN(unsigned long sn)
{
    QMutexLocker locker(&m_lock);
    return m_table.value(sn, 0);
}

void ShortAddressCache::setSNAddress(unsigned long sn, unsigned short address, bool notify)
{
    if (address == 0) {
        KXDebug(500, Q_FUNC_INFO) << QStringLiteral("Bug: Tried to add short addr of 0 for %1").arg(snText(sn));
        return;
    }
    {
        QMutexLocker locker(&m_lock);
        m_table.insert(sn, address);
    }
    if (notify) {
        KXDebug(500, Q_FUNC_INFO) << QStringLiteral("Added %1: %2").arg(snText(sn), addrText(address));
        emit signalShortAddressCacheChanged(sn, address);
    } else {
        KXDebug(701, Q_FUNC_INFO) << QStringLiteral("Added %1: %2 quietly").arg(snText(sn), addrText(address));
    }
}

bool ShortAddressCache::removeAddressForSN(unsigned long sn)
{
    bool removed = false;
    {
        QMutexLocker locker(&m_lock);
        removed = m_table.remove(sn);
    }
    if (removed)
        KXDebug(500, Q_FUNC_INFO) << QStringLiteral("Removed %1").arg(snText(sn));
    return removed;
}

void ShortAddressCache::clear()
{
    QMutexLocker locker(&m_lock);
    m_table.clear();
}
