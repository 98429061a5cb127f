#include "kxafixture.h"

#include "fixturecharacterization.h"

#include <QList>
#include <QUuid>

#include <algorithm>
#include <array>
#include <iterator>

namespace {
// The power values' valid bit, the one flag the run sets or clears.
constexpr quint32 s_powerValuesValid = 0x20;

template <typename T, std::size_t N>
std::array<T, N> arrayOf(const T (&from)[N])
{
    std::array<T, N> a;
    std::copy(std::begin(from), std::end(from), a.begin());
    return a;
}
}  // namespace

// The fields the run writes (its steps, and the command set's bookkeeping of them).
struct KXAFixture::Values
{
    bool tbv = false;
    bool qpmIs010V = false;
    bool powerValid = false;
    quint8 powerMeterMethod = 255;
    quint8 daliChildCount = 0;
    quint8 expectedDaliChildCount = 0;
    qint32 lastCommandState = 2;
    quint32 numLightBars = 0;
    quint32 rampUp = 0;
    quint32 rampDown = 0;
    quint32 powerAt0 = 0;
    quint32 powerAt1 = 0;
    quint32 powerAt100 = 0;
    qint32 daliMinDim = 0;
    QList<int> dimCurve;
    QUuid characterization;
    std::array<quint32, 16> childSerials {};
    std::array<quint64, 16> childProductCodes {};
    std::array<quint64, 16> lightBarFirmware {};

    static Values of(const PMU& p)
    {
        Values v;
        v.tbv = p.m_tbv;
        v.qpmIs010V = p.m_qpmIs010V;
        v.powerValid = (p.m_flags & s_powerValuesValid) != 0;
        v.powerMeterMethod = p.m_powerMeterMethod;
        v.daliChildCount = p.m_daliChildCount;
        v.expectedDaliChildCount = p.m_expectedDaliChildCount;
        v.lastCommandState = p.m_lastCommandState;
        v.numLightBars = p.m_numLightBars;
        v.rampUp = p.m_EErampUpSpeed;
        v.rampDown = p.m_EErampDownSpeed;
        v.powerAt0 = p.m_powerAt0;
        v.powerAt1 = p.m_powerAt1;
        v.powerAt100 = p.m_powerAt100;
        v.daliMinDim = p.m_EEDaliMinDim;
        v.dimCurve = p.m_EEDaliDimCurve;
        v.characterization = p.m_fixtureCharacterizationUuid;
        v.childSerials = arrayOf(p.m_daliChildSN);
        v.childProductCodes = arrayOf(p.m_daliChildProdCode);
        v.lightBarFirmware = arrayOf(p.m_EELightBarFWVer);
        return v;
    }

    // The fields in which this differs from before, into to.
    void writeChangedSince(const Values& before, PMU& to) const
    {
        const auto set = [](auto& field, const auto& now, const auto& was) {
            if (now != was)
                field = now;
        };
        const auto setArray = [](auto& field, const auto& now, const auto& was) {
            if (now != was)
                std::copy(now.begin(), now.end(), std::begin(field));
        };
        set(to.m_tbv, tbv, before.tbv);
        set(to.m_qpmIs010V, qpmIs010V, before.qpmIs010V);
        if (powerValid != before.powerValid)
            to.m_flags = powerValid ? to.m_flags | s_powerValuesValid : to.m_flags & ~s_powerValuesValid;
        set(to.m_powerMeterMethod, powerMeterMethod, before.powerMeterMethod);
        set(to.m_daliChildCount, daliChildCount, before.daliChildCount);
        set(to.m_expectedDaliChildCount, expectedDaliChildCount, before.expectedDaliChildCount);
        set(to.m_lastCommandState, lastCommandState, before.lastCommandState);
        set(to.m_numLightBars, numLightBars, before.numLightBars);
        set(to.m_EErampUpSpeed, rampUp, before.rampUp);
        set(to.m_EErampDownSpeed, rampDown, before.rampDown);
        set(to.m_powerAt0, powerAt0, before.powerAt0);
        set(to.m_powerAt1, powerAt1, before.powerAt1);
        set(to.m_powerAt100, powerAt100, before.powerAt100);
        set(to.m_EEDaliMinDim, daliMinDim, before.daliMinDim);
        set(to.m_EEDaliDimCurve, dimCurve, before.dimCurve);
        set(to.m_fixtureCharacterizationUuid, characterization, before.characterization);
        setArray(to.m_daliChildSN, childSerials, before.childSerials);
        setArray(to.m_daliChildProdCode, childProductCodes, before.childProductCodes);
        setArray(to.m_EELightBarFWVer, lightBarFirmware, before.lightBarFirmware);
    }

    bool operator==(const Values&) const = default;
};

KXAFixture::KXAFixture(const PMU& record, Gateway* gateway)
    : PMU_Remote(static_cast<unsigned long>(record.m_EEsn), record.m_wsrc), m_serial(record.m_EEsn)
{
    // What the run's steps and the command set read.
    m_EEsn = record.m_EEsn;
    m_EEfwRevDate = record.m_EEfwRevDate;
    m_EEprodCode = record.m_EEprodCode;
    m_EEminDim = record.m_EEminDim;
    m_flags = record.m_flags;
    m_networkId = record.m_networkId;
    m_networkRole = record.m_networkRole;
    m_mapName = record.m_mapName;
    m_platformName = record.m_platformName;
    m_isKXA = record.m_isKXA;
    m_isKXAV = record.m_isKXAV;
    m_isKXAV_S_01 = record.m_isKXAV_S_01;
    m_isDaliKind15 = record.m_isDaliKind15;
    m_isDaliKind16 = record.m_isDaliKind16;
    m_isQPM = record.m_isQPM;
    m_isGen2Ember = record.m_isGen2Ember;
    m_isGen3 = record.m_isGen3;
    m_isGen4 = record.m_isGen4;
    m_supportsDaylightHarvesting = record.m_supportsDaylightHarvesting;
    // And what they write.
    m_tbv = record.m_tbv;
    m_qpmIs010V = record.m_qpmIs010V;
    m_powerMeterMethod = record.m_powerMeterMethod;
    m_daliChildCount = record.m_daliChildCount;
    m_expectedDaliChildCount = record.m_expectedDaliChildCount;
    m_lastCommandState = record.m_lastCommandState;
    m_numLightBars = record.m_numLightBars;
    m_EErampUpSpeed = record.m_EErampUpSpeed;
    m_EErampDownSpeed = record.m_EErampDownSpeed;
    m_powerAt0 = record.m_powerAt0;
    m_powerAt1 = record.m_powerAt1;
    m_powerAt100 = record.m_powerAt100;
    m_EEDaliMinDim = record.m_EEDaliMinDim;
    m_EEDaliDimCurve = record.m_EEDaliDimCurve;
    m_fixtureCharacterizationUuid = record.m_fixtureCharacterizationUuid;
    std::copy(std::begin(record.m_daliChildSN), std::end(record.m_daliChildSN), std::begin(m_daliChildSN));
    std::copy(std::begin(record.m_daliChildProdCode), std::end(record.m_daliChildProdCode),
              std::begin(m_daliChildProdCode));
    std::copy(std::begin(record.m_EELightBarFWVer), std::end(record.m_EELightBarFWVer), std::begin(m_EELightBarFWVer));
    // The record's short address as its binding found it; the run's gateway without a new look-up.
    m_wsrc = record.m_wsrc;
    m_gateway = gateway;
    m_sent = std::make_unique<Values>(Values::of(*this));
}

KXAFixture::~KXAFixture() = default;

void KXAFixture::nameCharacterization(std::shared_ptr<const FixtureCharacterization> characterization)
{
    m_named = std::move(characterization);
    m_fixtureCharacterizationUuid = m_named ? m_named->m_uuid : QUuid();
}

KXAFixture::Change KXAFixture::takeChange()
{
    Values now = Values::of(*this);
    if (now == *m_sent)
        return {};
    Values before = std::exchange(*m_sent, now);
    // Every change while the copy names it carries it: the map may have pared it meanwhile.
    const bool named = m_named && m_named->m_uuid == m_fixtureCharacterizationUuid;
    return {[now = std::move(now), before = std::move(before)](PMU& record) { now.writeChangedSince(before, record); },
            named ? m_named : nullptr};
}
