// Writing the checked rows of the compare page to the platform: a record only
// the open map has is created there, and the platform's record of one that
// differs is looked up by serial number and changed to the open map's name,
// position and network.
//
// Creates, lookups and changes all go through the action queue, one request
// at a time: a change is built from the lookup just before it, and no reply
// ends the wait of another request.

#include "vantoradialog.h"

#include <QCheckBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTableWidget>
#include <QUrl>

#include <limits>
#include <utility>

#include "gateway.h"
#include "kxaiosensor.h"
#include "kxdebug.h"
#include "pmu.h"
#include "prompts.h"
#include "replybody.h"
#include "rvmodel.h"
#include "sensor.h"
#include "smartcord.h"

namespace {

// The platform's node types of the sensor kinds; every other sensor is a temperature sensor.
int nodeTypeOf(Sensor* sensor)
{
    if (qobject_cast<KXAIOSensor*>(sensor))
        return 4;
    if (qobject_cast<SmartCord*>(sensor))
        return 5;
    return 1;
}

constexpr quint64 s_maxJsonInteger = quint64(std::numeric_limits<qint64>::max());

// A serial number as a JSON integer. QJsonValue holds none above 2^63-1: such a
// number goes in as -1, which bodyOf() turns into the number in the text.
QJsonValue serialValue(quint64 sn)
{
    return QJsonValue(sn <= s_maxJsonInteger ? qint64(sn) : qint64(-1));
}

// The compact text of a record's document that carries the serial number sn (its
// one "sn" key).
QByteArray bodyOf(const QJsonObject& document, quint64 sn)
{
    QByteArray body = QJsonDocument(document).toJson(QJsonDocument::Compact);
    if (sn > s_maxJsonInteger) {
        const QByteArray mark = QByteArrayLiteral("\"sn\":-1");
        const qsizetype at = body.indexOf(mark);
        if (at >= 0)
            body.replace(at, mark.size(), QByteArrayLiteral("\"sn\":") + QByteArray::number(sn));
    }
    return body;
}

QJsonObject relationTo(const QString& id, const QString& type)
{
    return QJsonObject{{QStringLiteral("data"), QJsonObject{{QStringLiteral("id"), id}, {QStringLiteral("type"), type}}}};
}

QJsonObject emptyRelation()
{
    return QJsonObject{{QStringLiteral("data"), QJsonValue::Null}};
}

QJsonObject emptyListRelation()
{
    return QJsonObject{{QStringLiteral("data"), QJsonArray()}};
}

}  // namespace

void VantoraDialog::on_applyVn_pushButton_pressed()
{
    applyChangesToVantoraMap();
}

void VantoraDialog::applyChangesToVantoraMap()
{
    // The rows pressed on, not those of a table built while the question was up.
    const quint64 built = m_tablesBuilt;
    if (!verifyQueueIsOkay())
        return;
    if (m_tablesBuilt != built)
        return nothingApplied(tr("The comparison was made again while the question was up. "
                                 "Check the rows it shows now and apply again."));
    static const struct
    {
        const char* word;
        int first;
        int second;  // ActionNothing: one action
    } kSteps[] = {
        {"VnCreateNode", ActionCreateNode, ActionNothing},
        {"VnCreateSensorNode", ActionCreateSensorNode, ActionNothing},
        {"VnCreateGateway", ActionCreateGateway, ActionNothing},
        {"PatchFixture", ActionGetNode, ActionPatchNode},
        {"PatchSensor", ActionGetSensor, ActionPatchSensor},
        {"PatchGateway", ActionGetGateway, ActionPatchGateway},
    };
    const quint64 queued = m_actionsQueued;
    QList<ApplyItem> items;
    for (int row = 0; row < m_table->rowCount(); ++row) {
        QCheckBox* box = checkBoxOfRow(row);
        if (!box || !box->isChecked())
            continue;
        QString word;
        quint64 sn = 0;
        if (!readRowCommand(row, word, sn))
            continue;
        const QString parameter = QString::number(sn);
        for (const auto& s : kSteps) {
            if (word != QLatin1String(s.word))
                continue;
            queueAction(s.first, parameter);
            if (s.second != ActionNothing)
                queueAction(s.second, parameter);
            const QTableWidgetItem* item = m_table->item(row, 1);
            items.append({sn, s.second == ActionNothing, item ? item->text() : parameter});
            break;
        }
    }
    if (m_actionsQueued == queued) {
        nothingApplied(tr("No checked row has a change for the Vantora instance: "
                          "check a row that differs or that only the Fieldwright map has."));
        return;
    }
    // An Apply pressed while another runs tells the end of both together.
    if (!m_applyRunning) {
        m_applyItems.clear();
        m_applyNoNetwork.clear();
        m_applyError.clear();
    }
    m_applyItems += items;
    m_applyRunning = true;
}

void VantoraDialog::applyItemDone(int action)
{
    if (!m_applyRunning)
        return;
    const bool create = action == ActionCreateNode || action == ActionCreateSensorNode || action == ActionCreateGateway;
    const quint64 sn = currentSerial();
    for (ApplyItem& item : m_applyItems) {
        if (item.sn == sn && item.create == create && !item.done) {
            item.done = true;
            return;
        }
    }
}

void VantoraDialog::tellApplyEnded()
{
    m_applyRunning = false;
    QStringList created;
    QStringList changed;
    QStringList missed;
    for (const ApplyItem& item : std::as_const(m_applyItems))
        (item.done ? (item.create ? created : changed) : missed) << item.label;
    const QString none = tr("none");
    QStringList lines{tr("The changes to the Vantora instance have ended."),
                      tr("Created there: %1.").arg(created.isEmpty() ? none : created.join(QStringLiteral(", "))),
                      tr("Changed there: %1.").arg(changed.isEmpty() ? none : changed.join(QStringLiteral(", ")))};
    if (!missed.isEmpty()) {
        lines << tr("Not created or changed: %1.").arg(missed.join(QStringLiteral(", ")));
        if (!m_applyError.isEmpty())
            lines << m_applyError;
    }
    // Sent as the platform takes it, with the network left empty: the user
    // must know that the record is in no network there.
    if (!m_applyNoNetwork.isEmpty())
        lines << tr("Sent with no network, the Vantora instance having none of its network: %1.")
                     .arg(m_applyNoNetwork.join(QStringLiteral(", ")));
    const QString text = lines.join(QLatin1Char('\n'));
    const bool failed = !missed.isEmpty() || !m_applyNoNetwork.isEmpty();
    KXDebug(500, Q_FUNC_INFO) << text;
    // An error the run stopped at stays on the status line.
    if (m_applyError.isEmpty())
        setStatus(lines.first(), failed);
    m_applyItems.clear();
    m_applyNoNetwork.clear();
    m_applyError.clear();
    // The status line is on the other page: the end comes in a box.
    if (failed)
        Prompts::warning(this, tr("Apply Ended"), text);
    else
        Prompts::information(this, tr("Apply Ended"), text);
}

void VantoraDialog::nothingApplied(const QString& why)
{
    // The status line is on the other page: the reason comes in a box.
    KXDebug(700, Q_FUNC_INFO) << "Nothing applied:" << why;
    Prompts::information(this, tr("Nothing Applied"), why);
}

void VantoraDialog::noteNoNetwork(quint64 sn, const QString& networkId)
{
    if (!m_applyRunning)
        return;
    for (const ApplyItem& item : std::as_const(m_applyItems)) {
        if (item.sn == sn) {
            m_applyNoNetwork << tr("%1 (network %2)").arg(item.label, networkId.isEmpty() ? tr("none") : networkId);
            return;
        }
    }
}

// Creates --------------------------------------------------------------------------

void VantoraDialog::vnCreateNode(quint64 sn)
{
    PMU* pmu = m_model->getPMUbySN(sn);
    if (!pmu) {
        KXDebug(1, Q_FUNC_INFO) << "Error: no fixture to create" << sn;
        return;
    }
    vnCreateNodeFromParams(pmu->m_mapName, pmu->x(), pmu->y(), sn, pmu->m_networkId, 0);
}

void VantoraDialog::vnCreateSensorNode(quint64 sn)
{
    Sensor* sensor = m_model->getSensorBySN(sn);
    if (!sensor) {
        KXDebug(1, Q_FUNC_INFO) << "Error: no sensor to create" << sn;
        return;
    }
    vnCreateNodeFromParams(sensor->m_mapName, sensor->x(), sensor->y(), sn, sensor->m_networkId, nodeTypeOf(sensor));
}

void VantoraDialog::vnCreateNodeFromParams(const QString& name, double x, double y, quint64 sn,
                                           const QString& networkId, int nodeType)
{
    const QString network = m_networkTable.value(networkId);
    if (network.isEmpty()) {
        KXDebug(1, Q_FUNC_INFO) << "Error: network did not exist for Node's EENetwork:" << networkId;
        noteNoNetwork(sn, networkId);
    }
    const QJsonObject attributes{
        {QStringLiteral("name"), name},       {QStringLiteral("node_type"), nodeType},
        {QStringLiteral("pos_x"), x},         {QStringLiteral("pos_y"), y},
        {QStringLiteral("sn"), serialValue(sn)},
    };
    const QJsonObject relationships{
        {QStringLiteral("gateway"), emptyRelation()},
        {QStringLiteral("leaf_group"), emptyRelation()},
        {QStringLiteral("network"), relationTo(network, QStringLiteral("networks"))},
        {QStringLiteral("tags"), emptyListRelation()},
    };
    const QJsonObject data{{QStringLiteral("type"), QStringLiteral("nodes")},
                           {QStringLiteral("id"), QString()},
                           {QStringLiteral("attributes"), attributes},
                           {QStringLiteral("relationships"), relationships}};
    postResource(QStringLiteral("nodes"), bodyOf(QJsonObject{{QStringLiteral("data"), data}}, sn));
}

void VantoraDialog::vnCreateGateway(quint64 sn)
{
    Gateway* gateway = m_model->getGatewayBySN(sn);
    if (!gateway) {
        KXDebug(1, Q_FUNC_INFO) << "Error: no gateway to create" << sn;
        return;
    }
    const QString networkId = gateway->getNetworkID();
    const QString network = m_networkTable.value(networkId);
    if (network.isEmpty()) {
        KXDebug(1, Q_FUNC_INFO) << "Error: network did not exist for Gateway's Network:" << networkId;
        noteNoNetwork(sn, networkId);
    }
    const QJsonObject attributes{
        {QStringLiteral("name"), gateway->getName()},
        {QStringLiteral("pos_x"), gateway->x()},
        {QStringLiteral("pos_y"), gateway->y()},
        {QStringLiteral("sn"), serialValue(sn)},
    };
    const QJsonObject relationships{
        {QStringLiteral("network"), relationTo(network, QStringLiteral("networks"))},
        {QStringLiteral("nodes"), emptyListRelation()},
    };
    const QJsonObject data{{QStringLiteral("type"), QStringLiteral("gateways")},
                           {QStringLiteral("id"), QString()},
                           {QStringLiteral("attributes"), attributes},
                           {QStringLiteral("relationships"), relationships}};
    postResource(QStringLiteral("gateways"), bodyOf(QJsonObject{{QStringLiteral("data"), data}}, sn));
}

// Changes --------------------------------------------------------------------------

void VantoraDialog::applyNodePatch()
{
    const quint64 sn = currentSerial();
    PMU* pmu = m_model->getPMUbySN(sn);
    if (!pmu) {
        KXDebug(1, Q_FUNC_INFO) << "Error: no fixture to patch" << sn;
        m_lookupDocument = QJsonObject();
        return;
    }
    applyPatch(QStringLiteral("nodes"), pmu->m_mapName, pmu->x(), pmu->y(), pmu->m_networkId);
}

void VantoraDialog::applySensorPatch()
{
    const quint64 sn = currentSerial();
    Sensor* sensor = m_model->getSensorBySN(sn);
    if (!sensor) {
        KXDebug(1, Q_FUNC_INFO) << "Error: no sensor to patch" << sn;
        m_lookupDocument = QJsonObject();
        return;
    }
    applyPatch(QStringLiteral("nodes"), sensor->m_mapName, sensor->x(), sensor->y(), sensor->m_networkId);
}

void VantoraDialog::applyGatewayPatch()
{
    const quint64 sn = currentSerial();
    Gateway* gateway = m_model->getGatewayBySN(sn);
    if (!gateway) {
        KXDebug(1, Q_FUNC_INFO) << "Error: no gateway to patch" << sn;
        m_lookupDocument = QJsonObject();
        return;
    }
    applyPatch(QStringLiteral("gateways"), gateway->getName(), gateway->x(), gateway->y(), gateway->getNetworkID());
}

void VantoraDialog::applyPatch(const QString& type, const QString& name, double x, double y,
                               const QString& networkId)
{
    // Each lookup serves the one change queued behind it.
    QJsonObject document = std::exchange(m_lookupDocument, QJsonObject());
    const QJsonArray data = document.value(QStringLiteral("data")).toArray();
    if (data.size() != 1 || !data.first().isObject()) {
        KXDebug(1, Q_FUNC_INFO) << "Error: no looked-up record to patch";
        return;
    }
    QJsonObject record = data.first().toObject();
    const QString id = record.value(QStringLiteral("id")).toString();
    QJsonObject attributes = record.value(QStringLiteral("attributes")).toObject();
    QJsonObject relationships = record.value(QStringLiteral("relationships")).toObject();
    QJsonObject network = relationships.value(QStringLiteral("network")).toObject();
    QJsonObject networkData = network.value(QStringLiteral("data")).toObject();

    // The looked-up serial was read as a double: the one it was looked up by goes back exactly.
    const quint64 sn = currentSerial();
    if (attributes.value(QStringLiteral("sn")).isDouble())
        attributes.insert(QStringLiteral("sn"), serialValue(sn));
    attributes.insert(QStringLiteral("name"), name);
    attributes.insert(QStringLiteral("pos_x"), x);
    attributes.insert(QStringLiteral("pos_y"), y);
    const QString platformNetwork = m_networkTable.value(networkId);
    if (platformNetwork.isEmpty())
        noteNoNetwork(sn, networkId);
    networkData.insert(QStringLiteral("id"), platformNetwork);

    network.insert(QStringLiteral("data"), networkData);
    relationships.insert(QStringLiteral("network"), network);
    record.insert(QStringLiteral("attributes"), attributes);
    record.insert(QStringLiteral("relationships"), relationships);
    document.insert(QStringLiteral("data"), record);
    patchResource(type, id, bodyOf(document, sn));
}

// Requests -------------------------------------------------------------------------

void VantoraDialog::patchResource(const QString& type, const QString& id, const QByteArray& body)
{
    KXDebug(800, Q_FUNC_INFO) << type << id;
    if (id.isEmpty()) {
        KXDebug(1, Q_FUNC_INFO) << "Error: resourceIdStr is empty. Can't patch with no ID.";
        return;
    }
    // The id comes from the platform's reply and goes into the address.
    if (!checkRecordId(id))
        return;
    const QUrl url(QStringLiteral("https://") + m_serverName + QStringLiteral("/api/v1/") + type + QLatin1Char('/') + id);
    sendQueued(m_network->sendCustomRequest(apiRequest(url), "PATCH", body),
               &VantoraDialog::slotPatchPostResourceFinished);
}

void VantoraDialog::postResource(const QString& type, const QByteArray& body)
{
    KXDebug(800, Q_FUNC_INFO) << type;
    const QUrl url(QStringLiteral("https://") + m_serverName + QStringLiteral("/api/v1/") + type);
    sendQueued(m_network->post(apiRequest(url), body), &VantoraDialog::slotPatchPostResourceFinished);
}

void VantoraDialog::slotPatchPostResourceFinished(QNetworkReply* reply, int action)
{
    endWait(reply);
    QJsonObject object;
    if (!readReply(reply, object))
        return;
    applyItemDone(action);
    KXDebug(800, Q_FUNC_INFO) << "Patch returned" << shownReply(QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)));
}
