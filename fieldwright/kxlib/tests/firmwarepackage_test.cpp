#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QString>
#include <QStringList>

#include <cstring>
#include <random>

#include "firmwarepackage.h"
#include "heappeak.h"
#include "testhome.h"
#include "zipwriter.h"

namespace {

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

bool run(const QString& dir, const QString& program, const QStringList& args)
{
    QProcess p;
    p.setWorkingDirectory(dir);
    p.start(program, args);
    return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

QByteArray randomBytes(int n, unsigned seed)
{
    std::mt19937 rng(seed);
    QByteArray b(n, '\0');
    for (char& c : b)
        c = char(rng());
    return b;
}

// One Intel HEX record with its checksum.
QByteArray record(int type, unsigned address, const QByteArray& data)
{
    QByteArray bytes;
    bytes.append(char(data.size()));
    bytes.append(char(address >> 8));
    bytes.append(char(address));
    bytes.append(char(type));
    bytes.append(data);
    unsigned sum = 0;
    for (char c : bytes)
        sum += uint8_t(c);
    bytes.append(char(-sum));
    return ":" + bytes.toHex().toUpper() + "\r\n";
}

const QByteArray kEof = ":00000001FF\r\n";

class FirmwarePackageTest : public ::testing::Test
{
protected:
    void SetUp() override { m_dir = QString::fromStdString(fwtest::freshDir("pkg").string()); }
    void TearDown() override { packageCleanup(m_package); }

    // A package made with zip from the given files; the first is the manifest.
    QString zipOf(const QList<QPair<QString, QByteArray>>& files, const QString& name = "p.zip")
    {
        QStringList args{"-q", "-X", name};
        for (const auto& [file, bytes] : files) {
            writeFile(m_dir + "/" + file, bytes);
            args << file;
        }
        EXPECT_TRUE(run(m_dir, "zip", args));
        return m_dir + "/" + name;
    }
    firmware_package* open(const QString& zipPath)
    {
        packageCleanup(m_package);
        testing::internal::CaptureStdout();
        m_package = packageOpenZip(zipPath);
        m_out = testing::internal::GetCapturedStdout();
        return m_package;
    }

    QString m_dir;
    firmware_package* m_package = nullptr;
    std::string m_out;
};

int parse(const QByteArray& line)
{
    memory_context* c = memoryAllocContext();
    const int rc = parseHexLine(c, line.constData(), uint16_t(line.size()));
    memoryDeallocContext(c);
    return rc;
}

}  // namespace

TEST_F(FirmwarePackageTest, ObjcopyImageReadsBackByteIdentical)
{
    // Above 1 MiB objcopy writes type 02, then type 04 records, and a start record.
    const unsigned base = 0xFFF00;
    const QByteArray app = randomBytes(1000, 1);
    const QByteArray bin = randomBytes(1000, 2);
    writeFile(m_dir + "/app.bin", app);
    ASSERT_TRUE(run(m_dir, "objcopy", {"-I", "binary", "-O", "ihex", "--change-addresses=0x" + QString::number(base, 16),
                                       "app.bin", "APP.HEX"}));
    QFile hex(m_dir + "/APP.HEX");
    ASSERT_TRUE(hex.open(QIODevice::ReadOnly));
    const QByteArray hexText = hex.readAll();
    ASSERT_TRUE(hexText.contains(":02000004")) << hexText.constData();
    ASSERT_TRUE(hexText.contains(":02000002"));

    const QString zip = zipOf({{"boot-nbe.txt", "# package of one test\n"
                                                "0x1A app.hex 1.2.3 live\n"
                                                "1b radio.bin 4.5 live-bin\n"},
                               {"radio.bin", bin}});
    ASSERT_TRUE(run(m_dir, "zip", {"-q", zip, "APP.HEX"}));
    ASSERT_TRUE(open(zip)) << m_out;
    ASSERT_EQ(m_package->count, 2);
    EXPECT_NE(m_out.find("Found: 1A, app.hex, 1.2.3, live"), std::string::npos) << m_out;
    EXPECT_NE(m_out.find("comment detected"), std::string::npos);

    firmware_image* image = packageChooseImage(m_package, 0x1A, "live", "1.2.3");
    ASSERT_TRUE(image);
    ASSERT_EQ(image->block->size, base + 1000);
    const QByteArray block(reinterpret_cast<const char*>(image->block->data), int(image->block->size));
    EXPECT_EQ(block.mid(int(base)), app);
    EXPECT_EQ(block.left(int(base)), QByteArray(int(base), char(0xFF)));

    image = packageChooseImage(m_package, 0x1B, "live-bin", "4.5");
    ASSERT_TRUE(image);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(image->block->data), int(image->block->size)), bin);
    EXPECT_FALSE(packageChooseImage(m_package, 0x1B, "live-bin", "4.6"));
    EXPECT_FALSE(packageChooseImage(m_package, 0x1B, "live", "4.5"));
    EXPECT_FALSE(packageChooseImage(m_package, 0x1C, "live-bin", "4.5"));
}

TEST_F(FirmwarePackageTest, ManifestRules)
{
    const QByteArray hex = record(0, 0, "abcd") + kEof;
    // Stops at the empty line; the three-field line is skipped; names ignore case.
    ASSERT_TRUE(open(zipOf({{"boot-nbe.txt", "#c\n10 A.hex 1 live\n11 a.hex 1\n12 a.HEX 2 factory extra words\n\n"
                                             "13 a.hex 3 live\n"},
                            {"a.hex", hex}})));
    ASSERT_EQ(m_package->count, 2);
    EXPECT_EQ(m_package->images[0].code, 0x10u);
    EXPECT_STREQ(m_package->images[1].type, "factory");
    EXPECT_NE(m_out.find("Illegal type! factory"), std::string::npos);
    EXPECT_EQ(m_package->images[1].block->size, 4u);

    // A manifest that lists no image is refused with a message.
    EXPECT_FALSE(open(zipOf({{"BOOT-NBE.TXT", "\n10 a.hex 1 live\n"}, {"a.hex", hex}}, "empty.zip")));
    EXPECT_NE(m_out.find("boot-nbe.txt lists no firmware image"), std::string::npos) << m_out;
    EXPECT_FALSE(open(zipOf({{"boot-nbe.txt", "# only\n# comments\n# here\n10 a.hex\n"}, {"a.hex", hex}}, "c.zip")));
    EXPECT_NE(m_out.find("comment detected (3 lines)\nboot-nbe.txt lists no firmware image"), std::string::npos)
        << m_out;
    EXPECT_EQ(m_out.find("comment detected\n"), std::string::npos) << m_out;

    // Refused packages.
    const struct
    {
        QByteArray manifest;
        const char* message;
    } refused[] = {
        {"10 a.hex 1 live\n11 missing.hex 1 live\n", "Couldn't find missing.hex"},
        {"10 ../a.hex 1 live\n", "Illegal file name ../a.hex"},
        {"10 /a.hex 1 live\n", "Illegal file name /a.hex"},
        {"10 sub\\..\\a.hex 1 live\n", "Illegal file name"},
        {"10 a.hex " + QByteArray(80, 'v') + " live\n", "Manifest line too long"},
        {"10 bad.hex 1 live\n", "Error -12 in Intel HEX image bad.hex"},
        {"10 short.hex 1 live\n", "Error -13 in Intel HEX image short.hex"},
        {QByteArray("#c\n").repeated(1100) + "10 a.hex 1 live\n",
         "comment detected (1024 lines)\nboot-nbe.txt has too many lines (limits: 65536 bytes, 1024 lines"},
    };
    int n = 0;
    for (const auto& c : refused) {
        const QString zip = zipOf({{"boot-nbe.txt", c.manifest},
                                   {"a.hex", hex},
                                   {"bad.hex", record(0, 0, "abcd").replace("\r", "").chopped(3) + "00\r\n" + kEof},
                                   {"short.hex", record(0, 0, "abcd")}},
                                  QString("r%1.zip").arg(n++));
        EXPECT_FALSE(open(zip)) << c.message;
        EXPECT_NE(m_out.find(c.message), std::string::npos) << m_out;
    }
    // A line of 79 characters still fits.
    const QByteArray line79 = "10 a.hex " + QByteArray(79 - 14, 'v') + " live";
    ASSERT_EQ(line79.size(), 79);
    EXPECT_TRUE(open(zipOf({{"boot-nbe.txt", line79 + "\n"}, {"a.hex", hex}}, "l79.zip"))) << m_out;

    QByteArray many;
    for (int i = 0; i < 256; ++i)
        many += QByteArray::number(i, 16) + " a.hex 1 live\n";
    EXPECT_FALSE(open(zipOf({{"boot-nbe.txt", many}, {"a.hex", hex}}, "many.zip")));
    EXPECT_NE(m_out.find("Too many images"), std::string::npos);

    EXPECT_FALSE(open(m_dir + "/none.zip"));
    EXPECT_NE(m_out.find("Error Opening File"), std::string::npos);
    EXPECT_FALSE(open(zipOf({{"a.hex", hex}}, "nomanifest.zip")));
    EXPECT_NE(m_out.find("Couldn't find boot-nbe.txt"), std::string::npos);
}

TEST_F(FirmwarePackageTest, Utf8PathAndDamagedEntry)
{
    const QString zip = zipOf({{"boot-nbe.txt", "10 a.bin 1 live-bin\n"}, {"a.bin", randomBytes(1000, 3)}});
    const QString utf8 = m_dir + QString::fromUtf8("/Paket \u00e4\u00f6\u00fc \u2603.zip");
    ASSERT_TRUE(QFile::copy(zip, utf8));
    ASSERT_TRUE(open(utf8)) << m_out;
    EXPECT_EQ(m_package->images[0].block->size, 1000u);

    // A stored entry with one byte changed fails its CRC.
    ASSERT_TRUE(run(m_dir, "zip", {"-q", "-0", "stored.zip", "boot-nbe.txt", "a.bin"}));
    QFile f(m_dir + "/stored.zip");
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    QByteArray bytes = f.readAll();
    const QByteArray original = randomBytes(1000, 3);
    const qsizetype at = bytes.indexOf(original.left(32));
    ASSERT_GT(at, 0);
    bytes[at + 500] = char(bytes[at + 500] ^ 1);
    f.seek(0);
    f.write(bytes);
    f.close();
    EXPECT_FALSE(open(m_dir + "/stored.zip"));
    EXPECT_NE(m_out.find("CRC error in a.bin"), std::string::npos) << m_out;
}

TEST(IntelHex, RecordErrors)
{
    const QByteArray good = record(0, 0x1234, "\x01\x02\x03").trimmed();
    EXPECT_EQ(parse(good), 0);
    EXPECT_EQ(parse(good.toLower()), 0);
    const struct
    {
        QByteArray line;
        int rc;
    } cases[] = {
        {":00000001F", -2},
        {"X00000001FF", -3},
        {":G0000001FF", -4},
        {":0100000001", -5},
        {":00G00001FF", -7},
        {":0000G001FF", -8},
        {":000000G1FF", -9},
        {":01000000G0FF", -10},
        {":0000000100", -12},
        {":00000001GF", -11},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parse(c.line), c.rc) << c.line.constData();
    // A record longer than the initial buffer grows it.
    EXPECT_EQ(parse(record(0, 0, QByteArray(200, 'x')).trimmed()), 0);
}

TEST(IntelHex, TextWalks)
{
    memory_context* c = memoryAllocContext();
    auto load = [c](const QByteArray& text, int* rc) {
        const int64_t highest = memoryMaxAddressForHex(c, text.constData(), uint32_t(text.size()));
        memory_block* b = highest >= 0 ? memoryAllocBlock(uint32_t(highest) + 1) : nullptr;
        *rc = b ? memoryParseHex(b, c, text.constData(), uint32_t(text.size())) : int(highest);
        return b;
    };
    int rc = 0;
    memory_block* b = load(record(0, 0, QByteArray(16, 'a')) + record(0, 0x100, "wxyz") + kEof, &rc);
    ASSERT_TRUE(b);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(b->size, 0x104u);
    EXPECT_EQ(b->data[0x0F], 'a');
    EXPECT_EQ(b->data[0x10], 0xFF);
    EXPECT_EQ(b->data[0xFF], 0xFF);
    EXPECT_EQ(b->data[0x103], 'z');
    memoryDeallocBlock(b);

    b = load(record(4, 0, QByteArray("\x00\x01", 2)) + record(0, 0, "q") + kEof, &rc);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->size, 0x10001u);
    EXPECT_EQ(b->data[0x10000], 'q');
    memoryDeallocBlock(b);

    // The last record is read; without an end-of-file record the image is refused.
    const QByteArray truncated = record(0, 0, "abc") + record(0, 3, "def");
    EXPECT_EQ(memoryMaxAddressForHex(c, truncated.constData(), uint32_t(truncated.size())), MEMORY_ERROR_NO_EOF);
    const QByteArray lastBad = record(0, 0, "abc") + ":0000000100";
    EXPECT_EQ(memoryMaxAddressForHex(c, lastBad.constData(), uint32_t(lastBad.size())), -12);
    EXPECT_EQ(memoryMaxAddressForHex(c, "", 0), MEMORY_ERROR_NO_EOF);

    // Addresses past 4 GiB are computed in 64 bits; writes stay inside the block.
    const QByteArray high = record(4, 0, QByteArray("\xFF\xFF", 2)) + record(0, 0xFFFF, "xy") + kEof;
    EXPECT_EQ(memoryMaxAddressForHex(c, high.constData(), uint32_t(high.size())), 0x100000000ll);
    memory_block* small = memoryAllocBlock(16);
    EXPECT_EQ(memoryParseHex(small, c, high.constData(), uint32_t(high.size())), MEMORY_ERROR_OUT_OF_BLOCK);
    const QByteArray line = record(0, 15, "xy");
    EXPECT_EQ(memoryParseHexLine(small, c, line.constData(), uint16_t(line.size())), MEMORY_ERROR_OUT_OF_BLOCK);
    memoryClearContext(c);
    const QByteArray seg = record(2, 0, QByteArray("\x10\x00", 2));
    EXPECT_EQ(memoryMaxAddressForHexLine(c, seg.constData(), uint16_t(seg.size())), 0);
    EXPECT_EQ(c->base, 0x10000u);
    memoryDeallocBlock(small);
    memoryDeallocContext(c);
}

namespace {
std::string g_dump;
void dumpLine(const char* line)
{
    g_dump += line;
}
}  // namespace

TEST(IntelHex, DumpAndDigits)
{
    memory_block* b = memoryAllocBlock(18);
    for (int i = 0; i < 18; ++i)
        b->data[i] = uint8_t(i);
    g_dump.clear();
    memoryDump(b, dumpLine);
    EXPECT_EQ(g_dump, "00000000: 00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F\n"
                      "00000010: 10 11 \n");
    memoryDeallocBlock(b);
    EXPECT_EQ(hextoi('f', 'F'), 255);
    EXPECT_EQ(hextoi('0', 'g'), -1);
}

TEST_F(FirmwarePackageTest, HugeImageRefused)
{
    const QByteArray high = record(4, 0, QByteArray("\xFF\xFF", 2)) + record(0, 0xFFFF, "xy") + kEof;
    EXPECT_FALSE(open(zipOf({{"boot-nbe.txt", "10 a.hex 1 live\n"}, {"a.hex", high}})));
    EXPECT_NE(m_out.find("Image a.hex is too large (4294967297 bytes"), std::string::npos) << m_out;
}

// Packages far larger inside than outside are refused before they are read
// whole or their blocks are made, naming the bound they passed.
TEST_F(FirmwarePackageTest, CommentBombAndManyImagesAreRefusedAtTheirBounds)
{
    QByteArray comments;
    while (comments.size() + 80 <= 64 * 1024)
        comments += "#" + QByteArray(78, 'c') + "\n";
    const QByteArray image(64 * 1024, '\0');
    QByteArray manyLines;
    for (int i = 0; i < 255; ++i)
        manyLines += QByteArray::number(i + 1, 16) + " i" + QByteArray::number(i) + ".bin 1 live-bin\n";
    QList<fwtest::ZipEntry> many {{"boot-nbe.txt", manyLines, 1}};
    for (int i = 0; i < 255; ++i)
        many.append({"i" + QByteArray::number(i) + ".bin", image, 256});  // 16 MiB each
    struct Case
    {
        const char* name;
        QList<fwtest::ZipEntry> entries;
        const char* message;
    };
    const Case cases[] = {
        {"comment bomb (1 GiB of comment lines)",
         {{"boot-nbe.txt", comments, (1u << 30) / quint32(comments.size())}, {"a.hex", kEof, 1}},
         "boot-nbe.txt is too large (1073"},
        {"many images (255 of 16 MiB)", many,
         "The images of the package need more than 100663296 bytes (setting firmwarePackageMaxImageBytes; 7 of 255"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString zip = m_dir + "/bomb.zip";
        ASSERT_TRUE(fwtest::writeZip(zip, c.entries));
        ASSERT_LT(QFile(zip).size(), 8 * 1024 * 1024);
        firmware_package* opened = nullptr;
        const long long peak = fwtest::HeapPeak::during([&] { opened = open(zip); });
        EXPECT_FALSE(opened);
        EXPECT_NE(m_out.find(c.message), std::string::npos) << m_out.substr(0, 2000);
        EXPECT_LT(m_out.size(), 64u * 1024u);
        if (fwtest::HeapPeak::available()) {
            EXPECT_LT(peak, 64ll * 1024 * 1024);
        }
    }
}

TEST_F(FirmwarePackageTest, ImagesSummedSizeIsASetting)
{
    const QByteArray a = randomBytes(3000, 5);
    const QString zip = zipOf({{"boot-nbe.txt", "10 a.bin 1 live-bin\n11 b.hex 1 live\n"},
                               {"a.bin", a},
                               {"b.hex", record(0, 0x0FFF, "z") + kEof}});
    ASSERT_TRUE(open(zip)) << m_out;  // within the default
    EXPECT_EQ(m_package->images[1].block->size, 0x1000u);
    QSettings().setValue(PACKAGE_MAX_IMAGE_BYTES_KEY, 3000 + 0x1000);
    EXPECT_TRUE(open(zip)) << m_out;
    QSettings().setValue(PACKAGE_MAX_IMAGE_BYTES_KEY, 3000 + 0x0FFF);
    EXPECT_FALSE(open(zip));
    EXPECT_NE(m_out.find("need more than 7095 bytes (setting firmwarePackageMaxImageBytes; 2 of 2 images counted, "
                         "7096 bytes)"),
              std::string::npos)
        << m_out;
    EXPECT_EQ(m_out.find("Image: "), std::string::npos);  // nothing was loaded
    QSettings().remove(PACKAGE_MAX_IMAGE_BYTES_KEY);
    EXPECT_EQ(packageMaxImageBytes(), PACKAGE_DEFAULT_MAX_IMAGE_BYTES);
}
