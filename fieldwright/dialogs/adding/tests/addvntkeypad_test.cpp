// The keypad adding dialog over the shared adapter on a simulated radio
// coprocessor whose keypads keep their registers in fixture-unit models:
// the serial and discovery roads, the held keypad's blink, and the map record
// of Program Later and Program Now, checked in the saved map file.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTimer>

#include <memory>

#include "addvntkeypaddialog.h"
#include "addvntkeypaddialog_form.h"
#include "adapterseams.h"
#include "bodyworker.h"
#include "devicepauses.h"
#include "dialogdriver.h"
#include "embergateway.h"
#include "emberdialog.h"
#include "ezsptypes.h"
#include "globalgateway.h"
#include "levkeypad_remote.h"
#include "logcapture.h"
#include "offsetclock.h"
#include "radioair.h"
#include "radiocoprocessorpty.h"
#include "recordinghost.h"
#include "rvmodel.h"
#include "rvnetwork.h"
#include "rvzone.h"
#include "scriptedprompts.h"
#include "shortaddresscache.h"
#include "testhome.h"

using fwpeer::EzspCoprocessor;
using fwpeer::FixtureUnit;
using fwpeer::RadioCoprocessorPty;

namespace {

// Serial numbers of the test keypads. A test puts a keypad on the air by calling keypad(), so a
// number typed without that call, as kC is in one test, belongs to a device that never answers.
constexpr quint32 kA = 0x7A000011;
constexpr quint32 kB = 0x7A000022;
constexpr quint32 kC = 0x7A000033;
// The EUI-64 for kA in the tests that follow an address into the table or the saved map. Keypads
// made without one keep 0, which the tests read as not known.
constexpr quint64 kEuiA = 0x000B57FFFE0A0A0Aull;

// Gives the form the table and the map file use: eight upper-case hex digits, zero-padded, so
// 0x7A00003 becomes "07A00003". The connect status shows lower case, so the test of that text
// lowers the result first.
QString sn8(quint32 sn)
{
    return QStringLiteral("%1").arg(sn, 8, 16, QLatin1Char('0')).toUpper();
}

// Runs the real dialog, model and shared adapter against a simulated coprocessor. A button press
// usually only schedules its work: the test moves uiClock to start it, pumps events until the
// workers end, then looks at the widgets, the fixture units' registers and requests, or the saved
// map. Adapter timing runs on gwClock, so a discovery window ends when the test moves that clock.
// The usual order is keypad(), then learnEuiOfA() if an EUI-64 matters, then open(), then
// connectTo() or a discovery.
class KeypadRoadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Cleared here and again in TearDown, so that nothing stored by one test can steer the
        // dialog of another.
        QSettings().clear();
        // gwClock gets no step of its own here. Tests that expect a keypad to stay silent set one
        // before the attempt.
        clock.setFastPause(true);
        clock.setStepPerPause(50);
        gwClock.setFastPause(true);
        uiClock.setFastPause(true);
        uiClock.setStepPerPause(50);
        peer = std::make_unique<RadioCoprocessorPty>();
        seams = std::make_unique<fwtest::AdapterSeams>(
            [this] {
                // Evaluated afresh at each call, so setting noAdapter or hanging up the peer takes
                // the adapter out of the list in the middle of a test.
                return !noAdapter && peer->isOpen() && QFile::exists(peer->slavePath()) ? QStringList {peer->slavePath()}
                                                                                       : QStringList {};
            },
            &clock, &gwClock);
        // The network the dialog joins when no other is chosen. It differs from B03, the zone's
        // network, to which programming moves the keypad.
        peer->core().addNetwork(fwtest::airOf(RVNetwork::s_FactoryDefaultNwidStr));
        model = std::make_unique<RVModel>();
        ASSERT_TRUE(model->createRVNetwork(QStringLiteral("B03")));
        QUuid uuid;
        ASSERT_TRUE(model->createRVZone(uuid));
        // A borrowed pointer: the zone belongs to the model, and one test deletes it there.
        zone = model->getRVZonebyUUID(uuid);
        zone->m_name = QStringLiteral("Lobby");
        zone->m_networkId = QStringLiteral("B03");
        // The cache is one instance for the whole process. An address left from an earlier test
        // could answer for a keypad that is not on the air in this one, so the three serial
        // numbers are dropped first.
        for (quint32 sn : {kA, kB, kC})
            ShortAddressCache::Instance()->removeAddressForSN(sn);
    }
    void TearDown() override
    {
        // Printed before anything is torn down, so the output ends with what the failed test
        // itself logged.
        if (HasFailure())
            for (const QString& line : log.lines())
                std::printf("log| %s\n", qPrintable(line));
        // The order matters: the dialog holds a plain pointer to the model, and the device list
        // given to the seams reads peer, so each user goes before what it uses.
        dialog.reset();
        seams.reset();
        model.reset();
        peer.reset();
        QSettings().clear();
    }

    // A keypad on the air whose LED state register holds led.
    FixtureUnit& keypad(quint32 sn, quint16 address, qint8 rssi, const QString& led, quint64 eui = 0)
    {
        // The unit holds the keypad's registers and the node gives it an address and signal on the
        // air. The returned reference lets a test check registers and requests after the dialog
        // has talked to it.
        EzspCoprocessor::RadioNode n;
        n.serialNumber = sn;
        n.shortAddress = address;
        n.rssi = rssi;
        n.kindMask = 1;
        n.eui64 = eui;
        n.unit = std::make_shared<FixtureUnit>(sn);
        // The state that a blink must put back. Tests with two keypads give them different values,
        // so a restore with the other one's state would show.
        n.unit->setRegister(24, led);
        n.unit->setRegister(1, QStringLiteral("00004B50"));
        n.unit->setRegister(58, QStringLiteral("00000003"));
        peer->core().addNode(n);
        return *peer->core().unitOf(sn);
    }
    // Leaves the dialog on the first page of the chosen road, shown without an exec loop so that
    // the test drives events itself. The checks are EXPECT because ASSERT cannot be used in a
    // function that returns a value.
    AddVntKeypadDialog& open(bool serialRoad)
    {
        dialog = std::make_unique<AddVntKeypadDialog>(model.get(), host, nullptr);
        drive = std::make_unique<fwtest::DialogDriver>(dialog.get());
        dialog->show();
        EXPECT_TRUE(drive->setChecked(serialRoad ? QStringLiteral("enterSerials_radioButton")
                                                 : QStringLiteral("discover_radioButton"),
                                      true));
        EXPECT_TRUE(drive->click(QStringLiteral("method_next_pushButton")));
        EXPECT_EQ(page(), serialRoad ? dialog->ui()->enterSerial_page : dialog->ui()->discover_page);
        return *dialog;
    }
    QWidget* page() const { return dialog->ui()->stackedWidget->currentWidget(); }
    // Types the serial number and connects; the connect runs 100 ms later.
    void connectTo(quint32 sn)
    {
        // An ASSERT in a helper leaves only the helper, and the test goes on. That is why callers
        // check heldKeypad() or the status themselves afterwards.
        ASSERT_TRUE(drive->type(QStringLiteral("serialNumber_lineEdit"), sn8(sn)));
        ASSERT_TRUE(drive->click(QStringLiteral("connect_pushButton")));
        fwtest::moveClock(uiClock, 100);
        // The join is waited for first, since the lookup and the blink come after it.
        ASSERT_TRUE(untilJoined());
        ASSERT_TRUE(drive->untilIdle());  // the lookup, and the blink after it
    }
    // The join and its settle run on workers: the window's events run until they have ended.
    bool untilJoined() const
    {
        return fwtest::pumpUntil([this] { return !dialog->isJoining(); }, 30000);
    }
    // Counts over the whole life of the peer, so a test shows that a later step joined nothing by
    // finding the number unchanged.
    int joins() const { return int(peer->core().frameIds().count(ezsp::JoinNetwork)); }
    // The shared adapter learns kA's EUI-64 from a sleepy lookup of it.
    void learnEuiOfA()
    {
        // Needs kA on the air with kEuiA already, so keypad() has to come first. Only kA is looked
        // up, so that a test can tell a resolved keypad from an unresolved one.
        EmberGateway* adapter = gg->getGateway(nullptr, false);
        ASSERT_NE(adapter, nullptr);
        KXResult looked = KXResult::Failure;
        ASSERT_TRUE(fwtest::offWindow([&] {
            quint16 address = 0;
            looked = adapter->issueSleepyARPCommand(kA, address, 0);
        }));
        ASSERT_EQ(looked, KXResult::Success);
        // Checks the starting point the tests build on: the adapter knows kA's EUI-64 and answers
        // 0 for kB.
        ASSERT_EQ(adapter->lookupEui64(kA), kEuiA);
        ASSERT_EQ(adapter->lookupEui64(kB), 0u);
    }
    QString save()
    {
        // Tests that compare the map before and after call this twice and read both files at the
        // end, so the two calls must give separate paths.
        const QString path = QString::fromStdString((fwtest::freshDir("keypadmap") / "site.map").string());
        EXPECT_EQ(int(model->save(path)), 0) << qPrintable(model->lastSaveError());
        return path;
    }
    static QString xpath(const QString& path, const QString& query)
    {
        // Needs xmllint on the path. If it does not start or finish, the returned text matches no
        // expected value, so the check fails instead of passing on empty output.
        QProcess p;
        p.start(QStringLiteral("xmllint"), {QStringLiteral("--xpath"), query, path});
        if (!p.waitForFinished(20000))
            return QStringLiteral("<xmllint did not finish>");
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    }
    // A copy of the saved map without what every save writes afresh (its time and the background's id).
    static QString stable(const QString& path)
    {
        // Writes the copy beside the original and returns its path, or an empty path if either
        // file cannot be opened. Both copies lose the same attributes, so diff then sees only
        // differences in the map's own content.
        QFile in(path);
        if (!in.open(QIODevice::ReadOnly))
            return {};
        const QString text = QString::fromUtf8(in.readAll())
                                 .replace(QRegularExpression(QStringLiteral("MapBackgroundImage id=\"\\d+\"")),
                                          QStringLiteral("MapBackgroundImage"))
                                 .replace(QRegularExpression(QStringLiteral("<KXML timestamp=\"[^\"]*\"")),
                                          QStringLiteral("<KXML"));
        QFile out(path + QStringLiteral(".stable"));
        if (!out.open(QIODevice::WriteOnly))
            return {};
        out.write(text.toUtf8());
        // The file is closed as out goes out of scope, so the text is fully on disk before the
        // caller hands the path to diff.
        return out.fileName();
    }
    static bool led(const FixtureUnit& unit, const char* value) { return unit.registerValue(24) == QLatin1String(value); }
    // The blink and its stop run on workers: the LED state a while later.
    static bool ledBecomes(const FixtureUnit& unit, const char* value)
    {
        // True at once if the register already holds the value. Waiting for an original state
        // therefore proves a restore only after the blink value 00002222 was seen, or together
        // with a count of the writes.
        return fwtest::pumpUntil([&] { return led(unit, value); }, 10000);
    }
    // Register 24 is 0018 in the hex form of the requests. One blink and its stop make two writes:
    // 00002222, then the original state.
    static int ledWrites(const FixtureUnit& unit) { return int(unit.requests().filter(QStringLiteral("S0018")).size()); }
    QColor colour(const char* label) const
    {
        return drive->find<QLabel>(QString::fromLatin1(label))->palette().color(QPalette::WindowText);
    }

    // Declared first, so it is there before the other members and is destroyed after them.
    fwtest::LogCapture log {1000};
    fwtest::DevicePauses pauses;
    fwtest::OffsetClock clock;
    // The clock the discovery window runs on: moving it by 5000 ends a round, and activeTimers()
    // tells whether the window has started.
    fwtest::OffsetClock gwClock;
    // The clock of the dialog's own delays: 100 starts a connect, a discovery, a scan or a
    // programming pass, and 1000 passes the gap between two rounds.
    fwtest::OffsetClock uiClock;
    // Takes the address of uiClock, so it must stay declared after it and so be destroyed before
    // it.
    fwtest::CurrentClockScope uiClockScope {&uiClock};
    std::unique_ptr<RadioCoprocessorPty> peer;
    std::unique_ptr<fwtest::AdapterSeams> seams;
    // Read by the device list lambda at each call. Setting it acts on the next listing and does
    // not close an adapter already open.
    bool noAdapter = false;
    // Records the questions and warnings the dialog raises, so a test can check title and text
    // with nobody there to answer.
    ScriptedPrompts prompts;
    fwtest::RecordingHost host;
    std::unique_ptr<RVModel> model;
    RVZone* zone = nullptr;
    std::unique_ptr<AddVntKeypadDialog> dialog;
    std::unique_ptr<fwtest::DialogDriver> drive;
    GlobalGateway* gg = GlobalGateway::Instance();
};

}  // namespace

// What the serial field takes, and the frequency entries with encryption.
TEST_F(KeypadRoadTest, SerialPatternsAndFrequencyEntries)
{
    // Set before the dialog is opened; the E at the end of the frequency entries below goes with
    // it.
    model->m_encryptionEnabled = true;
    AddVntKeypadDialog& d = open(true);
    struct Case
    {
        const char* text;
        bool valid;
    };
    // Accepted are seven or eight hex digits in either case, and eight digits followed by a dash
    // or slash and further text. Five digits, nine digits, a colon after the number and an empty
    // field are refused.
    const Case cases[] = {
        {"A1B2C3D", true},      {"a1b2c3d", true},   {"0A1B2C3D-any-07", true}, {"0a1b2c3d/x/12-rest", true},
        {"A1B2C", false},       {"0A1B2C3D:", false}, {"0A1B2C3D:any:07", false}, {"0A1B2C3DE", false},
        {"", false},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(drive->type(QStringLiteral("serialNumber_lineEdit"), QString::fromLatin1(c.text)));
        // Connect and Next follow the same rule, because a valid number can go on to the name page
        // without a connect.
        EXPECT_EQ(drive->isEnabled(QStringLiteral("connect_pushButton")), c.valid) << c.text;
        EXPECT_EQ(drive->isEnabled(QStringLiteral("enterSerial_next_pushButton")), c.valid) << c.text;
    }

    // The factory default network: no frequency; a group: letter and frequency, encrypted.
    EXPECT_FALSE(drive->isEnabled(QStringLiteral("netFreq_comboBox")));
    EXPECT_EQ(d.serialPageNetworkId(), RVNetwork::s_FactoryDefaultNwidStr);
    QComboBox* freqs = d.ui()->netFreq_comboBox;
    // The list is filled even while the box is disabled. Numbers are decimal and two wide: index 0
    // gives 01E and index 15 gives 16E.
    ASSERT_EQ(freqs->count(), 16);
    for (int i = 0; i < freqs->count(); ++i)
        EXPECT_EQ(freqs->itemText(i), QStringLiteral("%1E").arg(i + 1, 2, 10, QLatin1Char('0')));
    ASSERT_TRUE(drive->choose(QStringLiteral("netGroup_comboBox"), QStringLiteral("C")));
    ASSERT_TRUE(drive->choose(QStringLiteral("netFreq_comboBox"), QStringLiteral("07E")));
    EXPECT_TRUE(drive->isEnabled(QStringLiteral("netFreq_comboBox")));
    // The id is the group letter followed by the frequency entry as shown, here C and 07E.
    EXPECT_EQ(d.serialPageNetworkId(), QStringLiteral("C07E"));
}

// A connect to B puts A's LED state back before B is held; a second connect on
// the same network joins nothing; Cancel puts B's back.
TEST_F(KeypadRoadTest, ConnectingToASecondKeypadPutsTheFirstBack)
{
    FixtureUnit& a = keypad(kA, 0x1111, -50, QStringLiteral("00000013"));
    FixtureUnit& b = keypad(kB, 0x2222, -50, QStringLiteral("0000000B"));
    AddVntKeypadDialog& d = open(true);
    connectTo(kA);
    // The serial number is in lower case here, and the short address 0x1111 is shown as plain hex.
    EXPECT_EQ(drive->text(QStringLiteral("status2_label")),
              QStringLiteral("Connected to %1 on %2 at 1111").arg(sn8(kA).toLower(), RVNetwork::s_FactoryDefaultNwidStr));
    ASSERT_NE(d.heldKeypad(), nullptr);
    EXPECT_TRUE(ledBecomes(a, "00002222"));
    EXPECT_EQ(joins(), 1);
    EXPECT_TRUE(drive->isEnabled(QStringLiteral("enterSerial_next_pushButton")));

    connectTo(kB);
    EXPECT_EQ(d.heldKeypad()->m_EEsn, kB);
    // A's own state is back although only B was connected to: taking a new keypad first stops the
    // blink of the one held.
    EXPECT_TRUE(ledBecomes(a, "00000013"));
    EXPECT_TRUE(ledBecomes(b, "00002222"));
    EXPECT_EQ(joins(), 1);
    // The second connect did reach the join step and found the network already joined; the
    // unchanged join count alone would not show that.
    EXPECT_EQ(log.matchingUnquoted(QStringLiteral("Already joined to ") + RVNetwork::s_FactoryDefaultNwidStr).size(), 1);
    drive->screenshot(QStringLiteral("addvntkeypad_connected"));

    ASSERT_TRUE(drive->click(QStringLiteral("enterSerial_cancel_pushButton")));
    EXPECT_TRUE(ledBecomes(b, "0000000B"));
    // Exactly two writes for each keypad. A went 00000013, 00002222, 00000013, and the Cancel,
    // which came after it was let go, sent it nothing more.
    EXPECT_EQ(ledWrites(a), 2);
    EXPECT_EQ(ledWrites(b), 2);
    EXPECT_EQ(d.heldKeypad(), nullptr);
}

// A keypad of the map is reported and not held; an unknown one fails to connect.
TEST_F(KeypadRoadTest, KeypadsInTheMapOrSilentAreNotHeld)
{
    FixtureUnit& a = keypad(kA, 0x1111, -50, QStringLiteral("00000013"));
    auto* inMap = new LevKeypad;
    inMap->m_EEsn = kA;
    ASSERT_TRUE(model->addLevKeypad(inMap));
    AddVntKeypadDialog& d = open(true);
    ASSERT_TRUE(drive->type(QStringLiteral("serialNumber_lineEdit"), sn8(kA)));
    // The notice comes from the typed number alone, before any radio traffic. The connect that
    // follows must leave it standing.
    EXPECT_EQ(drive->text(QStringLiteral("status3_label")), QStringLiteral("This keypad is already in the mapfile"));
    connectTo(kA);
    EXPECT_EQ(drive->text(QStringLiteral("status3_label")), QStringLiteral("This keypad is already in the mapfile"));
    EXPECT_EQ(d.heldKeypad(), nullptr);
    // The keypad is on the air and would have recorded a blink, so no writes means the dialog left
    // it alone.
    EXPECT_EQ(ledWrites(a), 0);
    EXPECT_FALSE(drive->isEnabled(QStringLiteral("discover_next_pushButton")));

    // kC is not on the air. The step lets the adapter's waits for an answer run out on its clock
    // instead of in real time.
    gwClock.setStepPerPause(200);
    connectTo(kC);
    EXPECT_EQ(drive->text(QStringLiteral("status2_label")), QStringLiteral("Failed to connect"));
    EXPECT_EQ(d.heldKeypad(), nullptr);
}

// Program Later with another serial typed after a connect: the connected
// keypad's blink was stopped by Next, nothing is sent to the typed one, the
// dialog closes and the crosshair has stepped.
TEST_F(KeypadRoadTest, ProgramLaterClosesAndStepsTheCrosshair)
{
    FixtureUnit& a = keypad(kA, 0x1111, -50, QStringLiteral("00000013"));
    // Put on the air so that a request sent to the typed serial number by mistake would be
    // recorded.
    FixtureUnit& c = keypad(kC, 0x3333, -50, QStringLiteral("00000044"));
    AddVntKeypadDialog& d = open(true);
    connectTo(kA);
    ASSERT_TRUE(ledBecomes(a, "00002222"));
    // The typed number now differs from the keypad held. From here on the held one decides what is
    // shown and added.
    ASSERT_TRUE(drive->type(QStringLiteral("serialNumber_lineEdit"), sn8(kC)));
    ASSERT_TRUE(drive->click(QStringLiteral("enterSerial_next_pushButton")));
    EXPECT_EQ(page(), d.ui()->name_page);
    EXPECT_TRUE(ledBecomes(a, "00000013"));
    const QString shown = drive->text(QStringLiteral("serialNumber_label"));
    EXPECT_EQ(shown, sn8(kA));  // the held keypad's
    // The spaces around the name are there to be trimmed: the record gets "Front door".
    ASSERT_TRUE(drive->type(QStringLiteral("name_lineEdit"), QStringLiteral("  Front door  ")));
    QSignalSpy changed(&d, &AddVntKeypadDialog::sigMapChanged);
    ASSERT_TRUE(drive->click(QStringLiteral("program_later_pushButton")));

    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.result(), int(QDialog::Accepted));
    EXPECT_EQ(changed.count(), 1);
    // The keypad is placed where the crosshair stood, at 16,16, and only then does the crosshair
    // step to 18,16 for the next device.
    EXPECT_EQ(host.crosshair, QPointF(18, 16));
    EXPECT_EQ(host.count(QStringLiteral("moveToNextCrosshairPos 1")), 1);
    EXPECT_TRUE(ledBecomes(a, "00000013"));
    EXPECT_EQ(ledWrites(a), 2);
    // Filters on 0018 without the S, so that any request naming the LED register counts, not only
    // a write.
    EXPECT_EQ(c.requests().filter(QStringLiteral("0018")).size(), 0);
    LevKeypad* added = model->getLevKeypadBySN(kA);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->m_mapName, QStringLiteral("Front door"));
    EXPECT_EQ(added->m_zoneId, zone->m_zoneId);
    EXPECT_EQ(added->position(), QPointF(16, 16));
}

// A typed serial number alone reaches the name page: only Program Later can go on.
TEST_F(KeypadRoadTest, NamePageWithoutAConnectOffersOnlyProgramLater)
{
    AddVntKeypadDialog& d = open(true);
    // Seven digits are enough. The label repeats them as typed, while the record is found under
    // 0x07A00003.
    ASSERT_TRUE(drive->type(QStringLiteral("serialNumber_lineEdit"), QStringLiteral("7a00003")));
    ASSERT_TRUE(drive->click(QStringLiteral("enterSerial_next_pushButton")));
    EXPECT_EQ(page(), d.ui()->name_page);
    EXPECT_EQ(drive->text(QStringLiteral("serialNumber_label")), QStringLiteral("7a00003"));
    // Program Now needs a held keypad, and without a connect there is none.
    EXPECT_FALSE(drive->isEnabled(QStringLiteral("program_pushButton")));
    EXPECT_TRUE(drive->isEnabled(QStringLiteral("program_later_pushButton")));
    drive->screenshot(QStringLiteral("addvntkeypad_name"));
    // Both texts are longer than the record takes: 40 characters of name end as 32, and 300 of
    // description as 255.
    ASSERT_TRUE(drive->type(QStringLiteral("name_lineEdit"), QString(40, QLatin1Char('n'))));
    ASSERT_TRUE(drive->type(QStringLiteral("description_lineEdit"), QString(300, QLatin1Char('d'))));
    ASSERT_TRUE(drive->click(QStringLiteral("program_later_pushButton")));
    LevKeypad* added = model->getLevKeypadBySN(0x07A00003);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->m_mapName, QString(32, QLatin1Char('n')));
    EXPECT_EQ(added->m_description, QString(255, QLatin1Char('d')));
    EXPECT_EQ(added->m_EEeui64, 0u);
    // The network comes from the zone, not from the factory default network of the serial page.
    EXPECT_EQ(added->m_networkId, QStringLiteral("B03"));
}

// Answers fill one row per keypad, strongest first; a row's EUI-64 is the one
// the adapter resolved for its serial number; a selection blinks its keypad
// and the next one puts it back.
TEST_F(KeypadRoadTest, DiscoveryKeepsOneRowPerKeypadStrongestFirst)
{
    // A starts weaker than B, so that its later and stronger answer has to move its row.
    FixtureUnit& a = keypad(kA, 0x1111, -60, QStringLiteral("00000013"), kEuiA);
    FixtureUnit& b = keypad(kB, 0x2222, -50, QStringLiteral("0000000B"));
    learnEuiOfA();
    AddVntKeypadDialog& d = open(false);
    ASSERT_TRUE(drive->click(QStringLiteral("discover_pushButton")));
    EXPECT_EQ(drive->text(QStringLiteral("discover_pushButton")), QStringLiteral("Stop Discovering"));
    fwtest::moveClock(uiClock, 100);
    QTableWidget* table = d.ui()->tableWidget;
    ASSERT_TRUE(fwtest::pumpUntil([&] { return table->rowCount() == 2; }, 5000));
    EXPECT_EQ(table->item(0, 0)->text(), sn8(kB));
    EXPECT_EQ(table->item(1, 0)->text(), sn8(kA));
    // Column 0 carries the short address under UserRole and the EUI-64 one role above it; column 1
    // carries the signal as a number.
    EXPECT_EQ(table->item(1, 0)->data(Qt::UserRole).toInt(), 0x1111);
    EXPECT_EQ(table->item(1, 0)->data(Qt::UserRole + 1).toULongLong(), kEuiA);
    EXPECT_EQ(table->item(0, 0)->data(Qt::UserRole + 1).toULongLong(), 0u);

    // A second answer from A, now at -45 against B's -50. Its row must move to the top with the
    // new signal, and no third row may appear.
    ASSERT_TRUE(peer->core().queueDiscoveryAnswer(kA, -45));
    peer->flushCallbacks();
    ASSERT_TRUE(fwtest::pumpUntil([&] { return table->item(0, 0)->text() == sn8(kA); }, 5000));
    EXPECT_EQ(table->rowCount(), 2);
    EXPECT_EQ(table->item(0, 1)->data(Qt::UserRole).toInt(), -45);
    EXPECT_EQ(table->item(1, 1)->data(Qt::UserRole).toInt(), -50);

    // The round ends; the page is idle with its rows. The answers restart the window by calls
    // posted here before the adapter acknowledges them.
    ASSERT_TRUE(peer->waitUntilAcknowledged(5000));
    QCoreApplication::processEvents();
    ASSERT_TRUE(drive->untilIdle());
    // The clock may be moved only once the window's timer exists. A timer started after the move
    // would still have its full time to run.
    ASSERT_TRUE(fwtest::pumpUntil([&] { return gwClock.activeTimers() > 0; }, 10000));
    fwtest::moveClock(gwClock, 5000);
    ASSERT_TRUE(fwtest::pumpUntil([&] { return !d.isDiscovering(); }, 5000));
    // The same 1000 would start the next round if no keypad had answered. With rows in the table
    // the page stays idle.
    fwtest::moveClock(uiClock, 1000);
    EXPECT_EQ(drive->text(QStringLiteral("status_label")), QStringLiteral("Discovery complete."));
    EXPECT_EQ(drive->text(QStringLiteral("discover_pushButton")), QStringLiteral("Discover"));

    table->selectRow(0);
    ASSERT_NE(d.heldKeypad(), nullptr);
    // Selecting a row takes over its EUI-64 along with the keypad. Row 1 below belongs to B, whose
    // address was never resolved, so the value falls back to 0.
    EXPECT_EQ(d.keypadEui64(), kEuiA);
    EXPECT_TRUE(ledBecomes(a, "00002222"));
    EXPECT_TRUE(drive->isEnabled(QStringLiteral("discover_next_pushButton")));
    drive->screenshot(QStringLiteral("addvntkeypad_discover"));
    table->selectRow(1);
    EXPECT_TRUE(ledBecomes(a, "00000013"));
    EXPECT_TRUE(ledBecomes(b, "00002222"));
    EXPECT_EQ(d.keypadEui64(), 0u);
    // Closing the window must restore the held keypad just as Cancel does.
    d.close();
    EXPECT_TRUE(ledBecomes(b, "0000000B"));
}

// The discover join runs on a worker while the window answers: Stop pressed while the adapter
// has not answered the join yet is taken at once, and once the join ends no round goes out.
TEST_F(KeypadRoadTest, StopDuringTheDiscoverJoinSendsNoRound)
{
    keypad(kA, 0x1111, -50, QStringLiteral("00000013"));
    // Opens the adapter beforehand, so that its start-up traffic is not mistaken for the join when
    // the received data grows.
    ASSERT_NE(gg->getGateway(nullptr, false), nullptr);
    open(false);
    const auto broadcasts = [this] {
        qsizetype n = 0;
        for (const auto& m : peer->core().airMessages())
            n += m.broadcast;
        return n;
    };
    const qsizetype roundsBefore = broadcasts();
    // From here the coprocessor takes requests but holds its answers, which keeps the join pending
    // for as long as the test needs.
    peer->setPaused(true);
    const qsizetype before = peer->received().size();
    bool stopped = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        // This can run only if the window still handles events during the join. More data received
        // than before means the request is out, and with the peer paused it cannot have been
        // answered.
        if (!stopped && peer->received().size() > before) {
            stopped = true;
            EXPECT_EQ(drive->text(QStringLiteral("status_label")), QStringLiteral("Joining network as a router"));
            drive->click(QStringLiteral("discover_pushButton"));
            EXPECT_EQ(drive->text(QStringLiteral("discover_pushButton")), QStringLiteral("Discover"));
            // Released only after the Stop was taken. Without it the join would get no answer and
            // untilJoined() would run into its time limit.
            peer->setPaused(false);
        }
    });
    watch.start(10);
    ASSERT_TRUE(drive->click(QStringLiteral("discover_pushButton")));
    fwtest::moveClock(uiClock, 100);
    ASSERT_TRUE(untilJoined());
    watch.stop();
    EXPECT_TRUE(stopped) << "the window stood still during the join";
    EXPECT_EQ(joins(), 1);
    EXPECT_FALSE(dialog->isDiscovering());
    // Lets calls already posted to the window run, so that a round started by the end of the join
    // would be counted below.
    QCoreApplication::processEvents();
    EXPECT_EQ(broadcasts(), roundsBefore) << "a round went out after the Stop";
    EXPECT_EQ(drive->text(QStringLiteral("discover_pushButton")), QStringLiteral("Discover"));
}

// No adapter: the scan gives the button back.
TEST_F(KeypadRoadTest, ScanWithoutAnAdapterGivesTheButtonBack)
{
    noAdapter = true;
    QTimer closer;
    closer.setInterval(20);
    // Turns away the adapter's prompt whenever one is up; otherwise it would stay open with nobody
    // to answer it.
    QObject::connect(&closer, &QTimer::timeout, [this] {
        if (gg->prompt())
            gg->prompt()->reject();
    });
    closer.start();
    open(false);
    ASSERT_TRUE(drive->click(QStringLiteral("scanNetworks_pushButton")));
    // The button goes off with the click, while the scan itself waits for the clock. Moving the
    // clock by 100 runs it into the missing adapter.
    EXPECT_FALSE(drive->isEnabled(QStringLiteral("scanNetworks_pushButton")));
    fwtest::moveClock(uiClock, 100);
    EXPECT_TRUE(drive->isEnabled(QStringLiteral("scanNetworks_pushButton")));
    EXPECT_EQ(log.matching(QStringLiteral("Bug: Gateway is not EmberGateway")).size(), 1);
}

// Program Now writes the keypad and keeps the dialog open; a second run whose
// device write fails leaves the saved map exactly as it was, with Retry.
TEST_F(KeypadRoadTest, ProgramNowAddsOnlyWhatTheKeypadTook)
{
    FixtureUnit& a = keypad(kA, 0x1111, -50, QStringLiteral("00000013"), kEuiA);
    learnEuiOfA();
    AddVntKeypadDialog& d = open(true);
    connectTo(kA);
    ASSERT_NE(d.heldKeypad(), nullptr);
    ASSERT_TRUE(drive->click(QStringLiteral("enterSerial_next_pushButton")));
    ASSERT_TRUE(drive->isEnabled(QStringLiteral("program_pushButton")));
    QSignalSpy changed(&d, &AddVntKeypadDialog::sigMapChanged);
    ASSERT_TRUE(drive->click(QStringLiteral("program_pushButton")));
    // The page changes at once; the programming starts when the clock is moved.
    EXPECT_EQ(page(), d.ui()->program_page);
    fwtest::moveClock(uiClock, 100);
    ASSERT_TRUE(drive->untilIdle());
    EXPECT_EQ(drive->text(QStringLiteral("sharedProgram_status_label")), QStringLiteral("Success"));
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(host.crosshair, QPointF(18, 16));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(drive->text(QStringLiteral("sharedProgram_cancel_pushButton")), QStringLiteral("Done"));
    EXPECT_FALSE(drive->isEnabled(QStringLiteral("sharedProgram_retry_pushButton")));
    EXPECT_TRUE(drive->isEnabled(QStringLiteral("sharedProgram_addAnother_pushButton")));
    // The keypad itself was moved to another network once, so the B03 in the saved record matches
    // what was sent to the device.
    EXPECT_EQ(a.networkChanges(), 1);
    const QString before = save();
    EXPECT_EQ(xpath(before, QStringLiteral("count(//LevKeypad)")), QStringLiteral("1"));
    EXPECT_EQ(xpath(before, QStringLiteral("string(//LevKeypad/@sn)")), sn8(kA));
    EXPECT_EQ(xpath(before, QStringLiteral("string(//LevKeypad/@map_zone_id)")),
              QStringLiteral("%1").arg(zone->m_zoneId, 4, 16, QLatin1Char('0')));
    EXPECT_EQ(xpath(before, QStringLiteral("string(//LevKeypad/@eui64)")),
              QStringLiteral("%1").arg(kEuiA, 16, 16, QLatin1Char('0')).toUpper());
    EXPECT_EQ(xpath(before, QStringLiteral("string(//LevKeypad/@networkid)")), QStringLiteral("B03"));

    // Again, without a new connect; the keypad is silent this time.
    ASSERT_TRUE(drive->click(QStringLiteral("sharedProgram_addAnother_pushButton")));
    EXPECT_EQ(page(), d.ui()->enterSerial_page);
    // Next works without a connect because the keypad is still held after the first run.
    ASSERT_TRUE(drive->click(QStringLiteral("enterSerial_next_pushButton")));
    ASSERT_TRUE(drive->isEnabled(QStringLiteral("program_pushButton")));
    // Silenced only now, so the first run succeeded and this one fails while writing to the
    // device.
    ASSERT_TRUE(peer->core().editNode(kA, [](EzspCoprocessor::RadioNode& n) { n.silent = true; }));
    gwClock.setStepPerPause(500);
    ASSERT_TRUE(drive->click(QStringLiteral("program_pushButton")));
    fwtest::moveClock(uiClock, 100);
    ASSERT_TRUE(drive->untilIdle());
    EXPECT_EQ(drive->text(QStringLiteral("sharedProgram_status_label")), QStringLiteral("Error communicating"));
    EXPECT_EQ(colour("sharedProgram_status_label"), QColor(Qt::red));
    EXPECT_TRUE(drive->isEnabled(QStringLiteral("sharedProgram_retry_pushButton")));
    EXPECT_TRUE(drive->isEnabled(QStringLiteral("sharedProgram_addAnother_pushButton")));
    EXPECT_EQ(host.crosshair, QPointF(18, 16));
    // Still the one signal of the first run, and the crosshair has not stepped again: a failed
    // pass must leave both alone.
    EXPECT_EQ(changed.count(), 1);  // the map did not change
    drive->screenshot(QStringLiteral("addvntkeypad_program_failed"));
    const QString after = save();
    // diff returns 0 only for equal files. If it cannot be started the result is negative, so a
    // missing tool fails the check as well.
    EXPECT_EQ(QProcess::execute(QStringLiteral("diff"), {stable(before), stable(after)}), 0);
    EXPECT_EQ(xpath(after, QStringLiteral("string(//LevKeypad/@eui64)")),
              QStringLiteral("%1").arg(kEuiA, 16, 16, QLatin1Char('0')).toUpper());
}

// Discovery asks for keypads only and repeats while none answers, without a new join.
TEST_F(KeypadRoadTest, RoundsRepeatUntilAKeypadAnswers)
{
    AddVntKeypadDialog& d = open(false);
    const auto rounds = [this] {
        int n = 0;
        // Counts a broadcast whose payload begins with F as one round; other broadcasts, such as
        // those around a join, are left out.
        for (const auto& m : peer->core().airMessages())
            n += m.broadcast && m.payload.startsWith('F');
        return n;
    };
    ASSERT_TRUE(drive->click(QStringLiteral("discover_pushButton")));
    fwtest::moveClock(uiClock, 100);
    ASSERT_TRUE(fwtest::pumpUntil([&] { return rounds() == 1; }, 10000));
    EXPECT_EQ(joins(), 1);
    // The round's window starts on the adapter's thread once its request is out.
    ASSERT_TRUE(drive->untilIdle());
    ASSERT_TRUE(fwtest::pumpUntil([&] { return gwClock.activeTimers() > 0; }, 10000));
    fwtest::moveClock(gwClock, 5000);
    ASSERT_TRUE(fwtest::pumpUntil([&] { return !d.isDiscovering(); }, 5000));
    // No keypad answered, so after this gap the dialog sends a second round by itself, on the
    // network already joined.
    fwtest::moveClock(uiClock, 1000);
    EXPECT_TRUE(fwtest::pumpUntil([&] { return rounds() == 2; }, 10000));
    EXPECT_EQ(joins(), 1);
    EXPECT_TRUE(d.isDiscovering());

    // Stopped: the page is idle and a late answer is not taken.
    ASSERT_TRUE(drive->click(QStringLiteral("discover_pushButton")));
    EXPECT_EQ(drive->text(QStringLiteral("discover_pushButton")), QStringLiteral("Discover"));
    EXPECT_TRUE(drive->isEnabled(QStringLiteral("network_comboBox")));
    // Added only now, so that neither of the two rounds could be answered by it.
    keypad(kA, 0x1111, -50, QStringLiteral("00000013"));
    ASSERT_TRUE(peer->core().queueDiscoveryAnswer(kA, -45));
    peer->flushCallbacks();
    // The log shows that the adapter did receive the answer. Only then does an empty table mean
    // that it was dropped, and not merely still on its way.
    ASSERT_TRUE(fwtest::pumpUntil([&] { return !log.matching(QStringLiteral("DISCOVER REPLY sn: 7A000011")).isEmpty(); },
                                  5000));
    QCoreApplication::processEvents();
    EXPECT_EQ(d.ui()->tableWidget->rowCount(), 0);
}

// The signal icon's steps.
TEST(AddVntKeypadSignalIcon, StepsAtTheThresholds)
{
    // The pairs -56/-57 and -74/-75 sit right on a step, so a threshold moved by one shows there.
    // The icon falls from 5 to 1 as the signal weakens.
    const std::pair<int, const char*> cases[] = {
        {0, ":/Icons/signal5.png"},   {-56, ":/Icons/signal5.png"}, {-57, ":/Icons/signal4.png"},
        {-63, ":/Icons/signal3.png"}, {-69, ":/Icons/signal2.png"}, {-74, ":/Icons/signal2.png"},
        {-75, ":/Icons/signal1.png"}, {-90, ":/Icons/signal1.png"},
    };
    for (const auto& [rssi, path] : cases) {
        QTableWidgetItem item;
        AddVntKeypadDialog::setSignalStrengthIconForItem(&item, rssi);
        const QImage shown = item.data(Qt::DecorationRole).value<QIcon>().pixmap(38, 21).toImage();
        // If the picture could not be loaded, both images would be null and compare equal, so this
        // check has to stand beside the comparison.
        EXPECT_FALSE(shown.isNull()) << rssi;
        EXPECT_EQ(shown, QIcon(QString::fromLatin1(path)).pixmap(38, 21).toImage()) << rssi;
    }
}

// A zone gone meanwhile: the warning, nothing added, and the map's keypad of
// the same serial number is still there.
TEST_F(KeypadRoadTest, ZoneGoneRefusesTheRecordAndKeepsTheMapKeypad)
{
    auto* inMap = new LevKeypad;
    inMap->m_EEsn = kA;
    inMap->m_mapName = QStringLiteral("Old pad");
    ASSERT_TRUE(model->addLevKeypad(inMap));
    AddVntKeypadDialog& d = open(true);
    ASSERT_TRUE(drive->type(QStringLiteral("serialNumber_lineEdit"), sn8(kA)));
    ASSERT_TRUE(drive->click(QStringLiteral("enterSerial_next_pushButton")));
    // Deleted after the name page has taken its zone, so the dialog has to notice at the moment of
    // adding that the zone is gone.
    ASSERT_TRUE(model->deleteRVZone(zone));
    ASSERT_TRUE(drive->click(QStringLiteral("program_later_pushButton")));
    ASSERT_EQ(prompts.asked.size(), 1);
    EXPECT_EQ(prompts.asked[0].title, QStringLiteral("ERROR"));
    EXPECT_EQ(prompts.asked[0].text, QStringLiteral("Zone \"Lobby [Network B03]\" no longer exists"));
    // The check of the zone comes before the old record of the same serial number is replaced;
    // otherwise the refusal would have cost the map its keypad.
    ASSERT_EQ(model->m_levKeypads.size(), 1);
    EXPECT_EQ(model->m_levKeypads[0]->m_mapName, QStringLiteral("Old pad"));
    EXPECT_FALSE(d.isVisible());
}

// The adapter pulled out between Connect and Program Now: the held keypad keeps the adapter
// it was found through, the programming fails as against a silent keypad, nothing is added
// and nothing is freed under the keypad object.
TEST_F(KeypadRoadTest, AdapterPulledOutBeforeProgramming)
{
    keypad(kA, 0x1111, -50, QStringLiteral("00000013"), kEuiA);
    AddVntKeypadDialog& d = open(true);
    connectTo(kA);
    ASSERT_NE(d.heldKeypad(), nullptr);
    ASSERT_TRUE(drive->click(QStringLiteral("enterSerial_next_pushButton")));
    const QString before = save();
    // Set before the hang-up, so that a new search for adapters cannot find the same device again.
    noAdapter = true;
    peer->hangUp();
    // Waits until the shared gateway has let the adapter go. From then on only what the held
    // keypad itself keeps can still be used.
    ASSERT_TRUE(fwtest::pumpUntil([this] { return !gg->holdGateway(); }, 5000));
    ASSERT_TRUE(drive->click(QStringLiteral("program_pushButton")));
    fwtest::moveClock(uiClock, 100);
    ASSERT_TRUE(drive->untilIdle());
    EXPECT_EQ(drive->text(QStringLiteral("sharedProgram_status_label")), QStringLiteral("Error communicating"));
    EXPECT_TRUE(drive->isEnabled(QStringLiteral("sharedProgram_retry_pushButton")));
    EXPECT_EQ(QProcess::execute(QStringLiteral("diff"), {stable(before), stable(save())}), 0);
    ASSERT_TRUE(drive->click(QStringLiteral("sharedProgram_cancel_pushButton")));
    // Destroyed here and not in TearDown, so the keypad object goes while the adapter is already
    // gone and the peer still stands.
    dialog.reset();
}

// The dialog closed (its close box) in the programming pass's turn of the window's events: the
// keypad it held goes with the close, and the pass ends there, the map given nothing.
TEST_F(KeypadRoadTest, ACloseInTheProgrammingTurnEndsThePass)
{
    keypad(kA, 0x1111, -50, QStringLiteral("00000013"), kEuiA);
    learnEuiOfA();
    AddVntKeypadDialog& d = open(true);
    connectTo(kA);
    ASSERT_NE(d.heldKeypad(), nullptr);
    ASSERT_TRUE(drive->click(QStringLiteral("enterSerial_next_pushButton")));
    ASSERT_TRUE(drive->isEnabled(QStringLiteral("program_pushButton")));
    QSignalSpy changed(&d, &AddVntKeypadDialog::sigMapChanged);
    auto* bar = drive->find<QProgressBar>(QStringLiteral("sharedProgram_progressBar"));
    bool closed = false;
    QTimer window;
    QObject::connect(&window, &QTimer::timeout, [&] {
        // The value 5 marks the point at which the pass lets the window handle events. The flag
        // keeps the close to a single time, since the timer fires again and again.
        if (!closed && bar->value() == 5) {
            closed = true;
            d.close();
        }
    });
    window.start(0);
    ASSERT_TRUE(drive->click(QStringLiteral("program_pushButton")));
    // The pass runs inside this call, and the timer closes the dialog from within it. The pass
    // must therefore look again at what it holds when its turn of events ends.
    fwtest::moveClock(uiClock, 100);
    window.stop();
    // Without this the checks below could pass merely because the close never fell into the pass.
    ASSERT_TRUE(closed) << "the pass ran no turn";
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.heldKeypad(), nullptr);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_TRUE(model->m_levKeypads.isEmpty());
}
