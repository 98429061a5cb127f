#pragma once
// The tabletop demonstration window: the second top-level window, shown
// instead of the commissioning window in demonstration mode. It finds the USB
// wireless adapter by itself with a discovery agent of its own, joins or forms
// the network the presenter chooses, and lets the adapter go when hidden so
// that the commissioning side can open it.

#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class DemoFixtureDialog;
class DemoJoinDialog;
class DiscoveryAgent;
class EmberGateway;
class Gateway;
class KXClockTimer;
class KXResult;
class PMU;
class PMU_USB;
class PressWork;
class Ui_DemoWindow;

class DemoWindow : public QMainWindow
{
    Q_OBJECT

public:
    enum State { NO_GATEWAY = -1, GATEWAY_CONNECTED = 0, JOINED_AS_ROUTER = 1, JOINED_AS_COORDINATOR = 2 };
    // What one join or leave of the adapter ended with.
    struct MoveResult;

    explicit DemoWindow(QWidget* parent = nullptr);
    ~DemoWindow() override;

    // Shows the text in the status line for ms (0: until replaced), logs it, and paints it at
    // once.
    void showStatusMessage(const QString& text, int ms);
    // The adapter is gone: tell the user, forget it, scan again 1000 ms later.
    void handleGatewayDisconnect();
    // Opens a document of the application's resources folder with the desktop.
    static void openHelpFile(const QString& fileName);

    // The join dialog, then the join on a worker: the window continues at its end.
    void handleJoinNetwork();
    // The segment of a split network the user chose, among those the last join found; false
    // when none.
    bool askForBifurcatedJoin(QString& choice);
    // The leave on a worker; after runs at its end, whatever its result (not once the window
    // has closed). The fixture leaves manual mode first.
    void handleLeaveNetwork(std::function<void()> after = {});
    // Whether a join or leave of the window's is at work.
    bool isMoving() const;
    // Whether a search of the USB ports for an adapter is at work.
    bool isSearching() const;
    // Whether the Reset action's search for a fixture on a cable is at work.
    bool isSearchingCables() const;
    // Whether a press's steps with the selected fixture are at work (or wait for the one at work).
    bool isFixtureBusy() const { return m_fixtureJobRunning; }
    // Whether the Reset action's steps with the fixture on its cable are at work.
    bool isResetting() const { return !m_reset.expired(); }

    int state() const { return m_state; }
    bool tabletopMode() const { return m_tabletopMode; }
    EmberGateway* gateway() const { return m_gateway; }
    // The selected fixture; the window owns it.
    PMU* pmu() const { return m_pmu; }
    DemoFixtureDialog* fixtureDialog() const { return m_fixtureDialog; }
    // Adapters lost while held, kept until no fixture record can reach them.
    int lostGatewayCount() const { return int(m_lostGateways.size()); }

public slots:
    // They replace the widget's own; the application object and the entry call them.
    void show();
    void hide();
    // The program ends (the commissioning window's close, or this window's): the fixture under
    // manual control handed back, then the network left, each on a clean-up worker of its own
    // with a bound of its own, the window answering meanwhile; a failure of either told in one
    // box; the settings kept; then the window closes.
    void slotAboutToQuit();
    // Whether the quit's hand-back or leave is at work (the window closes at their end).
    bool isQuitting() const { return m_quitting && !m_quitEnded; }
    void slotDiscoverGateways();
    void slotDiscoverGatewayTimeout();
    void slotGatewayDiscovered(Gateway* gateway);
    void slotGatewayDisconnected();
    // A fixture found on a USB cable by the Reset action: confirmed, then reset.
    void slotPMUDiscovered(PMU* pmu);
    void slotPMUDiscoverTimeout();
    void on_m_joinButton_clicked();
    void on_m_selectFixtureButton_clicked();
    void on_actionReset_triggered();
    void on_actionDemoHelp_triggered();
    void on_m_modeTabWidget_currentChanged(int index);
    void on_m_manualSlider_valueChanged(int value);
    void on_m_activeSlider_sliderMoved(int value);
    void on_m_activeSlider_sliderReleased();
    void on_m_inactiveSlider_sliderMoved(int value);
    void on_m_inactiveSlider_sliderReleased();
    void on_m_delayComboBox_currentIndexChanged(int index);
    void on_rampUpComboBox_currentIndexChanged(int index);
    void on_rampDownComboBox_currentIndexChanged(int index);
    void on_m_dhEnabledCheckBox_stateChanged(int state);
    // The quick daylight calibration: three readings, then targets, gain and hysteresis.
    void on_m_daylightButton_clicked();
    void on_actionSwitchToFieldwright_triggered();

signals:
    void sigChangeApplicationModes();

private:
    // One join or leave of the adapter on a worker, the adapter kept through it; then gets its
    // result on the window's thread, unless the window closed first, or the adapter was lost
    // meanwhile (lost runs instead, the loss told already).
    void moveThen(const QString& name, std::function<void(EmberGateway&, MoveResult&)> move,
                  std::function<void(const MoveResult&)> then, std::function<void()> lost = {});
    // Lets the join or leave at work go (it ends at its stop flag, its then never runs), the
    // join button free again.
    void dropMove();
    void routerAttemptsEnded(const QString& nwid, quint64 panid, quint64 chmask, const MoveResult& r);
    void routerJoined(const QString& nwid);
    void coordinatorJoined(const QString& nwid);
    void joinSegment(const QString& nwid, quint64 panid, quint64 chmask);
    // A join that did not end on the network: the warning, naming a silent adapter as such.
    void joinFailed(const MoveResult& r, const QString& text);
    // The window's own adapter, from the agent's list: a joined one leaves on a worker when
    // the last holder lets go (counted with the shared adapter's leaves), then goes.
    static std::shared_ptr<EmberGateway> ownAdapter(EmberGateway* adapter, bool owned);
    // Deletes the lost adapters that the selected fixture does not go through.
    void releaseLostGateways();
    void endDiscovery();
    // Makes pmu the selected fixture, deleting the one it replaces (once no exchange holds it).
    void setPMU(PMU* pmu);

    // A step of a press: it calls its Done once at its end (at once or from a worker's end).
    using Done = std::function<void()>;
    using Step = std::function<void(Done)>;
    // Runs steps one after another, each started at the end of the one before, then done.
    static void inTurn(QList<Step> steps, Done done = {});
    // A press's steps with the selected fixture, in turn with the others': job starts once those
    // before it have ended, so that no two presses' writes interleave. Gone with a hide.
    void fixtureJob(Step job);
    void nextFixtureJob();
    void dropFixtureJobs();
    // The adapter the selected fixture sends through: the one in use, or one lost and kept for it.
    std::shared_ptr<Gateway> fixtureRoute() const;
    // The selected fixture's exchange (through the adapter) on a worker, the fixture and its
    // adapter kept through it; then gets its result on the window's thread at its end, never once
    // the window has closed or hidden; Unexpected at once without a fixture.
    void onFixture(std::function<KXResult(PMU&)> op, std::function<void(KXResult)> then);
    // The value read is 0 when the read failed.
    void fixtureRead(unsigned long reg, std::function<void(KXResult, unsigned long)> then);
    void fixtureReadText(unsigned long reg, std::function<void(KXResult, QString)> then);
    void fixtureWrite(unsigned long reg, unsigned long value, bool wide, std::function<void(KXResult)> then);
    void fixtureWrite(unsigned long reg, const QString& value, std::function<void(KXResult)> then);
    // After the fixture dialog's Connect: the new fixture's product code and minimum read, the
    // controls enabled, automatic mode entered.
    void takeFixture(const std::shared_ptr<std::unique_ptr<PMU>>& chosen, Done done);
    // The demonstration defaults and the factory default network, into the fixture on the cable;
    // each exchange on a worker, the window continuing at its end.
    void resetUsbFixture(const std::shared_ptr<PMU_USB>& usb);
    // At quit, on the clean-up's worker: the writes of exitManualMode, in its order; false when
    // one failed.
    static bool handBack(PMU& pmu, bool daylight);
    // A step of the quit: work on a clean-up worker of its own handed off at once, with a bound
    // of its own; next on the window's thread at its end, not once the window has gone.
    void quitStep(const QString& name, std::function<void()> work, std::shared_ptr<const void> keep, Done next);
    // The quit's end: what failed told in one box, then the window closes.
    void endQuit(bool handBackFailed, bool leaveFailed);

    // Manual mode: the slider's level forced into the fixture for 1800 s.
    void enterManualMode(Done done);
    void exitManualMode(Done done);
    void setTempOverrideTimeout(unsigned long seconds, Done done);
    void setRemoteSensorTimeout(unsigned long seconds, Done done);
    void setRemoteSensorState(bool active, Done done);
    void setManualOverrideValue(int percent, Done done);

    // Automatic mode: the fixture's own levels, delay and ramps, read and shown.
    void buildRampComboBoxes();
    void enterAutomaticMode(Done done);
    // Each gives its value to then at its end.
    using Value = std::function<void(unsigned long)>;
    void readActiveLevel(Value then);
    void readInactiveLevel(Value then);
    void readSensorDelay(Value then);
    void readRampUp(Value then);
    void readRampDown(Value then);
    // The delay item of a delay in seconds; -1 for none.
    static int getMenuIndexForValue(unsigned long seconds);
    void preserveRampUp(Done done);
    void preserveRampDown(Done done);
    void releaseLevelSlider(bool active, Done done);
    void changeDelay(int index, Done done);
    void changeRamp(bool up, Done done);

    // Daylight harvesting.
    void writeDaylightEnabled(bool on, Done done);
    void readDaylightEnabled(std::function<void(bool)> then);
    // 4294967295 when the read fails.
    void readDaylightSensor(Value then);
    // The override register, or the DIP-switch register where it holds no
    // override; 0 on failure. Appends to the progress text as it goes.
    void readTempRegister(unsigned long overrideReg, unsigned long dipReg, QString progress, Value then);
    void switchDaylight(bool on, Done done);
    struct Calibration;
    void calibrate(Done done);

    Ui_DemoWindow* ui;
    std::unique_ptr<DiscoveryAgent> m_discoveryAgent;
    EmberGateway* m_gateway = nullptr;
    int m_state = NO_GATEWAY;
    PMU* m_pmu = nullptr;
    bool m_tabletopMode = false;
    int m_delayIndex = 0;
    quint64 m_preservedRampUp = 0xFFFFFFFF;
    quint64 m_preservedRampDown = 0xFFFFFFFF;
    bool m_usbPmuFound = false;
    DemoJoinDialog* m_joinDialog = nullptr;
    DemoFixtureDialog* m_fixtureDialog = nullptr;
    bool m_daylightWasEnabled = false;
    // The fixture's presses: one at work, those after it waiting (fixtureJob); a hide ends them.
    bool m_fixtureJobRunning = false;
    QList<Step> m_fixtureJobs;
    int m_fixtureEpoch = 0;
    // What the Reset action's steps at work share.
    std::weak_ptr<const void> m_reset;
    // The selected fixture (m_pmu), held here and by the exchanges at work on it.
    std::shared_ptr<PMU> m_pmuHeld;
    // The adapter in use (m_gateway), held here and by the moves at work on it.
    std::shared_ptr<EmberGateway> m_adapter;
    // Taken from the agent's list when they were lost (the adapter in use among them).
    QList<std::shared_ptr<Gateway>> m_lostGateways;
    // The join or leave at work, if any.
    QPointer<PressWork> m_move;
    // The search of the USB ports for an adapter at work, if any.
    QPointer<PressWork> m_search;
    // The Reset action's search of the USB ports for a fixture on a cable at work, if any.
    QPointer<PressWork> m_cableSearch;
    // The segments the last join found of a split network.
    QStringList m_split;
    // The pause between two discovery passes; one timer, so one loop.
    KXClockTimer* m_passTimer = nullptr;
    // The quit: under way, and ended (the close it makes then is taken).
    bool m_quitting = false;
    bool m_quitEnded = false;
    // What the quit does at its step's end.
    Done m_quitNext;

protected:
    // A close of this window is the program's quit: its steps run first.
    void closeEvent(QCloseEvent* event) override;
};
