#include "selectdemomodedialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

SelectDemoModeDialog::SelectDemoModeDialog(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(tr("Fieldwright"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tr("How would you like to use Fieldwright?"), this));
    auto* row = new QHBoxLayout();
    auto* demo = new QPushButton(tr("Tabletop Demo"), this);
    demo->setObjectName(QStringLiteral("demo_pushButton"));
    auto* commissioning = new QPushButton(tr("Fieldwright"), this);
    commissioning->setObjectName(QStringLiteral("commissioning_pushButton"));
    row->addWidget(demo);
    row->addWidget(commissioning);
    layout->addLayout(row);
    connect(demo, &QPushButton::clicked, this, [this] {
        m_choice = 1;
        accept();
    });
    connect(commissioning, &QPushButton::clicked, this, [this] {
        m_choice = 2;
        accept();
    });
}
