#include "dialoganswer.h"

#include <QStringList>

namespace DialogAnswer {

Code fromCode(int code)
{
    switch (code) {
    case Ok:
    case Yes:
    case No:
    case Cancel:
        return Code(code);
    default:
        return None;
    }
}

bool accepts(int code)
{
    const Code c = fromCode(code);
    return c == Ok || c == Yes;
}

bool parseBifurcationChoice(const QString& choice, quint64& panId, quint16& shortPanId)
{
    const QStringList fields = choice.split(QLatin1Char(','));
    if (fields.size() != 2)
        return false;
    QString panText = fields.at(0).trimmed();
    QString shortText = fields.at(1).trimmed();
    for (QString* t : {&panText, &shortText})
        if (t->startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
            t->remove(0, 2);
    bool okPan = false;
    bool okShort = false;
    const quint64 pan = panText.toULongLong(&okPan, 16);
    const uint shortId = shortText.toUInt(&okShort, 16);
    if (!okPan || !okShort || panText.isEmpty() || shortText.isEmpty() || shortId > 0xFFFF)
        return false;
    panId = pan;
    shortPanId = quint16(shortId);
    return true;
}

}  // namespace DialogAnswer
