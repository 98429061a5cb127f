// The sensor and keypad dialogs' exchanges with the shared adapter (the lookup after a
// Connect's join, the scan for networks, a discovery round's request) while the adapter
// answers or is silent, alone or beside another run's join of another network: the window's
// thread never waits for them and their window's way out is taken at once.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <functional>
#include <memory>

#include "addsensordialog.h"
#include "addvntkeypaddialog.h"
#include "bodyworker.h"
#include "dialogdriver.h"
#include "embergateway.h"
#include "gapmeter.h"
#include "globalgateway.h"
#include "kxworker.h"
#include "radiosite.h"
#include "recordinghost.h"
#include "resumeafterrequest.h"
#include "rvmodel.h"
#include "rvnetwork.h"
#include "shortaddresscache.h"

namespace {

constexpr quint32 kSensorSn = 0x71000011;
constexpr quint32 kKeypadSn = 0x7A000011;
constexpr quint64 kFirmware = 0x20100;

class WindowThreadSensors : public fwtest::RadioSite
{
protected:
    void SetUp() override
    {
        RadioSite::SetUp();
        // The serial road's network, where the nodes are found.
        peer->core().addNetwork(fwtest::airOf(RVNetwork::s_FactoryDefaultNwidStr));
        // A network under its own short PAN id, which a scan lists.
        peer->core().addNetwork(fwtest::airOf(QStringLiteral("C12")));
        addFixture(kSensorSn, kFirmware);
        addFixture(kKeypadSn, kFirmware);
    }
    void TearDown() override
    {
        gwClock.setStepGate({});
        RadioSite::TearDown();
        model.purge();
    }

    // After a row: its workers ended, the adapter answering and off the network it joined.
    void settle()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        gwClock.setStepGate({});
        gwClock.setStepPerPause(0);
        {
            fwpeer::ResumeAfterRequest answerAgain(*peer);
            EXPECT_TRUE(KXWorker::finishHandedOff()) << "a worker outlived the workers' bound";
            answerAgain.stop();
        }
        peer->setPaused(false);
        EXPECT_TRUE(fwtest::pumpUntil([] { return KXWorker::handedOffAlive() == 0; }, 30000));
        EXPECT_TRUE(fwtest::offWindow([this] {
            if (std::shared_ptr<EmberGateway> held = gg->holdGateway())
                held->leaveNetwork();
        }));
        for (quint32 sn : sns)
            ShortAddressCache::Instance()->removeAddressForSN(sn);
    }

    RVModel model;
    fwtest::RecordingHost host;
};

}  // namespace

// Each site, with the adapter answering and silent, alone and beside another run's join of
// C02 on a worker. The adapter's waits step its clock by at most 250 ms a beat of the window's
// thread (or after a second without one), so a wait on that thread shows as a gap of a second
// at least. Answering and alone, the site's result shows as before; then (or, silent, once the
// request is out) the Escape or close is taken at once and every worker ends.
TEST_F(WindowThreadSensors, AdapterExchangesKeepTheWindowAnswering)
{
    using Drive = fwtest::DialogDriver;
    struct Site
    {
        const char* name;
        std::function<std::unique_ptr<QDialog>()> make;
        std::function<bool(Drive&)> before;  // to just before the press
        const char* button;                  // the press
        std::function<bool(Drive&)> shown;   // the result, as before
        bool escape;                         // else the close
    };
    const auto serialRoad = [](const char* serial) {
        return [serial](Drive& drive) {
            return drive.setChecked(QStringLiteral("enterSerials_radioButton"), true)
                   && drive.click(QStringLiteral("method_next_pushButton"))
                   && drive.type(QStringLiteral("serialNumber_lineEdit"), QString::fromLatin1(serial));
        };
    };
    const auto discoverRoad = [](Drive& drive) {
        return drive.setChecked(QStringLiteral("discover_radioButton"), true)
               && drive.click(QStringLiteral("method_next_pushButton"));
    };
    const auto connected = [](const char* serial) {
        return [serial](Drive& drive) {
            return drive.text(QStringLiteral("status2_label"))
                   == QStringLiteral("Connected to %1 on %2 at 0011")
                          .arg(QString::fromLatin1(serial), RVNetwork::s_FactoryDefaultNwidStr);
        };
    };
    const auto networksListed = [](Drive& drive) {
        return drive.find<QComboBox>(QStringLiteral("network_comboBox"))->findText(QStringLiteral("C12")) >= 0;
    };
    const QList<Site> sites = {
        {"add sensor, the lookup of Connect", [this] { return std::make_unique<AddSensorDialog>(4, &model, host); },
         serialRoad("71000011"), "connect_pushButton", connected("71000011"), true},
        {"add sensor, Scan for Networks", [this] { return std::make_unique<AddSensorDialog>(4, &model, host); },
         discoverRoad, "scanNetworks_pushButton", networksListed, false},
        {"add sensor, the discovery's request",
         [this] { return std::make_unique<AddSensorDialog>(4, &model, host); }, discoverRoad, "discover_pushButton",
         [this](Drive&) { return broadcasts().contains(QByteArray("F0A0A0002\r")); }, true},
        {"add keypad, the lookup of Connect",
         [this] { return std::make_unique<AddVntKeypadDialog>(&model, host, nullptr); }, serialRoad("7A000011"),
         "connect_pushButton", connected("7a000011"), false},
        {"add keypad, Scan for Networks",
         [this] { return std::make_unique<AddVntKeypadDialog>(&model, host, nullptr); }, discoverRoad,
         "scanNetworks_pushButton", networksListed, true},
        {"add keypad, the discovery's request",
         [this] { return std::make_unique<AddVntKeypadDialog>(&model, host, nullptr); }, discoverRoad,
         "discover_pushButton", [this](Drive&) { return broadcasts().contains(QByteArray("F0A0A0001\r")); }, false},
    };
    struct Condition
    {
        const char* name;
        bool silent;
        bool beside;
    };
    const Condition conditions[] = {
        {"answering, alone", false, false},
        {"answering, beside another join", false, true},
        {"silent, alone", true, false},
        {"silent, beside another join", true, true},
    };
    // The window's heartbeat, on the real clock.
    auto real = std::make_shared<QElapsedTimer>();
    real->start();
    auto beat = std::make_shared<std::atomic<qint64>>(0);
    auto atBeat = std::make_shared<std::atomic<qint64>>(0);  // the adapter's clock then
    QTimer heart;
    heart.setTimerType(Qt::PreciseTimer);
    QObject::connect(&heart, &QTimer::timeout, [this, real, beat, atBeat] {
        *beat = real->elapsed();
        *atBeat = gwClock.offset();
    });
    heart.start(20);
    for (const Site& site : sites) {
        for (const Condition& c : conditions) {
            SCOPED_TRACE(std::string(site.name) + ", " + c.name);
            ASSERT_NE(gg->getGateway(nullptr, false), nullptr);
            std::unique_ptr<QDialog> d = site.make();
            Drive drive(d.get());
            d->show();
            QCoreApplication::processEvents();
            ASSERT_TRUE(site.before(drive));
            *beat = real->elapsed();
            *atBeat = gwClock.offset();
            gwClock.setStepPerPause(50);
            // The adapter's time runs on once what the adapter sent has been taken, and no
            // further than the window's heartbeat allows.
            gwClock.setStepGate([this, real, beat, atBeat] {
                return peer->isAcknowledged()
                       && (gwClock.offset() - *atBeat < 250 || real->elapsed() - *beat > 1000);
            });
            // Another run joins C02 meanwhile, on its own worker.
            std::atomic<bool> otherDone {false};
            std::unique_ptr<fwtest::BodyWorker> other;
            if (c.beside) {
                const QString c02 = QStringLiteral("C02");
                other = std::make_unique<fwtest::BodyWorker>([this, c02, &otherDone] {
                    gg->joinNetwork(RVNetwork::panidFromNwid(c02), RVNetwork::chmaskFromNwid(c02), false, false,
                                    false, 3, false);
                    otherDone = true;
                });
                other->start();
                ASSERT_TRUE(fwtest::pumpUntil([&] { return frames(s_joinFrame) > 0 || otherDone; }, 30000));
            }
            if (c.silent)
                peer->setPaused(true);
            const qsizetype before = peer->received().size();
            fwtest::GapMeter gaps;
            ASSERT_TRUE(drive.click(QString::fromLatin1(site.button)));
            fwtest::moveClock(dlgClock, 100);
            if (c.silent) {
                // The request reaches the silent adapter; a while later, the way out.
                EXPECT_TRUE(fwtest::pumpUntil([&] { return peer->received().size() > before; }, 30000))
                    << "no request reached the adapter";
                fwtest::pumpUntil([] { return false; }, 300);
            } else {
                EXPECT_TRUE(fwtest::pumpUntil([&] { return otherDone || !c.beside; }, 60000));
                if (!c.beside) {
                    // A scan press the dialog dropped while its own adapter work still ran (its
                    // button given back, nothing shown) is pressed again, as a user would.
                    int presses = 1;
                    const bool shown = fwtest::pumpUntil(
                        [&] {
                            if (site.shown(drive))
                                return true;
                            if (presses < 3 && QByteArray(site.button) == "scanNetworks_pushButton"
                                && drive.isEnabled(QString::fromLatin1(site.button))
                                && drive.text(QStringLiteral("status_label")).isEmpty()) {
                                ++presses;
                                drive.click(QString::fromLatin1(site.button));
                                fwtest::moveClock(dlgClock, 100);
                            }
                            return false;
                        },
                        30000);
                    EXPECT_TRUE(shown) << "the site's result was not shown: "
                                       << qPrintable(drive.text(QStringLiteral("status_label")));
                }
            }
            QElapsedTimer wayOut;
            wayOut.start();
            if (site.escape)
                QTest::keyClick(d.get(), Qt::Key_Escape);
            else
                d->close();
            EXPECT_FALSE(d->isVisible()) << "the way out was not taken";
            EXPECT_LT(wayOut.elapsed(), 250) << "the way out waited";
            gaps.stop();
            EXPECT_LE(gaps.longestMissMs(), 250) << "the window's thread stood still";
            d.reset();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            gwClock.setStepGate({});
            gwClock.setStepPerPause(0);
            {
                fwpeer::ResumeAfterRequest answerAgain(*peer);
                EXPECT_TRUE(KXWorker::finishHandedOff()) << "a worker outlived the workers' bound";
                answerAgain.stop();
            }
            peer->setPaused(false);
            other.reset();
            EXPECT_TRUE(fwtest::pumpUntil([] { return KXWorker::handedOffAlive() == 0; }, 30000));
            fwtest::BodyWorker leave([this] {
                if (std::shared_ptr<EmberGateway> held = gg->holdGateway())
                    held->leaveNetwork();
            });
            leave.start();
            EXPECT_TRUE(fwtest::pumpUntil([&] { return leave.isFinished(); }, 30000));
            for (quint32 sn : sns)
                ShortAddressCache::Instance()->removeAddressForSN(sn);
        }
    }
}

namespace {

// The two add dialogs' discovery pages, for the rows below.
struct DiscoveryPage
{
    const char* name;
    std::function<std::unique_ptr<QDialog>(RVModel&, fwtest::RecordingHost&)> make;
    QByteArray round;                          // the request a round broadcasts
    std::function<bool(QDialog*)> answersCount;  // the discovering flag
};

QList<DiscoveryPage> discoveryPages()
{
    return {
        {"add sensor",
         [](RVModel& model, fwtest::RecordingHost& host) { return std::make_unique<AddSensorDialog>(4, &model, host); },
         QByteArray("F0A0A0002\r"), [](QDialog* d) { return static_cast<AddSensorDialog*>(d)->m_discovering; }},
        {"add keypad",
         [](RVModel& model, fwtest::RecordingHost& host) {
             return std::make_unique<AddVntKeypadDialog>(&model, host, nullptr);
         },
         QByteArray("F0A0A0001\r"), [](QDialog* d) { return static_cast<AddVntKeypadDialog*>(d)->isDiscovering(); }},
    };
}

}  // namespace

// Stop Discovering ends the discovery whenever it is pressed: before its first round, while a
// round's request waits for the adapter, in a round's window and in the pause between rounds
// (where a round's answers no longer count). No round goes out after it, and the page is idle.
TEST_F(WindowThreadSensors, StopDiscoveringEndsTheDiscoveryAtAnyMoment)
{
    enum Moment { BeforeTheFirstRound, InARoundsRequest, InARoundsWindow, InThePause };
    const struct
    {
        const char* name;
        Moment moment;
    } moments[] = {
        {"before the first round", BeforeTheFirstRound},
        {"while a round's request waits", InARoundsRequest},
        {"in a round's window", InARoundsWindow},
        {"in the pause between rounds", InThePause},
    };
    for (const DiscoveryPage& page : discoveryPages()) {
        for (const auto& m : moments) {
            SCOPED_TRACE(std::string(page.name) + ", " + m.name);
            std::unique_ptr<QDialog> d = page.make(model, host);
            fwtest::DialogDriver drive(d.get());
            d->show();
            ASSERT_TRUE(drive.setChecked(QStringLiteral("discover_radioButton"), true));
            ASSERT_TRUE(drive.click(QStringLiteral("method_next_pushButton")));
            const auto rounds = [&] { return int(broadcasts().count(page.round)); };
            const int joinsBefore = frames(s_joinFrame);
            const int roundsBefore = rounds();
            ASSERT_TRUE(drive.click(QStringLiteral("discover_pushButton")));
            if (m.moment != BeforeTheFirstRound) {
                fwtest::moveClock(dlgClock, 100);
                ASSERT_TRUE(fwtest::pumpUntil([&] { return rounds() == roundsBefore + 1; }, 30000));
                // The round's window starts on the adapter's thread once its request is out.
                ASSERT_TRUE(drive.untilIdle());
                ASSERT_TRUE(fwtest::pumpUntil([&] { return gwClock.activeTimers() > 0; }, 10000));
            }
            if (m.moment == InARoundsRequest || m.moment == InThePause) {
                fwtest::moveClock(gwClock, 5000);
                ASSERT_TRUE(fwtest::pumpUntil([&] { return !page.answersCount(d.get()); }, 10000));
            }
            if (m.moment == InARoundsRequest) {
                peer->setPaused(true);
                const qsizetype before = peer->received().size();
                fwtest::moveClock(dlgClock, 1000);
                ASSERT_TRUE(fwtest::pumpUntil([&] { return peer->received().size() > before; }, 30000))
                    << "the next round's request did not reach the adapter";
            }
            ASSERT_EQ(drive.text(QStringLiteral("discover_pushButton")), QStringLiteral("Stop Discovering"));
            ASSERT_TRUE(drive.click(QStringLiteral("discover_pushButton")));
            EXPECT_EQ(drive.text(QStringLiteral("discover_pushButton")), QStringLiteral("Discover"));
            EXPECT_TRUE(drive.isEnabled(QStringLiteral("network_comboBox")));
            EXPECT_EQ(drive.text(QStringLiteral("status_label")), QString());
            peer->setPaused(false);
            ASSERT_TRUE(drive.untilIdle());
            // What was on its way is out; nothing follows, however long the clocks run.
            fwtest::pumpUntil([] { return false; }, 200);
            const int roundsAtStop = rounds();
            for (int i = 0; i < 4; ++i) {
                fwtest::moveClock(dlgClock, 100);
                fwtest::moveClock(gwClock, 5000);
                fwtest::moveClock(dlgClock, 1000);
                fwtest::pumpUntil([] { return false; }, 50);
            }
            EXPECT_EQ(rounds(), roundsAtStop) << "a round went out after the Stop";
            EXPECT_LE(rounds(), roundsBefore + 2);
            if (m.moment == BeforeTheFirstRound) {
                EXPECT_EQ(frames(s_joinFrame), joinsBefore) << "the stopped discovery joined";
            }
            EXPECT_EQ(drive.text(QStringLiteral("discover_pushButton")), QStringLiteral("Discover"));
            EXPECT_FALSE(page.answersCount(d.get()));
            d->close();
            d.reset();
            settle();
        }
    }
}

// The adapter goes silent while discovery repeats: the round whose request it does not take
// ends the discovery with the silent adapter's text, and no round follows.
TEST_F(WindowThreadSensors, AnUnansweredRoundEndsTheDiscoveryWithTheSilentAdaptersText)
{
    for (const DiscoveryPage& page : discoveryPages()) {
        SCOPED_TRACE(page.name);
        std::unique_ptr<QDialog> d = page.make(model, host);
        fwtest::DialogDriver drive(d.get());
        d->show();
        ASSERT_TRUE(drive.setChecked(QStringLiteral("discover_radioButton"), true));
        ASSERT_TRUE(drive.click(QStringLiteral("method_next_pushButton")));
        const auto rounds = [&] { return int(broadcasts().count(page.round)); };
        const int roundsBefore = rounds();
        ASSERT_TRUE(drive.click(QStringLiteral("discover_pushButton")));
        fwtest::moveClock(dlgClock, 100);
        ASSERT_TRUE(fwtest::pumpUntil([&] { return rounds() == roundsBefore + 1; }, 30000));
        ASSERT_TRUE(drive.untilIdle());
        ASSERT_TRUE(fwtest::pumpUntil([&] { return gwClock.activeTimers() > 0; }, 10000));
        // Silent from this round's window on: the next round's request waits out its time-out.
        peer->setPaused(true);
        gwClock.setStepPerPause(50);
        fwtest::moveClock(gwClock, 5000);
        const bool ended = fwtest::moveClockUntil(
            dlgClock,
            [&] { return drive.text(QStringLiteral("discover_pushButton")) == QStringLiteral("Discover"); }, 100,
            30000);
        ASSERT_TRUE(ended) << "the discovery went on: " << qPrintable(drive.text(QStringLiteral("status_label")));
        EXPECT_EQ(drive.text(QStringLiteral("status_label")), GlobalGateway::silentAdapterText());
        EXPECT_EQ(drive.find<QLabel>(QStringLiteral("status_label"))->palette().color(QPalette::WindowText),
                  QColor(Qt::red));
        EXPECT_TRUE(drive.isEnabled(QStringLiteral("network_comboBox")));
        EXPECT_FALSE(page.answersCount(d.get()));
        EXPECT_TRUE(drive.untilIdle(1000));
        // Answering again: nothing more goes out by itself.
        gwClock.setStepPerPause(0);
        peer->setPaused(false);
        fwtest::pumpUntil([] { return false; }, 200);
        const int roundsAtEnd = rounds();
        for (int i = 0; i < 3; ++i) {
            fwtest::moveClock(gwClock, 5000);
            fwtest::moveClock(dlgClock, 1000);
            fwtest::pumpUntil([] { return false; }, 50);
        }
        EXPECT_EQ(rounds(), roundsAtEnd);
        d->close();
        d.reset();
        settle();
    }
}
