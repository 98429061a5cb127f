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
    const bool was = model->m_bulkUpdate;
    model->m_bulkUpdate = true;
    if (model->removePMU(pmu->m_uuid))
        added = false;
    model->m_bulkUpdate = was;
}
