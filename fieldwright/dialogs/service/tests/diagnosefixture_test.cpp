#include <gtest/gtest.h>

#include <QClipboard>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QThread>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>

#include <atomic>
#include <memory>
#include <mutex>

#include "adapterseams.h"
#include "bodyworker.h"
#include "diagnosefixturedialog.h"
#include "diagnosefixturethread.h"
#include "dialogdriver.h"
#include "discoveryagent.h"
#include "fixtureregisters.h"
#include "fixtureunitpty.h"
#include "fixtureunitscript.h"
#include "holdingclock.h"
#include "logcapture.h"
#include "networklocker.h"
#include "offsetclock.h"
#include "platformmap.h"
#include "pmu_remote.h"
#include "pmu_usb.h"
#include "radiocoprocessorpty.h"
#include "recordingdesktop.h"
#include "rvmodel.h"
#include "rvnetwork.h"
#include "scriptedprompts.h"
#include "shortaddresscache.h"
#include "testhome.h"
#include "threadgate.h"
#include "troubleshootradio.h"
#include "usbports.h"
#include "workerkit.h"

namespace {

// The cable's search and unplug check run on workers: until the dialog has taken their end.
bool idle(const DiagnoseFixtureDialog& d)
{
    return fwtest::pumpUntil([&] { return !d.cableAtWork(); }, 30000);
}

constexpr quint32 s_oldSn = 0x01234567;   // a serial number below the Ember range
constexpr quint32 s_emberSn = 0x0A1B2C3D;

constexpr int s_ring = DiagnoseFixtureThread::s_ringSize;

constexpr const char* s_gen1 = "00010101";
constexpr const char* s_gen2 = "00020103";
constexpr const char* s_gen3 = "00030107";

using troubleshoottest::version;

// The catalogue rows of the platforms the report tells apart.
void loadTestCatalogue()
{
    const QByteArray rest = "m=\"1\" p0=\"1.0\" p1=\"2.0\" p100=\"50.0\" l=\"80\" h=\"90\" d=\"40\" i=\"0\"/>\n";
    troubleshoottest::loadCatalogue("  <f p=\"0x00010101\" t=\"Gen1\" n=\"T-GEN1\" w=\"ZigBit\" b=\"2\" " + rest +
                                    "  <f p=\"0x00020103\" t=\"Gen2\" n=\"T-GEN2\" w=\"ZigBit\" b=\"3\" " + rest +
                                    "  <f p=\"0x00030107\" t=\"Gen3\" n=\"T-GEN3\" w=\"Ember\" b=\"0\" " + rest +
                                    "  <f p=\"0x00040101\" t=\"Orrin\" n=\"T-ORRIN\" w=\"Ember\" b=\"0\" " + rest +
                                    "  <f p=\"0x00050101\" t=\"Dravik\" n=\"T-DRAVIK\" w=\"Ember\" b=\"0\" " + rest);
}

// The registers a request list reads, in order ("G0012" gives 0x12).
QList<int> registersRead(const QStringList& requests)
{
    static const QRegularExpression re(QStringLiteral("^G([0-9A-F]{4})$"));
    QList<int> regs;
    for (const QString& r : requests)
        if (const auto m = re.match(r); m.hasMatch())
            regs << m.captured(1).toInt(nullptr, 16);
    return regs;
}

QList<int> span(int first, int last)
{
    QList<int> regs;
    for (int r = first; r <= last; ++r)
        regs << r;
    return regs;
}

// One unit on a cable and the worker's report of it, run to its end.
class Report : public ::testing::Test
{
protected:
    void SetUp() override { loadTestCatalogue(); }
    void TearDown() override
    {
        if (HasFailure())
            for (const QString& l : lines)
                std::printf("line| %s\n", qPrintable(l));
        usb.reset();
    }

    fwpeer::FixtureUnit& plug(quint32 sn, quint64 firmware, const char* prodCode)
    {
        peer = std::make_unique<fwpeer::FixtureUnitPty>(sn);
        fwpeer::FixtureUnit& u = peer->unit();
        u.setFirmwareVersion(firmware);
        u.setRegister(PMU_PRODUCT_CODE, QString::fromLatin1(prodCode));
        u.setRegister(PMU_SAFE_MODE, QStringLiteral("00"));
        return u;
    }
    // The cable record as the USB search leaves it.
    PMU_USB& open(int timeoutMs = 2000)
    {
        usb = std::make_unique<PMU_USB>(peer->slavePath());
        usb->setTimeoutMs(2000);
        bool real = false;
        fwtest::runOnAWorker([&] { real = usb->isRealPMUAtPort(); });
        EXPECT_TRUE(real);
        usb->setTimeoutMs(timeoutMs);
        return *usb;
    }
    std::unique_ptr<DiagnoseFixtureThread> worker(bool support)
    {
        auto w = std::make_unique<DiagnoseFixtureThread>(nullptr, usb.get(), nullptr, nullptr, support);
        const auto direct = Qt::DirectConnection;
        QObject::connect(w.get(), &DiagnoseFixtureThread::sigLogMessage, w.get(),
                         [this](const QString& t, bool error) {
                             std::lock_guard lock(m_lock);
                             lines << (error ? QStringLiteral("E ") : QStringLiteral("  ")) + t;
                         }, direct);
        QObject::connect(w.get(), &DiagnoseFixtureThread::sigReport, w.get(),
                         [this](const QString& t) {
                             std::lock_guard lock(m_lock);
                             reports << t;
                         }, direct);
        return w;
    }
    // The log's dump, on a worker as the run reads it.
    static bool dumpLog(DiagnoseFixtureThread& w)
    {
        bool dumped = false;
        fwtest::runOnAWorker([&] { dumped = w.dumpLog(); });
        return dumped;
    }
    void run(bool support = false)
    {
        auto w = worker(support);
        w->start();
        ASSERT_TRUE(fwtest::waitForWorkerEnd(*w, 120000));
    }
    // Registers read after the firmware version, the last register of the run's start.
    QList<int> dumped() const
    {
        const QList<int> all = registersRead(peer->unit().requests());
        const qsizetype at = all.indexOf(PMU_FIRMWARE_VERSION);
        return at < 0 ? QList<int>() : all.mid(at + 1);
    }
    bool hasLine(const QString& text) const { return lines.contains(text); }

    std::unique_ptr<fwpeer::FixtureUnitPty> peer;
    std::unique_ptr<PMU_USB> usb;
    QStringList lines;
    QStringList reports;
    std::mutex m_lock;
};

}  // namespace

// What the main dump reads follows the firmware: the whole register list per case.
TEST_F(Report, FirmwareGatesTheRegisterDump)
{
    const QList<int> phaseD = span(0xA8, 0xAC);
    struct Case
    {
        const char* name;
        quint64 firmware;
        const char* prodCode;
        QList<int> want;
    };
    const QList<Case> cases {
        // Gen1 has no old power board: 0x2E to 0x37 are left out; nothing from 0x39 before phase C.
        {"1.0.7", version(1, 0, 7), s_gen1, span(0x02, 0x15) + span(0x1A, 0x2D) + QList<int> {0x38} + phaseD},
        // Gen2 has it: 0x37 without the calibration block; then the power board.
        {"1.0.7 Gen2", version(1, 0, 7), s_gen2,
         span(0x02, 0x15) + span(0x1A, 0x2D) + QList<int> {0x37, 0x38} + phaseD},
        {"fw 0", 0, s_gen1, span(0x02, 0x1A) + phaseD},
        {"1.1.5", version(1, 1, 5), s_gen1,
         span(0x02, 0x15) + span(0x1A, 0x2D) + span(0x38, 0x4A) + phaseD},
        {"1.1.6", version(1, 1, 6), s_gen1,
         span(0x02, 0x15) + span(0x1A, 0x2D) + span(0x38, 0x4A) + span(0x50, 0x56) + phaseD},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        lines.clear();
        plug(s_oldSn, c.firmware, c.prodCode);
        open();
        run();
        EXPECT_EQ(dumped(), c.want);
        EXPECT_FALSE(peer->unit().requests().contains("G0073"));
        EXPECT_TRUE(hasLine("  -- Register Dump --"));
        usb.reset();
    }
}

// Ember firmware past every gate: the network key is never read, never shown.
TEST_F(Report, NetworkKeyNeverRead)
{
    plug(s_emberSn, version(4, 1, 9), s_gen3).setRegister(PMU_WIRELESS_NETWORK_KEY, QStringLiteral("00112233"));
    open();
    run(true);
    const QList<int> regs = dumped();
    EXPECT_TRUE(regs.contains(0xA5));
    EXPECT_TRUE(regs.contains(0x72) && regs.contains(0x74));
    EXPECT_FALSE(peer->unit().requests().contains("G0073"));
    EXPECT_TRUE(std::none_of(lines.begin(), lines.end(), [](const QString& l) {
        return l.contains("Register 0073") || l.contains("00112233");
    }));
}

TEST_F(Report, ThreeTimeoutsInARowStopTheRun)
{
    struct Case
    {
        const char* name;
        QStringList silent;
        bool stops;
    };
    const QList<Case> cases {{"three in a row", {"G0003", "G0004", "G0005"}, true},
                             {"a good read between", {"G0003", "G0004", "G0006"}, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        lines.clear();
        plug(s_oldSn, version(1, 0, 7), s_gen1);
        for (const QString& s : c.silent)
            peer->script().silence(s);
        open(800);  // the good reads answer well within it, even under load
        run();
        const QString stop = QStringLiteral("E Register 0005: Error (timeout). Too many timeouts. Stopping.");
        EXPECT_TRUE(hasLine("E Register 0003: Error (timeout)"));
        EXPECT_EQ(hasLine(stop), c.stops);
        EXPECT_EQ(peer->unit().requests().contains("G0006"), !c.stops);
        EXPECT_EQ(dumped().contains(0xAC), !c.stops);
        if (c.stops) {
            EXPECT_EQ(lines.last(), stop);
        }
        usb.reset();
    }
}

// Power register 0x01 failing ends the report there: no light bars, batteries or event log.
TEST_F(Report, FailingPowerRegisterEndsTheReport)
{
    plug(s_oldSn, version(1, 0, 7), s_gen2);
    open();
    run(true);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.last(), "E Power Register 0001: Error (failure)");
    EXPECT_TRUE(hasLine("  -- Power Registers --"));
    const QStringList after = peer->unit().requests().mid(peer->unit().requests().lastIndexOf("P01") + 1);
    EXPECT_TRUE(after.isEmpty()) << qPrintable(after.join(' '));
}

TEST_F(Report, PowerBoardByItsVersion)
{
    fwpeer::FixtureUnit& u = plug(s_oldSn, version(1, 0, 7), s_gen2);
    u.setPowerRegister(0x01, 0x060300);
    u.setPowerRegister(0x4C, 0xAB);
    open();
    run();
    EXPECT_TRUE(hasLine("  Power Register 0001: 60300"));
    EXPECT_TRUE(hasLine("  Power Register 004c: 00ab"));
    EXPECT_TRUE(hasLine("E Power Register 0090: Error (failure)"));
}

// The record's count stays 0 (it keeps 0 to 16), but the report goes by the 20 the unit said.
TEST_F(Report, LightBarCountAboveSixteen)
{
    plug(s_oldSn, version(1, 0, 7), s_gen3);
    peer->unit().setLightBars(2, 0x00010203, 0x12340000);
    peer->unit().setRegister(PMU_NUMBER_OF_LIGHT_BARS, QStringLiteral("14"));
    PMU_USB& record = open();
    run();
    EXPECT_TRUE(hasLine("  Light Bar count: 0"));
    EXPECT_TRUE(hasLine("  Reading real Light Bar count"));
    EXPECT_TRUE(hasLine("  Real Light Bar count: 20"));
    EXPECT_EQ(record.m_numLightBars, 0u);
    for (quint64 v : record.m_EELightBarFWVer)
        EXPECT_EQ(v, 0u);
    const QStringList requests = peer->unit().requests();
    for (int bar = 0; bar < 20; ++bar) {
        const QString head = QStringLiteral("R%1").arg(bar, 2, 16, QLatin1Char('0')).toUpper();
        EXPECT_TRUE(requests.contains(head + "40")) << bar;
        EXPECT_TRUE(requests.contains(head + "94")) << bar;
    }
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                            [](const QString& l) { return l.startsWith("E Light Bar 19, Register 0040 : Error ("); }));
    EXPECT_FALSE(requests.contains("R1440"));
}

namespace {

// The event-log dump on an Ember unit, called alone.
class Dump : public Report
{
protected:
    void plugEmber(const QStringList& texts, quint16 tail, quint16 head)
    {
        fwpeer::FixtureUnit& u = plug(s_emberSn, version(2, 1, 30), s_gen3);
        u.setRegister(PMU_POWER_UP_TIME_IN_SECONDS, QStringLiteral("00000064"));
        u.setEmberLog(texts, tail, head, 0xFFFF);
        open().m_EEfwRevDate = version(2, 1, 30);
    }
    QStringList ringRequests() const
    {
        return peer->unit().requests().filter(QRegularExpression("^K[0-9A-F]{4}01$"));
    }
};

}  // namespace

TEST_F(Dump, FromTheTailAcrossTheWrap)
{
    QStringList texts(s_ring, QStringLiteral("0005"));
    texts[0x7FF0] = QStringLiteral("12053C04D2");  // 1 time byte, 2 value bytes
    plugEmber(texts, 0x7FF0, 0x0010);
    auto w = worker(true);
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    EXPECT_TRUE(dumpLog(*w));

    QStringList want;
    for (int i = 0x7FF0; i <= 0x7FFF; ++i)
        want << QStringLiteral("K%1").arg(i, 4, 16, QLatin1Char('0')).toUpper() + "01";
    for (int i = 0; i <= 0x0F; ++i)
        want << QStringLiteral("K%1").arg(i, 4, 16, QLatin1Char('0')).toUpper() + "01";
    EXPECT_EQ(ringRequests(), want);
    EXPECT_TRUE(reports.contains("Downloading 32 log entries"));
    ASSERT_EQ(lines.size(), 33);
    EXPECT_EQ(lines[0], "  \nTrue raw log values:");
    const QStringList first = lines[1].mid(2).split(',');
    ASSERT_EQ(first.size(), 3);
    EXPECT_NEAR(first[0].toLongLong(), now - 100 + 60, 5);  // power-up time plus the clock delta
    EXPECT_EQ(first.mid(1), (QStringList {"5", "1234"}));
    for (int i = 2; i < lines.size(); ++i)
        EXPECT_EQ(lines[i], "  0,5,0");  // size byte 0x00: no time, no value
}

TEST_F(Dump, EmptyBogusAndUnreadableLogsPrintNothing)
{
    struct Case
    {
        quint16 tail, head;
        QStringList texts;
        const char* status;
    } cases[] = {
        {0xFFFF, 0xFFFF, {}, "Log is empty."},
        {0x0000, 0x8010, {}, "Bogus log index (32784, 0)"},
        {0x0000, 0x0002, {"0005"}, "Get log entry returned an error."},  // the second event is missing
        {0x0000, 0x0002, {"0005", "0500"}, nullptr},                     // a 5-byte value does not parse
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status ? c.status : "parse");
        lines.clear();
        reports.clear();
        plugEmber(c.texts, c.tail, c.head);
        auto w = worker(true);
        EXPECT_FALSE(dumpLog(*w));
        EXPECT_TRUE(lines.isEmpty());
        if (c.status) {
            EXPECT_EQ(reports.last(), c.status);
        }
        usb.reset();
    }
    EXPECT_EQ(peer->unit().requests().count("K000101"), 1);  // the last case read both; the parse ended it
}

TEST_F(Report, OldFormLogWithoutEvents)
{
    plug(s_oldSn, version(1, 0, 7), s_gen1).setRegister(PMU_NUMBER_OF_LOG_ENTRIES, QStringLiteral("0000"));
    open();
    EXPECT_TRUE(dumpLog(*worker(true)));
    EXPECT_EQ(lines, QStringList {"  No valid log events to export."});
}

namespace {

// The dialog over fixtures on the cable; the desktop of the test home.
class Troubleshoot : public ::testing::Test
{
protected:
    void SetUp() override
    {
        loadTestCatalogue();
        DiscoveryAgent::setPortLister([this] {
            ++listings;
            return fwtest::cableListing(plugged);
        });
        desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
        QDir().mkpath(desktop);
    }
    void TearDown() override
    {
        if (HasFailure())
            for (const QString& line : log.lines())
                std::printf("log| %s\n", qPrintable(line));
        DiscoveryAgent::setPortLister({});
    }
    std::unique_ptr<fwpeer::FixtureUnitPty> emberUnit(int events)
    {
        auto pty = std::make_unique<fwpeer::FixtureUnitPty>(s_emberSn);
        fwpeer::FixtureUnit& u = pty->unit();
        u.setRegister(PMU_PRODUCT_CODE, QString::fromLatin1(s_gen3));
        u.setRegister(PMU_SAFE_MODE, QStringLiteral("00"));
        u.setRegister(PMU_POWER_UP_TIME_IN_SECONDS, QStringLiteral("00000064"));
        QStringList texts;
        for (int i = 0; i < events; ++i)
            texts << QStringLiteral("01%1%2").arg(i % 2 ? 1 : 0, 2, 10, QLatin1Char('0')).arg(i % 250, 2, 16, QLatin1Char('0'));
        u.setEmberLog(texts, 0, quint16(events % s_ring), 0xFFFF);
        return pty;
    }
    QString logText(fwtest::DialogDriver& drive) { return drive.find<QTextEdit>("log_textEdit")->toPlainText(); }

    fwtest::LogCapture log {100};
    fwtest::OffsetClock clock;
    fwtest::CurrentClockScope clockScope {&clock};
    ScriptedPrompts prompts;
    std::atomic<int> listings {0};
    fwpeer::FixtureUnitPty* plugged = nullptr;
    QString desktop;
};

}  // namespace

TEST_F(Troubleshoot, FormAndTheNetworkChooser)
{
    {
        DiagnoseFixtureDialog d(nullptr, nullptr, false);
        fwtest::DialogDriver drive(&d);
        d.show();
        EXPECT_EQ(d.windowTitle(), "Troubleshoot Fixture");
        EXPECT_EQ(d.size(), QSize(482, 454));
        EXPECT_FALSE(d.windowFlags() & Qt::WindowContextHelpButtonHint);
        const struct
        {
            const char* name;
            const char* text;
            bool enabled;
        } buttons[] = {{"connectWirelessly_pushButton", "Connect Wirelessly", false},
                       {"connectViaUSB_pushButton", "Connect via USB", true},
                       {"clipboard_pushButton", "Copy to Clipboard", false},
                       {"email_pushButton", "Email Results", false},
                       {"done_pushButton", "Done", true}};
        for (const auto& b : buttons) {
            EXPECT_EQ(drive.text(b.name), b.text);
            EXPECT_EQ(drive.isEnabled(b.name), b.enabled) << b.name;
        }
        EXPECT_FALSE(drive.isEnabled("netGroup_comboBox"));
        EXPECT_FALSE(drive.isEnabled("netFreq_comboBox"));
        EXPECT_LE(drive.find<QComboBox>("netFreq_comboBox")->maximumWidth(), 65);
        EXPECT_EQ(drive.text("status_label"), "");
        EXPECT_TRUE(drive.find<QTextEdit>("log_textEdit")->isReadOnly());
        EXPECT_EQ(drive.find<QTextEdit>("log_textEdit")->font().pointSizeF(), d.font().pointSizeF() - 2);
        drive.screenshot("diagnosefixturedialog");
    }
    struct Case
    {
        QString nwid;
        const char* group;
        const char* freq;
        bool freqEnabled;
    };
    const QList<Case> cases {{RVNetwork::s_FactoryDefaultNwidStr, "FDN", nullptr, false},
                             {QStringLiteral("C05"), "C", "05", true},
                             {QStringLiteral("C05E"), "C", "05E", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(qPrintable(c.nwid));
        PMU_Remote pmu(0x0A5B1234, 0x1234);
        pmu.m_networkId = c.nwid;
        DiagnoseFixtureDialog d(&pmu, nullptr, false);
        fwtest::DialogDriver drive(&d);
        d.show();
        EXPECT_EQ(drive.text("status_label"), "Serial Number: 0A5B1234");
        EXPECT_TRUE(drive.isEnabled("connectWirelessly_pushButton"));
        auto* group = drive.find<QComboBox>("netGroup_comboBox");
        EXPECT_EQ(group->count(), 9);
        EXPECT_EQ(group->currentText(), c.group);
        if (c.freq) {
            EXPECT_EQ(drive.find<QComboBox>("netFreq_comboBox")->currentText(), c.freq);
        }
        EXPECT_EQ(drive.isEnabled("netFreq_comboBox"), c.freqEnabled);
        group->setCurrentIndex(c.freqEnabled ? 0 : 2);  // FDN disables the frequency list, a group enables it
        EXPECT_EQ(drive.isEnabled("netFreq_comboBox"), !c.freqEnabled);
    }
    DiagnoseFixtureDialog d(nullptr, nullptr, true);
    fwtest::DialogDriver drive(&d);
    d.show();
    EXPECT_EQ(d.windowTitle(), "Troubleshoot Fixture - Support");
    for (const char* name : {"connectWirelessly_pushButton", "connectViaUSB_pushButton", "netGroup_comboBox",
                             "netFreq_comboBox", "clipboard_pushButton", "email_pushButton"})
        EXPECT_FALSE(drive.find<QWidget>(name)->isVisible()) << name;
    EXPECT_TRUE(drive.find<QWidget>("done_pushButton")->isVisible());
    drive.screenshot("diagnosefixturedialog_support");
}

// Support: the report of a fixture on the cable goes to "Fixture <sn> <date>.txt" on the desktop
// (Latin-1, CRLF, error lines marked), replacing an older one whole; one dot per line in the pane;
// after the unplug the search begins again.
TEST_F(Troubleshoot, SupportWritesTheReportFile)
{
    auto unit = emberUnit(3);
    const QString path =
        desktop + "/Fixture 0A1B2C3D " + QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) + ".txt";
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write(QByteArray(200000, 'x'));
    }
    plugged = unit.get();
    DiagnoseFixtureDialog d(nullptr, nullptr, true);
    fwtest::DialogDriver drive(&d);
    d.show();
    fwtest::moveClock(clock, 0);
    ASSERT_TRUE(fwtest::pumpUntil([&] { return logText(drive).contains("-- Please disconnect the fixture --"); }, 120000));
    drive.screenshot("diagnosefixturedialog_support_report");
    EXPECT_FALSE(d.isFileMode());

    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    f.close();
    EXPECT_FALSE(bytes.contains("xxxxxxxx"));
    EXPECT_TRUE(bytes.startsWith("Prod Code 0001: 00030107\r\n")) << bytes.left(200).constData();
    EXPECT_TRUE(bytes.contains("\r\n** Fixture is not joined to its network: failure\r\n"));
    EXPECT_TRUE(bytes.endsWith("\r\n\nTrue raw log values:\r\n0,0,0\r\n0,1,1\r\n0,0,2\r\n")) << bytes.right(200).constData();
    for (const QByteArray& line : bytes.split('\n'))
        if (line.startsWith("Register") || line.startsWith("Power") || line.startsWith("Light Bar ")
            || line.startsWith("Battery")) {
            EXPECT_FALSE(line.contains("Error")) << line.constData();  // errors carry the mark
        }
    QProcess file;
    file.start("file", {path});
    ASSERT_TRUE(file.waitForFinished(20000));
    EXPECT_TRUE(file.readAllStandardOutput().contains("with CRLF"));
    QProcess iconv;
    iconv.start("iconv", {"-f", "latin1", "-t", "utf-8", path});
    ASSERT_TRUE(iconv.waitForFinished(20000));
    EXPECT_EQ(iconv.exitCode(), 0);
    EXPECT_EQ(QDir(desktop).entryList(QDir::Files | QDir::Hidden), QStringList {QFileInfo(path).fileName()});

    // The pane: the lines before the report, one dot per report line and per event request.
    const QStringList pane = logText(drive).split('\n');
    ASSERT_GE(pane.size(), 7);
    EXPECT_EQ(pane[0], "Fixture 0A1B2C3D connected.");
    EXPECT_EQ(pane[1], "-- Starting diagnosis --");
    EXPECT_TRUE(pane[2].startsWith("Fieldwright Version 4.0.9 Build ")) << qPrintable(pane[2]);
    EXPECT_TRUE(pane[3].startsWith("KXLib version ")) << qPrintable(pane[3]);
    const QString checksum = QStringLiteral("%1").arg(g_platformmap_checksum, 8, 16, QLatin1Char('0')).toUpper();
    EXPECT_TRUE(pane[3].endsWith(QStringLiteral(" Fixtures file 77 (0x%1)").arg(checksum))) << qPrintable(pane[3]);
    EXPECT_EQ(pane[4], QString(int(bytes.count("\r\n")) + 3, QLatin1Char('.')));
    EXPECT_EQ(pane[5], "-- Register Dump complete --");
    EXPECT_EQ(pane[6], "-- Please disconnect the fixture --");
    EXPECT_FALSE(drive.isEnabled("connectViaUSB_pushButton"));

    // Unplugged: the next check sees it go, and 500 ms later the search begins again.
    plugged = nullptr;
    ASSERT_TRUE(idle(d));
    unit->hangUp();
    fwtest::moveClock(clock, DiagnoseFixtureDialog::s_watchMs);
    ASSERT_TRUE(fwtest::pumpUntil([&] { return logText(drive).contains("-- Fixture disconnected --"); }, 20000));
    EXPECT_EQ(d.usbPmu(), nullptr);
    const int before = listings.load();
    fwtest::moveClock(clock, DiagnoseFixtureDialog::s_restartMs);
    ASSERT_TRUE(idle(d));
    EXPECT_EQ(listings.load(), before + 1);
    EXPECT_EQ(drive.text("status_label"), "Please connect a fixture using a USB cable");
    ASSERT_TRUE(drive.click("done_pushButton"));
    EXPECT_FALSE(d.isVisible());
    fwtest::moveClock(clock, 5000);
    EXPECT_EQ(listings.load(), before + 1);  // Done ended the search
}

// The USB road of the normal variant: the report in the pane, then the unplug watch; after
// the unplug only the USB button comes back, the wireless controls stay off.
TEST_F(Troubleshoot, UsbRunThenUnplug)
{
    auto unit = std::make_unique<fwpeer::FixtureUnitPty>(s_oldSn);
    unit->unit().setFirmwareVersion(version(1, 0, 7));
    unit->unit().setRegister(PMU_PRODUCT_CODE, QString::fromLatin1(s_gen1));
    PMU_Remote pmu(0x0A5B1234, 0x1234);
    pmu.m_networkId = QStringLiteral("C05");
    DiagnoseFixtureDialog d(&pmu, nullptr, false);
    fwtest::DialogDriver drive(&d);
    d.show();
    ASSERT_TRUE(drive.click("connectViaUSB_pushButton"));
    EXPECT_EQ(drive.text("status_label"), "Please connect a fixture using a USB cable");
    EXPECT_FALSE(drive.isEnabled("connectWirelessly_pushButton"));
    EXPECT_FALSE(drive.isEnabled("netGroup_comboBox"));
    plugged = unit.get();
    fwtest::moveClock(clock, DiagnoseFixtureDialog::s_searchMs);
    ASSERT_TRUE(fwtest::pumpUntil([&] { return logText(drive).contains("-- Please disconnect the fixture --"); }, 60000));
    const QString pane = logText(drive);
    EXPECT_TRUE(pane.startsWith("Fixture 01234567 connected.\n-- Starting diagnosis --\n"));
    EXPECT_TRUE(pane.contains("\nProd Code 0001: 00010101\n"));
    EXPECT_TRUE(pane.contains("\n-- Diagnosis complete --\n-- Register Dump --\nRegister 0002: 01234567\n"));
    EXPECT_TRUE(pane.endsWith("\n-- Register Dump complete --\n-- Please disconnect the fixture --"));
    EXPECT_TRUE(drive.isEnabled("email_pushButton"));
    EXPECT_FALSE(drive.isEnabled("connectViaUSB_pushButton"));
    EXPECT_EQ(pmu.m_EEprodCode, 0u);  // the map's record is not the one on the cable

    ASSERT_TRUE(idle(d));
    fwtest::moveClock(clock, DiagnoseFixtureDialog::s_watchMs);  // still there
    ASSERT_TRUE(idle(d));
    EXPECT_FALSE(logText(drive).contains("-- Fixture disconnected --"));
    plugged = nullptr;
    unit->hangUp();
    fwtest::moveClock(clock, DiagnoseFixtureDialog::s_watchMs);
    ASSERT_TRUE(fwtest::pumpUntil([&] { return logText(drive).contains("-- Fixture disconnected --"); }, 20000));
    EXPECT_TRUE(drive.isEnabled("connectViaUSB_pushButton"));
    EXPECT_FALSE(drive.isEnabled("connectWirelessly_pushButton"));
    EXPECT_FALSE(drive.isEnabled("netGroup_comboBox"));
    const int searches = listings.load();
    fwtest::moveClock(clock, 5000);
    EXPECT_EQ(listings.load(), searches);  // the normal variant waits for the user
}

// No desktop folder to write into: the "File Error" box, and no report is started.
TEST_F(Troubleshoot, ReportFileThatCannotBeCreated)
{
    ASSERT_TRUE(QDir(desktop).removeRecursively());
    auto unit = emberUnit(3);
    plugged = unit.get();
    DiagnoseFixtureDialog d(nullptr, nullptr, true);
    fwtest::DialogDriver drive(&d);
    d.show();
    fwtest::moveClock(clock, 0);
    ASSERT_TRUE(fwtest::pumpUntil([&] { return !prompts.asked.isEmpty(); }, 60000));
    const QString path =
        desktop + "/Fixture 0A1B2C3D " + QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) + ".txt";
    EXPECT_EQ(prompts.asked[0].icon, QMessageBox::Critical);
    EXPECT_EQ(prompts.asked[0].title, "File Error");
    EXPECT_EQ(prompts.asked[0].text, "Could not create file\n" + path);
    EXPECT_EQ(d.worker(), nullptr);
    EXPECT_FALSE(d.isFileMode());
    EXPECT_FALSE(unit->unit().requests().contains("G0041"));  // no report began
    EXPECT_FALSE(QFile::exists(path));
}

// Done while the dump of a full ring (32768 events) waits for held-back replies: the dialog
// closes within about one command's time, not after the dump; the report cut short is dropped
// and an older complete one of the same name stays as it was.
// A worker held on the cable past the stop bound: Done and the dialog's end wait no longer than
// the bound, and the worker ends on its own later with the fixture record it reads.
TEST_F(Troubleshoot, AWorkerHeldPastTheBoundKeepsItsRecord)
{
    auto unit = emberUnit(16);
    plugged = unit.get();
    fwtest::HoldingClock<DiagnoseFixtureThread> held;
    fwtest::CurrentClockScope scope(&held);
    auto d = std::make_unique<DiagnoseFixtureDialog>(nullptr, nullptr, false);
    fwtest::DialogDriver drive(d.get());
    d->show();
    ASSERT_TRUE(drive.click("connectViaUSB_pushButton"));
    fwtest::moveClock(held, DiagnoseFixtureDialog::s_searchMs);
    ASSERT_TRUE(fwtest::pumpUntil([&] { return held.gate.reached(); }, 20000));
    QPointer<DiagnoseFixtureThread> worker = d->worker();
    ASSERT_FALSE(worker.isNull());
    ASSERT_TRUE(drive.click("done_pushButton"));
    EXPECT_FALSE(d->isVisible());
    d.reset();
    EXPECT_FALSE(held.gate.timedOut()) << "the close waited for the held worker";
    ASSERT_FALSE(worker.isNull());
    held.gate.open();
    EXPECT_TRUE(fwtest::pumpUntil([&] { return worker.isNull(); }, 20000));
}

TEST_F(Troubleshoot, DoneDuringAFullDumpClosesWithinOneCommand)
{
    auto unit = emberUnit(s_ring);
    unit->script().delay(QStringLiteral("K0"), 300, -1);
    const QString path =
        desktop + "/Fixture 0A1B2C3D " + QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) + ".txt";
    const QByteArray complete = "Prod Code 0001: 00030107\r\n-- Diagnosis complete --\r\n";
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write(complete);
    }
    plugged = unit.get();
    DiagnoseFixtureDialog d(nullptr, nullptr, true);
    fwtest::DialogDriver drive(&d);
    d.show();
    fwtest::moveClock(clock, 0);
    const auto ringReads = [&] {
        return unit->unit().requests().filter(QRegularExpression("^K[0-9A-F]{4}01$")).size();
    };
    ASSERT_TRUE(fwtest::pumpUntil([&] { return ringReads() >= 3; }, 120000));
    EXPECT_EQ(drive.text("status_label"), "Downloading 32768 log entries");
    QElapsedTimer command;
    command.start();
    const qsizetype from = ringReads();
    ASSERT_TRUE(fwtest::pumpUntil([&] { return ringReads() >= from + 2; }, 20000));
    const qint64 commandMs = command.elapsed() / 2;

    QElapsedTimer closing;
    closing.start();
    ASSERT_TRUE(drive.click("done_pushButton"));
    const qint64 closeMs = closing.elapsed();
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.worker(), nullptr);
    EXPECT_LT(closeMs, commandMs + 1000) << "one command took " << commandMs << " ms";
    EXPECT_LT(ringReads(), 100);
    QFile kept(path);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), complete);
    EXPECT_EQ(QDir(desktop).entryList(QDir::Files | QDir::Hidden), QStringList {QFileInfo(path).fileName()});
}

// A support run the cable or the unit ends before its end: the older complete report of the
// name stays byte for byte; what the run wrote is kept beside it as "... incomplete.txt".
TEST_F(Troubleshoot, SupportRunCutShortKeepsTheOlderReport)
{
    struct Case
    {
        const char* what;
        std::function<void(fwpeer::FixtureUnitScript&)> rule;
        bool logBegun;  // the event-log dump had begun
    };
    const QList<Case> cases {
        {"cable pulled during the event-log dump", [](auto& s) { s.disconnect(QStringLiteral("K000501")); }, true},
        {"cable pulled during the register dump", [](auto& s) { s.disconnect(QStringLiteral("G0003")); }, false},
        {"unit silent during the event-log dump", [](auto& s) { s.silence(QStringLiteral("K000501"), -1); }, true},
    };
    const QString path =
        desktop + "/Fixture 0A1B2C3D " + QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) + ".txt";
    const QString beside = DiagnoseFixtureDialog::incompletePath(path);
    EXPECT_TRUE(beside.endsWith("/Fixture 0A1B2C3D " + QDate::currentDate().toString(QStringLiteral("yyyyMMdd"))
                                + " incomplete.txt"));
    const QByteArray complete = "Prod Code 0001: 00030107\r\n-- Diagnosis complete --\r\n0,0,0\r\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(beside);
        {
            QFile old(path);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly | QIODevice::Truncate));
            old.write(complete);
        }
        auto unit = emberUnit(16);
        c.rule(unit->script());
        plugged = unit.get();
        DiagnoseFixtureDialog d(nullptr, nullptr, true);
        fwtest::DialogDriver drive(&d);
        d.show();
        fwtest::moveClock(clock, 0);
        // A silent unit: each attempt waits out the command's time-out on the clock.
        ASSERT_TRUE(fwtest::moveClockUntil(
            clock, [&] { return logText(drive).contains("-- Please disconnect the fixture --"); }, 1000, 120000));
        EXPECT_FALSE(d.isFileMode());
        QFile kept(path);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), complete);
        QFile partial(beside);
        ASSERT_TRUE(partial.open(QIODevice::ReadOnly));
        const QByteArray bytes = partial.readAll();
        EXPECT_TRUE(bytes.startsWith("Prod Code 0001: 00030107\r\n")) << bytes.left(200).constData();
        EXPECT_EQ(bytes.contains("-- Register Dump --\r\n"), true);
        EXPECT_EQ(bytes.contains("-- Light Bar Registers --"), c.logBegun);
        EXPECT_FALSE(bytes.contains("True raw log values"));
        EXPECT_EQ(QDir(desktop).entryList(QDir::Files | QDir::Hidden).size(), 2);
        plugged = nullptr;
        unit->hangUp();
        ASSERT_TRUE(drive.click("done_pushButton"));
    }
    // A run that then reaches its end replaces the older report; the one beside stays.
    auto unit = emberUnit(3);
    plugged = unit.get();
    DiagnoseFixtureDialog d(nullptr, nullptr, true);
    fwtest::DialogDriver drive(&d);
    d.show();
    fwtest::moveClock(clock, 0);
    ASSERT_TRUE(fwtest::pumpUntil([&] { return logText(drive).contains("-- Please disconnect the fixture --"); }, 120000));
    QFile done(path);
    ASSERT_TRUE(done.open(QIODevice::ReadOnly));
    EXPECT_TRUE(done.readAll().endsWith("True raw log values:\r\n0,0,0\r\n0,1,1\r\n0,0,2\r\n"));
    EXPECT_TRUE(QFile::exists(beside));
}

// The e-mail: no recipient, the subject, and the pane's text as the body, as a mail client
// decodes it; the clipboard gets the same text. Error lines show in red.
TEST_F(Troubleshoot, EmailAndClipboardCarryThePane)
{
    fwtest::RecordingDesktop desktopServices;
    DiagnoseFixtureDialog d(nullptr, nullptr, false);
    fwtest::DialogDriver drive(&d);
    d.show();
    d.slotLogMessage(QStringLiteral("-- Starting diagnosis --"), false);
    d.slotLogMessage(QStringLiteral("Register 0005: Error (timeout)"), true);
    d.slotLogMessage(QStringLiteral("Fish & chips: 100% = 5+5? <b>#1</b> caf\u00e9"), false);
    auto* pane = drive.find<QTextEdit>("log_textEdit");
    const QString text = pane->toPlainText();
    EXPECT_EQ(text.count('\n'), 2);
    const auto colour = [&](int block) {
        return pane->document()->findBlockByNumber(block).begin().fragment().charFormat().foreground().color();
    };
    EXPECT_EQ(colour(1), QColor(Qt::red));
    EXPECT_EQ(colour(2), QColor(Qt::black));
    ASSERT_TRUE(drive.isEnabled("email_pushButton"));
    ASSERT_TRUE(drive.click("email_pushButton"));
    ASSERT_EQ(desktopServices.opened.size(), 1);
    const QString url = desktopServices.opened[0].toString(QUrl::FullyEncoded);
    QProcess python;
    python.start("python3", {"-c", R"(
import sys, urllib.parse
u = urllib.parse.urlsplit(sys.argv[1])
assert u.scheme == 'mailto', u
assert u.path == '', u.path
q = urllib.parse.parse_qs(u.query, keep_blank_values=True, strict_parsing=True)
assert sorted(q) == ['body', 'subject'], q
assert q['subject'] == ['Fixture Diagnosis'], q['subject']
want = sys.stdin.buffer.read().decode('utf-8')
assert q['body'] == [want], (q['body'], want)
)", url});
    python.write(text.toUtf8());
    python.closeWriteChannel();
    ASSERT_TRUE(python.waitForFinished(20000));
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString() << qPrintable(url);

    ASSERT_TRUE(drive.click("clipboard_pushButton"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), text);
    EXPECT_FALSE(pane->textCursor().hasSelection());
}

namespace {

// The wireless road: the shared adapter on the simulated coprocessor, the fixture as a radio
// node on network B07, and its record in the map.
class TroubleshootWireless : public troubleshoottest::TroubleshootRadio
{
protected:
    TroubleshootWireless() : TroubleshootRadio(100) {}

    void SetUp() override
    {
        loadTestCatalogue();
        TroubleshootRadio::SetUp();
    }
};

}  // namespace

// The run works on its own remote form; what it learns reaches the map's record on the GUI
// thread. A second run on the same network does not join again.
TEST_F(TroubleshootWireless, ReportsAndUpdatesTheMapRecord)
{
    DiagnoseFixtureDialog d(&mapPmu, &model, false);
    fwtest::DialogDriver drive(&d);
    d.show();
    EXPECT_EQ(drive.find<QComboBox>("netGroup_comboBox")->currentText(), "B");
    const auto complete = [&] { return drive.find<QTextEdit>("log_textEdit")->toPlainText().count("-- Register Dump complete --"); };
    ASSERT_TRUE(drive.click("connectWirelessly_pushButton"));
    EXPECT_EQ(drive.text("status_label"), "Connecting to fixture...");
    fwtest::moveClock(clock, 1);
    ASSERT_TRUE(fwtest::pumpUntil([&] { return complete() == 1; }, 120000));
    const QString pane = drive.find<QTextEdit>("log_textEdit")->toPlainText();
    EXPECT_TRUE(pane.contains("\nProd Code 0001: 00040101\n"));
    EXPECT_TRUE(pane.contains("\nFixture is in Safe Mode (DIPS)\n"));
    EXPECT_TRUE(pane.contains("\nConfigured for network: B07\n")) << qPrintable(pane.left(2000));
    EXPECT_TRUE(pane.contains("\nThe wireless card is operating as a ZigBee Router.\n[WROLE from 003e: 1]\n"));
    EXPECT_FALSE(pane.contains("Please disconnect"));
    EXPECT_EQ(drive.text("status_label"), "Fixture 0A5B1234 connected.");
    EXPECT_EQ(mapPmu.m_EEprodCode, 0x00040101u);
    EXPECT_EQ(mapPmu.m_platformName, "T-ORRIN");
    EXPECT_EQ(mapPmu.m_EEfwRevDate, version(2, 0, 1));
    const QStringList sent = adapter.core().unitOf(s_sn)->requests();
    ASSERT_FALSE(sent.isEmpty());
    EXPECT_EQ(sent.last(), "G00AC");  // quiet: it fails without a line
    EXPECT_EQ(mapPmu.m_lastCommandState, 2);  // put back as the run found it, not as 0x00AC left it
    EXPECT_EQ(mapPmu.m_gateway, nullptr);     // the map's record never went to the adapter
    EXPECT_TRUE(drive.isEnabled("connectWirelessly_pushButton"));
    EXPECT_TRUE(drive.isEnabled("connectViaUSB_pushButton"));
    EXPECT_TRUE(drive.isEnabled("netFreq_comboBox"));
    const qsizetype joins = adapter.core().frameIds().count(0x1F);
    EXPECT_EQ(joins, 1);

    ASSERT_TRUE(drive.click("connectWirelessly_pushButton"));
    fwtest::moveClock(clock, 1);
    ASSERT_TRUE(fwtest::pumpUntil([&] { return complete() == 2; }, 120000));
    EXPECT_EQ(adapter.core().frameIds().count(0x1F), joins);
    drive.screenshot("diagnosefixturedialog_wireless");

    // Another network: the adapter leaves B07 before it joins C02.
    drive.find<QComboBox>("netGroup_comboBox")->setCurrentIndex(3);
    drive.find<QComboBox>("netFreq_comboBox")->setCurrentIndex(1);
    ASSERT_TRUE(drive.click("connectWirelessly_pushButton"));
    fwtest::moveClock(clock, 1);
    // The leave and the join go out on the run's worker; the join's end says so.
    const auto joinedC02 = [&] {
        return drive.text("status_label").contains("C02") || drive.text("status_label").startsWith("Fixture");
    };
    EXPECT_TRUE(fwtest::pumpUntil(joinedC02, 20000)) << qPrintable(drive.text("status_label"));
    const QList<quint16> ids = adapter.core().frameIds();
    EXPECT_EQ(ids.count(0x20), 1);  // left B07
    EXPECT_EQ(log.matchingUnquoted(QStringLiteral("Leaving B07 to join C02")).size(), 1);
    ASSERT_TRUE(drive.click("done_pushButton"));
    EXPECT_EQ(d.worker(), nullptr);
}

// A run whose readings the record already holds tells the map nothing: the map is not asked to
// be saved for it. A record the run finds behind the unit takes the readings and is told once.
TEST_F(TroubleshootWireless, ReadingsTheRecordHoldsTellTheMapNothing)
{
    for (const bool holds : {true, false}) {
        SCOPED_TRACE(holds ? "the record holds the readings" : "the record behind the unit");
        mapPmu.m_EEprodCode = holds ? 0x00040101u : 0x00040102u;
        mapPmu.prodCodeWasUpdated();
        mapPmu.m_EEfwRevDate = holds ? version(2, 0, 1) : version(2, 0, 0);
        int told = 0;
        const QMetaObject::Connection counting =
            QObject::connect(&model, &RVModel::signalMapChanged, &model, [&] { ++told; });
        const auto uncount = qScopeGuard([&] { QObject::disconnect(counting); });
        DiagnoseFixtureDialog d(&mapPmu, &model, false);
        fwtest::DialogDriver drive(&d);
        d.show();
        ASSERT_TRUE(drive.click("connectWirelessly_pushButton"));
        fwtest::moveClock(clock, 1);
        ASSERT_TRUE(fwtest::pumpUntil(
            [&] { return drive.find<QTextEdit>("log_textEdit")->toPlainText().contains("-- Register Dump complete --"); },
            120000));
        ASSERT_TRUE(drive.click("done_pushButton"));
        QCoreApplication::processEvents();
        EXPECT_EQ(told, holds ? 0 : 1);
        EXPECT_EQ(mapPmu.m_EEprodCode, 0x00040101u);
        EXPECT_EQ(mapPmu.m_EEfwRevDate, version(2, 0, 1));
    }
}

// A wireless run on the network another run holds takes its lock as every run does: it says it
// waits and sends nothing (no leave, no join under the other run) until the lock is given back,
// then joins and reports; Done during the wait ends it with nothing sent.
TEST_F(TroubleshootWireless, ARunOnANetworkAnotherRunHoldsWaitsForItsLock)
{
    // The close's leave runs to the workers' bound on this clock: standing, a slow machine cuts
    // it no sooner than a fast one, and it has reached the adapter before the next row counts.
    clock.standStill();
    const QString b07 = QStringLiteral("B07");
    for (const bool done : {false, true}) {
        SCOPED_TRACE(done ? "Done during the wait" : "the lock given back");
        fwtest::ThreadGate holding;
        std::unique_ptr<QThread> other(QThread::create([&] {
            if (!NetworkLocker::Instance()->waitToJoin(b07))
                return;
            holding.hold();
            NetworkLocker::Instance()->releaseNetworkLock(b07);
        }));
        other->start();
        ASSERT_TRUE(fwtest::pumpUntil([&] { return holding.reached(); }, 10000));
        const qsizetype joins = adapter.core().frameIds().count(0x1F);
        const qsizetype leaves = adapter.core().frameIds().count(0x20);
        {
            DiagnoseFixtureDialog d(&mapPmu, &model, false);
            fwtest::DialogDriver drive(&d);
            d.show();
            ASSERT_TRUE(drive.click("connectWirelessly_pushButton"));
            fwtest::moveClock(clock, 1);
            EXPECT_TRUE(fwtest::pumpUntil([&] { return drive.text("status_label") == NetworkLocker::inUseText(b07); },
                                          20000))
                << qPrintable(drive.text("status_label"));
            EXPECT_EQ(adapter.core().frameIds().count(0x1F), joins);
            EXPECT_EQ(adapter.core().frameIds().count(0x20), leaves);
            if (done) {
                ASSERT_TRUE(drive.click("done_pushButton"));
            } else {
                holding.open();
                EXPECT_TRUE(fwtest::pumpUntil(
                    [&] { return drive.find<QTextEdit>("log_textEdit")->toPlainText().contains("-- Register Dump complete --"); },
                    120000));
                EXPECT_EQ(drive.text("status_label"), "Fixture 0A5B1234 connected.");
            }
        }
        ASSERT_TRUE(fwtest::pumpUntil([] { return KXWorker::handedOffAlive() == 0; }, 20000));
        EXPECT_EQ(adapter.core().frameIds().count(0x1F), joins + (done ? 0 : 1));
        holding.open();
        ASSERT_TRUE(other->wait(20000));
        EXPECT_FALSE(holding.timedOut());
    }
}

// Done while a wireless run waits in a command, the run handed off to end on its own, then its
// fixture's record deleted or not: what the run learns after the close reaches the record found
// by serial number, or is a logged drop once the map has no such record; the map is told once
// for the run, of what its record took before the close.
TEST_F(TroubleshootWireless, AHandedOffRunReachesTheRecordOnlyWhileTheMapHasIt)
{
    for (const bool deleted : {false, true}) {
        SCOPED_TRACE(deleted ? "the record deleted" : "the record kept");
        gwClock.armed = false;
        gwClock.gate.reset();
        mapPmu.m_EEprodCode = 0;
        mapPmu.m_lastCommandState = 2;
        auto d = std::make_unique<DiagnoseFixtureDialog>(&mapPmu, &model, false);
        fwtest::DialogDriver drive(d.get());
        d->show();
        ASSERT_TRUE(drive.click("connectWirelessly_pushButton"));
        fwtest::moveClock(clock, 1);
        ASSERT_TRUE(fwtest::pumpUntil([&] { return mapPmu.m_EEprodCode == 0x00040101u; }, 60000));
        // The unit falls silent; the run is held in the command it waits for.
        std::atomic<bool> silent {false};
        auto script = std::make_shared<fwpeer::FixtureUnitScript>();
        script->setOnSilence([&](const QString&) { silent = true; });
        script->silence(QStringLiteral("G"), -1);
        adapter.core().editNode(s_sn, [&](fwpeer::EzspCoprocessor::RadioNode& n) { n.script = script; });
        const auto unscript = qScopeGuard(
            [&] { adapter.core().editNode(s_sn, [](fwpeer::EzspCoprocessor::RadioNode& n) { n.script.reset(); }); });
        ASSERT_TRUE(fwtest::pumpUntil([&] { return silent.load(); }, 60000));
        gwClock.armed = true;
        ASSERT_TRUE(fwtest::pumpUntil([&] { return gwClock.gate.reached(); }, 60000));
        const QPointer<DiagnoseFixtureThread> worker = d->worker();
        ASSERT_FALSE(worker.isNull());
        ASSERT_TRUE(drive.click("done_pushButton"));
        d.reset();
        ASSERT_FALSE(worker.isNull());  // handed off
        int told = 0;
        const QMetaObject::Connection counting =
            QObject::connect(&model, &RVModel::signalMapChanged, &model, [&] { ++told; });
        const auto uncount = qScopeGuard([&] { QObject::disconnect(counting); });
        if (deleted) {
            ASSERT_TRUE(model.deletePMU(mapPmu.m_uuid));
        }
        gwClock.gate.open();
        ASSERT_TRUE(fwtest::pumpUntil([&] { return worker.isNull(); }, 20000));
        QCoreApplication::processEvents();
        EXPECT_EQ(told, 1);
        if (deleted) {
            EXPECT_EQ(log.matchingUnquoted(QStringLiteral("The map has no record of node 0A5B1234 any more; change dropped"))
                          .size(),
                      1);
        } else {
            // The command the close cut short: the record says so, as the run left it.
            EXPECT_EQ(mapPmu.m_lastCommandState, 3);
        }
    }
}
