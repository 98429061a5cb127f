// The identify page (what the fixture on the cable says about itself) and
// the configure pages (what it becomes in the map: a new fixture with name,
// zone and characterization, or one of the map's fixtures still waiting for
// its device). Program Now checks the name and hands over to programming.

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSettings>
#include <QStackedWidget>
#include <QTreeWidget>

#include "addfixturesdialog.h"
#include "addfixturesdialog_form.h"
#include "fixturecharacterization.h"
#include "kxdebug.h"
#include "kxname.h"
#include "pmu.h"
#include "prompts.h"
#include "rvmodel.h"
#include "rvroom.h"
#include "rvrule.h"
#include "rvzone.h"

namespace {

// Fills the identify and configure pages from m_pmu, the fixture being added, and turns the user's
// choices into what programming needs. The identify page first settles the map values on m_pmu,
// and the configure pages then propose a name and a zone from them. Every zone change goes through
// one handler that sets m_chosenZone, and the Program Now buttons are enabled from that and the
// name fields or the selected light. m_replaceMode decides which of the two configure pages'
// controls are read. m_fixtureName carries the last name over to the next fixture's proposal.
// sharedConfig_page_finish checks the name before either programming page starts.
const char* const kCharacterizationKey = "fixtureCharacterization";

// Pads to at least eight digits, so 0x1A2B gives "00001A2B"; a longer value is not cut.
QString upperHex8(quint64 v)
{
    return QStringLiteral("%1").arg(v, 8, 16, QLatin1Char('0')).toUpper();
}

}  // namespace

// ---- identify page

void AddFixturesDialog::sharedIdentify_page_start()
{
    static const char* const fn = "void AddFixturesDialog::sharedIdentify_page_start()";
    m_ui->topLevel_stackedWidget->setCurrentIndex(Ui_AddFixturesDialog::SharedIdentify);
    if (!m_pmu)
        return;
    m_ui->sharedIdentify_sn_label->setText(m_pmu->getEESNStr());
    m_ui->sharedIdentify_name_label->setText(m_pmu->m_EEname);
    // Read before the map lookup below overwrites m_zoneId, so the label shows the zone id the
    // record came with, not the one the map holds for this serial number.
    if (RVZone* zone = m_model->getRVZonebyID(m_pmu->m_zoneId))
        m_ui->sharedIdentify_zone_label->setText(zone->m_name);
    else
        m_ui->sharedIdentify_zone_label->setText(tr("[Zone ID %1]").arg(m_pmu->m_zoneId));
    m_ui->sharedIdentify_network_label->setText(m_pmu->m_networkId);
    m_ui->sharedIdentify_prod_label->setText(RVModel::productName(m_pmu));
    m_ui->sharedIdentify_fw_label->setText(m_pmu->getEEfwRevDateStr());
    KXDebug(1, fn) << "name" << m_pmu->m_EEname << "shown" << m_ui->sharedIdentify_name_label->text();

    const QString quoted = QLatin1Char('"') + m_pmu->getEESNStr() + QLatin1Char('"');
    // The serial number alone decides between new and known. For a known fixture the map's values
    // replace those on m_pmu, so the configure page proposes the map's name and zone.
    if (PMU* inMap = m_model->getPMUbySN(m_pmu->m_EEsn)) {
        KXDebug(1, fn) << "reprogramming" << quoted;
        m_pmuInMap = true;
        m_pmu->m_mapName = inMap->m_mapName;
        m_pmu->m_zoneId = inMap->m_zoneId;
        m_pmu->m_mapDaylight = inMap->m_mapDaylight;
        m_pmu->m_mapAmbActLev = inMap->m_mapAmbActLev;
        m_pmu->m_mapAmbInactLev = inMap->m_mapAmbInactLev;
    } else {
        KXDebug(1, fn) << "new PMU" << quoted;
        m_pmuInMap = false;
        // For a fixture new to the map, its own stored name and levels stand in as map values.
        // m_zoneId stays as it came, and sharedConfig_page_start looks that zone up.
        m_pmu->m_mapName = m_pmu->m_EEname;
        m_pmu->m_mapDaylight = m_pmu->getEEDaylightHarvestingEnabled();
        m_pmu->m_mapAmbActLev = m_pmu->m_EEAmbActLev;
        m_pmu->m_mapAmbInactLev = m_pmu->m_EEAmbInactLev;
    }
    m_ui->sharedIdentify_stackedWidget->setCurrentWidget(m_pmuInMap ? m_ui->sharedIdentify_existing_page
                                                                    : m_ui->sharedIdentify_new_page);
}

// ---- configure pages

namespace {

// Children and characterization controls by the record's kind.
void showAdapterControls(const PMU* pmu, QLabel* childrenLabel, QComboBox* children, QLabel* fcLabel, QComboBox* fc)
{
    const bool adapter = AddFixturesDialog::isAdapterKind(pmu);
    childrenLabel->setVisible(adapter && !pmu->m_isDaliKind15);
    children->setVisible(adapter && !pmu->m_isDaliKind15);
    // The child count is used directly as the combo index, so entry n has to stand for n children.
    if (adapter)
        children->setCurrentIndex(pmu->m_expectedDaliChildCount);
    // The replacing page can call this with no fixture, so pmu is tested here; the
    // characterization row is then hidden.
    const bool kxav = pmu && pmu->m_isKXAV;
    fcLabel->setVisible(kxav);
    fc->setVisible(kxav);
}

}  // namespace

void AddFixturesDialog::sharedConfig_page_start()
{
    QPushButton* program = m_ui->sharedConfig_programNow_pushButton;
    program->setDefault(true);
    program->setAutoDefault(true);
    m_ui->sharedConfig_resetLights_checkBox->setChecked(true);
    // When this leaves the Discover page, currentChanged fires and the handler from
    // discover_page_setup ends any discovery still on.
    m_ui->topLevel_stackedWidget->setCurrentIndex(Ui_AddFixturesDialog::SharedConfig);
    if (!m_pmu)
        return;

    QComboBox* zones = m_ui->sharedConfig_newZone_comboBox;
    buildSharedConfigZoneComboBox(zones);
    if (m_pmu->m_isKXAV)
        buildFixtureCharacterizationComboBox(m_ui->sharedConfig_fixtureCharacterization_comboBox);
    showAdapterControls(m_pmu, m_ui->sharedConfig_newKxaChildren_label, m_ui->sharedConfig_newKxaChildren_comboBox,
                        m_ui->sharedConfig_fixtureCharacterization_label,
                        m_ui->sharedConfig_fixtureCharacterization_comboBox);

    // The proposed name: consecutive fixtures get consecutive names.
    const QString serial = m_pmu->getEESNStr();
    QString name;
    // With no earlier name to follow, the map name is proposed. An empty one, or one that is just
    // the product name, does not tell fixtures apart, so a unique name is made from the serial
    // number instead.
    if (m_fixtureName.isEmpty()) {
        if (m_pmu->m_mapName.isEmpty() || m_pmu->m_mapName == RVModel::productName(m_pmu))
            name = m_model->uniquePMUName(serial);
        else
            name = m_pmu->m_mapName;
    } else {
        // A last name holding eight hex digits in a row is taken to carry a serial number, and
        // this fixture's goes in its place: after "Lamp 0012AB34", a fixture with serial text
        // "0012AB35" is offered "Lamp 0012AB35". Other names are stepped by KXName.
        static const QRegularExpression hex8(QStringLiteral("([a-f0-9A-F]{8})"));
        const QRegularExpressionMatch m = hex8.match(m_fixtureName);
        if (m.hasMatch()) {
            name = m_fixtureName;
            name.replace(m.captured(1), serial);
        } else {
            KXName stepped(m_fixtureName);
            stepped.updateField(true);
            name = stepped;
        }
    }
    // The replacement is case-sensitive, so it takes effect only where the name holds the old
    // serial number in the padded upper-case form upperHex8 gives; other names stay as they are.
    if (PMU::isBadWQLSerial(m_pmu->m_EEsn, m_pmu->m_EEprodCode))
        name.replace(upperHex8(m_pmu->m_EEsn), upperHex8(PMU::convertOldWQLSerialToNew(m_pmu->m_EEsn, m_pmu->m_EEprodCode)));
    m_ui->sharedConfig_newName_lineEdit->setText(name);
    // Becomes the base for the next proposal when the page starts again, unless
    // sharedConfig_page_finish stores what the user typed first.
    m_fixtureName = name;
    m_savedFixtureName = name;

    // Null when this fixture has no row in the list; the selection below then falls back to the
    // first row.
    QTreeWidgetItem* own = buildLightList();

    int zoneIndex = -1;
    if (RVZone* zone = m_model->getRVZonebyID(m_pmu->m_zoneId))
        zoneIndex = zones->findData(zone->m_uuid, Qt::UserRole);
    // The first two entries are not zones, so a count of three means a single zone, at index 2,
    // which is chosen for the user. With more zones and no match, the combo stays where its
    // building left it.
    if (zoneIndex < 0 && zones->count() == 3)
        zoneIndex = 2;
    if (zoneIndex >= 0)
        zones->setCurrentIndex(zoneIndex);
    // Called directly because setCurrentIndex emits nothing when the index does not change;
    // m_chosenZone could otherwise still hold the zone of an earlier visit.
    handleSharedConfigNewZoneComboBoxCurrentIndexChanged(zones, zones->currentIndex());

    QTreeWidget* tree = m_ui->sharedConfig_existing_treeWidget;
    // With no light to pick, only a new fixture is possible. The widgets are set by hand because
    // setChecked emits toggled only on a change, so the slot may not run.
    if (tree->topLevelItemCount() == 0) {
        m_ui->sharedConfig_existing_radioButton->setEnabled(false);
        m_ui->sharedConfig_new_radioButton->setChecked(true);
        m_ui->sharedConfig_new_widget->setEnabled(true);
        m_ui->sharedConfig_existing_widget->setEnabled(false);
        m_ui->sharedConfig_newName_lineEdit->setFocus();
        m_ui->sharedConfig_newName_lineEdit->selectAll();
    } else {
        // Signals are live again here, so a change of current row also reaches the slot that emits
        // sigPMUSelected.
        tree->setCurrentItem(own ? own : tree->topLevelItem(0));
        m_ui->sharedConfig_existing_radioButton->setEnabled(true);
    }
    sharedConfig_page_updateButtons();
}

void AddFixturesDialog::sharedConfigReplacing_page_start()
{
    QPushButton* program = m_ui->sharedConfigReplacing_programNow_pushButton;
    program->setDefault(true);
    program->setAutoDefault(true);
    m_ui->sharedConfig_resetLights_checkBox2->setChecked(true);

    QComboBox* zones = m_ui->sharedConfigReplacing_newZone_comboBox;
    buildSharedConfigZoneComboBox(zones);
    if (m_pmu && m_pmu->m_isKXAV)
        buildFixtureCharacterizationComboBox(m_ui->sharedConfigReplacing_fixtureCharacterization_comboBox);
    showAdapterControls(m_pmu, m_ui->sharedConfigReplacing_newKxaChildren_label,
                        m_ui->sharedConfigReplacing_newKxaChildren_comboBox,
                        m_ui->sharedConfigReplacing_fixtureCharacterization_label,
                        m_ui->sharedConfigReplacing_fixtureCharacterization_comboBox);
    m_ui->topLevel_stackedWidget->setCurrentIndex(Ui_AddFixturesDialog::SharedConfigReplacing);

    RVZone* oldZone = nullptr;
    if (m_replacedPMU) {
        const PMU* old = m_replacedPMU;
        // The name stored in the old fixture comes before the map's, which serves only when the
        // stored one is empty.
        const QString oldName = old->m_EEname.isEmpty() ? old->m_mapName : old->m_EEname;
        m_ui->sharedConfig_oldFixtureSN_label->setText(old->getEESNStr());
        m_ui->sharedConfig_oldFixtureName_label->setText(oldName);
        m_ui->sharedConfigReplacing_newName_lineEdit->setText(oldName);
        oldZone = m_model->getRVZonebyID(old->m_zoneId);
        m_ui->sharedConfig_oldFixtureZone_label->setText(oldZone ? oldZone->m_name : tr("<zone unknown>"));
    }
    if (m_pmu)
        m_ui->sharedConfig_newFixtureSN_label->setText(m_pmu->getEESNStr());
    if (oldZone) {
        // Index 0 is no zone. If the old zone is not in the list, the combo stays there,
        // m_chosenZone ends up null and Program Now stays disabled until the user picks a zone.
        zones->setCurrentIndex(0);
        const int at = zones->findData(oldZone->m_uuid, Qt::UserRole);
        if (at >= 0)
            zones->setCurrentIndex(at);
    }
    handleSharedConfigNewZoneComboBoxCurrentIndexChanged(zones, zones->currentIndex());
}

void AddFixturesDialog::buildFixtureCharacterizationComboBox(QComboBox* combo)
{
    // Cleared first: the reload frees what the entries pointed at.
    combo->clear();
    loadFixtureCharacterizations();
    // The entries carry bare pointers to objects the dialog owns, good only until the next
    // loadFixtureCharacterizations deletes them.
    for (FixtureCharacterization* fc : std::as_const(m_fixtureCharacterizations))
        combo->addItem(fc->m_name, QVariant::fromValue(fc));
    // Matched by exact name; when there is none, the combo keeps its first entry.
    const int preferred = combo->findText(QStringLiteral("Default KXA-V"), Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (preferred >= 0)
        combo->setCurrentIndex(preferred);
}

// Rebuilds the list of map fixtures the device on hand can become, and returns the row with its
// own serial number, or null. The pointer is good until the next rebuild clears the tree.
QTreeWidgetItem* AddFixturesDialog::buildLightList()
{
    // Indexed by what PMU::getIcon returns, so the order must follow its values. QT_TR_NOOP only
    // marks the texts; tr() translates them when a row is built.
    static const struct
    {
        const char* icon;
        const char* tip;
    } kStates[] = {
        {":/Icons/white_dot.png", QT_TR_NOOP("Unprogrammed Fixture")},
        {":/Icons/blue_dot.png", QT_TR_NOOP("Programmed Fixture - matches Map")},
        {":/Icons/blue_dot_with_badge.png", QT_TR_NOOP("Programmed Fixture - matches Map, verification pending")},
        {":/Icons/red_dot.png", QT_TR_NOOP("Programmed Fixture - doesn't match Map")},
        {":/Icons/red_dot_with_badge.png", QT_TR_NOOP("Programmed Fixture - doesn't match Map, verification pending")},
        {":/Icons/pink_dot.png", QT_TR_NOOP("Programmed Fixture - matches map, but needs Lighting Sensor Configuration")},
        {":/Icons/fail.png", QT_TR_NOOP("Last command to to fixture failed")},
    };
    QTreeWidget* tree = m_ui->sharedConfig_existing_treeWidget;
    // Without this, clearing and filling could emit currentItemChanged and announce selections in
    // a half-built list. The earlier blocking state is put back at the end.
    const bool blocked = tree->blockSignals(true);
    tree->clear();
    tree->setHeaderLabels({tr("Name"), tr("Zone")});
    const quint64 sn = m_pmu ? m_pmu->m_EEsn : 0;
    QTreeWidgetItem* own = nullptr;
    for (PMU* pmu : std::as_const(m_model->m_pmus)) {
        RVZone* zone = m_model->getRVZonebyID(pmu->m_zoneId);
        // Listed are fixtures in a known zone whose comm state is 0, plus the one with this serial
        // number whatever its state, so a fixture already in the map can be programmed as itself
        // again.
        if (!zone || (pmu->getCommState(m_model) != 0 && pmu->m_EEsn != sn))
            continue;
        auto* item = new QTreeWidgetItem(tree);
        item->setText(0, pmu->m_mapName);
        item->setData(0, Qt::UserRole, pmu->m_uuid);
        const int state = pmu->getIcon(m_model);
        // A state outside the table leaves the row without icon or tip.
        if (state >= 0 && state < int(std::size(kStates))) {
            item->setIcon(0, QIcon(QString::fromLatin1(kStates[state].icon)));
            item->setToolTip(0, tr(kStates[state].tip));
        }
        item->setText(1, zone->m_name);
        if (pmu->m_EEsn == sn)
            own = item;
    }
    // Sorting moves the items without recreating them, so own still points at the right row.
    tree->sortItems(0, Qt::AscendingOrder);
    tree->resizeColumnToContents(0);
    tree->header()->setSectionsMovable(false);
    tree->blockSignals(blocked);
    return own;
}

void AddFixturesDialog::on_sharedConfig_new_radioButton_toggled(bool checked)
{
    m_ui->sharedConfig_new_widget->setEnabled(checked);
    m_ui->sharedConfig_existing_widget->setEnabled(!checked);
    if (checked) {
        m_ui->sharedConfig_newName_lineEdit->setFocus();
        m_ui->sharedConfig_newName_lineEdit->selectAll();
    }
    sharedConfig_page_updateButtons();
}

void AddFixturesDialog::on_sharedConfig_newZone_comboBox_currentIndexChanged(int index)
{
    handleSharedConfigNewZoneComboBoxCurrentIndexChanged(m_ui->sharedConfig_newZone_comboBox, index);
}

void AddFixturesDialog::on_sharedConfigReplacing_newZone_comboBox_currentIndexChanged(int index)
{
    handleSharedConfigNewZoneComboBoxCurrentIndexChanged(m_ui->sharedConfigReplacing_newZone_comboBox, index);
}

// Sets m_chosenZone for both configure pages. It is nulled first, so the two leading entries, an
// empty combo (index -1) or a zone that fails the lookups all leave no zone chosen.
void AddFixturesDialog::handleSharedConfigNewZoneComboBoxCurrentIndexChanged(QComboBox* combo, int index)
{
    m_chosenZone = QUuid();
    if (index >= 2) {
        RVZone* zone = m_model->getRVZonebyUUID(combo->itemData(index, Qt::UserRole).toUuid());
        // A zone is chosen only with its room and its rule in the map.
        if (zone && m_model->getRVRoombyUUID(zone->m_roomUuid) && m_model->getRVRulebyUUID(zone->m_ruleUuid))
            m_chosenZone = zone->m_uuid;
    }
    sharedConfig_page_updateButtons();
}

// Has to run after every change of zone, name, radio button or selected light, since it works out
// the button state afresh from the controls. In replace mode the page for new and existing
// fixtures is not looked at.
void AddFixturesDialog::sharedConfig_page_updateButtons()
{
    if (m_replaceMode) {
        m_ui->sharedConfigReplacing_programNow_pushButton->setEnabled(
            !m_chosenZone.isNull() && !m_ui->sharedConfigReplacing_newName_lineEdit->text().isEmpty());
        return;
    }
    const bool asNew = m_ui->sharedConfig_new_radioButton->isChecked() && !m_chosenZone.isNull() &&
                       !m_ui->sharedConfig_newName_lineEdit->text().isEmpty();
    const bool asExisting = m_ui->sharedConfig_existing_radioButton->isChecked() &&
                            m_ui->sharedConfig_existing_treeWidget->currentItem();
    m_ui->sharedConfig_programNow_pushButton->setEnabled(asNew || asExisting);
}

void AddFixturesDialog::on_sharedConfig_existing_treeWidget_currentItemChanged(QTreeWidgetItem* current,
                                                                                QTreeWidgetItem*)
{
    if (current) {
        // Rows hold the UUID rather than a pointer, so a fixture that has left the map since the
        // list was built is simply not found.
        if (PMU* pmu = m_model->getPMUbyUUID(current->data(0, Qt::UserRole).toUuid()))
            emit sigPMUSelected(pmu);
        else
            KXDebug(1, "void AddFixturesDialog::on_sharedConfig_existing_treeWidget_currentItemChanged("
                       "QTreeWidgetItem*, QTreeWidgetItem*)")
                << "BUG! No PMU for QUuid";
    }
    sharedConfig_page_updateButtons();
}

void AddFixturesDialog::sharedConfig_page_finish()
{
    m_ui->sharedConfig_programNow_pushButton->setDefault(true);
    m_ui->sharedConfigReplacing_programNow_pushButton->setDefault(true);

    // Taking an existing light enters no name, so the name checks are skipped for it.
    if (m_replaceMode || m_ui->sharedConfig_new_radioButton->isChecked()) {
        QLineEdit* field = m_replaceMode ? m_ui->sharedConfigReplacing_newName_lineEdit : m_ui->sharedConfig_newName_lineEdit;
        const QString name = field->text().trimmed();
        m_fixtureName = name;
        // The two words are compared in the user's language and ignoring case, as whole names:
        // "ok" is refused, "OK 2" passes. Returning here leaves the page open for another name.
        if (name.compare(tr("OK"), Qt::CaseInsensitive) == 0 || name.compare(tr("ERROR"), Qt::CaseInsensitive) == 0) {
            Prompts::warning(this, tr("Illegal Name"), tr("The name \"%1\" is not allowed").arg(name));
            return;
        }
        // The new fixture may take over the name of the one it replaces; that one can still be in
        // the map at this point and would make the name a duplicate.
        const bool ownOldName = m_replaceMode && m_replacedPMU && name == m_replacedPMU->m_mapName;
        if (!ownOldName && m_model->isDuplicateName(name, nullptr, m_pmu ? m_pmu->m_EEsn : 0, RVModel::NameFixture)) {
            Prompts::warning(this, tr("Duplicate Name"),
                             tr("The name \"%1\" cannot be used because it has already been used.").arg(name));
            return;
        }
    }
    if (m_pmu && m_pmu->m_isKXAV) {
        QComboBox* combo = m_replaceMode ? m_ui->sharedConfigReplacing_fixtureCharacterization_comboBox
                                         : m_ui->sharedConfig_fixtureCharacterization_comboBox;
        // Saved as the visible name, since the entries' pointers do not outlive a reload.
        QSettings().setValue(QLatin1String(kCharacterizationKey), combo->currentText());
    }
    if (m_replaceMode)
        sharedProgramReplacing_page_start();
    else
        sharedProgram_page_start();
}
