#pragma once
// Adds an annotation (line, rectangle, text) to the scene and the map; undo
// takes it out of both without deleting it.

#include "mapundocommand.h"

class AddItemCommand : public MapUndoCommand
{
public:
    AddItemCommand(QGraphicsItem* item, const QString& text, QUndoCommand* parent = nullptr);

    void undo() override;
    void redo() override;

private:
    QGraphicsItem* item;
};
