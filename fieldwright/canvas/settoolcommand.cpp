#include "settoolcommand.h"

#include <QCoreApplication>

#include "mapgraphicsscene.h"

SetToolCommand::SetToolCommand(int tool, QUndoCommand* parent)
    : MapUndoCommand(parent), newTool(tool), oldTool(MapGraphicsScene::Instance()->tool())
{
}

void SetToolCommand::redo()
{
    MapGraphicsScene::Instance()->activateTool(newTool);
    setText(QCoreApplication::translate("SetToolCommand", "Change Tool"));
}

void SetToolCommand::undo()
{
    MapGraphicsScene::Instance()->activateTool(oldTool);
}
