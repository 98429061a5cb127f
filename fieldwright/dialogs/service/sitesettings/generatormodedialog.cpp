#include "generatormodedialog.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "prompts.h"
#include "rvmodel.h"

namespace {

int decimalOf(const QLineEdit* field)
{
    bool ok = false;
    const int value = field->text().toInt(&ok, 10);
    return ok ? value : -1;
}

}  // namespace

GeneratorModeDialog::GeneratorModeDialog(RVModel* model, QWidget* parent) : QDialog(parent), m_model(model)
{
    setObjectName(QStringLiteral("GeneratorModeDialog"));
    setWindowTitle(tr("Generator Mode"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    auto* levelCaption = new QLabel(tr("Generator Mode Light Level:"), this);
    levelCaption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_level = new QLineEdit(this);
    m_level->setObjectName(QStringLiteral("generatorLevel_lineEdit"));
    m_level->setMaximumWidth(80);
    auto* durationCaption = new QLabel(tr("Generator Mode Duration:"), this);
    durationCaption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_duration = new QLineEdit(this);
    m_duration->setObjectName(QStringLiteral("generatorDuration_lineEdit"));
    m_duration->setMaximumWidth(80);
    grid->addWidget(levelCaption, 0, 0);
    grid->addWidget(m_level, 0, 1);
    grid->addWidget(new QLabel(tr("percent"), this), 0, 2);
    grid->addWidget(durationCaption, 1, 0);
    grid->addWidget(m_duration, 1, 1);
    grid->addWidget(new QLabel(tr("minutes"), this), 1, 2);
    layout->addLayout(grid);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("buttonBox"));
    connect(buttons, &QDialogButtonBox::accepted, this, &GeneratorModeDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    if (m_model) {
        m_level->setText(QString::number(m_model->m_generatorModeLevel));
        m_duration->setText(QString::number(m_model->m_generatorModeTime));
    }
}

int GeneratorModeDialog::generatorLevel() const
{
    return decimalOf(m_level);
}

int GeneratorModeDialog::generatorTime() const
{
    return decimalOf(m_duration);
}

void GeneratorModeDialog::accept()
{
    const int level = generatorLevel();
    if (level < 0 || level > 100) {
        Prompts::warning(this, tr("Illegal Light Level"),
                         tr("The Generator Light Level is a percentage that must be in the range 0-100."));
        return;
    }
    const int minutes = generatorTime();
    if (minutes < 0 || minutes > 999) {
        Prompts::warning(this, tr("Illegal Duration"),
                         tr("The Generator Mode Duration must a positive integer. 999 minutes is the maximum."));
        return;
    }
    if (m_model) {
        m_model->m_generatorModeLevel = quint32(level);
        m_model->m_generatorModeTime = quint32(minutes);
    }
    QDialog::accept();
}
