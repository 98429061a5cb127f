/*
 * Moves an item for redo and undo through one helper, place().
 */
#include "moveitemcommand.h"

#include <QCoreApplication>

#include "mapitem.h"

MoveItemCommand::MoveItemCommand(QGraphicsItem* i, const QPointF& n, const QPointF& o, QUndoCommand* parent)
    : MapUndoCommand(parent), item(i), newPos(n), oldPos(o)
{
    setText(QCoreApplication::translate("MoveItemCommand", "Move Item"));
    watch(item);
}

void MoveItemCommand::place(QPointF& p, bool exact)
{
    // A dead command's item has been destroyed, so its pointer must not be used.
    if (isDead() || !item)
        return;
    auto* m = dynamic_cast<MapItem*>(item);
    if (m && exact) {
        m->moveExactly(p);
    } else {
        item->setPos(p);
        // Where the grid put it is what later redos give back.
        p = item->pos();
    }
    if (m)
        m->lastPos = p;
}

void MoveItemCommand::redo()
{
    // moved is still false on the first redo, so place() overwrites newPos with the position the
    // item really took.
    place(newPos, moved);
    moved = true;
}

void MoveItemCommand::undo()
{
    place(oldPos, true);
}
