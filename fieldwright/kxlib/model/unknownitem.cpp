/*
 * Carries the child nodes of an unrecognised element from reading to writing unchanged and in
 * order, by way of a private document.
 */
#include "unknownitem.h"

bool UnknownItem::toDomElementWorker(QDomElement element, int)
{
    QDomDocument doc = element.ownerDocument();
    const QDomElement kept = m_children.documentElement();
    for (QDomNode n = kept.firstChild(); !n.isNull(); n = n.nextSibling())
        element.appendChild(doc.importNode(n, true));
    return true;
}

RVOpenStatus UnknownItem::fromDomElementWorker(RVModel*, int, bool)
{
    // A fresh document drops earlier content. The holder element is needed because a document
    // takes only one root element.
    m_children = QDomDocument();
    QDomElement holder = m_children.createElement(QStringLiteral("kept"));
    m_children.appendChild(holder);
    for (QDomNode n = sourceElement().firstChild(); !n.isNull(); n = n.nextSibling())
        holder.appendChild(m_children.importNode(n, true));
    // The text goes back with the child nodes, in its place among them.
    setText(QString());
    return RVOpenStatus::Success;
}
