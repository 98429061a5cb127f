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

void AddPMUCommand::redo()
{
    if (isDead() || !model || !pmu)
        return;
    model->addPMU(pmu, zone, true);
}

void AddPMUCommand::undo()
{
    if (isDead() || !model || !pmu)
        return;
    const bool was = model->m_bulkUpdate;
    model->m_bulkUpdate = true;
    model->removePMU(pmu->m_uuid);
    model->m_bulkUpdate = was;
}
