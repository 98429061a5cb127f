/*
 * Writes a sensor group into attributes of a DOM element and reads it back, with the id as the one
 * attribute that must parse.
 */
#include "sensorgroup.h"

#include "kxdebug.h"
#include "rvmodel.h"

bool SensorGroup::toDomElementWorker(QDomElement element, int)
{
    element.setAttribute(QStringLiteral("id"), QString::number(m_id));
    element.setAttribute(QStringLiteral("name"), m_name);
    element.setAttribute(QStringLiteral("type"), QString::number(m_type));
    element.setAttribute(QStringLiteral("flags"), QString::number(m_flags));
    element.setAttribute(QStringLiteral("description"), m_description);
    return true;
}

RVOpenStatus SensorGroup::fromDomElementWorker(RVModel* model, int, bool)
{
    static const char* const fn = "virtual RVOpenStatus SensorGroup::fromDomElementWorker(RVModel*, int, bool)";
    bool ok = false;
    m_id = getAttribute(QStringLiteral("id")).toUInt(&ok);
    if (!ok)
        return RVOpenStatus::ContentError;
    // m_id already holds the new id here, so a conflict leaves the object with that id and its
    // other fields unchanged.
    if (model && model->getSensorGroupByID(m_id)) {
        KXDebug(100, fn) << "Item already exists" << m_id;
        return RVOpenStatus::MergeConflict;
    }
    m_name = getAttribute(QStringLiteral("name"));
    // A missing type becomes -1, but text that is no number becomes 0, since toInt gives 0 on
    // failure.
    m_type = getAttribute(QStringLiteral("type"), QStringLiteral("-1")).toInt();
    m_flags = getAttribute(QStringLiteral("flags"), QStringLiteral("0")).toUInt();
    m_description = getAttribute(QStringLiteral("description"));
    return RVOpenStatus::Success;
}
