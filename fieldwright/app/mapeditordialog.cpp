#include "mapeditordialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "mapeditor.h"

MapEditorDialog::MapEditorDialog(QWidget* parent)
    : QDialog(parent), name_label(new QLabel(QStringLiteral("-"), this)),
      email_label(new QLabel(QStringLiteral("-"), this)), phone_label(new QLabel(QStringLiteral("-"), this))
{
    setWindowTitle(tr("Map Info"));
    name_label->setObjectName(QStringLiteral("name_label"));
    email_label->setObjectName(QStringLiteral("email_label"));
    phone_label->setObjectName(QStringLiteral("phone_label"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tr("This map was last edited by:"), this));
    auto* form = new QFormLayout();
    form->addRow(tr("Name:"), name_label);
    form->addRow(tr("Email:"), email_label);
    form->addRow(tr("Phone:"), phone_label);
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
}

void MapEditorDialog::setMapEditor(MapEditor& editor)
{
    name_label->setText(editor.m_name);
    email_label->setText(editor.m_email);
    phone_label->setText(editor.m_phone);
}
