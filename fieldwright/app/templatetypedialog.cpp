/*
 * Offers two independent choices, a template type and a file format, as radio buttons in one
 * dialog. The buttons themselves hold the state: the constructor checks one in each set, and the
 * two getters turn what is checked into a number on each call. The dialog's own result only tells
 * OK from Cancel.
 */
#include "templatetypedialog.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

TemplateTypeDialog::TemplateTypeDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TemplateTypeDialog"));
    setWindowTitle(tr("Template Type"));
    resize(380, 266);
    auto* layout = new QVBoxLayout(this);
    const auto radio = [this](const char* name, const QString& text) {
        auto* r = new QRadioButton(text, this);
        r->setObjectName(QLatin1String(name));
        return r;
    };
    layout->addWidget(new QLabel(tr("What type of template do you want to create?"), this));
    pmuImport_radioButton = radio("pmuImport_radioButton", tr("PMU import template"));
    geometricImport_radioButton = radio("geometricImport_radioButton", tr("Geometric import template"));
    zoneImport_radioButton = radio("zoneImport_radioButton", tr("Zone import template"));
    // Radio buttons with the same parent exclude one another by default. The two groups keep the
    // sets apart; without them, picking a file format would clear the template type.
    auto* types = new QButtonGroup(this);
    for (QRadioButton* r : {pmuImport_radioButton, geometricImport_radioButton, zoneImport_radioButton}) {
        types->addButton(r);
        layout->addWidget(r);
    }
    layout->addWidget(new QLabel(tr("File Format?"), this));
    xlsxFormat_radioButton = radio("xlsxFormat_radioButton", tr("XSLX format (Microsoft Excel)"));
    csvFormat_radioButton = radio("csvFormat_radioButton", tr("CSV format (Text Editors)"));
    auto* formats = new QButtonGroup(this);
    for (QRadioButton* r : {xlsxFormat_radioButton, csvFormat_radioButton}) {
        formats->addButton(r);
        layout->addWidget(r);
    }
    // Each set starts with a choice, so pressing OK at once gives type 0 and format 1.
    pmuImport_radioButton->setChecked(true);
    xlsxFormat_radioButton->setChecked(true);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

// The PMU button needs no test of its own, since 0 is also the result when nothing is checked.
int TemplateTypeDialog::getTemplateType() const
{
    if (geometricImport_radioButton->isChecked())
        return 1;
    if (zoneImport_radioButton->isChecked())
        return 2;
    return 0;
}

// The numbers do not follow the order on screen: XLSX is listed first but gives 1, and CSV gives
// 0.
int TemplateTypeDialog::getTemplateFormat() const
{
    if (csvFormat_radioButton->isChecked())
        return 0;
    return xlsxFormat_radioButton->isChecked() ? 1 : 0;
}
