#pragma once
// The one scene of the floor plan: shows the map's items and its picture.

#include <QGraphicsPixmapItem>
#include <QGraphicsScene>

class MapBackgroundImage;

class MapGraphicsScene : public QGraphicsScene
{
    Q_OBJECT

public:
    explicit MapGraphicsScene(QObject* parent = nullptr);
    ~MapGraphicsScene() override;

    // The picture item last shown; null before any picture.
    QGraphicsPixmapItem* backgroundItem() const { return m_background; }

public slots:
    // Decodes the record's base64 picture and shows it under the map.
    void slotBackgroundImageLoaded(MapBackgroundImage* image);

private:
    QGraphicsPixmapItem* m_background = nullptr;
};
