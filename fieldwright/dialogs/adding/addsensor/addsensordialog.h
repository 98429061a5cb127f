#pragma once
// The wizard that adds one wireless sensor node of a kind to the map: found
// by typed serial number, by wireless discovery or on a USB cable, then
// named and programmed at once or added to the map only. Every device step
// starts deferred so that its status text shows first; the shared adapter's
// exchanges run on workers and the page continues at their end.
// The two analogue converters are public for the sensor editor as well.

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class CCSPowerMeter;
class DialogHost;
class EmberGateway;
class Gateway;
class PressWork;
class KXAIOSensor;
class KXClockTimer;
class KXResult;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QTableWidgetItem;
class RVModel;
class Sensor;
class Sensor_Remote;
class Sensor_USB;
struct networkFoundResultWithRssi;
class Ui_AddSensorDialog;

class AddSensorDialog : public QDialog
{
    Q_OBJECT

public:
    enum Road { NoRoad = 0, EnterSerial, Discover, Usb };

    AddSensorDialog(int kind, RVModel* model, DialogHost& host, QWidget* parent = nullptr);
    ~AddSensorDialog() override;

    // An analogue channel's low/high pair to the device's gain/offset (voltage: 0-10 V, else
    // 4-20 mA), and back; each the other's inverse.
    static void convertLowHighToGainOffset(bool voltage, double& low, double& high, double& gain, double& offset);
    static void convertGainOffsetToHighLow(bool voltage, double& gain, double& offset, double& low, double& high);
    static constexpr double s_kV = 32760.0 / 19.0;
    static constexpr double s_kI = 1.0 / 2615.5584;

    // The kind's texts and settings.
    struct KindInfo
    {
        const char* title;
        const char* defaultName;
        const char* defaultGroup;
        bool frequencyRow;
        bool sleepy;
        unsigned int discoveryCode;  // 0: sleepy discovery
        const char* firmwareCode;    // null: no USB road
        const char* firmwareTitle;
    };
    static const KindInfo* kindInfo(int kind);

    // A typed serial text: 7 or 8 hexadecimal digits, or a label's text; 0 and false when neither.
    static bool parseSerialText(const QString& text, quint64& sn);
    // The signal icon level 1 to 5 of an RSSI in dBm.
    static int signalLevel(int rssi);
    static void setSignalStrengthIconForItem(QTableWidgetItem* item, int rssi);

    Ui_AddSensorDialog* ui() const { return m_ui.get(); }
    int kind() const { return m_kind; }
    // Whether a run of this dialog put a sensor into the map.
    bool addedToMap() const { return m_addedToMap; }

    // The dialog state the pages share.
    RVModel* m_model;
    DialogHost& m_host;
    const int m_kind;
    Sensor_Remote* m_sensorRemote = nullptr;
    // The adapter m_sensorRemote talks through, held as long as it does: an adapter that is
    // pulled out is then dropped by the shared holder without being freed under the object.
    std::shared_ptr<EmberGateway> m_remoteAdapter;
    Sensor_USB* m_sensorUSB = nullptr;
    bool m_groupBoxReacting = false;
    bool m_groupBoxHandling = false;
    bool m_discovering = false;  // a round's answers count
    // A discovery runs, from Discover until it ends (Stop, complete, a failure), the pause
    // between rounds included: Stop Discovering ends it whenever pressed.
    bool m_discoveryRuns = false;
    // The shared adapter's exchanges at work on their workers (PressWork::startThen): the join,
    // then its settle, in m_joinPress.
    QPointer<PressWork> m_joinPress;
    QPointer<PressWork> m_lookupPress;
    QPointer<PressWork> m_scanPress;
    QPointer<PressWork> m_roundPress;
    QPointer<PressWork> m_programPress;
    // The USB road's search and reads, or its unplug check, on a worker.
    QPointer<PressWork> m_usbPress;
    quint64 m_extPanId = 0;
    quint32 m_chMask = 0;
    QString m_joinedNetwork;
    int m_selectedRow = -1;
    quint64 m_sn = 0;
    bool m_snValid = false;
    quint64 m_eui64 = 0;
    QString m_usbNetworkId;
    bool m_succeeded = false;
    bool m_failedBeforeProgramming = false;
    bool m_addedToMap = false;
    KXClockTimer* m_usbPollTimer = nullptr;
    KXClockTimer* m_discoverPauseTimer = nullptr;
    KXClockTimer* m_unplugTimer = nullptr;

    // Analogue channel values as read by the validation (index 0 and 1).
    struct ChannelValues
    {
        double low = 0;
        double high = 0;
        double rangeMin = 0;
        double rangeMax = 0;
        double gain = 0;
        double offset = 0;
    };
    ChannelValues m_channel[2];
    // The Modbus lines, in the order added.
    QList<QHBoxLayout*> m_modbusLayouts;
    QList<QLabel*> m_modbusChannelLabels;
    QList<QComboBox*> m_modbusChannelBoxes;
    QList<QLabel*> m_modbusNameLabels;
    QList<QLineEdit*> m_modbusNames;

    Road road() const;
    // The network id of the enter-serial road's two boxes.
    QString enterSerialNetworkId() const;

signals:
    void sigMapChanged();

public slots:
    void done(int result) override;

    // Method page and wireless roads.
    void on_method_next_pushButton_pressed();
    void on_netGroup_comboBox_currentIndexChanged(int index);
    void on_serialNumber_lineEdit_textChanged(const QString& text);
    void on_connect_pushButton_pressed();
    void slot_connectToSensor();
    void on_enterSerial_next_pushButton_pressed();
    void on_scanNetworks_pushButton_pressed();
    void slot_scanNetworks();
    void slot_clearStatusLabel();
    void on_discover_pushButton_pressed();
    void slot_startDiscovering();
    void slotSensorDiscovered(quint64 sn, quint64 shortAddress);
    void slot_discoverTimeout();
    void slot_discoverTimeoutWaitComplete();
    void on_tableWidget_itemSelectionChanged();
    void on_discover_next_pushButton_pressed();
    void on_method_cancel_pushButton_pressed();
    void on_enterSerial_cancel_pushButton_pressed();
    void on_discover_cancel_pushButton_pressed();
    void on_name_cancel_pushButton_pressed();
    void on_sharedProgram_cancel_pushButton_pressed();

    // Name page and programming.
    void on_program_pushButton_pressed();
    void slot_programSensor();
    void on_program_later_pushButton_pressed();
    void on_sensorGroup_comboBox_currentIndexChanged(int index);
    void on_sharedProgram_retry_pushButton_pressed();
    void on_sharedProgram_addAnother_pushButton_pressed();

    // Kind panels.
    void on_ch1active_checkBox_toggled(bool on);
    void on_ch2active_checkBox_toggled(bool on);
    void on_ch1_10v_radioButton_toggled(bool on);
    void on_ch2_10v_radioButton_toggled(bool on);
    void on_addModbusChannel_pushButton_pressed();
    void on_deleteModbusChannel_pushButton_pressed();

    // USB road.
    void slot_usbConnect_page_poll();
    void on_cancelUSB_pushButton_pressed();
    void slot_waitForDisconnect();

public:
    void buildAllNetworksComboBox();
    void buildDiscoveryNetworkComboBox();
    int addScannedNetworksToComboBox(QList<networkFoundResultWithRssi>& found);
    // Joins the network of m_extPanId and m_chMask, unless joined to it already, and lets it
    // settle; then(joined) runs at the end, unless the dialog closed first.
    void joinNetworkThen(std::function<void(bool joined)> then);
    void discoverOnNetwork(bool join);
    void createNewSensorRemote(quint64 sn, quint16 shortAddress, const QString& nwid, Gateway* adapter);
    void updateButtonStatus();

    bool validateFields();
    // Fills the record for the map (place, name, identity, group, zone, network); false, with
    // the warning, when its zone is gone.
    bool prepareSensorRecord(Sensor* record, bool mapOnly);
    bool addSensorToModel(Sensor* record, bool unused, bool mapOnly);
    void setFinishedProgrammingButtons();
    // Program Now's end, on the window's thread: record goes into the map when the device took
    // it (r); left: what a failure could not write back on device sn.
    void finishProgramming(KXResult r, std::unique_ptr<Sensor> record, const QStringList& left, const QString& sn);
    // What a programming run's worker leaves for its end; taken: the wizard took it
    // (finishProgramming).
    struct ProgrammingEnd
    {
        bool programmed = false;
        QStringList left;
        QString sn;
        bool taken = false;
    };
    // Once press's worker has ended with the wizard closed (its end not taken), a box tells what
    // the sensor is left holding: programmed but not in the map, or partly programmed.
    static void tellOnceClosed(PressWork* press, const std::shared_ptr<const ProgrammingEnd>& end);
    static QString partlyProgrammedText(const QString& sn, const QStringList& left);
    void buildZoneComboBox();
    void buildSensorGroupComboBox();
    void buildFrequencyComboBox();
    // The map record of the kind with its panel values; ctSizeParsed: the power meter's field read.
    Sensor* makeRecordForKind(bool& ctSizeParsed);

    void setupControlsForSensorType();
    void setChannelControlsState(int channel, bool enabled);
    void updateRadioButtonLabels();
    bool calcKxaioValuesFromFields(KXAIOSensor* node);
    bool calcCCSPowerMeterValuesFromFields(CCSPowerMeter* meter);
    void addOneModbusChannelLineToLayout();
    void buildPhaseComboBox();

    // A device object of the kind on port (null for a kind without a cable form); any thread.
    static Sensor_USB* newSensorUSB(int kind, const QString& port);
    bool validateFirmwareCodeForSensorType(const QString& code);
    // The search's reads of m_sensorUSB checked and taken: the name page, or back to the method page.
    void takeUsbReads(const QString& fwRev, const QString& prodCode, const QString& eui, const QString& panid,
                      const QString& chmask, const QString& code);

private:
    // A join, lookup, scan or discovery request of this dialog is at work: a press that
    // needs the adapter meanwhile does nothing.
    bool adapterBusy() const;
    // The busy cursor while any of them works.
    void showWorking();
    // Connect's lookup of m_sn through held, on a worker, after its join.
    void lookUpSensor(const std::shared_ptr<EmberGateway>& held, const QString& nwid);
    // The discovery's request of a round, on a worker.
    void requestDiscoveryRound(const std::shared_ptr<EmberGateway>& adapter);
    void deleteSensorRemote();
    void deleteSensorUSB();
    void showDiscoverIdle();
    // Ends the discovery: the adapter's signals let go, the pause and a round's request ended.
    void endDiscovery();
    void emptyTable();
    void connectAdapterDiscovery(EmberGateway* adapter, bool on);
    void startUsbPoll();
    // The USB road's failure: the object goes, back to the method page.
    void usbFailed();

    std::unique_ptr<Ui_AddSensorDialog> m_ui;
};
