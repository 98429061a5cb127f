#include "comparefilterdialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

CompareFilterDialog::CompareFilterDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("CompareFilterDialog"));
    setWindowTitle(tr("Dialog"));
    resize(349, 189);
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(tr("Ignore these differences:"), this);
    label->setObjectName(QStringLiteral("label"));
    layout->addWidget(label);
    const auto box = [this, layout](const char* name, const QString& text) {
        auto* b = new QCheckBox(text, this);
        b->setObjectName(QLatin1String(name));
        layout->addWidget(b);
        return b;
    };
    m_name = box("name_checkBox", tr("Synced Name"));
    m_group = box("group_checkBox", tr("Group"));
    m_prodCode = box("prodCode_checkBox", tr("Product Code"));
    m_firmwareVers = box("firmwareVers_checkBox", tr("Firware Versions"));
    layout->addStretch(1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    buttons->setObjectName(QStringLiteral("buttonBox"));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void CompareFilterDialog::setIgnoreName(bool on) { m_name->setChecked(on); }
void CompareFilterDialog::setIgnoreGroup(bool on) { m_group->setChecked(on); }
void CompareFilterDialog::setIgnoreProdCode(bool on) { m_prodCode->setChecked(on); }
void CompareFilterDialog::setIgnoreFirmwareVers(bool on) { m_firmwareVers->setChecked(on); }
bool CompareFilterDialog::ignoreName() const { return m_name->isChecked(); }
bool CompareFilterDialog::ignoreGroup() const { return m_group->isChecked(); }
bool CompareFilterDialog::ignoreProdCode() const { return m_prodCode->isChecked(); }
bool CompareFilterDialog::ignoreFirmwareVers() const { return m_firmwareVers->isChecked(); }
