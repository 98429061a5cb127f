#include "ruveladialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFrame>
#include <QHBoxLayout>
#include <QHttpMultiPart>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QSettings>
#include <QSignalBlocker>
#include <QTextLayout>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>

#include "credentialstore.h"
#include "dialogpatterns.h"
#include "kxclock.h"
#include "kxdebug.h"
#include "kxworker.h"
#include "prompts.h"
#include "replybody.h"
#include "rvmodel.h"
#include "siteconfigconflictdialog.h"
#include "usernameandpassworddialog.h"

namespace {

const QString kAddressKey = QStringLiteral("rv_ip_address");
const QString kUserKey = QStringLiteral("rv_u");
const QString kUserHostKey = QStringLiteral("rv_u_host");
const QString kPasswordKey = QStringLiteral("rv_p");
const QString kPauseKey = QStringLiteral("rv_pause_timeout");
const QString kInstallerUserKey = QStringLiteral("rv_installer_u");
const QString kInstallerPasswordKey = QStringLiteral("rv_installer_p");
const QString kHttpHostsKey = QStringLiteral("rv_http_hosts");
const QByteArray kBoundary = "__FIELDWRIGHT__";
constexpr int kLoginTimeoutMs = 2000;
constexpr int kPollMs = 2000;
// A status reply has as long as a login reply.
constexpr int kRequestTimeoutMs = kLoginTimeoutMs;
// A pause or resume is answered once the server has stopped or started its
// lighting network, which takes it some seconds.
constexpr int kActionTimeoutMs = 20000;
// A map request: this, and the map's size at the rate below.
constexpr int kMapTimeoutMs = 15000;
const QString kMapRateKey = QStringLiteral("rv_map_bytes_per_second");
constexpr qint64 kDefaultMapRate = 32 * 1024;
// Set on a map reply refused on the way, with the cause.
const char* const kRefusedProperty = "mapRefused";
// Set on a reply that a button's action sent, until the reply is handled or dropped.
const char* const kActionProperty = "buttonAction";

RuvelaDialog::HostLookup s_lookup;
int s_httpsPort = 443;
int s_httpPort = 80;

struct PauseChoice
{
    const char* text;
    int minutes;
};
constexpr PauseChoice kPauseChoices[] = {
    {QT_TRANSLATE_NOOP("RuvelaDialog", "for 10 minutes"), 10}, {QT_TRANSLATE_NOOP("RuvelaDialog", "for 30 minutes"), 30},
    {QT_TRANSLATE_NOOP("RuvelaDialog", "for 1 hour"), 60},     {QT_TRANSLATE_NOOP("RuvelaDialog", "for 2 hours"), 120},
    {QT_TRANSLATE_NOOP("RuvelaDialog", "for 4 hours"), 240},   {QT_TRANSLATE_NOOP("RuvelaDialog", "for 8 hours"), 480},
    {QT_TRANSLATE_NOOP("RuvelaDialog", "for 12 hours"), 720},  {QT_TRANSLATE_NOOP("RuvelaDialog", "for 24 hours"), 1440},
    {QT_TRANSLATE_NOOP("RuvelaDialog", "for 48 hours"), 2880},
};

int httpStatusOf(QNetworkReply* reply)
{
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

// The status line: a cause of a few words wraps onto a second row, so that it
// is read whole; a longer text is elided at the end of that row and whole in
// the tooltip. It never widens the window. A server's text is shown as plain
// text, also in the tooltip.
class StatusLine : public QLabel
{
public:
    static constexpr int kRows = 2;

    explicit StatusLine(QWidget* parent) : QLabel(parent)
    {
        setTextFormat(Qt::PlainText);
        QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Minimum);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    void setLine(const QString& text)
    {
        setText(text);
        updateGeometry();
        updateTip();
    }
    QSize sizeHint() const override { return {fontMetrics().horizontalAdvance(oneLine()), height(1)}; }
    QSize minimumSizeHint() const override { return {0, height(1)}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        const QMargins m = contentsMargins();
        return height(qMin(kRows, rows(width - m.left() - m.right() - 2 * margin()).size()));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole()));
        const QRect room = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
        const QStringList lines = rows(room.width());
        const int shown = qMin<int>(kRows, qMax(1, room.height() / fontMetrics().lineSpacing()));
        const int top = room.top() + (room.height() - qMin<int>(shown, lines.size()) * fontMetrics().lineSpacing()) / 2;
        for (int i = 0; i < shown && i < lines.size(); ++i) {
            // The last row shown takes the rest, elided.
            const QString row = i + 1 == shown ? lines.mid(i).join(QString()) : lines[i];
            const QRect at(room.left(), top + i * fontMetrics().lineSpacing(), room.width(), fontMetrics().height());
            painter.drawText(at, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                             fontMetrics().elidedText(row.trimmed(), Qt::ElideRight, room.width()));
        }
    }
    void resizeEvent(QResizeEvent* event) override
    {
        QLabel::resizeEvent(event);
        updateTip();
    }

private:
    QString oneLine() const
    {
        QString line = text();
        line.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
        return line;
    }
    int height(int rows) const
    {
        const QMargins m = contentsMargins();
        return fontMetrics().height() + (qMax(1, rows) - 1) * fontMetrics().lineSpacing() + m.top() + m.bottom()
               + 2 * margin();
    }
    // The text broken into rows of width at most, at words where it can.
    QStringList rows(int width) const
    {
        const QString line = oneLine();
        QStringList out;
        if (width <= 0 || line.isEmpty())
            return {line};
        QTextLayout layout(line, font());
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        // Rows past the last shown are only counted together.
        for (QTextLine row = layout.createLine(); row.isValid(); row = layout.createLine()) {
            row.setLineWidth(width);
            if (out.size() == kRows) {
                out.last() += line.mid(row.textStart());
                out << QString();
                break;
            }
            out << line.mid(row.textStart(), row.textLength());
        }
        layout.endLayout();
        return out;
    }
    void updateTip()
    {
        // Whole, as a paragraph so that a long text wraps, when the line
        // does not show it on one row.
        const int width = contentsRect().width() - 2 * margin();
        const bool oneRow = fontMetrics().horizontalAdvance(oneLine()) <= width;
        setToolTip(oneRow ? QString() : QStringLiteral("<p>%1</p>").arg(text().toHtmlEscaped()));
    }
};

// Connects signal to the parent's slot of the same shape, when it has one.
void connectByName(QObject* sender, const char* signal, QObject* receiver, const char* slot)
{
    if (!receiver)
        return;
    const QByteArray normalized = QMetaObject::normalizedSignature(slot + 1);
    if (receiver->metaObject()->indexOfSlot(normalized.constData()) < 0)
        return;
    QObject::connect(sender, signal, receiver, slot);
}

}  // namespace

void RuvelaDialog::setHostLookup(HostLookup lookup)
{
    s_lookup = std::move(lookup);
}

void RuvelaDialog::setPorts(int httpsPort, int httpPort)
{
    s_httpsPort = httpsPort;
    s_httpPort = httpPort;
}

RuvelaDialog::RuvelaDialog(RVModel* model, const QString& mapPath, QWidget* parent)
    : QDialog(parent), m_model(model), m_mapPath(mapPath), m_network(new QNetworkAccessManager(this))
{
    buildForm();
    QSettings settings;
    {
        const QSignalBlocker quiet(m_address);
        m_address->setText(settings.value(kAddressKey, QStringLiteral("192.168.1.1")).toString());
    }
    const int stored = settings.value(kPauseKey, 30).toInt();
    int index = m_timeout->findData(stored);
    // A stored length that is no choice falls back to the default, never to a pause of 0.
    if (index < 0)
        index = m_timeout->findData(30);
    m_timeout->setCurrentIndex(index);

    // A password an earlier installation left in the settings moves into the store.
    if (settings.contains(kPasswordKey)) {
        const QString old = settings.value(kPasswordKey).toString();
        if (old.isEmpty() || CredentialStore::instance().write(kPasswordKey, old))
            settings.remove(kPasswordKey);
    }
    const QString storedUser = settings.value(kUserKey).toString();
    const QString storedPassword = CredentialStore::instance().read(kPasswordKey).value_or(QString());
    // Stored credentials serve only the host they were entered for.
    if (settings.value(kUserHostKey).toString() == m_address->text()) {
        m_user = storedUser;
        m_password = storedPassword;
    } else if (!storedUser.isEmpty()) {
        m_askCredentialsFirst = true;
    }

    showStatus(tr("Unknown"));
    m_logoutButton->setEnabled(false);

    connectByName(this, SIGNAL(sigRVResumeTime(QDateTime)), parent, SLOT(slotRVResumeTime(QDateTime)));
    connectByName(this, SIGNAL(sigRVPaused()), parent, SLOT(slotRVPaused()));
    connectByName(this, SIGNAL(sigRVResumed()), parent, SLOT(slotRVResumed()));
    connectByName(this, SIGNAL(sigRVMapDownloaded()), parent, SLOT(slotRVMapDownloaded()));
}

RuvelaDialog::~RuvelaDialog()
{
    // Replies still in flight end here, before the members their handlers use.
    for (QNetworkReply* reply : m_network->findChildren<QNetworkReply*>()) {
        reply->disconnect(this);
        reply->abort();
    }
    delete m_network;
    deleteTempUploadFile();
}

void RuvelaDialog::buildForm()
{
    setWindowTitle(tr("Connect to Ruvela"));
    resize(592, 223);
    auto* layout = new QVBoxLayout(this);
    auto button = [this](const char* name, const QString& text) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
        return b;
    };
    auto line = [this](const char* name) {
        auto* l = new QFrame(this);
        l->setObjectName(QLatin1String(name));
        l->setFrameShape(QFrame::HLine);
        l->setFrameShadow(QFrame::Sunken);
        return l;
    };

    auto* row1 = new QHBoxLayout;
    auto* label = new QLabel(tr("Ruvela IP Address:"), this);
    label->setObjectName(QStringLiteral("label"));
    m_address = new QLineEdit(this);
    m_address->setObjectName(QStringLiteral("ipAddress_lineEdit"));
    m_connectButton = button("connect_pushButton", tr("Connect"));
    m_logoutButton = button("logout_pushButton", tr("Log Out"));
    row1->addWidget(label);
    row1->addWidget(m_address);
    row1->addWidget(m_connectButton);
    row1->addWidget(m_logoutButton);
    layout->addLayout(row1);
    layout->addWidget(line("line_2"));

    auto* row2 = new QHBoxLayout;
    m_pauseButton = button("pauseRuvela_pushButton", tr("Pause Ruvela"));
    m_timeout = new QComboBox(this);
    m_timeout->setObjectName(QStringLiteral("timeout_comboBox"));
    m_timeout->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    for (const PauseChoice& c : kPauseChoices)
        m_timeout->addItem(tr(c.text), c.minutes);
    m_resumeButton = button("resumeRuvela_pushButton", tr("Resume Ruvela"));
    row2->addWidget(m_pauseButton);
    row2->addWidget(m_timeout, 1);
    row2->addWidget(m_resumeButton);
    layout->addLayout(row2);
    layout->addWidget(line("line"));

    auto* row3 = new QHBoxLayout;
    m_downloadButton = button("download_pushButton", tr("Download Map from Ruvela..."));
    m_uploadButton = button("upload_pushButton", tr("Upload Map to Ruvela..."));
    row3->addStretch();
    row3->addWidget(m_downloadButton);
    row3->addWidget(m_uploadButton);
    row3->addStretch();
    layout->addLayout(row3);

    auto* row4 = new QHBoxLayout;
    auto* statusCaption = new QLabel(tr("Lighting Network status:"), this);
    statusCaption->setObjectName(QStringLiteral("status_label_2"));
    m_status = new StatusLine(this);
    m_status->setObjectName(QStringLiteral("status_label"));
    QFont italic = m_status->font();
    italic.setItalic(true);
    m_status->setFont(italic);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    box->setObjectName(QStringLiteral("buttonBox"));
    row4->addWidget(statusCaption);
    row4->addWidget(m_status, 1);
    row4->addWidget(box);
    layout->addLayout(row4);

    // Pressed, not released, as the buttons of the form do.
    onPress(m_connectButton, &RuvelaDialog::on_connect_pushButton_pressed);
    connect(m_logoutButton, &QPushButton::pressed, this, &RuvelaDialog::on_logout_pushButton_pressed);
    onPress(m_pauseButton, &RuvelaDialog::on_pauseRuvela_pushButton_pressed);
    onPress(m_resumeButton, &RuvelaDialog::on_resumeRuvela_pushButton_pressed);
    onPress(m_downloadButton, &RuvelaDialog::on_download_pushButton_pressed);
    onPress(m_uploadButton, &RuvelaDialog::on_upload_pushButton_pressed);
    connect(m_address, &QLineEdit::textChanged, this, &RuvelaDialog::on_ipAddress_lineEdit_textChanged);
    connect(box, &QDialogButtonBox::accepted, this, &RuvelaDialog::on_buttonBox_accepted);
}

void RuvelaDialog::onPress(QPushButton* button, void (RuvelaDialog::*action)())
{
    connect(button, &QPushButton::pressed, this, [this, button, action] {
        // One press, one action: a second press while one runs is not another.
        if (m_actionParts > 0) {
            KXDebug(500, Q_FUNC_INFO) << "An action is running; ignored:" << button->objectName();
            return;
        }
        addPart();
        const auto end = qScopeGuard([this] { endPart(); });
        (this->*action)();
    });
}

void RuvelaDialog::later(int ms, std::function<void()> step)
{
    const bool part = m_actionParts > 0;
    if (part)
        addPart();
    QTimer::singleShot(ms, this, [this, part, step] {
        const auto end = qScopeGuard([this, part] {
            if (part)
                endPart();
        });
        step();
    });
}

void RuvelaDialog::endActionReply(QNetworkReply* reply)
{
    if (!reply || !reply->property(kActionProperty).toBool())
        return;
    reply->setProperty(kActionProperty, false);
    endPart();
}

void RuvelaDialog::showStatus(const QString& text, bool red)
{
    static_cast<StatusLine*>(m_status)->setLine(text);
    setColor(m_status, red ? Qt::red : Qt::black);
}

void RuvelaDialog::setConnectedButtons(bool on)
{
    m_downloadAllowed = on;
    m_logoutButton->setEnabled(on);
    showActionButtons();
}

void RuvelaDialog::showActionButtons()
{
    // Grey while an action runs: a press then would start nothing.
    const bool idle = m_actionParts == 0;
    m_connectButton->setEnabled(idle);
    m_pauseButton->setEnabled(idle && m_pauseAllowed);
    m_resumeButton->setEnabled(idle && m_resumeAllowed);
    m_downloadButton->setEnabled(idle && m_downloadAllowed);
    m_uploadButton->setEnabled(idle);
}

void RuvelaDialog::addPart()
{
    if (m_actionParts++ == 0)
        showActionButtons();
}

void RuvelaDialog::endPart()
{
    if (--m_actionParts == 0)
        showActionButtons();
}

QStringList RuvelaDialog::httpHosts() const
{
    return QSettings().value(kHttpHostsKey).toStringList();
}

bool RuvelaDialog::usesHttps(const QString& host) const
{
    return m_secure || (host != m_plainHttpHost && !httpHosts().contains(host));
}

QNetworkRequest RuvelaDialog::makeRequest(const QString& path, const char* accept, bool authorize,
                                          const QString& host, bool plain) const
{
    const QString typed = host.isEmpty() ? m_address->text() : host;
    const bool https = !plain && usesHttps(typed);
    QString target = typed;
    if (typed == m_lookedUpName && !m_serverHost.isEmpty())
        target = m_serverHost;
    QUrl url;
    url.setScheme(https ? QStringLiteral("https") : QStringLiteral("http"));
    url.setHost(target);
    url.setPort(https ? s_httpsPort : s_httpPort);
    const int q = path.indexOf(QLatin1Char('?'));
    url.setPath(q < 0 ? path : path.left(q));
    if (q >= 0)
        url.setQuery(path.mid(q + 1));
    QNetworkRequest request(url);
    // A 301 is the server's word on the scheme, read by the login reply; never followed on its own.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // The certificate must name what the user typed, also when it was looked up.
    if (https && target != typed)
        request.setPeerVerifyName(typed);
    if (accept) {
        request.setRawHeader("Content-Type", "application/x-www-form-urlencoded");
        request.setRawHeader("Accept", accept);
    }
    if (authorize)
        request.setRawHeader("Authorization", m_authToken.toLatin1());
    return request;
}

QNetworkReply* RuvelaDialog::send(QNetworkReply* reply, void (RuvelaDialog::*handler)(QNetworkReply*))
{
    connect(reply, &QNetworkReply::sslErrors, this,
            [this, reply](const QList<QSslError>& errors) { slotSslErrors(reply, errors); });
    // Sent by a button's action: part of it until handled, the handler too.
    if (m_actionParts > 0) {
        reply->setProperty(kActionProperty, true);
        addPart();
    }
    connect(reply, &QNetworkReply::finished, this, [this, reply, handler] {
        // Answered: its bound ends here, before a handler that may keep a box up.
        for (KXClockTimer* bound : reply->findChildren<KXClockTimer*>(Qt::FindDirectChildrenOnly))
            bound->stop();
        const bool part = reply->property(kActionProperty).toBool();
        reply->setProperty(kActionProperty, false);
        const auto end = qScopeGuard([this, part] {
            if (part)
                endPart();
        });
        (this->*handler)(reply);
        reply->deleteLater();
    });
    return reply;
}

qint64 RuvelaDialog::mapTimeoutMs(qint64 bytes)
{
    const qint64 rate = qMax<qint64>(1, QSettings().value(kMapRateKey, kDefaultMapRate).toLongLong());
    return kMapTimeoutMs + qMax<qint64>(0, bytes) * 1000 / rate;
}

void RuvelaDialog::bound(QNetworkReply* reply, qint64 ms, void (RuvelaDialog::*timedOut)(), bool mapSized)
{
    KXClock* clock = KXClock::current();
    KXClockTimer* timer = clock->createTimer(reply);
    timer->setSingleShot(true);
    connect(timer, &KXClockTimer::timeout, this, [this, reply, timedOut] {
        // Unanswered: dropped, so a late reply reaches no handler.
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
        const bool part = reply->property(kActionProperty).toBool();
        reply->setProperty(kActionProperty, false);
        const auto end = qScopeGuard([this, part] {
            if (part)
                endPart();
        });
        // A request of a login gone (Log Out, another login) ends with no word.
        const QNetworkRequest request = reply->request();
        if (request.hasRawHeader("Authorization") && request.rawHeader("Authorization") != m_authToken.toLatin1()) {
            KXDebug(500, Q_FUNC_INFO) << "A request of an earlier login dropped unanswered:" << request.url().path();
            return;
        }
        (this->*timedOut)();
    });
    const auto startIn = [timer](qint64 left) { timer->start(int(std::clamp<qint64>(left, 0, INT_MAX))); };
    startIn(ms);
    if (!mapSized)
        return;
    // A map gets the time that the bytes received need, never what the server declares.
    const qint64 sent = clock->steadyMs();
    const auto follow = [clock, sent, startIn, ms](qint64 done, qint64) {
        const qint64 needed = mapTimeoutMs(done);
        if (needed > ms)
            startIn(needed - (clock->steadyMs() - sent));
    };
    connect(reply, &QNetworkReply::downloadProgress, timer, follow);
}

void RuvelaDialog::boundMapSize(QNetworkReply* reply)
{
    auto* body = new ReplyBody(reply, RVModel::kMaxMapBytes);
    // Refused once: the body goes, the reply is ended from the event loop,
    // after the signal that found it too large, and its handler says why.
    const auto refuse = [reply, body] {
        if (reply->property(kRefusedProperty).isValid())
            return;
        reply->setProperty(kRefusedProperty, RVModel::tooLargeError());
        body->bytes = QByteArray();
        QMetaObject::invokeMethod(reply, [reply] { reply->abort(); }, Qt::QueuedConnection);
    };
    connect(reply, &QNetworkReply::metaDataChanged, this, [reply, body, refuse] {
        bool ok = false;
        const qint64 declared = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&ok);
        if (ok && declared > RVModel::kMaxMapBytes)
            refuse();
        else if (ok && declared > 0 && body->bytes.isEmpty())
            body->bytes.reserve(declared);
    });
    connect(reply, &QNetworkReply::readyRead, this, [reply, body, refuse] {
        if (reply->property(kRefusedProperty).isValid())
            return;
        if (body->bytes.size() + reply->bytesAvailable() > RVModel::kMaxMapBytes)
            refuse();
        else
            body->readFrom(reply);
    });
}

void RuvelaDialog::keepShownPart(QNetworkReply* reply)
{
    auto* body = new ReplyBody(reply, kShownReplyRoom);
    connect(reply, &QNetworkReply::readyRead, this, [reply, body] { body->readFrom(reply); });
}

QString RuvelaDialog::refusedCause(QNetworkReply* reply)
{
    return reply->property(kRefusedProperty).toString();
}

void RuvelaDialog::showMapRefused(const QString& cause)
{
    KXDebug(100, Q_FUNC_INFO) << "doc.setContent failed:" << cause;
    showStatus(tr("Error downloading map: %1").arg(cause));
}

void RuvelaDialog::slotRequestTimedOut()
{
    m_connected = false;
    KXDebug(1, Q_FUNC_INFO) << "No reply from the server";
    showStatus(tr("Request timed out."), true);
    setConnectedButtons(false);
    // A pause or resume out re-arms the polls with its answer.
    if (!m_actionReply)
        setTimer(kPollMs);
}

void RuvelaDialog::slotActionTimedOut()
{
    // Unanswered: whether the server paused or resumed, the next status says;
    // the connection stands or falls with the status polls.
    m_actionReply = nullptr;
    KXDebug(1, Q_FUNC_INFO) << "No reply to the pause or resume";
    showStatus(tr("Request timed out."), true);
    setTimer(kPollMs);
}

void RuvelaDialog::slotDownloadTimedOut()
{
    KXDebug(1, Q_FUNC_INFO) << "No map from the server";
    showStatus(tr("Download timed out."), true);
    m_connected = false;
    setTimer(kPollMs);
}

void RuvelaDialog::slotUploadTimedOut()
{
    KXDebug(1, Q_FUNC_INFO) << "No reply to the map upload";
    showStatus(tr("Upload timed out."), true);
    m_connected = false;
    setTimer(kPollMs);
    m_multiPart = nullptr;
    deleteTempUploadFile();
}

void RuvelaDialog::slotSslErrors(QNetworkReply* reply, const QList<QSslError>& errors)
{
    if (reply->property("login").toBool())
        m_loginHadSslErrors = true;
    for (const QSslError& e : errors)
        KXDebug(500, Q_FUNC_INFO) << int(e.error()) << e.errorString();
}

// Connect --------------------------------------------------------------------

void RuvelaDialog::on_connect_pushButton_pressed()
{
    showStatus(tr("Connecting..."));
    m_404Warned = false;
    m_serverHost = m_address->text();
    m_lookedUpName.clear();
    static const QRegularExpression ip(QStringLiteral(
        "^([1-9]|[1-9][0-9]|1[0-9][0-9]|2[0-4][0-9]|25[0-5])(\\.([0-9]|[1-9][0-9]|1[0-9][0-9]|2[0-4][0-9]|25[0-5])){3}$"));
    if (ip.match(m_serverHost).hasMatch()) {
        connectToRV();
        return;
    }
    const QString name = m_serverHost;
    if (s_lookup) {
        const QHostInfo info = s_lookup(name);
        later(0, [this, info] { slotEvalHostResults(info); });
    } else {
        // The look-up is a part of the action that asked for it.
        const bool part = m_actionParts > 0;
        if (part)
            addPart();
        QHostInfo::lookupHost(name, this, [this, part](const QHostInfo& info) {
            const auto end = qScopeGuard([this, part] {
                if (part)
                    endPart();
            });
            slotEvalHostResults(info);
        });
    }
}

void RuvelaDialog::slotEvalHostResults(const QHostInfo& info)
{
    if (info.error() != QHostInfo::NoError) {
        KXDebug(100, Q_FUNC_INFO) << "QHostInfo lookup failed:" << info.errorString();
        Prompts::warning(this, tr("Invalid Address"),
                         tr("Please enter a valid IP address or hostname (\"%1\").").arg(info.errorString()));
        return;
    }
    const QList<QHostAddress> addresses = info.addresses();
    if (!addresses.isEmpty()) {
        m_lookedUpName = info.hostName().isEmpty() ? m_serverHost : info.hostName();
        m_serverHost = addresses.first().toString();
        KXDebug(100, Q_FUNC_INFO) << m_lookedUpName << "resolved to" << m_serverHost;
        if (addresses.size() > 1)
            KXDebug(1, Q_FUNC_INFO) << QStringLiteral("Bug: QHostInfo resolution for %1 resulted in %2 results")
                                           .arg(m_serverHost)
                                           .arg(addresses.size());
    }
    connectToRV();
}

void RuvelaDialog::connectToRV()
{
    if (m_askCredentialsFirst && !askForUsernameAndPassword()) {
        on_logout_pushButton_pressed();
        return;
    }
    const QString host = m_lookedUpName.isEmpty() ? m_serverHost : m_lookedUpName;
    QString email = m_user;
    QString password = m_password;
    if (email.isEmpty() || password.isEmpty()) {
        // The installer's password goes only over checked https.
        if (!usesHttps(host)) {
            if (!askForUsernameAndPassword()) {
                connectFailed();
                return;
            }
            email = m_user;
            password = m_password;
        } else {
            email = QSettings().value(kInstallerUserKey).toString();
            password = CredentialStore::instance().read(kInstallerPasswordKey).value_or(QString());
        }
    }
    const QByteArray body = QUrl::toPercentEncoding(QStringLiteral("user_session[email]")) + '='
        + QUrl::toPercentEncoding(email) + '&' + QUrl::toPercentEncoding(QStringLiteral("user_session[password]"))
        + '=' + QUrl::toPercentEncoding(password);
    KXDebug(999, Q_FUNC_INFO) << "login as" << email;

    m_loginHadSslErrors = false;
    m_loginPassword = password;
    QNetworkReply* reply = m_network->post(makeRequest(QStringLiteral("/user_sessions"), "application/json", false, host), body);
    reply->setProperty("login", true);
    send(reply, &RuvelaDialog::slotConnectReplyFinished);
    m_loginReply = reply;
    ReplyBody::bounded(reply, kShortReplyBytes);
    if (!m_loginTimer) {
        m_loginTimer = KXClock::current()->createTimer(this);
        m_loginTimer->setSingleShot(true);
        connect(m_loginTimer, &KXClockTimer::timeout, this, &RuvelaDialog::slotConnectTimedOut);
    }
    m_loginTimer->start(kLoginTimeoutMs);
}

void RuvelaDialog::slotConnectTimedOut()
{
    // The action ends here; a late reply still connects.
    endActionReply(m_loginReply);
    m_pendingAction = None;
    showStatus(tr("Connection attempt timed out."), true);
}

void RuvelaDialog::slotConnectReplyFinished(QNetworkReply* reply)
{
    if (m_loginTimer)
        m_loginTimer->stop();
    const QNetworkReply::NetworkError error = reply->error();
    if (const ReplyBody* refused = ReplyBody::of(reply); refused && !refused->refused.isEmpty()) {
        KXDebug(1, Q_FUNC_INFO) << "Login reply refused:" << refused->refused
                                << shownReply(refused->bytes, refused->size(), shownSecrets());
        connectFailed();
        showStatus(tr("Connection failed: %1").arg(refused->refused));
        return;
    }
    const QByteArray body = ReplyBody::take(reply);
    const int status = httpStatusOf(reply);
    const QString host = m_lookedUpName.isEmpty() ? m_serverHost : m_lookedUpName;
    const bool wasHttps = reply->url().scheme() == QLatin1String("https");

    if (status == 301) {
        // A server that sends https to https again would loop.
        if (wasHttps) {
            KXDebug(500, Q_FUNC_INFO) << "'301 Moved Permanently' on https";
            connectFailed();
            return;
        }
        KXDebug(500, Q_FUNC_INFO) << "'301 Moved Permanently', trying again with https";
        m_secure = true;
        on_connect_pushButton_pressed();
        return;
    }
    if (error == QNetworkReply::NoError) {
        if (parseConnectResult(body)) {
            if (!wasHttps)
                rememberPlainHttpHost(host);
            connectAccepted();
        } else {
            connectFailed();
        }
        return;
    }
    if (status == 401) {
        showStatus(tr("Login failed"));
        if (!m_credentialsJustEntered) {
            if (askForUsernameAndPassword())
                on_connect_pushButton_pressed();
            else
                connectFailed();
            return;
        }
        KXDebug(500, Q_FUNC_INFO) << "httpStatusCode:" << status;
        Prompts::warning(this, tr("Login Failed"), tr("Invalid username or password."));
        m_credentialsJustEntered = false;
        connectFailed();
        return;
    }
    // No https at all (not a certificate fault): plain http, if the host speaks it.
    if (wasHttps && !m_secure && !m_loginHadSslErrors && status == 0 && error < QNetworkReply::ContentAccessDenied) {
        probePlainHttp(host, error);
        return;
    }
    unableToConnect(error, status);
}

void RuvelaDialog::unableToConnect(int error, int status)
{
    KXDebug(500, Q_FUNC_INFO) << "QNetworkReply err:" << error << "Unexpected status code:" << status;
    Prompts::warning(this, tr("Error"),
                     tr("Unable to connect. Network reply error, status code: %1, %2.").arg(error).arg(status));
    connectFailed();
}

void RuvelaDialog::probePlainHttp(const QString& host, int httpsError)
{
    // A request without credentials: any HTTP answer shows the host is there and speaks it.
    m_probeHttpsError = httpsError;
    QNetworkReply* reply = m_network->get(makeRequest(QStringLiteral("/"), nullptr, false, host, true));
    reply->setProperty("host", host);
    send(reply, &RuvelaDialog::slotPlainProbeFinished);
    // Only its status is looked at.
    ReplyBody::bounded(reply, kShortReplyBytes);
    bound(reply, kLoginTimeoutMs, &RuvelaDialog::slotPlainProbeTimedOut);
}

void RuvelaDialog::slotPlainProbeTimedOut()
{
    unableToConnect(m_probeHttpsError, 0);
}

void RuvelaDialog::slotPlainProbeFinished(QNetworkReply* reply)
{
    if (httpStatusOf(reply) <= 0) {
        unableToConnect(m_probeHttpsError, 0);
        return;
    }
    const QString host = reply->property("host").toString();
    const auto answer = Prompts::warning(
        this, tr("Insecure Connection"),
        tr("Fieldwright could not open a secure connection to \"%1\". Connect without encryption? "
           "Passwords and the map would cross the network readable by anyone on it.")
            .arg(host),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer != QMessageBox::Yes) {
        connectFailed();
        return;
    }
    // Kept for the next dialogs only once a login over plain http has worked.
    m_plainHttpHost = host;
    connectToRV();
}

void RuvelaDialog::rememberPlainHttpHost(const QString& host)
{
    QSettings settings;
    QStringList hosts = settings.value(kHttpHostsKey).toStringList();
    if (hosts.contains(host))
        return;
    hosts << host;
    settings.setValue(kHttpHostsKey, hosts);
}

bool RuvelaDialog::parseConnectResult(const QByteArray& body)
{
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    if (!doc.isObject()) {
        KXDebug(1, Q_FUNC_INFO) << "BUG: doc is not object:" << shownReply(body, body.size(), shownSecrets());
        return false;
    }
    const QJsonObject object = doc.object();
    m_authToken = object.value(QStringLiteral("auth_token")).toString();
    if (m_authToken.isEmpty()) {
        KXDebug(1, Q_FUNC_INFO) << "BUG: authToken is empty";
        return false;
    }
    m_superUser = false;
    m_adminUser = false;
    bool olderServer = false;
    for (const QJsonValue& v : object.value(QStringLiteral("roles")).toArray()) {
        const QString role = v.toString();
        if (role == QLatin1String("admin")) {
            m_adminUser = true;
            KXDebug(100, Q_FUNC_INFO) << "is m_adminUser";
        } else if (role == QLatin1String("superuser")) {
            m_superUser = true;
            KXDebug(100, Q_FUNC_INFO) << "is m_superUser";
        } else {
            bool ok = false;
            const uint n = role.toUInt(&ok, 16);
            if (ok && n != 0)
                olderServer = true;
        }
    }
    QString text;
    if (m_superUser) {
        KXDebug(1, Q_FUNC_INFO) << "Invalid Access: superuser";
        text = tr("The Super User does not have permission to access the Ruvela API. Please connect as an Admin user.");
    } else if (m_adminUser) {
        return true;
    } else if (olderServer) {
        KXDebug(1, Q_FUNC_INFO) << "Invalid Access: old RV box";
        text = tr("Fieldwright can only connect to Ruvela 3.0 or newer. This address appears to be hosting an older "
                  "version.");
    } else {
        KXDebug(1, Q_FUNC_INFO) << "Invalid Access: not admin";
        text = tr("This user does not have permission to access the Ruvela API. Please connect as an Admin user.");
    }
    Prompts::warning(this, tr("Invalid Access"), text);
    m_user.clear();
    m_password.clear();
    m_authToken.clear();
    return false;
}

void RuvelaDialog::connectAccepted()
{
    m_unreadableStatus.clear();
    showStatus(tr("Connected"));
    m_connected = true;
    m_credentialsJustEntered = false;
    m_askCredentialsFirst = false;
    setConnectedButtons(true);
    const PendingAction action = m_pendingAction;
    m_pendingAction = None;
    switch (action) {
    case None: slotEngineStatus(); break;
    case Download: on_download_pushButton_pressed(); break;
    case Upload: later(0, [this] { slotStartUpload(); }); break;
    case Pause: on_pauseRuvela_pushButton_pressed(); break;
    case Resume: on_resumeRuvela_pushButton_pressed(); break;
    }
}

void RuvelaDialog::connectFailed()
{
    showStatus(tr("Connection failed"));
    m_connected = false;
    setConnectedButtons(false);
}

bool RuvelaDialog::askForUsernameAndPassword()
{
    UserNameAndPasswordDialog dialog(this);
    dialog.exec();
    if (!dialog.wasAccepted())
        return false;
    dialog.getResults(m_user, m_password);
    QSettings settings;
    settings.setValue(kUserKey, m_user);
    settings.setValue(kUserHostKey, m_address->text());
    CredentialStore::instance().write(kPasswordKey, m_password);
    m_credentialsJustEntered = true;
    return true;
}

// Status, pause, resume -------------------------------------------------------

void RuvelaDialog::setTimer(int ms)
{
    if (!m_pollTimer) {
        m_pollTimer = KXClock::current()->createTimer(this);
        connect(m_pollTimer, &KXClockTimer::timeout, this, &RuvelaDialog::slotEngineStatus);
    }
    m_pollTimer->stop();
    m_pollTimer->setSingleShot(false);
    m_pollTimer->start(ms);
}

void RuvelaDialog::slotEngineStatus()
{
    // The status is polled beside the actions, also right after a login: no part of one.
    const QScopedValueRollback outside(m_actionParts, 0);
    QNetworkReply* reply = m_network->get(makeRequest(QStringLiteral("/api/v1/network"), "application/json", true));
    send(reply, &RuvelaDialog::slotEngineStatusReplyFinished);
    bound(reply, kRequestTimeoutMs, &RuvelaDialog::slotRequestTimedOut);
    ReplyBody::bounded(reply, kShortReplyBytes);
}

void RuvelaDialog::slotEngineStatusReplyFinished(QNetworkReply* reply)
{
    const bool actionReply = reply == m_actionReply;
    if (actionReply) {
        m_actionReply = nullptr;
    } else if (m_actionReply) {
        // Sent before the pause or resume that is out: older than its answer.
        KXDebug(500, Q_FUNC_INFO) << "Status of before the pause or resume dropped";
        return;
    }
    // A reply on a login gone (Log Out, another address or login) says nothing of this one.
    if (reply->request().rawHeader("Authorization") != m_authToken.toLatin1()) {
        KXDebug(500, Q_FUNC_INFO) << "Status reply of an earlier login dropped";
        return;
    }
    const int status = httpStatusOf(reply);
    if (status == 404) {
        handle404Error();
        // The polls held for the pause or resume go on as they would have.
        if (actionReply)
            setTimer(kPollMs);
        return;
    }
    if (const ReplyBody* refused = ReplyBody::of(reply); refused && !refused->refused.isEmpty()) {
        m_connected = false;
        // What a stream brings before it is cut differs from poll to poll: the
        // same refusal is the same cause at the same declared size.
        logUnreadableStatus(QStringLiteral("Status reply refused, ") + refused->refused + QLatin1Char(':'),
                            refused->bytes, refused->size(),
                            "refused " + refused->refused.toUtf8() + ' ' + QByteArray::number(refused->declared));
        showStatus(tr("Error reading lighting network status: %1").arg(refused->refused));
        setConnectedButtons(false);
    } else if (reply->error() != QNetworkReply::NoError) {
        m_connected = false;
        KXDebug(1, Q_FUNC_INFO) << "QNetworkReply error:" << int(reply->error()) << "httpStatusCode:" << status;
        showStatus(tr("Error reading lighting network status"));
        setConnectedButtons(false);
    } else {
        parseEngineStatusResult(ReplyBody::take(reply));
    }
    setTimer(kPollMs);
}

void RuvelaDialog::logUnreadableStatus(const QString& what, const QByteArray& start, qint64 size, QByteArray seen)
{
    // Once per reply: the same again, poll after poll, adds only a short line.
    if (seen.isEmpty())
        seen = QByteArray::number(size) + ':' + QByteArray::number(qHash(start));
    if (seen == m_unreadableStatus) {
        KXDebug(700, Q_FUNC_INFO) << "The same status reply again," << size << "bytes";
        return;
    }
    m_unreadableStatus = seen;
    KXDebug(700, Q_FUNC_INFO) << what << shownReply(start, size, shownSecrets());
}

QStringList RuvelaDialog::shownSecrets() const
{
    return {m_password, m_loginPassword, m_authToken};
}

void RuvelaDialog::parseEngineStatusResult(const QByteArray& body)
{
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    if (!doc.isObject()) {
        logUnreadableStatus(QStringLiteral("BUG: doc is not object:"), body, body.size());
        // Not the last state read: the state of the network is not known now.
        showStatus(tr("Error reading lighting network status: %1").arg(tr("reply is not a JSON object")));
        m_pauseAllowed = m_resumeAllowed = false;
        m_timeout->setEnabled(false);
        showActionButtons();
        return;
    }
    m_unreadableStatus.clear();
    // Answered on this login: connected, whatever ended the connection before.
    if (!m_connected && !m_authToken.isEmpty()) {
        m_connected = true;
        setConnectedButtons(true);
    }
    const QJsonObject object = doc.object();
    const QJsonValue codeValue = object.value(QStringLiteral("code"));
    // A missing or fractional code is no state the server is in: in transition.
    int code = -1;
    if (codeValue.isDouble() && codeValue.toDouble() == double(codeValue.toInteger()))
        code = int(codeValue.toInteger());
    showStatus(tr("Connected, ") + shownReply(object.value(QStringLiteral("string")).toString()));
    const bool running = code == 1 || code == 4;
    const bool paused = code == 0;
    m_pauseAllowed = running;
    m_resumeAllowed = paused;
    m_timeout->setEnabled(running);
    showActionButtons();
    if (running)
        emit sigRVResumed();
    else if (paused)
        emit sigRVPaused();
}

void RuvelaDialog::handle404Error()
{
    if (!m_404Warned) {
        // Once, also when the next poll answers 404 while this box is up.
        m_404Warned = true;
        Prompts::warning(this, tr("Error 404"),
                         tr("Fieldwright received a 404 error from Ruvela.") + QStringLiteral("\n\n")
                             + tr("Note: Fieldwright can only connect to Ruvela 3.0 or newer, and a 404 error may "
                                  "mean you are attempting to connect to an older version."));
    }
    m_connected = false;
    showStatus(tr("Error 404 from engine"));
    setConnectedButtons(false);
}

void RuvelaDialog::on_pauseRuvela_pushButton_pressed()
{
    if (!m_connected) {
        m_pendingAction = Pause;
        on_connect_pushButton_pressed();
        return;
    }
    showStatus(tr("Pausing..."));
    const int minutes = m_timeout->currentIndex() < 0 ? 0 : m_timeout->currentData().toInt();
    QNetworkReply* reply = m_network->post(
        makeRequest(QStringLiteral("/api/v1/network/stop?duration=%1").arg(minutes), "application/json", true),
        QByteArray());
    sendAction(reply);
    emit sigRVResumeTime(KXClock::current()->currentDateTime().addSecs(qint64(minutes) * 60));
}

void RuvelaDialog::on_resumeRuvela_pushButton_pressed()
{
    if (!m_connected) {
        m_pendingAction = Resume;
        on_connect_pushButton_pressed();
        return;
    }
    showStatus(tr("Resuming..."));
    QNetworkReply* reply =
        m_network->post(makeRequest(QStringLiteral("/api/v1/network/restart"), "application/json", true), QByteArray());
    sendAction(reply);
}

void RuvelaDialog::sendAction(QNetworkReply* reply)
{
    send(reply, &RuvelaDialog::slotEngineStatusReplyFinished);
    bound(reply, kActionTimeoutMs, &RuvelaDialog::slotActionTimedOut);
    ReplyBody::bounded(reply, kShortReplyBytes);
    // Its answer is the next status: the polls wait for it.
    m_actionReply = reply;
    if (m_pollTimer)
        m_pollTimer->stop();
}

void RuvelaDialog::on_logout_pushButton_pressed()
{
    m_askCredentialsFirst = true;
    m_user.clear();
    m_password.clear();
    m_authToken.clear();
    if (m_pollTimer) {
        m_pollTimer->stop();
    }
    // A pause or resume out goes with its login, and its action with it.
    if (QNetworkReply* out = m_actionReply) {
        m_actionReply = nullptr;
        for (KXClockTimer* bound : out->findChildren<KXClockTimer*>(Qt::FindDirectChildrenOnly))
            bound->stop();
        out->disconnect(this);
        endActionReply(out);
        out->abort();
        out->deleteLater();
    }
    showStatus(tr("Disconnected"));
    m_connected = false;
    setConnectedButtons(false);
}

void RuvelaDialog::on_ipAddress_lineEdit_textChanged(const QString&)
{
    m_user.clear();
    m_password.clear();
    m_authToken.clear();
}

void RuvelaDialog::on_buttonBox_accepted()
{
    QSettings settings;
    settings.setValue(kPauseKey, m_timeout->currentIndex() < 0 ? 0 : m_timeout->currentData().toInt());
    settings.setValue(kAddressKey, m_address->text());
    accept();
}

void RuvelaDialog::reject()
{
    QSettings settings;
    settings.setValue(kPauseKey, m_timeout->currentIndex() < 0 ? 0 : m_timeout->currentData().toInt());
    settings.setValue(kAddressKey, m_address->text());
    QDialog::reject();
}

// Map exchange ---------------------------------------------------------------

void RuvelaDialog::logMapReplyError(QNetworkReply* reply, int httpStatus)
{
    KXDebug(1, Q_FUNC_INFO) << "QNetworkReply err, httpStatusCode:" << int(reply->error()) << httpStatus;
    KXDebug(1, Q_FUNC_INFO) << "reply:" << shownBody(reply, shownSecrets());
}

void RuvelaDialog::on_download_pushButton_pressed()
{
    if (!m_connected) {
        m_pendingAction = Download;
        on_connect_pushButton_pressed();
        return;
    }
    showStatus(tr("Downloading..."));
    QNetworkReply* reply = m_network->get(makeRequest(QStringLiteral("/api/v1/map"), "application/xml", true));
    send(reply, &RuvelaDialog::slotEngineDownloadReplyFinished);
    bound(reply, kMapTimeoutMs, &RuvelaDialog::slotDownloadTimedOut, true);
    boundMapSize(reply);
    if (m_pollTimer)
        m_pollTimer->stop();
}

void RuvelaDialog::slotEngineDownloadReplyFinished(QNetworkReply* reply)
{
    const int status = httpStatusOf(reply);
    if (const QString cause = refusedCause(reply); !cause.isEmpty()) {
        showMapRefused(cause);
        Prompts::warning(this, tr("Error"), tr("Result is not a valid Map file"));
    } else if (reply->error() != QNetworkReply::NoError && status == 503) {
        Prompts::warning(this, tr("Error 503"),
                         tr("Fieldwright received error 503 (\"%1\") from Ruvela.").arg(shownBody(reply, shownSecrets())));
    } else if (status == 404) {
        handle404Error();
    } else if (reply->error() != QNetworkReply::NoError) {
        logMapReplyError(reply, status);
        showStatus(tr("Error downloading map"));
        m_connected = false;
    } else {
        parseDownloadResult(ReplyBody::take(reply));
    }
    setTimer(kPollMs);
}

void RuvelaDialog::parseDownloadResult(QByteArray body)
{
    // Read as a map file is, within its bounds. Only a map empties the open
    // map; anything else leaves it as it is.
    bool isMap = false;
    // A closed dialog's worker may still use the open map's records.
    KXWorker::finishHandedOff([this](int) { showStatus(tr("Finishing the device work of closed dialogs...")); });
    const int readStatus = int(m_model->openBytes(std::move(body), false, [this, &isMap] {
        isMap = true;
        showStatus(tr("Download complete"));
        emit sigRVMapDownloaded();
    }));
    if (!isMap) {
        showMapRefused(m_model->lastOpenError());
        Prompts::warning(this, tr("Error"), tr("Result is not a valid Map file"));
        return;
    }
    QString text;
    switch (readStatus) {
    case 2: text = tr("Result is not a valid Map file"); break;
    case 3: text = tr("This map was created with a future version of Fieldwright or Ruvela"); break;
    case 4: text = tr("There were errors in the map"); break;
    case 8: text = tr("There was unknown content in the map"); break;
    case 9:
        text = tr("Some items were ignored in the map because they referred to items that don't exist. The log file "
                  "contains specific details.");
        break;
    case 10:
        text = tr("Fieldwright has detected fixtures that do not support Encryption, which is enabled for this map. "
                  "You must disable Encryption be able to communicate with these fixtures.");
        break;
    case 11:
        text = tr("Elements with a different Encryption state from the map were detected. All elements must share a "
                  "common encryption state. The Fieldwright log will contain the specific details.");
        break;
    default: break;
    }
    if (!text.isEmpty())
        Prompts::warning(this, tr("Error"), text);
}

void RuvelaDialog::on_upload_pushButton_pressed()
{
    later(0, [this] { slotStartUpload(); });
}

void RuvelaDialog::slotStartUpload()
{
    if (!m_connected) {
        m_pendingAction = Upload;
        on_connect_pushButton_pressed();
        return;
    }
    const auto answer = Prompts::warning(this, tr("Upload Warning"),
                                         tr("Caution: Uploading this map to Ruvela will overwrite the current map. "
                                            "Are you sure you want to proceed?"),
                                         QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer != QMessageBox::Yes)
        return;
    m_model->getSiteConfiguration(m_mapSiteConfig);
    showStatus(tr("Preparing to upload..."));
    if (m_pollTimer)
        m_pollTimer->stop();
    QNetworkReply* reply = m_network->get(makeRequest(QStringLiteral("/api/v1/map"), "application/xml", true));
    send(reply, &RuvelaDialog::slotEngineUploadCheckReplyFinished);
    bound(reply, kMapTimeoutMs, &RuvelaDialog::slotDownloadTimedOut, true);
    boundMapSize(reply);
}

void RuvelaDialog::slotEngineUploadCheckReplyFinished(QNetworkReply* reply)
{
    const int status = httpStatusOf(reply);
    bool upload = false;
    if (const QString cause = refusedCause(reply); !cause.isEmpty()) {
        showMapRefused(cause);
    } else if (reply->error() != QNetworkReply::NoError && status == 503) {
        KXDebug(100, Q_FUNC_INFO) << "RV had no map (err 503), so proceed to upload.";
        upload = true;
    } else if (status == 404) {
        handle404Error();
    } else if (reply->error() != QNetworkReply::NoError) {
        logMapReplyError(reply, status);
        showStatus(tr("Error downloading map"));
        m_connected = false;
    } else {
        upload = parseUploadCheckResult(ReplyBody::take(reply));
    }
    setTimer(kPollMs);
    if (upload)
        later(10, [this] { slotProceedToUpload(); });
}

bool RuvelaDialog::parseUploadCheckResult(QByteArray body)
{
    showStatus(tr("Upload preparation complete"));
    // Read as a map file is, within its bounds; the open map is not touched.
    SiteConfiguration server;
    const int status = int(m_model->readSiteConfiguration(std::move(body), server));
    if (status != 0) {
        KXDebug(100, Q_FUNC_INFO) << "parseMapDocumentForSiteConfig failed with:" << status;
        showMapRefused(m_model->lastOpenError());
        return false;
    }
    if (m_mapSiteConfig.equals(server, false))
        return true;
    SiteConfigConflictDialog conflict(m_mapSiteConfig, server, this);
    if (conflict.exec() != QDialog::Accepted)
        return false;
    if (conflict.useRvaSettings()) {
        SiteConfiguration copy = server;
        m_model->setSiteConfiguration(copy);
    } else {
        SiteConfiguration merged = m_mapSiteConfig;
        merged.getUniqueEntriesFrom(server);
        m_model->setSiteConfiguration(merged);
    }
    return true;
}

void RuvelaDialog::slotProceedToUpload()
{
    showStatus(tr("Uploading..."));
    if (m_pollTimer)
        m_pollTimer->stop();
    deleteTempUploadFile();
    QFile* file = m_model->saveModelIntoTempFile();
    if (file)
        m_tempUploadFile = file->fileName();
    m_model->setSiteConfiguration(m_mapSiteConfig);
    if (!file || !file->open(QIODevice::ReadOnly)) {
        KXDebug(1, Q_FUNC_INFO) << "Unable to create temp file for upload";
        delete file;
        deleteTempUploadFile();
        // Say so and go on watching the server rather than stay at "Uploading...".
        showStatus(tr("Error uploading map"));
        setTimer(kPollMs);
        return;
    }
    m_multiPart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    m_multiPart->setBoundary(kBoundary);
    QHttpPart part;
    part.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/octet-stream"));
    part.setHeader(QNetworkRequest::ContentDispositionHeader,
                   QStringLiteral("form-data; name=\"map\"; filename=\"Fieldwright Map.map\""));
    part.setBodyDevice(file);
    file->setParent(m_multiPart);
    m_multiPart->append(part);
    QNetworkRequest request = makeRequest(QStringLiteral("/api/v1/map"), nullptr, true);
    request.setRawHeader("Content-Type", "multipart/form-data; boundary=" + kBoundary);
    QNetworkReply* reply = m_network->post(request, m_multiPart);
    // The body lives as long as the reply that reads it.
    m_multiPart->setParent(reply);
    send(reply, &RuvelaDialog::slotEngineUploadReplyFinished);
    bound(reply, mapTimeoutMs(file->size()), &RuvelaDialog::slotUploadTimedOut);
    keepShownPart(reply);
}

void RuvelaDialog::slotEngineUploadReplyFinished(QNetworkReply* reply)
{
    const int status = httpStatusOf(reply);
    if (reply->error() == QNetworkReply::NoError) {
        showStatus(tr("Map uploaded"));
    } else if (status == 404) {
        handle404Error();
    } else {
        logMapReplyError(reply, status);
        showStatus(tr("Error uploading map"));
        m_connected = false;
    }
    setTimer(kPollMs);
    // The multipart body goes after this handler, with the reply.
    m_multiPart = nullptr;
    // The file holds the site's secrets: it goes in every outcome.
    deleteTempUploadFile();
}

void RuvelaDialog::deleteTempUploadFile()
{
    if (m_tempUploadFile.isEmpty())
        return;
    if (QFile::remove(m_tempUploadFile))
        KXDebug(100, Q_FUNC_INFO) << "Deleted temp upload file";
    else
        KXDebug(1, Q_FUNC_INFO) << "BUG: Failed to delete temp upload file";
    m_tempUploadFile.clear();
}
