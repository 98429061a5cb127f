// The disable-sensors page: the fixtures around the one being calibrated get
// daylight harvesting and ramps off and a one-hour override to 100 %.

#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include "daylightcaldialog.h"
#include "daylightcaldialog_form.h"
#include "daylightcalregisters.h"
#include "dialogpatterns.h"
#include "embergateway.h"
#include "kxdebug.h"
#include "pmu.h"
#include "rvmodel.h"
#include "rvzone.h"

#include <mutex>

// Carries the old values from the worker to the dialog while an exchange is still running. The
// lock is needed because both threads reach the texts: the worker stores them and takeLearnt reads
// them.
struct DisableLearnt
{
    std::mutex lock;
    QString oldMode, oldRampUp, oldRampDown;
};

namespace {

// Writes the ramp in the hexadecimal form that the cleanup reads back with base 16, so 3000
// becomes "0BB8". Four is a minimum width: a larger number gets more digits and is not cut.
QString hex4(quint32 v)
{
    return QStringLiteral("%1").arg(v, 4, 16, QLatin1Char('0')).toUpper();
}

// Compares by UUID and not by pointer, so an entry is still recognised when its record is no
// longer the same object.
bool holds(const QList<pmuInfo>& list, PMU* pmu)
{
    return std::any_of(list.cbegin(), list.cend(), [pmu](const pmuInfo& i) { return i.pmu.uuid() == pmu->m_uuid; });
}

}  // namespace

void DaylightCalDialog::disableSensors_page_setup()
{
    connect(ui->disableSensors_cancel_pushButton, &QPushButton::clicked, this, &DaylightCalDialog::cleanup_page_start);
    connect(ui->disableSensors_next_pushButton, &QPushButton::clicked, this,
            &DaylightCalDialog::disableSensors_page_finish);
    ui->disableSensors_progressBar->setMinimum(0);
    ui->disableSensors_progress_label->setAlignment(Qt::AlignCenter);
}

void DaylightCalDialog::disableSensors_page_start()
{
    PMU* const pmu = fixture();
    if (!pmu)
        return;
    showPage(ui->disableSensors_page, tr("Disable Sensors"));
    // The queue and the list of disabled fixtures are left as they are. Coming back for another
    // fixture therefore does not lose the old values needed by the cleanup.
    m_disableRunning = false;
    ui->disableSensors_instruction_label->setText(
        tr("Before starting the calibration process on %1 (%2), occupancy and daylight sensors on all nearby "
           "fixtures must be temporarily disabled")
            .arg(pmu->m_mapName, serialOf(pmu)));
    ui->disableSensors_scope_comboBox->setEnabled(true);
    ui->disableSensors_disable_pushButton->setEnabled(true);
    ui->disableSensors_progressBar->reset();
    ui->disableSensors_progress_label->clear();
    setColor(ui->disableSensors_progress_label, Qt::black);
    ui->disableSensors_retry_pushButton->hide();
    // Next is available before anything has been disabled, so the page can be passed without a
    // run.
    ui->disableSensors_next_pushButton->setEnabled(true);
}

void DaylightCalDialog::on_disableSensors_disable_pushButton_clicked()
{
    PMU* const pmu = fixture();
    if (!pmu)
        return;
    if (m_disableRunning)
        return;
    QList<PMU*> candidates;
    switch (ui->disableSensors_scope_comboBox->currentIndex()) {
    case 0:
        // A UUID whose fixture is no longer in the model is passed over.
        for (const QUuid& uuid : std::as_const(m_uuids))
            if (PMU* p = m_model->getPMUbyUUID(uuid))
                candidates << p;
        break;
    case 1:
        for (PMU* p : std::as_const(m_model->m_pmus))
            if (p->m_zoneId == pmu->m_zoneId)
                candidates << p;
        break;
    case 2:
        for (PMU* p : std::as_const(m_model->m_pmus)) {
            // The room is reached through the zone, so a fixture whose zone is not found does not
            // become a candidate here.
            RVZone* zone = m_model->getRVZonebyID(p->m_zoneId);
            if (zone && zone->m_roomUuid == m_roomUuid)
                candidates << p;
        }
        break;
    case 3:
        for (PMU* p : std::as_const(m_model->m_pmus))
            if (p->m_networkId == pmu->m_networkId)
                candidates << p;
        break;
    default:
        break;
    }
    for (PMU* p : std::as_const(candidates)) {
        // A fixture is taken once, even if the scopes overlap. After a run for the zone, a run for
        // the whole network adds just the remaining fixtures, and the old values of the earlier
        // ones are not overwritten.
        if (holds(m_disableQueue, p) || holds(m_disabledList, p))
            continue;
        pmuInfo info = infoOf(p);
        if (p == pmu) {
            // The intro page has switched it off already: its entry keeps what it had before.
            info.oldMode = m_oldMode;
            if (p->supportsDimRamp()) {
                info.oldRampUp = hex4(m_oldRampUp);
                info.oldRampDown = hex4(m_oldRampDown);
            }
        }
        bindToAdapter(p);
        m_disableQueue.append(info);
    }
    m_disableIndex = 0;
    // The count includes entries that were already waiting, such as failures from the run before,
    // because the new run works through them too.
    m_disableCount = int(m_disableQueue.size());
    if (m_disableCount > 0) {
        on_disableSensors_retry_pushButton_clicked();
        return;
    }
    setColor(ui->disableSensors_progress_label, Qt::black);
    ui->disableSensors_progress_label->setText(m_disabledList.isEmpty() ? tr("No fixtures to disable")
                                                                        : tr("All selected fixtures disabled"));
}

void DaylightCalDialog::on_disableSensors_retry_pushButton_clicked()
{
    // One run at a time.
    if (m_disableRunning || m_disableQueue.isEmpty())
        return;
    m_disableRunning = true;
    ui->disableSensors_scope_comboBox->setEnabled(false);
    ui->disableSensors_disable_pushButton->setEnabled(false);
    ui->disableSensors_next_pushButton->setEnabled(false);
    ui->disableSensors_retry_pushButton->setEnabled(false);
    ui->disableSensors_progressBar->setMaximum(m_disableCount);
    ui->disableSensors_progressBar->reset();
    setColor(ui->disableSensors_progress_label, Qt::black);
    const pmuInfo& head = m_disableQueue.first();
    ui->disableSensors_progress_label->setText(tr("Disabling fixture %1/%2 - %3 (%4)")
                                                   .arg(m_disableIndex + 1)
                                                   .arg(m_disableCount)
                                                   .arg(head.name, head.serial));
    later(0, &DaylightCalDialog::disableSensors_page_update);
}

void DaylightCalDialog::disableSensors_page_update()
{
    // Checked again because the run may have stopped between the scheduling of this call and its
    // arrival.
    if (!m_disableRunning || m_disableQueue.isEmpty())
        return;
    const pmuInfo& head = m_disableQueue.first();
    const PMU* const live = head.pmu.get();
    const QString networkId = live ? live->m_networkId : head.networkId;
    if (joinedTo(networkId)) {
        disableSensors_page_disable(true);
        return;
    }
    // The join waits on its worker; its end goes on with the fixture at the head of the queue.
    joinThen(networkId, [this](KXResult r) {
        // A failed join is passed on as false instead of ending the run. The entry then moves to
        // the failed list without any exchange, and the next fixture gets its turn.
        if (m_disableRunning && !m_disableQueue.isEmpty())
            disableSensors_page_disable(r == KXResult::Success);
    });
}

void DaylightCalDialog::takeLearnt(DisableLearnt& learnt, pmuInfo& entry)
{
    std::lock_guard locked(learnt.lock);
    // Only gaps are filled. A value the entry already has is older, and what was learnt later
    // could be a setting this page itself had written.
    if (entry.oldMode.isEmpty())
        entry.oldMode = learnt.oldMode;
    if (entry.oldRampUp.isEmpty())
        entry.oldRampUp = learnt.oldRampUp;
    if (entry.oldRampDown.isEmpty())
        entry.oldRampDown = learnt.oldRampDown;
}

// Handles the fixture at the head of the queue: switches it off, sorts its entry into the disabled
// or the failed list, and schedules the next one. When the queue is empty the failures become the
// queue for a retry.
void DaylightCalDialog::disableSensors_page_disable(bool joined)
{
    // Its exchanges on workers; it runs again at each one's end (deviceStep).
    if (!m_inStep) {
        deviceStep([this, joined] { disableSensors_page_disable(joined); });
        return;
    }
    // Null once the record left the map: the fixture counts as not disabled, and the cleanup
    // still puts back what an exchange before changed, from its copy.
    PMU* p = m_disableQueue.first().pmu.get();
    // The fixture's exchanges on a worker through a copy of its record; what they learnt and
    // switched off reaches the queue's entry and the record at their end.
    struct Disable
    {
        QString oldMode, oldRampUp, oldRampDown;
        bool dimRamp = false;
        unsigned long full = 0;
        QString serial;
        bool daylightOff = false;
        bool rampUpOff = false;
        bool rampDownOff = false;
        bool ok = false;
    };
    auto run = std::make_shared<Disable>();
    {
        const pmuInfo& entry = m_disableQueue.first();
        run->oldMode = entry.oldMode;
        run->oldRampUp = entry.oldRampUp;
        run->oldRampDown = entry.oldRampDown;
    }
    if (p) {
        // These values are read from the record here, before the exchange, so the worker needs no
        // access to the record itself.
        run->dimRamp = p->supportsDimRamp();
        run->full = p->hwDimFromSwDim(100);
        run->serial = serialOf(p);
    }
    // Each old value is told before the write that changes it goes out.
    const auto handled = [](PMU& u, Disable& d, DisableLearnt& learnt) -> bool {
        const auto tell = [&d, &learnt] {
            std::lock_guard locked(learnt.lock);
            learnt.oldMode = d.oldMode;
            learnt.oldRampUp = d.oldRampUp;
            learnt.oldRampDown = d.oldRampDown;
        };
        bool off = false;
        QString mode;
        if (u.getRegister(PMU_ANALOG_DIMMING_MODE, mode) == KXResult::Success) {
            // The first value read is kept. If an attempt reads "05", writes "00" and then fails
            // at the override, the retry reads "00", but "05" is still what will be restored.
            if (d.oldMode.isEmpty())
                d.oldMode = mode;
            tell();
            off = true;
            if (mode != QLatin1String("00")) {
                off = u.setRegister(PMU_ANALOG_DIMMING_MODE, QStringLiteral("00")) == KXResult::Success;
                // Set whatever the answer to the write, so the record shows harvesting as off even
                // if the confirmation did not arrive.
                d.daylightOff = true;
            }
        }
        bool rampDownDone = false;
        if (d.dimRamp) {
            // A ramp whose old value is already known is neither read nor written here. This
            // applies to the fixture under calibration, whose ramps come from the intro page.
            if (d.oldRampUp.isEmpty()) {
                QString up;
                if (u.getRegister(PMU_MAX_RAMP_UP_SPEED, up) == KXResult::Success) {
                    d.oldRampUp = up;
                    tell();
                    // The 2-byte register answers four digits: compare the number.
                    if (up.toULong(nullptr, 16) == 0) {
                        off = true;
                    } else {
                        if (u.setRegister(PMU_MAX_RAMP_UP_SPEED, 0, false) == KXResult::Success)
                            off = true;
                        d.rampUpOff = true;
                    }
                }
            }
            if (d.oldRampDown.isEmpty()) {
                QString down;
                if (u.getRegister(PMU_MAX_RAMP_DOWN_SPEED, down) == KXResult::Success) {
                    d.oldRampDown = down;
                    tell();
                    // Reading ramp down is enough to pass the test below, but a refused write to
                    // it ends the attempt when neither the mode nor ramp up was dealt with.
                    rampDownDone = true;
                    if (down.toULong(nullptr, 16) != 0) {
                        const bool written = u.setRegister(PMU_MAX_RAMP_DOWN_SPEED, 0, false) == KXResult::Success;
                        d.rampDownOff = true;
                        if (!written && !off)
                            return false;
                    }
                }
            }
        }
        if (!rampDownDone && !off)
            return false;
        // The timeout is given in seconds, 3600 for one hour, and is set before the two levels.
        // Both levels get the full value, so the light is the same with the active and the
        // inactive level.
        if (u.setRegister(PMU_TEMPORARY_OVERRIDE_TIMEOUT, 3600, true) != KXResult::Success)
            return false;
        if (u.setRegister(PMU_LIGHT_TEMPORARY_ACTIVE_LEVEL, d.full, false) != KXResult::Success)
            return false;
        KXDebug(500, Q_FUNC_INFO) << "Active to 100 for" << d.serial;
        if (u.setRegister(PMU_LIGHT_TEMPORARY_INACTIVE_LEVEL, d.full, false) != KXResult::Success)
            return false;
        KXDebug(500, Q_FUNC_INFO) << "Inactive to 100 for" << d.serial;
        return true;
    };
    // Starts out as the unchanged input. Without a join or a record, the entry below simply gets
    // its own old values back.
    std::shared_ptr<const Disable> done = run;
    if (joined && p) {
        auto learnt = std::make_shared<DisableLearnt>();
        const std::optional<Answer> a = exchangeOn(p, [run, handled, learnt](PMU& u, Answer& out) {
            auto d = std::make_shared<Disable>(*run);
            d->ok = handled(u, *d, *learnt);
            out.keep = d;
            return KXResult(KXResult::Success);
        });
        // While there is no answer the shared values stay reachable through the member, so what
        // the worker has learnt so far is not lost. With an answer they are dropped, as the result
        // carries the same values.
        m_disableLearnt = a ? nullptr : learnt;
        if (!a || !m_disableRunning)
            return;
        if (a->keep)
            done = std::static_pointer_cast<const Disable>(a->keep);
        if (done->daylightOff)
            p->setEEDaylightHarvestingEnabled(false);
        if (done->rampUpOff)
            p->m_EErampUpSpeed = 0;
        if (done->rampDownOff)
            p->m_EErampDownSpeed = 0;
    }
    // The old values are stored for a failed fixture as well, because a write may already have
    // changed it. The retry builds on them.
    pmuInfo& entry = m_disableQueue.first();
    entry.oldMode = done->oldMode;
    entry.oldRampUp = done->oldRampUp;
    entry.oldRampDown = done->oldRampDown;
    const bool ok = joined && p && done->ok;
    // The entry refers into the queue, so it has to be copied to its list before removeFirst makes
    // the reference invalid.
    if (ok)
        m_disabledList.append(entry);
    else
        m_failedList.append(entry);
    m_disableQueue.removeFirst();
    ++m_disableIndex;
    ui->disableSensors_progressBar->setValue(m_disableIndex);
    if (!m_disableQueue.isEmpty()) {
        const pmuInfo& head = m_disableQueue.first();
        setColor(ui->disableSensors_progress_label, Qt::black);
        ui->disableSensors_progress_label->setText(tr("Disabling fixture %1/%2 - %3 (%4)")
                                                       .arg(m_disableIndex + 1)
                                                       .arg(m_disableCount)
                                                       .arg(head.name, head.serial));
        later(0, &DaylightCalDialog::disableSensors_page_update);
        return;
    }
    m_disableRunning = false;
    ui->disableSensors_scope_comboBox->setEnabled(true);
    ui->disableSensors_disable_pushButton->setEnabled(true);
    ui->disableSensors_next_pushButton->setEnabled(true);
    ui->disableSensors_retry_pushButton->setEnabled(true);
    if (m_failedList.isEmpty()) {
        setColor(ui->disableSensors_progress_label, Qt::black);
        ui->disableSensors_progress_label->setText(tr("Disabled fixtures"));
        ui->disableSensors_retry_pushButton->hide();
        return;
    }
    // The failed entries become the new queue, and the count shrinks to match. If 2 of 5 fixtures
    // fail, the retry runs from 1/2 to 2/2 and leaves the other three alone.
    m_disableQueue = m_failedList;
    m_failedList.clear();
    m_disableIndex = 0;
    m_disableCount = int(m_disableQueue.size());
    setColor(ui->disableSensors_progress_label, Qt::red);
    ui->disableSensors_progress_label->setText(tr("Unable to disable %1 fixtures").arg(m_disableCount));
    ui->disableSensors_retry_pushButton->show();
}
