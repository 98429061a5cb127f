#pragma once
// "Blink Fixtures": the fixtures selected on the map blink one after another,
// in geometric order, over the shared USB wireless adapter. The run holds
// the GUI thread inside the button handler; its waits run on the clock.

#include <QDialog>
#include <QList>

#include <memory>

class AdapterJoin;
class KXClock;
class PMU;
class PMU_Remote;
class QCheckBox;
class QLabel;
class QPushButton;

class BlinkDialog : public QDialog
{
    Q_OBJECT

public:
    // Firmware 1.1.4 and later have the identification mode of register 0x49.
    static constexpr quint64 s_idModeFirmware = 0x010104000000ull;

    BlinkDialog(const QList<PMU*>& pmus, QWidget* parent = nullptr);
    ~BlinkDialog() override;

    // Sorts by x then y when the fixtures spread wider than high, else by y then x;
    // equal keys keep their order.
    static void sortFixturesGeometrically(QList<PMU*>& pmus);
    const QList<PMU*>& fixtures() const { return m_pmus; }
    bool isStopped() const { return m_stop; }

public slots:
    void on_action_pushButton_pressed();
    void on_done_pushButton_pressed();
    void reject() override;
    void updateLabel(const QString& text);
    bool join();

private slots:
    void slot_gatewayDeleted();

private:
    void blinkFixture();
    // One fixture's blink; false when it was passed over.
    bool blinkOne(PMU* pmu, bool last);
    bool blinkByIdMode(bool last);
    bool blinkByOverrides();
    // Waits ms on the clock, ending early at the stop flag.
    void wait(int ms);
    void select(PMU* pmu, bool on);
    bool ended() const { return m_stop || m_adapterLost; }

    QList<PMU*> m_pmus;
    QString m_nwid;
    bool m_stop = true;
    bool m_adapterLost = false;
    bool m_running = false;
    unsigned long m_lastLevel = 0;
    std::unique_ptr<PMU_Remote> m_conn;
    AdapterJoin* m_join = nullptr;
    KXClock* m_clock = nullptr;

    QLabel* m_status = nullptr;
    QCheckBox* m_blinkOnce = nullptr;
    QPushButton* m_action = nullptr;
};
