#pragma once
// The floor-plan picture under the map, kept as base64 text.

#include <QByteArray>
#include <QRectF>
#include <QSize>
#include <QString>

#include "kxitem.h"

class MapBackgroundImage : public KXItem
{
    Q_OBJECT

public:
    explicit MapBackgroundImage(quint32 id) : m_id(id) {}
    ~MapBackgroundImage() override = default;

    static QString getXmlTag() { return QStringLiteral("MapBackgroundImage"); }

    // Writes the data, when there is any, as the element's text.
    bool toDomElementWorker(QDomElement element, int version) override;
    RVOpenStatus fromDomElementWorker(RVModel* model, int version, bool merge) override;

    quint32 m_id;
    QByteArray m_data;
    QString m_name;
    QString m_mimeType = QStringLiteral("unknown");
    double m_scale = 1.0;
    double m_opacity = 1.0;
    QSize m_size = QSize(0, 0);
    QRectF m_clipRect;
    QRectF m_mapBounds;
};
