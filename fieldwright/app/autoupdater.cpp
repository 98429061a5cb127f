#include "autoupdater.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QSslError>
#include <QSslSocket>

#include "credentialstore.h"
#include "kxdebug.h"
#include "replybody.h"

namespace {

QString quoted(const QString& s)
{
    return QLatin1Char('"') + s + QLatin1Char('"');
}

// What came of a reply, as the log shows it: cut, with the size of the whole.
QString shown(const QByteArray& bytes, qint64 size)
{
    return shownReply(bytes.left(kShownReplyRoom), size, {CredentialStore::updateToken()});
}

QString shown(const QJsonObject& o)
{
    const QByteArray text = QJsonDocument(o).toJson(QJsonDocument::Indented);
    return shown(text, text.size());
}

int effectivePort(const QUrl& url)
{
    return url.port(url.scheme() == QLatin1String("https") ? 443 : 80);
}

}  // namespace

AutoUpdater::AutoUpdater(QObject* parent) : QObject(parent), m_manager(new QNetworkAccessManager(this))
{
    // Asking loads the TLS backend: only when the line is written.
    if (KXDebug d(500, "AutoUpdater::AutoUpdater(QObject*)"); d.isCollecting())
        d << "Supports SSL:" << (QSslSocket::supportsSsl() ? "true" : "false");
}

AutoUpdater::~AutoUpdater() = default;

bool AutoUpdater::sameOriginAsService(const QUrl& url) const
{
    return m_service.isValid() && url.scheme() == m_service.scheme()
           && url.host().compare(m_service.host(), Qt::CaseInsensitive) == 0
           && effectivePort(url) == effectivePort(m_service);
}

QNetworkRequest AutoUpdater::makeRequest(const QUrl& url) const
{
    QNetworkRequest request(url);
    request.setRawHeader("User-Agent", "Fieldwright");
    // The token goes only over https to the update service itself, and never
    // follows a redirect elsewhere.
    if (url.scheme() == QLatin1String("https") && sameOriginAsService(url)) {
        const QString token = CredentialStore::updateToken();
        if (!token.isEmpty())
            request.setRawHeader("Authorization", "Bearer " + token.toLatin1());
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    }
    return request;
}

QString AutoUpdater::shownAddress(const QString& address)
{
    const qsizetype scheme = address.indexOf(QLatin1String("://"));
    const qsizetype start = scheme < 0 ? 0 : scheme + 3;
    qsizetype end = address.size();
    for (const QChar c : {QLatin1Char('/'), QLatin1Char('?'), QLatin1Char('#')}) {
        const qsizetype at = address.indexOf(c, start);
        if (at >= 0 && at < end)
            end = at;
    }
    const qsizetype at = end > start ? address.lastIndexOf(QLatin1Char('@'), end - 1) : -1;
    if (at < start)
        return address;
    return address.left(start) + QLatin1String("***") + address.mid(at);
}

void AutoUpdater::getUpdates(const QString& baseAddress, const QString& path)
{
    static const char* const fn = "void AutoUpdater::getUpdates(const QString&, const QString&)";
    KXDebug(199, fn) << quoted(shownAddress(baseAddress)) << quoted(path);
    const QUrl url(baseAddress + path, QUrl::TolerantMode);
    if (url.scheme() != QLatin1String("https") || url.host().isEmpty()) {
        KXDebug(1, fn) << "Update service address is not https:" << quoted(shownAddress(url.toString()));
        emit sigUpdateCheckFailed(QString(), QString());
        return;
    }
    m_service = url.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo);
    m_replyHandled = false;
    QNetworkReply* reply = m_manager->get(makeRequest(url));
    ReplyBody::bounded(reply, kListBytes);
    connect(reply, &QNetworkReply::finished, this, [this, reply] { slotReplyFinished(reply); });
    connect(reply, &QNetworkReply::sslErrors, this,
            [this, reply](const QList<QSslError>& errors) { slotSslErrors(reply, errors); });
}

void AutoUpdater::getFile(const QString& fileUrl, const QString& destination, const QString& md5Hex)
{
    static const char* const fn = "void AutoUpdater::getFile(const QString&, const QString&, const QString&)";
    KXDebug(199, fn) << quoted(shownAddress(fileUrl)) << quoted(destination);
    const QUrl url(fileUrl, QUrl::TolerantMode);
    if (url.scheme() != QLatin1String("https") || url.host().isEmpty()) {
        KXDebug(1, fn) << "Refused update file address that is not https:" << quoted(shownAddress(url.toString()));
        emit sigUpdateCheckFailed(QString(), QString());
        return;
    }
    QNetworkReply* reply = m_manager->get(makeRequest(url));
    ReplyBody::bounded(reply, kFileBytes);
    m_downloads.insert(reply, Download{destination, digestFromHex(md5Hex)});
    connect(reply, &QNetworkReply::finished, this, [this, reply] { slotFileFinished(reply); });
    connect(reply, &QNetworkReply::sslErrors, this,
            [this, reply](const QList<QSslError>& errors) { slotSslErrors(reply, errors); });
}

QByteArray AutoUpdater::digestFromHex(const QString& hex)
{
    QByteArray bytes;
    for (qsizetype i = 0; i < hex.size(); i += 2) {
        bool ok = false;
        const uint value = hex.mid(i, 2).toUInt(&ok, 16);
        if (ok)
            bytes.append(char(value));
    }
    return bytes;
}

void AutoUpdater::slotReplyFinished(QNetworkReply* reply)
{
    static const char* const fn = "void AutoUpdater::slotReplyFinished(QNetworkReply*)";
    reply->deleteLater();
    if (const ReplyBody* body = ReplyBody::of(reply); body && !body->refused.isEmpty()) {
        KXDebug(1, fn) << "Update list refused:" << body->refused << quoted(shown(body->bytes, body->size()));
        // The server answered: what went wrong is its answer, not the connection.
        if (!m_replyHandled)
            emit sigUpdateCheckFailed(tr("The update list was refused"),
                                      tr("The update server answered, but its list of updates was refused: %1.")
                                          .arg(body->refused));
    } else if (reply->error() != QNetworkReply::NoError) {
        KXDebug(1, fn) << "QNetworkReply error:" << int(reply->error());
        if (!m_replyHandled)
            emit sigUpdateCheckFailed(QString(), QString());
    } else {
        m_replyHandled = true;
        if (parseResult(ReplyBody::take(reply)))
            emit sigUpdateListRead();
    }
}

bool AutoUpdater::parseResult(const QByteArray& body)
{
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    if (!doc.isObject()) {
        KXDebug(1, "bool AutoUpdater::parseResult(const QByteArray&)")
            << "BUG: doc is not object:" << quoted(shown(body, body.size()));
        emit sigUpdateCheckFailed(tr("The update list was refused"),
                                  tr("The update server answered, but its list of updates is not a JSON object."));
        return false;
    }
    const QJsonArray data = doc.object().value(QStringLiteral("data")).toArray();
    for (const QJsonValue& v : data)
        parseEntry(v.toObject());
    return true;
}

void AutoUpdater::parseEntry(const QJsonObject& entry)
{
    static const char* const fn = "void AutoUpdater::parseEntry(const QJsonObject&)";
    const QString id = entry.value(QStringLiteral("id")).toString();
    const QString type = entry.value(QStringLiteral("type")).toString();
    if (type != QLatin1String("channels")) {
        KXDebug(1, fn) << "BUG: Type is not 'channels'" << quoted(shown(entry));
        return;
    }
    const QJsonObject attrs = entry.value(QStringLiteral("attributes")).toObject();
    if (attrs.isEmpty()) {
        KXDebug(1, fn) << "BUG: Empty attrs for" << quoted(shown(entry));
        return;
    }
    UpdateItem item;
    item.m_id = id;
    item.m_name = attrs.value(QStringLiteral("name")).toString();
    item.m_latestVersion = attrs.value(QStringLiteral("latest-version")).toString();
    item.m_fileUrl = attrs.value(QStringLiteral("file-url")).toString();
    item.m_md5Hash = attrs.value(QStringLiteral("md5-hash")).toString();
    item.m_public = attrs.value(QStringLiteral("public")).toBool(false);
    if (item.m_name.isEmpty() || item.m_latestVersion.isEmpty() || item.m_fileUrl.isEmpty()
        || item.m_md5Hash.isEmpty()) {
        KXDebug(1, fn) << "BUG: Empty update item" << quoted(shown(entry));
        return;
    }
    KXDebug(900, fn) << "Update entry:" << shownReply(item.m_id) << shownReply(item.m_name)
                     << shownReply(item.m_latestVersion) << shownReply(shownAddress(item.m_fileUrl))
                     << shownReply(item.m_md5Hash);
    emit sigUpdateItemFound(item);
}

void AutoUpdater::slotFileFinished(QNetworkReply* networkReply)
{
    const Download download = m_downloads.take(networkReply);
    networkReply->deleteLater();
    QString text;
    QString why;
    const Saved saved = saveFile(networkReply, download, text, why);
    emit sigUpdateFileEnded(download.destination, saved == Saved::Written);
    if (saved == Saved::Written)
        m_replyHandled = true;
    else if (saved == Saved::BadDigest)
        emit sigUpdateCheckBadHash();
    else
        // Every failed download is reported, also one started from the list.
        emit sigUpdateCheckFailed(text, why);
}

AutoUpdater::Saved AutoUpdater::saveFile(QNetworkReply* networkReply, const Download& download, QString& text, QString& why)
{
    static const char* const fn = "void AutoUpdater::slotFileFinished(QNetworkReply*)";
    const QString name = QFileInfo(download.destination).fileName();
    if (const ReplyBody* refused = ReplyBody::of(networkReply); refused && !refused->refused.isEmpty()) {
        KXDebug(1, fn) << "Update file refused:" << refused->refused << quoted(download.destination)
                       << QStringLiteral("(%1 bytes)").arg(refused->size());
        text = tr("The update file was refused");
        why = tr("The update server answered, but the update file %1 was refused: %2.").arg(name, refused->refused);
        return Saved::Failed;
    }
    if (networkReply->error() != QNetworkReply::NoError) {
        KXDebug(1, fn) << "QNetworkReply error:" << int(networkReply->error());
        return Saved::Failed;
    }
    const QByteArray body = ReplyBody::take(networkReply);
    if (QCryptographicHash::hash(body, QCryptographicHash::Md5) != download.digest) {
        return Saved::BadDigest;
    }
    KXDebug(700, fn) << "Hash validated";
    text = tr("Unable to write update file.");
    // Written aside and renamed over the old file, so a failed write keeps it.
    QSaveFile file(download.destination);
    if (!file.open(QIODevice::WriteOnly)) {
        KXDebug(1, fn) << "Unable to open file to save:" << int(file.error());
        why = tr("%1 could not be written: %2").arg(download.destination, file.errorString());
        return Saved::Failed;
    }
    const qint64 written = file.write(body);
    if (written != body.size()) {
        KXDebug(1, fn) << "Length validation failed:" << written << "!=" << body.size();
        why = tr("%1 could not be written: %2").arg(download.destination, file.errorString());
        file.cancelWriting();
        file.commit();
        return Saved::Failed;
    }
    if (!file.commit()) {
        KXDebug(1, fn) << "Unable to open file to save:" << int(file.error());
        why = tr("%1 could not be written: %2").arg(download.destination, file.errorString());
        return Saved::Failed;
    }
    KXDebug(1, fn) << "Wrote new file:" << quoted(download.destination);
    return Saved::Written;
}

void AutoUpdater::slotSslErrors(QNetworkReply* networkReply, const QList<QSslError>& errorList)
{
    Q_UNUSED(networkReply)
    for (const QSslError& e : errorList) {
        KXDebug(1, "void AutoUpdater::slotSslErrors(QNetworkReply*, const QList<QSslError>&)")
            << QStringLiteral("SSL error: '%1' ;").arg(int(e.error())) << quoted(e.errorString());
    }
}

void AutoUpdater::convertVerStrToVer(const QString& text, quint32 (&version)[3])
{
    QString kept;
    for (QChar c : text) {
        if (c == QLatin1Char('.') || (c >= QLatin1Char('0') && c <= QLatin1Char('9')))
            kept.append(c);
    }
    version[0] = version[1] = version[2] = 0;
    const QStringList parts = kept.split(QLatin1Char('.'), Qt::KeepEmptyParts);
    for (int i = 0; i < 3 && i < parts.size(); ++i) {
        bool ok = false;
        const int v = parts.at(i).toInt(&ok);
        version[i] = ok ? quint32(v) : 0;
    }
}

bool AutoUpdater::firstVersionNewer(const QString& first, const QString& second)
{
    quint32 a[3];
    quint32 b[3];
    convertVerStrToVer(first, a);
    convertVerStrToVer(second, b);
    for (int i = 0; i < 3; ++i) {
        if (a[i] != b[i])
            return a[i] > b[i];
    }
    return false;
}

void AutoUpdater::setProxy(const QString& host)
{
    m_manager->setProxy(QNetworkProxy(QNetworkProxy::HttpCachingProxy, host));
}

void AutoUpdater::setProxy(const QString& host, quint16 port, const QString& user, const QString& password)
{
    m_manager->setProxy(QNetworkProxy(QNetworkProxy::HttpCachingProxy, host, port, user, password));
}

void AutoUpdater::clearProxy()
{
    m_manager->setProxy(QNetworkProxy(QNetworkProxy::NoProxy));
}
