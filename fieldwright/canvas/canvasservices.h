#pragma once
// The canvas library's services to the device library: the floor-plan items
// of the records and annotations, and the real tables and sort proxies of the
// site model's lists. The program hands them to kxlib_init at start.

#include "kxservices.h"

class CanvasServices : public KXServices
{
public:
    CanvasServices() = default;
    ~CanvasServices() override = default;

    MapItem* createItem(int kind, quint32 id, QObject* record) override;
    MapItem* copyItem(const MapItem* item, quint32 id) override;
    void destroyItem(MapItem* item) override;
    int itemType(const MapItem* item) override;
    quint32 itemId(const MapItem* item) override;
    QPointF itemPos(const MapItem* item) override;
    void placeItem(MapItem* item, const QPointF& pos, bool committed) override;
    void setItemFillColor(MapItem* item, const QColor& color) override;
    KXItem* itemRecord(MapItem* item) override;
    QRectF itemRect(const MapItem* item) override;
    int itemPointIndex(const MapItem* item) override;
    void setItemPoint(MapItem* item, int index, const QPointF& pos) override;

    RVContainerModel* makeTable(RVContainerModel::Kind kind, QObject* parent) override;
    QSortFilterProxyModel* makeProxy(RVContainerModel::Kind kind) override;
};
