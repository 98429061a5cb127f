#include "vantoradialog.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPushButton>
#include <QSettings>
#include <QSslError>
#include <QStackedWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QUrl>
#include <QUrlQuery>
#include <QVBoxLayout>

#include <utility>

#include "credentialstore.h"
#include "dialogpatterns.h"
#include "kxclock.h"
#include "kxdebug.h"
#include "kxworker.h"
#include "prompts.h"
#include "replybody.h"
#include "resourceid.h"
#include "rvmodel.h"

namespace {

const QString kGeometryKey = QStringLiteral("vnDialogGeometry");
const QString kPasswordKey = QStringLiteral("vn_password");
constexpr int kQueueTickMs = 100;
constexpr int kRequestTimeoutMs = 15000;

// The settings of the text fields, by the fields' object names.
struct FieldSetting
{
    const char* key;
    const char* field;
};
constexpr FieldSetting kFieldSettings[] = {
    {"vn_server", "server_lineEdit"},     {"vn_org", "org_lineEdit"},
    {"vn_email", "email_lineEdit"},       {"vn_siteName", "siteName_lineEdit"},
    {"vn_siteAddress", "siteAddress_lineEdit"}, {"vn_area", "area_lineEdit"},
};

int httpStatusOf(QNetworkReply* reply)
{
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

}  // namespace

VantoraDialog::VantoraDialog(RVModel* model, DialogHost& host, QWidget* parent)
    : QDialog(parent), m_model(model), m_host(host), m_vantoraModel(std::make_unique<RVModel>())
{
    buildForm();
    QSettings settings;
    restoreGeometry(settings.value(kGeometryKey).toByteArray());
    connect(m_done, &QPushButton::pressed, this, &VantoraDialog::on_done_pushButton_pressed);
    restoreFields();
    setStatus(QString(), false);

    m_network = new QNetworkAccessManager(this);
    m_requestTimer = KXClock::current()->createTimer(this);
    m_requestTimer->setSingleShot(true);
    connect(m_requestTimer, &KXClockTimer::timeout, this, &VantoraDialog::slotRequestTimedOut);
    m_queueTimer = KXClock::current()->createTimer(this);
    connect(m_queueTimer, &KXClockTimer::timeout, this, &VantoraDialog::slotProcessActionQueue);
    m_queueTimer->start(kQueueTickMs);

    m_upload->setEnabled(false);
    m_done->setDefault(true);
    m_table->setColumnWidth(0, 40);
    m_table->setColumnWidth(1, 150);
    m_table->setColumnWidth(2, 300);
    m_table->setColumnWidth(3, 300);
    m_table->setSortingEnabled(true);
    m_stack->setCurrentWidget(m_connectPage);
}

VantoraDialog::~VantoraDialog()
{
    saveFields();
    QSettings().setValue(kGeometryKey, saveGeometry());
    // Replies still in flight end here, before the members their handlers use.
    for (QNetworkReply* reply : m_network->findChildren<QNetworkReply*>()) {
        reply->disconnect(this);
        reply->abort();
    }
    delete m_network;
    m_network = nullptr;
    // The downloaded set goes with the dialog; records the open map took are no longer in it.
}

void VantoraDialog::buildForm()
{
    setWindowTitle(tr("Connect to Vantora"));
    resize(1116, 419);
    auto* layout = new QVBoxLayout(this);
    m_stack = new QStackedWidget(this);
    m_stack->setObjectName(QStringLiteral("stackedWidget"));
    layout->addWidget(m_stack);

    auto button = [](QWidget* parent, const char* name, const QString& text) {
        auto* b = new QPushButton(text, parent);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
        return b;
    };

    // The connect page.
    m_connectPage = new QWidget(m_stack);
    m_connectPage->setObjectName(QStringLiteral("connect_page"));
    auto* connectLayout = new QVBoxLayout(m_connectPage);
    auto* frame = new QFrame(m_connectPage);
    frame->setObjectName(QStringLiteral("main_frame"));
    auto* form = new QFormLayout(frame);
    auto field = [&](const char* name, const QString& label, const QString& placeholder) {
        auto* edit = new QLineEdit(frame);
        edit->setObjectName(QLatin1String(name));
        edit->setPlaceholderText(placeholder);
        form->addRow(label, edit);
        return edit;
    };
    m_server = field("server_lineEdit", tr("Server URL:"), QStringLiteral("api.vantora.example.com"));
    m_org = field("org_lineEdit", tr("Organization:"), QStringLiteral("karvex"));
    m_emailEdit = field("email_lineEdit", tr("User Email:"), QStringLiteral("name@example.com"));
    m_passwordEdit = field("password_lineEdit", tr("User Password:"), QStringLiteral("password"));
    m_passwordEdit->setEchoMode(QLineEdit::Password);
    m_siteName = field("siteName_lineEdit", tr("Site Name:"), QStringLiteral("Main Warehouse"));
    m_siteAddress = field("siteAddress_lineEdit", tr("Site Address:"), QStringLiteral("100 Example Street"));
    m_area = field("area_lineEdit", tr("Area:"), QStringLiteral("3rd Floor"));
    connectLayout->addWidget(frame);

    m_status = new QLabel(m_connectPage);
    m_status->setObjectName(QStringLiteral("status_label"));
    connectLayout->addWidget(m_status);

    auto* grid = new QGridLayout;
    m_done = button(m_connectPage, "done_pushButton", tr("Done"));
    m_upload = button(m_connectPage, "upload_pushButton", tr("Upload Fd Map to VNt"));
    m_download = button(m_connectPage, "download_pushButton", tr("Download VNt Map to Fd"));
    m_compare = button(m_connectPage, "compare_pushButton", tr("Compare VNt Map to Fd Map"));
    m_ignoreEE = new QCheckBox(tr("Ignore EE differences for Comparison"), m_connectPage);
    m_ignoreEE->setObjectName(QStringLiteral("ignoreEEDifferences_checkBox"));
    m_ignoreEE->setChecked(true);
    m_ignoreGatewayName = new QCheckBox(tr("Ignore Gateway name differences for Comparison"), m_connectPage);
    m_ignoreGatewayName->setObjectName(QStringLiteral("ignoreGatewayNameDifferences_checkBox"));
    m_ignoreGatewayName->setChecked(true);
    grid->addWidget(m_ignoreEE, 0, 5);
    grid->addWidget(m_ignoreGatewayName, 1, 5);
    grid->addWidget(m_done, 2, 0);
    grid->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 2, 1);
    grid->addWidget(m_upload, 2, 2);
    grid->addWidget(m_download, 2, 3);
    grid->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 2, 4);
    grid->addWidget(m_compare, 2, 5);
    connectLayout->addLayout(grid);
    m_stack->addWidget(m_connectPage);

    // The compare page.
    m_comparePage = new QWidget(m_stack);
    m_comparePage->setObjectName(QStringLiteral("compare_page"));
    auto* compareLayout = new QVBoxLayout(m_comparePage);
    m_table = new QTableWidget(0, 4, m_comparePage);
    m_table->setObjectName(QStringLiteral("tableWidget"));
    m_table->setHorizontalHeaderLabels({QStringLiteral("☑"), tr("Item"), tr("Vantora Instance"), tr("Fieldwright Map")});
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    m_table->verticalHeader()->setVisible(false);
    m_table->horizontalHeader()->setStretchLastSection(true);
    compareLayout->addWidget(m_table);
    auto* row = new QHBoxLayout;
    m_check = new QToolButton(m_comparePage);
    m_check->setObjectName(QStringLiteral("check_toolButton"));
    m_check->setText(QStringLiteral("☑"));
    m_back = button(m_comparePage, "back_pushButton", tr("← Back"));
    m_applyVn = button(m_comparePage, "applyVn_pushButton", tr("Apply Selected Changes to Vantora Instance"));
    m_applyFd = button(m_comparePage, "applyFd_pushButton", tr("Apply Selected Changes to Fieldwright Map"));
    m_done2 = button(m_comparePage, "done2_pushButton", tr("Done"));
    row->addWidget(m_check);
    row->addWidget(m_back);
    row->addStretch();
    row->addWidget(m_applyVn);
    row->addWidget(m_applyFd);
    row->addStretch();
    row->addWidget(m_done2);
    compareLayout->addLayout(row);
    m_stack->addWidget(m_comparePage);

    // Pressed, not released, as every button of the form.
    onRunPress(m_compare, &VantoraDialog::on_compare_pushButton_pressed);
    onRunPress(m_download, &VantoraDialog::on_download_pushButton_pressed);
    connect(m_upload, &QPushButton::pressed, this, &VantoraDialog::on_upload_pushButton_pressed);
    connect(m_back, &QPushButton::pressed, this, &VantoraDialog::on_back_pushButton_pressed);
    connect(m_done2, &QPushButton::pressed, this, &QDialog::reject);
    connect(m_check, &QToolButton::pressed, this, &VantoraDialog::on_check_toolButton_pressed);
    connect(m_applyFd, &QPushButton::pressed, this, &VantoraDialog::on_applyFd_pushButton_pressed);
    onRunPress(m_applyVn, &VantoraDialog::on_applyVn_pushButton_pressed);
}

void VantoraDialog::restoreFields()
{
    QSettings settings;
    for (const FieldSetting& s : kFieldSettings)
        if (auto* edit = findChild<QLineEdit*>(QLatin1String(s.field)))
            edit->setText(settings.value(QLatin1String(s.key)).toString());
    // A password an earlier installation left in the settings moves into the store.
    if (settings.contains(kPasswordKey)) {
        const QString old = settings.value(kPasswordKey).toString();
        if (old.isEmpty() || CredentialStore::instance().write(kPasswordKey, old))
            settings.remove(kPasswordKey);
    }
    m_passwordEdit->setText(CredentialStore::instance().read(kPasswordKey).value_or(QString()));
}

void VantoraDialog::saveFields()
{
    QSettings settings;
    for (const FieldSetting& s : kFieldSettings)
        if (auto* edit = findChild<QLineEdit*>(QLatin1String(s.field)); edit && !edit->text().isEmpty())
            settings.setValue(QLatin1String(s.key), edit->text());
    if (!m_passwordEdit->text().isEmpty())
        CredentialStore::instance().write(kPasswordKey, m_passwordEdit->text());
}

QString VantoraDialog::actionToString(int action)
{
    static const char* const kTexts[] = {
        QT_TRANSLATE_NOOP("VantoraDialog", "Nothing"),
        QT_TRANSLATE_NOOP("VantoraDialog", "Authorizing"),
        QT_TRANSLATE_NOOP("VantoraDialog", "Getting Sites"),
        QT_TRANSLATE_NOOP("VantoraDialog", "Getting Areas"),
        QT_TRANSLATE_NOOP("VantoraDialog", "Getting Networks"),
        QT_TRANSLATE_NOOP("VantoraDialog", "Getting Nodes"),
        QT_TRANSLATE_NOOP("VantoraDialog", "Getting Gateways"),
        QT_TRANSLATE_NOOP("VantoraDialog", "Getting Groups"),
        QT_TRANSLATE_NOOP("VantoraDialog", "Getting Image"),
        QT_TRANSLATE_NOOP("VantoraDialog", "Clear"),
        QT_TRANSLATE_NOOP("VantoraDialog", "Comparing to Fieldwright"),
        QT_TRANSLATE_NOOP("VantoraDialog", "Loading Vantora Map into Fieldwright"),
        QT_TRANSLATE_NOOP("VantoraDialog", "Done"),
        "",
        QT_TRANSLATE_NOOP("VantoraDialog", "Getting Node"),
        QT_TRANSLATE_NOOP("VantoraDialog", "Getting Sensor"),
        QT_TRANSLATE_NOOP("VantoraDialog", "Getting Gateway"),
        QT_TRANSLATE_NOOP("VantoraDialog", "Patching Node"),
        QT_TRANSLATE_NOOP("VantoraDialog", "Patching Sensor"),
        QT_TRANSLATE_NOOP("VantoraDialog", "Patching Gateway"),
        QT_TRANSLATE_NOOP("VantoraDialog", "Exit"),
        QT_TRANSLATE_NOOP("VantoraDialog", "Creating Node"),
        QT_TRANSLATE_NOOP("VantoraDialog", "Creating Sensor"),
        QT_TRANSLATE_NOOP("VantoraDialog", "Creating Gateway"),
    };
    if (action < 0 || action > ActionCreateGateway)
        return tr("Bug: no action found");
    return *kTexts[action] ? tr(kTexts[action]) : QString();
}

QString VantoraDialog::convertLongLongToBase58(quint64 value)
{
    static constexpr char kAlphabet[] = "123456789abcdefghijkmnopqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ";
    QString out;
    for (; value > 0; value /= 58)
        out.prepend(QLatin1Char(kAlphabet[value % 58]));
    return out;
}

void VantoraDialog::setStatus(const QString& text, bool error)
{
    setColor(m_status, error ? Qt::red : Qt::black);
    m_status->setText(text);
    KXDebug(700, Q_FUNC_INFO) << text;
    if (error && m_applyRunning)
        m_applyError = text;
}

// The queue --------------------------------------------------------------------

bool VantoraDialog::verifyQueueIsOkay()
{
    if (m_actionQueue.isEmpty())
        return true;
    // The queue goes on while the box is up. Yes holds for the actions it was asked
    // about, pending still or taken in their turn. When they ended meanwhile, by an error
    // too, nothing is left to go before the run confirmed: it starts on its own.
    for (;;) {
        const QList<QueuedAction> asked = m_actionQueue;
        const quint64 taken = m_actionsTaken;
        if (Prompts::warning(this, tr("Actions Pending"),
                             tr("There are still actions pending. Are you sure you want to continue?"),
                             QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
            == QMessageBox::No)
            return false;
        const quint64 since = m_actionsTaken - taken;
        if (since <= quint64(asked.size()) && m_actionQueue == asked.mid(qsizetype(since)))
            return true;
        if (m_actionQueue.isEmpty()) {
            KXDebug(700, Q_FUNC_INFO) << "The pending actions ended while the question was up; the new ones start now";
            return true;
        }
    }
}

void VantoraDialog::startRun(const QList<int>& kinds)
{
    for (int kind : kinds)
        queueAction(kind, QString());
}

void VantoraDialog::queueAction(int kind, const QString& parameter)
{
    m_actionQueue.append({kind, parameter});
    ++m_actionsQueued;
}

void VantoraDialog::onRunPress(QPushButton* button, void (VantoraDialog::*press)())
{
    connect(button, &QPushButton::pressed, this, [this, button, press] {
        if (m_runButtons.contains(button)) {
            KXDebug(500, Q_FUNC_INFO) << "Its run is still going; ignored:" << button->objectName();
            return;
        }
        // Counted, not measured: the queue may have run out under a question the press asked.
        const quint64 queued = m_actionsQueued;
        (this->*press)();
        if (m_actionsQueued != queued) {
            m_runButtons << button;
            button->setEnabled(false);
        }
    });
}

void VantoraDialog::releaseRunButtons()
{
    if (m_runButtons.isEmpty() || !m_actionQueue.isEmpty() || m_waitingForResponse || m_handlingReply > 0)
        return;
    for (QPushButton* button : std::as_const(m_runButtons))
        button->setEnabled(true);
    m_runButtons.clear();
    if (m_applyRunning)
        tellApplyEnded();
}

void VantoraDialog::on_compare_pushButton_pressed()
{
    if (!verifyQueueIsOkay())
        return;
    m_vantoraModel->purge();
    // These point into the records the purge just released.
    m_ruleTable.clear();
    m_zoneTable.clear();
    m_groupTable.clear();
    startRun({ActionAuthorize, ActionGetSites, ActionGetAreas, ActionGetNetworks, ActionGetGroups, ActionGetNodes,
              ActionGetGateways, ActionGetImage, ActionCompare, ActionClear, ActionShowComparison});
}

void VantoraDialog::on_download_pushButton_pressed()
{
    if (!verifyQueueIsOkay())
        return;
    m_vantoraModel->purge();
    m_ruleTable.clear();
    m_zoneTable.clear();
    m_groupTable.clear();
    startRun({ActionAuthorize, ActionGetSites, ActionGetAreas, ActionGetNetworks, ActionGetGroups, ActionGetNodes,
              ActionGetGateways, ActionGetImage, ActionLoadIntoFieldwright, ActionExit});
}

void VantoraDialog::on_upload_pushButton_pressed()
{
    verifyQueueIsOkay();
}

void VantoraDialog::on_done_pushButton_pressed()
{
    reject();
}

void VantoraDialog::on_back_pushButton_pressed()
{
    m_stack->setCurrentWidget(m_connectPage);
}

void VantoraDialog::slotProcessActionQueue()
{
    releaseRunButtons();
    if (m_waitingForResponse) {
        KXDebug(1000, Q_FUNC_INFO) << "m_waitingForResponse";
        return;
    }
    // The next action only once the last one's handler is through, whatever box it shows.
    if (m_handlingReply > 0)
        return;
    if (m_actionQueue.isEmpty())
        return;
    const int kind = m_actionQueue.first().first;
    if (kind > ActionCreateGateway || kind < 0) {
        setStatus(tr("Unhandled case in slotProcessActionQueue"), true);
        return;
    }
    const QueuedAction next = m_actionQueue.takeFirst();
    ++m_actionsTaken;
    m_currentAction = next.first;
    m_currentParameter = next.second;
    const QString text = actionToString(m_currentAction);
    setStatus(text, false);
    KXDebug(900, Q_FUNC_INFO) << "Handling" << text;

    static const char* const kTypes[] = {"", "", "sites", "areas", "networks", "nodes", "gateways", "groups"};
    switch (m_currentAction) {
    case ActionAuthorize:
        authorize();
        break;
    case ActionGetSites:
        // Each run finds its site afresh: another site's id must not carry over.
        m_siteId.clear();
        getResourceByType(QLatin1String(kTypes[m_currentAction]), QString(), QString(), QString());
        break;
    case ActionGetAreas:
    case ActionGetGroups:
        getResourceByType(QLatin1String(kTypes[m_currentAction]), QString(), m_siteId, QString());
        break;
    case ActionGetNetworks:
    case ActionGetNodes:
    case ActionGetGateways:
        getResourceByType(QLatin1String(kTypes[m_currentAction]), QString(), m_siteId, m_areaId);
        break;
    case ActionGetImage:
        if (m_imageId.isEmpty())
            KXDebug(701, Q_FUNC_INFO) << "No image to get";
        else
            getResourceByType(QStringLiteral("images"), m_imageId, QString(), QString());
        break;
    case ActionClear:
        setStatus(QString(), false);
        break;
    case ActionCompare:
        compareToFieldwright();
        break;
    case ActionLoadIntoFieldwright:
        // A closed dialog's worker may still use the open map's records.
        KXWorker::finishHandedOff(
            [this](int) { setStatus(tr("Finishing the device work of closed dialogs..."), false); });
        m_model->loadModelFromModel(m_vantoraModel.get());
        break;
    case ActionDone:
        setStatus(tr("Done"), false);
        break;
    case ActionShowComparison:
        m_stack->setCurrentWidget(m_comparePage);
        break;
    case ActionGetNode:
    case ActionGetSensor:
    case ActionGetGateway:
        getResourceByTypeAndSN(m_currentAction == ActionGetGateway ? QStringLiteral("gateways") : QStringLiteral("nodes"),
                               currentSerial());
        break;
    case ActionPatchNode:
        applyNodePatch();
        break;
    case ActionPatchSensor:
        applySensorPatch();
        break;
    case ActionPatchGateway:
        applyGatewayPatch();
        break;
    case ActionExit:
        reject();
        break;
    case ActionCreateNode:
        vnCreateNode(currentSerial());
        break;
    case ActionCreateSensorNode:
        vnCreateSensorNode(currentSerial());
        break;
    case ActionCreateGateway:
        vnCreateGateway(currentSerial());
        break;
    default:
        break;
    }
    releaseRunButtons();
}

void VantoraDialog::compareToFieldwright()
{
    populateTable();
    m_table->resizeColumnsToContents();
}

quint64 VantoraDialog::currentSerial() const
{
    bool ok = false;
    const quint64 sn = m_currentParameter.toULongLong(&ok);
    return ok ? sn : 0;
}

// Requests ---------------------------------------------------------------------

void VantoraDialog::authorize()
{
    m_serverName = m_server->text();
    m_organization = m_org->text();
    m_email = m_emailEdit->text();
    m_password = m_passwordEdit->text();
    const QString https = QStringLiteral("https://");
    if (m_serverName.startsWith(https)) {
        m_serverName.remove(0, https.size());
        m_server->setText(m_serverName);
    }
    QNetworkRequest request(QUrl(https + m_serverName + QStringLiteral("/api/v1/auth/user")));
    request.setRawHeader("Content-Type", "application/json");
    const QJsonObject login{{QStringLiteral("organization"), m_organization},
                            {QStringLiteral("email"), m_email},
                            {QStringLiteral("password"), m_password}};
    // UTF-8, so that every character of a credential arrives as typed.
    const QByteArray body = QJsonDocument(login).toJson(QJsonDocument::Compact);
    sendQueued(m_network->post(request, body), &VantoraDialog::slotAuthorizeReplyFinished, kShortReplyBytes);
}

QNetworkRequest VantoraDialog::apiRequest(const QUrl& url) const
{
    QNetworkRequest request(url);
    request.setRawHeader("Content-Type", "application/vnd.api+json");
    request.setRawHeader("Accept", "application/vnd.api+json");
    request.setRawHeader("Authorization", m_authorization.toLatin1());
    return request;
}

bool VantoraDialog::checkRecordId(const QString& id)
{
    const auto parsed = api::ResourceIDFromString(id.toStdString());
    if (parsed && parsed->Valid)
        return true;
    KXDebug(1, Q_FUNC_INFO) << "Error: Bad record id:" << shownReply(id);
    m_actionQueue.clear();
    setStatus(tr("Error: Bad record id: %1").arg(shownReply(id)), true);
    return false;
}

void VantoraDialog::getResourceByType(const QString& type, const QString& id, const QString& siteId,
                                      const QString& areaId)
{
    KXDebug(800, Q_FUNC_INFO) << type << id << siteId << areaId;
    for (const QString* text : {&id, &siteId, &areaId})
        if (!text->isEmpty() && !checkRecordId(*text))
            return;
    QUrl url(QStringLiteral("https://") + m_serverName + QStringLiteral("/api/v1/") + type
             + (id.isEmpty() ? QString() : QStringLiteral("/") + id));
    if (!siteId.isEmpty()) {
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("site_id"), siteId);
        if (!areaId.isEmpty())
            query.addQueryItem(QStringLiteral("area_id"), areaId);
        url.setQuery(query);
    }
    KXDebug(700, Q_FUNC_INFO) << "Get:" << url.toString();
    sendQueued(m_network->get(apiRequest(url)), &VantoraDialog::slotGetResourceByTypeReplyFinished);
}

void VantoraDialog::getResourceByTypeAndSN(const QString& type, quint64 sn)
{
    KXDebug(800, Q_FUNC_INFO) << type << sn;
    QUrl url(QStringLiteral("https://") + m_serverName + QStringLiteral("/api/v1/") + type);
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("sn"), QString::number(sn));
    url.setQuery(query);
    KXDebug(700, Q_FUNC_INFO) << "Get:" << url.toString();
    sendQueued(m_network->get(apiRequest(url)), &VantoraDialog::slotGetResourceByTypeAndSNReplyFinished);
}

void VantoraDialog::sendQueued(QNetworkReply* reply, void (VantoraDialog::*handler)(QNetworkReply*, int), qint64 bound)
{
    ReplyBody::bounded(reply, bound > 0 ? bound : qint64(RVModel::kMaxMapBytes));
    // The reply is read by the decoder of the action that sent it, whatever runs by then.
    const int action = m_currentAction;
    connect(reply, &QNetworkReply::finished, this, [this, reply, handler, action] {
        ++m_handlingReply;
        (this->*handler)(reply, action);
        --m_handlingReply;
        reply->deleteLater();
        releaseRunButtons();
    });
    connect(reply, &QNetworkReply::sslErrors, this, &VantoraDialog::slotSslErrors);
    m_pendingReply = reply;
    m_requestTimer->start(kRequestTimeoutMs);
    m_waitingForResponse = true;
}

void VantoraDialog::endWait(QNetworkReply* reply)
{
    // Only the queued request in flight holds the queue.
    if (reply != m_pendingReply)
        return;
    m_pendingReply = nullptr;
    m_waitingForResponse = false;
    m_requestTimer->stop();
}

void VantoraDialog::slotRequestTimedOut()
{
    m_waitingForResponse = false;
    m_requestTimer->stop();
    m_actionQueue.clear();
    // A late reply must neither be decoded nor release the wait of a later request.
    if (QNetworkReply* reply = std::exchange(m_pendingReply, nullptr)) {
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
    setStatus(tr("Error: Request timed out."), true);
    releaseRunButtons();
}

void VantoraDialog::slotSslErrors(const QList<QSslError>& errors)
{
    if (sender() == m_pendingReply) {
        m_waitingForResponse = false;
        m_requestTimer->stop();
        m_pendingReply = nullptr;
    }
    m_actionQueue.clear();
    for (const QSslError& e : errors)
        KXDebug(500, Q_FUNC_INFO) << int(e.error()) << e.errorString();
    releaseRunButtons();
}

void VantoraDialog::slotAuthorizeReplyFinished(QNetworkReply* reply, int)
{
    endWait(reply);
    const QNetworkReply::NetworkError error = reply->error();
    if (const ReplyBody* refused = ReplyBody::of(reply); refused && !refused->refused.isEmpty()) {
        KXDebug(1, Q_FUNC_INFO) << "Login reply refused:" << refused->refused
                                << shownReply(refused->bytes, refused->size(), shownSecrets());
        authorizeFailed();
        setStatus(tr("Error: Connection failed: %1").arg(refused->refused), true);
        return;
    }
    const QByteArray body = ReplyBody::take(reply);
    const int status = httpStatusOf(reply);
    if (error != QNetworkReply::NoError) {
        if (status == 401)
            setStatus(tr("Error: Login failed"), true);
        else
            setStatus(tr("Error: Unable to connect. Network reply error, status code: %1, %2.").arg(int(error)).arg(status),
                      true);
        authorizeFailed();
        return;
    }
    setStatus(tr("Connected"), false);
    if (!processAuthorizeReply(body))
        m_actionQueue.clear();
}

bool VantoraDialog::processAuthorizeReply(const QByteArray& body)
{
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    if (!doc.isObject()) {
        KXDebug(1, Q_FUNC_INFO) << "BUG: doc is not object:" << shownReply(body, body.size(), shownSecrets());
        m_actionQueue.clear();
        setStatus(tr("Error: Connection failed: doc is not object"), true);
        return false;
    }
    const QString token = doc.object().value(QStringLiteral("access_token")).toString();
    if (token.isEmpty()) {
        KXDebug(1, Q_FUNC_INFO) << "BUG: accessToken is empty";
        m_actionQueue.clear();
        setStatus(tr("Error: Connection failed: accessToken is empty"), true);
        return false;
    }
    m_authorization = QStringLiteral("Bearer ") + token;
    return true;
}

QStringList VantoraDialog::shownSecrets() const
{
    return {m_password, m_authorization.mid(int(qstrlen("Bearer ")))};
}

void VantoraDialog::authorizeFailed()
{
    m_actionQueue.clear();
    setStatus(tr("Error: Connection failed"), true);
}

bool VantoraDialog::readReply(QNetworkReply* reply, QJsonObject& object)
{
    const QNetworkReply::NetworkError error = reply->error();
    if (const ReplyBody* refused = ReplyBody::of(reply); refused && !refused->refused.isEmpty()) {
        KXDebug(1, Q_FUNC_INFO) << "Reply refused:" << refused->refused
                                << shownReply(refused->bytes, refused->size(), shownSecrets());
        setStatus(tr("Error: Command failed: %1").arg(refused->refused), true);
        m_actionQueue.clear();
        return false;
    }
    const QByteArray body = ReplyBody::take(reply);
    const int status = httpStatusOf(reply);
    if (error != QNetworkReply::NoError) {
        setStatus(tr("Error: Command failed; Network reply error, status code: %1, %2.").arg(int(error)).arg(status),
                  true);
        m_actionQueue.clear();
        return false;
    }
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    if (!doc.isObject()) {
        KXDebug(1, Q_FUNC_INFO) << "BUG: doc is not object:" << shownReply(body, body.size(), shownSecrets());
        m_actionQueue.clear();
        setStatus(tr("Error: QJsonDocument::fromJson: doc is not object"), true);
        return false;
    }
    object = doc.object();
    return true;
}

void VantoraDialog::slotGetResourceByTypeReplyFinished(QNetworkReply* reply, int action)
{
    KXDebug(800, Q_FUNC_INFO);
    endWait(reply);
    QJsonObject object;
    if (!readReply(reply, object))
        return;
    // Only whole lists are decoded: a list cut into pages would download part of the site.
    const QJsonValue next = object.value(QStringLiteral("links")).toObject().value(QStringLiteral("next"));
    if (action >= ActionGetSites && action <= ActionGetGroups && !next.isUndefined() && !next.isNull()) {
        KXDebug(1, Q_FUNC_INFO) << "list continues at" << shownReply(next.toString());
        m_actionQueue.clear();
        setStatus(tr("Error: The platform sent only the first page of the list: %1").arg(actionToString(action)), true);
        return;
    }
    switch (action) {
    case ActionGetSites: handleGetSitesReply(object); break;
    case ActionGetAreas: handleGetAreasReply(object); break;
    case ActionGetNetworks: handleGetNetworksReply(object); break;
    case ActionGetNodes: handleGetNodesReply(object); break;
    case ActionGetGateways: handleGetGatewaysReply(object); break;
    case ActionGetGroups: handleGetGroupsReply(object); break;
    case ActionGetImage: handleGetImageReply(object); break;
    default: break;
    }
}

void VantoraDialog::slotGetResourceByTypeAndSNReplyFinished(QNetworkReply* reply, int action)
{
    KXDebug(1, Q_FUNC_INFO);
    endWait(reply);
    QJsonObject object;
    if (!readReply(reply, object))
        return;
    if (action == ActionGetNode || action == ActionGetSensor || action == ActionGetGateway)
        handleGetResourceByTypeAndSNReply(object);
}
