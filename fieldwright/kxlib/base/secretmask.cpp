#include "secretmask.h"

#include <QRegularExpression>

namespace {

// Registers whose value is key material.
const QRegularExpression& secretHead()
{
    static const QRegularExpression re(QStringLiteral("^\\s*[SGsg]0*73[: ]$"));
    return re;
}

constexpr int s_maxHead = 24;

}  // namespace

QString SecretMask::maskLine(const QString& text)
{
    SecretMask mask;
    return mask.feed(text);
}

bool SecretMask::isSecretPrefix(const QString& prefix)
{
    return secretHead().match(prefix + QLatin1Char(':')).hasMatch();
}

QString SecretMask::maskValue(const QString& prefix, const QString& value)
{
    if (isSecretPrefix(prefix))
        return QString(value.size(), QLatin1Char('*'));
    return value;
}

QString SecretMask::feed(const QString& piece)
{
    QString out;
    out.reserve(piece.size());
    for (const QChar ch : piece) {
        if (ch == QLatin1Char('\r') || ch == QLatin1Char('\n')) {
            m_head.clear();
            m_decided = false;
            m_secret = false;
            out += ch;
            continue;
        }
        if (m_secret) {
            out += QLatin1Char('*');
            continue;
        }
        out += ch;
        if (m_decided)
            continue;
        m_head += ch;
        if ((ch == QLatin1Char(':') || ch == QLatin1Char(' ')) && secretHead().match(m_head).hasMatch()) {
            m_secret = true;
            m_decided = true;
        } else if (m_head.size() >= s_maxHead) {
            m_decided = true;
        }
    }
    return out;
}

QByteArray SecretMask::feed(const QByteArray& piece)
{
    return feed(QString::fromLatin1(piece)).toLatin1();
}

void SecretMask::skip(QStringView piece)
{
    const qsizetype end = qMax(piece.lastIndexOf(QLatin1Char('\r')), piece.lastIndexOf(QLatin1Char('\n')));
    if (end >= 0) {
        m_head.clear();
        m_decided = false;
        m_secret = false;
        piece = piece.mid(end + 1);
    }
    // Only the first characters of a line decide it.
    if (!m_decided && !piece.isEmpty())
        feed(piece.left(s_maxHead).toString());
}

void SecretMask::skip(const QByteArray& piece)
{
    const qsizetype end = qMax(piece.lastIndexOf('\r'), piece.lastIndexOf('\n'));
    if (end >= 0) {
        m_head.clear();
        m_decided = false;
        m_secret = false;
    }
    if (!m_decided && end + 1 < piece.size())
        feed(QString::fromLatin1(piece.mid(end + 1, s_maxHead)));
}
