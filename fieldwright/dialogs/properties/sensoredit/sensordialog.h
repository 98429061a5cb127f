#pragma once
// Edits one wireless sensor of the map. Changes the device does not need to
// know are stored at "Done"; the others ("Next") are programmed into the
// sensor over a USB cable (on the GUI thread, paced by the dialog's clock
// timers) or through the shared USB adapter (on a worker).

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

#include "heldrecord.h"

class KXAIOSensor;
class KXClockTimer;
class PressWork;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QStackedWidget;
class QWidget;
class RVModel;
class Sensor;
class Sensor_USB;

class SensorDialog : public QDialog
{
    Q_OBJECT

public:
    SensorDialog(RVModel* model, Sensor* sensor, QWidget* parent = nullptr);
    ~SensorDialog() override;

    struct Channel
    {
        QCheckBox* active = nullptr;
        QRadioButton* v10 = nullptr;
        QRadioButton* mA20 = nullptr;
        QLineEdit* name = nullptr;
        QLabel* lowLabel = nullptr;
        QLineEdit* low = nullptr;
        QLabel* highLabel = nullptr;
        QLineEdit* high = nullptr;
        QLineEdit* units = nullptr;
        QLineEdit* rangeMin = nullptr;
        QLineEdit* rangeMax = nullptr;
        QList<QWidget*> controls;  // all but the "Active" box
    };
    struct Form
    {
        QStackedWidget* stackedWidget = nullptr;
        QWidget* edit_page = nullptr;
        QWidget* program_page = nullptr;
        QScrollArea* scrollArea = nullptr;
        QLineEdit* name_lineEdit = nullptr;
        QLineEdit* serialNumber_lineEdit = nullptr;
        QLineEdit* description_lineEdit = nullptr;
        QComboBox* sensorGroup_comboBox = nullptr;
        QComboBox* zone_comboBox = nullptr;
        QLabel* frequency_label = nullptr;
        QComboBox* frequency_comboBox = nullptr;
        QWidget* ccs_widget = nullptr;
        QComboBox* phases_comboBox = nullptr;
        QLineEdit* ctSize_lineEdit = nullptr;
        QWidget* vibe_widget = nullptr;
        QRadioButton* vibrationMode_radioButton = nullptr;
        QRadioButton* impactMode_radioButton = nullptr;
        QWidget* kxaio_widget = nullptr;
        QGridLayout* kxaio_widget_layout = nullptr;
        Channel ch[2];
        QPushButton* addModbusChannel_pushButton = nullptr;
        QPushButton* deleteModbusChannel_pushButton = nullptr;
        QLabel* warning_label = nullptr;
        QPushButton* editCancel_pushButton = nullptr;
        QPushButton* editAction_pushButton = nullptr;

        QLabel* syncRequired_label = nullptr;
        QLabel* tempRhWarning_label = nullptr;
        QLabel* later_label = nullptr;
        QButtonGroup* syncChoice = nullptr;
        QRadioButton* syncNowWireless_radioButton = nullptr;
        QRadioButton* syncNowUSB_radioButton = nullptr;
        QRadioButton* syncLater_radioButton = nullptr;
        QLabel* status_label = nullptr;
        QPushButton* syncBack_pushButton = nullptr;
        QPushButton* syncCancel_pushButton = nullptr;
        QPushButton* syncAction_pushButton = nullptr;
    };
    Form* ui;

    // The firmware code register 0x41 holds on a sensor of the kind; null when the cable
    // road does not know the kind.
    static const char* expectedFirmwareCode(int kind);
    // A channel number as the form shows it: 5 "5.0", 12.5 "12.5", 0 "0.0".
    static QString numberText(double value);

    bool changesRequireSyncing();
    // Writes the map-only changes; false only when the power meter's CT size does not read.
    bool saveNonSyncChanges();
    bool validateFields();

    // The sensor, or null after telling the user it left the map (once) and closing.
    Sensor* sensor();
    // The map's road tells before the sensor is freed: a search or sync at work is ended.
    void sensorGone();

    RVModel* m_model;
    // Looked up at each use: the map may free the sensor while the dialog is open.
    HeldRecord<Sensor> m_sensor;
    QString m_snText;
    bool m_toldGone = false;
    const int m_kind;
    QString m_deviceName;
    quint32 m_deviceFrequency = 0;
    struct ChannelValues
    {
        double gain = 0;
        double offset = 0;
        double low = 0;
        double high = 0;
        double rangeMin = 0;
        double rangeMax = 0;
    };
    ChannelValues m_channel[2];
    QList<QHBoxLayout*> m_modbusLayouts;
    QList<QLabel*> m_modbusChannelLabels;
    QList<QComboBox*> m_modbusChannelBoxes;
    QList<QLabel*> m_modbusNameLabels;
    QList<QLineEdit*> m_modbusNames;
    bool m_initialised = false;
    bool m_programmed = false;
    KXClockTimer* m_usbSearchTimer = nullptr;
    QPointer<PressWork> m_syncPress;  // the wireless road, or the cable's search or sync, at work

public slots:
    void done(int result) override;
    void slotUpdateActionButton();
    void on_editAction_pushButton_pressed();
    void on_editCancel_pushButton_pressed();
    void on_sensorGroup_comboBox_currentIndexChanged(int index);
    void on_ch1active_checkBox_toggled(bool on);
    void on_ch2active_checkBox_toggled(bool on);
    void on_ch1_10v_radioButton_toggled(bool on);
    void on_ch2_10v_radioButton_toggled(bool on);
    void on_addModbusChannel_pushButton_pressed();
    void on_deleteModbusChannel_pushButton_pressed();

    void on_syncAction_pushButton_pressed();
    void on_syncBack_pushButton_pressed();
    void on_syncCancel_pushButton_pressed();
    void slotUsbConnectAndProgram();
    void slotWirelessConnectAndProgram();

signals:
    // A record of the map changed.
    void sigMapChanged();

public:
    // Worker: joins nwid through the shared adapter and lets it settle; status gets the
    // page's line. False when it did not join or the worker was stopped.
    static bool joinNetwork(const QString& nwid, const std::function<void(const QString&)>& status);

private:
    void buildForm();
    void buildSensorGroupComboBox();
    void buildZoneComboBox();
    void buildFrequencyComboBox();
    void buildPhaseComboBox();
    void setupControlsForSensorType();
    void populateKxaioControls();
    void calcKxaioValuesFromFields(KXAIOSensor* node);
    void updateRadioButtonLabels();
    void setChannelControlsState(int channel, bool enabled);
    void addOneModbusChannelLineToLayout();
    // The mode the radio buttons choose (1 vibration, 2 impact); the record's when neither.
    quint32 chosenVibrationMode() const;
    quint32 selectedFrequency() const;

    // The fields the device is programmed from: name, frequency, zone, vibration mode.
    void applyDeviceFields(Sensor& record) const;
    // A record outside the map for programming, from the record and the form; and the
    // record's take of it once the device took it all.
    void prepareProgramming(Sensor& scratch) const;
    void takeProgrammed(const Sensor& scratch);
    // Programs the device found on the cable from the form's values, on a worker; the record
    // takes them, and what the device reported, only when the device took them all.
    void programOverCable(std::unique_ptr<Sensor_USB> device);

    // Program page outcomes.
    void showStatus(const QString& text, bool failure);
    void offerRetry(const QString& failure);
    // Retry, and what the device kept of the run when it could not all be written back.
    void programmingFailed(Sensor& device);
    void programmingSucceeded();
    QString snText() const;
};
