#pragma once
// "Read Fixture Info": reads one fixture's identity, temperature, usage
// counters, levels, sensor timeout and daylight-harvesting state over the
// shared USB wireless adapter, one register step every 10 ms; the join and the
// reads run on a worker, each step's values shown as it ends.

#include <QDialog>
#include <QList>
#include <QPointer>

#include <memory>

#include "heldrecord.h"

class AdapterJoin;
class PressWork;
class PMU;
class PMU_Remote;
class QLabel;
class QPushButton;
class RVModel;

class RegisterDialog : public QDialog
{
    Q_OBJECT

public:
    static constexpr int s_stepMs = 10;
    static constexpr int s_lastStep = 6;
    static constexpr int s_stopped = 99;

    // pmus: the map's fixtures, at least one; the first is read. It is held by the map and
    // looked up at each Read: once it left the map, the dialog says so and reads nothing.
    RegisterDialog(RVModel* model, const QList<PMU*>& pmus, QWidget* parent = nullptr);
    // pmus: records of the caller's own, on no map: the first is copied when the dialog is made.
    RegisterDialog(QList<PMU*>* pmus, QWidget* parent = nullptr);
    ~RegisterDialog() override;

    bool isJoined() const { return m_joined; }
    bool isConnected() const { return m_connected; }
    // The read's texts, also used by the tests.
    static QString temperatureText(unsigned long reg);
    static QString usageText(unsigned long counter, unsigned long active, unsigned long inactive);
    static QString kWhText(unsigned long wh);

public slots:
    void on_readRegisters_pushButton_pressed();
    void join_connect_read();
    void reject() override;
    void resetRegisterLabels();

private slots:
    // The adapter went: the record lets it go, so it is never used again.
    void forgetAdapter();

private:
    // What one register step read: the texts of its rows, or why it failed.
    struct Step
    {
        QList<std::pair<int, QString>> values;
        bool hideAmbient = false;
        QString failText;
        const char* logText = nullptr;
        bool stopped = false;       // the sequence ends without a text of its own
        bool disconnected = false;  // the adapter went
    };
    void status(const QString& text);
    // A failed step: its text and log line; the sequence then ends.
    void fail(const QString& text, const char* logText);
    // Worker: one step's exchanges with the fixture.
    static Step readStep(int step, PMU_Remote& r);
    // GUI thread: what a step read, shown.
    void showStep(const Step& step);
    void finish();

    // The fixture read: the map's record, and what the read takes of it (as it was at the last
    // look-up, or the caller's own record's when there is no map).
    HeldRecord<PMU> m_held;
    quint64 m_serial = 0;
    std::shared_ptr<PMU_Remote> m_remote;
    QPointer<PressWork> m_run;
    bool m_adapterLost = false;  // while a run works: its end lets the adapter go
    AdapterJoin* m_join = nullptr;
    QString m_nwid;
    bool m_joined = false;
    bool m_connected = false;
    bool m_closing = false;
    bool m_failText = false;
    int m_step = 0;

    QLabel* m_name = nullptr;
    QList<QLabel*> m_values;
    QLabel* m_ambientCaption = nullptr;
    QLabel* m_status = nullptr;
    QPushButton* m_read = nullptr;
};
