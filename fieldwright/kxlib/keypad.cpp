#include "keypad.h"

#include "mapitemhooks.h"
#include "rvmodel.h"

Keypad::Keypad() : m_name(tr("Undefined"))
{
    m_mapItem = MapItemHooks::createItem(MapItemHooks::Keypad, RVModel::getNextId(), this);
}

Keypad::Keypad(unsigned int id, const QString& name, unsigned int sn, const QString& ipAddress,
               const QString& description)
    : m_id(id),
      m_name(name),
      m_typeName(QStringLiteral("Philips Ethernet Controller Keypad")),
      m_modelName(QStringLiteral("418-000061-00")),
      m_sn(sn),
      m_ipAddress(ipAddress),
      m_description(description)
{
    m_mapItem = MapItemHooks::createItem(MapItemHooks::Keypad, RVModel::getNextId(), this);
}

Keypad::~Keypad()
{
    MapItemHooks::destroyItem(m_mapItem);
}

double Keypad::x() const
{
    return MapItemHooks::itemPos(m_mapItem).x();
}

double Keypad::y() const
{
    return MapItemHooks::itemPos(m_mapItem).y();
}

void Keypad::doSignalXYPositionChanged()
{
    emit signalXYPositionChanged(m_id);
}

bool Keypad::toDomElementWorker(QDomElement element, int)
{
    element.setAttribute(QStringLiteral("id"), QString::number(m_id));
    element.setAttribute(QStringLiteral("name"), m_name);
    element.setAttribute(QStringLiteral("sn"), QString::number(m_sn));
    element.setAttribute(QStringLiteral("ip"), m_ipAddress);
    element.setAttribute(QStringLiteral("description"), m_description);
    element.setAttribute(QStringLiteral("x"), QString::number(x(), 'f', 2));
    element.setAttribute(QStringLiteral("y"), QString::number(y(), 'f', 2));
    return true;
}

RVOpenStatus Keypad::fromDomElementWorker(RVModel*, int, bool)
{
    bool ok = false;
    m_id = getAttribute(QStringLiteral("id")).toUInt(&ok);
    if (!ok)
        return RVOpenStatus::ContentError;
    m_name = getAttribute(QStringLiteral("name"), m_name);
    m_sn = getAttribute(QStringLiteral("sn"), QStringLiteral("0")).toUInt();
    m_ipAddress = getAttribute(QStringLiteral("ip"));
    m_description = getAttribute(QStringLiteral("description"));
    const double px = getAttribute(QStringLiteral("x"), QStringLiteral("0")).toDouble();
    const double py = getAttribute(QStringLiteral("y"), QStringLiteral("0")).toDouble();
    MapItemHooks::setItemPos(m_mapItem, QPointF(px, py));
    return RVOpenStatus::Success;
}
