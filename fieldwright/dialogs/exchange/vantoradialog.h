#pragma once
// "Connect to Vantora": log in to the cloud platform, download a site's
// networks, groups, nodes, gateways and background image into a private
// model, then compare them with the open map or hand them over to it. The
// steps run one at a time from an action queue on the GUI thread.
//
// The compare page's steps live in files of their own:
//   vantoradialog_compare.cpp  the comparison table
//   vantoradialog_apply.cpp    applying checked rows to the open map
//   vantoradialog_write.cpp    creating and changing records on the platform

#include <QDialog>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <memory>

class DialogHost;
class Gateway;
class Group;
class KXClockTimer;
class PMU;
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
class QUuid;
class RVModel;
class RVRule;
class RVZone;
class Sensor;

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
        // Creates of map-only records, queued like every other request.
        ActionCreateNode = 21,
        ActionCreateSensorNode = 22,
        ActionCreateGateway = 23,
    };
    using QueuedAction = QPair<int, QString>;

    // model: the open map (not owned); the host hears of an apply to it.
    VantoraDialog(RVModel* model, DialogHost& host, QWidget* parent = nullptr);
    ~VantoraDialog() override;

    static QString actionToString(int action);
    // The base58 text of a record number; 0 gives the empty text.
    static QString convertLongLongToBase58(quint64 value);
    // A position as the comparison prints it: six significant digits.
    static QString positionText(double value);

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
    void on_check_toolButton_pressed();
    void on_applyFd_pushButton_pressed();
    void on_applyVn_pushButton_pressed();
    void slotRequestTimedOut();

private:
    void buildForm();
    void restoreFields();
    void saveFields();
    bool verifyQueueIsOkay();
    void startRun(const QList<int>& kinds);
    void queueAction(int kind, const QString& parameter);
    // A press of a button whose run is queued or running does nothing; the button greys until the run ends.
    void onRunPress(QPushButton* button, void (VantoraDialog::*press)());
    // Once the queue is through, the greyed run buttons are back.
    void releaseRunButtons();

    void authorize();
    void getResourceByType(const QString& type, const QString& id, const QString& siteId, const QString& areaId);
    void getResourceByTypeAndSN(const QString& type, quint64 sn);
    QNetworkRequest apiRequest(const QUrl& url) const;
    // Binds the reply to its handler and to the action that sent it, and starts the wait.
    // A reply of more than `bound` bytes is refused (a record list at most as large as a map).
    void sendQueued(QNetworkReply* reply, void (VantoraDialog::*handler)(QNetworkReply*, int), qint64 bound = 0);
    void slotAuthorizeReplyFinished(QNetworkReply* reply, int action);
    bool processAuthorizeReply(const QByteArray& body);
    void authorizeFailed();
    void slotGetResourceByTypeReplyFinished(QNetworkReply* reply, int action);
    void slotGetResourceByTypeAndSNReplyFinished(QNetworkReply* reply, int action);
    // The reply's object, or none after the error was shown and the queue emptied.
    bool readReply(QNetworkReply* reply, QJsonObject& object);
    // What a reply shown or logged must not show.
    QStringList shownSecrets() const;
    void slotSslErrors(const QList<QSslError>& errors);
    void endWait(QNetworkReply* reply);
    // Ends the run with an error when the id is no record id; true when it is one.
    bool checkRecordId(const QString& id);

    void compareToFieldwright();

    // The comparison table.
    void populateTable();
    void createTableRow(const QString& item, const QString& vantora, const QString& fieldwright,
                        const QString& command, bool checkBox);
    void toggleSelectAll();
    // The check box of the row now shown at row, or null.
    QCheckBox* checkBoxOfRow(int row) const;
    // The row's command word and serial number; false (logged) when the serial part is no number.
    bool readRowCommand(int row, QString& word, quint64& sn) const;

    // Applying checked rows to the open map.
    void applyChangesToFieldwrightMap();
    void fdCreateFixture(quint64 sn);
    void fdCreateSensor(quint64 sn);
    void fdCreateGateway(quint64 sn);
    void fdPatchFixture(quint64 sn);
    void fdPatchSensor(quint64 sn);
    void fdPatchGateway(quint64 sn);
    // The uuid of the open map's first zone on the network, made when there is none.
    QUuid openZoneForNetwork(const QString& nwid);
    // The network id text of the zone of a downloaded record; false (logged) when it has none.
    bool downloadedZoneNetwork(quint16 zoneId, QString& nwid) const;

    // Writing checked rows to the platform.
    void applyChangesToVantoraMap();
    // A press of Apply that sends and queues nothing says why.
    void nothingApplied(const QString& why);
    // A create or change the platform answered for the current action's record.
    void applyItemDone(int action);
    // The end of an Apply: what it made, what it did not, what went with no network.
    void tellApplyEnded();
    // A record of the Apply sent with no platform network: its map network id.
    void noteNoNetwork(quint64 sn, const QString& networkId);
    void vnCreateNode(quint64 sn);
    void vnCreateSensorNode(quint64 sn);
    void vnCreateGateway(quint64 sn);
    void vnCreateNodeFromParams(const QString& name, double x, double y, quint64 sn, const QString& networkId,
                                int nodeType);
    void applyNodePatch();
    void applySensorPatch();
    void applyGatewayPatch();
    // The lookup document changed for one record: name, position and network.
    void applyPatch(const QString& type, const QString& name, double x, double y, const QString& networkId);
    void patchResource(const QString& type, const QString& id, const QByteArray& body);
    void postResource(const QString& type, const QByteArray& body);
    void slotPatchPostResourceFinished(QNetworkReply* reply, int action);
    // The serial number of the current action's parameter.
    quint64 currentSerial() const;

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
    DialogHost& m_host;
    std::unique_ptr<RVModel> m_vantoraModel;
    // Each row's check box, in the order the rows were made.
    QList<QCheckBox*> m_checkBoxes;
    QList<QueuedAction> m_actionQueue;
    int m_currentAction = ActionNothing;
    QString m_currentParameter;
    bool m_waitingForResponse = false;
    // The queued request in flight; its time-out aborts it.
    QNetworkReply* m_pendingReply = nullptr;
    // A reply's handler is running (and may keep a box up): the queue waits for it.
    int m_handlingReply = 0;
    // The buttons whose runs are queued or running.
    QList<QPushButton*> m_runButtons;
    // Actions taken from the queue, and compare tables built, so far: what a question
    // asked about is still there when it is answered.
    quint64 m_actionsTaken = 0;
    // Actions put on the queue so far: whether a press queued any.
    quint64 m_actionsQueued = 0;
    quint64 m_tablesBuilt = 0;
    // The Apply to the platform under way: each checked row, whether the
    // platform took it, the records sent with no platform network, the last error.
    struct ApplyItem
    {
        quint64 sn = 0;
        bool create = false;
        QString label;
        bool done = false;
    };
    bool m_applyRunning = false;
    QList<ApplyItem> m_applyItems;
    QStringList m_applyNoNetwork;
    QString m_applyError;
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
