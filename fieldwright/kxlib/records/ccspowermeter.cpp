#include "ccspowermeter.h"

#include <QJsonDocument>
#include <QJsonObject>

#include "elementform.h"
#include "kxservices.h"

CCSPowerMeter::CCSPowerMeter()
{
    init();
}

CCSPowerMeter::CCSPowerMeter(QUuid uuid) : Sensor(uuid)
{
    init();
}

void CCSPowerMeter::init()
{
    m_sensorType = 7;
    m_typeName = QStringLiteral("VXN-PWR");
    m_phases = 1;
    makeMapItem(KXServices::CCSPowerMeter, this);
}

QString CCSPowerMeter::getPrivateElementsAsJSON()
{
    QJsonObject o;
    o.insert(QStringLiteral("ct_size"), ElementForm::fixed2(m_ctSize));
    o.insert(QStringLiteral("phases"), QString::number(m_phases));
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

RVOpenStatus CCSPowerMeter::setPrivateElementsFromJSON(const QString& json)
{
    const QJsonObject o = QJsonDocument::fromJson(json.toUtf8()).object();
    bool ok = false;
    const float ct = o.value(QStringLiteral("ct_size")).toString().toFloat(&ok);
    if (!ok)
        return RVOpenStatus::ContentError;
    m_ctSize = double(ct);
    const QString phases = o.value(QStringLiteral("phases")).toString();
    if (phases.isEmpty()) {
        m_phases = 1;
        KXDebug(600, Q_FUNC_INFO) << "No phases element; defaulting to 1";
        return RVOpenStatus::Success;
    }
    quint64 value = 0;
    if (!ElementForm::toUnsigned(phases, 10, 0xFFFFFFFF, value))
        return RVOpenStatus::ContentError;
    m_phases = quint16(value);
    return RVOpenStatus::Success;
}
