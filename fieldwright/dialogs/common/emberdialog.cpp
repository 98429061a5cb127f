/*
 * Builds a small application-modal prompt holding one word-wrapped label and a Cancel button.
 * Pressing the button rejects the dialog, so whoever shows it learns of the cancel through the
 * rejected signal.
 */
#include "emberdialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

EmberDialog::EmberDialog(QWidget* parent) : QDialog(parent), ui(new Form)
{
    setObjectName(QStringLiteral("EmberDialog"));
    setWindowTitle(tr("USB Wireless Adapter"));
    setWindowModality(Qt::ApplicationModal);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    resize(338, 117);
    auto* layout = new QVBoxLayout(this);
    ui->label = new QLabel(tr("Insert a Karvex USB Wireless Adapter into a USB port on this computer."), this);
    ui->label->setObjectName(QStringLiteral("label"));
    ui->label->setWordWrap(true);
    layout->addWidget(ui->label);
    ui->buttonBox = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    ui->buttonBox->setObjectName(QStringLiteral("buttonBox"));
    layout->addWidget(ui->buttonBox);
    connect(ui->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

EmberDialog::~EmberDialog()
{
    // Frees just the struct of pointers; the label and the button box are children of the dialog,
    // and Qt deletes them with it.
    delete ui;
}
