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
    if (index == 0) {
        enterManualMode();
        return;
    }
    exitManualMode();
    if (m_pmu)
        enterAutomaticMode();
}

// Manual mode.

void DemoWindow::enterManualMode()
{
    KXDebug(100, Q_FUNC_INFO) << "Entering manual mode";
    if (!m_pmu)
        return;
    m_daylightWasEnabled = ui->m_dhEnabledCheckBox->isChecked();
    if (m_daylightWasEnabled)
        writeDaylightEnabled(false);
    setTempOverrideTimeout(kManualSeconds);
    setRemoteSensorTimeout(kManualSeconds);
    setRemoteSensorState(true);
    setManualOverrideValue(ui->m_manualSlider->value());
}

void DemoWindow::exitManualMode()
{
    KXDebug(100, Q_FUNC_INFO) << "Exiting manual mode";
    if (!m_pmu)
        return;
    setTempOverrideTimeout(kReleaseSeconds);
    setRemoteSensorState(false);
    setRemoteSensorTimeout(kRemoteStateReleased);
    if (m_daylightWasEnabled) {
        writeDaylightEnabled(true);
        m_daylightWasEnabled = false;
    }
}

void DemoWindow::setTempOverrideTimeout(unsigned long seconds)
{
    KXDebug(100, Q_FUNC_INFO) << "PMU_TEMPORARY_OVERRIDE_TIMEOUT to" << seconds;
    if (m_pmu && !fixtureWrite(PMU_TEMPORARY_OVERRIDE_TIMEOUT, seconds, true).isSuccess())
        KXDebug(100, Q_FUNC_INFO) << "setRegister PMU_TEMPORARY_OVERRIDE_TIMEOUT failed";
}

void DemoWindow::setRemoteSensorTimeout(unsigned long seconds)
{
    KXDebug(100, Q_FUNC_INFO) << "PMU_REMOTE_SET_DELAY_TIME to" << seconds;
    if (m_pmu && !fixtureWrite(PMU_REMOTE_SET_DELAY_TIME, seconds, false).isSuccess())
        KXDebug(100, Q_FUNC_INFO) << "setRegister PMU_REMOTE_SET_DELAY_TIME failed";
}

void DemoWindow::setRemoteSensorState(bool active)
{
    KXDebug(100, Q_FUNC_INFO) << "Remote sensor state to" << active;
    const QString state = active ? QStringLiteral("01") : QStringLiteral("00");
    if (m_pmu && !fixtureWrite(PMU_SET_REMOTE_STATE, state).isSuccess())
        KXDebug(100, Q_FUNC_INFO) << "setRegister PMU_SET_REMOTE_STATE failed";
}

void DemoWindow::setManualOverrideValue(int percent)
{
    if (!m_pmu)
        return;
    const unsigned long hw = m_pmu->hwDimFromSwDim(static_cast<unsigned long>(percent));
    KXDebug(100, Q_FUNC_INFO) << QStringLiteral("sw: %1 hw: %2").arg(percent).arg(hw, 4, 16, QLatin1Char('0'));
    if (!fixtureWrite(PMU_LIGHT_TEMPORARY_ACTIVE_LEVEL, hw, false).isSuccess() || !m_pmu) {
        KXDebug(100, Q_FUNC_INFO) << "setRegister PMU_LIGHT_TEMPORARY_ACTIVE_LEVEL failed";
        return;
    }
    if (!fixtureWrite(PMU_LIGHT_TEMPORARY_INACTIVE_LEVEL, hw, false).isSuccess()) {
        KXDebug(100, Q_FUNC_INFO) << "setRegister PMU_LIGHT_TEMPORARY_INACTIVE_LEVEL failed";
        return;
    }
    ui->m_dimmingValueLabel->setText(percentText(static_cast<unsigned long>(percent)));
}

void DemoWindow::on_m_manualSlider_valueChanged(int value)
{
    // Every value is written, in the order the slider passed through them; one that comes while
    // an exchange is out waits for it.
    if (m_fixtureWaits > 0) {
        m_levelsWaiting.append(value);
        return;
    }
    setManualOverrideValue(value);
}

void DemoWindow::writeWaitingLevels()
{
    while (m_fixtureWaits == 0 && !m_levelsWaiting.isEmpty())
        setManualOverrideValue(m_levelsWaiting.takeFirst());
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

void DemoWindow::enterAutomaticMode()
{
    KXDebug(100, Q_FUNC_INFO) << "Entering automatic mode";
    if (!m_pmu)
        return;
    const unsigned long active = readActiveLevel();
    {
        const QSignalBlocker blocker(ui->m_activeSlider);
        ui->m_activeSlider->setValue(int(active));
    }
    ui->m_activeLabel->setText(percentText(active));
    const unsigned long inactive = readInactiveLevel();
    {
        const QSignalBlocker blocker(ui->m_inactiveSlider);
        ui->m_inactiveSlider->setValue(int(inactive));
    }
    ui->m_inactiveLabel->setText(percentText(inactive));
    const int delay = getMenuIndexForValue(readSensorDelay());
    {
        const QSignalBlocker blocker(ui->m_delayComboBox);
        ui->m_delayComboBox->setCurrentIndex(delay);
    }
    const bool daylight = readDaylightEnabled();
    {
        const QSignalBlocker blocker(ui->m_dhEnabledCheckBox);
        ui->m_dhEnabledCheckBox->setChecked(daylight);
    }
    showRamp(ui->rampUpComboBox, readRampUp());
    showRamp(ui->rampDownComboBox, readRampDown());
    showStatusMessage(QString(), 0);
}

unsigned long DemoWindow::readActiveLevel()
{
    if (!m_pmu)
        return 0;
    QString progress = tr("Reading active level...");
    const unsigned long hw = readTempRegister(PMU_LIGHT_OVERRIDE_ACTIVE_LEVEL, PMU_LIGHT_ACTIVE_LEVEL, progress);
    return m_pmu ? m_pmu->swDimFromHwDim(hw) : 0;
}

unsigned long DemoWindow::readInactiveLevel()
{
    if (!m_pmu)
        return 0;
    QString progress = tr("Reading inactive level...");
    const unsigned long hw = readTempRegister(PMU_LIGHT_OVERRIDE_INACTIVE_LEVEL, PMU_LIGHT_INACTIVE_LEVEL, progress);
    return m_pmu ? m_pmu->swDimFromHwDim(hw) : 0;
}

unsigned long DemoWindow::readSensorDelay()
{
    if (!m_pmu)
        return 0;
    QString progress = tr("Reading sensor delay...");
    const unsigned long value = readTempRegister(PMU_SENSOR_OVERRIDE_DELAY_TIME, PMU_SENSOR_DELAY_TIME, progress);
    if (value == kAlwaysOn || !m_pmu)
        return value;
    return value + static_cast<unsigned long>(m_pmu->m_minDelay);
}

unsigned long DemoWindow::readRampUp()
{
    if (!m_pmu)
        return kNoRamp;
    unsigned long value = 0;
    if (fixtureRead(PMU_MAX_RAMP_UP_SPEED, value).isSuccess())
        return value;
    showStatusMessage(tr("Can't get ramp up speed register"), kStatusMs);
    KXDebug(100, Q_FUNC_INFO) << "getRegister PMU_MAX_RAMP_UP_SPEED failed";
    return kNoRamp;
}

unsigned long DemoWindow::readRampDown()
{
    if (!m_pmu)
        return kNoRamp;
    unsigned long value = 0;
    if (fixtureRead(PMU_MAX_RAMP_DOWN_SPEED, value).isSuccess())
        return value;
    showStatusMessage(tr("Can't get ramp down speed register"), kStatusMs);
    KXDebug(100, Q_FUNC_INFO) << "getRegister PMU_MAX_RAMP_DOWN_SPEED failed";
    return kNoRamp;
}

int DemoWindow::getMenuIndexForValue(unsigned long seconds)
{
    for (std::size_t i = 0; i < kDelaySeconds.size(); ++i)
        if (kDelaySeconds[i] == seconds)
            return int(i);
    return -1;
}

void DemoWindow::preserveRampUp()
{
    if (m_preservedRampUp == kNoRamp)
        m_preservedRampUp = readRampUp();
}

void DemoWindow::preserveRampDown()
{
    if (m_preservedRampDown == kNoRamp)
        m_preservedRampDown = readRampDown();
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
    releaseLevelSlider(true);
}

void DemoWindow::on_m_inactiveSlider_sliderReleased()
{
    releaseLevelSlider(false);
}

void DemoWindow::releaseLevelSlider(bool active)
{
    const char* const fn = Q_FUNC_INFO;
    // The controls stay enabled after the window has dropped its fixture.
    if (!m_pmu)
        return;
    QSlider* slider = active ? ui->m_activeSlider : ui->m_inactiveSlider;
    QLabel* label = active ? ui->m_activeLabel : ui->m_inactiveLabel;
    const unsigned long v = static_cast<unsigned long>(slider->value());
    KXDebug(100, fn) << (active ? "Setting active level to " : "Setting inactive level to ") << v;
    label->setText(percentText(v));
    KXDebug(100, fn) << "Tracking is " << slider->hasTracking();

    const unsigned long c = active ? readActiveLevel() : readInactiveLevel();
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
        {
            const QSignalBlocker blocker(slider);
            slider->setValue(int(c));
        }
        label->setText(percentText(c));
        KXDebug(100, fn) << "User cancelled write";
        return;
    }
    // The question ran a modal loop.
    if (!m_pmu)
        return;
    const QString status = active ? tr("Setting active level...") : tr("Setting inactive level...");
    showStatusMessage(status, kStatusMs);
    if (!m_pmu)
        return;
    const unsigned long reg = active ? PMU_LIGHT_OVERRIDE_ACTIVE_LEVEL : PMU_LIGHT_OVERRIDE_INACTIVE_LEVEL;
    if (fixtureWrite(reg, m_pmu->hwDimFromSwDim(v), false).isSuccess()) {
        ui->m_statusBar->clearMessage();
        return;
    }
    showStatusMessage(status + tr(" failed"), kStatusMs);
    KXDebug(100, fn) << (active ? "setRegister PMU_LIGHT_OVERRIDE_ACTIVE_LEVEL failed"
                                : "setRegister PMU_LIGHT_OVERRIDE_INACTIVE_LEVEL failed");
}

void DemoWindow::on_m_delayComboBox_currentIndexChanged(int index)
{
    if (!m_pmu)
        return;
    QComboBox* box = ui->m_delayComboBox;
    KXDebug(100, Q_FUNC_INFO) << "Setting sensor delay to " << box->currentText();
    const int ci = getMenuIndexForValue(readSensorDelay());
    PromptRequest confirm;
    confirm.icon = QMessageBox::Question;
    confirm.title = tr("Confirm change");
    confirm.text = ci >= 0 ? tr("Are you sure you want to change the sensor delay from %1 to %2?")
                                 .arg(box->itemText(ci), box->currentText())
                           : tr("Are you sure you want to change the sensor delay to %1?").arg(box->currentText());
    confirm.buttons = QMessageBox::Ok | QMessageBox::Cancel;
    confirm.defaultButton = QMessageBox::Cancel;
    const auto backToLastGood = [&] {
        const QSignalBlocker blocker(box);
        box->setCurrentIndex(m_delayIndex);
    };
    if (Prompts::instance().ask(this, confirm) != QMessageBox::Ok) {
        backToLastGood();
        KXDebug(100, Q_FUNC_INFO) << "User cancelled write";
        return;
    }
    if (index < 0 || index >= int(kDelaySeconds.size())) {
        KXDebug(100, Q_FUNC_INFO) << "Internal error: bad index in sensor combo box.";
        return;
    }
    if (!m_pmu)
        return;
    const unsigned long seconds = kDelaySeconds[std::size_t(index)];
    const unsigned long value = seconds == kAlwaysOn ? kAlwaysOn : seconds - static_cast<unsigned long>(m_pmu->m_minDelay);
    const QString status = tr("Setting sensor delay...");
    showStatusMessage(status, kStatusMs);
    if (!m_pmu)
        return;
    if (fixtureWrite(PMU_SENSOR_OVERRIDE_DELAY_TIME, value, false).isSuccess()) {
        m_delayIndex = index;
        ui->m_statusBar->clearMessage();
        return;
    }
    showStatusMessage(status + tr(" failed"), kStatusMs);
    KXDebug(100, Q_FUNC_INFO) << "setRegister PMU_SENSOR_OVERRIDE_DELAY_TIME failed";
    backToLastGood();
}

void DemoWindow::on_rampUpComboBox_currentIndexChanged(int)
{
    changeRamp(true);
}

void DemoWindow::on_rampDownComboBox_currentIndexChanged(int)
{
    changeRamp(false);
}

void DemoWindow::changeRamp(bool up)
{
    const char* const fn = Q_FUNC_INFO;
    if (!m_pmu)
        return;
    QComboBox* box = up ? ui->rampUpComboBox : ui->rampDownComboBox;
    const int seconds = box->currentData().toInt();
    KXDebug(100, fn) << (up ? "Setting ramp up speed to" : "Setting ramp down speed to") << box->currentText()
                     << seconds;
    if (up)
        preserveRampUp();
    else
        preserveRampDown();
    if (!m_pmu)
        return;
    const unsigned long value = static_cast<unsigned long>(seconds) << kRampShift;
    if (fixtureWrite(up ? PMU_MAX_RAMP_UP_SPEED : PMU_MAX_RAMP_DOWN_SPEED, value, false).isSuccess()) {
        showStatusMessage((up ? tr("Ramp up speed set to %1") : tr("Ramp down speed set to %1")).arg(seconds),
                          kStatusMs);
        return;
    }
    showStatusMessage(up ? tr("Can't set ramp up speed register") : tr("Can't set ramp down speed register"),
                      kStatusMs);
    KXDebug(100, fn) << (up ? "setRegister PMU_MAX_RAMP_UP_SPEED failed" : "setRegister PMU_MAX_RAMP_DOWN_SPEED failed");
}
