#pragma once
// Canonical text of a map file for comparing documents: elements in order,
// attributes sorted, the root's timestamp left out. Header only, for the Qt
// test programs.

#include <QDomDocument>
#include <QFile>
#include <QString>
#include <QStringList>

namespace fwtest {

inline QByteArray readAll(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

inline void canonical(const QDomElement& e, QString& out, int depth)
{
    QStringList attrs;
    const QDomNamedNodeMap map = e.attributes();
    for (int i = 0; i < map.count(); ++i) {
        const QDomAttr a = map.item(i).toAttr();
        if (depth == 0 && a.name() == QLatin1String("timestamp"))
            continue;
        attrs << a.name() + QLatin1String("=\"") + a.value() + QLatin1Char('"');
    }
    attrs.sort();
    out += QString(depth, QLatin1Char(' ')) + QLatin1Char('<') + e.tagName() + QLatin1Char(' ') +
           attrs.join(QLatin1Char(' ')) + QLatin1String(">\n");
    for (QDomNode n = e.firstChild(); !n.isNull(); n = n.nextSibling()) {
        if (n.isElement())
            canonical(n.toElement(), out, depth + 1);
        else if (n.isText())
            out += QString(depth + 1, QLatin1Char(' ')) + n.toText().data() + QLatin1Char('\n');
    }
}

inline QString canonicalFile(const QString& path)
{
    QDomDocument doc;
    if (!doc.setContent(readAll(path)))
        return QStringLiteral("not XML");
    QString out;
    canonical(doc.documentElement(), out, 0);
    return out;
}

}  // namespace fwtest
