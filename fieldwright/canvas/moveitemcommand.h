#pragma once
// Moves a map item; both ways the position becomes its last committed one.

#include <QPointF>

#include "mapundocommand.h"

class MoveItemCommand : public MapUndoCommand
{
public:
    MoveItemCommand(QGraphicsItem* item, const QPointF& newPos, const QPointF& oldPos, QUndoCommand* parent = nullptr);

    void undo() override;
    void redo() override;

private:
    void place(const QPointF& p);

    QGraphicsItem* item;
    QPointF newPos;
    QPointF oldPos;
};
