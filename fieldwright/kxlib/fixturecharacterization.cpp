#include "fixturecharacterization.h"

#include <QStringList>

bool FixtureCharacterization::operator==(FixtureCharacterization& other)
{
    return m_uuid == other.m_uuid && m_name == other.m_name && m_curve == other.m_curve &&
           m_mindim == other.m_mindim;
}

bool FixtureCharacterization::toDomElementWorker(QDomElement element, int)
{
    QStringList curve;
    for (qint32 v : m_curve)
        curve << QString::number(v);
    element.setAttribute(QStringLiteral("uuid"), m_uuid.toString());
    element.setAttribute(QStringLiteral("name"), m_name);
    element.setAttribute(QStringLiteral("curve"), curve.join(QLatin1Char(',')));
    element.setAttribute(QStringLiteral("mindim"), QString::number(m_mindim));
    return true;
}

RVOpenStatus FixtureCharacterization::fromDomElementWorker(RVModel*, int, bool)
{
    m_uuid = QUuid(getAttribute(QStringLiteral("uuid")));
    if (m_uuid.isNull())
        return RVOpenStatus::ContentError;
    m_name = getAttribute(QStringLiteral("name"));
    m_curve.clear();
    const QString curve = getAttribute(QStringLiteral("curve"));
    for (const QString& v : curve.split(QLatin1Char(','), Qt::SkipEmptyParts))
        m_curve << v.toInt();
    m_mindim = getAttribute(QStringLiteral("mindim"), QStringLiteral("0")).toInt();
    return RVOpenStatus::Success;
}
