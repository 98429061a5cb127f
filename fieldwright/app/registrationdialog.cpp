#include "registrationdialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>

#include "mapeditor.h"

RegistrationDialog::RegistrationDialog(QWidget* parent)
    : QDialog(parent), m_name(new QLineEdit(this)), m_email(new QLineEdit(this)), m_phone(new QLineEdit(this))
{
    setWindowTitle(tr("Map Editor"));
    m_name->setObjectName(QStringLiteral("name_lineEdit"));
    m_email->setObjectName(QStringLiteral("email_lineEdit"));
    m_phone->setObjectName(QStringLiteral("phone_lineEdit"));
    auto* form = new QFormLayout(this);
    form->addRow(tr("Name:"), m_name);
    form->addRow(tr("E-mail:"), m_email);
    form->addRow(tr("Phone:"), m_phone);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);
}

void RegistrationDialog::setInfo(const MapEditor& editor)
{
    m_name->setText(editor.m_name);
    m_email->setText(editor.m_email);
    m_phone->setText(editor.m_phone);
}

void RegistrationDialog::getInfo(MapEditor& editor) const
{
    editor.m_name = m_name->text();
    editor.m_email = m_email->text();
    editor.m_phone = m_phone->text();
}
