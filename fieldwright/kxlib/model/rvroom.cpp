/*
 * Writes a room to its map element and reads it back, refusing a room whose uuid the model already
 * holds or whose name cannot be made distinct.
 */
#include "rvroom.h"

#include "kxdebug.h"
#include "rvmodel.h"

bool RVRoom::toDomElementWorker(QDomElement element, int)
{
    element.setAttribute(QStringLiteral("uuid"), m_uuid.toString());
    element.setAttribute(QStringLiteral("name"), m_name);
    element.setAttribute(QStringLiteral("description"), m_description);
    return true;
}

RVOpenStatus RVRoom::fromDomElementWorker(RVModel* model, int, bool)
{
    m_uuid = QUuid(getAttribute(QStringLiteral("uuid")));
    // With a null model both the uuid and the name check are skipped, and the attributes are taken
    // as they come. Returning here leaves the name and description unread.
    if (model && model->getRVRoombyUUID(m_uuid)) {
        KXDebug(100, Q_FUNC_INFO) << "Item already exists" << m_uuid;
        return kxopenstatus::MergeConflict;
    }
    m_name = getAttribute(QStringLiteral("name"));
    if (model && !model->disambiguateName(m_name, this, RVModel::NameRoom)) {
        KXDebug(100, Q_FUNC_INFO) << "Failed to disambiguateName" << m_name;
        return kxopenstatus::MergeConflict;
    }
    m_description = getAttribute(QStringLiteral("description"));
    return kxopenstatus::Success;
}
