#pragma once
// Checks whether fixtures and sensors answer on a wireless network: joins the
// shared USB wireless adapter to the chosen network and reads one register of
// every device through the gateway command-list worker; on request goes on
// over every network the adapter hears for the devices not found yet (that scan on
// a worker, the window answering; Stop and the close end it).

#include <QDialog>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>

#include <memory>
#include <vector>

#include "heldrecord.h"
#include "networkfoundresult.h"

class AdapterJoin;
class GWCommandThread;
class NetworkChooser;
class PMU;
class PressWork;
class QCheckBox;
class QLabel;
class QPushButton;
class QTextEdit;
class RVModel;
class Sensor_Remote;
struct GWCommandListEntry;

class PingDialog : public QDialog
{
    Q_OBJECT

public:
    // pmus: records of model's map, held by it and looked up as each pass begins (one that left
    // the map is dropped with a word); sensors: the caller's copies, living as long as the dialog.
    PingDialog(RVModel* model, const QList<PMU*>& pmus, const QList<Sensor_Remote*>& sensors,
               QWidget* parent = nullptr);
    // pmus: records of the caller's own, on no map, that outlive the dialog.
    PingDialog(const QList<PMU*>& pmus, const QList<Sensor_Remote*>& sensors, QWidget* parent = nullptr);
    ~PingDialog() override;

    GWCommandThread* worker() const { return m_worker; }
    bool isPinging() const { return m_pinging; }

public slots:
    void on_pingFixture_pushButton_pressed();
    void on_done_pushButton_pressed();
    void on_netDefault_checkBox_stateChanged(int state);
    void on_networkUp_toolButton_pressed();
    void on_networkDown_toolButton_pressed();

    void slotCommandSucceeded(GWCommandListEntry* entry);
    void slotCommandFailed(GWCommandListEntry* entry);
    void slotGWCommandThreadFinished();
    void slotMessage(const QString& text);
    void slotError(const QString& text);
    void slotShowNeedCoordinationDialog(const QString& nwid);
    void slotShowBifurcatedNetworkDialog();
    void slot_gatewayDeleted();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void done(int result) override;

private:
    void buildForm();
    void createNetworkCombos(bool encrypted);
    void setupNetworkCombos(const QString& nwid);
    void resetLabels();
    void adjustControlsToPingingState();
    void slot_join_connect_read();
    // The first pass, on the chosen network, once the scan (if any) has ended.
    void pingOnChosen();
    void pingOnNetwork(const networkFoundResultWithRssi& network);
    void printToLog(const QString& text);
    void printToLogRed(const QString& text);
    QString chosenNwid() const;
    GWCommandListEntry* newEntry();
    int deviceCount() const { return int(m_fixtureTexts.size() - m_gone + m_sensors.size()); }
    // The i-th fixture given, while it is still there; null once it left the map.
    PMU* fixtureAt(qsizetype i) const;
    // The index of an entry's fixture, or -1.
    qsizetype fixtureOf(const GWCommandListEntry* entry) const;

    RVModel* m_model = nullptr;
    HeldRecords<PMU> m_held;
    QList<PMU*> m_own;  // when there is no map
    QStringList m_fixtureTexts;  // their serial numbers, as the dialog was made
    int m_gone = 0;
    QHash<const GWCommandListEntry*, qsizetype> m_entryFixture;  // an entry's fixture, by its index
    QList<Sensor_Remote*> m_sensors;
    QList<qsizetype> m_pmusToFind;
    QList<Sensor_Remote*> m_sensorsToFind;
    QString m_nwid;
    bool m_z01 = false;  // opened for the adapter's child network, which the lists cannot name
    QList<networkFoundResultWithRssi> m_foundNetworks;
    QPointer<PressWork> m_scanWork;  // the any-network scan while it runs
    GWCommandThread* m_worker = nullptr;
    bool m_pinging = false;
    int m_successes = 0;
    // Every entry handed to the worker; freed once the worker has ended.
    std::vector<std::unique_ptr<GWCommandListEntry>> m_entries;

    AdapterJoin* m_join = nullptr;
    NetworkChooser* m_chooser = nullptr;
    QLabel* m_titleLabel = nullptr;
    QLabel* m_snLabel = nullptr;
    QTextEdit* m_results = nullptr;
    QCheckBox* m_anyNetwork = nullptr;
    QCheckBox* m_netDefault = nullptr;
    QPushButton* m_done = nullptr;
    QPushButton* m_ping = nullptr;
};
