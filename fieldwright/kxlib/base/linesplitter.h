#pragma once
// Splits received text into trimmed lines at carriage returns and line feeds.
// Each piece is looked at once; a line that grows past the longest one a
// peer sends is dropped up to its end, with one log line.

#include <QString>
#include <QStringList>

class LineSplitter
{
public:
    // Fixture-unit replies are a few dozen characters; a gateway's DATA line
    // carries a message of at most 255 bytes behind a short head.
    static constexpr qsizetype s_maxLine = 1024;

    explicit LineSplitter(qsizetype maxLine = s_maxLine) : m_maxLine(maxLine) {}

    // The lines that the piece completes, without blank ones.
    QStringList feed(QStringView piece);

    qsizetype pending() const { return m_partial.size(); }
    bool dropping() const { return m_dropping; }
    int droppedLines() const { return m_dropped; }

private:
    void append(QStringView part);

    QString m_partial;
    qsizetype m_maxLine;
    int m_dropped = 0;
    bool m_dropping = false;
};
