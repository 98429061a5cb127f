#include "enterpowernumbersdialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QVBoxLayout>

namespace {

QLabel* namedLabel(QWidget* parent, const char* name, const QString& text)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

QLineEdit* namedEdit(QWidget* parent, const char* name)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    return e;
}

}  // namespace

EnterPowerNumbersDialog::EnterPowerNumbersDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("EnterPowerNumbersDialog"));
    setWindowTitle(tr("Power Usage"));
    auto* top = new QVBoxLayout(this);
    ui.label = namedLabel(this, "label",
                          tr("Please enter the power usage (in Watts) for this fixture type at the following levels:"));
    ui.label->setWordWrap(true);
    top->addWidget(ui.label);

    auto* grid = new QGridLayout();
    ui.label_2 = namedLabel(this, "label_2", tr("Off (Standby)"));
    ui.powerAt0_lineEdit = namedEdit(this, "powerAt0_lineEdit");
    ui.label_5 = namedLabel(this, "label_5", tr("Watts"));
    ui.label_3 = namedLabel(this, "label_3", tr("Min. Brightness"));
    ui.powerAt1_lineEdit = namedEdit(this, "powerAt1_lineEdit");
    ui.label_6 = namedLabel(this, "label_6", tr("Watts"));
    ui.label_4 = namedLabel(this, "label_4", tr("Max. Brightness"));
    ui.powerAt100_lineEdit = namedEdit(this, "powerAt100_lineEdit");
    ui.label_7 = namedLabel(this, "label_7", tr("Watts"));
    QWidget* const rows[3][3] = {{ui.label_2, ui.powerAt0_lineEdit, ui.label_5},
                                 {ui.label_3, ui.powerAt1_lineEdit, ui.label_6},
                                 {ui.label_4, ui.powerAt100_lineEdit, ui.label_7}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            grid->addWidget(rows[r][c], r, c);
    top->addLayout(grid);

    ui.error_label = namedLabel(this, "error_label", tr("Error: 0 is not a valid entry."));
    ui.error_label->setWordWrap(true);
    top->addWidget(ui.error_label);
    ui.applyToAll_checkBox = new QCheckBox(tr("Apply to all"), this);
    ui.applyToAll_checkBox->setObjectName(QStringLiteral("applyToAll_checkBox"));
    top->addWidget(ui.applyToAll_checkBox);
    ui.buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    ui.buttonBox->setObjectName(QStringLiteral("buttonBox"));
    top->addWidget(ui.buttonBox);
    connect(ui.buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(ui.buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);

    setTabOrder(ui.powerAt0_lineEdit, ui.powerAt1_lineEdit);
    setTabOrder(ui.powerAt1_lineEdit, ui.powerAt100_lineEdit);
    setTabOrder(ui.powerAt100_lineEdit, ui.buttonBox);
    QMetaObject::connectSlotsByName(this);
    ui.error_label->hide();
}

EnterPowerNumbersDialog::~EnterPowerNumbersDialog() = default;

void EnterPowerNumbersDialog::getPowerNumbers(QList<float>& numbers) const
{
    numbers.clear();
    const QLocale locale = QLocale::system();
    QList<float> read;
    for (const QLineEdit* e : {ui.powerAt0_lineEdit, ui.powerAt1_lineEdit, ui.powerAt100_lineEdit}) {
        bool ok = false;
        const float v = locale.toFloat(e->text(), &ok);
        if (!ok)
            return;
        read << v;
    }
    numbers = read;
}

bool EnterPowerNumbersDialog::getApplyToAll() const
{
    return ui.applyToAll_checkBox->isChecked();
}

void EnterPowerNumbersDialog::evaluateStrValue(const QString& text)
{
    bool ok = false;
    const float v = QLocale::system().toFloat(text, &ok);
    ui.buttonBox->setEnabled(!text.isEmpty() && ok);
    ui.error_label->setVisible(ok && v == 0.0f);
}

void EnterPowerNumbersDialog::on_powerAt0_lineEdit_textEdited(const QString& text)
{
    evaluateStrValue(text);
}

void EnterPowerNumbersDialog::on_powerAt1_lineEdit_textEdited(const QString& text)
{
    evaluateStrValue(text);
}

void EnterPowerNumbersDialog::on_powerAt100_lineEdit_textEdited(const QString& text)
{
    evaluateStrValue(text);
}
