#include <gtest/gtest.h>

#include <tuple>

#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPushButton>
#include <QSettings>
#include <QSslConfiguration>
#include <QStandardPaths>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QTextDocumentFragment>
#include <QTextLayout>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <mutex>

#include "dialogdriver.h"
#include "kxdebug.h"
#include "latemapworker.h"
#include "fakebackend.h"
#include "logcapture.h"
#include "memorycredentialstore.h"
#include "offsetclock.h"
#include "replybody.h"
#include "ruveladialog.h"
#include "rvmodel.h"
#include "scriptedprompts.h"
#include "siteconfiguration.h"
#include "testhome.h"
#include "testpki.h"

using fwpeer::BackendReply;
using fwpeer::BackendRequest;
using fwpeer::FakeBackend;
using fwtest::DialogDriver;
using fwtest::pumpUntil;

namespace {

// A loopback port where nothing listens any more; 0 when none could be had.
uint16_t closedPort()
{
    FakeBackend gone;
    return gone.start() ? gone.port() : uint16_t(0);
}

// The main window's side of the by-name connections.
class RVHost : public QWidget
{
    Q_OBJECT
public slots:
    void slotRVPaused() { ++paused; }
    void slotRVResumed() { ++resumed; }
    void slotRVResumeTime(const QDateTime& when) { resumeTimes << when; }
    void slotRVMapDownloaded() { ++downloaded; }

public:
    int paused = 0;
    int resumed = 0;
    int downloaded = 0;
    QList<QDateTime> resumeTimes;
};

// The test clock at a fixed date-time.
class FixedClock : public fwtest::OffsetClock
{
public:
    QDateTime currentDateTime() const override { return at; }
    QDateTime at = QDateTime(QDate(2026, 3, 4), QTime(10, 0));
};

const std::string kInstallerPassword = "inst4ll3r-pw!";

fwpeer::TestPki& pki()
{
    static fwpeer::TestPki p;
    static std::once_flag once;
    std::call_once(once, [] {
        const bool made = p.create(fwtest::freshDir("pki")) && p.createServerCert("named", {"rv.test"});
        if (!made)
            ADD_FAILURE() << p.error();
    });
    return p;
}

BackendReply json(int status, const std::string& body)
{
    return BackendReply(status, body, "application/json");
}

BackendReply loginAs(const std::string& roles)
{
    return json(200, R"({"auth_token":"t0k","roles":)" + roles + "}");
}

class RuvelaDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QSettings().clear();
        savedTls = QSslConfiguration::defaultConfiguration();
        trustTestCa(true);
        tls = std::make_unique<FakeBackend>(tlsOptions(pki().serverCert(), pki().serverKey()));
        plain = std::make_unique<FakeBackend>();
        ASSERT_TRUE(tls->start());
        ASSERT_TRUE(plain->start());
        RuvelaDialog::setPorts(tls->port(), plain->port());
        QSettings settings;
        settings.setValue(QStringLiteral("rv_ip_address"), QStringLiteral("127.0.0.1"));
        settings.setValue(QStringLiteral("rv_installer_u"), QStringLiteral("installer@rv.test"));
        store.secrets.insert(QStringLiteral("rv_installer_p"), QString::fromStdString(kInstallerPassword));
        tls->on("POST", "/user_sessions", loginAs(R"(["admin"])"));
        tls->on("GET", "/api/v1/network", json(200, R"({"code":1,"string":"Running"})"));
    }
    void TearDown() override
    {
        dialog.reset();
        QSslConfiguration::setDefaultConfiguration(savedTls);
        RuvelaDialog::setPorts(443, 80);
        RuvelaDialog::setHostLookup(nullptr);
    }

    static FakeBackend::Options tlsOptions(const std::filesystem::path& cert, const std::filesystem::path& key)
    {
        FakeBackend::Options o;
        o.tls = true;
        o.certFile = cert.string();
        o.keyFile = key.string();
        return o;
    }
    void trustTestCa(bool on)
    {
        QSslConfiguration c = savedTls;
        if (on)
            c.addCaCertificates(QString::fromStdString(pki().caCert().string()));
        QSslConfiguration::setDefaultConfiguration(c);
    }
    void storeAdmin(const QString& user, const QString& password, const QString& host = QStringLiteral("127.0.0.1"))
    {
        QSettings settings;
        settings.setValue(QStringLiteral("rv_u"), user);
        settings.setValue(QStringLiteral("rv_u_host"), host);
        store.secrets.insert(QStringLiteral("rv_p"), password);
    }
    RuvelaDialog& open()
    {
        dialog = std::make_unique<RuvelaDialog>(&model, QString(), &host);
        driver = std::make_unique<DialogDriver>(dialog.get());
        return *dialog;
    }
    QString status() const { return driver->text(QStringLiteral("status_label")); }
    bool waitStatus(const QString& text, int ms = 5000)
    {
        const bool seen = pumpUntil([&] { return status() == text; }, ms);
        if (!seen)
            ADD_FAILURE() << "status line: " << status().toStdString() << ", expected " << text.toStdString();
        return seen;
    }
    bool press(const char* name)
    {
        auto* b = driver->find<QPushButton>(QLatin1String(name));
        if (!b || !b->isEnabled())
            return false;
        emit b->pressed();
        return true;
    }
    bool connectAndWait()
    {
        press("connect_pushButton");
        return waitStatus(QStringLiteral("Connected, Running"));
    }
    std::vector<BackendRequest> logins(FakeBackend& b) const
    {
        std::vector<BackendRequest> out;
        for (const BackendRequest& r : b.requests())
            if (r.path == "/user_sessions")
                out.push_back(r);
        return out;
    }

    QSslConfiguration savedTls;
    ScriptedPrompts prompts;
    fwtest::MemoryCredentialStore store;
    std::unique_ptr<FakeBackend> tls;
    std::unique_ptr<FakeBackend> plain;
    RVModel model;
    RVHost host;
    std::unique_ptr<RuvelaDialog> dialog;
    std::unique_ptr<DialogDriver> driver;
};

TEST_F(RuvelaDialogTest, LoginFormEncodesEachValueOnItsOwn)
{
    storeAdmin(QStringLiteral("a&b=c@x.test"), QStringLiteral("p&w=1"));
    open();
    ASSERT_TRUE(connectAndWait());
    const auto sent = logins(*tls);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].body, "user_session%5Bemail%5D=a%26b%3Dc%40x.test&user_session%5Bpassword%5D=p%26w%3D1");
    EXPECT_EQ(sent[0].header("accept"), "application/json");
    EXPECT_TRUE(plain->requests().empty());
    // Later requests carry the token as received.
    const auto all = tls->requests();
    ASSERT_GE(all.size(), 2u);
    EXPECT_EQ(all[1].path, "/api/v1/network");
    EXPECT_EQ(all[1].header("authorization"), "t0k");
    fwtest::saveScreenshot(dialog.get(), QStringLiteral("ruveladialog_connected"));
}

TEST_F(RuvelaDialogTest, RoleRulesAndTheRefusedUserIsForgotten)
{
    struct Case
    {
        const char* roles;
        bool accepted;
        const char* warning;
    };
    const Case cases[] = {
        {R"(["Admin"])", false, "This user does not have permission to access the Ruvela API. Please connect as an Admin user."},
        {R"(["admin"])", true, nullptr},
        {R"(["admin","superuser"])", false,
         "The Super User does not have permission to access the Ruvela API. Please connect as an Admin user."},
        {R"(["2"])", false,
         "Fieldwright can only connect to Ruvela 3.0 or newer. This address appears to be hosting an older version."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.roles);
        storeAdmin(QStringLiteral("boss@x.test"), QStringLiteral("pw"));
        tls->clearLog();
        prompts.asked.clear();
        tls->on("POST", "/user_sessions", loginAs(c.roles));
        open();
        press("connect_pushButton");
        if (c.accepted) {
            EXPECT_TRUE(waitStatus(QStringLiteral("Connected, Running")));
            EXPECT_TRUE(prompts.asked.isEmpty());
            EXPECT_TRUE(driver->isEnabled(QStringLiteral("logout_pushButton")));
            continue;
        }
        ASSERT_TRUE(waitStatus(QStringLiteral("Connection failed")));
        ASSERT_EQ(prompts.asked.size(), 1);
        EXPECT_EQ(prompts.asked[0].title, QStringLiteral("Invalid Access"));
        EXPECT_EQ(prompts.asked[0].text, QString::fromUtf8(c.warning));
        EXPECT_FALSE(driver->isEnabled(QStringLiteral("download_pushButton")));
        // The next login goes out with the installer account, not the refused user.
        press("connect_pushButton");
        ASSERT_TRUE(pumpUntil([&] { return logins(*tls).size() == 2; }, 5000));
        const std::string second = logins(*tls)[1].body;
        EXPECT_EQ(second.find("boss"), std::string::npos) << second;
        EXPECT_NE(second.find("installer%40rv.test"), std::string::npos) << second;
        waitStatus(QStringLiteral("Connection failed"));
    }
}

TEST_F(RuvelaDialogTest, WithoutTheTestCaTheConnectionFails)
{
    trustTestCa(false);
    open();
    press("connect_pushButton");
    ASSERT_TRUE(waitStatus(QStringLiteral("Connection failed")));
    ASSERT_EQ(prompts.asked.size(), 1);
    EXPECT_EQ(prompts.asked[0].title, QStringLiteral("Error"));
    EXPECT_TRUE(prompts.asked[0].text.startsWith(QStringLiteral("Unable to connect. Network reply error, status code: ")))
        << prompts.asked[0].text.toStdString();
    // A certificate fault offers no plain http.
    EXPECT_TRUE(plain->requests().empty());
    EXPECT_TRUE(logins(*tls).empty());
}

TEST_F(RuvelaDialogTest, CertificateIsCheckedAgainstTheTypedName)
{
    FakeBackend named(tlsOptions(pki().certOf("named"), pki().keyOf("named")));
    ASSERT_TRUE(named.start());
    named.on("POST", "/user_sessions", loginAs(R"(["admin"])"));
    named.on("GET", "/api/v1/network", json(200, R"({"code":1,"string":"Running"})"));
    RuvelaDialog::setPorts(named.port(), plain->port());
    QStringList looked;
    RuvelaDialog::setHostLookup([&](const QString& name) {
        looked << name;
        QHostInfo info;
        info.setHostName(name);
        info.setAddresses({QHostAddress(QHostAddress::LocalHost)});
        return info;
    });
    QSettings().setValue(QStringLiteral("rv_ip_address"), QStringLiteral("rv.test"));
    open();
    ASSERT_TRUE(connectAndWait());
    EXPECT_EQ(looked, QStringList{QStringLiteral("rv.test")});
    EXPECT_EQ(logins(named).size(), 1u);
    EXPECT_TRUE(plain->requests().empty());
}

TEST_F(RuvelaDialogTest, PlainHttpOnlyAfterTheUserAgrees)
{
    // Nothing speaks https on the https port.
    uint16_t closed = 0;
    {
        FakeBackend gone;
        ASSERT_TRUE(gone.start());
        closed = gone.port();
    }
    RuvelaDialog::setPorts(closed, plain->port());
    plain->on("POST", "/user_sessions", loginAs(R"(["admin"])"));
    plain->on("GET", "/api/v1/network", json(200, R"({"code":1,"string":"Running"})"));

    // Refused: no login goes to plain http, only the look whether it answers.
    prompts.answers << QMessageBox::No;
    open();
    press("connect_pushButton");
    ASSERT_TRUE(waitStatus(QStringLiteral("Connection failed")));
    ASSERT_EQ(prompts.asked.size(), 1);
    EXPECT_EQ(prompts.asked[0].defaultButton, QMessageBox::No);
    EXPECT_TRUE(logins(*plain).empty());
    for (const BackendRequest& r : plain->requests())
        EXPECT_TRUE(r.body.empty() && !r.hasHeader("authorization")) << r.target;
    EXPECT_FALSE(QSettings().contains(QStringLiteral("rv_http_hosts")));

    // Agreed, after an edited address with no stored user: the installer's
    // password is not sent; the credentials dialog is asked for instead.
    prompts.answers << QMessageBox::Yes;
    driver->type(QStringLiteral("ipAddress_lineEdit"), QStringLiteral("127.0.0.1"));
    bool asked = false;
    fwtest::whenModalShows([&](QWidget* w) {
        asked = w->windowTitle() == QStringLiteral("Username & Password");
        DialogDriver d(w);
        d.type(QStringLiteral("username_lineEdit"), QStringLiteral("typed@x.test"));
        d.type(QStringLiteral("password_lineEdit"), QStringLiteral("typed"));
        static_cast<QDialog*>(w)->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    });
    press("connect_pushButton");
    ASSERT_TRUE(waitStatus(QStringLiteral("Connected, Running")));
    EXPECT_TRUE(asked);
    EXPECT_EQ(QSettings().value(QStringLiteral("rv_http_hosts")).toStringList(), QStringList{QStringLiteral("127.0.0.1")});
    for (const BackendRequest& r : plain->requests())
        EXPECT_EQ(r.body.find("inst4ll3r"), std::string::npos);
    ASSERT_EQ(logins(*plain).size(), 1u);
    EXPECT_NE(logins(*plain)[0].body.find("typed%40x.test"), std::string::npos);
    // The typed password went to the store, not the settings.
    EXPECT_EQ(store.secrets.value(QStringLiteral("rv_p")), QStringLiteral("typed"));
    EXPECT_FALSE(QSettings().contains(QStringLiteral("rv_p")));
}

// Plain http is offered only for a host that answers it, and kept only once a
// login over it has worked.
TEST_F(RuvelaDialogTest, NoPlainHttpForAHostThatDoesNotSpeakIt)
{
    const uint16_t closedHttps = closedPort();
    const uint16_t closedHttp = closedPort();
    ASSERT_TRUE(closedHttps && closedHttp);
    enum Plain { Refused, Silent, RefusesTheLogin };
    for (const Plain p : {Refused, Silent, RefusesTheLogin}) {
        SCOPED_TRACE(int(p));
        fwtest::OffsetClock clock;
        fwtest::CurrentClockScope scope(&clock);
        RuvelaDialog::setPorts(closedHttps, p == Refused ? closedHttp : plain->port());
        plain->clearLog();
        plain->on("POST", "/user_sessions", json(401, R"({"error":"no"})"));
        if (p == Silent)
            plain->hold("GET", "/");
        prompts.asked.clear();
        // Yes only where the question belongs: a wrong one ends the row.
        prompts.answers = {p == RefusesTheLogin ? QMessageBox::Yes : QMessageBox::No};
        if (p == RefusesTheLogin)
            fwtest::whenModalShows([&](QWidget* w) {
                DialogDriver d(w);
                d.type(QStringLiteral("username_lineEdit"), QStringLiteral("typed@x.test"));
                d.type(QStringLiteral("password_lineEdit"), QStringLiteral("typed"));
                static_cast<QDialog*>(w)->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
            });
        open();
        press("connect_pushButton");
        if (p == Silent) {
            ASSERT_TRUE(pumpUntil([&] { return plain->held() == 1; }, 5000));
            clock.advance(1999);
            EXPECT_TRUE(prompts.asked.isEmpty());
            clock.advance(1);
            plain->release("GET", "/");
        }
        ASSERT_TRUE(waitStatus(QStringLiteral("Connection failed")));
        if (p == RefusesTheLogin) {
            EXPECT_EQ(prompts.titles(), (QStringList{QStringLiteral("Insecure Connection"), QStringLiteral("Login Failed")}));
            EXPECT_EQ(logins(*plain).size(), 1u);
        } else {
            ASSERT_EQ(prompts.titles(), QStringList{QStringLiteral("Error")});
            EXPECT_EQ(prompts.asked[0].text,
                      QStringLiteral("Unable to connect. Network reply error, status code: %1, 0.")
                          .arg(int(QNetworkReply::ConnectionRefusedError)));
            EXPECT_TRUE(logins(*plain).empty());
        }
        EXPECT_FALSE(QSettings().contains(QStringLiteral("rv_http_hosts")));
    }
}

// A box held up as long as a person reads it, past the bound of the request it is about
// (2 s): one box per failure, the question alone until answered, its answer acted on
// once, and no reply freed under the handler that shows the box.
TEST_F(RuvelaDialogTest, HeldBoxesOfTheConnectionStandAlone)
{
    const uint16_t closedHttps = closedPort();
    const uint16_t closedHttp = closedPort();
    ASSERT_TRUE(closedHttps && closedHttp);
    plain->on("POST", "/user_sessions", loginAs(R"(["admin"])"));
    plain->on("GET", "/api/v1/network", json(200, R"({"code":1,"string":"Running"})"));
    // Nothing listens; plain http answered, then Escape; plain http answered, then Yes.
    enum Host { Nothing, PlainEscape, PlainYes };
    for (const qint64 held : {0, 3000, 6000}) {
        for (const Host h : {Nothing, PlainEscape, PlainYes}) {
            SCOPED_TRACE(QStringLiteral("held %1 ms, host %2").arg(held).arg(int(h)).toStdString());
            // No host kept for plain http, no user stored by the row before.
            for (const char* key : {"rv_http_hosts", "rv_u", "rv_u_host"})
                QSettings().remove(QLatin1String(key));
            store.secrets.remove(QStringLiteral("rv_p"));
            fwtest::OffsetClock clock;
            fwtest::CurrentClockScope scope(&clock);
            prompts.holdMs = held;
            prompts.realHoldMs = 0;
            prompts.mostHeld = 0;
            prompts.asked.clear();
            prompts.answers = {h == PlainYes ? QMessageBox::Yes : QMessageBox::NoButton};
            RuvelaDialog::setPorts(closedHttps, h == Nothing ? closedHttp : plain->port());
            bool credentialsAsked = false;
            if (h == PlainYes)
                fwtest::whenModalShows([&](QWidget* w) {
                    credentialsAsked = w->windowTitle() == QStringLiteral("Username & Password");
                    DialogDriver d(w);
                    d.type(QStringLiteral("username_lineEdit"), QStringLiteral("typed@x.test"));
                    d.type(QStringLiteral("password_lineEdit"), QStringLiteral("typed"));
                    static_cast<QDialog*>(w)->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
                });
            open();
            press("connect_pushButton");
            if (h == PlainYes) {
                ASSERT_TRUE(waitStatus(QStringLiteral("Connected, Running")));
                EXPECT_TRUE(credentialsAsked);
                EXPECT_EQ(prompts.titles(), QStringList{QStringLiteral("Insecure Connection")});
                continue;
            }
            ASSERT_TRUE(waitStatus(QStringLiteral("Connection failed")));
            // Time for a second box to come, had a bound been left running.
            fwtest::moveClock(clock, 6000);
            pumpUntil([] { return false; }, 50);
            EXPECT_EQ(prompts.titles(),
                      QStringList{h == Nothing ? QStringLiteral("Error") : QStringLiteral("Insecure Connection")});
            if (h == Nothing) {
                EXPECT_TRUE(prompts.asked[0].text.startsWith(QStringLiteral("Unable to connect.")));
            }
            EXPECT_EQ(prompts.mostHeld, held > 0 ? 1 : 0);
            // Usable after: the next Connect reaches a server that answers.
            prompts.holdMs = 0;
            RuvelaDialog::setPorts(tls->port(), plain->port());
            ASSERT_TRUE(connectAndWait());
            EXPECT_EQ(prompts.asked.size(), 1);
        }
    }
}

TEST_F(RuvelaDialogTest, StatusCodesSetThePauseControls)
{
    struct Case
    {
        const char* body;
        bool pause;
        bool resume;
        int resumed;
        int paused;
    };
    const Case cases[] = {
        {R"({"code":1,"string":"S"})", true, false, 1, 0},
        {R"({"code":4,"string":"S"})", true, false, 1, 0},
        {R"({"code":0,"string":"S"})", false, true, 0, 1},
        {R"({"code":2,"string":"S"})", false, false, 0, 0},
        {R"({"string":"S"})", false, false, 0, 0},
        {R"({"code":0.5,"string":"S"})", false, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        tls->on("GET", "/api/v1/network", json(200, c.body));
        host.paused = host.resumed = 0;
        open();
        press("connect_pushButton");
        ASSERT_TRUE(waitStatus(QStringLiteral("Connected, S")));
        EXPECT_EQ(driver->isEnabled(QStringLiteral("pauseRuvela_pushButton")), c.pause);
        EXPECT_EQ(driver->isEnabled(QStringLiteral("timeout_comboBox")), c.pause);
        EXPECT_EQ(driver->isEnabled(QStringLiteral("resumeRuvela_pushButton")), c.resume);
        EXPECT_EQ(host.resumed, c.resumed);
        EXPECT_EQ(host.paused, c.paused);
    }

    // After a good status, one that cannot be read: said as such, with no
    // state of the network; the next good one is shown again.
    fwtest::OffsetClock clock;
    fwtest::CurrentClockScope scope(&clock);
    const QString running = QStringLiteral("Connected, Running");
    tls->on("GET", "/api/v1/network", json(200, R"({"code":1,"string":"Running"})"));
    host.paused = host.resumed = 0;
    open();
    ASSERT_TRUE(connectAndWait());
    for (const char* body : {"<html>Bad Gateway</html>", "[1,\"Running\"]", R"({"code":1,"string":"Running")"}) {
        SCOPED_TRACE(body);
        tls->on("GET", "/api/v1/network", json(200, body));
        fwtest::moveClock(clock, 2000);
        ASSERT_TRUE(waitStatus(QStringLiteral("Error reading lighting network status: reply is not a JSON object")));
        EXPECT_FALSE(driver->isEnabled(QStringLiteral("pauseRuvela_pushButton")));
        EXPECT_FALSE(driver->isEnabled(QStringLiteral("resumeRuvela_pushButton")));
        EXPECT_TRUE(driver->isEnabled(QStringLiteral("logout_pushButton")));
        EXPECT_EQ(host.resumed, 1);
        tls->on("GET", "/api/v1/network", json(200, R"({"code":1,"string":"Running"})"));
        fwtest::moveClock(clock, 2000);
        ASSERT_TRUE(waitStatus(running));
        EXPECT_TRUE(driver->isEnabled(QStringLiteral("pauseRuvela_pushButton")));
        host.resumed = 1;
    }

    // A long status text keeps the window's size: cut and elided on the
    // line, whole (as cut) in its tooltip, markup shown as text.
    dialog->show();
    ASSERT_TRUE(pumpUntil([&] { return dialog->isVisible(); }, 2000));
    // Laid out as shown, before the long text.
    pumpUntil([] { return false; }, 50);
    const QSize size = dialog->size();
    const QString longText = QStringLiteral("Running <b>&amp;</b> ") + QString(2987, QLatin1Char('w'));
    tls->on("GET", "/api/v1/network",
            json(200, R"({"code":1,"string":")" + longText.toStdString() + R"("})"));
    fwtest::moveClock(clock, 2000);
    const QString shown = QStringLiteral("Connected, ") + shownReply(longText);
    ASSERT_TRUE(waitStatus(shown));
    EXPECT_TRUE(shown.endsWith(QStringLiteral("(3008 bytes in all)"))) << shown.right(40).toStdString();
    pumpUntil([] { return false; }, 50);
    EXPECT_EQ(dialog->size(), size);
    EXPECT_LE(dialog->minimumSizeHint().width(), size.width());
    auto* line = driver->find<QLabel>(QStringLiteral("status_label"));
    EXPECT_EQ(QTextDocumentFragment::fromHtml(line->toolTip()).toPlainText(), shown);
    EXPECT_LE(line->height(), 3 * line->fontMetrics().height());
    fwtest::saveScreenshot(dialog.get(), QStringLiteral("ruveladialog_long_status"));

    // A cause of a few words wraps and is read whole at the dialog's width,
    // and whole in the tooltip.
    tls->on("GET", "/api/v1/network", json(200, "[1]"));
    fwtest::moveClock(clock, 2000);
    const QString cause = QStringLiteral("Error reading lighting network status: reply is not a JSON object");
    ASSERT_TRUE(waitStatus(cause));
    pumpUntil([] { return false; }, 50);
    EXPECT_EQ(dialog->size(), size);
    const QFontMetrics fm = line->fontMetrics();
    const int room = line->contentsRect().width();
    ASSERT_GT(fm.horizontalAdvance(cause), room) << "the cause fits one row: nothing to wrap";
    QTextLayout rows(cause, line->font());
    rows.beginLayout();
    int needed = 0;
    for (QTextLine row = rows.createLine(); row.isValid(); row = rows.createLine()) {
        row.setLineWidth(room);
        ++needed;
    }
    rows.endLayout();
    EXPECT_GE(line->contentsRect().height(), fm.height() + (needed - 1) * fm.lineSpacing())
        << needed << " rows in " << line->contentsRect().height() << " px";
    EXPECT_EQ(QTextDocumentFragment::fromHtml(line->toolTip()).toPlainText(), cause);
    fwtest::saveScreenshot(dialog.get(), QStringLiteral("ruveladialog_cause_wrapped"));
}

TEST_F(RuvelaDialogTest, PauseSendsTheChosenMinutesAndTheResumeTime)
{
    FixedClock clock;
    fwtest::CurrentClockScope scope(&clock);
    tls->on("POST", "/api/v1/network/stop", json(200, R"({"code":0,"string":"Paused"})"));
    for (const QVariant& stored : {QVariant(), QVariant(17)}) {
        SCOPED_TRACE(stored.toString().toStdString());
        if (stored.isValid())
            QSettings().setValue(QStringLiteral("rv_pause_timeout"), stored);
        tls->clearLog();
        host.resumeTimes.clear();
        open();
        EXPECT_EQ(driver->find<QComboBox>(QStringLiteral("timeout_comboBox"))->currentText(),
                  QStringLiteral("for 30 minutes"));
        // Not connected: Pause logs in first, then pauses.
        press("pauseRuvela_pushButton");
        ASSERT_TRUE(waitStatus(QStringLiteral("Connected, Paused")));
        std::vector<std::string> targets;
        for (const BackendRequest& r : tls->requests())
            if (r.method == "POST")
                targets.push_back(r.target);
        EXPECT_EQ(targets, (std::vector<std::string>{"/user_sessions", "/api/v1/network/stop?duration=30"}));
        ASSERT_EQ(host.resumeTimes.size(), 1);
        EXPECT_EQ(host.resumeTimes[0], clock.at.addSecs(30 * 60));
        dialog->reject();
        EXPECT_EQ(QSettings().value(QStringLiteral("rv_pause_timeout")).toInt(), 30);
    }

    // A server that answers the pause 3 s later (on the test clock), paused by
    // then: shown paused on the same connection, no new login.
    tls->on("GET", "/api/v1/network", json(200, R"({"code":1,"string":"Running"})"));
    open();
    ASSERT_TRUE(connectAndWait());
    tls->clearLog();
    tls->hold("POST", "/api/v1/network/stop");
    ASSERT_TRUE(press("pauseRuvela_pushButton"));
    ASSERT_TRUE(pumpUntil([&] { return tls->held() == 1; }, 5000));
    tls->on("GET", "/api/v1/network", json(200, R"({"code":0,"string":"Paused"})"));
    fwtest::moveClock(clock, 3000);
    EXPECT_EQ(status(), QStringLiteral("Pausing..."));
    tls->release("POST", "/api/v1/network/stop");
    ASSERT_TRUE(waitStatus(QStringLiteral("Connected, Paused")));
    for (const char* button : {"logout_pushButton", "download_pushButton", "resumeRuvela_pushButton"})
        EXPECT_TRUE(driver->isEnabled(QLatin1String(button))) << button;
    EXPECT_TRUE(dialog->isConnected());
    // The polling goes on from the reply, on the same login.
    fwtest::moveClock(clock, 2000);
    ASSERT_TRUE(pumpUntil([&] { return tls->count("GET", "/api/v1/network") == 1; }, 5000));
    EXPECT_TRUE(logins(*tls).empty());
    EXPECT_TRUE(driver->isEnabled(QStringLiteral("logout_pushButton")));

    // Log Out with a poll and a resume out: their late answers show nothing
    // and start no polling, and Connect acts at once.
    tls->on("POST", "/api/v1/network/restart", json(200, R"({"code":1,"string":"Running"})"));
    tls->hold("GET", "/api/v1/network");
    tls->hold("POST", "/api/v1/network/restart");
    fwtest::moveClock(clock, 2000);
    ASSERT_TRUE(pumpUntil([&] { return tls->held() == 1; }, 5000));
    ASSERT_TRUE(press("resumeRuvela_pushButton"));
    ASSERT_TRUE(pumpUntil([&] { return tls->held() == 2; }, 5000));
    ASSERT_TRUE(press("logout_pushButton"));
    tls->release("GET", "/api/v1/network");
    tls->release("POST", "/api/v1/network/restart");
    ASSERT_TRUE(pumpUntil([&] { return tls->held() == 0; }, 5000));
    const int polls = tls->count("GET", "/api/v1/network");
    fwtest::moveClock(clock, 30000);
    pumpUntil([] { return false; }, 100);
    EXPECT_EQ(status(), QStringLiteral("Disconnected"));
    EXPECT_EQ(tls->count("GET", "/api/v1/network"), polls);
    EXPECT_FALSE(driver->isEnabled(QStringLiteral("logout_pushButton")));
    QString asked;
    fwtest::whenModalShows([&](QWidget* w) {
        asked = w->windowTitle();
        static_cast<QDialog*>(w)->reject();
    });
    ASSERT_TRUE(press("connect_pushButton"));
    EXPECT_EQ(asked, QStringLiteral("Username & Password"));
    EXPECT_EQ(prompts.asked.size(), 0);
}

// The map part of an upload body: what lies between its headers and the closing boundary.
std::string mapPart(const std::string& body, std::string& headers)
{
    const std::string open = "--__FIELDWRIGHT__\r\n";
    const std::string close = "\r\n--__FIELDWRIGHT__--\r\n";
    if (body.rfind(open, 0) != 0 || body.size() < open.size() + close.size()
        || body.compare(body.size() - close.size(), close.size(), close) != 0)
        return "<no multipart body>";
    const size_t end = body.find("\r\n\r\n");
    headers = body.substr(open.size(), end - open.size());
    return body.substr(end + 4, body.size() - close.size() - end - 4);
}

TEST_F(RuvelaDialogTest, UploadSendsTheModelsFileAndDeletesIt)
{
    SiteConfiguration config;
    config.facilityName = QStringLiteral("North Plant");
    model.setSiteConfiguration(config);
    // The model writes its temporary map below the user's data folder.
    ASSERT_TRUE(QDir().mkpath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)));
    const QString tempPath = RVModel::getPathToTempFile();
    for (int uploadStatus : {200, 500}) {
        SCOPED_TRACE(uploadStatus);
        tls->clearLog();
        std::string fileSeen;
        bool existed = false;
        // The server has no map: no configuration check.
        tls->on("GET", "/api/v1/map", BackendReply(503, "no map", "text/plain"));
        tls->on("POST", "/api/v1/map", [&, uploadStatus](const BackendRequest&) {
            QFile f(tempPath);
            existed = f.open(QIODevice::ReadOnly);
            fileSeen = f.readAll().toStdString();
            return BackendReply(uploadStatus, "{}", "application/json");
        });
        prompts.answers = {QMessageBox::Yes};
        prompts.asked.clear();
        open();
        ASSERT_TRUE(connectAndWait());
        press("upload_pushButton");
        ASSERT_TRUE(waitStatus(uploadStatus == 200 ? QStringLiteral("Map uploaded") : QStringLiteral("Error uploading map"),
                               8000));
        EXPECT_EQ(prompts.titles(), QStringList{QStringLiteral("Upload Warning")});
        BackendRequest upload;
        for (const BackendRequest& r : tls->requests())
            if (r.method == "POST" && r.path == "/api/v1/map")
                upload = r;
        ASSERT_EQ(upload.path, "/api/v1/map");
        EXPECT_EQ(upload.header("content-type"), "multipart/form-data; boundary=__FIELDWRIGHT__");
        EXPECT_FALSE(upload.hasHeader("accept"));
        EXPECT_EQ(upload.header("authorization"), "t0k");
        std::string headers;
        const std::string part = mapPart(upload.body, headers);
        EXPECT_NE(headers.find("Content-Disposition: form-data; name=\"map\"; filename=\"Fieldwright Map.map\""),
                  std::string::npos)
            << headers;
        EXPECT_NE(headers.find("Content-Type: application/octet-stream"), std::string::npos) << headers;
        ASSERT_TRUE(existed);
        EXPECT_EQ(part, fileSeen);
        EXPECT_NE(part.find("North Plant"), std::string::npos);
        // The file held the site's secrets: gone in either outcome.
        EXPECT_TRUE(pumpUntil([&] { return !QFile::exists(tempPath); }, 2000));
    }
}

TEST_F(RuvelaDialogTest, DownloadOfSomethingElseKeepsTheOpenMap)
{
    SiteConfiguration config;
    config.facilityName = QStringLiteral("Kept");
    model.setSiteConfiguration(config);
    struct Case
    {
        const char* body;
    };
    for (const char* body : {"<html/>", "not xml at all"}) {
        SCOPED_TRACE(body);
        tls->on("GET", "/api/v1/map", BackendReply(200, body, "application/xml"));
        prompts.asked.clear();
        open();
        ASSERT_TRUE(connectAndWait());
        press("download_pushButton");
        ASSERT_TRUE(pumpUntil([&] { return !prompts.asked.isEmpty(); }, 5000));
        EXPECT_EQ(prompts.asked[0].title, QStringLiteral("Error"));
        EXPECT_EQ(prompts.asked[0].text, QStringLiteral("Result is not a valid Map file"));
        EXPECT_EQ(host.downloaded, 0);
        SiteConfiguration now;
        model.getSiteConfiguration(now);
        EXPECT_EQ(now.facilityName, QStringLiteral("Kept"));
    }
}

TEST_F(RuvelaDialogTest, DownloadOfAMapReplacesTheOpenMap)
{
    RVModel server;
    SiteConfiguration config;
    config.facilityName = QStringLiteral("From Server");
    server.setSiteConfiguration(config);
    QString text;
    ASSERT_EQ(server.getModelAsXMLDocument(text, 13), RVSaveStatus::Success);
    tls->on("GET", "/api/v1/map", BackendReply(200, text.toStdString(), "application/xml"));
    open();
    press("download_pushButton");
    ASSERT_TRUE(waitStatus(QStringLiteral("Download complete")));
    EXPECT_EQ(host.downloaded, 1);
    SiteConfiguration now;
    model.getSiteConfiguration(now);
    EXPECT_EQ(now.facilityName, QStringLiteral("From Server"));
    EXPECT_TRUE(prompts.asked.isEmpty());
}

// A worker handed off while the download runs (a dialog closed meanwhile) is awaited before the
// map is replaced: what it delivers reaches the map it began on.
TEST_F(RuvelaDialogTest, DownloadOfAMapWaitsForAWorkerHandedOffWhileItRan)
{
    RVModel server;
    QString text;
    ASSERT_EQ(server.getModelAsXMLDocument(text, 13), RVSaveStatus::Success);
    tls->on("GET", "/api/v1/map", BackendReply(200, text.toStdString(), "application/xml"));
    open();
    press("download_pushButton");
    fwtest::LateMapWorker late(model, [this] { return status() == QStringLiteral("Finishing the device work of closed dialogs..."); });
    ASSERT_TRUE(waitStatus(QStringLiteral("Download complete")));
    EXPECT_TRUE(late.gone());
    EXPECT_EQ(late.applied, 1);
    EXPECT_EQ(late.dropped, 0);
    EXPECT_EQ(host.downloaded, 1);
}

// Each action button pressed twice at once is one action: one request, one
// read and one box; pressed again once the action is over, it acts again.
TEST_F(RuvelaDialogTest, SecondPressWhileTheActionRunsIsNoSecondAction)
{
    RVModel server;
    QString text;
    ASSERT_EQ(server.getModelAsXMLDocument(text, 13), RVSaveStatus::Success);
    const qsizetype end = text.lastIndexOf(QStringLiteral("</KXML>"));
    ASSERT_GT(end, 0);
    text.insert(end, QStringLiteral("<Unheard/>"));
    tls->on("GET", "/api/v1/map", BackendReply(200, text.toStdString(), "application/xml"));
    tls->on("POST", "/api/v1/map", json(200, "{}"));
    // The lighting network as pause and resume leave it, also for the polls between.
    auto running = std::make_shared<std::atomic<bool>>(true);
    const auto state = [running](const BackendRequest&) {
        return json(200, *running ? R"({"code":1,"string":"Running"})" : R"({"code":0,"string":"Paused"})");
    };
    tls->on("GET", "/api/v1/network", state);
    tls->on("POST", "/api/v1/network/stop", [running, state](const BackendRequest& r) {
        *running = false;
        return state(r);
    });
    tls->on("POST", "/api/v1/network/restart", [running, state](const BackendRequest& r) {
        *running = true;
        return state(r);
    });
    // Requests the dialog has out to a path now.
    const auto out = [&](const char* path) {
        int n = 0;
        for (QNetworkReply* r : dialog->findChildren<QNetworkReply*>())
            n += r->isRunning() && r->url().path() == QLatin1String(path);
        return n;
    };
    // While the action runs every action button is grey: the second press
    // cannot be made.
    const auto twice = [&](const char* name) {
        ASSERT_TRUE(press(name)) << name;
        for (const char* b : {"connect_pushButton", "pauseRuvela_pushButton", "resumeRuvela_pushButton",
                              "download_pushButton", "upload_pushButton"})
            EXPECT_FALSE(driver->isEnabled(QLatin1String(b))) << name << ": " << b;
        EXPECT_FALSE(press(name)) << name;
    };

    open();
    twice("connect_pushButton");
    EXPECT_EQ(out("/user_sessions"), 1);
    ASSERT_TRUE(waitStatus(QStringLiteral("Connected, Running")));
    EXPECT_EQ(logins(*tls).size(), 1u);

    const QString unknown = QStringLiteral("There was unknown content in the map");
    tls->hold("GET", "/api/v1/map");
    twice("download_pushButton");
    EXPECT_EQ(out("/api/v1/map"), 1);
    ASSERT_TRUE(pumpUntil([&] { return tls->held() == 1; }, 5000));
    tls->release("GET", "/api/v1/map");
    ASSERT_TRUE(pumpUntil([&] { return !prompts.asked.isEmpty(); }, 5000));
    EXPECT_EQ(out("/api/v1/map"), 0);
    EXPECT_EQ(tls->count("GET", "/api/v1/map"), 1);
    EXPECT_EQ(host.downloaded, 1);
    ASSERT_EQ(prompts.asked.size(), 1);
    EXPECT_EQ(prompts.asked[0].text, unknown);
    // Over: the next press downloads again.
    ASSERT_TRUE(press("download_pushButton"));
    ASSERT_TRUE(pumpUntil([&] { return host.downloaded == 2 && prompts.asked.size() == 2; }, 5000));
    EXPECT_EQ(tls->count("GET", "/api/v1/map"), 2);

    // Upload: one question, one look for the server's map (it has none now), one upload.
    ASSERT_TRUE(QDir().mkpath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)));
    tls->on("GET", "/api/v1/map", BackendReply(503, "no map", "text/plain"));
    prompts.asked.clear();
    prompts.answers = {QMessageBox::Yes, QMessageBox::Yes};
    twice("upload_pushButton");
    ASSERT_TRUE(waitStatus(QStringLiteral("Map uploaded"), 8000));
    EXPECT_EQ(prompts.titles(), QStringList{QStringLiteral("Upload Warning")});
    EXPECT_EQ(tls->count("GET", "/api/v1/map"), 3);
    EXPECT_EQ(tls->count("POST", "/api/v1/map"), 1);

    // Pause and resume: the second press comes while the first request is held at the server.
    for (const auto& [button, path, after] :
         {std::tuple{"pauseRuvela_pushButton", "/api/v1/network/stop", "Connected, Paused"},
          std::tuple{"resumeRuvela_pushButton", "/api/v1/network/restart", "Connected, Running"}}) {
        tls->hold("POST", path);
        twice(button);
        ASSERT_TRUE(pumpUntil([&] { return tls->held() == 1; }, 5000)) << path;
        EXPECT_EQ(out(path), 1) << path;
        tls->release("POST", path);
        ASSERT_TRUE(waitStatus(QString::fromLatin1(after))) << path;
    }
    EXPECT_EQ(tls->count("POST", "/api/v1/network/stop"), 1);
    EXPECT_EQ(tls->count("POST", "/api/v1/network/restart"), 1);
    fwtest::saveScreenshot(dialog.get(), QStringLiteral("ruveladialog_after_double_presses"));
}

TEST_F(RuvelaDialogTest, StoredCredentialsServeOnlyTheirHost)
{
    // A password an older installation kept in the settings moves into the store.
    QSettings settings;
    settings.setValue(QStringLiteral("rv_u"), QStringLiteral("boss@x.test"));
    settings.setValue(QStringLiteral("rv_u_host"), QStringLiteral("127.0.0.1"));
    settings.setValue(QStringLiteral("rv_p"), QStringLiteral("old-pw"));
    open();
    EXPECT_FALSE(QSettings().contains(QStringLiteral("rv_p")));
    EXPECT_EQ(store.secrets.value(QStringLiteral("rv_p")), QStringLiteral("old-pw"));
    ASSERT_TRUE(connectAndWait());
    ASSERT_EQ(logins(*tls).size(), 1u);
    EXPECT_EQ(logins(*tls)[0].body, "user_session%5Bemail%5D=boss%40x.test&user_session%5Bpassword%5D=old-pw");

    // Entered for another host: the credentials dialog comes first; cancelled, nothing is sent.
    QSettings().setValue(QStringLiteral("rv_u_host"), QStringLiteral("10.1.1.1"));
    tls->clearLog();
    open();
    QString title;
    fwtest::whenModalShows([&](QWidget* w) {
        title = w->windowTitle();
        static_cast<QDialog*>(w)->reject();
    });
    press("connect_pushButton");
    ASSERT_TRUE(waitStatus(QStringLiteral("Disconnected")));
    EXPECT_EQ(title, QStringLiteral("Username & Password"));
    EXPECT_TRUE(tls->requests().empty());
}

TEST_F(RuvelaDialogTest, MovedPermanentlySwitchesToHttpsOnce)
{
    // A host the user let speak plain http, answering 301: https from then on.
    QSettings().setValue(QStringLiteral("rv_http_hosts"), QStringList{QStringLiteral("127.0.0.1")});
    storeAdmin(QStringLiteral("boss@x.test"), QStringLiteral("pw"));
    plain->on("POST", "/user_sessions", BackendReply(301, "", "text/html"));
    open();
    ASSERT_TRUE(connectAndWait());
    EXPECT_EQ(logins(*plain).size(), 1u);
    EXPECT_EQ(logins(*tls).size(), 1u);
    EXPECT_EQ(plain->requests().size(), 1u);

    // A 301 on https would loop: the connection fails.
    tls->clearLog();
    tls->on("POST", "/user_sessions", BackendReply(301, "", "text/html"));
    open();
    press("connect_pushButton");
    ASSERT_TRUE(waitStatus(QStringLiteral("Connection failed")));
    EXPECT_EQ(logins(*tls).size(), 1u);
}

TEST_F(RuvelaDialogTest, LoginTimeOutDropsThePendingAction)
{
    fwtest::OffsetClock clock;
    fwtest::CurrentClockScope scope(&clock);
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    tls->on("POST", "/user_sessions", [released](const BackendRequest&) {
        released.wait_for(std::chrono::seconds(10));
        return loginAs(R"(["admin"])");
    });
    tls->on("GET", "/api/v1/map", BackendReply(200, "<KXML/>", "application/xml"));
    open();
    press("download_pushButton");
    ASSERT_TRUE(pumpUntil([&] { return logins(*tls).size() == 1; }, 5000));
    clock.advance(1999);
    EXPECT_EQ(status(), QStringLiteral("Connecting..."));
    clock.advance(1);
    EXPECT_EQ(status(), QStringLiteral("Connection attempt timed out."));
    auto* line = driver->find<QLabel>(QStringLiteral("status_label"));
    EXPECT_EQ(line->palette().color(QPalette::Active, QPalette::WindowText), QColor(Qt::red));
    // The late reply still connects; the download it was for is not made.
    release.set_value();
    ASSERT_TRUE(waitStatus(QStringLiteral("Connected, Running")));
    EXPECT_EQ(tls->count("GET", "/api/v1/map"), 0);
}

// A server that holds a request open: the status line says so in red within
// the request's bound, the late reply reaches nothing and Download works again.
TEST_F(RuvelaDialogTest, UnansweredRequestsTimeOut)
{
    ASSERT_TRUE(QDir().mkpath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)));
    RVModel server;
    QString serverMap;
    ASSERT_EQ(server.getModelAsXMLDocument(serverMap, 13), RVSaveStatus::Success);
    // A slow link: a map's bound grows by a second a kilobyte.
    QSettings().setValue(QStringLiteral("rv_map_bytes_per_second"), 1000);
    struct Case
    {
        const char* method;
        const char* path;
        const char* press;  // nullptr: the status request that follows the login
        int code;           // of the status before the press: Pause needs 1, Resume 0
        const char* waiting;
        const char* timedOut;
        qint64 bound;   // 0: the map's
        bool connected; // after the time-out
    };
    // A pause or resume has the time a server takes to stop or start its network.
    const Case cases[] = {
        {"GET", "/api/v1/network", nullptr, 1, "Connected", "Request timed out.", 2000, false},
        {"POST", "/api/v1/network/stop", "pauseRuvela_pushButton", 1, "Pausing...", "Request timed out.", 20000, true},
        {"POST", "/api/v1/network/restart", "resumeRuvela_pushButton", 0, "Resuming...", "Request timed out.", 20000,
         true},
        {"GET", "/api/v1/map", "download_pushButton", 1, "Downloading...", "Download timed out.", 0, false},
        {"POST", "/api/v1/map", "upload_pushButton", 1, "Uploading...", "Upload timed out.", 0, false},
    };
    const QString tempPath = RVModel::getPathToTempFile();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + c.path);
        fwtest::OffsetClock clock;
        fwtest::CurrentClockScope scope(&clock);
        tls->clearLog();
        tls->on("GET", "/api/v1/network", json(200, "{\"code\":" + std::to_string(c.code) + ",\"string\":\"S\"}"));
        tls->on("GET", "/api/v1/map", BackendReply(503, "no map", "text/plain"));
        tls->on("POST", "/api/v1/map", json(200, "{}"));
        prompts.answers = {QMessageBox::Yes};
        prompts.asked.clear();
        host.downloaded = 0;
        tls->hold(c.method, c.path);
        open();
        press("connect_pushButton");
        if (c.press) {
            ASSERT_TRUE(waitStatus(QStringLiteral("Connected, S")));
            ASSERT_TRUE(press(c.press));
        }
        ASSERT_TRUE(pumpUntil([&] { return tls->held() == 1; }, 8000));
        ASSERT_EQ(status(), QString::fromLatin1(c.waiting));
        qint64 bound = c.bound;
        if (!bound)
            bound = 15000 + (std::string(c.method) == "POST" ? QFileInfo(tempPath).size() : 0);
        clock.advance(bound - 1);
        EXPECT_EQ(status(), QString::fromLatin1(c.waiting));
        clock.advance(1);
        EXPECT_EQ(status(), QString::fromLatin1(c.timedOut));
        auto* line = driver->find<QLabel>(QStringLiteral("status_label"));
        EXPECT_EQ(line->palette().color(QPalette::Active, QPalette::WindowText), QColor(Qt::red));
        EXPECT_EQ(dialog->isConnected(), c.connected);
        EXPECT_FALSE(QFile::exists(tempPath));
        if (std::string(c.path) == "/api/v1/map" && std::string(c.method) == "GET")
            fwtest::saveScreenshot(dialog.get(), QStringLiteral("ruveladialog_download_timed_out"));
        // The buttons say what the dialog is (a map's time-out leaves them as they were).
        if (c.bound) {
            EXPECT_EQ(driver->isEnabled(QStringLiteral("logout_pushButton")), c.connected);
            EXPECT_EQ(driver->isEnabled(QStringLiteral("download_pushButton")), c.connected);
        }
        // The next status shows the network on the connection as it is then.
        if (std::string(c.path) != "/api/v1/network") {
            fwtest::moveClock(clock, 2000);
            ASSERT_TRUE(waitStatus(QStringLiteral("Connected, S")));
            EXPECT_TRUE(dialog->isConnected());
            EXPECT_TRUE(driver->isEnabled(QStringLiteral("logout_pushButton")));
            EXPECT_TRUE(driver->isEnabled(QStringLiteral("download_pushButton")));
        }

        // Let the server answer the held request now, with what it would send
        // to a fresh one: the reply finds no handler. The next poll finds the
        // login standing: connected again, and Download needs no new login.
        tls->on("GET", "/api/v1/network", json(200, R"({"code":1,"string":"Running"})"));
        tls->on("GET", "/api/v1/map", BackendReply(200, serverMap.toStdString(), "application/xml"));
        tls->release(c.method, c.path);
        fwtest::moveClock(clock, 2000);
        ASSERT_TRUE(waitStatus(QStringLiteral("Connected, Running"), 8000));
        EXPECT_TRUE(dialog->isConnected());
        EXPECT_TRUE(driver->isEnabled(QStringLiteral("logout_pushButton")));
        ASSERT_TRUE(press("download_pushButton"));
        // Status replies of the polls before may still come and take the status line.
        ASSERT_TRUE(pumpUntil([&] { return host.downloaded == 1; }, 8000));
        EXPECT_TRUE(pumpUntil([&] { return tls->held() == 0; }, 2000));
        EXPECT_EQ(host.downloaded, 1);
        EXPECT_EQ(logins(*tls).size(), 1u);
        EXPECT_TRUE(prompts.titles().filter(QStringLiteral("Error")).isEmpty()) << prompts.titles().join(',').toStdString();
    }
}

// Refused credentials are asked for once; refused again, the user is told.
TEST_F(RuvelaDialogTest, WrongCredentialsAreAskedForOnce)
{
    tls->on("POST", "/user_sessions", json(401, R"({"error":"no"})"));
    open();
    int shown = 0;
    fwtest::whenModalShows([&](QWidget* w) {
        ++shown;
        DialogDriver d(w);
        d.type(QStringLiteral("username_lineEdit"), QStringLiteral("second@x.test"));
        d.type(QStringLiteral("password_lineEdit"), QStringLiteral("s3cond"));
        w->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    });
    press("connect_pushButton");
    ASSERT_TRUE(pumpUntil([&] { return !prompts.asked.isEmpty(); }, 5000));
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(prompts.asked[0].title, QStringLiteral("Login Failed"));
    EXPECT_EQ(prompts.asked[0].text, QStringLiteral("Invalid username or password."));
    EXPECT_EQ(status(), QStringLiteral("Connection failed"));
    const auto sent = logins(*tls);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_NE(sent[0].body.find("installer%40rv.test"), std::string::npos);
    EXPECT_NE(sent[1].body.find("second%40x.test"), std::string::npos);
    EXPECT_EQ(QSettings().value(QStringLiteral("rv_u")).toString(), QStringLiteral("second@x.test"));
}

TEST_F(RuvelaDialogTest, HostNamesAreLookedUp)
{
    struct Case
    {
        const char* typed;
        bool looked;
    };
    const Case cases[] = {{"127.0.0.1", false}, {"010.0.0.5", true}, {"0.1.2.3", true}, {"bad.name", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        QStringList looked;
        RuvelaDialog::setHostLookup([&](const QString& name) {
            looked << name;
            QHostInfo info;
            info.setHostName(name);
            info.setError(QHostInfo::HostNotFound);
            info.setErrorString(QStringLiteral("Host not found"));
            return info;
        });
        prompts.asked.clear();
        tls->clearLog();
        QSettings().setValue(QStringLiteral("rv_ip_address"), QString::fromLatin1(c.typed));
        open();
        press("connect_pushButton");
        if (!c.looked) {
            EXPECT_TRUE(waitStatus(QStringLiteral("Connected, Running")));
            EXPECT_TRUE(looked.isEmpty());
            continue;
        }
        ASSERT_TRUE(pumpUntil([&] { return !prompts.asked.isEmpty(); }, 5000));
        EXPECT_EQ(looked, QStringList{QString::fromLatin1(c.typed)});
        EXPECT_EQ(prompts.asked[0].title, QStringLiteral("Invalid Address"));
        EXPECT_EQ(prompts.asked[0].text,
                  QStringLiteral("Please enter a valid IP address or hostname (\"Host not found\")."));
        EXPECT_EQ(status(), QStringLiteral("Connecting..."));
        EXPECT_TRUE(tls->requests().empty());
    }
}

// Closing the dialog with a login in flight ends it without running its handler.
TEST_F(RuvelaDialogTest, ClosingWithARequestInFlight)
{
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    tls->on("POST", "/user_sessions", [released](const BackendRequest&) {
        released.wait_for(std::chrono::seconds(10));
        return loginAs(R"(["admin"])");
    });
    open();
    press("connect_pushButton");
    ASSERT_TRUE(pumpUntil([&] { return logins(*tls).size() == 1; }, 5000));
    dialog->reject();
    dialog.reset();
    release.set_value();
    EXPECT_EQ(QSettings().value(QStringLiteral("rv_ip_address")).toString(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(QSettings().value(QStringLiteral("rv_pause_timeout")).toInt(), 30);
}

TEST_F(RuvelaDialogTest, NotFoundWarnsOncePerConnect)
{
    fwtest::OffsetClock clock;
    fwtest::CurrentClockScope scope(&clock);
    tls->on("GET", "/api/v1/network", json(404, "{}"));
    open();
    press("connect_pushButton");
    ASSERT_TRUE(waitStatus(QStringLiteral("Error 404 from engine")));
    ASSERT_EQ(prompts.titles(), QStringList{QStringLiteral("Error 404")});
    EXPECT_FALSE(driver->isEnabled(QStringLiteral("logout_pushButton")));
    // A 404 reply does not re-arm the polling; a new Connect warns again.
    press("connect_pushButton");
    ASSERT_TRUE(pumpUntil([&] { return prompts.asked.size() == 2; }, 5000));
    EXPECT_EQ(tls->count("GET", "/api/v1/network"), 2);
}

// A 404 to a poll, its box up while the next poll's 404 comes in: still one box.
TEST_F(RuvelaDialogTest, NotFoundWhilePollingWarnsOnceWhileItsBoxIsUp)
{
    fwtest::OffsetClock clock;
    fwtest::CurrentClockScope scope(&clock);
    open();
    ASSERT_TRUE(connectAndWait());
    auto* network = dialog->findChild<QNetworkAccessManager*>();
    ASSERT_TRUE(network);
    int answered = 0;
    QObject::connect(network, &QNetworkAccessManager::finished, dialog.get(), [&] { ++answered; });
    tls->on("GET", "/api/v1/network", json(404, "{}"));
    // Up past the next poll, until its reply has been handled.
    prompts.holdMs = 3000;
    prompts.realHoldMs = 0;
    prompts.heldUntil = [&] { return answered >= 2; };
    fwtest::moveClock(clock, 2000);
    ASSERT_TRUE(pumpUntil([&] { return answered >= 2 && prompts.holding == 0; }, 5000));
    EXPECT_EQ(prompts.titles(), QStringList{QStringLiteral("Error 404")});
    EXPECT_EQ(status(), QStringLiteral("Error 404 from engine"));
}

TEST_F(RuvelaDialogTest, ConflictingSiteConfigurationGoesThroughTheConflictDialog)
{
    ASSERT_TRUE(QDir().mkpath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)));
    RVModel server;
    SiteConfiguration serverConfig;
    serverConfig.facilityName = QStringLiteral("Server Plant");
    server.setSiteConfiguration(serverConfig);
    QString serverMap;
    ASSERT_EQ(server.getModelAsXMLDocument(serverMap, 13), RVSaveStatus::Success);
    SiteConfiguration own;
    own.facilityName = QStringLiteral("Map Plant");
    model.setSiteConfiguration(own);
    tls->on("GET", "/api/v1/map", BackendReply(200, serverMap.toStdString(), "application/xml"));
    std::string uploaded;
    tls->on("POST", "/api/v1/map", [&](const BackendRequest& r) {
        uploaded = r.body;
        return BackendReply(200, "{}", "application/json");
    });
    // OK with the dialog's first choice, "Keep Existing Settings": the server's configuration is uploaded.
    prompts.answers = {QMessageBox::Yes};
    open();
    ASSERT_TRUE(connectAndWait());
    QString shown;
    fwtest::whenModalShows([&](QWidget* w) {
        shown = w->metaObject()->className();
        fwtest::saveScreenshot(w, QStringLiteral("ruveladialog_conflict"));
        static_cast<QDialog*>(w)->accept();
    });
    press("upload_pushButton");
    ASSERT_TRUE(waitStatus(QStringLiteral("Map uploaded"), 8000));
    EXPECT_EQ(shown, QStringLiteral("SiteConfigConflictDialog"));
    EXPECT_NE(uploaded.find("Server Plant"), std::string::npos);
    EXPECT_EQ(uploaded.find("Map Plant"), std::string::npos);
    SiteConfiguration now;
    model.getSiteConfiguration(now);
    EXPECT_EQ(now.facilityName, QStringLiteral("Map Plant"));
}

// Ticks every 100 ms on the window's thread: the longest time between two
// ticks tells whether the thread's event loop kept running.
class LoopProbe
{
public:
    LoopProbe()
    {
        m_timer.setInterval(100);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
        m_timer.start();
    }
    qint64 longestGapMs()
    {
        tick();
        return m_longest;
    }

private:
    void tick()
    {
        const auto now = std::chrono::steady_clock::now();
        m_longest = std::max<qint64>(m_longest, std::chrono::duration_cast<std::chrono::milliseconds>(now - m_last).count());
        m_last = now;
    }
    QTimer m_timer;
    std::chrono::steady_clock::time_point m_last = std::chrono::steady_clock::now();
    qint64 m_longest = 0;
};

// Rejects every modal window that shows while it lives, and counts them.
class ModalGuard
{
public:
    ModalGuard()
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget()); modal && modal->isVisible()) {
                ++shown;
                modal->reject();
            }
        });
        m_timer.start();
    }
    int shown = 0;

private:
    QTimer m_timer;
};

// The process's peak resident size (VmHWM) since it started or since the last
// resetPeakMemory(); -1 when unreadable.
qint64 peakMemoryMiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine())
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() / 1024;
    return -1;
}

// Starts the peak afresh from what the process holds now, so that what the
// earlier cases of the same process took does not count.
bool resetPeakMemory()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    return refs.open(QIODevice::WriteOnly) && refs.write("5") == 1;
}

std::string deeplyNestedMap(int depth)
{
    std::string s = "<KXML version=\"13\">";
    s.reserve(s.size() + size_t(depth) * 7 + 8);
    for (int i = 0; i < depth; ++i)
        s += "<a>";
    for (int i = 0; i < depth; ++i)
        s += "</a>";
    return s + "</KXML>";
}

std::string manyAttributesMap(int count)
{
    std::string s = "<KXML version=\"13\"><SiteConfiguration";
    for (int i = 0; i < count; ++i)
        s += " a" + std::to_string(i) + "=\"v\"";
    return s + "/></KXML>";
}

// A map's start, then more than a map may hold: declared at once, or only sent (chunked).
BackendReply oversizedMap(bool declared)
{
    auto sent = std::make_shared<std::atomic<int64_t>>(0);
    const int64_t beyond = int64_t(RVModel::kMaxMapBytes) + (1 << 20);
    return BackendReply::streamed(
        200, "application/xml", declared ? std::optional<uint64_t>(uint64_t(RVModel::kMaxMapBytes) + 1) : std::nullopt,
        [sent, declared, beyond](std::string& piece) {
            if (*sent == 0) {
                piece = "<KXML version=\"13\">";
            } else if (declared || *sent > beyond) {
                // Declared: the refusal needs no more. Sent: the client has long hung up.
                return BackendReply::Piece::Wait;
            } else {
                piece.assign(size_t(1) << 20, ' ');
            }
            *sent += int64_t(piece.size());
            return BackendReply::Piece::Data;
        });
}

// A server's map that only the reader's bounds keep from freezing the window or
// taking its memory: Download and Upload's read of the server map refuse it with
// the reader's cause, the window's event loop runs throughout, the open map stays.
TEST_F(RuvelaDialogTest, ServerMapsBeyondTheReadersBoundsAreRefused)
{
    ASSERT_TRUE(resetPeakMemory());
    const qint64 heldBefore = peakMemoryMiB();
    ASSERT_GT(heldBefore, 0);
    SiteConfiguration kept;
    kept.facilityName = QStringLiteral("Kept");
    model.setSiteConfiguration(kept);
    struct Case
    {
        const char* name;
        std::function<BackendReply()> reply;  // a fresh one for each request
        QString cause;
    };
    const QString tooLarge = QStringLiteral("map larger than %1 bytes").arg(RVModel::kMaxMapBytes);
    const BackendReply nested(200, deeplyNestedMap(100000), "application/xml");
    const BackendReply attributes(200, manyAttributesMap(100000), "application/xml");
    const Case cases[] = {
        {"100,000 nested elements", [&] { return nested; }, QStringLiteral("elements nested deeper than 256 levels")},
        {"100,000 attributes", [&] { return attributes; }, QStringLiteral("more than 512 attributes on one element")},
        {"declared above the map bound", [] { return oversizedMap(true); }, tooLarge},
        {"sent above the map bound", [] { return oversizedMap(false); }, tooLarge},
    };
    for (const Case& c : cases) {
        for (const bool upload : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (upload ? ", Upload" : ", Download"));
            tls->clearLog();
            tls->on("GET", "/api/v1/map", [&c](const BackendRequest&) { return c.reply(); });
            tls->on("POST", "/api/v1/map", json(200, "{}"));
            prompts.answers = {QMessageBox::Yes};
            prompts.asked.clear();
            host.downloaded = 0;
            open();
            ASSERT_TRUE(connectAndWait());
            ModalGuard modals;
            LoopProbe probe;
            press(upload ? "upload_pushButton" : "download_pushButton");
            const QString refused = QStringLiteral("Error downloading map: ") + c.cause;
            // Within the request's bound: not timed out first.
            ASSERT_TRUE(pumpUntil([&] { return status() == refused || status().endsWith(QLatin1String("timed out.")); },
                                  60000));
            EXPECT_EQ(status(), refused);
            // As the other map errors: black, not the red of a time-out.
            auto* line = driver->find<QLabel>(QStringLiteral("status_label"));
            EXPECT_EQ(line->palette().color(QPalette::Active, QPalette::WindowText), QColor(Qt::black));
            EXPECT_LT(probe.longestGapMs(), 5000);
            EXPECT_EQ(host.downloaded, 0);
            SiteConfiguration now;
            model.getSiteConfiguration(now);
            EXPECT_EQ(now.facilityName, QStringLiteral("Kept"));
            if (upload) {
                EXPECT_EQ(prompts.titles(), QStringList{QStringLiteral("Upload Warning")});
                // Polling resumes; an upload would have gone by then.
                ASSERT_TRUE(waitStatus(QStringLiteral("Connected, Running")));
                EXPECT_EQ(tls->count("POST", "/api/v1/map"), 0);
            } else {
                EXPECT_EQ(prompts.titles(), QStringList{QStringLiteral("Error")});
            }
            EXPECT_EQ(modals.shown, 0);
        }
    }
    // The 1 GiB peak of a fresh process running this case alone, less the
    // 128 MiB such a process holds at its start.
    EXPECT_LT(peakMemoryMiB() - heldBefore, 1024 - 128);
}

// A server that declares a huge map and sends a byte a second: the bound grows
// with what arrives, and a declared size above the map bound is refused at once.
TEST_F(RuvelaDialogTest, MapTransferBoundFollowsWhatArrives)
{
    RVModel server;
    QString serverMap;
    ASSERT_EQ(server.getModelAsXMLDocument(serverMap, 13), RVSaveStatus::Success);
    struct Case
    {
        const char* name;
        std::optional<uint64_t> declared;
        QString outcome;
    };
    const Case cases[] = {
        {"declares 10^12 bytes", uint64_t(1000000000000),
         QStringLiteral("Error downloading map: map larger than %1 bytes").arg(RVModel::kMaxMapBytes)},
        {"declares 200 MiB", uint64_t(200) << 20, QStringLiteral("Download timed out.")},
        {"declares nothing", std::nullopt, QStringLiteral("Download timed out.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fwtest::OffsetClock clock;
        fwtest::CurrentClockScope scope(&clock);
        clock.standStill();
        // The dialog, and a reply still in flight, go before the clock they run on.
        const std::shared_ptr<void> closeFirst(nullptr, [this](void*) { dialog.reset(); });
        auto allowed = std::make_shared<std::atomic<int>>(0);
        auto sent = std::make_shared<std::atomic<int>>(0);
        tls->on("GET", "/api/v1/map",
                BackendReply::streamed(200, "application/xml", c.declared, [allowed, sent](std::string& piece) {
                    if (*sent >= *allowed)
                        return BackendReply::Piece::Wait;
                    piece = *sent == 0 ? "<" : " ";
                    ++*sent;
                    return BackendReply::Piece::Data;
                }));
        host.downloaded = 0;
        prompts.asked.clear();
        open();
        ASSERT_TRUE(connectAndWait());
        press("download_pushButton");
        QPointer<QNetworkReply> reply;
        ASSERT_TRUE(pumpUntil([&] {
            for (QNetworkReply* r : dialog->findChildren<QNetworkReply*>())
                if (r->url().path() == QLatin1String("/api/v1/map"))
                    reply = r;
            return (reply && reply->rawHeaderList().contains("Content-Type")) || status() != QLatin1String("Downloading...");
        }, 5000));
        if (c.outcome.startsWith(QLatin1String("Error"))) {
            // At once: no time passes, no byte is sent.
            ASSERT_TRUE(waitStatus(c.outcome));
            EXPECT_EQ(prompts.titles(), QStringList{QStringLiteral("Error")});
        } else {
            // A byte a second: the 15 s of any map request, and 1 s more per 32 KiB received.
            // Each byte goes once the one before arrived, so each arrives on its own.
            int arrived = 0;
            ASSERT_TRUE(reply);
            QObject::connect(reply, &QNetworkReply::readyRead, reply, [&arrived] { ++arrived; });
            for (int second = 1; second < 15; ++second) {
                clock.advance(1000);
                ++*allowed;
                ASSERT_TRUE(pumpUntil([&] { return arrived >= second; }, 5000)) << second;
                ASSERT_EQ(status(), QStringLiteral("Downloading...")) << second;
            }
            clock.advance(1000);
            EXPECT_EQ(status(), c.outcome);
            auto* line = driver->find<QLabel>(QStringLiteral("status_label"));
            EXPECT_EQ(line->palette().color(QPalette::Active, QPalette::WindowText), QColor(Qt::red));
        }
        EXPECT_TRUE(driver->isEnabled(QStringLiteral("download_pushButton")));
        EXPECT_TRUE(driver->isEnabled(QStringLiteral("upload_pushButton")));
        // The next Download works (logging in again when the time-out ended the connection).
        tls->on("GET", "/api/v1/map", BackendReply(200, serverMap.toStdString(), "application/xml"));
        ASSERT_TRUE(press("download_pushButton"));
        ASSERT_TRUE(pumpUntil([&] { return host.downloaded == 1; }, 8000));
        EXPECT_EQ(status(), QStringLiteral("Download complete"));
    }
}

QStringList g_logged;

// Lines of the log while it lives, at level 1.
class LogCapture
{
public:
    LogCapture() : m_level(g_kxlibDebugLevel)
    {
        g_logged.clear();
        g_kxlibDebugLevel = 1;
        m_previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& line) {
            g_logged << line;
        });
    }
    ~LogCapture()
    {
        qInstallMessageHandler(m_previous);
        g_kxlibDebugLevel = m_level;
    }

private:
    int m_level;
    QtMessageHandler m_previous = nullptr;
};

// A 10 MB reply body where it is shown or logged: its start, with its size.
TEST_F(RuvelaDialogTest, RepliesShownOrLoggedAreCut)
{
    ASSERT_TRUE(QDir().mkpath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)));
    const std::string body(10 << 20, 'j');
    const QString size = QString::number(body.size());
    struct Case
    {
        const char* name;
        int mapStatus;   // of GET /api/v1/map
        int postStatus;  // of POST /api/v1/map
        bool upload;
        const char* after;
    };
    const Case cases[] = {
        {"503 to Download: the warning", 503, 200, false, nullptr},
        {"500 to Download: the log", 500, 200, false, "Error downloading map"},
        {"500 to the upload: the log", 503, 500, true, "Error uploading map"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tls->on("GET", "/api/v1/map", BackendReply(c.mapStatus, c.upload ? "x" : body, "text/plain"));
        tls->on("POST", "/api/v1/map", BackendReply(c.postStatus, c.postStatus == 200 ? "{}" : body, "text/plain"));
        prompts.answers = {QMessageBox::Yes};
        prompts.asked.clear();
        open();
        ASSERT_TRUE(connectAndWait());
        LogCapture log;
        press(c.upload ? "upload_pushButton" : "download_pushButton");
        if (!c.after) {
            ASSERT_TRUE(pumpUntil([&] { return !prompts.asked.isEmpty(); }, 8000));
            EXPECT_EQ(prompts.asked[0].title, QStringLiteral("Error 503"));
            const QString text = prompts.asked[0].text;
            EXPECT_LT(text.toUtf8().size(), 10 * 1024);
            EXPECT_TRUE(text.startsWith(QStringLiteral("Fieldwright received error 503 (\"jjjj")))
                << text.left(80).toStdString();
            EXPECT_TRUE(text.contains(size)) << text.right(80).toStdString();
            continue;
        }
        ASSERT_TRUE(waitStatus(QString::fromLatin1(c.after), 8000));
        const QStringList lines = g_logged.filter(QStringLiteral("reply:"));
        ASSERT_EQ(lines.size(), 1) << g_logged.join('\n').left(400).toStdString();
        EXPECT_LT(lines[0].toUtf8().size(), 10 * 1024);
        EXPECT_TRUE(lines[0].contains(QStringLiteral("jjjj")));
        EXPECT_TRUE(lines[0].contains(size)) << lines[0].right(80).toStdString();
    }
}


// A secret at each offset around the cut of a 10 KB body, with all of the body,
// what is kept for showing, or only the shown part at hand: masked whole or its
// start dropped at the cut, so no eight of its characters in a row are shown.
TEST(ShownReply, NoPieceOfASecretAcrossTheCut)
{
    const QString secret = QStringLiteral("Zq7vK2mW9xR4tY6uP1sD3fG5hJ8kL0nB2cV4");
    for (qsizetype offset = kShownReplyBytes - 50; offset <= kShownReplyBytes + 4; ++offset) {
        SCOPED_TRACE(offset);
        QByteArray body(10 * 1024, '.');
        body.replace(offset, secret.size(), secret.toLatin1());
        for (const QByteArray& start : {body, body.left(kShownReplyRoom), body.left(kShownReplyBytes + 8)}) {
            const QString shown = shownReply(start, body.size(), {QStringLiteral("unrelated"), secret});
            EXPECT_TRUE(shown.endsWith(QStringLiteral("... (10240 bytes in all)"))) << shown.right(60).toStdString();
            EXPECT_LE(shown.size(), kShownReplyBytes + 30);
            for (qsizetype i = 0; i + 8 <= secret.size(); ++i)
                EXPECT_FALSE(shown.contains(secret.mid(i, 8))) << start.size() << " " << shown.right(60).toStdString();
        }
    }
}

qsizetype loggedBytes(const QStringList& lines)
{
    qsizetype bytes = 0;
    for (const QString& line : lines)
        bytes += line.toUtf8().size();
    return bytes;
}

// A login or a status reply of more than such a reply holds: 300 MiB streamed,
// declared or not, and 10 MB of junk sent at once. Each is refused by name
// with no time passing on the test clock, the stream ends there, the log says
// what came in a short line, and the test's memory stays far below the stream.
TEST_F(RuvelaDialogTest, ShortRepliesBeyondTheirBoundAreRefused)
{
    const qint64 startMiB = peakMemoryMiB();
    const QString cause = QStringLiteral("reply larger than %1 bytes").arg(kShortReplyBytes);
    const uint64_t streamed = uint64_t(300) << 20;
    const std::string junk = FakeBackend::junk(10 * 1024 * 1024, FakeBackend::Junk::OpenString);
    struct Reply
    {
        const char* name;
        std::function<BackendReply()> make;
        const char* size;  // as the log gives it, when the reply declares it
    };
    const Reply replies[] = {
        {"300 MiB chunked", [&] { return BackendReply::generated(200, "application/json", streamed, false); }, nullptr},
        {"300 MiB declared", [&] { return BackendReply::generated(200, "application/json", streamed, true); },
         "314572800"},
        {"10 MB of junk", [&] { return BackendReply(200, junk, "text/plain"); }, "10485760"},
    };
    struct Request
    {
        const char* name;
        const char* method;
        const char* path;
        QString status;
    };
    const Request requests[] = {
        {"login", "POST", "/user_sessions", QStringLiteral("Connection failed: ") + cause},
        {"status poll", "GET", "/api/v1/network", QStringLiteral("Error reading lighting network status: ") + cause},
    };
    for (const Request& q : requests) {
        for (const Reply& r : replies) {
            SCOPED_TRACE(std::string(q.name) + ", " + r.name);
            fwtest::OffsetClock clock;
            fwtest::CurrentClockScope scope(&clock);
            clock.standStill();
            const std::shared_ptr<void> closeFirst(nullptr, [this](void*) { dialog.reset(); });
            tls->on("POST", "/user_sessions", loginAs(R"(["admin"])"));
            tls->on("GET", "/api/v1/network", json(200, R"({"code":1,"string":"Running"})"));
            tls->on(q.method, q.path, [&r](const BackendRequest&) { return r.make(); });
            open();
            fwtest::LogCapture log(1000);
            press("connect_pushButton");
            // The clock stands still: the request's bound has not run out.
            ASSERT_TRUE(waitStatus(q.status, 60000));
            const QStringList lines = log.matching(cause);
            ASSERT_EQ(lines.size(), 1) << log.lines().join('\n').left(2000).toStdString();
            EXPECT_LT(lines[0].toUtf8().size(), 10 * 1024);
            if (r.size) {
                EXPECT_TRUE(lines[0].contains(QLatin1String(r.size))) << lines[0].right(100).toStdString();
            }
            for (const QString& line : log.lines())
                EXPECT_LT(line.toUtf8().size(), 10 * 1024);
        }
    }
    EXPECT_LT(peakMemoryMiB() - startMiB, 256);
}

// A status that answers 4 MiB of junk, poll after poll for 60 s of the test
// clock: what the server answered (size and start) is logged once, each later
// poll adds a short line; a changed reply and a new connection log it again.
TEST_F(RuvelaDialogTest, UnreadableStatusIsLoggedOncePerChange)
{
    fwtest::OffsetClock clock;
    fwtest::CurrentClockScope scope(&clock);
    clock.standStill();
    const std::shared_ptr<void> closeFirst(nullptr, [this](void*) { dialog.reset(); });
    const std::string junk = FakeBackend::junk(4 << 20, FakeBackend::Junk::OpenString);
    const QString start = QString::fromStdString(junk.substr(0, 64));
    tls->on("GET", "/api/v1/network", BackendReply(200, junk, "application/json"));
    fwtest::LogCapture log(700);
    open();
    int polls = 0;
    // Each poll's reply is through once the dialog has logged it.
    const auto polled = [&] {
        ++polls;
        return pumpUntil(
            [&] { return log.lines().filter(QStringLiteral("status reply"), Qt::CaseInsensitive).size() >= polls; },
            10000);
    };
    press("connect_pushButton");
    ASSERT_TRUE(polled());
    for (int ms = 0; ms < 60000; ms += 2000) {
        clock.advance(2000);
        ASSERT_TRUE(polled()) << ms;
    }
    EXPECT_EQ(tls->count("GET", "/api/v1/network"), 31);
    EXPECT_LT(loggedBytes(log.lines()), 256 * 1024);
    QStringList shown = log.matching(start);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].contains(QStringLiteral("4194304"))) << shown[0].right(100).toStdString();

    // Another reply is logged again, and again once only.
    const std::string other = junk.substr(0, 3 << 20);
    tls->on("GET", "/api/v1/network", BackendReply(200, other, "application/json"));
    for (int i = 0; i < 2; ++i) {
        clock.advance(2000);
        ASSERT_TRUE(polled());
    }
    shown = log.matching(start);
    ASSERT_EQ(shown.size(), 2);
    EXPECT_TRUE(shown[1].contains(QString::number(other.size())));

    // Connected anew: logged again.
    press("connect_pushButton");
    ASSERT_TRUE(pumpUntil([&] { return log.matching(start).size() == 3; }, 10000));
    EXPECT_LT(loggedBytes(log.lines()), 256 * 1024);
    driver->screenshot(QStringLiteral("ruvela-unreadable-status"));

    // A stream without end or length, other junk to every poll: each refusal
    // is the same refusal, logged in full once, then a short line a poll.
    ASSERT_TRUE(polled());
    auto streams = std::make_shared<std::atomic<int>>(0);
    tls->on("GET", "/api/v1/network", [streams](const BackendRequest&) {
        const std::string mark = "\"poll " + std::to_string(++*streams) + " ";
        return BackendReply::streamed(200, "application/json", std::nullopt, [mark](std::string& piece) {
            piece = mark + FakeBackend::junk(32 * 1024, FakeBackend::Junk::OpenString);
            return BackendReply::Piece::Data;
        });
    });
    const qsizetype linesBefore = log.lines().size();
    for (int ms = 0; ms < 60000; ms += 2000) {
        clock.advance(2000);
        ASSERT_TRUE(polled()) << ms;
    }
    EXPECT_EQ(*streams, 30);
    const QStringList since = log.lines().mid(linesBefore);
    EXPECT_LT(loggedBytes(since), 16 * 1024);
    EXPECT_EQ(since.filter(QStringLiteral("\"poll ")).size(), 1) << since.join('\n').left(3000).toStdString();
    EXPECT_EQ(status(), QStringLiteral("Error reading lighting network status: reply larger than %1 bytes")
                            .arg(kShortReplyBytes));
}

}  // namespace

#include "ruveladialog_test.moc"
