#pragma once
// Edits one Ethernet controller keypad of the on-site server, or completes
// one the map has just added: name, serial number, IP address, description.
// "Discover..." takes the address and serial number from the network.

#include <QDialog>
#include <QPointF>
#include <QString>

#include "heldrecord.h"

class Keypad;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTextEdit;
class RVModel;

class KeypadDialog : public QDialog
{
    Q_OBJECT

public:
    static constexpr int s_maxNameLength = 32;
    static constexpr int s_maxDescriptionLength = 256;
    static constexpr int s_maxSerialDigits = 8;

    // position: where the caller put the keypad; kept, unused.
    KeypadDialog(RVModel* model, Keypad* keypad, bool isNew, const QPointF& position, QWidget* parent = nullptr);
    ~KeypadDialog() override;

    QString getName() const;
    QString getSerialNumber() const;
    QString getIPAddress() const;
    QString getDescription() const;
    QString getType() const;
    QString getModel() const;

    struct Form
    {
        QLineEdit* name_lineEdit = nullptr;
        QLabel* type_label = nullptr;
        QLabel* model_label = nullptr;
        QLineEdit* serialNumber_lineEdit = nullptr;
        QPushButton* discover_pushButton = nullptr;
        QLineEdit* ipAddress_lineEdit = nullptr;
        QTextEdit* description_textEdit = nullptr;
        QDialogButtonBox* buttonBox = nullptr;
    };
    Form* ui;

public slots:
    void on_discover_pushButton_pressed();
    void on_buttonBox_accepted();

private:
    void buildForm();
    // The serial number text as a number; false when it does not read or has more
    // digits than a serial number holds.
    static bool parseSerialNumber(const QString& text, quint32& sn);

    RVModel* m_model;
    // Looked up at each use: the map may free the keypad while the dialog is open.
    HeldRecordById<Keypad> m_keypad;
    // The form as it opened: OK writes only what the user changed.
    QString m_openName, m_openSn, m_openIp, m_openDescription;
    bool m_isNew;
    QPointF m_position;
};
