#pragma once
// Client of the update service: fetches the channel list, announces each
// valid entry, and downloads a file only when its MD5 digest matches.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QUrl>

#include "updateitem.h"

#include <QSslError>

class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;
class QJsonObject;

class AutoUpdater : public QObject
{
    Q_OBJECT

public:
    // What the channel list may hold: a few entries of a few hundred bytes each.
    static constexpr qint64 kListBytes = 64 * 1024;
    // What an update file may hold: a product data file (some hundred
    // kilobytes of XML), with room to grow.
    static constexpr qint64 kFileBytes = qint64(16) << 20;

    explicit AutoUpdater(QObject* parent = nullptr);
    ~AutoUpdater() override;

    // GET of base address + path; the token goes only to that https origin.
    void getUpdates(const QString& baseAddress, const QString& path);
    // Downloads one file to destination when its MD5 digest is md5Hex. Each
    // download keeps its own destination and digest.
    void getFile(const QString& fileUrl, const QString& destination, const QString& md5Hex);

    static bool firstVersionNewer(const QString& first, const QString& second);
    static void convertVerStrToVer(const QString& text, quint32 (&version)[3]);
    // The hexadecimal digest as bytes: pairs of digits, a last single digit alone.
    static QByteArray digestFromHex(const QString& hex);
    // An address as the log shows it: a user or password in it becomes "***".
    static QString shownAddress(const QString& address);

    // Announces each valid entry of a channel list body; false (and the
    // failure told) when the body is no list.
    bool parseResult(const QByteArray& body);

    void setProxy(const QString& host);
    void setProxy(const QString& host, quint16 port, const QString& user, const QString& password);
    void clearProxy();

signals:
    void sigUpdateItemFound(UpdateItem& item);
    // text empty: the server was not reached. Otherwise the box's text and
    // why: the server answered, and its answer was refused or not kept.
    void sigUpdateCheckFailed(const QString& text, const QString& why);
    void sigUpdateCheckBadHash();
    // A channel list was read whole and each of its entries announced.
    void sigUpdateListRead();
    // A download ended, its file written or not, before any failure is told.
    void sigUpdateFileEnded(const QString& destination, bool saved);

public slots:
    void slotReplyFinished(QNetworkReply* reply);
    void slotFileFinished(QNetworkReply* networkReply);
    void slotSslErrors(QNetworkReply* networkReply, const QList<QSslError>& errorList);

private:
    struct Download
    {
        QString destination;
        QByteArray digest;
    };

    QNetworkRequest makeRequest(const QUrl& url) const;
    bool sameOriginAsService(const QUrl& url) const;
    void parseEntry(const QJsonObject& entry);
    enum class Saved { Written, BadDigest, Failed };
    // Writes a downloaded body; when it fails, the box's text and why (both
    // empty: the server was not reached).
    Saved saveFile(QNetworkReply* reply, const Download& download, QString& text, QString& why);

    QNetworkAccessManager* m_manager;
    QUrl m_service;
    bool m_replyHandled = false;
    QHash<QNetworkReply*, Download> m_downloads;
};
