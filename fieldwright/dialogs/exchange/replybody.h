#pragma once
// Replies of the servers as the exchange dialogs read, log and show them.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

class QNetworkReply;

// Characters of a reply body shown or logged at most.
inline constexpr qsizetype kShownReplyBytes = 2048;
// What is kept of a reply that is only shown: the shown part, and room for a
// secret that begins in it.
inline constexpr qsizetype kShownReplyRoom = kShownReplyBytes + 256;
// What a login, status or other short reply may hold.
inline constexpr qint64 kShortReplyBytes = 16 * 1024;

// The body of a reply, taken off the reply as it arrives so that the reply
// buffers little; owned by the reply. Of a body beyond `keep` bytes only the
// first `keep` stay, the rest is counted and let go.
class ReplyBody : public QObject
{
public:
    ReplyBody(QNetworkReply* reply, qint64 keep);
    static ReplyBody* of(QNetworkReply* reply);
    // A body of at most `bound` bytes: a larger one is refused once that much
    // has come (its start stays), the reply is ended from the event loop and
    // `refused` names the cause.
    static ReplyBody* bounded(QNetworkReply* reply, qint64 bound);
    // The whole body, or what stays of it.
    static QByteArray take(QNetworkReply* reply);

    // What the reply holds, read straight into the body's room.
    void readFrom(QNetworkReply* reply);
    // The size of the whole body as far as it is known: what came, or what
    // the reply declares when that is more.
    qint64 size() const;

    QByteArray bytes;
    qint64 received = 0;
    qint64 declared = -1;
    QString refused;

private:
    qint64 m_keep;
};

// A reply body as logs and boxes show it: the secrets masked, then its first
// kShownReplyBytes characters (none cut in two, no start of a secret at the end)
// and, when cut, the size of the whole. `start` may be only the body's start.
QString shownReply(const QByteArray& start, qint64 size, const QStringList& secrets = {});
// A text taken from a reply (a name, an id), as logs and boxes show it.
QString shownReply(const QString& text);
// The start of what is left of a reply's body, as shownReply gives it: the
// rest is not read.
QString shownBody(QNetworkReply* reply, const QStringList& secrets = {});
