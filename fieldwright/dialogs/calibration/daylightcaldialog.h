#pragma once
// "Manual Daylight Harvesting Calibration": one fixture at a time, with or
// without a light meter. The fixture's state is read and its daylight
// harvesting and ramps switched off, the fixtures around it are darkened
// for an hour, the targets are measured, reviewed and written, and the
// cleanup puts back every fixture it changed. Every device conversation up to
// the cleanup is a chain of timer steps on the GUI thread through the shared
// USB adapter, each exchange and join on a worker whose end continues the chain;
// the cleanup's runs on a worker of its own (DaylightCalCleanup). The records are
// held by uuid: one deleted meanwhile ends the calibration in its cleanup.

#include <QDialog>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

#include "heldrecord.h"
#include "kxdebug.h"

class AdapterMark;
class DaylightCalCleanup;
class EmberGateway;
class FixtureUnitCopy;
class Gateway;
class KXClockTimer;
class KXResult;
class PMU;
class PressWork;
class QResizeEvent;
class RVModel;
class RVRule;
class RVZone;
struct Ui_DaylightCalDialog;

// A fixture whose sensors the dialog disables, with what to put back.
struct DisableLearnt;

struct pmuInfo
{
    HeldRecord<PMU> pmu;
    // Its identity taken with it: the cleanup puts back what it changed whether or not the
    // record is still on the map.
    std::shared_ptr<FixtureUnitCopy> unit;
    QString serial;
    QString name;
    QString networkId;
    QString oldMode;
    QString oldRampUp;
    QString oldRampDown;
};

class DaylightCalDialog : public QDialog
{
    Q_OBJECT

public:
    DaylightCalDialog(RVModel* model, const QList<QUuid>& uuids, QWidget* parent = nullptr);
    ~DaylightCalDialog() override;

    // Places the marker above the target slider and the scale under it.
    virtual void resizeSliderLabels(QResizeEvent* event);

    Ui_DaylightCalDialog* ui = nullptr;

signals:
    void sigMapChanged();

public slots:
    void reject() override;

    void choose_page_start();
    void choose_page_finish();
    void choose_page_itemCalibrated(PMU* pmu);
    void on_choose_light_tableWidget_itemSelectionChanged();

    void intro_page_start();
    void intro_page_update();
    void intro_page_finish();

    void disableSensors_page_start();
    void disableSensors_page_update();
    void disableSensors_page_finish();
    void on_disableSensors_disable_pushButton_clicked();
    void on_disableSensors_retry_pushButton_clicked();

    void target_page_start();
    void target_page_finish();
    void on_target_tabWidget_currentChanged(int index);
    void on_target_meter_beginContinue_pushButton_clicked();
    void target_meter_update();
    void on_target_meter_ftc_radioButton_toggled(bool checked);
    void on_target_nometer_beginContinue_pushButton_clicked();
    void target_nometer_update();
    void on_target_nometer_horizontalSlider_valueChanged(int value);
    void on_target_nometer_horizontalSlider_sliderReleased();
    void m_target_nometer_continueTimer_timeout();

    void review_page_start();
    void review_page_finish();

    void edit_page_start();
    void edit_page_evaluate();
    void edit_page_finish();

    void apply_page_start();
    void apply_page_update();
    void apply_page_checkZone();
    void apply_page_finish();
    void apply_page_more();

    void cleanup_page_start();
    void cleanup_page_update();
    void cleanup_page_finish();

protected:
    void choose_page_setup();
    void intro_page_setup();
    void disableSensors_page_setup();
    void target_page_setup();
    void review_page_setup();
    void edit_page_setup();
    void apply_page_setup();
    void cleanup_page_setup();

    void target_meter_updatePixmap(int row);
    void target_nometer_updatePixmap(int row);

    // Shows a page, scrolled to the top, under its title; ends the chain of
    // the page left.
    void showPage(QWidget* page, const QString& title);
    // Runs step after ms on the dialog's clock unless another chain began meanwhile.
    void later(int ms, void (DaylightCalDialog::*step)());
    // The adapter's join of networkId by the dialog's flags, marked as the dialog's own, on a
    // worker while the window answers: then(result) follows on the window's thread, after the
    // dialog notes the network joined; nothing follows once another chain began (the join is
    // let go then) or while another join is out.
    void joinThen(const QString& networkId, std::function<void(KXResult)> then);
    // The join out let go: stopped and handed off, it ends at its stop flag on its own.
    void dropJoin();
    // Whether the adapter is on networkId by this dialog's own join, unmoved since.
    bool joinedTo(const QString& networkId) const;
    QString serialOf(const PMU* pmu) const;
    // A device exchange of the chain's step on a worker, through a copy of pmu bound to pmu's
    // gateway, while the window runs its events; the copy's last command state goes back to pmu.
    // exchange keeps only what it captured (by value). Empty when the chain moved on or the
    // dialog closed meanwhile (the exchange let go, ending at its stop flag): the step returns.
    //
    // A step that talks to a device runs as deviceStep(): its first exchange goes out on a worker
    // and the step returns (empty); at the exchange's end the step runs again from its start,
    // each exchange it made so far answered at once in order, the next one going out; so the
    // window waits in no loop of its own. A step's code before its last exchange runs again
    // with it, and so only reads and sets what it sets the same way each time.
    struct Answer
    {
        KXResult result = KXResult::Failure;
        unsigned long value = 0;
        QString text;
        std::shared_ptr<const void> keep;  // what a custom exchange learnt
    };
    std::optional<Answer> exchangeOn(PMU* pmu, std::function<KXResult(PMU& unit, Answer& answer)> exchange);
    std::optional<KXResult> onDevice(PMU* pmu, std::function<KXResult(PMU& unit)> exchange);
    // Runs step as a device step (a step begun while another's exchange is out ends that one).
    void deviceStep(std::function<void()> step);
    void runStepAgain();
    // The calibrated fixture's record, looked up; null once it left the map (the dialog then
    // ends in its cleanup).
    PMU* fixture();
    RVZone* zone() const;
    RVRule* rule() const;
    void recordGone(const QUuid& uuid);
    std::optional<KXResult> deviceGet(PMU* pmu, unsigned long reg, unsigned long& value);
    std::optional<KXResult> deviceGet(PMU* pmu, unsigned long reg, QString& value);
    std::optional<KXResult> deviceSet(PMU* pmu, unsigned long reg, const QString& value);
    std::optional<KXResult> deviceSet(PMU* pmu, unsigned long reg, unsigned long value, bool wide);
    // Whether the chain of the step begun at chain moved on since.
    bool movedOn(int chain) const { return chain != m_chain; }
    int chain() const { return m_chain; }
    // Binds a record to the adapter, keeping the gateway it had; the second
    // gives that gateway back (none when it was the adapter itself).
    void bindToAdapter(PMU* pmu);
    void giveGatewayBack(const QUuid& uuid);
    void giveGatewaysBack();
    // The cleanup's worker, made with copies of what its restores need.
    DaylightCalCleanup* makeCleanup();
    // The cleanup's worker left to end on its own (a close during it, or its end).
    void handOffCleanup(int ms);

    // Target page helpers.
    void meterFail(const QString& text);
    void nometerFail(const QString& text);
    void setMeterInputsEnabled(bool on);
    void setNometerInputsEnabled(bool on);
    bool writeTemporaryLevel(unsigned long percent, bool active);
    bool overrideTimeout(unsigned long seconds);
    bool readSensor(quint64& value, const char* name);
    // Divisor, then gain and hysteresis; an empty text when they worked.
    QString readDivisor();
    QString gainAndHysteresis(bool noMeterFloor);
    qint64 lowestMeterValue() const;
    bool meterToSensor(int target, quint64& out, double& raw) const;

public:
    // An entry of the disable pass for pmu, with the copies its cleanup needs.
    pmuInfo infoOf(PMU* pmu) const;
    // An exchange of a device step is out: the step returns, and runs again at its end.
    bool stepWaits() const;

    RVModel* m_model = nullptr;
    QList<QUuid> m_uuids;
    HeldRecord<PMU> m_pmu;
    // Its identity, for its cleanup.
    std::shared_ptr<FixtureUnitCopy> m_pmuUnit;
    bool m_applied = false;
    quint16 m_zoneId = 0;
    QUuid m_ruleUuid;
    QUuid m_roomUuid;
    Gateway* m_gateway = nullptr;
    // The adapter kept alive while the dialog talks through it: pulled out, it
    // answers as a silent device and no record is left with a freed one.
    std::shared_ptr<EmberGateway> m_heldGateway;
    // The adapter at this dialog's own last join: the close leaves only that network.
    std::shared_ptr<AdapterMark> m_mark;
    QString m_joinedNetwork;
    QString m_networkId;
    quint64 m_extPanId = 0;
    quint64 m_chMask = 0;
    QString m_oldMode;
    quint64 m_offHysteresis = 0;
    quint64 m_gain = 0;
    quint64 m_ambientActiveLevel = 0;
    quint64 m_ambientInactiveLevel = 0;
    quint64 m_onHysteresis = 0;
    bool m_dimToOff = false;
    bool m_calibrated = false;
    quint32 m_oldRampUp = 0;
    quint32 m_oldRampDown = 0;
    int m_introStep = 0;
    QList<pmuInfo> m_disableQueue;
    QList<pmuInfo> m_disabledList;
    QList<pmuInfo> m_failedList;
    int m_disableIndex = 0;
    int m_disableCount = 0;
    int m_cleanupIndex = -2;
    int m_cleanupCount = 0;

    quint64 m_ambientAt0 = 0;
    quint64 m_ambientAt100 = 0;
    quint64 m_ambientAt1 = 0;
    quint64 m_ambientDivisor = 0;
    int m_activeTargetLevel = 0;
    int m_inactiveTargetLevel = 0;
    int meterAt100 = 0;
    int meterAt1 = 0;
    int m_meterStep = 0;
    int m_noMeterStep = 0;
    int m_lastSliderLevel = 0;
    bool m_adjustingActive = false;
    bool m_adjustingInactive = false;
    int m_settleCountdown = 0;
    KXClockTimer* m_meterTimer = nullptr;
    KXClockTimer* m_noMeterTimer = nullptr;
    KXClockTimer* m_target_nometer_continueTimer = nullptr;
    int m_applyStep = 0;

private:
    // The pass's step on the fixture at the head of the queue, its network joined or not.
    void disableSensors_page_disable(bool joined);

    // Bumped by every page start: a step of an earlier chain then does nothing.
    int m_chain = 0;
    // The join out on its worker; the last one let go, while it lives (the close's leave waits).
    PressWork* m_joinWork = nullptr;
    QPointer<QObject> m_droppedJoin;
    bool m_disableRunning = false;
    bool m_cleanupStarted = false;
    // The cleanup's worker while the dialog owns it, and while it lives after a hand-off: the
    // adapter's leave at the dialog's end waits for it.
    DaylightCalCleanup* m_cleanup = nullptr;
    QPointer<QObject> m_cleanupAlive;
    QStringList m_cleanupLabels;
    // Kept per fixture (by serial number), so that one fixture's mark or
    // mode never carries over to the next: the mode to give back (read
    // before the first write of "00", or "05" once a calibration was
    // written), and the fixtures whose new calibration is on the device and
    // not switched off since.
    QMap<QString, QString> m_oldModes;
    QSet<QString> m_modeSwitchedOff;
    QSet<QString> m_appliedSerials;
    // Fixtures whose ramps the intro switched off and no apply has put back
    // yet: the cleanup puts back m_oldRampUp and m_oldRampDown with the mode.
    QSet<QString> m_rampsSwitchedOff;
    // Every record bound to the adapter (by uuid), with the gateway it had before.
    QMap<QUuid, Gateway*> m_previousGateways;
    // Told before a held record is freed.
    HeldRecordWatch* m_watch = nullptr;
    bool m_recordGone = false;
    // The device step under way and the answers of its exchanges so far.
    std::function<void()> m_step;
    QList<Answer> m_answers;
    int m_answered = 0;
    int m_stepSerial = 0;
    bool m_inStep = false;
    QPointer<PressWork> m_exchange;
    // What the disable exchange under way has read so far: a cleanup that begins before its
    // end puts that fixture back with it.
    std::shared_ptr<DisableLearnt> m_disableLearnt;
    static void takeLearnt(DisableLearnt& learnt, pmuInfo& entry);
    // The calibrated fixture's daylight registers as the intro read them
    // (off hysteresis, gain, active and inactive targets, on hysteresis), and
    // its record's values from before the first apply on it.
    struct ReadCalibration
    {
        quint64 offHysteresis = 0;
        quint64 gain = 0;
        quint64 active = 0;
        quint64 inactive = 0;
        quint64 onHysteresis = 0;
    } m_readCalibration;
    // The registers above written back to unit, off hysteresis last; false at a refused write.
    static bool writeReadCalibration(PMU& unit, const ReadCalibration& c);
    struct RecordCalibration
    {
        quint32 values[10] = {};
        bool calibrated = false;
        bool useSensor = false;
        bool harvesting = false;
        bool mapDaylight = false;
    } m_recordCalibration;
    static void putRecordCalibration(PMU& p, const RecordCalibration& r);
    bool m_applyBegun = false;
};
