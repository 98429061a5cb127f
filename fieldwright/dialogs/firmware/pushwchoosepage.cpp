#include "pushwchoosepage.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QRadioButton>
#include <QSettings>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QWizard>

#include <algorithm>

#include "kxclock.h"
#include "kxdebug.h"
#include "pmu.h"
#include "prompts.h"
#include "pushwizardglobals.h"
#include "rvmodel.h"
#include "rvnetwork.h"
#include "rvzone.h"

namespace {

constexpr const char* s_fn = "PushWChoosePage";

struct StateIcon
{
    const char* picture;
    const char* tip;
};
const StateIcon s_icons[] = {
    {":/Icons/white_dot.png", QT_TRANSLATE_NOOP("PushWChoosePage", "Unprogrammed Fixture")},
    {":/Icons/blue_dot.png", QT_TRANSLATE_NOOP("PushWChoosePage", "Programmed Fixture - matches Map")},
    {":/Icons/blue_dot_with_badge.png",
     QT_TRANSLATE_NOOP("PushWChoosePage", "Programmed Fixture - matches Map, verification pending")},
    {":/Icons/red_dot.png", QT_TRANSLATE_NOOP("PushWChoosePage", "Programmed Fixture - doesn't match Map")},
    {":/Icons/red_dot_with_badge.png",
     QT_TRANSLATE_NOOP("PushWChoosePage", "Programmed Fixture - doesn't match Map, verification pending")},
    {":/Icons/pink_dot.png",
     QT_TRANSLATE_NOOP("PushWChoosePage", "Programmed Fixture - matches map, but needs Lighting Sensor Configuration")},
    {":/Icons/fail.png", QT_TRANSLATE_NOOP("PushWChoosePage", "Last command to fixture failed")},
};

QUuid uuidOf(const QTableWidgetItem* item)
{
    return item ? item->data(Qt::UserRole).toUuid() : QUuid();
}

}  // namespace

PushWChoosePage::PushWChoosePage(RVModel* model, PUSHWIZARDOP op, QWidget* wizard)
    : QWizardPage(wizard), m_model(model), m_op(op)
{
    buildForm();
    switch (op) {
    case PushWizardOp::SYNC:
        setSubTitle(tr("Sync a single fixture or all of the fixtures in a Zone or Network."));
        break;
    case PushWizardOp::VERIFY:
        setSubTitle(tr("Verify a single fixture or all of the fixtures in a Zone or Network."));
        break;
    default:
        setWindowTitle(tr("ERROR"));
        break;
    }
    QMetaObject::connectSlotsByName(this);
}

PushWChoosePage::~PushWChoosePage()
{
    g_pushw_pmuList.clear();
    undoInitializePage();
}

void PushWChoosePage::buildForm()
{
    setObjectName(QStringLiteral("PushWChoosePage"));
    resize(719, 510);
    setTitle(tr("Choose Fixtures"));
    auto* top = new QVBoxLayout(this);

    label = new QLabel(tr("* Please remember to select Administration > Shutdown > Stop Network in Ruvela"), this);
    label->setObjectName(QStringLiteral("label"));
    label->setMaximumHeight(24);
    top->addWidget(label);

    auto* frame = new QFrame(this);
    frame->setFrameShape(QFrame::StyledPanel);
    auto* grid = new QGridLayout(frame);
    light_radioButton = new QRadioButton(tr("Fixtures"), frame);
    light_radioButton->setObjectName(QStringLiteral("light_radioButton"));
    light_radioButton->setChecked(true);
    grid->addWidget(light_radioButton, 0, 0, Qt::AlignTop);
    light_tableWidget = new QTableWidget(0, 3, frame);
    light_tableWidget->setObjectName(QStringLiteral("light_tableWidget"));
    light_tableWidget->setHorizontalHeaderLabels({tr("Fixture"), tr("Serial Num."), tr("Zone")});
    light_tableWidget->setEditTriggers(QAbstractItemView::NoEditTriggers);
    light_tableWidget->setSelectionMode(QAbstractItemView::ExtendedSelection);
    light_tableWidget->setSelectionBehavior(QAbstractItemView::SelectRows);
    light_tableWidget->setSortingEnabled(true);
    light_tableWidget->horizontalHeader()->setDefaultSectionSize(160);
    light_tableWidget->horizontalHeader()->setStretchLastSection(true);
    light_tableWidget->verticalHeader()->setVisible(false);
    grid->addWidget(light_tableWidget, 0, 1, 2, 1);
    zone_radioButton = new QRadioButton(tr("Zone"), frame);
    zone_radioButton->setObjectName(QStringLiteral("zone_radioButton"));
    zone_comboBox = new QComboBox(frame);
    zone_comboBox->setObjectName(QStringLiteral("zone_comboBox"));
    grid->addWidget(zone_radioButton, 2, 0);
    grid->addWidget(zone_comboBox, 2, 1);
    network_radioButton = new QRadioButton(tr("Network"), frame);
    network_radioButton->setObjectName(QStringLiteral("network_radioButton"));
    network_comboBox = new QComboBox(frame);
    network_comboBox->setObjectName(QStringLiteral("network_comboBox"));
    grid->addWidget(network_radioButton, 3, 0);
    grid->addWidget(network_comboBox, 3, 1);
    summary_label = new QLabel(tr("%1 Fixtures selected").arg(0), frame);
    summary_label->setObjectName(QStringLiteral("summary_label"));
    grid->addWidget(summary_label, 4, 1);
    top->addWidget(frame, 1);

    const auto box = [this, top](QCheckBox*& b, const char* name, const QString& text) {
        b = new QCheckBox(text, this);
        b->setObjectName(QString::fromLatin1(name));
        top->addWidget(b);
    };
    box(telegesisOnly_checkBox, "telegesisOnly_checkBox", tr("Use USB Wireless Adapter only"));
    box(resetLights_checkBox, "resetLights_checkBox", tr("Reset fixture usage statistics, event log, and clock"));
    box(onlyChangeNetworks_checkBox, "onlyChangeNetworks_checkBox", tr("Change networks only"));
    box(issueTargetedWirelessReset_checkBox, "issueTargetedWirelessReset_checkBox",
        tr("Issue targeted wireless reset to each fixture before changing networks"));
    box(correctWQL2PowerRegisters_checkBox, "correctWQL2PowerRegisters_checkBox", tr("Correct KXE2 power register"));
    box(boostWQL2MinDim_checkBox, "boostWQL2MinDim_checkBox", tr("Boost KXE2 min dim"));
    auto* row = new QHBoxLayout();
    sensorTesting_checkBox = new QCheckBox(tr("Turn sensor testing mode:"), this);
    sensorTesting_checkBox->setObjectName(QStringLiteral("sensorTesting_checkBox"));
    sensorTesting_comboBox = new QComboBox(this);
    sensorTesting_comboBox->setObjectName(QStringLiteral("sensorTesting_comboBox"));
    sensorTesting_comboBox->addItems({tr("Off"), tr("On")});
    row->addWidget(sensorTesting_checkBox);
    row->addWidget(sensorTesting_comboBox);
    row->addStretch(1);
    top->addLayout(row);
}

void PushWChoosePage::setSelectedPMUList(QList<QUuid>& uuids)
{
    m_selectedUuids = uuids;
}

bool PushWChoosePage::passesStateRule(PMU* pmu) const
{
    if (m_op != PushWizardOp::SYNC || g_forceSync)
        return true;
    const int state = pmu->getCommState(m_model);
    return state == 0 || state == 2 || state == 4;
}

bool PushWChoosePage::encryptionAllows(PMU* pmu) const
{
    if (!m_model->m_encryptionEnabled || pmu->supportsEncryption())
        return true;
    if (m_op == PushWizardOp::VERIFY)
        return !RVNetwork::isEncrypted(pmu->m_networkId);
    return false;
}

bool PushWChoosePage::validateReEncryption(PMU* pmu, QTableWidgetItem* item)
{
    if (encryptionAllows(pmu))
        return true;
    if (item) {
        item->setFlags(item->flags() & ~(Qt::ItemIsSelectable | Qt::ItemIsEnabled));
        item->setToolTip(tr("This fixture does not support encryption and cannot be Synced or Verified with AES "
                            "Encryption enabled."));
    }
    return false;
}

void PushWChoosePage::undoInitializePage()
{
    if (!light_tableWidget)
        return;
    light_tableWidget->setRowCount(0);
    m_firstSelected = nullptr;
}

void PushWChoosePage::initializePage()
{
    undoInitializePage();
    zone_comboBox->clear();
    network_comboBox->clear();

    QStringList zoneNames;
    QStringList networkIds;
    int refused = 0;
    light_tableWidget->setSortingEnabled(false);
    for (PMU* p : std::as_const(m_model->m_pmus)) {
        RVZone* zone = m_model->getRVZonebyID(p->m_zoneId);
        if (!zone || !passesStateRule(p))
            continue;
        const int row = light_tableWidget->rowCount();
        light_tableWidget->insertRow(row);
        const int icon = std::clamp(p->getIcon(m_model), 0, 6);
        auto* name = new QTableWidgetItem(QIcon(QString::fromLatin1(s_icons[icon].picture)), p->m_mapName);
        name->setData(Qt::UserRole, p->m_uuid);
        name->setToolTip(tr(s_icons[icon].tip));
        auto* sn = new QTableWidgetItem(p->getEESNStr());
        auto* zoneItem = new QTableWidgetItem(zone->m_name);
        light_tableWidget->setItem(row, 0, name);
        light_tableWidget->setItem(row, 1, sn);
        light_tableWidget->setItem(row, 2, zoneItem);
        if (!validateReEncryption(p, name))
            ++refused;
        validateReEncryption(p, sn);
        validateReEncryption(p, zoneItem);
        if (!zoneNames.contains(zone->m_name)) {
            KXDebug(500, s_fn) << "Inserting zone" << zone->m_name;
            zoneNames.append(zone->m_name);
        }
        if (!networkIds.contains(zone->m_networkId)) {
            KXDebug(500, s_fn) << "Adding network" << zone->m_networkId;
            networkIds.append(zone->m_networkId);
        }
    }
    if (m_model->m_encryptionEnabled && refused > 0) {
        if (refused == 1)
            Prompts::warning(this, tr("Encryption Warning"),
                             tr("There is a fixture in this map that does not support AES Encryption, which is "
                                "currently enabled. You will not be able to select this fixture for this operation."));
        else
            Prompts::warning(this, tr("Encryption Warning"),
                             tr("There are %1 fixtures in this map that do not support AES Encryption, which is "
                                "currently enabled. You will not be able to select these fixtures for this "
                                "operation.")
                                 .arg(refused));
    }
    for (int r = 0; r < light_tableWidget->rowCount(); ++r)
        light_tableWidget->setRowHeight(r, 22);

    zoneNames.sort(Qt::CaseSensitive);
    for (const QString& n : std::as_const(zoneNames))
        if (RVZone* z = m_model->getRVZonebyName(n))
            zone_comboBox->addItem(z->m_name, z->m_uuid.toString());
    networkIds.sort(Qt::CaseSensitive);
    network_comboBox->addItems(networkIds);

    light_tableWidget->setSortingEnabled(true);
    light_tableWidget->sortItems(0, Qt::AscendingOrder);
    zone_comboBox->setCurrentIndex(0);
    network_comboBox->setCurrentIndex(0);
    light_radioButton->setChecked(true);
    light_tableWidget->setEnabled(true);
    rebuildTargetList();
    emit completeChanged();

    const bool sync = m_op == PushWizardOp::SYNC;
    const QSettings settings;
    resetLights_checkBox->setVisible(sync);
    onlyChangeNetworks_checkBox->setVisible(sync);
    issueTargetedWirelessReset_checkBox->setVisible(
        sync && settings.value(QStringLiteral("allowWirelessResets"), false).toBool());
    const bool support = sync && settings.value(QStringLiteral("supportModeEnabled"), false).toBool();
    correctWQL2PowerRegisters_checkBox->setVisible(support);
    boostWQL2MinDim_checkBox->setVisible(support);
    const bool sensorTesting = sync && settings.value(QStringLiteral("sensorTestingModeAllowed"), false).toBool();
    sensorTesting_checkBox->setVisible(sensorTesting);
    sensorTesting_comboBox->setVisible(sensorTesting);
    light_tableWidget->resizeColumnToContents(0);
    light_tableWidget->resizeColumnToContents(1);
    light_tableWidget->setEnabled(light_radioButton->isChecked());
    zone_comboBox->setEnabled(zone_radioButton->isChecked());
    network_comboBox->setEnabled(network_radioButton->isChecked());

    telegesisOnly_checkBox->setChecked(settings.value(QStringLiteral("useTelegesisOnly"), false).toBool());
    emit sigUseGateways(!telegesisOnly_checkBox->isChecked());

    prepareDefaults();
    if (QWizard* w = wizard()) {
        if (QAbstractButton* autoButton = w->button(QWizard::CustomButton3)) {
            autoButton->setToolTip(tr("Automatically select every fixture that is marked To Be Verified"));
            autoButton->setVisible(m_op == PushWizardOp::VERIFY);
        }
    }
}

void PushWChoosePage::prepareDefaults()
{
    if (zone_comboBox->count() == 0) {
        KXDebug(1, s_fn) << "BUG! It's illegal to have an empty zone_comboBox in this wizard page.";
        return;
    }
    if (m_selectedUuids.isEmpty()) {
        rebuildTargetList();
        return;
    }
    PMU* first = m_model->getPMUbyUUID(m_selectedUuids.first());
    if (!first)
        return;
    if (RVZone* zone = m_model->getRVZonebyID(first->m_zoneId)) {
        const int net = network_comboBox->findText(zone->m_networkId, Qt::MatchFixedString);
        network_comboBox->setCurrentIndex(qMax(0, net));
        const int z = zone_comboBox->findText(zone->m_name, Qt::MatchFixedString);
        zone_comboBox->setCurrentIndex(qMax(0, z));
    }
    {
        const QSignalBlocker blocked(light_tableWidget);
        for (int r = 0; r < light_tableWidget->rowCount(); ++r) {
            QTableWidgetItem* item = light_tableWidget->item(r, 0);
            if (!m_selectedUuids.contains(uuidOf(item)))
                continue;
            for (int c = 0; c < light_tableWidget->columnCount(); ++c)
                if (QTableWidgetItem* cell = light_tableWidget->item(r, c))
                    cell->setSelected(true);
            if (!m_firstSelected)
                m_firstSelected = item;
        }
    }
    rebuildTargetList();
    KXClock::current()->singleShot(250, this, [this] { slotPageShouldBeVisible(); });
}

void PushWChoosePage::rebuildTargetList()
{
    g_pushw_pmuList.clear();
    const auto add = [](PMU* p) {
        if (!g_pushw_pmuList.contains(p))
            g_pushw_pmuList.append(p);
    };
    if (light_radioButton->isChecked()) {
        for (int r = 0; r < light_tableWidget->rowCount(); ++r) {
            QTableWidgetItem* item = light_tableWidget->item(r, 0);
            if (!item || !item->isSelected())
                continue;
            PMU* p = m_model->getPMUbyUUID(uuidOf(item));
            if (!p) {
                KXDebug(1, s_fn) << "Bug: Can't find PMU from table row:" << r << "  uuid:" << uuidOf(item).toString();
                continue;
            }
            if (passesStateRule(p))
                add(p);
        }
    } else if (zone_radioButton->isChecked()) {
        const QString uuid = zone_comboBox->currentData().toString();
        RVZone* zone = m_model->getRVZonebyUUID(QUuid(uuid));
        if (!zone) {
            KXDebug(1, s_fn) << "Bug: Can't find Zone from combo" << uuid;
        } else {
            // The table's encryption rule holds here too: a refused fixture is never synced.
            for (PMU* p : std::as_const(m_model->m_pmus))
                if (p->m_zoneId == zone->m_zoneId && passesStateRule(p) && encryptionAllows(p))
                    add(p);
        }
    } else if (network_radioButton->isChecked()) {
        const QString nwid = network_comboBox->currentText();
        for (PMU* p : std::as_const(m_model->m_pmus)) {
            RVZone* zone = m_model->getRVZonebyID(p->m_zoneId);
            if (!zone) {
                KXDebug(1, s_fn) << "Bug: Can't find Zone for network from combo" << nwid;
                continue;
            }
            if (zone->m_networkId == nwid && passesStateRule(p) && encryptionAllows(p))
                add(p);
        }
    }
    summary_label->setText(tr("%1 Fixtures selected").arg(g_pushw_pmuList.size()));
}

bool PushWChoosePage::validatePage()
{
    rebuildTargetList();
    if (m_op == PushWizardOp::VERIFY) {
        if (g_pushw_pmuList.isEmpty()) {
            emit sigMapChanged();
        } else {
            const qsizetype marked = std::count_if(g_pushw_pmuList.cbegin(), g_pushw_pmuList.cend(),
                                                   [](const PMU* p) { return p->m_tbv; });
            if (marked > 0 && marked < g_pushw_pmuList.size()) {
                PromptRequest r;
                r.icon = QMessageBox::Question;
                r.text = tr("Some of the selected fixtures are part of a pending verify operation.\n\nWould you like "
                            "to Start Over and verify all of the selected fixtures, or Continue with the pending "
                            "verify operation?");
                r.buttons = QMessageBox::Cancel | QMessageBox::Reset | QMessageBox::Apply;
                r.defaultButton = QMessageBox::Apply;
                r.buttonTexts = {{QMessageBox::Reset, tr("Start Over")}, {QMessageBox::Apply, tr("Continue")}};
                const QMessageBox::StandardButton answer = Prompts::instance().ask(this, r);
                if (answer == QMessageBox::Cancel || answer == QMessageBox::NoButton)
                    return false;
                if (answer == QMessageBox::Apply)
                    g_pushw_pmuList.removeIf([](const PMU* p) { return !p->m_tbv; });
            }
            for (PMU* p : std::as_const(g_pushw_pmuList))
                p->m_tbv = true;
            emit sigMapChanged();
        }
    }
    g_resetLights = resetLights_checkBox->isChecked();
    if (g_resetLights) {
        const QMessageBox::StandardButton answer = Prompts::warning(
            this, tr("Reset Warning"),
            tr("Reset will clear the usage statistics and event log of the selected fixtures.\nIt will also set the "
               "clocks of the selected fixtures to match the clock of this computer.\nThis may destroy important "
               "data!\n"),
            QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel);
        if (answer != QMessageBox::Ok)
            return false;
    }
    g_modifySensorTestingMode = sensorTesting_checkBox->isChecked();
    g_enableSensorTestingMode = sensorTesting_comboBox->currentIndex() == 1;
    g_onlyChangeNetworks = g_issueTargetedWirelessReset = g_correctKXE2PowerRegisters = g_boostKXE2MinDim = false;
    if (m_op == PushWizardOp::SYNC) {
        g_onlyChangeNetworks = onlyChangeNetworks_checkBox->isChecked();
        g_issueTargetedWirelessReset = issueTargetedWirelessReset_checkBox->isChecked();
        g_correctKXE2PowerRegisters = correctWQL2PowerRegisters_checkBox->isChecked();
        g_boostKXE2MinDim = boostWQL2MinDim_checkBox->isChecked();
    }
    return !g_pushw_pmuList.isEmpty();
}

bool PushWChoosePage::isComplete() const
{
    return !g_pushw_pmuList.isEmpty() || zone_radioButton->isChecked() || network_radioButton->isChecked();
}

void PushWChoosePage::autoSelect()
{
    for (int r = 0; r < light_tableWidget->rowCount(); ++r) {
        PMU* p = m_model->getPMUbyUUID(uuidOf(light_tableWidget->item(r, 0)));
        const bool select = p && p->m_tbv;
        for (int c = 0; c < light_tableWidget->columnCount(); ++c)
            if (QTableWidgetItem* cell = light_tableWidget->item(r, c))
                cell->setSelected(select);
    }
    light_tableWidget->setFocus();
}

void PushWChoosePage::radioToggled(bool checked)
{
    light_tableWidget->setEnabled(light_radioButton->isChecked());
    zone_comboBox->setEnabled(zone_radioButton->isChecked());
    network_comboBox->setEnabled(network_radioButton->isChecked());
    rebuildTargetList();
    if (checked)
        emit completeChanged();
}

void PushWChoosePage::on_light_radioButton_toggled(bool checked)
{
    radioToggled(checked);
}

void PushWChoosePage::on_zone_radioButton_toggled(bool checked)
{
    radioToggled(checked);
}

void PushWChoosePage::on_network_radioButton_toggled(bool checked)
{
    radioToggled(checked);
}

void PushWChoosePage::on_zone_comboBox_activated(int)
{
    rebuildTargetList();
    emit completeChanged();
}

void PushWChoosePage::on_network_comboBox_activated(int)
{
    rebuildTargetList();
    emit completeChanged();
}

void PushWChoosePage::on_light_tableWidget_itemSelectionChanged()
{
    rebuildTargetList();
    emit completeChanged();
}

void PushWChoosePage::on_telegesisOnly_checkBox_toggled(bool checked)
{
    QSettings().setValue(QStringLiteral("useTelegesisOnly"), checked);
    emit sigUseGateways(!checked);
}

void PushWChoosePage::slotPageShouldBeVisible()
{
    if (m_firstSelected)
        light_tableWidget->scrollToItem(m_firstSelected, QAbstractItemView::PositionAtBottom);
}
