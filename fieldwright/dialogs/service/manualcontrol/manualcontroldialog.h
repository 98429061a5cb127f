#pragma once
// Dims one fixture by hand: the shared USB wireless adapter joins the
// fixture's network, the fixture's daylight harvesting and ramps are switched
// off while the dialog is open, and the slider drives its temporary override
// levels. Closing puts back what was switched off, on a worker of its own.
// The join and the connect run on workers; the window goes on at their end.

#include <QDialog>
#include <QList>
#include <QPointer>

#include <memory>

#include "heldrecord.h"

class AdapterJoin;
class FixtureUnitCopy;
class Gateway;
class LatestValuePress;
struct ValueWrite;
class PMU;
class PressWork;
class QLabel;
class QPushButton;
class QSlider;
class RVModel;

class ManualControlDialog : public QDialog
{
    Q_OBJECT

public:
    static constexpr int s_startMs = 1000;
    static constexpr unsigned long s_overrideSeconds = 180;

    // pmus: the map's fixture records; the first is controlled. model: the map they are in,
    // which the close's outcome reaches by its road (none: nothing reaches a record).
    ManualControlDialog(QList<PMU*>* pmus, RVModel* model, QWidget* parent = nullptr);
    ~ManualControlDialog() override;

    bool isJoined() const { return m_joined; }
    // A join or connect runs on its worker; the window goes on at its end.
    bool isWorking() const { return m_working; }
    bool isConnected() const { return m_connected; }
    // A level write is out on its worker, or a level waits for it.
    bool isWritingLevel() const;
    bool daylightFlag() const { return m_daylight; }
    bool rampFlag() const { return m_ramp; }

    // Each starts its exchange on a worker and returns at once (false: nothing started); its
    // end goes on with the next step.
    bool join();
    bool connectToFixture();
    // Any thread: pmu's own gateway does the write.
    static void setTempOverrideTimeout(PMU* pmu, unsigned long seconds);

public slots:
    void slot_joinAndConnectToFixture();
    void on_connect_pushButton_pressed();
    void on_dimmingSlider_valueChanged(int value);
    void on_ok_pushButton_pressed();
    void updateLabel(const QString& text);

private slots:
    void slot_gatewayDeleted();

private:
    void offerConnect();
    void setLevel(int percent);
    // One level's write, made as it goes out.
    ValueWrite levelWrite(int percent);
    void handOffRestores();
    // The fixture's record, looked up; null once it left the map (said once, the work ended).
    PMU* fixture();
    void recordGone();
    void joined(bool success);
    void chainEnded();

    struct ConnectRun;

    RVModel* m_model = nullptr;
    HeldRecord<PMU> m_pmu;
    HeldRecordWatch* m_watch = nullptr;
    bool m_gone = false;
    // The fixture's identity, for the close's restores whether or not its record is still there.
    std::unique_ptr<FixtureUnitCopy> m_unit;
    // The gateway the record had before this dialog bound it; put back at close.
    Gateway* m_previousGateway = nullptr;
    bool m_bound = false;
    Gateway* m_boundAdapter = nullptr;
    AdapterJoin* m_join = nullptr;
    QString m_nwid;
    bool m_working = false;  // a join or connect waits on its worker
    // The connect out on its worker, until its end is taken.
    std::shared_ptr<ConnectRun> m_connecting;
    QPointer<PressWork> m_connectWork;
    // A connect the close cut while it ran.
    std::shared_ptr<ConnectRun> m_cutConnect;
    bool m_joined = false;
    bool m_connected = false;
    bool m_daylight = false;
    bool m_ramp = false;
    // The slider's levels, written on a worker each, the latest winning.
    std::unique_ptr<LatestValuePress> m_levels;
    unsigned long m_savedRampUp = 0;
    unsigned long m_savedRampDown = 0;

    QLabel* m_status = nullptr;
    QSlider* m_slider = nullptr;
    QPushButton* m_connect = nullptr;
};
