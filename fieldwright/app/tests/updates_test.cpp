#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QKeyEvent>
#include <QProcess>
#include <QSettings>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QStandardPaths>
#include <functional>
#include <memory>

#include "appservices.h"
#include "appversion.h"
#include "autoupdater.h"
#include "memorycredentialstore.h"
#include "recordingdesktop.h"
#include "fakeupdateservice.h"
#include "heappeak.h"
#include "kxclock.h"
#include "kxservices.h"
#include "logcapture.h"
#include "mainwindow.h"
#include "platformmap.h"
#include "preferencesdialog.h"
#include "rvmodel.h"
#include "scriptedprompts.h"
#include "selectdemomodedialog.h"
#include "supportpassword.h"
#include "templatetypedialog.h"
#include "testhome.h"

#include <QCheckBox>
#include <QLineEdit>

namespace {

const QString kToken = QStringLiteral("eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiJ1cGRhdGVzIn0.c2lnbmF0dXJlLW9mLXRlc3Q");

using MemoryStore = fwtest::MemoryCredentialStore;
using fwtest::RecordingDesktop;

class FixedClock : public KXClock
{
public:
    QDateTime currentDateTime() const override { return at; }
    QDateTime at;
};

// Runs the event loop until the condition holds or ms passed.
bool waitFor(const std::function<bool()>& done, qint64 ms = 20000)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeAll(const QString& path, const QByteArray& data)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(data);
}

// The first word of a tool's output ("md5sum", "sha256sum"), or its exit code for cmp.
QString toolOutput(const QString& tool, const QStringList& args, int* exitCode = nullptr)
{
    QProcess p;
    p.start(tool, args);
    p.waitForFinished(20000);
    if (exitCode)
        *exitCode = p.exitCode();
    return QString::fromLocal8Bit(p.readAllStandardOutput()).section(QLatin1Char(' '), 0, 0);
}

bool logHas(const fwpeer::FakeUpdateService& service, const std::string& line)
{
    const auto log = service.log();
    return std::find(log.begin(), log.end(), line) != log.end();
}

class UpdatesTest : public ::testing::Test
{
protected:
    KXServicesScope servicesScope{appServices()};

    void SetUp() override
    {
        QSettings s;
        s.clear();
        s.setValue(QStringLiteral("firstRun"), QLatin1String(kAppVersion));
        s.setValue(QStringLiteral("editor_name"), QStringLiteral("Tester"));
        MainWindow::s_appIsInitialized = false;
        dir = QString::fromStdString(fwtest::freshDir("updates").string());
        ASSERT_TRUE(pki.create(fwtest::freshDir("pki"))) << pki.error();
        service = std::make_unique<fwpeer::FakeUpdateService>(pki);
        ASSERT_TRUE(service->start());
        s.setValue(QStringLiteral("updateUrl"), QString::fromStdString(service->url()));
        savedTls = QSslConfiguration::defaultConfiguration();
        QSslConfiguration tls = savedTls;
        tls.addCaCertificates(QString::fromStdString(pki.caCert().string()));
        QSslConfiguration::setDefaultConfiguration(tls);
        store.write(QStringLiteral("updateToken"), kToken);
        prompts = std::make_unique<ScriptedPrompts>();
        releases = {g_platformmap_release, g_firmware_codes_release, g_fixture_characterizations_release,
                    g_gtins_release};
        g_platformmap_release = g_firmware_codes_release = g_fixture_characterizations_release = g_gtins_release =
            QStringLiteral("3");
    }
    void TearDown() override
    {
        w.reset();
        MainWindow::s_clock = nullptr;
        RVModel::Instance()->purge();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        prompts.reset();
        service.reset();
        QSslConfiguration::setDefaultConfiguration(savedTls);
        g_platformmap_release = releases[0];
        g_firmware_codes_release = releases[1];
        g_fixture_characterizations_release = releases[2];
        g_gtins_release = releases[3];
    }
    MainWindow& window()
    {
        if (!w)
            w = std::make_unique<MainWindow>();
        return *w;
    }
    QString base() const { return QString::fromStdString(service->url()); }
    fwpeer::FakeUpdateService::Channel channel(const std::string& id, const std::string& version,
                                               const std::string& file, const std::string& body)
    {
        fwpeer::FakeUpdateService::Channel c;
        c.id = id;
        c.name = id + " channel";
        c.version = version;
        c.fileName = file;
        c.body = body;
        return c;
    }
    static QString dataFolder()
    {
        return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Fieldwright");
    }

    QString dir;
    fwpeer::TestPki pki;
    std::unique_ptr<fwpeer::FakeUpdateService> service;
    QSslConfiguration savedTls;
    MemoryStore store;
    std::unique_ptr<ScriptedPrompts> prompts;
    std::unique_ptr<MainWindow> w;
    QStringList releases;
};

struct Found
{
    explicit Found(AutoUpdater& u)
    {
        QObject::connect(&u, &AutoUpdater::sigUpdateItemFound, [this](UpdateItem& i) { items << i; });
        QObject::connect(&u, &AutoUpdater::sigUpdateCheckFailed, [this] { ++failed; });
        QObject::connect(&u, &AutoUpdater::sigUpdateCheckBadHash, [this] { ++badHash; });
    }
    QList<UpdateItem> items;
    int failed = 0;
    int badHash = 0;
};

}  // namespace

TEST(UpdateVersions, CompareAsNumbersWithEmptyPartsKept)
{
    struct Case
    {
        const char* text;
        quint32 major, minor, patch;
    };
    const Case reads[] = {{"4.0.9", 4, 0, 9},     {"ver4.1.0", 4, 1, 0},       {"4.0.9-beta2", 4, 0, 92},
                          {"", 0, 0, 0},          {"4.2147483648.1", 4, 0, 1}, {"4..1", 4, 0, 1},
                          {"4.2147483647", 4, 2147483647u, 0}, {"7.1.2.9", 7, 1, 2}};
    for (const Case& c : reads) {
        quint32 v[3];
        AutoUpdater::convertVerStrToVer(QLatin1String(c.text), v);
        EXPECT_EQ(v[0], c.major) << c.text;
        EXPECT_EQ(v[1], c.minor) << c.text;
        EXPECT_EQ(v[2], c.patch) << c.text;
    }
    EXPECT_TRUE(AutoUpdater::firstVersionNewer(QStringLiteral("4.0.10"), QStringLiteral("4.0.9")));
    EXPECT_TRUE(AutoUpdater::firstVersionNewer(QStringLiteral("4.1"), QStringLiteral("4.0.9")));
    EXPECT_FALSE(AutoUpdater::firstVersionNewer(QStringLiteral("4.0.9"), QStringLiteral("4.0.9")));
    EXPECT_FALSE(AutoUpdater::firstVersionNewer(QStringLiteral("4.0"), QStringLiteral("4.0.0")));
    EXPECT_FALSE(AutoUpdater::firstVersionNewer(QStringLiteral("4.0.9"), QStringLiteral("4.0.10")));

    // 31 digits: 16 bytes, the last from one digit; pairs that are not hexadecimal are skipped.
    const QByteArray d = AutoUpdater::digestFromHex(QStringLiteral("0123456789abcdefABCDEF012345678"));
    ASSERT_EQ(d.size(), 16);
    EXPECT_EQ(quint8(d[15]), 0x08);
    EXPECT_EQ(AutoUpdater::digestFromHex(QStringLiteral("zz0F")), QByteArray("\x0f", 1));
}

TEST(UpdateAddresses, UserAndPasswordStayOutOfTheLog)
{
    const char* const cases[][2] = {
        {"https://u:secret@updates.example/api?x=@", "https://***@updates.example/api?x=@"},
        {"https://token@updates.example", "https://***@updates.example"},
        {"https://updates.example/a@b", "https://updates.example/a@b"},
        {"updates.example", "updates.example"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AutoUpdater::shownAddress(QLatin1String(c[0])), QLatin1String(c[1])) << c[0];
}

TEST(UpdateSchedule, DueByMidnightsPassed)
{
    const QDateTime start(QDate(2026, 3, 10), QTime(23, 59));
    struct Case
    {
        QDateTime now;
        int wait;
        bool due;
    };
    const Case cases[] = {
        {QDateTime(QDate(2026, 3, 11), QTime(0, 1)), 1, true},
        {QDateTime(QDate(2026, 3, 10), QTime(23, 59, 59)), 1, false},
        {start.addDays(1), 7, false},
        {start.addDays(7), 7, true},
        {start.addDays(-3), 1, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MainWindow::updateCheckDue(start, c.now, c.wait), c.due) << c.now.toString().toStdString();
}

TEST_F(UpdatesTest, ListAndFileCarryTheTokenAndTheFileMatchesItsDigest)
{
    const std::string body = "<fixtures release=\"5\">" + std::string(5000, 'x') + "</fixtures>";
    service->addChannel(channel("fixtures", "5", "fixtures.xml", body));
    AutoUpdater updater;
    Found found(updater);
    updater.getUpdates(base(), QStringLiteral("/vexmoor/resources/channels"));
    ASSERT_TRUE(waitFor([&] { return !found.items.isEmpty() || found.failed; }));
    ASSERT_EQ(found.items.size(), 1);
    const UpdateItem item = found.items[0];
    EXPECT_EQ(item.m_id, QStringLiteral("fixtures"));
    EXPECT_TRUE(item.m_public);

    const QString dest = dir + QStringLiteral("/fixtures.xml");
    fwtest::LogCapture log(1000);
    updater.getFile(item.m_fileUrl, dest, item.m_md5Hash);
    ASSERT_TRUE(waitFor([&] { return QFile::exists(dest) || found.failed || found.badHash; }));
    EXPECT_EQ(found.failed + found.badHash, 0);

    EXPECT_TRUE(logHas(*service, "Authorization: Bearer " + kToken.toStdString()));
    EXPECT_TRUE(logHas(*service, "User-Agent: Fieldwright"));
    const QString served = dir + QStringLiteral("/served.xml");
    writeAll(served, QByteArray::fromStdString(body));
    int same = -1;
    toolOutput(QStringLiteral("cmp"), {served, dest}, &same);
    EXPECT_EQ(same, 0);
    EXPECT_EQ(toolOutput(QStringLiteral("md5sum"), {dest}), item.m_md5Hash);
    // The token never reaches the log.
    EXPECT_TRUE(log.matching(kToken).isEmpty());
    EXPECT_EQ(log.matching(QStringLiteral("Hash validated")).size(), 1);
}

TEST_F(UpdatesTest, WrongDigestLeavesTheDestinationAsItWas)
{
    service->addChannel(channel("gtins", "9", "gtins.xml", "new gtins"));
    const QString dest = dir + QStringLiteral("/gtins.xml");
    writeAll(dest, "the gtins in use\n");
    const QString before = toolOutput(QStringLiteral("sha256sum"), {dest});
    AutoUpdater updater;
    Found found(updater);
    updater.getFile(QString::fromStdString(service->fileUrl("gtins.xml")), dest,
                    QString::fromStdString(fwpeer::FakeUpdateService::md5Hex("other gtins")));
    ASSERT_TRUE(waitFor([&] { return found.badHash || found.failed; }));
    EXPECT_EQ(found.badHash, 1);
    EXPECT_EQ(found.failed, 0);
    EXPECT_EQ(toolOutput(QStringLiteral("sha256sum"), {dest}), before);
}

TEST_F(UpdatesTest, DownloadsAtOnceKeepTheirOwnDigestAndFailuresAreEachReported)
{
    service->addChannel(channel("fixtures", "5", "a.xml", std::string(20000, 'a')));
    service->addChannel(channel("gtins", "5", "b.xml", "bbb"));
    AutoUpdater updater;
    Found found(updater);
    const QString a = dir + QStringLiteral("/a.xml");
    const QString b = dir + QStringLiteral("/b.xml");
    updater.getFile(QString::fromStdString(service->fileUrl("a.xml")), a,
                    QString::fromStdString(fwpeer::FakeUpdateService::md5Hex(std::string(20000, 'a'))));
    updater.getFile(QString::fromStdString(service->fileUrl("b.xml")), b,
                    QString::fromStdString(fwpeer::FakeUpdateService::md5Hex("bbb")));
    ASSERT_TRUE(waitFor([&] { return (QFile::exists(a) && QFile::exists(b)) || found.badHash || found.failed; }));
    EXPECT_EQ(found.badHash, 0);
    EXPECT_EQ(readAll(b), QByteArray("bbb"));
    EXPECT_EQ(readAll(a).size(), 20000);

    // Two missing files: two failures, also after a list reply was handled.
    updater.getUpdates(base(), QStringLiteral("/vexmoor/resources/channels"));
    ASSERT_TRUE(waitFor([&] { return found.items.size() == 2; }));
    updater.getFile(QString::fromStdString(service->fileUrl("none1")), dir + QStringLiteral("/n1"), QStringLiteral("00"));
    updater.getFile(QString::fromStdString(service->fileUrl("none2")), dir + QStringLiteral("/n2"), QStringLiteral("00"));
    ASSERT_TRUE(waitFor([&] { return found.failed == 2; }));
    EXPECT_FALSE(QFile::exists(dir + QStringLiteral("/n1")));
}

TEST_F(UpdatesTest, TokenGoesOnlyToTheUpdateServiceOverHttps)
{
    fwpeer::FakeUpdateService other(pki);
    ASSERT_TRUE(other.start());
    other.addChannel(channel("gtins", "5", "g.xml", "ggg"));
    AutoUpdater updater;
    Found found(updater);
    updater.getUpdates(base(), QStringLiteral("/vexmoor/resources/channels"));
    ASSERT_TRUE(waitFor([&] { return service->listRequests() == 1 && !service->log().empty(); }));
    const QString dest = dir + QStringLiteral("/g.xml");
    updater.getFile(QString::fromStdString(other.fileUrl("g.xml")), dest,
                    QString::fromStdString(fwpeer::FakeUpdateService::md5Hex("ggg")));
    ASSERT_TRUE(waitFor([&] { return QFile::exists(dest) || found.failed; }));
    const auto log = other.log();
    ASSERT_FALSE(log.empty());
    for (const std::string& line : log)
        EXPECT_EQ(line.rfind("Authorization", 0), std::string::npos) << line;

    // Plain http: nothing is sent, the check fails.
    const int before = found.failed;
    const std::string plain = "http://127.0.0.1:" + std::to_string(service->server().port());
    updater.getFile(QString::fromStdString(plain + "/files/g.xml"), dest, QStringLiteral("00"));
    updater.getUpdates(QString::fromStdString(plain), QStringLiteral("/vexmoor/resources/channels"));
    EXPECT_EQ(found.failed, before + 2);
    EXPECT_EQ(service->listRequests(), 1);
}

TEST_F(UpdatesTest, UntrustedCertificateIsLoggedAndFails)
{
    QSslConfiguration::setDefaultConfiguration(savedTls);
    service->addChannel(channel("gtins", "5", "g.xml", "ggg"));
    fwtest::LogCapture log(1);
    AutoUpdater updater;
    Found found(updater);
    const QString dest = dir + QStringLiteral("/g.xml");
    updater.getFile(QString::fromStdString(service->fileUrl("g.xml")), dest,
                    QString::fromStdString(fwpeer::FakeUpdateService::md5Hex("ggg")));
    ASSERT_TRUE(waitFor([&] { return found.failed > 0; }));
    EXPECT_FALSE(log.matching(QStringLiteral("SSL error: '")).isEmpty());
    EXPECT_EQ(log.matching(QStringLiteral("QNetworkReply error:")).size(), 1);
    EXPECT_FALSE(QFile::exists(dest));
}

// The list and the file each answered with 300 MiB, declared or chunked: each
// is refused by name once its bound has come, the check fails once, nothing is
// written, the memory stays far below the stream and the log short. A list
// of just its bound is read.
TEST_F(UpdatesTest, RepliesBeyondTheirBoundAreRefusedByName)
{
    const std::string listPath = "/vexmoor/resources/channels";
    const uint64_t streamed = uint64_t(300) << 20;
    struct Case
    {
        const char* name;
        bool file;
        bool declared;
    };
    const Case cases[] = {
        {"list declared", false, true},
        {"list chunked", false, false},
        {"file declared", true, true},
        {"file chunked", true, false},
    };
    const QString dest = dir + QStringLiteral("/fixtures.xml");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        service->server().on("GET", c.file ? std::string("/files/big.xml") : listPath,
                             [&](const fwpeer::BackendRequest&) {
                                 return fwpeer::BackendReply::generated(200, "application/json", streamed, c.declared);
                             });
        AutoUpdater updater;
        Found found(updater);
        fwtest::LogCapture log(1000);
        ASSERT_TRUE(fwtest::HeapPeak::resetResidentPeak());
        const long long heldBefore = fwtest::HeapPeak::residentPeakMiB();
        bool ended = false;
        const long long heapPeak = fwtest::HeapPeak::during([&] {
            if (c.file)
                updater.getFile(QString::fromStdString(service->fileUrl("big.xml")), dest, QStringLiteral("00"));
            else
                updater.getUpdates(base(), QString::fromStdString(listPath));
            ended = waitFor([&] { return found.failed > 0; }, 120000);
        });
        ASSERT_TRUE(ended);
        QCoreApplication::processEvents();
        EXPECT_EQ(found.failed, 1);
        EXPECT_EQ(found.badHash, 0);
        EXPECT_TRUE(found.items.isEmpty());
        EXPECT_FALSE(QFile::exists(dest));

        const qint64 bound = c.file ? AutoUpdater::kFileBytes : AutoUpdater::kListBytes;
        const QStringList lines = log.matching(QStringLiteral("reply larger than %1 bytes").arg(bound));
        ASSERT_EQ(lines.size(), 1) << log.lines().join('\n').left(2000).toStdString();
        EXPECT_TRUE(lines[0].contains(c.file ? QLatin1String("Update file refused:")
                                             : QLatin1String("Update list refused:")));
        if (c.declared) {
            EXPECT_TRUE(lines[0].contains(QLatin1String("314572800"))) << lines[0].right(100).toStdString();
        }
        qsizetype logged = 0;
        for (const QString& line : log.lines())
            logged += line.toUtf8().size();
        EXPECT_LT(logged, 64 * 1024);
        // The sanitizer's allocator keeps what was freed a while: there the
        // heap's own peak counts, elsewhere what the process held.
        if (fwtest::HeapPeak::available()) {
            EXPECT_LT(heapPeak, 64ll << 20);
        } else {
            EXPECT_LT(fwtest::HeapPeak::residentPeakMiB() - heldBefore, 64);
        }
    }

    // A list of just its bound is read whole.
    fwpeer::FakeUpdateService full(pki);
    ASSERT_TRUE(full.start());
    full.addChannel(channel("gtins", "5", "g.xml", "ggg"));
    std::string list = full.listBody();
    list.insert(list.size() - 1, size_t(AutoUpdater::kListBytes) - list.size(), ' ');
    ASSERT_EQ(list.size(), size_t(AutoUpdater::kListBytes));
    full.setListBody(list);
    AutoUpdater updater;
    Found found(updater);
    updater.getUpdates(QString::fromStdString(full.url()), QString::fromStdString(listPath));
    ASSERT_TRUE(waitFor([&] { return !found.items.isEmpty() || found.failed; }));
    EXPECT_EQ(found.items.size(), 1);
    EXPECT_EQ(found.failed, 0);
}

// Entries of a list within its bound but with a name of 60,000 characters:
// each line that shows them is cut, with the size of the whole.
TEST_F(UpdatesTest, LongEntriesAreLoggedCut)
{
    const std::string name(60000, 'n');
    const auto entry = [&](const char* type, const std::string& attrs) {
        return R"({"data":[{"id":"fixtures","type":")" + std::string(type) + R"(","attributes":{)" + attrs + "}}]}";
    };
    const std::string whole = R"("file-url":"https://127.0.0.1/f","latest-version":"9","md5-hash":"00","name":")" +
                              name + "\"";
    const std::string cases[] = {
        entry("Channels", whole),
        entry("channels", R"("name":")" + name + "\""),
        entry("channels", whole),
    };
    prompts->answers = {QMessageBox::No};
    AutoUpdater updater;
    QObject::connect(&updater, &AutoUpdater::sigUpdateItemFound, &window(), &MainWindow::slotUpdateItemFound);
    fwtest::LogCapture log(1000);
    for (const std::string& body : cases) {
        ASSERT_LT(body.size(), size_t(AutoUpdater::kListBytes));
        log.clear();
        updater.parseResult(QByteArray::fromStdString(body));
        const QStringList shown = log.matching(QString::fromStdString(name.substr(0, 100)));
        ASSERT_FALSE(shown.isEmpty()) << body.substr(0, 60);
        for (const QString& line : shown) {
            EXPECT_LT(line.toUtf8().size(), 16 * 1024) << line.left(100).toStdString();
            EXPECT_TRUE(line.contains(QLatin1String("bytes in all"))) << line.left(100).toStdString();
        }
    }
}

TEST(UpdateList, EntriesThatAreNotWellFormedAreSkipped)
{
    AutoUpdater updater;
    fwtest::LogCapture log(1);
    struct Case
    {
        const char* body;
        int items;
        int failed;
        const char* logged;
    };
    const Case cases[] = {
        {R"({"meta":{}})", 0, 0, nullptr},
        {"not json", 0, 1, "BUG: doc is not object:"},
        {R"({"data":[{"id":"x","type":"Channels","attributes":{"name":"n"}}]})", 0, 0, "BUG: Type is not 'channels'"},
        {R"({"data":[{"id":"x","type":"channels","attributes":{}}]})", 0, 0, "BUG: Empty attrs for"},
        {R"({"data":[{"id":"x","type":"channels","attributes":{"name":"n","latest-version":"1"}}]})", 0, 0,
         "BUG: Empty update item"},
        {R"({"data":[{"id":"","type":"channels","attributes":{"name":"n","latest-version":"1",)"
         R"("file-url":"https://127.0.0.1/f","md5-hash":"00"}},{"id":"platforms","type":"channels",)"
         R"("attributes":{"name":"p","latest-version":"2","file-url":"https://127.0.0.1/p","md5-hash":"01"}}]})",
         2, 0, nullptr},
    };
    for (const Case& c : cases) {
        Found found(updater);
        const qsizetype before = log.lines().size();
        updater.parseResult(QByteArray(c.body));
        EXPECT_EQ(found.items.size(), c.items) << c.body;
        EXPECT_EQ(found.failed, c.failed) << c.body;
        if (c.logged) {
            EXPECT_EQ(log.lines().mid(before).filter(QLatin1String(c.logged)).size(), 1) << c.body;
        }
        QObject::disconnect(&updater, nullptr, nullptr, nullptr);
    }
}

TEST_F(UpdatesTest, FirstStartStoresTheEpochAndTheNextStartChecks)
{
    QSettings s;
    s.remove(QStringLiteral("updateLastCheck"));
    window();
    EXPECT_EQ(s.value(QStringLiteral("updateLastCheck")).toDateTime(), QDateTime::fromSecsSinceEpoch(0, Qt::UTC));
    EXPECT_FALSE(window().updateCheckScheduled());
    EXPECT_EQ(service->listRequests(), 0);
    w.reset();

    s.setValue(QStringLiteral("updateCheckWaitDays"), 3);
    window();
    EXPECT_TRUE(window().updateCheckScheduled());
    EXPECT_EQ(s.value(QStringLiteral("updateCheckWaitDays")).toInt(), 1);
    EXPECT_EQ(service->listRequests(), 0);
    ASSERT_TRUE(waitFor([&] { return service->listRequests() == 1; }));
}

TEST_F(UpdatesTest, AutomaticCheckAfterMidnightWithTheInjectedClock)
{
    FixedClock clock;
    MainWindow::s_clock = &clock;
    QSettings s;
    s.setValue(QStringLiteral("updateLastCheck"), QDateTime(QDate(2026, 5, 4), QTime(23, 59)));
    clock.at = QDateTime(QDate(2026, 5, 4), QTime(23, 59, 58));
    window();
    EXPECT_FALSE(window().updateCheckScheduled());
    w.reset();
    clock.at = QDateTime(QDate(2026, 5, 5), QTime(0, 1));
    window();
    EXPECT_TRUE(window().updateCheckScheduled());
    w.reset();
    s.setValue(QStringLiteral("checkForUpdates"), false);
    window();
    EXPECT_FALSE(window().updateCheckScheduled());
    // The user's check goes out all the same.
    window().on_actionCheckForUpdates_triggered();
    ASSERT_TRUE(waitFor([&] { return service->listRequests() == 1; }));
}

TEST_F(UpdatesTest, OfferedFilesInstallEachAgainstItsOwnDigest)
{
    RecordingDesktop desktop;
    FixedClock clock;
    clock.at = QDateTime(QDate(2026, 6, 1), QTime(12, 0));
    MainWindow::s_clock = &clock;
    auto app = channel("fieldwright_osx", "4.0.10", "Fieldwright-4.0.10.pkg", "installer");
    service->addChannel(app);
    service->addChannel(channel("platforms", "9", "platforms.xml", "p"));
    const std::string fixtures(3000, 'f');
    const std::string gtins = "gtin rows";
    service->addChannel(channel("fixtures", "4", "fixtures.xml", fixtures));
    service->addChannel(channel("gtins", "3.1", "gtins.xml", gtins));
    service->addChannel(channel("firmware_codes", "3", "firmware_codes.xml", "same release"));
    QSettings s;
    s.setValue(QStringLiteral("updateLastCheck"), QDateTime(QDate(2026, 5, 1), QTime(8, 0)));
    s.setValue(QStringLiteral("checkForUpdates"), false);
    prompts->answers = {QMessageBox::Yes, QMessageBox::Ok, QMessageBox::Yes, QMessageBox::Yes};
    window().on_actionCheckForUpdates_triggered();
    const QString folder = dataFolder();
    ASSERT_TRUE(waitFor([&] {
        return readAll(folder + QStringLiteral("/fixtures.xml")) == QByteArray::fromStdString(fixtures)
               && readAll(folder + QStringLiteral("/gtins.xml")) == QByteArray::fromStdString(gtins);
    }));
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/firmware_codes.xml")));
    QStringList texts;
    for (const PromptRequest& r : prompts->asked)
        texts << r.text;
    EXPECT_EQ(texts, QStringList({"A newer version of Fieldwright is available!",
                                  "When the download is complete, the installer should appear in your Downloads "
                                  "folder.",
                                  "A newer version of the Fieldwright data file is available.",
                                  "A newer version of the Fieldwright gtin codes file is available."}));
    EXPECT_EQ(prompts->asked[1].title, QStringLiteral("Downloading Update"));
    ASSERT_EQ(desktop.opened.size(), 1);
    EXPECT_EQ(desktop.opened[0].toString(), QString::fromStdString(service->fileUrl(app.fileName)));
    EXPECT_EQ(s.value(QStringLiteral("updateLastCheck")).toDateTime(), clock.at);

    // Files fetched in this run are not offered again; the application says no.
    prompts->asked.clear();
    prompts->answers = {QMessageBox::No};
    const int n = service->listRequests();
    window().on_actionCheckForUpdates_triggered();
    ASSERT_TRUE(waitFor([&] { return service->listRequests() > n && !prompts->asked.isEmpty(); }));
    EXPECT_EQ(prompts->asked.size(), 1);
    EXPECT_EQ(s.value(QStringLiteral("updateCheckWaitDays")).toInt(), 7);
}

TEST_F(UpdatesTest, InstallerElsewhereIsNotOpenedAndUpToDateIsSaid)
{
    RecordingDesktop desktop;
    auto app = channel("fieldwright_osx", "4.1", "x.pkg", "i");
    app.fileUrl = "https://downloads.elsewhere.example/x.pkg";
    service->addChannel(app);
    prompts->answers = {QMessageBox::Yes};
    window().on_actionCheckForUpdates_triggered();
    ASSERT_TRUE(waitFor([&] { return !prompts->asked.isEmpty(); }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(desktop.opened.isEmpty());
    EXPECT_EQ(prompts->asked.size(), 1);

    fwpeer::FakeUpdateService same(pki);
    ASSERT_TRUE(same.start());
    same.addChannel(channel("fieldwright_osx", "4.0.9", "y.pkg", "i"));
    QSettings().setValue(QStringLiteral("updateUrl"), QString::fromStdString(same.url()));
    prompts->asked.clear();
    window().on_actionCheckForUpdates_triggered();
    ASSERT_TRUE(waitFor([&] { return !prompts->asked.isEmpty(); }));
    EXPECT_EQ(prompts->asked[0].text, QStringLiteral("Fieldwright is up to date!"));
    EXPECT_EQ(prompts->asked[0].informativeText,
              QStringLiteral("Version 4.0.9 is currently the newest version available."));
}

TEST_F(UpdatesTest, EmptyListPathAsksTheBaseAddressAlone)
{
    fwpeer::FakeUpdateService root(pki, "/");
    ASSERT_TRUE(root.start());
    QSettings s;
    s.setValue(QStringLiteral("updateUrl"), QString::fromStdString(root.url()));
    s.setValue(QStringLiteral("updateFile"), QString());
    window().on_actionCheckForUpdates_triggered();
    ASSERT_TRUE(waitFor([&] { return root.listRequests() == 1; }));
}

TEST_F(UpdatesTest, OneFailureMessagePerCheck)
{
    QSettings().setValue(QStringLiteral("updateFile"), QStringLiteral("/missing"));
    window().slotCheckForUpdates();
    ASSERT_TRUE(waitFor([&] { return !prompts->asked.isEmpty(); }));
    window().slotUpdateCheckFailed();
    EXPECT_EQ(prompts->asked.size(), 1);
    EXPECT_EQ(prompts->asked[0].text, QStringLiteral("Unable to connect to update file"));
    EXPECT_EQ(prompts->asked[0].informativeText,
              QStringLiteral("Fieldwright was unable to connect to the server that contains the update file."));
    // A new check can say it again.
    window().slotCheckForUpdates();
    ASSERT_TRUE(waitFor([&] { return prompts->asked.size() == 2; }));
}

// A server that answers beyond a bound is not said to be out of reach: the box
// names what was refused and why. A refused file is offered again by the next
// check, and a check asked for answers also when nothing is newer.
TEST_F(UpdatesTest, RefusedRepliesAreNamedAndEachAskedCheckAnswers)
{
    service->addChannel(channel("fixtures", "4", "fixtures.xml", "f"));
    service->server().on("GET", "/files/fixtures.xml", [](const fwpeer::BackendRequest&) {
        return fwpeer::BackendReply::generated(200, "application/octet-stream",
                                               uint64_t(AutoUpdater::kFileBytes) + 4096, true);
    });
    const QString folder = dataFolder();
    QFile::remove(folder + QStringLiteral("/fixtures.xml"));
    const auto check = [&](QList<QMessageBox::StandardButton> answers, qsizetype boxes) {
        prompts->asked.clear();
        prompts->answers = answers;
        window().on_actionCheckForUpdates_triggered();
        return waitFor([&] { return prompts->asked.size() >= boxes; });
    };

    // The file: offered, fetched, refused for its size.
    ASSERT_TRUE(check({QMessageBox::Yes, QMessageBox::Ok}, 2));
    EXPECT_EQ(prompts->asked[0].text, QStringLiteral("A newer version of the Fieldwright data file is available."));
    EXPECT_EQ(prompts->asked[1].text, QStringLiteral("The update file was refused"));
    EXPECT_EQ(prompts->asked[1].informativeText,
              QStringLiteral("The update server answered, but the update file fixtures.xml was refused: reply "
                             "larger than %1 bytes.")
                  .arg(AutoUpdater::kFileBytes));
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/fixtures.xml")));

    // The next check offers it again.
    ASSERT_TRUE(check({QMessageBox::No}, 1));
    EXPECT_EQ(prompts->asked[0].text, QStringLiteral("A newer version of the Fieldwright data file is available."));

    // Nothing newer: the check still says so.
    g_platformmap_release = QStringLiteral("4");
    ASSERT_TRUE(check({}, 1));
    EXPECT_EQ(prompts->asked[0].text, QStringLiteral("Fieldwright is up to date!"));
    EXPECT_EQ(prompts->asked[0].informativeText,
              QStringLiteral("No newer version of Fieldwright or of its data files is offered."));

    // The list beyond its bound.
    std::string list = service->listBody();
    list.insert(list.size() - 1, size_t(AutoUpdater::kListBytes) + 1 - list.size(), ' ');
    service->setListBody(list);
    ASSERT_TRUE(check({}, 1));
    EXPECT_EQ(prompts->asked[0].text, QStringLiteral("The update list was refused"));
    EXPECT_EQ(prompts->asked[0].informativeText,
              QStringLiteral("The update server answered, but its list of updates was refused: reply larger than "
                             "%1 bytes.")
                  .arg(AutoUpdater::kListBytes));
    QCoreApplication::processEvents();
    EXPECT_EQ(prompts->asked.size(), 1);
}

TEST_F(UpdatesTest, PreferencesStoreTheLogLevelAndGuardSupportMode)
{
    fwtest::LogCapture log(1);
    const int level = g_kxlibDebugLevel;
    QSettings s;
    for (const char* text : {"0", "abc", "", "999"}) {
        PreferencesDialog d;
        d.logLevel_lineEdit->setText(QLatin1String(text));
        d.accepted();
    }
    EXPECT_EQ(s.value(QStringLiteral("logLevel")).toInt(), 999);
    EXPECT_EQ(g_kxlibDebugLevel, 999);
    ASSERT_EQ(log.matching(QStringLiteral("Log level set to")).size(), 1);
    EXPECT_TRUE(log.matching(QStringLiteral("Log level set to"))[0].contains(QStringLiteral("999")));
    {
        PreferencesDialog d;
        d.accepted();  // the same level again: nothing
    }
    EXPECT_EQ(log.matching(QStringLiteral("Log level set to")).size(), 1);
    g_kxlibDebugLevel = level;

    s.setValue(QStringLiteral("kxspw"), SupportPassword::hash(QStringLiteral("opensesam")));
    {
        PreferencesDialog d;
        prompts->textAnswers = {QStringLiteral("wrong1"), QStringLiteral("wrong2"), QStringLiteral("Opensesam")};
        for (int i = 0; i < 4; ++i) {
            d.enableSupportMode_checkBox->click();
            EXPECT_FALSE(d.enableSupportMode_checkBox->isChecked()) << i;
        }
        EXPECT_EQ(prompts->texts.size(), 3);
        EXPECT_TRUE(prompts->texts[0].password);
        EXPECT_EQ(prompts->texts[0].label, QStringLiteral("Enter the password to enable this mode:"));
        EXPECT_FALSE(s.value(QStringLiteral("supportModeEnabled")).toBool());
    }
    {
        PreferencesDialog d;
        prompts->textAnswers = {QStringLiteral("opensesam")};
        d.enableSupportMode_checkBox->click();
        EXPECT_TRUE(d.enableSupportMode_checkBox->isChecked());
        d.on_buttonBox_accepted();
        EXPECT_TRUE(s.value(QStringLiteral("supportModeEnabled")).toBool());
    }
    // An empty stored value lets no entry in, not even an empty one.
    for (const QString& stored : {QString(), QStringLiteral("plain text")}) {
        s.setValue(QStringLiteral("kxspw"), stored);
        PreferencesDialog d;
        prompts->textAnswers = {QString()};
        d.enableSupportMode_checkBox->setChecked(false);
        d.enableSupportMode_checkBox->click();
        EXPECT_FALSE(d.enableSupportMode_checkBox->isChecked()) << stored.toStdString();
    }
    // Advanced gateway addressing asks; No unchecks it.
    {
        PreferencesDialog d;
        prompts->asked.clear();
        prompts->answers = {QMessageBox::No};
        d.advancedGatewayAddressing_checkBox->click();
        EXPECT_FALSE(d.advancedGatewayAddressing_checkBox->isChecked());
        ASSERT_EQ(prompts->asked.size(), 1);
        EXPECT_EQ(prompts->asked[0].title, QStringLiteral("Advanced Feature"));
    }
}

TEST_F(UpdatesTest, TurningChecksOnInThePreferencesChecksAtOnce)
{
    QSettings s;
    s.setValue(QStringLiteral("checkForUpdates"), false);
    prompts->preferences = [] { QSettings().setValue(QStringLiteral("checkForUpdates"), true); };
    window().on_actionPrefs_triggered();
    ASSERT_TRUE(waitFor([&] { return service->listRequests() == 1; }));
    EXPECT_EQ(prompts->dialogs.filter(QStringLiteral("Preferences")).size(), 1);
}

TEST_F(UpdatesTest, SecretsNeverReachTheSettingsFile)
{
    QSettings s;
    // A token an older installation kept in the settings moves to the store.
    store.secrets.clear();
    s.setValue(QStringLiteral("updateToken"), kToken);
    EXPECT_EQ(CredentialStore::updateToken(), kToken);
    EXPECT_FALSE(s.contains(QStringLiteral("updateToken")));
    EXPECT_EQ(store.secrets.value(QStringLiteral("updateToken")), kToken);

    s.setValue(QStringLiteral("kxspw"), SupportPassword::hash(QStringLiteral("opensesam")));
    const int level = g_kxlibDebugLevel;
    {
        PreferencesDialog d;
        prompts->textAnswers = {QStringLiteral("opensesam")};
        d.enableSupportMode_checkBox->click();
        d.on_buttonBox_accepted();
    }
    g_kxlibDebugLevel = level;
    service->addChannel(channel("gtins", "3", "gtins.xml", "g"));
    window().on_actionCheckForUpdates_triggered();
    ASSERT_TRUE(waitFor([&] { return service->listRequests() == 1; }));
    window().writeSettings();
    s.sync();
    const QByteArray file = readAll(s.fileName());
    ASSERT_FALSE(file.isEmpty());
    EXPECT_FALSE(file.contains(kToken.toLatin1()));
    EXPECT_FALSE(file.contains("opensesam"));
    EXPECT_TRUE(file.contains("pbkdf2-sha256"));
}

TEST(ApplicationDialogs, ModeChoiceKeysAndTemplateDefaults)
{
    struct Case
    {
        int key;
        int choice;
    };
    for (const Case c : {Case{Qt::Key_T, 1}, Case{Qt::Key_C, 2}, Case{Qt::Key_Escape, 0}}) {
        SelectDemoModeDialog d;
        d.show();
        QKeyEvent press(QEvent::KeyPress, c.key, Qt::NoModifier, c.key == Qt::Key_T ? QStringLiteral("t") : QString());
        QCoreApplication::sendEvent(&d, &press);
        EXPECT_EQ(d.m_choice, c.choice) << c.key;
        EXPECT_FALSE(d.isVisible()) << c.key;
        EXPECT_EQ(d.result(), int(QDialog::Rejected)) << c.key;
    }
    TemplateTypeDialog t;
    EXPECT_EQ(t.getTemplateType(), 0);
    EXPECT_EQ(t.getTemplateFormat(), 1);
}
