#pragma once
// Puts a fixture into the map under a zone; undo takes it out again. While
// undone the fixture belongs to the command, which frees it when dropped.

#include <QPointer>
#include <QUuid>

#include "mapundocommand.h"

class PMU;
class RVModel;

class AddPMUCommand : public MapUndoCommand
{
public:
    AddPMUCommand(RVModel* model, PMU* pmu, const QUuid& zone, const QString& text, QUndoCommand* parent = nullptr);
    ~AddPMUCommand() override;

    void undo() override;
    void redo() override;

private:
    RVModel* model;
    QPointer<PMU> pmu;
    QUuid zone;
    // The map holds the fixture (the last redo added it).
    bool added = false;
};
