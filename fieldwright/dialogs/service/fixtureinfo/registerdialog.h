#pragma once
// "Read Fixture Info": reads one fixture's identity, temperature, usage
// counters, levels, sensor timeout and daylight-harvesting state over the
// shared USB wireless adapter, one register step every 10 ms on the GUI thread.

#include <QDialog>
#include <QList>

#include <memory>

class AdapterJoin;
class PMU;
class PMU_Remote;
class QLabel;
class QPushButton;

class RegisterDialog : public QDialog
{
    Q_OBJECT

public:
    static constexpr int s_stepMs = 10;
    static constexpr int s_lastStep = 6;
    static constexpr int s_stopped = 99;

    // pmus: owned by the caller and holding at least one fixture; the first is read.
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
    void readRegisters();
    void reject() override;
    void resetRegisterLabels();

private slots:
    // The adapter went: the record lets it go, so it is never used again.
    void forgetAdapter();

private:
    bool connectToFixture();
    void status(const QString& text);
    // A failed step: its text and log line; the sequence then ends.
    void fail(const QString& text, const char* logText);
    bool readStep(int step);
    void finish();

    QList<PMU*>* m_pmus;
    std::unique_ptr<PMU_Remote> m_remote;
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
