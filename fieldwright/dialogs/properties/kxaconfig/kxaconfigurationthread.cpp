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
#include "kxclock.h"
#include "pmu.h"
#include "rvmodel.h"

KXAConfigurationThread::KXAConfigurationThread(const QString& name, Gateway* gateway, QLabel* label,
                                               QProgressBar* progressBar, RVModel* model, const QList<PMU*>& pmuList,
                                               QObject* dialog)
    : KXWorker(nullptr), m_name(name), m_gateway(gateway), m_label(label), m_progressBar(progressBar), m_model(model),
      m_remaining(pmuList)
{
    setObjectName(name);
    if (m_model) {
        // What the run changed is a change of the map it began on, told there whether or not
        // the dialog is still open; one closed meanwhile is not told.
        m_mapId = m_model->mapId();
        connect(this, &KXAConfigurationThread::sigRecordsChanged, m_model,
                [model = m_model, map = m_mapId] { model->announceChange(map); });
    }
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
        connect(this, SIGNAL(sigFixtureSucceeded(PMU*)), dialog, SLOT(slotFixtureSucceeded(PMU*)));
        connect(this, SIGNAL(sigFixtureFailed(PMU*)), dialog, SLOT(slotFixtureFailed(PMU*)));
        connect(this, SIGNAL(sigFixtureWrongChildCount(PMU*)), dialog, SLOT(slotFixtureWrongChildCount(PMU*)));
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
    if (!isUsb())
        sortByDistance(m_model, m_gateway, m_remaining, true, m_name);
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

QList<PMU*> KXAConfigurationThread::remaining() const
{
    std::lock_guard lock(m_listLock);
    return m_remaining;
}

// Answers.

void KXAConfigurationThread::answerQuestion(int code, quint16 shortPanId)
{
    m_shortPanId = shortPanId;
    answer(code);
}

// The flags below are polled by the waits (100 ms, 500 ms); the question's answer field is
// left alone, so that no other question can take a stale answer.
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
    m_characterizationAnswered = true;
}

void KXAConfigurationThread::answerPowerNumbers(const QList<float>& numbers)
{
    {
        std::lock_guard lock(m_answerLock);
        m_powerNumbers = numbers;
    }
    m_powerNumbersAnswered = true;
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

void KXAConfigurationThread::failFixture(PMU* pmu, bool keepPowerNumbers)
{
    if (!pmu)
        return;
    m_touchedRecords = true;
    // Whatever ended the fixture, it does not keep its ramps switched off.
    if (m_rampsOff.contains(pmu)) {
        PMU* current = m_pmu;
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
    emit sigFixtureFailed(pmu);
    addProgress(1);
}

void KXAConfigurationThread::succeedFixture(PMU* pmu)
{
    {
        std::lock_guard lock(m_listLock);
        m_remaining.removeAll(pmu);
    }
    emit sigFixtureSucceeded(pmu);
}

// Timers: elapsed time on the worker's clock, keyed by the fixture's serial text.

void KXAConfigurationThread::startWaitTimersForFixture(PMU* pmu)
{
    const qint64 now = clock()->steadyMs();
    m_waitTimers.insert(pmu->getEESNStr(), now);
    m_timeoutTimers.insert(pmu->getEESNStr(), now);
}

qint64 KXAConfigurationThread::waitElapsed(PMU* pmu) const
{
    const auto it = m_waitTimers.constFind(pmu->getEESNStr());
    return it == m_waitTimers.constEnd() ? -1 : clock()->steadyMs() - *it;
}

qint64 KXAConfigurationThread::timeoutElapsed(PMU* pmu) const
{
    const auto it = m_timeoutTimers.constFind(pmu->getEESNStr());
    return it == m_timeoutTimers.constEnd() ? -1 : clock()->steadyMs() - *it;
}

void KXAConfigurationThread::restartWaitTimer(PMU* pmu)
{
    m_waitTimers.insert(pmu->getEESNStr(), clock()->steadyMs());
}

bool KXAConfigurationThread::timedOut(PMU* pmu) const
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
    emitLabel();
    const int total = int(m_enumerationQueue.size() + m_enumerating.size() + m_powerQueue.size() + m_analysing.size());
    emit sigQProgressBarSetMaximum(m_progressBar, 4 * total);
    emit sigQProgressBarSetValue(m_progressBar, 0);

    bool work = true;
    if (!isUsb() && !m_joined) {
        const WiredJoin joined = joinGatewayWired();
        if (joined == WiredJoin::BogusNetwork) {
            // The lock refuses the network: no attempt can succeed, so each fixture fails once.
            for (PMU* pmu : QList<PMU*>(m_remaining)) {
                m_pmu = pmu;
                failFixture(pmu);
            }
            m_pmu = nullptr;
        }
        work = joined == WiredJoin::Joined;
    }

    while (work) {
        m_didDeviceWork = false;
        const auto walk = [this](const QList<PMU*> list, void (KXAConfigurationThread::*step)()) {
            for (PMU* pmu : list) {
                m_pmu = pmu;
                m_touchedRecords = true;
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
        for (PMU* pmu : QList<PMU*>(m_analysing)) {
            m_pmu = pmu;
            m_touchedRecords = true;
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
    if (!m_rampsOff.isEmpty() && mapClosed()) {
        // Nothing is left to write them back through: the records are being freed.
        KXDebug(1, Q_FUNC_INFO) << m_name << "the map was closed before the ramps of" << m_rampsOff.size()
                                << "fixture(s) were written back; their records are left alone";
        m_rampsOff.clear();
    }
    for (PMU* pmu : m_rampsOff.values()) {
        m_pmu = pmu;
        // The adapter cannot move after a cancel: only the network it is on is reachable.
        Gateway* radio = adapter();
        if (isUsb() && !(m_joined && radio && pmu->m_networkId == radio->getNetworkID())) {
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
        if (Gateway* radio = adapter())
            radio->leaveNetwork();
        releaseLock();
        m_joined = false;
    }
    {
        std::lock_guard lock(m_adapterLock);
        m_heldAdapter.reset();
    }
    if (m_touchedRecords)
        emit sigRecordsChanged();
    emit sigDoneWithWork();
}

bool KXAConfigurationThread::mapClosed() const
{
    return m_model && m_model->mapId() != m_mapId;
}
