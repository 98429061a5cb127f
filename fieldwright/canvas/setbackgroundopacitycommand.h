#pragma once
// A change of the background picture's opacity, on the item and in the map.

#include "mapundocommand.h"

class RVModel;

class SetBackgroundOpacityCommand : public MapUndoCommand
{
public:
    SetBackgroundOpacityCommand(RVModel* model, QGraphicsItem* item, double oldValue, double newValue,
                             QUndoCommand* parent = nullptr);

    void undo() override;
    void redo() override;

private:
    void apply(double value);

    RVModel* model;
    QGraphicsItem* item;
    double oldValue;
    double newValue;
};
