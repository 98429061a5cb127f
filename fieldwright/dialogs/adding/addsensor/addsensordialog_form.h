/*
 * Gives the dialog's code one set of pointers to the widgets of the wizard. The pointers are null
 * until setupUi has run and are plain observers afterwards: the widgets belong to the dialog and
 * go away with it. The dialog reads and changes the controls directly through these public
 * members, so a renamed member also affects the code that uses it.
 */
#pragma once
// The sensor wizard's form, built in code: a heading over a stack of six
// pages. The dialog's "on_<object>_<signal>" slots are wired by these names.

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDialog;
class QGridLayout;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QStackedWidget;
class QTableWidget;
class QWidget;

class Ui_AddSensorDialog
{
public:
    void setupUi(QDialog* dialog);

    QLabel* heading_label = nullptr;
    // Page indexes follow the order of creation in setupUi: method 0, enter serial 1, discover 2,
    // USB 3, name 4, program 5.
    QStackedWidget* stackedWidget = nullptr;

    QWidget* method_page = nullptr;
    QRadioButton* enterSerials_radioButton = nullptr;
    QRadioButton* discover_radioButton = nullptr;
    QRadioButton* usb_radioButton = nullptr;
    QPushButton* method_cancel_pushButton = nullptr;
    QPushButton* method_next_pushButton = nullptr;

    QWidget* enterSerial_page = nullptr;
    QLineEdit* serialNumber_lineEdit = nullptr;
    QComboBox* netGroup_comboBox = nullptr;
    QComboBox* netFreq_comboBox = nullptr;
    QLabel* status2_label = nullptr;
    QPushButton* connect_pushButton = nullptr;
    QPushButton* enterSerial_cancel_pushButton = nullptr;
    QPushButton* enterSerial_next_pushButton = nullptr;

    QWidget* discover_page = nullptr;
    QComboBox* network_comboBox = nullptr;
    QTableWidget* tableWidget = nullptr;
    QLabel* status_label = nullptr;
    QPushButton* discover_pushButton = nullptr;
    QPushButton* scanNetworks_pushButton = nullptr;
    QPushButton* discover_cancel_pushButton = nullptr;
    QPushButton* discover_next_pushButton = nullptr;

    QWidget* usb_page = nullptr;
    QLabel* _usbConnect_label = nullptr;
    QLabel* usbConnect_status_label = nullptr;
    QPushButton* cancelUSB_pushButton = nullptr;

    QWidget* name_page = nullptr;
    QScrollArea* scrollArea = nullptr;
    QLineEdit* name_lineEdit = nullptr;
    QLineEdit* description_lineEdit = nullptr;
    QLabel* serialNumber_label = nullptr;
    QComboBox* zone_comboBox = nullptr;
    QComboBox* sensorGroup_comboBox = nullptr;
    QLabel* frequency_label = nullptr;
    QComboBox* frequency_comboBox = nullptr;
    // Of the three panels vibe_widget, ccs_widget and kxaio_widget, at most one is shown,
    // depending on the sensor kind.
    QWidget* vibe_widget = nullptr;
    QRadioButton* vibrationMode_radioButton = nullptr;
    QRadioButton* impactMode_radioButton = nullptr;
    QWidget* ccs_widget = nullptr;
    QLineEdit* ctSize_lineEdit = nullptr;
    QComboBox* phases_comboBox = nullptr;
    QWidget* kxaio_widget = nullptr;
    // New Modbus lines go below the last row of this grid.
    QGridLayout* kxaio_gridLayout = nullptr;
    // The controls of one analogue channel. Grouping them lets the same code build, relabel and
    // read both channels.
    struct Channel
    {
        QLabel* title = nullptr;
        // Switches the channel on or off. It stays usable when the rest is disabled, otherwise the
        // channel could not be turned on again.
        QCheckBox* active = nullptr;
        QLabel* modeLabel = nullptr;
        // Checked means voltage; code reads this button alone and takes unchecked as current,
        // relying on the exclusive group with mA20.
        QRadioButton* v10 = nullptr;
        QRadioButton* mA20 = nullptr;
        QLabel* nameLabel = nullptr;
        QLineEdit* name = nullptr;
        QLabel* enterLabel = nullptr;
        // This caption and highLabel follow the mode: 0 V and 10 V, or 4 mA and 20 mA.
        QLabel* lowLabel = nullptr;
        QLineEdit* low = nullptr;
        QLabel* highLabel = nullptr;
        QLineEdit* high = nullptr;
        QLabel* unitsLabel = nullptr;
        QLineEdit* units = nullptr;
        QLabel* rangeLimitsLabel = nullptr;
        QLabel* rangeMinLabel = nullptr;
        QLineEdit* rangeMin = nullptr;
        QLabel* rangeMaxLabel = nullptr;
        QLineEdit* rangeMax = nullptr;
    };
    // Counted from 0, while object names and setChannelControlsState count from 1: ch[0] is
    // channel 1.
    Channel ch[2];
    QPushButton* addModbusChannel_pushButton = nullptr;
    QPushButton* deleteModbusChannel_pushButton = nullptr;
    QLabel* warning_label_2 = nullptr;
    QPushButton* name_cancel_pushButton = nullptr;
    QPushButton* program_later_pushButton = nullptr;
    QPushButton* program_pushButton = nullptr;

    QWidget* program_page = nullptr;
    QProgressBar* sharedProgram_progressBar = nullptr;
    QLabel* sharedProgram_status_label = nullptr;
    QPushButton* sharedProgram_cancel_pushButton = nullptr;
    QPushButton* sharedProgram_retry_pushButton = nullptr;
    QPushButton* sharedProgram_addAnother_pushButton = nullptr;
};
