#include "factoryresetthread.h"

#include <QDateTime>
#include <QMessageBox>

#include "devicepause.h"
#include "embergateway.h"
#include "globalgateway.h"
#include "kxdebug.h"
#include "levkeypad_remote.h"
#include "networklocker.h"
#include "pmu_remote.h"
#include "pmu_usb.h"
#include "remoteform.h"
#include "rvmodel.h"
#include "rvnetwork.h"
#include "sensor_remote.h"

namespace {

// The pause between two radio commands of an older unit's network reset.
constexpr int s_radioPauseMs = 100;

QString hexUpper(quint64 value, int digits)
{
    return QStringLiteral("%1").arg(value, digits, 16, QLatin1Char('0')).toUpper();
}

}  // namespace

FactoryResetThread::FactoryResetThread(int options, Gateway* gateway, RVModel* model, const QList<PMU*>& pmus,
                                       const QList<Sensor*>& sensors, const QList<LevKeypad*>& keypads,
                                       QObject* parent)
    : KXWorker(parent), m_options(options), m_gateway(gateway), m_map(model, MapNodeChange::Announce::Later),
      m_mark(std::make_shared<AdapterMark>())
{
    for (PMU* pmu : pmus) {
        if (!pmu)
            continue;
        FixtureItem item;
        // A map record is the window's: the worker talks through a copy.
        if (qobject_cast<PMU_Remote*>(pmu)) {
            item.copy = std::make_unique<PMU_Remote>(static_cast<unsigned long>(pmu->m_EEsn), pmu->m_wsrc);
            PMU_Remote* c = item.copy.get();
            c->m_EEfwRevDate = pmu->m_EEfwRevDate;
            c->m_EEprodCode = pmu->m_EEprodCode;
            c->m_networkId = pmu->m_networkId;
            c->m_networkRole = pmu->m_networkRole;
            c->m_flags = pmu->m_flags;
            c->m_supportsDaylightHarvesting = pmu->m_supportsDaylightHarvesting;
            c->m_EErampUpSpeed = pmu->m_EErampUpSpeed;
            c->m_EErampDownSpeed = pmu->m_EErampDownSpeed;
        } else {
            item.cable = pmu;
        }
        m_pmus.push_back(std::move(item));
    }
    for (Sensor* s : sensors) {
        if (!s)
            continue;
        if (model && model->getSensorBySN(s->m_EEsn))
            m_mapSensors.insert(s->m_EEsn);
        m_sensors.push_back(remoteFormOf(*s));
    }
    for (LevKeypad* k : keypads) {
        if (!k)
            continue;
        if (model && model->getLevKeypadBySN(quint32(k->m_EEsn)))
            m_mapKeypads.insert(k->m_EEsn);
        auto copy = std::make_unique<LevKeypad_Remote>(static_cast<unsigned long>(k->m_EEsn), k->m_wsrc);
        copy->m_networkId = k->m_networkId;
        m_keypads.push_back(std::move(copy));
    }
    if (!parent)
        return;
    // By name, as the gateway command-list worker does.
    const auto join = [this, parent](const char* signal, const char* slot) { connect(this, signal, parent, slot); };
    join(SIGNAL(sigPrintToLog(QString)), SLOT(printToLog(QString)));
    join(SIGNAL(sigPrintToLogGreen(QString)), SLOT(printToLogGreen(QString)));
    join(SIGNAL(sigPrintToLogRed(QString)), SLOT(printToLogRed(QString)));
    join(SIGNAL(sigfixtureSucceeded(quint64)), SLOT(fixtureSucceeded(quint64)));
    join(SIGNAL(sigsensorSucceeded(quint64)), SLOT(sensorSucceeded(quint64)));
    join(SIGNAL(sigkeypadSucceeded(quint64)), SLOT(keypadSucceeded(quint64)));
    join(SIGNAL(finished()), SLOT(slotFactoryResetThreadFinished()));
    join(SIGNAL(sigShowNeedCoordinationDialog(QString)), SLOT(slotShowNeedCoordinationDialog(QString)));
    join(SIGNAL(sigShowBifurcatedNetworkDialog()), SLOT(slotShowBifurcatedNetworkDialog()));
}

PMU* FactoryResetThread::FixtureItem::unit() const
{
    return copy ? copy.get() : cable;
}

FactoryResetThread::~FactoryResetThread()
{
    if (isRunning() && !stop(s_stopMs))
        wait();  // the run must not outlive the records it uses
}

QString FactoryResetThread::factoryNwid()
{
    return RVNetwork::s_FactoryDefaultNwidStr;
}

QString FactoryResetThread::getPrefixStr() const
{
    QString prefix;
    if (m_pmu)
        prefix = m_pmu->getEESNStr();
    else if (m_sensor)
        prefix = m_sensor->getSNStr();
    else if (m_keypad)
        prefix = m_keypad->getSNStr();
    if (!prefix.isEmpty() && m_gateway)
        prefix += QLatin1Char('/');
    if (m_gateway)
        prefix += m_adapterNwid;
    if (!prefix.isEmpty())
        prefix += QLatin1Char(' ');
    return prefix;
}

void FactoryResetThread::printToLog(const QString& text)
{
    emit sigPrintToLog(getPrefixStr() + text);
}

void FactoryResetThread::printToLogGreen(const QString& text)
{
    emit sigPrintToLogGreen(getPrefixStr() + text);
}

void FactoryResetThread::printToLogRed(const QString& text)
{
    emit sigPrintToLogRed(getPrefixStr() + text);
}

void FactoryResetThread::run()
{
    const NetworkLocker::WaitReport waits([this](const QString& text) { printToLog(text); });
    m_failures = 0;
    m_joined = false;
    m_lastNwid.clear();
    m_askedNetworks.clear();
    // Nothing of this run's until its first join: a leave after it takes no network it never joined.
    m_mark->set(nullptr);
    bool cancelled = false;
    const auto finishItem = [&](bool ok) {
        if (!ok)
            ++m_failures;
        if (isCancelled()) {
            printToLogRed(tr("User canceled"));
            cancelled = true;
        }
    };

    for (FixtureItem& item : m_pmus) {
        m_pmu = item.unit();
        m_sensor = nullptr;
        m_keypad = nullptr;
        bool ok = false;
        int changes = 0;
        if (item.copy) {
            if (joinFor(m_pmu->m_networkId)) {
                m_pmu->setGateway(m_held.get());
                ok = factoryresetPMU(changes);
            }
        } else {
            // A fixture on the cable: its identity first, then the same reset.
            m_pmu->fromPhysicalFixtureSimple();
            ok = factoryresetPMU(changes);
            // Its map record, if the map has one, takes what every chosen option resets.
            if (ok) {
                if (m_options & ResetNetwork)
                    changes |= FactoryNetwork;
                if (m_options & ResetRampSpeed)
                    changes |= RampUpZero | RampDownZero;
                if (m_options & ResetDaylight)
                    changes |= DaylightOff;
            }
        }
        if (changes) {
            m_map.post(m_pmu->m_EEsn, [changes](PMU& record) { applyFixtureChanges(&record, changes); });
            m_map.announce();
        }
        if (ok)
            emit sigfixtureSucceeded(m_pmu->m_EEsn);
        finishItem(ok);
        if (cancelled)
            break;
    }
    for (std::size_t i = 0; !cancelled && i < m_sensors.size(); ++i) {
        m_pmu = nullptr;
        m_sensor = m_sensors[i].get();
        bool ok = false;
        bool changed = false;
        if (joinFor(m_sensor->m_networkId)) {
            m_sensor->setGateway(m_held.get());
            ok = factoryresetSensor(changed);
        }
        if (changed)
            m_map.announce();
        if (ok)
            emit sigsensorSucceeded(m_sensor->m_EEsn);
        finishItem(ok);
    }
    for (std::size_t i = 0; !cancelled && i < m_keypads.size(); ++i) {
        m_pmu = nullptr;
        m_sensor = nullptr;
        m_keypad = m_keypads[i].get();
        bool ok = false;
        bool changed = false;
        if (joinFor(m_keypad->m_networkId)) {
            m_keypad->setGateway(m_held.get());
            ok = factoryresetKeypad(changed);
        }
        if (changed)
            m_map.announce();
        if (ok)
            emit sigkeypadSucceeded(m_keypad->m_EEsn);
        finishItem(ok);
    }
    leaveHeldNetwork();
    // The records the worker talked through forget the adapter they were given.
    for (FixtureItem& item : m_pmus)
        if (item.copy)
            item.copy->setGateway(nullptr);
    for (const auto& s : m_sensors)
        s->setGateway(nullptr);
    for (const auto& k : m_keypads)
        k->setGateway(nullptr);
    m_held.reset();
}

bool FactoryResetThread::joinFor(const QString& nwid)
{
    if (m_joined && nwid == m_lastNwid)
        return true;
    leaveHeldNetwork();
    m_held = GlobalGateway::Instance()->holdGateway();
    m_adapterNwid = nwid;
    m_lockedNwid = nwid;
    m_lastNwid = nwid;
    m_joined = joinNetworkWireless();
    return m_joined;
}

void FactoryResetThread::leaveHeldNetwork()
{
    if (!m_holdsNetworkLock)
        return;
    // Once begun, the leave runs to its end past a stop, within the stop's bound: cut at the
    // stop, its frame goes unanswered and the adapter stays on the network.
    KXWorker::StopDeadlineScope toItsEnd;
    // Not when another run moved the adapter since this one's join: the network is that run's.
    m_mark->leave(m_held);
    NetworkLocker::Instance()->releaseNetworkLock(m_lockedNwid);
    m_holdsNetworkLock = false;
}

bool FactoryResetThread::joinNetworkWireless()
{
    const QString nwid = m_lockedNwid;
    const QString unable = tr("ERROR: Unable to join USB Wireless Adapter to network %1").arg(nwid);
    if (!m_holdsNetworkLock) {
        if (!NetworkLocker::Instance()->waitToJoin(nwid)) {
            if (!isCancelled())
                printToLogRed(tr("ERROR: Bogus network ID %1").arg(nwid));
            return false;
        }
        m_holdsNetworkLock = true;
    }
    if (!m_held) {
        printToLogRed(unable);
        return false;
    }
    const quint64 panid = RVNetwork::panidFromNwid(nwid);
    const quint64 chmask = RVNetwork::chmaskFromNwid(nwid);
    KXDebug(100, Q_FUNC_INFO) << "Trying joining" << nwid;
    GlobalGateway* gg = GlobalGateway::Instance();

    // The mark is this worker's own join: a join another thread made after it is not taken.
    quint64 before = AdapterMark::movesHere();
    KXResult result = gg->joinNetwork(panid, chmask, false, false, false, 0, false);
    m_mark->setOwn(m_held, before);
    if (result == KXResult::Success) {
        printToLog(tr("Wireless Adapter joined network %1").arg(nwid));
        return true;
    }
    if (result == KXResult::Timeout)
        printToLogRed(GlobalGateway::silentAdapterText());
    if (result == KXResult::Failure) {
        const auto asked = m_askedNetworks.constFind(nwid);
        if (asked != m_askedNetworks.constEnd()) {
            if (asked.value() != QMessageBox::Yes) {
                printToLogRed(unable);
                return false;
            }
        } else {
            const int answer =
                ask([&] { emit sigShowNeedCoordinationDialog(nwid); }, {QMessageBox::Yes, QMessageBox::No});
            if (answer == 0)
                return false;  // cancelled while waiting
            if (answer == QMessageBox::No) {
                printToLogRed(tr("ERROR: User opted NOT to coordinate network %1 with USB Wireless Adapter").arg(nwid));
                m_askedNetworks.insert(nwid, QMessageBox::No);
                return false;
            }
        }
        before = AdapterMark::movesHere();
        result = gg->joinNetwork(panid, chmask, false, true, false, 0, true);
        m_mark->setOwn(m_held, before);
        if (result == KXResult::Success) {
            printToLog(tr("USB Wireless Adapter coordinated network %1").arg(nwid));
            m_askedNetworks.insert(nwid, QMessageBox::Yes);
            return true;
        }
    }
    if (result == KXResult::BifurcatedNetwork) {
        // Its own join's copy: the adapter's list is any later scan's.
        m_split = EmberGateway::lastSplitOfThisThread();
        const int answer = ask([&] { emit sigShowBifurcatedNetworkDialog(); }, {QMessageBox::Ok, QMessageBox::Cancel});
        if (answer == 0)
            return false;
        if (answer == QMessageBox::Cancel) {
            // The item in hand, whichever kind it is.
            const QString sn = m_pmu ? m_pmu->getEESNStr()
                               : m_sensor ? m_sensor->getSNStr()
                               : m_keypad ? m_keypad->getSNStr()
                                          : QString();
            printToLogRed(
                tr("ERROR: User opted NOT to join USB Wireless Adapter to a bifurcated network. Skipping fixture: %1")
                    .arg(sn));
            return false;
        }
        const quint16 panId = m_panId.load();
        before = AdapterMark::movesHere();
        const KXResult joined = GlobalGateway::tryBifurcatedJoin(m_held.get(), panid, chmask, panId, 0);
        m_mark->setOwn(m_held, before);
        if (joined == KXResult::Success) {
            printToLog(tr("USB Wireless Adapter joined bifurcated network %1 (%2)")
                           .arg(nwid)
                           .arg(panId, 4, 16, QLatin1Char('0')));
            return true;
        }
    }
    printToLogRed(unable);
    return false;
}

void FactoryResetThread::applyFixtureChanges(PMU* pmu, int changes)
{
    if (!pmu)
        return;
    if (changes & RampUpZero)
        pmu->m_EErampUpSpeed = 0;
    if (changes & RampDownZero)
        pmu->m_EErampDownSpeed = 0;
    if (changes & DaylightOff) {
        pmu->setAmbientSensorCalibrated(false);
        pmu->m_mapAmbOffHyst = 0;
        pmu->m_EEAmbOffHyst = 0;
        pmu->setEEDaylightHarvestingEnabled(false);
    }
    if (changes & ActiveLevelDefault)
        pmu->m_EEactive = 0xFFFF;
    if (changes & InactiveLevelDefault)
        pmu->m_EEinactive = 0xFFFF;
    if (changes & SensorDelayDefault)
        pmu->m_EEdelay = 0xFFFF;
    if (changes & FactoryNetwork)
        pmu->m_networkId = factoryNwid();
    if (changes & NetworkToVerify)
        pmu->m_tbv = true;
}

bool FactoryResetThread::factoryresetPMU(int& changes)
{
    PMU* pmu = m_pmu;
    const QString sn = pmu->getEESNStr();
    bool ok = true;
    // One step: sent only when its bit is set; a cancel sends no further step.
    const auto step = [&](int bit, bool applies, const std::function<KXResult()>& send, const QString& done,
                          const QString& failed, int change) {
        if (!(m_options & bit) || !applies)
            return;
        if (isCancelled()) {
            ok = false;
            return;
        }
        if (send().isSuccess()) {
            printToLogGreen(done.arg(sn));
            changes |= change;
        } else {
            printToLogRed(failed.arg(sn));
            ok = false;
        }
    };

    step(ResetLog, true, [&] { return pmu->resetLog(); }, tr("%1: event log reset"), tr("%1: ERROR resetting event log"),
         0);
    step(ResetUsage, true, [&] { return pmu->resetUsage(); }, tr("%1: usage data reset"),
         tr("%1: ERROR resetting usage data"), 0);
    step(
        ResetClock, true,
        [&] {
            const quint32 now = quint32(QDateTime::currentSecsSinceEpoch() & 0xFFFFFFFF);
            return pmu->setRegister(0x0003, hexUpper(now, 8));  // PMU_UNIX_TIME_RTC
        },
        tr("%1: real time clock reset"), tr("%1: ERROR resetting real time clock"), 0);
    const bool ramps = pmu->supportsDimRamp();
    step(ResetRampSpeed, ramps, [&] { return pmu->setRegister(0x0071, 0ul, false); },  // PMU_MAX_RAMP_UP_SPEED
         tr("%1: ramp up speed reset"), tr("%1: ERROR resetting ramp up speed"), RampUpZero);
    step(ResetRampSpeed, ramps, [&] { return pmu->setRegister(0x0072, 0ul, false); },  // PMU_MAX_RAMP_DOWN_SPEED
         tr("%1: ramp down speed reset"), tr("%1: ERROR resetting ramp down speed"), RampDownZero);
    step(
        ResetDaylight, pmu->supportsDaylightHarvesting(),
        [&] {
            KXResult r = pmu->setRegister(0x005D, QStringLiteral("000000"));  // PMU_AMBIENT_OFF_HYSTERESIS
            if (r.isSuccess())
                r = pmu->setRegister(0x0048, QStringLiteral("00"));  // PMU_ANALOG_DIMMING_MODE
            return r;
        },
        tr("%1: daylight harvesting reset"), tr("%1: ERROR resetting daylight harvesting"), DaylightOff);
    const QString none = QStringLiteral("FFFF");
    step(ResetActiveInactiveDelay, true, [&] { return pmu->setRegister(0x0008, none); },  // PMU_LIGHT_OVERRIDE_ACTIVE_LEVEL
         tr("%1: active level reset"), tr("%1: ERROR resetting active level"), ActiveLevelDefault);
    step(ResetActiveInactiveDelay, true,
         [&] { return pmu->setRegister(0x0009, none); },  // PMU_LIGHT_OVERRIDE_INACTIVE_LEVEL
         tr("%1: inactive level reset"), tr("%1: ERROR resetting inactive level"), InactiveLevelDefault);
    step(ResetActiveInactiveDelay, true,
         [&] { return pmu->setRegister(0x000B, none); },  // PMU_SENSOR_OVERRIDE_DELAY_TIME
         tr("%1: sensor delay reset"), tr("%1: ERROR resetting sensor delay"), SensorDelayDefault);
    bool networkUnknown = false;
    step(
        ResetNetwork, true,
        [&] {
            const NetworkOutcome outcome = resetFixtureNetwork(pmu);
            networkUnknown = outcome == NetworkOutcome::Unknown;
            return outcome == NetworkOutcome::Done ? KXResult::Success : KXResult::Failure;
        },
        tr("%1: wireless network reset"), tr("%1: ERROR resetting wireless network"), FactoryNetwork);
    if (networkUnknown) {
        // The unit may have taken the network before its answer was lost: the record follows
        // it there, to be verified.
        printToLogRed(tr("%1: the network the fixture is on is unknown: marked to be verified on %2")
                          .arg(sn, factoryNwid()));
        changes |= FactoryNetwork | NetworkToVerify;
    }

    // The worker's own record here; the map's record by the road, on the GUI thread.
    applyFixtureChanges(pmu, changes);
    return ok;
}

FactoryResetThread::NetworkOutcome FactoryResetThread::resetFixtureNetwork(PMU* pmu)
{
    const QString nwid = factoryNwid();
    const quint64 panid = RVNetwork::panidFromNwid(nwid);
    const quint64 chmask = RVNetwork::chmaskFromNwid(nwid);
    auto* usb = qobject_cast<PMU_USB*>(pmu);
    if (!usb || pmu->isEmber())
        return resetUnitNetwork(
            [&] { return pmu->changeNetwork(1, panid, static_cast<unsigned long>(chmask), pmu->m_wsrc, false); });
    return resetUnitNetwork([&] { return resetRadioModuleNetwork(usb, panid, chmask); });
}

FactoryResetThread::NetworkOutcome FactoryResetThread::resetUnitNetwork(const std::function<KXResult()>& changeNetwork)
{
    // Once begun, the network step runs on past a stop, each command bounded by its time-out: a
    // radio left between two of its steps would be half configured. After a stop it has
    // s_finishMs more; a unit still silent then ends it there, its network unknown.
    KXWorker::StopDeadlineScope deadline;
    const KXResult r = changeNetwork();
    if (r.isSuccess())
        return NetworkOutcome::Done;
    // Cut at the deadline or timed out after a stop, the unit may have taken the network late.
    const bool unknown = deadline.expired() || (r == KXResult::Timeout && isCancelled());
    return unknown ? NetworkOutcome::Unknown : NetworkOutcome::Failed;
}

KXResult FactoryResetThread::resetRadioModuleNetwork(PMU_USB* usb, quint64 panid, quint64 chmask)
{
    // An older unit's radio module takes the network through the pass-through.
    KXResult r = usb->leaveNetwork();
    if (r.isSuccess())
        r = usb->setRadioRegister(QStringLiteral("WPANID"), hexUpper(panid, 16));
    if (r.isSuccess()) {
        DevicePause::wait(s_radioPauseMs);
        r = usb->setRadioRegister(QStringLiteral("WCHMASK"), hexUpper(chmask, 8));
    }
    if (r.isSuccess()) {
        DevicePause::wait(s_radioPauseMs);
        r = usb->setRadioRegister(QStringLiteral("WAUTONET"), QStringLiteral("1"));
    }
    if (r.isSuccess()) {
        DevicePause::wait(s_radioPauseMs);
        r = usb->resetRadio();
    }
    return r;
}

bool FactoryResetThread::factoryresetSensor(bool& mapChanged)
{
    const QString sn = m_sensor->getSNStr();
    if (!m_mapSensors.contains(m_sensor->m_EEsn)) {
        printToLogRed(tr("%1: FAILED to get mapSensor from m_sensor").arg(sn));
        return false;
    }
    Sensor_Remote* remote = m_sensor;
    // The network is the only thing reset on a sensor.
    if (!(m_options & ResetNetwork))
        return true;
    const QString nwid = factoryNwid();
    const NetworkOutcome outcome = resetUnitNetwork([&] {
        return remote->changeNetwork(1, RVNetwork::panidFromNwid(nwid),
                                     static_cast<unsigned long>(RVNetwork::chmaskFromNwid(nwid)), m_sensor->m_wsrc,
                                     false);
    });
    if (!unitNetworkReset(outcome, sn, tr("sensor")))
        return false;
    const bool toVerify = outcome == NetworkOutcome::Unknown;
    m_sensor->m_networkId = nwid;
    m_sensor->m_tbv = m_sensor->m_tbv || toVerify;
    m_map.post(m_sensor->m_EEsn, {}, [nwid, toVerify](Sensor& record) {
        record.m_networkId = nwid;
        record.m_tbv = record.m_tbv || toVerify;
    });
    mapChanged = true;
    return outcome == NetworkOutcome::Done;
}

bool FactoryResetThread::unitNetworkReset(NetworkOutcome outcome, const QString& sn, const QString& kind)
{
    if (outcome == NetworkOutcome::Done) {
        printToLogGreen(tr("%1: wireless network reset").arg(sn));
        return true;
    }
    printToLogRed(tr("%1: ERROR resetting wireless network").arg(sn));
    if (outcome == NetworkOutcome::Failed)
        return false;
    // The unit may have taken the network before its answer was lost: the record follows it
    // there, to be verified.
    printToLogRed(tr("%1: the network the %2 is on is unknown: marked to be verified on %3").arg(sn, kind, factoryNwid()));
    return true;
}

bool FactoryResetThread::factoryresetKeypad(bool& mapChanged)
{
    const QString sn = m_keypad->getSNStr();
    if (!m_mapKeypads.contains(m_keypad->m_EEsn)) {
        printToLogRed(tr("%1: FAILED to get mapKeypad from m_keypad").arg(sn));
        return false;
    }
    if (!(m_options & ResetNetwork))
        return true;
    const QString nwid = factoryNwid();
    const NetworkOutcome outcome = resetUnitNetwork([&] {
        return m_keypad->changeNetwork(1, RVNetwork::panidFromNwid(nwid),
                                       static_cast<unsigned long>(RVNetwork::chmaskFromNwid(nwid)), m_keypad->m_wsrc,
                                       false);
    });
    if (!unitNetworkReset(outcome, sn, tr("keypad")))
        return false;
    const bool toVerify = outcome == NetworkOutcome::Unknown;
    m_keypad->m_networkId = nwid;
    m_keypad->m_tbv = m_keypad->m_tbv || toVerify;
    m_map.post(m_keypad->m_EEsn, {}, {}, [nwid, toVerify](LevKeypad& record) {
        record.m_networkId = nwid;
        record.m_tbv = record.m_tbv || toVerify;
    });
    mapChanged = true;
    return outcome == NetworkOutcome::Done;
}
