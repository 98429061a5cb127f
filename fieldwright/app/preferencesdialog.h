#pragma once
// The application-wide switches: update checks, reopening the last map, the
// advanced modes, support mode behind a password, and the log level.

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QSpacerItem;

class PreferencesDialog : public QDialog
{
    Q_OBJECT

public:
    explicit PreferencesDialog(QWidget* parent = nullptr);

    // Stores the shown settings.
    void accepted();

    QCheckBox* checkForUpdates_checkBox;
    QCheckBox* openLastMapfile_checkBox;
    QCheckBox* advancedGatewayAddressing_checkBox;
    QCheckBox* sensorTestingMode_checkBox;
    QCheckBox* allowWirelessResets_checkBox;
    QCheckBox* enableSupportMode_checkBox;
    QLabel* logLevel_label;
    QLineEdit* logLevel_lineEdit;
    QLabel* defaultLogLevel_label;
    QLabel* language_label;
    QComboBox* language_comboBox;
    QDialogButtonBox* buttonBox;

public slots:
    void on_buttonBox_accepted();
    void on_advancedGatewayAddressing_checkBox_clicked(bool checked);
    void on_enableSupportMode_checkBox_clicked(bool checked);

private:
    QSpacerItem* m_languageSpacer;
    int m_failedPasswords = 0;
};
