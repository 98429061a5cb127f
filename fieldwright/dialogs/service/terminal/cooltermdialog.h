#pragma once
// "Advanced Commands": a raw terminal for one fixture, sensor or wireless
// keypad of the map, reached through the shared USB wireless adapter, one of
// the map's Ethernet gateways or a USB cable. Four command words run service
// macros instead of being sent. No exchange with a device runs on the window's thread: the
// waits for the adapter, its join, a gateway's join and leave and the USB search run on workers
// while the window answers, and so do the commands and macros on every road, one at a time in
// the order typed.

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QUuid>

#include <functional>
#include <memory>

#include "heldrecord.h"
#include "kxdebug.h"

class AdapterJoin;
class DiscoveryAgent;
class Gateway;
class LevKeypad;
class PMU;
class PMU_Remote;
class PMU_USB;
class PressWork;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTextEdit;
class RVModel;
class Sensor;
class Sensor_USB;

class CoolTermDialog : public QDialog
{
    Q_OBJECT

public:
    static constexpr int s_searchMs = 500;
    static constexpr int s_passMs = 1000;
    // Passes added after the first one while no gateway matched.
    static constexpr int s_maxPasses = 5;

    CoolTermDialog(const QList<QUuid>& uuids, RVModel* model, QWidget* parent = nullptr);
    ~CoolTermDialog() override;

    bool isJoined() const { return m_joined; }
    bool isConnected() const { return m_connected; }
    bool networkLocked() const { return m_networkLocked; }
    int passCount() const { return m_passes; }
    Gateway* etherGateway() const { return m_etherGateway.get(); }
    PMU_Remote* remote() const { return m_remote.get(); }
    PMU_USB* usbFixture() const { return m_usbPmu.get(); }
    Sensor_USB* usbSensor() const { return m_usbSensor.get(); }
    DiscoveryAgent* discoveryAgent() const { return m_agent.get(); }
    bool macroRunning() const;
    // Whether a typed command or macro is at work or waits its turn.
    bool commandsPending() const { return m_run || !m_jobs.isEmpty(); }
    // Whether the adapter's or the gateway's join is at work on its worker.
    bool isJoining() const;
    QStringList history() const { return m_history; }

public slots:
    void on_connectWirelessly_pushButton_pressed();
    void on_connectViaGateway_pushButton_pressed();
    void on_connectViaUSB_pushButton_pressed();
    void on_sendCommand_pushButton_pressed();
    void on_netGroup_comboBox_currentIndexChanged(int index);
    void slotPMUDiscovered(PMU* pmu);
    void slotGatewayDiscovered(Gateway* gateway);
    void slotDiscoverTimeout();
    void slotDiscoverGateways();
    void reject() override;

signals:
    // A record of the map changed (the light-bar count a macro read).
    void sigMapChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // What one typed command or macro works with, taken when it starts (cooltermdialog.cpp).
    struct Run;
    using Job = std::function<void(Run&)>;
    // Runs job after those before it.
    void enqueue(Job job);
    void runNext();
    std::shared_ptr<Run> makeRun();

    void buildForm();
    void fillLists();
    void updateEnabled();
    void holdRoads();
    void formTarget();
    void status(const QString& text);
    void append(const QString& text, bool red = false);
    // The gateway's leave (and the network's lock) on a worker of its own, after a command
    // still at work through it; then, when given, runs on this thread once the leave has ended
    // (at once when there is nothing to leave), unless the dialog closed first.
    void leaveGatewayOffThread(std::function<void()> then = {});
    void forgetEtherGateway();
    // The gateway discovery found, out of the agent's lists: the dialog's and its workers' now.
    std::shared_ptr<Gateway> takeFromAgent(Gateway* gateway);
    // The search pass after pass on a worker, until a unit answers (usbFound) or it is dropped.
    void startUsbSearch();
    struct UsbFind;
    void usbFound(const UsbFind& found);
    void clearDiscovery();
    // The gateway's join on a worker; the connection through it follows at its end.
    struct WiredJoin;
    void joinNetworkWired();
    void wiredJoined(const WiredJoin& run);
    // The close: the join at work is given up (or, ended already, its lock taken for the leave).
    void dropWiredJoin();
    void connectThrough(Gateway* gateway);
    void schedulePass();
    void handleUpArrow();
    void handleDownArrow();
    quint64 deviceSn() const;
    quint16 deviceShortAddress() const;

    // The macros, on their run's worker (Run).
    static void specialLightBarBootLoaderMode(Run& run);
    static void specialLightBarTest(Run& run);
    static void specialFindWQL(Run& run);
    static void specialFixPGE(Run& run);

    RVModel* m_model;
    // The record the terminal was opened on, looked up at each use: the map may free it
    // while the terminal is open.
    HeldRecord<PMU> m_pmu;
    HeldRecord<Sensor> m_sensor;
    HeldRecord<LevKeypad> m_keypad;
    QString m_nwid;
    QString m_lockedNwid;
    quint64 m_panid = 0;
    quint64 m_chmask = 0;
    std::shared_ptr<Gateway> m_etherGateway;  // shared with the command and the leave at work
    quint32 m_wantedGateway = 0;
    std::unique_ptr<DiscoveryAgent> m_agent;
    std::shared_ptr<PMU_Remote> m_remote;  // shared with the command at work
    std::shared_ptr<PMU_USB> m_usbPmu;        // shared with the command at work
    std::shared_ptr<Sensor_USB> m_usbSensor;  // the same
    AdapterJoin* m_join = nullptr;
    bool m_joined = false;
    bool m_networkLocked = false;
    bool m_connected = false;
    bool m_closing = false;
    QPointer<PressWork> m_usbSearch;
    QPointer<PressWork> m_etherWork;  // the command at work through the Ethernet gateway
    int m_roadPresses = 0;            // a press's continuation runs only while no other press came
    bool m_wiredJoin = false;  // the gateway's join runs on its worker
    std::shared_ptr<WiredJoin> m_wiredRun;
    QPointer<PressWork> m_wiredPress;
    QList<Job> m_jobs;             // typed commands and macros waiting their turn
    std::shared_ptr<Run> m_run;    // the one at work
    bool m_starting = false;       // a run is being made (the adapter prompt may run events)
    QStringList m_history;
    int m_historyPos = 0;
    int m_passes = 0;

    QPushButton* m_wireless = nullptr;
    QComboBox* m_groups = nullptr;
    QComboBox* m_freqs = nullptr;
    QPushButton* m_viaGateway = nullptr;
    QComboBox* m_gateways = nullptr;
    QPushButton* m_viaUsb = nullptr;
    QTextEdit* m_results = nullptr;
    QLabel* m_status = nullptr;
    QLineEdit* m_command = nullptr;
    QPushButton* m_send = nullptr;
};
