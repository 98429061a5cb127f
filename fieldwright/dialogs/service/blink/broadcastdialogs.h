#pragma once
// Two dialogs that address a whole wireless network by one broadcast of the
// shared USB wireless adapter: a blink repeated every 4 seconds until
// stopped, and a single wireless reset.

#include <QDialog>

class AdapterJoin;
class KXClockTimer;
class NetworkChooser;
class PMU;
class QKeyEvent;
class QLabel;
class QPushButton;
class RVModel;

class BroadcastBlinkDialog : public QDialog
{
    Q_OBJECT

public:
    static constexpr int s_startMs = 50;
    static constexpr int s_periodMs = 4000;
    // Register 0x49 to mode 04 (middle flash) for 4 seconds.
    static QString blinkCommand();

    // pmu: the fixture selected on the map, or null.
    BroadcastBlinkDialog(RVModel* model, PMU* pmu, QWidget* parent = nullptr);
    ~BroadcastBlinkDialog() override;

    bool isBlinking() const { return m_blink; }
    AdapterJoin* adapterJoin() const { return m_join; }
    NetworkChooser* chooser() const { return m_chooser; }

public slots:
    void on_blinkNetwork_pushButton_pressed();
    void on_done_pushButton_pressed();
    void slot_join_blink();
    void slot_blinkNetwork();
    void slot_gatewayDeleted();
    void resetButtons();
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void status(const QString& text);

    NetworkChooser* m_chooser = nullptr;
    AdapterJoin* m_join = nullptr;
    QLabel* m_status = nullptr;
    QPushButton* m_blinkButton = nullptr;
    // One timer for the whole cycle (the 50 ms start, then every 4 s), so a
    // Stop followed by Blink never leaves a second chain running.
    KXClockTimer* m_timer = nullptr;
    bool m_joinPending = false;
    bool m_blink = false;
};

class BroadcastWirelessResetDialog : public QDialog
{
    Q_OBJECT

public:
    static constexpr int s_reportMs = 2000;

    // model: its encryption setting fills the lists, as in the blink twin, so
    // an encrypted site resets its own networks. pmu may be null.
    BroadcastWirelessResetDialog(RVModel* model, PMU* pmu, QWidget* parent = nullptr);
    ~BroadcastWirelessResetDialog() override;

    AdapterJoin* adapterJoin() const { return m_join; }
    NetworkChooser* chooser() const { return m_chooser; }

public slots:
    void on_wirelessResetNetwork_pushButton_pressed();
    void on_done_pushButton_pressed();
    bool join_reset();
    void wirelessResetNetwork();
    void slot_reportDone();
    void slot_clearStatus();
    void slot_gatewayDeleted();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    NetworkChooser* m_chooser = nullptr;
    AdapterJoin* m_join = nullptr;
    QLabel* m_status = nullptr;
};
