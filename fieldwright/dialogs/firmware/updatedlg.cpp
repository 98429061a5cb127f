#include "updatedlg.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDeadlineTimer>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QStackedWidget>

#include <algorithm>

#include "appnapsuspender.h"
#include "discoveryagent.h"
#include "kxclock.h"
#include "firmwarepackage.h"
#include "kxdebug.h"
#include "kxloglevel.h"
#include "kxworker.h"
#include "pmu_remote.h"
#include "pmu_usb.h"
#include "rvmodel.h"
#include "updatedlg_form.h"
#include "updatethread.h"
#include "usbupdatethread.h"

namespace {

const QString s_connectionKey = QStringLiteral("fw_update_connection");

}  // namespace

UpdateDlg::UpdateDlg(RVModel* model, QList<QUuid>& preselectedUuids, QWidget* parent)
    : QDialog(parent),
      m_model(model),
      m_preselectedUuids(preselectedUuids),
      m_da(std::make_unique<DiscoveryAgent>()),
      m_form(std::make_unique<Ui_UpdateDlg>()),
      m_appNap(std::make_unique<AppNapSuspender>())
{
    m_form->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    connect(this, &UpdateDlg::sigResetUI, this, &UpdateDlg::update_resetUI);
    m_form->usbUpdate_label->clear();
    m_form->select_summary_label->clear();
    m_form->update_total_label->clear();
    m_form->update_exampleNetwork_label->clear();
    QMetaObject::connectSlotsByName(this);

    choose_page_setup();
    connectType_page_setup();
    usbUpdate_page_setup();
    connect(m_form->select_cancel_pushButton, &QPushButton::clicked, this, &UpdateDlg::reject);
    connect(m_form->select_updateNow_pushButton, &QPushButton::clicked, this, &UpdateDlg::select_page_finish);
    connect(m_form->update_retry_pushButton, &QPushButton::clicked, this, &UpdateDlg::update_page_start);
    connect(m_form->update_done_pushButton, &QPushButton::clicked, this, &UpdateDlg::update_page_finish);
    m_appNap->suspend();
    choose_page_start();
}

void UpdateDlg::setSpecificTarget(const PMU* pmu)
{
    m_specificCopy.reset();
    if (pmu) {
        m_specificCopy = std::make_unique<PMU_Remote>(static_cast<unsigned long>(pmu->m_EEsn), 0u);
        m_specificCopy->m_EEprodCode = pmu->m_EEprodCode;
        m_specificCopy->m_uuid = pmu->m_uuid;
    }
    m_specificTargetPMU = m_specificCopy.get();
}

UpdateDlg::~UpdateDlg()
{
    // Closing left the workers that missed its bound to end on their own; any left here (the
    // dialog deleted without closing) are handed off past the workers' grace.
    handOffLiveWorkers(KXWorker::s_graceMs);
    // A cable fixture found and not given to a worker.
    delete m_usbPMU;
    m_usbPMU = nullptr;
    releaseRunGateways();
    const int level = QSettings().value(QStringLiteral("logLevel"), 700).toInt();
    kxSetLogLevel(level);
    KXDebug(1, Q_FUNC_INFO) << "Log level restored to" << level;
    releasePackage();
    m_appNap->resume();
}

void UpdateDlg::openPackage(const QString& path)
{
    releasePackage();
    m_package = packageOpenZip(path);
    if (m_package)
        m_packageHold.reset(m_package, packageCleanup);
}

void UpdateDlg::releasePackage()
{
    m_packageHold.reset();
    m_package = nullptr;
    m_image = nullptr;
}

void UpdateDlg::mapChanged()
{
    emit sigMapChanged();
}

// Closing.

void UpdateDlg::watchWorker(KXWorker* worker)
{
    if (!worker || m_liveWorkers.contains(worker))
        return;
    m_liveWorkers.insert(worker);
    connect(worker, &QThread::finished, this, &UpdateDlg::slotWatchedWorkerFinished, Qt::QueuedConnection);
}

void UpdateDlg::slotWatchedWorkerFinished()
{
    m_liveWorkers.remove(static_cast<KXWorker*>(sender()));
    if (m_closing && m_liveWorkers.isEmpty())
        QDialog::reject();
}

void UpdateDlg::handOffLiveWorkers(int ms)
{
    const QList<KXWorker*> live(m_liveWorkers.begin(), m_liveWorkers.end());
    m_liveWorkers.clear();
    // Every flag first: they end in parallel.
    for (KXWorker* w : live)
        w->cancel();
    const QDeadlineTimer bound(std::max(0, ms));
    for (KXWorker* w : live) {
        disconnect(w, nullptr, this, nullptr);
        w->setParent(nullptr);
        if (auto* u = qobject_cast<UpdateThread*>(w)) {
            m_threads.removeAll(u);
            if (u == m_usbThread)
                m_usbThread = nullptr;
            // Its row stays until the dialog goes.
            m_workerRows.remove(u);
            // What it learns from here on reaches the map by itself (MapNodeChange).
            if (m_da && m_da->m_gateways.removeAll(u->gateway()) > 0) {
                unbindRecordsFrom({u->gateway()});
                u->adoptGateway();
            }
        }
        if (w == m_usbCableThread)
            m_usbCableThread = nullptr;
        KXWorker::stopAndDelete(w, int(bound.remainingTime()));
    }
}

// No nested event loop: the stop flags are set, the buttons held, and the dialog closes when the
// last worker's finished comes in, or at the stop bound with the workers still running left to
// end on their own. A second close meanwhile is ignored.
void UpdateDlg::reject()
{
    if (m_closing)
        return;
    if (m_usbPollTimer)
        m_usbPollTimer->stop();
    // Workers that were made but never started send no finished.
    for (auto it = m_liveWorkers.begin(); it != m_liveWorkers.end();)
        it = (*it)->isRunning() ? std::next(it) : m_liveWorkers.erase(it);
    if (m_liveWorkers.isEmpty()) {
        QDialog::reject();
        return;
    }
    m_closing = true;
    if (m_usbThread)
        m_usbThread->cancel();
    for (UpdateThread* t : std::as_const(m_threads))
        t->cancel();
    if (m_usbCableThread)
        m_usbCableThread->cancel();
    for (KXWorker* w : std::as_const(m_liveWorkers))
        w->cancel();
    for (QAbstractButton* b : findChildren<QAbstractButton*>())
        b->setEnabled(false);
    KXClock::current()->singleShot(KXWorker::s_stopMs, this, [this] {
        if (m_liveWorkers.isEmpty())
            return;  // closed with the last one's end
        handOffLiveWorkers(0);
        QDialog::reject();
    });
}

// Connection page.

void UpdateDlg::connectType_page_setup()
{
    const int stored = QSettings().value(s_connectionKey, 3).toInt();
    m_form->connectType_usbWireless_checkbox->setChecked(stored & 1);
    m_form->connectType_gateways_checkbox->setChecked(stored & 2);
    if (stored & 3)
        m_form->connectType_network_radioButton->setChecked(true);
    else
        m_form->connectType_usbCable_radioButton->setChecked(true);
    if (m_model->m_pmus.isEmpty() && m_model->m_sensors.isEmpty()) {
        m_form->connectType_network_radioButton->setEnabled(false);
        m_form->connectType_usbCable_radioButton->setEnabled(true);
        m_form->connectType_usbCable_radioButton->setChecked(true);
    }
    connect(m_form->connectType_cancel_pushButton, &QPushButton::clicked, this, &UpdateDlg::reject);
    connect(m_form->connectType_next_pushButton, &QPushButton::clicked, this, &UpdateDlg::connectType_page_finish);
    connectType_updateButtonStates();
}

void UpdateDlg::connectType_page_start()
{
    m_form->topLevel_stackedWidget->setCurrentWidget(m_form->connectType_page);
    m_form->header_text_label->setText(tr("Connection Type"));
    m_form->connectType_next_pushButton->setFocus();
}

void UpdateDlg::connectType_updateButtonStates()
{
    const Ui_UpdateDlg& f = *m_form;
    const auto on = [](QAbstractButton* b) { return b->isEnabled() && b->isChecked(); };
    f.connectType_next_pushButton->setEnabled(f.connectType_usbCable_radioButton->isChecked()
                                              || on(f.connectType_usbWireless_checkbox)
                                              || on(f.connectType_gateways_checkbox));
}

void UpdateDlg::on_connectType_network_radioButton_toggled(bool checked)
{
    m_form->connectType_usbWireless_checkbox->setEnabled(checked);
    m_form->connectType_gateways_checkbox->setEnabled(checked);
    connectType_updateButtonStates();
}

void UpdateDlg::on_connectType_usbCable_radioButton_toggled(bool checked)
{
    m_form->connectType_usbWireless_checkbox->setEnabled(!checked);
    m_form->connectType_gateways_checkbox->setEnabled(!checked);
    connectType_updateButtonStates();
}

void UpdateDlg::on_connectType_usbWireless_checkbox_toggled(bool)
{
    connectType_updateButtonStates();
}

void UpdateDlg::on_connectType_gateways_checkbox_toggled(bool)
{
    connectType_updateButtonStates();
}

void UpdateDlg::connectType_page_finish()
{
    const Ui_UpdateDlg& f = *m_form;
    int stored = 0;
    if (f.connectType_usbWireless_checkbox->isChecked())
        stored += 1;
    if (f.connectType_gateways_checkbox->isChecked())
        stored += 2;
    if (f.connectType_usbCable_radioButton->isChecked())
        stored += 4;
    QSettings().setValue(s_connectionKey, stored);
    if (m_specificTargetPMU)
        update_page_start();
    else if (f.connectType_usbCable_radioButton->isChecked())
        usbUpdate_page_start();
    else
        select_page_start();
}
