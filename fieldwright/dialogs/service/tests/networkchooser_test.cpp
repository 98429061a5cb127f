#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QThread>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <atomic>
#include <bit>
#include <memory>
#include <vector>

#include <sys/syscall.h>
#include <unistd.h>

#include "adapterjoin.h"
#include "adapterseams.h"
#include "bodyworker.h"
#include "dialogdriver.h"
#include "discoveryagent.h"
#include "embergateway.h"
#include "gateway_usb_ember.h"
#include "globalgateway.h"
#include "kxworker.h"
#include "logcapture.h"
#include "networkchooser.h"
#include "offsetclock.h"
#include "radiocoprocessorpty.h"
#include "rvnetwork.h"
#include "scriptedprompts.h"
#include "serialthread_ember.h"
#include "serviceadapter.h"
#include "threadgate.h"
#include "workerkit.h"

using fwpeer::RadioCoprocessorPty;

namespace {

constexpr quint16 kJoinFrame = 0x1F;
constexpr quint16 kLeaveFrame = 0x20;

// A service dialog reduced to the shared pieces: the chooser's form, an
// action button that prepares the join, and the keys U and D.
class ChooserDialog : public QDialog
{
public:
    explicit ChooserDialog(bool encrypted = false)
    {
        auto* layout = new QVBoxLayout(this);
        const NetworkChooser::Widgets w = NetworkChooser::buildForm(this);
        layout->addLayout(w.row);
        go = new QPushButton(QStringLiteral("Blink"), this);
        go->setObjectName(QStringLiteral("go_pushButton"));
        layout->addWidget(go);
        layout->addWidget(w.status_label);
        chooser = new NetworkChooser(w, this);
        chooser->createNetworkCombos(encrypted);
        join = new AdapterJoin(this);
        join->setStatusLabel(w.status_label);
        connect(go, &QPushButton::pressed, this, [this] {
            if (!join->prepareThen(chooser->targetNwid(), [this](bool ready) { prepared << ready; }))
                prepared << false;
        });
        setWindowTitle(QStringLiteral("Network chooser"));
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        chooser->handleKey(event);
        QDialog::keyPressEvent(event);
    }
    QString choice() const
    {
        return chooser->widgets().netGroup_comboBox->currentText() + chooser->widgets().netFreq_comboBox->currentText();
    }

    NetworkChooser* chooser = nullptr;
    AdapterJoin* join = nullptr;
    QPushButton* go = nullptr;
    QList<bool> prepared;
};

// Presses the action button as a user does, and waits for the join it starts to end.
bool pressGo(fwtest::DialogDriver& drive)
{
    auto* d = static_cast<ChooserDialog*>(drive.find<QPushButton>(QStringLiteral("go_pushButton"))->window());
    const qsizetype before = d->prepared.size();
    return drive.click(QStringLiteral("go_pushButton"))
           && fwtest::pumpUntil([d, before] { return d->prepared.size() > before; }, 30000);
}

quint64 panidOf(const QString& nwid)
{
    return RVNetwork::panidFromNwid(nwid);
}

using fwtest::airOf;

int framesOf(const RadioCoprocessorPty& peer, quint16 id)
{
    return int(peer.core().frameIds().count(id));
}

TEST(NetworkChooser, StepsAndPreselects)
{
    ChooserDialog d;
    fwtest::DialogDriver drive(&d);
    NetworkChooser& c = *d.chooser;
    EXPECT_EQ(drive.text(QStringLiteral("netDefault_checkBox")), QStringLiteral("Default Network"));
    EXPECT_FALSE(drive.find<QCheckBox>(QStringLiteral("netDefault_checkBox"))->isChecked());
    EXPECT_EQ(d.choice(), QStringLiteral("A01"));  // opened without a fixture
    EXPECT_EQ(drive.find<QComboBox>(QStringLiteral("netGroup_comboBox"))->count(), 8);
    EXPECT_EQ(drive.find<QComboBox>(QStringLiteral("netFreq_comboBox"))->count(), 16);

    const QList<std::tuple<const char*, Qt::Key, const char*>> steps = {
        {"H16", Qt::Key_U, "A01"}, {"A01", Qt::Key_D, "H16"}, {"B16", Qt::Key_U, "C01"},
        {"C01", Qt::Key_D, "B16"}, {"C05", Qt::Key_U, "C06"},
    };
    for (const auto& [from, key, to] : steps) {
        c.setupNetworkCombos(QString::fromLatin1(from));
        QTest::keyClick(&d, key);
        EXPECT_EQ(d.choice(), QString::fromLatin1(to)) << from;
    }
    c.setupNetworkCombos(QStringLiteral("H16"));
    EXPECT_TRUE(drive.click(QStringLiteral("networkUp_toolButton")));
    EXPECT_EQ(d.choice(), QStringLiteral("A01"));
    EXPECT_TRUE(drive.click(QStringLiteral("networkDown_toolButton")));
    EXPECT_EQ(d.choice(), QStringLiteral("H16"));

    // The factory default network checks the box and disables the rest; the
    // keys still step the lists while the target stays the default.
    c.setupNetworkCombos(RVNetwork::s_FactoryDefaultNwidStr);
    EXPECT_TRUE(drive.find<QCheckBox>(QStringLiteral("netDefault_checkBox"))->isChecked());
    for (const char* name : {"snEntry_other_label", "netGroup_comboBox", "netFreq_comboBox", "networkUp_toolButton",
                             "networkDown_toolButton"})
        EXPECT_FALSE(drive.isEnabled(QString::fromLatin1(name))) << name;
    QTest::keyClick(&d, Qt::Key_U);
    EXPECT_EQ(d.choice(), QStringLiteral("A01"));
    EXPECT_EQ(c.targetNwid(), RVNetwork::s_FactoryDefaultNwidStr);

    c.setupNetworkCombos(QStringLiteral("Z03"));  // group Z is not offered
    EXPECT_EQ(drive.find<QComboBox>(QStringLiteral("netGroup_comboBox"))->currentIndex(), -1);
    EXPECT_FALSE(drive.find<QCheckBox>(QStringLiteral("netDefault_checkBox"))->isChecked());
    EXPECT_TRUE(drive.isEnabled(QStringLiteral("netGroup_comboBox")));
    c.setupNetworkCombos(QStringLiteral("nonsense"));
    EXPECT_EQ(drive.find<QComboBox>(QStringLiteral("netFreq_comboBox"))->currentText(), QStringLiteral("03"));

    ChooserDialog enc(true);
    enc.chooser->setupNetworkCombos(QStringLiteral("C05"));
    EXPECT_EQ(enc.choice(), QStringLiteral("C05E"));
    EXPECT_EQ(enc.chooser->targetNwid(), QStringLiteral("C05E"));
}

// The terminal's form: "FDN" before the letters stands for the factory
// default network and disables the frequency list.
TEST(NetworkChooser, FdnGroupEntryNamesTheFactoryDefault)
{
    QDialog d;
    NetworkChooser::Options options;
    options.defaultCheckBox = false;
    options.stepButtons = false;
    options.fdnGroup = true;
    const NetworkChooser::Widgets w = NetworkChooser::buildForm(&d, options);
    (new QVBoxLayout(&d))->addLayout(w.row);
    NetworkChooser c(w, options);
    c.createNetworkCombos(true);
    QComboBox* groups = c.widgets().netGroup_comboBox;
    ASSERT_EQ(groups->count(), 9);
    EXPECT_EQ(groups->itemText(0), QStringLiteral("FDN"));
    EXPECT_EQ(c.widgets().netDefault_checkBox, nullptr);
    EXPECT_EQ(c.targetNwid(), QStringLiteral("A01E"));
    c.setupNetworkCombos(RVNetwork::s_FactoryDefaultNwidStr);
    EXPECT_EQ(groups->currentIndex(), 0);
    EXPECT_FALSE(c.widgets().netFreq_comboBox->isEnabled());
    EXPECT_EQ(c.targetNwid(), RVNetwork::s_FactoryDefaultNwidStr);
    c.setupNetworkCombos(QStringLiteral("C05E"));
    EXPECT_EQ(c.targetNwid(), QStringLiteral("C05E"));
    EXPECT_TRUE(c.widgets().netFreq_comboBox->isEnabled());
}

// The shared adapter with the networks B07 and C02 on the air.
class AdapterJoinTest : public fwtest::ServiceAdapterTest
{
protected:
    void SetUp() override
    {
        ServiceAdapterTest::SetUp();
        gwClock.paceAtOnce();  // the joins run on workers
    }
    RadioCoprocessorPty& addPeer()
    {
        RadioCoprocessorPty& p = addBarePeer();
        for (const char* nwid : {"B07", "C02"})
            p.core().addNetwork(airOf(QString::fromLatin1(nwid), 0x0100));
        return p;
    }
    // Another run's join of nwid, or its leave, from a worker as a run's.
    KXResult otherJoins(const QString& nwid)
    {
        KXResult result = KXResult::Failure;
        EXPECT_TRUE(fwtest::offWindow([&] {
            result = gg->joinNetwork(panidOf(nwid), RVNetwork::chmaskFromNwid(nwid), false, false, false, 0, false);
        }));
        return result;
    }
    KXResult otherLeaves()
    {
        KXResult result = KXResult::Failure;
        EXPECT_TRUE(fwtest::offWindow([&] { result = gg->holdGateway()->leaveNetwork(); }));
        return result;
    }
};

// Two presses for one network join once; another network leaves first; the
// dialog going lets the adapter leave and keeps it for the next one.
TEST_F(AdapterJoinTest, ReusesTheJoinAndLeavesBeforeAnother)
{
    RadioCoprocessorPty& peer = addPeer();
    {
        ChooserDialog d;
        fwtest::DialogDriver drive(&d);
        d.chooser->setupNetworkCombos(QStringLiteral("B07"));
        d.show();
        EXPECT_TRUE(pressGo(drive));
        EXPECT_TRUE(pressGo(drive));
        EXPECT_EQ(d.prepared, (QList<bool>{true, true}));
        EXPECT_EQ(framesOf(peer, kJoinFrame), 1);
        EXPECT_EQ(framesOf(peer, kLeaveFrame), 0);
        EXPECT_EQ(d.join->joinedNwid(), QStringLiteral("B07"));
        EXPECT_EQ(drive.text(QStringLiteral("status_label")), QStringLiteral("Connecting to network..."));
        EXPECT_EQ(log.matchingUnquoted(QStringLiteral("Joining network %1").arg(panidOf(QStringLiteral("B07")), 16, 16,
                                                                               QLatin1Char('0')))
                      .size(),
                  1);

        const int joinsBefore = framesOf(peer, kJoinFrame);
        QTest::keyClick(&d, Qt::Key_D);  // B07 to B06, not on the air
        d.chooser->setupNetworkCombos(QStringLiteral("C02"));
        EXPECT_TRUE(pressGo(drive));
        const QList<quint16> ids = peer.core().frameIds();
        const int leave = int(ids.lastIndexOf(kLeaveFrame));
        ASSERT_GE(leave, 0);
        EXPECT_EQ(int(ids.mid(leave).count(kJoinFrame)), 1);  // leave, then the one join
        EXPECT_EQ(framesOf(peer, kJoinFrame), joinsBefore + 1);
        EXPECT_EQ(log.matchingUnquoted(QStringLiteral("Leaving B07 to join C02")).size(), 1);
        EXPECT_TRUE(peer.core().onNetwork());
        drive.screenshot(QStringLiteral("networkchooser"));
    }
    EXPECT_TRUE(fwtest::pumpUntil([&] { return !peer.core().onNetwork(); }, 10000));
    EXPECT_NE(gg->holdGateway(), nullptr);
}

// A join that fails shows red and the action does not follow; the next press tries again.
TEST_F(AdapterJoinTest, FailedJoinReportsAndRetries)
{
    RadioCoprocessorPty& peer = addPeer();
    peer.core().setNodeId(0xB012);  // every router join lands on a B address
    ChooserDialog d;
    fwtest::DialogDriver drive(&d);
    d.chooser->setupNetworkCombos(QStringLiteral("B07"));
    prompts.answers = {QMessageBox::No, QMessageBox::No};  // no coordination
    d.show();
    EXPECT_TRUE(pressGo(drive));
    EXPECT_EQ(d.prepared, QList<bool>{false});
    EXPECT_EQ(drive.text(QStringLiteral("status_label")), QStringLiteral("Failed to join network B07"));
    EXPECT_EQ(drive.find(QStringLiteral("status_label"))->palette().color(QPalette::Active, QPalette::WindowText), QColor(Qt::red));
    ASSERT_EQ(prompts.asked.size(), 1);
    EXPECT_EQ(prompts.asked[0].title, QStringLiteral("Allow Wireless Coordination"));
    EXPECT_TRUE(pressGo(drive));
    EXPECT_EQ(prompts.asked.size(), 2);  // tried again
    EXPECT_FALSE(d.join->isJoined());
}

// The adapter itself silent: its join rounds time out, nothing asks to coordinate (the fixtures
// are not to blame), and the status names the adapter in red.
TEST_F(AdapterJoinTest, ASilentAdapterIsNamedAndNoCoordinationIsAsked)
{
    RadioCoprocessorPty& peer = addPeer();
    ChooserDialog d;
    fwtest::DialogDriver drive(&d);
    d.chooser->setupNetworkCombos(QStringLiteral("B07"));
    ASSERT_NE(gg->getGateway(nullptr, false), nullptr);
    gwClock.setStepAnswerWaits(true);  // its time-outs pass on the clock
    peer.setPaused(true);
    prompts.answers = {QMessageBox::Yes};
    d.show();
    EXPECT_TRUE(pressGo(drive));
    EXPECT_EQ(d.prepared, QList<bool>{false});
    EXPECT_TRUE(prompts.asked.isEmpty()) << qPrintable(prompts.titles().join(", "));
    EXPECT_EQ(drive.text(QStringLiteral("status_label")), QStringLiteral("USB Wireless Adapter did not answer"));
    EXPECT_EQ(drive.find(QStringLiteral("status_label"))->palette().color(QPalette::Active, QPalette::WindowText),
              QColor(Qt::red));
    EXPECT_TRUE(log.matching(QStringLiteral("as coordinator")).isEmpty());
    peer.setPaused(false);
}

// A worker in a device exchange that never returns until the gate opens.
class HeldWorker : public KXWorker
{
public:
    explicit HeldWorker(fwtest::ThreadGate& gate) : m_gate(gate) {}

protected:
    void run() override { m_gate.hold(); }

private:
    fwtest::ThreadGate& m_gate;
};

// A worker handed off as the dialog goes still talks through the adapter: the adapter stays on
// its network until that worker has gone, then leaves.
TEST_F(AdapterJoinTest, LeavesOnlyOnceTheWorkerHandedOffHasGone)
{
    RadioCoprocessorPty& peer = addPeer();
    fwtest::ThreadGate gate;
    QPointer<HeldWorker> worker;
    {
        ChooserDialog d;
        fwtest::DialogDriver drive(&d);
        d.chooser->setupNetworkCombos(QStringLiteral("B07"));
        d.show();
        ASSERT_TRUE(pressGo(drive));
        ASSERT_TRUE(peer.core().onNetwork());
        worker = new HeldWorker(gate);
        worker->start();
        ASSERT_TRUE(fwtest::pumpUntil([&] { return gate.reached(); }));
        d.join->leaveAfter(worker);
        KXWorker::stopAndDelete(worker, 0);
    }
    QCoreApplication::processEvents();
    EXPECT_TRUE(peer.core().onNetwork());
    EXPECT_EQ(framesOf(peer, kLeaveFrame), 0);
    gate.open();
    EXPECT_TRUE(fwtest::pumpUntil([&] { return worker.isNull() && !peer.core().onNetwork(); }, 10000));
    EXPECT_EQ(framesOf(peer, kLeaveFrame), 1);
}

// The extended PAN id of the network the peer formed or joined last.
quint64 joinedPanid(const RadioCoprocessorPty& peer)
{
    const QByteArray p = peer.core().lastNetworkParameters();
    quint64 xp = 0;
    for (int i = 7; i >= 0 && p.size() >= 8; --i)
        xp = (xp << 8) | quint8(p.at(i));
    return xp;
}

// A second dialog joined C02; then the adapter is moved by others: the leave an earlier dialog
// deferred past its worker comes (it leaves nothing of the later join), or another run leaves or
// joins elsewhere (the second dialog's next press joins again). Either way the press goes out on
// an adapter on C02.
TEST_F(AdapterJoinTest, ThePressAfterAnotherRunMovedTheAdapterGoesOutOnItsNetwork)
{
    struct Case
    {
        const char* what;
        bool deferredLeave;  // an earlier dialog's leave after its worker
        const char* other;   // another run leaves (empty) or joins this network, or none
        bool joinsAgain;
    };
    const Case cases[] = {
        {"an earlier dialog's leave after its worker", true, nullptr, false},
        {"another run's leave", false, "", true},
        {"another run's join elsewhere", false, "B07", true},
    };
    RadioCoprocessorPty& peer = addPeer();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fwtest::ThreadGate gate;
        QPointer<HeldWorker> worker;
        if (c.deferredLeave) {
            ChooserDialog first;
            fwtest::DialogDriver drive(&first);
            first.chooser->setupNetworkCombos(QStringLiteral("B07"));
            first.show();
            ASSERT_TRUE(pressGo(drive));
            worker = new HeldWorker(gate);
            worker->start();
            ASSERT_TRUE(fwtest::pumpUntil([&] { return gate.reached(); }));
            first.join->leaveAfter(worker);
            KXWorker::stopAndDelete(worker, 0);
        }
        ChooserDialog second;
        fwtest::DialogDriver drive(&second);
        second.chooser->setupNetworkCombos(QStringLiteral("C02"));
        second.show();
        ASSERT_TRUE(pressGo(drive));
        ASSERT_TRUE(peer.core().onNetwork());
        const int joins = framesOf(peer, kJoinFrame);
        const int leaves = framesOf(peer, kLeaveFrame);

        if (c.deferredLeave) {
            gate.open();
            ASSERT_TRUE(fwtest::pumpUntil([&] { return worker.isNull(); }, 10000));
            QCoreApplication::processEvents();
            EXPECT_EQ(framesOf(peer, kLeaveFrame), leaves) << "the earlier dialog's leave took the later join";
        } else if (QString::fromLatin1(c.other).isEmpty()) {
            ASSERT_EQ(otherLeaves(), KXResult::Success);
        } else {
            ASSERT_EQ(otherJoins(QString::fromLatin1(c.other)), KXResult::Success);
        }
        EXPECT_EQ(second.join->isJoined(), !c.joinsAgain);

        ASSERT_TRUE(pressGo(drive));
        EXPECT_EQ(second.prepared, (QList<bool> {true, true}));
        EXPECT_TRUE(peer.core().onNetwork());
        EXPECT_EQ(joinedPanid(peer), panidOf(QStringLiteral("C02")));
        EXPECT_EQ(second.join->joinedNwid(), QStringLiteral("C02"));
        if (!c.joinsAgain) {
            EXPECT_EQ(framesOf(peer, kJoinFrame), joins) << "the join was kept";
        }
    }
}

// A dialog's close leaves only the network of its own join, and only while nothing moved the
// adapter since: another holder's later join (or a join with none of the dialog's before it)
// stays, and the close sends no leave.
TEST_F(AdapterJoinTest, TheCloseLeavesOnlyItsOwnJoinUnmovedSince)
{
    struct Case
    {
        const char* what;
        bool joins;       // the dialog's own join of B07 (else it only takes the adapter)
        bool otherJoins;  // then another holder joins C02
        bool leaves;
    };
    const Case cases[] = {
        {"its own join, nothing moved since", true, false, true},
        {"its own join, then another holder joined", true, true, false},
        {"no join of its own, another holder joined", false, true, false},
    };
    RadioCoprocessorPty& peer = addPeer();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int leaves = 0;
        {
            ChooserDialog d;
            fwtest::DialogDriver drive(&d);
            d.chooser->setupNetworkCombos(QStringLiteral("B07"));
            d.show();
            if (c.joins)
                ASSERT_TRUE(pressGo(drive));
            else
                ASSERT_NE(d.join->takeAdapter(), nullptr);
            if (c.otherJoins) {
                ASSERT_EQ(otherJoins(QStringLiteral("C02")), KXResult::Success);
            }
            ASSERT_TRUE(peer.core().onNetwork());
            leaves = framesOf(peer, kLeaveFrame);
        }
        ASSERT_TRUE(fwtest::pumpUntil([] { return KXWorker::handedOffAlive() == 0; }, 20000));
        QCoreApplication::processEvents();
        EXPECT_EQ(framesOf(peer, kLeaveFrame), leaves + (c.leaves ? 1 : 0));
        EXPECT_EQ(peer.core().onNetwork(), !c.leaves);
        if (!c.leaves) {
            EXPECT_EQ(joinedPanid(peer), panidOf(QStringLiteral("C02"))) << "the other holder's join was taken";
            ASSERT_EQ(otherLeaves(), KXResult::Success);
        }
    }
}

// A run's mark is its own join's move: a join another thread makes after it, before the run
// marks, is never taken as the run's, and the run's leave leaves that join alone.
TEST_F(AdapterJoinTest, AJoinAfterARunsOwnIsNotMarkedAsTheRuns)
{
    RadioCoprocessorPty& peer = addPeer();
    ASSERT_NE(gg->getGateway(nullptr, false), nullptr);
    const std::shared_ptr<EmberGateway> adapter = gg->holdGateway();
    auto mark = std::make_shared<AdapterMark>();
    fwtest::ThreadGate between;
    std::atomic<int> joined {-1};
    // The run joins B07 on a thread of its own, then stands until the other join is made.
    std::unique_ptr<QThread> run(QThread::create([&] {
        const QString nwid = QStringLiteral("B07");
        const quint64 before = AdapterMark::movesHere();
        joined = gg->joinNetwork(panidOf(nwid), RVNetwork::chmaskFromNwid(nwid), false, false, false, 0, false)
                     == KXResult::Success;
        between.hold();
        mark->setOwn(adapter, before);
    }));
    run->start();
    ASSERT_TRUE(fwtest::pumpUntil([&] { return between.reached(); }, 20000));
    ASSERT_EQ(joined.load(), 1);
    const QString other = QStringLiteral("C02");
    ASSERT_EQ(otherJoins(other), KXResult::Success);
    between.open();
    ASSERT_TRUE(run->wait(20000));
    EXPECT_FALSE(mark->isUnmoved(adapter));
    const int leaves = framesOf(peer, kLeaveFrame);
    bool left = true;
    ASSERT_TRUE(fwtest::offWindow([&] { left = mark->leave(adapter); }));
    EXPECT_FALSE(left);
    EXPECT_EQ(framesOf(peer, kLeaveFrame), leaves);
    EXPECT_EQ(joinedPanid(peer), panidOf(other));
}

// Whether the thread sleeps in a lock wait (a futex call), from /proc.
bool waitsOnALock(pid_t tid)
{
    QFile stat(QStringLiteral("/proc/self/task/%1/stat").arg(tid));
    QFile call(QStringLiteral("/proc/self/task/%1/syscall").arg(tid));
    if (!stat.open(QIODevice::ReadOnly) || !call.open(QIODevice::ReadOnly))
        return false;
    const QByteArray s = stat.readAll();
    const qsizetype end = s.lastIndexOf(')');
    return end > 0 && s.mid(end + 2, 1) == "S" && call.readAll().startsWith(QByteArray::number(SYS_futex) + ' ');
}

// A run's leave checks the mark and leaves in one step of the adapter's: a join another
// thread makes while the leave waits for the adapter's moves is never taken by that leave.
TEST_F(AdapterJoinTest, ARunsLeaveSparesAJoinMadeWhileItWaits)
{
    RadioCoprocessorPty& peer = addPeer();
    ASSERT_NE(gg->getGateway(nullptr, false), nullptr);
    const std::shared_ptr<EmberGateway> adapter = gg->holdGateway();
    auto mark = std::make_shared<AdapterMark>();
    const QString own = QStringLiteral("B07");
    ASSERT_TRUE(fwtest::offWindow([&] {
        const quint64 before = AdapterMark::movesHere();
        if (gg->joinNetwork(panidOf(own), RVNetwork::chmaskFromNwid(own), false, false, false, 0, false)
            == KXResult::Success)
            mark->setOwn(adapter, before);
    }));
    ASSERT_TRUE(mark->isUnmoved(adapter));
    std::atomic<pid_t> tid {0};
    std::atomic<int> left {-1};
    std::unique_ptr<QThread> run;
    bool waiting = false;
    KXResult joined = KXResult::Failure;
    int leaves = 0;
    // Another run holds the adapter's moves; the run's leave begins and waits for them, and that
    // other run joins meanwhile.
    ASSERT_TRUE(fwtest::offWindow([&] {
        adapter->m_moveLock.lock();
        run.reset(QThread::create([&] {
            tid = gettid();
            left = mark->leave(adapter);
        }));
        run->start();
        waiting = fwtest::pumpUntil([&] { return tid.load() != 0 && waitsOnALock(tid.load()); }, 20000);
        const QString other = QStringLiteral("C02");
        joined = gg->joinNetwork(panidOf(other), RVNetwork::chmaskFromNwid(other), false, false, false, 0, false);
        leaves = framesOf(peer, kLeaveFrame);
        adapter->m_moveLock.unlock();
    }));
    ASSERT_TRUE(run->wait(20000));
    ASSERT_TRUE(waiting) << "the leave never waited for the adapter";
    ASSERT_EQ(joined, KXResult::Success);
    EXPECT_EQ(left.load(), 0);
    EXPECT_EQ(framesOf(peer, kLeaveFrame), leaves) << "the run's leave took the join made while it waited";
    EXPECT_TRUE(peer.core().onNetwork());
    EXPECT_EQ(joinedPanid(peer), panidOf(QStringLiteral("C02")));
}

// Unplugged: the dialog forgets the adapter; the next press prompts for one
// and joins the new one afresh.
TEST_F(AdapterJoinTest, UnplugThenPressPromptsAndJoinsAfresh)
{
    RadioCoprocessorPty& first = addPeer();
    ChooserDialog d;
    fwtest::DialogDriver drive(&d);
    d.chooser->setupNetworkCombos(QStringLiteral("B07"));
    d.show();
    EXPECT_TRUE(pressGo(drive));
    ASSERT_TRUE(d.join->isJoined());
    QPointer<EmberGateway> old(d.join->adapter());

    first.hangUp();
    ASSERT_TRUE(waitUntilReleased());
    // Told after the holder, from the reader thread.
    EXPECT_TRUE(fwtest::pumpUntil([&] { return d.join->adapter() == nullptr; }, 20000));
    EXPECT_FALSE(d.join->isJoined());
    EXPECT_TRUE(d.join->joinedNwid().isEmpty());
    // The unplugged adapter's leave runs on a worker handed off; the adapter goes after it.
    EXPECT_TRUE(fwtest::pumpUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return old.isNull();
    }, 20000));

    bool prompted = false;
    RadioCoprocessorPty* second = nullptr;
    const auto plugging = fwtest::whenAdapterPrompts([&](EmberDialog*) {
        prompted = true;
        second = &addPeer();
    });
    EXPECT_TRUE(pressGo(drive));
    EXPECT_TRUE(prompted);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(d.prepared, (QList<bool>{true, true}));
    EXPECT_EQ(framesOf(*second, kJoinFrame), 1);
    EXPECT_EQ(framesOf(*second, kLeaveFrame), 0);
    EXPECT_EQ(d.join->adapter(), gg->holdGateway().get());
}

// An adapter released while no unplug handler ran yet is never used again:
// the dialog holds the old one safely and takes the open one at the press.
TEST_F(AdapterJoinTest, ReleasedAdapterIsTakenAfreshAtThePress)
{
    RadioCoprocessorPty& peer = addPeer();
    ChooserDialog d;
    fwtest::DialogDriver drive(&d);
    d.chooser->setupNetworkCombos(QStringLiteral("B07"));
    d.show();
    EXPECT_TRUE(pressGo(drive));
    std::shared_ptr<EmberGateway> kept = d.join->heldAdapter();
    ASSERT_NE(kept, nullptr);

    gg->deleteGateway();  // released without a signal to the dialog
    EXPECT_EQ(gg->holdGateway(), nullptr);
    kept.reset();
    // The last holder let the joined adapter go here: its leave, handed off, ends before the
    // press's search opens the port again.
    ASSERT_TRUE(fwtest::pumpUntil([] { return KXWorker::handedOffAlive() == 0; }, 20000));
    EXPECT_TRUE(pressGo(drive));
    ASSERT_NE(gg->holdGateway(), nullptr);
    EXPECT_EQ(d.join->adapter(), gg->holdGateway().get());
    EXPECT_EQ(framesOf(peer, kJoinFrame), 2);  // the new one is not on a network yet
}

}  // namespace
