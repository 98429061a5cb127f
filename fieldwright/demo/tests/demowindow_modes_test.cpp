/*
 * Runs the demonstration window against a simulated radio adapter and fixture, and checks each
 * exchange by the register requests the fixture recorded. The base class brings up the window,
 * joins the network and adds the fixture; a test then operates widgets through the dialog driver,
 * waits with settle() and compares the requests since a mark() with the expected ones. Scripted
 * replies make single registers fail, and scripted prompts answer the message boxes. The
 * calibration class adds light readings that follow the level the window set, and samples the
 * locked controls during a run. Settings, discovery hooks and the short address cache outlive a
 * test, so they are reset.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QMutex>
#include <QPushButton>
#include <QSettings>
#include <QSlider>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>

#include <bit>
#include <functional>
#include <memory>

#include "democatalogue.h"
#include "demowindow.h"
#include "kxworker.h"
#include "dialogdriver.h"
#include "discoveryagent.h"
#include "fixtureunitscript.h"
#include "gateway_usb_ember.h"
#include "logcapture.h"
#include "offsetclock.h"
#include "pmu.h"
#include "radiocoprocessorpty.h"
#include "rvnetwork.h"
#include "scriptedprompts.h"
#include "serialthread_ember.h"
#include "shortaddresscache.h"
#include "workerkit.h"

using fwpeer::RadioCoprocessorPty;

namespace {

constexpr quint32 kSn = 0x1A2B3C4D;
// Differs from kSn in the last digit, so the low 16 bits that serve as short addresses differ too:
// 0x3C4D and 0x3C4E.
constexpr quint32 kOtherSn = 0x1A2B3C4E;
// Levels from 1 % to 100 % lie on a line between this value and 0: minimum × (100 − percent) / 99,
// rounded down. 50 % gives 16385 × 50 / 99 = 8275, which is the 2053 (hex) seen in these tests. 0
// % is off that line and is written as 8001.
constexpr quint16 kMinDim = 0x4001;  // the unit's minimum dimming value: 1 %

// Pads to eight upper-case hex digits, the form in which the fixture dialog gets the serial
// number: 0x4D becomes 0000004D.
QString hex8(quint32 v)
{
    return QStringLiteral("%1").arg(v, 8, 16, QLatin1Char('0')).toUpper();
}

// The demonstration window joined to the factory default network, with a
// Gen2 fixture (daylight harvesting, ambient divisor 255) behind the adapter.
class DemoModesTest : public ::testing::Test
{
protected:
    // The order matters: clocks, port lister and gateway setup have to be in place before the
    // window is built and searches, and the network has to be joined before a fixture is selected.
    // A fatal check leaves only the function it stands in, so a failure inside join() does not by
    // itself end SetUp().
    void SetUp() override
    {
        // Stored settings outlive a window, so they are cleared before this one can read them, and
        // again in TearDown() for the next test.
        QSettings().clear();
        ASSERT_TRUE(catalogue.load());
        // There are two clocks: clockScope makes this one current, the other is handed to the
        // gateway and its serial thread. A test can therefore speed up the waits of one side and
        // leave the other alone.
        clock.setFastPause(true);
        gwClock.setFastPause(true);
        // The adapter's pace runs on at once on the workers too; its answers come in real time.
        gwClock.paceAtOnce();
        // The adapter is listed only while it is open, and the question is put anew at each call.
        // The lambda captures this, which is why TearDown() has to take it out again.
        DiscoveryAgent::setPortLister([this] {
            QList<DiscoveryAgent::UsbPort> ports;
            if (adapter.isOpen())
                ports.append({adapter.slavePath(), adapter.slavePath(), QStringLiteral("adapter"), true, 0x1A86, true,
                              0x7523});
            return ports;
        });
        // The gateway and its serial thread each take a clock of their own, so both are given the
        // same one; otherwise the two would measure their waits differently.
        DiscoveryAgent::setUsbGatewaySetup([this](Gateway_USB_Ember* g) {
            g->setClock(&gwClock);
            g->serialThread()->setClock(&gwClock);
        });
        window = std::make_unique<DemoWindow>();
        drive = std::make_unique<fwtest::DialogDriver>(window.get());
        // Some status texts stand only for the length of one read, so they are collected as they
        // change. Clearing the line emits the signal too, with an empty text that is not recorded;
        // statuses.last() is thus the last text that was really shown.
        QObject::connect(drive->find<QStatusBar>(QStringLiteral("m_statusBar")), &QStatusBar::messageChanged,
                         [this](const QString& text) {
                             if (!text.isEmpty())
                                 statuses << text;
                         });
        window->show();
        // The search advances through the event loop, so events are pumped here instead of
        // blocking. The second argument is a limit and not a fixed wait.
        ASSERT_TRUE(fwtest::pumpUntil([this] { return !window->isSearching(); }, 20000));
        ASSERT_EQ(window->state(), DemoWindow::GATEWAY_CONNECTED);
        join();
        unit = &adapter.core().addFixture(kSn, quint16(kSn & 0xFFFF));
        unit->setRegister(0x0001, QStringLiteral("00020103"));
    }
    void TearDown() override
    {
        // The captured log is printed for a failed test only, and before the teardown below can
        // add lines to it.
        if (HasFailure())
            for (const QString& line : log.lines())
                std::printf("log| %s\n", qPrintable(line));
        // The driver holds a plain pointer to the window, so it goes first.
        drive.reset();
        window.reset();
        // A join or leave let go with the window ends before the peers and clocks go.
        KXWorker::finishHandedOff();
        // Objects waiting for their deferred deletion are deleted now, while the adapter, the
        // prompts and the clocks still exist.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Both hooks are static and capture this. Left in place, they would be called on a
        // destroyed test object by the next test's search.
        DiscoveryAgent::setPortLister({});
        DiscoveryAgent::setUsbGatewaySetup({});
        // The cache is a singleton, so an address learnt here would still be there when the next
        // test adds its own fixture under the same serial number.
        ShortAddressCache::Instance()->removeAddressForSN(kSn);
        ShortAddressCache::Instance()->removeAddressForSN(kOtherSn);
        catalogue.restore();
        QSettings().clear();
    }
    // Puts the factory default network on the simulated radio side, then joins it through the join
    // dialog as a presenter would.
    void join()
    {
        const QString nwid = RVNetwork::s_FactoryDefaultNwidStr;
        // The channel is the position of the lowest set bit in the channel mask: a mask of 0x8000
        // gives 15. PAN id and channel come from the same network id as the dialog's factory
        // default choice, so the join finds this network.
        adapter.core().addNetwork({RVNetwork::panidFromNwid(nwid), 0x0101,
                                   quint8(std::countr_zero(RVNetwork::chmaskFromNwid(nwid))), -50});
        // The handler has to be waiting before the click below, because that click is what opens
        // the modal dialog.
        fwtest::whenModalShows([](QWidget* modal) {
            fwtest::DialogDriver d(modal);
            d.click(QStringLiteral("m_factoryDefaultRadioButton"));
            d.find<QDialogButtonBox>(QStringLiteral("buttonBox"))->button(QDialogButtonBox::Ok)->click();
        });
        ASSERT_TRUE(drive->click(QStringLiteral("m_joinButton")));
        ASSERT_TRUE(fwtest::pumpUntil([this] { return !window->isMoving(); }, 20000));
        ASSERT_EQ(window->state(), DemoWindow::JOINED_AS_ROUTER);
    }
    // Until the presses of the fixture have ended: the window continues at each exchange's end.
    void settle()
    {
        ASSERT_TRUE(fwtest::pumpUntil([this] { return !window->isFixtureBusy(); }, 60000))
            << "the fixture's presses never ended";
    }
    // Selects the fixture by its serial number in the fixture dialog.
    void select(quint32 sn = kSn)
    {
        // The serial number is captured by value, since the handler runs later, when the dialog
        // shows.
        fwtest::whenModalShows([sn](QWidget* modal) {
            fwtest::DialogDriver d(modal);
            d.type(QStringLiteral("m_snLineEdit"), hex8(sn));
            d.click(QStringLiteral("m_connectButton"));
        });
        ASSERT_TRUE(drive->click(QStringLiteral("m_selectFixtureButton")));
        // Selecting a fixture also loads its settings. That exchange has to end before the caller
        // takes a mark, or its reads would be counted to the caller's next step.
        settle();
        ASSERT_NE(window->pmu(), nullptr);
    }
    // Scripted misbehaviour of the fixture's answers.
    fwpeer::FixtureUnitScript& script(quint32 sn = kSn)
    {
        // Each call installs a new, empty script in place of the former one, so a bare script()
        // also ends earlier misbehaviour. The node's shared pointer keeps the script alive; the
        // returned reference is good until the next call for the same fixture.
        auto s = std::make_shared<fwpeer::FixtureUnitScript>();
        adapter.core().editNode(sn, [&](auto& n) { n.script = s; });
        return *s;
    }
    // A mark is the number of requests recorded so far and serves as an index later: with 12
    // recorded, mid(12) yields what came afterwards. It counts for unit alone, so another fixture
    // needs a starting index of its own.
    int mark() const { return int(unit->requests().size()); }
    // Register writes received since a mark.
    QStringList writesSince(int from, const fwpeer::FixtureUnit* of = nullptr) const
    {
        // A write is recorded as S, the register and the value, all in hex, as in "S0026 2053".
        // Writes that the script answers with an error, or leaves unanswered, do not appear in the
        // fixture's list, so they are absent here as well.
        QStringList out;
        for (const QString& r : (of ? of : unit)->requests().mid(from))
            if (r.startsWith(QLatin1Char('S')))
                out << r;
        return out;
    }
    QStringList readsSince(int from) const
    {
        // A read is G and the register without a value, as in "G0048", so whole entries can be
        // compared.
        QStringList out;
        for (const QString& r : unit->requests().mid(from))
            if (r.startsWith(QLatin1Char('G')))
                out << r;
        return out;
    }
    QTabWidget* tabs() const { return drive->find<QTabWidget>(QStringLiteral("m_modeTabWidget")); }
    QString status() const { return drive->find<QStatusBar>(QStringLiteral("m_statusBar"))->currentMessage(); }
    // Drags a level slider to value and lets it go.
    void drag(const QString& name, int value)
    {
        auto* slider = drive->find<QSlider>(name);
        // The release is what ends a drag: setSliderDown(false) emits sliderReleased(), which a
        // plain setValue() does not. The position therefore has to change while the slider counts
        // as held down.
        slider->setSliderDown(true);
        slider->setSliderPosition(value);
        slider->setSliderDown(false);
    }

    fwtest::LogCapture log {1000};
    fwtest::OffsetClock clock;
    // Declared after clock and so destroyed before it, as it refers to it.
    fwtest::CurrentClockScope clockScope {&clock};
    fwtest::OffsetClock gwClock;
    RadioCoprocessorPty adapter;
    ScriptedPrompts prompts;
    // Window and driver are reset in TearDown(), before the implicit destruction of the members,
    // so the adapter, the prompts and the clocks above outlive them.
    std::unique_ptr<DemoWindow> window;
    std::unique_ptr<fwtest::DialogDriver> drive;
    // Points into the adapter's core, which owns the fixture; there is nothing to delete here.
    fwpeer::FixtureUnit* unit = nullptr;
    QStringList statuses;
    fwtest::DemoCatalogue catalogue;
};

// Before a fixture is selected a tab switch only logs.
TEST_F(DemoModesTest, ATabSwitchWithoutAFixtureWritesNothing)
{
    // Index 0 is the Manual tab and 1 the Automatic tab. The window does not start on 0, so both
    // calls are real changes; setting the current index once more would emit no signal.
    tabs()->setCurrentIndex(0);
    settle();
    tabs()->setCurrentIndex(1);
    settle();
    EXPECT_EQ(log.matching(QStringLiteral("\"Switching to tab \" 0")).size(), 1);
    EXPECT_EQ(log.matching(QStringLiteral("Entering manual mode")).size(), 1);
    EXPECT_EQ(log.matching(QStringLiteral("Exiting manual mode")).size(), 1);
    // Leaving manual mode is logged even without a fixture, but the entry into automatic mode ends
    // before its own log line.
    EXPECT_TRUE(log.matching(QStringLiteral("Entering automatic mode")).isEmpty());
    // Registers that a test stores directly are not requests, so the list is empty although
    // SetUp() has set one.
    EXPECT_TRUE(unit->requests().isEmpty());
    EXPECT_EQ(drive->text(QStringLiteral("m_dimmingValueLabel")), QStringLiteral("100%"));
}

// Entering manual mode forces the slider's level for 1800 s; leaving hands the
// fixture back, and switches daylight harvesting on again only when entering
// switched it off.
TEST_F(DemoModesTest, ManualModeEntersAndExitsInOrder)
{
    // slider is the percentage set before the entry, level the register value expected for it.
    // Both ends of the range are taken: 0 % has the special value 8001, and 100 % is 0000.
    struct Case
    {
        const char* name;
        int slider;
        bool daylight;
        QString level;
    };
    const QList<Case> cases = {
        {"slider at 0, harvesting off", 0, false, QStringLiteral("8001")},
        {"slider at 100, harvesting on", 100, true, QStringLiteral("0000")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // 002710 is 10000, a hysteresis that the daylight switch accepts as a calibration.
        unit->setRegister(0x005D, QStringLiteral("002710"));
        unit->setRegister(0x0048, c.daylight ? QStringLiteral("05") : QStringLiteral("00"));
        select();
        ASSERT_EQ(drive->find<QCheckBox>(QStringLiteral("m_dhEnabledCheckBox"))->isChecked(), c.daylight);
        {
            // The window must not react to this preparation: the level has to reach the fixture
            // through the mode change alone.
            const QSignalBlocker quiet(drive->find<QSlider>(QStringLiteral("m_manualSlider")));
            drive->find<QSlider>(QStringLiteral("m_manualSlider"))->setValue(c.slider);
        }
        int from = mark();
        tabs()->setCurrentIndex(0);
        settle();
        QStringList entry;
        if (c.daylight)
            entry << QStringLiteral("S0048 00");
        // 0708 is 1800 seconds, given to two registers of different width. The order is part of
        // the check: harvesting goes off first where it was on, and the two levels come last.
        entry << QStringLiteral("S0029 00000708") << QStringLiteral("S002B 0708") << QStringLiteral("S002A 01")
              << QStringLiteral("S0026 ") + c.level << QStringLiteral("S0027 ") + c.level;
        EXPECT_EQ(writesSince(from), entry);
        EXPECT_EQ(drive->text(QStringLiteral("m_dimmingValueLabel")), QStringLiteral("%1%").arg(c.slider));

        from = mark();
        tabs()->setCurrentIndex(1);
        settle();
        // The time is cut to one second instead of running on for the rest of the 1800. Harvesting
        // is switched on again as the very last write, after the fixture has been released.
        QStringList exit = {QStringLiteral("S0029 00000001"), QStringLiteral("S002A 00"), QStringLiteral("S002B FFFF")};
        if (c.daylight)
            exit << QStringLiteral("S0048 05");
        EXPECT_EQ(writesSince(from), exit);
        // Automatic mode read the fixture back, the daylight switch among it.
        EXPECT_TRUE(readsSince(from).contains(QStringLiteral("G0048")));
        EXPECT_EQ(drive->find<QCheckBox>(QStringLiteral("m_dhEnabledCheckBox"))->isChecked(), c.daylight);
    }

    // Another fixture selected from the Automatic tab takes this one out of
    // manual mode again: daylight stays as it is, entering had been undone.
    fwpeer::FixtureUnit& other = adapter.core().addFixture(kOtherSn, quint16(kOtherSn & 0xFFFF));
    other.setRegister(0x0001, QStringLiteral("00020103"));
    // Follows on from the last case: the Automatic tab is open and harvesting is on. A further
    // S0048 05 here would mean that the window still remembered having switched it off.
    const int from = mark();
    select(kOtherSn);
    EXPECT_EQ(writesSince(from),
              (QStringList {QStringLiteral("S0029 00000001"), QStringLiteral("S002A 00"), QStringLiteral("S002B FFFF")}));
    // Index 0 covers all that the other fixture has recorded since it was added, so this shows
    // that being selected brings it reads but no writes.
    EXPECT_TRUE(writesSince(0, &other).isEmpty());
    EXPECT_TRUE(prompts.asked.isEmpty());
}

// Every slider step writes both temporary levels; a failed first write skips
// the second and keeps the label.
TEST_F(DemoModesTest, TheManualSliderWritesEveryStep)
{
    // Has to be stored before select(), which takes it over into m_EEminDim. With a minimum of
    // 255, 50 % becomes 255 × 50 / 99 = 128, that is 0080, and 1 % is the minimum itself, 00FF.
    unit->setRegister(0x002D, QStringLiteral("00FF"));
    select();
    ASSERT_EQ(window->pmu()->m_EEminDim, 0xFFu);
    tabs()->setCurrentIndex(0);
    settle();
    auto* slider = drive->find<QSlider>(QStringLiteral("m_manualSlider"));
    int from = mark();
    slider->setValue(50);
    settle();
    slider->setValue(1);
    settle();
    EXPECT_EQ(writesSince(from), (QStringList {QStringLiteral("S0026 0080"), QStringLiteral("S0027 0080"),
                                               QStringLiteral("S0026 00FF"), QStringLiteral("S0027 00FF")}));
    EXPECT_EQ(drive->text(QStringLiteral("m_dimmingValueLabel")), QStringLiteral("1%"));
    EXPECT_EQ(log.matchingUnquoted(QStringLiteral("sw: 50 hw: 0080")).size(), 1);

    // Values that come while a write is out (a drag) are each written after it, in the order
    // they came: the window answers during the write, and no value's pair is split by another's.
    from = mark();
    // Both timers are due at once but can fire only when events run, which first happens while the
    // write for 60 waits for its answer. So 80 and 20 arrive in the middle of that write.
    QTimer::singleShot(0, slider, [slider] { slider->setValue(80); });
    QTimer::singleShot(0, slider, [slider] { slider->setValue(20); });
    slider->setValue(60);
    settle();
    // In the order 60, 80, 20 on a minimum of 255: 255 × 40 / 99 = 103 (67), 255 × 20 / 99 = 51
    // (33) and 255 × 80 / 99 = 206 (CE), each written to 0026 and then 0027.
    const QStringList drag = {QStringLiteral("S0026 0067"), QStringLiteral("S0027 0067"),
                              QStringLiteral("S0026 0033"), QStringLiteral("S0027 0033"),
                              QStringLiteral("S0026 00CE"), QStringLiteral("S0027 00CE")};
    EXPECT_TRUE(fwtest::pumpUntil([&] { return writesSince(from).size() >= drag.size(); }, 20000));
    // A condition that is never met just runs events for the given time. A surplus write would
    // still arrive in it and fail the exact comparison below.
    fwtest::pumpUntil([] { return false; }, 100);
    EXPECT_EQ(writesSince(from), drag);
    EXPECT_EQ(drive->text(QStringLiteral("m_dimmingValueLabel")), QStringLiteral("20%"));

    // Only the first register of the pair is refused. The fixture would accept the second, so its
    // absence shows that the window itself left it out.
    script().reply(QStringLiteral("S0026"), {QStringLiteral("ERROR: 02")}, -1);
    from = mark();
    slider->setValue(100);
    settle();
    EXPECT_TRUE(writesSince(from).isEmpty());  // the refused write is not the unit's
    EXPECT_EQ(log.matching(QStringLiteral("setRegister PMU_LIGHT_TEMPORARY_ACTIVE_LEVEL failed")).size(), 1);
    EXPECT_TRUE(log.matching(QStringLiteral("PMU_LIGHT_TEMPORARY_INACTIVE_LEVEL failed")).isEmpty());
    // The label keeps the last level that was written, while the slider stays where it was moved
    // to.
    EXPECT_EQ(drive->text(QStringLiteral("m_dimmingValueLabel")), QStringLiteral("20%"));
    EXPECT_EQ(slider->value(), 100);
}

// Entering automatic mode shows the fixture's settings, from its DIP switches
// where it holds no override, and writes nothing.
TEST_F(DemoModesTest, AutomaticModeShowsTheFixtureSettings)
{
    // registers holds what is stored before the fixture is selected; the other fields are what the
    // window should show. An empty text stands for a combo box with no item selected.
    struct Case
    {
        const char* name;
        QList<QPair<quint32, QString>> registers;
        QString active, inactive, delay, rampUp, rampDown;
        bool daylight;
        QString statusShown;  // a status text shown on the way
    };
    // Delays are stored as seconds above 30: 001E is 30 and shown as 1 min., 000F is 15 and means
    // 45 s, for which there is no item; FFF0 is Always On. Ramps are seconds × 128, rounded down:
    // 00C0 is 192 / 128 = 1.5 and shown as 1 Second, 0040 is half a second and shown as Default,
    // 2000 is 64 seconds and has no item.
    const QList<Case> cases = {
        {"unit defaults", {}, "100%", "0%", "30 sec.", "Default", "Default", false, "Reading sensor delay..."},
        {"DIP switches behind empty overrides",
         {{0x08, "FFFF"}, {0x06, "2053"}, {0x0B, "FFFF"}, {0x0A, "001E"}, {0x71, "00C0"}, {0x72, "2000"}, {0x48, "05"}},
         "50%", "0%", "1 min.", "1 Second", "", true, "Reading active level...from DIPs..."},
        {"always on, 45 s, a slow ramp rounded down",
         {{0x09, "2053"}, {0x0B, "FFF0"}, {0x71, "0040"}, {0x72, "1E00"}, {0x48, "5"}},
         "100%", "50%", "Always On", "Default", "1 Minute", true, "Reading inactive level..."},
        {"45 s: no delay item", {{0x0B, "000F"}, {0x48, "01"}}, "100%", "0%", "", "Default", "Default", false,
         "Reading daylight status..."},
        {"daylight switch not a number", {{0x48, "G1"}}, "100%", "0%", "30 sec.", "Default", "Default", false,
         "Reading daylight status...conversion failed"},
        {"daylight switch above 16 bits", {{0x48, "10000"}}, "100%", "0%", "30 sec.", "Default", "Default", false,
         "Reading daylight status...conversion failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // FFFF in 08 or 0B means that there is no override, and the value comes from 06 or 0A
        // instead: 2053 is shown as 50 %, 001E as 1 min. In 48 the value 5 counts as on, with or
        // without the leading zero, while 01 is shown as off.
        for (const auto& [reg, value] : c.registers)
            unit->setRegister(reg, value);
        statuses.clear();
        const int from = mark();
        select();
        EXPECT_TRUE(writesSince(from).isEmpty());
        EXPECT_EQ(drive->text(QStringLiteral("m_activeLabel")), c.active);
        EXPECT_EQ(drive->text(QStringLiteral("m_inactiveLabel")), c.inactive);
        // Label and slider are separate widgets, so both are held against the same expected text.
        EXPECT_EQ(QStringLiteral("%1%").arg(drive->find<QSlider>(QStringLiteral("m_activeSlider"))->value()), c.active);
        EXPECT_EQ(drive->find<QComboBox>(QStringLiteral("m_delayComboBox"))->currentText(), c.delay);
        EXPECT_EQ(drive->find<QComboBox>(QStringLiteral("rampUpComboBox"))->currentText(), c.rampUp);
        EXPECT_EQ(drive->find<QComboBox>(QStringLiteral("rampDownComboBox"))->currentText(), c.rampDown);
        EXPECT_EQ(drive->find<QCheckBox>(QStringLiteral("m_dhEnabledCheckBox"))->isChecked(), c.daylight);
        EXPECT_TRUE(statuses.contains(c.statusShown)) << qPrintable(statuses.join(QLatin1Char('|')));
        // The entry ends by clearing the status line.
        EXPECT_TRUE(status().isEmpty());
        // The cases share one fixture, so each puts back values that read as the defaults:
        // daylight off, an inactive level of 8001 (0 %), and zero for the others, which gives 100
        // %, 30 sec. and Default. A value left behind would show up in the next case.
        for (const auto& [reg, value] : c.registers)
            unit->setRegister(reg, reg == 0x48 ? QStringLiteral("00") : reg == 0x09 ? QStringLiteral("8001")
                                                                                  : QStringLiteral("0000"));
    }
    drive->screenshot(QStringLiteral("demo-window-automatic"));

    // Failed reads: a level shows 100 %, the delay 30 sec., a ramp no item; the
    // daylight switch shows off.
    unit->setRegister(0x48, QStringLiteral("05"));
    // The registers now hold daylight on and an inactive level of 0 %, so the cleared box and the
    // 100 % checked below can come only from failed reads. The script is installed on the Manual
    // tab, which lets this selection succeed and makes the reads on the way back fail.
    select();
    tabs()->setCurrentIndex(0);
    settle();
    fwpeer::FixtureUnitScript& s = script();
    for (const char* reg : {"G0009", "G000B", "G0072", "G0048"})
        s.reply(QString::fromLatin1(reg), {QStringLiteral("ERROR: 02")}, -1);
    statuses.clear();
    tabs()->setCurrentIndex(1);
    settle();
    EXPECT_EQ(drive->text(QStringLiteral("m_inactiveLabel")), QStringLiteral("100%"));
    EXPECT_EQ(drive->find<QComboBox>(QStringLiteral("m_delayComboBox"))->currentText(), QStringLiteral("30 sec."));
    EXPECT_EQ(drive->find<QComboBox>(QStringLiteral("rampDownComboBox"))->currentIndex(), -1);
    EXPECT_FALSE(drive->find<QCheckBox>(QStringLiteral("m_dhEnabledCheckBox"))->isChecked());
    for (const char* text : {"Reading inactive level... failed", "Reading sensor delay... failed",
                             "Can't get ramp down speed register", "Reading daylight status...failed"})
        EXPECT_TRUE(statuses.contains(QLatin1String(text))) << text;
    EXPECT_EQ(log.matchingUnquoted(QStringLiteral("getRegister 9 failed")).size(), 1);
    EXPECT_EQ(log.matching(QStringLiteral("getRegister PMU_MAX_RAMP_DOWN_SPEED failed")).size(), 1);
    EXPECT_EQ(log.matching(QStringLiteral("getRegister 0x0048 failed")).size(), 1);
}

// A level is written at the end of a drag, after the presenter confirmed it;
// Cancel puts the slider back to the fixture's level.
TEST_F(DemoModesTest, LevelReleasesAskAndWrite)
{
    select();
    auto* active = drive->find<QSlider>(QStringLiteral("m_activeSlider"));
    // The cases build on each other: a question names the level that the earlier cases left in the
    // fixture, so their order cannot be changed. shown is the slider's value after the exchange,
    // which is the old level after Cancel.
    struct Case
    {
        const char* name;
        const char* slider;
        int value;
        QMessageBox::StandardButton answer;
        QString question;
        QStringList written;
        int shown;  // slider value afterwards
    };
    // The written values are the two ends and the minimum of the range: 0 % is 8001, 100 % is 0000
    // and 1 % is 4001. A drag that ends on the level already set is still asked about, with a
    // different text, and written again.
    const QList<Case> cases = {
        {"active to 0", "m_activeSlider", 0, QMessageBox::Ok,
         "Are you sure you want to change the active dimming level from 100 to 0?", {"S0008 8001"}, 0},
        {"active cancelled", "m_activeSlider", 50, QMessageBox::Cancel,
         "Are you sure you want to change the active dimming level from 0 to 50?", {}, 0},
        {"active re-set", "m_activeSlider", 0, QMessageBox::Ok,
         "Are you sure you want to re-set the active dimming level to 0?", {"S0008 8001"}, 0},
        {"active to 100", "m_activeSlider", 100, QMessageBox::Ok,
         "Are you sure you want to change the active dimming level from 0 to 100?", {"S0008 0000"}, 100},
        {"inactive to 1", "m_inactiveSlider", 1, QMessageBox::Ok,
         "Are you sure you want to change the inactive dimming level from 0 to 1?", {"S0009 4001"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prompts.asked.clear();
        prompts.answers = {c.answer};
        const int from = mark();
        drag(QLatin1String(c.slider), c.value);
        settle();
        ASSERT_EQ(prompts.asked.size(), 1);
        EXPECT_EQ(prompts.asked[0].title, QStringLiteral("Confirm change"));
        EXPECT_EQ(prompts.asked[0].text, c.question);
        EXPECT_EQ(prompts.asked[0].buttons, QMessageBox::Ok | QMessageBox::Cancel);
        // With Cancel as the default button, a stray Enter key changes nothing in the fixture.
        EXPECT_EQ(prompts.asked[0].defaultButton, QMessageBox::Cancel);
        EXPECT_EQ(writesSince(from), c.written);
        EXPECT_EQ(drive->find<QSlider>(QLatin1String(c.slider))->value(), c.shown);
        const QString label = QLatin1String(c.slider) == QLatin1String("m_activeSlider") ? QStringLiteral("m_activeLabel")
                                                                                         : QStringLiteral("m_inactiveLabel");
        EXPECT_EQ(drive->text(label), QStringLiteral("%1%").arg(c.shown));
    }
    EXPECT_EQ(log.matching(QStringLiteral("User cancelled write")).size(), 1);

    // Keys move the slider without a drag: nothing asked or written.
    const int from = mark();
    prompts.asked.clear();
    // setValue() moves the slider without pressing it, so no release follows. The label therefore
    // goes on showing the fixture's level, 100 %, and not the slider's 40.
    active->setValue(40);
    settle();
    EXPECT_TRUE(prompts.asked.isEmpty());
    EXPECT_TRUE(writesSince(from).isEmpty());
    EXPECT_EQ(drive->text(QStringLiteral("m_activeLabel")), QStringLiteral("100%"));

    // A refused write keeps the new level on the slider.
    script().reply(QStringLiteral("S0008"), {QStringLiteral("ERROR: 02")}, -1);
    prompts.answers = {QMessageBox::Ok};
    statuses.clear();
    // The presenter agrees here, so it is the fixture's error that ends the change. Unlike after
    // Cancel, the slider is not put back.
    drag(QStringLiteral("m_activeSlider"), 30);
    settle();
    EXPECT_EQ(active->value(), 30);
    EXPECT_EQ(statuses.last(), QStringLiteral("Setting active level... failed"));
    EXPECT_EQ(log.matching(QStringLiteral("setRegister PMU_LIGHT_OVERRIDE_ACTIVE_LEVEL failed")).size(), 1);
}

// The sensor delay: the register value by the table after a confirmation;
// Cancel and a failed write go back to the last item written.
TEST_F(DemoModesTest, DelayChangesAskAndFallBackToTheLastGoodItem)
{
    unit->setRegister(0x0B, QStringLiteral("000F"));  // 45 s: no item
    select();
    auto* box = drive->find<QComboBox>(QStringLiteral("m_delayComboBox"));
    // With no item selected, the first question below has no "from" part; later questions name the
    // item they replace.
    ASSERT_EQ(box->currentIndex(), -1);

    prompts.answers = {QMessageBox::Ok};
    int from = mark();
    drive->choose(QStringLiteral("m_delayComboBox"), QStringLiteral("1 min."));
    settle();
    ASSERT_EQ(prompts.asked.size(), 1);
    EXPECT_EQ(prompts.asked[0].text, QStringLiteral("Are you sure you want to change the sensor delay to 1 min.?"));
    EXPECT_EQ(writesSince(from), QStringList {QStringLiteral("S000B 001E")});

    struct Case
    {
        const char* item;
        QString written;
    };
    // The values are seconds above 30: 30 min. is 1800 − 30 = 1770, or 06EA, and 2 min. is 120 −
    // 30 = 90, or 005A. The last two items have to keep their places, because the question checked
    // after the loop and both fall-backs further down refer to them.
    for (const Case& c : QList<Case> {{"Always On", "S000B FFF0"}, {"30 sec.", "S000B 0000"},
                                       {"30 min.", "S000B 06EA"}, {"2 min.", "S000B 005A"}}) {
        SCOPED_TRACE(c.item);
        prompts.answers = {QMessageBox::Ok};
        from = mark();
        drive->choose(QStringLiteral("m_delayComboBox"), QLatin1String(c.item));
        settle();
        EXPECT_EQ(writesSince(from), QStringList {c.written});
        EXPECT_EQ(box->currentText(), QLatin1String(c.item));
    }
    EXPECT_EQ(prompts.asked.last().text,
              QStringLiteral("Are you sure you want to change the sensor delay from 30 min. to 2 min.?"));

    // Cancel: back to "2 min.", the last item written, nothing written.
    prompts.answers = {QMessageBox::Cancel};
    from = mark();
    drive->choose(QStringLiteral("m_delayComboBox"), QStringLiteral("Always On"));
    settle();
    EXPECT_TRUE(writesSince(from).isEmpty());
    EXPECT_EQ(box->currentText(), QStringLiteral("2 min."));
    EXPECT_EQ(log.matching(QStringLiteral("User cancelled write")).size(), 1);

    // A refused write: back to "2 min." as well.
    script().reply(QStringLiteral("S000B"), {QStringLiteral("ERROR: 02")}, -1);
    // The question is answered with Ok this time, so the fall-back is set off by the fixture's
    // error and not by the answer.
    prompts.answers = {QMessageBox::Ok};
    statuses.clear();
    drive->choose(QStringLiteral("m_delayComboBox"), QStringLiteral("5 min."));
    settle();
    EXPECT_EQ(box->currentText(), QStringLiteral("2 min."));
    EXPECT_TRUE(statuses.contains(QStringLiteral("Setting sensor delay... failed")));
    EXPECT_EQ(log.matching(QStringLiteral("setRegister PMU_SENSOR_OVERRIDE_DELAY_TIME failed")).size(), 1);
}

// Without an earlier write in the window's life, Cancel goes back to "30 sec.",
// whatever the fixture's delay.
TEST_F(DemoModesTest, CancelWithoutAnEarlierWriteShowsTheFirstItem)
{
    // 005A is 90 and is shown as 2 min. This item was read and not written by the window, and only
    // written items are remembered for the fall-back.
    unit->setRegister(0x0B, QStringLiteral("005A"));
    select();
    auto* box = drive->find<QComboBox>(QStringLiteral("m_delayComboBox"));
    ASSERT_EQ(box->currentText(), QStringLiteral("2 min."));
    prompts.answers = {QMessageBox::Cancel};
    const int from = mark();
    drive->choose(QStringLiteral("m_delayComboBox"), QStringLiteral("Always On"));
    settle();
    EXPECT_EQ(prompts.asked.last().text,
              QStringLiteral("Are you sure you want to change the sensor delay from 2 min. to Always On?"));
    EXPECT_TRUE(writesSince(from).isEmpty());
    EXPECT_EQ(box->currentText(), QStringLiteral("30 sec."));
}

// Ramp speeds go out at once as seconds × 128; the fixture's own value is read
// before the first change until one read has succeeded.
TEST_F(DemoModesTest, RampChangesWriteAtOnceAndKeepTheFirstValue)
{
    // The boxes have their items before a fixture is selected, but none of them is the current
    // one.
    ASSERT_EQ(drive->find<QComboBox>(QStringLiteral("rampUpComboBox"))->count(), 8);
    EXPECT_EQ(drive->find<QComboBox>(QStringLiteral("rampUpComboBox"))->currentIndex(), -1);
    select();
    // Installed after select(), which reads the ramp registers too. The error is given once, so it
    // meets the read that comes before the first change.
    script().reply(QStringLiteral("G0071"), {QStringLiteral("ERROR: 02")}, 1);
    struct Case
    {
        const char* box;
        const char* item;
        QStringList requests;  // reads and writes of the ramp register
        QString status;
    };
    // Seconds × 128 in hex: 60 gives 7680 or 1E00, 30 gives 0F00, 5 gives 0280 and 2 gives 0100.
    // The two ramps are remembered separately: the first change of ramp down reads 0072, although
    // 0071 has been read by then.
    const QList<Case> cases = {
        // The first read fails: the next change reads again.
        {"rampUpComboBox", "1 Minute", {"S0071 1E00"}, "Ramp up speed set to 60"},
        {"rampUpComboBox", "2 Seconds", {"G0071", "S0071 0100"}, "Ramp up speed set to 2"},
        {"rampUpComboBox", "Default", {"S0071 0000"}, "Ramp up speed set to 0"},
        {"rampDownComboBox", "30 Seconds", {"G0072", "S0072 0F00"}, "Ramp down speed set to 30"},
        {"rampDownComboBox", "5 Seconds", {"S0072 0280"}, "Ramp down speed set to 5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        const int from = mark();
        drive->choose(QLatin1String(c.box), QLatin1String(c.item));
        settle();
        // Only the ramp registers are compared, by the prefixes G007 and S007. A read answered
        // with an error is not recorded by the fixture, so the first case lists its write alone.
        QStringList got;
        for (const QString& r : unit->requests().mid(from))
            if (r.startsWith(QLatin1String("G007")) || r.startsWith(QLatin1String("S007")))
                got << r;
        EXPECT_EQ(got, c.requests);
        EXPECT_EQ(status(), c.status);
    }
    // Ramps, unlike levels and the sensor delay, are written without a question.
    EXPECT_TRUE(prompts.asked.isEmpty());
    EXPECT_EQ(log.matching(QStringLiteral("getRegister PMU_MAX_RAMP_UP_SPEED failed")).size(), 1);

    script().reply(QStringLiteral("S0072"), {QStringLiteral("ERROR: 02")}, -1);
    drive->choose(QStringLiteral("rampDownComboBox"), QStringLiteral("1 Second"));
    settle();
    EXPECT_EQ(status(), QStringLiteral("Can't set ramp down speed register"));
    // The ramp box keeps the refused choice, where the delay box would go back to an earlier item.
    EXPECT_EQ(drive->find<QComboBox>(QStringLiteral("rampDownComboBox"))->currentText(), QStringLiteral("1 Second"));
    EXPECT_EQ(log.matching(QStringLiteral("setRegister PMU_MAX_RAMP_DOWN_SPEED failed")).size(), 1);
}

// Checking "Enabled" switches harvesting on only in a calibrated fixture.
TEST_F(DemoModesTest, TheDaylightSwitchRefusesAnUncalibratedFixture)
{
    select();
    auto* box = drive->find<QCheckBox>(QStringLiteral("m_dhEnabledCheckBox"));
    struct Case
    {
        const char* name;
        QString hysteresis;  // empty: the read fails
    };
    // Both 7FFFFF and 0 count as not calibrated. A failed read is treated in the same way, so
    // harvesting stays off unless a calibration could be read.
    for (const Case& c : QList<Case> {{"never calibrated", "7FFFFF"}, {"zero", "000000"}, {"read fails", ""}}) {
        SCOPED_TRACE(c.name);
        fwpeer::FixtureUnitScript& s = script();
        if (c.hysteresis.isEmpty())
            s.reply(QStringLiteral("G005D"), {QStringLiteral("ERROR: 02")}, -1);
        else
            unit->setRegister(0x5D, c.hysteresis);
        prompts.asked.clear();
        const int from = mark();
        // The click checks the box and the refusal clears it again, so the next case starts from
        // the same state.
        ASSERT_TRUE(drive->click(QStringLiteral("m_dhEnabledCheckBox")));
        settle();
        ASSERT_EQ(prompts.asked.size(), 1);
        EXPECT_EQ(prompts.asked[0].title, QStringLiteral("Fixture Not Calibrated"));
        EXPECT_EQ(prompts.asked[0].text, QStringLiteral("You must calibrate this fixture for daylight harvesting first."));
        EXPECT_EQ(prompts.asked[0].icon, QMessageBox::Warning);
        EXPECT_FALSE(box->isChecked());
        EXPECT_TRUE(writesSince(from).isEmpty());
    }

    // The empty script ends the error on G005D. With it still in place, the calibrated value
    // stored next could not be read.
    script();
    unit->setRegister(0x5D, QStringLiteral("002710"));
    prompts.asked.clear();
    int from = mark();
    ASSERT_TRUE(drive->click(QStringLiteral("m_dhEnabledCheckBox")));
    settle();
    EXPECT_TRUE(box->isChecked());
    EXPECT_EQ(writesSince(from), QStringList {QStringLiteral("S0048 05")});
    from = mark();
    ASSERT_TRUE(drive->click(QStringLiteral("m_dhEnabledCheckBox")));
    settle();
    EXPECT_EQ(writesSince(from), QStringList {QStringLiteral("S0048 00")});
    EXPECT_TRUE(prompts.asked.isEmpty());
    EXPECT_TRUE(status().isEmpty());

    script().reply(QStringLiteral("S0048"), {QStringLiteral("ERROR: 02")}, -1);
    ASSERT_TRUE(drive->click(QStringLiteral("m_dhEnabledCheckBox")));
    settle();
    EXPECT_EQ(status(), QStringLiteral("Setting Daylight Enabled mode to 5failed"));
    EXPECT_EQ(log.matching(QStringLiteral("setRegister 0x0048 failed")).size(), 1);
}

// The calibration's fixture: sensor readings by the temporary level it set
// (0: full light, 0x4001: minimum, else the active level), waits on a fast clock.
class DemoCalibrationTest : public DemoModesTest
{
protected:
    void SetUp() override
    {
        DemoModesTest::SetUp();
        // The fatal checks in the base return from its own SetUp() only, and the steps below use
        // unit and window.
        if (HasFatalFailure())
            return;
        // Each pause moves the clock on by 100 ms, so a settling wait of 2500 ms takes 25 pauses
        // and little real time, yet can still be measured on the clock.
        clock.setStepPerPause(100);
        // The three members are read anew at each call, so a test changes the light by assigning
        // to them before calibrate(). The active level of 50 %, 2053, matches neither constant and
        // gives atLevel.
        unit->setAmbientByTemporaryLevel([this](quint16 level) {
            return level == 0 ? full : level == kMinDim ? minimum : atLevel;
        });
        unit->setRegister(0x0008, QStringLiteral("2053"));  // an active level of 50 %
        // An earlier calibration.
        for (const auto& [reg, value] : kEarlier)
            unit->setRegister(reg, QLatin1String(value));
        // Selected after the registers are stored, so that the slider takes over the 50 %.
        select();
        ASSERT_EQ(drive->find<QSlider>(QStringLiteral("m_activeSlider"))->value(), 50);
    }
    // The ambient registers' writes since a mark.
    QStringList ambientWrites(int from) const
    {
        QStringList out;
        // Compared as text: "S005A 004E20" sorts after "S005A", and any entry for 005E before
        // "S005F". The range thus holds the writes to 005A up to 005E, whatever their values.
        for (const QString& w : writesSince(from))
            if (w >= QLatin1String("S005A") && w < QLatin1String("S005F"))
                out << w;
        return out;
    }
    // Clicks Calibrate... and waits for its end; samples the locked controls whenever events run
    // meanwhile.
    void calibrate()
    {
        locked.clear();
        // A timer with interval 0 fires whenever the event loop turns, hence also while the
        // calibration waits with events running. Each sample lists the controls found enabled; an
        // empty entry means that all six were locked.
        QTimer sampler;
        sampler.setInterval(0);
        QObject::connect(&sampler, &QTimer::timeout, [this] {
            // While the run is at work: at its end the controls are given back.
            if (!window->isFixtureBusy())
                return;
            QStringList enabled;
            for (const char* name : {"m_daylightButton", "m_modeTabWidget", "m_selectFixtureButton", "m_joinButton"})
                if (drive->find<QWidget>(QLatin1String(name))->isEnabled())
                    enabled << QLatin1String(name);
            for (const char* name : {"actionReset", "actionSwitchToFieldwright"})
                if (window->findChild<QAction*>(QLatin1String(name))->isEnabled())
                    enabled << QLatin1String(name);
            locked << enabled.join(QLatin1Char(','));
        });
        sampler.start();
        ASSERT_TRUE(drive->click(QStringLiteral("m_daylightButton")));
        settle();
        sampler.stop();
    }
    // The minimum of three samples proves that sampling took place. With no samples the comparison
    // of the two counts would hold without having checked anything.
    void expectUnlocked()
    {
        // Sampled during the waits: nothing could cut in.
        EXPECT_GE(locked.size(), 3);
        EXPECT_EQ(locked.count(QString()), locked.size()) << qPrintable(locked.join(QLatin1Char('|')));
        for (const char* name : {"m_daylightButton", "m_modeTabWidget", "m_selectFixtureButton", "m_joinButton"})
            EXPECT_TRUE(drive->isEnabled(QLatin1String(name))) << name;
        for (const char* name : {"actionReset", "actionSwitchToFieldwright"})
            EXPECT_TRUE(window->findChild<QAction*>(QLatin1String(name))->isEnabled()) << name;
    }

    QMap<quint32, QString> ambientRegisters() const
    {
        // A copy of the five registers, so that the state after a stop can be compared with the
        // one before the run.
        QMap<quint32, QString> out;
        for (quint32 reg = 0x5A; reg <= 0x5E; ++reg)
            out.insert(reg, unit->registerValue(reg));
        return out;
    }

    // These values differ from those a calibration writes, so a write-back can be told from a new
    // value: the gain in 005C is 0080 here and 009C when newly calculated.
    static constexpr std::pair<quint32, const char*> kEarlier[5] = {
        {0x5A, "001000"}, {0x5B, "001000"}, {0x5C, "0080"}, {0x5D, "002000"}, {0x5E, "001800"}};
    quint32 full = 50000;
    quint32 atLevel = 30000;
    quint32 minimum = 10000;
    QStringList locked;
};

// M = 50000, A = 30000, N = 10000 on divisor 255: targets 20000, gain 156,
// the hysteresis pair; harvesting off for the run and on at its end when checked.
TEST_F(DemoCalibrationTest, ThreeReadingsGiveTargetsGainAndHysteresis)
{
    // Both runs use the same fixture. The second finds the results of the first already in the
    // registers and has to write them again all the same.
    for (const bool checked : {false, true}) {
        SCOPED_TRACE(checked ? "harvesting checked" : "harvesting unchecked");
        {
            // The window must not react to this preparation, or a write to 0048 of its own could
            // follow from it.
            const QSignalBlocker quiet(drive->find<QCheckBox>(QStringLiteral("m_dhEnabledCheckBox")));
            drive->find<QCheckBox>(QStringLiteral("m_dhEnabledCheckBox"))->setChecked(checked);
        }
        statuses.clear();
        const int from = mark();
        const qint64 start = clock.steadyMs();
        calibrate();
        EXPECT_TRUE(prompts.asked.isEmpty());
        // Three settling waits of 2500 ms on the clock.
        EXPECT_GE(clock.steadyMs() - start, 7500);
        QStringList expected;
        if (checked)
            expected << QStringLiteral("S0048 00");
        // The levels are forced for 001E = 30 seconds and released with 1 second before any result
        // is written. The target is A − N = 30000 − 10000 = 20000, or 004E20, for 005A and 005B
        // alike; the gain 156 is 009C, and the hysteresis pair 10000 and 8000 is 002710 and
        // 001F40.
        expected << QStringLiteral("S0029 0000001E") << QStringLiteral("S0026 0000") << QStringLiteral("S0027 0000")
                 << QStringLiteral("S0026 2053") << QStringLiteral("S0027 2053") << QStringLiteral("S0026 4001")
                 << QStringLiteral("S0027 4001") << QStringLiteral("S0029 00000001") << QStringLiteral("S005A 004E20")
                 << QStringLiteral("S005B 004E20") << QStringLiteral("S005C 009C") << QStringLiteral("S005D 002710")
                 << QStringLiteral("S005E 001F40");
        if (checked)
            expected << QStringLiteral("S0048 05");
        EXPECT_EQ(writesSince(from), expected);
        EXPECT_EQ(readsSince(from).count(QStringLiteral("G0059")), 3);
        const QStringList shown = {QStringLiteral("Temporarily disabling daylight harvesting"),
                                   QStringLiteral("Measuring ambient light at maximum dimming..."),
                                   QStringLiteral("Reading Ambient Light Sensor..."),
                                   QStringLiteral("Measuring ambient light at active level of 50%..."),
                                   QStringLiteral("Reading Ambient Light Sensor..."),
                                   QStringLiteral("Measuring ambient light at minimum dimming..."),
                                   QStringLiteral("Reading Ambient Light Sensor..."),
                                   QStringLiteral("Setting daylight harvesting registers..."),
                                   QStringLiteral("Setting Daylight Active Target to 20000"),
                                   QStringLiteral("Setting Daylight Inactive Target to 20000"),
                                   QStringLiteral("Setting Daylight Gain to 156"),
                                   QStringLiteral("Setting Daylight Off Hysteresis to 10000"),
                                   QStringLiteral("Setting Daylight On Hysteresis to  8000"),
                                   QStringLiteral("Daylight calibration complete")};
        QStringList got = statuses;
        // These texts belong to the writes to 0048, which only the run with harvesting checked
        // makes. Without them both runs can be held against one list.
        got.removeAll(QStringLiteral("Setting Daylight Enabled mode to 0"));
        got.removeAll(QStringLiteral("Setting Daylight Enabled mode to 5"));
        EXPECT_EQ(got, shown);
        if (!checked) {
            EXPECT_EQ(status(), QStringLiteral("Daylight calibration complete"));
        }
        // The minimum was the last level measured, and the label still shows it.
        EXPECT_EQ(drive->text(QStringLiteral("m_dimmingValueLabel")), QStringLiteral("1%"));
        EXPECT_EQ(drive->find<QCheckBox>(QStringLiteral("m_dhEnabledCheckBox"))->isChecked(), checked);
        expectUnlocked();
    }
    drive->screenshot(QStringLiteral("demo-window-calibrated"));
    // Calibrated now: the switch takes it.
    prompts.asked.clear();
    // The box is checked after the second run, so this click switches harvesting off and the next
    // one on. It is the second that needs the calibration.
    ASSERT_TRUE(drive->click(QStringLiteral("m_dhEnabledCheckBox")));
    settle();
    ASSERT_TRUE(drive->click(QStringLiteral("m_dhEnabledCheckBox")));
    settle();
    EXPECT_TRUE(prompts.asked.isEmpty());
}

// Every stop: its box, no ambient register written from a bad value, the
// controls given back. A stop after the targets were written writes them back,
// newest first; a fixture that stops answering keeps them, and the box and the
// status line say which.
TEST_F(DemoCalibrationTest, StopsBeforeWritingFromBadReadings)
{
    // m, a and n are the readings at full light, at the active level and at the minimum. title and
    // text are those of the one box that each stop has to show.
    struct Case
    {
        const char* name;
        quint32 m, a, n;
        const char* failingRequest;  // answers an error once; null: none
        const char* silentAfter;     // the fixture answers the request that begins so, then nothing
        const char* title;
        const char* text;
        QStringList ambient;  // ambient registers written, then written back
    };
    const QStringList targets = {"S005A 004E20", "S005B 004E20"};
    const QStringList targetsBack = targets + QStringList {"S005B 001000", "S005A 001000"};
    // A refused gain counts as not written, so only the two targets are written back. A gain
    // without an answer may have reached the fixture, so its old value is tried too; when that
    // fails as well, the rest is given up and the box names all three registers. The last case
    // stops before the targets, because the old values have to be read before they are
    // overwritten.
    const QList<Case> cases = {
        {"N equal to A", 50000, 30000, 30000, nullptr, nullptr, "Error", "Error calculating active target.", {}},
        {"N above A", 50000, 30000, 40000, nullptr, nullptr, "Error", "Error calculating active target.", {}},
        {"A equal to M", 30000, 30000, 10000, nullptr, nullptr, "Error", "Error calculating gain.", targetsBack},
        {"reading at full light fails", 50000, 30000, 10000, "G0059", nullptr, "Calibration failure",
         "Failed to read the ambient light sensor.", {}},
        {"gain above 16 bits", 0xFFFFFF, 30000, 10000, nullptr, nullptr, "Error", "Error calculating gain.",
         targetsBack},
        {"gain write refused", 50000, 30000, 10000, "S005C", nullptr, "Calibration failure",
         "Failed to set Daylight Gain.", targetsBack},
        {"silent after the targets", 50000, 30000, 10000, nullptr, "S005B", "Calibration failure",
         "Failed to set Daylight Gain.\n\nFixture 1A2B3C4D is partly calibrated: registers 005A, 005B, 005C were not "
         "written back.",
         targets},
        {"earlier calibration unreadable", 50000, 30000, 10000, "G005C", nullptr, "Calibration failure",
         "Failed to read the daylight harvesting registers.", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        full = c.m;
        atLevel = c.a;
        minimum = c.n;
        // One case leaves its targets in the fixture, so the earlier calibration is stored again
        // for each case and not just once.
        for (const auto& [reg, value] : kEarlier)
            unit->setRegister(reg, QLatin1String(value));
        const QMap<quint32, QString> before = ambientRegisters();
        fwpeer::FixtureUnitScript& s = script();
        // The requests left unanswered, as the peer's thread takes them.
        struct Silenced
        {
            QMutex lock;
            QStringList requests;
        };
        // The list is filled on the peer's thread while the test polls it, hence the lock. The
        // script's callback shares ownership, so the list lives as long as either side uses it.
        const auto silenced = std::make_shared<Silenced>();
        const auto silencedRequests = [silenced] {
            QMutexLocker locker(&silenced->lock);
            return silenced->requests;
        };
        if (c.failingRequest)
            s.reply(QLatin1String(c.failingRequest), {QStringLiteral("ERROR: 02")}, 1);
        if (c.silentAfter) {
            const QString after = QLatin1String(c.silentAfter);
            fwpeer::FixtureUnitScript* silent = &s;
            // The request that matches is still answered; those after it are not. So 005B is
            // written and the gain that follows is the first to go unanswered. The hook holds a
            // plain pointer to the script and has to be removed before that script is replaced.
            unit->setRequestHook([silent, after](const QString& request) {
                if (request.startsWith(after))
                    silent->silence(QString(), -1);
            });
            // Nothing answers once a request goes unanswered: the reply waits run out at once.
            s.setOnSilence([this, silenced](const QString& request) {
                // Stepping starts with the first unanswered request and not earlier: until then
                // the answers come in real time, and a wait on a stepped clock could run out
                // before them.
                gwClock.setStepAnswerWaits(true);
                gwClock.setStepPerPause(100);
                QMutexLocker locker(&silenced->lock);
                silenced->requests << request;
            });
        }
        prompts.asked.clear();
        const int from = mark();
        calibrate();
        if (c.silentAfter) {
            // The write-back was tried: the gain's old value; the fixture answers again only
            // once the peer has taken it.
            const QStringList tried = {QStringLiteral("S005C 009C"), QStringLiteral("S005C 0080")};
            // Exactly two requests go unanswered, the new gain and its old value. A third would
            // mean that the write-back had gone on to the targets after the fixture fell silent.
            EXPECT_TRUE(fwtest::pumpUntil([&] { return silencedRequests() == tried; }, 5000))
                << qPrintable(silencedRequests().join(QLatin1Char(' ')));
        }
        // The hook goes first, since it points into the script that the call to script() below
        // replaces. Clock and script are then set back, so that the next case finds a fixture that
        // answers.
        unit->setRequestHook({});
        gwClock.paceAtOnce();
        script();
        ASSERT_EQ(prompts.asked.size(), 1);
        EXPECT_EQ(prompts.asked[0].icon, QMessageBox::Critical);
        EXPECT_EQ(prompts.asked[0].title, QLatin1String(c.title));
        EXPECT_EQ(prompts.asked[0].text, QLatin1String(c.text)) << qPrintable(prompts.asked[0].text);
        EXPECT_EQ(ambientWrites(from), c.ambient);
        if (c.silentAfter) {
            // The status line carries the second paragraph of the box, the part after the blank
            // line.
            EXPECT_EQ(status(), prompts.asked[0].text.section(QStringLiteral("\n\n"), 1));
            EXPECT_FALSE(log.matching(QStringLiteral("is partly calibrated")).isEmpty());
            drive->screenshot(QStringLiteral("demo-window-partly-calibrated"));
        } else {
            EXPECT_EQ(ambientRegisters(), before);
        }
        // The fixture was handed back to its own levels, and nothing came after the stop.
        const QStringList writes = writesSince(from);
        // Stops at the very first reading have to release the fixture too; an index of -1 would
        // mean that it was left at a forced level.
        const qsizetype release = writes.indexOf(QStringLiteral("S0029 00000001"));
        ASSERT_GE(release, 0);
        EXPECT_EQ(writes.mid(release + 1), c.ambient) << qPrintable(writes.join(QLatin1Char(' ')));
        expectUnlocked();
    }
    // Two cases stop at the target, N equal to A and N above A, and a single one at a failed
    // reading. Higher counts would mean that a case had stopped twice.
    EXPECT_EQ(log.matching(QStringLiteral("Error calculating active target")).size(), 2);
    EXPECT_EQ(log.matching(QStringLiteral("getRegister PMU_AMBIENT_SENSOR_VALUE failed")).size(), 1);

    // An active level of 0: nothing is changed at all.
    {
        // The register still holds 50 %, so the refusal shows that the calibration goes by the
        // slider. Blocked signals keep this change from the window.
        const QSignalBlocker quiet(drive->find<QSlider>(QStringLiteral("m_activeSlider")));
        drive->find<QSlider>(QStringLiteral("m_activeSlider"))->setValue(0);
    }
    prompts.asked.clear();
    const int from = mark();
    calibrate();
    ASSERT_EQ(prompts.asked.size(), 1);
    EXPECT_EQ(prompts.asked[0].title, QStringLiteral("Calibration failure"));
    EXPECT_EQ(prompts.asked[0].text, QStringLiteral("Unable to calibrate fixture with active target set to 0."));
    EXPECT_TRUE(writesSince(from).isEmpty());
}

}  // namespace

// A calibration that stops, with harvesting checked: a failed reading, a calculation error
// and a refused write each leave the fixture harvesting again, its last write.
TEST_F(DemoCalibrationTest, AStopGivesHarvestingBack)
{
    // m, a and n are again the readings at full light, active level and minimum. failingRequest is
    // refused once; where it is null, the readings themselves lead to the stop.
    struct Case
    {
        const char* name;
        quint32 m, a, n;
        const char* failingRequest;
    };
    // The stops lie at different stages: before any result, in the calculation, and after the
    // targets have been written.
    const QList<Case> cases = {
        {"reading at full light fails", 50000, 30000, 10000, "G0059"},
        {"N equal to A", 50000, 30000, 30000, nullptr},
        {"gain write refused", 50000, 30000, 10000, "S005C"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            // Box and register are both set to on by the test, so they agree at the start without
            // a write by the window.
            const QSignalBlocker quiet(drive->find<QCheckBox>(QStringLiteral("m_dhEnabledCheckBox")));
            drive->find<QCheckBox>(QStringLiteral("m_dhEnabledCheckBox"))->setChecked(true);
        }
        unit->setRegister(0x48, QStringLiteral("05"));
        full = c.m;
        atLevel = c.a;
        minimum = c.n;
        // The error is given for one request only, so a script left over from an earlier case is
        // used up and does not disturb the next one.
        if (c.failingRequest)
            script().reply(QLatin1String(c.failingRequest), {QStringLiteral("ERROR: 02")}, 1);
        prompts.asked.clear();
        const int from = mark();
        calibrate();
        ASSERT_EQ(prompts.asked.size(), 1);
        const QStringList writes = writesSince(from);
        ASSERT_FALSE(writes.isEmpty());
        // These two writes frame the run. Between them lie the forced levels and the release, and
        // in the third case the targets and their write-back, so harvesting resumes only once the
        // old registers are in place.
        EXPECT_EQ(writes.first(), QStringLiteral("S0048 00"));
        EXPECT_EQ(writes.last(), QStringLiteral("S0048 05"));
        EXPECT_EQ(unit->registerValue(0x48), QStringLiteral("05"));
        expectUnlocked();
    }
}
