#pragma once
// "Set Gateway Address": DHCP or a static address, netmask and router for the
// Ethernet module at one address, checked strictly, sent over the module
// configuration protocol and followed by the module's hard reset.

#include <QDialog>
#include <QString>

class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

class StaticGatewayEditDialog : public QDialog
{
    Q_OBJECT

public:
    // address: where the module is reached, as listed.
    explicit StaticGatewayEditDialog(const QString& address, QWidget* parent = nullptr);
    ~StaticGatewayEditDialog() override;

    // The chosen netmask's text; null while the prompt is chosen.
    QString getComboNetmask() const;
    // The checks before sending; false after a warning.
    bool validateControlValues();

signals:
    // Once per acknowledged change: the address opened at, then the fields' texts.
    void signalProgramSuccess(QString oldAddress, bool isStatic, QString address, QString netmask, QString router);

public slots:
    void on_program_pushButton_pressed();
    void on_close_pushButton_pressed();
    void on_dhcp_radioButton_toggled(bool checked);
    void on_staticIP_radioButton_toggled(bool checked);
    void slot_clearResults();

private:
    void buildMaskTable();
    void updateControlsStatus();
    void report(QString& text);

    QString m_address;
    QRadioButton* m_dhcp = nullptr;
    QRadioButton* m_static = nullptr;
    QButtonGroup* m_buttonGroup = nullptr;
    QLabel* m_ipLabel = nullptr;
    QLineEdit* m_ip = nullptr;
    QLabel* m_netmaskLabel = nullptr;
    QComboBox* m_netmask = nullptr;
    QLabel* m_routerLabel = nullptr;
    QLineEdit* m_router = nullptr;
    QLabel* m_routerDetail = nullptr;
    QPushButton* m_program = nullptr;
    QLabel* m_results = nullptr;
    QPushButton* m_close = nullptr;
};
