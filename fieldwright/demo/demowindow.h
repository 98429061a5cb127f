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

    // Shows the text in the status line for ms (0: until replaced), logs it,
    // and paints it before the caller blocks in a device conversation.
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
    // The commissioning window closes: leave the network, keep the settings, close.
    void slotAboutToQuit();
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
    // The selected fixture's exchange (through the adapter) on a worker while the window's events
    // run, the fixture and its adapter kept through it; Failure when the window closed first (the
    // worker then ends at its stop flag), Unexpected without a fixture. Whatever the caller read
    // before may have changed when it returns.
    KXResult onFixture(std::function<KXResult(PMU&)> op);
    KXResult fixtureRead(unsigned long reg, unsigned long& value);
    KXResult fixtureRead(unsigned long reg, QString& value);
    KXResult fixtureWrite(unsigned long reg, unsigned long value, bool wide);
    KXResult fixtureWrite(unsigned long reg, const QString& value);
    // The manual levels that came while an exchange with the fixture was out, each written in
    // turn once none is.
    void writeWaitingLevels();
    // The demonstration defaults and the factory default network, into the fixture on the cable;
    // each exchange on a worker while the window's events run.
    void resetUsbFixture(const std::shared_ptr<PMU_USB>& usb);

    // Manual mode: the slider's level forced into the fixture for 1800 s.
    void enterManualMode();
    void exitManualMode();
    void setTempOverrideTimeout(unsigned long seconds);
    void setRemoteSensorTimeout(unsigned long seconds);
    void setRemoteSensorState(bool active);
    void setManualOverrideValue(int percent);

    // Automatic mode: the fixture's own levels, delay and ramps, read and shown.
    void buildRampComboBoxes();
    void enterAutomaticMode();
    unsigned long readActiveLevel();
    unsigned long readInactiveLevel();
    unsigned long readSensorDelay();
    unsigned long readRampUp();
    unsigned long readRampDown();
    // The delay item of a delay in seconds; -1 for none.
    static int getMenuIndexForValue(unsigned long seconds);
    void preserveRampUp();
    void preserveRampDown();
    void releaseLevelSlider(bool active);
    void changeRamp(bool up);

    // Daylight harvesting.
    void writeDaylightEnabled(bool on);
    bool readDaylightEnabled();
    // 4294967295 when the read fails.
    unsigned long readDaylightSensor();
    // The override register, or the DIP-switch register where it holds no
    // override; 0 on failure. Appends to the caller's progress text.
    unsigned long readTempRegister(unsigned long overrideReg, unsigned long dipReg, QString& progress);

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
    // Exchanges with the fixture out (onFixture), and the manual levels that came meanwhile: a
    // level set during one is written after it, so that no level's pair of writes is split.
    int m_fixtureWaits = 0;
    QList<int> m_levelsWaiting;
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
};
