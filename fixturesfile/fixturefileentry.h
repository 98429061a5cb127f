/*
 * Keeps a catalogue row as raw text and pairs each XML attribute name with the member that holds
 * it. Code that walks the table can read or fill a row through member pointers without naming a
 * field. Nothing is converted or checked here, so a bad number stays in its string until a later
 * step parses it.
 */
#pragma once
#include <string>
#include <utility>
#include <vector>

namespace fixturesfile {

// One row "f" of the catalogue file, every attribute as written.
struct FixtureFileEntry
{
    std::string ProdCode;
    std::string ProdType;
    std::string ProdName;
    std::string WirelessType;
    std::string Lightbars;
    std::string MinDim;
    std::string P0;
    std::string P1;
    std::string P100;
    std::string OverTempThresholdLow;
    std::string OverTempThresholdHigh;
    std::string OverTempDummingLimit;
    std::string ISenseThreshold;

    static const std::vector<std::pair<const char*, std::string FixtureFileEntry::*>>& attributes()
    {
        // Built once, on the first call, and shared by later callers, so the returned reference
        // stays valid. A member missing from this table is invisible to code that walks it.
        static const std::vector<std::pair<const char*, std::string FixtureFileEntry::*>> s_attributes = {
            {"p", &FixtureFileEntry::ProdCode},
            {"t", &FixtureFileEntry::ProdType},
            {"n", &FixtureFileEntry::ProdName},
            {"w", &FixtureFileEntry::WirelessType},
            {"b", &FixtureFileEntry::Lightbars},
            {"m", &FixtureFileEntry::MinDim},
            {"p0", &FixtureFileEntry::P0},
            {"p1", &FixtureFileEntry::P1},
            {"p100", &FixtureFileEntry::P100},
            {"l", &FixtureFileEntry::OverTempThresholdLow},
            {"h", &FixtureFileEntry::OverTempThresholdHigh},
            {"d", &FixtureFileEntry::OverTempDummingLimit},
            {"i", &FixtureFileEntry::ISenseThreshold},
        };
        return s_attributes;
    }
};

}  // namespace fixturesfile
