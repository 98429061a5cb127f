/*
 * Cuts each received piece at its line ends and carries the unfinished rest over to the next call,
 * so a line may arrive in several pieces. While a line is too long, its text is only counted, not
 * stored, until its end or finish() resets the state.
 */
#include "linesplitter.h"

#include "kxdebug.h"
#include "secretmask.h"

qsizetype LineSplitter::lineEnd(QStringView text, qsizetype from)
{
    // The library's searches: a received megabyte is scanned in a moment.
    const qsizetype cr = text.indexOf(QLatin1Char('\r'), from);
    const qsizetype lf = text.indexOf(QLatin1Char('\n'), from);
    if (cr < 0)
        return lf;
    return lf < 0 ? cr : qMin(cr, lf);
}

QStringList LineSplitter::feed(QStringView piece)
{
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = lineEnd(piece); i >= 0; i = lineEnd(piece, start)) {
        append(piece.sliced(start, i - start));
        if (!m_dropping) {
            const QString line = m_partial.trimmed();
            if (!line.isEmpty())
                lines << line;
        } else {
            endDropped(true);
        }
        m_partial.clear();
        m_dropping = false;
        // Steps over one end character: in "ab\r\ncd" the line feed then closes an empty line,
        // which is skipped, and "cd" stays pending.
        start = i + 1;
    }
    append(piece.sliced(start));
    return lines;
}

void LineSplitter::append(QStringView part)
{
    if (part.isEmpty())
        return;
    if (m_dropping) {
        m_droppedLength += part.size();
        return;
    }
    if (m_partial.size() + part.size() <= m_maxLine) {
        m_partial += part;
        return;
    }
    // Taken before m_partial is emptied; cutting part first avoids copying a huge piece.
    const QString prefix = (m_partial + part.left(s_logPrefix).toString()).left(s_logPrefix);
    m_droppedLength = m_partial.size() + part.size();
    m_partial = QString();
    m_dropping = true;
    ++m_dropped;
    KXDebug(100, Q_FUNC_INFO) << "Line longer than" << int(m_maxLine) << "characters: dropped up to its end; begins"
                              << KXDebug::EscapeString(SecretMask::maskLine(prefix));
}

void LineSplitter::endDropped(bool ended)
{
    // With a small maxLine a dropped line can be shorter than the prefix, hence the floor at 0.
    KXDebug(100, Q_FUNC_INFO) << (ended ? "Dropped line ended after" : "Dropped line unfinished after")
                              << qint64(m_droppedLength) << "characters," << qint64(qMax<qsizetype>(0, m_droppedLength - s_logPrefix))
                              << "not logged";
    m_droppedLength = 0;
}

void LineSplitter::finish()
{
    if (m_dropping)
        endDropped(false);
    m_dropping = false;
    // Unended text is discarded here, not returned as a line.
    m_partial.clear();
}
