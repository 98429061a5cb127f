#include <gtest/gtest.h>

#include <QButtonGroup>
#include <QDateTime>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <memory>

#include "adapterseams.h"
#include "b07site.h"
#include "dialogdriver.h"
#include "pmu_remote.h"
#include "radioair.h"
#include "radiocoprocessorpty.h"
#include "heldrecord.h"
#include "rvmodel.h"
#include "rvnetwork.h"
#include "rvzone.h"
#include "shortaddresscache.h"
#include "discoveryagent.h"
#include "downloadlogdialog.h"
#include "downloadlogthread.h"
#include "fixtureregisters.h"
#include "fixtureunitpty.h"
#include "fixtureunitscript.h"
#include "holdingclock.h"
#include "kxworker.h"
#include "logcapture.h"
#include "offsetclock.h"
#include "scriptedprompts.h"
#include "testhome.h"
#include "threadgate.h"
#include "usbports.h"
#include "workerkit.h"

namespace {

// An old-form unit: serial number and firmware below the Ember range.
constexpr quint32 s_oldSn = 0x01234567;

QString hex8(quint64 v)
{
    return QStringLiteral("%1").arg(v, 8, 16, QLatin1Char('0')).toUpper();
}

quint32 todayAt(int h, int m, int s)
{
    return quint32(QDateTime(QDate(2026, 3, 10), QTime(h, m, s)).toSecsSinceEpoch());
}

// Calls f as its widget is enabled or disabled, inside the change: what a press at once meets.
class OnEnabledChange : public QObject
{
public:
    OnEnabledChange(QWidget* widget, std::function<void(bool)> f) : m_f(std::move(f))
    {
        widget->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::EnabledChange)
            m_f(static_cast<QWidget*>(watched)->isEnabled());
        return false;
    }

private:
    std::function<void(bool)> m_f;
};

class DownloadLog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        DiscoveryAgent::setPortLister([this] {
            ++listings;
            return fwtest::cableListing(plugged);
        });
        dir = QString::fromStdString(fwtest::freshDir("downloadlog").string());
    }
    void TearDown() override
    {
        if (HasFailure())
            for (const QString& line : log.lines())
                std::printf("log| %s\n", qPrintable(line));
        // A search pass dropped by the close ends at its stop flag, on a worker: the ports are
        // the next test's once it has.
        EXPECT_TRUE(fwtest::pumpUntil([] { return KXWorker::handedOffAlive() == 0; }, 20000));
        DiscoveryAgent::setPortLister({});
    }

    // A cable unit with its registers 0x0001 to 0x0015 and the three events of a short stay.
    std::unique_ptr<fwpeer::FixtureUnitPty> oldUnit(const QString& name)
    {
        auto pty = std::make_unique<fwpeer::FixtureUnitPty>(s_oldSn);
        fwpeer::FixtureUnit& u = pty->unit();
        u.setFirmwareVersion(0x01011E170C01ull);
        u.setName(name);
        for (quint32 r = 0x03; r <= 0x15; ++r)
            u.setRegister(r, QStringLiteral("0000"));
        u.setRegister(PMU_UNIX_TIME_RTC, hex8(todayAt(11, 30, 0)));
        u.setRegister(PMU_LIGHT_OVERRIDE_ACTIVE_LEVEL, QStringLiteral("FFFF"));
        u.setRegister(PMU_SENSOR_OVERRIDE_DELAY_TIME, QStringLiteral("FFFF"));
        u.setRegister(PMU_USAGE_ACTIVE_SECONDS, hex8(300));
        u.setRegister(PMU_USAGE_INACTIVE_SECONDS, hex8(2400));
        u.setRegister(PMU_NUMBER_OF_LOG_ENTRIES, QStringLiteral("0003"));
        u.addLogEntry({todayAt(10, 15, 0), 1, 2});
        u.addLogEntry({todayAt(10, 20, 0), 3, 2});
        u.addLogEntry({todayAt(11, 0, 0), 1, 2});
        return pty;
    }
    // Presses a download button and lets its 200 ms go by.
    void press(fwtest::DialogDriver& drive, const QString& button)
    {
        ASSERT_TRUE(drive.click(button));
        fwtest::moveClock(clock, DownloadLogDialog::s_startMs);
    }
    // Lets the pass of the USB search at work end (it runs on a worker): its end schedules the next.
    static bool passEnded(const DownloadLogDialog& d)
    {
        return fwtest::pumpUntil([&] { return !d.isSearching(); }, 20000);
    }
    bool closed(const DownloadLogDialog& d, int ms = 20000)
    {
        return fwtest::pumpUntil([&] { return !d.isVisible(); }, ms);
    }
    QStringList dirEntries() const { return QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden); }

    fwtest::LogCapture log {100};
    fwtest::OffsetClock clock;
    fwtest::CurrentClockScope clockScope {&clock};
    ScriptedPrompts prompts;
    std::atomic<int> listings {0};
    fwpeer::FixtureUnitPty* plugged = nullptr;
    QString dir;
};

}  // namespace

TEST_F(DownloadLog, FormTextsDefaultsAndTabOrder)
{
    DownloadLogDialog d(nullptr, nullptr);
    fwtest::DialogDriver drive(&d);
    d.show();
    EXPECT_EQ(d.windowTitle(), "Download Log");
    EXPECT_EQ(d.size(), QSize(484, 183));
    EXPECT_FALSE(d.windowFlags() & Qt::WindowContextHelpButtonHint);
    EXPECT_EQ(drive.text("allEntries_radioButton"), "All log entries");
    EXPECT_TRUE(drive.find<QRadioButton>("allEntries_radioButton")->isChecked());
    EXPECT_EQ(drive.text("limitedEntries_radioButton"), "Limit:");
    EXPECT_EQ(drive.find<QRadioButton>("allEntries_radioButton")->group(),
              drive.find<QRadioButton>("limitedEntries_radioButton")->group());
    auto* count = drive.find<QLineEdit>("numEntries_lineEdit");
    EXPECT_EQ(count->text(), "1000");
    EXPECT_EQ(count->alignment(), Qt::AlignCenter);
    EXPECT_LE(count->maximumWidth(), 50);
    EXPECT_EQ(drive.text("status_label"), "");
    auto* bar = drive.find<QProgressBar>("progressBar");
    EXPECT_EQ(bar->minimum(), 0);
    EXPECT_EQ(bar->maximum(), 120);
    EXPECT_EQ(bar->value(), 0);
    const struct
    {
        const char* name;
        const char* text;
        bool enabled;
    } buttons[] = {{"cancel_pushButton", "Cancel", true},
                   {"download_pushButtonUSB", "Download via USB", true},
                   {"download_pushButtonWireless", "Download Wirelessly", false}};  // no fixture record
    for (const auto& b : buttons) {
        EXPECT_EQ(drive.text(b.name), b.text);
        EXPECT_EQ(drive.isEnabled(b.name), b.enabled) << b.name;
        EXPECT_FALSE(drive.find<QPushButton>(b.name)->autoDefault()) << b.name;
    }
    QStringList order;
    QWidget* w = drive.find("allEntries_radioButton");
    for (int i = 0; i < 40 && order.size() < 6; ++i, w = w->nextInFocusChain())
        if (w->focusPolicy() & Qt::TabFocus)
            order << w->objectName();
    EXPECT_EQ(order, (QStringList {"allEntries_radioButton", "limitedEntries_radioButton", "numEntries_lineEdit",
                                   "download_pushButtonWireless", "download_pushButtonUSB", "cancel_pushButton"}));
    drive.screenshot("downloadlogdialog");

    // Typing in the count field chooses the limit.
    QTest::keyClick(count, Qt::Key_5);
    EXPECT_TRUE(drive.find<QRadioButton>("limitedEntries_radioButton")->isChecked());
}

TEST_F(DownloadLog, RefusedLimitsKeepTheButtonsDisabled)
{
    for (const char* text : {"0", "-5", "abc", "", "70000", "65536"}) {
        prompts.asked.clear();
        DownloadLogDialog d(nullptr, nullptr);
        fwtest::DialogDriver drive(&d);
        d.show();
        drive.type("numEntries_lineEdit", QString::fromLatin1(text));
        ASSERT_TRUE(drive.setChecked("limitedEntries_radioButton", true));
        press(drive, "download_pushButtonUSB");
        ASSERT_EQ(prompts.asked.size(), 1) << text;
        EXPECT_EQ(prompts.asked[0].icon, QMessageBox::Critical);
        EXPECT_EQ(prompts.asked[0].title, "Error");
        EXPECT_EQ(prompts.asked[0].text, "The number of entries to download must be a positive integer.");
        EXPECT_FALSE(drive.isEnabled("download_pushButtonUSB")) << text;
        EXPECT_FALSE(drive.isEnabled("download_pushButtonWireless")) << text;
        EXPECT_EQ(listings.load(), 0) << text;  // no search began
    }
    const struct
    {
        bool limited;
        const char* text;
        quint16 limit;
    } accepted[] = {{false, "abc", 0}, {false, "1000", 0}, {true, "1000", 1000}, {true, "65535", 65535}};
    for (const auto& a : accepted) {
        prompts.asked.clear();
        DownloadLogDialog d(nullptr, nullptr);
        fwtest::DialogDriver drive(&d);
        d.show();
        drive.type("numEntries_lineEdit", QString::fromLatin1(a.text));
        drive.setChecked(a.limited ? "limitedEntries_radioButton" : "allEntries_radioButton", true);
        press(drive, "download_pushButtonUSB");
        EXPECT_TRUE(prompts.asked.isEmpty()) << a.text;
        EXPECT_EQ(d.limit(), a.limit) << a.text;
        EXPECT_TRUE(drive.click("cancel_pushButton"));
    }
}

// Nothing on the cable: a search every second on the clock until Cancel, which closes at once.
TEST_F(DownloadLog, UsbSearchRepeatsUntilCancel)
{
    DownloadLogDialog d(nullptr, nullptr);
    fwtest::DialogDriver drive(&d);
    d.show();
    press(drive, "download_pushButtonUSB");
    EXPECT_EQ(drive.text("status_label"), "Searching for USB fixture...");
    ASSERT_TRUE(passEnded(d));
    EXPECT_EQ(listings.load(), 1);
    for (int s = 0; s < 3; ++s) {
        fwtest::moveClock(clock, 1000);
        ASSERT_TRUE(passEnded(d));
    }
    EXPECT_EQ(listings.load(), 4);  // three more in 3 s
    fwtest::moveClock(clock, 999);
    EXPECT_FALSE(d.isSearching());
    EXPECT_EQ(listings.load(), 4);
    ASSERT_TRUE(drive.click("cancel_pushButton"));
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.result(), QDialog::Rejected);
    fwtest::moveClock(clock, 5000);
    EXPECT_EQ(listings.load(), 4);  // no search after the close
}

// The unit plugged in later is found by the next pass and downloaded; the export
// is a CSV file with CRLF lines in Latin-1 that a spreadsheet reader takes.
TEST_F(DownloadLog, UsbDownloadWritesTheExport)
{
    auto unit = oldUnit(QStringLiteral("=cmd|' /C calc'!A0"));
    const QString target = dir + "/out.csv";
    QFile old(target);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write(QByteArray(10000, 'x'));  // replaced entirely
    old.close();
    prompts.paths = {target};

    DownloadLogDialog d(nullptr, nullptr);
    fwtest::DialogDriver drive(&d);
    QList<int> progress;
    QObject::connect(drive.find<QProgressBar>("progressBar"), &QProgressBar::valueChanged, &d,
                     [&](int v) { progress << v; });
    d.show();
    press(drive, "download_pushButtonUSB");
    ASSERT_TRUE(passEnded(d));
    EXPECT_EQ(listings.load(), 1);
    plugged = unit.get();
    fwtest::moveClock(clock, 1000);
    ASSERT_TRUE(closed(d));
    EXPECT_EQ(listings.load(), 2);
    EXPECT_EQ(d.result(), QDialog::Rejected);

    QList<int> want {4};
    for (int v = 5; v <= 24; ++v)
        want << v;
    want << 25 << 58 << 91 << 120;
    EXPECT_EQ(progress, want);
    QStringList logReads = unit->unit().requests().filter(QRegularExpression("^L"));
    EXPECT_EQ(logReads, (QStringList {"L0000", "L0001", "L0002"}));

    ASSERT_EQ(prompts.files.size(), 1);
    EXPECT_EQ(prompts.files[0].mode, FileRequest::Save);
    EXPECT_EQ(prompts.files[0].caption, "Save Log File As");
    EXPECT_EQ(prompts.files[0].filter, "CSV Files(*.csv)");
    EXPECT_TRUE(QFileInfo(prompts.files[0].dir).fileName().contains(QRegularExpression("^01234567-\\d{8}-\\d{6}\\.csv$")))
        << qPrintable(prompts.files[0].dir);
    EXPECT_EQ(QFileInfo(prompts.files[0].dir).absolutePath(), QDir::homePath());

    QFile f(target);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_FALSE(bytes.contains("xxxx"));
    EXPECT_TRUE(bytes.contains("\r\n30, 11.11%\r\n")) << bytes.constData();
    EXPECT_TRUE(bytes.contains("\r\n600, 32.22%\r\n"));
    EXPECT_TRUE(bytes.contains("\r\nFixture Name:,\"'=cmd|' /C calc'!A0\"\r\n"));
    EXPECT_TRUE(bytes.contains("\r\nSerial Number:, 01234567\r\n"));
    EXPECT_TRUE(bytes.contains("\r\nFixture Clock:, "));
    EXPECT_TRUE(bytes.contains("\r\n2, 03/10/2026 11:00:00, 1, 2, motion sensor active - fixture lights on\r\n"));

    QProcess python;
    python.start("python3", {"-c", R"(
import csv, sys
rows = list(csv.reader(open(sys.argv[1], encoding='latin-1', newline='')))
name = [r for r in rows if r and r[0] == 'Fixture Name:']
assert name == [['Fixture Name:', "'=cmd|' /C calc'!A0"]], name
projected = [','.join(r) for r in rows if len(r) == 2 and r[0] in ('30', '600')]
assert projected == ['30, 11.11%', '600, 32.22%'], projected
assert any(r[:1] == ['Entry #'] for r in rows)
)", target});
    ASSERT_TRUE(python.waitForFinished(20000));
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    QProcess file;
    file.start("file", {target});
    ASSERT_TRUE(file.waitForFinished(20000));
    // CRLF lines; the raw heading's own bare line feed makes "CRLF, LF".
    const QByteArray kind = file.readAllStandardOutput();
    EXPECT_TRUE(kind.contains("with CRLF")) << kind.constData();
    QProcess iconv;
    iconv.start("iconv", {"-f", "latin1", "-t", "utf-8", target});
    ASSERT_TRUE(iconv.waitForFinished(20000));
    EXPECT_EQ(iconv.exitCode(), 0);
    EXPECT_EQ(dirEntries(), QStringList {"out.csv"});
}

TEST_F(DownloadLog, CancelDuringTheReadWritesNothing)
{
    auto unit = oldUnit(QStringLiteral("Hall"));
    unit->script().silence(QStringLiteral("L0001"), -1);
    plugged = unit.get();
    prompts.paths = {dir + "/never.csv"};
    DownloadLogDialog d(nullptr, nullptr);
    fwtest::DialogDriver drive(&d);
    d.show();
    press(drive, "download_pushButtonUSB");
    ASSERT_TRUE(fwtest::pumpUntil([&] { return d.worker() != nullptr; }, 20000));
    ASSERT_TRUE(fwtest::pumpUntil([&] { return unit->unit().requests().contains("L0001"); }, 20000));
    ASSERT_TRUE(drive.click("cancel_pushButton"));
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.worker(), nullptr);  // ended and gone
    EXPECT_TRUE(prompts.files.isEmpty());
    EXPECT_TRUE(dirEntries().isEmpty());
    EXPECT_FALSE(unit->unit().requests().contains("L0002"));
}

// A worker held on the cable past the stop bound: Escape and the dialog's end wait no longer
// than the bound, and the worker ends on its own later with the fixture record it reads.
TEST_F(DownloadLog, AWorkerHeldPastTheBoundKeepsItsRecord)
{
    auto unit = oldUnit(QStringLiteral("Hall"));
    plugged = unit.get();
    fwtest::HoldingClock<DownloadLogThread> held;
    fwtest::CurrentClockScope scope(&held);
    auto d = std::make_unique<DownloadLogDialog>(nullptr, nullptr);
    fwtest::DialogDriver drive(d.get());
    d->show();
    ASSERT_TRUE(drive.click("download_pushButtonUSB"));
    fwtest::moveClock(held, DownloadLogDialog::s_startMs);
    ASSERT_TRUE(fwtest::pumpUntil([&] { return held.gate.reached(); }, 20000));
    QPointer<DownloadLogThread> worker = d->worker();
    ASSERT_FALSE(worker.isNull());
    QTest::keyClick(d.get(), Qt::Key_Escape);
    EXPECT_FALSE(d->isVisible());
    d.reset();
    EXPECT_FALSE(held.gate.timedOut()) << "the close waited for the held worker";
    ASSERT_FALSE(worker.isNull());
    held.gate.open();
    EXPECT_TRUE(fwtest::pumpUntil([&] { return worker.isNull(); }, 20000));
}

// A worker error: the box, retry mode, no file; the retry downloads anew.
TEST_F(DownloadLog, WorkerErrorLeavesRetryMode)
{
    auto unit = oldUnit(QStringLiteral("Hall"));
    unit->unit().setRegister(PMU_NUMBER_OF_LOG_ENTRIES, QStringLiteral("0004"));  // one more than it holds
    plugged = unit.get();
    prompts.paths = {dir + "/a.csv"};
    DownloadLogDialog d(nullptr, nullptr);
    fwtest::DialogDriver drive(&d);
    d.show();
    press(drive, "download_pushButtonUSB");
    ASSERT_TRUE(fwtest::pumpUntil([&] { return d.isRetryMode() && !d.worker(); }, 20000));
    EXPECT_EQ(unit->unit().requests().count("L0003"), 5);
    ASSERT_EQ(prompts.asked.size(), 1);
    EXPECT_EQ(prompts.asked[0].title, "Error");
    EXPECT_EQ(prompts.asked[0].text, "Get log entry returned an error.");
    EXPECT_EQ(drive.text("status_label"), "Get log entry returned an error.");
    drive.screenshot("downloadlogdialog_retry");
    EXPECT_TRUE(d.isVisible());
    EXPECT_TRUE(drive.isEnabled("download_pushButtonUSB"));
    EXPECT_FALSE(drive.isEnabled("download_pushButtonWireless"));
    EXPECT_TRUE(prompts.files.isEmpty());

    unit->unit().setRegister(PMU_NUMBER_OF_LOG_ENTRIES, QStringLiteral("0000"));
    press(drive, "download_pushButtonUSB");
    ASSERT_TRUE(closed(d));
    QFile f(dir + "/a.csv");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().endsWith("\r\n\r\nNo valid log events to export.\r\nNo valid raw log events to export.\r\n"));
}

// A save target that cannot be written: the box names it, the dialog stays in
// retry mode, and nothing is left in the folder.
TEST_F(DownloadLog, UnwritableTargetShowsTheErrorAndLeavesNoFile)
{
    auto unit = oldUnit(QStringLiteral("Hall"));
    plugged = unit.get();
    const QString locked = dir + "/locked";
    ASSERT_TRUE(QDir().mkpath(locked));
    ASSERT_TRUE(QDir().mkpath(dir + "/taken.csv"));  // a folder where the file would go
    ASSERT_EQ(::chmod(locked.toLocal8Bit().constData(), 0555), 0);
    const bool permissionsHold = ::geteuid() != 0;  // root writes into any folder
    struct Case
    {
        QString path;
        const char* says;
    };
    // /proc takes no new file from anyone, root included.
    QList<Case> cases {{QStringLiteral("/proc/fwtest-downloadlog.csv"), "Could not open"},
                       {dir + "/missing/log.csv", "Could not open"},
                       {dir + "/taken.csv", "Could not open"}};
    if (permissionsHold)
        cases.prepend({locked + "/log.csv", "Could not open"});
    for (const Case& c : cases) {
        prompts.asked.clear();
        prompts.paths = {c.path};
        DownloadLogDialog d(nullptr, nullptr);
        fwtest::DialogDriver drive(&d);
        d.show();
        press(drive, "download_pushButtonUSB");
        ASSERT_TRUE(fwtest::pumpUntil([&] { return !prompts.asked.isEmpty(); }, 20000)) << qPrintable(c.path);
        EXPECT_EQ(prompts.asked[0].title, "Error");
        EXPECT_TRUE(prompts.asked[0].text.startsWith(c.says)) << qPrintable(prompts.asked[0].text);
        EXPECT_TRUE(prompts.asked[0].text.contains(c.path));
        EXPECT_TRUE(d.isVisible());
        EXPECT_TRUE(d.isRetryMode());
        EXPECT_TRUE(drive.isEnabled("download_pushButtonUSB"));
    }
    EXPECT_TRUE(QDir(locked).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
    EXPECT_TRUE(QDir(dir + "/taken.csv").entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
    EXPECT_EQ(dirEntries(), (QStringList {"locked", "taken.csv"}));
    EXPECT_FALSE(QFile::exists(QStringLiteral("/proc/fwtest-downloadlog.csv")));
    ::chmod(locked.toLocal8Bit().constData(), 0755);
}

// The name read after the download fails: the box, retry mode, and no save dialog.
TEST_F(DownloadLog, FailedNameReadStaysInRetryMode)
{
    auto unit = oldUnit(QStringLiteral("Hall"));
    unit->script().reply(QStringLiteral("T"), {QStringLiteral("ERROR: 02")});
    plugged = unit.get();
    prompts.paths = {dir + "/named.csv"};
    DownloadLogDialog d(nullptr, nullptr);
    fwtest::DialogDriver drive(&d);
    d.show();
    press(drive, "download_pushButtonUSB");
    ASSERT_TRUE(fwtest::pumpUntil([&] { return !prompts.asked.isEmpty(); }, 20000));
    EXPECT_EQ(prompts.asked[0].title, "Error");
    EXPECT_EQ(prompts.asked[0].text, "Reading the fixture name failed.");
    EXPECT_TRUE(d.isVisible());
    EXPECT_TRUE(d.isRetryMode());
    EXPECT_TRUE(prompts.files.isEmpty());
    EXPECT_TRUE(dirEntries().isEmpty());

    // The next press, once retry mode offers it, downloads again and writes the file.
    ASSERT_TRUE(fwtest::pumpUntil([&] { return drive.isEnabled("download_pushButtonUSB"); }, 20000));
    press(drive, "download_pushButtonUSB");
    ASSERT_TRUE(closed(d));
    EXPECT_EQ(dirEntries(), QStringList {"named.csv"});
}

// The download pressed again the moment retry mode offers it, after the export's reads failed
// or the download itself: the new run searches the port only once the failed run's connection
// has let it go, reads its replies alone, and writes the file.
TEST_F(DownloadLog, PressedAgainAtOnceAfterAFailureDownloads)
{
    struct Case
    {
        const char* prefix;
        const char* says;
    };
    const Case cases[] = {{"T", "Reading the fixture name failed."}, {"G0005", "Get register returned an error."}};
    // The failed run's record, taken while its box is up; and whether it was gone, its port with
    // it, when each search after the first listed the ports.
    QPointer<PMU> earlier;
    QList<bool> goneAtSearch;
    DiscoveryAgent::setPortLister([&] {
        if (listings > 0)
            goneAtSearch << earlier.isNull();
        ++listings;
        return fwtest::cableListing(plugged);
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.prefix);
        listings = 0;
        goneAtSearch.clear();
        auto unit = oldUnit(QStringLiteral("Hall"));
        unit->script().reply(QString::fromLatin1(c.prefix), {QStringLiteral("ERROR: 02")});
        plugged = unit.get();
        prompts.asked.clear();
        const QString file = QString::fromLatin1(c.prefix) + QStringLiteral(".csv");
        prompts.paths = {dir + QLatin1Char('/') + file};
        DownloadLogDialog d(nullptr, nullptr);
        fwtest::DialogDriver drive(&d);
        d.show();
        prompts.heldUntil = [&] {
            if (!earlier && d.worker())
                earlier = d.worker()->pmu();
            return true;
        };
        bool again = false;
        OnEnabledChange pressAgain(drive.find<QPushButton>("download_pushButtonUSB"), [&](bool enabled) {
            if (!enabled || again || !d.isRetryMode())
                return;
            again = true;
            EXPECT_TRUE(drive.click("download_pushButtonUSB"));
            clock.advance(DownloadLogDialog::s_startMs);
        });
        press(drive, "download_pushButtonUSB");
        ASSERT_TRUE(closed(d));
        EXPECT_TRUE(again);
        ASSERT_EQ(prompts.titles(), QStringList {"Error"});
        EXPECT_EQ(prompts.asked[0].text, c.says);
        EXPECT_TRUE(QFile::exists(dir + QLatin1Char('/') + file));
        EXPECT_EQ(goneAtSearch, QList<bool> {true});
        plugged = nullptr;
        prompts.heldUntil = {};
    }
}

// A run started while the box of the export's failed read is up is the dialog's run from then
// on: the box's end leaves it to go on, and it downloads and writes the file. The unit holds the
// new run's first read until the box is gone, so that the run is still at work then.
TEST_F(DownloadLog, ARunStartedDuringTheExportsFailureBoxGoesOn)
{
    auto unit = oldUnit(QStringLiteral("Hall"));
    unit->script().reply(QStringLiteral("T"), {QStringLiteral("ERROR: 02")});
    plugged = unit.get();
    prompts.paths = {dir + "/named.csv"};
    prompts.realHoldMs = 0;
    clock.standStill();  // no reply wait runs out while the unit holds its answer
    std::atomic<bool> pressedAgain {false};
    fwtest::ThreadGate gate;
    unit->unit().setRequestHook([&](const QString& request) {
        if (pressedAgain && request == QLatin1String("G002D") && !gate.reached())
            gate.hold();
    });
    DownloadLogDialog d(nullptr, nullptr);
    fwtest::DialogDriver drive(&d);
    prompts.heldUntil = [&] {
        if (prompts.asked.isEmpty() || prompts.asked[0].text != "Reading the fixture name failed.")
            return true;
        if (!pressedAgain) {
            pressedAgain = true;
            d.on_download_pushButtonUSB_pressed();
            clock.advance(DownloadLogDialog::s_startMs);
        }
        return gate.reached();
    };
    d.show();
    press(drive, "download_pushButtonUSB");
    ASSERT_TRUE(fwtest::pumpUntil([&] { return pressedAgain && prompts.holding == 0; }, 20000));
    EXPECT_TRUE(gate.reached()) << "no run started while the box was up";
    gate.open();
    ASSERT_TRUE(closed(d));
    EXPECT_FALSE(gate.timedOut());
    EXPECT_EQ(prompts.titles(), QStringList {"Error"});
    EXPECT_EQ(dirEntries(), QStringList {"named.csv"});
}

namespace {

// The wireless road: the shared adapter on the simulated coprocessor, with the
// fixture as a radio node on the zone's network.
class DownloadLogWireless : public fwtest::B07Site<fwtest::OffsetClock>
{
protected:
    DownloadLogWireless() : B07Site(100) {}

    void SetUp() override
    {
        B07Site::SetUp();
        QUuid uuid;
        model.createRVZone(uuid);
        zone = model.getRVZonebyUUID(uuid);
        zone->m_networkId = QStringLiteral("B07");
        mapPmu.m_zoneId = zone->m_zoneId;
        model.m_pmus.append(&mapPmu);  // the dialog looks it up on the map

        unit->setName(QStringLiteral("Radio 7"));
        for (quint32 r = 0x03; r <= 0x15; ++r)
            unit->setRegister(r, QStringLiteral("0000"));
        unit->setRegister(PMU_POWER_UP_TIME_IN_SECONDS, QStringLiteral("00000064"));
        unit->setEmberLog({QStringLiteral("12053C04D2"), QStringLiteral("1101401E")}, 0x0000, 0x0002, 0xFFFF);
    }
    void TearDown() override
    {
        model.m_pmus.removeAll(&mapPmu);
        B07Site::TearDown();
        model.purge();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    RVZone* zone = nullptr;
    PMU_Remote mapPmu {s_sn, s_sn & 0xFFFF};
};

}  // namespace

TEST_F(DownloadLogWireless, JoinsConnectsReadsAndWrites)
{
    const QString dir = QString::fromStdString(fwtest::freshDir("wireless").string());
    prompts.paths = {dir + "/radio.csv"};
    QStringList statuses;
    QList<int> progress;
    {
        DownloadLogDialog d(&model, &mapPmu);
        fwtest::DialogDriver drive(&d);
        QObject::connect(drive.find<QProgressBar>("progressBar"), &QProgressBar::valueChanged, &d,
                         [&](int v) { progress << v; });
        d.show();
        EXPECT_TRUE(drive.isEnabled("download_pushButtonWireless"));
        ASSERT_TRUE(drive.click("download_pushButtonWireless"));
        fwtest::moveClock(clock, DownloadLogDialog::s_startMs);
        ASSERT_TRUE(fwtest::pumpUntil([&] { return !d.isVisible(); }, 30000));
        for (const QString& line : log.lines())
            if (line.contains("DownloadLogDialog::report"))
                statuses << line.section(QStringLiteral("report(const QString&)"), 1).trimmed();
        EXPECT_TRUE(adapter.core().onNetwork());
    }
    // The dialog going lets the adapter leave.
    EXPECT_TRUE(fwtest::pumpUntil([&] { return !adapter.core().onNetwork(); }, 10000));

    QList<int> want {1, 2, 3, 4};
    for (int v = 5; v <= 24; ++v)
        want << v;
    want << 25 << 75 << 120;
    EXPECT_EQ(progress, want);
    const QStringList expected {"Connecting...", "Connecting to 0A5B1234...", "Joining network...",
                                "Joined network B07", "Connecting to fixture...", "Connected to fixture",
                                "Connected successfully", "Downloading fixture config registers...",
                                "Downloading 2 log entries..."};
    for (const QString& s : expected)
        EXPECT_TRUE(std::any_of(statuses.begin(), statuses.end(), [&](const QString& l) { return l.contains(s); }))
            << qPrintable(s) << "\n" << qPrintable(statuses.join('\n'));

    QFile f(dir + "/radio.csv");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_TRUE(bytes.contains("\r\nFixture Name:, Radio 7\r\n"));
    EXPECT_TRUE(bytes.contains("\r\nSerial Number:, 0A5B1234\r\n")) << bytes.constData();
    EXPECT_FALSE(bytes.contains("Fixture Clock:"));  // an Ember radio
    EXPECT_TRUE(bytes.contains(", 5, 1234, temperature event high threshold dimming\r\n"));
    EXPECT_TRUE(bytes.contains(", 1, 30, \r\n"));
}

// The record left the map while the dialog was open: the wireless download says so and joins
// nothing; the cable road stays.
TEST_F(DownloadLogWireless, AWirelessDownloadAfterTheRecordLeftTheMapSaysItIsGone)
{
    DownloadLogDialog d(&model, &mapPmu);
    fwtest::DialogDriver drive(&d);
    d.show();
    model.m_pmus.removeAll(&mapPmu);
    ASSERT_TRUE(drive.click("download_pushButtonWireless"));
    fwtest::moveClock(clock, DownloadLogDialog::s_startMs);
    ASSERT_TRUE(fwtest::pumpUntil([&] { return d.isRetryMode(); }, 30000));
    EXPECT_EQ(drive.text("status_label"), heldRecordGoneText(QStringLiteral("fixture")));
    EXPECT_FALSE(drive.isEnabled("download_pushButtonWireless"));
    EXPECT_TRUE(drive.isEnabled("download_pushButtonUSB"));
    EXPECT_EQ(adapter.core().frameIds().count(0x1F), 0);
}

// A fixture whose firmware version does not read as a number: retry mode with the
// join kept; once it reads, the next press connects without joining again and downloads.
TEST_F(DownloadLogWireless, ConnectFailureRetriesWithTheJoinKept)
{
    const QString dir = QString::fromStdString(fwtest::freshDir("wireless").string());
    prompts.paths = {dir + "/radio.csv"};
    std::shared_ptr<fwpeer::FixtureUnit> unit = adapter.core().unitOf(s_sn);
    const QString version = unit->registerValue(PMU_FIRMWARE_VERSION);
    unit->setRegister(PMU_FIRMWARE_VERSION, QStringLiteral("v2.1.30"));
    DownloadLogDialog d(&model, &mapPmu);
    fwtest::DialogDriver drive(&d);
    d.show();
    ASSERT_TRUE(drive.click("download_pushButtonWireless"));
    fwtest::moveClock(clock, DownloadLogDialog::s_startMs);
    ASSERT_TRUE(fwtest::pumpUntil([&] { return d.isRetryMode(); }, 30000));
    EXPECT_EQ(drive.text("status_label"), "Unable to connect to fixture.");
    EXPECT_TRUE(drive.isEnabled("download_pushButtonWireless"));
    EXPECT_TRUE(drive.isEnabled("download_pushButtonUSB"));
    EXPECT_EQ(d.worker(), nullptr);
    const int joins = int(adapter.core().frameIds().count(0x1F));
    EXPECT_EQ(joins, 1);

    unit->setRegister(PMU_FIRMWARE_VERSION, version);
    ASSERT_TRUE(drive.click("download_pushButtonWireless"));
    fwtest::moveClock(clock, DownloadLogDialog::s_startMs);
    ASSERT_TRUE(fwtest::pumpUntil([&] { return !d.isVisible(); }, 30000));
    EXPECT_EQ(int(adapter.core().frameIds().count(0x1F)), joins);  // joined once
    EXPECT_TRUE(QFile::exists(dir + "/radio.csv"));
}

// Cancel while the worker reads on the wireless road: the worker ends at its next
// checkpoint, then the dialog closes; nothing is written.
TEST_F(DownloadLogWireless, CancelDuringTheReadClosesWhenTheWorkerEnds)
{
    QStringList texts;
    for (int i = 0; i < 3000; ++i)
        texts << QStringLiteral("0001");
    std::shared_ptr<fwpeer::FixtureUnit> unit = adapter.core().unitOf(s_sn);
    unit->setEmberLog(texts, 0x0000, 0x0BB8, 0xFFFF);
    prompts.paths = {QString::fromStdString(fwtest::freshDir("wireless").string()) + "/never.csv"};
    DownloadLogDialog d(&model, &mapPmu);
    fwtest::DialogDriver drive(&d);
    d.show();
    ASSERT_TRUE(drive.click("download_pushButtonWireless"));
    fwtest::moveClock(clock, DownloadLogDialog::s_startMs);
    ASSERT_TRUE(fwtest::pumpUntil([&] { return unit->requests().filter(QRegularExpression("^K0...01")).size() >= 3; },
                                  30000));
    ASSERT_NE(d.worker(), nullptr);
    ASSERT_TRUE(drive.click("cancel_pushButton"));
    ASSERT_TRUE(fwtest::pumpUntil([&] { return !d.isVisible(); }, 30000));
    EXPECT_EQ(d.worker(), nullptr);
    EXPECT_TRUE(prompts.files.isEmpty());
    EXPECT_LT(unit->requests().filter(QRegularExpression("^K0...01")).size(), 3000);
}

// Cancel while a worker is held on its thread past the stop bound, whatever its flag says: the
// window goes at the bound all the same, and the worker ends on its own later.
TEST_F(DownloadLogWireless, CancelOfAWorkerHeldPastTheBoundClosesAtTheBound)
{
    QStringList texts;
    for (int i = 0; i < 3000; ++i)
        texts << QStringLiteral("0001");
    std::shared_ptr<fwpeer::FixtureUnit> unit = adapter.core().unitOf(s_sn);
    unit->setEmberLog(texts, 0x0000, 0x0BB8, 0xFFFF);
    auto d = std::make_unique<DownloadLogDialog>(&model, &mapPmu);
    fwtest::DialogDriver drive(d.get());
    d->show();
    ASSERT_TRUE(drive.click("download_pushButtonWireless"));
    fwtest::moveClock(clock, DownloadLogDialog::s_startMs);
    ASSERT_TRUE(fwtest::pumpUntil([&] { return unit->requests().filter(QRegularExpression("^K0...01")).size() >= 3; },
                                  30000));
    QPointer<DownloadLogThread> worker = d->worker();
    ASSERT_FALSE(worker.isNull());
    fwtest::ThreadGate gate;
    QObject::connect(worker, &DownloadLogThread::sigLogDownloadProgressSetValue, worker, [&](int) {
        if (!gate.reached())
            gate.hold();
    }, Qt::DirectConnection);
    ASSERT_TRUE(fwtest::pumpUntil([&] { return gate.reached(); }, 30000));
    ASSERT_TRUE(drive.click("cancel_pushButton"));
    EXPECT_TRUE(d->isVisible());
    fwtest::moveClock(clock, KXWorker::s_stopMs);
    EXPECT_FALSE(d->isVisible());
    d.reset();
    EXPECT_FALSE(gate.timedOut()) << "the close waited for the held worker";
    ASSERT_FALSE(worker.isNull());
    gate.open();
    EXPECT_TRUE(fwtest::pumpUntil([&] { return worker.isNull(); }, 20000));
}

// The connect's read waits on a fixture that does not answer, on a clock that stands still so
// that only a stop ends it: the window goes on meanwhile, and Cancel closes it at once.
TEST_F(DownloadLogWireless, CancelDuringTheConnectReadOfASilentFixtureClosesAtOnce)
{
    auto script = std::make_shared<fwpeer::FixtureUnitScript>();
    script->silence(QStringLiteral("G"), -1);
    adapter.core().editNode(s_sn, [&](fwpeer::EzspCoprocessor::RadioNode& n) { n.script = script; });
    auto d = std::make_unique<DownloadLogDialog>(&model, &mapPmu);
    fwtest::DialogDriver drive(d.get());
    d->show();
    ASSERT_TRUE(drive.click("download_pushButtonWireless"));
    fwtest::moveClock(clock, DownloadLogDialog::s_startMs);
    ASSERT_TRUE(fwtest::pumpUntil([&] { return drive.text("status_label") == "Connecting to fixture..."; }, 30000));
    gwClock.standStill();
    // Events run while the read waits for its answer.
    int ticks = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] { ++ticks; });
    tick.start(10);
    ASSERT_TRUE(fwtest::pumpUntil([&] { return ticks >= 5; }, 30000));
    ASSERT_TRUE(drive.click("cancel_pushButton"));
    EXPECT_FALSE(d->isVisible());
    d.reset();
    EXPECT_TRUE(fwtest::pumpUntil([] { return KXWorker::handedOffAlive() == 0; }, 20000));
}
