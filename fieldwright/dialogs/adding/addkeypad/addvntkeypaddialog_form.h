#pragma once
// The keypad adding dialog's form, built in code: one page stack of five
// pages. The dialog's "on_<object>_<signal>" slots are wired by these object names.

class QButtonGroup;
class QComboBox;
class QDialog;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTableWidget;
class QWidget;

class Ui_AddVntKeypadDialog
{
public:
    void setupUi(QDialog* dialog);
    void retranslateUi(QDialog* dialog);

    QStackedWidget* stackedWidget = nullptr;

    QWidget* method_page = nullptr;
    QLabel* method_label = nullptr;
    QButtonGroup* method_buttonGroup = nullptr;
    QRadioButton* discover_radioButton = nullptr;
    QRadioButton* enterSerials_radioButton = nullptr;
    QPushButton* method_cancel_pushButton = nullptr;
    QPushButton* method_next_pushButton = nullptr;

    QWidget* enterSerial_page = nullptr;
    QLabel* enterSerial_instruction_label = nullptr;
    QLabel* enterSerial_network_label = nullptr;
    QComboBox* netGroup_comboBox = nullptr;
    QComboBox* netFreq_comboBox = nullptr;
    QLabel* enterSerial_serial_label = nullptr;
    QLineEdit* serialNumber_lineEdit = nullptr;
    QPushButton* connect_pushButton = nullptr;
    QLabel* status2_label = nullptr;
    QLabel* status3_label = nullptr;
    QPushButton* enterSerial_cancel_pushButton = nullptr;
    QPushButton* enterSerial_next_pushButton = nullptr;

    QWidget* discover_page = nullptr;
    QLabel* discover_network_label = nullptr;
    QComboBox* network_comboBox = nullptr;
    QPushButton* discover_pushButton = nullptr;
    QTableWidget* tableWidget = nullptr;
    QLabel* status_label = nullptr;
    QPushButton* scanNetworks_pushButton = nullptr;
    QPushButton* discover_cancel_pushButton = nullptr;
    QPushButton* discover_next_pushButton = nullptr;

    QWidget* name_page = nullptr;
    QLabel* name_serial_label = nullptr;
    QLabel* serialNumber_label = nullptr;
    QLabel* name_name_label = nullptr;
    QLineEdit* name_lineEdit = nullptr;
    QLabel* name_zone_label = nullptr;
    QComboBox* zone_comboBox = nullptr;
    QLabel* name_description_label = nullptr;
    QLineEdit* description_lineEdit = nullptr;
    QPushButton* name_cancel_pushButton = nullptr;
    QPushButton* program_later_pushButton = nullptr;
    QPushButton* program_pushButton = nullptr;

    QWidget* program_page = nullptr;
    QProgressBar* sharedProgram_progressBar = nullptr;
    QLabel* sharedProgram_status_label = nullptr;
    QLabel* blank_label = nullptr;
    QLabel* blank_label2 = nullptr;
    QPushButton* sharedProgram_cancel_pushButton = nullptr;
    QPushButton* sharedProgram_retry_pushButton = nullptr;
    QPushButton* sharedProgram_addAnother_pushButton = nullptr;
};
