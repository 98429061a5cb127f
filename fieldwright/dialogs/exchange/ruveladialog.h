#pragma once
// "Connect to Ruvela": login to the on-site lighting server as an
// administrator, the lighting network's status, pause and resume, and the
// exchange of the whole map with the server. Everything runs on the GUI
// thread; each reply goes to the handler bound to its own request.

#include <QDialog>
#include <QHostInfo>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

#include "siteconfiguration.h"

class KXClockTimer;
class QComboBox;
class QDateTime;
class QHttpMultiPart;
class QLabel;
class QLineEdit;
class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;
class QPushButton;
class QSslError;
class RVModel;

class RuvelaDialog : public QDialog
{
    Q_OBJECT

public:
    enum PendingAction { None = 0, Download, Upload, Pause, Resume };

    RuvelaDialog(RVModel* model, const QString& mapPath, QWidget* parent = nullptr);
    ~RuvelaDialog() override;

    void reject() override;

    // Seams: the host name lookup (default QHostInfo) and the ports of the
    // two schemes (default 443 and 80).
    using HostLookup = std::function<QHostInfo(const QString& name)>;
    static void setHostLookup(HostLookup lookup);
    static void setPorts(int httpsPort, int httpPort);

    bool isConnected() const { return m_connected; }

signals:
    void sigRVResumeTime(const QDateTime& when);
    void sigRVPaused();
    void sigRVResumed();
    void sigRVMapDownloaded();

private slots:
    void on_connect_pushButton_pressed();
    void on_logout_pushButton_pressed();
    void on_pauseRuvela_pushButton_pressed();
    void on_resumeRuvela_pushButton_pressed();
    void on_download_pushButton_pressed();
    void on_upload_pushButton_pressed();
    void on_ipAddress_lineEdit_textChanged(const QString& text);
    void on_buttonBox_accepted();
    void slotStartUpload();
    void slotProceedToUpload();
    void slotEngineStatus();
    void slotConnectTimedOut();
    void slotRequestTimedOut();
    void slotActionTimedOut();
    void slotDownloadTimedOut();
    void slotUploadTimedOut();
    void slotPlainProbeTimedOut();

private:
    void buildForm();
    void connectToRV();
    void slotEvalHostResults(const QHostInfo& info);
    void slotConnectReplyFinished(QNetworkReply* reply);
    bool parseConnectResult(const QByteArray& body);
    void unableToConnect(int error, int status);
    void probePlainHttp(const QString& host, int httpsError);
    void slotPlainProbeFinished(QNetworkReply* reply);
    void rememberPlainHttpHost(const QString& host);
    void connectFailed();
    void connectAccepted();
    bool askForUsernameAndPassword();
    void slotEngineStatusReplyFinished(QNetworkReply* reply);
    // Sends a pause or resume, answered as a status.
    void sendAction(QNetworkReply* reply);
    void parseEngineStatusResult(const QByteArray& body);
    // seen: what makes two replies the same (default: their size and start).
    void logUnreadableStatus(const QString& what, const QByteArray& start, qint64 size, QByteArray seen = {});
    // What a reply shown or logged must not show.
    QStringList shownSecrets() const;
    void slotEngineDownloadReplyFinished(QNetworkReply* reply);
    // The body goes to the reader, which lets it go once read.
    void parseDownloadResult(QByteArray body);
    void slotEngineUploadCheckReplyFinished(QNetworkReply* reply);
    bool parseUploadCheckResult(QByteArray body);
    void slotEngineUploadReplyFinished(QNetworkReply* reply);
    void deleteTempUploadFile();
    void handle404Error();
    void setTimer(int ms);
    void slotSslErrors(QNetworkReply* reply, const QList<QSslError>& errors);
    void setConnectedButtons(bool on);
    // Each action button as its state allows, all grey while an action runs.
    void showActionButtons();
    // A part of the running action begins or ends.
    void addPart();
    void endPart();
    // A button's press starts its action only while no action runs.
    void onPress(QPushButton* button, void (RuvelaDialog::*action)());
    // Runs step after ms as a part of the action that asks for it, if any.
    void later(int ms, std::function<void()> step);
    // Gives back the count a dropped reply held for its action.
    void endActionReply(QNetworkReply* reply);
    void showStatus(const QString& text, bool red = false);
    void logMapReplyError(QNetworkReply* reply, int httpStatus);

    // The request to path on host (the address field's text when empty); plain: over http.
    QNetworkRequest makeRequest(const QString& path, const char* accept, bool authorize,
                                const QString& host = {}, bool plain = false) const;
    bool usesHttps(const QString& host) const;
    QNetworkReply* send(QNetworkReply* reply, void (RuvelaDialog::*handler)(QNetworkReply*));
    // Drops reply and runs timedOut when it has not finished within ms; a map
    // reply gets the time that the bytes it has received need.
    void bound(QNetworkReply* reply, qint64 ms, void (RuvelaDialog::*timedOut)(), bool mapSized = false);
    // The bound of a map request of this many bytes (setting rv_map_bytes_per_second).
    static qint64 mapTimeoutMs(qint64 bytes);
    // Ends a map reply, refused, as soon as it declares or brings more than a map may hold.
    void boundMapSize(QNetworkReply* reply);
    // Of a reply that is only logged, keeps the start of the body and lets the rest go.
    void keepShownPart(QNetworkReply* reply);
    static QString refusedCause(QNetworkReply* reply);
    void showMapRefused(const QString& cause);
    QStringList httpHosts() const;

    RVModel* m_model;
    QString m_mapPath;
    QNetworkAccessManager* m_network;
    KXClockTimer* m_loginTimer = nullptr;
    KXClockTimer* m_pollTimer = nullptr;
    bool m_connected = false;
    QString m_authToken;
    PendingAction m_pendingAction = None;
    // Parts of the action under way: its replies in flight, its steps waiting or running.
    int m_actionParts = 0;
    // What the connection and the network's state allow, an action aside.
    bool m_pauseAllowed = true;
    bool m_resumeAllowed = true;
    bool m_downloadAllowed = true;
    QPointer<QNetworkReply> m_loginReply;
    QPointer<QNetworkReply> m_actionReply;  // the pause or resume out
    QString m_user;
    QString m_password;
    QString m_loginPassword;  // sent with the last login
    bool m_credentialsJustEntered = false;
    QString m_serverHost;
    // The typed name that m_serverHost was looked up from; requests to it go
    // to that address and check the certificate against the name.
    QString m_lookedUpName;
    bool m_secure = false;  // a 301 switched every request to https
    bool m_404Warned = false;
    QByteArray m_unreadableStatus;  // size and hash of the last status reply that could not be read
    bool m_superUser = false;
    bool m_adminUser = false;
    bool m_askCredentialsFirst = false;
    bool m_loginHadSslErrors = false;
    // The host the user let speak plain http in this dialog, before a login there worked.
    QString m_plainHttpHost;
    int m_probeHttpsError = 0;  // of the https login that the plain http look is for
    SiteConfiguration m_mapSiteConfig;
    QHttpMultiPart* m_multiPart = nullptr;
    QString m_tempUploadFile;

    QLineEdit* m_address = nullptr;
    QPushButton* m_connectButton = nullptr;
    QPushButton* m_logoutButton = nullptr;
    QPushButton* m_pauseButton = nullptr;
    QComboBox* m_timeout = nullptr;
    QPushButton* m_resumeButton = nullptr;
    QPushButton* m_downloadButton = nullptr;
    QPushButton* m_uploadButton = nullptr;
    QLabel* m_status = nullptr;
};
