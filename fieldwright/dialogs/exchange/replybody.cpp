#include "replybody.h"

#include <QCoreApplication>
#include <QNetworkReply>
#include <QStringDecoder>
#include <QVariant>

namespace {

const char* const kBodyProperty = "replyBody";
// What a reply may hold before its bytes are taken off it.
constexpr qint64 kReplyBufferBytes = 1 << 20;

// Characters at the end of text that begin one of the secrets, short of a whole one.
qsizetype secretStartAtEnd(const QString& text, const QStringList& secrets)
{
    qsizetype longest = 0;
    for (const QString& secret : secrets)
        for (qsizetype k = qMin(text.size(), secret.size() - 1); k > longest; --k)
            if (text.endsWith(QStringView(secret).left(k))) {
                longest = k;
                break;
            }
    return longest;
}

}  // namespace

ReplyBody::ReplyBody(QNetworkReply* reply, qint64 keep) : QObject(reply), m_keep(keep)
{
    reply->setProperty(kBodyProperty, QVariant::fromValue<QObject*>(this));
    reply->setReadBufferSize(kReplyBufferBytes);
}

ReplyBody* ReplyBody::of(QNetworkReply* reply)
{
    return static_cast<ReplyBody*>(reply->property(kBodyProperty).value<QObject*>());
}

ReplyBody* ReplyBody::bounded(QNetworkReply* reply, qint64 bound)
{
    auto* body = new ReplyBody(reply, bound);
    QObject::connect(reply, &QNetworkReply::metaDataChanged, body, [reply, body] {
        bool ok = false;
        const qint64 length = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&ok);
        if (ok)
            body->declared = length;
    });
    QObject::connect(reply, &QNetworkReply::readyRead, body, [reply, body, bound] {
        if (!body->refused.isEmpty()) {
            reply->skip(reply->bytesAvailable());
            return;
        }
        body->readFrom(reply);
        if (body->received <= bound)
            return;
        body->refused = QCoreApplication::translate("ReplyBody", "reply larger than %1 bytes").arg(bound);
        QMetaObject::invokeMethod(reply, [reply] { reply->abort(); }, Qt::QueuedConnection);
    });
    return body;
}

QByteArray ReplyBody::take(QNetworkReply* reply)
{
    ReplyBody* body = of(reply);
    if (!body)
        return reply->readAll();
    body->readFrom(reply);
    return std::exchange(body->bytes, QByteArray());
}

// Past the first few pieces the room is taken up to `keep` at once, never
// copied into larger room again: only the pages written take memory.
void ReplyBody::readFrom(QNetworkReply* reply)
{
    const qint64 available = reply->bytesAvailable();
    const qint64 size = bytes.size();
    const qint64 kept = qBound<qint64>(0, m_keep - size, available);
    const qint64 needed = size + kept;
    if (needed > bytes.capacity())
        bytes.reserve(needed <= kReplyBufferBytes ? qMax(needed, 2 * qint64(bytes.capacity())) : m_keep);
    bytes.resize(needed);
    const qint64 read = reply->read(bytes.data() + size, kept);
    bytes.resize(size + qMax<qint64>(0, read));
    if (available > kept)
        reply->skip(available - kept);
    received += available;
}

qint64 ReplyBody::size() const
{
    return qMax(received, declared);
}

QString shownReply(const QByteArray& start, qint64 size, const QStringList& secrets)
{
    // Whole characters only: a character cut at the end stays in the decoder's state.
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8(start);
    for (const QString& secret : secrets)
        if (!secret.isEmpty())
            text.replace(secret, QString(secret.size(), QLatin1Char('*')));
    const bool cut = size > start.size() || text.size() > kShownReplyBytes;
    if (!cut)
        return text;
    text.truncate(kShownReplyBytes);
    if (text.size() && text.back().isHighSurrogate())
        text.chop(1);
    text.chop(secretStartAtEnd(text, secrets));
    return text + QCoreApplication::translate("ReplyBody", "... (%1 bytes in all)").arg(qMax(size, qint64(start.size())));
}

QString shownReply(const QString& text)
{
    if (text.size() <= kShownReplyBytes)
        return text;
    const QByteArray bytes = text.toUtf8();
    return shownReply(bytes.left(kShownReplyRoom), bytes.size());
}

QString shownBody(QNetworkReply* reply, const QStringList& secrets)
{
    if (ReplyBody* body = ReplyBody::of(reply)) {
        body->readFrom(reply);
        return shownReply(body->bytes.left(kShownReplyRoom), body->size(), secrets);
    }
    const qint64 size = reply->bytesAvailable();
    return shownReply(reply->read(kShownReplyRoom), size, secrets);
}
