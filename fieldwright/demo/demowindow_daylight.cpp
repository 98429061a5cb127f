// Daylight harvesting in the demonstration window: the fixture's switch, its
// ambient light sensor, and the demonstration's own quick calibration from
// three readings. Also the reader of a level or delay register that falls
// back to the DIP switches.

#include <QAction>
#include <QCheckBox>
#include <QList>
#include <QMap>
#include <QPair>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QStatusBar>
#include <QTabWidget>

#include <algorithm>

#include "closework.h"
#include "demoregisters.h"
#include "demowindow.h"
#include "demowindowform.h"
#include "kxclock.h"
#include "kxdebug.h"
#include "kxworker.h"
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
constexpr int kStatusMs = 2000;
constexpr int kCalcErrorMs = 8000;
constexpr unsigned long kReadingSeconds = 30;
constexpr unsigned long kReleaseSeconds = 1;

QString upperHex(unsigned long value, int digits)
{
    return QStringLiteral("%1").arg(value, digits, 16, QLatin1Char('0')).toUpper();
}

// Locks the controls that could cut into a calibration while it runs (a second
// start, a mode change, another fixture or network, the switch to the
// commissioning window); gives each its state back at the end.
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
        // Read only while the window lives: the widgets go with it.
        const bool windowLives = !m_followNetwork.isEmpty() && m_followNetwork.first().first;
        if (windowLives && m_state == m_stateAtStart)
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
    fixtureJob([this, on = state == Qt::Checked](Done done) { switchDaylight(on, std::move(done)); });
}

void DemoWindow::switchDaylight(bool on, Done done)
{
    if (!m_pmu)
        return done();
    if (!on)
        return writeDaylightEnabled(false, std::move(done));
    fixtureRead(PMU_AMBIENT_OFF_HYSTERESIS, [this, done](KXResult r, unsigned long hysteresis) {
        if (r.isSuccess() && hysteresis != 0 && hysteresis != kNeverCalibrated)
            return writeDaylightEnabled(true, done);
        Prompts::warning(this, tr("Fixture Not Calibrated"),
                         tr("You must calibrate this fixture for daylight harvesting first."));
        {
            const QSignalBlocker blocker(ui->m_dhEnabledCheckBox);
            ui->m_dhEnabledCheckBox->setChecked(false);
        }
        done();
    });
}

void DemoWindow::writeDaylightEnabled(bool on, Done done)
{
    const char* const fn = Q_FUNC_INFO;
    KXDebug(100, fn) << "Setting dh enabled to " << on;
    if (!m_pmu)
        return done();
    const QString status = tr("Setting Daylight Enabled mode to %1").arg(on ? kSwitchOn : 0);
    ui->m_statusBar->showMessage(status, 0);
    fixtureWrite(PMU_ANALOG_DIMMING_MODE, on ? QStringLiteral("05") : QStringLiteral("00"),
                 [this, fn, status, done](KXResult r) {
                     if (r.isSuccess()) {
                         ui->m_statusBar->clearMessage();
                         return done();
                     }
                     ui->m_statusBar->showMessage(status + tr("failed"), kStatusMs);
                     KXDebug(100, fn) << "setRegister 0x0048 failed";
                     done();
                 });
}

void DemoWindow::readDaylightEnabled(std::function<void(bool)> then)
{
    const char* const fn = Q_FUNC_INFO;
    if (!m_pmu || !m_pmu->supportsDaylightHarvesting())
        return then(false);
    const QString status = tr("Reading daylight status...");
    showStatusMessage(status, kStatusMs);
    fixtureReadText(PMU_ANALOG_DIMMING_MODE, [this, fn, status, then](KXResult r, const QString& text) {
        if (!r.isSuccess()) {
            KXDebug(100, fn) << "getRegister 0x0048 failed";
            ui->m_statusBar->showMessage(status + tr("failed"), kStatusMs);
            return then(false);
        }
        bool ok = false;
        const ushort mode = text.toUShort(&ok, 16);
        if (!ok) {
            KXDebug(100, fn) << "getRegister 0x0048 conversion failed";
            ui->m_statusBar->showMessage(status + tr("conversion failed"), kStatusMs);
            return then(false);
        }
        then(mode == kSwitchOn);
    });
}

void DemoWindow::readDaylightSensor(Value then)
{
    const char* const fn = Q_FUNC_INFO;
    const QString status = tr("Reading Ambient Light Sensor...");
    ui->m_statusBar->showMessage(status, 0);
    const auto failed = [this, fn, status, then] {
        KXDebug(100, fn) << "getRegister PMU_AMBIENT_SENSOR_VALUE failed";
        ui->m_statusBar->showMessage(status + tr("failed"), kStatusMs);
        then(kFailedReading);
    };
    if (!m_pmu)
        return failed();
    fixtureRead(PMU_AMBIENT_SENSOR_VALUE, [then, failed](KXResult r, unsigned long value) {
        if (r.isSuccess())
            return then(value);
        failed();
    });
}

void DemoWindow::readTempRegister(unsigned long overrideReg, unsigned long dipReg, QString progress, Value then)
{
    const char* const fn = Q_FUNC_INFO;
    if (!m_pmu)
        return then(0);
    auto text = std::make_shared<QString>(std::move(progress));
    // One read: true and the value, or false once the failure is shown.
    const auto read = [this, fn, text](unsigned long reg, int ms, std::function<void(bool, unsigned long)> next) {
        showStatusMessage(*text, ms);
        if (!m_pmu)
            return next(false, 0);
        fixtureRead(reg, [this, fn, text, reg, next](KXResult r, unsigned long value) {
            if (r.isSuccess())
                return next(true, value);
            KXDebug(100, fn) << "getRegister" << reg << "failed";
            *text += tr(" failed");
            showStatusMessage(*text, kStatusMs);
            next(false, 0);
        });
    };
    read(overrideReg, kStatusMs, [this, read, text, dipReg, then](bool ok, unsigned long value) {
        if (!ok)
            return then(0);
        if (value != kNoOverride)
            return then(value);
        *text += tr("from DIPs...");
        read(dipReg, 0, [then](bool ok, unsigned long value) { then(ok ? value : 0); });
    });
}

// The calibration's course, shared by its steps; its end gives the controls back.
struct DemoWindow::Calibration
{
    std::unique_ptr<CalibrationLock> lock;
    int active = 0;
    bool harvesting = false;
    unsigned long full = 0;     // M
    unsigned long atLevel = 0;  // A
    unsigned long minimum = 0;  // N
    // The values the calibration replaces, read before its first write.
    QMap<unsigned long, QString> before;
    // The calibration's registers the run wrote, with their values from before, newest last.
    QList<QPair<unsigned long, QString>> written;
};

void DemoWindow::on_m_daylightButton_clicked()
{
    KXDebug(100, Q_FUNC_INFO) << "Calibrating daylight sensor";
    fixtureJob([this](Done done) { calibrate(std::move(done)); });
}

void DemoWindow::calibrate(Done done)
{
    const char* const fn = Q_FUNC_INFO;
    if (!m_pmu)
        return done();
    const auto status = [this](const QString& text, int ms) { ui->m_statusBar->showMessage(text, ms); };
    auto c = std::make_shared<Calibration>();
    // Switched off for the run, on again at its end whatever ends it: a stop leaves the
    // fixture harvesting as it was. Then the controls are given back.
    const auto finish = [this, c, done] {
        const auto unlock = [c, done] {
            c->lock.reset();
            done();
        };
        if (c->harvesting && ui->m_dhEnabledCheckBox->isChecked())
            return writeDaylightEnabled(true, unlock);
        unlock();
    };
    // Writes the registers written back, newest first, up to the first the fixture does not
    // take; then gets the text naming what it keeps of the run, empty when it has it all back.
    const auto putBack = [this, fn, c, status](std::function<void(QString)> then) {
        auto left = std::make_shared<QStringList>();
        QList<Step> steps;
        for (qsizetype i = c->written.size() - 1; i >= 0; --i) {
            const auto [reg, value] = c->written.at(i);
            steps << [this, left, reg, value](Done next) {
                if (!left->isEmpty() || !m_pmu) {
                    left->prepend(upperHex(reg, 4));
                    return next();
                }
                fixtureWrite(reg, value, [left, reg, next](KXResult r) {
                    if (!r.isSuccess())
                        left->prepend(upperHex(reg, 4));
                    next();
                });
            };
        }
        c->written.clear();
        inTurn(steps, [this, fn, left, status, then] {
            if (left->isEmpty())
                return then(QString());
            const QString text = tr("Fixture %1 is partly calibrated: registers %2 were not written back.")
                                     .arg(m_pmu ? m_pmu->getEESNStr() : QString(), left->join(QStringLiteral(", ")));
            status(text, 0);
            KXDebug(1, fn) << text;
            then(text);
        });
    };
    const auto stop = [this, putBack, finish](const QString& title, const QString& text) {
        putBack([this, title, text, finish](const QString& left) {
            Prompts::critical(this, title, left.isEmpty() ? text : text + QStringLiteral("\n\n") + left);
            finish();
        });
    };

    c->active = ui->m_activeSlider->value();
    if (c->active == 0) {
        Prompts::critical(this, tr("Calibration failure"), tr("Unable to calibrate fixture with active target set to 0."));
        return done();
    }
    c->lock = std::make_unique<CalibrationLock>(ui, m_state);

    status(tr("Temporarily disabling daylight harvesting"), 0);
    c->harvesting = ui->m_dhEnabledCheckBox->isChecked();
    KXClock* clock = KXClock::current();
    // One reading: the level set, a wait while the fixture settles (on a worker), the sensor read.
    const auto reading = [this, status, clock](const QString& text, std::function<int()> percent,
                                               unsigned long* into) -> Step {
        return [this, status, clock, text, percent, into](Done next) {
            status(text, 0);
            setManualOverrideValue(percent(), [this, clock, into, next] {
                PressWork::startThen(
                    this, QStringLiteral("demonstration calibration settle"),
                    [clock] { KXWorker::devicePause(clock, kSettleMs); },
                    [this, into, next] {
                        readDaylightSensor([into, next](unsigned long value) {
                            *into = value;
                            next();
                        });
                    });
            });
        };
    };
    const int active = c->active;
    QList<Step> steps;
    if (c->harvesting)
        steps << [this](Done next) { writeDaylightEnabled(false, std::move(next)); };
    steps << [this](Done next) { setTempOverrideTimeout(kReadingSeconds, std::move(next)); }
          << reading(tr("Measuring ambient light at maximum dimming..."), [] { return 100; }, &c->full)
          << reading(tr("Measuring ambient light at active level of %1%...").arg(active), [active] { return active; },
                     &c->atLevel)
          << reading(tr("Measuring ambient light at minimum dimming..."), [] { return 1; }, &c->minimum)
          << [this](Done next) { setTempOverrideTimeout(kReleaseSeconds, std::move(next)); };
    // From the readings on: every way out goes through stop or finish, never through next.
    steps << [this, fn, c, status, stop](Done next) {
        // A failed reading is larger than any sensor value: nothing computed from it may reach the fixture.
        if (c->full == kFailedReading || c->atLevel == kFailedReading) {
            KXDebug(100, fn) << "Ambient light reading failed";
            return stop(tr("Calibration failure"), tr("Failed to read the ambient light sensor."));
        }
        status(tr("Setting daylight harvesting registers..."), 0);
        if (c->minimum >= c->atLevel) {
            status(tr("Unable to calculate active target"), kCalcErrorMs);
            KXDebug(100, fn) << "Error calculating active target";
            return stop(tr("Error"), tr("Error calculating active target."));
        }
        next();
    };
    for (unsigned long reg = PMU_AMBIENT_ACTIVE_LEVEL; reg <= PMU_AMBIENT_ON_HYSTERESIS; ++reg)
        steps << [this, fn, c, reg, stop](Done next) {
            fixtureReadText(reg, [this, fn, c, reg, stop, next](KXResult r, const QString& value) {
                if (!r.isSuccess() || !m_pmu) {
                    KXDebug(100, fn) << "getRegister" << reg << "failed";
                    return stop(tr("Calibration failure"), tr("Failed to read the daylight harvesting registers."));
                }
                c->before.insert(reg, value);
                next();
            });
        };
    // One register write: its status, a failure shown, logged and ending the calibration.
    const auto write = [this, fn, c, status, stop](std::function<QString()> text, unsigned long reg,
                                                   std::function<QString()> value, const char* failure,
                                                   const QString& failureText) -> Step {
        return [this, fn, c, status, stop, text, reg, value, failure, failureText](Done next) {
            const QString shown = text();
            status(shown, 0);
            fixtureWrite(reg, value(), [this, fn, c, status, stop, shown, reg, failure, failureText, next](KXResult r) {
                // Only a gateway's error reply tells that the fixture refused it; else it may have
                // taken it, and it is written back with the others.
                if (r != KXResult::PmuError)
                    c->written.append({reg, c->before.value(reg)});
                if (r.isSuccess())
                    return next();
                status(shown + tr("failed"), kStatusMs);
                KXDebug(100, fn) << failure;
                stop(tr("Calibration failure"), failureText);
            });
        };
    };
    const auto target = [c] { return (c->minimum + c->atLevel) / 2; };
    steps << write([this, target] { return tr("Setting Daylight Active Target to %1").arg(target()); },
                   PMU_AMBIENT_ACTIVE_LEVEL, [target] { return upperHex(target(), 6); },
                   "setRegister PMU_AMBIENT_ACTIVE_LEVEL failed", tr("Failed to set Daylight Active Target."))
          << write([this, target] { return tr("Setting Daylight Inactive Target to %1").arg(target()); },
                   PMU_AMBIENT_INACTIVE_LEVEL, [target] { return upperHex(target(), 6); },
                   "setRegister PMU_AMBIENT_INACTIVE_LEVEL failed", tr("Failed to set Daylight Inactive Target."));

    // The gain from the readings and the fixture's platform; the stop when it has none.
    auto gain = std::make_shared<unsigned long>(0);
    steps << [this, fn, c, gain, status, stop, finish](Done next) {
        const auto gainError = [this, fn, status, stop] {
            status(tr("Unable to calculate daylight gain"), kCalcErrorMs);
            KXDebug(100, fn) << "Error calculating gain";
            stop(tr("Error"), tr("Error calculating gain."));
        };
        if (c->atLevel >= c->full)
            return gainError();
        if (!m_pmu)
            return finish();
        const auto noPlatform = [this, fn, status, stop](const char* format) {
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
        *gain = (c->full - c->minimum) / divisor;
        // The gain register holds 16 bits.
        if (*gain > kGainMax)
            return gainError();
        next();
    };
    steps << write([this, gain] { return tr("Setting Daylight Gain to %1").arg(*gain); }, PMU_AMBIENT_ENVIRONMENT_GAIN,
                   [gain] { return upperHex(*gain, 4); }, "setRegister PMU_AMBIENT_ENVIRONMENT_GAIN failed",
                   tr("Failed to set Daylight Gain."))
          << write([this] { return tr("Setting Daylight Off Hysteresis to %1").arg(kOffHysteresis); },
                   PMU_AMBIENT_OFF_HYSTERESIS, [] { return upperHex(kOffHysteresis, 6); },
                   "setRegister PMU_AMBIENT_OFF_HYSTERESIS failed", tr("Failed to set Daylight Off Hysteresis."))
          << write([this] { return tr("Setting Daylight On Hysteresis to  %1").arg(kOnHysteresis); },
                   PMU_AMBIENT_ON_HYSTERESIS, [] { return upperHex(kOnHysteresis, 6); },
                   "setRegister PMU_AMBIENT_ON_HYSTERESIS failed", tr("Failed to set Daylight On Hysteresis."));
    inTurn(steps, [status, finish] {
        status(tr("Daylight calibration complete"), kStatusMs);
        finish();
    });
}
