#pragma once
// "Characterize 0-10v Fixture": the conditions of a characterization and the
// choice of the adapter's DALI child, then the run: the shared adapter joins
// the fixture's network, one worker measures, the user picks the lowest
// visible level, and the fit is named, written to the children, saved as a
// characterization file and handed to the map. The dialog talks through the
// map's record while it is open (the level buttons); the join and its first
// read run on workers, the read, the run's worker and the save's writes to the
// children through copies of their own.

#include <QDialog>
#include <QPointer>

#include <functional>
#include <memory>

#include "appnapsuspender.h"
#include "heldrecord.h"

class AdapterMark;
class Calibrate10vThread;
class EmberGateway;
class Gateway;
class LatestValuePress;
class PMU;
class PMU_Remote;
class PressWork;
class QComboBox;
class RVModel;
class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTextEdit;
class QWidget;

class Calibrate10vDialog : public QDialog
{
    Q_OBJECT

public:
    // fixture: a record of model's map (model takes what the run's worker learns of it), held by
    // the map and looked up at each use; with no model, a record of the caller's own.
    Calibrate10vDialog(RVModel* model, PMU* fixture, QWidget* parent = nullptr);
    ~Calibrate10vDialog() override;

    // The characterization file's name for a typed name: no path or wildcard characters.
    static QString fileNameFor(const QString& name);

    struct Form
    {
        QStackedWidget* stackedWidget = nullptr;
        QWidget* page_1 = nullptr;
        QWidget* page_2 = nullptr;
        QLabel* label = nullptr;
        QLabel* label_2 = nullptr;
        QLabel* label_4 = nullptr;
        QLabel* label_5 = nullptr;
        QLabel* label_6 = nullptr;
        QLabel* label_7 = nullptr;
        QLabel* label_8 = nullptr;
        QLabel* child_label = nullptr;
        QComboBox* child_comboBox = nullptr;
        QPushButton* cancel1_pushButton = nullptr;
        QPushButton* begin_pushButton = nullptr;
        QTextEdit* log_textEdit = nullptr;
        QWidget* levelsProgress_widget = nullptr;
        QProgressBar* levelsProgress_progressBar = nullptr;
        QLabel* levelsProgress_label = nullptr;
        QWidget* manualControl_widget = nullptr;
        QLabel* label_9 = nullptr;
        QLabel* label_1 = nullptr;
        QPushButton* dimmer_pushButton = nullptr;
        QLabel* brightness_label = nullptr;
        QPushButton* brighter_pushButton = nullptr;
        QPushButton* finished_pushButton = nullptr;
        QLabel* time_label = nullptr;
        QPushButton* cancel2_pushButton = nullptr;
        QPushButton* stop_pushButton = nullptr;
    };
    Form* ui;

    // The run's worker, null between runs.
    Calibrate10vThread* worker() const { return m_thread; }
    // A save waits for the worker's writes to the children.
    bool isSaving() const { return m_save != nullptr; }
    bool isDone() const { return m_done; }
    bool isRunning() const { return m_running; }
    // The Begin's join or first read is out on its worker.
    bool isJoining() const { return m_joinWork != nullptr; }
    // A level button's write is out on its worker, or a level waits for it.
    bool isWritingLevel() const;

public slots:
    void slotLogMessage(const QString& text, bool error);
    void slotFailWithMessage(const QString& message);
    void slotTimeRemainingMessage(const QString& text);
    void slotShowFindMinPowerControls();
    void slotShowLevelsProgressControls(bool show);
    void slotUpdateLevelsProgress(int percent);
    void slotReadyToSaveCharacterization();
    // The worker's writes of the save ended: the file and the map take the characterization.
    void slotCharacterizationWritten(bool minDimWritten, int minDim, bool curveWritten, const QList<int>& curve);
    void slotCalibrate10vThreadFinished();

    void on_begin_pushButton_pressed();
    void on_stop_pushButton_pressed();
    void on_brighter_pushButton_pressed();
    void on_dimmer_pushButton_pressed();
    void on_finished_pushButton_pressed();

    void slotActuallyStart();
    void slotCleanupAndReject();
    void reject() override;
    // The worker ends, or (still restoring the fixture) is left to end its restore.
    void killThread();
    // Colour 0 black, 1 red, 2 dark green; other values keep the colour.
    void logMessage(const QString& text, int colour);

protected:
    // Joins the shared adapter to the fixture's network and reaches the fixture, the join and the
    // first read each on a worker while the window answers: then(true) once the fixture answered,
    // then(false) after a failure; nothing follows once the close or Stop let the work go.
    virtual void joinAndConnectWirelessly(std::function<void(bool connected)> then);
    // The map's record as it is now; null once it left the map.
    PMU_Remote* fixture() const;
    void setJoined(bool on) { m_joined = on; }

private:
    void setupForm();
    void stepLevel(int delta);
    // The level buttons' writes, each on a worker, the latest level winning.
    std::unique_ptr<LatestValuePress> m_levels;
    quint8 m_levelChild = 0;
    // The join's second step: the fixture's first read.
    void connectToFixture(const std::function<void(bool connected)>& then);
    // The join's end: the run's worker starts, or the buttons read as for a run not running.
    void startRun(bool connected);
    // work on a worker of its own; then on the window's thread once it has ended, unless the
    // work was let go first (dropJoin). keep lives as long as the worker.
    void runOffThread(const QString& name, std::function<void()> work, std::function<void()> then,
                      std::shared_ptr<const void> keep);
    // The join or read out is let go: stopped and handed off, it ends at its stop flag.
    void dropJoin();
    // Drops a save the worker did not finish writing: the file stays as it was.
    void dropSave();

    RVModel* m_model = nullptr;
    HeldRecord<PMU> m_fixture;  // looked up at each use: any road may free it meanwhile
    PMU_Remote* m_ownFixture = nullptr;  // with no map: the caller's own, outliving the dialog
    quint64 m_serial = 0;  // the fixture's, as the dialog was made
    Calibrate10vThread* m_thread = nullptr;
    // The Begin's join or first read while it is out; the last one let go, while it lives.
    PressWork* m_joinWork = nullptr;
    std::shared_ptr<const void> m_joinKeep;
    QPointer<QObject> m_droppedJoin;
    bool m_joinDropped = false;
    int m_joinRound = 0;  // bumped by each let-go: a prompt's wait then goes no further
    struct Save;
    std::unique_ptr<Save> m_save;
    std::shared_ptr<EmberGateway> m_adapter;
    // Where this dialog's join left the adapter: its leave, also one deferred past a worker's
    // end, takes no network a later run joined.
    std::shared_ptr<AdapterMark> m_mark;
    // The gateway the fixture had before a run bound it to the adapter; it gets it back
    // when the dialog goes (a worker left to end its restore talks through its own copy).
    Gateway* m_fixtureGateway = nullptr;
    bool m_fixtureBound = false;
    AppNapSuspender m_appNap;
    bool m_done = false;
    bool m_failed = false;
    bool m_rejected = false;
    bool m_running = false;
    bool m_joined = false;
    // A join whose outcome was not a success may still have taken the adapter onto the network
    // (its last round unread): the close leaves as after a join (the adapter knows whether it is on one).
    bool m_joinUnsure = false;
};
