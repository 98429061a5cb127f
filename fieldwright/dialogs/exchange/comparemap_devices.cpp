// The map comparison of gateways, power gateways, power meters and keypads:
// their populate steps and apply handlers. Gateways and keypads are matched
// by serial number, power gateways and meters by uuid.

#include "comparemapdialog.h"

#include <QMessageBox>

#include "gateway.h"
#include "keypad.h"
#include "comparemaptext.h"
#include "kxdebug.h"
#include "mbgateway.h"
#include "meter.h"
#include "prompts.h"
#include "rvmodel.h"

namespace {

const QString kGateway = QStringLiteral("Gateway");
const QString kMBGateway = QStringLiteral("MBGateway");
const QString kMeter = QStringLiteral("Meter");
const QString kKeypad = QStringLiteral("Keypad");

using comparetext::quoted;
using comparetext::real;
using comparetext::serialFromKey;
using comparetext::uuidText;

QString hex8(quint64 v)
{
    return comparetext::hex(v, 8);
}

QString keypadSN(quint32 sn)
{
    return hex8(sn);
}

// The position lines every placed record shares.
template <typename A, typename B>
void addPosition(CompareLines& lines, const A& theirs, const B& mine)
{
    if (theirs.x() != mine.x())
        lines.add(QStringLiteral("X"), real(theirs.x()), real(mine.x()));
    if (theirs.y() != mine.y())
        lines.add(QStringLiteral("Y"), real(theirs.y()), real(mine.y()));
}

QString addressLine(Gateway* g)
{
    return g->isDHCP() ? QStringLiteral("DHCP") : g->getAddress();
}

// Create or patch a power gateway or meter: the open map's record of that
// uuid (made first when creating) takes a copy of the comparison record.
template <typename Record>
void copyByUuid(const QString& key, RVModel* cmp, RVModel* mine, Record* (RVModel::*find)(const QUuid&),
                bool (RVModel::*create)(const QUuid&), const char* fn, const QString& kind)
{
    const QUuid uuid(key);
    Record* source = (cmp->*find)(uuid);
    if (!source) {
        KXDebug(1, fn) << QStringLiteral("Bug! Didn't find cmp%1:").arg(kind).toUtf8().constData() << key;
        return;
    }
    if (create)
        (mine->*create)(uuid);
    Record* target = (mine->*find)(uuid);
    if (!target) {
        const QString what = create ? QStringLiteral("Bug! Failed to create map%1:") : QStringLiteral("Bug! Didn't find map%1:");
        KXDebug(1, fn) << what.arg(kind).toUtf8().constData() << key;
        return;
    }
    target->copy(source);
}

}  // namespace

// ---- gateways ----

void CompareMapDialog::populateGatewayItems()
{
    RVModel* cmp = comparisonModel();
    for (Gateway* g : std::as_const(cmp->m_gateways)) {
        const QString sn = g->getSNStr();
        Gateway* mine = m_model->getGatewayBySN(g->getSN());
        if (!mine) {
            addCreateRow(kGateway, sn, QStringLiteral("FdCreateGateway ") + sn);
            continue;
        }
        CompareLines lines;
        if (g->getName() != mine->getName())
            lines.add(QStringLiteral("Name"), quoted(g->getName()), quoted(mine->getName()));
        addPosition(lines, *g, *mine);
        if (g->getNetworkID() != mine->getNetworkID())
            lines.add(QStringLiteral("Network"), g->getNetworkID(), mine->getNetworkID());
        // Each side shows its own state: two DHCP gateways keeping different addresses show DHCP twice.
        if (g->isDHCP() != mine->isDHCP() || g->getAddress() != mine->getAddress())
            lines.add(QStringLiteral("IP Addr."), addressLine(g), addressLine(mine));
        if (g->m_prodCode != mine->m_prodCode)
            lines.add(QStringLiteral("ProdCode"), hex8(g->m_prodCode), hex8(mine->m_prodCode));
        if (g->m_fwVersion != mine->m_fwVersion)
            lines.add(QStringLiteral("FW"), hex8(g->m_fwVersion), hex8(mine->m_fwVersion));
        addPatchRow(kGateway, sn, lines, QStringLiteral("PatchGateway ") + sn);
    }
    for (Gateway* g : std::as_const(m_model->m_gateways)) {
        if (!cmp->getGatewayBySN(g->getSN()))
            addAbsentRow(kGateway, g->getSNStr());
    }
}

void CompareMapDialog::fdCreateGateway(QString& key)
{
    static const char* fn = "void CompareMapDialog::fdCreateGateway(QString&)";
    quint64 sn = 0;
    if (!serialFromKey(key, sn, fn))
        return;
    Gateway* source = comparisonModel()->getGatewayBySN(sn);
    if (!source) {
        KXDebug(1, fn) << "Bug! Didn't find cmpGateway:" << key;
        return;
    }
    const QString nwid = source->getNetworkID();
    for (Gateway* g : std::as_const(m_model->m_gateways)) {
        if (g->getNetworkID() != nwid)
            continue;
        Prompts::warning(this, tr("Error"),
                         tr("The current map already has a gateway (%1) on network %2, so we are skipping creating "
                            "a gateway (%3)")
                             .arg(g->getSNStr(), nwid, source->getSNStr()),
                         QMessageBox::Ok);
        return;
    }
    if (!m_model->getRVNetworkByNwid(nwid))
        m_model->createRVNetwork(nwid);
    // The record moves to the open map; the comparison model lets go of it.
    if (!handOverGateway(source))
        KXDebug(1, fn) << "BUG! Failed to create gateway";
}

void CompareMapDialog::fdPatchGateway(QString& key)
{
    static const char* fn = "void CompareMapDialog::fdPatchGateway(QString&)";
    quint64 sn = 0;
    if (!serialFromKey(key, sn, fn))
        return;
    Gateway* source = comparisonModel()->getGatewayBySN(sn);
    Gateway* target = m_model->getGatewayBySN(sn);
    if (!source || !target) {
        KXDebug(1, fn) << "Bug! Didn't find gateway:" << key;
        return;
    }
    target->setName(source->getName());
    target->setX(source->x());
    target->setY(source->y());
    target->m_networkId = source->getNetworkID();
    target->m_dhcp = source->m_dhcp;
    target->m_address = source->m_address;
    target->m_fwVersion = source->m_fwVersion;
    target->m_prodCode = source->m_prodCode;
}

// ---- power gateways ----

void CompareMapDialog::populatePowerGateways()
{
    RVModel* cmp = comparisonModel();
    for (MBGateway* g : std::as_const(cmp->m_mbGateways)) {
        const QString key = uuidText(g->m_uuid);
        MBGateway* mine = m_model->getMBGatewayByUUID(g->m_uuid);
        if (!mine) {
            addCreateRow(kMBGateway, g->m_mapName, QStringLiteral("FdCreateMBGateway ") + key);
            continue;
        }
        CompareLines lines;
        if (g->m_mapName != mine->m_mapName)
            lines.add(QStringLiteral("Name"), quoted(g->m_mapName), quoted(mine->m_mapName));
        addPosition(lines, *g, *mine);
        if (g->m_mbgwType != mine->m_mbgwType)
            lines.add(QStringLiteral("MBGWType"), g->m_mbgwType, mine->m_mbgwType);
        if (g->m_macAddress != mine->m_macAddress)
            lines.add(QStringLiteral("MACAddress"), g->getMACAddressStr(), mine->getMACAddressStr());
        if (g->m_ipAddress != mine->m_ipAddress)
            lines.add(QStringLiteral("IPAddress"), g->m_ipAddress, mine->m_ipAddress);
        if (g->m_description != mine->m_description)
            lines.add(QStringLiteral("Description"), g->m_description, mine->m_description);
        addPatchRow(kMBGateway, g->m_mapName, lines, QStringLiteral("PatchMBGateway ") + key);
    }
    for (MBGateway* g : std::as_const(m_model->m_mbGateways)) {
        if (!cmp->getMBGatewayByUUID(g->m_uuid))
            addAbsentRow(kMBGateway, g->m_mapName);
    }
}

void CompareMapDialog::fdCreateMBGateway(QString& key)
{
    copyByUuid(key, comparisonModel(), m_model, &RVModel::getMBGatewayByUUID, &RVModel::createMBGateway,
               "void CompareMapDialog::fdCreateMBGateway(QString&)", kMBGateway);
}

void CompareMapDialog::fdPatchMBGateway(QString& key)
{
    copyByUuid(key, comparisonModel(), m_model, &RVModel::getMBGatewayByUUID, nullptr,
               "void CompareMapDialog::fdPatchMBGateway(QString&)", kMBGateway);
}

// ---- power meters ----

void CompareMapDialog::populatePowerMeters()
{
    RVModel* cmp = comparisonModel();
    for (Meter* m : std::as_const(cmp->m_meters)) {
        const QString key = uuidText(m->m_uuid);
        Meter* mine = m_model->getMeterByUUID(m->m_uuid);
        if (!mine) {
            addCreateRow(kMeter, m->m_mapName, QStringLiteral("FdCreateMeter ") + key);
            continue;
        }
        // The number of phases is neither compared nor copied.
        CompareLines lines;
        if (m->m_mapName != mine->m_mapName)
            lines.add(QStringLiteral("Name"), quoted(m->m_mapName), quoted(mine->m_mapName));
        addPosition(lines, *m, *mine);
        if (m->m_description != mine->m_description)
            lines.add(QStringLiteral("Description"), m->m_description, mine->m_description);
        if (m->m_meterType != mine->m_meterType)
            lines.add(QStringLiteral("MeterType"), m->m_meterType, mine->m_meterType);
        if (m->m_EEsn != mine->m_EEsn)
            lines.add(QStringLiteral("SN"), QString::number(m->m_EEsn), QString::number(mine->m_EEsn));
        if (m->m_modbusAddress != mine->m_modbusAddress)
            lines.add(QStringLiteral("MBAddress"), QString::number(m->m_modbusAddress),
                      QString::number(mine->m_modbusAddress));
        if (m->m_ctSize != mine->m_ctSize)
            lines.add(QStringLiteral("CTSize"), real(m->m_ctSize), real(mine->m_ctSize));
        if (m->m_mbGatewayUuid != mine->m_mbGatewayUuid)
            lines.add(QStringLiteral("MBGatewayUuid"), uuidText(m->m_mbGatewayUuid), uuidText(mine->m_mbGatewayUuid));
        addPatchRow(kMeter, m->m_mapName, lines, QStringLiteral("PatchMeter ") + key);
    }
    for (Meter* m : std::as_const(m_model->m_meters)) {
        if (!cmp->getMeterByUUID(m->m_uuid))
            addAbsentRow(kMeter, m->m_mapName);
    }
}

void CompareMapDialog::fdCreateMeter(QString& key)
{
    copyByUuid(key, comparisonModel(), m_model, &RVModel::getMeterByUUID, &RVModel::createMeter,
               "void CompareMapDialog::fdCreateMeter(QString&)", kMeter);
}

void CompareMapDialog::fdPatchMeter(QString& key)
{
    copyByUuid(key, comparisonModel(), m_model, &RVModel::getMeterByUUID, nullptr,
               "void CompareMapDialog::fdPatchMeter(QString&)", kMeter);
}

// ---- keypads ----

void CompareMapDialog::populateKeypads()
{
    RVModel* cmp = comparisonModel();
    for (Keypad* k : std::as_const(cmp->m_keypads)) {
        const QString sn = keypadSN(k->m_sn);
        Keypad* mine = m_model->getKeypadBySN(k->m_sn);
        if (!mine) {
            addCreateRow(kKeypad, sn, QStringLiteral("FdCreateKeypad ") + sn);
            continue;
        }
        // The id is not compared.
        CompareLines lines;
        if (k->m_name != mine->m_name)
            lines.add(QStringLiteral("Name"), quoted(k->m_name), quoted(mine->m_name));
        addPosition(lines, *k, *mine);
        if (k->m_description != mine->m_description)
            lines.add(QStringLiteral("Description"), k->m_description, mine->m_description);
        if (k->m_ipAddress != mine->m_ipAddress)
            lines.add(QStringLiteral("IPAddress"), k->m_ipAddress, mine->m_ipAddress);
        if (k->m_typeName != mine->m_typeName)
            lines.add(QStringLiteral("Type"), k->m_typeName, mine->m_typeName);
        if (k->m_modelName != mine->m_modelName)
            lines.add(QStringLiteral("Model"), k->m_modelName, mine->m_modelName);
        addPatchRow(kKeypad, sn, lines, QStringLiteral("PatchKeypad ") + sn);
    }
    for (Keypad* k : std::as_const(m_model->m_keypads)) {
        if (!cmp->getKeypadBySN(k->m_sn))
            addAbsentRow(kKeypad, keypadSN(k->m_sn));
    }
}

void CompareMapDialog::fdCreateKeypad(QString& key)
{
    static const char* fn = "void CompareMapDialog::fdCreateKeypad(QString&)";
    quint64 sn = 0;
    if (!serialFromKey(key, sn, fn) || sn > 0xFFFFFFFFull)
        return;
    Keypad* source = comparisonModel()->getKeypadBySN(quint32(sn));
    if (!source) {
        KXDebug(1, fn) << "Bug! Didn't find cmpKeypad:" << key;
        return;
    }
    // The open map gets a keypad of its own; the copy gives it every field, the id included.
    m_model->createKeypad(source->m_id, source->m_name, source->m_sn, source->m_ipAddress, source->m_description);
    Keypad* target = m_model->getKeypadBySN(source->m_sn);
    if (!target) {
        KXDebug(1, fn) << "Bug! Failed to create mapKeypad:" << key;
        return;
    }
    target->copy(source);
}

void CompareMapDialog::fdPatchKeypad(QString& key)
{
    static const char* fn = "void CompareMapDialog::fdPatchKeypad(QString&)";
    quint64 sn = 0;
    if (!serialFromKey(key, sn, fn) || sn > 0xFFFFFFFFull)
        return;
    Keypad* source = comparisonModel()->getKeypadBySN(quint32(sn));
    Keypad* target = m_model->getKeypadBySN(quint32(sn));
    if (!source || !target) {
        KXDebug(1, fn) << "Bug! Didn't find keypad:" << key;
        return;
    }
    target->copy(source);
}
