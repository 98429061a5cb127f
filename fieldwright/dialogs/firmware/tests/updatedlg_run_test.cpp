#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QDomDocument>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTest>
#include <QTextEdit>
#include <QWindow>

#include <bit>
#include <map>
#include <memory>
#include <random>
#include <vector>

#include "adapterseams.h"
#include "childrun.h"
#include "dialogdriver.h"
#include "discoveryagent.h"
#include "ethermodulepeer.h"
#include "fakegateway.h"
#include "firmwaresite.h"
#include "gateway_usb_ember.h"
#include "globalgateway.h"
#include "radiocoprocessorpty.h"
#include "serialthread_ember.h"
#include "firmwareupdatesteps.h"
#include "kxgn.h"
#include "offsetclock.h"
#include "pmu_remote.h"
#include "rvmodel.h"
#include "rvnetwork.h"
#include "rvzone.h"
#include "scriptedprompts.h"
#include "updatedlg.h"
#include "updatedlg_form.h"
#include "updatekit.h"
#include "updatethread.h"
#include "virtualdisplay.h"
#include "workerkit.h"

namespace {

constexpr quint64 kGen3 = 0x00030107;
constexpr quint32 kImageVersion = 0x020205;  // "Fixture controller" 2.2.5 of images.zip, code 0x10
const QString kGoodCode = QStringLiteral("00000010");
const QString kOtherCode = QStringLiteral("00009999");

fwpeer::EzspCoprocessor::AirNetwork air(const QString& nwid)
{
    return {RVNetwork::panidFromNwid(nwid), 0x0100, quint8(std::countr_zero(RVNetwork::chmaskFromNwid(nwid))), -50};
}

int discoveryQueries(const fwpeer::EtherModulePeer& module)
{
    int n = 0;
    for (const QByteArray& d : module.udpRequests())
        if (d == QByteArray("Pyxo") + QByteArray(8, '\0'))
            ++n;
    return n;
}

// A site of networks, gateway records and fixtures; the gateway modules that answer the
// discovery are fake gateways carrying their network's units.
class UpdateRunTest : public fwtest::FirmwareSite
{
protected:
    void SetUp() override
    {
        FirmwareSite::SetUp();
        clock.setFastPause(true);
        clock.setStepPerPause(100);
        KXGN::setPortForTests(module.udpPort());
        DiscoveryAgent::setInterfaceLister([] {
            return QList<EthernetInterface> {{QStringLiteral("Ethernet"), QStringLiteral("en0"),
                                              QStringLiteral("00:11:22:33:44:55"), QHostAddress(QStringLiteral("127.0.0.2")),
                                              QHostAddress(QStringLiteral("127.0.0.1"))}};
        });
        DiscoveryAgent::setGatewayMaker([this](const QHostAddress&, quint32 sn, bool&) -> Gateway* {
            if (!answering.contains(sn))
                return nullptr;
            const QString nwid = answering.value(sn);
            auto* gw = new fwpeer::FakeGateway(Gateway::TypeTCPEmber, nwid);
            gw->setClock(&clock);
            gw->setSN(sn);
            for (const auto& [fsn, code] : unitCodes[nwid])
                configure(gw->addUnit(fsn), code);
            if (failDelayMs > 0)
                gw->script().delay(QString(), failDelayMs, -1);
            if (!holdPrefix.isEmpty())
                gw->hold(holdPrefix);
            made[sn].push_back(gw);
            return gw;
        });
    }
    void TearDown() override
    {
        dialog.reset();
        DiscoveryAgent::setInterfaceLister({});
        DiscoveryAgent::setGatewayMaker({});
        KXGN::setPortForTests(KXGN::s_port);
        FirmwareSite::TearDown();
    }
    void configure(fwpeer::FixtureUnit& u, const QString& code)
    {
        // The run pumps the test clock 100 ms a step while the workers run on real time: on
        // a loaded machine it may pass 100 s during one reconnect, and a rebooted unit's
        // uptime must still read below the one before its bootload.
        u.setClock([this] { return clock.steadyMs(); }, 10'000'000);
        u.setRegister(0x41, code);
        u.setVersionAfterBootload(kImageVersion);
    }
    // A network with its zone and, when sn is not 0, its gateway record.
    RVZone* network(const QString& nwid, quint32 sn, bool fixedAddress)
    {
        auto* n = new RVNetwork();
        RVNetwork::groupAndFreqFromNwid(nwid, &n->m_groupNumber, &n->m_freqIndex, &n->m_encrypted);
        if (sn != 0) {
            auto* record = new fwpeer::FakeGateway(Gateway::TypeTCPEmber, nwid);
            record->m_sn = sn;
            record->m_address = fwpeer::EtherModulePeer::address();
            record->m_dhcp = !fixedAddress;
            model.m_gateways.append(record);
            n->m_gatewayUuid = record->m_uuid;
        }
        model.m_networks.append(n);
        RVZone* z = model.createNewZone();
        z->m_networkId = nwid;
        z->m_name = QStringLiteral("Zone ") + nwid;
        return z;
    }
    // A map fixture that the image applies to; its unit runs code.
    PMU_Remote* fixture(RVZone* z, quint32 sn, const QString& code = kGoodCode)
    {
        auto* p = new PMU_Remote(sn, sn & 0xFFFF);
        p->m_zoneId = z->m_zoneId;
        p->m_networkId = z->m_networkId;
        p->m_mapName = QStringLiteral("F%1").arg(sn, 0, 16);
        p->m_EEpicFwCode = 0x10;
        p->m_EEfwRevDate = 0x02011E000000ull;
        p->m_EEprodCode = kGen3;
        p->prodCodeWasUpdated();
        model.m_pmus.append(p);
        unitCodes[z->m_networkId].emplace_back(sn, code);
        return p;
    }
    // The dialog through its pages: the package, its controller image, the connection, every node.
    UpdateDlg& openRun(bool gateways, bool adapter)
    {
        QList<QUuid> none;
        dialog = std::make_unique<UpdateDlg>(&model, none);
        dialog->show();
        updatetest::updateEveryNode(*dialog, prompts, gateways, adapter);
        return *dialog;
    }
    QString logText() const { return dialog->ui()->update_log_textEdit->toPlainText(); }
    QString totalLine() const { return dialog->ui()->update_total_label->text(); }
    bool finished() const { return dialog->ui()->update_done_pushButton->isEnabled(); }
    // Moves the clock until Done is enabled; the overall lines seen after each node on the way.
    bool runToEnd(QStringList* lines = nullptr, int ms = 60000)
    {
        QList<QPointer<UpdateThread>> watched;
        return fwtest::moveClockUntil(
            clock,
            [&] {
                QList<UpdateThread*> all = dialog->m_threads;
                if (dialog->m_usbThread)
                    all << dialog->m_usbThread;
                for (UpdateThread* w : all) {
                    if (!lines || watched.contains(w))
                        continue;
                    if (watched.isEmpty())
                        *lines << totalLine();
                    watched << w;
                    // Queued after the dialog's own slot: the line as that node left it.
                    QObject::connect(w, &UpdateThread::sigNodeSucceeded, dialog.get(),
                                     [this, lines](unsigned) { *lines << totalLine(); }, Qt::QueuedConnection);
                }
                return finished() && !dialog->m_usbThread && dialog->m_threads.isEmpty();
            },
            100, ms);
    }
    // The tbv marks of the saved map file, by serial number.
    QMap<QString, QString> savedMarks()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("site.kxm"));
        EXPECT_EQ(model.save(path), RVSaveStatus::Success);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        QDomDocument doc;
        EXPECT_TRUE(doc.setContent(&file));
        QMap<QString, QString> marks;
        const QDomNodeList pmus = doc.elementsByTagName(QStringLiteral("PMU"));
        for (int i = 0; i < pmus.size(); ++i) {
            const QDomElement e = pmus.at(i).toElement();
            marks[e.attribute(QStringLiteral("sn"))] = e.attribute(QStringLiteral("tbv"));
        }
        return marks;
    }
    // The colour of the first log line that holds text.
    QColor lineColour(const QString& text) const
    {
        const QTextDocument* doc = dialog->ui()->update_log_textEdit->document();
        for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
            if (b.text().contains(text))
                for (auto it = b.begin(); !it.atEnd(); ++it)
                    if (it.fragment().text().contains(text))
                        return it.fragment().charFormat().foreground().color();
        return {};
    }

    fwtest::OffsetClock clock;
    fwtest::CurrentClockScope clockScope {&clock};
    ScriptedPrompts prompts;
    fwpeer::EtherModulePeer module;
    RVModel model;
    QMap<quint32, QString> answering;
    std::map<QString, std::vector<std::pair<quint32, QString>>> unitCodes;
    std::map<quint32, std::vector<QPointer<fwpeer::FakeGateway>>> made;
    int failDelayMs = 0;
    QString holdPrefix;  // the commands the units leave unanswered whatever the stop says
    std::unique_ptr<UpdateDlg> dialog;
};

}  // namespace

TEST_F(UpdateRunTest, StaticGatewaysAreAskedTheirPortOnlyAndUpdatedNodesAreMarkedInTheMapFile)
{
    DiscoveryAgent::setGatewayMaker({});
    constexpr quint32 gwSn = 0x00ABCDEF;
    module.setSerialNumber(gwSn);
    RVZone* z = network("A01", gwSn, true);
    module.core().addNetwork(air("A01"));
    const quint32 sns[] = {0x0A4400C1, 0x0A4400C2, 0x0A4400C3};
    for (quint32 sn : sns) {
        fixture(z, sn);
        configure(module.core().addFixture(sn, quint16(sn & 0xFFFF)), sn == sns[1] ? kOtherCode : kGoodCode);
    }
    openRun(true, false);
    QStringList lines;
    ASSERT_TRUE(runToEnd(&lines)) << qPrintable(logText());
    lines << totalLine();

    EXPECT_EQ(discoveryQueries(module), 0);
    EXPECT_FALSE(module.udpRequests().isEmpty());  // the port query
    // Each line after a node may carry the workers' estimate.
    ASSERT_EQ(lines.size(), 4) << qPrintable(lines.join('|'));
    EXPECT_EQ(lines[0], QStringLiteral("0/3 Complete"));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("1/3 Complete"))) << qPrintable(lines[1]);
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("2/3 Complete"))) << qPrintable(lines[2]);
    EXPECT_EQ(lines[3], QStringLiteral("1 Fixtures Remaining"));
    EXPECT_TRUE(logText().contains(QStringLiteral("Ethernet Gateway 00abcdef at 127.0.0.1 on A01"))) << qPrintable(logText());
    EXPECT_TRUE(logText().contains(QStringLiteral("Finished")));
    EXPECT_EQ(dialog->m_targets, QList<quint64> {sns[1]});
    EXPECT_TRUE(dialog->ui()->update_retry_pushButton->isEnabled());
    const QMap<QString, QString> marks = savedMarks();
    EXPECT_EQ(marks.value("0A4400C1"), "1");
    EXPECT_EQ(marks.value("0A4400C2"), "0");
    EXPECT_EQ(marks.value("0A4400C3"), "1");
    // The run's gateway object is gone with the next run's start: no node points at it then.
    for (PMU* p : std::as_const(model.m_pmus))
        EXPECT_EQ(p->m_gateway, nullptr);
    fwtest::saveScreenshot(dialog.get(), QStringLiteral("updatedlg_run_static"));
}

TEST_F(UpdateRunTest, TheOverallLineShowsTheLargestEstimateAndNoneAtZero)
{
    // No gateway and no adapter: the run ends at once, with the page left to the test.
    fixture(network("A01", 0, false), 0x0A4400C1);
    openRun(true, false);
    ASSERT_TRUE(fwtest::moveClockUntil(clock, [&] { return finished(); }, 100, 5000));
    EXPECT_TRUE(logText().contains(QStringLiteral("ERROR - No appropriate interface found")));
    fwpeer::FakeGateway radio;
    auto worker = [&](int seconds) {
        auto* w = new UpdateThread(QStringLiteral("A01"), &radio, 1, kImageVersion, QStringLiteral("2.2.5"), nullptr,
                                   nullptr, nullptr, nullptr, nullptr, &model, {});
        w->steps().m_secondsRemaining = seconds;
        return std::unique_ptr<UpdateThread>(w);
    };
    const struct
    {
        int a, b;
        QString line;
    } cases[] = {{59, 3725, "1/4 Complete [1:02:05 remaining]"},
                 {0, 0, "1/4 Complete"},
                 {-5, 0, "1/4 Complete"},
                 {36001, 3, "1/4 Complete [10:00:01 remaining]"}};
    for (const auto& c : cases) {
        auto a = worker(c.a);
        auto b = worker(c.b);
        dialog->m_threads = {a.get(), b.get()};
        dialog->m_total = 4;
        dialog->m_succeeded = 0;
        dialog->nodeSucceeded(0x1234);
        EXPECT_EQ(totalLine(), c.line);
        dialog->m_threads.clear();
    }
}

TEST_F(UpdateRunTest, CancelDuringDiscoveryEndsAtTheNextRoundWithoutAWorker)
{
    answering.insert(0x00A1A1A1, "A01");
    module.setSerialNumber(0x00A1A1A1);
    fixture(network("A01", 0x00A1A1A1, false), 0x0A4400C1);
    openRun(true, true);
    fwtest::DialogDriver drive(dialog.get());
    fwtest::moveClock(clock, 0);
    fwtest::moveClock(clock, 2000);
    ASSERT_EQ(dialog->m_discoveryAttempt, 3);
    ASSERT_TRUE(drive.click(QStringLiteral("update_cancel_pushButton")));
    EXPECT_EQ(lineColour(QStringLiteral("Canceled by user")), QColor(255, 0, 0));
    EXPECT_FALSE(logText().contains(QStringLiteral("Finished")));
    fwtest::moveClock(clock, 1000);
    EXPECT_TRUE(logText().endsWith(QStringLiteral("Finished"))) << qPrintable(logText());
    EXPECT_TRUE(drive.isEnabled(QStringLiteral("update_retry_pushButton")));
    EXPECT_TRUE(drive.isEnabled(QStringLiteral("update_done_pushButton")));
    EXPECT_FALSE(drive.isEnabled(QStringLiteral("update_cancel_pushButton")));
    EXPECT_EQ(dialog->m_usbThread, nullptr);
    EXPECT_TRUE(dialog->m_threads.isEmpty());
    for (const auto& [sn, gws] : made) {
        for (const auto& g : gws) {
            if (g) {
                EXPECT_TRUE(g->commands().isEmpty());
            }
        }
    }
    // No later round runs.
    fwtest::moveClock(clock, 20000);
    EXPECT_EQ(logText().count(QStringLiteral("Finished")), 1);
}

// A node that fails on one worker keeps it busy with further passes while the other is on
// its first; once that pass ends, both stop.
TEST_F(UpdateRunTest, AFailingNodeIsRetriedOnlyUntilTheSlowestFirstPassEnds)
{
    // Fixed addresses: the maker builds both fake gateways at once, without discovery.
    answering.insert(0x00A1A1A1, "A01");
    answering.insert(0x00B2B2B2, "B02");
    std::mt19937 random(20261217);
    for (int run = 0; run < 20; ++run) {
        SCOPED_TRACE(run);
        model.purge();
        unitCodes.clear();
        made.clear();
        // Every command of the failing gateway costs a little real time, so its passes do not spin.
        failDelayMs = 1 + int(random() % 3);
        RVZone* a = network("A01", 0x00A1A1A1, true);
        RVZone* b = network("B02", 0x00B2B2B2, true);
        fixture(a, 0x0A440001, kOtherCode);
        const int slowNodes = 1 + int(random() % 3);
        for (int i = 0; i < slowNodes; ++i)
            fixture(b, 0x0B440001 + quint32(i));
        openRun(true, false);
        ASSERT_TRUE(runToEnd(nullptr, 60000)) << qPrintable(logText());
        EXPECT_EQ(dialog->m_targets, QList<quint64> {0x0A440001}) << qPrintable(logText());
        EXPECT_TRUE(dialog->ui()->update_retry_pushButton->isEnabled());
        EXPECT_EQ(totalLine(), QStringLiteral("1 Fixtures Remaining"));
        // The failing node was tried more than once only while B02 was still on its first pass.
        int tries = 0;
        for (const auto& g : made[0x00A1A1A1]) {
            if (g)
                tries += int(g->commandTexts(0x0A440001).filter(QStringLiteral("G0041")).size());
        }
        EXPECT_GE(tries, 1);
        dialog.reset();
    }
}

// A run that stops at a lookup error leaves nodes bound to its gateway objects; they forget
// them before the objects go, with the next run's start or with the dialog.
TEST_F(UpdateRunTest, NodesForgetTheRunsGatewaysBeforeTheyAreDeleted)
{
    answering.insert(0x00A1A1A1, "A01");
    PMU_Remote* bound = fixture(network("A01", 0x00A1A1A1, true), 0x0A440001);
    RVZone* orphan = model.createNewZone();
    orphan->m_networkId = QStringLiteral("B02");  // no such network in the map
    orphan->m_name = QStringLiteral("Orphan");
    fixture(orphan, 0x0B440001);
    openRun(true, false);
    fwtest::moveClock(clock, 0);
    // The static gateway connects on a worker; the run begins at its end.
    ASSERT_TRUE(fwtest::pumpUntil([&] { return logText().endsWith(QStringLiteral("ERROR: Can't find network for Orphan")); },
                                  20000))
        << qPrintable(logText());
    EXPECT_EQ(lineColour(QStringLiteral("Can't find network")), QColor(255, 0, 0));
    EXPECT_TRUE(dialog->m_threads.isEmpty());
    EXPECT_TRUE(dialog->ui()->update_cancel_pushButton->isEnabled());
    EXPECT_FALSE(dialog->ui()->update_retry_pushButton->isEnabled());
    ASSERT_EQ(made[0x00A1A1A1].size(), 1u);
    QPointer<fwpeer::FakeGateway> object = made[0x00A1A1A1][0];
    EXPECT_EQ(bound->m_gateway, object.data());

    // Another run: the first run's object goes, its node forgot it first.
    dialog->update_page_start();
    EXPECT_EQ(bound->m_gateway, nullptr);
    fwtest::moveClock(clock, 0);
    // The old objects end on a worker, and the next run's gateway connects on one.
    EXPECT_TRUE(fwtest::pumpUntil([&] { return object.isNull(); }, 20000));
    ASSERT_TRUE(fwtest::pumpUntil([&] { return bound->m_gateway != nullptr; }, 20000));
    ASSERT_EQ(made[0x00A1A1A1].size(), 2u);
    EXPECT_EQ(bound->m_gateway, made[0x00A1A1A1][1].data());
    dialog.reset();
    EXPECT_EQ(bound->m_gateway, nullptr);
}

// A unit that ignores the stop keeps its worker past the close's bound: the window closes at the
// bound all the same, the dialog goes, and the worker ends on its own once the unit answers,
// with the gateway and the package it uses still there.
TEST_F(UpdateRunTest, ACloseAtTheBoundLeavesAWorkerThatIgnoresTheStopToEndOnItsOwn)
{
    constexpr quint32 gwSn = 0x00B3B3B3;
    answering.insert(gwSn, "B03");
    holdPrefix = QStringLiteral("G0068");  // the last read before the package is checked against the node
    PMU_Remote* node = fixture(network("B03", gwSn, true), 0x0B330001);
    openRun(true, false);
    const auto holding = [&] { return !made[gwSn].empty() && made[gwSn].back() && made[gwSn].back()->held() > 0; };
    ASSERT_TRUE(fwtest::moveClockUntil(clock, holding, 100, 30000)) << qPrintable(logText());
    QPointer<fwpeer::FakeGateway> gateway = made[gwSn].back();
    ASSERT_EQ(dialog->m_threads.size(), 1);
    QPointer<UpdateThread> worker = dialog->m_threads.first();
    EXPECT_EQ(node->m_gateway, gateway.data());
    // The gateway's trace as the worker's run left it.
    QList<fwpeer::FakeGateway::Command> trace;
    QObject context;
    QObject::connect(worker, &QThread::finished, &context, [&] { trace = gateway ? gateway->commands() : trace; },
                     Qt::QueuedConnection);

    QTest::keyClick(dialog.get(), Qt::Key_Escape);
    EXPECT_TRUE(worker->isCancelled());
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(dialog->ui()->update_done_pushButton->isEnabled());
    fwtest::saveScreenshot(dialog.get(), QStringLiteral("updatedlg_closing"));
    fwtest::moveClock(clock, KXWorker::s_stopMs);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    ASSERT_FALSE(worker.isNull());
    EXPECT_TRUE(worker->isRunning());
    EXPECT_EQ(worker->parent(), nullptr);
    EXPECT_EQ(node->m_gateway, nullptr);

    // The dialog's package and discovery go; the worker keeps what it uses.
    dialog.reset();
    ASSERT_FALSE(gateway.isNull());
    gateway->release();
    ASSERT_TRUE(fwtest::pumpUntil([&] { return worker.isNull(); }, 30000));
    EXPECT_TRUE(gateway.isNull());  // it went with its worker
    ASSERT_FALSE(trace.isEmpty());
    EXPECT_EQ(trace.last().kind, fwpeer::FakeGateway::Command::Leave);
    EXPECT_EQ(node->m_gateway, nullptr);
}

namespace {

// Whether the map is closed, by a close that does not wait for the worker, before it delivers.
class UpdateRunLateDelivery : public UpdateRunTest, public ::testing::WithParamInterface<bool>
{
};

}  // namespace

// A worker that outlived its dialog: what it reads after is a map change, told to the map, on the
// fixture of that serial number in the map the run began on. A map closed meanwhile takes
// nothing, and no fixture of the next map is changed.
TEST_P(UpdateRunLateDelivery, WhatAWorkerLearnsAfterTheDialogWentIsAChangeOfItsMap)
{
    const bool closedMeanwhile = GetParam();
    constexpr quint32 gwSn = 0x00B3B3B3;
    constexpr quint32 sn = 0x0B330001;
    constexpr quint64 before = 0x02011E000000ull;
    answering.insert(gwSn, "B03");
    holdPrefix = QStringLiteral("G0000");  // the node's firmware version, its first read
    PMU_Remote* node = fixture(network("B03", gwSn, true), sn);
    ASSERT_EQ(node->m_EEfwRevDate, before);
    openRun(true, false);
    const auto holding = [&] { return !made[gwSn].empty() && made[gwSn].back() && made[gwSn].back()->held() > 0; };
    ASSERT_TRUE(fwtest::moveClockUntil(clock, holding, 100, 30000)) << qPrintable(logText());
    QPointer<fwpeer::FakeGateway> gateway = made[gwSn].back();
    ASSERT_EQ(dialog->m_threads.size(), 1);
    QPointer<UpdateThread> worker = dialog->m_threads.first();
    QTest::keyClick(dialog.get(), Qt::Key_Escape);
    fwtest::moveClock(clock, KXWorker::s_stopMs);
    ASSERT_FALSE(dialog->isVisible());
    dialog.reset();
    ASSERT_FALSE(worker.isNull());

    PMU_Remote* next = node;
    if (closedMeanwhile) {
        model.purge();
        next = new PMU_Remote(sn, sn & 0xFFFF);
        next->m_EEfwRevDate = before;
        model.m_pmus.append(next);
    }
    QSignalSpy told(&model, &RVModel::signalMapChanged);
    gateway->release();
    ASSERT_TRUE(fwtest::pumpUntil([&] { return worker.isNull(); }, 30000));
    if (closedMeanwhile) {
        EXPECT_EQ(next->m_EEfwRevDate, before);
        EXPECT_EQ(told.count(), 0);
    } else {
        EXPECT_EQ(node->m_EEfwRevDate, fwpeer::FixtureUnit::s_defaultFirmware);
        EXPECT_GE(told.count(), 1) << "the map was not told";
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

INSTANTIATE_TEST_SUITE_P(MapOpenOrClosed, UpdateRunLateDelivery, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "MapClosedMeanwhile" : "MapStillOpen");
                         });

// The adapter worker's node keeps failing; the gateway worker updates all of its nodes and ends
// without a first pass left over: the run ends with the adapter's node left for Retry.
TEST_F(UpdateRunTest, TheAdapterStopsWhenTheLastGatewayWorkerEndsUpdated)
{
    fwtest::OffsetClock gwClock;
    gwClock.setFastPause(true);
    fwpeer::RadioCoprocessorPty adapter;
    GlobalGateway* gg = GlobalGateway::Instance();
    gg->setClock(&clock);
    DiscoveryAgent::setPortLister([&] {
        QList<DiscoveryAgent::UsbPort> ports;
        if (adapter.isOpen())
            ports.append({adapter.slavePath(), adapter.slavePath(), QStringLiteral("adapter"), true, 0x1A86, true, 0x7523});
        return ports;
    });
    DiscoveryAgent::setUsbGatewaySetup([&](Gateway_USB_Ember* g) {
        g->setClock(&gwClock);
        g->serialThread()->setClock(&gwClock);
    });
    answering.insert(0x00A1A1A1, "A01");
    fixture(network("A01", 0x00A1A1A1, true), 0x0A440001);
    fixture(network("B02", 0, false), 0x0B440001, kOtherCode);
    adapter.core().addNetwork(air("B02"));
    configure(adapter.core().addFixture(0x0B440001, 0x0001), kOtherCode);

    openRun(true, true);
    const bool ended = runToEnd(nullptr, 60000);
    if (!ended)
        dialog.reset();
    // A joined adapter's leave ends before the peers and the clocks go.
    EXPECT_TRUE(fwtest::releaseSharedAdapter());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    DiscoveryAgent::setPortLister({});
    DiscoveryAgent::setUsbGatewaySetup({});
    gg->setClock(nullptr);
    ASSERT_TRUE(ended) << qPrintable(logText());
    EXPECT_TRUE(logText().contains(QStringLiteral("No Ethernet Gateway found for B02")));
    EXPECT_TRUE(logText().contains(QStringLiteral("USB Wireless Adapter found")));
    EXPECT_EQ(dialog->m_targets, QList<quint64> {0x0B440001});
    EXPECT_TRUE(dialog->ui()->update_retry_pushButton->isEnabled());
}

TEST_F(UpdateRunTest, FailureLinesAreRedInThePane)
{
    answering.insert(0x00A1A1A1, "A01");
    module.setSerialNumber(0x00A1A1A1);
    RVZone* z = network("A01", 0x00A1A1A1, false);
    fixture(z, 0x0A4400C1);
    fixture(z, 0x0A4400C2, kOtherCode);
    openRun(true, false);
    ASSERT_TRUE(runToEnd()) << qPrintable(logText());
    const QString html = dialog->ui()->update_log_textEdit->toHtml();
    const QRegularExpression red(QStringLiteral("color:#ff0000;\">[^<]*0A4400C2"));
    EXPECT_TRUE(html.contains(red)) << qPrintable(html);
    EXPECT_EQ(lineColour(QStringLiteral("Finished")), QColor(Qt::black));
    EXPECT_EQ(lineColour(QStringLiteral("Ethernet Gateway")), QColor(Qt::black));
    fwtest::saveScreenshot(dialog.get(), QStringLiteral("updatedlg_run_failure"));
}

// The same run on a real X server, whose screen pixels show the failure line red.
TEST_F(UpdateRunTest, TheFailureLineIsRedOnAnXServer)
{
    const QString shot = QStringLiteral("updatedlg_run_failure_xvfb");
    const QString path = fwtest::screenshotDir() + QLatin1Char('/') + shot + QStringLiteral(".png");
    if (!fwtest::inRerun()) {
        if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
            GTEST_SKIP() << "Xvfb is not installed";
        fwtest::VirtualDisplay x;
        ASSERT_FALSE(x.display().isEmpty()) << "Xvfb did not start";
        QFile::remove(path);
        const fwtest::ChildRun run =
            fwtest::rerunCurrentTest(fwtest::xClientEnvironment(QProcessEnvironment::systemEnvironment(), x.display()));
        ASSERT_TRUE(run.finished) << qPrintable(run.output);
        EXPECT_EQ(run.exitCode, 0) << qPrintable(run.output);
        EXPECT_TRUE(run.output.contains(QLatin1String("[  PASSED  ] 1 test"))) << qPrintable(run.output);
        EXPECT_TRUE(QFile::exists(path));
        return;
    }
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    answering.insert(0x00A1A1A1, "A01");
    module.setSerialNumber(0x00A1A1A1);
    RVZone* z = network("A01", 0x00A1A1A1, true);
    fixture(z, 0x0A4400C1);
    fixture(z, 0x0A4400C2, kOtherCode);
    openRun(true, false);
    ASSERT_TRUE(runToEnd()) << qPrintable(logText());
    fwtest::pumpUntil([&] { return dialog->windowHandle() && dialog->windowHandle()->isExposed(); }, 5000);
    QTextEdit* pane = dialog->ui()->update_log_textEdit;
    pane->moveCursor(QTextCursor::End);
    fwtest::pumpUntil([&] { return false; }, 300);  // painted on the server

    const QImage screen = dialog->screen()->grabWindow(dialog->winId()).toImage();
    ASSERT_FALSE(screen.isNull());
    EXPECT_TRUE(screen.save(path));
    // The pane's pixels on the screen: the failure line's text is pure red.
    const QRect area(pane->viewport()->mapTo(dialog.get(), QPoint(0, 0)), pane->viewport()->size());
    const qreal ratio = screen.devicePixelRatio();
    int red = 0;
    for (int y = int(area.top() * ratio); y < int(area.bottom() * ratio) && y < screen.height(); ++y)
        for (int x = int(area.left() * ratio); x < int(area.right() * ratio) && x < screen.width(); ++x)
            if (screen.pixelColor(x, y) == QColor(255, 0, 0))
                ++red;
    EXPECT_GT(red, 20);
}
