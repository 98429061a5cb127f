#pragma once
// "Connect to Vantora": log in to the cloud platform, download a site's
// networks, groups, nodes, gateways and background image into a private
// model, then compare them with the open map or hand them over to it. The
// steps run one at a time from an action queue on the GUI thread.

#include <QDialog>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>

#include <memory>

class Group;
class KXClockTimer;
class QCheckBox;
class QLabel;
class QLineEdit;
class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;
class QPushButton;
class QSslError;
class QStackedWidget;
class QTableWidget;
class QToolButton;
class QUrl;
class RVModel;
class RVRule;
class RVZone;

class VantoraDialog : public QDialog
{
    Q_OBJECT

public:
    enum Action : int {
        ActionNothing = 0,
        ActionAuthorize = 1,
        ActionGetSites = 2,
        ActionGetAreas = 3,
        ActionGetNetworks = 4,
        ActionGetNodes = 5,
        ActionGetGateways = 6,
        ActionGetGroups = 7,
        ActionGetImage = 8,
        ActionClear = 9,
        ActionCompare = 10,
        ActionLoadIntoFieldwright = 11,
        ActionDone = 12,
        ActionShowComparison = 13,
        ActionGetNode = 14,
        ActionGetSensor = 15,
        ActionGetGateway = 16,
        ActionPatchNode = 17,
        ActionPatchSensor = 18,
        ActionPatchGateway = 19,
        ActionExit = 20,
    };
    using QueuedAction = QPair<int, QString>;

    VantoraDialog(RVModel* model, QWidget* parent = nullptr);
    ~VantoraDialog() override;

    static QString actionToString(int action);
    // The base58 text of a record number; 0 gives the empty text.
    static QString convertLongLongToBase58(quint64 value);

    void setStatus(const QString& text, bool error);

    // What the comparison and the writing steps share with the download.
    QList<QueuedAction>& actionQueue() { return m_actionQueue; }
    int currentAction() const { return m_currentAction; }
    const QString& currentParameter() const { return m_currentParameter; }
    bool waitingForResponse() const { return m_waitingForResponse; }
    RVModel* openMap() const { return m_model; }
    RVModel* downloadedSet() const { return m_vantoraModel.get(); }
    QNetworkAccessManager* networkAccessManager() const { return m_network; }
    const QString& serverName() const { return m_serverName; }
    const QString& organization() const { return m_organization; }
    const QString& email() const { return m_email; }
    const QString& authorization() const { return m_authorization; }
    const QString& siteId() const { return m_siteId; }
    const QString& areaId() const { return m_areaId; }
    const QString& imageId() const { return m_imageId; }
    const QJsonObject& lookupDocument() const { return m_lookupDocument; }

    // Tables of the downloaded set's records by their platform ids.
    QHash<QString, QString> m_networkTable;         // network id text -> platform network id
    QHash<QString, QString> m_reverseNetworkTable;  // platform network id -> network id text
    QHash<QString, RVRule*> m_ruleTable;            // network id text -> rule
    QHash<QString, quint16> m_zoneIdTable;          // network id text -> zone id
    QHash<quint16, RVZone*> m_zoneTable;            // zone id -> zone
    QHash<QString, Group*> m_groupTable;            // platform group id -> group
    QHash<QString, QString> m_leafGroupTable;       // leaf group id -> its parent's platform id

public slots:
    void slotProcessActionQueue();

private slots:
    void on_compare_pushButton_pressed();
    void on_download_pushButton_pressed();
    void on_upload_pushButton_pressed();
    void on_done_pushButton_pressed();
    void on_back_pushButton_pressed();
    void slotRequestTimedOut();

private:
    void buildForm();
    void restoreFields();
    void saveFields();
    bool verifyQueueIsOkay();
    void startRun(const QList<int>& kinds);

    void authorize();
    void getResourceByType(const QString& type, const QString& id, const QString& siteId, const QString& areaId);
    void getResourceByTypeAndSN(const QString& type, quint64 sn);
    QNetworkRequest apiRequest(const QUrl& url) const;
    // Binds the reply to its handler and to the action that sent it, and starts the wait.
    void sendQueued(QNetworkReply* reply, void (VantoraDialog::*handler)(QNetworkReply*, int));
    void slotAuthorizeReplyFinished(QNetworkReply* reply, int action);
    bool processAuthorizeReply(const QByteArray& body);
    void authorizeFailed();
    void slotGetResourceByTypeReplyFinished(QNetworkReply* reply, int action);
    void slotGetResourceByTypeAndSNReplyFinished(QNetworkReply* reply, int action);
    // The reply's object, or none after the error was shown and the queue emptied.
    bool readReply(QNetworkReply* reply, QJsonObject& object);
    void slotSslErrors(const QList<QSslError>& errors);
    void endWait(QNetworkReply* reply);
    // Ends the run with an error when the id is no record id; true when it is one.
    bool checkRecordId(const QString& id);

    void compareToFieldwright();
    void populateTable();

    // Decoders of the replies.
    void handleGetSitesReply(const QJsonObject& reply);
    void handleGetAreasReply(const QJsonObject& reply);
    void handleGetNetworksReply(const QJsonObject& reply);
    void handleGetGroupsReply(const QJsonObject& reply);
    void handleGetNodesReply(const QJsonObject& reply);
    void handleGetGatewaysReply(const QJsonObject& reply);
    void handleGetImageReply(const QJsonObject& reply);
    void handleGetResourceByTypeAndSNReply(const QJsonObject& reply);

    RVModel* m_model;
    std::unique_ptr<RVModel> m_vantoraModel;
    QList<QueuedAction> m_actionQueue;
    int m_currentAction = ActionNothing;
    QString m_currentParameter;
    bool m_waitingForResponse = false;
    // The queued request in flight; its time-out aborts it.
    QNetworkReply* m_pendingReply = nullptr;
    KXClockTimer* m_queueTimer = nullptr;
    KXClockTimer* m_requestTimer = nullptr;
    QNetworkAccessManager* m_network = nullptr;

    QString m_serverName;
    QString m_organization;
    QString m_email;
    QString m_password;
    QString m_authorization;
    QString m_siteId;
    QString m_areaId;
    QString m_imageId;
    QJsonObject m_lookupDocument;

    QStackedWidget* m_stack = nullptr;
    QWidget* m_connectPage = nullptr;
    QWidget* m_comparePage = nullptr;
    QLineEdit* m_server = nullptr;
    QLineEdit* m_org = nullptr;
    QLineEdit* m_emailEdit = nullptr;
    QLineEdit* m_passwordEdit = nullptr;
    QLineEdit* m_siteName = nullptr;
    QLineEdit* m_siteAddress = nullptr;
    QLineEdit* m_area = nullptr;
    QLabel* m_status = nullptr;
    QPushButton* m_done = nullptr;
    QPushButton* m_upload = nullptr;
    QPushButton* m_download = nullptr;
    QPushButton* m_compare = nullptr;
    QCheckBox* m_ignoreEE = nullptr;
    QCheckBox* m_ignoreGatewayName = nullptr;
    QTableWidget* m_table = nullptr;
    QToolButton* m_check = nullptr;
    QPushButton* m_back = nullptr;
    QPushButton* m_applyVn = nullptr;
    QPushButton* m_applyFd = nullptr;
    QPushButton* m_done2 = nullptr;
};
