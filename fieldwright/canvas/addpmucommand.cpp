#include "addpmucommand.h"

#include <QCoreApplication>

#include "mapitem.h"
#include "pmu.h"
#include "rvmodel.h"

AddPMUCommand::AddPMUCommand(RVModel* m, PMU* p, const QUuid& z, const QString& text, QUndoCommand* parent)
    : MapUndoCommand(parent), model(m), pmu(p), zone(z)
{
    setText(text.isEmpty() ? QCoreApplication::translate("AddPMUCommand", "Add PMU") : text);
    if (p)
        watch(p->mapItem());
}

AddPMUCommand::~AddPMUCommand()
{
    if (pmu && !added)
        delete pmu.data();
}

void AddPMUCommand::redo()
{
    if (isDead() || !model || !pmu)
        return;
    added = model->addPMU(pmu, zone, true);
}

void AddPMUCommand::undo()
{
    if (isDead() || !model || !pmu)
        return;
    // The fixture's one row leaves the tables with it, so that they never
    // show a record the map no longer holds.
    if (model->removePMU(pmu->m_uuid))
        added = false;
}
