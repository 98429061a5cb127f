#include "setzvaluecommand.h"

#include <QCoreApplication>
#include <QGraphicsItem>

SetZValueCommand::SetZValueCommand(QGraphicsItem* i, double z, QUndoCommand* parent)
    : MapUndoCommand(parent), item(i), newZ(z), oldZ(i ? i->zValue() : 0)
{
    watch(item);
}

void SetZValueCommand::redo()
{
    setText(QCoreApplication::translate("SetZValueCommand", "Move Front/Back"));
    if (!isDead() && item)
        item->setZValue(newZ);
}

void SetZValueCommand::undo()
{
    if (!isDead() && item)
        item->setZValue(oldZ);
}
