#include "fixturecatalogue.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "boundedread.h"
#include "builtinfiles.h"
#include "strictxml.h"

namespace fixturesfile {

namespace {

constexpr size_t kMaxCatalogueBytes = size_t(16) << 20;

}  // namespace

std::map<uint32_t, FixtureInfo> FixtureCatalogue::s_catalogue;
std::string FixtureCatalogue::s_version;
std::string FixtureCatalogue::s_release;
std::string FixtureCatalogue::s_checksum;
bool FixtureCatalogue::s_ready = false;

namespace {

std::string parseFault(const char* attr, const std::string& text, const char* reason)
{
    return std::string("attribute \"") + attr + "\": parsing \"" + text + "\": " + reason;
}

// Optional "0x", then one or more hexadecimal digits, at most 32 bits.
std::expected<uint32_t, std::string> hex32(const char* attr, const std::string& text)
{
    std::string_view s = text;
    if (s.starts_with("0x"))
        s.remove_prefix(2);
    if (s.empty())
        return std::unexpected(parseFault(attr, text, "invalid syntax"));
    uint64_t v = 0;
    for (char c : s) {
        int d = (c >= '0' && c <= '9')   ? c - '0'
                : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                         : -1;
        if (d < 0)
            return std::unexpected(parseFault(attr, text, "invalid syntax"));
        if (v <= 0xFFFFFFFFull)
            v = v * 16 + static_cast<uint64_t>(d);
    }
    if (v > 0xFFFFFFFFull)
        return std::unexpected(parseFault(attr, text, "value out of range"));
    return static_cast<uint32_t>(v);
}

std::expected<double, std::string> decimal(const char* attr, const std::string& text)
{
    std::string_view s = text;
    const bool plus = s.starts_with('+');
    if (plus)
        s.remove_prefix(1);
    double v = 0;
    if (s.empty() || (plus && s[0] == '-'))
        return std::unexpected(parseFault(attr, text, "invalid syntax"));
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec == std::errc::result_out_of_range)
        return std::unexpected(parseFault(attr, text, "value out of range"));
    if (ec != std::errc() || end != s.data() + s.size())
        return std::unexpected(parseFault(attr, text, "invalid syntax"));
    return v;
}

}  // namespace

std::expected<FixturesFile, std::string> FixtureCatalogue::parseDocument(std::string_view text)
{
    auto doc = rvmap::StrictXml::parse(text);
    if (!doc)
        return std::unexpected(doc.error());
    pugi::xml_node root = (*doc)->document_element();
    std::string_view rootName = rvmap::StrictXml::localName(root.name());
    if (rootName != "fixtures")
        return std::unexpected("expected element type <fixtures> but have <" + std::string(rootName) + ">");
    FixturesFile file;
    for (pugi::xml_attribute a = root.first_attribute(); a; a = a.next_attribute()) {
        std::string_view n = rvmap::StrictXml::localName(a.name());
        if (n == "version")
            file.Version = a.value();
        else if (n == "release")
            file.Release = a.value();
        else if (n == "checksum")
            file.Checksum = a.value();
    }
    for (pugi::xml_node row = root.first_child(); row; row = row.next_sibling()) {
        if (row.type() != pugi::node_element || rvmap::StrictXml::localName(row.name()) != "f")
            continue;
        FixtureFileEntry e;
        for (pugi::xml_attribute a = row.first_attribute(); a; a = a.next_attribute()) {
            std::string_view n = rvmap::StrictXml::localName(a.name());
            for (const auto& [name, field] : FixtureFileEntry::attributes())
                if (n == name) {
                    e.*field = a.value();
                    break;
                }
        }
        file.FixtureFileEntries.push_back(std::move(e));
    }
    return file;
}

std::expected<FixtureInfo, std::string> FixtureCatalogue::convert(const FixtureFileEntry& e)
{
    FixtureInfo f;
    auto code = hex32("p", e.ProdCode);
    if (!code)
        return std::unexpected(code.error());
    f.ProdCode = *code;
    f.ProdType = e.ProdType;
    f.ProdName = e.ProdName;
    f.WirelessType = e.WirelessType;
    const std::tuple<const char*, const std::string*, uint32_t*> ints1[] = {{"b", &e.Lightbars, &f.Lightbars},
                                                                           {"m", &e.MinDim, &f.MinDim}};
    for (auto [attr, text, out] : ints1) {
        auto v = hex32(attr, *text);
        if (!v)
            return std::unexpected(v.error());
        *out = *v;
    }
    const std::tuple<const char*, const std::string*, double*> reals[] = {
        {"p0", &e.P0, &f.P0}, {"p1", &e.P1, &f.P1}, {"p100", &e.P100, &f.P100}};
    for (auto [attr, text, out] : reals) {
        auto v = decimal(attr, *text);
        if (!v)
            return std::unexpected(v.error());
        *out = *v;
    }
    const std::tuple<const char*, const std::string*, uint32_t*> ints2[] = {
        {"l", &e.OverTempThresholdLow, &f.OverTempThresholdLow},
        {"h", &e.OverTempThresholdHigh, &f.OverTempThresholdHigh},
        {"d", &e.OverTempDummingLimit, &f.OverTempDummingLimit},
        {"i", &e.ISenseThreshold, &f.ISenseThreshold}};
    for (auto [attr, text, out] : ints2) {
        auto v = hex32(attr, *text);
        if (!v)
            return std::unexpected(v.error());
        *out = *v;
    }
    return f;
}

std::expected<void, std::string> FixtureCatalogue::Initialize(const std::string& filepath)
{
    std::string text;
    if (filepath.empty()) {
        auto builtin = BuiltinFiles::file("fixtures.xml");
        if (!builtin)
            return std::unexpected(std::string("open fixtures.xml: file does not exist"));
        text = std::string(*builtin);
    } else {
        // A catalogue has some thousand rows; a folder, pipe or device is refused at once.
        auto content = fw::readBoundedFile(filepath, kMaxCatalogueBytes);
        if (!content)
            return std::unexpected(content.error());
        text = std::move(*content);
    }

    auto file = parseDocument(text);
    if (!file)
        return std::unexpected(file.error());

    // Build the new catalogue aside; the loaded one stays until every row converted.
    std::map<uint32_t, FixtureInfo> catalogue;
    size_t row = 0;
    for (const FixtureFileEntry& e : file->FixtureFileEntries) {
        ++row;
        auto info = convert(e);
        if (!info)
            return std::unexpected("fixtures row " + std::to_string(row) + ": " + info.error());
        catalogue[info->ProdCode] = std::move(*info);
    }
    s_catalogue = std::move(catalogue);
    s_version = file->Version;
    s_release = file->Release;
    s_checksum = file->Checksum;
    s_ready = true;
    return {};
}

std::string FixtureCatalogue::Release()
{
    return s_ready ? s_release : std::string();
}

std::expected<const FixtureInfo*, std::string> FixtureCatalogue::lookup(uint32_t prodcode)
{
    if (!s_ready)
        return std::unexpected(std::string("Error: must Initialize() first"));
    auto it = s_catalogue.find(prodcode);
    if (it == s_catalogue.end()) {
        char buf[80];
        std::snprintf(buf, sizeof buf, "Error: prodcode 0x%08X has no entry in fixtures map", prodcode);
        return std::unexpected(std::string(buf));
    }
    return &it->second;
}

std::expected<bool, std::string> FixtureCatalogue::prodTypeMatchesType(uint32_t prodcode, const std::string& type)
{
    auto f = lookup(prodcode);
    if (!f)
        return std::unexpected(f.error());
    return (*f)->ProdType == type;
}

std::expected<std::string, std::string> FixtureCatalogue::ProdName(uint32_t prodcode)
{
    auto f = lookup(prodcode);
    if (!f)
        return std::unexpected(f.error());
    return (*f)->ProdName;
}

std::expected<bool, std::string> FixtureCatalogue::IsKXA(uint32_t p) { return prodTypeMatchesType(p, "KXA"); }
std::expected<bool, std::string> FixtureCatalogue::IsXEM(uint32_t p) { return prodTypeMatchesType(p, "XEM"); }
std::expected<bool, std::string> FixtureCatalogue::IsQPM(uint32_t p) { return prodTypeMatchesType(p, "QPM"); }
std::expected<bool, std::string> FixtureCatalogue::IsZOK(uint32_t p) { return prodTypeMatchesType(p, "ZOK"); }
std::expected<bool, std::string> FixtureCatalogue::IsHYV(uint32_t p) { return prodTypeMatchesType(p, "HYV"); }
std::expected<bool, std::string> FixtureCatalogue::IsWQL2(uint32_t p) { return prodTypeMatchesType(p, "WQL2"); }

std::expected<bool, std::string> FixtureCatalogue::UsesNodePowerTable(uint32_t p)
{
    for (auto test : {IsKXA, IsXEM}) {
        auto r = test(p);
        if (!r)
            return std::unexpected(r.error());
        if (*r)
            return false;
    }
    return true;
}

std::expected<bool, std::string> FixtureCatalogue::SupportsOccupancy(uint32_t p)
{
    for (auto test : {IsQPM, IsZOK}) {
        auto r = test(p);
        if (!r)
            return std::unexpected(r.error());
        if (*r)
            return false;
    }
    return true;
}

std::expected<bool, std::string> FixtureCatalogue::SupportsDaylightHarvesting(uint32_t p)
{
    return SupportsOccupancy(p);
}

std::expected<bool, std::string> FixtureCatalogue::IsBluetoothSniffer(uint32_t p)
{
    for (auto test : {IsXEM, IsZOK, IsHYV, IsWQL2}) {
        auto r = test(p);
        if (!r)
            return std::unexpected(r.error());
        if (*r)
            return true;
    }
    return false;
}

}  // namespace fixturesfile
