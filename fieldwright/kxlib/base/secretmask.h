#pragma once
// Hides the values of key registers in text bound for the log. A line that
// writes or reports a key register ("S0073 <key>", "G0073: <key>") keeps its
// register and shows '*' in place of every character of the value. Masking
// keeps the length, so a stream can be masked piece by piece.

#include <QByteArray>
#include <QString>

class SecretMask
{
public:
    // Masks a whole text (one or more lines).
    static QString maskLine(const QString& text);
    // Whether the replies to a command with this expected prefix carry a key.
    static bool isSecretPrefix(const QString& prefix);
    // The text to log for a value that came back for the prefix.
    static QString maskValue(const QString& prefix, const QString& value);

    // Masks the next piece of a stream; the earlier pieces of the current line count.
    QString feed(const QString& piece);
    QByteArray feed(const QByteArray& piece);
    // Takes the next piece as feed does when nothing is logged: the line context
    // moves on, no masked text is built.
    void skip(QStringView piece);
    void skip(const QByteArray& piece);

private:
    QString m_head;         // start of the current line, until the decision is made
    bool m_decided = false;  // the current line is known to carry no key (or its key has begun)
    bool m_secret = false;   // characters from here to the line end are masked
};
