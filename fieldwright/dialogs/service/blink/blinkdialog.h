#pragma once
// "Blink Fixtures": the fixtures selected on the map blink one after another,
// in geometric order, over the shared USB wireless adapter. The run's join and
// exchanges are on a worker, the window continuing at its end; its waits run on the clock.

#include <QDialog>
#include <QList>
#include <QPointer>

#include <memory>

#include "heldrecord.h"

class AdapterJoin;
class PMU;
class PMU_Remote;
class PressWork;
class QCheckBox;
class QLabel;
class QPushButton;
class RVModel;

class BlinkDialog : public QDialog
{
    Q_OBJECT

public:
    // Firmware 1.1.4 and later have the identification mode of register 0x49.
    static constexpr quint64 s_idModeFirmware = 0x010104000000ull;

    // pmus: records of model's map, held by it and looked up at each use; those that left the
    // map are passed over, and a press with none left says so.
    BlinkDialog(RVModel* model, const QList<PMU*>& pmus, QWidget* parent = nullptr);
    // pmus: records of the caller's own, on no map, that outlive the dialog.
    BlinkDialog(const QList<PMU*>& pmus, QWidget* parent = nullptr);
    ~BlinkDialog() override;

    // Sorts by x then y when the fixtures spread wider than high, else by y then x;
    // equal keys keep their order.
    static void sortFixturesGeometrically(QList<PMU*>& pmus);
    // The fixtures still there, in blinking order.
    QList<PMU*> fixtures() const;
    bool isStopped() const { return m_stop; }

public slots:
    void on_action_pushButton_pressed();
    void on_done_pushButton_pressed();
    void reject() override;
    void updateLabel(const QString& text);

private slots:
    void slot_gatewayDeleted();

private:
    // What the run's worker shares with the window: its flags, set by the window.
    struct Run;
    void blinkFixture();
    // Worker: the run over every fixture, pass after pass until it is stopped.
    void blinkAll(Run& run);
    // Worker: one fixture's blink through conn; false when it was passed over.
    bool blinkByIdMode(Run& run, PMU_Remote& conn, bool last);
    bool blinkByOverrides(Run& run, PMU_Remote& conn);
    // Worker: waits ms on the clock, ending early at the stop flag.
    static void wait(Run& run, int ms);
    static bool ended(const Run& run);
    void select(int index, bool on);

    RVModel* m_model = nullptr;
    HeldRecords<PMU> m_held;
    QList<PMU*> m_own;  // when there is no map
    HeldRecords<PMU> m_runHeld;  // the run's, in its order
    QList<PMU*> m_runOwn;
    QString m_nwid;
    bool m_stop = true;
    bool m_running = false;
    std::shared_ptr<Run> m_run;
    QPointer<PressWork> m_press;
    AdapterJoin* m_join = nullptr;

    QLabel* m_status = nullptr;
    QCheckBox* m_blinkOnce = nullptr;
    QPushButton* m_action = nullptr;
};
