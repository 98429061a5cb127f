#pragma once
// Creates or edits one power gateway (a Modbus TCP gateway) of the map: name,
// MAC address, DHCP or a static address, description. OK writes the record
// only when every entry passes, including uniqueness among the map's gateways.

#include <QDialog>
#include <QString>

#include "heldrecord.h"

class MBGateway;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QTextEdit;
class RVModel;

class MBGatewayDialog : public QDialog
{
    Q_OBJECT

public:
    static constexpr int s_maxNameLength = 32;
    static constexpr int s_maxDescLength = 256;

    MBGatewayDialog(RVModel* model, MBGateway* gateway, bool isNew, QWidget* parent = nullptr);
    ~MBGatewayDialog() override;

    // The number of a MAC text: six hexadecimal pairs, each of the first five
    // optionally followed by one '.', ':' or '-'; false when it is not one.
    static bool parseMACAddress(const QString& text, quint64& mac);

    QString getName() const;
    QString getMBGWType() const;
    QString getMACAddressStr() const;
    QString getIPAddressStr() const;
    QString getDescription() const;

    struct Form
    {
        QLabel* name_label = nullptr;
        QLineEdit* name_lineEdit = nullptr;
        QLabel* type_label_ = nullptr;
        QLabel* type_label = nullptr;
        QLabel* macAddress_label = nullptr;
        QLineEdit* macAddress_lineEdit = nullptr;
        QLabel* ipAddress_label = nullptr;
        QRadioButton* dhcp_radioButton = nullptr;
        QRadioButton* staticIP_radioButton = nullptr;
        QLineEdit* ipAddress_lineEdit = nullptr;
        QLabel* description_label = nullptr;
        QTextEdit* description_textEdit = nullptr;
        QDialogButtonBox* buttonBox = nullptr;
    };
    Form* ui;

public slots:
    void on_buttonBox_accepted();
    void on_dhcp_radioButton_toggled(bool checked);
    void on_staticIP_radioButton_toggled(bool checked);

private:
    void buildForm();
    void updateIPaddressLineEditEnabled();
    // True when found is another gateway than the one this dialog edits.
    bool isOther(const MBGateway* found) const;

    RVModel* m_model;
    // Looked up at each use: the map may free the gateway while the dialog is open.
    HeldRecord<MBGateway> m_gateway;
    // The form as it opened: OK writes only what the user changed.
    QString m_openName, m_openMac, m_openAddress, m_openDescription;
    bool m_isNew;
};
