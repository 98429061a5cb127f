/*
 * Tests the loaders and lookups of the product tables (fixtures, firmware codes, GTINs and
 * characterizations) and the installing of the shipped files into the user's data folder. Most
 * tests write a small file, load it, then check the result, the log and what the lookups answer.
 * The loaders keep their tables in global state, so a lookup answers from the latest load. Mind
 * the two conventions: the load and init functions return true on failure, while the lookups
 * return true when they found something.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>
#include <QtGlobal>

#include <zlib.h>

#include "fixturecharacterization.h"
#include "platformmap.h"
#include "testhome.h"

namespace {

// Global because a Qt message handler is a plain function and cannot carry a pointer to the
// fixture.
QStringList g_log;

// Messages are kept and not passed on to the previous handler, so a failing check has to print
// g_log itself if the log matters.
void capture(QtMsgType, const QMessageLogContext&, const QString& msg)
{
    g_log << msg;
}

// Finds the text as a part of any message since the log was last cleared; neither position nor
// number of hits is checked.
bool logged(const QString& text)
{
    for (const QString& l : g_log)
        if (l.contains(text))
            return true;
    return false;
}

QString fresh()
{
    return QString::fromStdString(fwtest::freshDir("pm").string());
}

// A failed ASSERT leaves this helper but not the calling test. The file is flushed and closed when
// f goes out of scope, so it can be read as soon as the call returns.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A file that cannot be opened reads as empty, the same as an empty file, so a caller that cares
// has to check for existence first.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The values show the number forms: m="010" is octal and reads as 8, i="0x6C00" is hexadecimal and
// reads as 27648. The name is stored as "ABC", without its two-digit suffix.
const char* const kRow =
    R"(<f p="0x00000A01" t="Gen3" n="ABC-07" w="Ember" b="2" m="010" p0="1.5" p1="2.25" p100="100" l="80" h="90" d="50" i="0x6C00"/>)";

// A fixtures file with the placeholder where the checksum goes.
QByteArray fixturesText(const QByteArray& rows, const QByteArray& release = "1082")
{
    // The caller ends its rows with LF; without it the last row and the closing tag would share a
    // line, and the loader limits the length of a line.
    return "<?xml version=\"1.0\"?>\n<fixtures version=\"1\" release=\"" + release
           + "\" checksum=\"0xDEADBEEF\">\n" + rows + "</fixtures>\n";
}

// The inner call with a null buffer returns zlib's start value for a CRC.
unsigned long crcOf(const QByteArray& b)
{
    return crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(b.constData()), uInt(b.size()));
}

// Pads to eight upper-case digits, so 0x1A2B is written as 0x00001A2B. The result is as long as
// the placeholder, which keeps the size of the text, and a text without the placeholder comes back
// unchanged.
QByteArray withChecksum(const QByteArray& text, unsigned long crc)
{
    QByteArray out = text;
    out.replace("0xDEADBEEF", "0x" + QByteArray::number(qulonglong(crc), 16).rightJustified(8, '0').toUpper());
    return out;
}

// The CRC is taken while the placeholder is still in the text, since a checksum cannot cover its
// own digits. Any edit meant to get past the checksum has to be made before this call.
QByteArray sealed(const QByteArray& text)
{
    return withChecksum(text, crcOf(text));
}

// CRC-32 of a file as python's zlib computes it, as 8 upper-case digits.
QString pythonCrc(const QString& path)
{
    // Gives an empty string when python3 cannot be run, fails or takes over 30 seconds; the caller
    // checks for eight digits before using the result.
    QProcess p;
    p.start(QStringLiteral("python3"),
            {QStringLiteral("-c"),
             QStringLiteral("import sys, zlib; print('%08X' % (zlib.crc32(open(sys.argv[1], 'rb').read()) & 0xFFFFFFFF))"),
             path});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return QString();
    return QString::fromLatin1(p.readAllStandardOutput()).trimmed();
}

// Gives a test an empty log, a scratch folder and a data folder without files from an earlier
// test, and catches the library's messages while the test runs.
class PlatformMapTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_log.clear();
        m_prev = qInstallMessageHandler(capture);
        m_level = g_kxlibDebugLevel;
        // The raised level lets detailed messages through to the log, and without time stamps
        // their text is predictable.
        g_kxlibDebugLevel = 500;
        g_kxlibDebugUseTimeStamp = false;
        m_dir = fresh();
        QDir(dataFolder()).removeRecursively();
        platformmap_set_bundled_folder(QString());
    }
    void TearDown() override
    {
        qInstallMessageHandler(m_prev);
        g_kxlibDebugLevel = m_level;
        g_kxlibDebugUseTimeStamp = true;
        platformmap_set_bundled_folder(QString());
    }
    static QString dataFolder()
    {
        return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Fieldwright";
    }
    QString path(const char* name) const { return m_dir + "/" + name; }
    // Returns true when the load failed. The log is cleared just before loading, so logged()
    // afterwards speaks of this load and not of an earlier one in the same test.
    bool loadFixtures(const QByteArray& bytes)
    {
        writeFile(path("fixtures.xml"), bytes);
        g_log.clear();
        return platformmap_load_fixtures_file(path("fixtures.xml"));
    }

    QtMessageHandler m_prev = nullptr;
    int m_level = 0;
    QString m_dir;
};

}  // namespace

TEST_F(PlatformMapTest, ShippedSamplesInstallOnFirstStartAndAnswerLookups)
{
    // False means success. With the data folder removed in SetUp, this is a first start, and the
    // files checked below must have been put there by this call.
    ASSERT_FALSE(platformmap_init(5));
    for (const char* name : {"fixtures.xml", "firmware_codes.xml", "kx_fixture_characterizations.kxfc", "gtins.xml"}) {
        const QString installed = dataFolder() + "/" + name;
        ASSERT_TRUE(QFileInfo::exists(installed)) << name;
        EXPECT_EQ(readFile(installed), readFile(platformmap_get_bundled_file_path(name))) << name;
    }
    EXPECT_EQ(g_platformmap_release, "1083");
    EXPECT_EQ(g_firmware_codes_release, "1040");
    EXPECT_EQ(g_fixture_characterizations_release, "1006");
    // The catalogue holds the two defaults that adding and importing KXA-V
    // adapters look for by uuid, the first under the name the lists preselect.
    QString characterizations = FixtureCharacterization::getPathToKxFixtureCharacterizationsFile();
    QList<FixtureCharacterization*> read;
    ASSERT_TRUE(FixtureCharacterization::fromFile(characterizations, read));
    QMap<QString, QString> names;
    // The names are copied out before the objects are deleted, as fromFile() leaves them to the
    // caller.
    for (FixtureCharacterization* c : std::as_const(read))
        names.insert(c->m_uuid.toString(), c->m_name);
    qDeleteAll(read);
    EXPECT_EQ(names.value(QStringLiteral("{8e79a27d-e38d-46b7-8070-c5ad95ae3854}")), QStringLiteral("Default KXA-V"));
    EXPECT_EQ(names.value(QStringLiteral("{359b0390-9669-479f-926e-b9d024914749}")),
              QStringLiteral("Default KXA-V-00-H-10 +"));
    EXPECT_EQ(g_gtins_release, "1012");
    EXPECT_NE(g_platformmap_checksum, 0u);

    // Name suffix -07 dropped; revision from the low byte.
    platform p;
    ASSERT_TRUE(platformmap_get_platform(p, 0x00030107));
    EXPECT_EQ(p.name, "HB3-240");
    EXPECT_EQ(p.type, "Gen3");
    EXPECT_EQ(p.iSenseThreshold, 0x6C00u);
    // The lookup joins name and revision: "07" and "8" are decimal text that ends up in the low
    // byte, with or without a leading zero.
    EXPECT_EQ(platformmap_get_prodCodeRegVal("HB3-240", "07"), 0x00030107u);
    EXPECT_EQ(platformmap_get_prodCodeRegVal("HB3-240", "8"), 0x00030108u);
    // A barcode's "KXE" and revision name a product of the sample.
    EXPECT_EQ(platformmap_get_prodCodeRegVal("KXE", "07"), 0x00090107u);
    QString code;
    ASSERT_TRUE(platformmap_get_productCodeStr(code, 0x00030107));
    // Going back from the code, the revision is written without padding: low byte 07 gives "-7".
    EXPECT_EQ(code, "HB3-240-7");
    // Octal and hexadecimal columns.
    ASSERT_TRUE(platformmap_get_platform(p, 0x00020103));
    EXPECT_EQ(p.lightbars, 3u);
    EXPECT_EQ(p.minDim, 8u);
    EXPECT_EQ(p.overTempThresholdHigh, 0x5Fu);
    EXPECT_DOUBLE_EQ(p.p100, 148.5);

    // Every platform type of the sample answers the queries.
    struct Case
    {
        unsigned int code;
        bool kxav, vs01, xemdali;
        unsigned long divisor;  // 0: no divisor
    };
    const Case cases[] = {
        {0x00010101, false, false, false, 0},    {0x00020103, false, false, false, 255},
        {0x00030108, false, false, false, 663},  {0x00040102, false, false, false, 1023},
        {0x00050101, false, false, false, 255},  {0x00070101, false, false, false, 254},
        {0x00070201, true, false, false, 1023},  {0x00070301, false, true, false, 254},
        {0x00080101, false, false, true, 0},     {0x00080201, false, false, false, 0},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(platformmap_get_platform(p, c.code)) << c.code;
        EXPECT_EQ(p.isKXAV(), c.kxav) << p.name.toStdString();
        EXPECT_EQ(p.isKXAV_S_01(), c.vs01) << p.name.toStdString();
        EXPECT_EQ(p.isXEMDALI(), c.xemdali) << p.name.toStdString();
        // No platform in the table has the divisor 77, so finding it afterwards proves that the
        // argument was left alone. The result code is 2 when a divisor was given and 3 when there
        // is none.
        unsigned long divisor = 77;
        const KXResult r = p.getAmbientDivisor(divisor);
        EXPECT_EQ(r.code(), c.divisor ? 2 : 3) << p.name.toStdString();
        EXPECT_EQ(divisor, c.divisor ? c.divisor : 77) << p.name.toStdString();
    }

    Firmware_Code_Item fc;
    ASSERT_TRUE(platformmap_get_firmware_code_item(fc, 0xA0));
    EXPECT_EQ(fc.target, "HYV_NXP");
    ASSERT_TRUE(platformmap_get_firmware_code_by_index(fc, 0));
    EXPECT_EQ(fc.code, 0x10u);
    GTIN_Item g;
    ASSERT_TRUE(platformmap_get_gtin_item(g, "00614141000012"));
    EXPECT_EQ(g.power_meter_method, 3u);
    ASSERT_TRUE(platformmap_get_platform_by_index(p, 0));
    EXPECT_EQ(p.prodCodeReg, 0x00010101u);
}

// Takes the expected CRC from another program, so an error shared by the loader and the helpers
// above would still show.
TEST_F(PlatformMapTest, ChecksumAgreesWithPythonZlib)
{
    // The row ends in CR LF on purpose: the CR is part of the bytes the CRC covers, and a loader
    // that dropped it would get another value.
    const QByteArray text = fixturesText(QByteArray(kRow) + "\r\n");
    writeFile(path("placeholder.xml"), text);
    const QString crc = pythonCrc(path("placeholder.xml"));
    ASSERT_EQ(crc.size(), 8);
    const QByteArray good = withChecksum(text, crc.toULong(nullptr, 16));
    EXPECT_FALSE(loadFixtures(good));
    EXPECT_EQ(g_platformmap_checksum, crc.toUInt(nullptr, 16));

    // One flipped byte: the computed CRC is python's CRC of the damaged text.
    QByteArray flipped = text;
    // 100 and 101 have the same length, so just the CRC can give the damage away. The file then
    // carries the checksum of the undamaged text.
    flipped.replace("p100=\"100\"", "p100=\"101\"");
    writeFile(path("flipped.xml"), flipped);
    const QString flippedCrc = pythonCrc(path("flipped.xml"));
    EXPECT_TRUE(loadFixtures(withChecksum(flipped, crc.toULong(nullptr, 16))));
    EXPECT_TRUE(logged("\"Fixtures file CRC\" \"" + flippedCrc + "\" \"incorrect (expecting\" \"" + crc
                       + "\" \") len=\" " + QString::number(flipped.size())))
        << g_log.join('\n').toStdString();

    // The right value in lower-case digits is not a checksum (pad until it has a letter).
    QByteArray padded = text;
    // A value such as 12345678 looks the same in both cases and would prove nothing.
    auto hasLetter = [](unsigned long v) {
        const QByteArray h = QByteArray::number(qulonglong(v), 16);
        return h != h.toUpper();
    };
    // Each pass puts one more space before the row, which leaves the XML's meaning alone but
    // changes the CRC.
    while (!hasLetter(crcOf(padded)))
        padded.replace("<f ", " <f ");
    QByteArray lower = sealed(padded);
    // The first 10 skips checksum=" and the second takes 0x with its eight digits. The x is
    // lower-case already, so toLower() changes nothing but the digits.
    const QByteArray upperValue = lower.mid(lower.indexOf("checksum=\"") + 10, 10);
    lower.replace(upperValue, upperValue.toLower());
    EXPECT_TRUE(loadFixtures(lower));
    EXPECT_TRUE(logged("No checksum found in fixtures file"));
}

TEST_F(PlatformMapTest, StructuralFaultsFailTheFile)
{
    const QByteArray row = QByteArray(kRow) + "\n";
    // 1023 bytes with the LF pass, 1024 do not.
    const QByteArray comment = "<!--" + QByteArray(1023 - 8, 'x') + "-->\n";
    // The comment marks and the LF take 8 bytes, hence the 8 subtracted from the filler.
    ASSERT_EQ(comment.size(), 1023);
    EXPECT_FALSE(loadFixtures(sealed(fixturesText(comment + row))));
    const QByteArray longer = "<!--" + QByteArray(1024 - 8, 'x') + "-->\n";
    EXPECT_TRUE(loadFixtures(sealed(fixturesText(longer + row))));
    EXPECT_TRUE(logged("File line too long"));

    // The last line is short, but without its LF it is refused with the same message as a long
    // one.
    QByteArray noLf = sealed(fixturesText(row));
    noLf.chop(1);
    EXPECT_TRUE(loadFixtures(noLf));
    EXPECT_TRUE(logged("File line too long"));

    // The second checksum stands in an XML comment and still counts, so the search works on the
    // text and not on parsed attributes.
    QByteArray twice = fixturesText(row);
    twice.replace("<f ", "<!-- checksum=\"0x01234567\" -->\n<f ");
    EXPECT_TRUE(loadFixtures(sealed(twice)));
    EXPECT_TRUE(logged("Multiple checksums found"));

    const struct
    {
        QByteArray from, to;
        const char* message;
    } cases[] = {
        {"fixtures", "fixture", "Can't find fixtures element"},
        {"version=\"1\"", "version=\"one\"", "Bogus version"},
        {"version=\"1\"", "version=\"2\"", "Unsupported version"},
        {"release=\"1082\"", "release=\"\"", "Bogus release"},
        {"</fixtures>", "</fixtures", "doc.setContent failed"},
    };
    for (const auto& c : cases) {
        // replace() changes every match: both fixtures tags are renamed, so the XML stays
        // well-formed and the root's name is what fails. The XML declaration is not touched by the
        // version cases, as its version="1.0" does not match version="1". Sealing comes last, so
        // the checksum is right and the later check is the one reached.
        QByteArray text = fixturesText(row);
        text.replace(c.from, c.to);
        EXPECT_TRUE(loadFixtures(sealed(text))) << c.message;
        EXPECT_TRUE(logged(c.message)) << c.message;
    }
    EXPECT_TRUE(platformmap_load_fixtures_file(path("missing.xml")));
    EXPECT_TRUE(logged("file open failed"));
}

TEST_F(PlatformMapTest, RowRules)
{
    // A row without i fails the file; the rows around it are still stored.
    QByteArray bad = kRow;
    // The faulty row gets a code of its own, 0x0B01, so that its absence can be told from the
    // presence of its neighbours.
    bad.replace(" i=\"0x6C00\"", "");
    bad.replace("0x00000A01", "0x00000B01");
    QByteArray second = kRow;
    second.replace("0x00000A01", "0x00000C01");
    // A failed load does not mean an empty table: the rows before and after the bad one can be
    // looked up.
    EXPECT_TRUE(loadFixtures(sealed(fixturesText(QByteArray(kRow) + "\n" + bad + "\n" + second + "\n"))));
    EXPECT_TRUE(logged("Bad child"));
    platform p;
    EXPECT_TRUE(platformmap_get_platform(p, 0x0A01));
    EXPECT_FALSE(platformmap_get_platform(p, 0x0B01));
    EXPECT_TRUE(platformmap_get_platform(p, 0x0C01));

    // Comments and other tags among the rows; duplicates keep the first.
    QByteArray dup = kRow;
    // Same code, other name: whichever name the lookup returns tells which row was kept.
    dup.replace("ABC-07", "SECOND");
    EXPECT_FALSE(loadFixtures(sealed(fixturesText("<!-- a -->\n" + QByteArray(kRow) + "\n<x/>\n" + dup + "\n"))));
    EXPECT_TRUE(logged("\"Ignoring unknown element tag\" \"x\""));
    ASSERT_TRUE(platformmap_get_platform(p, 0x0A01));
    EXPECT_EQ(p.name, "ABC");
    EXPECT_EQ(p.minDim, 8u);
    EXPECT_EQ(p.iSenseThreshold, 27648u);
    EXPECT_EQ(platformmap_get_prodCodeRegVal("ABC", "1"), 0x0A01u);
    // The suffix is gone from the stored name, so the full name of the file finds nothing and 0 is
    // returned.
    EXPECT_EQ(platformmap_get_prodCodeRegVal("ABC-07", "1"), 0u);
    // The load before stored two rows. Had this one added to them, index 2 would exist, so a load
    // replaces the table.
    EXPECT_FALSE(platformmap_get_platform_by_index(p, 2));

    // Names: only a two-digit revision suffix goes.
    for (const char* name : {"ABC-7", "ABC-107"}) {
        QByteArray row = kRow;
        row.replace("ABC-07", name);
        EXPECT_FALSE(loadFixtures(sealed(fixturesText(row + "\n"))));
        ASSERT_TRUE(platformmap_get_platform(p, 0x0A01));
        EXPECT_EQ(p.name, name);
    }

    // A file without rows is valid and empties the table, so even index 0 misses.
    EXPECT_FALSE(loadFixtures(sealed(fixturesText(""))));
    EXPECT_TRUE(logged("No child nodes"));
    EXPECT_FALSE(platformmap_get_platform_by_index(p, 0));

    QByteArray bogus = kRow;
    // 0x1FFFFFFFF needs 33 bits and does not fit a 32-bit unsigned value; it fails the load
    // instead of being cut off.
    bogus.replace("b=\"2\"", "b=\"0x1FFFFFFFF\"");
    EXPECT_TRUE(loadFixtures(sealed(fixturesText(bogus + "\n"))));
    EXPECT_TRUE(logged("Bogus value"));
}

TEST_F(PlatformMapTest, FirmwareCodesAndGtins)
{
    // 0x10 and 16 are the same number in two notations, which makes the second row a duplicate.
    // The third has an empty target and is refused.
    writeFile(path("fc.xml"), "<firmware_codes version=\"1\" release=\"7\">\n"
                              "<fc code=\"0x10\" type=\"A\" target=\"FW_POWER\"/>\n"
                              "<fc code=\"16\" type=\"B\" target=\"FW_EMBER\"/>\n"
                              "<fc code=\"0x20\" type=\"C\" target=\"\"/>\n"
                              "</firmware_codes>\n");
    EXPECT_TRUE(platformmap_load_firmware_codes_file(path("fc.xml")));
    EXPECT_TRUE(logged("\"Duplicate prodcode\" \"0x00000010\""));
    EXPECT_TRUE(logged("Bad child Firmware_Code_Item"));
    Firmware_Code_Item fc;
    ASSERT_TRUE(platformmap_get_firmware_code_item(fc, 0x10));
    EXPECT_EQ(fc.type, "A");
    // The duplicate can still be reached by index, while the lookup by code above returns the
    // first row.
    ASSERT_TRUE(platformmap_get_firmware_code_by_index(fc, 1));
    EXPECT_EQ(fc.type, "B");
    QString error;
    EXPECT_FALSE(platformmap_get_firmware_code_item(fc, 0x20, &error));
    EXPECT_EQ(error, "ERROR Nonexistent product code 0x00000020");

    writeFile(path("g.xml"), "<gtins version=\"1\" release=\"3\">\n"
                             "<gtin code_str=\"0401\" name=\"D\" power_meter_method=\"2\"/>\n"
                             "<gtin code_str=\"0402\" name=\"E\" power_meter_method=\"two\"/>\n"
                             "</gtins>\n");
    EXPECT_TRUE(platformmap_load_gtins_file(path("g.xml")));
    EXPECT_TRUE(logged("Bogus power_meter_method"));
    GTIN_Item g;
    EXPECT_TRUE(platformmap_get_gtin_item(g, "0401"));
    EXPECT_EQ(g.name, "D");
    // GTIN codes are compared as text, so "401" does not find "0401" although the numbers are
    // equal.
    EXPECT_FALSE(platformmap_get_gtin_item(g, "401", &error));
    EXPECT_EQ(error, "ERROR Nonexistent gtin code 401");

    // An empty characterization element is enough for this loader, and the release is taken from
    // the root. The second file differs in the case of the root tag, which makes it fail.
    writeFile(path("c.kxfc"), "<KXFC version=\"1\" release=\"9\">\n<FixtureCharacterization/>\n</KXFC>\n");
    EXPECT_FALSE(platformmap_load_fixture_characterizations_file(path("c.kxfc")));
    EXPECT_EQ(g_fixture_characterizations_release, "9");
    writeFile(path("c.kxfc"), "<kxfc version=\"1\" release=\"9\"/>\n");
    EXPECT_TRUE(platformmap_load_fixture_characterizations_file(path("c.kxfc")));
    EXPECT_TRUE(logged("Can't find KXFC element"));
}

TEST_F(PlatformMapTest, LookupMisses)
{
    ASSERT_FALSE(loadFixtures(sealed(fixturesText(QByteArray(kRow) + "\n"))));
    platform p;
    // The preset name shows that a miss leaves the caller's object as it was.
    p.name = "untouched";
    QString error;
    EXPECT_FALSE(platformmap_get_platform(p, 0xABCD, &error));
    EXPECT_EQ(error, "ERROR Nonexistent product code 0x0000abcd");
    EXPECT_EQ(p.name, "untouched");
    QString code;
    EXPECT_FALSE(platformmap_get_productCodeStr(code, 0xABCD));
    // A revision has to be plain decimal and fit one byte: a hex prefix, a sign, 256 and an empty
    // text are each refused, and the result is 0.
    for (const char* rev : {"0x07", "-1", "256", ""}) {
        g_log.clear();
        EXPECT_EQ(platformmap_get_prodCodeRegVal("ABC", rev), 0u) << rev;
        EXPECT_TRUE(logged(QString("Error converting product revision %1").arg(rev))) << rev;
    }
    // The name exists, but with revision 1 (0x0A01); another revision of a known name is a miss
    // too.
    EXPECT_EQ(platformmap_get_prodCodeRegVal("ABC", "2"), 0u);
    EXPECT_TRUE(logged("ERROR: no product matching ABC-2"));

    // The type alone does not decide: with the same type, -02- in the name gives false and -01-
    // gives true.
    platform x;
    x.type = "XEM";
    x.name = "XYZ-02-A";
    EXPECT_FALSE(x.isXEMDALI());
    x.name = "XYZ-01-A";
    EXPECT_TRUE(x.isXEMDALI());
}

TEST_F(PlatformMapTest, ShippedCopyRefreshesOlderUserFile)
{
    const QString shipped = fresh();
    // From here on the shipped files come from a folder the test fills itself, so it decides which
    // of them exist and with what release.
    platformmap_set_bundled_folder(shipped);
    auto gtins = [](const char* release, const char* name) {
        return QByteArray("<gtins version=\"1\" release=\"") + release + "\">\n<gtin code_str=\"1\" name=\"" + name
               + "\" power_meter_method=\"0\"/>\n</gtins>\n";
    };
    writeFile(shipped + "/gtins.xml", gtins("1082", "shipped"));
    const QString user = dataFolder() + "/gtins.xml";

    // No user file: installed.
    EXPECT_EQ(platformmap_get_path_to_data_file("gtins.xml"), user);
    EXPECT_EQ(readFile(user), gtins("1082", "shipped"));

    // Releases that are both numbers compare by value: 999 is older than 1082, though as text it
    // would sort after it, and 01082 equals 1082. "abc" is compared as text, sorts after "1082"
    // and so is kept. An equal or newer user file is left alone.
    const struct
    {
        const char* userRelease;
        bool replaced;
    } cases[] = {{"1082", false}, {"999", true}, {"1081", true}, {"1083", false}, {"01082", false}, {"abc", false}};
    for (const auto& c : cases) {
        writeFile(user, gtins(c.userRelease, "user"));
        EXPECT_EQ(platformmap_get_path_to_data_file("gtins.xml"), user);
        EXPECT_EQ(readFile(user).contains("shipped"), c.replaced) << c.userRelease;
    }
    // Not both numbers: compared as text.
    EXPECT_TRUE(platformmap_release_is_older("1082", "1082a"));
    // The comparison is case-sensitive: upper-case R sorts before lower-case r, so R9 counts as
    // older than r1 despite the higher digit.
    EXPECT_TRUE(platformmap_release_is_older("R9", "r1"));
    EXPECT_FALSE(platformmap_release_is_older("r1", "R9"));

    // Nothing shipped: nothing copied.
    EXPECT_EQ(platformmap_get_path_to_data_file("firmware_codes.xml"), dataFolder() + "/firmware_codes.xml");
    // The path is returned even though no file stands there, so a caller cannot take it as proof
    // that the file exists.
    EXPECT_FALSE(QFileInfo::exists(dataFolder() + "/firmware_codes.xml"));
}

TEST_F(PlatformMapTest, NoDataFolderIsFatalAndTouchesNothing)
{
    // A home below a plain file: the data folder cannot be made.
    const QString blocker = m_dir + "/file";
    writeFile(blocker, "x");
    // HOME belongs to the whole process. It is saved here and put back right after the two calls,
    // before the checks, so that later tests find their own data folder again.
    const QByteArray home = qgetenv("HOME");
    qputenv("HOME", (blocker + "/home").toLocal8Bit());
    const QString where = platformmap_get_path_to_data_file("fixtures.xml");
    const bool failed = platformmap_init(5);
    qputenv("HOME", home);
    EXPECT_TRUE(where.isEmpty());
    EXPECT_TRUE(failed);
    EXPECT_TRUE(logged("Unable to create"));
    // That neither message appears shows that init stopped at the missing folder, before moving a
    // shipped file or trying to open one.
    EXPECT_FALSE(logged("Bundled file moved to:"));
    EXPECT_FALSE(logged("Failed to open file"));
}
