/*
 * Turns KXML map text into a MapModel and, as a separate step, turns single text values into
 * numbers. The stream and path entry points collect at most kMaxMapBytes and pass the text to the
 * string_view form of ReadMap, which parses it and sorts the root's children into records. The
 * records' own name tables decide which member a value goes to, so a new attribute needs a table
 * entry and no change here. Failures come back as a message in std::unexpected. The conversion
 * does not touch the model: its caller passes the strings in.
 */
#include "mapreader.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

#include "boundedread.h"
#include "goquote.h"
#include "strictxml.h"

namespace rvmap {

namespace {

// Walks the attributes as written and looks each one up in the record's table. Unknown names are
// skipped, fields without an attribute keep their value, and if a name came twice the later value
// would stand.
template <typename Record>
void readAttributes(const pugi::xml_node& e, Record& r)
{
    for (pugi::xml_attribute a = e.first_attribute(); a; a = a.next_attribute()) {
        std::string_view local = StrictXml::localName(a.name());
        for (const auto& [name, field] : Record::attributes())
            if (local == name) {
                // The assignment copies the text into the record's string, so the record doesn't
                // depend on the parsed document.
                r.*field = a.value();
                break;
            }
    }
}

template <typename Record>
Record attributeRecord(const pugi::xml_node& e)
{
    Record r;
    // The test is made at compile time for each record type: MapGateway has no XMLName, and the
    // assignment is then not compiled.
    if constexpr (requires { r.XMLName; })
        r.XMLName = StrictXml::elementName(e);
    readAttributes(e, r);
    return r;
}

// Counterpart of readAttributes() for records whose values are child elements, such as <User> in
// MapCreator. The record type must have XMLName and children(). A repeated child replaces the
// earlier value.
template <typename Record>
void readChildren(const pugi::xml_node& e, Record& r)
{
    r.XMLName = StrictXml::elementName(e);
    for (pugi::xml_node c = e.first_child(); c; c = c.next_sibling()) {
        if (c.type() != pugi::node_element)
            continue;
        std::string_view local = StrictXml::localName(c.name());
        for (const auto& [name, field] : Record::children())
            if (local == name) {
                r.*field = StrictXml::directText(c);
                break;
            }
    }
}

// Kept apart because callers treat them differently: a serial number out of range becomes
// 0xFFFFFFFF, one with bad syntax 0.
enum class HexFault { none, syntax, range };

// Hexadecimal digits only, value within 32 bits.
HexFault parseHex32(std::string_view s, uint64_t& v)
{
    v = 0;
    if (s.empty())
        return HexFault::syntax;
    // All characters are checked before any value is built, so a long text with a bad character is
    // a syntax fault and never a range fault.
    for (char c : s) {
        int d = (c >= '0' && c <= '9')   ? c - '0'
                : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                         : -1;
        if (d < 0)
            return HexFault::syntax;
    }
    for (char c : s) {
        int d = (c >= '0' && c <= '9') ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : c - 'A' + 10;
        // "1A" gives 1, then 1 * 16 + 10 = 26. The check after each digit stops at the first value
        // above 32 bits, for example "100000000", so the 64-bit v can't wrap.
        v = v * 16 + static_cast<uint64_t>(d);
        if (v > 0xFFFFFFFFull)
            return HexFault::range;
    }
    return HexFault::none;
}

const char* hexReason(HexFault f)
{
    return f == HexFault::range ? "value out of range" : "invalid syntax";
}

// Takes the whole string or fails with a reason. std::from_chars ignores the locale and skips no
// leading spaces, so " 1" is invalid.
bool parseDouble(const std::string& s, double& v, std::string& reason)
{
    std::string_view t = s;
    const bool plus = t.starts_with('+');
    if (plus)
        t.remove_prefix(1);
    // from_chars accepts no leading plus, so one is removed above. Without this check "+-1" would
    // then pass as -1.
    if (t.empty() || (plus && (t[0] == '-' || t[0] == '+'))) {
        reason = "invalid syntax";
        return false;
    }
    auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    if (ec == std::errc::result_out_of_range) {
        reason = "value out of range";
        return false;
    }
    // A number followed by anything else is refused: for "1.5x" the parse stops at the x, before
    // the end of the text.
    if (ec != std::errc() || end != t.data() + t.size()) {
        reason = "invalid syntax";
        return false;
    }
    return true;
}

}  // namespace

std::expected<MapModel, std::string> MapReader::ReadMap(std::string_view text)
{
    auto doc = StrictXml::parse(text);
    if (!doc)
        return std::unexpected(doc.error());
    // Nodes are handles into the document, so doc must live until the walk below is done.
    pugi::xml_node root = (*doc)->document_element();
    MapModel m;
    m.XMLName = StrictXml::elementName(root);
    if (m.XMLName.Local != "KXML")
        return std::unexpected("expected element type <KXML> but have <" + m.XMLName.Local + ">");

    // Unknown elements are passed over without an error. Only direct children of the root are
    // looked at, so a PMU nested deeper is not collected.
    for (pugi::xml_node c = root.first_child(); c; c = c.next_sibling()) {
        if (c.type() != pugi::node_element)
            continue;
        std::string_view n = StrictXml::localName(c.name());
        if (n == MapPMU::elementName)
            m.PmuList.push_back(attributeRecord<MapPMU>(c));
        else if (n == MapSensor::elementName)
            m.SensorList.push_back(attributeRecord<MapSensor>(c));
        else if (n == MapZone::elementName)
            m.ZoneList.push_back(attributeRecord<MapZone>(c));
        else if (n == MapRoom::elementName)
            m.RoomList.push_back(attributeRecord<MapRoom>(c));
        else if (n == MapGateway::elementName)
            m.GatewayList.push_back(attributeRecord<MapGateway>(c));
        else if (n == MapGroup::elementName)
            m.GroupList.push_back(attributeRecord<MapGroup>(c));
        else if (n == MapLevitonKeypad::elementName)
            m.LevitonKeypadList.push_back(attributeRecord<MapLevitonKeypad>(c));
        else if (n == MapBackgroundImage::elementName) {
            // There is one record for this kind, so a second element writes over the first:
            // element name and ImageData are replaced, while attributes it lacks keep their
            // earlier values.
            m.BackgroundImage.XMLName = StrictXml::elementName(c);
            readAttributes(c, m.BackgroundImage);
            m.BackgroundImage.ImageData = StrictXml::directText(c);
        } else if (n == MapPath::elementName) {
            m.Path.XMLName = StrictXml::elementName(c);
            readAttributes(c, m.Path);
        } else if (n == MapCreator::elementName)
            readChildren(c, m.Creator);
        else if (n == MapSiteConfiguration::elementName)
            readChildren(c, m.SiteConfiguration);
        else if (n == MapWorldScale::elementName)
            readChildren(c, m.WorldScale);
    }
    return m;
}

std::expected<MapModel, std::string> MapReader::ReadMap(std::istream& in)
{
    std::string text;
    char buf[65536];
    // The last block is usually short, which makes read() fail although it delivered bytes; the
    // gcount() test keeps that block.
    while (in.read(buf, sizeof buf) || in.gcount() > 0) {
        // Compared with the room left, which can't go below zero because text never exceeds the
        // limit. A map of exactly kMaxMapBytes is accepted.
        if (static_cast<size_t>(in.gcount()) > kMaxMapBytes - text.size())
            return std::unexpected("the map is longer than " + std::to_string(kMaxMapBytes) + " bytes");
        text.append(buf, static_cast<size_t>(in.gcount()));
    }
    // End of input doesn't set bad(), a real read error does. Without this check a map cut short
    // by such an error would go on to the parser.
    if (in.bad())
        return std::unexpected(std::string("error reading the map"));
    return ReadMap(std::string_view(text));
}

std::expected<MapModel, std::string> MapReader::LoadMap(const std::filesystem::path& path)
{
    // A folder, pipe or device is refused before anything is read.
    auto text = fw::readBoundedFile(path.string(), kMaxMapBytes);
    if (!text)
        return std::unexpected(text.error());
    return ReadMap(std::string_view(*text));
}

// Converts in a fixed order: serial number, product code, x, y, then the three powers. The first
// failure after the serial number ends the call, so later values are not looked at. Messages go to
// out as well as into the result.
std::expected<MapVars, std::string> MapReader::ConvertMapVarsToGoVars(const std::string& snStr,
                                                                      const std::string& prodCodeStr,
                                                                      const std::string& xStr,
                                                                      const std::string& yStr,
                                                                      const std::string& p0Str,
                                                                      const std::string& p1Str,
                                                                      const std::string& p100Str, std::ostream& out)
{
    MapVars v;
    // A bad serial number is reported and read as 0, or as 0xFFFFFFFF when it
    // needs more than 32 bits; it is never the error. Its line has no line
    // end: what is printed next continues it.
    if (HexFault f = parseHex32(snStr, v.sn); f != HexFault::none) {
        out << "failed integer conversion of serial number " << kxtext::goQuote(snStr) << " ";
        v.sn = f == HexFault::range ? 0xFFFFFFFFull : 0;
    }

    // The prefix is optional: "0x1A" and "1A" both give 26, and "0x" alone leaves an empty text,
    // which is a syntax fault. The serial number gets no such treatment.
    std::string_view code = prodCodeStr;
    if (code.starts_with("0X"))
        code.remove_prefix(2);
    if (code.starts_with("0x"))
        code.remove_prefix(2);
    if (HexFault f = parseHex32(code, v.prodCode); f != HexFault::none) {
        std::string line = "failed integer conversion of product code " + kxtext::goQuote(prodCodeStr);
        std::string msg = line + ": " + hexReason(f);
        // The printed line leaves out the reason; only the returned message has it. For x and y
        // below, both texts are the same.
        out << line << '\n';
        return std::unexpected(msg);
    }

    for (auto [text, field, what] : {std::tuple{&xStr, &v.x, "x"}, std::tuple{&yStr, &v.y, "y"}}) {
        std::string reason;
        if (!parseDouble(*text, *field, reason)) {
            std::string msg = std::string("failed floating-point conversion of ") + what + " " + kxtext::goQuote(*text) + ": " +
                              reason;
            out << msg << '\n';
            return std::unexpected(msg);
        }
    }

    for (auto [text, field, what] : {std::tuple{&p0Str, &v.p0, "power at 0%"}, std::tuple{&p1Str, &v.p1, "power at 1%"},
                                     std::tuple{&p100Str, &v.p100, "power at 100%"}}) {
        uint64_t milli = 0;
        // An empty power is allowed and counts as 0. Otherwise the text is hexadecimal
        // thousandths: "3E8" is 1000 and gives 1.0.
        if (!text->empty()) {
            if (HexFault f = parseHex32(*text, milli); f != HexFault::none) {
                std::string line = std::string("failed unsigned conversion of ") + what + " " + kxtext::goQuote(*text);
                std::string msg = line + ": " + hexReason(f);
                out << line << '\n';
                return std::unexpected(msg);
            }
        }
        *field = static_cast<double>(milli) / 1000.0;
    }
    return v;
}

// Same conversion with the messages sent to standard output; the other overload lets a caller
// choose the stream.
std::expected<MapVars, std::string> MapReader::ConvertMapVarsToGoVars(const std::string& snStr,
                                                                      const std::string& prodCodeStr,
                                                                      const std::string& xStr,
                                                                      const std::string& yStr,
                                                                      const std::string& p0Str,
                                                                      const std::string& p1Str,
                                                                      const std::string& p100Str)
{
    return ConvertMapVarsToGoVars(snStr, prodCodeStr, xStr, yStr, p0Str, p1Str, p100Str, std::cout);
}

}  // namespace rvmap
