// Daylight harvesting in the demonstration window: the fixture's switch, its
// ambient light sensor, and the demonstration's own quick calibration from
// three readings. Also the reader of a level or delay register that falls
// back to the DIP switches.

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QList>
#include <QMap>
#include <QPair>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalBlocker>
#include <QSlider>
#include <QStatusBar>
#include <QTabWidget>

#include <algorithm>

#include "demoregisters.h"
#include "demowindow.h"
#include "demowindowform.h"
#include "kxclock.h"
#include "kxdebug.h"
#include "platform.h"
#include "platformmap.h"
#include "pmu.h"
#include "prompts.h"

namespace {

constexpr unsigned long kFailedReading = 4294967295ul;
constexpr unsigned long kNoOverride = 0xFFFF;
constexpr unsigned long kNeverCalibrated = 0x7FFFFF;
constexpr unsigned long kGainMax = 0xFFFF;
constexpr unsigned long kOffHysteresis = 10000;
constexpr unsigned long kOnHysteresis = 8000;
constexpr int kSwitchOn = 5;
constexpr int kSettleMs = 2500;
constexpr int kSliceMs = 100;
constexpr int kStatusMs = 2000;
constexpr int kCalcErrorMs = 8000;
constexpr unsigned long kReadingSeconds = 30;
constexpr unsigned long kReleaseSeconds = 1;

QString upperHex(unsigned long value, int digits)
{
    return QStringLiteral("%1").arg(value, digits, 16, QLatin1Char('0')).toUpper();
}

// Lets the fixture settle at a new level: events run meanwhile, so that the
// window repaints, in slices of at most 100 ms on the clock.
void settle(int ms)
{
    KXClock* clock = KXClock::current();
    const qint64 end = clock->steadyMs() + ms;
    for (qint64 left = ms; left > 0; left = end - clock->steadyMs()) {
        QCoreApplication::processEvents();
        clock->pause(int(std::min<qint64>(left, kSliceMs)));
    }
}

// Locks the controls that could cut into a calibration while its waits run
// events (a second start, a mode change, another fixture or network, the
// switch to the commissioning window); gives each its state back at the end.
// After a loss of the adapter on the way, the tabs and the fixture choice keep
// the state the loss gave them.
class CalibrationLock
{
public:
    CalibrationLock(Ui_DemoWindow* ui, const int& state) : m_state(state), m_stateAtStart(state)
    {
        m_widgets = {lock(ui->m_daylightButton), lock(ui->m_joinButton)};
        m_followNetwork = {lock(ui->m_modeTabWidget), lock(ui->m_selectFixtureButton)};
        m_actions = {lock(ui->actionReset), lock(ui->actionSwitchToFieldwright)};
    }
    ~CalibrationLock()
    {
        for (const auto& [w, enabled] : std::as_const(m_widgets))
            if (w)
                w->setEnabled(enabled);
        if (m_state == m_stateAtStart)
            for (const auto& [w, enabled] : std::as_const(m_followNetwork))
                if (w)
                    w->setEnabled(enabled);
        for (const auto& [a, enabled] : std::as_const(m_actions))
            if (a)
                a->setEnabled(enabled);
    }
    CalibrationLock(const CalibrationLock&) = delete;
    CalibrationLock& operator=(const CalibrationLock&) = delete;

private:
    template<typename T>
    static QPair<QPointer<T>, bool> lockItem(T* item)
    {
        const bool enabled = item->isEnabled();
        item->setEnabled(false);
        return {QPointer<T>(item), enabled};
    }
    static QPair<QPointer<QWidget>, bool> lock(QWidget* w) { return lockItem(w); }
    static QPair<QPointer<QAction>, bool> lock(QAction* a) { return lockItem(a); }

    const int& m_state;
    const int m_stateAtStart;
    QList<QPair<QPointer<QWidget>, bool>> m_widgets;
    QList<QPair<QPointer<QWidget>, bool>> m_followNetwork;
    QList<QPair<QPointer<QAction>, bool>> m_actions;
};

}  // namespace

void DemoWindow::on_m_dhEnabledCheckBox_stateChanged(int state)
{
    if (!m_pmu)
        return;
    if (state != Qt::Checked) {
        writeDaylightEnabled(false);
        return;
    }
    unsigned long hysteresis = 0;
    if (fixtureRead(PMU_AMBIENT_OFF_HYSTERESIS, hysteresis).isSuccess() && hysteresis != 0
        && hysteresis != kNeverCalibrated) {
        writeDaylightEnabled(true);
        return;
    }
    Prompts::warning(this, tr("Fixture Not Calibrated"),
                     tr("You must calibrate this fixture for daylight harvesting first."));
    const QSignalBlocker blocker(ui->m_dhEnabledCheckBox);
    ui->m_dhEnabledCheckBox->setChecked(false);
}

void DemoWindow::writeDaylightEnabled(bool on)
{
    KXDebug(100, Q_FUNC_INFO) << "Setting dh enabled to " << on;
    if (!m_pmu)
        return;
    const QString status = tr("Setting Daylight Enabled mode to %1").arg(on ? kSwitchOn : 0);
    ui->m_statusBar->showMessage(status, 0);
    if (fixtureWrite(PMU_ANALOG_DIMMING_MODE, on ? QStringLiteral("05") : QStringLiteral("00")).isSuccess()) {
        ui->m_statusBar->clearMessage();
        return;
    }
    ui->m_statusBar->showMessage(status + tr("failed"), kStatusMs);
    KXDebug(100, Q_FUNC_INFO) << "setRegister 0x0048 failed";
}

bool DemoWindow::readDaylightEnabled()
{
    if (!m_pmu || !m_pmu->supportsDaylightHarvesting())
        return false;
    const QString status = tr("Reading daylight status...");
    showStatusMessage(status, kStatusMs);
    QString text;
    if (!m_pmu || !fixtureRead(PMU_ANALOG_DIMMING_MODE, text).isSuccess()) {
        KXDebug(100, Q_FUNC_INFO) << "getRegister 0x0048 failed";
        ui->m_statusBar->showMessage(status + tr("failed"), kStatusMs);
        return false;
    }
    bool ok = false;
    const ushort mode = text.toUShort(&ok, 16);
    if (!ok) {
        KXDebug(100, Q_FUNC_INFO) << "getRegister 0x0048 conversion failed";
        ui->m_statusBar->showMessage(status + tr("conversion failed"), kStatusMs);
        return false;
    }
    return mode == kSwitchOn;
}

unsigned long DemoWindow::readDaylightSensor()
{
    const QString status = tr("Reading Ambient Light Sensor...");
    ui->m_statusBar->showMessage(status, 0);
    unsigned long value = 0;
    if (m_pmu && fixtureRead(PMU_AMBIENT_SENSOR_VALUE, value).isSuccess())
        return value;
    KXDebug(100, Q_FUNC_INFO) << "getRegister PMU_AMBIENT_SENSOR_VALUE failed";
    ui->m_statusBar->showMessage(status + tr("failed"), kStatusMs);
    return kFailedReading;
}

unsigned long DemoWindow::readTempRegister(unsigned long overrideReg, unsigned long dipReg, QString& progress)
{
    if (!m_pmu)
        return 0;
    const auto read = [&](unsigned long reg, int ms, unsigned long& value) {
        showStatusMessage(progress, ms);
        // Painting the status ran events: the fixture may have gone meanwhile.
        if (m_pmu && fixtureRead(reg, value).isSuccess())
            return true;
        KXDebug(100, Q_FUNC_INFO) << "getRegister" << reg << "failed";
        progress += tr(" failed");
        showStatusMessage(progress, kStatusMs);
        return false;
    };
    unsigned long value = 0;
    if (!read(overrideReg, kStatusMs, value))
        return 0;
    if (value != kNoOverride)
        return value;
    progress += tr("from DIPs...");
    if (!read(dipReg, 0, value))
        return 0;
    return value;
}

void DemoWindow::on_m_daylightButton_clicked()
{
    const char* const fn = Q_FUNC_INFO;
    KXDebug(100, fn) << "Calibrating daylight sensor";
    if (!m_pmu)
        return;
    const auto status = [this](const QString& text, int ms) { ui->m_statusBar->showMessage(text, ms); };
    // The calibration's registers the run wrote, with their values from before, newest last.
    QList<QPair<unsigned long, QString>> written;
    // Writes them back, newest first, up to the first the fixture does not take; the
    // text naming what it keeps of the run, empty when it has it all back.
    const auto putBack = [&]() -> QString {
        QStringList left;
        for (qsizetype i = written.size() - 1; i >= 0; --i) {
            const auto& [reg, value] = written.at(i);
            if (left.isEmpty() && m_pmu && fixtureWrite(reg, value).isSuccess())
                continue;
            left.prepend(upperHex(reg, 4));
        }
        written.clear();
        if (left.isEmpty())
            return QString();
        const QString text = tr("Fixture %1 is partly calibrated: registers %2 were not written back.")
                                 .arg(m_pmu ? m_pmu->getEESNStr() : QString(), left.join(QStringLiteral(", ")));
        status(text, 0);
        KXDebug(1, fn) << text;
        return text;
    };
    const auto stop = [&](const QString& title, const QString& text) {
        const QString left = putBack();
        Prompts::critical(this, title, left.isEmpty() ? text : text + QStringLiteral("\n\n") + left);
    };

    const int active = ui->m_activeSlider->value();
    if (active == 0)
        return stop(tr("Calibration failure"), tr("Unable to calibrate fixture with active target set to 0."));
    const CalibrationLock lock(ui, m_state);

    status(tr("Temporarily disabling daylight harvesting"), 0);
    // Switched off for the run, on again at its end whatever ends it: a stop leaves the
    // fixture harvesting as it was.
    const bool harvesting = ui->m_dhEnabledCheckBox->isChecked();
    if (harvesting)
        writeDaylightEnabled(false);
    const auto giveBack = qScopeGuard([this, harvesting] {
        if (harvesting && ui->m_dhEnabledCheckBox->isChecked())
            writeDaylightEnabled(true);
    });
    setTempOverrideTimeout(kReadingSeconds);

    const auto reading = [&](const QString& text, int percent) {
        status(text, 0);
        setManualOverrideValue(percent);
        settle(kSettleMs);
        return readDaylightSensor();
    };
    const unsigned long full = reading(tr("Measuring ambient light at maximum dimming..."), 100);  // M
    const unsigned long atLevel =
        reading(tr("Measuring ambient light at active level of %1%...").arg(active), active);      // A
    const unsigned long minimum = reading(tr("Measuring ambient light at minimum dimming..."), 1);  // N
    setTempOverrideTimeout(kReleaseSeconds);

    // A failed reading is larger than any sensor value: nothing computed from it may reach the fixture.
    if (full == kFailedReading || atLevel == kFailedReading) {
        KXDebug(100, fn) << "Ambient light reading failed";
        return stop(tr("Calibration failure"), tr("Failed to read the ambient light sensor."));
    }
    status(tr("Setting daylight harvesting registers..."), 0);

    if (minimum >= atLevel) {
        status(tr("Unable to calculate active target"), kCalcErrorMs);
        KXDebug(100, fn) << "Error calculating active target";
        return stop(tr("Error"), tr("Error calculating active target."));
    }
    // The values the calibration replaces, read before its first write.
    QMap<unsigned long, QString> before;
    for (unsigned long reg = PMU_AMBIENT_ACTIVE_LEVEL; reg <= PMU_AMBIENT_ON_HYSTERESIS; ++reg) {
        QString value;
        if (!fixtureRead(reg, value).isSuccess() || !m_pmu) {
            KXDebug(100, fn) << "getRegister" << reg << "failed";
            return stop(tr("Calibration failure"), tr("Failed to read the daylight harvesting registers."));
        }
        before.insert(reg, value);
    }
    // One register write: its status, a failure shown, logged and ending the calibration.
    const auto write = [&](const QString& text, unsigned long reg, const QString& value, const char* failure,
                           const QString& failureText) {
        status(text, 0);
        const KXResult r = fixtureWrite(reg, value);
        // Only a gateway's error reply tells that the fixture refused it; else it may have
        // taken it, and it is written back with the others.
        if (r != KXResult::PmuError)
            written.append({reg, before.value(reg)});
        if (r.isSuccess())
            return true;
        status(text + tr("failed"), kStatusMs);
        KXDebug(100, fn) << failure;
        stop(tr("Calibration failure"), failureText);
        return false;
    };
    const unsigned long target = (minimum + atLevel) / 2;
    if (!write(tr("Setting Daylight Active Target to %1").arg(target), PMU_AMBIENT_ACTIVE_LEVEL, upperHex(target, 6),
               "setRegister PMU_AMBIENT_ACTIVE_LEVEL failed", tr("Failed to set Daylight Active Target."))
        || !write(tr("Setting Daylight Inactive Target to %1").arg(target), PMU_AMBIENT_INACTIVE_LEVEL,
                  upperHex(target, 6), "setRegister PMU_AMBIENT_INACTIVE_LEVEL failed",
                  tr("Failed to set Daylight Inactive Target.")))
        return;

    const auto gainError = [&] {
        status(tr("Unable to calculate daylight gain"), kCalcErrorMs);
        KXDebug(100, fn) << "Error calculating gain";
        stop(tr("Error"), tr("Error calculating gain."));
    };
    if (atLevel >= full)
        return gainError();
    // The writes ran the window's events: the fixture may have gone meanwhile.
    if (!m_pmu)
        return;
    const auto noPlatform = [&](const char* format) {
        const QString text = tr(format).arg(m_pmu->m_EEprodCode, 8, 16, QLatin1Char('0'));
        status(text, kStatusMs);
        KXDebug(100, fn) << text;
        stop(tr("Calibration failure"), text);
    };
    platform row;
    if (!platformmap_get_platform(row, static_cast<unsigned int>(m_pmu->m_EEprodCode)))
        return noPlatform(QT_TR_NOOP("Failed to find platform for %1"));
    unsigned long divisor = 0;
    if (!row.getAmbientDivisor(divisor).isSuccess() || divisor == 0)
        return noPlatform(QT_TR_NOOP("Failed to determine ambient divisor for %1"));
    const unsigned long gain = (full - minimum) / divisor;
    // The gain register holds 16 bits.
    if (gain > kGainMax)
        return gainError();
    if (!write(tr("Setting Daylight Gain to %1").arg(gain), PMU_AMBIENT_ENVIRONMENT_GAIN, upperHex(gain, 4),
               "setRegister PMU_AMBIENT_ENVIRONMENT_GAIN failed", tr("Failed to set Daylight Gain."))
        || !write(tr("Setting Daylight Off Hysteresis to %1").arg(kOffHysteresis), PMU_AMBIENT_OFF_HYSTERESIS,
                  upperHex(kOffHysteresis, 6), "setRegister PMU_AMBIENT_OFF_HYSTERESIS failed",
                  tr("Failed to set Daylight Off Hysteresis."))
        || !write(tr("Setting Daylight On Hysteresis to  %1").arg(kOnHysteresis), PMU_AMBIENT_ON_HYSTERESIS,
                  upperHex(kOnHysteresis, 6), "setRegister PMU_AMBIENT_ON_HYSTERESIS failed",
                  tr("Failed to set Daylight On Hysteresis.")))
        return;

    status(tr("Daylight calibration complete"), kStatusMs);
}
