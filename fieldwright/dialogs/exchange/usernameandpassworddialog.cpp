#include "usernameandpassworddialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

UserNameAndPasswordDialog::UserNameAndPasswordDialog(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(tr("Username & Password"));
    resize(516, 146);
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    m_username = new QLineEdit(this);
    m_username->setObjectName(QStringLiteral("username_lineEdit"));
    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("password_lineEdit"));
    m_password->setEchoMode(QLineEdit::Password);
    form->addRow(tr("Ruvela Username:"), m_username);
    form->addRow(tr("Ruvela Password:"), m_password);
    layout->addLayout(form);
    layout->addWidget(new QLabel(tr("Note: You must be an Admin user to access Ruvela from Fieldwright."), this));
    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_buttons->setObjectName(QStringLiteral("buttonBox"));
    layout->addWidget(m_buttons);
    connect(m_username, &QLineEdit::textChanged, this, &UserNameAndPasswordDialog::updateOkStatus);
    connect(m_password, &QLineEdit::textChanged, this, &UserNameAndPasswordDialog::updateOkStatus);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &UserNameAndPasswordDialog::on_buttonBox_accepted);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &UserNameAndPasswordDialog::on_buttonBox_rejected);
    updateOkStatus();
}

void UserNameAndPasswordDialog::getResults(QString& username, QString& password) const
{
    username = m_username->text();
    password = m_password->text();
}

void UserNameAndPasswordDialog::updateOkStatus()
{
    m_buttons->button(QDialogButtonBox::Ok)->setEnabled(!m_username->text().isEmpty()
                                                        && !m_password->text().isEmpty());
}

void UserNameAndPasswordDialog::on_buttonBox_accepted()
{
    m_accepted = true;
    accept();
}

void UserNameAndPasswordDialog::on_buttonBox_rejected()
{
    m_accepted = false;
    reject();
}
