#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QLabel>
#include <QMutex>
#include <QPointer>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QTextBlock>
#include <QTextEdit>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <memory>

#include "devicepause.h"
#include "devicepauses.h"
#include "adapterjoin.h"
#include "dialogdriver.h"
#include "gapmeter.h"
#include "embergateway.h"
#include "discoveryagent.h"
#include "factoryresetdlg.h"
#include "factoryresetthread.h"
#include "fixtureunit.h"
#include "fixtureunitpty.h"
#include "levkeypad.h"
#include "levkeypad_remote.h"
#include "logcapture.h"
#include "offsetclock.h"
#include "pmu_remote.h"
#include "radiosite.h"
#include "recordinghost.h"
#include "resethost.h"
#include "rvmodel.h"
#include "rvnetwork.h"
#include "scriptedprompts.h"
#include "sensor_remote.h"
#include "serialnetmodule.h"
#include "testhome.h"
#include "threadgate.h"
#include "workerkit.h"

namespace {

// The cable's search runs on a worker: until the dialog has taken its end.
bool searchEnded(const FactoryResetDlg& d)
{
    return fwtest::pumpUntil([&] { return !d.cableAtWork(); }, 30000);
}

constexpr quint64 kEmber210 = (2ull << 40) | (1ull << 32);
constexpr quint64 kSerialNet = (1ull << 40) | (2ull << 32) | (30ull << 24);  // 1.2.30: an AT radio with ramps

// The log pane's lines, each with "(green)" or "(red)" behind the coloured ones.
QStringList paneLines(QTextEdit* edit)
{
    QStringList out;
    for (QTextBlock b = edit->document()->begin(); b.isValid(); b = b.next()) {
        if (b.text().isEmpty())
            continue;
        QString tag;
        if (b.begin() != b.end()) {
            const QColor c = b.begin().fragment().charFormat().foreground().color();
            tag = c == QColor(0, 128, 0) ? QStringLiteral(" (green)") : c == Qt::red ? QStringLiteral(" (red)") : QString();
        }
        out << b.text() + tag;
    }
    return out;
}

// The window thread's longest wait between two ticks of a 50 ms timer, from its making on.
class TickGaps
{
public:
    static constexpr int s_tickMs = 50;
    // How much later than its tick a tick may come.
    static constexpr int s_missMs = 250;

    TickGaps()
    {
        m_gaps.start();
        m_timer.setInterval(s_tickMs);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { m_gaps.mark(); });
        m_timer.start();
    }
    qint64 longestMs()
    {
        m_gaps.mark();
        return m_gaps.longestMs();
    }

private:
    QTimer m_timer;
    fwtest::ThreadGaps m_gaps;
};

QString xpath(const QString& file, const QString& expression)
{
    QProcess p;
    p.start(QStringLiteral("xmllint"), {QStringLiteral("--xpath"), expression, file});
    if (!p.waitForFinished(30000))
        return QStringLiteral("<xmllint did not finish>");
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

class ResetTest : public fwtest::RadioSite
{
protected:
    void SetUp() override
    {
        RadioSite::SetUp();
        // The adapter's pauses after a join pass on its clock; a read's time-out stays the test's.
        gwClock.setStepPerPause(50);
        gwClock.setStepAnswerWaits(false);
    }
    void TearDown() override
    {
        RadioSite::TearDown();
    }
    // A remote fixture of the map on nwid, answering as a radio node.
    PMU_Remote* mapFixture(quint32 sn, const char* nwid)
    {
        addFixture(sn, kEmber210);
        auto* p = new PMU_Remote(sn, sn & 0xFFFF);
        p->m_EEfwRevDate = kEmber210;
        p->m_networkId = QString::fromLatin1(nwid);
        model.m_pmus.append(p);
        return p;
    }
    Sensor* mapSensor(quint32 sn, const char* nwid)
    {
        addFixture(sn, kEmber210);
        const QUuid uuid = QUuid::createUuid();
        model.createSensor(uuid, 3);
        Sensor* s = model.getSensorByUUID(uuid);
        s->m_EEsn = sn;
        s->m_wsrc = quint16(sn & 0xFFFF);
        s->m_networkId = QString::fromLatin1(nwid);
        return s;
    }
    LevKeypad* mapKeypad(quint32 sn, const char* nwid)
    {
        addFixture(sn, kEmber210);
        const QUuid uuid = QUuid::createUuid();
        model.createLevKeypad(uuid, QStringLiteral("Keypad"), sn, QString());
        LevKeypad* k = model.getLevKeypadByUUID(uuid);
        k->m_wsrc = quint16(sn & 0xFFFF);
        k->m_networkId = QString::fromLatin1(nwid);
        return k;
    }
    // Runs a worker over the records to its end; the host's events.
    QStringList runWorker(int options, const QList<PMU*>& pmus, const QList<Sensor*>& sensors = {})
    {
        fwtest::ResetHost host;
        FactoryResetThread worker(options, gg->getGateway(nullptr, false), &model, pmus, sensors,
                                  QList<LevKeypad*>{}, &host);
        host.worker = &worker;
        worker.start();
        EXPECT_TRUE(fwtest::pumpUntil([&] { return host.finished(); }, 30000));
        EXPECT_TRUE(worker.wait(5000));
        failures = worker.failures();
        return host.events;
    }

    // Commands sent to the node at address that begin with prefix.
    int sentTo(quint16 address, const char* prefix) const
    {
        int n = 0;
        for (const auto& m : peer->core().airMessages())
            n += !m.broadcast && m.destination == address && m.payload.startsWith(prefix);
        return n;
    }

    fwtest::DevicePauses pauses;
    RVModel model;
    int failures = -1;
};

// Options 1 and 2 (and 8) on a remote fixture: the log first, then the usage data,
// both green, the clock as 8 upper-case hexadecimal digits of now; it succeeds.
TEST_F(ResetTest, LogThenUsageThenClockOnARemoteFixture)
{
    PMU_Remote* f = mapFixture(0x00A1B201, "B07");
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    const QStringList events = runWorker(FactoryResetThread::ResetUsage | FactoryResetThread::ResetLog
                                             | FactoryResetThread::ResetClock,
                                         {f});
    const qint64 after = QDateTime::currentSecsSinceEpoch();
    const QString p = QStringLiteral("00A1B201/B07 ");
    EXPECT_EQ(events, (QStringList{p + "Wireless Adapter joined network B07", p + "00A1B201: event log reset (green)",
                                   p + "00A1B201: usage data reset (green)",
                                   p + "00A1B201: real time clock reset (green)", "ok:00A1B201", "finished"}));
    EXPECT_EQ(failures, 0);
    const QStringList clock = requests(0x00A1B201, QStringLiteral("S0003 "));
    ASSERT_EQ(clock.size(), 1);
    const QString value = clock[0].mid(6);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9A-F]{8}$")).match(value).hasMatch()) << qPrintable(value);
    const qint64 written = value.toLongLong(nullptr, 16);
    EXPECT_GE(written, before - 2);
    EXPECT_LE(written, after + 2);
    EXPECT_EQ(requests(0x00A1B201, QStringLiteral("!")), (QStringList{"!K", "!U"}));
    // The map's record was never the one talked through.
    EXPECT_EQ(f->m_gateway, nullptr);
}

// Two fixtures on B07 and a sensor on C02: one join for the fixtures; the adapter
// leaves B07 and frees its lock before it waits for C02's; then the second join.
TEST_F(ResetTest, OneJoinPerNetworkAndTheLockGoesBeforeTheNext)
{
    PMU_Remote* f1 = mapFixture(0x00A1B201, "B07");
    PMU_Remote* f2 = mapFixture(0x00A1B202, "B07");
    Sensor* mapS = mapSensor(0x00C20003, "C02");
    Sensor_Remote sensor(0x00C20003, 0x0003);
    sensor.m_networkId = QStringLiteral("C02");
    (void)mapS;

    fwtest::LockHolder holder(QStringLiteral("C02"));
    holder.start();
    ASSERT_TRUE(fwtest::pumpUntil([&] { return holder.got == 1; }));

    fwtest::ResetHost host;
    FactoryResetThread worker(FactoryResetThread::ResetUsage, gg->getGateway(nullptr, false), &model, QList<PMU*>{f1, f2},
                              QList<Sensor*>{&sensor}, QList<LevKeypad*>{}, &host);
    host.worker = &worker;
    worker.start();
    ASSERT_TRUE(fwtest::pumpUntil([&] { return host.events.contains(QStringLiteral("ok:00A1B202")); }, 20000));
    ASSERT_TRUE(fwtest::pumpUntil([&] { return frames(s_leaveFrame) >= 1; }, 20000));
    EXPECT_EQ(frames(s_joinFrame), 1);
    EXPECT_TRUE(fwtest::networkLockIsFree(QStringLiteral("B07")));
    EXPECT_FALSE(host.events.contains(QStringLiteral("ok:00C20003")));
    holder.letGo();
    ASSERT_TRUE(fwtest::pumpUntil([&] { return host.finished(); }, 30000));
    EXPECT_EQ(frames(s_joinFrame), 2);
    EXPECT_TRUE(host.events.contains(QStringLiteral("00C20003/C02 Wireless Adapter joined network C02")));
    EXPECT_TRUE(host.events.contains(QStringLiteral("ok:00C20003")));  // nothing sent without option 16
    EXPECT_TRUE(requests(0x00C20003).isEmpty());
    ASSERT_TRUE(worker.wait(5000));
    EXPECT_EQ(worker.failures(), 0);
    EXPECT_TRUE(fwtest::networkLockIsFree(QStringLiteral("C02")));
}

// Each option's commands and lines on a remote fixture; the map's record takes what the
// unit took, on the GUI thread, and the map is told once when something changed.
TEST_F(ResetTest, OptionStepsAndTheirMapChanges)
{
    struct Case
    {
        const char* name;
        quint64 firmware;
        bool daylight;
        const char* failing;  // a command prefix answered with an error
        int options;
        QStringList lines;    // behind the prefix
        QStringList sent;     // the "S" commands
        int changes;          // -1: no change signal
        bool ok;
    };
    const QString sn = QStringLiteral("00A1B201");
    const Case cases[] = {
        {"no ramps before 2.1", 2ull << 40, false, nullptr, FactoryResetThread::ResetRampSpeed, {}, {}, -1, true},
        {"ramps", kEmber210, false, nullptr, FactoryResetThread::ResetRampSpeed,
         {sn + ": ramp up speed reset (green)", sn + ": ramp down speed reset (green)"}, {"S0071 0000", "S0072 0000"},
         FactoryResetThread::RampUpZero | FactoryResetThread::RampDownZero, true},
        {"daylight, first write fails", kEmber210, true, "S005D", FactoryResetThread::ResetDaylight,
         {sn + ": ERROR resetting daylight harvesting (red)"}, {"S005D 000000"}, -1, false},
        {"levels and delay", kEmber210, false, nullptr, FactoryResetThread::ResetActiveInactiveDelay,
         {sn + ": active level reset (green)", sn + ": inactive level reset (green)", sn + ": sensor delay reset (green)"},
         {"S0008 FFFF", "S0009 FFFF", "S000B FFFF"},
         FactoryResetThread::ActiveLevelDefault | FactoryResetThread::InactiveLevelDefault
             | FactoryResetThread::SensorDelayDefault,
         true},
    };
    PMU_Remote* f = mapFixture(0x00A1B201, "B07");
    for (const Case& c : cases) {
        peer->core().clearAirMessages();
        auto script = scriptFor(0x00A1B201);
        if (c.failing)
            script->reply(QString::fromLatin1(c.failing), {QStringLiteral("ERROR: 01")});
        f->m_EEfwRevDate = c.firmware;
        f->m_supportsDaylightHarvesting = c.daylight;
        f->m_EEactive = 0x1234;
        f->m_EErampUpSpeed = 512;
        f->m_EEinactive = 0x4321;
        f->m_EEdelay = 0x0042;
        f->m_EErampDownSpeed = 256;
        fwtest::ResetHost host;
        FactoryResetThread worker(c.options, gg->getGateway(nullptr, false), &model, QList<PMU*>{f}, {},
                                  QList<LevKeypad*>{}, &host);
        host.worker = &worker;
        int told = 0;
        QObject::connect(&model, &RVModel::signalMapChanged, &host, [&] { ++told; });
        worker.start();
        ASSERT_TRUE(fwtest::pumpUntil([&] { return host.finished(); }, 30000)) << c.name;
        ASSERT_TRUE(worker.wait(5000));
        QStringList lines;
        for (const QString& e : std::as_const(host.events))
            if (e.startsWith(QStringLiteral("00A1B201/B07 ")) && !e.contains(QStringLiteral("joined")))
                lines << e.mid(13);
        EXPECT_EQ(lines, c.lines) << c.name;
        QStringList sent;
        for (const auto& m : peer->core().airMessages())
            if (!m.broadcast && m.destination == 0xB201 && m.payload.startsWith("S"))
                sent << QString::fromLatin1(m.payload).trimmed();
        EXPECT_EQ(sent, c.sent) << c.name;
        EXPECT_EQ(host.events.contains(QStringLiteral("ok:00A1B201")), c.ok) << c.name;
        EXPECT_EQ(worker.failures(), c.ok ? 0 : 1) << c.name;
        QCoreApplication::sendPostedEvents(&model, QEvent::MetaCall);
        // The map's record takes exactly the steps that went through, and the map is told once.
        const int bits = c.changes < 0 ? 0 : c.changes;
        EXPECT_EQ(f->m_EEactive, bits & FactoryResetThread::ActiveLevelDefault ? 0xFFFFu : 0x1234u) << c.name;
        EXPECT_EQ(f->m_EEinactive, bits & FactoryResetThread::InactiveLevelDefault ? 0xFFFFu : 0x4321u) << c.name;
        EXPECT_EQ(f->m_EEdelay, bits & FactoryResetThread::SensorDelayDefault ? 0xFFFFu : 0x0042u) << c.name;
        EXPECT_EQ(f->m_EErampUpSpeed, bits & FactoryResetThread::RampUpZero ? 0u : 512u) << c.name;
        EXPECT_EQ(f->m_EErampDownSpeed, bits & FactoryResetThread::RampDownZero ? 0u : 256u) << c.name;
        EXPECT_EQ(told, c.changes < 0 ? 0 : 1) << c.name;
        script->clear();
    }
}

class ResetWizard : public ResetTest
{
protected:
    void SetUp() override
    {
        ResetTest::SetUp();
        // As the main window takes the map's announced changes.
        QObject::connect(&model, &RVModel::signalMapChanged, &model, [this] { host.slotMapChanged(); });
    }
    QTextEdit* pane(fwtest::DialogDriver& drive) { return drive.find<QTextEdit>(QStringLiteral("progress_log_textEdit")); }
    // Presses a reset button and lets the dialog's first step run.
    void begin(fwtest::DialogDriver& drive, const char* button)
    {
        ASSERT_TRUE(drive.click(QString::fromLatin1(button)));
        fwtest::moveClock(dlgClock, FactoryResetDlg::s_stepMs);
    }
    bool runEnded(FactoryResetDlg& d, fwtest::DialogDriver& drive, int ms = 30000)
    {
        return fwtest::pumpUntil([&] { return !d.worker() && drive.isEnabled(QStringLiteral("progress_done_pushButton")); },
                                 ms);
    }
    // Only the given option boxes checked.
    void only(fwtest::DialogDriver& drive, const QStringList& boxes)
    {
        drive.setChecked(QStringLiteral("reset_all_checkBox"), false);
        for (const QString& b : boxes)
            drive.find<QCheckBox>(b)->click();
    }
    fwtest::RecordingHost host;
};

// The title, the option boxes and "All", and three items asking before anything is
// sent; Cancel closes the dialog with every item untouched.
TEST_F(ResetWizard, ThreeItemsAskFirst)
{
    QList<QUuid> uuids {mapFixture(0x00A1B201, "B07")->m_uuid, mapFixture(0x00A1B202, "B07")->m_uuid,
                        mapKeypad(0x00B70009, "B07")->m_uuid};
    FactoryResetDlg d(&model, uuids, host);
    fwtest::DialogDriver drive(&d);
    d.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Reset Items"));
    EXPECT_EQ(drive.text(QStringLiteral("header_text_label")), QStringLiteral("Select items to reset"));
    EXPECT_TRUE(drive.find<QCheckBox>(QStringLiteral("reset_name_checkBox"))->isHidden());
    EXPECT_TRUE(drive.find<QCheckBox>(QStringLiteral("reset_all_checkBox"))->isChecked());
    drive.screenshot(QStringLiteral("factoryresetdlg_options"));
    drive.find<QCheckBox>(QStringLiteral("reset_log_checkBox"))->click();
    EXPECT_TRUE(drive.find<QCheckBox>(QStringLiteral("reset_all_checkBox"))->isChecked());
    drive.setChecked(QStringLiteral("reset_all_checkBox"), false);
    EXPECT_FALSE(drive.isEnabled(QStringLiteral("reset_begin_wireless_pushButton")));
    EXPECT_FALSE(drive.isEnabled(QStringLiteral("reset_begin_usb_pushButton")));
    drive.setChecked(QStringLiteral("reset_all_checkBox"), true);
    EXPECT_EQ(d.options(), 1 | 2 | 4 | 8 | 16 | 64 | 128);

    prompts.answers = {QMessageBox::Cancel};
    ASSERT_TRUE(drive.click(QStringLiteral("reset_begin_wireless_pushButton")));
    ASSERT_EQ(prompts.asked.size(), 1);
    EXPECT_EQ(prompts.asked[0].title, QStringLiteral("Confirm Reset"));
    EXPECT_EQ(prompts.asked[0].text, QStringLiteral("Are you sure you want to reset 3 items?"));
    EXPECT_EQ(prompts.asked[0].defaultButton, QMessageBox::Cancel);
    EXPECT_EQ(d.result(), QDialog::Rejected);
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(frames(s_joinFrame), 0);

    FactoryResetDlg one(&model, {uuids[0]}, host);
    EXPECT_EQ(one.windowTitle(), QStringLiteral("Reset Item"));
}

// One of four fails: the run ends at 3/4 with Retry, which takes only that one
// and starts at 0/1.
TEST_F(ResetWizard, RetryTakesOnlyTheFailed)
{
    QList<QUuid> uuids;
    for (quint32 sn : {0x00A1B201u, 0x00A1B202u, 0x00A1B203u, 0x00A1B204u})
        uuids << mapFixture(sn, "B07")->m_uuid;
    scriptFor(0x00A1B202)->reply(QStringLiteral("!U"), {QStringLiteral("ERROR: 01")});
    prompts.answers = {QMessageBox::Ok};
    FactoryResetDlg d(&model, uuids, host);
    fwtest::DialogDriver drive(&d);
    d.show();
    QCoreApplication::processEvents();
    only(drive, {QStringLiteral("reset_usage_checkBox"), QStringLiteral("reset_log_checkBox")});
    QStringList starts;
    auto* bar = drive.find<QProgressBar>(QStringLiteral("progress_total_progressBar"));
    QObject::connect(bar, &QProgressBar::valueChanged, &d, [&](int v) {
        if (v == 0)
            starts << drive.text(QStringLiteral("progress_total_label"));
    });
    begin(drive, "reset_begin_wireless_pushButton");
    ASSERT_TRUE(runEnded(d, drive));
    EXPECT_EQ(drive.text(QStringLiteral("progress_total_label")), QStringLiteral("3/4 Items Complete"));
    EXPECT_TRUE(drive.isEnabled(QStringLiteral("progress_retry_pushButton")));
    EXPECT_FALSE(drive.isEnabled(QStringLiteral("progress_cancel_pushButton")));
    EXPECT_TRUE(paneLines(pane(drive)).contains(QStringLiteral("00A1B202/B07 00A1B202: ERROR resetting usage data (red)")));
    EXPECT_EQ(d.itemsLeft(), 1);
    drive.screenshot(QStringLiteral("factoryresetdlg_retry"));

    begin(drive, "progress_retry_pushButton");
    ASSERT_TRUE(runEnded(d, drive));
    EXPECT_EQ(starts, (QStringList{QStringLiteral("0/4 Items Complete"), QStringLiteral("0/1 Items Complete")}));
    EXPECT_EQ(drive.text(QStringLiteral("progress_total_label")), QStringLiteral("1/1 Items Complete"));
    EXPECT_FALSE(drive.isEnabled(QStringLiteral("progress_retry_pushButton")));
    EXPECT_EQ(sentTo(0xB201, "!U"), 1);
    EXPECT_EQ(sentTo(0xB202, "!U"), 2);
    drive.click(QStringLiteral("progress_done_pushButton"));
    EXPECT_EQ(d.result(), QDialog::Rejected);
}

// The failed fixture's record deleted before Retry: the retry resets nothing and reads no
// record the map has freed.
TEST_F(ResetWizard, RetryAfterTheRecordWasDeletedResetsNothing)
{
    PMU_Remote* f = mapFixture(0x00A1B201, "B07");
    scriptFor(0x00A1B201)->reply(QStringLiteral("!K"), {QStringLiteral("ERROR: 01")});
    FactoryResetDlg d(&model, {f->m_uuid}, host);
    fwtest::DialogDriver drive(&d);
    d.show();
    QCoreApplication::processEvents();
    only(drive, {QStringLiteral("reset_log_checkBox")});
    begin(drive, "reset_begin_wireless_pushButton");
    ASSERT_TRUE(runEnded(d, drive));
    ASSERT_TRUE(drive.isEnabled(QStringLiteral("progress_retry_pushButton")));
    ASSERT_TRUE(model.deletePMU(f->m_uuid));
    begin(drive, "progress_retry_pushButton");
    ASSERT_TRUE(runEnded(d, drive));
    EXPECT_EQ(drive.text(QStringLiteral("progress_total_label")), QStringLiteral("0/0 Items Complete"));
    EXPECT_EQ(sentTo(0xB201, "!K"), 1);
    EXPECT_EQ(d.itemsLeft(), 0);
}

// Cancel while the second of five is in hand: "User canceled" in red, nothing sent to
// the three behind it, and the network's lock is free.
TEST_F(ResetWizard, CancelDuringTheSecondOfFive)
{
    QList<QUuid> uuids;
    for (quint32 i = 1; i <= 5; ++i)
        uuids << mapFixture(0x00A1B200 + i, "B07")->m_uuid;
    scriptFor(0x00A1B202)->silence(QStringLiteral("!K"), -1);
    prompts.answers = {QMessageBox::Ok};
    FactoryResetDlg d(&model, uuids, host);
    fwtest::DialogDriver drive(&d);
    d.show();
    QCoreApplication::processEvents();
    begin(drive, "reset_begin_wireless_pushButton");
    ASSERT_TRUE(fwtest::pumpUntil([&] { return sentTo(0xB202, "!K") > 0; }, 20000));
    const QPointer<FactoryResetThread> worker = d.worker();
    ASSERT_TRUE(drive.click(QStringLiteral("progress_cancel_pushButton")));
    EXPECT_EQ(d.result(), QDialog::Rejected);
    // Handed off: it ends on its own, with the adapter it holds.
    ASSERT_TRUE(fwtest::pumpUntil([&] { return worker.isNull(); }, 10000));
    ASSERT_TRUE(fwtest::pumpUntil(
        [&] { return paneLines(pane(drive)).contains(QStringLiteral("00A1B202/B07 User canceled (red)")); }, 10000))
        << qPrintable(paneLines(pane(drive)).join('\n'));
    for (quint16 address : {0xB203, 0xB204, 0xB205})
        EXPECT_EQ(sentTo(address, ""), 0) << address;
    EXPECT_TRUE(fwtest::networkLockIsFree(QStringLiteral("B07")));
    drive.screenshot(QStringLiteral("factoryresetdlg_canceled"));
}

// A keypad and a sensor moved to the factory default network: the map's records take
// it, in the saved map too.
TEST_F(ResetWizard, KeypadNetworkResetReachesTheSavedMap)
{
    LevKeypad* keypad = mapKeypad(0x00B70009, "B07");
    Sensor* sensor = mapSensor(0x00B7000A, "B07");
    prompts.answers = {QMessageBox::Ok};
    FactoryResetDlg d(&model, {keypad->m_uuid, sensor->m_uuid}, host);
    fwtest::DialogDriver drive(&d);
    d.show();
    QCoreApplication::processEvents();
    only(drive, {QStringLiteral("reset_network_checkBox")});
    begin(drive, "reset_begin_wireless_pushButton");
    ASSERT_TRUE(runEnded(d, drive)) << qPrintable(paneLines(pane(drive)).join('\n'));
    EXPECT_EQ(drive.text(QStringLiteral("progress_total_label")), QStringLiteral("2/2 Items Complete"))
        << qPrintable(paneLines(pane(drive)).join('\n'));
    const QStringList lines = paneLines(pane(drive));
    EXPECT_TRUE(lines.contains(QStringLiteral("00B70009/B07 00B70009: wireless network reset (green)")));
    EXPECT_TRUE(lines.contains(QStringLiteral("00B7000A/B07 00B7000A: wireless network reset (green)")));
    EXPECT_EQ(keypad->m_networkId, FactoryResetThread::factoryNwid());
    EXPECT_EQ(sensor->m_networkId, FactoryResetThread::factoryNwid());
    EXPECT_GE(host.count(QStringLiteral("slotMapChanged")), 2);

    const QString file = QString::fromStdString(fwtest::freshDir("resetkeypad").string()) + QStringLiteral("/k.map");
    ASSERT_EQ(model.save(file), kxsavestatus::Success);
    EXPECT_EQ(xpath(file, QStringLiteral("string(//*[@sn='00B70009' or @sn='00b70009']/@networkid)")),
              FactoryResetThread::factoryNwid());
}

// A Cancel while the fixture is silent at its network change, the unit taking the change late,
// after the dialog has gone: in time for the worker (its answer comes in) or after the worker
// gave up. The window's timer keeps its pace, the worker ends within the workers' bound, the map's
// record names the factory network (to be verified when the answer was lost), the map is told
// once, and the next run, which joins the record's network, reaches the unit. A map closed while
// the worker still runs takes nothing, nor does the next map's record of that serial number; a
// record deleted meanwhile takes nothing either, and the map is not told (a logged drop).
TEST_F(ResetWizard, ASilentNetworkChangeHoldsNeitherTheWindowNorTheRecord)
{
    peer->core().addNetwork(fwtest::airOf(RVNetwork::s_FactoryDefaultNwidStr));
    struct Case
    {
        const char* what;
        quint32 sn;
        bool inTime;    // the unit answers before the worker gives up
        bool closeMap;  // the map is closed and another opened once the dialog has gone
        bool deleteRecord = false;  // the fixture's record is deleted once the dialog has gone
    };
    const Case cases[] = {
        {"answered while the worker waits", 0x00A1B201, true, false},
        {"answered after the worker gave up", 0x00A1B202, false, false},
        {"answered once the map was closed", 0x00A1B203, true, true},
        {"answered once the record was deleted", 0x00A1B204, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const quint16 address = quint16(c.sn & 0xFFFF);
        PMU_Remote* f = mapFixture(c.sn, "B07");
        peer->core().editNode(c.sn, [](fwpeer::EzspCoprocessor::RadioNode& n) {
            n.network = RVNetwork::panidFromNwid(QStringLiteral("B07"));
        });
        scriptFor(c.sn)->silence(QStringLiteral("!N"), 1);
        auto d = std::make_unique<FactoryResetDlg>(&model, QList<QUuid> {f->m_uuid}, host);
        fwtest::DialogDriver drive(d.get());
        d->show();
        QCoreApplication::processEvents();
        only(drive, {QStringLiteral("reset_network_checkBox")});
        begin(drive, "reset_begin_wireless_pushButton");
        ASSERT_TRUE(fwtest::pumpUntil([&] { return sentTo(address, "!N") > 0; }, 30000));
        const QPointer<FactoryResetThread> worker = d->worker();
        ASSERT_FALSE(worker.isNull());
        std::atomic<qint64> endedAt {-1};
        QObject::connect(worker, &QThread::finished, worker, [&] { endedAt = dlgClock.steadyMs(); },
                         Qt::DirectConnection);

        TickGaps gaps;
        const qint64 t0 = dlgClock.steadyMs();
        const int told = host.count(QStringLiteral("slotMapChanged"));
        ASSERT_TRUE(drive.click(QStringLiteral("progress_cancel_pushButton")));
        EXPECT_FALSE(d->isVisible());
        d.reset();
        PMU_Remote* nextMapRecord = nullptr;
        if (c.closeMap) {
            // Closed while the worker runs on; the next map has a record of the same unit, maybe
            // where the old one was.
            ASSERT_TRUE(model.purge());
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            nextMapRecord = new PMU_Remote(c.sn, address);
            nextMapRecord->m_networkId = QStringLiteral("B07");
            model.m_pmus.append(nextMapRecord);
        }
        if (c.deleteRecord) {
            ASSERT_TRUE(model.deletePMU(f->m_uuid));
            f = nullptr;
        }
        if (c.inTime) {
            ASSERT_TRUE(peer->core().answerLate(c.sn, QStringLiteral("!N1")));
            peer->flushCallbacks();
        }
        ASSERT_TRUE(fwtest::pumpUntil([&] { return worker.isNull(); }, 30000));
        EXPECT_LE(gaps.longestMs(), TickGaps::s_tickMs + TickGaps::s_missMs);
        ASSERT_GE(endedAt.load(), 0);
        EXPECT_LE(endedAt.load() - t0, KXWorker::s_stopMs);
        if (!c.inTime) {
            ASSERT_TRUE(peer->core().answerLate(c.sn, QStringLiteral("!N1")));
            peer->flushCallbacks();
        }
        QCoreApplication::processEvents();
        EXPECT_TRUE(fwtest::networkLockIsFree(QStringLiteral("B07")));
        EXPECT_EQ(host.count(QStringLiteral("slotMapChanged")) - told, c.closeMap || c.deleteRecord ? 0 : 1);
        if (c.deleteRecord) {
            const QString node = QStringLiteral("%1").arg(c.sn, 8, 16, QLatin1Char('0')).toUpper();
            EXPECT_EQ(log.matchingUnquoted(QStringLiteral("The map has no record of node %1 any more; change dropped")
                                               .arg(node)).size(),
                      1);
            continue;
        }
        if (c.closeMap) {
            EXPECT_EQ(nextMapRecord->m_networkId, QStringLiteral("B07"));
            EXPECT_FALSE(nextMapRecord->m_tbv);
            continue;
        }
        EXPECT_EQ(f->m_networkId, RVNetwork::s_FactoryDefaultNwidStr);
        EXPECT_EQ(f->m_tbv, !c.inTime);

        FactoryResetDlg next(&model, {f->m_uuid}, host);
        fwtest::DialogDriver nextDrive(&next);
        next.show();
        QCoreApplication::processEvents();
        only(nextDrive, {QStringLiteral("reset_log_checkBox")});
        begin(nextDrive, "reset_begin_wireless_pushButton");
        ASSERT_TRUE(runEnded(next, nextDrive)) << qPrintable(paneLines(pane(nextDrive)).join('\n'));
        EXPECT_EQ(nextDrive.text(QStringLiteral("progress_total_label")), QStringLiteral("1/1 Items Complete"))
            << qPrintable(paneLines(pane(nextDrive)).join('\n'));
        if (!c.inTime)
            nextDrive.screenshot(QStringLiteral("factoryresetdlg_after_lost_answer"));
        nextDrive.click(QStringLiteral("progress_done_pushButton"));
    }
}

// A Cancel right after a sensor's or keypad's "!N1" went out, the unit answering late or never:
// the move is held to the end of its step as a fixture's is. Answered in time, the map's record
// takes the factory network; never answered, it takes it to be verified there. Either way the
// change reaches the map after the dialog has gone, told once.
TEST_F(ResetWizard, ASensorOrKeypadNetworkResetIsHeldToTheEndOfItsStep)
{
    struct Case
    {
        const char* what;
        bool keypad;
        bool inTime;
    };
    const Case cases[] = {
        {"a sensor answering while the worker waits", false, true},
        {"a sensor never answering", false, false},
        {"a keypad answering while the worker waits", true, true},
        {"a keypad never answering", true, false},
    };
    quint32 sn = 0x00B70020;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ++sn;
        Sensor* sensor = c.keypad ? nullptr : mapSensor(sn, "B07");
        LevKeypad* keypad = c.keypad ? mapKeypad(sn, "B07") : nullptr;
        const QUuid uuid = c.keypad ? keypad->m_uuid : sensor->m_uuid;
        scriptFor(sn)->silence(QStringLiteral("!N"), 1);
        auto d = std::make_unique<FactoryResetDlg>(&model, QList<QUuid> {uuid}, host);
        fwtest::DialogDriver drive(d.get());
        d->show();
        QCoreApplication::processEvents();
        only(drive, {QStringLiteral("reset_network_checkBox")});
        begin(drive, "reset_begin_wireless_pushButton");
        ASSERT_TRUE(fwtest::pumpUntil([&] { return sentTo(quint16(sn & 0xFFFF), "!N1") > 0; }, 30000));
        const QPointer<FactoryResetThread> worker = d->worker();
        ASSERT_FALSE(worker.isNull());
        const int told = host.count(QStringLiteral("slotMapChanged"));
        ASSERT_TRUE(drive.click(QStringLiteral("progress_cancel_pushButton")));
        d.reset();
        if (c.inTime) {
            ASSERT_TRUE(peer->core().answerLate(sn, QStringLiteral("!N1")));
            peer->flushCallbacks();
        }
        ASSERT_TRUE(fwtest::pumpUntil([&] { return worker.isNull(); }, 30000));
        QCoreApplication::processEvents();
        const QString network = c.keypad ? keypad->m_networkId : sensor->m_networkId;
        const bool tbv = c.keypad ? keypad->m_tbv : sensor->m_tbv;
        EXPECT_EQ(network, RVNetwork::s_FactoryDefaultNwidStr);
        EXPECT_EQ(tbv, !c.inTime);
        EXPECT_EQ(host.count(QStringLiteral("slotMapChanged")) - told, 1);
        EXPECT_TRUE(fwtest::networkLockIsFree(QStringLiteral("B07")));
    }
}

// The adapter's leaves of a run that outlived its dialog, its own at its end and the dialog's
// deferred past it, take nothing from a dialog that joined C02 meanwhile: after the worker ended
// and before the deferred leave came, or while the worker finished its network step. The later
// dialog keeps its join, and its adapter stays on C02.
TEST_F(ResetWizard, AnEndedRunsLeavesSpareTheJoinOfADialogOpenedMeanwhile)
{
    peer->core().addNetwork(fwtest::airOf(RVNetwork::s_FactoryDefaultNwidStr));
    struct Case
    {
        const char* what;
        quint32 sn;
        bool inItsStep;  // the later join comes while the worker waits in its network step
    };
    const Case cases[] = {
        {"joined after the worker ended", 0x00A1B211, false},
        {"joined while the worker finishes its network step", 0x00A1B212, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PMU_Remote* f = mapFixture(c.sn, "B07");
        peer->core().editNode(c.sn, [](fwpeer::EzspCoprocessor::RadioNode& n) {
            n.network = RVNetwork::panidFromNwid(QStringLiteral("B07"));
        });
        scriptFor(c.sn)->silence(c.inItsStep ? QStringLiteral("!N") : QStringLiteral("!K"), 1);
        auto d = std::make_unique<FactoryResetDlg>(&model, QList<QUuid> {f->m_uuid}, host);
        fwtest::DialogDriver drive(d.get());
        d->show();
        QCoreApplication::processEvents();
        only(drive, {c.inItsStep ? QStringLiteral("reset_network_checkBox") : QStringLiteral("reset_log_checkBox")});
        begin(drive, "reset_begin_wireless_pushButton");
        const char* held = c.inItsStep ? "!N" : "!K";
        ASSERT_TRUE(fwtest::pumpUntil([&] { return sentTo(quint16(c.sn & 0xFFFF), held) > 0; }, 30000));
        const QPointer<FactoryResetThread> worker = d->worker();
        ASSERT_FALSE(worker.isNull());
        if (c.inItsStep) {
            // The step's deadline waits for the test.
            dlgClock.setStepPerPause(0);
            dlgClock.standStill();
        }
        // Closed with no event handled: the deferred leave is still to come.
        d.reset();
        if (!c.inItsStep && worker) {
            ASSERT_TRUE(worker->wait(10000));
        }

        auto* later = new QWidget;
        const std::unique_ptr<QWidget> laterDialog(later);
        auto* join = new AdapterJoin(later);
        ASSERT_TRUE(fwtest::prepareJoin(*join, *later, QStringLiteral("C02")));
        const int leaves = frames(s_leaveFrame);
        if (c.inItsStep) {
            ASSERT_TRUE(peer->core().answerLate(c.sn, QStringLiteral("!N1")));
            peer->flushCallbacks();
        }
        ASSERT_TRUE(fwtest::moveClockUntil(dlgClock, [&] { return worker.isNull(); }, 100, 20000));
        QCoreApplication::processEvents();
        EXPECT_EQ(frames(s_leaveFrame), leaves) << "a leave of the ended run took the later join";
        EXPECT_TRUE(peer->core().onNetwork());
        EXPECT_TRUE(join->isJoined());
        EXPECT_TRUE(fwtest::networkLockIsFree(QStringLiteral("B07")));
    }
}

// A dialog cancelled on its first page, while an older reset handed off still finishes its
// network step on B07: that run keeps its network, and leaves it itself at its end.
TEST_F(ResetWizard, ACancelBeforeAnyRunSparesTheNetworkOfAnOlderRun)
{
    const quint32 sn = 0x00A1B221;
    PMU_Remote* f = mapFixture(sn, "B07");
    peer->core().editNode(sn, [](fwpeer::EzspCoprocessor::RadioNode& n) {
        n.network = RVNetwork::panidFromNwid(QStringLiteral("B07"));
    });
    scriptFor(sn)->silence(QStringLiteral("!N"), 1);
    auto older = std::make_unique<FactoryResetDlg>(&model, QList<QUuid> {f->m_uuid}, host);
    {
        fwtest::DialogDriver drive(older.get());
        older->show();
        QCoreApplication::processEvents();
        only(drive, {QStringLiteral("reset_network_checkBox")});
        begin(drive, "reset_begin_wireless_pushButton");
    }
    ASSERT_TRUE(fwtest::pumpUntil([&] { return sentTo(quint16(sn & 0xFFFF), "!N") > 0; }, 30000));
    const QPointer<FactoryResetThread> worker = older->worker();
    ASSERT_FALSE(worker.isNull());
    // The step's deadline waits for the test.
    dlgClock.setStepPerPause(0);
    dlgClock.standStill();
    older.reset();
    ASSERT_TRUE(peer->core().onNetwork());
    const int leaves = frames(s_leaveFrame);
    {
        FactoryResetDlg later(&model, QList<QUuid> {f->m_uuid}, host);
        fwtest::DialogDriver drive(&later);
        later.show();
        QCoreApplication::processEvents();
        ASSERT_TRUE(drive.click(QStringLiteral("reset_cancel_pushButton")));
        EXPECT_EQ(later.result(), QDialog::Rejected);
    }
    EXPECT_EQ(frames(s_leaveFrame), leaves) << "the cancel took the older run's network";
    EXPECT_TRUE(peer->core().onNetwork());

    ASSERT_TRUE(peer->core().answerLate(sn, QStringLiteral("!N1")));
    peer->flushCallbacks();
    ASSERT_TRUE(fwtest::moveClockUntil(dlgClock, [&] { return worker.isNull(); }, 100, 20000));
    QCoreApplication::processEvents();
    EXPECT_FALSE(peer->core().onNetwork());
    EXPECT_TRUE(fwtest::networkLockIsFree(QStringLiteral("B07")));
}

// Cancel while a unit's answer is awaited: the stop ends that wait, and the run's leave at its
// end still runs to its end (the adapter's word that it left is awaited), so that the adapter is
// off the network once the worker is gone.
TEST_F(ResetWizard, TheLeaveAfterACancelRunsToItsEnd)
{
    const quint32 sn = 0x00A1B231;
    PMU_Remote* f = mapFixture(sn, "B07");
    scriptFor(sn)->silence(QStringLiteral("!K"), -1);
    FactoryResetDlg d(&model, {f->m_uuid}, host);
    fwtest::DialogDriver drive(&d);
    d.show();
    QCoreApplication::processEvents();
    begin(drive, "reset_begin_wireless_pushButton");
    ASSERT_TRUE(fwtest::pumpUntil([&] { return sentTo(quint16(sn & 0xFFFF), "!K") > 0; }, 20000));
    ASSERT_TRUE(peer->core().onNetwork());
    const int leaves = frames(s_leaveFrame);
    const QPointer<FactoryResetThread> worker = d.worker();
    const fwtest::LogCapture log {300};
    ASSERT_TRUE(drive.click(QStringLiteral("progress_cancel_pushButton")));
    ASSERT_TRUE(fwtest::pumpUntil([&] { return worker.isNull() && KXWorker::handedOffAlive() == 0; }, 20000));
    QCoreApplication::processEvents();
    EXPECT_EQ(frames(s_leaveFrame), leaves + 1);
    EXPECT_EQ(log.matching(QStringLiteral("LEAVE SUCCESS")).size(), 1) << "the leave was cut at the stop";
    EXPECT_FALSE(peer->core().onNetwork());
    EXPECT_TRUE(fwtest::networkLockIsFree(QStringLiteral("B07")));
}

// A unit on the cable with an AT radio: option 16 goes through its radio module with the
// pauses between the last four commands; the map's fixture takes the factory network.
class CableReset : public ::testing::Test
{
protected:
    void SetUp() override
    {
        DiscoveryAgent::setPortLister([this] {
            QList<DiscoveryAgent::UsbPort> ports;
            if (plugged)
                ports.append({plugged->slavePath(), QStringLiteral("ttyUSB0"), QStringLiteral("cable"), true, 0x0403,
                              true, 0x6001});
            return ports;
        });
        s_marks.clear();
        s_unit = nullptr;
        m_previous = DevicePause::setHandler(&CableReset::mark);
        QObject::connect(&model, &RVModel::signalMapChanged, &model, [this] { host.slotMapChanged(); });
    }
    void TearDown() override
    {
        DevicePause::setHandler(m_previous);
        DiscoveryAgent::setPortLister({});
        if (HasFailure())
            for (const QString& line : log.lines())
                std::printf("log| %s\n", qPrintable(line));
    }
    // Each pause with the number of requests the unit had then.
    static void mark(int ms)
    {
        s_marks << QStringLiteral("pause %1 after %2").arg(ms).arg(s_unit ? s_unit->requests().size() : -1);
    }
    static inline QStringList s_marks;
    static inline fwpeer::FixtureUnit* s_unit = nullptr;
    static inline std::atomic<fwtest::ThreadGate*> s_gate {nullptr};

    fwtest::LogCapture log {1000};
    fwtest::OffsetClock clock;
    fwtest::CurrentClockScope clockScope {&clock};
    ScriptedPrompts prompts;
    fwtest::RecordingHost host;
    RVModel model;
    fwpeer::FixtureUnitPty* plugged = nullptr;
    DevicePause::Handler m_previous = nullptr;
};

TEST_F(CableReset, AtRadioTakesTheFactoryNetworkStepByStep)
{
    constexpr quint32 sn = 0x01234567;
    fwpeer::FixtureUnitPty unit(sn);
    unit.unit().setFirmwareVersion(kSerialNet);
    s_unit = &unit.unit();
    auto* mapRecord = new PMU_Remote(sn, 0x4567);
    mapRecord->m_networkId = QStringLiteral("B07");
    mapRecord->m_EErampUpSpeed = 512;
    model.m_pmus.append(mapRecord);

    FactoryResetDlg d(&model, {}, host);
    fwtest::DialogDriver drive(&d);
    d.show();
    QCoreApplication::processEvents();
    EXPECT_FALSE(drive.isEnabled(QStringLiteral("reset_begin_wireless_pushButton")));
    ASSERT_TRUE(drive.click(QStringLiteral("reset_begin_usb_pushButton")));
    fwtest::moveClock(clock, FactoryResetDlg::s_stepMs);
    ASSERT_TRUE(searchEnded(d));
    EXPECT_EQ(drive.text(QStringLiteral("progress_total_label")), QStringLiteral("Detecting Item via USB"));
    plugged = &unit;
    fwtest::moveClock(clock, FactoryResetDlg::s_searchMs);
    ASSERT_TRUE(searchEnded(d));
    ASSERT_TRUE(fwtest::pumpUntil([&] { return !d.worker() && drive.isEnabled(QStringLiteral("progress_done_pushButton")); },
                                  60000))
        << qPrintable(paneLines(drive.find<QTextEdit>(QStringLiteral("progress_log_textEdit"))).join('\n'));
    const QStringList lines = paneLines(drive.find<QTextEdit>(QStringLiteral("progress_log_textEdit")));
    EXPECT_EQ(drive.text(QStringLiteral("progress_total_label")), QStringLiteral("1/1 Items Complete"))
        << qPrintable(lines.join('\n'));
    EXPECT_TRUE(lines.contains(QStringLiteral("01234567 01234567: wireless network reset (green)")))
        << qPrintable(lines.join('\n'));

    const QStringList requests = unit.unit().requests();
    const QString panid = QStringLiteral("%1").arg(RVNetwork::panidFromNwid(RVNetwork::s_FactoryDefaultNwidStr), 16, 16,
                                                   QLatin1Char('0')).toUpper();
    const QString chmask = QStringLiteral("%1").arg(RVNetwork::chmaskFromNwid(RVNetwork::s_FactoryDefaultNwidStr), 8, 16,
                                                    QLatin1Char('0')).toUpper();
    const QStringList radio {"WAT+WAUTONET=0", "WAT+WLEAVE", "WAT+WPANID=" + panid, "WAT+WCHMASK=" + chmask,
                             "WAT+WAUTONET=1", "WATZ"};
    const qsizetype first = requests.indexOf(radio[0]);
    ASSERT_GE(first, 0) << qPrintable(requests.join('\n'));
    EXPECT_EQ(requests.mid(first, radio.size()), radio);
    // A 100 ms pause after the PAN id, the channel mask and the automatic networking.
    QStringList expected;
    for (int k : {3, 4, 5})
        expected << QStringLiteral("pause 100 after %1").arg(first + k);
    for (const QString& e : expected)
        EXPECT_TRUE(s_marks.contains(e)) << qPrintable(e) << "\n" << qPrintable(s_marks.join('\n'));
    EXPECT_EQ(mapRecord->m_networkId, RVNetwork::s_FactoryDefaultNwidStr);
    EXPECT_EQ(mapRecord->m_EErampUpSpeed, 0u);
    EXPECT_EQ(host.count(QStringLiteral("slotMapChanged")), 1);
    drive.screenshot(QStringLiteral("factoryresetdlg_usb"));
    plugged = nullptr;
}

// What a reset over the cable resets reaches the map's record of the unit's serial number by the
// map's road, the map told once: the chosen ramps even where the unit has none to reset. With no
// record of the unit in the map nothing is written and the map is not told.
TEST_F(CableReset, TheMapIsToldOnceOfWhatItsRecordTook)
{
    constexpr quint32 sn = 0x01234567;
    constexpr quint64 noRamps = (1ull << 40) | (2ull << 32) | (20ull << 24);  // 1.2.20
    struct Case
    {
        const char* what;
        bool inMap;
        const char* option;
    };
    const Case cases[] = {
        {"the record takes the ramps", true, "reset_rampspeed_checkBox"},
        {"no record of the unit", false, "reset_actinactdelay_checkBox"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fwpeer::FixtureUnitPty unit(sn);
        unit.unit().setFirmwareVersion(noRamps);
        PMU_Remote* mapRecord = nullptr;
        if (c.inMap) {
            mapRecord = new PMU_Remote(sn, 0x4567);
            mapRecord->m_EErampUpSpeed = 512;
            mapRecord->m_EErampDownSpeed = 256;
            model.m_pmus.append(mapRecord);
        }
        FactoryResetDlg d(&model, {}, host);
        fwtest::DialogDriver drive(&d);
        d.show();
        QCoreApplication::processEvents();
        drive.setChecked(QStringLiteral("reset_all_checkBox"), false);
        drive.find<QCheckBox>(QString::fromLatin1(c.option))->click();
        const int told = host.count(QStringLiteral("slotMapChanged"));
        ASSERT_TRUE(drive.click(QStringLiteral("reset_begin_usb_pushButton")));
        fwtest::moveClock(clock, FactoryResetDlg::s_stepMs);
        ASSERT_TRUE(searchEnded(d));
        plugged = &unit;
        fwtest::moveClock(clock, FactoryResetDlg::s_searchMs);
        ASSERT_TRUE(searchEnded(d));
        ASSERT_TRUE(fwtest::pumpUntil(
            [&] { return !d.worker() && drive.isEnabled(QStringLiteral("progress_done_pushButton")); }, 60000));
        QCoreApplication::processEvents();
        const QStringList lines = paneLines(drive.find<QTextEdit>(QStringLiteral("progress_log_textEdit")));
        EXPECT_EQ(drive.text(QStringLiteral("progress_total_label")), QStringLiteral("1/1 Items Complete"))
            << qPrintable(lines.join('\n'));
        EXPECT_EQ(host.count(QStringLiteral("slotMapChanged")) - told, c.inMap ? 1 : 0);
        if (mapRecord) {
            EXPECT_EQ(mapRecord->m_EErampUpSpeed, 0u);
            EXPECT_EQ(mapRecord->m_EErampDownSpeed, 0u);
            ASSERT_TRUE(model.deletePMU(mapRecord->m_uuid));
        }
        plugged = nullptr;
    }
}

// A Cancel while an older unit's radio module takes the factory network: the radio's steps
// run to their end (leave, PAN id, channel mask, automatic networking, restart), so the
// radio is never left half configured; the fixture's reset is told done, then the cancel.
TEST_F(CableReset, CancelInTheNetworkStepLetsTheRadioFinish)
{
    constexpr quint32 sn = 0x01234567;
    fwpeer::FixtureUnitPty unit(sn);
    unit.unit().setFirmwareVersion(kSerialNet);
    s_unit = &unit.unit();
    auto* mapRecord = new PMU_Remote(sn, 0x4567);
    mapRecord->m_networkId = QStringLiteral("B07");
    model.m_pmus.append(mapRecord);
    // The module takes its PAN id only once the Cancel is in (at most 20 s).
    std::atomic<bool> atPanId {false};
    std::atomic<FactoryResetThread*> watched {nullptr};
    unit.unit().setRequestHook([&](const QString& request) {
        if (!request.startsWith(QLatin1String("WAT+WPANID=")))
            return;
        atPanId = true;
        QDeadlineTimer bound(20000);
        while (!bound.hasExpired() && !(watched.load() && watched.load()->isCancelled()))
            QThread::msleep(5);
    });

    FactoryResetDlg d(&model, {}, host);
    fwtest::DialogDriver drive(&d);
    d.show();
    QCoreApplication::processEvents();
    ASSERT_TRUE(drive.click(QStringLiteral("reset_begin_usb_pushButton")));
    fwtest::moveClock(clock, FactoryResetDlg::s_stepMs);
    ASSERT_TRUE(searchEnded(d));
    plugged = &unit;
    fwtest::moveClock(clock, FactoryResetDlg::s_searchMs);
    ASSERT_TRUE(searchEnded(d));
    ASSERT_TRUE(fwtest::pumpUntil([&] { return atPanId.load(); }, 60000));
    watched = d.worker();
    ASSERT_NE(watched.load(), nullptr);
    const QPointer<FactoryResetThread> worker = watched.load();
    ASSERT_TRUE(drive.click(QStringLiteral("progress_cancel_pushButton")));
    EXPECT_FALSE(d.worker());
    // Handed off: it ends on its own.
    ASSERT_TRUE(fwtest::pumpUntil([&] { return worker.isNull(); }, 30000));
    unit.unit().setRequestHook({});

    const QStringList requests = unit.unit().requests();
    const qsizetype first = requests.indexOf(QStringLiteral("WAT+WAUTONET=0"));
    ASSERT_GE(first, 0) << qPrintable(requests.join('\n'));
    QStringList radio = requests.mid(first);
    for (QString& r : radio)
        r = r.section(QLatin1Char('='), 0, 0);
    EXPECT_EQ(radio, (QStringList {"WAT+WAUTONET", "WAT+WLEAVE", "WAT+WPANID", "WAT+WCHMASK", "WAT+WAUTONET", "WATZ"}));
    const QStringList lines = paneLines(drive.find<QTextEdit>(QStringLiteral("progress_log_textEdit")));
    EXPECT_TRUE(lines.contains(QStringLiteral("01234567 01234567: wireless network reset (green)")))
        << qPrintable(lines.join('\n'));
    EXPECT_EQ(mapRecord->m_networkId, RVNetwork::s_FactoryDefaultNwidStr);
    plugged = nullptr;
}

// A Cancel while an older unit's radio module is silent at its PAN id, the module answering late,
// after the dialog has gone: in time for the worker (the radio's steps run to their end) or after
// the worker gave up at the step's deadline. The window's timer keeps its pace, the worker ends
// within the workers' bound, the map's record names the factory network (to be verified when the
// step was cut), and the next run over the cable takes the unit through the whole step.
TEST_F(CableReset, ASilentRadioModuleHoldsNeitherTheWindowNorTheRecord)
{
    constexpr quint32 sn = 0x01234567;
    for (const bool inTime : {true, false}) {
        SCOPED_TRACE(inTime ? "answered while the worker waits" : "answered after the worker gave up");
        fwpeer::FixtureUnitPty unit(sn);
        unit.unit().setFirmwareVersion(kSerialNet);
        s_unit = &unit.unit();
        auto* mapRecord = new PMU_Remote(sn, 0x4567);
        mapRecord->m_networkId = QStringLiteral("B07");
        model.m_pmus.append(mapRecord);
        // The module answers its PAN id only once let go (at most 20 s).
        std::atomic<bool> atPanId {false};
        std::atomic<bool> letGo {false};
        unit.unit().setRequestHook([&](const QString& request) {
            if (!request.startsWith(QLatin1String("WAT+WPANID=")))
                return;
            atPanId = true;
            QDeadlineTimer bound(20000);
            while (!bound.hasExpired() && !letGo.load())
                QThread::msleep(5);
        });
        const auto unhook = qScopeGuard([&] {
            letGo = true;
            unit.unit().setRequestHook({});
        });

        auto d = std::make_unique<FactoryResetDlg>(&model, QList<QUuid> {}, host);
        fwtest::DialogDriver drive(d.get());
        d->show();
        QCoreApplication::processEvents();
        drive.setChecked(QStringLiteral("reset_all_checkBox"), false);
        drive.find<QCheckBox>(QStringLiteral("reset_network_checkBox"))->click();
        ASSERT_TRUE(drive.click(QStringLiteral("reset_begin_usb_pushButton")));
        fwtest::moveClock(clock, FactoryResetDlg::s_stepMs);
        ASSERT_TRUE(searchEnded(*d));
        plugged = &unit;
        fwtest::moveClock(clock, FactoryResetDlg::s_searchMs);
        ASSERT_TRUE(searchEnded(*d));
        ASSERT_TRUE(fwtest::pumpUntil([&] { return atPanId.load(); }, 60000));
        const QPointer<FactoryResetThread> worker = d->worker();
        ASSERT_FALSE(worker.isNull());
        std::atomic<qint64> endedAt {-1};
        QObject::connect(worker, &QThread::finished, worker, [&] { endedAt = clock.steadyMs(); },
                         Qt::DirectConnection);

        TickGaps gaps;
        const qint64 t0 = clock.steadyMs();
        ASSERT_TRUE(drive.click(QStringLiteral("progress_cancel_pushButton")));
        EXPECT_FALSE(d->isVisible());
        d.reset();
        if (inTime)
            letGo = true;
        ASSERT_TRUE(fwtest::pumpUntil([&] { return worker.isNull(); }, 30000));
        EXPECT_LE(gaps.longestMs(), TickGaps::s_tickMs + TickGaps::s_missMs);
        ASSERT_GE(endedAt.load(), 0);
        EXPECT_LE(endedAt.load() - t0, KXWorker::s_stopMs);
        // The module takes its PAN id once let go, whoever still listens.
        letGo = true;
        ASSERT_TRUE(fwtest::pumpUntil(
            [&] { return !unit.unit().requests().filter(QRegularExpression("^WAT\\+WPANID=")).isEmpty(); }, 10000));
        QCoreApplication::processEvents();
        QStringList radio;
        for (const QString& r : unit.unit().requests())
            if (r.startsWith(QLatin1String("WAT")))
                radio << r.section(QLatin1Char('='), 0, 0);
        const QStringList whole {"WAT+WAUTONET", "WAT+WLEAVE", "WAT+WPANID", "WAT+WCHMASK", "WAT+WAUTONET", "WATZ"};
        EXPECT_EQ(radio, inTime ? whole : whole.mid(0, 3));
        EXPECT_EQ(mapRecord->m_networkId, RVNetwork::s_FactoryDefaultNwidStr);
        EXPECT_EQ(mapRecord->m_tbv, !inTime);

        unit.unit().setRequestHook({});
        FactoryResetDlg next(&model, {}, host);
        fwtest::DialogDriver nextDrive(&next);
        next.show();
        QCoreApplication::processEvents();
        nextDrive.setChecked(QStringLiteral("reset_all_checkBox"), false);
        nextDrive.find<QCheckBox>(QStringLiteral("reset_network_checkBox"))->click();
        ASSERT_TRUE(nextDrive.click(QStringLiteral("reset_begin_usb_pushButton")));
        fwtest::moveClock(clock, FactoryResetDlg::s_stepMs);
        ASSERT_TRUE(searchEnded(next));
        ASSERT_TRUE(fwtest::pumpUntil(
            [&] { return !next.worker() && nextDrive.isEnabled(QStringLiteral("progress_done_pushButton")); }, 60000));
        const QStringList lines = paneLines(nextDrive.find<QTextEdit>(QStringLiteral("progress_log_textEdit")));
        EXPECT_TRUE(lines.contains(QStringLiteral("01234567 01234567: wireless network reset (green)")))
            << qPrintable(lines.join('\n'));
        if (!inTime)
            nextDrive.screenshot(QStringLiteral("factoryresetdlg_usb_after_cut"));
        plugged = nullptr;
        model.m_pmus.removeAll(mapRecord);
        delete mapRecord;
    }
}

// A worker held in a pause past the bound, by Escape and by the dialog's end while it runs:
// neither waits for it beyond the bound, and it ends on its own later with the cable's record.
TEST_F(CableReset, AWorkerHeldPastTheBoundDoesNotHoldTheClose)
{
    constexpr quint32 sn = 0x01234567;
    for (const bool escape : {true, false}) {
        SCOPED_TRACE(escape ? "Escape" : "the dialog deleted");
        fwpeer::FixtureUnitPty unit(sn);
        unit.unit().setFirmwareVersion(kSerialNet);
        // The first device pause holds the worker, whatever its stop flag says.
        fwtest::ThreadGate gate;
        s_gate = &gate;
        const auto forget = qScopeGuard([] { s_gate = nullptr; });
        DevicePause::setHandler([](int) {
            if (fwtest::ThreadGate* g = s_gate.exchange(nullptr))
                g->hold();
        });
        auto d = std::make_unique<FactoryResetDlg>(&model, QList<QUuid> {}, host);
        fwtest::DialogDriver drive(d.get());
        d->show();
        QCoreApplication::processEvents();
        ASSERT_TRUE(drive.click(QStringLiteral("reset_begin_usb_pushButton")));
        fwtest::moveClock(clock, FactoryResetDlg::s_stepMs);
        ASSERT_TRUE(searchEnded(*d));
        plugged = &unit;
        fwtest::moveClock(clock, FactoryResetDlg::s_searchMs);
        ASSERT_TRUE(searchEnded(*d));
        ASSERT_TRUE(fwtest::pumpUntil([&] { return gate.reached(); }, 60000));
        QPointer<FactoryResetThread> worker = d->worker();
        ASSERT_FALSE(worker.isNull());
        if (escape) {
            QTest::keyClick(d.get(), Qt::Key_Escape);
            EXPECT_FALSE(d->isVisible());
        }
        d.reset();
        EXPECT_FALSE(gate.timedOut()) << "the close waited for the held worker";
        ASSERT_FALSE(worker.isNull());
        gate.open();
        EXPECT_TRUE(fwtest::pumpUntil([&] { return worker.isNull(); }, 30000));
        plugged = nullptr;
    }
}

}  // namespace
