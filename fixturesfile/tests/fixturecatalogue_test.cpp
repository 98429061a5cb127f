/*
 * Checks the catalogue's loading, lookups and row conversion against the built-in data, a test
 * data file and small XML texts written to disk. Loaded state is shared by the whole process, so
 * the first test must run before any successful load, and tests that query rows load their own
 * catalogue first. The conversion test calls the parse and convert steps directly and leaves the
 * loaded catalogue alone.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <pugixml.hpp>

#include "fixturecatalogue.h"
#include "testhome.h"

using fixturesfile::FixtureCatalogue;

namespace {

const std::string kTestCatalogue = FW_TEST_DIR "/data/fixtures.xml";

std::string writeFile(const std::string& text)
{
    // The stream on the next line is a temporary, so the file is flushed and closed before its
    // path is returned.
    auto path = fwtest::freshDir("fx") / "fixtures.xml";
    std::ofstream(path) << text;
    return path.string();
}

// Rows go in unescaped, which lets a test inject broken markup. The default release "9" differs
// from the "7" of the test data file, so the release tells which catalogue is answering.
std::string catalogueWith(const std::string& rows, const std::string& release = "9")
{
    return "<fixtures version=\"1\" release=\"" + release + "\" checksum=\"0x0\">" + rows + "</fixtures>";
}

// The defaults give a row that converts; a test spoils one argument at a time to see that
// attribute rejected.
std::string row(const std::string& p, const std::string& b = "1", const std::string& i = "0",
                const std::string& n = "x")
{
    return "<f p=\"" + p + "\" t=\"T\" n=\"" + n + "\" w=\"w\" b=\"" + b +
           "\" m=\"1\" p0=\"1\" p1=\"1\" p100=\"1\" l=\"0\" h=\"0\" d=\"0\" i=\"" + i + "\"/>";
}

}  // namespace

// Runs first: the catalogue is process-wide.
TEST(FixtureCatalogue, QueriesBeforeInitializeFail)
{
    EXPECT_EQ(FixtureCatalogue::Release(), "");
    EXPECT_EQ(FixtureCatalogue::ProdName(0x1234).error(), "Error: must Initialize() first");
    EXPECT_EQ(FixtureCatalogue::IsKXA(0x1234).error(), "Error: must Initialize() first");
    // The first row is good and the second has an empty code. The whole load must fail, and 0x1
    // must not become queryable.
    EXPECT_FALSE(FixtureCatalogue::Initialize(writeFile(catalogueWith(row("0x1") + row("")))));
    EXPECT_EQ(FixtureCatalogue::Release(), "");
    EXPECT_EQ(FixtureCatalogue::ProdName(0x1).error(), "Error: must Initialize() first");
}

TEST(FixtureCatalogue, BuiltInCatalogueAnswersEveryRow)
{
    ASSERT_TRUE(FixtureCatalogue::Initialize(""));
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_file(FW_FIXTURES_XML));
    pugi::xml_node root = doc.child("fixtures");
    EXPECT_EQ(FixtureCatalogue::Release(), root.attribute("release").value());
    std::map<uint32_t, std::string> names;  // the later row of a code answers
    for (pugi::xml_node f : root.children("f"))
        names[static_cast<uint32_t>(std::stoul(f.attribute("p").value(), nullptr, 16))] = f.attribute("n").value();
    // Without any rows the loop below would pass without checking anything.
    ASSERT_FALSE(names.empty());
    for (const auto& [code, name] : names)
        EXPECT_EQ(FixtureCatalogue::ProdName(code).value_or("<error>"), name) << std::hex << code;
}

TEST(FixtureCatalogue, TypeTestsAndDerivedProperties)
{
    ASSERT_TRUE(FixtureCatalogue::Initialize(kTestCatalogue));
    EXPECT_EQ(FixtureCatalogue::Release(), "7");
    EXPECT_EQ(*FixtureCatalogue::ProdName(0x4000), "Zok & co");
    EXPECT_EQ(*FixtureCatalogue::ProdName(0x8000), "Second");
    // The message pads the code to eight uppercase hex digits.
    EXPECT_EQ(FixtureCatalogue::ProdName(0x00ABCDEF).error(),
              "Error: prodcode 0x00ABCDEF has no entry in fixtures map");
    EXPECT_FALSE(FixtureCatalogue::ProdName(0x9000));

    struct Case
    {
        uint32_t code;
        bool nodePower, occupancy, sniffer;
    };
    const Case cases[] = {
        {0x1234, false, true, false},  // KXA
        {0x2000, false, true, true},   // XEM
        {0x3000, true, false, false},  // QPM
        {0x4000, true, false, true},   // ZOK
        {0x5000, true, true, true},    // HYV
        {0x6000, true, true, true},    // WQL2
        {0x7000, true, true, false},   // "kxa" is no KXA product
        {0x8000, true, true, false},
    };
    for (const Case& c : cases) {
        // Adds the code to failure messages in decimal, so 0x1234 shows as 4660.
        SCOPED_TRACE(c.code);
        EXPECT_EQ(*FixtureCatalogue::UsesNodePowerTable(c.code), c.nodePower);
        EXPECT_EQ(*FixtureCatalogue::SupportsOccupancy(c.code), c.occupancy);
        // Daylight harvesting is expected to match occupancy for each of these codes, so both
        // share one column.
        EXPECT_EQ(*FixtureCatalogue::SupportsDaylightHarvesting(c.code), c.occupancy);
        EXPECT_EQ(*FixtureCatalogue::IsBluetoothSniffer(c.code), c.sniffer);
    }
    // Type matching is case-sensitive.
    EXPECT_FALSE(*FixtureCatalogue::IsKXA(0x7000));
    auto missing = FixtureCatalogue::UsesNodePowerTable(0x42);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), "Error: prodcode 0x00000042 has no entry in fixtures map");
}

TEST(FixtureCatalogue, ConvertsRowAttributes)
{
    auto doc = FixtureCatalogue::parseDocument(catalogueWith(row("0x00001234", "10", "FFFF")));
    ASSERT_TRUE(doc) << doc.error();
    auto f = FixtureCatalogue::convert(doc->FixtureFileEntries.at(0));
    ASSERT_TRUE(f) << f.error();
    EXPECT_EQ(f->ProdCode, 0x1234u);
    EXPECT_EQ(f->Lightbars, 16u);
    EXPECT_EQ(f->ISenseThreshold, 0xFFFFu);

    // The 0x prefix is optional and leading zeros are harmless.
    auto plain = FixtureCatalogue::parseDocument(catalogueWith(row("00001234")));
    EXPECT_EQ(FixtureCatalogue::convert(plain->FixtureFileEntries.at(0))->ProdCode, 0x1234u);

    // In order: uppercase prefix, empty code, prefix without digits, a value over 32 bits,
    // trailing space, minus sign, and an empty last attribute.
    for (const std::string& bad : {row("0X00001234"), row(""), row("0x"), row("1FFFFFFFF"), row("12 "),
                                   row("1", "-1"), row("1", "1", "")}) {
        auto d = FixtureCatalogue::parseDocument(catalogueWith(bad));
        // Parsing keeps attributes as text, so these rows pass here and are refused only by the
        // conversion.
        ASSERT_TRUE(d);
        EXPECT_FALSE(FixtureCatalogue::convert(d->FixtureFileEntries.at(0))) << bad;
    }
}

TEST(FixtureCatalogue, FailedLoadKeepsThePreviousCatalogue)
{
    ASSERT_TRUE(FixtureCatalogue::Initialize(kTestCatalogue));
    // Row 1 is valid and row 2 has an empty "i", so a load that stored rows as it went would leave
    // 0xAAAA behind.
    const std::string badRows = catalogueWith(row("0xAAAA", "1", "0", "new") + row("0xBBBB", "1", ""), "99");
    auto r = FixtureCatalogue::Initialize(writeFile(badRows));
    ASSERT_FALSE(r);
    // Rows are counted from 1 in the message.
    EXPECT_NE(r.error().find("row 2"), std::string::npos) << r.error();
    EXPECT_EQ(FixtureCatalogue::Release(), "7");
    EXPECT_FALSE(FixtureCatalogue::ProdName(0xAAAA));
    EXPECT_EQ(*FixtureCatalogue::ProdName(0x1234), "Adapter A");

    // An unclosed root, a root of another name, and an undefined entity inside an attribute.
    for (const std::string& broken :
         {std::string("<fixtures>"), std::string("<fixture release=\"1\"/>"), catalogueWith(row("0x1", "1", "0", "&x;"))})
        EXPECT_FALSE(FixtureCatalogue::Initialize(writeFile(broken))) << broken;
    EXPECT_FALSE(FixtureCatalogue::Initialize((fwtest::freshDir() / "none.xml").string()));
    EXPECT_EQ(FixtureCatalogue::Release(), "7");

    // A successful load replaces the old rows instead of merging with them, so 0x1234 is gone
    // afterwards.
    ASSERT_TRUE(FixtureCatalogue::Initialize(writeFile(catalogueWith(row("0xAAAA", "1", "0", "new")))));
    EXPECT_EQ(FixtureCatalogue::Release(), "9");
    EXPECT_EQ(*FixtureCatalogue::ProdName(0xAAAA), "new");
    EXPECT_FALSE(FixtureCatalogue::ProdName(0x1234));
}
