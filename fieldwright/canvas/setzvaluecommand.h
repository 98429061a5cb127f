#pragma once
// A change of an item's stacking level.

#include "mapundocommand.h"

class SetZValueCommand : public MapUndoCommand
{
public:
    SetZValueCommand(QGraphicsItem* item, double z, QUndoCommand* parent = nullptr);

    void undo() override;
    void redo() override;

private:
    QGraphicsItem* item;
    double newZ;
    double oldZ;
};
