#pragma once
// A group of fixtures in the site's group tree; the root group has id 0.

#include <QString>

#include "kxitem.h"

class Group : public KXItem
{
    Q_OBJECT

public:
    Group() = default;
    ~Group() override = default;

    static QString getXmlTag() { return QStringLiteral("Group"); }

    bool toDomElementWorker(QDomElement element, int version) override;
    RVOpenStatus fromDomElementWorker(RVModel* model, int version, bool merge) override;

    // Moves the group under another parent when the tree stays a tree.
    bool setParentID(RVModel* model, quint16 parentId);

    quint16 m_id = 0;
    quint16 m_parentId = 0;
    QString m_vantoraId;
    QString m_parentVantoraId;
    QString m_name;
    quint16 m_treeRank = 0;
    quint16 m_treeDepth = 0;

signals:
    void sigParentChanged();
};
