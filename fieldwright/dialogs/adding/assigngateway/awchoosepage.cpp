#include "awchoosepage.h"

#include <QRadioButton>
#include <QVBoxLayout>

AWChoosePage::AWChoosePage(QWidget* parent) : QWizardPage(parent)
{
    setObjectName(QStringLiteral("AWChoosePage"));
    resize(461, 300);
    setTitle(tr("Assign Lighting Gateway"));
    setSubTitle(tr("Choose a method to assign a Lighting Gateway to a Network."));
    auto* layout = new QVBoxLayout(this);
    manual_radioButton = new QRadioButton(tr("Manually add information about a Lighting Gateway to the map"), this);
    manual_radioButton->setObjectName(QStringLiteral("manual_radioButton"));
    manual_radioButton->setChecked(true);
    device_radioButton = new QRadioButton(tr("Discover a Lighting Gateway device and add it to the map"), this);
    device_radioButton->setObjectName(QStringLiteral("device_radioButton"));
    layout->addWidget(manual_radioButton);
    layout->addWidget(device_radioButton);
    layout->addStretch(1);
}

int AWChoosePage::nextId() const
{
    return device_radioButton->isChecked() ? 1 : 4;
}
