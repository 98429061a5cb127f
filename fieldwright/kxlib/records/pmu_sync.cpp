// Fixture device synchronisation: the PMU operations that move settings
// between the site map and a physical fixture, through the record's own
// transport operations.

#include <QRegularExpression>

#include "fixturecharacterization.h"
#include "kxworker.h"
#include "pmu.h"
#include "pmu_remote.h"
#include "rvmodel.h"
#include "rvnetwork.h"
#include "rvrule.h"
#include "rvzone.h"

namespace {

constexpr quint64 version(quint64 major, quint64 minor, quint64 patch)
{
    return major << 40 | minor << 32 | patch << 24;
}

// Major and minor number as 0xMMmm.
constexpr quint64 majorMinor(quint64 v)
{
    return v >> 32;
}

QString hexUpper(quint64 v, int width)
{
    return QStringLiteral("%1").arg(v, width, 16, QLatin1Char('0')).toUpper();
}

QString hexLower(quint64 v, int width)
{
    return QStringLiteral("%1").arg(v, width, 16, QLatin1Char('0'));
}

// A text read parsed as hexadecimal: 1 "unexpected" when it does not parse.
KXResult readHexText(PMU& pmu, unsigned long reg, quint64& value)
{
    QString text;
    const KXResult r = pmu.getRegister(reg, text);
    if (!r.isSuccess())
        return r;
    bool ok = false;
    const quint64 v = text.toULongLong(&ok, 16);
    if (!ok)
        return KXResult::Unexpected;
    value = v;
    return KXResult::Success;
}

KXResult readNumber(PMU& pmu, unsigned long reg, quint64& value)
{
    unsigned long v = 0;
    const KXResult r = pmu.getRegister(reg, v);
    if (r.isSuccess())
        value = v;
    return r;
}

}  // namespace

quint8 PMU::lightBarLocation(int i)
{
    return i >= 0 && i < 8 ? quint8(i) : 0;
}

quint16 PMU::deviceDelayFor(quint64 ruleDelay) const
{
    // A rule delay below the device's own minimum is written as 0, not wrapped round.
    if (ruleDelay <= m_minDelay)
        return 0;
    return quint16((ruleDelay - m_minDelay) & 0xFFFF);
}

KXResult PMU::toPhysicalFixture(RVModel* model, PMU_Remote* map)
{
    static const char* const fn = "virtual KXResult PMU::toPhysicalFixture(RVModel*, PMU_Remote*)";
    RVZone* zone = model && map ? model->getRVZonebyID(map->m_zoneId) : nullptr;
    RVRule* rule = zone ? model->getRVRulebyUUID(zone->m_ruleUuid) : nullptr;
    if (!rule) {
        KXDebug(100, fn) << "no zone or rule for zone" << int(map ? map->m_zoneId : 0);
        return KXResult::Failure;
    }
    KXResult r;
    // A stopped worker's transfer ends before its next exchange: nothing more of it goes out.
    const auto stopped = [] { return KXWorker::currentCancelled(); };
    const KXResult halted = KXResult::Failure;
    const auto fail = [&](KXResult result) {
        KXDebug(100, fn) << "failed:" << result.toString() << "for" << getEESNStr();
        return result;
    };

    m_description = map->m_description;
    m_EEname = map->m_mapName;
    if (!(r = stopped() ? halted : setText(m_EEname)).isSuccess())
        return fail(r);
    map->m_EEname = m_EEname;

    if (!(r = stopped() ? halted : readHexText(*this, 0x00, map->m_EEfwRevDate)).isSuccess())
        return fail(r);
    if (!(r = stopped() ? halted : readNumber(*this, 0x01, m_EEprodCode)).isSuccess())
        return fail(r);
    map->m_EEprodCode = m_EEprodCode;
    if (stopped())
        return fail(KXResult::Failure);
    if (m_EEpicFwCode == 0)
        readNumber(*this, 0x41, m_EEpicFwCode);  // older firmware has no code register
    prodCodeWasUpdated();
    map->m_EEpicFwCode = m_EEpicFwCode;
    map->prodCodeWasUpdated();
    if (!(r = stopped() ? halted : readNumber(*this, 0x02, m_EEsn)).isSuccess())
        return fail(r);
    map->m_EEsn = m_EEsn;
    if (!(r = stopped() ? halted : setRegister(0x05, 0xFFFFul, false)).isSuccess())
        return fail(r);

    m_EEactive = quint16(hwDimFromSwDim(rule->m_activeLevel));
    if (!(r = stopped() ? halted : setRegister(0x08, m_EEactive, false)).isSuccess())
        return fail(r);
    map->m_EEactive = m_EEactive;
    m_EEinactive = quint16(hwDimFromSwDim(rule->m_inactiveLevel));
    if (!(r = stopped() ? halted : setRegister(0x09, m_EEinactive, false)).isSuccess())
        return fail(r);
    map->m_EEinactive = m_EEinactive;
    m_EEdelay = deviceDelayFor(rule->m_delay);
    if (!(r = stopped() ? halted : setRegister(0x0B, m_EEdelay, false)).isSuccess())
        return fail(r);
    map->m_EEdelay = m_EEdelay;

    if (supportsDimRamp()) {
        m_EErampUpSpeed = zone->m_rampUpSpeed * 128;
        if (!(r = stopped() ? halted : setRegister(0x71, m_EErampUpSpeed, false)).isSuccess())
            return fail(r);
        map->m_EErampUpSpeed = m_EErampUpSpeed;
        m_EErampDownSpeed = zone->m_rampDownSpeed * 128;
        if (!(r = stopped() ? halted : setRegister(0x72, m_EErampDownSpeed, false)).isSuccess())
            return fail(r);
        map->m_EErampDownSpeed = m_EErampDownSpeed;
    }

    if (!(r = stopped() ? halted : readNumber(*this, 0x1A, m_EEbuildTime)).isSuccess())
        return fail(r);
    map->m_EEbuildTime = m_EEbuildTime;
    for (unsigned long reg : {0x20ul, 0x24ul, 0x26ul, 0x27ul, 0x28ul}) {
        if (!(r = stopped() ? halted : setRegister(reg, 0xFFFFul, false)).isSuccess())
            return fail(r);
    }
    if (!(r = stopped() ? halted : setRegister(0x29, QStringLiteral("FFFFFFFF"))).isSuccess())
        return fail(r);
    if (!(r = stopped() ? halted : setRegister(0x2B, 0xFFFFul, false)).isSuccess())
        return fail(r);

    if (!(r = stopped() ? halted : readNumber(*this, 0x2D, map->m_EEminDim)).isSuccess())
        return fail(r);
    if (m_EEfwRevDate >= version(1, 0, 7) && !(r = stopped() ? halted : setRegister(0x37, 0x7FFFul, false)).isSuccess())
        return fail(r);
    if (m_EEfwRevDate == 0 && !(r = stopped() ? halted : readHexText(*this, 0x00, m_EEfwRevDate)).isSuccess())
        return fail(r);
    map->m_EEfwRevDate = m_EEfwRevDate;

    QString radioCode;
    if (stopped())
        return fail(KXResult::Failure);
    const bool radioRead = getRegister(0x42, radioCode).isSuccess();
    if (radioRead && radioCode != QLatin1String("00000000") && !stopped()) {
        if (m_EEwirelessFW.isEmpty())
            readProtocolVersion(m_EEwirelessFW);
        map->m_EEwirelessFW = m_EEwirelessFW;
    }
    if (m_EEwirelessFwCode == 0 && radioRead) {
        bool ok = false;
        const quint64 code = radioCode.toULongLong(&ok, 16);
        if (ok)
            m_EEwirelessFwCode = code;
    }
    map->m_EEwirelessFwCode = m_EEwirelessFwCode;

    if (stopped())
        return fail(KXResult::Failure);
    if (m_hasPowerFW) {
        unsigned long v = 0;
        if (m_EEpowerFW == 0 && getPowerRegister(1, v).isSuccess())
            m_EEpowerFW = v;
        map->m_EEpowerFW = m_EEpowerFW;
        if (m_EEpowerFwCode == 0 && !stopped() && getPowerRegister(0, v).isSuccess())
            m_EEpowerFwCode = v;
        map->m_EEpowerFwCode = m_EEpowerFwCode;
    }
    if (stopped())
        return fail(KXResult::Failure);
    readLightbarFirmwareVersions(map);
    if (stopped())
        return fail(KXResult::Failure);

    if (m_EEfwRevDate < version(1, 0, 8)) {
        m_EEeepromSizeLog2 = map->m_EEeepromSizeLog2 = 13;
        m_EEhwRev = map->m_EEhwRev = 0x801;
    } else {
        if (!isEmber()) {
            quint64 size = 0;
            if (!(r = stopped() ? halted : readNumber(*this, 0x39, size)).isSuccess())
                return fail(r);
            if (size > 0xFF)
                return fail(KXResult::Failure);
            m_EEeepromSizeLog2 = quint8(size);
        }
        map->m_EEeepromSizeLog2 = m_EEeepromSizeLog2;
        if (!(r = stopped() ? halted : readNumber(*this, 0x3A, m_EEhwRev)).isSuccess())
            return fail(r);
        map->m_EEhwRev = m_EEhwRev;
    }

    const bool ember = isEmber();
    bool radioAndDimming = ember || m_EEfwRevDate >= version(1, 0, 11);
    if (!ember && radioAndDimming) {
        quint64 hold = 0, period = 0;
        if (!(r = stopped() ? halted : readNumber(*this, 0x3F, hold)).isSuccess() || !(r = stopped() ? halted : readNumber(*this, 0x40, period)).isSuccess())
            return fail(r);
        if ((hold == 0 || hold == 0xFF) && (period == 0 || period == 0xFFFF)) {
            if (!(r = stopped() ? halted : setRegister(0x3F, hexUpper(2, 2))).isSuccess()
                || !(r = stopped() ? halted : setRegister(0x40, hexUpper(480, 4))).isSuccess())
                return fail(r);
        }
    }
    if (radioAndDimming && m_EEfwRevDate < version(1, 1, 4))
        radioAndDimming = false;
    if (radioAndDimming) {
        const bool analog = map->m_flags & 0x4;
        const bool ambient = map->m_flags & 0x10;
        const QString mode = !analog ? QStringLiteral("00") : (ambient ? QStringLiteral("05") : QStringLiteral("01"));
        if (!(r = stopped() ? halted : setRegister(0x48, mode)).isSuccess())
            return fail(r);

        if (m_EEfwRevDate >= version(1, 2, 6) && m_supportsDaylightHarvesting) {
            const struct { unsigned long reg; quint32 value; quint32* into; } ambientRegs[] = {
                {0x5A, map->m_mapAmbActLev, &m_EEAmbActLev},
                {0x5B, map->m_mapAmbInactLev, &m_EEAmbInactLev},
                {0x5D, map->m_mapAmbOffHyst, &m_EEAmbOffHyst},
                {0x5E, map->m_mapAmbOnHyst, &m_EEAmbOnHyst},
            };
            for (const auto& a : ambientRegs) {
                if (!(r = stopped() ? halted : setRegister(a.reg, hexLower(a.value, 6))).isSuccess())
                    return fail(r);
                *a.into = a.value;
            }
            if (map->m_EEAmbientEnvironmentGain > 0xFFFF) {
                KXDebug(1, fn) << "EEAmbientEnvironmentGain was out of range:" << map->m_EEAmbientEnvironmentGain;
                return KXResult::Unexpected;
            }
            if (!(r = stopped() ? halted : setRegister(0x5C, map->m_EEAmbientEnvironmentGain, false)).isSuccess())
                return fail(r);
        }
    }

    if (allChildrenAreKXAFACA()) {
        if (FixtureCharacterization* fc = model->getFixtureCharacterizationByUUID(m_fixtureCharacterizationUuid)) {
            if (!writeAllDaliChildrenMinDim(fc->m_mindim, false) || !writeAllDaliChildrenCurve(fc->m_curve, false))
                return fail(KXResult::Failure);
        }
    }
    if (m_isKXAV) {
        if (FixtureCharacterization* fc = model->getFixtureCharacterizationByUUID(map->m_fixtureCharacterizationUuid)) {
            const quint16 reg = convertFromDaliMinDimToRegisterMinDim(quint16(fc->m_mindim));
            if (!(r = stopped() ? halted : setRegister(0x2D, reg, false)).isSuccess())
                return fail(r);
            map->m_EEminDim = reg;
            map->m_EEDaliMinDim = fc->m_mindim;
            if (!(r = stopped() ? halted : writeFixtureCharacterizationCurveForKXAV(fc->m_curve)).isSuccess())
                return fail(r);
            map->m_EEDaliDimCurve = fc->m_curve;
        }
    }
    if (!(r = stopped() ? halted : zoneTempToPhysicalFixture(zone, map)).isSuccess())
        return fail(r);
    if (m_EEfwRevDate < version(2, 1, 26))
        return KXResult::Success;

    const quint32 level = m_EEminDim == 0xFFFFFFFF ? 0xFFFFFFFF : quint32(hwDimFromSwDim(model->m_generatorModeLevel));
    if (!(r = stopped() ? halted : setRegister(0x90, hexLower(level, 4))).isSuccess())
        return fail(r);
    map->m_EEgenOutput = level;
    const quint32 seconds = usesGeneratorLevels() ? model->m_generatorModeTime * 60 : 0;
    if (!(r = stopped() ? halted : setRegister(0x91, hexLower(seconds, 4))).isSuccess())
        return fail(r);
    map->m_EEgenTime = seconds;
    return KXResult::Success;
}

KXResult PMU::fromPhysicalFixtureSimple()
{
    KXResult r = readNumber(*this, 0x02, m_EEsn);
    if (!r.isSuccess())
        return r;
    if (!(r = readHexText(*this, 0x00, m_EEfwRevDate)).isSuccess())
        return r;
    if (majorMinor(m_EEfwRevDate) >= 0x101 && !(r = readHexText(*this, 0x41, m_EEpicFwCode)).isSuccess())
        return r;
    if (!(r = readHexText(*this, 0x01, m_EEprodCode)).isSuccess())
        return r;
    prodCodeWasUpdated();
    return readNumber(*this, 0x2D, m_EEminDim);
}

KXResult PMU::fromPhysicalFixture()
{
    static const char* const fn = "virtual KXResult PMU::fromPhysicalFixture()";
    fromPhysicalFixtureSimple();
    KXResult r = getText(m_EEname);
    if (!r.isSuccess())
        return r;
    quint64 v = 0;
    for (auto [reg, field] : {std::pair {0x08ul, &m_EEactive}, {0x09ul, &m_EEinactive}, {0x0Bul, &m_EEdelay}}) {
        if (!(r = readNumber(*this, reg, v)).isSuccess())
            return r;
        *field = quint16(v);
    }
    if (supportsDimRamp()) {
        for (auto [reg, field] : {std::pair {0x71ul, &m_EErampUpSpeed}, {0x72ul, &m_EErampDownSpeed}}) {
            if (!(r = readNumber(*this, reg, v)).isSuccess())
                return r;
            *field = quint16(v);
        }
    }
    QString radioCode;
    if (getRegister(0x42, radioCode).isSuccess() && radioCode != QLatin1String("00000000"))
        readProtocolVersion(m_EEwirelessFW);
    if (majorMinor(m_EEfwRevDate) >= 0x101 && !(r = readHexText(*this, 0x42, m_EEwirelessFwCode)).isSuccess())
        return r;
    if (m_hasPowerFW) {
        unsigned long p = 0;
        if (getPowerRegister(1, p).isSuccess())
            m_EEpowerFW = p;
        if (getPowerRegister(0, p).isSuccess())
            m_EEpowerFwCode = p;
    }
    if (m_numLightBars == 0 && readNumber(*this, 0x68, v).isSuccess())
        m_numLightBars = v < 17 ? quint32(v) : 0;
    if (m_isGen3) {
        for (quint32 i = 0; i < m_numLightBars && i < 16; ++i) {
            const quint8 at = lightBarLocation(int(i));
            unsigned long high = 0, low = 0, code = 0;
            const KXResult rh = getLightBarRegister(at, 3, high);
            KXDebug(900, fn) << "LIGHTBAR_FW_VERSION_HW" << int(i) << rh.toString() << quint32(high);
            const KXResult rl = getLightBarRegister(at, 4, low);
            KXDebug(900, fn) << "LIGHTBAR_FW_VERSION_LW" << int(i) << rl.toString() << quint32(low);
            m_EELightBarFWVer[i] = rh.isSuccess() && rl.isSuccess() ? quint64(high) * 65536 + low : 0xFFFFFFFF;
            KXDebug(900, fn) << "m_EELightBarFWVer" << int(i) << quint32(m_EELightBarFWVer[i]);
            m_EELightBarFwCode[i] = getLightBarFirmwareCode(quint8(i), code).isSuccess() ? code : 0xFFFFFFFF;
            KXDebug(900, fn) << "m_EELightBarFwCode" << int(i) << quint32(m_EELightBarFwCode[i]);
        }
    }
    if (m_EEfwRevDate < version(1, 0, 8)) {
        m_EEeepromSizeLog2 = 13;
        m_EEhwRev = 0x801;
    } else {
        if (!isEmber()) {
            if (!(r = readHexText(*this, 0x39, v)).isSuccess())
                return r;
            m_EEeepromSizeLog2 = quint8(v);
        }
        if (!(r = readHexText(*this, 0x3A, m_EEhwRev)).isSuccess())
            return r;
    }
    m_description = QStringLiteral("Physical NBE-HB-3 fixture %1").arg(getEESNStr());
    if (m_EEfwRevDate >= version(1, 1, 4) && readNumber(*this, 0x48, v).isSuccess()) {
        setAnalogDimmingEnabled(v == 1 || v == 5);
        setUseAmbientSensor(v == 5);
    }
    if (m_EEfwRevDate >= version(1, 2, 6) && m_supportsDaylightHarvesting) {
        quint64 off = 0;
        if (!(r = readNumber(*this, 0x5D, off)).isSuccess())
            return r;
        if (off != 0 && off != 0x7FFFFF) {
            for (auto [reg, field] : {std::pair {0x5Eul, &m_EEAmbOnHyst}, {0x5Aul, &m_EEAmbActLev},
                                      {0x5Bul, &m_EEAmbInactLev}, {0x5Cul, &m_EEAmbientEnvironmentGain}}) {
                if (!(r = readNumber(*this, reg, v)).isSuccess())
                    return r;
                *field = quint32(v);
            }
            m_EEAmbOffHyst = quint32(off);
            setAmbientSensorCalibrated(true);
        }
    }
    readBatteryBackupInfo();
    if (allChildrenAreKXAFACA()) {
        QString reply;
        if (!(r = readDaliMinDim(reply)).isSuccess() || !(r = readDaliDimCurve(0, reply)).isSuccess())
            return r;
    }
    if (m_isKXAV) {
        if (!(r = readHexText(*this, 0x2D, v)).isSuccess())
            return r;
        if (v > 0xFFFFFFFFull)
            return KXResult::Unexpected;
        m_EEminDim = v;
        m_EEDaliMinDim = convertFromRegisterMinDimToDaliMinDim(quint16(v));
        if (!(r = getDimCurveFromRegisters()).isSuccess())
            return r;
    }
    if (m_EEfwRevDate >= version(2, 1, 26)) {
        for (auto [reg, field] : {std::pair {0x90ul, &m_EEgenOutput}, {0x91ul, &m_EEgenTime}}) {
            if (!(r = readNumber(*this, reg, v)).isSuccess())
                return r;
            *field = quint32(v);
        }
    }
    return KXResult::Success;
}

KXResult PMU::readLightbarFirmwareVersions(PMU* other)
{
    if (!m_isGen3)
        return KXResult::Success;
    if (m_numLightBars == 0) {
        quint64 n = 0;
        if (readNumber(*this, 0x68, n).isSuccess()) {
            m_numLightBars = n < 17 ? quint32(n) : 0;
            if (other)
                other->m_numLightBars = m_numLightBars;
        }
    }
    KXResult result = KXResult::Success;
    for (quint32 i = 0; i < m_numLightBars && i < 16; ++i) {
        if (m_EELightBarFWVer[i] == 0) {
            unsigned long high = 0, low = 0;
            const quint8 at = lightBarLocation(int(i));
            if (getLightBarRegister(at, 3, high).isSuccess() && getLightBarRegister(at, 4, low).isSuccess()) {
                m_EELightBarFWVer[i] = quint64(high) * 65536 + low;
            } else {
                m_EELightBarFWVer[i] = 0xFFFFFFFF;
                return KXResult::Failure;
            }
        }
        if (other && i < other->m_numLightBars)
            other->m_EELightBarFWVer[i] = m_EELightBarFWVer[i];
        if (m_EELightBarFwCode[i] == 0) {
            unsigned long code = 0;
            if (getLightBarFirmwareCode(quint8(i), code).isSuccess()) {
                m_EELightBarFwCode[i] = code;
            } else {
                m_EELightBarFwCode[i] = 0xFFFFFFFF;
                result = KXResult::Failure;
            }
        }
        if (other && i < other->m_numLightBars)
            other->m_EELightBarFwCode[i] = m_EELightBarFwCode[i];
    }
    return result;
}

KXResult PMU::readBatteryBackupInfo()
{
    if (majorMinor(m_EEfwRevDate) < 0x201)
        return KXResult::Success;
    quint64 present = 0;
    KXResult r = readNumber(*this, 0x6D, present);
    if (!r.isSuccess())
        return r;
    m_numBatteries = quint32((present & 1) + ((present >> 1) & 1));
    setFlag(0x80, m_numBatteries != 0);
    if (m_numBatteries == 0)
        return KXResult::Success;
    quint64 level = 0;
    if (!(r = readNumber(*this, 0x74, level)).isSuccess())
        return r;
    m_batteryBackupLightLevel = quint32(level);
    unsigned long a = 0, b = 0;
    if (m_isGen3) {
        for (quint32 i = 0; i < m_numBatteries && i < 2; ++i) {
            m_EEBatteryFWVer[i] = 0xFFFFFFFF;
            if (getBatteryRegister(quint8(i), 3, a).isSuccess() && getBatteryRegister(quint8(i), 4, b).isSuccess())
                m_EEBatteryFWVer[i] = quint64(a) * 65536 + b;
            m_EEBatterySN[i] = 0xFFFFFFFF;
            r = getBatteryRegister(quint8(i), 0x84, a);
            if (r.isSuccess())
                r = getBatteryRegister(quint8(i), 0x85, b);
            if (r.isSuccess())
                m_EEBatterySN[i] = quint64(b) * 65536 + a;
        }
        return r;
    }
    m_EEBatteryFWVer[0] = getBatteryRegister(0, 1, a).isSuccess() ? quint64(a) : 0xFFFFFFFF;
    m_EEBatterySN[0] = 0xFFFFFFFF;
    if (!(r = getBatteryRegister(0, 0x83, a)).isSuccess())
        return r;
    m_EEBatterySN[0] = a;
    return KXResult::Success;
}

KXResult PMU::zoneTempToPhysicalFixture(RVZone* zone, PMU_Remote* map)
{
    if (!zone || !map || !map->m_isGen3 || map->m_isPic5DC00001 || zone->temperature() == 0xFFFF)
        return KXResult::Success;
    const quint32 threshold = zone->temperature() == 1 ? quint32(map->m_catalogIsenseThreshold) : 0;
    for (quint32 i = 0; i < m_numLightBars && i < 16; ++i) {
        KXResult r = setLightBarRegister(quint8(i), 0x8A, threshold);
        if (r.isSuccess())
            r = setLightBarRegister(quint8(i), 0xA2, s_lightBarStoreCode);
        if (!r.isSuccess())
            return r;
    }
    map->m_isenseThreshold = qint32(threshold);
    return KXResult::Success;
}

KXResult PMU::prepareToChangeNetwork(int role, unsigned long long panid, unsigned long chmask,
                                     unsigned int shortAddress, QString& command, bool form)
{
    static const char* const fn =
        "KXResult PMU::prepareToChangeNetwork(int, unsigned long long, unsigned long, unsigned int, QString &, bool)";
    KXResult r = setRegister(0x3B, hexUpper(panid, 16));
    if (r.isSuccess())
        r = setRegister(0x3C, hexUpper(chmask, 8));
    if (!r.isSuccess())
        return r;
    const bool ember = isEmber();
    if (!ember) {
        if (!(r = setRegister(0x3D, hexUpper(shortAddress & 0xFFFF, 4))).isSuccess())
            return r;
        if (!(r = setRegister(0x3E, hexUpper(quint8(qint8(role)), 2))).isSuccess())
            return r;
    }
    const bool encrypted = panid != 0xDECAFBAD && (panid & 0x8000);
    if (ember && majorMinor(m_EEfwRevDate) >= 0x201) {
        QString key(32, QLatin1Char('0'));
        if (encrypted) {
            const quint64 index = panid & 0xFF;
            if (index == 0 || index >= quint64(RVNetwork::s_EncryptionKeys.size())) {
                KXDebug(1, fn) << "Frequency index out of bounds -" << int(index);
                return KXResult::Failure;
            }
            const QString stored = RVNetwork::s_EncryptionKeys.at(int(index));
            key.clear();
            for (qsizetype at = stored.size() - 2; at >= 0; at -= 2)
                key += stored.mid(at, 2);
        }
        if (!(r = setRegister(0x73, key)).isSuccess())
            return r;
    } else if (encrypted) {
        KXDebug(1, fn) << "Encrypted network, but node" << getEESNStr() << "does not support encryption";
        return KXResult::Failure;
    }
    command = form ? QStringLiteral("!N") : QStringLiteral("!N1");
    KXDebug(200, fn) << command << " from sn " << hexLower(m_EEsn, 8);
    return KXResult::Success;
}

KXResult PMU::getPowerUUID(QUuid& uuid)
{
    unsigned long regs[4] = {};
    for (int i = 0; i < 4; ++i) {
        const KXResult r = getPowerRegister(quint8(0x8C + i), regs[i]);
        if (!r.isSuccess())
            return r;
    }
    const QString text = QStringLiteral("{%1-%2-%3-%4-%5%6}")
                             .arg(hexLower(regs[0] & 0xFFFFFFFF, 8), hexLower((regs[1] >> 16) & 0xFFFF, 4),
                                  hexLower(regs[1] & 0xFFFF, 4), hexLower((regs[2] >> 16) & 0xFFFF, 4),
                                  hexLower(regs[2] & 0xFFFF, 4), hexLower(regs[3] & 0xFFFFFFFF, 8));
    const QUuid parsed(text);
    if (parsed.isNull())
        return KXResult::Failure;
    uuid = parsed;
    return KXResult::Success;
}

KXResult PMU::setPowerUUID(const QUuid& uuid)
{
    static const QRegularExpression form(
        QRegularExpression::anchoredPattern(QStringLiteral(
            "\\{([0-9A-F]{8})-([0-9A-F]{4})-([0-9A-F]{4})-([0-9A-F]{4})-([0-9A-F]{4})([0-9A-F]{8})\\}")),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = form.match(uuid.toString(QUuid::WithBraces));
    if (!m.hasMatch())
        return KXResult::Unexpected;
    quint64 part[7] = {};
    for (int i = 1; i <= 6; ++i) {
        bool ok = false;
        part[i] = m.captured(i).toULongLong(&ok, 16);
        if (!ok)
            return KXResult::Failure;
    }
    const unsigned long values[4] = {static_cast<unsigned long>(part[1]),
                                     static_cast<unsigned long>(part[2] << 16 | part[3]),
                                     static_cast<unsigned long>(part[4] << 16 | part[5]),
                                     static_cast<unsigned long>(part[6])};
    for (int i = 0; i < 4; ++i) {
        const KXResult r = setPowerRegister(quint8(0x8C + i), values[i]);
        if (!r.isSuccess())
            return r;
    }
    return KXResult::Success;
}
