// The selection page of the firmware update dialog: the fixtures and sensors
// the chosen image applies to, chosen one by one, by zone or by network.

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTableWidget>

#include "firmwareupdatesteps.h"
#include "kxclock.h"
#include "platform.h"
#include "platformmap.h"
#include "pmu.h"
#include "prompts.h"
#include "rvmodel.h"
#include "rvzone.h"
#include "sensor.h"
#include "updatedlg.h"
#include "updatedlg_form.h"

namespace {

using FT = FirmwareUpdateSteps;

constexpr int s_rowHeight = 22;
constexpr int s_scrollDelayMs = 250;
constexpr quint32 s_minimumListed = 0x010100;  // 1.1.0
constexpr quint32 s_batteryBackupBit = 0x80;
const QColor s_alreadyThere(128, 128, 128);

// major << 16 | minor << 8 | patch of a main firmware version (major, minor, build in bytes 5-3).
quint32 mainVersion(quint64 fwRevDate)
{
    return quint32((fwRevDate >> 24) & 0xFFFFFF);
}

// The same of a board version with major, minor and patch in bits 31-8.
quint32 boardVersion(quint64 v)
{
    return quint32((v >> 8) & 0xFFFFFF);
}

QString versionCell(quint32 v)
{
    if (v == 0)
        return QObject::tr("Unknown");
    return QStringLiteral("%1.%2.%3").arg(v >> 16).arg((v >> 8) & 0xFF).arg(v & 0xFF);
}

// Adds text (with data) once, keeping the entries in ascending case-sensitive order.
void addSorted(QComboBox* combo, const QString& text, const QVariant& data = {})
{
    int at = 0;
    for (; at < combo->count(); ++at) {
        const int c = QString::compare(combo->itemText(at), text, Qt::CaseSensitive);
        if (c == 0)
            return;
        if (c > 0)
            break;
    }
    combo->insertItem(at, text, data);
}

}  // namespace

void UpdateDlg::select_page_setup() {}

bool UpdateDlg::fixtureApplies(PMU* f, quint32& currentVersion) const
{
    currentVersion = 0;
    const quint32 main = mainVersion(f->m_EEfwRevDate);
    if (main != 0 && main < s_minimumListed)
        return false;
    quint64 code = 0;
    switch (m_fwTarget) {
    case FT::FW_PIC_LIVE:
    case FT::FW_EMBER:
        code = f->m_EEpicFwCode;
        currentVersion = main;
        break;
    case FT::FW_WIRELESS:
        if (!f->hasWirelessFW())
            return false;
        code = f->m_EEwirelessFwCode;
        currentVersion = parseVersion(f->m_EEwirelessFW);
        break;
    case FT::FW_POWER:
    case FT::HYV_NXP:
        if (!f->hasPowerFW())
            return false;
        code = f->m_EEpowerFwCode;
        currentVersion = boardVersion(f->m_EEpowerFW);
        break;
    case FT::FW_LIGHT_BAR: {
        const quint32 bars = qMin<quint32>(f->m_numLightBars, 16);
        if (bars == 0)
            return false;
        code = f->m_EELightBarFwCode[0];
        quint64 version = f->m_EELightBarFWVer[0];
        for (quint32 i = 1; i < bars; ++i) {
            if (f->m_EELightBarFwCode[i] != code)
                code = 0;
            if (f->m_EELightBarFWVer[i] != version)
                version = 0;
        }
        currentVersion = boardVersion(version);
        break;
    }
    case FT::FW_BATTERY_BACKUP:
    case FT::FW_BB2_PIC:
        if (!(f->m_flags & s_batteryBackupBit))
            return false;
        code = m_fwCode;
        break;
    case FT::NORDIC:
        code = m_fwCode;
        break;
    default:
        break;
    }
    if (code != 0 && code != m_fwCode)
        return false;
    if (!m_model->getRVZonebyID(f->m_zoneId))
        return false;
    if (m_fwTarget == FT::FW_PGE_DRIVER) {
        if (f->m_daliChildCount == 0)
            return false;
        const unsigned long long child = f->getDaliChildProdCode(0);
        if (child != 0) {
            platform p;
            if (!platformmap_get_platform(p, static_cast<unsigned int>(child))
                || !p.name.startsWith(QLatin1String("PGE-"), Qt::CaseSensitive))
                return false;
        }
    }
    return true;
}

void UpdateDlg::addSelectRow(const QUuid& uuid, const QString& name, quint16 zoneId, const QString& currently,
                             quint32 currentVersion)
{
    QTableWidget* t = m_form->select_fixtures_tableWidget;
    RVZone* zone = m_model->getRVZonebyID(zoneId);
    const int row = t->rowCount();
    t->insertRow(row);
    auto* nameItem = new QTableWidgetItem(name);
    nameItem->setData(Qt::UserRole, uuid);
    QTableWidgetItem* items[] = {nameItem, new QTableWidgetItem(zone->m_name), new QTableWidgetItem(currently)};
    for (int c = 0; c < 3; ++c) {
        if (currentVersion != 0 && currentVersion == m_fwVersion)
            items[c]->setForeground(s_alreadyThere);
        t->setItem(row, c, items[c]);
    }
    addSorted(m_form->select_zone_comboBox, zone->m_name, zone->m_uuid.toString(QUuid::WithBraces));
    addSorted(m_form->select_network_comboBox, zone->m_networkId);
}

void UpdateDlg::select_page_start()
{
    Ui_UpdateDlg& f = *m_form;
    f.topLevel_stackedWidget->setCurrentWidget(f.select_page);
    f.header_text_label->setText(tr("Select Fixtures"));
    QTableWidget* t = f.select_fixtures_tableWidget;
    t->setSortingEnabled(false);
    t->clearContents();
    t->setRowCount(0);
    f.select_zone_comboBox->clear();
    f.select_network_comboBox->clear();
    m_scrollToItem = nullptr;

    for (PMU* fixture : std::as_const(m_model->m_pmus)) {
        quint32 current = 0;
        if (!fixtureApplies(fixture, current))
            continue;
        const QString currently =
            m_fwTarget == FT::FW_PGE_DRIVER ? fixture->getEELightBarFWVersionStr() : versionCell(current);
        addSelectRow(fixture->m_uuid, fixture->m_mapName, fixture->m_zoneId, currently, current);
    }
    for (Sensor* sensor : std::as_const(m_model->m_sensors)) {
        const quint32 main = mainVersion(sensor->m_EEfwRevDate);
        if ((main != 0 && main < s_minimumListed) || !m_model->getRVZonebyID(sensor->m_zoneId))
            continue;
        addSelectRow(sensor->m_uuid, sensor->m_mapName, sensor->m_zoneId, versionCell(main), main);
    }

    if (t->rowCount() == 0) {
        Prompts::warning(this, tr("No fixtures to update"),
                         tr("The selected firmware image does not apply to any fixtures in the map."));
        choose_page_start();
        return;
    }
    for (int row = 0; row < t->rowCount(); ++row)
        t->setRowHeight(row, s_rowHeight);
    t->verticalHeader()->hide();
    t->resizeColumnToContents(1);
    t->resizeColumnToContents(2);
    t->setSortingEnabled(true);
    t->sortItems(0, Qt::AscendingOrder);
    f.select_fixtures_radioButton->setChecked(true);
    t->setEnabled(true);

    // Preselection, without a rebuild per row.
    {
        const QSignalBlocker blocker(t);
        t->clearSelection();
        for (int row = 0; row < t->rowCount(); ++row) {
            QTableWidgetItem* item = t->item(row, 0);
            if (!m_preselectedUuids.contains(item->data(Qt::UserRole).toUuid()))
                continue;
            for (int c = 0; c < 3; ++c)
                t->item(row, c)->setSelected(true);
            if (!m_scrollToItem)
                m_scrollToItem = item;
        }
    }
    select_page_rebuildTargetList();
    f.select_zone_comboBox->setEnabled(false);
    f.select_network_comboBox->setEnabled(false);

    const auto lookUp = [&](QTableWidgetItem* item) {
        RVZone* zone = m_model->getRVZonebyID(nodeZoneId(item->data(Qt::UserRole).toUuid()));
        if (!zone)
            return false;
        const int z = f.select_zone_comboBox->findText(zone->m_name, Qt::MatchExactly | Qt::MatchCaseSensitive);
        const int n = f.select_network_comboBox->findText(zone->m_networkId, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (z < 0 || n < 0)
            return false;
        f.select_zone_comboBox->setCurrentIndex(z);
        f.select_network_comboBox->setCurrentIndex(n);
        return true;
    };
    if (!m_scrollToItem || !lookUp(m_scrollToItem))
        lookUp(t->item(0, 0));
    t->setFocus();
    if (!m_scrollToItem) {
        t->clearSelection();
        f.select_updateNow_pushButton->setEnabled(false);
    } else {
        KXClock::current()->singleShot(s_scrollDelayMs, this, [this] { select_page_scroll_to_item(); });
    }
}

void UpdateDlg::select_page_scroll_to_item()
{
    if (m_scrollToItem)
        m_form->select_fixtures_tableWidget->scrollToItem(m_scrollToItem, QAbstractItemView::PositionAtBottom);
}

quint64 UpdateDlg::nodeSerial(const QUuid& uuid) const
{
    if (PMU* fixture = m_model->getPMUbyUUID(uuid))
        return fixture->m_EEsn;
    if (Sensor* sensor = m_model->getSensorByUUID(uuid))
        return sensor->m_EEsn;
    return 0;
}

quint16 UpdateDlg::nodeZoneId(const QUuid& uuid) const
{
    if (PMU* fixture = m_model->getPMUbyUUID(uuid))
        return fixture->m_zoneId;
    if (Sensor* sensor = m_model->getSensorByUUID(uuid))
        return sensor->m_zoneId;
    return 0;
}

void UpdateDlg::select_page_rebuildTargetList()
{
    Ui_UpdateDlg& f = *m_form;
    QTableWidget* t = f.select_fixtures_tableWidget;
    m_targets.clear();
    if (f.select_fixtures_radioButton->isChecked()) {
        for (QTableWidgetItem* item : t->selectedItems())
            if (item->column() == 0)
                if (const quint64 sn = nodeSerial(item->data(Qt::UserRole).toUuid()))
                    m_targets.append(sn);
    } else if (f.select_zone_radioButton->isChecked()) {
        if (RVZone* zone = m_model->getRVZonebyUUID(QUuid(f.select_zone_comboBox->currentData().toString()))) {
            for (int row = 0; row < t->rowCount(); ++row) {
                const QUuid uuid = t->item(row, 0)->data(Qt::UserRole).toUuid();
                if (nodeZoneId(uuid) == zone->m_zoneId)
                    m_targets.append(nodeSerial(uuid));
            }
        }
    } else if (f.select_network_radioButton->isChecked()) {
        const QString nwid = f.select_network_comboBox->currentText();
        if (m_model->getRVNetworkByNwid(nwid)) {
            for (int row = 0; row < t->rowCount(); ++row) {
                const QUuid uuid = t->item(row, 0)->data(Qt::UserRole).toUuid();
                RVZone* zone = m_model->getRVZonebyID(nodeZoneId(uuid));
                if (zone && zone->m_networkId == nwid)
                    m_targets.append(nodeSerial(uuid));
            }
        }
    }
    f.select_summary_label->setText(tr("%1 items selected").arg(m_targets.size()));
    f.select_updateNow_pushButton->setEnabled(!m_targets.isEmpty());
}

void UpdateDlg::on_select_fixtures_radioButton_toggled(bool checked)
{
    if (!checked)
        return;
    m_form->select_fixtures_tableWidget->setEnabled(true);
    m_form->select_zone_comboBox->setEnabled(false);
    m_form->select_network_comboBox->setEnabled(false);
    select_page_rebuildTargetList();
}

void UpdateDlg::on_select_fixtures_tableWidget_itemSelectionChanged()
{
    select_page_rebuildTargetList();
}

void UpdateDlg::on_select_zone_radioButton_toggled(bool checked)
{
    if (!checked)
        return;
    m_form->select_fixtures_tableWidget->setEnabled(false);
    m_form->select_zone_comboBox->setEnabled(true);
    m_form->select_network_comboBox->setEnabled(false);
    select_page_rebuildTargetList();
}

void UpdateDlg::on_select_zone_comboBox_activated(int)
{
    select_page_rebuildTargetList();
}

void UpdateDlg::on_select_network_radioButton_toggled(bool checked)
{
    if (!checked)
        return;
    m_form->select_fixtures_tableWidget->setEnabled(false);
    m_form->select_zone_comboBox->setEnabled(false);
    m_form->select_network_comboBox->setEnabled(true);
    select_page_rebuildTargetList();
}

void UpdateDlg::on_select_network_comboBox_activated(int)
{
    select_page_rebuildTargetList();
}

void UpdateDlg::select_page_finish()
{
    if (m_model->m_encryptionEnabled && (m_fwTarget == FT::FW_PIC_LIVE || m_fwTarget == FT::FW_EMBER)) {
        int failing = 0;
        for (quint64 sn : std::as_const(m_targets)) {
            PMU* fixture = m_model->getPMUbySN(sn);
            if (!fixture)
                continue;
            const quint32 needed = (fixture->supportsKXACalibration() || fixture->m_isGen2Ember) ? 0x020109 : 0x020100;
            if (m_fwVersion < needed)
                ++failing;
        }
        if (failing > 0) {
            const QString first =
                failing == 1
                    ? tr("AES Encryption is enabled, and this firmware version does not support it for this fixture. ")
                    : tr("AES Encryption is enabled, and this firmware version does not support it for %1 selected "
                         "fixtures. ")
                          .arg(failing);
            Prompts::warning(this, tr("Firmware Issue"),
                             first + QStringLiteral("\n\n")
                                 + tr("To perform this upgrade, you must either disable AES Encryption, or select a "
                                      "firmware image that supports it."));
            return;
        }
    }
    update_page_start();
}
