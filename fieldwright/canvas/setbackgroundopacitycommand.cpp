#include "setbackgroundopacitycommand.h"

#include <QCoreApplication>
#include <QGraphicsItem>

#include "rvmodel.h"

SetBackgroundOpacityCommand::SetBackgroundOpacityCommand(RVModel* m, QGraphicsItem* i, double o, double n,
                                                   QUndoCommand* parent)
    : MapUndoCommand(parent), model(m), item(i), oldValue(o), newValue(n)
{
    watch(item);
}

void SetBackgroundOpacityCommand::apply(double value)
{
    if (isDead() || !item)
        return;
    item->setOpacity(value);
    item->update(QRectF());
    if (model)
        model->setBackgroundImagesOpacity(value);
}

void SetBackgroundOpacityCommand::redo()
{
    apply(newValue);
    setText(QCoreApplication::translate("SetBackgroundOpacityCommand", "Set Background Transparency"));
}

void SetBackgroundOpacityCommand::undo()
{
    apply(oldValue);
}
