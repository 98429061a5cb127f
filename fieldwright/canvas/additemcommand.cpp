/*
 * Undo and redo both do nothing once the command is dead or when the item is not a MapItem.
 */
#include "additemcommand.h"

#include <QCoreApplication>

#include "mapgraphicsscene.h"
#include "mapitem.h"
#include "rvmodel.h"

AddItemCommand::AddItemCommand(QGraphicsItem* i, const QString& text, QUndoCommand* parent)
    : MapUndoCommand(parent), item(i)
{
    setText(text.isEmpty() ? QCoreApplication::translate("AddItemCommand", "Add Item") : text);
    watch(item);
    // The item's present spot becomes its lastPos, so the two agree from the start.
    if (auto* m = dynamic_cast<MapItem*>(item))
        m->lastPos = m->pos();
}

void AddItemCommand::redo()
{
    auto* m = dynamic_cast<MapItem*>(item);
    if (isDead() || !m)
        return;
    MapGraphicsScene* scene = MapGraphicsScene::Instance();
    // QUndoStack::push runs redo at once, so an item the caller already placed must not be added
    // again.
    if (item->scene() != scene)
        scene->addItem(item);
    RVModel* model = RVModel::Instance();
    // Likewise for the model: an item found in one of these lists is not added a second time.
    if (!model->m_lines.contains(m) && !model->m_rects.contains(m) && !model->m_texts.contains(m))
        model->addMapItem(m);
}

void AddItemCommand::undo()
{
    auto* m = dynamic_cast<MapItem*>(item);
    if (isDead() || !m)
        return;
    // QGraphicsScene::removeItem does not delete the item, so redo can put the same pointer back.
    if (QGraphicsScene* s = item->scene())
        s->removeItem(item);
    RVModel::Instance()->removeMapItem(m);
}
