/*
 * Writes a rule's levels and delay to its map element and reads them back, adjusting the delay of
 * version 1 maps. One loop parses the three numbers, and the first that fails ends the read with a
 * refusal.
 */
#include "rvrule.h"

#include <utility>

#include "kxdebug.h"
#include "mapnumber.h"
#include "rvmodel.h"

bool RVRule::toDomElementWorker(QDomElement element, int)
{
    element.setAttribute(QStringLiteral("uuid"), m_uuid.toString());
    element.setAttribute(QStringLiteral("name"), m_name);
    element.setAttribute(QStringLiteral("active"), QString::number(m_activeLevel));
    element.setAttribute(QStringLiteral("inactive"), QString::number(m_inactiveLevel));
    element.setAttribute(QStringLiteral("delay"), QString::number(m_delay));
    return true;
}

RVOpenStatus RVRule::fromDomElementWorker(RVModel* model, int version, bool)
{
    m_uuid = QUuid(getAttribute(QStringLiteral("uuid")));
    if (model && model->getRVRulebyUUID(m_uuid)) {
        KXDebug(100, Q_FUNC_INFO) << "Item already exists" << m_uuid;
        return kxopenstatus::MergeConflict;
    }
    m_name = getAttribute(QStringLiteral("name"));
    // The levels parse straight into their members, but the delay goes through a local, so m_delay
    // changes only once all three have parsed and the version is accounted for: "45" is stored as
    // 75 from version 1, as 45 otherwise.
    quint32 delay = 0;
    for (auto [name, field] : {std::pair{QStringLiteral("active"), &m_activeLevel},
                               std::pair{QStringLiteral("inactive"), &m_inactiveLevel},
                               std::pair{QStringLiteral("delay"), &delay}}) {
        const QString text = getAttribute(name);
        if (!MapNumber::parseUInt32(text, field))
            return refuse(name, text);
    }
    // Maps of the first version counted the delay without its fixed 30 s.
    if (version == 1)
        delay += 30;
    m_delay = delay;
    return kxopenstatus::Success;
}
