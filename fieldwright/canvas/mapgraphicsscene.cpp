#include "mapgraphicsscene.h"

#include <QPixmap>

#include "kxdebug.h"
#include "mapbackgroundimage.h"

MapGraphicsScene::MapGraphicsScene(QObject* parent) : QGraphicsScene(parent)
{
}

MapGraphicsScene::~MapGraphicsScene() = default;

void MapGraphicsScene::slotBackgroundImageLoaded(MapBackgroundImage* image)
{
    if (!image)
        return;
    QPixmap pixmap;
    if (!pixmap.loadFromData(QByteArray::fromBase64(image->m_data))) {
        KXDebug(1, Q_FUNC_INFO) << "Could not decode the background image" << image->m_name;
        return;
    }
    const QRect clip = image->m_clipRect.toRect();
    if (clip.isValid() && !clip.isEmpty())
        pixmap = pixmap.copy(clip);
    if (!m_background) {
        m_background = addPixmap(pixmap);
        m_background->setZValue(0);
    } else {
        m_background->setPixmap(pixmap);
    }
    m_background->setScale(image->m_scale);
    m_background->setOpacity(image->m_opacity);
}
