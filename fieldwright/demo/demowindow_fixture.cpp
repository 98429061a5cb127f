// The demonstration window's fixture: selecting it through the fixture
// dialog, and resetting a fixture found on a USB cable to the demonstration
// defaults and the factory default network.

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QSlider>
#include <QStatusBar>
#include <QTabWidget>
#include <QThread>

#include <functional>
#include <memory>

#include "closework.h"
#include "demofixturedialog.h"
#include "demoregisters.h"
#include "demowindow.h"
#include "demowindowform.h"
#include "discoveryagent.h"
#include "embergateway.h"
#include "kxclock.h"
#include "kxdebug.h"
#include "pmu.h"
#include "pmu_usb.h"
#include "prompts.h"
#include "rvnetwork.h"

namespace {

constexpr int kResetSteps = 12;
constexpr int kNoFixtureMs = 2000;
constexpr int kFailedStatusMs = 2000;
constexpr unsigned long kUnset = 0xFFFFFFFF;

QString upperHex(quint64 value, int digits)
{
    return QStringLiteral("%1").arg(value, digits, 16, QLatin1Char('0')).toUpper();
}

}  // namespace

void DemoWindow::setPMU(PMU* pmu)
{
    if (pmu != m_pmu) {
        m_pmuHeld.reset(pmu);
        m_pmu = pmu;
    }
    // An adapter lost earlier may have been kept for the record replaced.
    releaseLostGateways();
}

KXResult DemoWindow::onFixture(std::function<KXResult(PMU&)> op)
{
    if (!m_pmu)
        return KXResult::Unexpected;
    // The adapter the record sends through: the one in use, or one lost and kept for it.
    std::shared_ptr<Gateway> route;
    if (m_adapter && m_pmu->m_gateway == m_adapter.get())
        route = m_adapter;
    for (const std::shared_ptr<Gateway>& lost : std::as_const(m_lostGateways))
        if (!route && m_pmu->m_gateway == lost.get())
            route = lost;
    struct Run
    {
        std::shared_ptr<PMU> pmu;
        std::shared_ptr<Gateway> route;
        KXResult result = KXResult::Failure;
    };
    auto run = std::make_shared<Run>(Run {m_pmuHeld, route});
    ++m_fixtureWaits;
    const bool done = PressWork::runAndWait(
        QStringLiteral("demonstration fixture exchange"), [run, op = std::move(op)] { run->result = op(*run->pmu); },
        PressWork::closedSince(this), run);
    if (--m_fixtureWaits == 0 && !m_levelsWaiting.isEmpty())
        QMetaObject::invokeMethod(this, [this] { writeWaitingLevels(); }, Qt::QueuedConnection);
    return done ? run->result : KXResult(KXResult::Failure);
}

KXResult DemoWindow::fixtureRead(unsigned long reg, unsigned long& value)
{
    auto read = std::make_shared<unsigned long>(value);
    const KXResult r = onFixture([reg, read](PMU& p) { return p.getRegister(reg, *read); });
    if (r.isSuccess())
        value = *read;
    return r;
}

KXResult DemoWindow::fixtureRead(unsigned long reg, QString& value)
{
    auto read = std::make_shared<QString>(value);
    const KXResult r = onFixture([reg, read](PMU& p) { return p.getRegister(reg, *read); });
    if (r.isSuccess())
        value = *read;
    return r;
}

KXResult DemoWindow::fixtureWrite(unsigned long reg, unsigned long value, bool wide)
{
    return onFixture([reg, value, wide](PMU& p) { return p.setRegister(reg, value, wide); });
}

KXResult DemoWindow::fixtureWrite(unsigned long reg, const QString& value)
{
    return onFixture([reg, value](PMU& p) { return p.setRegister(reg, value); });
}

void DemoWindow::on_m_selectFixtureButton_clicked()
{
    KXDebug(100, Q_FUNC_INFO);
    m_fixtureDialog->setGateway(m_gateway, m_adapter);
    // A Connect let go with the dialog's last close left its buttons as they were.
    m_fixtureDialog->updateControls();
    QList<QMetaObject::Connection> links;
    if (m_gateway) {
        links << connect(m_gateway, &Gateway::signalPMUDiscovered, m_fixtureDialog,
                         &DemoFixtureDialog::slotPMUDiscovered);
        links << connect(m_gateway, &Gateway::signalDiscoverTimeout, m_fixtureDialog,
                         &DemoFixtureDialog::slotPMUDiscoverTimeout);
    }
    const int result = m_fixtureDialog->exec();
    ui->actionSwitchToFieldwright->setEnabled(true);
    for (const QMetaObject::Connection& link : std::as_const(links))
        disconnect(link);
    if (result != QDialog::Accepted)
        return;

    PMU* pmu = m_fixtureDialog->getPMU();
    if (!pmu)
        return;
    // The fixture replaced leaves manual mode first, from either tab: from the Manual tab
    // it gets its daylight harvesting back, and the new one never gets its setting.
    if (m_pmu && m_pmu->m_EEsn != pmu->m_EEsn)
        exitManualMode();
    setPMU(pmu);

    unsigned long code = 0;
    const bool readCode = fixtureRead(PMU_PRODUCT_CODE, code).isSuccess();
    // The read ran the window's events: the window may have closed, or dropped the fixture.
    if (!m_pmu)
        return;
    if (readCode)
        m_pmu->m_EEprodCode = code;
    m_pmu->prodCodeWasUpdated();

    const QString sn = m_pmu->getEESNStr();
    if (m_pmu->supportsKXACalibration()) {
        const int children = m_pmu->m_daliChildCount;
        ui->m_fixtureSNLabel->setText(children == 1 ? tr("%1 (%2 child)").arg(sn).arg(children)
                                                    : tr("%1 (%2 children)").arg(sn).arg(children));
    } else {
        ui->m_fixtureSNLabel->setText(sn);
    }

    if (m_pmu->m_EEminDim == kUnset) {
        unsigned long minDim = 0;
        if (!fixtureRead(PMU_MINIMUM_DIMMING_VALUE, minDim).isSuccess() || !m_pmu) {
            KXDebug(100, Q_FUNC_INFO) << "getRegister PMU_MINIMUM_DIMMING_VALUE failed";
            return;
        }
        m_pmu->m_EEminDim = minDim;
    }

    for (QWidget* w : QList<QWidget*> {ui->m_modeTabWidget, ui->m_manualSlider, ui->m_activeSlider,
                                       ui->m_inactiveSlider, ui->m_delayComboBox, ui->rampUpComboBox,
                                       ui->rampDownComboBox})
        w->setEnabled(true);
    // From the Manual tab, the tab change leaves manual mode and enters automatic mode.
    if (ui->m_modeTabWidget->currentIndex() == 1)
        enterAutomaticMode();
    else
        ui->m_modeTabWidget->setCurrentIndex(1);
    const bool daylight = m_pmu->supportsDaylightHarvesting();
    ui->m_dhEnabledCheckBox->setEnabled(daylight);
    ui->m_daylightButton->setEnabled(daylight);
}

void DemoWindow::on_actionReset_triggered()
{
    KXDebug(100, Q_FUNC_INFO) << "Resetting fixture";
    if (!m_discoveryAgent || PressWork::isRunning(m_cableSearch))
        return;  // hidden: no agent to look with; or a search of the cables at work
    // Unique: a Reset after one that found nothing must not announce each fixture twice.
    connect(m_discoveryAgent.get(), &DiscoveryAgent::signalPMUDiscovered, this, &DemoWindow::slotPMUDiscovered,
            Qt::UniqueConnection);
    m_usbPmuFound = false;
    // The cables are opened and probed on a worker; a fixture found is announced, and reset, at
    // its end, before the time-out starts. Found and not taken (the window closed first), it goes
    // with the worker.
    auto found = std::shared_ptr<QList<PMU*>>(new QList<PMU*>, [](QList<PMU*>* left) {
        qDeleteAll(*left);
        delete left;
    });
    QThread* home = thread();
    m_cableSearch = PressWork::startThen(
        this, QStringLiteral("demonstration cable search"),
        [found, home] {
            DiscoveryAgent agent;
            agent.discoverPMU_usbs(false);
            for (PMU* p : std::as_const(agent.m_pmus))
                p->moveToThread(home);
            *found = std::exchange(agent.m_pmus, {});
        },
        [this, found] {
            for (PMU* p : std::exchange(*found, {})) {
                if (m_discoveryAgent)
                    m_discoveryAgent->slotPMUDiscovered(p);  // announced as the agent's own
                else
                    delete p;
            }
            KXClock::current()->singleShot(kNoFixtureMs, this, [this] { slotPMUDiscoverTimeout(); });
        },
        found);
}

bool DemoWindow::isSearchingCables() const
{
    return PressWork::isRunning(m_cableSearch);
}

void DemoWindow::slotPMUDiscovered(PMU* pmu)
{
    KXDebug(100, Q_FUNC_INFO) << "Discovered sn " << pmu->getEESNStr();
    // The announced record leaves the agent, whatever else its list holds
    // (the adapter's discoveries): from here the window owns it.
    if (m_discoveryAgent)
        m_discoveryAgent->m_pmus.removeOne(pmu);
    auto* usb = qobject_cast<PMU_USB*>(pmu);
    if (pmu->m_transportKind != 1 || !usb) {
        KXDebug(100, Q_FUNC_INFO) << "Not a USB PMU - skipping";
        // An adapter's announcement may still be on its way to the fixture dialog.
        pmu->deleteLater();
        return;
    }
    // Held by each exchange too: a close during one lets it end at its stop flag.
    const std::shared_ptr<PMU_USB> owned(usb);
    if (m_discoveryAgent)
        disconnect(m_discoveryAgent.get(), &DiscoveryAgent::signalPMUDiscovered, this,
                   &DemoWindow::slotPMUDiscovered);
    m_usbPmuFound = true;
    resetUsbFixture(owned);
}

void DemoWindow::resetUsbFixture(const std::shared_ptr<PMU_USB>& owned)
{
    const char* const fn = Q_FUNC_INFO;
    PMU_USB* usb = owned.get();
    PromptRequest confirm;
    confirm.icon = QMessageBox::Question;
    confirm.title = tr("Confirm Reset");
    confirm.text = tr("Are you sure that you want to reset %1 to factory settings? This can not be undone.")
                       .arg(usb->getEESNStr());
    confirm.buttons = QMessageBox::Ok | QMessageBox::Cancel;
    confirm.defaultButton = QMessageBox::Cancel;
    if (Prompts::instance().ask(this, confirm) != QMessageBox::Ok) {
        KXDebug(100, Q_FUNC_INFO) << "User cancelled reset";
        return;
    }

    QProgressDialog progress(tr("Reset fixture..."), tr("Cancel"), 0, kResetSteps, this);
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(0);
    progress.show();
    QCoreApplication::processEvents();
    handleLeaveNetwork();

    // One exchange with the fixture on the cable; Failure when the window closed first.
    const auto onCable = [&](std::function<KXResult(PMU_USB&)> op) {
        auto result = std::make_shared<KXResult>(KXResult::Failure);
        const bool done = PressWork::runAndWait(
            QStringLiteral("demonstration reset"), [owned, result, op = std::move(op)] { *result = op(*owned); },
            PressWork::closedSince(this), owned);
        return done ? *result : KXResult(KXResult::Failure);
    };
    const auto advance = [&](int value) {
        progress.setValue(value);
        QCoreApplication::processEvents();
    };
    // One row: its status, its operation; a failure shows and logs, and ends the reset. Once the
    // window has closed nothing more is shown.
    const auto row = [&](const QString& status, const char* failure, std::function<KXResult(PMU_USB&)> op) {
        showStatusMessage(status, 0);
        if (onCable(std::move(op)).isSuccess())
            return true;
        if (!isVisible())
            return false;
        showStatusMessage(status + tr(" failed"), kFailedStatusMs);
        KXDebug(100, fn) << failure;
        return false;
    };
    const auto fails = [&](const char* failure) {
        KXDebug(100, fn) << failure;
        if (isVisible())
            Prompts::critical(this, tr("Reset failed"), tr("Factory reset failed. Please re-try."));
    };

    if (!row(tr("Connecting to fixture..."), "fromPhysicalFixtureSimple failed",
             [](PMU_USB& u) { return u.fromPhysicalFixtureSimple(); }))
        return;
    advance(0);
    if (usb->m_EEminDim == kUnset) {
        auto minDim = std::make_shared<unsigned long>(0);
        if (!onCable([minDim](PMU_USB& u) { return u.getRegister(PMU_MINIMUM_DIMMING_VALUE, *minDim); }).isSuccess()) {
            KXDebug(100, Q_FUNC_INFO) << "getRegister PMU_MINIMUM_DIMMING_VALUE failed";
            return;
        }
        usb->m_EEminDim = *minDim;
    }
    advance(1);
    if (!row(tr("Setting active level..."), "setRegister PMU_LIGHT_OVERRIDE_ACTIVE_LEVEL failed",
             [](PMU_USB& u) { return u.setRegister(PMU_LIGHT_OVERRIDE_ACTIVE_LEVEL, u.hwDimFromSwDim(100), false); }))
        return;
    advance(2);
    if (!row(tr("Setting inactive level..."), "setRegister PMU_LIGHT_OVERRIDE_INACTIVE_LEVEL failed",
             [](PMU_USB& u) { return u.setRegister(PMU_LIGHT_OVERRIDE_INACTIVE_LEVEL, u.hwDimFromSwDim(0), false); }))
        return;
    advance(3);
    if (!row(tr("Setting sensor delay..."), "setRegister PMU_SENSOR_OVERRIDE_DELAY_TIME failed",
             [](PMU_USB& u) { return u.setRegister(PMU_SENSOR_OVERRIDE_DELAY_TIME, 30 - u.m_minDelay, false); }))
        return;
    advance(4);
    if (usb->supportsDaylightHarvesting()
        && !row(tr("Disabling daylight harvesting..."), "setRegister PMU_ANALOG_DIMMING_MODE failed",
                [](PMU_USB& u) { return u.setRegister(PMU_ANALOG_DIMMING_MODE, QStringLiteral("00")); }))
        return;
    advance(5);
    const bool ramps = usb->supportsDimRamp();
    if (ramps && !row(tr("Resetting ramp up speed..."), "setRegister PMU_MAX_RAMP_UP_SPEED failed",
                      [](PMU_USB& u) { return u.setRegister(PMU_MAX_RAMP_UP_SPEED, 0ul, false); }))
        return;
    advance(6);
    if (ramps && !row(tr("Resetting ramp down speed..."), "setRegister PMU_MAX_RAMP_DOWN_SPEED failed",
                      [](PMU_USB& u) { return u.setRegister(PMU_MAX_RAMP_DOWN_SPEED, 0ul, false); }))
        return;
    advance(7);
    showStatusMessage(tr("Leaving network..."), 0);
    onCable([](PMU_USB& u) { return u.leaveNetwork(); });
    if (!isVisible())
        return;
    advance(8);

    const QString nwid = RVNetwork::s_FactoryDefaultNwidStr;
    const quint64 panid = RVNetwork::panidFromNwid(nwid);
    const quint64 chmask = RVNetwork::chmaskFromNwid(nwid);
    if (usb->isEmber()) {
        if (!onCable([panid, chmask](PMU_USB& u) { return u.changeNetwork(1, panid, chmask, u.m_wsrc, false); })
                 .isSuccess())
            return fails("changeNetwork failed");
        advance(12);
    } else {
        if (!onCable([panid](PMU_USB& u) { return u.setRadioRegister(QStringLiteral("WPANID"), upperHex(panid, 16)); })
                 .isSuccess())
            return fails("Set WPANID failed");
        advance(9);
        if (!onCable([chmask](PMU_USB& u) {
                 return u.setRadioRegister(QStringLiteral("WCHMASK"), upperHex(chmask, 8));
             }).isSuccess())
            return fails("Set WCHMASK failed");
        advance(10);
        if (!onCable([](PMU_USB& u) { return u.setRadioRegister(QStringLiteral("WAUTONET"), QStringLiteral("1")); })
                 .isSuccess())
            return fails("Set WAUTONET failed");
        advance(11);
        if (!onCable([](PMU_USB& u) { return u.resetRadio(); }).isSuccess())
            return fails("Reset radio failed");
    }

    ui->m_statusBar->showMessage(QString(), 0);
    progress.cancel();
    QCoreApplication::processEvents();
    Prompts::information(this, tr("Reset Complete"),
                         tr("Reset Complete. Before proceeding, please:\n\n1) Unplug the USB cable\n\n2) Power cycle "
                            "the fixture"));
}

void DemoWindow::slotPMUDiscoverTimeout()
{
    if (m_usbPmuFound)
        return;
    Prompts::information(this, tr("Reset Failed"),
                         tr("Unable to connect to fixture via USB.\n\nPlease check connection and try again."));
}
