#include "daylightbulkcalthread.h"

#include <QLabel>
#include <QMetaMethod>
#include <QMutex>
#include <QProgressBar>

#include <algorithm>
#include <map>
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
#include "pmu_remote.h"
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
    {SIGNAL(sigFixtureSucceeded(quint64)), SLOT(fixtureSucceeded(quint64))},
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

// The calibration lock of a fixture, by serial number. Every worker of the process takes the
// same one for a serial, whatever run made it: each worker has its own copies, but a fixture
// kept still for another's measurement is kept still for all of them.
std::shared_ptr<QMutex> bulkCalibrationLock(quint64 sn)
{
    static QMutex tableLock;
    // Never freed: a worker may take its locks late in the program's end.
    static auto* const table = new std::map<quint64, std::weak_ptr<QMutex>>;
    const QMutexLocker locked(&tableLock);
    std::erase_if(*table, [](const auto& e) { return e.second.expired(); });
    std::weak_ptr<QMutex>& slot = (*table)[sn];
    std::shared_ptr<QMutex> lock = slot.lock();
    if (!lock) {
        lock = std::make_shared<QMutex>();
        slot = lock;
    }
    return lock;
}

// The readings of one calibration, by the level they are taken at.
struct Reading
{
    int level;  // 100, A, 1, I, 0: A and I replaced at run time
    const char* name;
    const char* zeroText;
};

}  // namespace

struct DaylightBulkCalThread::Fixture
{
    quint64 sn = 0;  // of the map's record, as the run was made
    PMU_Remote device;
    // The active and inactive levels of the rule of the fixture's zone (targets only).
    bool hasLevels = false;
    unsigned long activeLevel = 0;
    unsigned long inactiveLevel = 0;
    // The calibration locks of the fixture and of its lock list, in serial order.
    std::vector<std::shared_ptr<QMutex>> locks;
    qint32 postedCommandState = 0;
};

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
                                             QProgressBar* progressBar, RVModel* model, QList<PMU*> pmuList,
                                             const QList<PMU*>& disablePMUList, bool dimToOff, bool enableDH,
                                             QObject* dialog)
    : KXWorker(nullptr),
      m_name(name),
      m_gateway(gateway),
      m_label(label),
      m_progressBar(progressBar),
      m_dimToOff(dimToOff),
      m_enableDH(enableDH),
      m_dialog(dialog),
      m_changes(model, MapNodeChange::Announce::Later),
      m_ownLabel(label),
      m_ownProgressBar(progressBar)
{
    setSegmentJoiner(nullptr);
    if (dialog) {
        if (hasSignal(dialog, SIGNAL(sigDoJob(int))))
            connect(dialog, SIGNAL(sigDoJob(int)), this, SLOT(slotDoJob(int)));
        for (const Relay& r : s_relays)
            if (hasSlot(dialog, r.slot))
                connect(this, r.signal, dialog, r.slot);
    }
    sortByDistance(model, m_gateway, pmuList, true, m_name);
    // What the run needs of the map, read now on the map's thread: the records may change or
    // go while the run talks to their units.
    const auto copy = [this](PMU* p) {
        if (Fixture* known = fixtureOf(p->m_EEsn))
            return known;
        auto f = std::make_unique<Fixture>();
        f->sn = p->m_EEsn;
        PMU& d = f->device;
        // What the register exchanges and the steps read.
        d.m_EEsn = p->m_EEsn;
        d.m_wsrc = p->m_wsrc;
        d.m_EEfwRevDate = p->m_EEfwRevDate;
        d.m_EEminDim = p->m_EEminDim;
        d.m_EEprodCode = p->m_EEprodCode;
        d.m_flags = p->m_flags;
        d.m_lastCommandState = p->m_lastCommandState;
        d.m_isGen2Ember = p->m_isGen2Ember;
        d.m_isGen3 = p->m_isGen3;
        d.m_zoneId = p->m_zoneId;
        d.m_networkId = p->m_networkId;
        d.m_mapName = p->m_mapName;
        d.setGateway(m_gateway);
        f->postedCommandState = d.m_lastCommandState;
        m_fixtures.push_back(std::move(f));
        return m_fixtures.back().get();
    };
    for (PMU* p : std::as_const(pmuList)) {
        Fixture* f = copy(p);
        m_targets << f;
        const RVZone* zone = model ? model->getRVZonebyID(p->m_zoneId) : nullptr;
        if (const RVRule* rule = zone ? model->getRVRulebyUUID(zone->m_ruleUuid) : nullptr) {
            f->hasLevels = true;
            f->activeLevel = rule->m_activeLevel;
            f->inactiveLevel = rule->m_inactiveLevel;
        }
        QList<quint64> lockList {p->m_EEsn};
        for (const PMU* q : std::as_const(p->m_nearbyPMUs))
            if (q && !lockList.contains(q->m_EEsn))
                lockList << q->m_EEsn;
        // Serial order for every worker, so that two workers never wait on each other in a circle.
        std::sort(lockList.begin(), lockList.end());
        f->locks.clear();
        for (const quint64 sn : std::as_const(lockList))
            f->locks.push_back(bulkCalibrationLock(sn));
    }
    for (PMU* p : disablePMUList)
        m_disableOnly << copy(p);
}

DaylightBulkCalThread::~DaylightBulkCalThread()
{
    // A worker handed off is deleted once its thread is out; any other ends here first, as the
    // end of its run still uses what it holds.
    if (isRunning() && !stop())
        wait();
    if (m_holdsNetworkLock)
        KXDebug(1, s_fn) << "Bug:" << m_name << "still holds its network lock at its end";
    // The copies talk through the gateway: they go first.
    m_fixtures.clear();
    if (m_ownsGateway)
        delete m_gateway;
    delete m_ownLabel.data();
    delete m_ownProgressBar.data();
}

void DaylightBulkCalThread::adoptGateway()
{
    m_ownsGateway = true;
}

void DaylightBulkCalThread::setSegmentJoiner(SegmentJoiner joiner)
{
    m_segmentJoiner = joiner ? std::move(joiner) : SegmentJoiner(defaultSegmentJoin);
}

QList<quint64> DaylightBulkCalThread::savedFixtures() const
{
    QList<quint64> out;
    for (const auto* map : {&m_savedAnalogDimming, &m_savedRampUpSpeed, &m_savedRampDownSpeed})
        for (auto it = map->cbegin(); it != map->cend(); ++it)
            if (!out.contains(it.key()))
                out << it.key();
    // Serial order, so that every run walks them alike.
    std::sort(out.begin(), out.end());
    return out;
}

void DaylightBulkCalThread::dropFixture(quint64 sn)
{
    const QMutexLocker locked(&m_droppedLock);
    m_dropped.insert(sn);
}

bool DaylightBulkCalThread::isDropped(quint64 sn) const
{
    const QMutexLocker locked(&m_droppedLock);
    return m_dropped.contains(sn);
}

bool DaylightBulkCalThread::stepEnds() const
{
    return isCancelled() || (m_fixture && isDropped(m_fixture->sn));
}

DaylightBulkCalThread::Fixture* DaylightBulkCalThread::fixtureOf(quint64 sn) const
{
    for (const auto& f : m_fixtures)
        if (f->sn == sn)
            return f.get();
    return nullptr;
}

PMU& DaylightBulkCalThread::device() const
{
    return m_fixture->device;
}

// ---- job driver ----

void DaylightBulkCalThread::run()
{
    const NetworkLocker::WaitReport waits([this](const QString& text) { printToLogBlack(text, true); });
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
    case 1: m_workList = m_skipDisable ? m_targets : m_targets + m_disableOnly; break;
    case 2: m_workList = m_targets; break;
    case 3:
        m_workList.clear();
        for (const quint64 sn : savedFixtures())
            if (Fixture* f = fixtureOf(sn))
                m_workList << f;
        break;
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
        const QList<Fixture*> snapshot = m_workList;
        for (Fixture* f : snapshot) {
            // A fixture whose record went is neither disabled nor calibrated any more.
            if (job != 3 && isDropped(f->sn)) {
                m_workList.removeAll(f);
                continue;
            }
            m_fixture = f;
            switch (job) {
            case 1: disableSensor(); break;
            case 2: calibrateFixture(); break;
            default: reenableSensor(); break;
            }
            if (job != 3 && isDropped(f->sn))
                m_workList.removeAll(f);
            postCommandState();
            m_changes.announce();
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
            m_fixture = nullptr;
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
            m_fixture = nullptr;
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
            // Its own join's copy: the adapter's list is any later scan's.
            m_split = EmberGateway::lastSplitOfThisThread();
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
    if (prefix && m_fixture)
        head = device().getEESNStr();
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
    const KXResult r = device().getRegister(reg, value);
    KXDebug(1, s_fn) << what << device().getEESNStr() << r.toString() << value;
    return r;
}

KXResult DaylightBulkCalThread::readNumber(unsigned long reg, unsigned long& value, const QString& what)
{
    const KXResult r = device().getRegister(reg, value);
    KXDebug(1, s_fn) << what << device().getEESNStr() << r.toString() << quint64(value);
    return r;
}

KXResult DaylightBulkCalThread::writeText(unsigned long reg, const QString& value, const QString& what)
{
    const KXResult r = device().setRegister(reg, value);
    KXDebug(1, s_fn) << what << device().getEESNStr() << r.toString();
    return r;
}

KXResult DaylightBulkCalThread::writeNumber(unsigned long reg, unsigned long value, bool wide, const QString& what)
{
    const KXResult r = device().setRegister(reg, value, wide);
    KXDebug(1, s_fn) << what << device().getEESNStr() << r.toString();
    return r;
}

void DaylightBulkCalThread::changeRecord(const std::function<void(PMU&)>& change)
{
    // The copy keeps what the run did for its later steps; the map's record, whatever became
    // of it meanwhile, gets it on the map's thread.
    change(device());
    m_changes.post(m_fixture->sn, change);
}

void DaylightBulkCalThread::postCommandState()
{
    if (!m_fixture)
        return;
    Fixture& f = *m_fixture;
    const qint32 state = f.device.m_lastCommandState;
    if (state == f.postedCommandState)
        return;
    f.postedCommandState = state;
    m_changes.post(f.sn, [state](PMU& r) { r.m_lastCommandState = state; });
}

bool DaylightBulkCalThread::setTemporaryLevels(unsigned long percent)
{
    const unsigned long hw = device().hwDimFromSwDim(percent) & 0xFFFF;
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
    const quint64 sn = m_fixture->sn;
    if (stepEnds())
        return false;
    bool readNow = false;
    if (!m_savedAnalogDimming.contains(sn)) {
        QString text;
        if (readText(PMU_ANALOG_DIMMING_MODE, text, QStringLiteral("Analog dimming for")) != KXResult::Success) {
            printToLogRed(tr("Failed to communicate"), true);
            return false;
        }
        m_savedAnalogDimming.insert(sn, text);
        readNow = true;
    }
    const QString early = readNow ? tr("Failed to disable sensor") : tr("Failed to communicate");
    const bool ramps = device().supportsDimRamp();
    if (ramps && !(m_savedRampUpSpeed.contains(sn) && m_savedRampDownSpeed.contains(sn))) {
        QString up;
        QString down;
        if (stepEnds())
            return false;
        if (readText(PMU_MAX_RAMP_UP_SPEED, up, QStringLiteral("Ramp up speed for")) != KXResult::Success) {
            printToLogRed(early, true);
            return false;
        }
        m_savedRampUpSpeed.insert(sn, up);
        if (stepEnds())
            return false;
        if (readText(PMU_MAX_RAMP_DOWN_SPEED, down, QStringLiteral("Ramp down speed for")) != KXResult::Success) {
            // Both are read again on the next pass.
            m_savedRampUpSpeed.remove(sn);
            printToLogRed(early, true);
            return false;
        }
        m_savedRampDownSpeed.insert(sn, down);
    }
    if (stepEnds())
        return false;
    if (writeText(PMU_ANALOG_DIMMING_MODE, QStringLiteral("00"), QStringLiteral("Analog dimming to 00 for")) !=
        KXResult::Success) {
        printToLogRed(early, true);
        return false;
    }
    changeRecord([](PMU& r) { r.setEEDaylightHarvestingEnabled(false); });
    const QString failed = tr("Failed to disable sensor");
    if (ramps) {
        if (stepEnds())
            return false;
        if (writeNumber(PMU_MAX_RAMP_UP_SPEED, 0, false, QStringLiteral("Ramp up speed to 0 for")) !=
            KXResult::Success) {
            printToLogRed(failed, true);
            return false;
        }
        changeRecord([](PMU& r) { r.m_EErampUpSpeed = 0; });
        if (stepEnds())
            return false;
        if (writeNumber(PMU_MAX_RAMP_DOWN_SPEED, 0, false, QStringLiteral("Ramp down speed to 0 for")) !=
            KXResult::Success) {
            printToLogRed(failed, true);
            return false;
        }
        changeRecord([](PMU& r) { r.m_EErampDownSpeed = 0; });
    }
    if (stepEnds())
        return false;
    if (writeNumber(PMU_TEMPORARY_OVERRIDE_TIMEOUT, s_temporaryTimeout, true,
                    QStringLiteral("Temporary timeout to 600 for")) != KXResult::Success) {
        printToLogRed(failed, true);
        return false;
    }
    if (!setTemporaryLevels(100)) {
        if (!stepEnds())
            printToLogRed(failed, true);
        return false;
    }
    printToLogGreen(tr("Disabled sensor"), true);
    m_workList.removeAll(m_fixture);
    emit sigFixtureSucceeded(sn);
    return true;
}

// ---- job 2 ----

bool DaylightBulkCalThread::calibrateFixture()
{
    Fixture& f = *m_fixture;
    // Nearby fixtures of other gateways keep still while this one is measured; the locks are
    // in serial order for every worker, so two workers never wait on each other in a circle.
    for (const auto& l : f.locks)
        l->lock();
    struct Unlock
    {
        const std::vector<std::shared_ptr<QMutex>>& list;
        ~Unlock()
        {
            for (auto it = list.crbegin(); it != list.crend(); ++it)
                (*it)->unlock();
        }
    } unlock {f.locks};

    if (!f.hasLevels || stepEnds())
        return false;
    const unsigned long active = f.activeLevel;
    const unsigned long inactive = f.inactiveLevel;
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
            return stepEnds() ? false : fail(QString());
        for (int s = 0; s < 5; ++s)
            if (stepEnds() || !devicePause(clock(), 1000))
                return false;
        if (stepEnds())
            return false;
        unsigned long v = 0;
        if (readNumber(PMU_AMBIENT_SENSOR_VALUE, v, QString::fromLatin1(readings[i].name)) != KXResult::Success)
            return stepEnds() ? false : fail(QString());
        KXDebug(1, s_fn) << readings[i].name << quint64(v);
        if (v == 0)
            return fail(tr(readings[i].zeroText));
        value[i] = qint64(v);
    }
    const qint64 at100 = value[0], atActive = value[1], at1 = value[2], atInactive = value[3], at0 = value[4];

    unsigned long divisor = 0;
    if ((device().m_EEfwRevDate >> 24) < 0x020008) {
        printToLogBlack(tr("Fetching ambient divisor from platforms file"), true);
        platform plat;
        if (!platformmap_get_platform(plat, unsigned(device().m_EEprodCode)))
            return fail(tr("Can't find platform"));
        if (plat.getAmbientDivisor(divisor) != KXResult::Success)
            return fail(tr("Platform doesn't support daylight harvesting (no ambient divisor)"));
    } else {
        if (stepEnds())
            return false;
        if (readNumber(PMU_AMBIENT_DIVISOR, divisor, QStringLiteral("Ambient divisor for")) != KXResult::Success)
            return stepEnds() ? false : fail(QString());
    }
    if (divisor == 0)
        return fail(tr("Ambient divisor read 0"));
    if (divisor > 3000)
        printToLogRed(tr("Ambient divisor is extremely high: %1").arg(quint64(divisor)), true);

    const Result r = compute(at100, at1, at0, qint64(divisor), m_dimToOff);
    if (!r.ok)
        return fail(r.error);

    if (stepEnds())
        return false;
    if (writeText(PMU_AMBIENT_OFF_HYSTERESIS, QStringLiteral("000000"), QStringLiteral("Off hysteresis to 0 for")) !=
        KXResult::Success)
        return stepEnds() ? false : fail(QString());
    changeRecord([](PMU& r) {
        r.setAmbientSensorCalibrated(false);
        r.m_mapAmbOffHyst = 0;
        r.m_EEAmbOffHyst = 0;
    });
    const auto step = [&](const std::function<KXResult()>& write, const std::function<void(PMU&)>& change) {
        if (stepEnds())
            return false;
        if (write() != KXResult::Success)
            return false;
        changeRecord(change);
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
        return stepEnds() ? false : fail(QString());
    changeRecord([active, inactive, at0, at1, at100](PMU& q) {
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
    if (stepEnds())
        return false;
    if (writeText(PMU_ANALOG_DIMMING_MODE, QStringLiteral("00"), QStringLiteral("Analog dimming to 00 for")) !=
        KXResult::Success)
        return stepEnds() ? false : fail(QString());
    changeRecord([](PMU& q) { q.setEEDaylightHarvestingEnabled(false); });
    if (!setTemporaryLevels(100))
        return stepEnds() ? false : fail(QString());

    m_calibratedHere.insert(f.sn);
    printToLogGreen(tr("Calibrated fixture"), true);
    m_workList.removeAll(&f);
    emit sigFixtureSucceeded(f.sn);
    return true;
}

// ---- job 3 ----

bool DaylightBulkCalThread::reenableSensor()
{
    const quint64 sn = m_fixture->sn;
    bool firstDone = false;
    if (m_savedAnalogDimming.contains(sn)) {
        if (isCancelled())
            return false;
        if (writeNumber(PMU_TEMPORARY_OVERRIDE_TIMEOUT, 0, true, QStringLiteral("Temporary timeout to 0 for")) !=
            KXResult::Success) {
            printToLogRed(tr("Failed to communicate"), true);
            return false;
        }
        // A fixture calibrated here gets daylight harvesting as the run was told; any other
        // gets back the setting it had.
        const bool calibrated = m_calibratedHere.contains(sn);
        const bool e = calibrated && device().ambientSensorCalibrated() && m_enableDH;
        const QString text = calibrated ? QString::fromLatin1(e ? "05" : "00") : m_savedAnalogDimming.value(sn);
        if (isCancelled())
            return false;
        if (writeText(PMU_ANALOG_DIMMING_MODE, text, QStringLiteral("Analog dimming mode set to %1").arg(text)) !=
            KXResult::Success) {
            printToLogRed(tr("Failed to re-enable sensor"), true);
            return false;
        }
        bool ok = false;
        const bool on = text.toUInt(&ok, 16) != 0 && ok;
        changeRecord([calibrated, e, on](PMU& r) {
            r.setEEDaylightHarvestingEnabled(calibrated ? e : on);
            if (calibrated)
                r.m_mapDaylight = e;
        });
        firstDone = true;
    }
    if (m_savedRampUpSpeed.contains(sn)) {
        const QString failed = firstDone ? tr("Failed to re-enable sensor") : tr("Failed to communicate");
        const auto restore = [&](const QHash<quint64, QString>& saved, unsigned long reg, const QString& what,
                                 quint32 PMU::*field) {
            bool ok = false;
            const auto it = saved.constFind(sn);
            const quint32 v = it == saved.cend() ? 0 : it->toUInt(&ok, 16);
            if (!ok)
                return false;
            if (isCancelled())
                return false;
            if (writeNumber(reg, v, false, what) != KXResult::Success)
                return false;
            changeRecord([field, v](PMU& r) { r.*field = v; });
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
    m_workList.removeAll(m_fixture);
    emit sigFixtureSucceeded(sn);
    return true;
}
