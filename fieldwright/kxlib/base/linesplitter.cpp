#include "linesplitter.h"

#include "kxdebug.h"

QStringList LineSplitter::feed(QStringView piece)
{
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < piece.size(); ++i) {
        const QChar c = piece[i];
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n'))
            continue;
        append(piece.sliced(start, i - start));
        if (!m_dropping) {
            const QString line = m_partial.trimmed();
            if (!line.isEmpty())
                lines << line;
        }
        m_partial.clear();
        m_dropping = false;
        start = i + 1;
    }
    append(piece.sliced(start));
    return lines;
}

void LineSplitter::append(QStringView part)
{
    if (m_dropping || part.isEmpty())
        return;
    if (m_partial.size() + part.size() <= m_maxLine) {
        m_partial += part;
        return;
    }
    m_partial = QString();
    m_dropping = true;
    ++m_dropped;
    KXDebug(100, Q_FUNC_INFO) << "Line longer than" << int(m_maxLine) << "characters: dropped up to its end";
}
