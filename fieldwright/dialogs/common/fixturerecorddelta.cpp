/*
 * Tracks and transfers changes between fixture records through one table of member pointers, each
 * turned into a copy, a compare and a capture function. copyValues can bring a baseline level with
 * a record; take then compares the two, stores a closure for each field that differs and moves the
 * baseline on; applyTo replays the closures on another record. The flag word is handled apart, as
 * a mask and values. A member absent from both the table and the flag handling is neither copied
 * nor noticed.
 */
#include "fixturerecorddelta.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <type_traits>

#include "pmu.h"

namespace {

// One row of the table: plain function pointers that hide the member's type, so that fields of
// different types can be walked in a single loop.
struct Field
{
    void (*copy)(const PMU& from, PMU& to);
    bool (*same)(const PMU& a, const PMU& b);
    // The returned closure owns its value and keeps no reference to the source, so the source may
    // change or end before the closure runs.
    std::function<void(PMU&)> (*change)(const PMU& from);
};

// The three operations for the member M. The type T is taken from the member itself, and C arrays
// get their own branch because they can be neither assigned nor compared by value with the plain
// operators.
template <auto M>
struct FieldOps
{
    using T = std::remove_reference_t<decltype(std::declval<PMU&>().*M)>;

    static void copy(const PMU& from, PMU& to)
    {
        if constexpr (std::is_array_v<T>)
            std::copy(std::begin(from.*M), std::end(from.*M), std::begin(to.*M));
        else
            to.*M = from.*M;
    }
    static bool same(const PMU& a, const PMU& b)
    {
        if constexpr (std::is_array_v<T>)
            return std::equal(std::begin(a.*M), std::end(a.*M), std::begin(b.*M));
        else
            return a.*M == b.*M;
    }
    static std::function<void(PMU&)> change(const PMU& from)
    {
        if constexpr (std::is_array_v<T>) {
            // Capturing the C array directly would keep only a pointer into the source record;
            // std::array carries the elements by value.
            std::array<std::remove_extent_t<T>, std::extent_v<T>> v;
            std::copy(std::begin(from.*M), std::end(from.*M), v.begin());
            return [v](PMU& to) { std::copy(v.begin(), v.end(), std::begin(to.*M)); };
        } else {
            return [v = from.*M](PMU& to) { to.*M = v; };
        }
    }
};

template <auto M>
constexpr Field field()
{
    return {&FieldOps<M>::copy, &FieldOps<M>::same, &FieldOps<M>::change};
}

// m_flags goes bit by bit, outside the table.
constexpr Field s_fields[] = {
    field<&PMU::m_uuid>(),
    field<&PMU::m_description>(),
    field<&PMU::m_tbv>(),
    field<&PMU::m_EEfwRevDate>(),
    field<&PMU::m_EEpicFwCode>(),
    field<&PMU::m_EEwirelessFW>(),
    field<&PMU::m_EEwirelessFwCode>(),
    field<&PMU::m_EEpowerFW>(),
    field<&PMU::m_EEpowerFwCode>(),
    field<&PMU::m_EELightBarFWVer>(),
    field<&PMU::m_EELightBarFwCode>(),
    field<&PMU::m_EEBatterySN>(),
    field<&PMU::m_EEBatteryFWVer>(),
    field<&PMU::m_EEprodCode>(),
    field<&PMU::m_EEhwRev>(),
    field<&PMU::m_EEsn>(),
    field<&PMU::m_EEbuildTime>(),
    field<&PMU::m_EEeepromSizeLog2>(),
    field<&PMU::m_mapName>(),
    field<&PMU::m_EEname>(),
    field<&PMU::m_zoneId>(),
    field<&PMU::m_mapDaylight>(),
    field<&PMU::m_groupId>(),
    field<&PMU::m_EEactive>(),
    field<&PMU::m_EEinactive>(),
    field<&PMU::m_EEdelay>(),
    field<&PMU::m_EErampUpSpeed>(),
    field<&PMU::m_EErampDownSpeed>(),
    field<&PMU::m_wsrc>(),
    field<&PMU::m_networkRole>(),
    field<&PMU::m_networkId>(),
    field<&PMU::m_EEminDim>(),
    field<&PMU::m_minDelay>(),
    field<&PMU::m_mapAmbActLev>(),
    field<&PMU::m_EEAmbActLev>(),
    field<&PMU::m_mapAmbInactLev>(),
    field<&PMU::m_EEAmbInactLev>(),
    field<&PMU::m_mapAmbEnvGain>(),
    field<&PMU::m_EEAmbientEnvironmentGain>(),
    field<&PMU::m_mapAmbOffHyst>(),
    field<&PMU::m_EEAmbOffHyst>(),
    field<&PMU::m_mapAmbOnHyst>(),
    field<&PMU::m_EEAmbOnHyst>(),
    field<&PMU::m_dhMeterUnits>(),
    field<&PMU::m_dhAmb0>(),
    field<&PMU::m_dhAmb1>(),
    field<&PMU::m_dhAmb100>(),
    field<&PMU::m_dhMeter1>(),
    field<&PMU::m_dhMeter100>(),
    field<&PMU::m_mapDhActiveTargetLevel>(),
    field<&PMU::m_EEDhActiveTargetLevel>(),
    field<&PMU::m_mapDhInactiveTargetLevel>(),
    field<&PMU::m_EEDhInactiveTargetLevel>(),
    field<&PMU::m_powerMeterMethod>(),
    field<&PMU::m_powerAt0>(),
    field<&PMU::m_powerAt1>(),
    field<&PMU::m_powerAt100>(),
    field<&PMU::m_batteryBackupLightLevel>(),
    field<&PMU::m_lastCommandState>(),
    field<&PMU::m_supportsDaylightHarvesting>(),
    field<&PMU::m_hasPowerFW>(),
    field<&PMU::m_hasOldPowerFW>(),
    field<&PMU::m_hasWirelessFW>(),
    field<&PMU::m_isKXA>(),
    field<&PMU::m_isKXAV>(),
    field<&PMU::m_isKXAV_S_01>(),
    field<&PMU::m_isDaliKind15>(),
    field<&PMU::m_isDaliKind16>(),
    field<&PMU::m_isGen3>(),
    field<&PMU::m_isGen4>(),
    field<&PMU::m_isGen2Ember>(),
    field<&PMU::m_isPic5DC00001>(),
    field<&PMU::m_isQPM>(),
    field<&PMU::m_qpmIs010V>(),
    field<&PMU::m_platformName>(),
    field<&PMU::m_productName>(),
    field<&PMU::m_numLightBars>(),
    field<&PMU::m_numBatteries>(),
    field<&PMU::m_daliChildCount>(),
    field<&PMU::m_expectedDaliChildCount>(),
    field<&PMU::m_daliChildSN>(),
    field<&PMU::m_daliChildProdCode>(),
    field<&PMU::m_fixtureCharacterizationUuid>(),
    field<&PMU::m_EEDaliMinDim>(),
    field<&PMU::m_EEDaliDimCurve>(),
    field<&PMU::m_transportKind>(),
    field<&PMU::m_isenseThreshold>(),
    field<&PMU::m_catalogIsenseThreshold>(),
    field<&PMU::m_EEgenOutput>(),
    field<&PMU::m_EEgenTime>(),
};

}  // namespace

void FixtureRecordDelta::copyValues(const PMU& from, PMU& to)
{
    for (const Field& f : s_fields)
        f.copy(from, to);
    to.m_flags = from.m_flags;
}

FixtureRecordDelta FixtureRecordDelta::take(const PMU& now, PMU& before)
{
    FixtureRecordDelta d;
    for (const Field& f : s_fields) {
        // An unchanged field adds no closure, so applying the delta leaves whatever the target
        // record holds there.
        if (f.same(now, before))
            continue;
        d.m_changes.push_back(f.change(now));
        // Moves the baseline on, so that the next take reports only what changed after this one.
        f.copy(now, before);
    }
    // XOR marks the bits that differ, and their new values are kept beside the mask. With before
    // 0110 and now 0011, the mask is 0101 and the values are 0001. This has to precede the update
    // of the baseline's flags, or the mask would be zero.
    d.m_flagMask = now.m_flags ^ before.m_flags;
    d.m_flags = now.m_flags & d.m_flagMask;
    before.m_flags = now.m_flags;
    return d;
}

void FixtureRecordDelta::applyTo(PMU& record) const
{
    for (const auto& change : m_changes)
        change(record);
    // Clears the changed bits, then sets their new values, leaving the others alone. With mask
    // 0101 and values 0001, a record at 1110 becomes 1011.
    record.m_flags = (record.m_flags & ~m_flagMask) | m_flags;
}
