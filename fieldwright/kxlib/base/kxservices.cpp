/*
 * Answers the floor-plan calls with inert values (null, zero, an empty point or rectangle), while
 * the table, proxy, fixture and gateway makers return newly allocated objects that this class
 * keeps no pointer to.
 */
#include "kxservices.h"

#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QSortFilterProxyModel>

#include "tcpembergateway.h"
#include "pmu_remote.h"
#include "platformmap.h"

MapItem* KXServices::createItem(int, quint32, QObject*)
{
    return nullptr;
}

MapItem* KXServices::copyItem(const MapItem*, quint32)
{
    return nullptr;
}

void KXServices::destroyItem(MapItem*)
{
}

int KXServices::itemType(const MapItem*)
{
    // Item kinds start at 1, so 0 matches none of them.
    return 0;
}

quint32 KXServices::itemId(const MapItem*)
{
    return 0;
}

QPointF KXServices::itemPos(const MapItem*)
{
    return QPointF();
}

void KXServices::placeItem(MapItem*, const QPointF&, bool)
{
}

void KXServices::setItemFillColor(MapItem*, const QColor&)
{
}

KXItem* KXServices::itemRecord(MapItem*)
{
    return nullptr;
}

QRectF KXServices::itemRect(const MapItem*)
{
    return QRectF();
}

int KXServices::itemPointIndex(const MapItem*)
{
    return 0;
}

void KXServices::setItemPoint(MapItem*, int, const QPointF&)
{
}

RVContainerModel* KXServices::makeTable(RVContainerModel::Kind kind, QObject* parent)
{
    return new RVContainerModel(kind, parent);
}

QSortFilterProxyModel* KXServices::makeProxy(RVContainerModel::Kind)
{
    // Made without a parent or a source model: the caller sets the source and sees to its
    // deletion.
    return new QSortFilterProxyModel();
}

PMU* KXServices::makeFixture()
{
    // The reader gives it the uuid of the file: no new one is drawn.
    return new PMU_Remote(QUuid());
}

::Gateway* KXServices::makeEmberGateway(const QString& address, int port)
{
    return new TCPEmberGateway(address, port);
}

int KXServices::loadProductData(unsigned int flags)
{
    // Any non-zero result becomes 1, so callers cannot tell one failure from another.
    return platformmap_init(flags) ? 1 : 0;
}
