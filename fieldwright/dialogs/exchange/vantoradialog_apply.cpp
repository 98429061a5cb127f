// Applying the checked rows of the compare page to the open map: a record only
// the platform has moves from the downloaded set into the open map, and a
// record that differs takes the platform's names, position and network.
//
// A record the open map takes is first taken out of the downloaded set, so
// that the set, which goes with the dialog, never deletes what the open map
// now holds; a record the open map refuses goes back to the set.

#include "vantoradialog.h"

#include <QCheckBox>
#include <QTableWidget>
#include <QUuid>

#include "dialoghost.h"
#include "gateway.h"
#include "kxdebug.h"
#include "pmu.h"
#include "rvmodel.h"
#include "rvzone.h"
#include "sensor.h"

void VantoraDialog::on_applyFd_pushButton_pressed()
{
    applyChangesToFieldwrightMap();
}

void VantoraDialog::applyChangesToFieldwrightMap()
{
    using Handler = void (VantoraDialog::*)(quint64);
    static const struct
    {
        const char* word;
        Handler handler;
    } kHandlers[] = {
        {"FdCreateFixture", &VantoraDialog::fdCreateFixture}, {"FdCreateSensor", &VantoraDialog::fdCreateSensor},
        {"FdCreateGateway", &VantoraDialog::fdCreateGateway}, {"PatchFixture", &VantoraDialog::fdPatchFixture},
        {"PatchSensor", &VantoraDialog::fdPatchSensor},       {"PatchGateway", &VantoraDialog::fdPatchGateway},
    };
    int processed = 0;
    for (int row = 0; row < m_table->rowCount(); ++row) {
        QCheckBox* box = checkBoxOfRow(row);
        if (!box || !box->isChecked())
            continue;
        QString word;
        quint64 sn = 0;
        if (!readRowCommand(row, word, sn))
            continue;
        for (const auto& h : kHandlers) {
            if (word == QLatin1String(h.word)) {
                (this->*h.handler)(sn);
                ++processed;
                break;
            }
        }
    }
    // Names, networks and positions change without a signal of the map: the window
    // hears of them here, so that the map is marked modified and saved aside.
    if (processed > 0)
        m_host.slotMapChanged();
    reject();
}

bool VantoraDialog::downloadedZoneNetwork(quint16 zoneId, QString& nwid) const
{
    RVZone* zone = m_vantoraModel->getRVZonebyID(zoneId);
    if (!zone) {
        KXDebug(1, Q_FUNC_INFO) << "Error: no downloaded zone" << zoneId;
        return false;
    }
    nwid = zone->m_networkId;
    return true;
}

QUuid VantoraDialog::openZoneForNetwork(const QString& nwid)
{
    for (RVZone* zone : std::as_const(m_model->m_zones))
        if (zone->m_networkId == nwid)
            return zone->m_uuid;
    RVZone* zone = m_model->createNewZone();
    if (!zone)
        return QUuid();
    zone->m_networkId = nwid;
    return zone->m_uuid;
}

void VantoraDialog::fdCreateFixture(quint64 sn)
{
    PMU* pmu = m_vantoraModel->getPMUbySN(sn);
    QString nwid;
    if (!pmu || !downloadedZoneNetwork(pmu->m_zoneId, nwid)) {
        KXDebug(1, Q_FUNC_INFO) << "Error: no downloaded fixture to create" << sn;
        return;
    }
    const QUuid zone = openZoneForNetwork(nwid);
    if (m_vantoraModel->removePMU(pmu->m_uuid)) {
        if (m_model->addPMU(pmu, zone, false))
            return;
        m_vantoraModel->m_pmus.append(pmu);
    }
    KXDebug(1, Q_FUNC_INFO) << "BUG! Failed to create vnPMU";
}

void VantoraDialog::fdCreateSensor(quint64 sn)
{
    Sensor* sensor = m_vantoraModel->getSensorBySN(sn);
    QString nwid;
    if (!sensor || !downloadedZoneNetwork(sensor->m_zoneId, nwid)) {
        KXDebug(1, Q_FUNC_INFO) << "Error: no downloaded sensor to create" << sn;
        return;
    }
    if (RVZone* zone = m_model->getRVZonebyUUID(openZoneForNetwork(nwid)))
        sensor->m_zoneId = zone->m_zoneId;
    if (m_vantoraModel->removeSensor(sensor->m_uuid)) {
        // An open-map sensor of the same serial number gives way.
        if (m_model->addSensor(sensor, true))
            return;
        m_vantoraModel->m_sensors.append(sensor);
    }
    KXDebug(1, Q_FUNC_INFO) << "BUG! Failed to create vnSensor";
}

void VantoraDialog::fdCreateGateway(quint64 sn)
{
    Gateway* gateway = m_vantoraModel->getGatewayBySN(sn);
    if (!gateway) {
        KXDebug(1, Q_FUNC_INFO) << "Error: no downloaded gateway to create" << sn;
        return;
    }
    const QString nwid = gateway->getNetworkID();
    if (!m_model->getRVNetworkByNwid(nwid))
        m_model->createRVNetwork(nwid);
    if (m_vantoraModel->removeGateway(gateway->m_uuid)) {
        if (m_model->addGateway(gateway))
            return;
        m_vantoraModel->m_gateways.append(gateway);
    }
    KXDebug(1, Q_FUNC_INFO) << "BUG! Failed to create gateway";
}

void VantoraDialog::fdPatchFixture(quint64 sn)
{
    PMU* vn = m_vantoraModel->getPMUbySN(sn);
    PMU* fd = m_model->getPMUbySN(sn);
    if (!vn || !fd) {
        KXDebug(1, Q_FUNC_INFO) << "Error: no fixture to patch" << sn;
        return;
    }
    fd->m_mapName = vn->m_mapName;
    fd->m_EEname = vn->m_EEname;
    fd->setX(vn->x());
    fd->setY(vn->y());
    fd->m_networkId = vn->m_networkId;
}

void VantoraDialog::fdPatchSensor(quint64 sn)
{
    Sensor* vn = m_vantoraModel->getSensorBySN(sn);
    Sensor* fd = m_model->getSensorBySN(sn);
    if (!vn || !fd) {
        KXDebug(1, Q_FUNC_INFO) << "Error: no sensor to patch" << sn;
        return;
    }
    fd->m_mapName = vn->m_mapName;
    fd->m_EEname = vn->m_EEname;
    fd->setX(vn->x());
    fd->setY(vn->y());
    fd->m_networkId = vn->m_networkId;
}

void VantoraDialog::fdPatchGateway(quint64 sn)
{
    Gateway* vn = m_vantoraModel->getGatewayBySN(sn);
    Gateway* fd = m_model->getGatewayBySN(sn);
    if (!vn || !fd) {
        KXDebug(1, Q_FUNC_INFO) << "Error: no gateway to patch" << sn;
        return;
    }
    fd->m_name = vn->m_name;
    fd->setX(vn->x());
    fd->setY(vn->y());
    fd->m_networkId = vn->m_networkId;
}
