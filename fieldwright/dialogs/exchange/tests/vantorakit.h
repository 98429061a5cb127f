/*
 * Gives the dialog tests a fixture that runs a real VantoraDialog against a local TLS backend with
 * canned JSON replies. SetUp replaces process-wide state (settings, clock, default TLS
 * configuration) and registers the replies; a test then calls open(), presses buttons by object
 * name and lets runQueue() or waitHeld() drive the dialog's action queue. Both advance the test
 * clock only while no reply is awaited, so queue time and network time never overlap. Tests read
 * results from the backend's request log, the status label and the model, and TearDown puts the
 * clock and TLS configuration back.
 */
#pragma once
// The cloud platform dialog over the fake backend on 127.0.0.1 (TLS with the
// test CA): one site with two areas, three networks, a group tree with a leaf
// group, nodes of every kind and two gateways, and the queue run on the test clock.

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QSslConfiguration>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "dialogdriver.h"
#include "fakebackend.h"
#include "memorycredentialstore.h"
#include "offsetclock.h"
#include "recordinghost.h"
#include "rvmodel.h"
#include "rvnetwork.h"
#include "scriptedprompts.h"
#include "testhome.h"
#include "testpki.h"
#include "vantoradialog.h"

inline fwpeer::TestPki& vantoraPki()
{
    // One set of keys and certificates serves every test in the process, so the CA that
    // trustTestCa() adds is the one belonging to the server certificate the backend presents.
    static fwpeer::TestPki p;
    static std::once_flag once;
    std::call_once(once, [] {
        if (!p.create(fwtest::freshDir("vnpki")))
            ADD_FAILURE() << p.error();
    });
    return p;
}

inline fwpeer::BackendReply listReply(const std::string& body)
{
    return fwpeer::BackendReply(200, body);
}

// One site with two areas, three networks, a group tree with a leaf group,
// nodes of every kind and two gateways.
const char* const kSites = R"({"data":[{"type":"sites","id":"st1","attributes":{"name":"Depot"}},
    {"type":"sites","id":"st2","attributes":{"name":"HQ"}}]})";
const char* const kAreas = R"({"data":[{"id":"ar4","attributes":{"name":"Lobby"}},
    {"id":"ar5","attributes":{"name":"Floor 1"},
     "relationships":{"background_image":{"data":{"type":"images","id":"im9"}}}}]})";
// nw1 is spelled ZA01 here, yet the write tests expect a map network A01 to be posted with id nw1.
const char* const kNetworks = R"({"data":[{"id":"nw1","attributes":{"kx_network_id":"ZA01"}},
    {"id":"nw2","attributes":{"kx_network_id":"A01E"}},{"id":"nw3","attributes":{"kx_network_id":"B03"}}]})";
// gp1 is the root; gp2 and gp3 name it as parent. Only gp2 links a real node: gp1 has an empty
// object there and gp3 no node entry.
const char* const kGroups = R"({"data":[
    {"id":"gp1","attributes":{"name":"North"},"relationships":{"node":{"data":{}},"parent_group":{"data":null}}},
    {"id":"gp2","attributes":{"name":"leaf"},"relationships":{"node":{"data":{"type":"nodes","id":"nd1"}},
        "parent_group":{"data":{"type":"groups","id":"gp1"}}}},
    {"id":"gp3","attributes":{"name":"South"},"relationships":{"parent_group":{"data":{"type":"groups","id":"gp1"}}}}]})";
// Serial numbers come as a number (1234), as decimal text ("4660") and as text that is not decimal
// ("12AB"). Cord, Odd and Bad have no relationships, so readers must cope with a missing network.
const char* const kNodes = R"({"data":[
    {"attributes":{"name":"Lamp 1","node_type":0,"pos_x":10.5,"pos_y":20,"sn":1234},
     "relationships":{"network":{"data":{"id":"nw2"}},"leaf_group":{"data":{"id":"gp2"}}}},
    {"attributes":{"name":"Temp","node_type":1,"pos_x":1,"pos_y":2,"sn":"4660"},
     "relationships":{"network":{"data":{"id":"nw3"}}}},
    {"attributes":{"name":"IO","node_type":4,"sn":77},"relationships":{"network":{"data":{"id":"nw1"}}}},
    {"attributes":{"name":"Cord","node_type":5,"sn":78}},
    {"attributes":{"name":"Odd","node_type":2,"sn":79}},
    {"attributes":{"name":"Bad","node_type":0,"sn":"12AB"}}]})";
// 3000000000 is above 2147483647 and so does not fit a signed 32-bit integer; zz9 is an id that
// kNetworks does not have.
const char* const kGateways = R"({"data":[
    {"attributes":{"name":"GW big","pos_x":5,"pos_y":6,"sn":3000000000},"relationships":{"network":{"data":{"id":"nw3"}}}},
    {"attributes":{"name":"GW lost","sn":12},"relationships":{"network":{"data":{"id":"zz9"}}}}]})";
const char* const kImage = R"({"data":{"id":"im9","attributes":{"name":"plan.png","media_type":"image/png",
    "width":640,"height":480,"x_scale":2.5,"image_data":"iVBORw0KGgo="}}})";

class VantoraDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QSettings().clear();
        previousClock = KXClock::setCurrent(&clock);
        // Must be saved before trustTestCa(), which builds on this copy.
        savedTls = QSslConfiguration::defaultConfiguration();
        trustTestCa(true);
        fwpeer::FakeBackend::Options o;
        o.tls = true;
        o.certFile = vantoraPki().serverCert().string();
        o.keyFile = vantoraPki().serverKey().string();
        backend = std::make_unique<fwpeer::FakeBackend>(o);
        ASSERT_TRUE(backend->start());
        QSettings settings;
        settings.setValue(QStringLiteral("vn_server"), QStringLiteral("127.0.0.1:%1").arg(backend->port()));
        settings.setValue(QStringLiteral("vn_org"), QStringLiteral("acme"));
        settings.setValue(QStringLiteral("vn_email"), QStringLiteral("me@acme.test"));
        // The names select the ids in the addresses below: HQ is st2 in kSites and Floor 1 is ar5
        // in kAreas, whose background image is im9. Changing a name here means changing those
        // replies too.
        settings.setValue(QStringLiteral("vn_siteName"), QStringLiteral("HQ"));
        settings.setValue(QStringLiteral("vn_area"), QStringLiteral("Floor 1"));
        store.secrets.insert(QStringLiteral("vn_password"), QStringLiteral("pw"));
        backend->acceptLogins("tok", 4102444800);
        backend->on("GET", "/api/v1/sites", listReply(kSites));
        backend->on("GET", "/api/v1/areas?site_id=st2", listReply(kAreas));
        backend->on("GET", "/api/v1/networks?site_id=st2&area_id=ar5", listReply(kNetworks));
        backend->on("GET", "/api/v1/groups?site_id=st2", listReply(kGroups));
        backend->on("GET", "/api/v1/nodes?site_id=st2&area_id=ar5", listReply(kNodes));
        backend->on("GET", "/api/v1/gateways?site_id=st2&area_id=ar5", listReply(kGateways));
        backend->on("GET", "/api/v1/images/im9", listReply(kImage));
    }
    void TearDown() override
    {
        // The driver holds a plain pointer to the dialog, so it goes first.
        driver.reset();
        dialog.reset();
        backend.reset();
        QSslConfiguration::setDefaultConfiguration(savedTls);
        // The test clock is a member of this fixture and must not stay current after it is
        // destroyed.
        KXClock::setCurrent(previousClock);
    }
    void trustTestCa(bool on)
    {
        // Starting from the saved configuration each time keeps repeated calls from piling up
        // certificates, and lets false restore the original trust.
        QSslConfiguration c = savedTls;
        if (on)
            c.addCaCertificates(QString::fromStdString(vantoraPki().caCert().string()));
        QSslConfiguration::setDefaultConfiguration(c);
    }
    VantoraDialog& open()
    {
        // Opening again replaces the dialog but keeps the model, so map changes carry over.
        driver.reset();
        dialog = std::make_unique<VantoraDialog>(&model, host);
        driver = std::make_unique<fwtest::DialogDriver>(dialog.get());
        return *dialog;
    }
    void press(const char* name)
    {
        auto* b = driver->find<QPushButton>(QLatin1String(name));
        // A signal emitted by hand reaches its slots even when the button is disabled, hence the
        // check. A failure leaves only this function; the caller goes on.
        ASSERT_TRUE(b && b->isEnabled()) << name;
        emit b->pressed();
    }
    QString status() const { return driver->text(QStringLiteral("status_label")); }
    // Runs the queue on the test clock, one tick per turn while no request is in
    // flight, until the queue is empty and no reply is awaited.
    bool runQueue(int ms = 10000)
    {
        const bool ended = fwtest::pumpUntil(
            [&] {
                if (!dialog->waitingForResponse())
                    clock.advance(100);
                // An empty queue is not enough: the last action may have left it while its reply
                // is still on the way.
                return dialog->actionQueue().isEmpty() && !dialog->waitingForResponse();
            },
            ms);
        EXPECT_TRUE(ended) << "queue still running at: " << status().toStdString();
        return ended;
    }
    bool waitHeld(int count)
    {
        return fwtest::pumpUntil(
            [&] {
                if (!dialog->waitingForResponse())
                    clock.advance(100);
                // The reply must have been put on hold beforehand with backend->hold(). Unlike
                // runQueue(), a timeout adds no failure of its own, so callers assert the result.
                return backend->held() == count;
            },
            10000);
    }
    std::vector<std::string> targets() const
    {
        std::vector<std::string> out;
        // Entries read like "GET /api/v1/nodes?sn=4096", in the order of the backend's log.
        for (const fwpeer::BackendRequest& r : backend->requests())
            out.push_back(r.method + " " + r.target);
        return out;
    }
    QStringList nwids(RVModel& m) const
    {
        QStringList out;
        for (RVNetwork* n : m.m_networks)
            out << n->nwid();
        return out;
    }
    bool statusIsRed() const
    {
        auto* label = driver->find<QLabel>(QStringLiteral("status_label"));
        // Naming the Active group keeps the answer independent of whether the window has focus.
        return label && label->palette().color(QPalette::Active, QPalette::WindowText) == QColor(Qt::red);
    }

    fwtest::OffsetClock clock;
    fwtest::RecordingHost host;
    KXClock* previousClock = nullptr;
    QSslConfiguration savedTls;
    ScriptedPrompts prompts;
    fwtest::MemoryCredentialStore store;
    std::unique_ptr<fwpeer::FakeBackend> backend;
    RVModel model;
    std::unique_ptr<VantoraDialog> dialog;
    std::unique_ptr<fwtest::DialogDriver> driver;
};
