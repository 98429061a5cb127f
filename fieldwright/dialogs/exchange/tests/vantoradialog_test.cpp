#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSslConfiguration>
#include <QStackedWidget>

#include <limits>
#include <memory>
#include <mutex>
#include <string>

#include <nlohmann/json.hpp>

#include "dialogdriver.h"
#include "fakebackend.h"
#include "gateway.h"
#include "group.h"
#include "latemapworker.h"
#include "logcapture.h"
#include "mapbackgroundimage.h"
#include "memorycredentialstore.h"
#include "offsetclock.h"
#include "pmu.h"
#include "replybody.h"
#include "resourceid.h"
#include "rvmodel.h"
#include "rvnetwork.h"
#include "rvroom.h"
#include "rvrule.h"
#include "rvzone.h"
#include "scriptedprompts.h"
#include "sensor.h"
#include "testhome.h"
#include "testpki.h"
#include "vantoradialog.h"
#include "vantorakit.h"

using fwpeer::BackendReply;
using fwpeer::BackendRequest;
using fwpeer::FakeBackend;
using fwtest::DialogDriver;
using fwtest::pumpUntil;

TEST(VantoraBase58, DigitsOfTheRecordNumber)
{
    const struct
    {
        quint64 value;
        const char* text;
    } cases[] = {
        {0, ""},
        {57, "Z"},
        {58, "21"},
        {quint64(std::numeric_limits<qint64>::max()), "npL6MjP8Qfc"},
        {std::numeric_limits<quint64>::max(), "JPwcyDCgEup"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VantoraDialog::convertLongLongToBase58(c.value).toStdString(), c.text) << c.value;
    // The backend's own text form, where its range reaches.
    for (qint64 n : {qint64(1), qint64(57), qint64(58), qint64(3364), std::numeric_limits<qint64>::max()})
        EXPECT_EQ(VantoraDialog::convertLongLongToBase58(quint64(n)).toStdString(), api::ResourceID::of(n).String());
}

TEST(VantoraActions, StatusTexts)
{
    EXPECT_EQ(VantoraDialog::actionToString(0), QStringLiteral("Nothing"));
    EXPECT_EQ(VantoraDialog::actionToString(11), QStringLiteral("Loading Vantora Map into Fieldwright"));
    EXPECT_EQ(VantoraDialog::actionToString(13), QString());
    EXPECT_EQ(VantoraDialog::actionToString(20), QStringLiteral("Exit"));
    EXPECT_EQ(VantoraDialog::actionToString(21), QStringLiteral("Creating Node"));
    EXPECT_EQ(VantoraDialog::actionToString(23), QStringLiteral("Creating Gateway"));
    EXPECT_EQ(VantoraDialog::actionToString(24), QStringLiteral("Bug: no action found"));
}

// The whole comparison run: every request with its address and headers, and
// each record type decoded into the downloaded set.
TEST_F(VantoraDialogTest, CompareRunDownloadsTheSiteIntoTheDownloadedSet)
{
    open();
    EXPECT_EQ(driver->text(QStringLiteral("siteName_lineEdit")), QStringLiteral("HQ"));
    EXPECT_EQ(driver->text(QStringLiteral("password_lineEdit")), QStringLiteral("pw"));
    EXPECT_FALSE(driver->isEnabled(QStringLiteral("upload_pushButton")));
    press("compare_pushButton");
    ASSERT_EQ(dialog->actionQueue().size(), 11);
    ASSERT_TRUE(runQueue());
    EXPECT_EQ(driver->find<QStackedWidget>(QStringLiteral("stackedWidget"))->currentWidget()->objectName(),
              QStringLiteral("compare_page"));

    const std::string q = "?site_id=st2&area_id=ar5";
    const std::vector<std::string> expected = {
        "POST /api/v1/auth/user",           "GET /api/v1/sites", "GET /api/v1/areas?site_id=st2",
        "GET /api/v1/networks" + q,         "GET /api/v1/groups?site_id=st2",
        "GET /api/v1/nodes" + q,            "GET /api/v1/gateways" + q, "GET /api/v1/images/im9"};
    EXPECT_EQ(targets(), expected);
    const auto requests = backend->requests();
    ASSERT_EQ(requests.size(), expected.size());
    EXPECT_EQ(requests[0].header("content-type"), "application/json");
    EXPECT_FALSE(requests[0].hasHeader("authorization"));
    for (size_t i = 1; i < requests.size(); ++i) {
        EXPECT_EQ(requests[i].header("authorization"), "Bearer tok");
        EXPECT_EQ(requests[i].header("accept"), "application/vnd.api+json");
    }
    EXPECT_EQ(dialog->siteId(), QStringLiteral("st2"));
    EXPECT_EQ(dialog->areaId(), QStringLiteral("ar5"));

    RVModel& set = *dialog->downloadedSet();
    // Networks in reply order, "Z" taken off, the encrypted one marked.
    EXPECT_EQ(nwids(set), QStringList({"A01", "A01E", "B03"}));
    ASSERT_EQ(set.m_networks.size(), 3);
    EXPECT_FALSE(set.m_networks[0]->m_encrypted);
    EXPECT_TRUE(set.m_networks[1]->m_encrypted);
    ASSERT_EQ(set.m_rooms.size(), 1);
    EXPECT_EQ(set.m_rooms[0]->m_name, QStringLiteral("Default Room"));
    ASSERT_EQ(set.m_zones.size(), 3);
    ASSERT_EQ(set.m_rules.size(), 3);
    for (int i = 0; i < 3; ++i) {
        const QString nwid = set.m_networks[i]->nwid();
        EXPECT_EQ(set.m_zones[i]->m_zoneId, 80 + i);
        EXPECT_EQ(set.m_zones[i]->m_networkId, nwid);
        EXPECT_EQ(set.m_zones[i]->m_name, QStringLiteral("Zone for ") + nwid);
        EXPECT_EQ(set.m_zones[i]->m_roomUuid, set.m_rooms[0]->m_uuid);
        EXPECT_EQ(set.m_zones[i]->m_ruleUuid, set.m_rules[i]->m_uuid);
        EXPECT_EQ(set.m_rules[i]->m_name, QStringLiteral("Rule for ") + nwid);
    }

    // Groups: the root, then ids from reply positions + 1; the leaf group makes none.
    QList<quint16> ids;
    for (Group* g : set.m_groups)
        if (!g->m_vantoraId.isEmpty())
            ids << g->m_id;
    EXPECT_EQ(ids, QList<quint16>({1, 3}));
    ASSERT_TRUE(set.getGroupByVantoraID(QStringLiteral("gp3")));
    EXPECT_EQ(set.getGroupByVantoraID(QStringLiteral("gp3"))->m_parentId, 1);
    ASSERT_TRUE(set.getGroupByID(0));
    EXPECT_TRUE(set.getGroupByID(0)->m_vantoraId.isEmpty());

    // Nodes: the fixture and three sensors; kind 2 and the serial "12AB" make nothing.
    ASSERT_EQ(set.m_pmus.size(), 1);
    PMU* lamp = set.m_pmus[0];
    EXPECT_EQ(lamp->m_EEsn, 1234u);
    EXPECT_EQ(lamp->m_mapName, QStringLiteral("Lamp 1"));
    EXPECT_EQ(lamp->m_EEname, QStringLiteral("Lamp 1"));
    EXPECT_EQ(lamp->m_networkId, QStringLiteral("A01E"));
    EXPECT_EQ(lamp->m_zoneId, 81);
    EXPECT_EQ(lamp->m_groupId, 1);
    EXPECT_EQ(lamp->m_EEminDim, 0x8000u);
    EXPECT_EQ(lamp->m_EEdelay, 0);
    EXPECT_EQ(lamp->x(), 10.5);
    EXPECT_EQ(lamp->y(), 20.0);
    ASSERT_EQ(set.m_sensors.size(), 3);
    EXPECT_EQ(set.m_sensors[0]->m_EEsn, 4660u);
    EXPECT_EQ(set.m_sensors[0]->m_zoneId, 82);
    EXPECT_EQ(set.m_sensors[1]->m_networkId, QStringLiteral("A01"));
    EXPECT_EQ(set.m_sensors[1]->m_zoneId, 80);
    EXPECT_TRUE(set.m_sensors[2]->m_networkId.isEmpty());
    EXPECT_EQ(set.m_sensors[2]->m_zoneId, 0);

    // Gateways: a serial beyond the signed 32-bit range kept; an unknown network is A01.
    ASSERT_EQ(set.m_gateways.size(), 2);
    EXPECT_EQ(set.m_gateways[0]->getSN(), 3000000000ull);
    EXPECT_EQ(set.m_gateways[0]->getNetworkID(), QStringLiteral("B03"));
    EXPECT_EQ(set.m_gateways[0]->x(), 5.0);
    EXPECT_EQ(set.m_gateways[1]->getNetworkID(), QStringLiteral("A01"));

    ASSERT_EQ(set.m_backgroundImages.size(), 1);
    const MapBackgroundImage* image = set.m_backgroundImages[0];
    EXPECT_EQ(image->m_name, QStringLiteral("plan.png"));
    EXPECT_EQ(image->m_mimeType, QStringLiteral("image/png"));
    EXPECT_EQ(image->m_scale, 2.5);
    EXPECT_EQ(image->m_mapBounds, QRectF(0, 0, 640, 480));
    EXPECT_EQ(image->m_data, QByteArray("iVBORw0KGgo="));
    EXPECT_TRUE(model.m_networks.isEmpty());
    fwtest::saveScreenshot(dialog.get(), QStringLiteral("vantoradialog_compare_page"));

    press("back_pushButton");
    EXPECT_EQ(driver->find<QStackedWidget>(QStringLiteral("stackedWidget"))->currentWidget()->objectName(),
              QStringLiteral("connect_page"));
}

// A download replaces the open map with the downloaded records and closes the
// dialog; the open map keeps them after the dialog is gone.
TEST_F(VantoraDialogTest, DownloadHandsTheRecordsToTheOpenMapAndCloses)
{
    model.createRVNetwork(QStringLiteral("C05"));
    open();
    QSignalSpy rejected(dialog.get(), &QDialog::rejected);
    press("download_pushButton");
    ASSERT_TRUE(runQueue());
    EXPECT_EQ(rejected.count(), 1);
    EXPECT_EQ(nwids(model), QStringList({"A01", "A01E", "B03"}));
    EXPECT_TRUE(dialog->downloadedSet()->m_pmus.isEmpty());
    EXPECT_TRUE(dialog->downloadedSet()->m_groups.isEmpty());
    dialog.reset();
    driver.reset();
    ASSERT_EQ(model.m_pmus.size(), 1);
    EXPECT_EQ(model.m_pmus[0]->m_mapName, QStringLiteral("Lamp 1"));
    EXPECT_EQ(model.m_sensors.size(), 3);
    EXPECT_EQ(model.m_gateways.size(), 2);
    EXPECT_EQ(model.m_backgroundImages.size(), 1);
    // Our own root group stays the only group with id 0.
    int roots = 0;
    for (Group* g : model.m_groups)
        roots += g->m_id == 0;
    EXPECT_EQ(roots, 1);
    EXPECT_TRUE(model.getGroupByVantoraID(QStringLiteral("gp1")));
}

// A worker handed off while the download runs (a dialog closed meanwhile) is awaited before the
// records are loaded into the map: what it delivers reaches the map it began on.
TEST_F(VantoraDialogTest, DownloadWaitsForAWorkerHandedOffWhileItRan)
{
    open();
    press("download_pushButton");
    fwtest::LateMapWorker late(model, [this] { return status() == QStringLiteral("Finishing the device work of closed dialogs..."); });
    ASSERT_TRUE(runQueue());
    EXPECT_TRUE(late.gone());
    EXPECT_EQ(late.applied, 1);
    EXPECT_EQ(late.dropped, 0);
}

// Compare or Download pressed again while its run goes: the button is grey, the
// press queues nothing and asks nothing; every request goes once.
TEST_F(VantoraDialogTest, SecondPressWhileItsRunGoesStartsNothing)
{
    for (const char* name : {"compare_pushButton", "download_pushButton"}) {
        SCOPED_TRACE(name);
        backend->clearLog();
        prompts.asked.clear();
        open();
        press(name);
        auto* button = driver->find<QPushButton>(QLatin1String(name));
        EXPECT_FALSE(button->isEnabled());
        const qsizetype queued = dialog->actionQueue().size();
        ASSERT_GT(queued, 0);
        emit button->pressed();
        EXPECT_EQ(dialog->actionQueue().size(), queued);
        ASSERT_TRUE(runQueue());
        EXPECT_TRUE(prompts.asked.isEmpty()) << prompts.asked.value(0).text.toStdString();
        EXPECT_EQ(backend->logins(), 1);
        EXPECT_EQ(backend->count("GET", "/api/v1/groups"), 1);
        EXPECT_EQ(backend->count("GET", "/api/v1/images/im9"), 1);
        clock.advance(100);
        EXPECT_TRUE(button->isEnabled());
    }
}

TEST_F(VantoraDialogTest, NetworkIdThatDoesNotDecodeStopsTheRun)
{
    backend->on("GET", "/api/v1/networks?site_id=st2&area_id=ar5",
                listReply(R"({"data":[{"id":"nw1","attributes":{"kx_network_id":"A01"}},
                                {"id":"nw2","attributes":{"kx_network_id":"Q01"}}]})"));
    open();
    press("compare_pushButton");
    ASSERT_TRUE(runQueue());
    EXPECT_EQ(status(), QStringLiteral("Error: Bad nwstr: Q01"));
    EXPECT_TRUE(statusIsRed());
    RVModel& set = *dialog->downloadedSet();
    EXPECT_EQ(nwids(set), QStringList({"A01"}));
    EXPECT_TRUE(set.m_rooms.isEmpty());
    EXPECT_TRUE(set.m_zones.isEmpty());
    EXPECT_EQ(backend->count("GET", "/api/v1/groups"), 0);
}

// Group ids are 16 bits from 1: a reply whose 65536th element is a group is refused with
// its message and builds no group; leaf groups there take no id and pass.
TEST_F(VantoraDialogTest, MoreGroupsThanIdsAreRefused)
{
    for (const bool lastIsLeaf : {false, true}) {
        SCOPED_TRACE(lastIsLeaf);
        std::string groups = R"({"data":[{"id":"gp1","attributes":{"name":"North"},"relationships":{}})";
        const auto add = [&](int i, bool leaf) {
            groups += R"(,{"id":"g)" + std::to_string(i) + R"(","attributes":{"name":"x"},"relationships":{)";
            groups += leaf ? R"("node":{"data":{"id":"nd1"}},"parent_group":{"data":{"id":"gp1"}}}})" : "}}";
        };
        for (int i = 1; i < 65535; ++i)
            add(i, true);
        add(65535, lastIsLeaf);
        backend->on("GET", "/api/v1/groups?site_id=st2", listReply(groups + "]}"));
        open();
        press("compare_pushButton");
        ASSERT_TRUE(runQueue(60000));
        RVModel& set = *dialog->downloadedSet();
        Group* north = set.getGroupByVantoraID(QStringLiteral("gp1"));
        if (lastIsLeaf) {
            ASSERT_TRUE(north);
            EXPECT_EQ(north->m_id, 1);
            EXPECT_EQ(backend->count("GET", "/api/v1/nodes"), 1);
        } else {
            EXPECT_EQ(status(), QStringLiteral("Error: Too many groups (at most 65535)"));
            EXPECT_TRUE(statusIsRed());
            EXPECT_EQ(north, nullptr);
            EXPECT_EQ(set.getGroupByVantoraID(QStringLiteral("g65535")), nullptr);
            EXPECT_EQ(backend->count("GET", "/api/v1/nodes"), 0);
        }
        backend->clearLog();
    }
}

TEST_F(VantoraDialogTest, RefusedLoginEndsTheRun)
{
    backend->on("POST", "/api/v1/auth/user",
                BackendReply(401, FakeBackend::errorDocument(401, "401", "Unauthorized", "bad password")));
    open();
    press("compare_pushButton");
    ASSERT_TRUE(runQueue());
    EXPECT_EQ(status(), QStringLiteral("Error: Connection failed"));
    EXPECT_TRUE(statusIsRed());
    EXPECT_TRUE(dialog->actionQueue().isEmpty());
    EXPECT_EQ(targets(), std::vector<std::string>{"POST /api/v1/auth/user"});
    EXPECT_EQ(driver->find<QStackedWidget>(QStringLiteral("stackedWidget"))->currentWidget()->objectName(),
              QStringLiteral("connect_page"));
    fwtest::saveScreenshot(dialog.get(), QStringLiteral("vantoradialog_login_refused"));
}

// The login and a command answered with 10 MB that is no JSON: the run stops,
// and each log line is short and gives the reply's size.
TEST_F(VantoraDialogTest, JunkRepliesAreLoggedCut)
{
    const std::string junk = FakeBackend::junk(10 * 1024 * 1024, FakeBackend::Junk::OpenString);
    struct Case
    {
        const char* name;
        const char* method;
        const char* path;
        QString status;
    };
    const Case cases[] = {
        {"authorize", "POST", "/api/v1/auth/user",
         QStringLiteral("Error: Connection failed: reply larger than %1 bytes").arg(kShortReplyBytes)},
        {"command", "GET", "/api/v1/sites", QStringLiteral("Error: QJsonDocument::fromJson: doc is not object")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        backend->acceptLogins("tok", 4102444800);
        backend->on("GET", "/api/v1/sites", listReply(kSites));
        backend->on(c.method, c.path, BackendReply(200, junk, "text/plain"));
        open();
        fwtest::LogCapture log(1000);
        press("compare_pushButton");
        ASSERT_TRUE(runQueue());
        EXPECT_EQ(status(), c.status);
        EXPECT_TRUE(statusIsRed());
        const QStringList sized = log.matching(QStringLiteral("10485760"));
        ASSERT_EQ(sized.size(), 1) << log.lines().join('\n').left(2000).toStdString();
        EXPECT_TRUE(sized[0].contains(QString::fromStdString(junk.substr(0, 64))));
        for (const QString& line : log.lines())
            EXPECT_LT(line.toUtf8().size(), 10 * 1024) << line.left(200).toStdString();
        fwtest::saveScreenshot(dialog.get(), QStringLiteral("vantoradialog_junk_") + QLatin1String(c.name));
    }
}

TEST_F(VantoraDialogTest, UntrustedCertificateFailsTheLogin)
{
    trustTestCa(false);
    open();
    press("compare_pushButton");
    ASSERT_TRUE(runQueue());
    // The certificate errors end the wait; the failed reply reports after them.
    EXPECT_TRUE(pumpUntil([&] { return status() == QStringLiteral("Error: Connection failed"); }, 5000))
        << status().toStdString();
    EXPECT_TRUE(dialog->actionQueue().isEmpty());
    EXPECT_TRUE(dialog->authorization().isEmpty());
    EXPECT_EQ(backend->logins(), 0);
}

// The login goes out as UTF-8 JSON; a server text behind "https://" is cut to the host.
TEST_F(VantoraDialogTest, LoginSendsTheCredentialsAsUtf8)
{
    store.secrets.insert(QStringLiteral("vn_password"), QString::fromUtf8("pässwörd✓"));
    QSettings().setValue(QStringLiteral("vn_server"), QStringLiteral("https://127.0.0.1:%1").arg(backend->port()));
    open();
    press("compare_pushButton");
    ASSERT_TRUE(runQueue());
    ASSERT_GE(backend->requests().size(), 1u);
    const std::string body = backend->requests()[0].body;
    EXPECT_NE(body.find("\"password\":\"pässwörd✓\""), std::string::npos) << body;
    const auto doc = nlohmann::json::parse(body);
    EXPECT_EQ(doc, nlohmann::json({{"organization", "acme"}, {"email", "me@acme.test"}, {"password", "pässwörd✓"}}));
    EXPECT_EQ(driver->text(QStringLiteral("server_lineEdit")), QStringLiteral("127.0.0.1:%1").arg(backend->port()));
}

// A reply that times out is aborted: released later it is decoded by nothing
// and does not end the wait of the request after it.
TEST_F(VantoraDialogTest, TimedOutReplyIsNeverDecoded)
{
    // Under the wrong decoder these sites would be read as network B07.
    backend->on("GET", "/api/v1/sites",
                listReply(R"({"data":[{"id":"st2","attributes":{"name":"HQ","kx_network_id":"B07"}}]})"));
    backend->on("GET", "/api/v1/networks", listReply(R"({"data":[{"id":"nw1","attributes":{"kx_network_id":"A01"}}]})"));
    backend->hold("GET", "/api/v1/sites");
    open();
    press("compare_pushButton");
    ASSERT_TRUE(waitHeld(1));
    ASSERT_TRUE(dialog->waitingForResponse());
    clock.advance(14999);
    EXPECT_TRUE(dialog->waitingForResponse());
    clock.advance(1);
    EXPECT_EQ(status(), QStringLiteral("Error: Request timed out."));
    EXPECT_TRUE(statusIsRed());
    EXPECT_TRUE(dialog->actionQueue().isEmpty());
    EXPECT_FALSE(dialog->waitingForResponse());

    // The next request is in flight when the late reply is let go.
    backend->hold("GET", "/api/v1/networks");
    dialog->actionQueue().append({VantoraDialog::ActionGetNetworks, QString()});
    ASSERT_TRUE(waitHeld(2));
    backend->release("GET", "/api/v1/sites");
    ASSERT_TRUE(pumpUntil([&] { return backend->held() == 1; }, 5000));
    pumpUntil([] { return false; }, 200);
    EXPECT_TRUE(dialog->waitingForResponse());
    EXPECT_TRUE(dialog->downloadedSet()->m_networks.isEmpty());
    EXPECT_TRUE(dialog->siteId().isEmpty());

    backend->release("GET", "/api/v1/networks");
    ASSERT_TRUE(runQueue());
    EXPECT_EQ(nwids(*dialog->downloadedSet()), QStringList({"A01"}));
}

// A site id that is no record id never reaches an address.
TEST_F(VantoraDialogTest, SiteIdThatIsNoRecordIdStopsTheRun)
{
    backend->on("GET", "/api/v1/sites", listReply(R"({"data":[{"id":"a/../b?x=1","attributes":{"name":"HQ"}}]})"));
    open();
    press("compare_pushButton");
    ASSERT_TRUE(runQueue());
    EXPECT_EQ(status(), QStringLiteral("Error: Bad record id: a/../b?x=1"));
    EXPECT_TRUE(statusIsRed());
    EXPECT_EQ(targets(), std::vector<std::string>({"POST /api/v1/auth/user", "GET /api/v1/sites"}));
    for (const BackendRequest& r : backend->requests())
        EXPECT_EQ(r.target.find("a/../b"), std::string::npos) << r.target;
    EXPECT_TRUE(dialog->siteId().isEmpty());
}

// Each run looks for its site afresh: a site found by an earlier run is not reused.
TEST_F(VantoraDialogTest, SiteNotFoundStopsTheRunAlsoAfterAnEarlierMatch)
{
    open();
    press("compare_pushButton");
    ASSERT_TRUE(runQueue());
    ASSERT_EQ(dialog->siteId(), QStringLiteral("st2"));
    backend->on("GET", "/api/v1/sites", listReply(R"({"data":[{"id":"st1","attributes":{"name":"Depot"}}]})"));
    backend->clearLog();
    press("back_pushButton");
    press("compare_pushButton");
    ASSERT_TRUE(runQueue());
    EXPECT_EQ(status(), QStringLiteral("Error: Site not found"));
    EXPECT_EQ(targets(), std::vector<std::string>({"POST /api/v1/auth/user", "GET /api/v1/sites"}));
    EXPECT_TRUE(dialog->siteId().isEmpty());
}

// A list the platform splits into pages stops the download before the open map is touched.
TEST_F(VantoraDialogTest, PagedListLeavesTheOpenMapAlone)
{
    backend->on("GET", "/api/v1/nodes?site_id=st2&area_id=ar5",
                listReply(R"({"data":[{"attributes":{"name":"Lamp 1","node_type":0,"sn":1}}],
                        "links":{"next":"/api/v1/nodes?site_id=st2&area_id=ar5&page=2"}})"));
    model.createRVNetwork(QStringLiteral("C05"));
    open();
    QSignalSpy rejected(dialog.get(), &QDialog::rejected);
    press("download_pushButton");
    ASSERT_TRUE(runQueue());
    EXPECT_TRUE(status().startsWith(QStringLiteral("Error: "))) << status().toStdString();
    EXPECT_TRUE(statusIsRed());
    EXPECT_EQ(rejected.count(), 0);
    EXPECT_EQ(nwids(model), QStringList({"C05"}));
    EXPECT_TRUE(model.m_pmus.isEmpty());
    EXPECT_TRUE(dialog->downloadedSet()->m_pmus.isEmpty());
    EXPECT_EQ(backend->count("GET", "/api/v1/gateways"), 0);
}

TEST_F(VantoraDialogTest, PendingActionsAskBeforeMoreAreQueued)
{
    // Each box is held as a person keeps it, while the queue goes on under it.
    const auto takeWhileUp = [&](int left) {
        prompts.holdMs = 0;
        prompts.realHoldMs = 0;
        prompts.heldUntil = [this, left] {
            if (!dialog->waitingForResponse())
                clock.advance(100);
            return dialog->actionQueue().size() <= left;
        };
    };
    const QList<int> compareRun = {VantoraDialog::ActionAuthorize,  VantoraDialog::ActionGetSites,
                                   VantoraDialog::ActionGetAreas,   VantoraDialog::ActionGetNetworks,
                                   VantoraDialog::ActionGetGroups,  VantoraDialog::ActionGetNodes,
                                   VantoraDialog::ActionGetGateways, VantoraDialog::ActionGetImage,
                                   VantoraDialog::ActionCompare,    VantoraDialog::ActionClear,
                                   VantoraDialog::ActionShowComparison};
    const auto kinds = [&] {
        QList<int> out;
        for (const VantoraDialog::QueuedAction& a : dialog->actionQueue())
            out << a.first;
        return out;
    };
    open();
    press("compare_pushButton");
    ASSERT_EQ(kinds(), compareRun);
    EXPECT_TRUE(prompts.asked.isEmpty());

    // No, while three actions are taken: the rest of the run goes on, nothing more.
    takeWhileUp(8);
    prompts.answers = {QMessageBox::No};
    press("download_pushButton");
    ASSERT_EQ(prompts.asked.size(), 1);
    EXPECT_EQ(prompts.asked[0].title, QStringLiteral("Actions Pending"));
    EXPECT_EQ(prompts.asked[0].text, QStringLiteral("There are still actions pending. Are you sure you want to continue?"));
    EXPECT_EQ(kinds(), compareRun.mid(3));

    // Yes, while two more are taken: the new run goes behind what is left.
    takeWhileUp(6);
    prompts.answers = {QMessageBox::Yes};
    press("download_pushButton");
    ASSERT_EQ(prompts.asked.size(), 2);
    ASSERT_GT(kinds().size(), 6);
    EXPECT_EQ(kinds().mid(0, 6), compareRun.mid(5));
    EXPECT_EQ(kinds()[6], int(VantoraDialog::ActionAuthorize));

    // The run asked about times out under the box: Yes starts the run confirmed, which
    // downloads the site into the open map.
    backend->hold("POST", "/api/v1/auth/user");
    open();
    QSignalSpy rejected(dialog.get(), &QDialog::rejected);
    press("compare_pushButton");
    prompts.holdMs = 20000;
    prompts.heldUntil = [this] {
        backend->release("POST", "/api/v1/auth/user");
        return true;
    };
    prompts.answers = {QMessageBox::Yes};
    press("download_pushButton");
    ASSERT_EQ(prompts.asked.size(), 3);
    EXPECT_EQ(status(), QStringLiteral("Error: Request timed out."));
    ASSERT_FALSE(dialog->actionQueue().isEmpty());
    EXPECT_EQ(dialog->actionQueue().first().first, int(VantoraDialog::ActionAuthorize));
    EXPECT_EQ(dialog->actionQueue().last().first, int(VantoraDialog::ActionExit));
    EXPECT_FALSE(driver->isEnabled(QStringLiteral("download_pushButton")));
    prompts.heldUntil = {};
    prompts.holdMs = 0;
    ASSERT_TRUE(runQueue());
    EXPECT_EQ(rejected.count(), 1);
    EXPECT_EQ(nwids(model), QStringList({"A01", "A01E", "B03"}));
    EXPECT_EQ(prompts.asked.size(), 3);
}

// Fields come from the settings and go back only when not empty; the old
// password setting moves into the credential store.
TEST_F(VantoraDialogTest, SettingsAndThePasswordEntry)
{
    store.secrets.clear();
    QSettings().setValue(QStringLiteral("vn_password"), QStringLiteral("old secret"));
    QSettings().setValue(QStringLiteral("vn_siteAddress"), QStringLiteral("1 Main St"));
    open();
    EXPECT_FALSE(QSettings().contains(QStringLiteral("vn_password")));
    EXPECT_EQ(store.secrets.value(QStringLiteral("vn_password")), QStringLiteral("old secret"));
    EXPECT_EQ(driver->text(QStringLiteral("password_lineEdit")), QStringLiteral("old secret"));
    EXPECT_EQ(driver->find<QLineEdit>(QStringLiteral("password_lineEdit"))->echoMode(), QLineEdit::Password);
    EXPECT_EQ(driver->text(QStringLiteral("siteAddress_lineEdit")), QStringLiteral("1 Main St"));
    EXPECT_TRUE(driver->find<QCheckBox>(QStringLiteral("ignoreEEDifferences_checkBox"))->isChecked());
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Connect to Vantora"));
    fwtest::saveScreenshot(dialog.get(), QStringLiteral("vantoradialog_connect_page"));
    driver->type(QStringLiteral("siteAddress_lineEdit"), QString());
    driver->type(QStringLiteral("area_lineEdit"), QStringLiteral("Floor 2"));
    driver->type(QStringLiteral("password_lineEdit"), QStringLiteral("new secret"));
    driver.reset();
    dialog.reset();
    QSettings settings;
    EXPECT_EQ(settings.value(QStringLiteral("vn_siteAddress")).toString(), QStringLiteral("1 Main St"));
    EXPECT_EQ(settings.value(QStringLiteral("vn_area")).toString(), QStringLiteral("Floor 2"));
    EXPECT_TRUE(settings.contains(QStringLiteral("vnDialogGeometry")));
    EXPECT_FALSE(settings.contains(QStringLiteral("vn_password")));
    EXPECT_EQ(store.secrets.value(QStringLiteral("vn_password")), QStringLiteral("new secret"));
}

// The area named in the form, or the list of the site's areas when the field is empty.
TEST_F(VantoraDialogTest, AreaNotFoundEndsTheRun)
{
    const struct
    {
        const char* area;
        const char* status;
        const char* warning;
    } cases[] = {
        {"Roof", "Unable to find area \"Roof\"in 2 area(s) for this site", nullptr},
        {"", "Getting Areas",
         "Found the following Area(s). Please specify an Area in the dialog and try again:\n\nLobby, Floor 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.area);
        prompts.asked.clear();
        backend->clearLog();
        QSettings().remove(QStringLiteral("vn_area"));
        open();
        driver->type(QStringLiteral("area_lineEdit"), QString::fromUtf8(c.area));
        press("compare_pushButton");
        ASSERT_TRUE(runQueue());
        EXPECT_EQ(status(), QString::fromUtf8(c.status));
        EXPECT_EQ(backend->count("GET", "/api/v1/networks"), 0);
        if (c.warning) {
            ASSERT_EQ(prompts.asked.size(), 1);
            EXPECT_EQ(prompts.asked[0].title, QStringLiteral("Areas Found"));
            EXPECT_EQ(prompts.asked[0].text, QString::fromUtf8(c.warning));
        } else {
            EXPECT_TRUE(statusIsRed());
            EXPECT_TRUE(prompts.asked.isEmpty());
        }
        driver.reset();
        dialog.reset();
    }
}
