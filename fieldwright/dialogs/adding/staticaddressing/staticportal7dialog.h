#pragma once
// "Portal 7 Addressing": reads and sets the Ethernet addressing of the Portal7
// gateway on USB by running the gateway tool: "get-config -j" polled until a
// gateway answers, "set-config" with one JSON argument to write, then polls
// until the gateway is unplugged. Each run of the tool is bounded; a changed
// address goes to the host, which updates that gateway's record.

#include <QByteArray>
#include <QDialog>
#include <QProcess>
#include <QString>
#include <QStringList>

class DialogHost;
class KXClockTimer;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QWidget;

class StaticPortal7Dialog : public QDialog
{
    Q_OBJECT

public:
    enum State { Idle = 0, Searching = 1, Programming = 2, WaitingForUnplug = 3 };
    // Results of a run that did not end with an exit code of the tool.
    static constexpr int s_toolMissing = -1;  // not found, not started, or crashed
    static constexpr int s_runTimedOut = -2;  // stopped after s_runLimitMs
    static constexpr int s_pollMs = 1500;
    static constexpr int s_runLimitMs = 5000;

    explicit StaticPortal7Dialog(DialogHost& host, QWidget* parent = nullptr);
    ~StaticPortal7Dialog() override;

    // A comma-separated text as a JSON list of its trimmed parts, empty parts kept.
    static QString createJsonArrayStrFromCsvStr(const QString& csv);
    // The program run: the tool in the shipped resources folder.
    static QString toolPath();

    int state() const { return m_state; }
    QString serialNumber() const { return m_serialNumber; }
    bool isRunning() const { return m_running; }
    // The tool's process id while it runs, else 0.
    qint64 toolProcessId() const;

    void done(int result) override;

signals:
    void sigGatewayIpChanged(QString serial, bool isStatic, QString address, QString netmask, QString router);

public slots:
    void on_program_pushButton_pressed();
    void on_done_pushButton_pressed();
    void on_dhcp_radioButton_toggled(bool checked);
    void on_staticIP_radioButton_toggled(bool checked);
    void slot_searchForGateway();
    void slotHandleProcessOutput();
    void slotHandleProcessError(QProcess::ProcessError error);

private:
    // What a run is for, and so what follows when it ends.
    enum class Run { Poll, Program };

    // Starts the tool; its result reaches finishRun (at once when the tool is missing).
    void sendCommandToPT7CLI(const QStringList& args, Run run);
    void slotProcessFinished(int exitCode, QProcess::ExitStatus status);
    void slotRunTimedOut();
    void finishRun(int result);
    void handleOutput(const QByteArray& output);
    void handleConnectResult(const QByteArray& output);
    void handleDisconnectResult(const QByteArray& output);
    void handleProgramResult(const QByteArray& output);
    void programFinished(int result);
    void beginSearchForGateway();
    void beginWaitForDisconnect();
    void updateControls();
    void setProgrammingControlsEnabled(bool on);
    void buildMaskTable();
    void setNotesEnabled(bool on);
    // A warning box of the dialog; the poll waits while it is shown.
    void warn(const QString& title, const QString& text);
    // Ends a running tool and waits (bounded) for it to go.
    void stopTool();
    // Ends a running tool without taking its result (the dialog closes).
    void abandonRun();

    int m_state = Idle;
    KXClockTimer* m_searchTimer = nullptr;
    KXClockTimer* m_runLimit = nullptr;
    QString m_serialNumber;
    QProcess* m_process = nullptr;  // no parent: owned here
    QByteArray m_output;            // what the running tool printed so far
    Run m_run = Run::Poll;
    bool m_running = false;
    bool m_timedOut = false;
    bool m_boxOpen = false;
    // What the set-config run sends, for the host once it succeeded.
    struct Sent
    {
        bool isStatic = false;
        QString ip;
        QString netmask;
        QString router;
    } m_pending;

    QLabel* m_status = nullptr;
    QLabel* m_warning2 = nullptr;
    QLabel* m_warning = nullptr;
    QWidget* m_programWidget = nullptr;
    QRadioButton* m_dhcp = nullptr;
    QRadioButton* m_static = nullptr;
    QLabel* m_ipLabel = nullptr;
    QLineEdit* m_ip = nullptr;
    QLabel* m_netmaskLabel = nullptr;
    QComboBox* m_netmask = nullptr;
    QLabel* m_routerLabel = nullptr;
    QLineEdit* m_router = nullptr;
    QPlainTextEdit* m_dns = nullptr;
    QPlainTextEdit* m_ntp = nullptr;
    QPushButton* m_programButton = nullptr;
    QPushButton* m_doneButton = nullptr;
};
