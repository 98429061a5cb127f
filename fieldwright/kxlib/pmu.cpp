/*
 * Models a fixture: its identity, its place on the map, what its firmware and type flags allow,
 * and its short map element. The position is not held here but in a map item that MapItemHooks
 * makes in the constructor and removes in the destructor. The capability tests build on each
 * other, from isEmber() to supportsEncryption() and from supportsKXACalibration() to
 * needsKXACalibration(). The physical read and write operations in this class simply return
 * Failure.
 */
#include "pmu.h"

#include "mapitemhooks.h"
#include "rvmodel.h"

PMU::PMU() : m_uuid(QUuid::createUuid())
{
    m_mapItem = MapItemHooks::createItem(MapItemHooks::Fixture, RVModel::getNextId(), this);
}

PMU::~PMU()
{
    MapItemHooks::destroyItem(m_mapItem);
}

QString PMU::getEESNStr() const
{
    // Pads to eight digits, so 0x1A2B gives "00001A2B". The width is a minimum and cuts nothing
    // off.
    return QStringLiteral("%1").arg(m_EEsn, 8, 16, QLatin1Char('0')).toUpper();
}

double PMU::x() const
{
    return MapItemHooks::itemPos(m_mapItem).x();
}

double PMU::y() const
{
    return MapItemHooks::itemPos(m_mapItem).y();
}

void PMU::setX(double x)
{
    // The hook sets both coordinates at once, so the other one is read back from the item and
    // passed along unchanged.
    MapItemHooks::setItemPos(m_mapItem, QPointF(x, this->y()));
}

void PMU::setY(double y)
{
    MapItemHooks::setItemPos(m_mapItem, QPointF(this->x(), y));
}

void PMU::doSignalXYPositionChanged()
{
    emit signalXYPositionChanged(m_uuid);
}

bool PMU::isEmber() const
{
    static const char* const fn = "bool PMU::isEmber()";
    // A nonzero firmware value decides alone: true from 0x20000000000 upward. Only when it is 0
    // does the serial number decide, with true from 0x4000000 upward.
    if (m_EEfwRevDate != 0) {
        KXDebug(10000, fn) << QStringLiteral("FW: %1").arg(m_EEfwRevDate, 16, 16, QLatin1Char('0'));
        return m_EEfwRevDate > 0x1FFFFFFFFFFull;
    }
    KXDebug(10000, fn) << QStringLiteral("SN: %1").arg(m_EEsn, 8, 16, QLatin1Char('0'));
    return m_EEsn > 0x3FFFFFF;
}

bool PMU::supportsKXACalibration() const
{
    return m_isKXA || m_isKXAV_S_01 || m_isKXAV || m_isDaliKind15 || m_isDaliKind16 || m_isQPM;
}

bool PMU::supportsEncryption() const
{
    if (!isEmber())
        return false;
    // With no firmware value to compare, the serial number test in isEmber() is enough for a yes.
    if (m_EEfwRevDate == 0)
        return true;
    // The shift drops the low 24 bits, leaving the part to compare. For example 0x020105ABCDEF
    // becomes 0x020105, which reaches 0x020100 but not the higher bound 0x020109.
    const quint64 needed = (supportsKXACalibration() || m_isGen2Ember) ? 0x020109 : 0x020100;
    return (m_EEfwRevDate >> 24) >= needed;
}

bool PMU::needsKXACalibration() const
{
    if (!supportsKXACalibration() || isSensorOnly())
        return false;
    // Having no children, or a count other than the expected one, asks for calibration whatever
    // the power values are. Fixtures with m_isKXAV set skip this test and go by the power values
    // alone.
    if (!m_isKXAV && (m_daliChildCount == 0 || m_daliChildCount != m_expectedDaliChildCount))
        return true;
    // One of the three values at 0xFFFFFF is enough.
    return m_powerAt0 == 0xFFFFFF || m_powerAt1 == 0xFFFFFF || m_powerAt100 == 0xFFFFFF;
}

bool PMU::usesFixtureCharacterization() const
{
    if (m_daliChildCount > 0) {
        bool all = true;
        for (int i = 0; i < m_daliChildCount; ++i) {
            // Codes are read only for the first 16 children. A further child counts as code 0,
            // which fails the test below, so a fixture with 17 children can qualify only through
            // m_isKXAV.
            const quint64 code = i < 16 ? m_daliChildProdCode[i] : 0;
            // Compares the top seven bits of the low 32, so 0x86000000 to 0x87FFFFFF match and
            // 0x88000000 does not.
            if ((code & 0xFE000000) != 0x86000000) {
                all = false;
                break;
            }
        }
        if (all)
            return true;
    }
    return m_isKXAV;
}

void PMU::setLastCommandSucceeded(bool ok)
{
    // Success sets state 2 from any state. A failure sets 3, but leaves a state of 1 as it is.
    if (ok)
        m_lastCommandState = 2;
    else if (m_lastCommandState != 1)
        m_lastCommandState = 3;
}

// The map element holds the identity, the names, zone and group; the full
// attribute set is written by the fixture element code.
bool PMU::toDomElementWorker(QDomElement element, int)
{
    const QString zone = QStringLiteral("%1").arg(m_zoneId, 4, 16, QLatin1Char('0'));
    element.setAttribute(QStringLiteral("uuid"), m_uuid.toString());
    element.setAttribute(QStringLiteral("sn"), getEESNStr());
    element.setAttribute(QStringLiteral("name"), m_mapName);
    element.setAttribute(QStringLiteral("zone_id"), zone);
    element.setAttribute(QStringLiteral("map_zone_id"), zone);
    element.setAttribute(QStringLiteral("group_id"), QString::number(m_groupId));
    element.setAttribute(QStringLiteral("x"), QString::number(x(), 'f', 2));
    element.setAttribute(QStringLiteral("y"), QString::number(y(), 'f', 2));
    return true;
}

RVOpenStatus PMU::fromDomElementWorker(RVModel* model, int, bool)
{
    static const char* const fn = "virtual RVOpenStatus PMU::fromDomElementWorker(RVModel*, int, bool)";
    m_uuid = QUuid(getAttribute(QStringLiteral("uuid")));
    // The uuid from the file has already replaced the one made in the constructor, also when this
    // check then refuses the item.
    if (model && model->getPMUbyUUID(m_uuid)) {
        KXDebug(100, fn) << "Item already exists" << m_uuid;
        return RVOpenStatus::MergeConflict;
    }
    bool ok = false;
    const QString snText = getAttribute(QStringLiteral("sn"), QStringLiteral("0"));
    m_EEsn = snText.toULongLong(&ok, 16);
    if (!ok) {
        KXDebug(1, fn) << "Couldn't convert sn from" << snText;
        return RVOpenStatus::ContentError;
    }
    // Serial number 0, also the default for a missing attribute, is exempt from the check, so many
    // fixtures without a serial number can share a map.
    if (model && m_EEsn != 0 && model->getPMUbySN(m_EEsn)) {
        KXDebug(100, fn) << "Item SN already exists" << getEESNStr();
        return RVOpenStatus::MergeConflict;
    }
    m_mapName = getAttribute(QStringLiteral("name"));
    m_zoneId = quint16(getAttribute(QStringLiteral("zone_id"), QStringLiteral("0")).toUInt(nullptr, 16));
    getAttribute(QStringLiteral("map_zone_id"));
    m_groupId = quint16(getAttribute(QStringLiteral("group_id"), QStringLiteral("0")).toUInt());
    // A missing coordinate reads as 0, so this flag is what tells a fixture without a position
    // from one placed at 0.
    m_hasMapPosition = hasAttribute(QStringLiteral("x"));
    const double px = getAttribute(QStringLiteral("x"), QStringLiteral("0")).toDouble();
    const double py = getAttribute(QStringLiteral("y"), QStringLiteral("0")).toDouble();
    MapItemHooks::setItemPos(m_mapItem, QPointF(px, py));
    return RVOpenStatus::Success;
}

KXResult PMU::toPhysicalFixture(RVModel*, PMU_Remote*)
{
    return KXResult::Failure;
}

KXResult PMU::fromPhysicalFixtureSimple()
{
    return KXResult::Failure;
}

KXResult PMU::fromPhysicalFixture()
{
    return KXResult::Failure;
}

KXResult PMU::readBatteryBackupInfo()
{
    return KXResult::Failure;
}

KXResult PMU::readLightbarFirmwareVersions(PMU*)
{
    return KXResult::Failure;
}

KXResult PMU::writeDaliMinDim(unsigned char child, int minimum, QString& reply)
{
    static const char* const fn = "virtual KXResult PMU::writeDaliMinDim(unsigned char, int, QString&)";
    KXDebug(700, fn) << int(child) << "mindim:" << minimum;
    // The value has to go out first, as dali_command() below carries only the child and the
    // command number. If this step fails, the command is not sent and the stored minimum stays as
    // it was.
    KXResult r = setup_set_dtr(static_cast<unsigned char>(minimum & 0xFF), reply);
    if (!r.isSuccess())
        return r;
    r = dali_command(child, 0x2B, 2, reply);
    m_EEDaliMinDim = minimum;
    if (!r.isSuccess())
        return r;
    // The result and the reply come from reading the value back, not from the write itself.
    return readDaliMinDim(reply);
}
