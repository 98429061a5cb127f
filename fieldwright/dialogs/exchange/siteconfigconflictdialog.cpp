#include "siteconfigconflictdialog.h"

#include <QButtonGroup>
#include <QColor>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

const QColor kChosen(255, 255, 200);
const QColor kOther(255, 255, 255);

// A choice button centred in a cell, without margins.
QWidget* centred(QRadioButton* button, QWidget* parent)
{
    auto* holder = new QWidget(parent);
    auto* layout = new QHBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setAlignment(Qt::AlignCenter);
    layout->addWidget(button);
    return holder;
}

}  // namespace

class Ui_SiteConfigConflictDialog
{
public:
    void setupUi(QDialog* dialog)
    {
        dialog->setObjectName(QStringLiteral("SiteConfigConflictDialog"));
        dialog->setWindowTitle(SiteConfigConflictDialog::tr("Map Configuration Conflicts"));
        dialog->resize(687, 476);
        verticalLayout = new QVBoxLayout(dialog);
        label = new QLabel(
            SiteConfigConflictDialog::tr(
                "The Site Configuration in the map you want to upload conflicts with the Site Configuration in the "
                "current Ruvela map. You may upload this map but keep the existing RVA Site Configuration, or "
                "override with the Map Site Configuration, or cancel loading altogether."),
            dialog);
        label->setObjectName(QStringLiteral("label"));
        label->setWordWrap(true);
        verticalLayout->addWidget(label);
        scrollArea = new QScrollArea(dialog);
        scrollArea->setObjectName(QStringLiteral("scrollArea"));
        scrollArea->setWidgetResizable(true);
        tableWidget = new QTableWidget(0, 3);
        tableWidget->setObjectName(QStringLiteral("tableWidget"));
        tableWidget->setHorizontalHeaderLabels({SiteConfigConflictDialog::tr("Key"),
                                                SiteConfigConflictDialog::tr("Existing RVA Site Configuration"),
                                                SiteConfigConflictDialog::tr("Map Site Configuration")});
        tableWidget->setEditTriggers(QAbstractItemView::NoEditTriggers);
        tableWidget->setSelectionMode(QAbstractItemView::NoSelection);
        tableWidget->horizontalHeader()->setDefaultSectionSize(200);
        tableWidget->horizontalHeader()->setStretchLastSection(true);
        tableWidget->verticalHeader()->setVisible(false);
        scrollArea->setWidget(tableWidget);
        verticalLayout->addWidget(scrollArea);
        buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, dialog);
        buttonBox->setObjectName(QStringLiteral("buttonBox"));
        verticalLayout->addWidget(buttonBox);
    }

    QVBoxLayout* verticalLayout = nullptr;
    QLabel* label = nullptr;
    QScrollArea* scrollArea = nullptr;
    QTableWidget* tableWidget = nullptr;
    QDialogButtonBox* buttonBox = nullptr;
    QRadioButton* radio1 = nullptr;
    QRadioButton* radio2 = nullptr;
    QButtonGroup* choice = nullptr;
};

SiteConfigConflictDialog::SiteConfigConflictDialog(const SiteConfiguration& mapConfiguration,
                                                   const SiteConfiguration& serverConfiguration, QWidget* parent)
    : QDialog(parent),
      ui(std::make_unique<Ui_SiteConfigConflictDialog>()),
      m_mapConfiguration(mapConfiguration),
      m_serverConfiguration(serverConfiguration)
{
    ui->setupUi(this);
    ui->buttonBox->button(QDialogButtonBox::Ok)->setText(tr("Upload Map"));
    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(ui->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);

    ui->radio1 = new QRadioButton(tr("Keep Existing Settings"));
    ui->radio1->setObjectName(QStringLiteral("radio1"));
    ui->radio2 = new QRadioButton(tr("Use Map Settings"));
    ui->radio2->setObjectName(QStringLiteral("radio2"));
    ui->choice = new QButtonGroup(this);
    ui->choice->setExclusive(true);
    ui->choice->addButton(ui->radio1);
    ui->choice->addButton(ui->radio2);
    ui->radio1->setChecked(true);
    ui->tableWidget->setRowCount(1);
    ui->tableWidget->setCellWidget(0, 1, centred(ui->radio1, ui->tableWidget));
    ui->tableWidget->setCellWidget(0, 2, centred(ui->radio2, ui->tableWidget));
    connect(ui->radio1, &QRadioButton::clicked, this, &SiteConfigConflictDialog::radio1Clicked);
    connect(ui->radio2, &QRadioButton::clicked, this, &SiteConfigConflictDialog::radio2Clicked);

    populateTable();
    setColToColor(1, kChosen);
    setColToColor(2, kOther);
}

SiteConfigConflictDialog::~SiteConfigConflictDialog() = default;

bool SiteConfigConflictDialog::useRvaSettings() const
{
    return ui->radio1->isChecked();
}

void SiteConfigConflictDialog::populateTable()
{
    QList<SiteConflict> conflicts;
    // The secrets come masked.
    if (!SiteConfiguration::getConflicts(m_serverConfiguration, m_mapConfiguration, conflicts))
        return;
    ui->tableWidget->setRowCount(int(conflicts.size()) + 1);
    for (int i = 0; i < conflicts.size(); ++i) {
        const SiteConflict& c = conflicts[i];
        ui->tableWidget->setItem(i + 1, 0, new QTableWidgetItem(c.label));
        ui->tableWidget->setItem(i + 1, 1, new QTableWidgetItem(c.firstValue));
        ui->tableWidget->setItem(i + 1, 2, new QTableWidgetItem(c.secondValue));
    }
}

void SiteConfigConflictDialog::setColToColor(int column, const QColor& color)
{
    for (int row = 0; row < ui->tableWidget->rowCount(); ++row) {
        if (QTableWidgetItem* item = ui->tableWidget->item(row, column))
            item->setBackground(color);
    }
}

void SiteConfigConflictDialog::radio1Clicked(bool checked)
{
    if (!checked)
        return;
    setColToColor(1, kChosen);
    setColToColor(2, kOther);
}

void SiteConfigConflictDialog::radio2Clicked(bool checked)
{
    if (!checked)
        return;
    setColToColor(2, kChosen);
    setColToColor(1, kOther);
}
