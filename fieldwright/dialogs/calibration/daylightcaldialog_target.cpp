// The target page: the fixture's sensor measured dark, at full and at
// minimum output, and the two targets set with a light meter or by eye.

#include <QCheckBox>
#include <QLabel>
#include <QLocale>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QSpinBox>
#include <QTabWidget>

#include <cmath>
#include <functional>
#include <vector>

#include "daylightcaldialog.h"
#include "daylightcaldialog_form.h"
#include "daylightcalregisters.h"
#include "dialogpatterns.h"
#include "globalgateway.h"
#include "kxclock.h"
#include "kxdebug.h"
#include "kxqslider.h"
#include "platformmap.h"
#include "pmu.h"
#include "rvrule.h"

namespace {

// How a step ends.
enum End { Now, Second, Wait, Stop, Failed };

// Both the settle steps and the countdown after a slider release take their text from here, so the
// two waits read alike.
QString waitText(int seconds)
{
    return QObject::tr("Waiting %1 seconds for fixture to settle").arg(seconds);
}

// Rows count from 1, so row 0 matches no label and clears every arrow; row 2 puts the arrow on
// arrows[1] and blanks the others.
void setArrow(const QList<QLabel*>& arrows, int row)
{
    for (int i = 0; i < arrows.size(); ++i) {
        if (i + 1 == row)
            arrows[i]->setPixmap(QPixmap(QStringLiteral(":/Icons/greenarrow.png")));
        else
            arrows[i]->setPixmap(QPixmap());
    }
}

// A road's tab before its Begin: the instruction, Begin, an empty bar and the first hint.
void resetRoad(QLabel* instruction, const QString& text, QPushButton* begin, QProgressBar* bar, QLabel* progress,
               const QString& hint)
{
    // The text "Begin" set below is also state: beginOrContinue() compares it to decide whether a
    // click restarts the road. The step counter is not touched here; it goes back to 0 on that
    // click.
    instruction->setText(text);
    begin->setText(DaylightCalDialog::tr("Begin"));
    begin->setEnabled(true);
    bar->reset();
    setColor(progress, Qt::black);
    progress->setText(hint);
}

// Begin or Continue of a road: true when Begin starts it over from its first step.
bool beginOrContinue(QPushButton* button, QProgressBar* bar, QLabel* progress, int& step)
{
    // The button stays off while steps run, so a second click can't start the timer in the middle
    // of a road. The steps that wait for the user switch it on again.
    button->setEnabled(false);
    // The caption is the only record of whether a road is under way. It must be the same
    // translated string that resetRoad(), meterFail() and nometerFail() set; if they differed, a
    // click would carry on from the old step instead of starting at 0.
    if (button->text() != DaylightCalDialog::tr("Begin"))
        return false;
    bar->reset();
    setColor(progress, Qt::black);
    // This announces step 0, which has not run yet. All along the road the text shown names the
    // work that comes next.
    progress->setText(DaylightCalDialog::tr("Setting temporary override timeout to 180"));
    step = 0;
    return true;
}

}  // namespace

void DaylightCalDialog::target_page_setup()
{
    connect(ui->target_cancel_pushButton, &QPushButton::clicked, this, &DaylightCalDialog::cleanup_page_start);
    connect(ui->target_next_pushButton, &QPushButton::clicked, this, &DaylightCalDialog::target_page_finish);
    connect(ui->target_restart_pushButton, &QPushButton::clicked, this, &DaylightCalDialog::target_page_start);
    // The settings hold the units as 1 for lux, with anything else taken as foot-candles, and the
    // tab as 1 for the second one, with anything else taken as the first.
    QSettings settings;
    if (settings.value(QStringLiteral("daylightCalUnits"), 0).toInt() == 1)
        ui->target_meter_lux_radioButton->setChecked(true);
    else
        ui->target_meter_ftc_radioButton->setChecked(true);
    ui->target_tabWidget->setCurrentIndex(settings.value(QStringLiteral("targetTabIndex"), 0).toInt() == 1 ? 1 : 0);
    KXClock* clock = KXClock::current();
    // The three timers are single shot: each step or countdown tick starts the next one itself, so
    // a road pauses simply by not starting its timer. They come from KXClock, as the rest of the
    // page's timing does.
    m_meterTimer = clock->createTimer(this);
    m_meterTimer->setSingleShot(true);
    connect(m_meterTimer, &KXClockTimer::timeout, this, &DaylightCalDialog::target_meter_update);
    m_noMeterTimer = clock->createTimer(this);
    m_noMeterTimer->setSingleShot(true);
    connect(m_noMeterTimer, &KXClockTimer::timeout, this, &DaylightCalDialog::target_nometer_update);
    m_target_nometer_continueTimer = clock->createTimer(this);
    m_target_nometer_continueTimer->setSingleShot(true);
    connect(m_target_nometer_continueTimer, &KXClockTimer::timeout, this,
            &DaylightCalDialog::m_target_nometer_continueTimer_timeout);
    // The maximums are the index of each road's last step: 28 steps with the meter, 0 to 27, and
    // 32 without, 0 to 31. Adding or removing a step means changing the number here, or the bar no
    // longer ends full.
    ui->target_meter_progressBar->setRange(0, 27);
    ui->target_nometer_progressBar->setRange(0, 31);
}

void DaylightCalDialog::disableSensors_page_finish()
{
    PMU* const pmu = fixture();
    if (!pmu)
        return;
    // A fixture whose network is already joined needs no wait, so the target page opens directly.
    if (joinedTo(pmu->m_networkId)) {
        target_page_start();
        return;
    }
    // The join waits on its worker, the page's buttons held; the target page follows its end.
    ui->disableSensors_disable_pushButton->setEnabled(false);
    ui->disableSensors_next_pushButton->setEnabled(false);
    setColor(ui->disableSensors_progress_label, Qt::black);
    ui->disableSensors_progress_label->setText(tr("Joining Network %1").arg(pmu->m_networkId));
    // The result is not looked at: the target page opens when the join ends, whether it succeeded
    // or not.
    joinThen(pmu->m_networkId, [this](KXResult) { target_page_start(); });
}

void DaylightCalDialog::setMeterInputsEnabled(bool on)
{
    for (QWidget* w : std::initializer_list<QWidget*> {
             ui->target_meter_meterAtMax_label, ui->target_meter_meterAtMax_spinBox, ui->target_meter_meterAtMin_label,
             ui->target_meter_meterAtMin_spinBox, ui->target_meter_activeTargetLevel_label,
             ui->target_meter_activeTargetLevel_spinBox, ui->target_meter_inactiveTargetLevel_label,
             ui->target_meter_inactiveTargetLevel_spinBox, ui->target_meter_dimToOff_label,
             ui->target_meter_dimToOff_checkBox})
        w->setEnabled(on);
}

void DaylightCalDialog::setNometerInputsEnabled(bool on)
{
    for (QWidget* w : std::initializer_list<QWidget*> {
             ui->_target_nometer_activeTargetLevel_label, ui->target_nometer_activeTargetLevel_label,
             ui->_target_nometer_inactiveTargetLevel_label, ui->target_nometer_inactiveTargetLevel_label,
             ui->_target_nometer_dimToOff_label, ui->target_nometer_dimToOff_checkBox})
        w->setEnabled(on);
}

// Puts the visible tab back to its state before Begin. It serves the Restart button, a change of
// tab and the end of the page before, so it has to cope with a road that is half way through.
// Without a fixture or a rule it leaves the page as it was.
void DaylightCalDialog::target_page_start()
{
    PMU* const pmu = fixture();
    if (!pmu)
        return;
    ui->scrollArea->verticalScrollBar()->setValue(0);
    const RVRule* rule = this->rule();
    if (!rule)
        return;
    // A step or countdown tick still queued from an earlier run would otherwise fire into the page
    // just reset.
    m_meterTimer->stop();
    m_noMeterTimer->stop();
    m_target_nometer_continueTimer->stop();
    showPage(ui->target_page, tr("Determine Targets"));
    // Next opens again only in chooseDimToOff(), at the end of a road, so the page can't be left
    // by Next with targets that were not measured in this run.
    ui->target_next_pushButton->setEnabled(false);
    const QString instruction =
        tr("Configuring daylight harvesting targets for %1 (%2)").arg(pmu->m_mapName, serialOf(pmu));
    // Only the tab in view is reset. The other one gets its turn when it is selected, since the
    // tab change calls this method again.
    if (ui->target_tabWidget->currentWidget() == ui->target_meter_tab) {
        target_meter_updatePixmap(0);
        resetRoad(ui->target_meter_instruction_label, instruction, ui->target_meter_beginContinue_pushButton,
                  ui->target_meter_progressBar, ui->target_meter_progress_label,
                  tr("Place the light meter under the fixture and click Begin"));
        setMeterInputsEnabled(false);
        // The ceiling follows the unit, 1000 foot-candles or 10000 lux, the same pair that the
        // unit's radio button sets when it is toggled.
        const int max = ui->target_meter_ftc_radioButton->isChecked() ? 1000 : 10000;
        for (QSpinBox* b : {ui->target_meter_meterAtMax_spinBox, ui->target_meter_meterAtMin_spinBox})
            b->setRange(0, max);
        for (QSpinBox* b : {ui->target_meter_meterAtMax_spinBox, ui->target_meter_meterAtMin_spinBox,
                            ui->target_meter_activeTargetLevel_spinBox, ui->target_meter_inactiveTargetLevel_spinBox})
            b->setValue(0);
        ui->target_meter_dimToOff_checkBox->setChecked(m_dimToOff);
        ui->target_meter_beginContinue_pushButton->setFocus();
        return;
    }
    target_nometer_updatePixmap(0);
    resetRoad(ui->target_nometer_instruction_label, instruction, ui->target_nometer_beginContinue_pushButton,
              ui->target_nometer_progressBar, ui->target_nometer_progress_label,
              tr("Stand under the fixture and click Begin"));
    setNometerInputsEnabled(false);
    ui->target_nometer_dimToOff_checkBox->setChecked(m_dimToOff);
    // Both flags go down before the slider moves, because its valueChanged handler picks the label
    // to write by m_adjustingActive.
    m_adjustingActive = false;
    m_adjustingInactive = false;
    ui->target_nometer_horizontalSlider->setValue(0);
    ui->target_nometer_horizontalSlider->setEnabled(false);
    // These texts must follow setValue(0) above: with no target being adjusted, that call can
    // write "0" into the inactive label, and the rule's own levels have to replace it.
    ui->target_nometer_activeTargetLevel_label->setText(QString::number(rule->m_activeLevel));
    ui->target_nometer_inactiveTargetLevel_label->setText(QString::number(rule->m_inactiveLevel));
    ui->target_nometer_settle_label->clear();
    ui->target_nometer_beginContinue_pushButton->setFocus();
    // The event argument is unused. The call is made for its other effect: with both flags down it
    // removes the marker above the slider and lays out the scale again.
    resizeSliderLabels(nullptr);
}

void DaylightCalDialog::on_target_tabWidget_currentChanged(int)
{
    target_page_start();
}

void DaylightCalDialog::target_meter_updatePixmap(int row)
{
    setArrow({ui->target_meter_icon1_label, ui->target_meter_icon2_label, ui->target_meter_icon3_label,
              ui->target_meter_icon4_label, ui->target_meter_icon5_label},
             row);
}

void DaylightCalDialog::target_nometer_updatePixmap(int row)
{
    setArrow({ui->target_nometer_icon1_label, ui->target_nometer_icon2_label, ui->target_nometer_icon3_label}, row);
}

// Sends one of the two temporary levels, converted from the percentage on screen to the fixture's
// own scale. False means either a failed exchange or one with no result yet; callers tell them
// apart with movedOn() and stepWaits() before they treat it as an error.
bool DaylightCalDialog::writeTemporaryLevel(unsigned long percent, bool active)
{
    PMU* const pmu = fixture();
    if (!pmu)
        return false;
    const std::optional<KXResult> r =
        deviceSet(pmu, active ? PMU_LIGHT_TEMPORARY_ACTIVE_LEVEL : PMU_LIGHT_TEMPORARY_INACTIVE_LEVEL,
                  pmu->hwDimFromSwDim(percent), false);
    return r && *r == KXResult::Success;
}

// The roads call this twice: 180 in the first step, before any level is written, and 0 once the
// measuring is done.
bool DaylightCalDialog::overrideTimeout(unsigned long seconds)
{
    PMU* const pmu = fixture();
    if (!pmu)
        return false;
    const std::optional<KXResult> r = deviceSet(pmu, PMU_TEMPORARY_OVERRIDE_TIMEOUT, seconds, true);
    return r && *r == KXResult::Success;
}

// `value` is written only on success, so a failed reading leaves the earlier one in place. `name`
// serves the debug log alone.
bool DaylightCalDialog::readSensor(quint64& value, const char* name)
{
    PMU* const pmu = fixture();
    if (!pmu)
        return false;
    unsigned long v = 0;
    const std::optional<KXResult> r = deviceGet(pmu, PMU_AMBIENT_SENSOR_VALUE, v);
    if (!r || *r != KXResult::Success)
        return false;
    value = v;
    KXDebug(500, Q_FUNC_INFO) << name << value;
    return true;
}

// Returns an error text, empty on success, which minimumSteps() puts straight into its Outcome.
// m_ambientDivisor changes only on success.
QString DaylightCalDialog::readDivisor()
{
    PMU* const pmu = fixture();
    if (!pmu)
        return tr("Error fetching ambient divisor");
    unsigned long divisor = 0;
    const std::optional<KXResult> r = deviceGet(pmu, PMU_AMBIENT_DIVISOR, divisor);
    if (!r)
        return tr("Error fetching ambient divisor");  // the chain moved on: nobody reads it
    // A fixture that answers with an error is not the end: the divisor is then looked up in the
    // platform table by product code. An exchange without a result has already returned above, so
    // it does not set off this fallback.
    if (*r != KXResult::Success) {
        KXDebug(1, Q_FUNC_INFO) << "Error fetching ambient divisor; resorting to platforms file";
        platform plat;
        if (!platformmap_get_platform(plat, static_cast<unsigned int>(pmu->m_EEprodCode)))
            return tr("Can't find platform");
        if (plat.getAmbientDivisor(divisor) != KXResult::Success)
            return tr("Platform doesn't support daylight harvesting (no ambient divisor)");
    }
    m_ambientDivisor = divisor;
    KXDebug(500, Q_FUNC_INFO) << "m_ambientDivisor" << m_ambientDivisor;
    return QString();
}

// Derives gain and hysteresis from the three sensor readings, which must all be taken first, along
// with the divisor. With 200 dark, 260 at minimum, 3260 at full and a divisor of 10, d is 3000,
// the gain 300, the on hysteresis 60 and the off hysteresis 60 + 4 * 300 = 1260. An empty return
// means success.
QString DaylightCalDialog::gainAndHysteresis(bool noMeterFloor)
{
    // A reading at minimum above the one at maximum is not brighter by 255 either
    // (the unsigned difference would wrap to a huge gain).
    const quint64 d = m_ambientAt100 >= m_ambientAt1 ? m_ambientAt100 - m_ambientAt1 : 0;
    if (d <= 254)
        return tr("The light level with the fixture at maximum [%1] must be brighter than with the fixture at "
                  "minimum [%2] by at least 255")
            .arg(m_ambientAt100)
            .arg(m_ambientAt1);
    // Integer division drops the remainder, and a divisor of 0 gives a gain of 0 rather than a
    // division by zero.
    m_gain = m_ambientDivisor ? d / m_ambientDivisor : 0;
    // Checked before the subtraction below, which is unsigned and would wrap if the minimum
    // reading were under the dark one.
    if (m_ambientAt1 <= m_ambientAt0)
        return tr("The light level with the fixture at minimum was not brighter than the ambient light level "
                  "[%1 <= %2]")
            .arg(m_ambientAt1)
            .arg(m_ambientAt0);
    m_onHysteresis = m_ambientAt1 - m_ambientAt0;
    // Only the road without a meter asks for this floor. The 60 of the example becomes 100 there,
    // and the off hysteresis, computed afterwards, rises with it to 1300.
    if (noMeterFloor && m_onHysteresis <= 100)
        m_onHysteresis = 100;
    m_offHysteresis = m_onHysteresis + 4 * m_gain;
    return QString();
}

// The meter value at which the line through the two measured points reaches a sensor value of 0.
// With meter readings 20 and 120 and sensor readings 300 and 3300 it is 20 - 100 * 300 / 3000 =
// 10. The divisor is at least 255, since gainAndHysteresis() has passed before this is called.
qint64 DaylightCalDialog::lowestMeterValue() const
{
    const double m1 = meterAt1;
    const double m100 = meterAt100;
    const double s1 = double(m_ambientAt1);
    const double s100 = double(m_ambientAt100);
    return qint64(std::trunc(m1 - (m100 - m1) * s1 / (s100 - s1)));
}

// Maps a meter target to a sensor value on the line through the two measured points. With meter
// readings 20 and 120 and sensor readings 300 and 3300, a target of 70 gives q = 0.5 and 1800. The
// meter readings must differ, which the road checks before asking for a target.
bool DaylightCalDialog::meterToSensor(int target, quint64& out, double& raw) const
{
    const double q = double(qint64(target) - meterAt1) / double(qint64(meterAt100) - meterAt1);
    // Targets outside the two readings are extrapolated, so q may be below 0 or above 1. `raw` is
    // set on failure too, because the callers print it in their error text.
    raw = double(m_ambientAt1) + (double(m_ambientAt100) - double(m_ambientAt1)) * q;
    if (!(raw > 0))
        return false;
    out = quint64(std::trunc(raw));
    return true;
}

void DaylightCalDialog::meterFail(const QString& text)
{
    setColor(ui->target_meter_progress_label, Qt::red);
    ui->target_meter_progress_label->setText(text);
    setMeterInputsEnabled(false);
    // The caption goes back to "Begin" so that the next click runs the road again from step 0
    // instead of repeating the failed step.
    ui->target_meter_beginContinue_pushButton->setText(tr("Begin"));
    ui->target_meter_beginContinue_pushButton->setEnabled(true);
}

void DaylightCalDialog::nometerFail(const QString& text)
{
    setColor(ui->target_nometer_progress_label, Qt::red);
    ui->target_nometer_progress_label->setText(text);
    setNometerInputsEnabled(false);
    ui->target_nometer_beginContinue_pushButton->setText(tr("Begin"));
    ui->target_nometer_beginContinue_pushButton->setEnabled(true);
}

void DaylightCalDialog::on_target_meter_beginContinue_pushButton_clicked()
{
    if (beginOrContinue(ui->target_meter_beginContinue_pushButton, ui->target_meter_progressBar,
                        ui->target_meter_progress_label, m_meterStep)) {
        // Only a fresh start clears the entries. On Continue they must survive, since the step
        // about to run reads the box the user has just filled.
        for (QSpinBox* s : {ui->target_meter_meterAtMax_spinBox, ui->target_meter_meterAtMin_spinBox,
                            ui->target_meter_activeTargetLevel_spinBox, ui->target_meter_inactiveTargetLevel_spinBox})
            s->setValue(0);
        ui->target_meter_dimToOff_checkBox->setChecked(m_dimToOff);
    }
    // A zero timer runs the step from the event loop, after this click has been handled, just as
    // the steps that follow one another do.
    m_meterTimer->start(0);
}

void DaylightCalDialog::on_target_nometer_beginContinue_pushButton_clicked()
{
    // The returned flag is not needed here: there are no typed entries to clear on a fresh start.
    beginOrContinue(ui->target_nometer_beginContinue_pushButton, ui->target_nometer_progressBar,
                    ui->target_nometer_progress_label, m_noMeterStep);
    m_noMeterTimer->start(0);
}

namespace {

// What a step did: the progress text after it, the error that ends the road,
// and how the road goes on.
struct Outcome
{
    // Shown after the step has run, so it names what the next step is about to do.
    QString text;
    // This text alone decides about failure: runStep() ends the road whenever it is not empty,
    // whatever `end` says. Steps can therefore return a normal text together with an error that
    // may be empty.
    QString error;
    End end = Now;
};

// A road is a table of steps, run one a time by the road's timer.
using Step = std::function<Outcome()>;
using Road = std::vector<Step>;

// A step with no work of its own. It puts up a text and gives the window a turn to show it before
// the next step starts its exchange, or fills one second of a wait.
Step say(const QString& text, End end = Now)
{
    return [=] { return Outcome{text, {}, end}; };
}

// A step that fails with `error` when `act` does not succeed.
Step attempt(std::function<bool()> act, const QString& error, const QString& text, End end = Now)
{
    // The closure copies its texts and the action, as the strings passed in are temporaries that
    // are gone when the step runs.
    return [=] { return act() ? Outcome{text, {}, end} : Outcome{text, error, Failed}; };
}

// The fixture put to one level, active and inactive, and left four seconds to settle.
void settle(Road& road, const std::function<bool(unsigned long, bool)>& level, int percent)
{
    // Adds five steps. The two writes come first; the second one shows "4" and waits a second, and
    // the loop adds 3, 2 and 1 with a second each, four seconds in all before the next step reads
    // the sensor.
    road.push_back(attempt([=] { return level(percent, true); },
                           QObject::tr("Error setting temporary active level to %1").arg(percent),
                           QObject::tr("Setting temporary inactive level to %1").arg(percent)));
    road.push_back(attempt([=] { return level(percent, false); },
                           QObject::tr("Error setting temporary inactive level to %1").arg(percent), waitText(4),
                           Second));
    for (int seconds = 3; seconds >= 1; --seconds)
        road.push_back(say(waitText(seconds), Second));
}

using Level = std::function<bool(unsigned long, bool)>;

// The last step of a road: Next and the Dim To Off choice open.
Outcome chooseDimToOff(DaylightCalDialog& d, QPushButton* next, QWidget* caption, QCheckBox* box,
                       const std::function<void()>& arrow)
{
    // Reached only when all the readings have passed their checks, so an open Next button means
    // that the road's results are complete. Begin or Continue stays disabled from the last click.
    next->setEnabled(true);
    caption->setEnabled(true);
    box->setEnabled(true);
    box->setFocus();
    arrow();
    d.repaint();
    // With Stop no timer is started and the step counter stays on this last step.
    return Outcome{DaylightCalDialog::tr("Choose Dim To Off setting then click Next"), {}, Stop};
}

// Steps 0 to 13, the same on both roads: dark, then full output, each settled.
void darkAndFullSteps(Road& road, DaylightCalDialog& d, const Level& level,
                      const std::function<bool(quint64&)>& sensorAt0, const std::function<bool()>& overrideFor180)
{
    // The order counts: the override timeout is set before the first temporary level, and each
    // sensor reading comes after its settle. The reading at full output is left to step 14, as the
    // two roads go on from it differently.
    road.push_back(attempt(
        overrideFor180,
        QObject::tr("Error setting temporary override timeout to 180"),
        QObject::tr("Setting temporary active level to 0")));
    settle(road, level, 0);
    road.push_back(say(QObject::tr("Fetching ambient light level at 0")));
    road.push_back(attempt([&d, sensorAt0] { return sensorAt0(d.m_ambientAt0); },
                           QObject::tr("Error fetching ambient light level at 0"),
                           QObject::tr("Setting temporary active level to 100")));
    settle(road, level, 100);
    road.push_back(say(QObject::tr("Fetching ambient light level at 100")));
}

// Seven steps of both roads: the fixture at minimum, settled, and the ambient divisor.
void minimumSteps(Road& road, const Level& level, const std::function<QString()>& divisor)
{
    settle(road, level, 1);
    road.push_back(say(QObject::tr("Fetching ambient divisor")));
    // The divisor's error text goes in as the step's error, so an empty string lets the road
    // continue.
    road.push_back([divisor] { return Outcome{QObject::tr("Fetching ambient light level at 1"), divisor(), Now}; });
}

// Runs the road's current step: a failure ends the road, else the progress
// text shows and the next step follows now, in a second, on Continue (Wait)
// or never (Stop).
void runStep(const Road& road, int& step, QLabel* progress, KXClockTimer* timer,
             const std::function<void(const QString&)>& fail, const std::function<bool()>& movedOn)
{
    // An index outside the table does nothing, so a late timer can't run past the end.
    if (step < 0 || step >= int(road.size()))
        return;
    // While an exchange is pending, a step returns as if it had failed, so the movedOn() test must
    // come before the error is looked at; otherwise each wait for the fixture would show as a red
    // error.
    const Outcome o = road[step]();
    // Its exchange was let go with the page: the road goes no further.
    if (movedOn())
        return;
    if (!o.error.isEmpty()) {
        fail(o.error);
        return;
    }
    setColor(progress, Qt::black);
    progress->setText(o.text);
    if (o.end == Stop)
        return;
    // The counter also advances on Wait, where no timer starts: the step after the pause is then
    // ready for the click on Continue.
    ++step;
    if (o.end == Now)
        timer->start(0);
    else if (o.end == Second)
        timer->start(1000);
}

}  // namespace

void DaylightCalDialog::target_meter_update()
{
    // Its exchanges on workers; it runs again at each one's end (deviceStep).
    if (!m_inStep) {
        // A step's body may run more than once, as it starts again when an exchange ends. Work
        // that must happen once, such as opening an input, therefore stands after the exchange in
        // its step.
        deviceStep([this] { target_meter_update(); });
        return;
    }
    ui->target_meter_progressBar->setValue(m_meterStep);
    QPushButton* button = ui->target_meter_beginContinue_pushButton;
    const auto enableInput = [this](QLabel* caption, QSpinBox* box, int arrow) {
        caption->setEnabled(true);
        box->setEnabled(true);
        box->setFocus();
        box->selectAll();
        target_meter_updatePixmap(arrow);
    };
    const auto waitFor = [button](const QString& text) {
        button->setEnabled(true);
        return Outcome{text, {}, Wait};
    };
    const Level level = [this](unsigned long l, bool a) { return writeTemporaryLevel(l, a); };
    // The whole table is built anew on each call and only one step of it is run. The closures may
    // refer to this call's locals and to the dialog because the table does not outlive the call.
    Road road;
    darkAndFullSteps(road, *this, level, [this](quint64& v) { return readSensor(v, "m_ambientAt0"); },
                     [this] { return overrideTimeout(180); });
    // 14: the sensor at full output, then the meter reading at maximum.
    road.push_back([=, this] {
        if (!readSensor(m_ambientAt100, "m_ambientAt100"))
            return Outcome{{}, tr("Error fetching ambient light level at 100"), Failed};
        // Stops the road early when the fixture makes no difference at the sensor, before the user
        // is asked for a meter reading.
        if (m_ambientAt100 <= m_ambientAt0)
            return Outcome{{},
                           tr("The light level with the fixture at maximum was not brighter than the ambient light "
                              "level [%1 <= %2]")
                               .arg(m_ambientAt100)
                               .arg(m_ambientAt0),
                           Failed};
        // From here on a click carries on from the current step, because beginOrContinue() no
        // longer finds "Begin" on the button.
        button->setText(tr("Continue"));
        button->setEnabled(true);
        enableInput(ui->target_meter_meterAtMax_label, ui->target_meter_meterAtMax_spinBox, 1);
        return Outcome{tr("Enter light meter reading then click Continue"), {}, Wait};
    });
    road.push_back([this] {
        target_meter_updatePixmap(0);
        ui->target_meter_meterAtMax_label->setEnabled(false);
        ui->target_meter_meterAtMax_spinBox->setEnabled(false);
        // The reading is taken only now, on the step after the pause, when the user has confirmed
        // it with Continue.
        meterAt100 = ui->target_meter_meterAtMax_spinBox->value();
        return Outcome{tr("Setting temporary active level to 1"), {}};
    });
    minimumSteps(road, level, [this] { return readDivisor(); });
    // 23: the sensor at minimum, then the meter reading at minimum.
    road.push_back([=, this] {
        // gainAndHysteresis() runs only after a successful reading. Its checks come before the
        // second meter entry, so a spread that is too small ends the road without asking for one.
        QString error = readSensor(m_ambientAt1, "m_ambientAt1") ? gainAndHysteresis(false)
                                                                 : tr("Error fetching ambient light level at 1");
        if (!error.isEmpty())
            return Outcome{{}, error, Failed};
        button->setEnabled(true);
        enableInput(ui->target_meter_meterAtMin_label, ui->target_meter_meterAtMin_spinBox, 2);
        return Outcome{tr("Enter light meter reading then click Continue"), {}, Wait};
    });
    road.push_back([this] {
        ui->target_meter_meterAtMin_label->setEnabled(false);
        ui->target_meter_meterAtMin_spinBox->setEnabled(false);
        meterAt1 = ui->target_meter_meterAtMin_spinBox->value();
        QString error;
        // This check gives meterToSensor() a divisor above zero, so no target may be computed
        // before it.
        if (meterAt100 <= meterAt1)
            error = tr("The light meter reading was not larger with the fixture at maximum than minimum [%1 <= %2]")
                        .arg(meterAt100)
                        .arg(meterAt1);
        target_meter_updatePixmap(0);
        return Outcome{tr("Setting temporary override timeout to 0"), error};
    });
    road.push_back([=, this] {
        if (!overrideTimeout(0))
            return Outcome{{}, tr("Error setting temporary override timeout to 0"), Failed};
        // One above the value where the sensor would read 0. With meter readings 20 and 120 and
        // sensor readings 300 and 3300 the lowest entry is 11, which maps to a sensor value of 30.
        ui->target_meter_activeTargetLevel_spinBox->setMinimum(int(lowestMeterValue() + 1));
        enableInput(ui->target_meter_activeTargetLevel_label, ui->target_meter_activeTargetLevel_spinBox, 3);
        return waitFor(tr("Enter target active value then click Continue"));
    });
    road.push_back([=, this] {
        ui->target_meter_activeTargetLevel_label->setEnabled(false);
        ui->target_meter_activeTargetLevel_spinBox->setEnabled(false);
        m_activeTargetLevel = ui->target_meter_activeTargetLevel_spinBox->value();
        double raw = 0;
        if (!meterToSensor(m_activeTargetLevel, m_ambientActiveLevel, raw))
            return Outcome{{},
                           tr("Ambient active level [%1] is not a positive number").arg(QString::number(raw, 'f', 0)),
                           Failed};
        // The inactive target can't exceed the active one. The range is never empty, as the active
        // entry was held to the same minimum that is set in the next line.
        ui->target_meter_inactiveTargetLevel_spinBox->setMaximum(m_activeTargetLevel);
        ui->target_meter_inactiveTargetLevel_spinBox->setMinimum(int(lowestMeterValue() + 1));
        enableInput(ui->target_meter_inactiveTargetLevel_label, ui->target_meter_inactiveTargetLevel_spinBox, 4);
        return waitFor(tr("Enter target inactive value then click Continue"));
    });
    road.push_back([this] {
        ui->target_meter_inactiveTargetLevel_label->setEnabled(false);
        ui->target_meter_inactiveTargetLevel_spinBox->setEnabled(false);
        m_inactiveTargetLevel = ui->target_meter_inactiveTargetLevel_spinBox->value();
        double raw = 0;
        if (!meterToSensor(m_inactiveTargetLevel, m_ambientInactiveLevel, raw))
            return Outcome{{},
                           tr("Ambient inactive level [%1] is not a positive number").arg(QString::number(raw, 'f', 0)),
                           Failed};
        return chooseDimToOff(*this, ui->target_next_pushButton, ui->target_meter_dimToOff_label,
                              ui->target_meter_dimToOff_checkBox, [this] { target_meter_updatePixmap(5); });
    });
    // The chain number is taken before the step runs. If the page has let go of the exchange by
    // the time the step returns, movedOn() notices the difference and the outcome is dropped.
    runStep(road, m_meterStep, ui->target_meter_progress_label, m_meterTimer,
            [this](const QString& error) { meterFail(error); },
            [this, chain = chain()] { return movedOn(chain) || stepWaits(); });
}

void DaylightCalDialog::target_nometer_update()
{
    if (!m_inStep) {
        deviceStep([this] { target_nometer_update(); });
        return;
    }
    ui->target_nometer_progressBar->setValue(m_noMeterStep);
    QPushButton* button = ui->target_nometer_beginContinue_pushButton;
    KXQSlider* slider = ui->target_nometer_horizontalSlider;
    const RVRule* rule = this->rule();
    if (!rule)
        return;
    // The starting points for the slider come from the rule and are read again on each call, as
    // the table is.
    const int active = int(rule->m_activeLevel);
    const int inactive = int(rule->m_inactiveLevel);
    const Level level = [this](unsigned long l, bool a) { return writeTemporaryLevel(l, a); };
    Road road;
    darkAndFullSteps(road, *this, level, [this](quint64& v) { return readSensor(v, "m_ambientAt0"); },
                     [this] { return overrideTimeout(180); });
    // There is no comparison with the dark reading here. gainAndHysteresis() covers it later: full
    // must exceed minimum by 255, and minimum must exceed dark.
    road.push_back(attempt([this] { return readSensor(m_ambientAt100, "m_ambientAt100"); },
                           tr("Error fetching ambient light level at 100"),
                           tr("Setting temporary active level to %1").arg(active)));
    // 15 to 18 for the active target, 19 to 22 for the inactive one: the
    // fixture at the rule's level, the slider moved to the target, the sensor read.
    for (const bool first : {true, false}) {
        const int l = first ? active : inactive;
        road.push_back(attempt([=, this] { return writeTemporaryLevel(l, true); },
                               tr("Error setting temporary active level to %1").arg(l),
                               tr("Setting temporary inactive level to %1").arg(l)));
        road.push_back([=, this] {
            // The write stands before the changes to the widgets, so nothing is opened to the user
            // until the fixture has accepted the level.
            if (!writeTemporaryLevel(l, false))
                return Outcome{{}, tr("Error setting temporary inactive level to %1").arg(l), Failed};
            button->setText(tr("Continue"));
            button->setEnabled(true);
            target_nometer_updatePixmap(first ? 1 : 2);
            (first ? ui->_target_nometer_activeTargetLevel_label : ui->_target_nometer_inactiveTargetLevel_label)
                ->setEnabled(true);
            (first ? ui->target_nometer_activeTargetLevel_label : ui->target_nometer_inactiveTargetLevel_label)
                ->setEnabled(true);
            if (first)
                m_adjustingActive = true;
            // This can fire valueChanged, which writes to the active label only while
            // m_adjustingActive is up. That flag is therefore raised before this line; for the
            // inactive target it is already down, so the number lands in the right label.
            slider->setValue(l);
            slider->setEnabled(true);
            if (!first)
                m_adjustingInactive = true;
            resizeSliderLabels(nullptr);
            // The level the fixture now has. A release at the same position writes nothing, and a
            // failed write returns the slider to it.
            m_lastSliderLevel = slider->value();
            return Outcome{first ? tr("Position slider to active target level then click Continue")
                                 : tr("Position slider to inactive target level then click Continue"),
                           {}, Wait};
        });
        // Taking over the slider ends the adjustment: the flag goes down first, so that the layout
        // call removes the marker. The target stored here is a percentage of output, whereas on
        // the road with a meter the same members hold meter readings.
        road.push_back([=, this] {
            (first ? m_adjustingActive : m_adjustingInactive) = false;
            resizeSliderLabels(nullptr);
            slider->setEnabled(false);
            target_nometer_updatePixmap(0);
            (first ? ui->_target_nometer_activeTargetLevel_label : ui->_target_nometer_inactiveTargetLevel_label)
                ->setEnabled(false);
            (first ? ui->target_nometer_activeTargetLevel_label : ui->target_nometer_inactiveTargetLevel_label)
                ->setEnabled(false);
            (first ? m_activeTargetLevel : m_inactiveTargetLevel) = slider->value();
            return Outcome{tr("Fetching ambient light level at %1").arg(slider->value()), {}};
        });
        // Only the active target is read inside the loop; the inactive reading has a step of its
        // own below, as it is also compared with the active one. The error text can name the
        // chosen level because the table is rebuilt after the slider's value was stored.
        if (first)
            road.push_back(attempt([this] { return readSensor(m_ambientActiveLevel, "m_ambientActiveLevel"); },
                                   tr("Error fetching ambient light level at %1").arg(m_activeTargetLevel),
                                   tr("Setting temporary active level to %1").arg(inactive)));
    }
    road.push_back([this] {
        QString error;
        if (!readSensor(m_ambientInactiveLevel, "m_ambientInactiveLevel"))
            error = tr("Error fetching ambient light level at %1").arg(m_inactiveTargetLevel);
        else if (m_ambientInactiveLevel > m_ambientActiveLevel)
            error = tr("The light level at the ambient inactive target is greater than the light level at the "
                       "ambient active target [%1 > %2]")
                        .arg(m_ambientInactiveLevel)
                        .arg(m_ambientActiveLevel);
        return Outcome{tr("Setting temporary active level to 1"), error};
    });
    minimumSteps(road, level, [this] { return readDivisor(); });
    road.push_back([this] {
        // True asks for the floor of 100 on the on hysteresis, which the road with a meter goes
        // without.
        QString error = readSensor(m_ambientAt1, "m_ambientAt1") ? gainAndHysteresis(true)
                                                                 : tr("Error fetching ambient light level at 1");
        return Outcome{tr("Setting temporary override timeout to 0"), error};
    });
    road.push_back([this] {
        if (!overrideTimeout(0))
            return Outcome{{}, tr("Error setting temporary override timeout to 0"), Failed};
        return chooseDimToOff(*this, ui->target_next_pushButton, ui->_target_nometer_dimToOff_label,
                              ui->target_nometer_dimToOff_checkBox, [this] { target_nometer_updatePixmap(3); });
    });
    runStep(road, m_noMeterStep, ui->target_nometer_progress_label, m_noMeterTimer,
            [this](const QString& error) { nometerFail(error); },
            [this, chain = chain()] { return movedOn(chain) || stepWaits(); });
}

// Runs for both directions, as `checked` tells which unit was chosen. The factor is a plain 10:
// 5000 lux becomes 500, and 500 becomes 5000 again. Integer division drops the last digit, so 437
// comes back as 430. The two target boxes are not converted.
void DaylightCalDialog::on_target_meter_ftc_radioButton_toggled(bool checked)
{
    for (QSpinBox* b : {ui->target_meter_meterAtMax_spinBox, ui->target_meter_meterAtMin_spinBox}) {
        // The value is taken before the new maximum, which would clip it.
        const int v = b->value();
        b->setMaximum(checked ? 1000 : 10000);
        b->setValue(checked ? v / 10 : v * 10);
    }
}

void DaylightCalDialog::on_target_nometer_horizontalSlider_valueChanged(int value)
{
    (m_adjustingActive ? ui->target_nometer_activeTargetLevel_label : ui->target_nometer_inactiveTargetLevel_label)
        ->setText(QString::number(value));
}

// Sends the fixture to the slider's position when the user lets go, not at each movement, so
// dragging doesn't flood it with writes.
void DaylightCalDialog::on_target_nometer_horizontalSlider_sliderReleased()
{
    if (!m_inStep) {
        deviceStep([this] { on_target_nometer_horizontalSlider_sliderReleased(); });
        return;
    }
    KXQSlider* slider = ui->target_nometer_horizontalSlider;
    const int v = slider->value();
    if (v == m_lastSliderLevel)
        return;
    // Continue is held until the fixture has settled at the new level; otherwise the next step
    // could read the sensor while the light is still changing.
    ui->target_nometer_beginContinue_pushButton->setEnabled(false);
    const int chain = m_chain;
    // The inactive level is sent only after the active one has succeeded, so a pending or failed
    // first write does not start the second.
    const bool written = writeTemporaryLevel(v, true) && writeTemporaryLevel(v, false);
    // A pending write makes `written` false as well, so this return has to come before the error
    // branch, which would move the slider back.
    if (movedOn(chain) || stepWaits())
        return;
    if (written) {
        m_lastSliderLevel = v;
        ui->target_nometer_settle_label->clear();
        // The first tick comes at once and shows 4; then 3, 2 and 1 follow a second apart, and the
        // fifth tick opens Continue after about four seconds.
        m_settleCountdown = 4;
        m_target_nometer_continueTimer->start(0);
        return;
    }
    slider->setValue(m_lastSliderLevel);
    ui->target_nometer_settle_label->setText(QStringLiteral("ERROR setting fixture level"));
}

void DaylightCalDialog::m_target_nometer_continueTimer_timeout()
{
    // Zero is tested before the text is set, so "0 seconds" never appears. A new release sets the
    // count back to 4 and restarts the single timer, which extends the wait.
    if (m_settleCountdown == 0) {
        ui->target_nometer_settle_label->clear();
        ui->target_nometer_beginContinue_pushButton->setEnabled(true);
        m_target_nometer_continueTimer->stop();
        return;
    }
    ui->target_nometer_settle_label->setText(waitText(m_settleCountdown));
    --m_settleCountdown;
    m_target_nometer_continueTimer->start(1000);
}

// Lines up the marker and the labels 0, 50 and 100 with the slider by giving the empty spacer
// labels fixed widths. It must run again whenever the window's size or one of the adjusting flags
// changes, since both enter into the sums.
void DaylightCalDialog::resizeSliderLabels(QResizeEvent*)
{
    if (!ui)
        return;
    QString language;
    QSettings settings;
    if (settings.contains(QStringLiteral("language"))) {
        const int index = settings.value(QStringLiteral("language")).toInt();
        static const char* const names[] = {"en_US", "fr_FR", "de_DE", "es_ES"};
        // An index outside the list leaves the language empty, which selects the pictures without
        // a suffix.
        if (index >= 0 && index < 4)
            language = QString::fromLatin1(names[index]);
        else
            KXDebug(1, Q_FUNC_INFO) << "Unknown locale ignored:" << index;
    } else {
        // Only the exact names below match, so a system set to fr_CA, for example, gets the
        // pictures without a suffix.
        language = QLocale::system().name();
    }
    QString suffix;
    if (language == QLatin1String("fr_FR"))
        suffix = QStringLiteral("_fr");
    else if (language == QLatin1String("de_DE"))
        suffix = QStringLiteral("_de");
    else if (language == QLatin1String("es_ES"))
        suffix = QStringLiteral("_es");
    QLabel* marker = ui->target_nometer_slider_top_icon_label;
    QPixmap picture;
    if (m_adjustingActive)
        picture = QPixmap(QStringLiteral(":/Icons/active_level%1.png").arg(suffix));
    else if (m_adjustingInactive)
        picture = QPixmap(QStringLiteral(":/Icons/inactive_level%1.png").arg(suffix));
    if (picture.isNull())
        marker->clear();
    else
        marker->setPixmap(picture);
    // Without a picture the marker counts as width 0, and the end labels alone decide the margins.
    const int m = picture.isNull() ? 0 : picture.width();
    const int w0 = ui->target_nometer_0_label->width();
    const int w50 = ui->target_nometer_50_label->width();
    const int w100 = ui->target_nometer_100_label->width();
    const int ws = ui->target_nometer_horizontalSlider->width();
    // Half the widest of marker and end labels is the room needed beyond each end of the scale.
    // With a marker of 80, end labels of 10 and 24 and a slider of 318, h and e are 40 and k is
    // 31. If everything is narrower than 18, k is 0 and e stays at 9.
    const double h = std::max({m, w100, w0, 0}) / 2.0;
    const double e = std::max(h, 9.0);
    const int k = h < 9.0 ? 0 : int(std::trunc(h - 9.0));
    const auto fix = [](QLabel* l, int w) {
        // Subtractions can give a negative width in a narrow window; it is held at 0. Equal
        // minimum and maximum then fix the label's size.
        w = std::max(0, w);
        l->setMinimumWidth(w);
        l->setMaximumWidth(w);
    };
    fix(ui->target_nometer_slider_middle_left_label, k);
    fix(ui->target_nometer_slider_middle_right_label, k);
    // Centres the "0" label under the start of the scale, e from the left edge: with e at 40 and a
    // label 10 wide the spacer is 35.
    const int bottomLeft = int(std::trunc(e - w0 / 2.0));
    fix(ui->target_nometer_slider_bottom_left_label, bottomLeft);
    fix(ui->target_nometer_slider_bottom_right_label, int(std::trunc(e - w100 / 2.0)));
    // The spacer between "0" and "50" is what remains up to the slider's middle. In the example
    // that is (159 + 31) - (8 + 10 + 35) = 137 for a "50" label 16 wide, which puts its centre at
    // 190.
    fix(ui->target_nometer_slider_bottom_midleft_label,
        int(std::trunc((ws / 2.0 + k) - (w50 / 2.0 + w0 + bottomLeft))));
    if (m_adjustingActive || m_adjustingInactive) {
        const RVRule* rule = this->rule();
        const int l = !rule ? 0 : int(m_adjustingActive ? rule->m_activeLevel : rule->m_inactiveLevel);
        // The scale runs over the slider's width less 9 at each end. For level 50 in the example
        // the spacer is 50 * 300 / 100 + 40 - 40 = 150, so the marker's centre is at 190, above
        // the "50". It marks the rule's level and does not follow the slider.
        fix(ui->target_nometer_slider_top_left_label, int(std::trunc(l * (ws - 18) / 100.0 + (k + 9) - m / 2.0)));
    }
}

void DaylightCalDialog::target_page_finish()
{
    // Exactly 1000000 is moved down by one; its neighbours pass unchanged. This comes before the
    // Dim To Off choice, which may replace the value altogether.
    if (m_offHysteresis == 1000000)
        m_offHysteresis = 999999;
    // Each tab has its own check box, so the choice is read from the tab whose road was run.
    m_dimToOff = ui->target_tabWidget->currentWidget() == ui->target_meter_tab
                     ? ui->target_meter_dimToOff_checkBox->isChecked()
                     : ui->target_nometer_dimToOff_checkBox->isChecked();
    // Without Dim To Off the computed off hysteresis is overwritten with 0xFFFFFF and not kept
    // anywhere; another run of a road computes it afresh. This has to happen before the review
    // page starts.
    if (!m_dimToOff)
        m_offHysteresis = 0xFFFFFF;
    review_page_start();
}
