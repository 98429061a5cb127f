#pragma once
// "Username & Password": the administrator account the on-site server dialog
// logs in with. OK only while both fields hold something.

#include <QDialog>

class QLineEdit;
class QDialogButtonBox;

class UserNameAndPasswordDialog : public QDialog
{
    Q_OBJECT

public:
    explicit UserNameAndPasswordDialog(QWidget* parent = nullptr);

    // The two texts as typed, untrimmed.
    void getResults(QString& username, QString& password) const;
    bool wasAccepted() const { return m_accepted; }

private slots:
    void updateOkStatus();
    void on_buttonBox_accepted();
    void on_buttonBox_rejected();

private:
    QLineEdit* m_username = nullptr;
    QLineEdit* m_password = nullptr;
    QDialogButtonBox* m_buttons = nullptr;
    bool m_accepted = false;
};
