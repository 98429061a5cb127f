#include "daylightbulkcalthread.h"

#include <QLabel>
#include <QMetaMethod>
#include <QMutex>
#include <QProgressBar>

#include <algorithm>
#include <utility>

#include "daylightcalregisters.h"
#include "embergateway.h"
#include "fixtureorder.h"
#include "gateway.h"
#include "gateway_ether.h"
#include "globalgateway.h"
#include "networklocker.h"
#include "platform.h"
#include "platformmap.h"
#include "pmu.h"
#include "rvmodel.h"
#include "rvnetwork.h"
#include "rvrule.h"
#include "rvzone.h"
#include "tcpembergateway.h"

namespace {

constexpr const char* s_fn = "DaylightBulkCalThread";

// The dialog's slots by the signal they take; connected where the dialog has them.
struct Relay
{
    const char* signal;
    const char* slot;
};
const Relay s_relays[] = {
    {SIGNAL(sigDoneWithJob()), SLOT(update_page_threadDoneWithJob())},
    {SIGNAL(sigPrintToLogBlack(QString, bool)), SLOT(printToLogBlack(QString, bool))},
    {SIGNAL(sigPrintToLogGreen(QString, bool)), SLOT(printToLogGreen(QString, bool))},
    {SIGNAL(sigPrintToLogRed(QString, bool)), SLOT(printToLogRed(QString, bool))},
    {SIGNAL(resetLog()), SLOT(resetLog())},
    {SIGNAL(sigQLabelSetText(QLabel*, QString)), SLOT(qLabelSetText(QLabel*, QString))},
    {SIGNAL(sigQProgressBarSetMaximum(QProgressBar*, int)), SLOT(qProgressBarSetMaximum(QProgressBar*, int))},
    {SIGNAL(sigQProgressBarSetValue(QProgressBar*, int)), SLOT(qProgressBarSetValue(QProgressBar*, int))},
    {SIGNAL(sigFixtureSucceeded(PMU*)), SLOT(fixtureSucceeded(PMU*))},
    {SIGNAL(sigShowNeedCoordinationDialog(QString)), SLOT(slotShowNeedCoordinationDialog(QString))},
    {SIGNAL(sigShowBifurcatedNetworkDialog()), SLOT(slotShowBifurcatedNetworkDialog())},
};

bool hasSlot(const QObject* target, const char* slot)
{
    // SLOT() texts start with a code digit.
    const QByteArray signature = QMetaObject::normalizedSignature(slot + 1);
    return target->metaObject()->indexOfSlot(signature.constData()) >= 0;
}

bool hasSignal(const QObject* target, const char* signal)
{
    const QByteArray signature = QMetaObject::normalizedSignature(signal + 1);
    return target->metaObject()->indexOfSignal(signature.constData()) >= 0;
}

KXResult defaultSegmentJoin(Gateway* radio, quint64 panid, quint64 chmask, quint16 shortPanId)
{
    auto* ember = qobject_cast<EmberGateway*>(radio);
    if (!ember)
        return KXResult::Failure;
    return GlobalGateway::tryBifurcatedJoin(ember, panid, chmask, shortPanId, 0);
}

// The readings of one calibration, by the level they are taken at.
struct Reading
{
    int level;  // 100, A, 1, I, 0: A and I replaced at run time
    const char* name;
    const char* zeroText;
};

}  // namespace

DaylightBulkCalThread::Result DaylightBulkCalThread::compute(qint64 at100, qint64 at1, qint64 at0, qint64 divisor,
                                                             bool dimToOff)
{
    Result r;
    const qint64 span = at100 - at1;
    if (span < 255) {
        r.error = tr("The light level with the fixture at maximum [%1] must be brighter than with the fixture at "
                     "minimum [%2] by at least 255")
                      .arg(at100)
                      .arg(at1);
        return r;
    }
    r.gain = divisor > 0 ? span / divisor : 0;
    r.gainWritten = span < divisor ? 1 : r.gain;
    r.on = at1 - at0;
    if (r.on <= 100)
        r.on = 100;
    r.off = r.on + 4 * r.gain;
    if (r.off == 1000000)
        r.off = 999999;
    if (!dimToOff)
        r.off = 16777215;
    r.ok = true;
    return r;
}

QString DaylightBulkCalThread::hex6(quint64 value)
{
    return QStringLiteral("%1").arg(value, 6, 16, QLatin1Char('0')).toLower();
}

DaylightBulkCalThread::DaylightBulkCalThread(const QString& name, Gateway* gateway, QLabel* label,
                                             QProgressBar* progressBar, RVModel* model, const QList<PMU*>& pmuList,
                                             const QList<PMU*>& disablePMUList, bool dimToOff, bool enableDH,
                                             QObject* dialog)
    : KXWorker(nullptr),
      m_name(name),
      m_gateway(gateway),
      m_label(label),
      m_progressBar(progressBar),
      m_model(model),
      m_pmuList(pmuList),
      m_disablePMUList(disablePMUList),
      m_dimToOff(dimToOff),
      m_enableDH(enableDH),
      m_dialog(dialog),
      m_ownLabel(label),
      m_ownProgressBar(progressBar)
{
    m_map = m_model ? m_model->mapId() : 0;
    setSegmentJoiner(nullptr);
    if (dialog) {
        if (hasSignal(dialog, SIGNAL(sigDoJob(int))))
            connect(dialog, SIGNAL(sigDoJob(int)), this, SLOT(slotDoJob(int)));
        for (const Relay& r : s_relays)
            if (hasSlot(dialog, r.slot))
                connect(this, r.signal, dialog, r.slot);
    }
    sortByDistance(m_model, m_gateway, m_pmuList, true, m_name);
}

DaylightBulkCalThread::~DaylightBulkCalThread()
{
    // A worker handed off is deleted once its thread is out; any other ends here first, as the
    // end of its run still uses what it holds.
    if (isRunning() && !stop())
        wait();
    if (m_holdsNetworkLock)
        KXDebug(1, s_fn) << "Bug:" << m_name << "still holds its network lock at its end";
    // By serial number in the map the run began on: a record of a map closed since is gone,
    // and one of a later map is none of this run's.
    if (!m_boundHere.isEmpty() && m_model && m_model->mapId() == m_map)
        for (const quint64 sn : std::as_const(m_boundHere))
            if (PMU* p = m_model->getPMUbySN(sn); p && p->m_gateway == m_gateway)
                p->setGateway(nullptr);
    if (m_ownsGateway)
        delete m_gateway;
    delete m_ownLabel.data();
    delete m_ownProgressBar.data();
}

void DaylightBulkCalThread::adoptGateway(const QList<quint64>& bound)
{
    m_ownsGateway = true;
    m_boundHere = bound;
}

void DaylightBulkCalThread::setSegmentJoiner(SegmentJoiner joiner)
{
    m_segmentJoiner = joiner ? std::move(joiner) : SegmentJoiner(defaultSegmentJoin);
}

QList<PMU*> DaylightBulkCalThread::savedFixtures() const
{
    QList<PMU*> out;
    for (const auto* map : {&m_savedAnalogDimming, &m_savedRampUpSpeed, &m_savedRampDownSpeed})
        for (auto it = map->cbegin(); it != map->cend(); ++it)
            if (!out.contains(it.key()))
                out << it.key();
    // Serial order, so that every run walks them alike.
    std::sort(out.begin(), out.end(), [](PMU* a, PMU* b) { return a->m_EEsn < b->m_EEsn; });
    return out;
}

// ---- job driver ----

void DaylightBulkCalThread::run()
{
    exec();
    if (!m_holdsNetworkLock)
        return;
    // Runs to its end after the stop, within the workers' bound.
    const StopDeadlineScope toTheEnd;
    leaveAndUnlock();
}

void DaylightBulkCalThread::slotDoJob(int job)
{
    switch (job) {
    case 1: m_workList = m_skipDisable ? m_pmuList : m_pmuList + m_disablePMUList; break;
    case 2: m_workList = m_pmuList; break;
    case 3: m_workList = savedFixtures(); break;
    default: emit sigDoneWithJob(); return;
    }
    const int n = int(m_workList.size());
    emitLabel(n);
    emit sigQProgressBarSetMaximum(m_progressBar, n);
    emit sigQProgressBarSetValue(m_progressBar, 0);

    if (!m_joined && !connectGateway(true)) {
        emit sigDoneWithJob();
        return;
    }
    m_passCount = 0;
    for (;;) {
        const QList<PMU*> snapshot = m_workList;
        for (PMU* p : snapshot) {
            m_pmu = p;
            switch (job) {
            case 1: disableSensor(); break;
            case 2: calibrateFixture(); break;
            default: reenableSensor(); break;
            }
            announceChanges();
            emitLabel(int(m_workList.size()));
            emit sigQProgressBarSetValue(m_progressBar, n - int(m_workList.size()));
            m_lostConnection = false;
            int ping = 0;
            if (auto* tcp = qobject_cast<TCPEmberGateway*>(m_gateway))
                ping = tcp->ping();
            else if (auto* ether = qobject_cast<Gateway_Ether*>(m_gateway))
                ping = ether->ping();
            if (ping < 0)
                m_lostConnection = true;
            if (m_lostConnection) {
                if (m_holdsNetworkLock)
                    leaveAndUnlock();
                if (!connectGateway(false)) {
                    emit sigDoneWithJob();
                    return;
                }
            } else if (isCancelled()) {
                emit sigDoneWithJob();
                return;
            }
        }
        if (m_workList.isEmpty()) {
            m_pmu = nullptr;
            static const char* const done[] = {"All sensors disabled", "All fixtures calibrated",
                                               "All sensors re-enabled"};
            printToLogBlack(tr(done[job - 1]), false);
            break;
        }
        if (++m_passCount >= s_maxPasses) {
            const int left = int(m_workList.size());
            QString text;
            if (job == 1)
                text = left == 1 ? tr("ERROR: Failed to disable %1 sensor.") : tr("ERROR: Failed to disable %1 sensors.");
            else if (job == 2)
                text = left == 1 ? tr("ERROR: Failed to calibrate %1 fixture.")
                                 : tr("ERROR: Failed to calibrate %1 fixtures.");
            else
                text = left == 1 ? tr("ERROR: Failed to re-enable %1 sensor.")
                                 : tr("ERROR: Failed to re-enable %1 sensors.");
            m_pmu = nullptr;
            printToLogRed(text.arg(left), false);
            break;
        }
    }
    emit sigDoneWithJob();
}

void DaylightBulkCalThread::emitLabel(int total)
{
    emit sigQLabelSetText(m_label, QStringLiteral("%1 [%2 remaining]").arg(m_name).arg(total));
}

void DaylightBulkCalThread::leaveAndUnlock()
{
    // A radio may forget its network id on leaving: the lock is the one taken.
    const QString nwid = m_gateway->getNetworkID().isEmpty() ? m_name : m_gateway->getNetworkID();
    m_gateway->leaveNetwork();
    NetworkLocker::Instance()->releaseNetworkLock(nwid);
    m_holdsNetworkLock = false;
    m_joined = false;
}

bool DaylightBulkCalThread::connectGateway(bool jobStart)
{
    if (jobStart)
        m_gateway->m_networkId = m_name;
    for (;;) {
        if (m_gateway->closeConnection() != KXResult::Success) {
            KXDebug(100, s_fn) << "Error closing GW connection";
            return false;
        }
        if (m_gateway->openConnection() != KXResult::Success) {
            KXDebug(100, s_fn) << "Error opening GW connection";
            return false;
        }
        QString message;
        bool coordinated = false;
        const KXResult r = m_gateway->joinNetworkWired(stopFlag(), m_holdsNetworkLock, message, coordinated);
        if (r == KXResult::Success) {
            m_joined = true;
            if (!message.isEmpty())
                printToLogBlack(message, false);
            return true;
        }
        if (r == KXResult::BifurcatedNetwork) {
            const int answer = ask([this] { emit sigShowBifurcatedNetworkDialog(); },
                                   {0x400 /* Ok */, 0x400000 /* Cancel */});
            if (answer == 0)
                return false;
            if (answer == 0x400000) {
                printToLogRed(tr("ERROR: User opted NOT to join a bifurcated network."), false);
                return false;
            }
            if (!m_gateway->isEmberGateway()) {
                printToLogRed(tr("Couldn't join: wrong type of gateway"), false);
                return false;
            }
            const QString nwid = m_gateway->getNetworkID();
            const quint16 shortPanId = m_shortPanId.load();
            const KXResult s = m_segmentJoiner(m_gateway, RVNetwork::panidFromNwid(nwid),
                                               RVNetwork::chmaskFromNwid(nwid), shortPanId);
            if (s != KXResult::Success) {
                // Not joined: working on would only fail every fixture.
                m_joined = false;
                printToLogRed(tr("ERROR: Unable to join bifurcated network %1 (%2)")
                                  .arg(nwid)
                                  .arg(shortPanId, 4, 16, QLatin1Char('0')),
                              false);
                return false;
            }
            printToLogBlack(tr("Wireless Adapter joined bifurcated network %1 (%2)")
                                .arg(nwid)
                                .arg(shortPanId, 4, 16, QLatin1Char('0')),
                            false);
            m_joined = true;
            if (!message.isEmpty())
                printToLogBlack(message, false);
            return true;
        }
        m_joined = false;
        if (!message.isEmpty())
            printToLogRed(message, false);
        if (isCancelled())
            return false;
    }
}

// ---- log ----

QString DaylightBulkCalThread::prefixed(const QString& text, bool prefix) const
{
    QString head;
    if (prefix && m_pmu)
        head = m_pmu->getEESNStr();
    if (!head.isEmpty() && m_gateway)
        head += QLatin1Char('/');
    head += m_name;
    if (!head.isEmpty())
        head += QLatin1Char(' ');
    return head + text;
}

void DaylightBulkCalThread::printToLogBlack(const QString& text, bool prefix)
{
    emit sigPrintToLogBlack(prefixed(text, prefix), false);
}

void DaylightBulkCalThread::printToLogGreen(const QString& text, bool prefix)
{
    emit sigPrintToLogGreen(prefixed(text, prefix), false);
}

void DaylightBulkCalThread::printToLogRed(const QString& text, bool prefix)
{
    emit sigPrintToLogRed(prefixed(text, prefix), false);
}

// ---- register exchanges ----

KXResult DaylightBulkCalThread::readText(unsigned long reg, QString& value, const QString& what)
{
    const KXResult r = m_pmu->getRegister(reg, value);
    KXDebug(1, s_fn) << what << m_pmu->getEESNStr() << r.toString() << value;
    return r;
}

KXResult DaylightBulkCalThread::readNumber(unsigned long reg, unsigned long& value, const QString& what)
{
    const KXResult r = m_pmu->getRegister(reg, value);
    KXDebug(1, s_fn) << what << m_pmu->getEESNStr() << r.toString() << quint64(value);
    return r;
}

KXResult DaylightBulkCalThread::writeText(unsigned long reg, const QString& value, const QString& what)
{
    const KXResult r = m_pmu->setRegister(reg, value);
    KXDebug(1, s_fn) << what << m_pmu->getEESNStr() << r.toString();
    return r;
}

KXResult DaylightBulkCalThread::writeNumber(unsigned long reg, unsigned long value, bool wide, const QString& what)
{
    const KXResult r = m_pmu->setRegister(reg, value, wide);
    KXDebug(1, s_fn) << what << m_pmu->getEESNStr() << r.toString();
    return r;
}

void DaylightBulkCalThread::changeRecord(quint64 sn, const std::function<void(PMU&)>& change)
{
    RVModel* const model = m_model;
    if (!model) {
        KXDebug(1, s_fn) << "Bug: a record change without a map";
        return;
    }
    m_changed = true;
    // The map belongs to the GUI thread: the change waits there for its turn. A map closed
    // meanwhile takes it with it, and a later map's record of that number is not this run's.
    const auto apply = [model, map = m_map, sn, change] {
        PMU* record = model->mapId() == map ? model->getPMUbySN(sn) : nullptr;
        if (!record) {
            KXDebug(100, s_fn) << "Change of" << QStringLiteral("%1").arg(sn, 8, 16, QLatin1Char('0'))
                               << "dropped: no such record in the map the run began on";
            return;
        }
        change(*record);
    };
    if (model->thread() == QThread::currentThread())
        apply();
    else
        QMetaObject::invokeMethod(model, apply, Qt::QueuedConnection);
}

void DaylightBulkCalThread::announceChanges()
{
    if (!std::exchange(m_changed, false))
        return;
    // Behind the changes; to the map, not the dialog, which may have gone.
    QMetaObject::invokeMethod(m_model, [model = m_model, map = m_map] { model->announceChange(map); },
                              Qt::QueuedConnection);
}

bool DaylightBulkCalThread::setTemporaryLevels(unsigned long percent)
{
    const unsigned long hw = m_pmu->hwDimFromSwDim(percent) & 0xFFFF;
    if (isCancelled())
        return false;
    if (writeNumber(PMU_LIGHT_TEMPORARY_ACTIVE_LEVEL, hw, false,
                    QStringLiteral("Temporary active level to %1 for").arg(percent)) != KXResult::Success)
        return false;
    if (isCancelled())
        return false;
    return writeNumber(PMU_LIGHT_TEMPORARY_INACTIVE_LEVEL, hw, false,
                       QStringLiteral("Temporary inactive level to %1 for").arg(percent)) == KXResult::Success;
}

// ---- job 1 ----

bool DaylightBulkCalThread::disableSensor()
{
    PMU* p = m_pmu;
    if (isCancelled())
        return false;
    bool readNow = false;
    if (!m_savedAnalogDimming.contains(p)) {
        QString text;
        if (readText(PMU_ANALOG_DIMMING_MODE, text, QStringLiteral("Analog dimming for")) != KXResult::Success) {
            printToLogRed(tr("Failed to communicate"), true);
            return false;
        }
        m_savedAnalogDimming.insert(p, text);
        readNow = true;
    }
    const QString early = readNow ? tr("Failed to disable sensor") : tr("Failed to communicate");
    const bool ramps = p->supportsDimRamp();
    if (ramps && !(m_savedRampUpSpeed.contains(p) && m_savedRampDownSpeed.contains(p))) {
        QString up;
        QString down;
        if (isCancelled())
            return false;
        if (readText(PMU_MAX_RAMP_UP_SPEED, up, QStringLiteral("Ramp up speed for")) != KXResult::Success) {
            printToLogRed(early, true);
            return false;
        }
        m_savedRampUpSpeed.insert(p, up);
        if (isCancelled())
            return false;
        if (readText(PMU_MAX_RAMP_DOWN_SPEED, down, QStringLiteral("Ramp down speed for")) != KXResult::Success) {
            // Both are read again on the next pass.
            m_savedRampUpSpeed.remove(p);
            printToLogRed(early, true);
            return false;
        }
        m_savedRampDownSpeed.insert(p, down);
    }
    if (isCancelled())
        return false;
    if (writeText(PMU_ANALOG_DIMMING_MODE, QStringLiteral("00"), QStringLiteral("Analog dimming to 00 for")) !=
        KXResult::Success) {
        printToLogRed(early, true);
        return false;
    }
    changeRecord(p->m_EEsn, [](PMU& r) { r.setEEDaylightHarvestingEnabled(false); });
    const QString failed = tr("Failed to disable sensor");
    if (ramps) {
        if (isCancelled())
            return false;
        if (writeNumber(PMU_MAX_RAMP_UP_SPEED, 0, false, QStringLiteral("Ramp up speed to 0 for")) !=
            KXResult::Success) {
            printToLogRed(failed, true);
            return false;
        }
        changeRecord(p->m_EEsn, [](PMU& r) { r.m_EErampUpSpeed = 0; });
        if (isCancelled())
            return false;
        if (writeNumber(PMU_MAX_RAMP_DOWN_SPEED, 0, false, QStringLiteral("Ramp down speed to 0 for")) !=
            KXResult::Success) {
            printToLogRed(failed, true);
            return false;
        }
        changeRecord(p->m_EEsn, [](PMU& r) { r.m_EErampDownSpeed = 0; });
    }
    if (isCancelled())
        return false;
    if (writeNumber(PMU_TEMPORARY_OVERRIDE_TIMEOUT, s_temporaryTimeout, true,
                    QStringLiteral("Temporary timeout to 600 for")) != KXResult::Success) {
        printToLogRed(failed, true);
        return false;
    }
    if (!setTemporaryLevels(100)) {
        if (!isCancelled())
            printToLogRed(failed, true);
        return false;
    }
    printToLogGreen(tr("Disabled sensor"), true);
    m_workList.removeAll(p);
    emit sigFixtureSucceeded(p);
    return true;
}

// ---- job 2 ----

bool DaylightBulkCalThread::calibrateFixture()
{
    PMU* p = m_pmu;
    // Nearby fixtures of other gateways keep still while this one is measured; the list is in
    // serial order for every worker, so two workers never wait on each other in a circle.
    QList<PMU*> locks = p->m_nearbyPMUs;
    if (!locks.contains(p))
        locks.prepend(p);
    std::sort(locks.begin(), locks.end(), [](PMU* a, PMU* b) { return a->m_EEsn < b->m_EEsn; });
    for (PMU* l : std::as_const(locks))
        l->m_mutex.lock();
    struct Unlock
    {
        QList<PMU*>& list;
        ~Unlock()
        {
            for (auto it = list.crbegin(); it != list.crend(); ++it)
                (*it)->m_mutex.unlock();
        }
    } unlock {locks};

    RVZone* zone = m_model ? m_model->getRVZonebyID(p->m_zoneId) : nullptr;
    RVRule* rule = zone ? m_model->getRVRulebyUUID(zone->m_ruleUuid) : nullptr;
    if (!zone || !rule || isCancelled())
        return false;
    const unsigned long active = rule->m_activeLevel;
    const unsigned long inactive = rule->m_inactiveLevel;
    const QString failed = tr("Failed to calibrate fixture");
    const auto fail = [&](const QString& message) {
        if (!message.isEmpty())
            printToLogRed(message, true);
        printToLogRed(failed, true);
        return false;
    };

    if (writeNumber(PMU_TEMPORARY_OVERRIDE_TIMEOUT, s_temporaryTimeout, true,
                    QStringLiteral("Temporary timeout to 600 for")) != KXResult::Success) {
        printToLogRed(tr("Failed to communicate"), true);
        return false;
    }
    const Reading readings[] = {
        {100, "ambientAt100", "Ambient sensor read 0 with fixture at full power"},
        {int(active), "ambientActiveLevel", "Ambient sensor read 0 with fixture active"},
        {1, "ambientAt1", "Ambient sensor read 0 with fixture at minimum dimming"},
        {int(inactive), "ambientInactiveLevel", "Ambient sensor read 0 with fixture inactive"},
        {0, "ambientAt0", "Ambient sensor read 0 with fixture off"},
    };
    qint64 value[5] = {};
    for (int i = 0; i < 5; ++i) {
        if (!setTemporaryLevels(unsigned(readings[i].level)))
            return isCancelled() ? false : fail(QString());
        for (int s = 0; s < 5; ++s)
            if (isCancelled() || !devicePause(clock(), 1000))
                return false;
        if (isCancelled())
            return false;
        unsigned long v = 0;
        if (readNumber(PMU_AMBIENT_SENSOR_VALUE, v, QString::fromLatin1(readings[i].name)) != KXResult::Success)
            return isCancelled() ? false : fail(QString());
        KXDebug(1, s_fn) << readings[i].name << quint64(v);
        if (v == 0)
            return fail(tr(readings[i].zeroText));
        value[i] = qint64(v);
    }
    const qint64 at100 = value[0], atActive = value[1], at1 = value[2], atInactive = value[3], at0 = value[4];

    unsigned long divisor = 0;
    if ((p->m_EEfwRevDate >> 24) < 0x020008) {
        printToLogBlack(tr("Fetching ambient divisor from platforms file"), true);
        platform plat;
        if (!platformmap_get_platform(plat, unsigned(p->m_EEprodCode)))
            return fail(tr("Can't find platform"));
        if (plat.getAmbientDivisor(divisor) != KXResult::Success)
            return fail(tr("Platform doesn't support daylight harvesting (no ambient divisor)"));
    } else {
        if (isCancelled())
            return false;
        if (readNumber(PMU_AMBIENT_DIVISOR, divisor, QStringLiteral("Ambient divisor for")) != KXResult::Success)
            return isCancelled() ? false : fail(QString());
    }
    if (divisor == 0)
        return fail(tr("Ambient divisor read 0"));
    if (divisor > 3000)
        printToLogRed(tr("Ambient divisor is extremely high: %1").arg(quint64(divisor)), true);

    const Result r = compute(at100, at1, at0, qint64(divisor), m_dimToOff);
    if (!r.ok)
        return fail(r.error);

    if (isCancelled())
        return false;
    if (writeText(PMU_AMBIENT_OFF_HYSTERESIS, QStringLiteral("000000"), QStringLiteral("Off hysteresis to 0 for")) !=
        KXResult::Success)
        return isCancelled() ? false : fail(QString());
    const quint64 sn = p->m_EEsn;
    changeRecord(sn, [](PMU& r) {
        r.setAmbientSensorCalibrated(false);
        r.m_mapAmbOffHyst = 0;
        r.m_EEAmbOffHyst = 0;
    });
    const auto step = [&](const std::function<KXResult()>& write, const std::function<void(PMU&)>& change) {
        if (isCancelled())
            return false;
        if (write() != KXResult::Success)
            return false;
        changeRecord(sn, change);
        return true;
    };
    const quint32 gain = quint32(r.gainWritten);
    const bool written =
        step([&] { return writeNumber(PMU_AMBIENT_ENVIRONMENT_GAIN, gain, false, QStringLiteral("Gain for")); },
             [gain](PMU& r) { r.m_mapAmbEnvGain = r.m_EEAmbientEnvironmentGain = gain; }) &&
        step([&] { return writeText(PMU_AMBIENT_ACTIVE_LEVEL, hex6(atActive), QStringLiteral("Active level for")); },
             [v = quint32(atActive)](PMU& r) { r.m_mapAmbActLev = r.m_EEAmbActLev = v; }) &&
        step([&] {
            return writeText(PMU_AMBIENT_INACTIVE_LEVEL, hex6(atInactive), QStringLiteral("Inactive level for"));
        },
             [v = quint32(atInactive)](PMU& r) { r.m_mapAmbInactLev = r.m_EEAmbInactLev = v; }) &&
        step([&] { return writeText(PMU_AMBIENT_ON_HYSTERESIS, hex6(r.on), QStringLiteral("On hysteresis for")); },
             [v = quint32(r.on)](PMU& q) { q.m_mapAmbOnHyst = q.m_EEAmbOnHyst = v; }) &&
        step([&] { return writeText(PMU_AMBIENT_OFF_HYSTERESIS, hex6(r.off), QStringLiteral("Off hysteresis for")); },
             [v = quint32(r.off)](PMU& q) { q.m_mapAmbOffHyst = q.m_EEAmbOffHyst = v; });
    if (!written)
        return isCancelled() ? false : fail(QString());
    changeRecord(sn, [active, inactive, at0, at1, at100](PMU& q) {
        q.setAmbientSensorCalibrated(true);
        q.setUseAmbientSensor(true);
        q.m_dhMeterUnits = QStringLiteral("none");
        q.m_dhMeter1 = 0;
        q.m_dhMeter100 = 0;
        q.m_dhAmb0 = quint32(at0);
        q.m_dhAmb1 = quint32(at1);
        q.m_dhAmb100 = quint32(at100);
        q.m_mapDhActiveTargetLevel = q.m_EEDhActiveTargetLevel = quint32(active);
        q.m_mapDhInactiveTargetLevel = q.m_EEDhInactiveTargetLevel = quint32(inactive);
    });
    if (isCancelled())
        return false;
    if (writeText(PMU_ANALOG_DIMMING_MODE, QStringLiteral("00"), QStringLiteral("Analog dimming to 00 for")) !=
        KXResult::Success)
        return isCancelled() ? false : fail(QString());
    changeRecord(sn, [](PMU& q) { q.setEEDaylightHarvestingEnabled(false); });
    if (!setTemporaryLevels(100))
        return isCancelled() ? false : fail(QString());

    m_calibratedHere.insert(p);
    printToLogGreen(tr("Calibrated fixture"), true);
    m_workList.removeAll(p);
    emit sigFixtureSucceeded(p);
    return true;
}

// ---- job 3 ----

bool DaylightBulkCalThread::reenableSensor()
{
    PMU* p = m_pmu;
    bool firstDone = false;
    if (m_savedAnalogDimming.contains(p)) {
        if (isCancelled())
            return false;
        if (writeNumber(PMU_TEMPORARY_OVERRIDE_TIMEOUT, 0, true, QStringLiteral("Temporary timeout to 0 for")) !=
            KXResult::Success) {
            printToLogRed(tr("Failed to communicate"), true);
            return false;
        }
        // A fixture calibrated here gets daylight harvesting as the run was told; any other
        // gets back the setting it had.
        const bool calibrated = m_calibratedHere.contains(p);
        const bool e = calibrated && p->ambientSensorCalibrated() && m_enableDH;
        const QString text = calibrated ? QString::fromLatin1(e ? "05" : "00") : m_savedAnalogDimming.value(p);
        if (isCancelled())
            return false;
        if (writeText(PMU_ANALOG_DIMMING_MODE, text, QStringLiteral("Analog dimming mode set to %1").arg(text)) !=
            KXResult::Success) {
            printToLogRed(tr("Failed to re-enable sensor"), true);
            return false;
        }
        bool ok = false;
        const bool on = text.toUInt(&ok, 16) != 0 && ok;
        changeRecord(p->m_EEsn, [calibrated, e, on](PMU& r) {
            r.setEEDaylightHarvestingEnabled(calibrated ? e : on);
            if (calibrated)
                r.m_mapDaylight = e;
        });
        firstDone = true;
    }
    if (m_savedRampUpSpeed.contains(p)) {
        const QString failed = firstDone ? tr("Failed to re-enable sensor") : tr("Failed to communicate");
        const auto restore = [&](const QHash<PMU*, QString>& saved, unsigned long reg, const QString& what,
                                 quint32 PMU::*field) {
            bool ok = false;
            const auto it = saved.constFind(p);
            const quint32 v = it == saved.cend() ? 0 : it->toUInt(&ok, 16);
            if (!ok)
                return false;
            if (isCancelled())
                return false;
            if (writeNumber(reg, v, false, what) != KXResult::Success)
                return false;
            changeRecord(p->m_EEsn, [field, v](PMU& r) { r.*field = v; });
            return true;
        };
        if (!restore(m_savedRampUpSpeed, PMU_MAX_RAMP_UP_SPEED, QStringLiteral("Ramp up speed set to"),
                     &PMU::m_EErampUpSpeed) ||
            !restore(m_savedRampDownSpeed, PMU_MAX_RAMP_DOWN_SPEED, QStringLiteral("Ramp down speed set to"),
                     &PMU::m_EErampDownSpeed)) {
            if (!isCancelled())
                printToLogRed(failed, true);
            return false;
        }
    }
    printToLogGreen(tr("Re-enabled sensor"), true);
    m_workList.removeAll(p);
    emit sigFixtureSucceeded(p);
    return true;
}
