// The adapter configuration wizard: the form, construction and destruction,
// the characterization choices and the choose page.

#include "kxaconfigurationdialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTextEdit>
#include <QVBoxLayout>

#include <algorithm>

#include "appnapsuspender.h"
#include "discoveryagent.h"
#include "fixturecharacterization.h"
#include "fixtureicons.h"
#include "gateway.h"
#include "gatewaydiscovery.h"
#include "kxaconfigurationthread.h"
#include "kxdebug.h"
#include "kxworker.h"
#include "pmu.h"
#include "rvmodel.h"
#include "rvzone.h"

namespace {

constexpr const char* s_fn = "KXAConfigurationDialog";
const QString s_telegesisOnlyKey = QStringLiteral("useTelegesisOnly");

template <typename T>
T* named(T* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

QUuid uuidOf(const QTableWidgetItem* item)
{
    return item ? item->data(Qt::UserRole).toUuid() : QUuid();
}

}  // namespace

KXAConfigurationDialog::KXAConfigurationDialog(RVModel* model, const QList<QUuid>& uuids, QWidget* parent)
    : QDialog(parent), ui(new Form), m_model(model), m_preselected(uuids), m_da(std::make_unique<DiscoveryAgent>()),
      m_appNap(std::make_unique<AppNapSuspender>())
{
    buildForm();
    setWindowFlag(Qt::WindowCloseButtonHint, false);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    ui->update_total_label->clear();
    ui->update_exampleNetwork_label->clear();
    ui->update_skipPower_pushButton->hide();

    loadMapFixtureConfigurations();
    loadInternalFixtureConfigurations();
    loadUserFixtureConfigurations();

    choose_page_setup();

    m_discovery = new GatewayDiscovery(m_da.get(), this);
    update_page_setup();

    m_appNap->suspend();
    ui->telegesisOnly_checkBox->setChecked(QSettings().value(s_telegesisOnlyKey, false).toBool());
    connect(ui->telegesisOnly_checkBox, &QCheckBox::toggled, this, &KXAConfigurationDialog::storeTelegesisOnly);
    choose_page_start();
}

void KXAConfigurationDialog::storeTelegesisOnly()
{
    const bool checked = ui->telegesisOnly_checkBox->isChecked();
    QSettings settings;
    if (settings.value(s_telegesisOnlyKey, false).toBool() != checked)
        settings.setValue(s_telegesisOnlyKey, checked);
}

KXAConfigurationDialog::~KXAConfigurationDialog()
{
    // The choice is stored as it is made: a settings write syncs the file to disk, which
    // can hold the window's thread for a long while, so the close writes only what the
    // toggle did not.
    storeTelegesisOnly();
    deleteAllThreads();
    m_discovery->stop();
    qDeleteAll(m_fcList);
    m_appNap->resume();
    delete ui;
}

void KXAConfigurationDialog::buildForm()
{
    setObjectName(QStringLiteral("KXAConfigurationDialog"));
    setWindowTitle(tr("Configure Lighting Sensors"));
    resize(620, 520);
    auto* top = new QVBoxLayout(this);

    auto* header = new QHBoxLayout();
    ui->header_icon_label = named(new QLabel(this), "header_icon_label");
    ui->header_icon_label->setPixmap(QPixmap(QStringLiteral(":/Icons/KX.png")));
    ui->header_icon_label->setMaximumSize(48, 48);
    ui->header_icon_label->setScaledContents(false);
    ui->header_text_label = named(new QLabel(this), "header_text_label");
    ui->header_text_label->setWordWrap(true);
    QFont bold = ui->header_text_label->font();
    bold.setBold(true);
    ui->header_text_label->setFont(bold);
    QPalette pal = ui->header_text_label->palette();
    pal.setColor(QPalette::Active, QPalette::WindowText, QColor(74, 74, 74));
    pal.setColor(QPalette::Inactive, QPalette::WindowText, QColor(74, 74, 74));
    pal.setColor(QPalette::Disabled, QPalette::WindowText, QColor(69, 69, 69));
    ui->header_text_label->setPalette(pal);
    header->addWidget(ui->header_icon_label);
    header->addWidget(ui->header_text_label, 1);
    top->addLayout(header);

    ui->topLevel_stackedWidget = named(new QStackedWidget(this), "topLevel_stackedWidget");
    top->addWidget(ui->topLevel_stackedWidget, 1);

    // The choose page.
    ui->choose_page = named(new QWidget(), "choose_page");
    auto* choose = new QGridLayout(ui->choose_page);
    ui->choose_light_radioButton = named(new QRadioButton(tr("Fixtures"), ui->choose_page), "choose_light_radioButton");
    ui->choose_light_tableWidget = named(new QTableWidget(0, 3, ui->choose_page), "choose_light_tableWidget");
    QTableWidget* table = ui->choose_light_tableWidget;
    table->setHorizontalHeaderLabels({tr("Fixture"), tr("Serial Num."), tr("Zone")});
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSortingEnabled(true);
    table->horizontalHeader()->setDefaultSectionSize(160);
    table->horizontalHeader()->setStretchLastSection(true);
    table->verticalHeader()->setDefaultSectionSize(22);
    ui->choose_zone_radioButton = named(new QRadioButton(tr("Zone"), ui->choose_page), "choose_zone_radioButton");
    ui->choose_zone_comboBox = named(new QComboBox(ui->choose_page), "choose_zone_comboBox");
    ui->choose_network_radioButton =
        named(new QRadioButton(tr("Network"), ui->choose_page), "choose_network_radioButton");
    ui->choose_network_comboBox = named(new QComboBox(ui->choose_page), "choose_network_comboBox");
    ui->choose_summary_label = named(new QLabel(ui->choose_page), "choose_summary_label");
    ui->telegesisOnly_checkBox =
        named(new QCheckBox(tr("Use USB Wireless Adaptor Only"), ui->choose_page), "telegesisOnly_checkBox");
    ui->choose_autoSelect_pushButton =
        named(new QPushButton(tr("Auto Select"), ui->choose_page), "choose_autoSelect_pushButton");
    ui->choose_autoSelect_pushButton->setToolTip(tr("Click to automatically select all KXAs that need configuration"));
    ui->choose_autoSelect_pushButton->setAutoDefault(false);
    ui->choose_cancel_pushButton = named(new QPushButton(tr("Cancel"), ui->choose_page), "choose_cancel_pushButton");
    ui->choose_cancel_pushButton->setAutoDefault(false);
    ui->choose_next_pushButton = named(new QPushButton(tr("Next >"), ui->choose_page), "choose_next_pushButton");
    ui->choose_next_pushButton->setDefault(true);
    choose->addWidget(ui->choose_light_radioButton, 0, 0, 1, 3);
    choose->addWidget(table, 1, 0, 1, 3);
    choose->addWidget(ui->choose_zone_radioButton, 2, 0);
    choose->addWidget(ui->choose_zone_comboBox, 2, 1, 1, 2);
    choose->addWidget(ui->choose_network_radioButton, 3, 0);
    choose->addWidget(ui->choose_network_comboBox, 3, 1, 1, 2);
    choose->addWidget(ui->choose_summary_label, 4, 0, 1, 2);
    choose->addWidget(ui->telegesisOnly_checkBox, 4, 2);
    auto* chooseButtons = new QHBoxLayout();
    chooseButtons->addWidget(ui->choose_autoSelect_pushButton);
    chooseButtons->addStretch(1);
    chooseButtons->addWidget(ui->choose_cancel_pushButton);
    chooseButtons->addWidget(ui->choose_next_pushButton);
    choose->addLayout(chooseButtons, 5, 0, 1, 3);
    ui->topLevel_stackedWidget->addWidget(ui->choose_page);

    // The update page: the overall row, one row per worker from row 2, the log, the buttons.
    ui->update_page = named(new QWidget(), "update_page");
    auto* update = new QVBoxLayout(ui->update_page);
    ui->update_gridLayout = new QGridLayout();
    ui->update_gridLayout->setObjectName(QStringLiteral("update_gridLayout"));
    ui->update_total_label = named(new QLabel(ui->update_page), "update_total_label");
    ui->update_total_progressBar = named(new QProgressBar(ui->update_page), "update_total_progressBar");
    ui->update_exampleNetwork_label = named(new QLabel(ui->update_page), "update_exampleNetwork_label");
    ui->update_exampleNetwork_progressBar =
        named(new QProgressBar(ui->update_page), "update_exampleNetwork_progressBar");
    ui->update_gridLayout->addWidget(ui->update_total_label, 0, 0);
    ui->update_gridLayout->addWidget(ui->update_total_progressBar, 0, 1);
    ui->update_gridLayout->addWidget(ui->update_exampleNetwork_label, 1, 0);
    ui->update_gridLayout->addWidget(ui->update_exampleNetwork_progressBar, 1, 1);
    ui->update_gridLayout->setColumnStretch(1, 1);
    update->addLayout(ui->update_gridLayout);
    ui->update_log_textEdit = named(new QTextEdit(ui->update_page), "update_log_textEdit");
    ui->update_log_textEdit->setReadOnly(true);
    update->addWidget(ui->update_log_textEdit, 1);
    auto* updateButtons = new QHBoxLayout();
    ui->update_retry_pushButton = named(new QPushButton(tr("Retry"), ui->update_page), "update_retry_pushButton");
    ui->update_retry_pushButton->setEnabled(false);
    ui->update_skipPower_pushButton =
        named(new QPushButton(tr("Skip Power Analysis"), ui->update_page), "update_skipPower_pushButton");
    ui->update_cancel_pushButton = named(new QPushButton(tr("Cancel"), ui->update_page), "update_cancel_pushButton");
    ui->update_done_pushButton = named(new QPushButton(tr("Done"), ui->update_page), "update_done_pushButton");
    updateButtons->addWidget(ui->update_retry_pushButton);
    updateButtons->addWidget(ui->update_skipPower_pushButton);
    updateButtons->addStretch(1);
    updateButtons->addWidget(ui->update_cancel_pushButton);
    updateButtons->addWidget(ui->update_done_pushButton);
    update->addLayout(updateButtons);
    ui->topLevel_stackedWidget->addWidget(ui->update_page);

    QMetaObject::connectSlotsByName(this);
}

bool KXAConfigurationDialog::isFinished() const
{
    return ui->update_done_pushButton->isEnabled() && ui->topLevel_stackedWidget->currentWidget() == ui->update_page;
}

// Characterization choices: the map's, then the catalogue's, then the user's files; the first
// instance of each wins.

void KXAConfigurationDialog::loadMapFixtureConfigurations()
{
    KXDebug(500, s_fn) << Q_FUNC_INFO;
    for (const FixtureCharacterization* fc : std::as_const(m_model->m_fixtureCharacterizations)) {
        auto* mine = new FixtureCharacterization();
        mine->copy(*fc);
        addFixtureCharacterizationIfUnique(mine);
    }
}

void KXAConfigurationDialog::loadInternalFixtureConfigurations()
{
    KXDebug(500, s_fn) << Q_FUNC_INFO;
    QList<FixtureCharacterization*> read;
    FixtureCharacterization::fromFile(FixtureCharacterization::getPathToKxFixtureCharacterizationsFile(), read);
    for (FixtureCharacterization* fc : std::as_const(read))
        addFixtureCharacterizationIfUnique(fc);
}

void KXAConfigurationDialog::loadUserFixtureConfigurations()
{
    KXDebug(500, s_fn) << Q_FUNC_INFO;
    const QString folder = FixtureCharacterization::getPathToUserFixtureConfigurations();
    const QDir dir(folder);
    if (folder.isEmpty() || !dir.exists())
        return;
    const QFileInfoList files =
        dir.entryInfoList(QDir::Files | QDir::Readable | QDir::NoSymLinks | QDir::Hidden, QDir::Name);
    for (const QFileInfo& file : files) {
        QList<FixtureCharacterization*> read;
        if (!FixtureCharacterization::fromFile(folder + QLatin1Char('/') + file.fileName(), read)) {
            qDeleteAll(read);
            continue;
        }
        for (FixtureCharacterization* fc : std::as_const(read))
            addFixtureCharacterizationIfUnique(fc);
    }
}

void KXAConfigurationDialog::addFixtureCharacterizationIfUnique(FixtureCharacterization* characterization)
{
    for (const FixtureCharacterization* fc : std::as_const(m_fcList))
        if (*fc == *characterization) {
            delete characterization;
            return;
        }
    m_fcList << characterization;
}

// The choose page.

void KXAConfigurationDialog::choose_page_setup()
{
    ui->choose_summary_label->clear();
    connect(ui->choose_cancel_pushButton, &QPushButton::clicked, this, &QDialog::accept, Qt::UniqueConnection);
    connect(ui->choose_next_pushButton, &QPushButton::clicked, this, &KXAConfigurationDialog::choose_page_finish,
            Qt::UniqueConnection);
    ui->choose_zone_comboBox->clear();
    ui->choose_network_comboBox->clear();

    QTableWidget* table = ui->choose_light_tableWidget;
    // Rows are filled unsorted, so that each row's cells belong to one fixture.
    table->setSortingEnabled(false);
    table->setRowCount(0);
    QStringList networks;
    for (PMU* p : std::as_const(m_model->m_pmus)) {
        RVZone* zone = m_model->getRVZonebyID(p->m_zoneId);
        if (!zone || !p->supportsKXACalibration() || p->isSensorOnly())
            continue;
        const int row = table->rowCount();
        table->insertRow(row);
        const int state = p->getIcon(m_model);
        auto* name = new QTableWidgetItem(p->m_mapName);
        name->setData(Qt::UserRole, p->m_uuid);
        if (const QString icon = fixtureStateIconPath(state); !icon.isEmpty())
            name->setIcon(QIcon(icon));
        name->setToolTip(fixtureStateToolTip(state));
        table->setItem(row, 0, name);
        table->setItem(row, 1, new QTableWidgetItem(p->getEESNStr()));
        table->setItem(row, 2, new QTableWidgetItem(zone->m_name));

        QComboBox* zones = ui->choose_zone_comboBox;
        if (zones->findText(zone->m_name, Qt::MatchExactly | Qt::MatchCaseSensitive) < 0) {
            int at = 0;
            while (at < zones->count() && zones->itemText(at) < zone->m_name)
                ++at;
            KXDebug(500, s_fn) << "Inserting zone" << zone->m_name;
            KXDebug(500, s_fn) << "    at index" << at;
            zones->insertItem(at, zone->m_name, zone->m_uuid.toString(QUuid::WithBraces));
        }
        if (!networks.contains(zone->m_networkId)) {
            KXDebug(500, s_fn) << "Adding network" << zone->m_networkId;
            networks << zone->m_networkId;
        }
    }
    for (int r = 0; r < table->rowCount(); ++r)
        table->setRowHeight(r, 22);
    table->verticalHeader()->hide();
    networks.sort(Qt::CaseSensitive);
    networks.removeDuplicates();
    ui->choose_network_comboBox->addItems(networks);
    table->setSortingEnabled(true);
    table->sortItems(0, Qt::AscendingOrder);
    ui->choose_zone_comboBox->setCurrentIndex(0);
    ui->choose_network_comboBox->setCurrentIndex(0);
    ui->choose_light_radioButton->setChecked(true);
    table->resizeColumnToContents(0);
    table->resizeColumnToContents(1);
    table->setEnabled(ui->choose_light_radioButton->isChecked());
    ui->choose_zone_comboBox->setEnabled(ui->choose_zone_radioButton->isChecked());
    ui->choose_network_comboBox->setEnabled(ui->choose_network_radioButton->isChecked());

    choose_page_prepareDefaults();
}

void KXAConfigurationDialog::choose_page_prepareDefaults()
{
    if (ui->choose_zone_comboBox->count() == 0) {
        KXDebug(1, s_fn) << "BUG! It's illegal to have an empty zone_comboBox in this wizard page.";
        return;
    }
    if (m_preselected.isEmpty())
        return;
    PMU* first = m_model->getPMUbyUUID(m_preselected.first());
    if (!first)
        return;
    if (RVZone* zone = m_model->getRVZonebyID(first->m_zoneId)) {
        const int network = ui->choose_network_comboBox->findText(zone->m_networkId, Qt::MatchFixedString);
        ui->choose_network_comboBox->setCurrentIndex(std::max(network, 0));
        const int zoneAt = ui->choose_zone_comboBox->findText(zone->m_name, Qt::MatchFixedString);
        ui->choose_zone_comboBox->setCurrentIndex(std::max(zoneAt, 0));
    }
    QTableWidget* table = ui->choose_light_tableWidget;
    for (int r = 0; r < table->rowCount(); ++r) {
        QTableWidgetItem* item = table->item(r, 0);
        if (!m_preselected.contains(uuidOf(item)))
            continue;
        for (int c = 0; c < 3; ++c)
            if (QTableWidgetItem* cell = table->item(r, c))
                cell->setSelected(true);
        if (!m_firstPreselectedItem)
            m_firstPreselectedItem = item;
    }
    if (m_firstPreselectedItem)
        table->scrollToItem(m_firstPreselectedItem, QAbstractItemView::PositionAtBottom);
}

void KXAConfigurationDialog::choose_page_start()
{
    ui->topLevel_stackedWidget->setCurrentWidget(ui->choose_page);
    ui->header_text_label->setText(tr("Choose Fixtures"));
    choose_page_rebuildTargetList();
}

void KXAConfigurationDialog::choose_page_rebuildTargetList()
{
    KXDebug(500, s_fn) << Q_FUNC_INFO;
    m_targets.clear();
    if (ui->choose_light_radioButton->isChecked()) {
        QTableWidget* table = ui->choose_light_tableWidget;
        for (int r = 0; r < table->rowCount(); ++r) {
            QTableWidgetItem* item = table->item(r, 0);
            if (!item || !item->isSelected())
                continue;
            if (m_model->getPMUbyUUID(uuidOf(item)))
                m_targets << uuidOf(item);
            else
                KXDebug(1, s_fn) << "Bug: Can't find PMU from table row:" << r << "  uuid:" << uuidOf(item);
        }
    } else if (ui->choose_zone_radioButton->isChecked()) {
        const QUuid uuid(ui->choose_zone_comboBox->currentData().toString());
        RVZone* zone = m_model->getRVZonebyUUID(uuid);
        if (!zone) {
            KXDebug(1, s_fn) << "Bug: Can't find Zone from combo" << uuid;
        } else {
            for (const PMU* p : std::as_const(m_model->m_pmus))
                if (p->m_zoneId == zone->m_zoneId)
                    m_targets << p->m_uuid;
        }
    } else if (ui->choose_network_radioButton->isChecked()) {
        const QString nwid = ui->choose_network_comboBox->currentText();
        for (PMU* p : std::as_const(m_model->m_pmus)) {
            RVZone* zone = m_model->getRVZonebyID(p->m_zoneId);
            if (!zone) {
                KXDebug(1, s_fn) << "Bug: Can't find Zone for network from combo" << nwid;
                continue;
            }
            if (zone->m_networkId == nwid)
                m_targets << p->m_uuid;
        }
    }
    ui->choose_summary_label->setText(tr("%1 Fixtures selected").arg(m_targets.size()));
    ui->choose_next_pushButton->setEnabled(!m_targets.isEmpty());
}

void KXAConfigurationDialog::on_choose_light_radioButton_toggled(bool checked)
{
    ui->choose_light_tableWidget->setEnabled(checked);
    choose_page_rebuildTargetList();
}

void KXAConfigurationDialog::on_choose_light_tableWidget_itemSelectionChanged()
{
    choose_page_rebuildTargetList();
}

void KXAConfigurationDialog::on_choose_zone_radioButton_toggled(bool checked)
{
    ui->choose_zone_comboBox->setEnabled(checked);
    if (checked)
        ui->choose_zone_comboBox->setFocus();
    choose_page_rebuildTargetList();
}

void KXAConfigurationDialog::on_choose_zone_comboBox_activated(int)
{
    choose_page_rebuildTargetList();
}

void KXAConfigurationDialog::on_choose_network_radioButton_toggled(bool checked)
{
    ui->choose_network_comboBox->setEnabled(checked);
    if (checked)
        ui->choose_network_comboBox->setFocus();
    choose_page_rebuildTargetList();
}

void KXAConfigurationDialog::on_choose_network_comboBox_activated(int)
{
    choose_page_rebuildTargetList();
}

void KXAConfigurationDialog::on_choose_autoSelect_pushButton_clicked()
{
    QTableWidget* table = ui->choose_light_tableWidget;
    for (int r = 0; r < table->rowCount(); ++r) {
        PMU* p = m_model->getPMUbyUUID(uuidOf(table->item(r, 0)));
        const bool select = p && p->needsKXACalibration();
        for (int c = 0; c < 3; ++c)
            if (QTableWidgetItem* cell = table->item(r, c))
                cell->setSelected(select);
    }
}

void KXAConfigurationDialog::choose_page_update() {}

void KXAConfigurationDialog::choose_page_finish()
{
    update_page_start();
}

void KXAConfigurationDialog::update_page_setup()
{
    connect(m_discovery, &GatewayDiscovery::sigRound, this, &KXAConfigurationDialog::slotDiscoveryRound,
            Qt::UniqueConnection);
    connect(m_da.get(), &DiscoveryAgent::signalGatewayDiscovered, this,
            &KXAConfigurationDialog::update_page_slotGatewayDiscovered, Qt::UniqueConnection);
    connect(m_discovery, &GatewayDiscovery::sigStaticConnected, this,
            &KXAConfigurationDialog::update_page_staticGatewaysConnected, Qt::UniqueConnection);
}
