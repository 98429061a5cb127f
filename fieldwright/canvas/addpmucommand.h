#pragma once
// Puts a fixture into the map under a zone; undo takes it out again.

#include <QPointer>
#include <QUuid>

#include "mapundocommand.h"

class PMU;
class RVModel;

class AddPMUCommand : public MapUndoCommand
{
public:
    AddPMUCommand(RVModel* model, PMU* pmu, const QUuid& zone, const QString& text, QUndoCommand* parent = nullptr);

    void undo() override;
    void redo() override;

private:
    RVModel* model;
    QPointer<PMU> pmu;
    QUuid zone;
};
