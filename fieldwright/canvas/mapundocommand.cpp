/*
 * Keeps one process-wide map from graphics items to the undo commands watching them, so that the
 * destruction of an item can kill the commands that name it. watch() enters a command, and die()
 * or the destructor takes it out.
 */
#include "mapundocommand.h"

#include <QMultiHash>

namespace {

// Items to the live commands that name them. Never freed: items may still be
// destroyed while the program exits.
QMultiHash<const QGraphicsItem*, MapUndoCommand*>& registry()
{
    static auto* r = new QMultiHash<const QGraphicsItem*, MapUndoCommand*>();
    return *r;
}

}  // namespace

MapUndoCommand::MapUndoCommand(QUndoCommand* parent) : QUndoCommand(parent)
{
}

MapUndoCommand::~MapUndoCommand()
{
    for (const QGraphicsItem* item : std::as_const(m_watched))
        registry().remove(item, this);
}

void MapUndoCommand::watch(const QGraphicsItem* item)
{
    if (!item || m_watched.contains(item))
        return;
    m_watched.append(item);
    registry().insert(item, this);
}

void MapUndoCommand::die()
{
    m_dead = true;
    setObsolete(true);
    for (const QGraphicsItem* item : std::as_const(m_watched))
        registry().remove(item, this);
    m_watched.clear();
}

void MapUndoCommand::itemDestroyed(const QGraphicsItem* item)
{
    if (!item || registry().isEmpty())
        return;
    // values() hands back a separate list, which the loop needs because die() removes entries from
    // the registry.
    const QList<MapUndoCommand*> commands = registry().values(item);
    for (MapUndoCommand* c : commands)
        c->die();
}
