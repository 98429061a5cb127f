#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QSlider>
#include <QStatusBar>
#include <QTabWidget>

#include <bit>
#include <functional>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include "bifurcationdialog.h"
#include "demowindow.h"
#include "kxworker.h"
#include "dialogdriver.h"
#include "discoveryagent.h"
#include "embergateway.h"
#include "ezsptypes.h"
#include "gateway_usb_ember.h"
#include "logcapture.h"
#include "offsetclock.h"
#include "radiocoprocessorpty.h"
#include "recordingdesktop.h"
#include "rvnetwork.h"
#include "scriptedprompts.h"
#include "serialthread_ember.h"
#include "workerkit.h"

using fwpeer::RadioCoprocessorPty;

namespace {

constexpr quint16 kStartScanFrame = 0x1A;
constexpr quint16 kFormFrame = 0x1E;
constexpr quint16 kJoinFrame = 0x1F;
constexpr quint16 kLeaveFrame = 0x20;

const QString kDiscovering = QStringLiteral("Discovering wireless adapters...");

// Answers the bifurcated-network dialog with a row (or Cancel) and keeps its rows.
class DemoPrompts : public ScriptedPrompts
{
public:
    int runBifurcation(BifurcationDialog* dialog) override
    {
        ++bifurcationShown;
        rows.clear();
        for (int i = 0; i < dialog->ui->listWidget->count(); ++i)
            rows << dialog->ui->listWidget->item(i)->text();
        if (!hold(dialog, QStringLiteral("Bifurcation")) || pickRow < 0)
            return QDialog::Rejected;
        dialog->ui->listWidget->setCurrentRow(pickRow);
        return QDialog::Accepted;
    }
    int bifurcationShown = 0;
    int pickRow = -1;
    QStringList rows;
};

// The peer hears the network on the channel of its mask.
fwpeer::EzspCoprocessor::AirNetwork airOf(const QString& nwid, quint16 shortPan)
{
    return {RVNetwork::panidFromNwid(nwid), shortPan, quint8(std::countr_zero(RVNetwork::chmaskFromNwid(nwid))), -50};
}

int framesOf(const RadioCoprocessorPty& peer, quint16 id)
{
    return int(peer.core().frameIds().count(id));
}

// What the presenter picks in "Join Network"; an empty group is the factory default.
struct JoinChoice
{
    QString group;
    QString freq;
    bool tabletop = true;
    bool accept = true;
};

// The demonstration window over simulated adapters on pseudo-terminals: the
// port listing shows the open ones, the window's timers run on a test clock.
class DemoWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QSettings().clear();
        gwClock.setFastPause(true);
        // The adapter's pace runs on at once on the workers too; its answers come in real time.
        gwClock.paceAtOnce();
        DiscoveryAgent::setPortLister([this] {
            QList<DiscoveryAgent::UsbPort> ports;
            for (const auto& p : peers)
                if (p->isOpen() && QFile::exists(p->slavePath()))
                    ports.append({p->slavePath(), p->slavePath(), QStringLiteral("adapter"), true, 0x1A86, true, 0x7523});
            return ports;
        });
        DiscoveryAgent::setUsbGatewaySetup([this](Gateway_USB_Ember* g) {
            g->setClock(&gwClock);
            g->serialThread()->setClock(&gwClock);
        });
        window = std::make_unique<DemoWindow>();
        drive = std::make_unique<fwtest::DialogDriver>(window.get());
    }
    void TearDown() override
    {
        if (HasFailure())
            for (const QString& line : log.lines())
                std::printf("log| %s\n", qPrintable(line));
        drive.reset();
        window.reset();
        // A join or leave let go with the window ends before the peers and clocks go.
        KXWorker::finishHandedOff();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        DiscoveryAgent::setPortLister({});
        DiscoveryAgent::setUsbGatewaySetup({});
        QSettings().clear();
    }
    RadioCoprocessorPty& addPeer()
    {
        peers.push_back(std::make_unique<RadioCoprocessorPty>());
        return *peers.back();
    }
    // Shows the window with one adapter plugged in: it is taken at once.
    RadioCoprocessorPty& showWithAdapter()
    {
        RadioCoprocessorPty& peer = addPeer();
        window->show();
        EXPECT_TRUE(searched());
        EXPECT_EQ(window->state(), DemoWindow::GATEWAY_CONNECTED);
        return peer;
    }
    // Clicks "Join..." and answers the join dialog with the choice.
    void join(const JoinChoice& choice)
    {
        fwtest::whenModalShows([choice](QWidget* modal) {
            fwtest::DialogDriver d(modal);
            if (choice.group.isEmpty()) {
                d.click(QStringLiteral("m_factoryDefaultRadioButton"));
            } else {
                d.click(QStringLiteral("m_specificNetworkRadioButton"));
                d.choose(QStringLiteral("m_networkGroupComboBox"), choice.group);
                d.choose(QStringLiteral("m_networkFreqComboBox"), choice.freq);
            }
            d.setChecked(QStringLiteral("m_tabletopCheckBox"), choice.tabletop);
            auto* box = d.find<QDialogButtonBox>(QStringLiteral("buttonBox"));
            box->button(choice.accept ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)->click();
        });
        ASSERT_TRUE(drive->click(QStringLiteral("m_joinButton")));
        ASSERT_TRUE(settled());
    }
    // The search of the ports at work has ended, the window continued at its end.
    bool searched()
    {
        return fwtest::pumpUntil([this] { return !window->isSearching(); }, 20000);
    }
    // A pass of the discovery loop due after ms on the window's clock, to its end.
    void passAfter(qint64 ms)
    {
        fwtest::moveClock(clock, ms);
        EXPECT_TRUE(searched());
    }
    // The join or leave at work has ended, the window continued at its end.
    bool settled()
    {
        return fwtest::pumpUntil([this] { return !window->isMoving(); }, 20000);
    }
    QString label() const { return drive->text(QStringLiteral("m_networkStatusLabel")); }
    QString status() const { return drive->find<QStatusBar>(QStringLiteral("m_statusBar"))->currentMessage(); }
    int discoveringPasses() const { return int(log.matchingUnquoted(kDiscovering).size()); }

    fwtest::LogCapture log {1000};
    fwtest::OffsetClock clock;
    fwtest::CurrentClockScope clockScope {&clock};
    fwtest::OffsetClock gwClock;
    std::vector<std::unique_ptr<RadioCoprocessorPty>> peers;
    DemoPrompts prompts;
    std::unique_ptr<DemoWindow> window;
    std::unique_ptr<fwtest::DialogDriver> drive;
};

TEST_F(DemoWindowTest, TheFormStartsAsBuilt)
{
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Tabletop Demo"));
    EXPECT_EQ(window->size(), QSize(683, 494));
    EXPECT_FALSE(window->windowIcon().isNull());
    EXPECT_EQ(window->state(), DemoWindow::NO_GATEWAY);
    const QList<std::tuple<const char*, const char*, bool>> controls = {
        {"m_joinButton", "Join...", true},
        {"nsLabel", "Network Status:", true},
        {"m_networkStatusLabel", "No Wireless Adapter", true},
        {"m_selectFixtureButton", "Select Fixture...", false},
        {"fsnLabel", "Fixture Serial #:", true},
        {"m_fixtureSNLabel", "--------", true},
        {"label_2", "Level:", true},
        {"m_dimmingValueLabel", "100%", true},
        {"label_10", "Active:", true},
        {"m_activeLabel", "100%", true},
        {"label_9", "Inactive:", true},
        {"m_inactiveLabel", "10%", true},
        {"label_5", "Delay:", true},
        {"label", "Ramp Up:", true},
        {"label_6", "     Ramp Down:", true},
        {"daylight_label", "Daylight:", true},
        {"m_dhEnabledCheckBox", "Enabled", false},
        {"m_daylightButton", "Calibrate...", false},
    };
    for (const auto& [name, text, enabled] : controls) {
        EXPECT_EQ(drive->text(QLatin1String(name)), QLatin1String(text)) << name;
        EXPECT_EQ(drive->isEnabled(QLatin1String(name)), enabled) << name;
    }
    for (const char* name : {"m_manualSlider", "m_activeSlider", "m_inactiveSlider", "m_delayComboBox",
                             "rampUpComboBox", "rampDownComboBox"})
        EXPECT_FALSE(drive->isEnabled(QLatin1String(name))) << name;
    EXPECT_EQ(drive->find<QSlider>(QStringLiteral("m_inactiveSlider"))->value(), 10);
    EXPECT_EQ(drive->find<QSlider>(QStringLiteral("m_manualSlider"))->maximum(), 100);

    auto* tabs = drive->find<QTabWidget>(QStringLiteral("m_modeTabWidget"));
    EXPECT_TRUE(tabs->isEnabled());
    EXPECT_EQ(tabs->currentIndex(), 1);
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("Manual"));
    EXPECT_EQ(tabs->tabText(1), QStringLiteral("Automatic"));
    auto* delay = drive->find<QComboBox>(QStringLiteral("m_delayComboBox"));
    ASSERT_EQ(delay->count(), 9);
    EXPECT_EQ(delay->itemText(0), QStringLiteral("30 sec."));
    EXPECT_EQ(delay->itemText(8), QStringLiteral("Always On"));
    EXPECT_EQ(delay->currentIndex(), 0);

    QStringList menu;
    for (QAction* a : drive->find<QMenu>(QStringLiteral("menuTools"))->actions())
        menu << (a->isSeparator() ? QStringLiteral("-") : a->objectName() + QLatin1Char('=') + a->text());
    EXPECT_EQ(menu, (QStringList {QStringLiteral("actionReset=Reset Fixture via USB..."),
                                  QStringLiteral("actionDemoHelp=Tabletop Demo Quick Start..."), QStringLiteral("-"),
                                  QStringLiteral("actionSwitchToFieldwright=Switch to Fieldwright")}));
    EXPECT_FALSE(drive->find<QStatusBar>(QStringLiteral("m_statusBar"))->isSizeGripEnabled());
    for (const char* name : {"m_logoLabel", "label_13", "label_7", "label_8", "label_12", "label_14"})
        EXPECT_FALSE(drive->find<QLabel>(QLatin1String(name))->pixmap().isNull()) << name;
    // Nothing is opened before the window is shown.
    EXPECT_EQ(discoveringPasses(), 0);
}

// No adapter: a pass every 2000 ms after the scan; plugging one in is noticed
// at the next pass, which ends the loop; the join button asks for an adapter.
TEST_F(DemoWindowTest, DiscoveryLoopsUntilAnAdapterIsPluggedIn)
{
    window->show();
    EXPECT_EQ(discoveringPasses(), 1);
    EXPECT_EQ(status(), kDiscovering);
    EXPECT_TRUE(searched());
    EXPECT_EQ(label(), QStringLiteral("No Wireless Adapter"));
    passAfter(1999);
    EXPECT_EQ(discoveringPasses(), 1);
    passAfter(1);
    EXPECT_EQ(discoveringPasses(), 2);
    EXPECT_EQ(log.matchingUnquoted(QStringLiteral("No gateways discovered. Kicking off another scan.")).size(), 1);
    EXPECT_EQ(label(), QStringLiteral("No Wireless Adapter"));

    ASSERT_TRUE(drive->click(QStringLiteral("m_joinButton")));  // no join dialog without an adapter
    ASSERT_EQ(prompts.asked.size(), 1);
    EXPECT_EQ(prompts.asked[0].title, QStringLiteral("Join Error"));
    EXPECT_EQ(prompts.asked[0].text, QStringLiteral("No USB Wireless Adapter connected"));
    // The loop goes on while that box is up (held: at most a pass every 2000 ms of it; each
    // pass's search runs on a worker, in real time, while the hold moves the clock on).
    const int passes = discoveringPasses();
    EXPECT_LE(passes, 2 + int(prompts.heldClockMs / 2000));
    if (prompts.heldClockMs >= 2000) {
        EXPECT_GT(passes, 2);
    }
    EXPECT_TRUE(searched());

    RadioCoprocessorPty& first = addPeer();
    RadioCoprocessorPty& second = addPeer();
    EXPECT_TRUE(searched());
    passAfter(2000);
    EXPECT_EQ(discoveringPasses(), passes + 1);
    EXPECT_EQ(label(), QStringLiteral("Wireless Adapter Connected"));
    EXPECT_EQ(window->state(), DemoWindow::GATEWAY_CONNECTED);
    ASSERT_NE(window->gateway(), nullptr);
    EXPECT_EQ(window->gateway()->getAddress(), first.slavePath());
    EXPECT_EQ(second.resets(), 0);  // the scan stopped at the first

    // Another adapter reported while one is held changes nothing.
    EmberGateway* held = window->gateway();
    {
        Gateway_USB_Ember other(second.slavePath(), 115200, false);
        window->slotGatewayDiscovered(&other);
        EXPECT_EQ(window->gateway(), held);
        EXPECT_EQ(label(), QStringLiteral("Wireless Adapter Connected"));
    }
    passAfter(10000);
    EXPECT_EQ(discoveringPasses(), passes + 1);
    EXPECT_EQ(clock.activeTimers(), 0);
}

// Hidden while a pass is due: the loop ends; shown again, a new agent starts
// a new loop, one pass at a time.
TEST_F(DemoWindowTest, HidingEndsTheLoopAndShowingStartsAFreshOne)
{
    window->show();
    window->hide();
    fwtest::moveClock(clock, 5000);
    EXPECT_EQ(discoveringPasses(), 1);
    window->show();
    window->hide();
    window->show();
    window->show();  // already shown: the same agent and loop
    EXPECT_EQ(discoveringPasses(), 3);
    EXPECT_TRUE(searched());
    passAfter(2000);
    EXPECT_EQ(discoveringPasses(), 4);
    EXPECT_EQ(clock.activeTimers(), 1);
}

// Router joins of a network on the air, with and without tabletop mode; the
// button then leaves.
TEST_F(DemoWindowTest, JoinsANetworkOnTheAirAsRouterAndLeaves)
{
    struct Case
    {
        JoinChoice choice;
        QString onAir;
        QString joined;
    };
    const QList<Case> cases = {
        {{QStringLiteral("A"), QStringLiteral("01"), true}, QStringLiteral("A01"),
         QStringLiteral("Joined A01 (Tabletop Mode)")},
        {{QStringLiteral("A"), QStringLiteral("01"), false}, QStringLiteral("A01"), QStringLiteral("Joined A01")},
        {{QString(), QString(), true}, RVNetwork::s_FactoryDefaultNwidStr,
         QStringLiteral("Joined Factory Default Network (Tabletop Mode)")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(qPrintable(c.joined));
        window = std::make_unique<DemoWindow>();
        drive = std::make_unique<fwtest::DialogDriver>(window.get());
        peers.clear();
        RadioCoprocessorPty& peer = showWithAdapter();
        peer.core().addNetwork(airOf(c.onAir, 0x0101));
        join(c.choice);
        EXPECT_EQ(window->state(), DemoWindow::JOINED_AS_ROUTER);
        EXPECT_EQ(label(), c.joined);
        EXPECT_EQ(drive->text(QStringLiteral("m_joinButton")), QStringLiteral("Leave"));
        EXPECT_TRUE(drive->isEnabled(QStringLiteral("m_selectFixtureButton")));
        EXPECT_TRUE(status().isEmpty());
        EXPECT_EQ(framesOf(peer, kJoinFrame), 1);
        EXPECT_NE(peer.core().lastJoinNodeType(), -1);
        EXPECT_TRUE(peer.core().onNetwork());
        EXPECT_EQ(window->tabletopMode(), c.choice.tabletop);
        if (c.choice.tabletop)
            drive->screenshot(QStringLiteral("demo-window-joined"));

        ASSERT_TRUE(drive->click(QStringLiteral("m_joinButton")));
        ASSERT_TRUE(settled());
        EXPECT_EQ(window->state(), DemoWindow::GATEWAY_CONNECTED);
        EXPECT_FALSE(peer.core().onNetwork());
        EXPECT_EQ(label(), QStringLiteral("Wireless Adapter Connected"));
        EXPECT_EQ(drive->text(QStringLiteral("m_joinButton")), QStringLiteral("Join..."));
        EXPECT_EQ(drive->text(QStringLiteral("m_fixtureSNLabel")), QStringLiteral("--------"));
        EXPECT_FALSE(drive->isEnabled(QStringLiteral("m_selectFixtureButton")));
        EXPECT_FALSE(drive->isEnabled(QStringLiteral("m_modeTabWidget")));
    }
    EXPECT_TRUE(prompts.asked.isEmpty());
}

// A network nobody is on: six router attempts; tabletop mode then forms it,
// without it the join fails.
TEST_F(DemoWindowTest, ANetworkNotOnTheAirIsFormedOnlyInTabletopMode)
{
    RadioCoprocessorPty& peer = showWithAdapter();
    join({QStringLiteral("A"), QStringLiteral("01"), false});
    EXPECT_EQ(log.matchingUnquoted(QStringLiteral("joinNetwork returned ")).size(), 6);
    EXPECT_EQ(framesOf(peer, kStartScanFrame), 6);
    EXPECT_EQ(framesOf(peer, kJoinFrame) + framesOf(peer, kFormFrame), 0);
    ASSERT_EQ(prompts.asked.size(), 1);
    EXPECT_EQ(prompts.asked[0].title, QStringLiteral("Join Failed"));
    EXPECT_EQ(prompts.asked[0].text, QStringLiteral("Unable to join selected network as router."));
    EXPECT_EQ(window->state(), DemoWindow::GATEWAY_CONNECTED);
    EXPECT_FALSE(drive->isEnabled(QStringLiteral("m_selectFixtureButton")));
    EXPECT_EQ(status(), QStringLiteral("Using %1 to join network A01 as a router...").arg(peer.slavePath()));

    log.clear();
    join({QStringLiteral("A"), QStringLiteral("01"), true});
    EXPECT_EQ(framesOf(peer, kStartScanFrame), 13);  // six more attempts, then the coordinator's scan
    EXPECT_EQ(log.matchingUnquoted(QStringLiteral("joinNetwork returned ")).size(), 7);
    EXPECT_EQ(log.matchingUnquoted(QStringLiteral("Using %1 to join network A01 as a coordinator").arg(peer.slavePath()))
                  .size(),
              2);  // the line and the status
    EXPECT_EQ(framesOf(peer, kFormFrame), 1);
    EXPECT_EQ(peer.core().lastJoinNodeType(), -1);
    EXPECT_EQ(window->state(), DemoWindow::JOINED_AS_COORDINATOR);
    EXPECT_EQ(label(), QStringLiteral("Joined network A01"));
    EXPECT_EQ(drive->text(QStringLiteral("m_joinButton")), QStringLiteral("Leave"));
    EXPECT_TRUE(drive->isEnabled(QStringLiteral("m_selectFixtureButton")));
    EXPECT_EQ(prompts.asked.size(), 1);
}

// A split network: the presenter picks a segment, joined with its short PAN id
// and a hop limit of 3; cancelling the choice leaves no network.
TEST_F(DemoWindowTest, ASplitNetworkIsJoinedOnTheChosenSegment)
{
    RadioCoprocessorPty& peer = showWithAdapter();
    peer.core().addNetwork(airOf(QStringLiteral("B03"), 0x0203));
    peer.core().addNetwork(airOf(QStringLiteral("B03"), 0x0777));

    prompts.pickRow = -1;
    join({QStringLiteral("B"), QStringLiteral("03"), true});
    EXPECT_EQ(prompts.bifurcationShown, 1);
    EXPECT_EQ(prompts.rows, (QStringList {QStringLiteral("B03 [0203]"), QStringLiteral("B03 [0777]")}));
    EXPECT_EQ(framesOf(peer, kJoinFrame) + framesOf(peer, kFormFrame), 0);
    EXPECT_FALSE(peer.core().onNetwork());
    EXPECT_EQ(window->state(), DemoWindow::GATEWAY_CONNECTED);
    EXPECT_EQ(log.matchingUnquoted(QStringLiteral("joinNetwork returned ")).size(), 1);  // the split ends the attempts

    prompts.pickRow = 1;
    join({QStringLiteral("B"), QStringLiteral("03"), true});
    EXPECT_EQ(prompts.bifurcationShown, 2);
    EXPECT_EQ(window->state(), DemoWindow::JOINED_AS_ROUTER);
    EXPECT_EQ(label(), QStringLiteral("Joined B03 (Tabletop Mode)"));
    EXPECT_EQ(peer.core().configValue(ezsp::ConfigMaxHops), 3);
    const QByteArray params = peer.core().lastNetworkParameters();
    ASSERT_EQ(params.size(), 32);
    EXPECT_EQ(quint16(quint8(params[8]) | quint8(params[9]) << 8), 0x0777);
    const QString line = QStringLiteral("Joining network %1: %2 as router with shortpanid 0777: 1")
                             .arg(RVNetwork::panidFromNwid(QStringLiteral("B03")), 16, 16, QLatin1Char('0'))
                             .arg(RVNetwork::chmaskFromNwid(QStringLiteral("B03")), 4, 16, QLatin1Char('0'));
    EXPECT_EQ(log.matchingUnquoted(line).size(), 1);
}

// Cancel changes nothing, not even tabletop mode; the choice stays in the
// dialog, is kept at quit and preselected at the next start.
TEST_F(DemoWindowTest, CancelChangesNothingAndQuitKeepsTheChoice)
{
    RadioCoprocessorPty& peer = showWithAdapter();
    peer.core().addNetwork(airOf(QStringLiteral("A01"), 0x0101));
    join({QStringLiteral("A"), QStringLiteral("01"), true});
    ASSERT_TRUE(drive->click(QStringLiteral("m_joinButton")));  // leave
    ASSERT_TRUE(settled());
    ASSERT_TRUE(window->tabletopMode());
    const int frames = int(peer.core().frameIds().size());

    join({QStringLiteral("C"), QStringLiteral("05"), false, false});
    EXPECT_TRUE(window->tabletopMode());
    EXPECT_EQ(window->state(), DemoWindow::GATEWAY_CONNECTED);
    EXPECT_EQ(int(peer.core().frameIds().size()), frames);
    EXPECT_EQ(label(), QStringLiteral("Wireless Adapter Connected"));
    EXPECT_EQ(drive->screenshot(QStringLiteral("demo-window")).isEmpty(), false);

    window->slotAboutToQuit();
    EXPECT_FALSE(window->isVisible());
    QSettings settings;
    EXPECT_EQ(settings.value(QStringLiteral("networkGroupIndex")).toInt(), 2);
    EXPECT_EQ(settings.value(QStringLiteral("networkFreqIndex")).toInt(), 4);
    EXPECT_FALSE(settings.value(QStringLiteral("demoWindowGeometry")).toByteArray().isEmpty());
    EXPECT_FALSE(settings.value(QStringLiteral("demoWindowState")).toByteArray().isEmpty());

    window = std::make_unique<DemoWindow>();
    drive = std::make_unique<fwtest::DialogDriver>(window.get());
    window->show();
    ASSERT_TRUE(searched());
    QStringList shown;
    fwtest::whenModalShows([&shown](QWidget* modal) {
        fwtest::DialogDriver d(modal);
        shown << d.find<QComboBox>(QStringLiteral("m_networkGroupComboBox"))->currentText()
              << d.find<QComboBox>(QStringLiteral("m_networkFreqComboBox"))->currentText();
        d.find<QDialogButtonBox>(QStringLiteral("buttonBox"))->button(QDialogButtonBox::Cancel)->click();
    });
    ASSERT_TRUE(drive->click(QStringLiteral("m_joinButton")));
    EXPECT_EQ(shown, (QStringList {QStringLiteral("C"), QStringLiteral("05")}));
}

// Leaving refused by the adapter: from the button the window stays joined;
// at quit it exits anyway, with the settings kept.
TEST_F(DemoWindowTest, ARefusedLeaveIsReported)
{
    for (const bool atQuit : {false, true}) {
        SCOPED_TRACE(atQuit ? "at quit" : "button");
        window = std::make_unique<DemoWindow>();
        drive = std::make_unique<fwtest::DialogDriver>(window.get());
        peers.clear();
        prompts.asked.clear();
        QSettings().clear();
        RadioCoprocessorPty& peer = showWithAdapter();
        peer.core().addNetwork(airOf(QStringLiteral("A01"), 0x0101));
        join({QStringLiteral("A"), QStringLiteral("01"), true});
        ASSERT_EQ(window->state(), DemoWindow::JOINED_AS_ROUTER);
        peer.core().setHandler(kLeaveFrame, [](const QByteArray&) {
            fwpeer::EzspCoprocessor::Answer a;
            a.parameters = QByteArray(1, char(0x70));
            return a;
        });
        if (!atQuit) {
            ASSERT_TRUE(drive->click(QStringLiteral("m_joinButton")));
            ASSERT_TRUE(settled());
            ASSERT_EQ(prompts.asked.size(), 1);
            EXPECT_EQ(prompts.asked[0].title, QStringLiteral("Network Error"));
            EXPECT_EQ(prompts.asked[0].text, QStringLiteral("Failed to leave network."));
            EXPECT_EQ(window->state(), DemoWindow::JOINED_AS_ROUTER);
            EXPECT_EQ(drive->text(QStringLiteral("m_joinButton")), QStringLiteral("Leave"));
            continue;
        }
        window->slotAboutToQuit();
        // The leave's end is told as it comes.
        EXPECT_TRUE(fwtest::pumpUntil([this] { return !prompts.asked.isEmpty(); }, 20000));
        ASSERT_EQ(prompts.asked.size(), 1);
        EXPECT_EQ(prompts.asked[0].title, QStringLiteral("Network Error"));
        EXPECT_EQ(prompts.asked[0].text, QStringLiteral("Error leaving network. Exiting anyway."));
        EXPECT_EQ(log.matchingUnquoted(QStringLiteral("Leaving network... failed")).size(), 1);
        EXPECT_TRUE(status().isEmpty());
        EXPECT_FALSE(window->isVisible());
        EXPECT_TRUE(QSettings().contains(QStringLiteral("networkGroupIndex")));
        EXPECT_TRUE(QSettings().contains(QStringLiteral("demoWindowGeometry")));
    }
}

// Quitting while joined leaves the network; switching to the commissioning
// window leaves it too, and hiding lets the adapter go.
TEST_F(DemoWindowTest, QuitAndSwitchLeaveTheNetwork)
{
    RadioCoprocessorPty& peer = showWithAdapter();
    peer.core().addNetwork(airOf(QStringLiteral("A01"), 0x0101));
    join({QStringLiteral("A"), QStringLiteral("01"), true});
    ASSERT_TRUE(peer.core().onNetwork());
    int switches = 0;
    QObject::connect(window.get(), &DemoWindow::sigChangeApplicationModes, window.get(), [&] {
        ++switches;
        window->hide();
    });
    QPointer<EmberGateway> adapter(window->gateway());
    drive->find<QAction>(QStringLiteral("actionSwitchToFieldwright"))->trigger();
    ASSERT_TRUE(fwtest::pumpUntil([&] { return switches > 0; }, 20000));
    EXPECT_EQ(switches, 1);
    EXPECT_FALSE(peer.core().onNetwork());
    EXPECT_EQ(framesOf(peer, kLeaveFrame), 1);
    EXPECT_TRUE(adapter.isNull());
    EXPECT_EQ(window->state(), DemoWindow::NO_GATEWAY);

    window->show();
    ASSERT_TRUE(searched());
    join({QStringLiteral("A"), QStringLiteral("01"), true});
    ASSERT_TRUE(peer.core().onNetwork());
    window->slotAboutToQuit();
    EXPECT_TRUE(KXWorker::finishHandedOff());
    EXPECT_FALSE(peer.core().onNetwork());
    EXPECT_EQ(log.matchingUnquoted(QStringLiteral("Leaving network...")).size(), 1);
    EXPECT_TRUE(prompts.asked.isEmpty());
}

// Closing the window is the quit: with nothing to hand back or leave it goes at once, its
// settings kept; shown again and joined, its close leaves the network before it goes.
TEST_F(DemoWindowTest, ClosingTheWindowRunsTheQuit)
{
    RadioCoprocessorPty& peer = showWithAdapter();
    peer.core().addNetwork(airOf(QStringLiteral("A01"), 0x0101));
    EXPECT_TRUE(window->close());
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(QSettings().contains(QStringLiteral("demoWindowGeometry")));

    window->show();
    ASSERT_TRUE(searched());
    join({QStringLiteral("A"), QStringLiteral("01"), true});
    ASSERT_TRUE(peer.core().onNetwork());
    window->close();
    EXPECT_TRUE(fwtest::pumpUntil([this] { return !window->isVisible(); }, 20000));
    EXPECT_FALSE(peer.core().onNetwork());
    EXPECT_EQ(framesOf(peer, kLeaveFrame), 1);
    EXPECT_TRUE(KXWorker::finishHandedOff());
    EXPECT_TRUE(prompts.asked.isEmpty());
}

// The adapter pulled out while joined: one warning, the window back to no
// adapter; the rescan starts 1000 ms after the warning; hiding deletes the
// lost adapter.
TEST_F(DemoWindowTest, APulledAdapterIsReportedRescannedAndReleased)
{
    RadioCoprocessorPty& peer = showWithAdapter();
    peer.core().addNetwork(airOf(QStringLiteral("A01"), 0x0101));
    join({QStringLiteral("A"), QStringLiteral("01"), true});
    ASSERT_EQ(window->state(), DemoWindow::JOINED_AS_ROUTER);
    QPointer<EmberGateway> lost(window->gateway());
    const int passes = discoveringPasses();

    peer.hangUp();
    ASSERT_TRUE(fwtest::pumpUntil([&] { return !prompts.asked.isEmpty(); }, 10000));
    ASSERT_EQ(prompts.asked.size(), 1);
    EXPECT_EQ(prompts.asked[0].title, QStringLiteral("Network Error"));
    EXPECT_EQ(prompts.asked[0].text, QStringLiteral("Lost connection with USB Wireless Adapter."));
    EXPECT_EQ(window->state(), DemoWindow::NO_GATEWAY);
    EXPECT_EQ(window->gateway(), nullptr);
    EXPECT_EQ(label(), QStringLiteral("No Wireless Adapter"));
    EXPECT_EQ(drive->text(QStringLiteral("m_joinButton")), QStringLiteral("Join..."));
    EXPECT_EQ(drive->text(QStringLiteral("m_fixtureSNLabel")), QStringLiteral("--------"));
    EXPECT_FALSE(drive->isEnabled(QStringLiteral("m_selectFixtureButton")));
    EXPECT_FALSE(drive->isEnabled(QStringLiteral("m_modeTabWidget")));
    EXPECT_EQ(window->lostGatewayCount(), 1);
    EXPECT_FALSE(lost.isNull());  // kept while a fixture record may still use it

    RadioCoprocessorPty& replugged = addPeer();
    passAfter(999);
    EXPECT_EQ(discoveringPasses(), passes);
    passAfter(1);
    EXPECT_EQ(discoveringPasses(), passes + 1);
    EXPECT_EQ(window->state(), DemoWindow::GATEWAY_CONNECTED);
    ASSERT_NE(window->gateway(), nullptr);
    EXPECT_EQ(window->gateway()->getAddress(), replugged.slavePath());
    EXPECT_EQ(label(), QStringLiteral("Wireless Adapter Connected"));

    window->hide();
    EXPECT_EQ(window->lostGatewayCount(), 0);
    EXPECT_TRUE(lost.isNull());
    EXPECT_EQ(prompts.asked.size(), 1);
}

// Pulled out during the attempts: they stop at the first result 4; the join
// and then the adapter's own signal each tell the user.
TEST_F(DemoWindowTest, PulledDuringAJoinStopsTheAttemptsAndWarnsTwice)
{
    RadioCoprocessorPty& peer = showWithAdapter();
    std::thread pull;
    peer.core().setHandler(kStartScanFrame, [&](const QByteArray&) {
        if (!pull.joinable())
            pull = std::thread([&peer] { peer.hangUp(); });  // not on the peer's own reader thread
        fwpeer::EzspCoprocessor::Answer a;
        a.silent = true;
        return a;
    });
    join({QStringLiteral("A"), QStringLiteral("01"), true});
    if (pull.joinable())
        pull.join();
    EXPECT_EQ(log.matchingUnquoted(QStringLiteral("joinNetwork returned ")).size(), 1);
    EXPECT_EQ(log.matchingUnquoted(QStringLiteral("as a coordinator")).size(), 0);
    ASSERT_TRUE(fwtest::pumpUntil([&] { return prompts.asked.size() >= 2; }, 10000));
    EXPECT_EQ(prompts.titles(), (QStringList {QStringLiteral("Network Error"), QStringLiteral("Network Error")}));
    // Whichever tells it second finds the window without it already; the signal says so.
    EXPECT_LE(log.matchingUnquoted(QStringLiteral("Strange... we were already disconnected")).size(), 1);
    EXPECT_EQ(window->state(), DemoWindow::NO_GATEWAY);
    EXPECT_EQ(label(), QStringLiteral("No Wireless Adapter"));
    EXPECT_EQ(window->lostGatewayCount(), 1);

    // Hidden before the rescans are due: they find no agent and scan nothing.
    const int passes = discoveringPasses();
    window->hide();
    EXPECT_EQ(window->lostGatewayCount(), 0);
    fwtest::moveClock(clock, 1000);
    EXPECT_EQ(discoveringPasses(), passes);
}

// Quitting while the adapter's loss is still queued: the quit goes on without the adapter,
// sends no leave to it, and the loss is told as it comes.
TEST_F(DemoWindowTest, QuitWithTheLossStillQueuedEndsWithoutTheAdapter)
{
    RadioCoprocessorPty& peer = showWithAdapter();
    peer.core().addNetwork(airOf(QStringLiteral("A01"), 0x0101));
    join({QStringLiteral("A"), QStringLiteral("01"), true});
    ASSERT_EQ(window->state(), DemoWindow::JOINED_AS_ROUTER);
    auto* usb = qobject_cast<Gateway_USB_Ember*>(window->gateway());
    ASSERT_NE(usb, nullptr);
    auto lost = std::make_shared<std::promise<void>>();
    std::future<void> noticed = lost->get_future();
    QObject::connect(usb, &Gateway_USB_Ember::sigUsbDisconnected, usb, [lost] { lost->set_value(); },
                     Qt::DirectConnection);
    peer.hangUp();
    ASSERT_EQ(noticed.wait_for(std::chrono::seconds(10)), std::future_status::ready);

    const qsizetype frames = peer.received().size();
    window->slotAboutToQuit();
    EXPECT_TRUE(fwtest::pumpUntil([this] { return !prompts.asked.isEmpty(); }, 10000));
    EXPECT_TRUE(KXWorker::finishHandedOff());
    EXPECT_EQ(peer.received().size(), frames);
    EXPECT_EQ(prompts.titles(), QStringList {QStringLiteral("Network Error")});
    EXPECT_EQ(prompts.asked.value(0).text, QStringLiteral("Lost connection with USB Wireless Adapter."));
    EXPECT_EQ(window->state(), DemoWindow::NO_GATEWAY);
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(QSettings().contains(QStringLiteral("demoWindowGeometry")));
    EXPECT_TRUE(QSettings().contains(QStringLiteral("networkGroupIndex")));
}

// Help: without the document the box names it and the full path looked for;
// with one, the desktop gets its file address.
TEST_F(DemoWindowTest, HelpOpensTheAdminGuideOrSaysWhereItLooked)
{
    const QString name = QStringLiteral("Fieldwright Admin Guide.pdf");
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../Resources/");
    const QString path = folder + name;
    QFile::remove(path);
    fwtest::RecordingDesktop desktop;
    QAction* help = drive->find<QAction>(QStringLiteral("actionDemoHelp"));
    help->trigger();
    ASSERT_EQ(prompts.asked.size(), 1);
    EXPECT_EQ(prompts.asked[0].icon, QMessageBox::Critical);
    EXPECT_EQ(prompts.asked[0].title, QStringLiteral("Error opening Fieldwright Admin Guide.pdf"));
    EXPECT_EQ(prompts.asked[0].text,
              QStringLiteral("Failed to find \"%1\" at %2.\n\nYour system must have a default PDF viewer application "
                             "installed.\n\nThe \"%1\" document must be in the folder shown above.")
                  .arg(name, path));
    EXPECT_TRUE(desktop.opened.isEmpty());

    ASSERT_TRUE(QDir().mkpath(folder));
    {
        QFile standIn(path);
        ASSERT_TRUE(standIn.open(QIODevice::WriteOnly));
        standIn.write("%PDF-1.4\n");
    }
    help->trigger();
    ASSERT_EQ(desktop.opened.size(), 1);
    EXPECT_EQ(desktop.opened[0], QUrl::fromLocalFile(path));
    EXPECT_EQ(prompts.asked.size(), 1);

    desktop.answer = false;  // no viewer takes it
    help->trigger();
    EXPECT_EQ(prompts.asked.size(), 2);
    QFile::remove(path);
}

}  // namespace
