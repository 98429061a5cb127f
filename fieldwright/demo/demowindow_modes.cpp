// The two modes of the demonstration window's fixture. Manual: the slider's
// level forced into the fixture's temporary levels, its sensor held active.
// Automatic: the fixture on its own sensor, its levels, delay and ramp speeds
// read and shown, and written back when the presenter changes them.

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>
#include <QStatusBar>
#include <QTabWidget>

#include <array>

#include "demoregisters.h"
#include "demowindow.h"
#include "demowindowform.h"
#include "kxdebug.h"
#include "pmu.h"
#include "prompts.h"

namespace {

constexpr unsigned long kManualSeconds = 1800;
constexpr unsigned long kReleaseSeconds = 1;
constexpr unsigned long kRemoteStateReleased = 0xFFFF;
constexpr unsigned long kNoRamp = 0xFFFFFFFF;
constexpr unsigned long kAlwaysOn = 0xFFF0;
constexpr int kStatusMs = 2000;
constexpr int kRampShift = 7;

// The seconds of the delay box's items, in item order; the last is "Always On".
constexpr std::array<unsigned long, 9> kDelaySeconds = {30, 60, 120, 180, 300, 600, 900, 1800, kAlwaysOn};

struct RampItem
{
    const char* text;
    int seconds;
};
constexpr std::array<RampItem, 8> kRampItems = {{{"Default", 0},
                                                 {"1 Second", 1},
                                                 {"2 Seconds", 2},
                                                 {"3 Seconds", 3},
                                                 {"4 Seconds", 4},
                                                 {"5 Seconds", 5},
                                                 {"30 Seconds", 30},
                                                 {"1 Minute", 60}}};

QString percentText(unsigned long percent)
{
    return QStringLiteral("%1%").arg(percent);
}

// Shows a level read from the fixture, without writing it back.
void showLevel(QSlider* slider, QLabel* label, unsigned long percent)
{
    {
        const QSignalBlocker blocker(slider);
        slider->setValue(int(percent));
    }
    label->setText(percentText(percent));
}

// Selects the item of a ramp register value (seconds × 128); none when no item matches.
void showRamp(QComboBox* box, unsigned long value)
{
    const qulonglong seconds = value >> kRampShift;
    int index = -1;
    for (int i = 0; i < box->count() && index < 0; ++i)
        if (box->itemData(i).toULongLong() == seconds)
            index = i;
    const QSignalBlocker blocker(box);
    box->setCurrentIndex(index);
}

}  // namespace

// Tab switch.

void DemoWindow::on_m_modeTabWidget_currentChanged(int index)
{
    KXDebug(100, Q_FUNC_INFO) << "Switching to tab " << index;
    fixtureJob([this, index](Done done) {
        if (index == 0)
            return enterManualMode(std::move(done));
        exitManualMode([this, done] {
            if (!m_pmu)
                return done();
            enterAutomaticMode(done);
        });
    });
}

// Manual mode.

void DemoWindow::enterManualMode(Done done)
{
    KXDebug(100, Q_FUNC_INFO) << "Entering manual mode";
    if (!m_pmu)
        return done();
    m_daylightWasEnabled = ui->m_dhEnabledCheckBox->isChecked();
    QList<Step> steps;
    if (m_daylightWasEnabled)
        steps << [this](Done next) { writeDaylightEnabled(false, std::move(next)); };
    steps << [this](Done next) { setTempOverrideTimeout(kManualSeconds, std::move(next)); }
          << [this](Done next) { setRemoteSensorTimeout(kManualSeconds, std::move(next)); }
          << [this](Done next) { setRemoteSensorState(true, std::move(next)); }
          << [this](Done next) { setManualOverrideValue(ui->m_manualSlider->value(), std::move(next)); };
    inTurn(std::move(steps), std::move(done));
}

void DemoWindow::exitManualMode(Done done)
{
    KXDebug(100, Q_FUNC_INFO) << "Exiting manual mode";
    if (!m_pmu)
        return done();
    QList<Step> steps = {[this](Done next) { setTempOverrideTimeout(kReleaseSeconds, std::move(next)); },
                         [this](Done next) { setRemoteSensorState(false, std::move(next)); },
                         [this](Done next) { setRemoteSensorTimeout(kRemoteStateReleased, std::move(next)); }};
    if (m_daylightWasEnabled)
        steps << [this](Done next) {
            writeDaylightEnabled(true, [this, next] {
                m_daylightWasEnabled = false;
                next();
            });
        };
    inTurn(std::move(steps), std::move(done));
}

bool DemoWindow::handBack(PMU& pmu, bool daylight)
{
    const char* const fn = Q_FUNC_INFO;
    KXDebug(100, fn) << "Exiting manual mode";
    bool ok = true;
    if (!pmu.setRegister(PMU_TEMPORARY_OVERRIDE_TIMEOUT, kReleaseSeconds, true).isSuccess()) {
        KXDebug(100, fn) << "setRegister PMU_TEMPORARY_OVERRIDE_TIMEOUT failed";
        ok = false;
    }
    if (!pmu.setRegister(PMU_SET_REMOTE_STATE, QStringLiteral("00")).isSuccess()) {
        KXDebug(100, fn) << "setRegister PMU_SET_REMOTE_STATE failed";
        ok = false;
    }
    if (!pmu.setRegister(PMU_REMOTE_SET_DELAY_TIME, kRemoteStateReleased, false).isSuccess()) {
        KXDebug(100, fn) << "setRegister PMU_REMOTE_SET_DELAY_TIME failed";
        ok = false;
    }
    if (daylight && !pmu.setRegister(PMU_ANALOG_DIMMING_MODE, QStringLiteral("05")).isSuccess()) {
        KXDebug(100, fn) << "setRegister 0x0048 failed";
        ok = false;
    }
    return ok;
}

void DemoWindow::setTempOverrideTimeout(unsigned long seconds, Done done)
{
    const char* const fn = Q_FUNC_INFO;
    KXDebug(100, fn) << "PMU_TEMPORARY_OVERRIDE_TIMEOUT to" << seconds;
    if (!m_pmu)
        return done();
    fixtureWrite(PMU_TEMPORARY_OVERRIDE_TIMEOUT, seconds, true, [fn, done](KXResult r) {
        if (!r.isSuccess())
            KXDebug(100, fn) << "setRegister PMU_TEMPORARY_OVERRIDE_TIMEOUT failed";
        done();
    });
}

void DemoWindow::setRemoteSensorTimeout(unsigned long seconds, Done done)
{
    const char* const fn = Q_FUNC_INFO;
    KXDebug(100, fn) << "PMU_REMOTE_SET_DELAY_TIME to" << seconds;
    if (!m_pmu)
        return done();
    fixtureWrite(PMU_REMOTE_SET_DELAY_TIME, seconds, false, [fn, done](KXResult r) {
        if (!r.isSuccess())
            KXDebug(100, fn) << "setRegister PMU_REMOTE_SET_DELAY_TIME failed";
        done();
    });
}

void DemoWindow::setRemoteSensorState(bool active, Done done)
{
    const char* const fn = Q_FUNC_INFO;
    KXDebug(100, fn) << "Remote sensor state to" << active;
    const QString state = active ? QStringLiteral("01") : QStringLiteral("00");
    if (!m_pmu)
        return done();
    fixtureWrite(PMU_SET_REMOTE_STATE, state, [fn, done](KXResult r) {
        if (!r.isSuccess())
            KXDebug(100, fn) << "setRegister PMU_SET_REMOTE_STATE failed";
        done();
    });
}

void DemoWindow::setManualOverrideValue(int percent, Done done)
{
    const char* const fn = Q_FUNC_INFO;
    if (!m_pmu)
        return done();
    const unsigned long hw = m_pmu->hwDimFromSwDim(static_cast<unsigned long>(percent));
    KXDebug(100, fn) << QStringLiteral("sw: %1 hw: %2").arg(percent).arg(hw, 4, 16, QLatin1Char('0'));
    fixtureWrite(PMU_LIGHT_TEMPORARY_ACTIVE_LEVEL, hw, false, [this, fn, hw, percent, done](KXResult r) {
        if (!r.isSuccess() || !m_pmu) {
            KXDebug(100, fn) << "setRegister PMU_LIGHT_TEMPORARY_ACTIVE_LEVEL failed";
            return done();
        }
        fixtureWrite(PMU_LIGHT_TEMPORARY_INACTIVE_LEVEL, hw, false, [this, fn, percent, done](KXResult r) {
            if (!r.isSuccess()) {
                KXDebug(100, fn) << "setRegister PMU_LIGHT_TEMPORARY_INACTIVE_LEVEL failed";
                return done();
            }
            ui->m_dimmingValueLabel->setText(percentText(static_cast<unsigned long>(percent)));
            done();
        });
    });
}

void DemoWindow::on_m_manualSlider_valueChanged(int value)
{
    // Every value is written, in the order the slider passed through them: one that comes while
    // the fixture is busy waits its turn, and no level's pair of writes is split.
    fixtureJob([this, value](Done done) { setManualOverrideValue(value, std::move(done)); });
}

// Automatic mode.

void DemoWindow::buildRampComboBoxes()
{
    for (QComboBox* box : {ui->rampUpComboBox, ui->rampDownComboBox}) {
        const QSignalBlocker blocker(box);
        box->clear();
        for (const RampItem& item : kRampItems)
            box->addItem(tr(item.text), item.seconds);
        box->setCurrentIndex(-1);
    }
}

void DemoWindow::enterAutomaticMode(Done done)
{
    KXDebug(100, Q_FUNC_INFO) << "Entering automatic mode";
    if (!m_pmu)
        return done();
    const QList<Step> steps = {
        [this](Done next) {
            readActiveLevel([this, next](unsigned long active) {
                showLevel(ui->m_activeSlider, ui->m_activeLabel, active);
                next();
            });
        },
        [this](Done next) {
            readInactiveLevel([this, next](unsigned long inactive) {
                showLevel(ui->m_inactiveSlider, ui->m_inactiveLabel, inactive);
                next();
            });
        },
        [this](Done next) {
            readSensorDelay([this, next](unsigned long seconds) {
                const QSignalBlocker blocker(ui->m_delayComboBox);
                ui->m_delayComboBox->setCurrentIndex(getMenuIndexForValue(seconds));
                next();
            });
        },
        [this](Done next) {
            readDaylightEnabled([this, next](bool daylight) {
                const QSignalBlocker blocker(ui->m_dhEnabledCheckBox);
                ui->m_dhEnabledCheckBox->setChecked(daylight);
                next();
            });
        },
        [this](Done next) {
            readRampUp([this, next](unsigned long value) {
                showRamp(ui->rampUpComboBox, value);
                next();
            });
        },
        [this](Done next) {
            readRampDown([this, next](unsigned long value) {
                showRamp(ui->rampDownComboBox, value);
                next();
            });
        }};
    inTurn(steps, [this, done] {
        showStatusMessage(QString(), 0);
        done();
    });
}

void DemoWindow::readActiveLevel(Value then)
{
    if (!m_pmu)
        return then(0);
    readTempRegister(PMU_LIGHT_OVERRIDE_ACTIVE_LEVEL, PMU_LIGHT_ACTIVE_LEVEL, tr("Reading active level..."),
                     [this, then](unsigned long hw) { then(m_pmu ? m_pmu->swDimFromHwDim(hw) : 0); });
}

void DemoWindow::readInactiveLevel(Value then)
{
    if (!m_pmu)
        return then(0);
    readTempRegister(PMU_LIGHT_OVERRIDE_INACTIVE_LEVEL, PMU_LIGHT_INACTIVE_LEVEL, tr("Reading inactive level..."),
                     [this, then](unsigned long hw) { then(m_pmu ? m_pmu->swDimFromHwDim(hw) : 0); });
}

void DemoWindow::readSensorDelay(Value then)
{
    if (!m_pmu)
        return then(0);
    readTempRegister(PMU_SENSOR_OVERRIDE_DELAY_TIME, PMU_SENSOR_DELAY_TIME, tr("Reading sensor delay..."),
                     [this, then](unsigned long value) {
                         if (value == kAlwaysOn || !m_pmu)
                             return then(value);
                         then(value + static_cast<unsigned long>(m_pmu->m_minDelay));
                     });
}

void DemoWindow::readRampUp(Value then)
{
    const char* const fn = Q_FUNC_INFO;
    if (!m_pmu)
        return then(kNoRamp);
    fixtureRead(PMU_MAX_RAMP_UP_SPEED, [this, fn, then](KXResult r, unsigned long value) {
        if (r.isSuccess())
            return then(value);
        showStatusMessage(tr("Can't get ramp up speed register"), kStatusMs);
        KXDebug(100, fn) << "getRegister PMU_MAX_RAMP_UP_SPEED failed";
        then(kNoRamp);
    });
}

void DemoWindow::readRampDown(Value then)
{
    const char* const fn = Q_FUNC_INFO;
    if (!m_pmu)
        return then(kNoRamp);
    fixtureRead(PMU_MAX_RAMP_DOWN_SPEED, [this, fn, then](KXResult r, unsigned long value) {
        if (r.isSuccess())
            return then(value);
        showStatusMessage(tr("Can't get ramp down speed register"), kStatusMs);
        KXDebug(100, fn) << "getRegister PMU_MAX_RAMP_DOWN_SPEED failed";
        then(kNoRamp);
    });
}

int DemoWindow::getMenuIndexForValue(unsigned long seconds)
{
    for (std::size_t i = 0; i < kDelaySeconds.size(); ++i)
        if (kDelaySeconds[i] == seconds)
            return int(i);
    return -1;
}

void DemoWindow::preserveRampUp(Done done)
{
    if (m_preservedRampUp != kNoRamp)
        return done();
    readRampUp([this, done](unsigned long value) {
        m_preservedRampUp = value;
        done();
    });
}

void DemoWindow::preserveRampDown(Done done)
{
    if (m_preservedRampDown != kNoRamp)
        return done();
    readRampDown([this, done](unsigned long value) {
        m_preservedRampDown = value;
        done();
    });
}

void DemoWindow::on_m_activeSlider_sliderMoved(int value)
{
    KXDebug(100, Q_FUNC_INFO) << "Active slider to " << value;
    ui->m_activeLabel->setText(percentText(static_cast<unsigned long>(value)));
}

void DemoWindow::on_m_inactiveSlider_sliderMoved(int value)
{
    KXDebug(100, Q_FUNC_INFO) << "Inactive slider to " << value;
    ui->m_inactiveLabel->setText(percentText(static_cast<unsigned long>(value)));
}

void DemoWindow::on_m_activeSlider_sliderReleased()
{
    fixtureJob([this](Done done) { releaseLevelSlider(true, std::move(done)); });
}

void DemoWindow::on_m_inactiveSlider_sliderReleased()
{
    fixtureJob([this](Done done) { releaseLevelSlider(false, std::move(done)); });
}

void DemoWindow::releaseLevelSlider(bool active, Done done)
{
    const char* const fn = Q_FUNC_INFO;
    // The controls stay enabled after the window has dropped its fixture.
    if (!m_pmu)
        return done();
    QSlider* slider = active ? ui->m_activeSlider : ui->m_inactiveSlider;
    QLabel* label = active ? ui->m_activeLabel : ui->m_inactiveLabel;
    const unsigned long v = static_cast<unsigned long>(slider->value());
    KXDebug(100, fn) << (active ? "Setting active level to " : "Setting inactive level to ") << v;
    label->setText(percentText(v));
    KXDebug(100, fn) << "Tracking is " << slider->hasTracking();

    const auto confirmed = [this, fn, active, slider, label, v, done](unsigned long c) {
        PromptRequest confirm;
        confirm.icon = QMessageBox::Question;
        confirm.title = tr("Confirm change");
        if (c != v)
            confirm.text = (active ? tr("Are you sure you want to change the active dimming level from %1 to %2?")
                                   : tr("Are you sure you want to change the inactive dimming level from %1 to %2?"))
                               .arg(c)
                               .arg(v);
        else
            confirm.text = (active ? tr("Are you sure you want to re-set the active dimming level to %1?")
                                   : tr("Are you sure you want to re-set the inactive dimming level to %1?"))
                               .arg(v);
        confirm.buttons = QMessageBox::Ok | QMessageBox::Cancel;
        confirm.defaultButton = QMessageBox::Cancel;
        if (Prompts::instance().ask(this, confirm) != QMessageBox::Ok) {
            showLevel(slider, label, c);
            KXDebug(100, fn) << "User cancelled write";
            return done();
        }
        // The question ran a modal loop.
        if (!m_pmu)
            return done();
        const QString status = active ? tr("Setting active level...") : tr("Setting inactive level...");
        showStatusMessage(status, kStatusMs);
        const unsigned long reg = active ? PMU_LIGHT_OVERRIDE_ACTIVE_LEVEL : PMU_LIGHT_OVERRIDE_INACTIVE_LEVEL;
        fixtureWrite(reg, m_pmu->hwDimFromSwDim(v), false, [this, fn, active, status, done](KXResult r) {
            if (r.isSuccess()) {
                ui->m_statusBar->clearMessage();
                return done();
            }
            showStatusMessage(status + tr(" failed"), kStatusMs);
            KXDebug(100, fn) << (active ? "setRegister PMU_LIGHT_OVERRIDE_ACTIVE_LEVEL failed"
                                        : "setRegister PMU_LIGHT_OVERRIDE_INACTIVE_LEVEL failed");
            done();
        });
    };
    if (active)
        readActiveLevel(confirmed);
    else
        readInactiveLevel(confirmed);
}

void DemoWindow::on_m_delayComboBox_currentIndexChanged(int index)
{
    fixtureJob([this, index](Done done) { changeDelay(index, std::move(done)); });
}

void DemoWindow::changeDelay(int index, Done done)
{
    const char* const fn = Q_FUNC_INFO;
    if (!m_pmu)
        return done();
    QComboBox* box = ui->m_delayComboBox;
    KXDebug(100, fn) << "Setting sensor delay to " << box->currentText();
    readSensorDelay([this, fn, box, index, done](unsigned long current) {
        const int ci = getMenuIndexForValue(current);
        PromptRequest confirm;
        confirm.icon = QMessageBox::Question;
        confirm.title = tr("Confirm change");
        confirm.text = ci >= 0 ? tr("Are you sure you want to change the sensor delay from %1 to %2?")
                                     .arg(box->itemText(ci), box->currentText())
                               : tr("Are you sure you want to change the sensor delay to %1?").arg(box->currentText());
        confirm.buttons = QMessageBox::Ok | QMessageBox::Cancel;
        confirm.defaultButton = QMessageBox::Cancel;
        const auto backToLastGood = [this, box] {
            const QSignalBlocker blocker(box);
            box->setCurrentIndex(m_delayIndex);
        };
        if (Prompts::instance().ask(this, confirm) != QMessageBox::Ok) {
            backToLastGood();
            KXDebug(100, fn) << "User cancelled write";
            return done();
        }
        if (index < 0 || index >= int(kDelaySeconds.size())) {
            KXDebug(100, fn) << "Internal error: bad index in sensor combo box.";
            return done();
        }
        if (!m_pmu)
            return done();
        const unsigned long seconds = kDelaySeconds[std::size_t(index)];
        const unsigned long value =
            seconds == kAlwaysOn ? kAlwaysOn : seconds - static_cast<unsigned long>(m_pmu->m_minDelay);
        const QString status = tr("Setting sensor delay...");
        showStatusMessage(status, kStatusMs);
        fixtureWrite(PMU_SENSOR_OVERRIDE_DELAY_TIME, value, false,
                     [this, fn, index, status, backToLastGood, done](KXResult r) {
                         if (r.isSuccess()) {
                             m_delayIndex = index;
                             ui->m_statusBar->clearMessage();
                             return done();
                         }
                         showStatusMessage(status + tr(" failed"), kStatusMs);
                         KXDebug(100, fn) << "setRegister PMU_SENSOR_OVERRIDE_DELAY_TIME failed";
                         backToLastGood();
                         done();
                     });
    });
}

void DemoWindow::on_rampUpComboBox_currentIndexChanged(int)
{
    fixtureJob([this](Done done) { changeRamp(true, std::move(done)); });
}

void DemoWindow::on_rampDownComboBox_currentIndexChanged(int)
{
    fixtureJob([this](Done done) { changeRamp(false, std::move(done)); });
}

void DemoWindow::changeRamp(bool up, Done done)
{
    const char* const fn = Q_FUNC_INFO;
    if (!m_pmu)
        return done();
    QComboBox* box = up ? ui->rampUpComboBox : ui->rampDownComboBox;
    const int seconds = box->currentData().toInt();
    KXDebug(100, fn) << (up ? "Setting ramp up speed to" : "Setting ramp down speed to") << box->currentText()
                     << seconds;
    const auto write = [this, fn, up, seconds, done] {
        if (!m_pmu)
            return done();
        const unsigned long value = static_cast<unsigned long>(seconds) << kRampShift;
        fixtureWrite(up ? PMU_MAX_RAMP_UP_SPEED : PMU_MAX_RAMP_DOWN_SPEED, value, false,
                     [this, fn, up, seconds, done](KXResult r) {
                         if (r.isSuccess()) {
                             showStatusMessage(
                                 (up ? tr("Ramp up speed set to %1") : tr("Ramp down speed set to %1")).arg(seconds),
                                 kStatusMs);
                             return done();
                         }
                         showStatusMessage(up ? tr("Can't set ramp up speed register")
                                              : tr("Can't set ramp down speed register"),
                                           kStatusMs);
                         KXDebug(100, fn) << (up ? "setRegister PMU_MAX_RAMP_UP_SPEED failed"
                                                 : "setRegister PMU_MAX_RAMP_DOWN_SPEED failed");
                         done();
                     });
    };
    if (up)
        preserveRampUp(write);
    else
        preserveRampDown(write);
}
