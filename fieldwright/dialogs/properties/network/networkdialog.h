#pragma once
// Shows one wireless network of the map with its gateway: edits the network's
// description and can take the gateway out of the map on OK.

#include <QDialog>
#include <QString>

class QDialogButtonBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class RVModel;

class NetworkDialog : public QDialog
{
    Q_OBJECT

public:
    static constexpr int s_maxDescLength = 256;

    NetworkDialog(const QString& nwid, RVModel* model, QWidget* parent = nullptr);
    ~NetworkDialog() override;

    // "%1.%2.%3" of a gateway's firmware word (patch in the lowest byte), "Unknown" for 0.
    static QString firmwareText(quint64 version);

    struct Form
    {
        QLabel* networkName_label = nullptr;
        QLabel* gatewayName_label = nullptr;
        QPushButton* delete_pushButton = nullptr;
        QLabel* gatewaySN_label = nullptr;
        QLabel* gatewayFW_label = nullptr;
        QPlainTextEdit* networkDesc_plainTextEdit = nullptr;
        QDialogButtonBox* buttonBox = nullptr;
    };
    Form* ui;

public slots:
    void on_delete_pushButton_clicked();
    void on_networkDesc_plainTextEdit_textChanged();
    void on_buttonBox_accepted();

private:
    void buildForm();
    void showGateway();
    void showNoGateway();

    QString m_nwid;
    RVModel* m_model;
    bool m_deletePending = false;
};
