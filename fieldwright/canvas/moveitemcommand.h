#pragma once
// Moves a map item; both ways the position becomes its last committed one.
// The first redo is a move like any other (grid and axis lock); from then on
// undo and redo put the item exactly where it was and where that move put it.

#include <QPointF>

#include "mapundocommand.h"

class MoveItemCommand : public MapUndoCommand
{
public:
    MoveItemCommand(QGraphicsItem* item, const QPointF& newPos, const QPointF& oldPos, QUndoCommand* parent = nullptr);

    void undo() override;
    void redo() override;

private:
    void place(QPointF& p, bool exact);

    QGraphicsItem* item;
    QPointF newPos;
    QPointF oldPos;
    bool moved = false;
};
