#pragma once
// The form of the automatic daylight calibration: four pages (choose,
// review, update, cleanup) on one stack under a bold title line.

class QCheckBox;
class QComboBox;
class QDialog;
class QGridLayout;
class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTableWidget;
class QTextEdit;
class QWidget;

struct Ui_DaylightBulkCalDialog
{
    void setupUi(QDialog* dialog);

    QLabel* header_text_label = nullptr;
    QLabel* header_icon_label = nullptr;
    QStackedWidget* topLevel_stackedWidget = nullptr;

    QWidget* choose_page = nullptr;
    QTableWidget* choose_light_tableWidget = nullptr;
    QRadioButton* choose_light_radioButton = nullptr;
    QRadioButton* choose_zone_radioButton = nullptr;
    QComboBox* choose_zone_comboBox = nullptr;
    QRadioButton* choose_network_radioButton = nullptr;
    QComboBox* choose_network_comboBox = nullptr;
    QLabel* choose_summary_label = nullptr;
    QCheckBox* choose_dimToOff_checkBox = nullptr;
    QCheckBox* choose_enableDH_checkBox = nullptr;
    QCheckBox* choose_skipDisable_checkBox = nullptr;
    QPushButton* choose_cancel_pushButton = nullptr;
    QPushButton* choose_next_pushButton = nullptr;

    QWidget* review_page = nullptr;
    QLabel* review_stop_label = nullptr;
    QLabel* review_night_label = nullptr;
    QLabel* review_calibrate_label = nullptr;
    QLabel* review_dim_label = nullptr;
    QLabel* review_enable_label = nullptr;
    QPushButton* review_back_pushButton = nullptr;
    QPushButton* review_cancel_pushButton = nullptr;
    QPushButton* review_next_pushButton = nullptr;

    QWidget* update_page = nullptr;
    QLabel* update_total_label = nullptr;
    QProgressBar* update_total_progressBar = nullptr;
    QGridLayout* update_gridLayout = nullptr;
    QLabel* update_exampleNetwork_label = nullptr;
    QProgressBar* update_exampleNetwork_progressBar = nullptr;
    QTextEdit* update_log_textEdit = nullptr;
    QPushButton* update_cancel_pushButton = nullptr;
    QPushButton* update_retry_pushButton = nullptr;
    QPushButton* update_next_pushButton = nullptr;

    QWidget* cleanup_page = nullptr;
    QLabel* cleanup_text_label = nullptr;
    QPushButton* cleanup_done_pushButton = nullptr;
};
