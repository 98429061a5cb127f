#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QSettings>

#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include "devicepause.h"
#include "fakegateway.h"
#include "firmwarepackage.h"
#include "firmwareupdatesteps.h"
#include "offsetclock.h"
#include "platformmap.h"
#include "pmu_remote.h"
#include "sensor_remote.h"

namespace {

using Steps = FirmwareUpdateSteps;

struct Line
{
    char colour;  // 'b' plain, 'g' green, 'r' red
    QString text;
    bool fileOnly;
};

// One fixture behind a fake gateway on the fast test clock, the package of the test data,
// and the steps over them with every line they print.
struct Bench
{
    static constexpr quint32 s_sn = 0x71000001;
    static constexpr quint64 s_gen3 = 0x00030107;
    static constexpr quint64 s_gen2 = 0x00020103;

    explicit Bench(Steps::Road road = Steps::Road::Gateway, quint64 productCode = s_gen3) : steps(road)
    {
        m_previousPause = DevicePause::setHandler([](int) {});
        // The update restores the log level from the setting: keep the test run's.
        QSettings().setValue("logLevel", g_kxlibDebugLevel);
        EXPECT_FALSE(platformmap_load_fixtures_file(FW_SOURCE_DIR "/fieldwright/resources/fixtures.xml"));
        clock.setFastPause(true);
        clock.setStepPerPause(100);
        gw.setClock(&clock);
        unit = &gw.addUnit(s_sn);
        unit->setClock([this] { return clock.steadyMs(); });
        unit->setRegister(0x41, "00001234");
        pmu = std::make_unique<PMU_Remote>(s_sn, 0x0001);
        pmu->setGateway(&gw);
        pmu->m_EEprodCode = productCode;
        pmu->prodCodeWasUpdated();
        package = packageOpenZip(QStringLiteral(FW_TEST_DIR "/data/fixture.zip"));
        EXPECT_NE(package, nullptr);
        steps.setStopFlag(&stop);
        steps.setClock(&clock);
        steps.setChannelName("A01");
        steps.setNode(pmu.get(), nullptr);
        steps.m_package = package;
        choose(Steps::FW_PIC_LIVE, 0x1234, "live");
        steps.m_remainingSerials = {s_sn};
        const auto add = [this](char colour) {
            return [this, colour](const QString& text, bool fileOnly) { lines << Line {colour, text, fileOnly}; };
        };
        QObject::connect(&steps, &Steps::sigPrintToLog, &steps, add('b'));
        QObject::connect(&steps, &Steps::sigPrintToLogGreen, &steps, add('g'));
        QObject::connect(&steps, &Steps::sigPrintToLogRed, &steps, add('r'));
        QObject::connect(&steps, &Steps::sigQProgressBarSetMaximum, &steps, [this](int m) { maxima << m; });
        QObject::connect(&steps, &Steps::sigNodeSucceeded, &steps, [this](unsigned sn) { succeeded << sn; });
        QObject::connect(&steps, &Steps::sigNewFirmware, &steps,
                         [this](unsigned long, unsigned long long v) { newFirmware << v; });
    }
    ~Bench()
    {
        g_kxlibDebugLevel = m_previousLevel;
        packageCleanup(package);
        DevicePause::setHandler(m_previousPause);
    }

    firmware_image* image(quint32 code, const char* type) const
    {
        for (int i = 0; package && i < package->count; ++i)
            if (package->images[i].code == code && !strcmp(package->images[i].type, type))
                return &package->images[i];
        return nullptr;
    }
    // The image the user picked, with its target and version.
    void choose(unsigned target, quint32 code, const char* type)
    {
        steps.m_target = target;
        steps.m_image = image(code, type);
        ASSERT_NE(steps.m_image, nullptr);
        steps.m_versionText = QString::fromUtf8(steps.m_image->version);
        const QStringList v = steps.m_versionText.split('.');
        steps.m_newVersion = v.value(0).toUInt() << 16 | v.value(1).toUInt() << 8 | v.value(2).toUInt();
        unit->setVersionAfterBootload(steps.m_newVersion);
    }
    QStringList texts(char colour = 0) const
    {
        QStringList out;
        for (const Line& l : lines)
            if (!colour || l.colour == colour)
                out << l.text;
        return out;
    }
    QString all() const { return texts().join('\n'); }
    QString line(const QString& text) const { return QStringLiteral("71000001/A01 ") + text; }
    QStringList sent() const { return gw.commandTexts(s_sn); }
    int sentCount(const QString& text) const { return int(sent().count(text)); }

    fwtest::OffsetClock clock;
    fwpeer::FakeGateway gw {Gateway::TypeTCPEmber, "A01"};
    fwpeer::FixtureUnit* unit = nullptr;
    std::unique_ptr<PMU_Remote> pmu;
    firmware_package* package = nullptr;
    std::atomic<bool> stop {false};
    Steps steps;
    QList<Line> lines;
    QList<int> maxima;
    QList<unsigned> succeeded;
    QList<unsigned long long> newFirmware;

private:
    DevicePause::Handler m_previousPause = nullptr;
    // The update puts the level back to the setting; the test run keeps its own.
    int m_previousLevel = g_kxlibDebugLevel;
};

}  // namespace

TEST(FirmwarePackageCheck, PicksTheNodesImageOrSaysWhyNot)
{
    struct Case
    {
        const char* what;
        Steps::Road road;
        unsigned target;
        const char* code;  // register 0x41
        bool found;
        const char* type;  // of the image chosen
        const char* line;
    };
    const Case cases[] = {
        {"live", Steps::Road::Gateway, Steps::FW_PIC_LIVE, "00001234", true, "live",
         "Updating PIC 2.1.30 (2023-12-01) to 2.2.5"},
        {"only live-bin", Steps::Road::Gateway, Steps::FW_PIC_LIVE, "00005678", true, "live-bin",
         "Updating PIC 2.1.30 (2023-12-01) to 2.2.5"},
        {"rescue", Steps::Road::Gateway, Steps::FW_PIC_RESCUE, "00001234", true, "rescue",
         "Updating PIC 2.1.30 (2023-12-01) to 2.2.5"},
        {"no image for the code", Steps::Road::Gateway, Steps::FW_PIC_LIVE, "0000ABCD", false, nullptr,
         "This firmware file doesn't contain a PIC live-bin firmware image with code 0x0000ABCD."},
        {"no code", Steps::Road::Gateway, Steps::FW_PIC_LIVE, "00000000", false, nullptr,
         "This node cannot be bootloaded for the selected update type.\nUnable to get firmware code."},
        {"no code, cable", Steps::Road::Cable, Steps::FW_PIC_LIVE, "00000000", false, nullptr,
         "This fixture cannot be bootloaded for the selected update type."},
        {"unknown target", Steps::Road::Gateway, Steps::FW_NONE, "00001234", false, nullptr, "Unknown firmware type 0."},
        {"rescue on the cable", Steps::Road::Cable, Steps::FW_PIC_RESCUE, "00001234", false, nullptr,
         "Unknown firmware type 2."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bench b(c.road);
        b.unit->setRegister(0x41, c.code);
        b.steps.m_target = c.target;
        ASSERT_TRUE(b.steps.fetchNodeVersionsAndCodes()) << b.all().toStdString();
        EXPECT_EQ(b.steps.verifyFirmwarePackage(), c.found) << b.all().toStdString();
        const QString prefix = c.road == Steps::Road::Cable ? "71000001 " : "71000001/A01 ";
        ASSERT_FALSE(b.lines.isEmpty());
        EXPECT_EQ(b.lines.last().text, prefix + c.line);
        EXPECT_EQ(b.lines.last().colour, c.found ? 'b' : 'r');
        if (c.found) {
            EXPECT_STREQ(b.steps.m_image->type, c.type);
        }
    }
}

TEST(FirmwarePackageCheck, FirmwareOlderThan11IsRefusedAndTheRadioVersionReadOnlyWhenItHasACode)
{
    struct Case
    {
        quint64 firmware;
        const char* radioCode;  // register 0x42
        bool accepted;
        const char* radioText;  // the record's radio version afterwards
    };
    const Case cases[] = {
        {0x01000917010Full, "00000000", false, "before"},
        {0x0100FF17010Full, "00000000", false, "before"},
        {0x01010017010Full, "00000000", true, "before"},
        {0x01010017010Full, "0000C001", true, "SerialNet v.1.2.3"},
        {0x02011E170C01ull, "0000C001", true, "before"},  // an EZSP radio: not asked
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString::number(c.firmware, 16).toStdString());
        Bench b;
        b.unit->setFirmwareVersion(c.firmware);
        b.unit->setRegister(0x42, c.radioCode);
        b.pmu->m_EEwirelessFW = "before";
        EXPECT_EQ(b.steps.fetchNodeVersionsAndCodes(), c.accepted) << b.all().toStdString();
        EXPECT_EQ(b.pmu->m_EEfwRevDate, c.firmware);
        EXPECT_EQ(b.pmu->m_EEwirelessFW, c.radioText);
        if (!c.accepted)
            EXPECT_EQ(b.texts('r'), QStringList {b.line("PIC firmware is too old to support wireless bootloading.")});
        else
            EXPECT_EQ(b.pmu->m_EEpicFwCode, 0x1234u);
    }
}

TEST(FirmwarePackageCheck, VersionTexts)
{
    const struct
    {
        quint64 version;
        const char* text;
    } packed[] = {
        {0x02011E170C01ull, "2.1.30 (2023-12-01)"},
        {0x0102030000FFull, "1.2.3 ()"},  // no valid build date
    };
    for (const auto& c : packed) {
        QString text;
        Steps::convertVerToVerStr(c.version, text);
        EXPECT_EQ(text, c.text);
    }
    EXPECT_EQ(Steps::componentVersionText(0x010402FF), "1.4.2");
    EXPECT_EQ(Steps::componentVersionText(0), "N/A");
    EXPECT_EQ(Steps::daliVersionText("012301"), "1.2.3");
    EXPECT_EQ(Steps::daliVersionText("112301"), "1.1.2.3");
}

TEST(FirmwareUpload, ProcessorImagesLoseEveryFourthByteAndTheUnitsChecksumIsZlibs)
{
    Bench b;
    b.steps.prepareUploadBuffer(b.steps.m_image);
    ASSERT_EQ(b.steps.bufferLength(), 75u);  // 100 bytes, one in four dropped
    ASSERT_TRUE(b.steps.uploadDataToNode());
    EXPECT_EQ(b.unit->image().left(6), QByteArray::fromHex("000102040506"));

    QFile reference(FW_TEST_DIR "/data/pic_compacted.crc32");
    ASSERT_TRUE(reference.open(QIODevice::ReadOnly));
    const unsigned long expected = reference.readAll().trimmed().toULong();
    unsigned long crc = 0;
    ASSERT_TRUE(b.pmu->getBootloaderImageChecksum(75, crc).isSuccess());
    EXPECT_EQ(crc, expected);

    // Other targets go out unchanged.
    b.choose(Steps::FW_POWER, 0x2000, "live");
    b.steps.prepareUploadBuffer(b.steps.m_image);
    EXPECT_EQ(b.steps.uploadBuffer(), QByteArray::fromHex("404142434445464748494A4B4C4D4E4F505152535455565758595A5B5C5D5E5F60"));
}

TEST(FirmwareUpload, ThirtyThreeBytesMakeTwoPagesTheSecondFilledWithFF)
{
    Bench b;
    b.choose(Steps::FW_POWER, 0x2000, "live");
    b.steps.prepareUploadBuffer(b.steps.m_image);
    ASSERT_EQ(b.steps.bufferLength(), 33u);
    ASSERT_TRUE(b.steps.uploadDataToNode());
    QStringList pages;
    for (const QString& s : b.sent())
        if (s.startsWith('B'))
            pages << s;
    ASSERT_EQ(pages.size(), 2);
    EXPECT_TRUE(pages[0].startsWith("B0000 404142"));
    EXPECT_EQ(pages[1], "B0001 60" + QString("FF").repeated(31));
    EXPECT_EQ(b.maxima, QList<int> {2});
}

TEST(FirmwareUpload, APageIsTriedTenTimes)
{
    for (const int failures : {9, 10}) {
        SCOPED_TRACE(failures);
        Bench b;
        b.steps.prepareUploadBuffer(b.steps.m_image);
        b.gw.script().silence("B0001", failures);
        EXPECT_EQ(b.steps.uploadDataToNode(), failures < 10);
        QStringList retries;
        for (int n = 1; n <= 9; ++n)
            retries << b.line(QString("Retry #%1 for page 1").arg(n));
        EXPECT_EQ(b.texts('b'), retries);
        // The upload goes on to the last page, or ends at the one that failed.
        const bool lastSent = b.sent().indexOf(QRegularExpression("^B0002 .*")) >= 0;
        EXPECT_EQ(lastSent, failures < 10);
        EXPECT_EQ(b.texts('r'), failures < 10 ? QStringList {}
                                              : QStringList {b.line("Error failure trying to send page 1 to node.  Canceling upload.")});
    }
}

TEST(FirmwareUpdateNode, PicUpdateEndToEnd)
{
    Bench b;
    QFile reference(FW_TEST_DIR "/data/pic_compacted.crc32");
    ASSERT_TRUE(reference.open(QIODevice::ReadOnly));
    const QString crc = QString::fromLatin1(reference.readAll().trimmed());

    ASSERT_TRUE(b.steps.updateNode()) << b.all().toStdString();
    EXPECT_TRUE(b.texts().contains(b.line("CRC values match. Local: %1.  PMU: %1.").arg(crc))) << b.all().toStdString();
    EXPECT_EQ(b.unit->bootloadRequests(), QStringList {"!B"});
    EXPECT_EQ(b.texts('g'), QStringList {b.line("Firmware update complete")});
    EXPECT_TRUE(b.texts().contains(b.line("New firmware version: 2.2.5 (2023-12-01)"))) << b.all().toStdString();
    EXPECT_EQ(b.pmu->m_EEfwRevDate, 0x020205170C01ull);
    EXPECT_EQ(b.newFirmware, QList<unsigned long long> {0x020205170C01ull});
    EXPECT_EQ(b.succeeded, QList<unsigned> {Bench::s_sn});
    EXPECT_TRUE(b.steps.m_remainingSerials.isEmpty());
    EXPECT_EQ(b.steps.m_nodesDone, 1);
    EXPECT_EQ(b.steps.bufferLength(), 0u);
    // Watchdog hold time and period went before the pages.
    const QStringList sent = b.sent();
    EXPECT_LT(sent.indexOf("S003F 02"), sent.indexOf("S0040 01e0"));
    EXPECT_LT(sent.indexOf("S0040 01e0"), sent.indexOf(QRegularExpression("^B0000 .*")));
}

TEST(FirmwareUpdateNode, ThreeChecksumMismatchesWriteNoImage)
{
    Bench b;
    b.gw.script().reply("C0000004B", {"C0000004B: 0BADBEEF"}, -1);
    EXPECT_FALSE(b.steps.updateNode());
    QList<Line> red;
    for (const Line& l : b.lines)
        if (l.colour == 'r')
            red << l;
    ASSERT_EQ(red.size(), 4) << b.all().toStdString();
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(red[i].text.startsWith(b.line(QString("CRC [%1] values don't match. Local: ").arg(i + 1))));
        EXPECT_TRUE(red[i].text.endsWith(".  PMU: 195935983.")) << red[i].text.toStdString();
    }
    EXPECT_EQ(red[3].text, b.line("No image was written."));
    for (const Line& l : red)
        EXPECT_FALSE(l.fileOnly);  // every one shown
    EXPECT_EQ(b.sentCount("C0000004B"), 3);
    EXPECT_TRUE(b.unit->bootloadRequests().isEmpty());
    EXPECT_EQ(b.steps.m_remainingSerials, QList<quint32> {Bench::s_sn});
    EXPECT_EQ(b.steps.bufferLength(), 0u);
    EXPECT_FALSE(b.pmu->m_tbv);
}

TEST(FirmwareUpdateNode, AChecksumReadIsTriedFiveTimes)
{
    for (const int failures : {4, 5}) {
        SCOPED_TRACE(failures);
        Bench b;
        b.gw.script().silence("C0000004B", failures);
        EXPECT_EQ(b.steps.updateNode(), failures < 5) << b.all().toStdString();
        QStringList retries;
        for (const QString& t : b.texts('b'))
            if (t.contains("bootloader image checksum"))
                retries << t;
        QStringList expected;
        for (int n = 1; n <= 4; ++n)
            expected << b.line(QString("Retry #%1 for bootloader image checksum").arg(n));
        EXPECT_EQ(retries, expected);
        const QStringList plain = b.texts('b');
        if (failures < 5) {
            const int match = int(plain.indexOf(QRegularExpression(".*CRC values match.*")));
            EXPECT_GT(match, int(plain.indexOf(expected.last())));
        } else {
            EXPECT_EQ(b.texts('r'),
                      QStringList {b.line("Error getting bootloader image checksum from node. Skipping node.")});
            EXPECT_TRUE(b.unit->bootloadRequests().isEmpty());
        }
    }
}

TEST(FirmwareUpdateNode, ANodeNotKnownToRunTheImageFailsButIsMarkedForVerify)
{
    struct Case
    {
        const char* what;
        const char* prefix;  // of the read that goes silent after its first answer
        const char* red;
    };
    const Case cases[] = {
        {"silent after the bootload", "G000C", "Unable to reconnect to node"},
        {"version unreadable", "G0000", "Can't get new firmware version from node"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bench b;
        const QString first = QString(c.prefix) == "G000C" ? "G000C: 00000064" : "G0000: 02011E170C01";
        b.gw.script().reply(c.prefix, {first}, 1);
        b.gw.script().silence(c.prefix, -1);
        EXPECT_FALSE(b.steps.updateNode());
        EXPECT_EQ(b.unit->bootloadRequests(), QStringList {"!B"});
        EXPECT_EQ(b.texts('r'), QStringList {b.line(c.red)}) << b.all().toStdString();
        EXPECT_TRUE(b.texts('g').isEmpty());
        EXPECT_TRUE(b.succeeded.isEmpty());
        EXPECT_EQ(b.steps.m_remainingSerials, QList<quint32> {Bench::s_sn});
        EXPECT_TRUE(b.pmu->m_tbv);
        EXPECT_EQ(b.steps.bufferLength(), 0u);
        if (QString(c.prefix) == "G000C") {
            EXPECT_EQ(b.sentCount("G000C"), 1 + 30);  // the uptime before, then thirty tries
        }
    }
}

TEST(FirmwareUpdateNode, BatteryPowerAndOldFirmwareDecideTheBatteryCheck)
{
    struct Case
    {
        quint64 firmware;
        const char* batteries;  // register 0x6D
        quint32 state;          // battery register 64
        bool skip;
        int count;
    };
    const Case cases[] = {
        {0x02001E170C01ull, "03", 5, false, 0},  // 2.0: no check at all
        {0x02011E170C01ull, "00", 5, false, 0},
        {0x02011E170C01ull, "03", 2, false, 2},
        {0x02011E170C01ull, "01", 5, true, 1},
        {0x02011E170C01ull, "02", 6, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.batteries);
        Bench b;
        b.unit->setFirmwareVersion(c.firmware);
        b.unit->setRegister(0x6D, c.batteries);
        b.unit->setBusDevice(0xC0, 0x7000, {{0x40, c.state}});
        b.unit->setQBatteryRegister(0x40, c.state);
        b.pmu->m_EEfwRevDate = c.firmware;
        EXPECT_EQ(b.steps.checkFixtureBatteryStatus(), c.skip);
        EXPECT_EQ(b.steps.m_batteryCount, c.count);
        EXPECT_EQ(b.sentCount("G006D"), c.firmware >> 32 == 0x0200 ? 0 : 1);
        EXPECT_EQ(b.texts('r'), c.skip ? QStringList {b.line(
                                             "This fixture is in Emergency Mode (battery power). Skipping fixture.")}
                                       : QStringList {});
    }
}

TEST(FirmwareUpdateNode, OverTemperatureRegistersOnlyOnGen2)
{
    for (const quint64 product : {Bench::s_gen2, Bench::s_gen3}) {
        SCOPED_TRACE(product);
        Bench b(Steps::Road::Gateway, product);
        EXPECT_TRUE(b.steps.setTempThrottlingRegisters()) << b.all().toStdString();
        QStringList writes;
        for (const QString& s : b.sent())
            if (s.startsWith("S004"))
                writes << s;
        const QStringList expected = product == Bench::s_gen2 ? QStringList {"S0045 55", "S0046 5f", "S0047 32"} : QStringList {};
        EXPECT_EQ(writes, expected);
    }
    Bench unknown(Steps::Road::Gateway, 0x00FF0001);
    EXPECT_FALSE(unknown.steps.setTempThrottlingRegisters());
    EXPECT_EQ(unknown.texts('r'), QStringList {unknown.line("Error trying to find PMU in fixtures file. Canceling upload.")});
}

TEST(FirmwareBootloadWait, BusyReadsKeepTheWaitGoing)
{
    struct Case
    {
        const char* what;
        std::function<void(Bench&)> arrange;
        bool done;
        int reads;
    };
    const Case cases[] = {
        {"busy twice, then 0", [](Bench& b) { b.unit->setBootloadBusyMs(12000); }, true, 3},
        {"first read fails", [](Bench& b) { b.gw.script().silence("G007C"); }, false, 1},
        // A failed read once the unit said it is busy is waited out.
        {"busy, a failed read, then 0",
         [](Bench& b) {
             b.gw.script().reply("G007C", {"G007C: 01"});
             b.gw.script().silence("G007C");
         },
         true, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bench b(Steps::Road::Gateway, Bench::s_gen2);
        c.arrange(b);
        ASSERT_TRUE(b.pmu->bootloadPower().isSuccess());
        EXPECT_EQ(b.steps.waitForDaliBootload(), c.done);
        EXPECT_EQ(b.sentCount("G007C"), c.reads);
    }
}

TEST(FirmwareUpdateNode, PowerBoardWaitsForTheLoaderAndChecksTheVersion)
{
    Bench b(Steps::Road::Gateway, Bench::s_gen2);
    ASSERT_TRUE(b.pmu->hasPowerFW());
    b.unit->setPowerRegister(0, 0x2000);
    b.unit->setPowerRegister(1, 0x01030000);
    b.unit->setBootloadBusyMs(12000);
    b.choose(Steps::FW_POWER, 0x2000, "live");
    ASSERT_TRUE(b.steps.updateNode()) << b.all().toStdString();
    EXPECT_EQ(b.unit->bootloadRequests(), QStringList {"!P00"});
    EXPECT_EQ(b.sentCount("G007C"), 3);
    const QStringList plain = b.texts('b');
    const QStringList expected = {b.line("Waiting for Power bootloading to complete."),
                                  b.line("Please be patient. If you cancel at this point, THIS node will continue bootloading."),
                                  b.line("Power bootloading is complete."), b.line("New power firmware version: 1.4.2")};
    const qsizetype at = plain.indexOf(expected.first());
    ASSERT_GE(at, 0) << b.all().toStdString();
    EXPECT_EQ(plain.mid(at, 4), expected);
    EXPECT_TRUE(b.texts().contains(b.line("Updating Power 1.3.0 to 1.4.2"))) << b.all().toStdString();
    EXPECT_EQ(b.pmu->m_EEpowerFW, 0x01040200u);
    EXPECT_EQ(b.texts('r'), QStringList {});
}

TEST(FirmwareUpdateNode, CancelDuringTheLoaderWaitEndsTheNodeAndFreesTheBuffer)
{
    Bench b(Steps::Road::Gateway, Bench::s_gen2);
    b.unit->setPowerRegister(0, 0x2000);
    b.unit->setPowerRegister(1, 0x01030000);
    b.unit->setBootloadBusyMs(std::numeric_limits<int>::max());
    b.choose(Steps::FW_POWER, 0x2000, "live");
    b.clock.setFastPause(false);  // real pauses, so that the wait is still on when the flag comes
    b.clock.setStepPerPause(10000);
    auto done = std::async(std::launch::async, [&] { return b.steps.updateNode(); });
    for (int i = 0; i < 200 && b.unit->bootloadRequests().isEmpty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(b.unit->bootloadRequests(), QStringList {"!P00"});
    b.stop = true;
    ASSERT_EQ(done.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_FALSE(done.get());
    EXPECT_EQ(b.steps.bufferLength(), 0u);
    EXPECT_TRUE(b.pmu->m_tbv);
    EXPECT_EQ(b.steps.m_remainingSerials, QList<quint32> {Bench::s_sn});
}

TEST(FirmwareUpdateNode, ASensorIsUpdatedByItsOwnFirmwareCode)
{
    Bench b;
    Sensor_Remote sensor(Bench::s_sn, 0x0001);
    sensor.setGateway(&b.gw);
    b.steps.setNode(nullptr, &sensor);
    ASSERT_TRUE(b.steps.updateNode()) << b.all().toStdString();
    EXPECT_EQ(b.steps.m_sensorFwCode, 0x1234u);
    EXPECT_EQ(b.unit->bootloadRequests(), QStringList {"!B"});
    EXPECT_EQ(sensor.m_EEfwRevDate, 0x02011E170C01ull);  // as read before; the new one goes out by signal
    EXPECT_EQ(b.newFirmware, QList<unsigned long long> {0x020205170C01ull});
    EXPECT_TRUE(b.sentCount("G006D") == 0);  // no battery check
}

TEST(FirmwareUpdateNode, EachTargetBootloadsItsBoardAndChecksItsVersion)
{
    static constexpr quint64 kxa = 0x00070101;
    struct Case
    {
        const char* what;
        quint64 product;
        unsigned target;
        quint32 code;
        std::function<void(Bench&)> arrange;
        QStringList bootloads;
        QStringList lines;  // in this order among the plain and green lines
        std::function<void(Bench&)> check;
    };
    const auto busy = [](Bench& b) { b.unit->setBootloadBusyMs(7000); };
    const auto batteries = [](Bench& b) {
        b.unit->setRegister(0x6D, "01");
        b.unit->setBusDevice(0xC0, 0x3000, {{0x40, 2}, {1, 0x01030000}, {3, 0x0103}, {4, 0}});
        b.unit->setBootloadBusyMs(7000);
    };
    const Case cases[] = {
        {"radio, waiting for the loader", Bench::s_gen2, Steps::FW_WIRELESS, 0x3000,
         [&](Bench& b) {
             busy(b);
             b.unit->setRegister(0x42, "00003000");
             b.unit->setPowerRegister(0, 0x2000);
             b.unit->setPowerRegister(1, 0x01030000);
         },
         {"!M"},
         {"Updating Wireless N.A. to 1.4.2", "Waiting for bootloading to complete.",
          "Please be patient. If you cancel at this point, this node will continue bootloading.", "bootloading is complete.",
          "Firmware update complete"},
         [](Bench& b) { EXPECT_EQ(b.pmu->m_EEwirelessFW, "SerialNet v.1.4.2"); }},
        {"HYV power board of a Gen3 unit", Bench::s_gen3, Steps::HYV_NXP, 0x2000,
         [](Bench& b) {
             b.pmu->m_hasPowerFW = true;
             b.unit->setPowerRegister(0, 0x2000);
             b.unit->setPowerRegister(1, 0x01030000);
         },
         {"!P"},
         {"Updating Power 1.3.0 to 1.4.2", "New power firmware version: 1.4.2", "Firmware update complete"},
         [](Bench& b) { EXPECT_EQ(b.pmu->m_EEpowerFW, 0x01040200u); }},
        {"light bars", Bench::s_gen3, Steps::FW_LIGHT_BAR, 0x3000,
         [](Bench& b) { b.unit->setLightBars(2, 0x01030000, 0x3000); },
         {"!P0", "!P1"},
         {"Updating Light Bar 1.3.0 to 1.4.2", "New light bar 0 firmware version: 1.4.2",
          "New light bar 1 firmware version: 1.4.2", "Firmware update complete"},
         [](Bench& b) {
             EXPECT_EQ(b.pmu->m_EELightBarFWVer[0], 0x01040200u);
             EXPECT_EQ(b.pmu->m_EELightBarFWVer[1], 0x01040200u);
         }},
        {"battery backup", Bench::s_gen3, Steps::FW_BATTERY_BACKUP, 0x3000, batteries, {"!PC0"},
         {"Updating Battery Backup 1.3.0 to 1.4.2", "New battery 1 firmware version: 1.4.2", "Firmware update complete"},
         nullptr},
        {"second battery backup", Bench::s_gen3, Steps::FW_BB2_PIC, 0x3000, batteries, {"!PC0"},
         {"Updating Battery Backup 2 1.3.0 to 1.4.2", "Waiting for Battery 1 bootloading to complete.",
          "If you cancel at this point, THIS battery will continue bootloading.", "Battery 1 bootloading is complete.",
          "New battery 1 firmware version: 1.4.2", "Firmware update complete"},
         nullptr},
        {"BLE beacon", Bench::s_gen3, Steps::NORDIC, 0x3000,
         [](Bench& b) {
             b.unit->setRegister(0x9A, "00003000");
             b.unit->setRegister(0x9B, "00000000");
         },
         {"!M"}, {"Updating Nordic BLE Beacon N/A to 1.4.2", "New Nordic firmware version: 1.4.2", "Firmware update complete"},
         nullptr},
        {"DALI driver boards", kxa, Steps::FW_PGE_DRIVER, 0x123,
         [&](Bench& b) {
             busy(b);
             fwpeer::DaliChild child;
             child.banks[3][5] = char(0x01);  // firmware code 0x00000123 at 3
             child.banks[3][6] = char(0x23);
             child.banks[0][9] = char(0x01);  // version 1.0.3 at 9
             child.banks[0][10] = char(0x03);
             b.unit->addDaliChild(child);
             b.unit->addDaliChild(child);
             b.unit->setRegister(0x68, "02");
         },
         {"!P00", "!P01"},
         {"Updating PGE Driver 1.0.3 to 1.2.3", "Waiting for PGE Driver 0 bootloading to complete.",
          "PGE Driver 0 bootloading is complete.", "Waiting for PGE Driver 1 bootloading to complete.",
          "PGE Driver 1 bootloading is complete.", "Waiting for DALI driver bootloading to complete.",
          "DALI driver bootloading is complete.", "New PGE Driver version: 1.2.3", "Firmware update complete"},
         [](Bench& b) { EXPECT_EQ(b.pmu->m_EELightBarFWVer[1], quint64(0x010203) << 8); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bench b(Steps::Road::Gateway, c.product);
        c.arrange(b);
        b.choose(c.target, c.code, "live");
        ASSERT_TRUE(b.steps.updateNode()) << b.all().toStdString();
        EXPECT_EQ(b.unit->bootloadRequests(), c.bootloads);
        QStringList shown;
        for (const Line& l : b.lines)
            if (l.colour != 'r')
                shown << l.text;
        qsizetype at = 0;
        for (const QString& want : c.lines) {
            const qsizetype found = shown.indexOf(b.line(want), at);
            EXPECT_GE(found, at) << want.toStdString() << "\n" << b.all().toStdString();
            at = found < 0 ? at : found + 1;
        }
        EXPECT_EQ(b.texts('r'), QStringList {});
        if (c.check)
            c.check(b);
    }
}

TEST(FirmwareUpdateNode, AVersionOtherThanTheImagesFailsTheNode)
{
    struct Case
    {
        unsigned target;
        quint32 code;
        quint32 loaded;
        const char* error;
    };
    const Case cases[] = {
        {Steps::FW_PIC_LIVE, 0x1234, 0x020204, "Node rebooted to version 2.2.4 instead of 2.2.5."},
        {Steps::FW_LIGHT_BAR, 0x3000, 0x010401, "Light bar 0 rebooted to version 1.4.1 instead of 1.4.2."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        Bench b;
        b.unit->setLightBars(1, 0x01030000, 0x3000);
        b.choose(c.target, c.code, "live");
        b.unit->setVersionAfterBootload(c.loaded);
        EXPECT_FALSE(b.steps.updateNode());
        EXPECT_EQ(b.texts('r'), QStringList {b.line(c.error)});
        EXPECT_EQ(b.steps.m_remainingSerials, QList<quint32> {Bench::s_sn});
    }
    // The rescue image has no bootload of its own here.
    Bench rescue;
    rescue.choose(Steps::FW_PIC_RESCUE, 0x1234, "rescue");
    EXPECT_FALSE(rescue.steps.updateNode());
    EXPECT_EQ(rescue.texts('r'), QStringList {rescue.line("Can't bootload - unsupported firmware type 2.")});
    EXPECT_TRUE(rescue.unit->bootloadRequests().isEmpty());
}

TEST(FirmwareUpdateNode, OnlyANodesFirstRedLineIsShown)
{
    Bench again;
    again.gw.script().silence("G0000", -1);
    EXPECT_FALSE(again.steps.updateNode());
    EXPECT_FALSE(again.steps.updateNode());
    QList<bool> fileOnly;
    for (const Line& l : again.lines)
        if (l.colour == 'r')
            fileOnly << l.fileOnly;
    EXPECT_EQ(fileOnly, (QList<bool> {false, true}));
}

TEST(FirmwareUpdateSteps, TheCableSaysFixtureAndReconnectsInTenTries)
{
    Bench b(Steps::Road::Cable);
    b.steps.prepareUploadBuffer(b.steps.m_image);
    b.gw.script().silence("B0000", -1);
    EXPECT_FALSE(b.steps.uploadDataToNode());
    EXPECT_EQ(b.texts('r'), QStringList {"71000001 Error failure trying to send page 0 to fixture.  Canceling upload."});

    b.gw.script().clear();
    b.gw.script().silence("G000C", -1);
    b.lines.clear();
    EXPECT_FALSE(b.steps.attemptReconnect(1000));
    EXPECT_EQ(b.texts(), QStringList {"71000001 Reconnecting"});
    EXPECT_EQ(b.sentCount("G000C"), 10);
}

TEST(FirmwareUpdateSteps, TheLogLevelGoesBackToTheSetting)
{
    const int before = g_kxlibDebugLevel;
    QSettings().setValue("logLevel", 321);
    g_kxlibDebugLevel = 100;
    Steps steps;
    steps.restoreLogLevel();
    EXPECT_EQ(g_kxlibDebugLevel, 321);
    QSettings().remove("logLevel");
    steps.restoreLogLevel();
    EXPECT_EQ(g_kxlibDebugLevel, 700);
    g_kxlibDebugLevel = before;
}

TEST(FirmwareUpdateNode, ThePowerBoardsVersionIsAskedForAMinute)
{
    for (const int silentReads : {4, -1}) {
        SCOPED_TRACE(silentReads);
        Bench b(Steps::Road::Gateway, Bench::s_gen3);
        b.pmu->m_hasPowerFW = true;
        b.unit->setPowerRegister(0, 0x2000);
        b.unit->setPowerRegister(1, 0x01030000);
        b.choose(Steps::FW_POWER, 0x2000, "live");
        b.gw.script().reply("P01", {"P01: 01030000"}, 1);  // the read before the update
        b.gw.script().silence("P01", silentReads);
        const bool answers = silentReads > 0;
        EXPECT_EQ(b.steps.updateNode(), answers) << b.all().toStdString();
        const int reads = b.sentCount("P01") - 1;
        if (answers) {
            EXPECT_EQ(reads, 5);  // after 20 s of five-second waits
            EXPECT_TRUE(b.texts().contains(b.line("New power firmware version: 1.4.2")));
        } else {
            EXPECT_GE(reads, 12);
            EXPECT_LE(reads, 14);
            EXPECT_EQ(b.texts('r'), QStringList {b.line("Can't get new power firmware version from node")});
            EXPECT_TRUE(b.pmu->m_tbv);
            EXPECT_EQ(b.steps.m_remainingSerials, QList<quint32> {Bench::s_sn});
        }
    }
}
