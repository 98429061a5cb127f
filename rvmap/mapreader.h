#pragma once
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <iosfwd>
#include <string>
#include <string_view>

#include "mapmodel.h"

namespace rvmap {

// Numbers of one map item, converted from its attribute texts.
struct MapVars
{
    uint64_t sn = 0;
    uint64_t prodCode = 0;
    double x = 0;
    double y = 0;
    double p0 = 0;
    double p1 = 0;
    double p100 = 0;
};

// Reads map files (root "KXML") into a MapModel.
class MapReader
{
public:
    // The longest map read; a map's largest part, the background image, is
    // bounded to 64 MiB of text by the reader.
    static constexpr size_t kMaxMapBytes = size_t(256) << 20;

    static std::expected<MapModel, std::string> LoadMap(const std::filesystem::path& path);
    static std::expected<MapModel, std::string> ReadMap(std::istream& in);
    static std::expected<MapModel, std::string> ReadMap(std::string_view text);

    // Serial number and product code are hexadecimal (the product code may
    // carry 0X/0x), positions decimal, power values hexadecimal milliwatts.
    // Each failed conversion prints one line on `out`; a bad serial number
    // reads as 0 (0xFFFFFFFF when too large) and its line has no line end,
    // every other failure ends the conversion and is returned as the error.
    static std::expected<MapVars, std::string> ConvertMapVarsToGoVars(const std::string& snStr,
                                                                     const std::string& prodCodeStr,
                                                                     const std::string& xStr, const std::string& yStr,
                                                                     const std::string& p0Str,
                                                                     const std::string& p1Str,
                                                                     const std::string& p100Str, std::ostream& out);
    static std::expected<MapVars, std::string> ConvertMapVarsToGoVars(const std::string& snStr,
                                                                     const std::string& prodCodeStr,
                                                                     const std::string& xStr, const std::string& yStr,
                                                                     const std::string& p0Str,
                                                                     const std::string& p1Str,
                                                                     const std::string& p100Str);
};

}  // namespace rvmap
