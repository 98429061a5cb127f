#include <gtest/gtest.h>

#include <QCheckBox>
#include <QElapsedTimer>
#include <QComboBox>
#include <QPointer>
#include <QPushButton>
#include <QTextBlock>
#include <QTest>
#include <QScopeGuard>
#include <QTextEdit>

#include <memory>

#include "adapterjoin.h"
#include "dialogdriver.h"
#include "fakegateway.h"
#include "fixtureunit.h"
#include "gwcommandthread.h"
#include "heldrecord.h"
#include "pingdialog.h"
#include "rvmodel.h"
#include "pmu_remote.h"
#include "sensor_remote.h"
#include "serviceadapter.h"
#include "threadgate.h"

using fwpeer::RadioCoprocessorPty;
using fwtest::airOf;

namespace {

constexpr quint16 kJoinFrame = 0x1F;

class PingTest : public fwtest::ServiceAdapterTest
{
protected:
    void SetUp() override
    {
        ServiceAdapterTest::SetUp();
        // The adapter's pauses after a join pass on its clock; a read's time-out stays the test's.
        gwClock.setStepPerPause(50);
        gwClock.setStepAnswerWaits(false);
        peer = &addBarePeer();
        for (const char* nwid : {"B07", "C02", "C07E"})
            peer->core().addNetwork(airOf(QString::fromLatin1(nwid), 0x0100));
    }
    PMU_Remote* fixture(quint32 sn, quint16 address, const char* nwid, bool silent = false)
    {
        if (silent) {
            fwpeer::EzspCoprocessor::RadioNode n;
            n.serialNumber = sn;
            n.shortAddress = address;
            n.silent = true;
            peer->core().addNode(n);
        } else {
            peer->core().addFixture(sn, address);
        }
        fixtures.push_back(std::make_unique<PMU_Remote>(sn, address));
        fixtures.back()->m_networkId = QString::fromLatin1(nwid);
        pmus << fixtures.back().get();
        return fixtures.back().get();
    }
    // The results pane's lines, each with "(red)" behind the red ones.
    static QStringList lines(fwtest::DialogDriver& drive)
    {
        QStringList out;
        auto* edit = drive.find<QTextEdit>(QStringLiteral("results_textEdit"));
        for (QTextBlock b = edit->document()->begin(); b.isValid(); b = b.next()) {
            if (b.text().isEmpty())
                continue;
            const bool red = b.begin() != b.end() && b.begin().fragment().charFormat().foreground().color() == Qt::red;
            out << b.text() + (red ? QStringLiteral(" (red)") : QString());
        }
        return out;
    }
    int readsOf(quint16 address) const
    {
        int n = 0;
        for (const auto& m : peer->core().airMessages())
            n += !m.broadcast && m.destination == address && m.payload.startsWith("G0002");
        return n;
    }
    bool finished(PingDialog& d, fwtest::DialogDriver& drive, int ms = 30000)
    {
        return fwtest::pumpUntil(
            [&] { return lines(drive).contains(QStringLiteral("Done")) && d.worker() && d.worker()->isFinished(); }, ms);
    }
    // Moves the adapter's clock until the read of the silent device at address has timed out.
    bool timeOutReadOf(quint16 address, fwtest::DialogDriver& drive, const QString& failedLine)
    {
        if (!fwtest::pumpUntil([&] { return readsOf(address) > 0; }, 20000))
            return false;
        return fwtest::moveClockUntil(gwClock, [&] { return lines(drive).contains(failedLine); }, 200, 20000);
    }

    // Pings once to the end, then again with the worker held once its join has succeeded.
    QPointer<GWCommandThread> pingHeldAfterItsJoin(PingDialog& d, fwtest::DialogDriver& drive, fwtest::ThreadGate& gate)
    {
        EXPECT_TRUE(drive.click(QStringLiteral("pingFixture_pushButton")));
        if (!finished(d, drive))
            return nullptr;
        QPointer<GWCommandThread> worker = d.worker();
        QObject::connect(worker, &GWCommandThread::sigCommandSucceeded, worker, [&gate](GWCommandListEntry*) {
            if (!gate.reached())
                gate.hold();
        }, Qt::DirectConnection);
        EXPECT_TRUE(drive.click(QStringLiteral("pingFixture_pushButton")));
        if (!fwtest::pumpUntil([&] { return gate.reached(); }, 20000))
            return nullptr;
        return worker;
    }

    RadioCoprocessorPty* peer = nullptr;
    std::vector<std::unique_ptr<PMU_Remote>> fixtures;
    QList<PMU*> pmus;
};

// Three fixtures on an encrypted network, the second silent: each gets its
// line, the failure in red, and the pass ends on "Done".
TEST_F(PingTest, ThreeFixturesTheSecondSilent)
{
    fixture(0x00C70001, 0x2001, "C07E");
    fixture(0x00C70002, 0x2002, "C07E", true);
    fixture(0x00C70003, 0x2003, "C07E");
    PingDialog d(pmus, {});
    fwtest::DialogDriver drive(&d);
    d.show();
    EXPECT_EQ(drive.text(QStringLiteral("lightSNtitle_label")), QStringLiteral("Serial Numbers:"));
    EXPECT_EQ(drive.text(QStringLiteral("lightSN_label")), QStringLiteral("00C70001, 00C70002, 00C70003"));
    EXPECT_FALSE(drive.find<QCheckBox>(QStringLiteral("netDefault_checkBox"))->isChecked());
    EXPECT_EQ(drive.find<QComboBox>(QStringLiteral("netGroup_comboBox"))->currentText(), QStringLiteral("C"));
    EXPECT_EQ(drive.find<QComboBox>(QStringLiteral("netFreq_comboBox"))->currentText(), QStringLiteral("07E"));

    EXPECT_TRUE(drive.click(QStringLiteral("pingFixture_pushButton")));
    EXPECT_EQ(drive.text(QStringLiteral("pingFixture_pushButton")), QStringLiteral("Stop"));
    EXPECT_FALSE(drive.isEnabled(QStringLiteral("anyNetwork_checkBox")));
    ASSERT_TRUE(timeOutReadOf(0x2002, drive, QStringLiteral("Fixture 00C70002 failed (red)")));
    EXPECT_EQ(drive.text(QStringLiteral("pingFixture_pushButton")), QStringLiteral("Ping"));
    ASSERT_TRUE(finished(d, drive));
    EXPECT_EQ(lines(drive), (QStringList{QStringLiteral("Joined C07E"), QStringLiteral("Fixture 00C70001 succeeded"),
                                         QStringLiteral("Fixture 00C70002 failed (red)"),
                                         QStringLiteral("Fixture 00C70003 succeeded"), QStringLiteral("Done")}));
    EXPECT_TRUE(drive.isEnabled(QStringLiteral("anyNetwork_checkBox")));
    drive.screenshot(QStringLiteral("pingdialog"));
}

// Fixtures of the map, the second of which left it while the dialog was open: the ping says so
// in red and reads only the others; the next ping again.
TEST_F(PingTest, AFixtureThatLeftTheMapIsSaidGoneAndNotRead)
{
    RVModel model;
    fixture(0x00C70001, 0x2001, "B07");
    fixture(0x00C70002, 0x2002, "B07");
    fixture(0x00C70003, 0x2003, "B07");
    model.m_pmus = pmus;
    const auto unmap = qScopeGuard([&] { model.m_pmus.clear(); });
    PingDialog d(&model, pmus, {});
    fwtest::DialogDriver drive(&d);
    d.show();
    model.m_pmus.removeAll(pmus[1]);
    const QString gone = heldRecordGoneText(QStringLiteral("fixture 00C70002")) + QStringLiteral(" (red)");
    const QStringList once = {gone, QStringLiteral("Joined B07"), QStringLiteral("Fixture 00C70001 succeeded"),
                              QStringLiteral("Fixture 00C70003 succeeded"), QStringLiteral("Done")};
    for (int ping = 1; ping <= 2; ++ping) {
        SCOPED_TRACE(ping);
        ASSERT_TRUE(drive.click(QStringLiteral("pingFixture_pushButton")));
        ASSERT_TRUE(finished(d, drive));
        EXPECT_EQ(lines(drive).mid(lines(drive).size() - once.size()), once);
        EXPECT_EQ(readsOf(0x2002), 0);
    }
}

// "Find on any network" with the chosen network failing: the next pass joins
// the first network heard and reads each fixture exactly once, after that join.
TEST_F(PingTest, AnyNetworkGoesOnToTheFirstScannedNetwork)
{
    fixture(0x00B70001, 0x2101, "A03");  // A03 is not on the air
    fixture(0x00B70002, 0x2102, "A03");
    prompts.answers = {QMessageBox::No};  // no coordination of A03
    PingDialog d(pmus, {});
    fwtest::DialogDriver drive(&d);
    d.show();
    EXPECT_TRUE(drive.setChecked(QStringLiteral("anyNetwork_checkBox"), true));
    EXPECT_TRUE(drive.click(QStringLiteral("pingFixture_pushButton")));
    ASSERT_TRUE(finished(d, drive));
    EXPECT_EQ(lines(drive),
              (QStringList{
                  QStringLiteral("ERROR: User opted NOT to coordinate network A03 with USB Wireless Adapter (red)"),
                  QStringLiteral("Unable to join A03 (red)"), QStringLiteral("Joined B07"),
                  QStringLiteral("Fixture 00B70001 succeeded"), QStringLiteral("Fixture 00B70002 succeeded"),
                  QStringLiteral("Done")}));
    ASSERT_EQ(prompts.asked.size(), 1);
    EXPECT_EQ(readsOf(0x2101), 1);
    EXPECT_EQ(readsOf(0x2102), 1);
}

// Stop during a read: "--> Stop" at once, the read in hand still reports, and
// no pass on the scanned networks follows.
TEST_F(PingTest, StopDuringAReadEndsTheSearch)
{
    fixture(0x00B70005, 0x2105, "B07", true);
    PingDialog d(pmus, {});
    fwtest::DialogDriver drive(&d);
    d.show();
    EXPECT_TRUE(drive.setChecked(QStringLiteral("anyNetwork_checkBox"), true));
    EXPECT_TRUE(drive.click(QStringLiteral("pingFixture_pushButton")));
    ASSERT_TRUE(fwtest::pumpUntil([&] { return readsOf(0x2105) > 0; }, 20000));
    EXPECT_TRUE(drive.click(QStringLiteral("pingFixture_pushButton")));
    EXPECT_EQ(lines(drive).last(), QStringLiteral("--> Stop"));
    EXPECT_EQ(drive.text(QStringLiteral("pingFixture_pushButton")), QStringLiteral("Ping"));
    ASSERT_TRUE(fwtest::moveClockUntil(
        gwClock, [&] { return lines(drive).contains(QStringLiteral("Fixture 00B70005 failed (red)")); }, 200, 20000));
    ASSERT_TRUE(finished(d, drive));
    EXPECT_EQ(lines(drive).last(), QStringLiteral("Done"));
    EXPECT_EQ(int(peer->core().frameIds().count(kJoinFrame)), 1);
}

// The adapter unplugged during a read: the entry fails with a message and the run ends.
TEST_F(PingTest, UnplugDuringAReadEndsTheRun)
{
    fixture(0x00B70006, 0x2106, "B07", true);
    fixture(0x00B70007, 0x2107, "B07");
    PingDialog d(pmus, {});
    fwtest::DialogDriver drive(&d);
    d.show();
    EXPECT_TRUE(drive.click(QStringLiteral("pingFixture_pushButton")));
    ASSERT_TRUE(fwtest::pumpUntil([&] { return readsOf(0x2106) > 0; }, 20000));
    peer->hangUp();
    ASSERT_TRUE(fwtest::moveClockUntil(gwClock, [&] { return d.worker()->isFinished(); }, 200, 20000));
    ASSERT_TRUE(finished(d, drive));
    const QStringList got = lines(drive);
    EXPECT_TRUE(got.contains(QStringLiteral("Fixture 00B70006 failed (red)"))) << got.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(got.contains(QStringLiteral("USB Wireless Adapter disconnected (red)")))
        << got.join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(got.contains(QStringLiteral("Fixture 00B70007 succeeded")));
    EXPECT_EQ(readsOf(0x2107), 0);
}

// A fixture of an Ethernet gateway is pinged through the adapter and keeps its gateway:
// once the adapter is unplugged, the fixture still answers through that gateway.
TEST_F(PingTest, APingedFixtureKeepsItsGateway)
{
    PMU_Remote* f = fixture(0x00B7000A, 0x210A, "B07");
    fwpeer::FakeGateway ethernet(Gateway::TypeTCPEmber, QStringLiteral("B07"));
    ethernet.addUnit(0x00B7000A);
    f->setGateway(&ethernet);
    const qint32 stateBefore = f->m_lastCommandState = 3;
    PingDialog d(pmus, {});
    fwtest::DialogDriver drive(&d);
    d.show();
    EXPECT_TRUE(drive.click(QStringLiteral("pingFixture_pushButton")));
    ASSERT_TRUE(finished(d, drive));
    EXPECT_EQ(lines(drive), (QStringList{QStringLiteral("Joined B07"), QStringLiteral("Fixture 00B7000A succeeded"),
                                         QStringLiteral("Done")}));
    EXPECT_EQ(readsOf(0x210A), 1);
    EXPECT_EQ(f->m_gateway, &ethernet);
    // The answer still counts for the record, as a read of its own would.
    EXPECT_NE(f->m_lastCommandState, stateBefore);
    EXPECT_TRUE(ethernet.commands().isEmpty());

    peer->hangUp();
    ASSERT_TRUE(waitUntilReleased());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QString serial;
    EXPECT_TRUE(f->getRegister(0x0002, serial).isSuccess());
    EXPECT_EQ(ethernet.commandTexts(0x00B7000A).size(), 1);
}

// Entries that reach the worker while its run is ending are not stranded:
// the end of the run starts it again for them.
TEST_F(PingTest, EntriesLeftAtTheEndOfARunAreRun)
{
    fixture(0x00B70008, 0x2108, "B07");
    PingDialog d(pmus, {});
    fwtest::DialogDriver drive(&d);
    d.show();
    EXPECT_TRUE(drive.click(QStringLiteral("pingFixture_pushButton")));
    ASSERT_TRUE(finished(d, drive));
    ASSERT_TRUE(d.worker()->wait(5000));

    GWCommandListEntry lateJoin;
    lateJoin.command = GWCommandListEntry::Join;
    lateJoin.value = QStringLiteral("B07");
    GWCommandListEntry late;
    late.command = GWCommandListEntry::Read;
    late.pmu = pmus.first();
    late.reg = 0x0002;
    d.worker()->append(&lateJoin);
    d.worker()->append(&late);
    d.slotGWCommandThreadFinished();  // as if the run had ended just after the append
    ASSERT_TRUE(fwtest::pumpUntil([&] { return readsOf(0x2108) == 2 && d.worker()->isFinished(); }, 20000));
    ASSERT_TRUE(fwtest::pumpUntil([&] { return int(lines(drive).count(QStringLiteral("Done"))) == 2; }));
    EXPECT_EQ(lines(drive).mid(3), (QStringList{QStringLiteral("Joined B07"), QStringLiteral("Fixture 00B70008 succeeded"),
                                                QStringLiteral("Done")}));
    EXPECT_FALSE(late.result.isEmpty());
    EXPECT_FALSE(d.worker()->hasCommands());
}

// Done during a read ends the worker at once; the dialog going frees the
// entries after it and lets the adapter leave the network.
TEST_F(PingTest, DoneDuringAReadEndsTheWorker)
{
    fixture(0x00B70009, 0x2109, "B07", true);
    auto d = std::make_unique<PingDialog>(pmus, QList<Sensor_Remote*>{});
    fwtest::DialogDriver drive(d.get());
    d->show();
    EXPECT_TRUE(drive.click(QStringLiteral("pingFixture_pushButton")));
    ASSERT_TRUE(fwtest::pumpUntil([&] { return readsOf(0x2109) > 0; }, 20000));
    EXPECT_TRUE(peer->core().onNetwork());
    QElapsedTimer took;
    took.start();
    EXPECT_TRUE(drive.click(QStringLiteral("done_pushButton")));
    EXPECT_EQ(d->result(), QDialog::Rejected);
    EXPECT_TRUE(d->worker()->isCancelled());
    d.reset();
    EXPECT_LT(took.elapsed(), 5000);
    // The coprocessor takes the leave on its own thread.
    EXPECT_TRUE(fwtest::pumpUntil([&] { return !peer->core().onNetwork(); }, 5000));
}

// A worker held on its thread past the stop bound, whatever its flag says: the dialog's end
// waits no longer than the bound, and the worker ends on its own later with its entries.
TEST_F(PingTest, AWorkerHeldPastTheBoundDoesNotHoldTheDialogsEnd)
{
    fixture(0x00B7000B, 0x210B, "B07");
    auto d = std::make_unique<PingDialog>(pmus, QList<Sensor_Remote*>{});
    fwtest::DialogDriver drive(d.get());
    d->show();
    fwtest::ThreadGate gate;
    const QPointer<GWCommandThread> worker = pingHeldAfterItsJoin(*d, drive, gate);
    ASSERT_FALSE(worker.isNull());
    d.reset();
    EXPECT_FALSE(gate.timedOut()) << "the dialog's end waited for the held worker";
    ASSERT_FALSE(worker.isNull());
    gate.open();
    EXPECT_TRUE(fwtest::pumpUntil([&] { return worker.isNull(); }, 20000));
    EXPECT_TRUE(fwtest::pumpUntil([&] { return !peer->core().onNetwork(); }, 5000));
}

// A ping handed off while it holds B07, and a dialog opened since that joined C02: the ping's
// leaves at its end and after it (the dialog's) take nothing from the later join.
TEST_F(PingTest, TheLeavesOfAPingHandedOffSpareALaterJoin)
{
    fixture(0x00B7000C, 0x210C, "B07");
    auto d = std::make_unique<PingDialog>(pmus, QList<Sensor_Remote*>{});
    fwtest::DialogDriver drive(d.get());
    d->show();
    fwtest::ThreadGate gate;
    const QPointer<GWCommandThread> worker = pingHeldAfterItsJoin(*d, drive, gate);
    ASSERT_FALSE(worker.isNull());
    d.reset();

    constexpr quint16 leaveFrame = 0x20;
    QWidget later;
    auto* join = new AdapterJoin(&later);
    ASSERT_TRUE(fwtest::prepareJoin(*join, later, QStringLiteral("C02")));
    const int leaves = int(peer->core().frameIds().count(leaveFrame));
    gate.open();
    ASSERT_TRUE(fwtest::pumpUntil([&] { return worker.isNull(); }, 20000));
    QCoreApplication::processEvents();
    EXPECT_EQ(int(peer->core().frameIds().count(leaveFrame)), leaves) << "a leave of the ping took the later join";
    EXPECT_TRUE(peer->core().onNetwork());
    EXPECT_TRUE(join->isJoined());
}

// A ping run ended (its worker left B07 at its end), then another holder joined C02: the Ping
// closed now sends no leave, and the other join stays.
TEST_F(PingTest, TheCloseAfterTheRunSparesAnotherHoldersJoin)
{
    fixture(0x00B7000D, 0x210D, "B07");
    auto d = std::make_unique<PingDialog>(pmus, QList<Sensor_Remote*>{});
    fwtest::DialogDriver drive(d.get());
    d->show();
    ASSERT_TRUE(drive.click(QStringLiteral("pingFixture_pushButton")));
    ASSERT_TRUE(finished(*d, drive));
    QWidget other;
    auto* join = new AdapterJoin(&other);
    ASSERT_TRUE(fwtest::prepareJoin(*join, other, QStringLiteral("C02")));
    constexpr quint16 leaveFrame = 0x20;
    const int leaves = int(peer->core().frameIds().count(leaveFrame));
    d.reset();
    ASSERT_TRUE(fwtest::pumpUntil([] { return KXWorker::handedOffAlive() == 0; }, 20000));
    QCoreApplication::processEvents();
    EXPECT_EQ(int(peer->core().frameIds().count(leaveFrame)), leaves) << "the Ping's close took the other's join";
    EXPECT_TRUE(peer->core().onNetwork());
    EXPECT_TRUE(join->isJoined());
}

// Opened without a device: the warning, then the chooser on A01, stepped by
// the buttons and the keys.
TEST(PingDialog, WithoutADeviceWarnsAndOpensOnA01)
{
    ScriptedPrompts prompts;
    PingDialog d({}, {});
    fwtest::DialogDriver drive(&d);
    ASSERT_EQ(prompts.asked.size(), 1);
    EXPECT_EQ(prompts.asked[0].title, QStringLiteral("ERROR"));
    EXPECT_EQ(prompts.asked[0].text, QStringLiteral("No PMU or Sensor selected"));
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Ping"));
    EXPECT_EQ(drive.text(QStringLiteral("lightSNtitle_label")), QStringLiteral("Serial Number:"));
    EXPECT_FALSE(drive.find<QCheckBox>(QStringLiteral("netDefault_checkBox"))->isChecked());
    EXPECT_FALSE(drive.find<QCheckBox>(QStringLiteral("anyNetwork_checkBox"))->isChecked());
    EXPECT_EQ(drive.text(QStringLiteral("pingFixture_pushButton")), QStringLiteral("Ping"));
    d.show();
    auto choice = [&] {
        return drive.find<QComboBox>(QStringLiteral("netGroup_comboBox"))->currentText()
               + drive.find<QComboBox>(QStringLiteral("netFreq_comboBox"))->currentText();
    };
    EXPECT_EQ(choice(), QStringLiteral("A01"));
    EXPECT_TRUE(drive.click(QStringLiteral("networkDown_toolButton")));
    EXPECT_EQ(choice(), QStringLiteral("H16"));
    QTest::keyClick(&d, Qt::Key_U);
    EXPECT_EQ(choice(), QStringLiteral("A01"));
    EXPECT_TRUE(drive.setChecked(QStringLiteral("netDefault_checkBox"), true));
    for (const char* name : {"snEntry_other_label", "netGroup_comboBox", "netFreq_comboBox", "networkUp_toolButton",
                             "networkDown_toolButton"})
        EXPECT_FALSE(drive.isEnabled(QString::fromLatin1(name))) << name;
}

// Opened on the factory default network for a sensor: "Joined" with its
// name, the sensor's line and "Done".
TEST_F(PingTest, SensorOnTheDefaultNetwork)
{
    quint16 fdnPan = 0;
    RVNetwork::shortPanIDFromGroupAndFreq(0, 7, false, &fdnPan);
    peer->core().addNetwork(airOf(RVNetwork::s_FactoryDefaultNwidStr, fdnPan));
    fwpeer::EzspCoprocessor::RadioNode n;
    n.serialNumber = 0x00D00001;
    n.shortAddress = 0x2201;
    n.kindMask = 1;
    n.unit = std::make_shared<fwpeer::FixtureUnit>(n.serialNumber);
    peer->core().addNode(n);
    Sensor_Remote sensor(0x00D00001, 0x2201);
    sensor.m_networkId = RVNetwork::s_FactoryDefaultNwidStr;
    PingDialog d({}, {&sensor});
    fwtest::DialogDriver drive(&d);
    d.show();
    EXPECT_TRUE(drive.find<QCheckBox>(QStringLiteral("netDefault_checkBox"))->isChecked());
    EXPECT_FALSE(drive.isEnabled(QStringLiteral("netGroup_comboBox")));
    EXPECT_TRUE(drive.click(QStringLiteral("pingFixture_pushButton")));
    ASSERT_TRUE(finished(d, drive));
    EXPECT_EQ(lines(drive), (QStringList{QStringLiteral("Joined Factory Default Network"),
                                         QStringLiteral("Sensor 00D00001 succeeded"), QStringLiteral("Done")}));
}

}  // namespace
