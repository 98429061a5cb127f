// The frame of the adapter configuration worker: construction, the passes over
// the phase lists, the log lines, the per-fixture timers, outcomes and progress,
// and the end of the run.

#include "kxaconfigurationthread.h"

#include <QLabel>
#include <QProgressBar>

#include "fixturecharacterization.h"
#include "embergateway.h"
#include "fixtureorder.h"
#include "gateway.h"
#include "globalgateway.h"
#include "kxafixture.h"
#include "kxclock.h"
#include "networklocker.h"
#include "pmu.h"
#include "rvmodel.h"

KXAConfigurationThread::KXAConfigurationThread(const QString& name, Gateway* gateway, QLabel* label,
                                               QProgressBar* progressBar, RVModel* model, const QList<PMU*>& pmuList,
                                               QObject* dialog)
    : KXWorker(nullptr), m_name(name), m_gateway(gateway), m_label(label), m_progressBar(progressBar),
      m_map(model, MapNodeChange::Announce::Later), m_mark(std::make_shared<AdapterMark>())
{
    setObjectName(name);
    if (dialog) {
        connect(dialog, SIGNAL(sigDoWork()), this, SLOT(slotDoWork()));
        connect(this, SIGNAL(sigDoneWithWork()), dialog, SLOT(update_page_threadDoneWithWork()));
        connect(this, SIGNAL(sigPrintToLogBlack(QString, bool)), dialog, SLOT(printToLogBlack(QString, bool)));
        connect(this, SIGNAL(sigPrintToLogGreen(QString, bool)), dialog, SLOT(printToLogGreen(QString, bool)));
        connect(this, SIGNAL(sigPrintToLogRed(QString, bool)), dialog, SLOT(printToLogRed(QString, bool)));
        connect(this, SIGNAL(sigQLabelSetText(QLabel*, QString)), dialog, SLOT(qLabelSetText(QLabel*, QString)));
        connect(this, SIGNAL(sigQProgressBarSetMaximum(QProgressBar*, int)), dialog,
                SLOT(qProgressBarSetMaximum(QProgressBar*, int)));
        connect(this, SIGNAL(sigQProgressBarSetValue(QProgressBar*, int)), dialog,
                SLOT(qProgressBarSetValue(QProgressBar*, int)));
        connect(this, SIGNAL(sigFixtureSucceeded(quint64)), dialog, SLOT(slotFixtureSucceeded(quint64)));
        connect(this, SIGNAL(sigFixtureFailed(quint64)), dialog, SLOT(slotFixtureFailed(quint64)));
        connect(this, SIGNAL(sigFixtureWrongChildCount(quint64)), dialog, SLOT(slotFixtureWrongChildCount(quint64)));
        connect(this, SIGNAL(sigShowNeedCoordinationDialog(QString)), dialog,
                SLOT(slotShowNeedCoordinationDialog(QString)));
        connect(this, SIGNAL(sigShowBifurcatedNetworkDialog()), dialog, SLOT(slotShowBifurcatedNetworkDialog()));
        connect(this, SIGNAL(sigShowFixtureCharacterizationSelectDialog(QString, quint32)), dialog,
                SLOT(slotShowFixtureCharacterizationSelectDialog(QString, quint32)));
        connect(this, SIGNAL(sigShowEnterPowerNumbersDialog()), dialog, SLOT(slotShowEnterPowerNumbersDialog()));
    }
    // The shared adapter stays alive for this worker even when it is unplugged meanwhile.
    if (isUsb()) {
        if (std::shared_ptr<EmberGateway> held = GlobalGateway::Instance()->holdGateway();
            held && static_cast<Gateway*>(held.get()) == gateway) {
            std::lock_guard lock(m_adapterLock);
            m_heldAdapter = held;
        }
    }
    // The USB adapter follows its fixtures in the order given; a gateway visits the nearest first.
    // Ordered here, on the GUI thread, where the map's positions are read.
    QList<PMU*> ordered = pmuList;
    ordered.removeAll(nullptr);
    if (!isUsb())
        sortByDistance(model, m_gateway, ordered, true, m_name);
    // The run talks through its copies, each through the run's gateway.
    for (const PMU* p : std::as_const(ordered)) {
        m_copies.push_back(std::make_unique<KXAFixture>(*p, gateway));
        m_remaining << m_copies.back().get();
    }
    m_fixtureCount = int(m_remaining.size());
    m_enumerationQueue = m_remaining;
}

KXAConfigurationThread::~KXAConfigurationThread()
{
    // The run must be over before its gateway goes.
    if (isRunning() && !stop(s_stopMs))
        wait();
    if (m_ownsGateway)
        delete m_gateway;
}

bool KXAConfigurationThread::isUsb() const
{
    return m_name == QLatin1String("USB");
}

std::shared_ptr<EmberGateway> KXAConfigurationThread::heldAdapter() const
{
    std::lock_guard lock(m_adapterLock);
    return m_heldAdapter;
}

QList<quint64> KXAConfigurationThread::remaining() const
{
    std::lock_guard lock(m_listLock);
    QList<quint64> serials;
    for (const KXAFixture* p : m_remaining)
        serials << p->serial();
    return serials;
}

KXAFixture* KXAConfigurationThread::copyOf(quint64 serial) const
{
    for (const auto& p : m_copies)
        if (p->serial() == serial)
            return p.get();
    return nullptr;
}

// Answers.

void KXAConfigurationThread::answerQuestion(int code, quint16 shortPanId)
{
    m_shortPanId = shortPanId;
    answer(code);
}

// Polled by the wait before the chooser (500 ms).
void KXAConfigurationThread::setCharacterizationBusy(bool busy)
{
    m_characterizationBusy = busy;
}

void KXAConfigurationThread::answerCharacterization(const FixtureCharacterization* chosen)
{
    {
        std::lock_guard lock(m_answerLock);
        if (chosen) {
            if (!m_chosenCharacterization)
                m_chosenCharacterization = std::make_unique<FixtureCharacterization>();
            m_chosenCharacterization->copy(*chosen);
        } else {
            m_chosenCharacterization.reset();
        }
    }
    // Its own code: no other question takes it.
    answer(s_answerChosen);
}

void KXAConfigurationThread::answerPowerNumbers(const QList<float>& numbers)
{
    {
        std::lock_guard lock(m_answerLock);
        m_powerNumbers = numbers;
    }
    answer(s_answerNumbers);
}

// Log lines and progress.

QString KXAConfigurationThread::prefixed(const QString& text) const
{
    QString head;
    if (m_pmu)
        head += m_pmu->getEESNStr();
    if (m_pmu && m_gateway)
        head += QLatin1Char('/');
    if (isUsb())
        head += QStringLiteral("USB");
    else if (m_gateway)
        head += m_gateway->getNetworkID();
    return head.isEmpty() ? text : head + QStringLiteral(": ") + text;
}

void KXAConfigurationThread::printToLogBlack(const QString& text)
{
    emit sigPrintToLogBlack(prefixed(text), false);
}

void KXAConfigurationThread::printToLogGreen(const QString& text)
{
    emit sigPrintToLogGreen(prefixed(text), false);
}

void KXAConfigurationThread::printToLogRed(const QString& text)
{
    emit sigPrintToLogRed(prefixed(text), false);
}

void KXAConfigurationThread::emitLabel()
{
    const int left =
        int(m_enumerationQueue.size() + m_enumerating.size() + m_powerQueue.size() + m_analysing.size());
    emit sigQLabelSetText(m_label, tr("%1: %2 remaining").arg(m_name).arg(left));
}

void KXAConfigurationThread::addProgress(int by, bool send)
{
    m_progress += by;
    if (send)
        emit sigQProgressBarSetValue(m_progressBar, m_progress);
}

// Outcomes.

void KXAConfigurationThread::publish(KXAFixture* pmu)
{
    KXAFixture::Change change = pmu->takeChange();
    if (!change)
        return;
    const quint64 serial = pmu->serial();
    if (!change.characterization) {
        m_map.post(serial, std::move(change.fields));
        return;
    }
    // The record and the characterization it names reach the map in one change: no write
    // between the two can pare it. A record gone takes nothing, and the map gains nothing.
    m_map.postModel([serial, fields = std::move(change.fields), named = std::move(change.characterization)](
                        RVModel& model) {
        PMU* record = model.getPMUbySN(serial);
        if (!record) {
            const QString node = QStringLiteral("%1").arg(serial, 8, 16, QLatin1Char('0')).toUpper();
            KXDebug(100, Q_FUNC_INFO) << QStringLiteral("The map has no record of node %1 any more; change dropped").arg(node);
            return false;
        }
        fields(*record);
        if (record->m_fixtureCharacterizationUuid == named->m_uuid) {
            auto* copy = new FixtureCharacterization();
            copy->copy(*named);
            model.addFixtureCharacterization(copy);
            // An equal one the map holds already stays; the copy is not taken.
            if (!model.m_fixtureCharacterizations.contains(copy))
                delete copy;
        }
        return true;
    });
}

void KXAConfigurationThread::failFixture(KXAFixture* pmu, bool keepPowerNumbers)
{
    if (!pmu)
        return;
    // Whatever ended the fixture, it does not keep its ramps switched off.
    if (m_rampsOff.contains(pmu)) {
        KXAFixture* current = m_pmu;
        m_pmu = pmu;
        restoreRamps();
        m_pmu = current;
    }
    if (!keepPowerNumbers)
        pmu->m_powerAt0 = pmu->m_powerAt1 = pmu->m_powerAt100 = 0xFFFFFF;
    {
        std::lock_guard lock(m_listLock);
        m_remaining.removeAll(pmu);
    }
    m_enumerationQueue.removeAll(pmu);
    m_enumerating.removeAll(pmu);
    m_powerQueue.removeAll(pmu);
    m_analysing.removeAll(pmu);
    m_estimatorList.removeAll(pmu);
    // The record has what the run learned before the dialog hears of the outcome.
    publish(pmu);
    emit sigFixtureFailed(pmu->serial());
    addProgress(1);
}

void KXAConfigurationThread::succeedFixture(KXAFixture* pmu)
{
    {
        std::lock_guard lock(m_listLock);
        m_remaining.removeAll(pmu);
    }
    publish(pmu);
    emit sigFixtureSucceeded(pmu->serial());
}

// Timers: elapsed time on the worker's clock, keyed by the fixture's serial text.

void KXAConfigurationThread::startWaitTimersForFixture(KXAFixture* pmu)
{
    const qint64 now = clock()->steadyMs();
    m_waitTimers.insert(pmu->getEESNStr(), now);
    m_timeoutTimers.insert(pmu->getEESNStr(), now);
}

qint64 KXAConfigurationThread::waitElapsed(KXAFixture* pmu) const
{
    const auto it = m_waitTimers.constFind(pmu->getEESNStr());
    return it == m_waitTimers.constEnd() ? -1 : clock()->steadyMs() - *it;
}

qint64 KXAConfigurationThread::timeoutElapsed(KXAFixture* pmu) const
{
    const auto it = m_timeoutTimers.constFind(pmu->getEESNStr());
    return it == m_timeoutTimers.constEnd() ? -1 : clock()->steadyMs() - *it;
}

void KXAConfigurationThread::restartWaitTimer(KXAFixture* pmu)
{
    m_waitTimers.insert(pmu->getEESNStr(), clock()->steadyMs());
}

bool KXAConfigurationThread::timedOut(KXAFixture* pmu) const
{
    const qint64 elapsed = timeoutElapsed(pmu);
    return elapsed >= qint64(s_timeoutPerFixtureMs) * m_fixtureCount + s_timeoutBaseMs;
}

bool KXAConfigurationThread::pauseMs(int ms)
{
    return KXWorker::devicePause(clock(), ms);
}

// The run.

void KXAConfigurationThread::slotDoWork()
{
    const NetworkLocker::WaitReport waits([this](const QString& text) { printToLogBlack(text); });
    emitLabel();
    const int total = int(m_enumerationQueue.size() + m_enumerating.size() + m_powerQueue.size() + m_analysing.size());
    emit sigQProgressBarSetMaximum(m_progressBar, 4 * total);
    emit sigQProgressBarSetValue(m_progressBar, 0);

    bool work = true;
    if (!isUsb() && !m_joined) {
        const WiredJoin joined = joinGatewayWired();
        if (joined == WiredJoin::BogusNetwork) {
            // The lock refuses the network: no attempt can succeed, so each fixture fails once.
            for (KXAFixture* pmu : QList<KXAFixture*>(m_remaining)) {
                m_pmu = pmu;
                failFixture(pmu);
            }
            m_pmu = nullptr;
        }
        work = joined == WiredJoin::Joined;
    }

    while (work) {
        m_didDeviceWork = false;
        const auto walk = [this](const QList<KXAFixture*> list, void (KXAConfigurationThread::*step)()) {
            for (KXAFixture* pmu : list) {
                m_pmu = pmu;
                (this->*step)();
                if (isCancelled())
                    return false;
            }
            return true;
        };
        if (!walk(m_enumerationQueue, &KXAConfigurationThread::beginEnumeration)
            || !walk(m_enumerating, &KXAConfigurationThread::awaitEnumeration)
            || !walk(m_powerQueue, &KXAConfigurationThread::beginPowerAnalysis))
            break;
        bool go = true;
        for (KXAFixture* pmu : QList<KXAFixture*>(m_analysing)) {
            m_pmu = pmu;
            if (pmu->m_powerMeterMethod == 2 && m_estimatorList.contains(pmu))
                beginEstimator();
            else
                awaitPowerAnalysis();
            if (isCancelled()) {
                go = false;
                break;
            }
        }
        if (!go)
            break;
        emitLabel();
        emit sigQProgressBarSetValue(m_progressBar, m_progress);
        if (isCancelled() || remaining().isEmpty())
            break;
        if (m_enumerationQueue.isEmpty() && m_enumerating.isEmpty() && m_powerQueue.isEmpty() && m_analysing.isEmpty()) {
            KXDebug(1, Q_FUNC_INFO) << "Bug:" << m_name << "has fixtures left in no phase:" << remaining().size();
            break;
        }
        if (!m_didDeviceWork)
            clock()->pause(s_idlePassMs);
    }
    endRun();
}

void KXAConfigurationThread::endRun()
{
    m_enumerationQueue.clear();
    m_enumerating.clear();
    m_powerQueue.clear();
    m_analysing.clear();
    m_estimatorList.clear();
    // After a cancel the device waits would end at once: the clean-up's own commands run to
    // their ordinary time-outs, all of them within s_finishMs of the stop.
    const StopDeadlineScope scope;
    // The ramps go back on the devices through the run's copies whatever became of the map;
    // what that changes reaches a record only in the map the run began on.
    for (KXAFixture* pmu : m_rampsOff.values()) {
        m_pmu = pmu;
        // The adapter cannot move after a cancel: only the network it is on is reachable.
        if (isUsb() && !(m_joined && adapter() && pmu->m_networkId == m_lockedNetworkId)) {
            printToLogRed(tr("Failed to restore ramp up speed"));
            printToLogRed(tr("Failed to restore ramp down speed"));
            m_rampsOff.remove(pmu);
            reportRampsLeft(pmu);
            continue;
        }
        restoreRamps();
    }
    m_pmu = nullptr;
    if (!m_rampsLeft.isEmpty()) {
        m_rampsLeft.sort();
        emit sigQLabelSetText(m_label,
                              tr("%1: ramps not written back on %2").arg(m_name, m_rampsLeft.join(QStringLiteral(", "))));
    }
    if (m_networkLocked) {
        leaveOwnJoin();
        releaseLock();
        m_joined = false;
    }
    {
        std::lock_guard lock(m_adapterLock);
        m_heldAdapter.reset();
    }
    // What the run learned and has not yet given back, then one announce for all of it.
    for (const auto& pmu : m_copies)
        publish(pmu.get());
    m_map.announce();
    emit sigDoneWithWork();
}
