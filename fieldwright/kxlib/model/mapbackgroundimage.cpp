/*
 * Writes the floor-plan picture to an XML element and reads it back, with the base64 data as text
 * and rectangles as four comma-separated numbers. A record without data is saved with just its id,
 * name and bounds. Absent attributes leave their fields unchanged. A malformed number or an
 * unlisted picture type ends the read with ContentError, and what was read before it stays set.
 */
#include "mapbackgroundimage.h"

#include <QDomDocument>
#include <QLocale>
#include <QStringList>

#include "kxdebug.h"
#include "mapnumber.h"
#include "rvmodel.h"

namespace {

// Left, top, width and height, in the order fromDomElementWorker() passes them to QRectF; the
// right and bottom edges aren't stored.
QString rectText(const QRectF& r)
{
    return QStringList{MapNumber::general(r.left()), MapNumber::general(r.top()), MapNumber::general(r.width()),
                       MapNumber::general(r.height())}
        .join(u',');
}

// Exactly count comma-separated numbers, each read in single precision.
bool readNumbers(const QString& text, int count, QList<double>& out)
{
    // Empty parts are kept, so "1,2," counts as three and is refused where two are wanted.
    const QStringList parts = text.split(u',');
    if (parts.size() != count)
        return false;
    // After a failed part, out holds the numbers before it, so callers use it only on true.
    out.clear();
    for (const QString& part : parts) {
        double v = 0;
        if (!MapNumber::parseFloat(part, &v))
            return false;
        out.append(v);
    }
    return true;
}

// Cut toward zero; out of range and not-a-number give the nearest bound or 0.
int truncInt(double v)
{
    // Not-a-number is the one value unequal to itself. This and the bounds come before the cast
    // because converting a double that doesn't fit in int is undefined; -3.7 passes them and gives
    // -3.
    if (!(v == v))
        return 0;
    if (v >= 2147483647.0)
        return 2147483647;
    if (v <= -2147483648.0)
        return -2147483647 - 1;
    return int(v);
}

// Uses the fewest digits that still identify the double, so 0.1 is written as "0.1".
QString fullDouble(double v)
{
    return QString::number(v, 'g', QLocale::FloatingPointShortest);
}

}  // namespace

bool MapBackgroundImage::toDomElementWorker(QDomElement element, int)
{
    element.setAttribute(QStringLiteral("id"), QString::number(m_id));
    element.setAttribute(QStringLiteral("name"), m_name);
    element.setAttribute(QStringLiteral("mapbounds"), rectText(m_mapBounds));
    if (m_data.isEmpty())
        return true;
    element.setAttribute(QStringLiteral("size"),
                         QStringLiteral("%1,%2").arg(m_size.width()).arg(m_size.height()));
    element.setAttribute(QStringLiteral("cliprect"), rectText(m_clipRect));
    element.setAttribute(QStringLiteral("scale"), fullDouble(m_scale));
    element.setAttribute(QStringLiteral("opacity"), fullDouble(m_opacity));
    element.setAttribute(QStringLiteral("mimetype"), m_mimeType);
    element.setAttribute(QStringLiteral("encoding"), QStringLiteral("base64"));
    element.appendChild(element.ownerDocument().createTextNode(QString::fromLatin1(m_data)));
    return true;
}

RVOpenStatus MapBackgroundImage::fromDomElementWorker(RVModel* model, int, bool)
{
    QList<double> n;
    bool boundsRead = false;
    if (hasAttribute(QStringLiteral("mapbounds"))) {
        if (!readNumbers(getAttribute(QStringLiteral("mapbounds")), 4, n))
            return kxopenstatus::ContentError;
        m_mapBounds = QRectF(n[0], n[1], n[2], n[3]);
        boundsRead = true;
    }

    // The data is this record's own: the base must not write it back as text.
    m_data = getText().toLatin1();
    setText(QString());

    if (hasAttribute(QStringLiteral("id"))) {
        const QString text = getAttribute(QStringLiteral("id"));
        bool ok = false;
        const quint64 id = text.toULongLong(&ok, 10);
        // The first character must be a digit, which refuses "+7" and " 7" even where the
        // conversion would take them.
        if (!ok || text.isEmpty() || !text.at(0).isDigit())
            return kxopenstatus::ContentError;
        // Cut to 32 bits before the lookup, so 4294967297 is both checked and stored as 1.
        m_id = quint32(id & 0xFFFFFFFFu);
        // The record being read must not be in the model under this id yet, or the lookup would
        // find the record itself.
        if (model && model->getBackgroundImageByID(m_id)) {
            KXDebug(100, Q_FUNC_INFO) << "Item already exists" << m_id;
            return kxopenstatus::MergeConflict;
        }
    }

    if (hasAttribute(QStringLiteral("size"))) {
        if (!readNumbers(getAttribute(QStringLiteral("size")), 2, n))
            return kxopenstatus::ContentError;
        // Fractions are cut: "640.9,480" gives 640 by 480.
        m_size = QSize(truncInt(n[0]), truncInt(n[1]));
        // Without mapbounds the picture is placed at the origin at its own size, 640 by 480 in
        // that example.
        if (!boundsRead)
            m_mapBounds = QRectF(0, 0, m_size.width(), m_size.height());
    }

    if (hasAttribute(QStringLiteral("cliprect"))) {
        if (!readNumbers(getAttribute(QStringLiteral("cliprect")), 4, n))
            return kxopenstatus::ContentError;
        m_clipRect = QRectF(n[0], n[1], n[2], n[3]);
    }

    // Each name is paired with a pointer to its field, so one loop reads both; in a fresh record
    // an absent attribute leaves 1.0.
    for (auto [name, field] : {std::pair{QStringLiteral("scale"), &m_scale},
                               std::pair{QStringLiteral("opacity"), &m_opacity}}) {
        if (!hasAttribute(name))
            continue;
        if (!MapNumber::parseFloat(getAttribute(name), field))
            return kxopenstatus::ContentError;
    }

    if (hasAttribute(QStringLiteral("mimetype"))) {
        m_mimeType = getAttribute(QStringLiteral("mimetype"));
        // Data must be saved with one of these types to load again; the default "unknown" is
        // refused when it appears as an attribute.
        if (m_mimeType != QLatin1String("image/png") && m_mimeType != QLatin1String("image/jpeg")
            && m_mimeType != QLatin1String("image/tiff"))
            return kxopenstatus::ContentError;
    }

    if (hasAttribute(QStringLiteral("encoding")))
        getAttribute(QStringLiteral("encoding"));

    if (hasAttribute(QStringLiteral("name")))
        m_name = getAttribute(QStringLiteral("name"));
    return kxopenstatus::Success;
}
