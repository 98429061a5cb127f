#pragma once
// Base of the floor plan's undo commands. A command names the items it
// touches; when one of them is destroyed outside the undo stack (Delete,
// Replace, a removed path point, a new or cleared background) the command
// goes dead: its undo and redo do nothing, and the stack drops it.

#include <QUndoCommand>

class QGraphicsItem;

class MapUndoCommand : public QUndoCommand
{
public:
    explicit MapUndoCommand(QUndoCommand* parent = nullptr);
    ~MapUndoCommand() override;
    MapUndoCommand(const MapUndoCommand&) = delete;
    MapUndoCommand& operator=(const MapUndoCommand&) = delete;

    // True once an item it names was destroyed.
    bool isDead() const { return m_dead; }

    // Every item destruction comes here (map items, the background picture).
    static void itemDestroyed(const QGraphicsItem* item);

protected:
    // Records that the command touches the item.
    void watch(const QGraphicsItem* item);

private:
    void die();

    QList<const QGraphicsItem*> m_watched;
    bool m_dead = false;
};
