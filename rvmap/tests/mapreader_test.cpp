/*
 * Checks MapReader in two ways. The sample map is read by the reader and queried again through the
 * xmllint command, and the two results are compared; the other tests pass small documents or
 * literal arguments and hold the expected values themselves. The helpers build a shell command
 * from an XPath expression and decode its output, and the templates walk each record's own
 * attributes() and children() tables, so an entry added to a table is compared without a change
 * here. The sample test needs xmllint on the search path.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>

#include <sys/stat.h>

#include "mapreader.h"
#include "testhome.h"

using namespace rvmap;

namespace {

// FW_TEST_DIR has to be a string literal from the build, since it is joined to the literal beside
// it at compile time.
const std::string kSample = FW_TEST_DIR "/data/sample.kxml";

// Returns what the command wrote to standard output. The exit status is dropped, so a command that
// cannot run and one that prints nothing both give an empty string.
std::string run(const std::string& cmd)
{
    std::string out;
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p)
        return out;
    char buf[4096];
    size_t n;
    // The buffer has no terminating zero, so the count from fread decides how much is appended.
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    ::pclose(p);
    return out;
}

// The expression goes between single quotes in the shell command and so must hold none itself.
std::string xpath(const std::string& expr)
{
    return run("xmllint --xpath '" + expr + "' '" + kSample + "' 2>/dev/null");
}

// xmllint ends a string result with one line feed.
std::string xpathString(const std::string& expr)
{
    std::string s = xpath("string(" + expr + ")");
    // Only one line feed is taken off, so a text that itself ends in a line feed keeps its own.
    if (!s.empty() && s.back() == '\n')
        s.pop_back();
    return s;
}

std::string unescape(std::string s)
{
    // "&amp;" comes after the other references: "&amp;lt;" then ends as "&lt;", whereas decoding
    // it first would go on to produce "<".
    static const std::pair<const char*, const char*> refs[] = {
        {"&quot;", "\""}, {"&lt;", "<"}, {"&gt;", ">"}, {"&apos;", "'"}, {"&#10;", "\n"}, {"&amp;", "&"}};
    for (auto [from, to] : refs)
        for (size_t p; (p = s.find(from)) != std::string::npos;)
            s.replace(p, std::strlen(from), to);
    return s;
}

// Attributes of one element as xmllint prints them.
std::map<std::string, std::string> xmllintAttributes(const std::string& element)
{
    std::map<std::string, std::string> m;
    std::string out = xpath(element + "/@*");
    // Group 1 is the name, prefix included, and group 2 the value up to the next double quote.
    // This relies on a quote within a value being printed as "&quot;".
    static const std::regex attr(R"re(([A-Za-z_][\w.:-]*)="([^"]*)")re");
    for (auto it = std::sregex_iterator(out.begin(), out.end(), attr); it != std::sregex_iterator(); ++it)
        m[(*it)[1]] = unescape((*it)[2]);
    return m;
}

// With empty output, as when xmllint cannot be run, std::stoul throws, so the test fails and does
// not take the count for zero.
size_t xmllintCount(const std::string& element)
{
    return static_cast<size_t>(std::stoul(xpath("count(" + element + ")")));
}

// Record has to supply elementName and attributes(), a table of names and member pointers. A
// failed ASSERT leaves only this helper; the calling test goes on with its next list.
template <typename Record>
void expectLikeXmllint(const std::vector<Record>& list)
{
    const std::string path = std::string("/KXML/") + Record::elementName;
    ASSERT_EQ(list.size(), xmllintCount(path)) << path;
    for (size_t i = 0; i < list.size(); ++i) {
        // XPath positions start at 1, so list[0] is compared with /KXML/PMU[1].
        const std::string element = path + "[" + std::to_string(i + 1) + "]";
        auto attrs = xmllintAttributes(element);
        // Without this check, empty xmllint output would agree with a record whose fields are all
        // empty. Each compared element of the sample therefore needs at least one attribute.
        ASSERT_FALSE(attrs.empty()) << element;
        for (const auto& [name, field] : Record::attributes()) {
            auto it = attrs.find(name);
            // An attribute that xmllint does not list must read as an empty string, so absent and
            // empty look the same in a record.
            EXPECT_EQ(list[i].*field, it == attrs.end() ? "" : it->second) << element << " @" << name;
        }
    }
}

template <typename Record>
void expectChildrenLikeXmllint(const Record& r)
{
    const std::string path = std::string("/KXML/") + Record::elementName;
    // XPath string() takes the first matching node, while the reader keeps the last repeated child
    // (see "A2" below), so the comparison suits children that occur once in the sample.
    for (const auto& [name, field] : Record::children())
        EXPECT_EQ(r.*field, xpathString(path + "/" + name)) << path << "/" << name;
}

std::expected<MapModel, std::string> read(const std::string& text)
{
    return MapReader::ReadMap(std::string_view(text));
}

}  // namespace

TEST(MapReader, SampleMapReadsLikeXmllint)
{
    auto m = MapReader::LoadMap(kSample);
    ASSERT_TRUE(m) << m.error();
    EXPECT_EQ(m->XMLName.Local, "KXML");
    expectLikeXmllint(m->PmuList);
    expectLikeXmllint(m->SensorList);
    expectLikeXmllint(m->ZoneList);
    expectLikeXmllint(m->RoomList);
    expectLikeXmllint(m->GatewayList);
    expectLikeXmllint(m->GroupList);
    expectLikeXmllint(m->LevitonKeypadList);
    // A one-element vector lets the list helper check a single record; its size check then also
    // demands exactly one such element in the sample.
    expectLikeXmllint(std::vector{m->BackgroundImage});
    expectLikeXmllint(std::vector{m->Path});
    expectChildrenLikeXmllint(m->Creator);
    expectChildrenLikeXmllint(m->SiteConfiguration);
    expectChildrenLikeXmllint(m->WorldScale);
    EXPECT_EQ(m->BackgroundImage.ImageData, xpathString("/KXML/MapBackgroundImage"));

    // These literals do not pass through unescape, so they check the decoding of "<" and "&"
    // independently of the helpers. They have to change together with the sample.
    EXPECT_EQ(m->PmuList.size(), 2u);
    EXPECT_EQ(m->PmuList[0].Description, "over the dock <north>");
    EXPECT_EQ(m->SensorList[0].Config, R"({"ip":"127.0.0.9","port":502})");
    EXPECT_EQ(m->SiteConfiguration.FacilityName, "Harbour Depot & Annex");
    EXPECT_EQ(m->PmuList[0].XMLName, (XmlName{"", "PMU"}));
}

// The root's local name is compared with regard to case, while any namespace is accepted and
// reported in XMLName.
TEST(MapReader, RootMustBeKXML)
{
    auto lower = read("<kxml><PMU sn=\"1\"/></kxml>");
    ASSERT_FALSE(lower);
    // The message has to name both the expected root and the one found.
    EXPECT_NE(lower.error().find("KXML"), std::string::npos);
    EXPECT_NE(lower.error().find("kxml"), std::string::npos);

    auto ns = read("<KXML xmlns=\"urn:example:map\" version=\"99\"><PMU sn=\"1\"/></KXML>");
    ASSERT_TRUE(ns) << ns.error();
    EXPECT_EQ(ns->XMLName.Space, "urn:example:map");
    // The child has no xmlns of its own and gets the namespace declared on the root.
    EXPECT_EQ(ns->PmuList.at(0).XMLName, (XmlName{"urn:example:map", "PMU"}));

    // Prefixes do not matter for matching: m:PMU is taken as PMU, and m:sn fills Sn.
    auto prefixed = read("<m:KXML xmlns:m=\"urn:x\"><m:PMU m:sn=\"7\"/></m:KXML>");
    ASSERT_TRUE(prefixed) << prefixed.error();
    EXPECT_EQ(prefixed->PmuList.at(0).Sn, "7");
}

TEST(MapReader, RefusesEntitiesAndMalformedXml)
{
    // Entities are refused even when the document declares them, whether the value is internal or
    // external. The other entries cover the empty text, character references and bytes that XML
    // does not allow, broken markup, and a version or encoding other than 1.0 and UTF-8.
    const char* refused[] = {
        "",
        "<KXML><PMU description=\"&nbsp;\"/></KXML>",
        "<KXML>&foo;</KXML>",
        "<!DOCTYPE KXML [<!ENTITY e \"x\">]><KXML><PMU sn=\"&e;\"/></KXML>",
        "<!DOCTYPE KXML [<!ENTITY ext SYSTEM \"file:///etc/passwd\">]><KXML><Path points=\"&ext;\"/></KXML>",
        "<!DOCTYPE KXML SYSTEM \"http://127.0.0.1:1/map.dtd\"><KXML>&ext;</KXML>",
        "<KXML><PMU sn=\"&#0;\"/></KXML>",
        "<KXML><PMU sn=\"a & b\"/></KXML>",
        "<KXML><PMU sn=\"1\"></KXML>",
        "<KXML><PMU sn=1/></KXML>",
        "<KXML><PMU active/></KXML>",
        "<KXML><PMU sn=\"a<b\"/></KXML>",
        "<KXML>",
        "<?xml version=\"1.1\"?><KXML/>",
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><KXML/>",
        "<KXML><PMU name=\"\xff\xfe\"/></KXML>",
        "<KXML><PMU name=\"\x01\"/></KXML>",
    };
    for (const char* text : refused)
        EXPECT_FALSE(read(text)) << text;

    // PMU is still open when </KXML> arrives; the error for such a document has to mention a line.
    auto line = read("<KXML>\n<PMU>\n</KXML>");
    ASSERT_FALSE(line);
    EXPECT_NE(line.error().find("line"), std::string::npos) << line.error();

    // A byte order mark, a DOCTYPE without entities, comments and processing instructions pass.
    // Reading stops at the end of the root, so even malformed text after it does no harm.
    const char* accepted[] = {
        "<?xml version=\"1.0\" encoding=\"utf-8\"?><KXML/>",
        "\xEF\xBB\xBF<KXML/>",
        "<!DOCTYPE KXML><!-- c --><?pi x?><KXML><PMU name=\"&#x41;&#66;&amp;&lt;&gt;&quot;&apos;\"/></KXML>",
        "<KXML/>trailing & garbage <<<",
        "<KXML><PMU name=\"x\"/></KXML><Other/>",
    };
    for (const char* text : accepted) {
        auto m = read(text);
        EXPECT_TRUE(m) << text << ": " << (m ? "" : m.error());
    }
    // The index picks the DOCTYPE entry, so a new entry has to go after it. Its references &#x41;
    // and &#66; give "AB", and the five predefined entities follow.
    EXPECT_EQ(read(accepted[2])->PmuList.at(0).Name, "AB&<>\"'");
}

TEST(MapReader, TakesOnlyTheKnownParts)
{
    // The text mixes known parts with unknown elements, unknown attributes, repeats and nested
    // copies, so that each expectation below shows one selection rule.
    auto m = read(R"(<KXML>
 <RVRule name="r"><PMU sn="FFFFFFFF"/></RVRule>
 <PMU sn="0000000A" odd="1" Sn="x"><Inner sn="B"/><PMU sn="C"/>text</PMU>
 <MapItemText text="t"/>
 <MapBackgroundImage id="1" name="first" scale="2">AAAA</MapBackgroundImage>
 <MapBackgroundImage name="second" opacity="0.5">BB<b>cc</b>BB</MapBackgroundImage>
 <Creator version="9"><Application>A</Application><User><x>deep</x>top</User><Application>A2</Application></Creator>
 <WorldScale><XPPM> 1.5 </XPPM></WorldScale>
</KXML>)");
    ASSERT_TRUE(m) << m.error();
    // Three PMU elements occur, but only the direct child of the root counts; those inside RVRule
    // and inside the other PMU are left out.
    ASSERT_EQ(m->PmuList.size(), 1u);
    // Attribute names are matched with regard to case, so Sn="x" does not replace the value of sn.
    EXPECT_EQ(m->PmuList[0].Sn, "0000000A");
    EXPECT_EQ(m->PmuList[0].Name, "");
    // Repeated single elements are merged: the second image sets name and opacity, while id "1"
    // and scale "2" stay from the first. Its text replaces "AAAA" and joins the pieces around <b>
    // without the "cc" inside.
    EXPECT_EQ(m->BackgroundImage.Id, "1");
    EXPECT_EQ(m->BackgroundImage.Name, "second");
    EXPECT_EQ(m->BackgroundImage.Scale, "2");
    EXPECT_EQ(m->BackgroundImage.Opacity, "0.5");
    EXPECT_EQ(m->BackgroundImage.ImageData, "BBBB");
    // Of repeated children the last wins. Only the element's direct text counts, so User is "top"
    // without "deep", and spaces around a value are kept, as XPPM shows.
    EXPECT_EQ(m->Creator.Application, "A2");
    EXPECT_EQ(m->Creator.User, "top");
    EXPECT_EQ(m->Creator.AppVersion, "");
    EXPECT_EQ(m->WorldScale.XPPM, " 1.5 ");

    auto bare = read("<KXML><PMU/></KXML>");
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->Creator.User, "");
    EXPECT_EQ(bare->Creator.Application, "");
}

TEST(MapReader, LoadMapReportsOpenErrors)
{
    // The directory is fresh and the file is never created, so opening has to fail, and the error
    // has to name the path.
    auto m = MapReader::LoadMap(fwtest::freshDir() / "missing.kxml");
    ASSERT_FALSE(m);
    EXPECT_NE(m.error().find("missing.kxml"), std::string::npos);
}

TEST(MapReader, ConvertsMapVars)
{
    std::ostringstream out;
    // Serial number and powers are hexadecimal, and a power is divided by 1000: "3E8" is 1000 and
    // gives 1.0, "30D40" is 200000 and gives 200.0. An empty power reads as 0.
    auto v = MapReader::ConvertMapVarsToGoVars("0001abCD", "0x2A", "1.5", "-2", "", "3E8", "30D40", out);
    ASSERT_TRUE(v) << v.error();
    EXPECT_EQ(v->sn, 0x1ABCDu);
    EXPECT_EQ(v->prodCode, 42u);
    EXPECT_EQ(v->x, 1.5);
    EXPECT_EQ(v->y, -2.0);
    EXPECT_EQ(v->p0, 0.0);
    EXPECT_EQ(v->p1, 1.0);
    EXPECT_EQ(v->p100, 200.0);
    EXPECT_EQ(out.str(), "");

    EXPECT_EQ(MapReader::ConvertMapVarsToGoVars("1", "0X1F", "0", "0", "", "", "", out)->prodCode, 31u);
    // Both prefixes are dropped, which leaves "1A", or 26.
    EXPECT_EQ(MapReader::ConvertMapVarsToGoVars("1", "0X0x1A", "0", "0", "", "", "", out)->prodCode, 0x1Au);
    // Leading zeros do not count towards the 32-bit limit, so these nine digits still read as 1.
    // Positions may have a sign or an exponent.
    EXPECT_EQ(MapReader::ConvertMapVarsToGoVars("000000001", "1", "+3", "1e2", "", "", "", out)->sn, 1u);
    EXPECT_EQ(out.str(), "");

    // A bad serial number prints its line, with no line end, and reads as 0
    // (not hexadecimal) or 0xFFFFFFFF (more than 32 bits); it is never the error.
    struct Serial
    {
        const char* sn;
        uint64_t want;
    };
    // The "0x" prefix allowed for product codes is refused here, as are signs and trailing spaces.
    // The remaining arguments stay valid, to show that a bad serial number leaves the other
    // results intact.
    for (const Serial& c : {Serial{"", 0}, Serial{"0x12", 0}, Serial{"G1", 0}, Serial{"-1", 0}, Serial{"1 ", 0},
                            Serial{"123456789", 0xFFFFFFFFu}, Serial{"FFFFFFFFF", 0xFFFFFFFFu}}) {
        std::ostringstream lines;
        auto r = MapReader::ConvertMapVarsToGoVars(c.sn, "0x2A", "1.5", "-2", "", "3E8", "30D40", lines);
        ASSERT_TRUE(r) << c.sn << ": " << r.error();
        EXPECT_EQ(r->sn, c.want) << c.sn;
        EXPECT_EQ(r->prodCode, 42u) << c.sn;
        EXPECT_EQ(r->x, 1.5);
        EXPECT_EQ(r->y, -2.0);
        EXPECT_EQ(r->p0, 0.0);
        EXPECT_EQ(r->p1, 1.0);
        EXPECT_EQ(r->p100, 200.0);
        EXPECT_EQ(lines.str(), "failed integer conversion of serial number \"" + std::string(c.sn) + "\" ") << c.sn;
    }

    // Every other failure ends the conversion with one line that names it.
    struct Bad
    {
        const char* sn;
        const char* prod;
        const char* x;
        const char* p1;
        const char* names;
    };
    // The fields not listed get valid values in the call below, so only the listed one can fail.
    // "100000000" is hexadecimal for 2 to the power of 32, one more than 32 bits can hold.
    const Bad bad[] = {
        {"1", "1F ", "0", "", "product code \"1F \""},
        {"1", "100000000", "0", "", "product code"},
        {"1", "1", "", "", "floating-point conversion of x \"\": "},
        {"1", "1", "1.5.2", "", "floating-point conversion of x"},
        {"1", "1", "0", "zz", "unsigned conversion of power at 1% \"zz\""},
    };
    for (const Bad& b : bad) {
        std::ostringstream lines;
        auto r = MapReader::ConvertMapVarsToGoVars(b.sn, b.prod, b.x, "0", "", b.p1, "", lines);
        ASSERT_FALSE(r) << b.names;
        EXPECT_NE(r.error().find(b.names), std::string::npos) << r.error();
        // One line naming the conversion and the text; positions add the reason.
        const std::string line = lines.str();
        ASSERT_FALSE(line.empty());
        EXPECT_EQ(line.back(), '\n');
        EXPECT_EQ(line.find('\n'), line.size() - 1);
        // The returned error has to begin with the printed line less its line end; rfind with
        // position 0 tests for a prefix.
        EXPECT_EQ(r.error().rfind(line.substr(0, line.size() - 1), 0), 0u) << line;
    }
    // After a bad serial number the next failure's line continues its line.
    std::ostringstream both;
    // Serial number and x both fail here, so the stream holds both messages in one line, with only
    // a space between them.
    EXPECT_FALSE(MapReader::ConvertMapVarsToGoVars("", "1", "", "0", "", "", "", both));
    EXPECT_EQ(both.str().rfind("failed integer conversion of serial number \"\" failed floating-point conversion of x", 0),
              0u)
        << both.str();
}

// The reader stops at Fieldwright's bounds, and refuses what is no regular file at once.
TEST(MapReader, BoundsAndFilesThatAreNoMaps)
{
    auto read = [](const std::string& text) { return MapReader::ReadMap(std::string_view(text)); };
    // 300 elements below the root go well past the limit of 256 levels.
    std::string deep = "<KXML>";
    for (int i = 0; i < 300; ++i)
        deep += "<a>";
    for (int i = 0; i < 300; ++i)
        deep += "</a>";
    deep += "</KXML>";
    std::string attributes = "<KXML><PMU";
    // The names are numbered because a repeated attribute name would itself make the document
    // malformed.
    for (int i = 0; i < 513; ++i)
        attributes += " a" + std::to_string(i) + "=\"1\"";
    attributes += "/></KXML>";
    // 16 << 20 is 16777216 and 64 << 20 is 67108864, so both texts are just longer than the limit
    // quoted in the expected error.
    const std::string longAttribute = "<KXML><PMU sn=\"" + std::string((size_t(16) << 20) + 2, '1') + "\"/></KXML>";
    const std::string longText = "<KXML><Creator><User>" + std::string((size_t(64) << 20) + 1, 'u') +
                                 "</User></Creator></KXML>";
    struct Case
    {
        // A pointer keeps the texts, one of them above 64 MiB, from being copied into the case
        // list.
        const std::string* text;
        const char* error;
    };
    for (const Case& c : {Case{&deep, "elements nested deeper than 256 levels"},
                          Case{&attributes, "more than 512 attributes on one element"},
                          Case{&longAttribute, "attribute longer than 16777216 bytes"},
                          Case{&longText, "text longer than 67108864 bytes"}}) {
        auto m = read(*c.text);
        ASSERT_FALSE(m) << c.error;
        EXPECT_NE(m.error().find(c.error), std::string::npos) << m.error();
    }
    // Just inside the bounds reads.
    std::string fine = "<KXML>";
    for (int i = 0; i < 255; ++i)
        fine += "<a>";
    fine += "<PMU";
    // 511 numbered attributes and sn make 512, exactly the limit.
    for (int i = 0; i < 511; ++i)
        fine += " a" + std::to_string(i) + "=\"1\"";
    fine += " sn=\"1\"/>";
    for (int i = 0; i < 255; ++i)
        fine += "</a>";
    // The deeply nested PMU is no child of the root, so the list holds only this one.
    fine += "<PMU sn=\"7\"/></KXML>";
    auto ok = read(fine);
    ASSERT_TRUE(ok) << ok.error();
    ASSERT_EQ(ok->PmuList.size(), 1u);
    EXPECT_EQ(ok->PmuList[0].Sn, "7");

    // Opening a fifo for reading normally waits for a writer, and /dev/zero has no end, so a
    // reader that did not check the file type first could hang here. The expected error starts
    // with the path and the reason.
    const auto dir = fwtest::freshDir("notmaps");
    const std::string fifo = (dir / "pipe.map").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& path : {dir.string(), fifo, std::string("/dev/zero")}) {
        auto m = MapReader::LoadMap(path);
        ASSERT_FALSE(m) << path;
        EXPECT_EQ(m.error().rfind("read " + path + ": not a regular file (", 0), 0u) << m.error();
    }
}
