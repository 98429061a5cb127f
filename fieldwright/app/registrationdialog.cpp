/*
 * Passes a map editor's identity through three text fields. Values come in through setInfo() and
 * go out through getInfo(); the buttons end the dialog without touching a MapEditor, so typed text
 * reaches one only by a getInfo() call.
 */
#include "registrationdialog.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

#include "mapeditor.h"

RegistrationDialog::RegistrationDialog(QWidget* parent)
    : QDialog(parent), m_name(new QLineEdit(this)), m_email(new QLineEdit(this)), m_phone(new QLineEdit(this))
{
    setObjectName(QStringLiteral("RegistrationDialog"));
    setWindowTitle(tr("Register Fieldwright"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    m_name->setObjectName(QStringLiteral("name_lineEdit"));
    m_email->setObjectName(QStringLiteral("email_lineEdit"));
    m_phone->setObjectName(QStringLiteral("phone_lineEdit"));
    auto* form = new QFormLayout(this);
    form->addRow(tr("Name:"), m_name);
    form->addRow(tr("Email:"), m_email);
    form->addRow(tr("Phone:"), m_phone);
    auto* row = new QHBoxLayout();
    auto* later = new QPushButton(tr("Later"), this);
    later->setObjectName(QStringLiteral("later_pushButton"));
    // Keeps Enter on Register even while Later has the focus; an auto-default button would take
    // the key over.
    later->setAutoDefault(false);
    auto* reg = new QPushButton(tr("Register"), this);
    reg->setObjectName(QStringLiteral("register_pushButton"));
    reg->setDefault(true);
    row->addStretch();
    row->addWidget(later);
    row->addWidget(reg);
    form->addRow(row);
    // Pairs buttons and slots by object name, register_pushButton with
    // on_register_pushButton_pressed(). The names must be set before this call, and renaming one
    // side alone cuts the link without a compile error.
    QMetaObject::connectSlotsByName(this);
}

void RegistrationDialog::on_register_pushButton_pressed()
{
    accept();
}

void RegistrationDialog::on_later_pushButton_pressed()
{
    reject();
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
