#pragma once
// A change of the background picture's scale, on the item and in the map.

#include "mapundocommand.h"

class RVModel;

class SetBackgroundScaleCommand : public MapUndoCommand
{
public:
    SetBackgroundScaleCommand(RVModel* model, QGraphicsItem* item, double oldValue, double newValue,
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
