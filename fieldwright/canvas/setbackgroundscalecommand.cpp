#include "setbackgroundscalecommand.h"

#include <QCoreApplication>
#include <QGraphicsItem>

#include "rvmodel.h"

SetBackgroundScaleCommand::SetBackgroundScaleCommand(RVModel* m, QGraphicsItem* i, double o, double n,
                                                   QUndoCommand* parent)
    : MapUndoCommand(parent), model(m), item(i), oldValue(o), newValue(n)
{
    watch(item);
}

void SetBackgroundScaleCommand::apply(double value)
{
    if (isDead() || !item)
        return;
    item->setScale(value);
    item->update(QRectF());
    if (model)
        model->setBackgroundImagesScale(value);
}

void SetBackgroundScaleCommand::redo()
{
    apply(newValue);
    setText(QCoreApplication::translate("SetBackgroundScaleCommand", "Scale Background"));
}

void SetBackgroundScaleCommand::undo()
{
    apply(oldValue);
}
