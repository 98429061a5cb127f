// The demonstration window's fixture: selecting it through the fixture
// dialog, and resetting a fixture found on a USB cable to the demonstration
// defaults and the factory default network.

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QSlider>
#include <QStatusBar>
#include <QTabWidget>

#include <functional>
#include <memory>

#include "cablesearch.h"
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

void DemoWindow::inTurn(QList<Step> steps, Done done)
{
    if (steps.isEmpty()) {
        if (done)
            done();
        return;
    }
    const Step first = steps.takeFirst();
    first([steps = std::move(steps), done = std::move(done)]() mutable { inTurn(std::move(steps), std::move(done)); });
}

void DemoWindow::fixtureJob(Step job)
{
    m_fixtureJobs.append(std::move(job));
    if (!m_fixtureJobRunning)
        nextFixtureJob();
}

void DemoWindow::nextFixtureJob()
{
    if (m_fixtureJobs.isEmpty()) {
        m_fixtureJobRunning = false;
        return;
    }
    m_fixtureJobRunning = true;
    const Step job = m_fixtureJobs.takeFirst();
    // A job's end after a hide is not the end of the job at work then.
    const int epoch = m_fixtureEpoch;
    auto ended = std::make_shared<bool>(false);
    job([this, epoch, ended] {
        if (epoch != m_fixtureEpoch || std::exchange(*ended, true))
            return;
        nextFixtureJob();
    });
}

void DemoWindow::dropFixtureJobs()
{
    // The exchange at work was let go by the close itself (PressWork::startThen).
    ++m_fixtureEpoch;
    m_fixtureJobs.clear();
    m_fixtureJobRunning = false;
    // A leave waiting its turn held the button.
    if (!isMoving())
        ui->m_joinButton->setEnabled(true);
}

std::shared_ptr<Gateway> DemoWindow::fixtureRoute() const
{
    if (!m_pmu)
        return {};
    if (m_adapter && m_pmu->m_gateway == m_adapter.get())
        return m_adapter;
    for (const std::shared_ptr<Gateway>& lost : std::as_const(m_lostGateways))
        if (m_pmu->m_gateway == lost.get())
            return lost;
    return {};
}

void DemoWindow::onFixture(std::function<KXResult(PMU&)> op, std::function<void(KXResult)> then)
{
    if (!m_pmu)
        return then(KXResult::Unexpected);
    struct Run
    {
        std::shared_ptr<PMU> pmu;
        std::shared_ptr<Gateway> route;
        KXResult result = KXResult::Failure;
    };
    auto run = std::make_shared<Run>(Run {m_pmuHeld, fixtureRoute()});
    PressWork::startThen(
        this, QStringLiteral("demonstration fixture exchange"),
        [run, op = std::move(op)] { run->result = op(*run->pmu); },
        [run, then = std::move(then)] { then(run->result); }, run);
}

void DemoWindow::fixtureRead(unsigned long reg, std::function<void(KXResult, unsigned long)> then)
{
    auto read = std::make_shared<unsigned long>(0);
    onFixture([reg, read](PMU& p) { return p.getRegister(reg, *read); },
              [read, then = std::move(then)](KXResult r) { then(r, r.isSuccess() ? *read : 0); });
}

void DemoWindow::fixtureReadText(unsigned long reg, std::function<void(KXResult, QString)> then)
{
    auto read = std::make_shared<QString>();
    onFixture([reg, read](PMU& p) { return p.getRegister(reg, *read); },
              [read, then = std::move(then)](KXResult r) { then(r, r.isSuccess() ? *read : QString()); });
}

void DemoWindow::fixtureWrite(unsigned long reg, unsigned long value, bool wide, std::function<void(KXResult)> then)
{
    onFixture([reg, value, wide](PMU& p) { return p.setRegister(reg, value, wide); }, std::move(then));
}

void DemoWindow::fixtureWrite(unsigned long reg, const QString& value, std::function<void(KXResult)> then)
{
    onFixture([reg, value](PMU& p) { return p.setRegister(reg, value); }, std::move(then));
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

    // The window's from here; deleted with the job if that never runs.
    auto chosen = std::make_shared<std::unique_ptr<PMU>>(m_fixtureDialog->getPMU());
    if (!*chosen)
        return;
    fixtureJob([this, chosen](Done done) { takeFixture(chosen, std::move(done)); });
}

void DemoWindow::takeFixture(const std::shared_ptr<std::unique_ptr<PMU>>& chosen, Done done)
{
    const char* const fn = Q_FUNC_INFO;
    // The fixture replaced leaves manual mode first, from either tab: from the Manual tab
    // it gets its daylight harvesting back, and the new one never gets its setting.
    const bool replaced = m_pmu && m_pmu->m_EEsn != (*chosen)->m_EEsn;
    const auto take = [this, fn, chosen, done] {
        setPMU(chosen->release());
        fixtureRead(PMU_PRODUCT_CODE, [this, fn, done](KXResult r, unsigned long code) {
            if (!m_pmu)
                return done();
            if (r.isSuccess())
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

            const auto controls = [this, done] {
                for (QWidget* w : QList<QWidget*> {ui->m_modeTabWidget, ui->m_manualSlider, ui->m_activeSlider,
                                                   ui->m_inactiveSlider, ui->m_delayComboBox, ui->rampUpComboBox,
                                                   ui->rampDownComboBox})
                    w->setEnabled(true);
                const auto daylight = [this, done] {
                    const bool on = m_pmu && m_pmu->supportsDaylightHarvesting();
                    ui->m_dhEnabledCheckBox->setEnabled(on);
                    ui->m_daylightButton->setEnabled(on);
                    done();
                };
                // From the Manual tab, the tab change leaves manual mode and enters automatic
                // mode (a job of its own, after this one).
                if (ui->m_modeTabWidget->currentIndex() == 1)
                    return enterAutomaticMode(daylight);
                ui->m_modeTabWidget->setCurrentIndex(1);
                daylight();
            };
            if (m_pmu->m_EEminDim != kUnset)
                return controls();
            fixtureRead(PMU_MINIMUM_DIMMING_VALUE, [this, fn, done, controls](KXResult r, unsigned long minDim) {
                if (!r.isSuccess() || !m_pmu) {
                    KXDebug(100, fn) << "getRegister PMU_MINIMUM_DIMMING_VALUE failed";
                    return done();
                }
                m_pmu->m_EEminDim = minDim;
                controls();
            });
        });
    };
    if (replaced)
        return exitManualMode(take);
    take();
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
    m_cableSearch =
        CableSearch::startThen(this, QStringLiteral("demonstration cable search"), [this](std::unique_ptr<PMU_USB> unit) {
            // Announced as the agent's own.
            if (unit && m_discoveryAgent)
                m_discoveryAgent->slotPMUDiscovered(unit.release());
            KXClock::current()->singleShot(kNoFixtureMs, this, [this] { slotPMUDiscoverTimeout(); });
        });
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

    // What the steps share; its end (the last step's, a failed one's, or the window's close)
    // closes the progress.
    struct Reset
    {
        std::shared_ptr<PMU_USB> usb;
        QPointer<QProgressDialog> progress;
        ~Reset() { delete progress.data(); }
    };
    auto reset = std::make_shared<Reset>();
    m_reset = reset;
    reset->usb = owned;
    reset->progress = new QProgressDialog(tr("Reset fixture..."), tr("Cancel"), 0, kResetSteps, this);
    reset->progress->setWindowModality(Qt::WindowModal);
    reset->progress->setMinimumDuration(0);
    reset->progress->show();
    reset->progress->repaint();
    handleLeaveNetwork();

    using CableOp = std::function<KXResult(PMU_USB&)>;
    // One exchange with the fixture on the cable, on a worker; then at its end, never once the
    // window has closed.
    const auto onCable = [this, reset](CableOp op, std::function<void(KXResult)> then) {
        auto result = std::make_shared<KXResult>(KXResult::Failure);
        const std::shared_ptr<PMU_USB> cable = reset->usb;
        PressWork::startThen(
            this, QStringLiteral("demonstration reset"), [cable, result, op = std::move(op)] { *result = op(*cable); },
            [result, then = std::move(then)] { then(*result); }, cable);
    };
    const auto advance = [reset](int value) -> Step {
        return [reset, value](Done next) {
            if (reset->progress) {
                reset->progress->setValue(value);
                reset->progress->repaint();
            }
            next();
        };
    };
    // One row: its status, its operation; a failure shows and logs, and ends the reset.
    const auto row = [this, fn, onCable](const QString& status, const char* failure, CableOp op) -> Step {
        return [this, fn, onCable, status, failure, op](Done next) {
            showStatusMessage(status, 0);
            onCable(op, [this, fn, status, failure, next](KXResult r) {
                if (r.isSuccess())
                    return next();
                showStatusMessage(status + tr(" failed"), kFailedStatusMs);
                KXDebug(100, fn) << failure;
            });
        };
    };
    // A step of the radio's move: a failure ends the reset with the box.
    const auto radio = [this, fn, onCable](const char* failure, CableOp op) -> Step {
        return [this, fn, onCable, failure, op](Done next) {
            onCable(op, [this, fn, failure, next](KXResult r) {
                if (r.isSuccess())
                    return next();
                KXDebug(100, fn) << failure;
                Prompts::critical(this, tr("Reset failed"), tr("Factory reset failed. Please re-try."));
            });
        };
    };
    // A step taken only when the fixture is of a kind, known once the steps before have read it.
    const auto when = [usb](bool (PMU::*kind)() const, Step step) -> Step {
        return [usb, kind, step](Done next) {
            if ((usb->*kind)())
                return step(next);
            next();
        };
    };

    QList<Step> steps;
    steps << row(tr("Connecting to fixture..."), "fromPhysicalFixtureSimple failed",
                 [](PMU_USB& u) { return u.fromPhysicalFixtureSimple(); })
          << advance(0)
          << [usb, fn, onCable](Done next) {
                 if (usb->m_EEminDim != kUnset)
                     return next();
                 auto minDim = std::make_shared<unsigned long>(0);
                 onCable([minDim](PMU_USB& u) { return u.getRegister(PMU_MINIMUM_DIMMING_VALUE, *minDim); },
                         [usb, fn, minDim, next](KXResult r) {
                             if (!r.isSuccess()) {
                                 KXDebug(100, fn) << "getRegister PMU_MINIMUM_DIMMING_VALUE failed";
                                 return;
                             }
                             usb->m_EEminDim = *minDim;
                             next();
                         });
             }
          << advance(1)
          << row(tr("Setting active level..."), "setRegister PMU_LIGHT_OVERRIDE_ACTIVE_LEVEL failed",
                 [](PMU_USB& u) { return u.setRegister(PMU_LIGHT_OVERRIDE_ACTIVE_LEVEL, u.hwDimFromSwDim(100), false); })
          << advance(2)
          << row(tr("Setting inactive level..."), "setRegister PMU_LIGHT_OVERRIDE_INACTIVE_LEVEL failed",
                 [](PMU_USB& u) { return u.setRegister(PMU_LIGHT_OVERRIDE_INACTIVE_LEVEL, u.hwDimFromSwDim(0), false); })
          << advance(3)
          << row(tr("Setting sensor delay..."), "setRegister PMU_SENSOR_OVERRIDE_DELAY_TIME failed",
                 [](PMU_USB& u) { return u.setRegister(PMU_SENSOR_OVERRIDE_DELAY_TIME, 30 - u.m_minDelay, false); })
          << advance(4)
          << when(&PMU_USB::supportsDaylightHarvesting,
                  row(tr("Disabling daylight harvesting..."), "setRegister PMU_ANALOG_DIMMING_MODE failed",
                      [](PMU_USB& u) { return u.setRegister(PMU_ANALOG_DIMMING_MODE, QStringLiteral("00")); }))
          << advance(5)
          << when(&PMU_USB::supportsDimRamp,
                  row(tr("Resetting ramp up speed..."), "setRegister PMU_MAX_RAMP_UP_SPEED failed",
                      [](PMU_USB& u) { return u.setRegister(PMU_MAX_RAMP_UP_SPEED, 0ul, false); }))
          << advance(6)
          << when(&PMU_USB::supportsDimRamp,
                  row(tr("Resetting ramp down speed..."), "setRegister PMU_MAX_RAMP_DOWN_SPEED failed",
                      [](PMU_USB& u) { return u.setRegister(PMU_MAX_RAMP_DOWN_SPEED, 0ul, false); }))
          << advance(7)
          << [this, onCable](Done next) {
                 showStatusMessage(tr("Leaving network..."), 0);
                 onCable([](PMU_USB& u) { return u.leaveNetwork(); }, [next](KXResult) { next(); });
             }
          << advance(8);

    const QString nwid = RVNetwork::s_FactoryDefaultNwidStr;
    const quint64 panid = RVNetwork::panidFromNwid(nwid);
    const quint64 chmask = RVNetwork::chmaskFromNwid(nwid);
    const QList<Step> ember = {
        radio("changeNetwork failed",
              [panid, chmask](PMU_USB& u) { return u.changeNetwork(1, panid, chmask, u.m_wsrc, false); }),
        advance(12)};
    const QList<Step> serialNet = {
        radio("Set WPANID failed",
              [panid](PMU_USB& u) { return u.setRadioRegister(QStringLiteral("WPANID"), upperHex(panid, 16)); }),
        advance(9),
        radio("Set WCHMASK failed",
              [chmask](PMU_USB& u) { return u.setRadioRegister(QStringLiteral("WCHMASK"), upperHex(chmask, 8)); }),
        advance(10),
        radio("Set WAUTONET failed",
              [](PMU_USB& u) { return u.setRadioRegister(QStringLiteral("WAUTONET"), QStringLiteral("1")); }),
        advance(11),
        radio("Reset radio failed", [](PMU_USB& u) { return u.resetRadio(); })};
    // Its kind of radio is known once it has been reached.
    steps << [usb, ember, serialNet](Done next) { inTurn(usb->isEmber() ? ember : serialNet, next); };

    inTurn(steps, [this, reset] {
        ui->m_statusBar->showMessage(QString(), 0);
        if (reset->progress)
            reset->progress->cancel();
        Prompts::information(this, tr("Reset Complete"),
                             tr("Reset Complete. Before proceeding, please:\n\n1) Unplug the USB cable\n\n2) Power "
                                "cycle the fixture"));
    });
}

void DemoWindow::slotPMUDiscoverTimeout()
{
    if (m_usbPmuFound)
        return;
    Prompts::information(this, tr("Reset Failed"),
                         tr("Unable to connect to fixture via USB.\n\nPlease check connection and try again."));
}
