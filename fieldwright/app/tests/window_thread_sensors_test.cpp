// The sensor and keypad dialogs' exchanges with the shared adapter (the lookup after a
// Connect's join, the scan for networks, a discovery round's request) while the adapter
// answers or is silent, alone or beside another run's join of another network: the window's
// thread never waits for them and their window's way out is taken at once.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QElapsedTimer>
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
            gwClock.setStepGate([this, real, beat, atBeat] {
                return gwClock.offset() - *atBeat < 250 || real->elapsed() - *beat > 1000;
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
                    const bool shown = fwtest::pumpUntil([&] { return site.shown(drive); }, 30000);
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
