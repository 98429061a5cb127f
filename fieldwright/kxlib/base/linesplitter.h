#pragma once
// Splits received text into trimmed lines at carriage returns and line feeds.
// Each piece is looked at once; a line that grows past the longest one a
// peer sends is dropped up to its end: logged once with a bounded prefix when
// it passes the bound, and with its length when it ends (or finish() is called).

#include <QString>
#include <QStringList>

class LineSplitter
{
public:
    // Fixture-unit replies are a few dozen characters; a gateway's DATA line
    // carries a message of at most 255 bytes behind a short head.
    static constexpr qsizetype s_maxLine = 1024;
    // Characters of a dropped line that its log line shows.
    static constexpr qsizetype s_logPrefix = 64;

    explicit LineSplitter(qsizetype maxLine = s_maxLine) : m_maxLine(maxLine) {}

    // The lines that the piece completes, without blank ones.
    QStringList feed(QStringView piece);

    // Index of the first carriage return or line feed from `from`, -1 when none.
    static qsizetype lineEnd(QStringView text, qsizetype from = 0);

    // Logs the length of a line still being dropped (the peer never ended it).
    void finish();

    qsizetype pending() const { return m_partial.size(); }
    bool dropping() const { return m_dropping; }
    int droppedLines() const { return m_dropped; }

private:
    void append(QStringView part);
    void endDropped(bool ended);

    QString m_partial;
    qsizetype m_maxLine;
    int m_dropped = 0;
    bool m_dropping = false;
    qsizetype m_droppedLength = 0;  // characters of the line being dropped
};
