#include "moveitemcommand.h"

#include <QCoreApplication>

#include "mapitem.h"

MoveItemCommand::MoveItemCommand(QGraphicsItem* i, const QPointF& n, const QPointF& o, QUndoCommand* parent)
    : MapUndoCommand(parent), item(i), newPos(n), oldPos(o)
{
    setText(QCoreApplication::translate("MoveItemCommand", "Move Item"));
    watch(item);
}

void MoveItemCommand::place(const QPointF& p)
{
    if (isDead() || !item)
        return;
    item->setPos(p);
    if (auto* m = dynamic_cast<MapItem*>(item))
        m->lastPos = p;
}

void MoveItemCommand::redo()
{
    place(newPos);
}

void MoveItemCommand::undo()
{
    place(oldPos);
}
