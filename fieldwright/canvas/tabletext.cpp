#include "tabletext.h"

#include <cstdio>
#include <limits>
#include <utility>

QString convertDelayToStr(unsigned long delay)
{
    const qint32 v = static_cast<qint32>(static_cast<quint32>(delay & 0xFFFFFFFFu));
    const qint32 s = v % 60;
    const qint32 m = (v / 60) % 60;
    const qint32 h = v / 3600;
    const auto two = [](qint32 n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); };
    if (v / 60 == 0)
        return QStringLiteral("%1s").arg(two(s));
    if (v / 3600 == 0)
        return QStringLiteral("%1m %3s").arg(two(m), two(s));
    return QStringLiteral("%1h %2m %3s").arg(QString::number(h), two(m), two(s));
}

namespace {

bool isAsciiDigit(QChar c)
{
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

// Whether simplified() would leave the text as it is.
bool isSimplified(const QString& text)
{
    const QChar* c = text.constData();
    const qsizetype size = text.size();
    if (size > 0 && (c[0].isSpace() || c[size - 1].isSpace()))
        return false;
    for (qsizetype i = 0; i < size; ++i)
        if (c[i].isSpace() && (c[i].unicode() != u' ' || c[i + 1].isSpace()))
            return false;
    return true;
}

// The general form: each run of digits is replaced in turn, and the search
// goes on ten characters after the run's start.
QString sortSafeBySteps(QString s)
{
    const auto isDigit = isAsciiDigit;
    qsizetype from = 0;
    for (;;) {
        qsizetype start = from;
        while (start < s.size() && !isDigit(s.at(start)))
            ++start;
        if (start >= s.size())
            break;
        qsizetype end = start;
        quint64 value = 0;
        bool ok = true;
        for (; end < s.size() && isDigit(s.at(end)); ++end) {
            const unsigned digit = s.at(end).unicode() - u'0';
            if (value > (std::numeric_limits<quint64>::max() - digit) / 10)
                ok = false;
            else
                value = value * 10 + digit;
        }
        // Too large for 64 bits: left as it is.
        if (ok) {
            char digits[24];
            const int n = std::snprintf(digits, sizeof digits, "%010llu", static_cast<unsigned long long>(value));
            s.replace(start, end - start, QLatin1StringView(digits, n));
        }
        from = start + 10;
    }
    return s;
}

// The run of digits from i: its first significant digit (the last one when
// all are zeros) and its end.
std::pair<qsizetype, qsizetype> digitRun(const QChar* in, qsizetype i, qsizetype size)
{
    qsizetype end = i;
    while (end < size && isAsciiDigit(in[end]))
        ++end;
    qsizetype first = i;
    while (first < end - 1 && in[first].unicode() == u'0')
        ++first;
    return {first, end};
}

}  // namespace

const QString& makeStringSortSafe(const QString& text, QString& room)
{
    // A sort reads this for every row. When every run of digits reads as a
    // number of at most ten digits, each becomes exactly ten characters and
    // the text is written out in one pass; other texts take the general form.
    if (!isSimplified(text)) {
        const QString simple = text.simplified();
        const QString& safe = makeStringSortSafe(simple, room);
        if (&safe != &room)
            room = simple;
        return room;
    }
    const QChar* in = text.constData();
    const qsizetype size = text.size();
    qsizetype outSize = 0;
    bool digits = false;
    for (qsizetype i = 0; i < size;) {
        if (!isAsciiDigit(in[i])) {
            ++i;
            ++outSize;
            continue;
        }
        digits = true;
        const auto [first, end] = digitRun(in, i, size);
        if (end - first > 10) {
            room = sortSafeBySteps(text);
            return room;
        }
        outSize += 10;
        i = end;
    }
    if (!digits)
        return text;
    // Written over room's own block when it is large enough.
    room.resize(outSize);
    QChar* o = room.data();
    for (qsizetype i = 0; i < size;) {
        if (!isAsciiDigit(in[i])) {
            *o++ = in[i++];
            continue;
        }
        const auto [first, end] = digitRun(in, i, size);
        for (qsizetype pad = 10 - (end - first); pad > 0; --pad)
            *o++ = QLatin1Char('0');
        for (qsizetype d = first; d < end; ++d)
            *o++ = in[d];
        i = end;
    }
    return room;
}

QString makeStringSortSafe(const QString& text)
{
    QString room;
    const QString& safe = makeStringSortSafe(text, room);
    return &safe == &room ? room : text;
}
