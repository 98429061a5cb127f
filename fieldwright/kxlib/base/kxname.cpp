#include "kxname.h"

#include <QChar>

namespace {

bool isDigitChar(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return true;
    return u > 127 && c.category() == QChar::Number_DecimalDigit;
}

bool isLetterChar(QChar c)
{
    const char16_t u = c.unicode();
    if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z'))
        return true;
    return u > 127 && c.isLetter();
}

// A letter's value a = 0 .. z = 25; other letters count as a.
quint64 letterValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= 'A' && u <= 'Z')
        return u - 'A';
    if (u >= 'a' && u <= 'z')
        return u - 'a';
    return 0;
}

bool isUpperLetter(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= 'A' && u <= 'Z')
        return true;
    return u > 127 && c.isUpper();
}

}  // namespace

bool KXName::updateField(bool increment)
{
    qsizetype end = size() - 1;
    while (end >= 0 && !isDigitChar(at(end)) && !isLetterChar(at(end)))
        --end;
    if (end < 0)
        return false;

    const bool numeric = isDigitChar(at(end));
    const int limit = numeric ? 19 : 13;
    qsizetype start = end;
    while (start > 0 && end - start + 1 < limit) {
        const QChar c = at(start - 1);
        if (numeric ? !isDigitChar(c) : !isLetterChar(c))
            break;
        --start;
    }
    const QString field = mid(start, end - start + 1);
    const qsizetype len = field.size();

    quint64 value = 0;
    for (QChar c : field)
        value = numeric ? value * 10 + quint64(c.digitValue()) : value * 26 + letterValue(c);

    if (!increment && value == 0)
        return false;
    if (increment && numeric && field == QStringLiteral("9999999999999999999"))
        return false;
    if (increment && !numeric && field.compare(QStringLiteral("zzzzzzzzzzzzz"), Qt::CaseInsensitive) == 0)
        return false;

    const quint64 next = increment ? value + 1 : value - 1;
    QString replacement;
    if (numeric) {
        replacement = QStringLiteral("%1").arg(next, int(len), 10, QLatin1Char('0'));
    } else {
        replacement.resize(len);
        quint64 v = next;
        for (qsizetype i = len - 1; i >= 0; --i) {
            const char16_t letter = char16_t('a' + v % 26);
            v /= 26;
            replacement[i] = isUpperLetter(field.at(i)) ? QChar(letter).toUpper() : QChar(letter);
        }
    }
    replace(start, len, replacement);
    return true;
}
