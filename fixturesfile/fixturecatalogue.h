#pragma once
#include <cstdint>
#include <expected>
#include <map>
#include <string>

#include "fixtureinfo.h"
#include "fixturesfile.h"

namespace fixturesfile {

// The process-wide fixture catalogue: product code to product data, loaded
// from the built-in fixtures.xml or a file of the same form.
class FixtureCatalogue
{
public:
    // Loads the catalogue from filepath, or the built-in file when it is empty.
    // On any failure the catalogue loaded before stays as it was.
    static std::expected<void, std::string> Initialize(const std::string& filepath);
    // Release of the loaded catalogue; empty before the first successful Initialize.
    static std::string Release();
    // Whether a catalogue has been loaded.
    static bool initializationComplete() { return s_ready; }

    static std::expected<std::string, std::string> ProdName(uint32_t prodcode);
    static std::expected<bool, std::string> IsKXA(uint32_t prodcode);
    static std::expected<bool, std::string> IsXEM(uint32_t prodcode);
    static std::expected<bool, std::string> IsQPM(uint32_t prodcode);
    static std::expected<bool, std::string> IsZOK(uint32_t prodcode);
    static std::expected<bool, std::string> IsHYV(uint32_t prodcode);
    static std::expected<bool, std::string> IsWQL2(uint32_t prodcode);

    static std::expected<bool, std::string> UsesNodePowerTable(uint32_t prodcode);
    static std::expected<bool, std::string> SupportsOccupancy(uint32_t prodcode);
    static std::expected<bool, std::string> SupportsDaylightHarvesting(uint32_t prodcode);
    static std::expected<bool, std::string> IsBluetoothSniffer(uint32_t prodcode);

    static std::expected<bool, std::string> prodTypeMatchesType(uint32_t prodcode, const std::string& type);

    // Reads a catalogue document (root "fixtures") without converting its rows.
    static std::expected<FixturesFile, std::string> parseDocument(std::string_view text);
    static std::expected<FixtureInfo, std::string> convert(const FixtureFileEntry& entry);

private:
    static std::expected<const FixtureInfo*, std::string> lookup(uint32_t prodcode);

    static std::map<uint32_t, FixtureInfo> s_catalogue;
    static std::string s_version;
    static std::string s_release;
    static std::string s_checksum;
    static bool s_ready;
};

}  // namespace fixturesfile
