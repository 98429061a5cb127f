#pragma once
// Renames a lighting gateway of the map and moves it to another of the map's
// networks: its own or one that has no gateway.

#include <QDialog>
#include <QString>

class Gateway;
class QComboBox;
class QLabel;
class QLineEdit;
class RVModel;

class GatewayDialog : public QDialog
{
    Q_OBJECT

public:
    // nwid: the network of the gateway to edit.
    GatewayDialog(QString nwid, RVModel* model, QWidget* parent = nullptr);

    // Fills the network list with the gateway's network and every network without a
    // gateway, sorted, and selects nwid.
    void populateNetworkCombo(QString& nwid);

signals:
    void sigMapChanged();

public slots:
    void on_buttonBox_accepted();

private:
    void buildForm();
    // The gateway that the dialog's network holds, or null.
    Gateway* dialogGateway() const;

    QString m_nwid;
    RVModel* m_model;
    QLineEdit* m_name = nullptr;
    QComboBox* m_network = nullptr;
    QLabel* m_sn = nullptr;
    QLabel* m_fw = nullptr;
};
