#pragma once
// The firmware update dialog's form, built in code: a header over one page
// stack (choose, connection type, USB cable, selection, update). The dialog's
// "on_<object>_<signal>" slots are wired by these object names.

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
class QStackedWidget;
class QTableWidget;
class QTextEdit;
class QWidget;

class Ui_UpdateDlg
{
public:
    // Page indexes of topLevel_stackedWidget.
    enum Page { Choose = 0, ConnectType, UsbUpdate, Select, Update };

    void setupUi(QDialog* dialog);

    QLabel* header_text_label = nullptr;
    QLabel* header_icon_label = nullptr;
    QStackedWidget* topLevel_stackedWidget = nullptr;

    QWidget* choose_page = nullptr;
    QLineEdit* choose_package_lineEdit = nullptr;
    QPushButton* choose_choose_pushButton = nullptr;
    QStackedWidget* choose_StackedWidget = nullptr;
    QWidget* choose_status_page = nullptr;
    QLabel* choose_status_label = nullptr;
    QWidget* choose_image_page = nullptr;
    QTableWidget* choose_image_tableWidget = nullptr;
    QPushButton* choose_cancel_pushButton = nullptr;
    QPushButton* choose_next_pushButton = nullptr;

    QWidget* connectType_page = nullptr;
    QRadioButton* connectType_network_radioButton = nullptr;
    QCheckBox* connectType_usbWireless_checkbox = nullptr;
    QCheckBox* connectType_gateways_checkbox = nullptr;
    QRadioButton* connectType_usbCable_radioButton = nullptr;
    QButtonGroup* connectType_buttonGroup = nullptr;
    QPushButton* connectType_cancel_pushButton = nullptr;
    QPushButton* connectType_next_pushButton = nullptr;

    QWidget* usb_update_page = nullptr;
    QLabel* usbUpdate_label = nullptr;
    QProgressBar* usbUpdate_progressBar = nullptr;
    QTextEdit* usbUpdate_textEdit = nullptr;
    QPushButton* usbUpdate_clipboard_pushButton = nullptr;
    QPushButton* usbUpdate_cancel_pushButton = nullptr;
    QPushButton* usbUpdate_retry_pushButton = nullptr;
    QPushButton* usbUpdate_done_pushButton = nullptr;

    QWidget* select_page = nullptr;
    QRadioButton* select_fixtures_radioButton = nullptr;
    QRadioButton* select_zone_radioButton = nullptr;
    QComboBox* select_zone_comboBox = nullptr;
    QRadioButton* select_network_radioButton = nullptr;
    QComboBox* select_network_comboBox = nullptr;
    QLabel* select_summary_label = nullptr;
    QTableWidget* select_fixtures_tableWidget = nullptr;
    QPushButton* select_cancel_pushButton = nullptr;
    QPushButton* select_updateNow_pushButton = nullptr;

    QWidget* update_page = nullptr;
    QLabel* update_total_label = nullptr;
    QProgressBar* update_total_progressBar = nullptr;
    QGridLayout* update_gridLayout = nullptr;
    QLabel* update_exampleNetwork_label = nullptr;
    QProgressBar* update_exampleNetwork_progressBar = nullptr;
    QTextEdit* update_log_textEdit = nullptr;
    QPushButton* update_clipboard_pushButton = nullptr;
    QPushButton* update_cancel_pushButton = nullptr;
    QPushButton* update_retry_pushButton = nullptr;
    QPushButton* update_done_pushButton = nullptr;
};
