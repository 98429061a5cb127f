// The adapter configuration wizard's side of its workers: their log lines,
// status widgets and fixture results, and the questions they ask the user.

#include "kxaconfigurationdialog.h"

#include <QPointer>
#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScrollBar>
#include <QTextEdit>

#include "dialogfactory.h"
#include "embergateway.h"
#include "enterpowernumbersdialog.h"
#include "fixturecharacterization.h"
#include "globalgateway.h"
#include "kxaconfigurationthread.h"
#include "kxdebug.h"
#include "pmu.h"
#include "promptasker.h"
#include "rvmodel.h"
#include "workerquestion.h"

namespace {

constexpr const char* s_fn = "KXAConfigurationDialog";

}  // namespace

void KXAConfigurationDialog::printToLog(QString inStr, bool suppressOutput)
{
    if (!suppressOutput)
        ui->update_log_textEdit->append(inStr);
    KXDebug(90, s_fn) << inStr;
    if (!suppressOutput) {
        QScrollBar* bar = ui->update_log_textEdit->verticalScrollBar();
        bar->setValue(bar->maximum());
    }
}

void KXAConfigurationDialog::printToLogBlack(QString inStr, bool suppressOutput)
{
    if (!suppressOutput)
        ui->update_log_textEdit->setTextColor(Qt::black);
    printToLog(inStr, suppressOutput);
}

void KXAConfigurationDialog::printToLogRed(QString inStr, bool suppressOutput)
{
    if (suppressOutput) {
        printToLog(inStr, true);
        return;
    }
    ui->update_log_textEdit->setTextColor(QColor(255, 0, 0));
    printToLog(inStr, false);
    ui->update_log_textEdit->setTextColor(Qt::black);
}

void KXAConfigurationDialog::printToLogGreen(QString inStr, bool suppressOutput)
{
    if (suppressOutput) {
        printToLog(inStr, true);
        return;
    }
    ui->update_log_textEdit->setTextColor(QColor(0, 128, 0));
    printToLog(inStr, false);
    ui->update_log_textEdit->setTextColor(Qt::black);
}

void KXAConfigurationDialog::qLabelSetText(QLabel* label, QString text)
{
    if (label)
        label->setText(text);
}

void KXAConfigurationDialog::qProgressBarSetMaximum(QProgressBar* progressBar, int maximum)
{
    if (!progressBar)
        return;
    if (maximum != 0)
        progressBar->setMaximum(maximum);
    progressBar->setEnabled(maximum != 0);
}

void KXAConfigurationDialog::qProgressBarSetValue(QProgressBar* progressBar, int value)
{
    if (progressBar)
        progressBar->setValue(value);
}

void KXAConfigurationDialog::update_page_updateStatus()
{
    ui->update_total_label->setText(tr("%1/%2 complete (%3 failed)").arg(m_succeeded).arg(m_total).arg(m_failed));
    ui->update_total_progressBar->setValue(m_succeeded + m_failed);
}

// The worker names the fixture by serial number; its record is found here, on the GUI thread,
// among the run's targets (a record gone from the map since is no target any more).
QUuid KXAConfigurationDialog::targetOf(quint64 serial) const
{
    const PMU* p = m_model->getPMUbySN(serial);
    return p && m_targets.contains(p->m_uuid) ? p->m_uuid : QUuid();
}

QList<PMU*> KXAConfigurationDialog::records(const QList<QUuid>& uuids) const
{
    QList<PMU*> found;
    for (const QUuid& uuid : uuids) {
        if (PMU* p = m_model->getPMUbyUUID(uuid))
            found << p;
        else
            KXDebug(100, s_fn) << "The map has no fixture" << uuid << "any more; left out";
    }
    return found;
}

void KXAConfigurationDialog::slotFixtureSucceeded(quint64 serial)
{
    Q_UNUSED(serial);
    emit sigMapChanged();
    ++m_succeeded;
    update_page_updateStatus();
}

void KXAConfigurationDialog::slotFixtureFailed(quint64 serial)
{
    ++m_failed;
    if (const QUuid uuid = targetOf(serial); !uuid.isNull())
        m_failedPmus << uuid;
    update_page_updateStatus();
}

void KXAConfigurationDialog::failed(const QUuid& uuid)
{
    ++m_failed;
    m_failedPmus << uuid;
    update_page_updateStatus();
}

void KXAConfigurationDialog::slotFixtureWrongChildCount(quint64 serial)
{
    if (const QUuid uuid = targetOf(serial); !uuid.isNull())
        m_wrongChildPmus << uuid;
    update_page_updateStatus();
}

KXAConfigurationThread* KXAConfigurationDialog::askingWorker() const
{
    auto* w = qobject_cast<KXAConfigurationThread*>(sender());
    return w && m_threads.contains(w) ? w : nullptr;
}

void KXAConfigurationDialog::slotShowNeedCoordinationDialog(QString nwid)
{
    const QPointer<KXAConfigurationThread> w = askingWorker();
    if (!w)
        return;
    bool yes = false;
    // Not asked, or closed with the dialog or the worker: the answer goes nowhere.
    if (!WorkerQuestion::ask(this, w, [&] { yes = GlobalGateway::allowWirelessCoordinationDialog(nwid) == QMessageBox::Yes; }))
        return;
    w->answerQuestion(yes ? KXAConfigurationThread::s_answerYes : KXAConfigurationThread::s_answerNo);
}

void KXAConfigurationDialog::slotShowBifurcatedNetworkDialog()
{
    const QPointer<KXAConfigurationThread> w = askingWorker();
    if (!w)
        return;
    // Asked only of a worker on a wireless adapter: the USB worker's, which holds one, or a
    // gateway's of that kind.
    const std::shared_ptr<EmberGateway> held = w->heldAdapter();
    if (!held && !dynamic_cast<EmberGateway*>(m_threadGateways.value(m_threads.indexOf(w))))
        return;
    // The segments the worker's own join found, whatever joins ran on the adapter since.
    const QStringList segments = w->splitSegments();
    QString choice;
    bool chosen = false;
    if (!WorkerQuestion::ask(this, w, [&] { chosen = GlobalGateway::askForBifurcatedJoin(segments, this, choice); }))
        return;
    if (!chosen) {
        w->answerQuestion(KXAConfigurationThread::s_answerCancel);
        return;
    }
    // "<extended PAN id>,<short PAN id>": the short PAN id is the second field.
    const QStringList fields = choice.split(QLatin1Char(','));
    bool ok = false;
    const quint32 shortPanId = fields.size() > 1 ? fields.at(1).toUInt(&ok, 16) : 0;
    if (!ok || shortPanId > 0xFFFF) {
        KXDebug(1, s_fn) << "Bug: Failed to convert BifurcationDialog str to short panid:" << choice;
        w->answerQuestion(KXAConfigurationThread::s_answerCancel);
        return;
    }
    w->answerQuestion(KXAConfigurationThread::s_answerOk, quint16(shortPanId));
}

void KXAConfigurationDialog::slotShowFixtureCharacterizationSelectDialog(const QString& fixtureDescription,
                                                                         const quint32 prodCode)
{
    // The worker may be stopped and gone while the chooser is up.
    const QPointer<KXAConfigurationThread> w = askingWorker();
    if (!w)
        return;
    for (KXAConfigurationThread* t : std::as_const(m_threads))
        t->setCharacterizationBusy(true);
    // Shown only while the worker waits, its stop flag clear; it closes with the worker or the
    // dialog, and then chooses nothing.
    bool answered = true;
    if (!m_fcForAll || m_fcChoice == -1) {
        int chosen = -1;
        bool forAll = false;
        bool confirmed = false;
        answered = WorkerQuestion::ask(this, w, [&] {
            confirmed = DialogFactory::instance().runChooseFixtureCharacterization(this, fixtureDescription, prodCode,
                                                                                   m_fcList, chosen, forAll);
        });
        if (answered) {
            // A chooser closed without confirming chooses nothing, for this fixture and the next.
            m_fcChoice = confirmed ? chosen : -1;
            m_fcForAll = confirmed && forAll;
        }
    } else {
        KXDebug(500, s_fn) << "Chose to apply FC to all, so don't show the dialog";
    }
    // The worker takes its own copy; the map gains it together with the fixture's record that
    // names it, by the map's road, so that no write between the two can pare it.
    if (answered && w && !w->isCancelled())
        w->answerCharacterization(m_fcChoice >= 0 && m_fcChoice < m_fcList.size() ? m_fcList.at(m_fcChoice) : nullptr);
    for (KXAConfigurationThread* t : std::as_const(m_threads))
        t->setCharacterizationBusy(false);
}

void KXAConfigurationDialog::slotShowEnterPowerNumbersDialog()
{
    const QPointer<KXAConfigurationThread> w = askingWorker();
    if (!w)
        return;
    if (!m_powerNumbersForAll || m_powerNumbers.isEmpty()) {
        QList<float> numbers;
        bool accepted = false;
        bool forAll = false;
        // Shown only while the worker waits, its stop flag clear; it closes with the worker or
        // the dialog, and then the numbers go nowhere.
        const bool answered = WorkerQuestion::ask(this, w, [&] {
            if (PromptAsker::withdrawnNow())
                return;
            EnterPowerNumbersDialog dialog(this);
            PromptAsker::closeWithAsker(&dialog);
            accepted = dialog.exec() == QDialog::Accepted;
            if (accepted) {
                dialog.getPowerNumbers(numbers);
                forAll = dialog.getApplyToAll();
            }
        });
        if (!answered)
            return;
        if (accepted) {
            m_powerNumbers = numbers;
            m_powerNumbersForAll = forAll;
        }
    }
    if (w && !w->isCancelled())
        w->answerPowerNumbers(m_powerNumbers);
}
