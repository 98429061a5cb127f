/*
 * Runs device conversations on worker threads and checks that a cancel falling inside a chosen
 * pause ends the worker quickly. Each row of one table builds its simulated devices, the worker
 * that talks to them and a test that recognises the pause. A scripted clock lets earlier pauses
 * pass without waiting, cancels the worker from inside the chosen one, and from then on pauses in
 * real time, so the measured time from cancel to thread end shows whether the pause heeded the
 * stop flag. The loop at the end drives the rows one by one, then takes worker, devices and
 * process-wide state down in that order, so that no row inherits anything from the one before.
 */
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QThread>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "bodyworker.h"
#include "factoryresetthread.h"
#include "fakegateway.h"
#include "fixtureunitpty.h"
#include "levkeypad_remote.h"
#include "offsetclock.h"
#include "pmu_remote.h"
#include "pmu_usb.h"
#include "pushwizardglobals.h"
#include "pushwupdatethread.h"
#include "rvmodel.h"
#include "rvnetwork.h"
#include "rvrule.h"
#include "rvzone.h"
#include "sensor_remote.h"
#include "sensor_usb.h"
#include "sensorprogramming.h"
#include "shortaddresscache.h"
#include "underdesksensor.h"
#include "workerkit.h"

namespace {

constexpr quint32 kSerial = 0x0A123456;  // a first-family serial number
// The version's numbers sit one to a byte from bit 40 down: 0x01, 0x00, 0x09 reads 1.0.9, just as
// 0x01, 0x02, 0x1E below reads 1.2.30.
constexpr quint64 kFw109 = 0x010009000000ull;
constexpr quint64 kFw21 = 0x020100000000ull;
constexpr quint64 kFw1230 = 0x01021E000000ull;  // 1.2.30: a radio module, not an EZSP radio

// The clock of the rows. Until the row's pause comes, pauses go by at once and move the
// clock on by their length; the row's pause, on the row's worker thread, cancels the worker
// as it begins, and from then on every pause is the real one of the system clock.
class CancelAtPause : public fwtest::OffsetClock
{
public:
    // Called on whichever thread pauses, so the choice of the row's pause has to look at the
    // calling thread as well as the length.
    void pause(int ms) override
    {
        // The order of these tests matters. The predicate comes last, so it runs only on the row's
        // worker thread and never again after the cancel; a row may therefore give it a side
        // effect, as the targeted reset row does.
        if (!m_cancelled && m_worker && KXWorker::current() == m_worker && m_isThePause(ms)) {
            // Started before the cancel, so that the measured time covers all of the stop. The
            // timer needs no lock, because it is started and read on the worker's own thread.
            m_sinceCancel.start();
            m_cancelled = true;
            m_worker->cancel();
        }
        // The pause that has just triggered the cancel comes through here too, as a real pause
        // with the stop flag already set. A 2000 ms pause that ignored the flag would last its
        // full length and break the 100 ms limit.
        if (m_cancelled) {
            KXClock::pause(ms);
        } else {
            // The skipped pause takes no real time, so the yield gives other threads a turn while
            // the worker runs through its retries.
            QThread::yieldCurrentThread();
            advance(ms);
        }
    }
    // Arms the clock for worker; the end of its thread is timed from the cancel.
    void watch(KXWorker* worker, std::function<bool(int)> isThePause)
    {
        // Must be set before the worker starts: these two members are plain and are read on the
        // worker's thread.
        m_worker = worker;
        m_isThePause = std::move(isThePause);
        // The direct connection runs the lambda on the ending thread itself. A queued one would
        // wait for the test thread's event loop and add that delay to the measurement.
        QObject::connect(worker, &QThread::finished, worker, [this] { m_endMs = m_sinceCancel.elapsed(); },
                         Qt::DirectConnection);
    }
    bool cancelled() const { return m_cancelled.load(); }
    qint64 endMs() const { return m_endMs.load(); }

private:
    KXWorker* m_worker = nullptr;
    std::function<bool(int)> m_isThePause;
    // Atomic because the worker's thread sets it while the test's thread polls it.
    std::atomic<bool> m_cancelled {false};
    QElapsedTimer m_sinceCancel;
    // Stays -1 until the thread's end has been signalled.
    std::atomic<qint64> m_endMs {-1};
};

// A worker whose body the row gives.
// What a row's worker talks to and through, kept until the worker is gone.
using Keep = std::vector<std::shared_ptr<void>>;

// Builds an object and files it in keep. The shared_ptr<void> still destroys it as a T, and the
// returned reference stays good when the vector grows, since only the pointers move. Make an
// object after those it uses, because keep is emptied from the back.
template <typename T, typename... Args>
T& kept(Keep& keep, Args&&... args)
{
    auto p = std::make_shared<T>(std::forward<Args>(args)...);
    keep.push_back(p);
    return *p;
}

// A firmware of 0 leaves the unit with the version it was made with. The gateway is filed in keep,
// and the unit is reached through it.
fwpeer::FakeGateway& gatewayWithUnit(Keep& keep, quint32 sn, quint64 firmware = 0)
{
    auto& gw = kept<fwpeer::FakeGateway>(keep);
    fwpeer::FixtureUnit& unit = gw.addUnit(sn);
    if (firmware)
        unit.setFirmwareVersion(firmware);
    return gw;
}

// A fixture on a cable whose unawaited first command has gone.
PMU_USB& cableFixture(Keep& keep, fwpeer::FixtureUnitPty& pty)
{
    auto& pmu = kept<PMU_USB>(keep, pty.slavePath());
    // Kept short because silent rows run into this time-out in real time; only pauses are skipped
    // by the clock.
    pmu.setTimeoutMs(100);
    pmu.m_EEsn = pty.unit().serialNumber();
    // Off the window's thread, as every exchange with a device.
    fwtest::runOnAWorker([&pmu] {
        QString ignored;
        pmu.issueCommand(QStringLiteral("G0002"), ignored, 5);
    });
    // Waits up to 2 s for the fixture to have received that command, so that a silence scripted by
    // the row afterwards falls on the row's own commands.
    pty.waitForRequests(1, 2000);
    return pmu;
}

std::unique_ptr<KXWorker> body(std::function<void()> f)
{
    return std::make_unique<fwtest::BodyWorker>(std::move(f));
}

// Matches on the exact length. With pauseOf(2000), a 100 ms pause just moves the clock on by 100,
// and the first 2000 ms pause on the worker's thread takes the cancel. If the tested code changes
// a pause's length, its row fails with "the worker never came to its pause".
std::function<bool(int)> pauseOf(int ms)
{
    return [ms](int pause) { return pause == ms; };
}

// One conversation to interrupt. The make function runs on the test's thread just before the
// worker starts, and what its worker refers to must live in keep or in something kept there, since
// its locals are gone by then.
struct Row
{
    const char* name;
    // Makes the worker; what it uses goes to keep, the row's pause to isThePause.
    std::function<std::unique_ptr<KXWorker>(Keep& keep, std::function<bool(int)>& isThePause)> make;
    // A pause inside a step that runs to its end once begun: what holds once the worker has
    // ended, in place of the quick end.
    std::function<void(Keep& keep)> ranToItsEnd = nullptr;
};

}  // namespace

// A cancel that falls in any pause of a device conversation on a worker's thread ends the
// worker within 100 ms, well before the pause would have ended; in a step that runs to its
// end once begun (a radio module taking its network), the step ends first.
TEST(WorkerPauseCancel, EveryDevicePauseEndsAtTheStopFlag)
{
    // Building the list touches no device: each setup runs only when the loop reaches its row.
    const QList<Row> rows = {
        {"bootload of a silent fixture on the cable, 10 tries 2 s apart",
         [](Keep& keep, auto& at) {
             auto& pty = kept<fwpeer::FixtureUnitPty>(keep, kSerial);
             PMU_USB& pmu = cableFixture(keep, pty);
             pty.script().silence(QString(), -1);
             // The cancel lands in the first wait between tries, so the remaining tries must not
             // be made for the worker to end in time.
             at = pauseOf(2000);
             return body([&pmu] { pmu.sendBootloadCommand(QStringLiteral("!B"), 100); });
         }},
        {"bootload of a silent sensor on the cable",
         [](Keep& keep, auto& at) {
             auto& pty = kept<fwpeer::FixtureUnitPty>(keep, kSerial);
             pty.script().silence(QString(), -1);
             auto& sensor = kept<Sensor_USB>(keep, pty.slavePath());
             sensor.setCommandTimeoutMs(100);
             at = pauseOf(2000);
             return body([&sensor] {
                 QString command = QStringLiteral("!B");
                 sensor.sendBootloadCommand(command);
             });
         }},
        {"bootload of a silent sensor through a gateway",
         [](Keep& keep, auto& at) {
             auto& gw = gatewayWithUnit(keep, kSerial);
             // Only the bootload command goes unanswered; the script leaves the other commands
             // alone.
             gw.script().silence(QStringLiteral("!B"), -1);
             auto& sensor = kept<Sensor_Remote>(keep, kSerial, 0x3456);
             sensor.setGateway(&gw);
             at = pauseOf(2000);
             return body([&sensor] {
                 QString command = QStringLiteral("!B");
                 sensor.sendBootloadCommand(command);
             });
         }},
        {"battery read of a first-family unit: the wait after its reboot",
         [](Keep& keep, auto& at) {
             auto& gw = gatewayWithUnit(keep, kSerial);
             // Each Q10 is refused, not just the first, so the read keeps failing and goes on to
             // its recovery waits.
             gw.script().reply(QStringLiteral("Q10"), {QStringLiteral("ERROR: 01")}, -1);
             auto& pmu = kept<PMU_Remote>(keep, kSerial, 0x3456);
             pmu.setGateway(&gw);
             pmu.m_EEfwRevDate = kFw21;  // a Q-form unit
             at = pauseOf(3000);
             return body([&pmu] {
                 unsigned long n = 0;
                 pmu.getBatteryRegister(0, 5, n);
             });
         }},
        {"battery read of a first-family unit: the wait after a later failure",
         [](Keep& keep, auto& at) {
             auto& gw = gatewayWithUnit(keep, kSerial);
             gw.script().reply(QStringLiteral("Q10"), {QStringLiteral("ERROR: 01")}, -1);
             auto& pmu = kept<PMU_Remote>(keep, kSerial, 0x3456);
             pmu.setGateway(&gw);
             pmu.m_EEfwRevDate = kFw21;
             // Same setup as the row before, but a 3000 ms pause no longer matches: it passes at
             // once, moving the clock on 3 s, and the run continues to the shorter wait.
             at = pauseOf(100);
             return body([&pmu] {
                 unsigned long n = 0;
                 pmu.getBatteryRegister(0, 5, n);
             });
         }},
        {"fixture network change",
         [](Keep& keep, auto& at) {
             auto& gw = gatewayWithUnit(keep, kSerial, kFw21);
             auto& pmu = kept<PMU_Remote>(keep, kSerial, 0x3456);
             pmu.setGateway(&gw);
             // The record and the simulated unit carry the same version, so what the code decides
             // from the record fits what the unit is.
             pmu.m_EEfwRevDate = kFw21;
             at = pauseOf(1000);
             return body([&pmu] {
                 pmu.changeNetwork(1, RVNetwork::panidFromNwid(QStringLiteral("B03")),
                                   static_cast<unsigned long>(RVNetwork::chmaskFromNwid(QStringLiteral("B03"))), 0x10,
                                   false);
             });
         }},
        {"DALI child's minimum level, asked twice",
         [](Keep& keep, auto& at) {
             auto& gw = gatewayWithUnit(keep, kSerial);
             auto& pmu = kept<PMU_Remote>(keep, kSerial, 0x3456);
             pmu.setGateway(&gw);
             pmu.m_EEfwRevDate = kFw109;
             at = pauseOf(200);
             return body([&pmu] {
                 QString reply;
                 pmu.readDaliChildMinDim(1, reply);
             });
         }},
        {"sensor network change on the cable",
         [](Keep& keep, auto& at) {
             auto& pty = kept<fwpeer::FixtureUnitPty>(keep, kSerial);
             auto& sensor = kept<Sensor_USB>(keep, pty.slavePath());
             sensor.setCommandTimeoutMs(500);
             at = pauseOf(1000);
             return body([&sensor] {
                 sensor.changeNetwork(0, RVNetwork::panidFromNwid(QStringLiteral("A03")),
                                      static_cast<unsigned long>(RVNetwork::chmaskFromNwid(QStringLiteral("A03"))), 0,
                                      false);
             });
         }},
        {"sensor network change through a gateway",
         [](Keep& keep, auto& at) {
             auto& gw = gatewayWithUnit(keep, kSerial);
             auto& sensor = kept<Sensor_Remote>(keep, kSerial, 0x3456);
             sensor.setGateway(&gw);
             at = pauseOf(1000);
             return body([&sensor] {
                 sensor.changeNetwork(0, RVNetwork::panidFromNwid(QStringLiteral("A03")),
                                      static_cast<unsigned long>(RVNetwork::chmaskFromNwid(QStringLiteral("A03"))), 0,
                                      false);
             });
         }},
        {"keypad network change",
         [](Keep& keep, auto& at) {
             auto& gw = gatewayWithUnit(keep, kSerial);
             auto& keypad = kept<LevKeypad_Remote>(keep, kSerial, 0x3456);
             keypad.setGateway(&gw);
             at = pauseOf(1000);
             return body([&keypad] {
                 keypad.changeNetwork(0, RVNetwork::panidFromNwid(QStringLiteral("A02")),
                                      static_cast<unsigned long>(RVNetwork::chmaskFromNwid(QStringLiteral("A02"))), 0,
                                      false);
             });
         }},
        {"sensor programming through a gateway, between two registers",
         [](Keep& keep, auto& at) {
             auto& gw = kept<fwpeer::FakeGateway>(keep, Gateway::TypeTCPEmber);
             fwpeer::FixtureUnit& unit = gw.addUnit(kSerial);
             unit.setRegister(0x0000, QStringLiteral("0201030C0A1B"));
             unit.setRegister(0x0001, QStringLiteral("0000BEEF"));
             auto& model = kept<RVModel>(keep);
             RVZone* zone = model.createNewZone();
             zone->m_networkId = QStringLiteral("B07");
             model.createRVNetwork(QStringLiteral("B07"));
             auto& record = kept<UnderdeskSensor>(keep);
             // Ties the sensor's record to the zone on B07, the network made in the model just
             // above.
             record.m_zoneId = zone->m_zoneId;
             record.m_mapName = QStringLiteral("Desk 4");
             auto& sensor = kept<Sensor_Remote>(keep, kSerial, 0x3456);
             sensor.setGateway(&gw);
             at = pauseOf(1000);
             return body([&sensor, &model, &record] { sensor.toPhysicalSensor(&model, &record); });
         }},
        {"vibration mode, between two registers",
         [](Keep& keep, auto& at) {
             auto& gw = gatewayWithUnit(keep, kSerial);
             auto& sensor = kept<Sensor_Remote>(keep, kSerial, 0x3456);
             sensor.setGateway(&gw);
             at = pauseOf(1000);
             return body([&sensor] { SensorProgramming::writeVibrationMode(&sensor, 1); });
         }},
        {"factory reset of a fixture on the cable, between its radio module's registers",
         [](Keep& keep, auto& at) {
             auto& pty = kept<fwpeer::FixtureUnitPty>(keep, kSerial);
             pty.unit().setFirmwareVersion(kFw1230);
             PMU_USB& pmu = cableFixture(keep, pty);
             // Both unit and record say 1.2.30, which puts the reset on the road for a radio
             // module, the step that must not be cut short.
             pmu.m_EEfwRevDate = kFw1230;
             auto& model = kept<RVModel>(keep);
             at = pauseOf(100);
             return std::unique_ptr<KXWorker>(std::make_unique<FactoryResetThread>(
                 FactoryResetThread::ResetNetwork, nullptr, &model, QList<PMU*> {&pmu}, QList<Sensor*> {},
                 QList<LevKeypad*> {}));
         },
         // The radio takes its last registers and its restart: it is never left half configured.
         [](Keep& keep) {
             // The cast from void is valid only because this row files its FixtureUnitPty first.
             // Anything kept before it would make this read the wrong type.
             const QStringList sent = static_cast<fwpeer::FixtureUnitPty*>(keep.front().get())->unit().requests();
             EXPECT_TRUE(sent.contains(QStringLiteral("WAT+WAUTONET=1"))) << qPrintable(sent.join(' '));
             // Being last also shows that nothing more was sent once the restart had gone out.
             EXPECT_EQ(sent.last(), QStringLiteral("WATZ"));
         }},
        {"sync's targeted wireless reset, the fixture silent after it",
         [](Keep& keep, auto& at) {
             // These two flags are process-wide, so the loop clears them after each row.
             g_forceSync = true;
             g_issueTargetedWirelessReset = true;
             auto& gw = kept<fwpeer::FakeGateway>(keep, Gateway::TypeTCPEmber, QStringLiteral("A01"));
             fwpeer::FixtureUnit& unit = gw.addUnit(kSerial);
             unit.setFirmwareVersion(kFw1230);
             unit.setRegister(0x1D, QStringLiteral("00"));
             auto& model = kept<RVModel>(keep);
             // The rule, and the fixture record below, are handed to the model rather than to
             // keep.
             auto* rule = new RVRule();
             rule->m_activeLevel = 100;
             rule->m_inactiveLevel = 1;
             model.m_rules.append(rule);
             RVZone* zone = model.createNewZone();
             zone->m_ruleUuid = rule->m_uuid;
             zone->m_networkId = QStringLiteral("A01");
             auto* pmu = new PMU_Remote(kSerial, 0x0001);
             pmu->setGateway(&gw);
             pmu->m_zoneId = zone->m_zoneId;
             pmu->m_networkId = QStringLiteral("A02");  // the sync moves it
             pmu->m_mapName = QStringLiteral("Hall");
             model.m_pmus.append(pmu);
             // The first pause after the radio restart is the wait for the fixture to come back.
             at = [&gw](int) {
                 // The pause is known by what came before it, not by its length: until the fixture
                 // has been sent !W, each pause is answered false and skipped. The first one after
                 // it silences the fixture and takes the cancel, so the fixture cannot come back
                 // and end the wait by itself.
                 if (!gw.commandTexts(kSerial).contains(QStringLiteral("!W")))
                     return false;
                 gw.script().silence(QString(), -1);
                 return true;
             };
             return std::unique_ptr<KXWorker>(std::make_unique<PushWUpdateThread>(
                 QStringLiteral("A01"), &gw, nullptr, nullptr, &model, PushWizardOp::SYNC, QList<PMU*> {pmu}));
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Declared ahead of the worker and what it uses, so the clock outlives them even if the
        // row is left early.
        CancelAtPause clock;
        fwtest::CurrentClockScope scope(&clock);
        Keep keep;
        std::function<bool(int)> isThePause;
        std::unique_ptr<KXWorker> worker = row.make(keep, isThePause);
        worker->setClock(&clock);
        // Armed before the start, so that neither an early pause nor the thread's end can be
        // missed.
        clock.watch(worker.get(), isThePause);
        worker->start();
        // Also ends when the worker finishes without meeting its pause, so such a row fails at the
        // next check instead of using up the 30 s.
        EXPECT_TRUE(fwtest::pumpUntil([&] { return clock.cancelled() || worker->isFinished(); }, 30000));
        EXPECT_TRUE(clock.cancelled()) << "the worker never came to its pause";
        // The 30 s only keeps a stuck worker from hanging the test; the limit that matters is
        // checked below on the clock's own measurement.
        EXPECT_TRUE(fwtest::waitForWorkerEnd(*worker, 30000));
        if (clock.cancelled()) {
            // Needed beside the upper limit: an end that was never recorded reads -1, which would
            // pass as less than 100.
            EXPECT_GE(clock.endMs(), 0);
            if (row.ranToItsEnd) {
                row.ranToItsEnd(keep);
            } else {
                EXPECT_LT(clock.endMs(), 100);
            }
        }
        // The worker goes before the objects in keep, because its body holds references to them.
        worker.reset();
        while (!keep.empty())
            keep.pop_back();  // last made, first gone
        g_forceSync = g_issueTargetedWirelessReset = false;
        // The cache is shared by the whole process and all rows use the same serial number, so an
        // address learned in one row would otherwise be found by the next.
        ShortAddressCache::Instance()->removeAddressForSN(kSerial);
    }
}
