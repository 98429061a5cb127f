#pragma once
// A change of the scene's editing tool.

#include "mapundocommand.h"

class SetToolCommand : public MapUndoCommand
{
public:
    explicit SetToolCommand(int tool, QUndoCommand* parent = nullptr);

    void undo() override;
    void redo() override;

private:
    int newTool;
    int oldTool;
};
