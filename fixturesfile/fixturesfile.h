#pragma once
#include <string>
#include <vector>

#include "fixturefileentry.h"

namespace fixturesfile {

// The catalogue document: root "fixtures" and its rows.
struct FixturesFile
{
    std::string Version;
    std::string Release;
    std::string Checksum;
    std::vector<FixtureFileEntry> FixtureFileEntries;
};

}  // namespace fixturesfile
