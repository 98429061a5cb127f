#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QPointer>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QSettings>
#include <QSlider>
#include <QStatusBar>
#include <QTabWidget>

#include <bit>
#include <memory>
#include <vector>

#include "democatalogue.h"
#include "demofixturedialog.h"
#include "demowindow.h"
#include "kxworker.h"
#include "dialogdriver.h"
#include "discoveryagent.h"
#include "embergateway.h"
#include "fixtureunitpty.h"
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

using fwpeer::FixtureUnitPty;
using fwpeer::RadioCoprocessorPty;

namespace {

constexpr quint32 kRemoteSn = 0x1A2B3C4D;
constexpr quint32 kCableSn = 0x0C0FFEE1;
constexpr quint32 kOtherCableSn = 0x0C0FFEE2;
constexpr quint64 kSerialNetFirmware = 0x010100180C01ull;  // 1.1.0: a SerialNet radio

QString hex8(quint32 v)
{
    return QStringLiteral("%1").arg(v, 8, 16, QLatin1Char('0')).toUpper();
}

// The values a progress dialog shows, from the first that shows while it lives.
class ProgressValues : public QObject
{
public:
    ProgressValues() { qApp->installEventFilter(this); }
    ~ProgressValues() override { qApp->removeEventFilter(this); }
    QList<int> values;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && !m_bar)
            if (auto* dialog = qobject_cast<QProgressDialog*>(watched)) {
                m_bar = dialog->findChild<QProgressBar*>();
                if (m_bar) {
                    values << m_bar->value();
                    connect(m_bar, &QProgressBar::valueChanged, this, [this](int v) { values << v; });
                }
            }
        return false;
    }

private:
    QPointer<QProgressBar> m_bar;
};

// The demonstration window with its adapter on the simulated coprocessor and
// fixtures on USB cables; the port listing shows the open ones.
class DemoFixtureTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QSettings().clear();
        ASSERT_TRUE(catalogue.load());
        clock.setFastPause(true);
        gwClock.setFastPause(true);
        // The adapter's pace runs on at once on the workers too; its answers come in real time.
        gwClock.paceAtOnce();
        DiscoveryAgent::setPortLister([this] {
            QList<DiscoveryAgent::UsbPort> ports;
            if (adapter.isOpen())
                ports.append({adapter.slavePath(), adapter.slavePath(), QStringLiteral("adapter"), true, 0x1A86, true,
                              0x7523});
            for (const auto& u : cables)
                if (u->isOpen() && QFile::exists(u->slavePath()))
                    ports.append({u->slavePath(), u->slavePath(), QStringLiteral("cable"), true, 0x0403, true, 0x6001});
            return ports;
        });
        DiscoveryAgent::setUsbGatewaySetup([this](Gateway_USB_Ember* g) {
            g->setClock(&gwClock);
            g->serialThread()->setClock(&gwClock);
        });
        window = std::make_unique<DemoWindow>();
        drive = std::make_unique<fwtest::DialogDriver>(window.get());
        window->show();
        ASSERT_TRUE(fwtest::pumpUntil([this] { return !window->isSearching(); }, 20000));
        ASSERT_EQ(window->state(), DemoWindow::GATEWAY_CONNECTED);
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
        ShortAddressCache::Instance()->removeAddressForSN(kRemoteSn);
        catalogue.restore();
        QSettings().clear();
    }
    // Joins the factory default network, which is on the air.
    void join()
    {
        const QString nwid = RVNetwork::s_FactoryDefaultNwidStr;
        if (!onAir)
            adapter.core().addNetwork({RVNetwork::panidFromNwid(nwid), 0x0101,
                                       quint8(std::countr_zero(RVNetwork::chmaskFromNwid(nwid))), -50});
        onAir = true;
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
    // Runs the fixture dialog from the window's button; act drives it.
    void select(const std::function<void(fwtest::DialogDriver&)>& act)
    {
        fwtest::whenModalShows([act](QWidget* modal) {
            fwtest::DialogDriver d(modal);
            act(d);
        });
        ASSERT_TRUE(drive->click(QStringLiteral("m_selectFixtureButton")));
        settle();
    }
    void selectBySerial(quint32 sn)
    {
        select([sn](fwtest::DialogDriver& d) {
            d.type(QStringLiteral("m_snLineEdit"), hex8(sn));
            d.click(QStringLiteral("m_connectButton"));
        });
    }
    fwpeer::FixtureUnit& remote(quint32 sn)
    {
        return adapter.core().addFixture(sn, quint16(sn & 0xFFFF));
    }
    FixtureUnitPty& cable(quint32 sn, quint64 firmware = fwpeer::FixtureUnit::s_defaultFirmware)
    {
        cables.push_back(std::make_unique<FixtureUnitPty>(sn));
        cables.back()->unit().setFirmwareVersion(firmware);
        return *cables.back();
    }
    // The requests that change the unit: register writes and radio commands.
    static QStringList writes(const fwpeer::FixtureUnit& unit)
    {
        QStringList out;
        for (const QString& r : unit.requests())
            if (r.startsWith(QLatin1Char('S')) || r.startsWith(QLatin1Char('W')) || r.startsWith(QLatin1Char('!')))
                out << r;
        return out;
    }
    QStringList statusLines() const
    {
        QStringList out;
        for (const QString& l : log.lines())
            if (l.contains(QLatin1String("showStatusMessage")))
                out << l.section(QLatin1Char('"'), 1, 1);
        return out;
    }
    void reset()
    {
        window->findChild<QAction*>(QStringLiteral("actionReset"))->trigger();
        // The cables are searched on a worker; a fixture found is reset at its end, each step on
        // a worker too.
        ASSERT_TRUE(
            fwtest::pumpUntil([this] { return !window->isSearchingCables() && !window->isResetting(); }, 60000));
    }

    fwtest::LogCapture log {1000};
    fwtest::OffsetClock clock;
    fwtest::CurrentClockScope clockScope {&clock};
    fwtest::OffsetClock gwClock;
    RadioCoprocessorPty adapter;
    std::vector<std::unique_ptr<FixtureUnitPty>> cables;
    ScriptedPrompts prompts;
    std::unique_ptr<DemoWindow> window;
    std::unique_ptr<fwtest::DialogDriver> drive;
    fwtest::DemoCatalogue catalogue;
    bool onAir = false;
};

// A selected fixture: the label by kind and child count, the controls enabled
// once its minimum dimming value is known, the Automatic tab current.
TEST_F(DemoFixtureTest, SelectingShowsTheFixtureAndEnablesTheControls)
{
    struct Case
    {
        const char* name;
        quint32 prodCode;
        int children;
        QString label;
        bool daylight;
    };
    const QList<Case> cases = {
        {"Gen2 fixture", 0x00020103, 0, QStringLiteral("1A2B3C4D"), true},
        {"Gen1 fixture, no daylight harvesting", 0x00010101, 0, QStringLiteral("1A2B3C4D"), false},
        {"adapter, one child", 0x00070101, 1, QStringLiteral("1A2B3C4D (1 child)"), true},
        {"adapter, three children", 0x00070101, 3, QStringLiteral("1A2B3C4D (3 children)"), true},
    };
    join();
    fwpeer::FixtureUnit& unit = remote(kRemoteSn);
    auto* tabs = drive->find<QTabWidget>(QStringLiteral("m_modeTabWidget"));
    tabs->setCurrentIndex(0);
    settle();
    QPointer<PMU> previous;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        unit.setRegister(0x0001, hex8(c.prodCode));
        // Children of a kind that needs no characterization.
        unit.setDali({});
        for (int i = 0; i < c.children; ++i) {
            fwpeer::DaliChild child;
            child.setIdentity(0x00080101, 0x0100, 0x2000 + quint32(i));
            unit.addDaliChild(child);
        }
        unit.setRegister(0x68, hex8(quint32(c.children)).right(2));
        selectBySerial(kRemoteSn);
        ASSERT_NE(window->pmu(), nullptr);
        EXPECT_EQ(drive->text(QStringLiteral("m_fixtureSNLabel")), c.label);
        EXPECT_EQ(window->pmu()->m_EEminDim, 0x4001u);
        for (const char* name : {"m_modeTabWidget", "m_manualSlider", "m_activeSlider", "m_inactiveSlider",
                                 "m_delayComboBox", "rampUpComboBox", "rampDownComboBox"})
            EXPECT_TRUE(drive->isEnabled(QLatin1String(name))) << name;
        EXPECT_EQ(drive->isEnabled(QStringLiteral("m_dhEnabledCheckBox")), c.daylight);
        EXPECT_EQ(drive->isEnabled(QStringLiteral("m_daylightButton")), c.daylight);
        EXPECT_EQ(tabs->currentIndex(), 1);
        EXPECT_TRUE(window->findChild<QAction*>(QStringLiteral("actionSwitchToFieldwright"))->isEnabled());
        // The record replaced is deleted with the selection of the next.
        EXPECT_TRUE(previous.isNull());
        previous = window->pmu();
    }
    drive->screenshot(QStringLiteral("demo-window-fixture-selected"));
    EXPECT_TRUE(prompts.asked.isEmpty());

    // Hidden, the window drops its fixture and deletes it.
    window->hide();
    EXPECT_EQ(window->pmu(), nullptr);
    EXPECT_TRUE(previous.isNull());
}

// Cancel changes nothing; a fixture whose minimum dimming value cannot be
// read is shown, but the controls stay as they were.
TEST_F(DemoFixtureTest, CancelKeepsTheFixtureAndAFailedMinimumKeepsTheControls)
{
    join();
    remote(kRemoteSn).setRegister(0x0001, QStringLiteral("00010101"));
    select([](fwtest::DialogDriver& d) { d.click(QStringLiteral("m_cancelButton")); });
    EXPECT_EQ(window->pmu(), nullptr);
    EXPECT_EQ(drive->text(QStringLiteral("m_fixtureSNLabel")), QStringLiteral("--------"));
    EXPECT_TRUE(window->findChild<QAction*>(QStringLiteral("actionSwitchToFieldwright"))->isEnabled());

    // The dialog's record has its minimum unset; the window's read of it fails.
    auto script = std::make_shared<fwpeer::FixtureUnitScript>();
    script->reply(QStringLiteral("G002D"), {QStringLiteral("ERROR: 02")}, -1);
    adapter.core().editNode(kRemoteSn, [&](auto& n) { n.script = script; });
    selectBySerial(kRemoteSn);
    ASSERT_NE(window->pmu(), nullptr);
    EXPECT_EQ(drive->text(QStringLiteral("m_fixtureSNLabel")), QStringLiteral("1A2B3C4D"));
    EXPECT_EQ(log.matching(QStringLiteral("getRegister PMU_MINIMUM_DIMMING_VALUE failed")).size(), 1);
    EXPECT_FALSE(drive->isEnabled(QStringLiteral("m_manualSlider")));
    EXPECT_FALSE(drive->isEnabled(QStringLiteral("m_dhEnabledCheckBox")));
}

// The reset of a fixture on its cable: the rows in order, then the radio on
// the factory default network, for both kinds of radio (the older one without
// dim ramps: no ramp rows).
TEST_F(DemoFixtureTest, ResetWritesTheDefaultsAndMovesTheRadio)
{
    struct Case
    {
        const char* name;
        quint64 firmware;
        const char* prodCode;
        bool daylight;
        bool ramps;
        QStringList radio;  // the requests after the defaults and the leave; empty: the EZSP network change
        QList<int> progress;
    };
    const QString panid = QStringLiteral("%1").arg(RVNetwork::panidFromNwid(RVNetwork::s_FactoryDefaultNwidStr), 16, 16,
                                                   QLatin1Char('0')).toUpper();
    const QString chmask = QStringLiteral("%1").arg(RVNetwork::chmaskFromNwid(RVNetwork::s_FactoryDefaultNwidStr), 8,
                                                    16, QLatin1Char('0')).toUpper();
    ASSERT_EQ(panid.size(), 16);
    ASSERT_EQ(chmask.size(), 8);
    const QList<Case> cases = {
        {"EZSP radio", fwpeer::FixtureUnit::s_defaultFirmware, "00020103", true, true, {},
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 12}},
        // A Gen1 fixture: no daylight harvesting; its firmware has no dim ramps.
        {"AT-command radio", kSerialNetFirmware, "00010101", false, false,
         {QStringLiteral("WAT+WPANID=") + panid, QStringLiteral("WAT+WCHMASK=") + chmask,
          QStringLiteral("WAT+WAUTONET=1"), QStringLiteral("WATZ")},
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cables.clear();
        join();
        prompts.asked.clear();
        prompts.answers = {QMessageBox::Ok};
        log.clear();
        FixtureUnitPty& unit = cable(kCableSn, c.firmware);
        unit.unit().setRegister(0x0001, QString::fromLatin1(c.prodCode));
        ProgressValues progress;
        reset();
        // From the dialog's empty bar to the last step; the close resets the bar.
        QList<int> shown = progress.values;
        if (!shown.isEmpty() && shown.first() < 0)
            shown.removeFirst();
        if (!shown.isEmpty() && shown.last() < 0)
            shown.removeLast();
        EXPECT_EQ(shown, c.progress);
        ASSERT_GE(prompts.asked.size(), 2);
        EXPECT_EQ(prompts.asked[0].title, QStringLiteral("Confirm Reset"));
        EXPECT_EQ(prompts.asked[0].text,
                  QStringLiteral("Are you sure that you want to reset 0C0FFEE1 to factory settings? This can not be undone."));
        EXPECT_EQ(prompts.asked[0].defaultButton, QMessageBox::Cancel);
        EXPECT_EQ(prompts.asked.last().title, QStringLiteral("Reset Complete"));
        EXPECT_EQ(prompts.asked.last().text, QStringLiteral("Reset Complete. Before proceeding, please:\n\n1) Unplug the "
                                                            "USB cable\n\n2) Power cycle the fixture"));
        EXPECT_EQ(prompts.asked.size(), 2);
        // The adapter left the network first.
        EXPECT_EQ(window->state(), DemoWindow::GATEWAY_CONNECTED);
        EXPECT_FALSE(adapter.core().onNetwork());

        QStringList expected = {QStringLiteral("S0008 0000"), QStringLiteral("S0009 8001"), QStringLiteral("S000B 0000")};
        QStringList rows = {QStringLiteral("Connecting to fixture..."), QStringLiteral("Setting active level..."),
                            QStringLiteral("Setting inactive level..."), QStringLiteral("Setting sensor delay...")};
        if (c.daylight) {
            expected << QStringLiteral("S0048 00");
            rows << QStringLiteral("Disabling daylight harvesting...");
        }
        if (c.ramps) {
            expected << QStringLiteral("S0071 0000") << QStringLiteral("S0072 0000");
            rows << QStringLiteral("Resetting ramp up speed...") << QStringLiteral("Resetting ramp down speed...");
        }
        expected << QStringLiteral("WAT+WAUTONET=0");
        rows << QStringLiteral("Leaving network...");
        const QStringList got = writes(unit.unit());
        ASSERT_GT(got.size(), expected.size());
        EXPECT_EQ(got.mid(0, expected.size()), expected);
        if (c.radio.isEmpty()) {
            // changeNetwork: the network registers, then the change itself.
            EXPECT_EQ(got.last(), QStringLiteral("!N1"));
            EXPECT_EQ(unit.unit().networkChanges(), 1);
            EXPECT_EQ(unit.unit().lastNetworkChange().panid, panid);
            EXPECT_EQ(unit.unit().lastNetworkChange().chmask, chmask);
        } else {
            EXPECT_EQ(got.mid(got.size() - c.radio.size()), c.radio);
            EXPECT_EQ(unit.unit().networkChanges(), 0);
        }
        EXPECT_EQ(statusLines(), rows);
        EXPECT_TRUE(drive->find<QStatusBar>(QStringLiteral("m_statusBar"))->currentMessage().isEmpty());
        // The time-out after a reset says nothing.
        fwtest::moveClock(clock, 2000);
        EXPECT_EQ(prompts.asked.size(), 2);
    }
}

// Cancel at "Confirm Reset": nothing written, the network kept; no fixture
// on a cable: "Reset Failed" two seconds later.
TEST_F(DemoFixtureTest, ResetCancelledOrWithoutAFixtureChangesNothing)
{
    join();
    FixtureUnitPty& unit = cable(kCableSn);
    prompts.answers = {QMessageBox::Cancel};
    reset();
    ASSERT_EQ(prompts.asked.size(), 1);
    EXPECT_EQ(prompts.asked[0].title, QStringLiteral("Confirm Reset"));
    EXPECT_EQ(log.matching(QStringLiteral("User cancelled reset")).size(), 1);
    EXPECT_TRUE(writes(unit.unit()).isEmpty());
    EXPECT_EQ(window->state(), DemoWindow::JOINED_AS_ROUTER);
    EXPECT_TRUE(adapter.core().onNetwork());
    fwtest::moveClock(clock, 2000);
    EXPECT_EQ(prompts.asked.size(), 1);

    cables.clear();
    reset();
    fwtest::moveClock(clock, 1999);
    EXPECT_EQ(prompts.asked.size(), 1);
    fwtest::moveClock(clock, 1);
    ASSERT_EQ(prompts.asked.size(), 2);
    EXPECT_EQ(prompts.asked[1].title, QStringLiteral("Reset Failed"));
    EXPECT_EQ(prompts.asked[1].text,
              QStringLiteral("Unable to connect to fixture via USB.\n\nPlease check connection and try again."));
}

// A failed row ends the reset with the row's text and " failed".
TEST_F(DemoFixtureTest, AFailedRowEndsTheReset)
{
    FixtureUnitPty& unit = cable(kCableSn);
    unit.script().reply(QStringLiteral("S0009"), {QStringLiteral("ERROR: 02")}, -1);
    prompts.answers = {QMessageBox::Ok};
    reset();
    EXPECT_EQ(log.matching(QStringLiteral("setRegister PMU_LIGHT_OVERRIDE_INACTIVE_LEVEL failed")).size(), 1);
    EXPECT_EQ(statusLines().last(), QStringLiteral("Setting inactive level... failed"));
    EXPECT_EQ(writes(unit.unit()), (QStringList {QStringLiteral("S0008 0000"), QStringLiteral("S0009 8001")}));
    ASSERT_EQ(prompts.asked.size(), 1);  // the confirmation only
}

// Runs Discover in the fixture dialog until the round has ended, then cancels it.
void discoverAndCancel(fwtest::DialogDriver& d, fwtest::OffsetClock& gwClock, int expected)
{
    d.click(QStringLiteral("m_discoverButton"));
    ASSERT_TRUE(fwtest::pumpUntil(
        [&] { return d.find<QComboBox>(QStringLiteral("m_fixtureComboBox"))->count() == expected; }, 5000));
    QCoreApplication::processEvents();
    fwtest::moveClock(gwClock, 5000);
    ASSERT_TRUE(fwtest::pumpUntil([&] { return d.isEnabled(QStringLiteral("m_discoverButton")); }, 5000));
    d.click(QStringLiteral("m_cancelButton"));
}

// After a Discover the agent also holds the adapter's remote records: the
// reset takes out and resets only the fixture it announced, the first cable's;
// the other cable and the remote fixture are left alone, and nothing is
// deleted twice or left behind (the sanitizers watch the window's end).
TEST_F(DemoFixtureTest, ResetAfterADiscoverTakesOnlyTheAnnouncedFixture)
{
    join();
    fwpeer::FixtureUnit& onAir = remote(kRemoteSn);
    select([this](fwtest::DialogDriver& d) { discoverAndCancel(d, gwClock, 1); });
    EXPECT_EQ(log.matchingUnquoted(QStringLiteral("Discovered PMU S/N 1A2B3C4D")).size(), 1);

    FixtureUnitPty& first = cable(kCableSn);
    FixtureUnitPty& second = cable(kOtherCableSn);
    prompts.answers = {QMessageBox::Ok};
    reset();
    ASSERT_FALSE(prompts.asked.isEmpty());
    EXPECT_EQ(prompts.asked[0].text,
              QStringLiteral("Are you sure that you want to reset 0C0FFEE1 to factory settings? This can not be undone."));
    EXPECT_EQ(prompts.asked.last().title, QStringLiteral("Reset Complete"));
    EXPECT_TRUE(writes(first.unit()).contains(QStringLiteral("S0008 0000")));
    EXPECT_TRUE(writes(second.unit()).isEmpty());
    EXPECT_TRUE(writes(onAir).isEmpty());

    // The reset record left the agent: a second Reset finds the first cable again.
    prompts.asked.clear();
    prompts.answers = {QMessageBox::Cancel};
    reset();
    ASSERT_EQ(prompts.asked.size(), 1);
    EXPECT_TRUE(prompts.asked[0].text.contains(QStringLiteral("0C0FFEE1")));
}

// A Reset that found nothing stays connected to the agent's announcements:
// the adapter's discoveries then reach the window, which skips and discards
// them while the fixture dialog still lists them.
TEST_F(DemoFixtureTest, AnnouncementsAfterAFruitlessResetAreSkipped)
{
    join();
    remote(kRemoteSn);
    reset();
    fwtest::moveClock(clock, 2000);
    ASSERT_EQ(prompts.titles(), QStringList {QStringLiteral("Reset Failed")});
    reset();  // connected once, not twice
    fwtest::moveClock(clock, 2000);

    select([this](fwtest::DialogDriver& d) { discoverAndCancel(d, gwClock, 1); });
    EXPECT_EQ(log.matchingUnquoted(QStringLiteral("Discovered PMU S/N 1A2B3C4D")).size(), 1);
    EXPECT_EQ(log.matching(QStringLiteral("Not a USB PMU - skipping")).size(), 1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(window->fixtureDialog()->findChild<QComboBox*>(QStringLiteral("m_fixtureComboBox"))->itemText(0),
              QStringLiteral("1A2B3C4D"));
}

}  // namespace

// Another fixture selected while the held one is in manual mode: the held one leaves manual
// mode first and gets its daylight harvesting back, and the new one never gets the old one's
// daylight setting. From the Automatic tab, and for the same fixture again, the same holds.
TEST_F(DemoFixtureTest, ReplacingAFixtureInManualModeGivesItBack)
{
    constexpr quint32 kOtherSn = 0x1A2B3C5E;
    const struct
    {
        const char* name;
        int tab;  // current when the next fixture is selected
        bool another;
    } rows[] = {
        {"Manual tab, another fixture", 0, true},
        {"Manual tab, the same fixture", 0, false},
        {"Automatic tab, another fixture", 1, true},
    };
    join();
    fwpeer::FixtureUnit& held = remote(kRemoteSn);
    fwpeer::FixtureUnit& other = remote(kOtherSn);
    for (fwpeer::FixtureUnit* u : {&held, &other})
        u->setRegister(0x0001, QStringLiteral("00020103"));
    auto* tabs = drive->find<QTabWidget>(QStringLiteral("m_modeTabWidget"));
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        held.setRegister(0x48, QStringLiteral("05"));
        other.setRegister(0x48, QStringLiteral("00"));
        tabs->setCurrentIndex(1);
        settle();
        selectBySerial(kRemoteSn);
        ASSERT_EQ(window->pmu()->m_EEsn, kRemoteSn);
        ASSERT_TRUE(drive->find<QCheckBox>(QStringLiteral("m_dhEnabledCheckBox"))->isChecked());
        if (row.tab == 0) {
            tabs->setCurrentIndex(0);
            settle();
            ASSERT_EQ(held.registerValue(0x48), QStringLiteral("00"));  // manual mode: daylight off
            ASSERT_EQ(held.registerValue(0x2A), QStringLiteral("01"));
        }
        const int otherWrites = int(writes(other).size());
        selectBySerial(row.another ? kOtherSn : kRemoteSn);
        EXPECT_EQ(window->pmu()->m_EEsn, row.another ? kOtherSn : kRemoteSn);
        EXPECT_EQ(tabs->currentIndex(), 1);
        EXPECT_EQ(held.registerValue(0x48), QStringLiteral("05"));
        EXPECT_EQ(held.registerValue(0x2A), QStringLiteral("00"));
        EXPECT_EQ(held.registerValue(0x2B), QStringLiteral("FFFF"));
        EXPECT_EQ(other.registerValue(0x48), QStringLiteral("00"));
        EXPECT_FALSE(writes(other).mid(otherWrites).contains(QStringLiteral("S0048 05")));
    }
}
