#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <bit>
#include <memory>
#include <vector>

#include "addfixturesdialog.h"
#include "adapterseams.h"
#include "addfixturesdialog_form.h"
#include "blinker.h"
#include "bodyworker.h"
#include "closework.h"
#include "dialogdriver.h"
#include "embergateway.h"
#include "ezsptypes.h"
#include "fixtureunitscript.h"
#include "gapmeter.h"
#include "globalgateway.h"
#include "holdingclock.h"
#include "logcapture.h"
#include "networklocker.h"
#include "offsetclock.h"
#include "pmu_remote.h"
#include "radiocoprocessorpty.h"
#include "recordinghost.h"
#include "rvmodel.h"
#include "rvnetwork.h"
#include "rvzone.h"
#include "scriptedprompts.h"
#include "shortaddresscache.h"
#include "signalstrengthitem.h"
#include "workerkit.h"

using fwpeer::FixtureUnit;
using fwpeer::RadioCoprocessorPty;

namespace {

constexpr quint64 kBlinkModeFirmware = 0x010104170C01ull;  // 1.1.4
constexpr quint64 kHandBlinkFirmware = 0x010103170C01ull;  // 1.1.3
constexpr quint32 kFirst = 0x0A000011;
constexpr quint32 kSecond = 0x0A000022;
constexpr quint32 kThird = 0x0A000033;

QString snText(quint32 sn)
{
    return QStringLiteral("%1").arg(sn, 8, 16, QLatin1Char('0')).toUpper();
}

// A network on the air as a scan hears it; not standard: another short PAN id than its id's.
fwpeer::EzspCoprocessor::AirNetwork airNetwork(const char* id, bool standard = true)
{
    const QString nwid = QString::fromLatin1(id);
    quint32 group = 0, freq = 0;
    bool encrypted = false;
    quint16 shortPan = 0;
    RVNetwork::groupAndFreqFromNwid(nwid, &group, &freq, &encrypted);
    RVNetwork::shortPanIDFromGroupAndFreq(group, freq, encrypted, &shortPan);
    return {RVNetwork::panidFromNwid(nwid), quint16(standard ? shortPan : shortPan ^ 0x0F0F),
            quint8(std::countr_zero(RVNetwork::chmaskFromNwid(nwid))), -55};
}

bool sameIcon(const QVariant& decoration, const char* path)
{
    const QImage shown = decoration.value<QIcon>().pixmap(38, 21).toImage();
    return !shown.isNull() && shown == QIcon(QString::fromLatin1(path)).pixmap(38, 21).toImage();
}

// A receiver of a blinker's reports on the GUI thread.
struct StatusLog : QObject
{
    QStringList texts;
    QList<bool> oks;
    void listen(Blinker& b)
    {
        connect(&b, &Blinker::sigStatus, this, [this](bool ok, const QString& text, bool) {
            oks << ok;
            texts << text;
        });
    }
};

// The add-fixtures wizard on the discovery road, over the shared adapter on a
// simulated coprocessor that joins the factory default network.
class DiscoverRoadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QSettings().clear();
        clock.setFastPause(true);
        clock.setStepPerPause(50);
        gwClock.setFastPause(true);
        gwClock.paceAtOnce();  // the joins run on workers
        uiClock.setFastPause(true);
        uiClock.setStepPerPause(50);
        seams = std::make_unique<fwtest::AdapterSeams>(
            [this] {
                return peer && peer->isOpen() && QFile::exists(peer->slavePath()) ? QStringList {peer->slavePath()}
                                                                                 : QStringList {};
            },
            &clock, &gwClock);
        peer = std::make_unique<RadioCoprocessorPty>();
        const QString fdn = RVNetwork::s_FactoryDefaultNwidStr;
        quint32 group = 0, freq = 0;
        bool encrypted = false;
        quint16 shortPan = 0;
        RVNetwork::groupAndFreqFromNwid(fdn, &group, &freq, &encrypted);
        RVNetwork::shortPanIDFromGroupAndFreq(group, freq, encrypted, &shortPan);
        peer->core().addNetwork({RVNetwork::panidFromNwid(fdn), shortPan,
                                 quint8(std::countr_zero(RVNetwork::chmaskFromNwid(fdn))), -50});
        model = std::make_unique<RVModel>();
        // Addresses found by an earlier test are not this one's.
        for (quint32 sn : {kFirst, kSecond, kThird})
            ShortAddressCache::Instance()->removeAddressForSN(sn);
    }
    void TearDown() override
    {
        if (HasFailure())
            for (const QString& line : log.lines())
                std::printf("log| %s\n", qPrintable(line));
        dialog.reset();
        seams.reset();
        model.reset();
        peer.reset();
        QSettings().clear();
    }

    AddFixturesDialog& openPage(bool replace = false)
    {
        dialog = std::make_unique<AddFixturesDialog>(model.get(), replace, host, nullptr);
        drive = std::make_unique<fwtest::DialogDriver>(dialog.get());
        dialog->show();
        const QString intro = replace ? QStringLiteral("sharedIntroReplacing") : QStringLiteral("sharedIntro");
        drive->setChecked(intro + QStringLiteral("_discover_radioButton"), true);
        EXPECT_TRUE(drive->click(intro + QStringLiteral("_next_pushButton")));
        EXPECT_EQ(dialog->ui()->topLevel_stackedWidget->currentWidget(), dialog->ui()->discover_page);
        QTest::keyClick(dialog.get(), Qt::Key_Alt);  // the parameters panel
        EXPECT_TRUE(dialog->ui()->discover_secret_widget->isVisible());
        return *dialog;
    }
    QList<fwpeer::EzspCoprocessor::AirMessage> discoveries() const
    {
        QList<fwpeer::EzspCoprocessor::AirMessage> out;
        for (const auto& m : peer->core().airMessages())
            if (m.broadcast && m.payload.startsWith('D'))
                out << m;
        return out;
    }
    // Discover pressed; its step runs 100 ms later (the join on its worker, then the request on
    // its own).
    void pressDiscover()
    {
        ASSERT_TRUE(drive->click(QStringLiteral("discover_pushButton")));
        fwtest::moveClock(uiClock, 100);
        ASSERT_TRUE(fwtest::pumpUntil([&] { return !dialog->m_join; }, 20000));
        ASSERT_TRUE(requestEnded());
    }
    // The round's request, when one is out, has ended.
    bool requestEnded()
    {
        return fwtest::pumpUntil([&] { return !PressWork::isRunning(dialog->m_roundPress); }, 20000);
    }
    // Messages sent to one node.
    int toNode(quint16 address) const
    {
        int n = 0;
        for (const auto& m : peer->core().airMessages())
            n += !m.broadcast && m.destination == address;
        return n;
    }
    QTableWidget* table() const { return dialog->ui()->discover_tableWidget; }
    int rows() const { return table()->rowCount(); }
    QString status() const { return dialog->ui()->discover_status_label->text(); }
    bool waitForRows(int n) { return fwtest::pumpUntil([&] { return rows() == n; }, 5000); }
    // The adapter's window runs out, then the page's 1000 ms follow-up. Each answer restarts
    // the window by calls the adapter's reader posts here once it has passed the answer on,
    // and before it acknowledges it: so the window runs from the last answer once all are.
    void endRound(int windowMs = 3073)
    {
        ASSERT_TRUE(peer->waitUntilAcknowledged(5000));
        QCoreApplication::processEvents();
        fwtest::moveClock(gwClock, windowMs);
        fwtest::moveClock(uiClock, 1000);
        ASSERT_TRUE(requestEnded());
    }
    // Selects a row; the blinker starts 1000 ms later.
    void select(int row)
    {
        table()->selectRow(row);
        fwtest::moveClock(uiClock, 1000);
    }
    bool waitForStatus(const QString& text)
    {
        return fwtest::pumpUntil([&] { return status() == text; }, 10000);
    }
    // The one fixture found by the first round, and selected while that round runs.
    void selectDuringTheFirstRound()
    {
        peer->core().addFixture(kFirst, 0x1111, -60);
        openPage();
        pressDiscover();
        ASSERT_TRUE(waitForRows(1));
        table()->selectRow(0);
    }
    // One round that finds the one fixture, then that fixture selected until it blinks.
    void blinkTheOnlyFixture()
    {
        pressDiscover();
        ASSERT_TRUE(waitForRows(1));
        endRound();
        select(0);
        ASSERT_TRUE(waitForStatus(QStringLiteral("Blinking fixture")));
    }

    fwtest::LogCapture log {1000};
    fwtest::OffsetClock clock;
    fwtest::OffsetClock gwClock;
    fwtest::OffsetClock uiClock;
    fwtest::CurrentClockScope uiClockScope {&uiClock};
    std::unique_ptr<RadioCoprocessorPty> peer;
    std::unique_ptr<fwtest::AdapterSeams> seams;
    ScriptedPrompts prompts;
    fwtest::RecordingHost host;
    std::unique_ptr<RVModel> model;
    std::unique_ptr<AddFixturesDialog> dialog;
    std::unique_ptr<fwtest::DialogDriver> drive;
    GlobalGateway* gg = GlobalGateway::Instance();
};

TEST(SignalStrengthItem, SortsByTheStrengthInItsUserRole)
{
    QTableWidget table(0, 1);
    for (int rssi : {-60, -48, -75, -52}) {
        auto* item = new SignalStrengthItem;
        item->setData(Qt::UserRole, rssi);
        const int row = table.rowCount();
        table.insertRow(row);
        table.setItem(row, 0, item);
    }
    table.sortItems(0, Qt::DescendingOrder);
    QList<int> order;
    for (int row = 0; row < table.rowCount(); ++row)
        order << table.item(row, 0)->data(Qt::UserRole).toInt();
    EXPECT_EQ(order, (QList<int>{-48, -52, -60, -75}));
    EXPECT_EQ(SignalStrengthItem().type(), 0);
}

// The request follows the parameter fields; Radius is the hop limit of the
// broadcast and of the join.
TEST_F(DiscoverRoadTest, RequestCarriesTheParameterFields)
{
    struct Case
    {
        const char* rand;
        const char* fixed;
        const char* radius;
        QByteArray payload;
        int hops;
    };
    const Case cases[] = {
        {nullptr, nullptr, nullptr, "D0A0A\r", 3},
        {"1F", nullptr, nullptr, "D1F0A\r", 3},
        {nullptr, nullptr, "A", "D0A0A\r", 10},
        {"zz", "2", nullptr, "D0002\r", 3},  // unparsable counts as 0
    };
    for (const Case& c : cases) {
        peer->core().clearAirMessages();
        AddFixturesDialog& d = openPage();
        EXPECT_EQ(drive->text(QStringLiteral("discover_radius_lineEdit")), QStringLiteral("3"));
        for (const auto& [field, text] : {std::pair {"discover_rand_lineEdit", c.rand},
                                          {"discover_fixed_lineEdit", c.fixed},
                                          {"discover_radius_lineEdit", c.radius}}) {
            if (text) {
                ASSERT_TRUE(drive->type(QString::fromLatin1(field), QString::fromLatin1(text)));
            }
        }
        pressDiscover();
        const auto sent = discoveries();
        ASSERT_EQ(sent.size(), 1) << c.payload.constData();
        EXPECT_EQ(sent[0].payload, c.payload);
        EXPECT_EQ(sent[0].radius, c.hops) << c.payload.constData();
        EXPECT_EQ(peer->core().configValue(ezsp::ConfigMaxHops), c.hops) << c.payload.constData();
        EXPECT_EQ(drive->text(QStringLiteral("discover_pushButton")), QStringLiteral("Stop Discovering"));
        EXPECT_EQ(status(), QStringLiteral("Discovering fixtures..."));
        EXPECT_TRUE(d.m_discovering);
        dialog.reset();
    }
}

// Answers fill the table strongest first; a repeated answer updates its row;
// Stop ends listening; the report lists the rows in table order.
TEST_F(DiscoverRoadTest, AnswersFillTheTableStrongestFirst)
{
    peer->core().addFixture(kFirst, 0x1111, -60);
    peer->core().addFixture(kSecond, 0x2222, -50);
    openPage();
    pressDiscover();
    ASSERT_TRUE(waitForRows(2));
    EXPECT_EQ(table()->item(0, 0)->text(), snText(kSecond));
    EXPECT_EQ(table()->item(0, 1)->data(Qt::UserRole).toInt(), -50);
    EXPECT_EQ(table()->item(0, 0)->data(Qt::UserRole).toInt(), 0x2222);
    EXPECT_TRUE(sameIcon(table()->item(1, 1)->data(Qt::DecorationRole), ":/Icons/signal4.png"));
    EXPECT_TRUE(drive->isEnabled(QStringLiteral("discover_clear_pushButton")));

    ASSERT_TRUE(peer->core().queueDiscoveryAnswer(kFirst, -45));
    peer->flushCallbacks();
    ASSERT_TRUE(fwtest::pumpUntil([&] { return table()->item(0, 0)->text() == snText(kFirst); }, 5000));
    EXPECT_EQ(rows(), 2);
    EXPECT_EQ(table()->item(0, 1)->data(Qt::UserRole).toInt(), -45);
    for (int row : {0, 1}) {
        EXPECT_TRUE(sameIcon(table()->item(row, 1)->data(Qt::DecorationRole), ":/Icons/signal5.png")) << row;
        EXPECT_EQ(table()->item(row, 0)->foreground().color(), QColor(Qt::black));
    }

    // Stopped: a late answer reaches the adapter but not the page.
    ASSERT_TRUE(drive->click(QStringLiteral("discover_pushButton")));
    fwtest::moveClock(uiClock, 100);
    EXPECT_EQ(drive->text(QStringLiteral("discover_pushButton")), QStringLiteral("Discover"));
    EXPECT_TRUE(drive->isEnabled(QStringLiteral("discover_network_comboBox")));
    peer->core().addFixture(kThird, 0x3333, -40);
    ASSERT_TRUE(peer->core().queueDiscoveryAnswer(kThird, -40));
    peer->flushCallbacks();
    ASSERT_TRUE(fwtest::pumpUntil([&] { return !log.matching(QStringLiteral("DISCOVER REPLY sn: 0A000033")).isEmpty(); },
                                  5000));
    QCoreApplication::processEvents();
    EXPECT_EQ(rows(), 2);

    QFile::remove(QDir::homePath() + QStringLiteral("/discovery_report.txt"));
    ASSERT_TRUE(drive->type(QStringLiteral("notation_lineEdit"), QStringLiteral("lobby")));
    ASSERT_TRUE(drive->click(QStringLiteral("report_pushButton")));
    QFile report(QDir::homePath() + QStringLiteral("/discovery_report.txt"));
    ASSERT_TRUE(report.open(QIODevice::ReadOnly | QIODevice::Text));
    EXPECT_EQ(QString::fromLatin1(report.readAll()),
              RVNetwork::s_FactoryDefaultNwidStr + QStringLiteral(",D0A0A,3,lobby\n") + snText(kFirst) +
                  QLatin1Char('\n') + snText(kSecond) + QLatin1Char('\n'));
    drive->screenshot(QStringLiteral("addfixtures_discover_table"));
}

// Rounds repeat while nobody answers; a round with answers ends the page idle.
TEST_F(DiscoverRoadTest, RoundsRepeatUntilAFixtureAnswers)
{
    openPage();
    pressDiscover();
    ASSERT_EQ(discoveries().size(), 1);
    endRound();
    EXPECT_EQ(discoveries().size(), 2);
    EXPECT_EQ(log.matchingUnquoted(QStringLiteral("Already joined to")).size(), 0);  // no join between rounds
    peer->core().addFixture(kFirst, 0x1111, -60);
    endRound();
    ASSERT_EQ(discoveries().size(), 3);
    ASSERT_TRUE(waitForRows(1));
    endRound(1024 + 3073);
    EXPECT_EQ(discoveries().size(), 3);
    EXPECT_EQ(status(), QStringLiteral("Discovery complete."));
    EXPECT_EQ(drive->text(QStringLiteral("discover_pushButton")), QStringLiteral("Discover"));

    // Discover again on the same network: no new join.
    pressDiscover();
    EXPECT_EQ(log.matchingUnquoted(QStringLiteral("Already joined to ") + RVNetwork::s_FactoryDefaultNwidStr).size(), 1);
    EXPECT_EQ(discoveries().size(), 4);
}

// Another run moved the adapter since the page's join (it left the network): the next
// Discover joins again instead of reusing the join, and its request goes out on the network.
TEST_F(DiscoverRoadTest, DiscoverAfterAnotherRunMovedTheAdapterJoinsAgain)
{
    peer->core().addFixture(kFirst, 0x1111, -60);
    openPage();
    pressDiscover();
    ASSERT_TRUE(waitForRows(1));
    endRound(1024 + 3073);
    ASSERT_EQ(status(), QStringLiteral("Discovery complete."));
    const auto joins = peer->core().frameIds().count(ezsp::JoinNetwork);
    KXResult left = KXResult::Failure;
    ASSERT_TRUE(fwtest::offWindow([&] { left = gg->holdGateway()->leaveNetwork(); }));
    ASSERT_EQ(left, KXResult::Success);
    ASSERT_FALSE(peer->core().onNetwork());

    pressDiscover();
    EXPECT_EQ(log.matchingUnquoted(QStringLiteral("Already joined to")).size(), 0);
    EXPECT_EQ(peer->core().frameIds().count(ezsp::JoinNetwork), joins + 1);
    EXPECT_TRUE(peer->core().onNetwork());
}

// The page's rounds go out only on its own join: another run takes C02's lock and joins the
// adapter there between two rounds; the next round does not go out, the page says the adapter
// was taken and gives its network's lock back, and the next Discover joins again.
TEST_F(DiscoverRoadTest, RoundsStopOnceAnotherRunMovedTheAdapter)
{
    const QString fdn = RVNetwork::s_FactoryDefaultNwidStr;
    const QString c02 = QStringLiteral("C02");
    quint32 group = 0, freq = 0;
    bool encrypted = false;
    quint16 shortPan = 0;
    RVNetwork::groupAndFreqFromNwid(c02, &group, &freq, &encrypted);
    RVNetwork::shortPanIDFromGroupAndFreq(group, freq, encrypted, &shortPan);
    peer->core().addNetwork({RVNetwork::panidFromNwid(c02), shortPan,
                             quint8(std::countr_zero(RVNetwork::chmaskFromNwid(c02))), -50});
    openPage();
    pressDiscover();
    ASSERT_EQ(discoveries().size(), 1);
    EXPECT_FALSE(NetworkLocker::Instance()->isHeld(c02));
    EXPECT_TRUE(NetworkLocker::Instance()->isHeld(fdn)) << "the page holds its network's lock while its rounds run";

    std::atomic<int> joined {-1};
    fwtest::BodyWorker other([&] {
        if (!NetworkLocker::Instance()->waitToJoin(c02))
            return;
        joined = gg->joinNetwork(RVNetwork::panidFromNwid(c02), RVNetwork::chmaskFromNwid(c02), false, false, false,
                                 0, false) == KXResult::Success;
        NetworkLocker::Instance()->releaseNetworkLock(c02);
    });
    other.start();
    ASSERT_TRUE(fwtest::pumpUntil([&] { return other.isFinished(); }, 20000));
    ASSERT_EQ(joined.load(), 1);
    const auto joins = peer->core().frameIds().count(ezsp::JoinNetwork);

    endRound();
    EXPECT_EQ(discoveries().size(), 1) << "a round went out on the other run's network";
    EXPECT_EQ(status(), QStringLiteral("USB Wireless Adapter taken by another run"));
    EXPECT_EQ(drive->text(QStringLiteral("discover_pushButton")), QStringLiteral("Discover"));
    EXPECT_FALSE(NetworkLocker::Instance()->isHeld(fdn));
    endRound();
    EXPECT_EQ(discoveries().size(), 1);

    pressDiscover();
    EXPECT_EQ(peer->core().frameIds().count(ezsp::JoinNetwork), joins + 1);
    EXPECT_EQ(discoveries().size(), 2);
    EXPECT_EQ(status(), QStringLiteral("Discovering fixtures..."));
}

// The report's parameter line: with an empty table nothing else; Rand 1F
// reads D01F0A; a second report appends.
TEST_F(DiscoverRoadTest, ReportAppendsTheParameterLine)
{
    const QString path = QDir::homePath() + QStringLiteral("/discovery_report.txt");
    QFile::remove(path);
    openPage();
    ASSERT_TRUE(drive->click(QStringLiteral("report_pushButton")));
    ASSERT_TRUE(drive->type(QStringLiteral("discover_rand_lineEdit"), QStringLiteral("1F")));
    ASSERT_TRUE(drive->type(QStringLiteral("notation_lineEdit"), QStringLiteral("n2")));
    ASSERT_TRUE(drive->click(QStringLiteral("report_pushButton")));
    QFile report(path);
    ASSERT_TRUE(report.open(QIODevice::ReadOnly | QIODevice::Text));
    const QString fdn = RVNetwork::s_FactoryDefaultNwidStr;
    EXPECT_EQ(QString::fromLatin1(report.readAll()), fdn + QStringLiteral(",D0A0A,3,\n") + fdn + QStringLiteral(",D01F0A,3,n2\n"));
}

// Selecting a row blinks its fixture; Next takes it; after programming and
// Add Another the page forgets it and shows the map's fixtures dark grey.
TEST_F(DiscoverRoadTest, SelectBlinkTakeAndComeBack)
{
    FixtureUnit& first = peer->core().addFixture(kFirst, 0x1111, -60);
    peer->core().addFixture(kSecond, 0x2222, -50);
    first.setFirmwareVersion(kBlinkModeFirmware);
    AddFixturesDialog& d = openPage();
    pressDiscover();
    ASSERT_TRUE(waitForRows(2));
    endRound();
    ASSERT_EQ(status(), QStringLiteral("Discovery complete."));

    select(1);  // the first fixture, at -60
    ASSERT_TRUE(waitForStatus(QStringLiteral("Blinking fixture")));
    ASSERT_NE(d.getBlinkerPMU(), nullptr);
    EXPECT_EQ(d.getBlinkerPMU()->m_EEsn, kFirst);
    EXPECT_TRUE(drive->isEnabled(QStringLiteral("discover_next_pushButton")));
    EXPECT_TRUE(fwtest::pumpUntil([&] { return first.requests().count(QStringLiteral("S0049 020004")) >= 2; }, 5000));

    ASSERT_TRUE(drive->click(QStringLiteral("discover_next_pushButton")));
    EXPECT_EQ(d.getBlinkerPMU(), nullptr);
    // Sent as the blinker stopped, unawaited: it arrives a little later.
    EXPECT_TRUE(fwtest::pumpUntil([&] { return first.requests().last() == QStringLiteral("S0049 000000"); }, 5000));
    EXPECT_EQ(d.ui()->topLevel_stackedWidget->currentWidget(), d.ui()->sharedConfig_page);
    ASSERT_NE(d.m_pmu, nullptr);
    EXPECT_EQ(d.m_pmu->m_EEsn, kFirst);
    ASSERT_EQ(rows(), 1);
    EXPECT_EQ(table()->item(0, 0)->text(), snText(kSecond));

    // Programmed meanwhile: the other fixture is now in the map too.
    QUuid zone;
    model->createRVZone(zone);
    auto* mapped = new PMU_Remote(kSecond, 0x2222);
    ASSERT_TRUE(model->addPMU(mapped, zone, true));
    d.m_path = AddFixturesDialog::Discover;
    d.sharedProgram_page_finish();
    EXPECT_EQ(d.ui()->topLevel_stackedWidget->currentWidget(), d.ui()->discover_page);
    EXPECT_FALSE(drive->isEnabled(QStringLiteral("discover_next_pushButton")));
    EXPECT_EQ(d.m_pmu, nullptr);
    EXPECT_EQ(d.m_selectedRow, -1);
    EXPECT_EQ(table()->item(0, 0)->foreground().color(), QColor(Qt::darkGray));
    QTableWidgetItem probe;
    AddFixturesDialog::setSyncStatusIconForItem(&probe, mapped->getIcon(model.get()));
    EXPECT_EQ(table()->item(0, 0)->data(Qt::DecorationRole).value<QIcon>().pixmap(16).toImage(),
              probe.data(Qt::DecorationRole).value<QIcon>().pixmap(16).toImage());
    // Even run, Next takes nothing and removes no row.
    d.on_discover_next_pushButton_clicked();
    EXPECT_EQ(d.ui()->topLevel_stackedWidget->currentWidget(), d.ui()->discover_page);
    EXPECT_EQ(status(), QStringLiteral("Selected PMU is not in model!"));
    EXPECT_EQ(rows(), 1);
}

// A selection during a round waits for the round's end and starts no further round.
TEST_F(DiscoverRoadTest, SelectionDuringARoundActsAtItsEnd)
{
    ASSERT_NO_FATAL_FAILURE(selectDuringTheFirstRound());
    AddFixturesDialog& d = *dialog;
    EXPECT_EQ(d.m_blinker, nullptr);
    EXPECT_TRUE(d.m_selectionPending);
    endRound();
    EXPECT_NE(d.m_blinker, nullptr);
    EXPECT_EQ(discoveries().size(), 1);
    EXPECT_EQ(drive->text(QStringLiteral("discover_pushButton")), QStringLiteral("Discover"));
    EXPECT_TRUE(drive->isEnabled(QStringLiteral("discover_network_comboBox")));
}

// Clear empties the table and leaves the page idle; the round still running
// fills it again.
TEST_F(DiscoverRoadTest, ClearEmptiesTheTableWhileTheRoundGoesOn)
{
    peer->core().addFixture(kFirst, 0x1111, -60);
    openPage();
    pressDiscover();
    ASSERT_TRUE(waitForRows(1));
    ASSERT_TRUE(drive->click(QStringLiteral("discover_clear_pushButton")));
    EXPECT_EQ(rows(), 0);
    for (const char* name : {"discover_clear_pushButton", "discover_next_pushButton"})
        EXPECT_FALSE(drive->isEnabled(QString::fromLatin1(name))) << name;
    EXPECT_EQ(drive->text(QStringLiteral("discover_pushButton")), QStringLiteral("Discover"));
    EXPECT_TRUE(drive->isEnabled(QStringLiteral("discover_network_comboBox")));
    ASSERT_TRUE(peer->core().queueDiscoveryAnswer(kFirst, -58));
    peer->flushCallbacks();
    ASSERT_TRUE(waitForRows(1));
    EXPECT_EQ(table()->item(0, 1)->data(Qt::UserRole).toInt(), -58);
}

// Clear pressed as the pause after a round with a selection waiting falls due (its end queued
// behind the press): the list stays empty and nothing blinks, Next not offered; the pause's end
// finds no selection.
TEST_F(DiscoverRoadTest, ClearAsTheRoundsEndFallsDueBlinksNothing)
{
    ASSERT_NO_FATAL_FAILURE(selectDuringTheFirstRound());
    AddFixturesDialog& d = *dialog;
    ASSERT_TRUE(d.m_selectionPending);
    ASSERT_TRUE(peer->waitUntilAcknowledged(5000));
    QCoreApplication::processEvents();
    fwtest::moveClock(gwClock, 3073);
    ASSERT_TRUE(fwtest::pumpUntil([&] { return d.m_discoverWaitTimer->isActive(); }, 10000));
    // Moved on another thread: the pause's end is queued to the window's thread.
    fwtest::runOnAWorker([&] { uiClock.advance(1000); });
    ASSERT_TRUE(drive->click(QStringLiteral("discover_clear_pushButton")));
    EXPECT_EQ(d.m_blinker, nullptr) << "a blink began under the Clear";
    QCoreApplication::processEvents();
    fwtest::moveClock(uiClock, 1000);  // when a blinker would start
    EXPECT_EQ(d.m_blinker, nullptr);
    EXPECT_EQ(rows(), 0);
    EXPECT_FALSE(drive->isEnabled(QStringLiteral("discover_next_pushButton")));
    EXPECT_EQ(drive->text(QStringLiteral("discover_pushButton")), QStringLiteral("Discover"));
}

// Scanning adds each network of the air once, never one with another short
// PAN id, and keeps the chosen entry.
TEST_F(DiscoverRoadTest, ScanAddsEachStandardNetworkOnce)
{
    peer->core().addNetwork(airNetwork("B07"));
    peer->core().addNetwork(airNetwork("B07"));  // heard twice
    peer->core().addNetwork(airNetwork("C02", false));
    openPage();
    QComboBox* combo = dialog->ui()->discover_network_comboBox;
    for (const char* expected : {"Scanning found and added 1 KX network", "Scanning found no additional KX networks"}) {
        ASSERT_TRUE(drive->click(QStringLiteral("discover_scanNetworks_pushButton")));
        EXPECT_FALSE(drive->isEnabled(QStringLiteral("discover_scanNetworks_pushButton")));
        fwtest::moveClock(uiClock, 100);
        EXPECT_TRUE(waitForStatus(QString::fromLatin1(expected))) << qPrintable(status());
        EXPECT_TRUE(drive->isEnabled(QStringLiteral("discover_scanNetworks_pushButton")));
        EXPECT_EQ(combo->currentIndex(), 0);
        EXPECT_EQ(combo->currentText(), RVNetwork::s_FactoryDefaultNwidStr);
    }
    ASSERT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->itemText(1), QStringLiteral("B07"));
    fwtest::moveClock(uiClock, 2000);
    EXPECT_TRUE(status().isEmpty());
}

// A modal dialog opened over the wizard while its network scan is out (the adapter holding the
// scan's request until the dialog is up) holds nothing of the scan's end: the page shows the
// scan's result, Scan and Discover given back, while that dialog is still open.
TEST_F(DiscoverRoadTest, AModalDialogOverTheScanDoesNotHoldItsEnd)
{
    peer->core().addNetwork(airNetwork("B07"));
    openPage();
    const QString found = QStringLiteral("Scanning found and added 1 KX network");
    ASSERT_NE(gg->getGateway(nullptr, false), nullptr);  // opened while it answers
    peer->setPaused(true);
    QDialog modal;
    bool opened = false;
    bool shownWhileOpen = false;
    // Opened once the scan holds Discover: the scan is on its way, whatever waits for it.
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (opened || drive->isEnabled(QStringLiteral("discover_pushButton")))
            return;
        opened = true;
        poll.stop();
        QTimer::singleShot(0, &modal, [&] {
            peer->setPaused(false);
            shownWhileOpen = waitForStatus(found) && drive->isEnabled(QStringLiteral("discover_scanNetworks_pushButton"))
                             && drive->isEnabled(QStringLiteral("discover_pushButton"));
            modal.done(QDialog::Rejected);
        });
        modal.exec();
    });
    poll.start();
    ASSERT_TRUE(drive->click(QStringLiteral("discover_scanNetworks_pushButton")));
    fwtest::moveClock(uiClock, 100);
    EXPECT_TRUE(fwtest::pumpUntil([&] { return opened && !modal.isVisible(); }, 20000));
    peer->setPaused(false);
    EXPECT_TRUE(opened);
    EXPECT_TRUE(shownWhileOpen) << "the scan's end waited for the modal dialog: " << qPrintable(status());
    EXPECT_TRUE(waitForStatus(found));
    EXPECT_EQ(dialog->ui()->discover_network_comboBox->findText(QStringLiteral("B07")), 1);
}

// With the map's encryption on, a double click takes nothing; without, it
// takes the row's fixture to the configure page.
TEST_F(DiscoverRoadTest, DoubleClickTakesTheRowUnlessEncrypted)
{
    peer->core().addFixture(kFirst, 0x1111, -60);
    AddFixturesDialog& d = openPage();
    pressDiscover();
    ASSERT_TRUE(waitForRows(1));
    endRound();
    model->m_encryptionEnabled = true;
    d.on_discover_tableWidget_itemDoubleClicked(table()->item(0, 1));
    EXPECT_EQ(d.ui()->topLevel_stackedWidget->currentWidget(), d.ui()->discover_page);
    EXPECT_EQ(d.m_pmu, nullptr);
    model->m_encryptionEnabled = false;
    d.on_discover_tableWidget_itemDoubleClicked(table()->item(0, 1));
    EXPECT_EQ(d.ui()->topLevel_stackedWidget->currentWidget(), d.ui()->sharedConfig_page);
    ASSERT_NE(d.m_pmu, nullptr);
    EXPECT_EQ(d.m_pmu->m_EEsn, kFirst);
    EXPECT_EQ(d.m_pmu->m_networkId, RVNetwork::s_FactoryDefaultNwidStr);
    EXPECT_EQ(rows(), 0);
}

// A double click on the only fixture found, during a round: the fixture goes to the configure
// page as before, and the rounds end with the page. The round in flight ends and no discovery
// goes out after it however long the clocks run; the network's lock, held while the round's
// request is out, is free once that request's worker has ended.
TEST_F(DiscoverRoadTest, ADoubleClickDuringARoundEndsTheRounds)
{
    enum class Moment { Request, Window, Pause };
    const struct
    {
        const char* name;
        Moment moment;
        bool replace;
    } moments[] = {
        {"while the round's request is out", Moment::Request, false},
        {"in the adapter's window", Moment::Window, false},
        {"in the pause between rounds", Moment::Pause, false},
        {"in the adapter's window, replacing a fixture", Moment::Window, true},
    };
    const QString fdn = RVNetwork::s_FactoryDefaultNwidStr;
    peer->core().addFixture(kFirst, 0x1111, -60);
    // Found once only: a later round finds nothing, so rounds would go on for ever.
    const auto hideFromRounds = [&](bool hidden) {
        ASSERT_TRUE(peer->core().editNode(kFirst, [hidden](fwpeer::EzspCoprocessor::RadioNode& n) {
            n.kindMask = hidden ? 0x80000000 : 0;
        }));
    };
    for (const auto& row : moments) {
        SCOPED_TRACE(row.name);
        hideFromRounds(row.moment == Moment::Request);
        ShortAddressCache::Instance()->removeAddressForSN(kFirst);
        AddFixturesDialog& d = openPage(row.replace);
        pressDiscover();
        if (row.moment == Moment::Request) {
            // The first round finds nothing; the second's request stays out, and the fixture's
            // answer comes meanwhile.
            ASSERT_TRUE(peer->waitUntilAcknowledged(5000));
            QCoreApplication::processEvents();
            fwtest::moveClock(gwClock, 3073);
            ASSERT_TRUE(fwtest::pumpUntil([&] { return d.m_discoverWaitTimer->isActive(); }, 10000));
            peer->setPaused(true);
            const qsizetype received = peer->received().size();
            fwtest::moveClock(uiClock, 1000);
            ASSERT_TRUE(fwtest::pumpUntil([&] { return peer->received().size() > received; }, 10000));
            ASSERT_TRUE(PressWork::isRunning(d.m_roundPress));
            hideFromRounds(false);
            ASSERT_TRUE(peer->core().queueDiscoveryAnswer(kFirst, -60));
            peer->flushCallbacks();
            ASSERT_TRUE(waitForRows(1));
            hideFromRounds(true);
        } else {
            ASSERT_TRUE(waitForRows(1));
            hideFromRounds(true);
            ASSERT_TRUE(peer->waitUntilAcknowledged(5000));
            QCoreApplication::processEvents();
            if (row.moment == Moment::Pause) {
                fwtest::moveClock(gwClock, 3073);
                ASSERT_TRUE(fwtest::pumpUntil([&] { return d.m_discoverWaitTimer->isActive(); }, 10000));
                fwtest::moveClock(uiClock, 500);
            }
        }
        ASSERT_EQ(drive->text(QStringLiteral("discover_pushButton")), QStringLiteral("Stop Discovering"));
        const QPointer<PressWork> request = d.m_roundPress;
        // Whether the lock is still held as the round's worker goes (deleted once it has ended).
        QObject watch;
        bool heldAtItsEnd = false;
        if (request)
            QObject::connect(request, &QObject::destroyed, &watch,
                             [&] { heldAtItsEnd = NetworkLocker::Instance()->isHeld(fdn); });
        const qsizetype sent = discoveries().size() + (row.moment == Moment::Request ? 1 : 0);

        d.on_discover_tableWidget_itemDoubleClicked(table()->item(0, 1));
        QWidget* configure = row.replace ? d.ui()->sharedConfigReplacing_page : d.ui()->sharedConfig_page;
        EXPECT_EQ(d.ui()->topLevel_stackedWidget->currentWidget(), configure);
        ASSERT_NE(d.m_pmu, nullptr);
        EXPECT_EQ(d.m_pmu->m_EEsn, kFirst);
        EXPECT_EQ(d.m_pmu->m_networkId, fdn);
        EXPECT_EQ(d.m_pmu->m_gateway, gg->holdGateway().get());
        if (row.replace) {
            EXPECT_EQ(d.ui()->sharedConfig_newFixtureSN_label->text(), snText(kFirst));
        } else {
            EXPECT_TRUE(d.ui()->sharedConfig_newName_lineEdit->text().contains(snText(kFirst)))
                << qPrintable(d.ui()->sharedConfig_newName_lineEdit->text());
        }
        EXPECT_EQ(rows(), 0);

        peer->setPaused(false);
        EXPECT_TRUE(fwtest::pumpUntil([&] { return request.isNull(); }, 20000)) << "the round's worker did not end";
        if (row.moment == Moment::Request) {
            EXPECT_TRUE(heldAtItsEnd) << "the lock went back before the round's worker ended";
        }
        EXPECT_TRUE(fwtest::pumpUntil([&] { return !NetworkLocker::Instance()->isHeld(fdn); }, 5000))
            << "the rounds kept the network's lock";
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            fwtest::moveClock(gwClock, 3073);
            fwtest::moveClock(uiClock, 1000);
            ASSERT_TRUE(requestEnded());
        }
        EXPECT_EQ(discoveries().size(), sent) << "rounds went on behind the configure page";
        EXPECT_EQ(d.ui()->topLevel_stackedWidget->currentWidget(), configure);
        ASSERT_NE(d.m_pmu, nullptr);
        EXPECT_EQ(d.m_pmu->m_EEsn, kFirst);
        dialog.reset();
        peer->core().clearAirMessages();
    }
}

// The adapter released under a running blinker: the blinker keeps its hold,
// ends when destroyed, and the adapter goes after it.
TEST_F(DiscoverRoadTest, ReleasedAdapterUnderARunningBlinker)
{
    FixtureUnit& unit = peer->core().addFixture(kFirst, 0x1111, -60);
    unit.setFirmwareVersion(kHandBlinkFirmware);
    AddFixturesDialog& d = openPage();
    ASSERT_NO_FATAL_FAILURE(blinkTheOnlyFixture());
    QPointer<EmberGateway> adapter(gg->holdGateway().get());
    gg->deleteGateway();
    EXPECT_EQ(gg->holdGateway(), nullptr);
    const int before = int(unit.requests().size());
    EXPECT_TRUE(fwtest::pumpUntil([&] { return unit.requests().size() > before + 4; }, 5000));  // still blinking
    d.interruptBlink();
    EXPECT_EQ(d.m_blinker, nullptr);
    ASSERT_TRUE(fwtest::pumpUntil(
        [&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return adapter.isNull();
        },
        5000));
}

// The adapter replaced between taking a discovered fixture and Program Now: the pass talks
// through the adapter there is then, never through the freed one.
TEST_F(DiscoverRoadTest, AdapterReplacedBeforeProgramming)
{
    peer->core().addFixture(kFirst, 0x1111, -60);
    QUuid zoneUuid;
    model->createRVZone(zoneUuid);
    QUuid room;
    model->createRVRoom(room);
    model->getRVZonebyUUID(zoneUuid)->m_roomUuid = room;
    AddFixturesDialog& d = openPage();
    pressDiscover();
    ASSERT_TRUE(waitForRows(1));
    endRound();
    d.on_discover_tableWidget_itemDoubleClicked(table()->item(0, 1));
    ASSERT_EQ(d.ui()->topLevel_stackedWidget->currentWidget(), d.ui()->sharedConfig_page);
    QPointer<EmberGateway> old(gg->holdGateway().get());
    ASSERT_FALSE(old.isNull());
    ASSERT_EQ(d.m_pmu->m_gateway, old.data());
    gg->deleteGateway();
    ASSERT_TRUE(fwtest::pumpUntil(
        [&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return old.isNull();
        },
        5000));
    d.ui()->sharedConfig_newName_lineEdit->setText(QStringLiteral("Desk"));
    ASSERT_TRUE(drive->click(QStringLiteral("sharedConfig_programNow_pushButton")));
    fwtest::moveClock(uiClock, 100);
    ASSERT_TRUE(fwtest::pumpUntil([&] { return d.ui()->sharedProgram_addAnother_pushButton->isEnabled()
                                            || d.ui()->sharedProgram_retry_pushButton->isEnabled(); }, 20000));
    // The new adapter has joined no network: the pass fails as against a silent fixture.
    ASSERT_NE(d.m_pmu, nullptr);
    EXPECT_EQ(d.m_pmu->m_gateway, gg->holdGateway().get());
    EXPECT_NE(d.m_pmu->m_gateway, nullptr);
    EXPECT_TRUE(d.ui()->sharedProgram_retry_pushButton->isEnabled());
}

// A blinker held past the stop bound: neither its interruption nor the wizard's end waits
// longer than the bound, and the record it blinks stays until it has ended.
TEST_F(DiscoverRoadTest, ABlinkerHeldPastTheBoundHoldsNeitherTheWizardNorItsRecord)
{
    FixtureUnit& unit = peer->core().addFixture(kFirst, 0x1111, -60);
    unit.setFirmwareVersion(kBlinkModeFirmware);
    AddFixturesDialog& d = openPage();
    ASSERT_NO_FATAL_FAILURE(blinkTheOnlyFixture());
    fwtest::HoldingClock<Blinker> held;
    fwtest::CurrentClockScope scope(&held);
    ASSERT_TRUE(fwtest::pumpUntil([&] { return held.gate.reached(); }, 10000));
    QPointer<Blinker> blinker = d.m_blinker;
    d.interruptBlink();
    EXPECT_EQ(d.m_blinker, nullptr);
    dialog.reset();
    EXPECT_FALSE(held.gate.timedOut()) << "the wizard waited for the held blinker";
    ASSERT_FALSE(blinker.isNull());
    held.gate.open();
    EXPECT_TRUE(fwtest::pumpUntil([&] { return blinker.isNull(); }, 20000));
    // Its last write went out through the record, which was still there.
    EXPECT_TRUE(fwtest::pumpUntil([&] { return unit.requests().last() == QStringLiteral("S0049 000000"); }, 5000));
}

// The close with the adapter silent to its leave: the window answers all the while; the leave
// still goes out, and the adapter takes it once it answers.
TEST_F(DiscoverRoadTest, TheCloseLeavesTheNetworkOffTheWindowsThread)
{
    peer->core().addFixture(kFirst, 0x1111);
    openPage();
    pressDiscover();
    ASSERT_TRUE(waitForRows(1));
    endRound();
    ASSERT_TRUE(peer->core().onNetwork());
    const auto leaves = peer->core().frameIds().count(ezsp::LeaveNetwork);
    const qsizetype before = peer->received().size();
    peer->setPaused(true);
    fwtest::GapMeter gaps;
    ASSERT_TRUE(drive->click(QStringLiteral("discover_cancel_pushButton")));
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    // The leave went out, and the adapter's link sent it again for want of an answer; then the
    // adapter answers.
    ASSERT_TRUE(fwtest::pumpUntil([&] { return peer->received().size() > before; }, 10000));
    const qsizetype first = peer->received().size();
    ASSERT_TRUE(fwtest::pumpUntil([&] { return peer->received().size() > first; }, 10000));
    peer->setPaused(false);
    EXPECT_TRUE(fwtest::pumpUntil([&] { return !peer->core().onNetwork(); }, 10000));
    ASSERT_TRUE(fwtest::pumpUntil([] { return KXWorker::handedOffAlive() == 0; }, 20000));
    gaps.stop();
    EXPECT_LE(gaps.longestMissMs(), 250);
    EXPECT_GT(peer->core().frameIds().count(ezsp::LeaveNetwork), leaves);
}

// A dialog that joined nothing leaves nothing at its close: the network another run joined stays.
TEST_F(DiscoverRoadTest, TheCloseSparesANetworkTheDialogDidNotJoin)
{
    const QString fdn = RVNetwork::s_FactoryDefaultNwidStr;
    ASSERT_NE(gg->getGateway(nullptr, false), nullptr);
    // Another run's join, on its own thread.
    KXResult joined = KXResult::Failure;
    ASSERT_TRUE(fwtest::offWindow([&] {
        joined = gg->joinNetwork(RVNetwork::panidFromNwid(fdn), RVNetwork::chmaskFromNwid(fdn), false, false, false, 0,
                                 false);
    }));
    ASSERT_EQ(joined, KXResult::Success);
    const auto leaves = peer->core().frameIds().count(ezsp::LeaveNetwork);
    openPage();
    dialog->reject();
    ASSERT_TRUE(fwtest::pumpUntil([] { return KXWorker::handedOffAlive() == 0; }, 20000));
    EXPECT_EQ(peer->core().frameIds().count(ezsp::LeaveNetwork), leaves);
    EXPECT_TRUE(peer->core().onNetwork());
}

// The blinker directly over the shared adapter.
class BlinkerTest : public DiscoverRoadTest
{
protected:
    std::shared_ptr<EmberGateway> adapter()
    {
        gg->getGateway(nullptr, false);
        return gg->holdGateway();
    }
    QStringList writes(const FixtureUnit& unit) const
    {
        QStringList out;
        for (const QString& r : unit.requests())
            if (r.startsWith(QLatin1Char('S')))
                out << r;
        return out;
    }
};

TEST_F(BlinkerTest, BlinkModeFromFirmware114)
{
    FixtureUnit& unit = peer->core().addFixture(kFirst, 0x1111);
    unit.setFirmwareVersion(kBlinkModeFirmware);
    PMU_Remote fixture(kFirst, 0x1111);
    StatusLog log;
    {
        Blinker b(adapter(), &fixture, true, 1000);
        log.listen(b);
        EXPECT_EQ(b.state(), Blinker::ReadingSettings);
        b.start();
        ASSERT_TRUE(fwtest::pumpUntil([&] { return writes(unit).size() >= 3; }, 5000));
        EXPECT_EQ(b.state(), Blinker::Blinking);
    }
    // The end of the blink mode goes out with the stop, unawaited: it arrives a little later.
    EXPECT_TRUE(fwtest::pumpUntil([&] { return writes(unit).last() == QStringLiteral("S0049 000000"); }, 5000));
    const QStringList w = writes(unit);
    for (int i = 0; i < w.size() - 1; ++i)
        EXPECT_EQ(w[i], QStringLiteral("S0049 020004")) << i;
    EXPECT_EQ(w.last(), QStringLiteral("S0049 000000"));
    QCoreApplication::processEvents();
    EXPECT_EQ(log.texts, (QStringList {QStringLiteral("Reading settings from fixture"), QStringLiteral("Blinking fixture")}));
    EXPECT_EQ(log.oks, (QList<bool> {false, true}));
}

TEST_F(BlinkerTest, HandBlinkBelowFirmware114)
{
    struct Case
    {
        quint32 sn;
        bool useMinimum;
        QString dark;
    };
    for (const Case& c : {Case {kFirst, true, QStringLiteral("4001")}, Case {kSecond, false, QStringLiteral("8001")}}) {
        const quint16 address = c.sn == kFirst ? 0x1111 : 0x2222;
        FixtureUnit& unit = peer->core().addFixture(c.sn, address);
        unit.setFirmwareVersion(kHandBlinkFirmware);
        PMU_Remote fixture(c.sn, address);
        {
            Blinker b(adapter(), &fixture, c.useMinimum, 1000);
            b.start();
            ASSERT_TRUE(fwtest::pumpUntil([&] { return writes(unit).size() >= 8; }, 5000));
        }
        const QStringList expected = {
            QStringLiteral("S0029 00000005"), QStringLiteral("S0026 0000"),  QStringLiteral("S0027 0000"),
            QStringLiteral("S0029 00000001"), QStringLiteral("S0029 00000005"), QStringLiteral("S0026 ") + c.dark,
            QStringLiteral("S0027 ") + c.dark, QStringLiteral("S0029 00000001"),
        };
        EXPECT_EQ(writes(unit).mid(0, 8), expected) << c.useMinimum;
        EXPECT_FALSE(writes(unit).contains(QStringLiteral("S0049 000000")));
    }
}

// The end of the blink mode goes out when the blinker is stopped, but no reply is waited
// for: a node that takes the blink writes and never answers them does not hold its end.
TEST_F(BlinkerTest, LastWriteDoesNotWaitForTheReply)
{
    FixtureUnit& unit = peer->core().addFixture(kFirst, 0x1111);
    unit.setFirmwareVersion(kBlinkModeFirmware);
    peer->core().editNode(kFirst, [](auto& n) {
        n.script = std::make_shared<fwpeer::FixtureUnitScript>();
        n.script->silence(QStringLiteral("S0049"), -1);
    });
    PMU_Remote fixture(kFirst, 0x1111);
    std::shared_ptr<EmberGateway> gw = adapter();
    // A reply wait that the stop does not end would outlast the test.
    const qint32 timeout = gw->m_deviceCommandTimeout;
    gw->m_deviceCommandTimeout = 600000;
    const auto lastSent = [&] {
        const QList<fwpeer::EzspCoprocessor::AirMessage> sent = peer->core().airMessages();
        return sent.isEmpty() ? QString() : QString::fromLatin1(sent.last().payload).trimmed();
    };
    Blinker b(gw, &fixture, true, 1000);
    b.start();
    ASSERT_TRUE(fwtest::pumpUntil([&] { return lastSent() == QStringLiteral("S0049 020004"); }, 5000));
    b.cancel();
    EXPECT_TRUE(fwtest::waitForWorkerEnd(b, 20000));
    gw->m_deviceCommandTimeout = timeout;
    ASSERT_TRUE(b.wait(20000));
    EXPECT_TRUE(fwtest::pumpUntil([&] { return lastSent() == QStringLiteral("S0049 000000"); }, 5000)) << qPrintable(lastSent());
}

// A node that cannot be reached: one report of each failure state, however
// long it stays away; back again, it blinks.
TEST_F(BlinkerTest, UnreachableNodeReportsEachStateOnce)
{
    FixtureUnit& unit = peer->core().addFixture(kFirst, 0x1111);
    unit.setFirmwareVersion(kBlinkModeFirmware);
    peer->core().setMessageSentStatus(0x66);
    PMU_Remote fixture(kFirst, 0x1111);
    StatusLog log;
    Blinker b(adapter(), &fixture, true, 1000);
    log.listen(b);
    b.start();
    ASSERT_TRUE(fwtest::pumpUntil(
        [&] { return peer->core().airMessages().size() >= 8; }, 5000));
    EXPECT_NE(b.state(), Blinker::Blinking);
    QCoreApplication::processEvents();
    EXPECT_EQ(log.texts, (QStringList {QStringLiteral("Reading settings from fixture"),
                                       QStringLiteral("Can't communicate with fixture"),
                                       QStringLiteral("Lost communication with fixture")}));
    peer->core().setMessageSentStatus(0);
    ASSERT_TRUE(fwtest::pumpUntil([&] { return log.texts.size() == 4; }, 5000));
    EXPECT_EQ(log.texts.last(), QStringLiteral("Blinking fixture"));
}

// A stop while the settings are read (the node takes the request and never
// answers) ends the thread at once and writes nothing.
TEST_F(BlinkerTest, StopDuringTheSettingsReadWritesNothing)
{
    FixtureUnit& unit = peer->core().addFixture(kFirst, 0x1111);
    peer->core().editNode(kFirst, [](auto& n) { n.silent = true; });
    PMU_Remote fixture(kFirst, 0x1111);
    QElapsedTimer took;
    {
        Blinker b(adapter(), &fixture, true, 1000);
        b.start();
        ASSERT_TRUE(fwtest::pumpUntil([&] { return toNode(0x1111) > 0; }, 5000));
        EXPECT_EQ(b.state(), Blinker::ReadingSettings);
        took.start();
    }
    EXPECT_LT(took.elapsed(), 3000);
    EXPECT_TRUE(writes(unit).isEmpty());
}

// The dialog's query answers the fixture only while it blinks: not while the
// settings are read, and once "Blinking fixture" was sent.
TEST_F(DiscoverRoadTest, BlinkerFixtureOnlyWhileBlinking)
{
    FixtureUnit& unit = peer->core().addFixture(kFirst, 0x1111, -60);
    unit.setFirmwareVersion(kBlinkModeFirmware);
    AddFixturesDialog& d = openPage();
    pressDiscover();
    ASSERT_TRUE(waitForRows(1));
    endRound();
    peer->core().editNode(kFirst, [](auto& n) { n.silent = true; });
    select(0);
    ASSERT_TRUE(waitForStatus(QStringLiteral("Reading settings from fixture")));
    ASSERT_TRUE(fwtest::pumpUntil([&] { return toNode(0x1111) > 0; }, 5000));
    EXPECT_EQ(d.m_blinker->state(), Blinker::ReadingSettings);
    EXPECT_EQ(d.getBlinkerPMU(), nullptr);
    EXPECT_FALSE(drive->isEnabled(QStringLiteral("discover_next_pushButton")));

    table()->clearSelection();  // ends that blinker
    EXPECT_EQ(d.m_blinker, nullptr);
    peer->core().editNode(kFirst, [](auto& n) { n.silent = false; });
    select(0);
    ASSERT_TRUE(waitForStatus(QStringLiteral("Blinking fixture")));
    ASSERT_NE(d.m_pmu, nullptr);
    EXPECT_EQ(d.getBlinkerPMU(), d.m_pmu);
    EXPECT_TRUE(drive->isEnabled(QStringLiteral("discover_next_pushButton")));
}

}  // namespace
