/*
 * Stores a sensor group as attributes of an XML element and reads it back. Writer and reader share
 * attribute names and number bases: id and flags are base 16, type is decimal. Reading stops at
 * the first conflict or bad value, and the fields assigned up to then stay changed.
 */
#include "sensorgroup.h"

#include "elementform.h"
#include "kxdebug.h"
#include "rvmodel.h"

bool SensorGroup::toDomElementWorker(QDomElement element, int)
{
    element.setAttribute(QStringLiteral("id"), ElementForm::hex(m_id, 8));
    element.setAttribute(QStringLiteral("name"), m_name);
    element.setAttribute(QStringLiteral("type"), QString::number(m_type));
    element.setAttribute(QStringLiteral("flags"), ElementForm::hex(m_flags, 8));
    element.setAttribute(QStringLiteral("description"), m_description);
    return true;
}

RVOpenStatus SensorGroup::fromDomElementWorker(RVModel* model, int, bool)
{
    static const char* const fn = "virtual RVOpenStatus SensorGroup::fromDomElementWorker(RVModel*, int, bool)";
    quint64 value = 0;
    if (ElementForm::toUnsigned(getAttribute(QStringLiteral("id")), 16, ~quint64(0), value))
        m_id = quint32(value);
    // Without a model neither the id nor the name is checked for clashes. An unreadable id is no
    // error: the old one, 0 in a new group, is looked up instead.
    if (model && model->getSensorGroupByID(m_id)) {
        KXDebug(100, fn) << "Item already exists" << m_id;
        return RVOpenStatus::MergeConflict;
    }
    m_name = getAttribute(QStringLiteral("name"));
    if (model && !model->disambiguateName(m_name, this, RVModel::NameSensorGroup)) {
        KXDebug(100, fn) << "Failed to disambiguateName" << QStringLiteral("\"%1\"").arg(m_name);
        return RVOpenStatus::MergeConflict;
    }
    const QString type = getAttribute(QStringLiteral("type"));
    if (type.isEmpty()) {
        // Groups of older map files are meter groups.
        m_type = 1;
    } else {
        // Text that is present must be a whole decimal number: "2" gives 2, "2x" gives
        // ContentError.
        bool ok = false;
        const int t = type.toInt(&ok, 10);
        if (!ok)
            return RVOpenStatus::ContentError;
        m_type = t;
    }
    if (ElementForm::toUnsigned(getAttribute(QStringLiteral("flags")), 16, ~quint64(0), value))
        m_flags = quint32(value);
    m_description = getAttribute(QStringLiteral("description"));
    return RVOpenStatus::Success;
}
