// The USB-cable road against a simulated fixture on a pseudo-terminal: the
// connect poll, the access checks, programming a new fixture, one of the
// map's fixtures or a replacement, and the unplug poll. The dialog's timers
// run on a test clock; the fixture's commands are real.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QComboBox>
#include <QDateTime>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSettings>
#include <QStackedWidget>
#include <QTimer>
#include <QTreeWidget>

#include <atomic>
#include <memory>

#include "addfixturesdialog.h"
#include "closework.h"
#include "workerkit.h"
#include "addfixturesdialog_form.h"
#include "canvasservices.h"
#include "dialogdriver.h"
#include "discoveryagent.h"
#include "fixturecharacterization.h"
#include "fixtureunitpty.h"
#include "kxclock.h"
#include "kxservices.h"
#include "kxworker.h"
#include "offsetclock.h"
#include "platformmap.h"
#include "pmu_remote.h"
#include "recordinghost.h"
#include "rvmodel.h"
#include "rvzone.h"
#include "scriptedprompts.h"
#include "testhome.h"
#include "threadgate.h"
#include "workerkit.h"

namespace {

CanvasServices& canvas()
{
    static CanvasServices services;
    return services;
}

constexpr quint64 kFirmware110 = 0x010100180C01ull;
constexpr quint64 kFirmware106 = 0x010006180C01ull;
constexpr quint64 kEmberFirmware = 0x02011E170C01ull;
constexpr const char* kGen1 = "00010101";
constexpr const char* kGen2 = "00020103";
constexpr const char* kQpm = "00010201";
constexpr const char* kKxa = "00000000";

const char* const kDipText =
    "This fixture is in Safe Mode due to the DIP switch settings. You cannot program a fixture while it is in Safe Mode";

class UsbRoadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QSettings().clear();
        platform first;
        hadCatalogue = platformmap_get_platform_by_index(first, 0);
        const QString resources = QStringLiteral(FW_SOURCE_DIR "/fieldwright/resources");
        ASSERT_FALSE(platformmap_load_fixtures_file(resources + QStringLiteral("/fixtures.xml")));
        platformmap_set_bundled_folder(resources);
        QFile::remove(FixtureCharacterization::getPathToKxFixtureCharacterizationsFile());
        previousClock = KXClock::current();
        KXClock::setCurrent(&clock);
        model = std::make_unique<RVModel>();
        hall = zone(QStringLiteral("Hall"));
        DiscoveryAgent::setPortLister([this] {
            QList<DiscoveryAgent::UsbPort> ports;
            if (unit && unit->isOpen() && QFile::exists(unit->slavePath()))
                ports.append({unit->slavePath(), QStringLiteral("ttyUSB0"), QStringLiteral("cable"), true, 0x0403, true,
                              0x6001});
            return ports;
        });
    }
    void TearDown() override
    {
        dialog.reset();
        DiscoveryAgent::setPortLister({});
        unit.reset();
        model.reset();
        KXClock::setCurrent(previousClock);
        QFile::remove(FixtureCharacterization::getPathToKxFixtureCharacterizationsFile());
        platformmap_set_bundled_folder(QString());
        if (!hadCatalogue)
            platformmap_load_fixtures_file(QString::fromStdString((fwtest::freshDir("none") / "missing.xml").string()));
        QSettings().clear();
    }

    // A fixture on the cable; the registers the tests rely on are set here.
    fwpeer::FixtureUnit& plug(quint32 sn, quint64 firmware = kFirmware110, const char* prodCode = kGen1)
    {
        unit = std::make_unique<fwpeer::FixtureUnitPty>(sn);
        fwpeer::FixtureUnit& u = unit->unit();
        u.setFirmwareVersion(firmware);
        u.setRegister(0x0001, QString::fromLatin1(prodCode));
        u.setRegister(0x001D, QStringLiteral("00"));
        u.setRegister(0x0003, QStringLiteral("00000000"));
        u.setRegister(0x009C, QStringLiteral("00"));
        fwpeer::SerialNetModule radio = u.radio();
        radio.setValue(QStringLiteral("GSN"), QStringLiteral("00124B0001020304"));
        radio.setValue(QStringLiteral("WSRC"), sn8(sn).right(4));
        u.setRadio(radio);
        return u;
    }

    RVZone* zone(const QString& name)
    {
        QUuid uuid;
        model->createRVZone(uuid);
        RVZone* z = model->getRVZonebyUUID(uuid);
        z->m_name = name;
        QUuid room;
        model->createRVRoom(room);
        z->m_roomUuid = room;
        if (!model->getRVNetworkByNwid(z->m_networkId))
            model->createRVNetwork(z->m_networkId);
        return z;
    }
    PMU* fixture(quint64 sn, const QString& name, const QPointF& at = {})
    {
        auto* p = new PMU_Remote(sn, sn & 0xFFFF);
        p->m_mapName = name;
        p->setPosition(at);
        EXPECT_TRUE(model->addPMU(p, hall->m_uuid, true));
        return p;
    }

    int page() const { return dialog->ui()->topLevel_stackedWidget->currentIndex(); }
    // Moves the clock on; the cable's exchanges that started run on workers, and the wizard
    // takes their end.
    void advance(qint64 ms)
    {
        clock.advance(ms);
        // What their end started at once (a 0 ms timer) runs as it did within the move.
        for (int i = 0; i < 10 && dialog && PressWork::isRunning(dialog->m_usbPress); ++i) {
            EXPECT_TRUE(fwtest::pumpUntil([this] { return !PressWork::isRunning(dialog->m_usbPress); }, 30000));
            clock.advance(0);
        }
    }
    QString requestsText() const { return unit->unit().requests().join(QLatin1Char('|')); }

    // The wizard on the USB road, polling for a fixture.
    void openConnectPage(bool replace = false, PMU* replaced = nullptr)
    {
        dialog = std::make_unique<AddFixturesDialog>(model.get(), replace, host, nullptr);
        dialog->m_replacedPMU = replaced;
        driver = std::make_unique<fwtest::DialogDriver>(dialog.get());
        dialog->show();
        const QString prefix = replace ? QStringLiteral("sharedIntroReplacing") : QStringLiteral("sharedIntro");
        ASSERT_TRUE(driver->setChecked(prefix + QStringLiteral("_usb_radioButton"), true));
        ASSERT_TRUE(driver->click(prefix + QStringLiteral("_next_pushButton")));
        ASSERT_EQ(page(), int(Ui_AddFixturesDialog::UsbConnect));
    }
    // One poll finds and reads the fixture; the access step runs at once.
    void connectAndRead(bool replace = false, PMU* replaced = nullptr)
    {
        openConnectPage(replace, replaced);
        advance(1000);
    }
    // Through identify and configure to Program Now.
    void programNew(bool reset = true)
    {
        ASSERT_EQ(page(), int(Ui_AddFixturesDialog::SharedIdentify)) << qPrintable(dialog->ui()->usbAccess_error_label->text());
        ASSERT_TRUE(driver->click(QStringLiteral("sharedIdentify_new_next_pushButton")));
        ASSERT_EQ(page(), int(Ui_AddFixturesDialog::SharedConfig));
        ASSERT_TRUE(driver->type(QStringLiteral("sharedConfig_newName_lineEdit"), QStringLiteral("Cable One")));
        driver->setChecked(QStringLiteral("sharedConfig_resetLights_checkBox"), reset);
        ASSERT_TRUE(driver->click(QStringLiteral("sharedConfig_programNow_pushButton")));
        ASSERT_TRUE(passEnded());
        ASSERT_EQ(page(), int(Ui_AddFixturesDialog::SharedProgram));
    }
    QString status() const { return dialog->ui()->sharedProgram_status_label->text(); }
    // The pass goes on past Program Now's press, as a user sees it: its page shows its end.
    bool passEnded() const
    {
        return fwtest::pumpUntil([this] { return !dialog || !dialog->passRunning(); }, 30000);
    }

    QString save()
    {
        const QString path = QString::fromStdString((fwtest::freshDir("map") / "site.rvm").string());
        EXPECT_EQ(int(model->save(path)), 0) << qPrintable(model->lastSaveError());
        return path;
    }
    static QString xpath(const QString& path, const QString& query)
    {
        QProcess p;
        p.start(QStringLiteral("xmllint"), {QStringLiteral("--xpath"), query, path});
        if (!p.waitForFinished(20000))
            return QStringLiteral("<xmllint did not finish>");
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    }
    // A saved map's text without what every save writes afresh (its time and the background's id).
    static QString savedText(const QString& path)
    {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        return QString::fromUtf8(f.readAll())
            .replace(QRegularExpression(QStringLiteral("MapBackgroundImage id=\"\\d+\"")), QStringLiteral("MapBackgroundImage"))
            .replace(QRegularExpression(QStringLiteral("<KXML timestamp=\"[^\"]*\"")), QStringLiteral("<KXML"));
    }
    bool sameMap(const QString& before)
    {
        const QString after = save();
        const bool same = savedText(before) == savedText(after);
        if (!same)
            QProcess::execute(QStringLiteral("diff"), {before, after});
        return same;
    }
    static QString sn8(quint64 sn) { return QStringLiteral("%1").arg(sn, 8, 16, QLatin1Char('0')).toUpper(); }

    // The fixture holds its answer to the first request that begins with prefix until gate opens.
    void holdAt(const QString& prefix, fwtest::ThreadGate& gate)
    {
        auto armed = std::make_shared<std::atomic<bool>>(true);
        unit->unit().setRequestHook([prefix, armed, &gate](const QString& request) {
            if (request.startsWith(prefix) && armed->exchange(false))
                gate.hold();
        });
    }
    // The press of Program Now (the replace road's too) with what the window does while the
    // fixture holds its answer (holdAt): during the pass, whether the pass waits for its
    // worker or not. The requests the fixture got from then on come after mark.
    void pressHeld(const QString& button, fwtest::ThreadGate& gate, const std::function<void()>& meanwhile)
    {
        bool done = false;
        QTimer window;
        QObject::connect(&window, &QTimer::timeout, [&] {
            if (done || !gate.reached())
                return;
            done = true;
            mark = unit->unit().requests().size();
            meanwhile();
            gate.open();
        });
        window.start(0);
        ASSERT_TRUE(driver->click(button));
        ASSERT_TRUE(fwtest::pumpUntil([&] { return done; }, 20000)) << qPrintable(requestsText());
        window.stop();
        ASSERT_TRUE(passEnded());
    }
    qsizetype mark = -1;

    bool hadCatalogue = false;
    KXClock* previousClock = nullptr;
    fwtest::OffsetClock clock;
    KXServicesScope services {canvas()};
    ScriptedPrompts prompts;
    fwtest::RecordingHost host;
    std::unique_ptr<RVModel> model;
    RVZone* hall = nullptr;
    std::unique_ptr<fwpeer::FixtureUnitPty> unit;
    std::unique_ptr<AddFixturesDialog> dialog;
    std::unique_ptr<fwtest::DialogDriver> driver;
};

// Index of the first request at or after from that matches, or -1.
int findFrom(const QStringList& requests, qsizetype from, const QRegularExpression& re)
{
    for (qsizetype i = from; i < requests.size(); ++i)
        if (re.match(requests.at(i)).hasMatch())
            return int(i);
    return -1;
}

}  // namespace

// A new fixture with the reset choice: the conversation's order, the clock
// write only from firmware 1.0.7 on, and the record in the saved map.
TEST_F(UsbRoadTest, NewFixtureConversationInOrder)
{
    const struct
    {
        quint64 firmware;
        bool clockWrite;
    } cases[] = {{kFirmware110, true}, {kFirmware106, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(QString::number(c.firmware, 16).toStdString());
        plug(0x0A123456, c.firmware);
        connectAndRead();
        const qsizetype start = unit->unit().requests().size();
        programNew();
        EXPECT_EQ(status(), QStringLiteral("Success"));
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        const QStringList requests = unit->unit().requests();

        int at = findFrom(requests, start, QRegularExpression(QStringLiteral("^G001D$")));
        ASSERT_GE(at, 0) << qPrintable(requestsText());
        at = findFrom(requests, at + 1, QRegularExpression(QStringLiteral("^G0000$")));
        ASSERT_GE(at, 0) << qPrintable(requestsText());
        const int clockAt = findFrom(requests, start, QRegularExpression(QStringLiteral("^S0003 ")));
        if (c.clockWrite) {
            ASSERT_EQ(clockAt, at + 1) << qPrintable(requestsText());
            const QRegularExpressionMatch m =
                QRegularExpression(QStringLiteral("^S0003 ([0-9A-F]{8})$")).match(requests.at(clockAt));
            ASSERT_TRUE(m.hasMatch()) << qPrintable(requests.at(clockAt));
            EXPECT_LE(std::abs(qint64(m.captured(1).toULongLong(nullptr, 16)) - now), 2);
            at = clockAt;
        } else {
            EXPECT_EQ(clockAt, -1) << qPrintable(requestsText());
        }
        for (const char* next : {"^G002D$", "^S005D 000000$", "^!U$", "^!L$"}) {
            const int found = findFrom(requests, at + 1, QRegularExpression(QString::fromLatin1(next)));
            ASSERT_GT(found, at) << next << " in " << qPrintable(requestsText());
            at = found;
        }
        // The map's settings follow the resets.
        EXPECT_GE(findFrom(requests, at + 1, QRegularExpression(QStringLiteral("^S|^WAT"))), 0)
            << qPrintable(requestsText());
        EXPECT_GE(unit->unit().networkChanges(), 0);

        PMU* record = model->getPMUbySN(0x0A123456);
        ASSERT_TRUE(record);
        EXPECT_TRUE(record->m_description.startsWith(QStringLiteral("Programmed on "))) << qPrintable(record->m_description);
        EXPECT_EQ(record->m_mapName, QStringLiteral("Cable One"));
        const QString map = save();
        EXPECT_EQ(xpath(map, QStringLiteral("string(//PMU/@sn)")).toUpper(), sn8(0x0A123456).toUpper().right(8))
            << qPrintable(xpath(map, QStringLiteral("//PMU")));
        EXPECT_TRUE(dialog->ui()->sharedProgram_addAnother_pushButton->isEnabled());
        EXPECT_EQ(dialog->ui()->sharedProgram_cancel_pushButton->text(), QStringLiteral("Done"));
        if (c.clockWrite) {
            EXPECT_FALSE(driver->screenshot(QStringLiteral("addfixtures_usb_program")).isEmpty());
        }
        ASSERT_TRUE(model->deletePMU(record->m_uuid));
        dialog.reset();
    }
}

// Safe mode set by the DIP switches when programming: the box, the status,
// Retry, and no record left in the saved map.
TEST_F(UsbRoadTest, SafeModeStopsProgramming)
{
    fwpeer::FixtureUnit& u = plug(0x0A123456);
    connectAndRead();
    u.setRegister(0x001D, QStringLiteral("02"));
    programNew();
    ASSERT_FALSE(prompts.asked.isEmpty());
    EXPECT_EQ(prompts.asked.last().title, QStringLiteral("ERROR"));
    EXPECT_EQ(prompts.asked.last().text, QString::fromLatin1(kDipText));
    EXPECT_EQ(status(), QStringLiteral("Error communicating with fixture"));
    EXPECT_TRUE(dialog->ui()->sharedProgram_retry_pushButton->isEnabled());
    EXPECT_FALSE(dialog->ui()->sharedProgram_addAnother_pushButton->isEnabled());
    EXPECT_EQ(xpath(save(), QStringLiteral("count(//PMU)")), QStringLiteral("0"));
}

// Safe mode met on the access page: the box, and only Cancel is left.
TEST_F(UsbRoadTest, SafeModeOnAccess)
{
    const struct
    {
        const char* state;
        const char* text;
    } cases[] = {
        {"02", kDipText},
        {"01", "This fixture is in Safe Mode due to EEPROM failure. You cannot program a fixture while it is in Safe Mode"},
    };
    for (const auto& c : cases) {
        plug(0x0A123456).setRegister(0x001D, QString::fromLatin1(c.state));
        connectAndRead();
        EXPECT_EQ(page(), int(Ui_AddFixturesDialog::UsbAccess)) << c.state;
        ASSERT_FALSE(prompts.asked.isEmpty());
        EXPECT_EQ(prompts.asked.last().text, QString::fromLatin1(c.text));
        EXPECT_FALSE(dialog->ui()->usbAccess_retry_pushButton->isEnabled()) << c.state;
        dialog.reset();
    }
}

// The radio identity check: refused when the MAC is zeros or the serial's
// tail differs from the short address (case counts); an Ember fixture is never checked.
TEST_F(UsbRoadTest, CorruptedRadioIdentity)
{
    const struct
    {
        quint32 sn;
        quint64 firmware;
        const char* mac;
        const char* wsrc;
        bool corrupted;
    } cases[] = {
        {0x0A123456, kFirmware110, "0000000000000000", "3456", true},
        {0x0A12ABCD, kFirmware110, "00124B0001020304", "abcd", true},
        {0x0A12ABCD, kFirmware110, "00124B0001020304", "ABCD", false},
        {0x0A123456, kEmberFirmware, "0000000000000000", "0000", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(sn8(c.sn).toStdString() + " " + c.mac + " " + c.wsrc);
        fwpeer::FixtureUnit& u = plug(c.sn, c.firmware);
        fwpeer::SerialNetModule radio = u.radio();
        radio.setValue(QStringLiteral("GSN"), QString::fromLatin1(c.mac));
        radio.setValue(QStringLiteral("WSRC"), QString::fromLatin1(c.wsrc));
        u.setRadio(radio);
        connectAndRead();
        if (c.corrupted) {
            EXPECT_EQ(page(), int(Ui_AddFixturesDialog::UsbAccess));
            EXPECT_EQ(dialog->ui()->usbAccess_error_label->text(),
                      QStringLiteral("The parameters of connected fixture %1 have been corrupted\nMAC address = %2\n"
                                     "Short address = %3\n\nPlease email support@vantora.example about this problem.")
                          .arg(sn8(c.sn), QString::fromLatin1(c.mac), QString::fromLatin1(c.wsrc)));
            EXPECT_TRUE(dialog->ui()->usbAccess_retry_pushButton->isEnabled());
        } else {
            EXPECT_EQ(page(), int(Ui_AddFixturesDialog::SharedIdentify))
                << qPrintable(dialog->ui()->usbAccess_error_label->text());
        }
        if (c.firmware == kEmberFirmware) {
            EXPECT_FALSE(requestsText().contains(QStringLiteral("GSN"))) << qPrintable(requestsText());
        }
        dialog.reset();
    }
    // The support address is a setting.
    QSettings().setValue(QStringLiteral("supportEmail"), QStringLiteral("help@site.example"));
    fwpeer::FixtureUnit& u = plug(0x0A123456);
    fwpeer::SerialNetModule radio = u.radio();
    radio.setValue(QStringLiteral("GSN"), QStringLiteral("0000000000000000"));
    u.setRadio(radio);
    connectAndRead();
    EXPECT_TRUE(dialog->ui()->usbAccess_error_label->text().endsWith(
        QStringLiteral("Please email help@site.example about this problem.")));
    // As the event loop shows it: laid out for the new text.
    QCoreApplication::processEvents();
    EXPECT_FALSE(driver->screenshot(QStringLiteral("addfixtures_usb_corrupted")).isEmpty());
}

// A second-generation fixture settles 8 s on the clock before it is read.
TEST_F(UsbRoadTest, SecondGenerationSettles)
{
    plug(0x0A123456, kFirmware110, kGen2);
    connectAndRead();
    QProgressBar* bar = dialog->ui()->usbAccess_progressBar;
    EXPECT_EQ(page(), int(Ui_AddFixturesDialog::UsbAccess));
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->value(), 0);
    EXPECT_EQ(bar->maximum(), 8);
    EXPECT_FALSE(unit->unit().requests().contains(QStringLiteral("G001D")));
    QList<int> seen;
    for (int step = 0; step < 31; ++step) {
        advance(250);
        if (seen.isEmpty() || seen.last() != bar->value())
            seen << bar->value();
    }
    // 7.75 s: not read yet.
    EXPECT_EQ(seen, (QList<int> {0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_FALSE(unit->unit().requests().contains(QStringLiteral("G001D")));
    advance(250);
    EXPECT_EQ(bar->value(), 8);
    EXPECT_TRUE(unit->unit().requests().contains(QStringLiteral("G001D")));
    EXPECT_EQ(page(), int(Ui_AddFixturesDialog::SharedIdentify));
}

// A light module: DALI gear answering sets DALI mode, none sets 0-10 V with one light bar.
TEST_F(UsbRoadTest, LightModuleMode)
{
    const struct
    {
        bool gear;
        const char* mode;
        bool lightBars;
    } cases[] = {{true, "01", false}, {false, "02", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        fwpeer::FixtureUnit& u = plug(0x0A123456, kFirmware110, kQpm);
        if (c.gear)
            u.addDaliChild();
        connectAndRead();
        const qsizetype start = unit->unit().requests().size();
        programNew();
        EXPECT_EQ(status(), QStringLiteral("Success"));
        const QStringList requests = unit->unit().requests().mid(start);
        EXPECT_TRUE(requests.contains(QStringLiteral("S009C %1").arg(QString::fromLatin1(c.mode))))
            << qPrintable(requests.join(QLatin1Char('|')));
        EXPECT_EQ(requests.contains(QStringLiteral("S0068 01")), c.lightBars) << qPrintable(requests.join(QLatin1Char('|')));
        EXPECT_EQ(u.registerValue(0x009C), QString::fromLatin1(c.mode));
        // No log reset on a light module.
        EXPECT_FALSE(requests.contains(QStringLiteral("!L")));
        EXPECT_TRUE(requests.contains(QStringLiteral("!U")));
        ASSERT_TRUE(model->deletePMU(model->getPMUbySN(0x0A123456)->m_uuid));
        dialog.reset();
    }
}

// A replacement takes the old fixture's place and group; a pass that fails
// leaves the saved map as it was, the fixture that carried the new serial included.
TEST_F(UsbRoadTest, ReplacementKeepsPlaceAndUndoesFailure)
{
    PMU* old = fixture(0x0A000777, QStringLiteral("Old One"), QPointF(40, 50));
    old->m_groupId = 12;
    fixture(0x0A000001, QStringLiteral("Before"));
    PMU* carrier = fixture(0x0A123456, QStringLiteral("Carrier"), QPointF(7, 8));
    fixture(0x0A000002, QStringLiteral("After"));
    const QString before = save();
    const auto replace = [&] {
        connectAndRead(true, old);
        ASSERT_EQ(page(), int(Ui_AddFixturesDialog::SharedIdentify)) << qPrintable(dialog->ui()->usbAccess_error_label->text());
        // The device's serial is in the map already: the identify page asks.
        ASSERT_TRUE(driver->click(QStringLiteral("sharedIdentify_existing_yes_pushButton")));
        ASSERT_EQ(page(), int(Ui_AddFixturesDialog::SharedConfigReplacing));
        ASSERT_TRUE(driver->type(QStringLiteral("sharedConfigReplacing_newName_lineEdit"), QStringLiteral("New One")));
        ASSERT_TRUE(driver->click(QStringLiteral("sharedConfigReplacing_programNow_pushButton")));
        ASSERT_TRUE(passEnded());
        ASSERT_EQ(page(), int(Ui_AddFixturesDialog::SharedProgram));
    };

    // toPhysicalFixture refused after the map took the new record.
    plug(0x0A123456);
    // The first of the map's settings that the transfer writes.
    unit->script().reply(QStringLiteral("S0005"), {QStringLiteral("ERROR: 02")}, -1);
    replace();
    EXPECT_EQ(status(), QStringLiteral("Error programming registers on fixture")) << qPrintable(requestsText());
    EXPECT_TRUE(unit->unit().requests().contains(QStringLiteral("S0005 FFFF"))) << qPrintable(requestsText());
    EXPECT_TRUE(dialog->ui()->sharedProgram_retry_pushButton->isEnabled());
    EXPECT_FALSE(dialog->m_replaced);
    EXPECT_TRUE(model->m_pmus.contains(carrier));
    EXPECT_TRUE(sameMap(before));
    dialog.reset();

    // Success.
    plug(0x0A123456);
    replace();
    EXPECT_EQ(status(), QStringLiteral("Success")) << qPrintable(requestsText());
    EXPECT_TRUE(dialog->m_replaced);
    PMU* record = model->getPMUbySN(0x0A123456);
    ASSERT_TRUE(record);
    EXPECT_NE(record, carrier);
    EXPECT_EQ(record->position(), QPointF(40, 50));
    EXPECT_EQ(record->m_groupId, 12);
    EXPECT_EQ(record->m_mapName, QStringLiteral("New One"));
    EXPECT_TRUE(record->m_description.startsWith(QStringLiteral("Replaced 0a000777, programmed on ")))
        << qPrintable(record->m_description);
    EXPECT_FALSE(dialog->ui()->sharedProgram_addAnother_pushButton->isVisible());
}

// Re-programming one of the map's fixtures whose firmware read fails: the map is as before.
TEST_F(UsbRoadTest, ReprogrammedMapFixtureKeptOnFailure)
{
    fixture(0x0A000001, QStringLiteral("Other"));
    PMU* mine = fixture(0x0A123456, QStringLiteral("Mine"), QPointF(3, 4));
    mine->m_description = QStringLiteral("kept");
    mine->m_mapAmbActLev = 0x123456;
    const QString before = save();
    plug(0x0A123456);
    connectAndRead();
    ASSERT_EQ(page(), int(Ui_AddFixturesDialog::SharedIdentify)) << qPrintable(dialog->ui()->usbAccess_error_label->text());
    ASSERT_TRUE(driver->click(QStringLiteral("sharedIdentify_existing_yes_pushButton")));
    ASSERT_EQ(page(), int(Ui_AddFixturesDialog::SharedConfig));
    ASSERT_TRUE(driver->setChecked(QStringLiteral("sharedConfig_existing_radioButton"), true));
    QTreeWidget* tree = dialog->ui()->sharedConfig_existing_treeWidget;
    QTreeWidgetItem* item = nullptr;
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if ((*it)->data(0, Qt::UserRole).toUuid() == mine->m_uuid)
            item = *it;
    ASSERT_TRUE(item);
    tree->setCurrentItem(item);
    unit->script().reply(QStringLiteral("G0000"), {QStringLiteral("ERROR: 02")}, -1);
    ASSERT_TRUE(driver->click(QStringLiteral("sharedConfig_programNow_pushButton")));
    ASSERT_TRUE(passEnded());
    EXPECT_EQ(status(), QStringLiteral("Unable to connect to fixture"));
    EXPECT_TRUE(dialog->ui()->sharedProgram_retry_pushButton->isEnabled());
    EXPECT_EQ(mine->m_EEsn, 0x0A123456u);
    EXPECT_EQ(mine->m_mapAmbActLev, 0x123456u);
    EXPECT_TRUE(sameMap(before));
}

// After programming, the unplug page waits while the fixture answers and
// returns to the connect page on the first tick after the cable is pulled.
TEST_F(UsbRoadTest, UnplugReturnsToConnect)
{
    plug(0x0A123456);
    connectAndRead();
    programNew(false);
    ASSERT_EQ(status(), QStringLiteral("Success"));
    ASSERT_TRUE(driver->click(QStringLiteral("sharedProgram_addAnother_pushButton")));
    EXPECT_EQ(page(), int(Ui_AddFixturesDialog::UsbDisconnect));
    for (int tick = 0; tick < 3; ++tick) {
        advance(1000);
        EXPECT_EQ(page(), int(Ui_AddFixturesDialog::UsbDisconnect)) << tick;
    }
    ASSERT_TRUE(dialog->m_pmu);
    unit->hangUp();
    advance(1000);
    EXPECT_EQ(page(), int(Ui_AddFixturesDialog::UsbConnect));
    EXPECT_FALSE(dialog->m_pmu);
}

// The connect page: dots while nothing answers, the box for a fixture that
// cannot be read (polling goes on), and Retry after an access error reads
// the next fixture plugged in.
TEST_F(UsbRoadTest, ConnectPollAndRetry)
{
    openConnectPage();
    QLabel* label = dialog->ui()->usbConnect_status_label;
    QStringList shown;
    for (int tick = 0; tick < 5; ++tick) {
        advance(1000);
        shown << label->text();
    }
    const QString searching = QStringLiteral("Searching for a fixture to connect to");
    EXPECT_EQ(shown, (QStringList {searching, searching + QStringLiteral("."), searching + QStringLiteral(".."),
                                   searching + QStringLiteral("..."), searching}));
    EXPECT_TRUE(prompts.asked.isEmpty());

    // Firmware text that is not hexadecimal.
    fwpeer::FixtureUnit& u = plug(0x0A123456);
    u.setFirmwareVersion(kFirmware110);
    unit->script().reply(QStringLiteral("G0000"), {QStringLiteral("G0000: XYZ")}, 1);
    advance(1000);
    ASSERT_EQ(prompts.asked.size(), 1);
    EXPECT_EQ(prompts.asked.first().title, QStringLiteral("Fixture Communication Problem"));
    EXPECT_EQ(prompts.asked.first().text, QStringLiteral("Can't communicate with fixture."));
    EXPECT_EQ(page(), int(Ui_AddFixturesDialog::UsbConnect));
    EXPECT_FALSE(dialog->m_pmu);

    // The next poll reads it; its radio identity is refused.
    fwpeer::SerialNetModule radio = u.radio();
    radio.setValue(QStringLiteral("GSN"), QStringLiteral("0000000000000000"));
    u.setRadio(radio);
    advance(1000);
    ASSERT_EQ(page(), int(Ui_AddFixturesDialog::UsbAccess));
    ASSERT_TRUE(driver->click(QStringLiteral("usbAccess_retry_pushButton")));
    EXPECT_EQ(page(), int(Ui_AddFixturesDialog::UsbConnect));

    // Unplugged, another one plugged in.
    plug(0x0A654321);
    advance(1000);
    ASSERT_EQ(page(), int(Ui_AddFixturesDialog::SharedIdentify)) << qPrintable(dialog->ui()->usbAccess_error_label->text());
    EXPECT_EQ(dialog->m_pmu->m_EEsn, 0x0A654321u);
    EXPECT_EQ(dialog->ui()->sharedIdentify_sn_label->text(), sn8(0x0A654321));
}

// Re-programming one of the map's fixtures with the serial another map
// fixture carries: that one loses it only when the pass succeeded.
TEST_F(UsbRoadTest, OtherCarrierLosesSerialOnlyOnSuccess)
{
    // A fixture the map placed that no device was programmed for yet.
    PMU* target = fixture(0, QStringLiteral("Target"), QPointF(5, 6));
    PMU* carrier = fixture(0x0A123456, QStringLiteral("Carrier"));
    const QString before = save();
    const int targetState = target->getCommState(model.get());
    const auto program = [&] {
        connectAndRead();
        ASSERT_EQ(page(), int(Ui_AddFixturesDialog::SharedIdentify));
        ASSERT_TRUE(driver->click(QStringLiteral("sharedIdentify_existing_yes_pushButton")));
        ASSERT_TRUE(driver->setChecked(QStringLiteral("sharedConfig_existing_radioButton"), true));
        QTreeWidget* tree = dialog->ui()->sharedConfig_existing_treeWidget;
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            if ((*it)->data(0, Qt::UserRole).toUuid() == target->m_uuid)
                tree->setCurrentItem(*it);
        ASSERT_TRUE(tree->currentItem());
        ASSERT_EQ(tree->currentItem()->data(0, Qt::UserRole).toUuid(), target->m_uuid);
        ASSERT_TRUE(driver->click(QStringLiteral("sharedConfig_programNow_pushButton")));
        ASSERT_TRUE(passEnded());
    };
    plug(0x0A123456);
    unit->script().reply(QStringLiteral("S0005"), {QStringLiteral("ERROR: 02")}, -1);
    program();
    EXPECT_EQ(status(), QStringLiteral("Error programming registers on fixture"));
    EXPECT_EQ(carrier->m_EEsn, 0x0A123456u);
    EXPECT_EQ(target->m_EEsn, 0u);
    EXPECT_TRUE(sameMap(before));
    EXPECT_EQ(target->getCommState(model.get()), targetState);
    dialog.reset();

    plug(0x0A123456);
    program();
    EXPECT_EQ(status(), QStringLiteral("Success"));
    EXPECT_EQ(carrier->m_EEsn, 0u);
    EXPECT_EQ(target->m_EEsn, 0x0A123456u);
    EXPECT_EQ(target->position(), QPointF(5, 6));
    EXPECT_EQ(model->getPMUbySN(0x0A123456), target);
}

// Replacing an adapter: its power values go to the new record with the
// "Power Warning" box when all three are set, else neither.
TEST_F(UsbRoadTest, ReplacedAdapterPowerValues)
{
    const struct
    {
        quint32 at1;
        bool copied;
    } cases[] = {{0x000123, true}, {0xFFFFFF, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.copied);
        PMU* old = fixture(0x0A000777, QStringLiteral("Old Adapter"));
        old->m_EEprodCode = 0x00070101;
        old->prodCodeWasUpdated();
        ASSERT_TRUE(AddFixturesDialog::isAdapterKind(old));
        old->m_powerAt0 = 0x000011;
        old->m_powerAt1 = c.at1;
        old->m_powerAt100 = 0x000999;
        plug(0x0A123456);
        connectAndRead(true, old);
        ASSERT_EQ(page(), int(Ui_AddFixturesDialog::SharedIdentify));
        ASSERT_TRUE(driver->click(QStringLiteral("sharedIdentify_new_next_pushButton")));
        ASSERT_EQ(page(), int(Ui_AddFixturesDialog::SharedConfigReplacing));
        prompts.asked.clear();
        ASSERT_TRUE(driver->click(QStringLiteral("sharedConfigReplacing_programNow_pushButton")));
        ASSERT_TRUE(passEnded());
        EXPECT_EQ(status(), QStringLiteral("Success"));
        PMU* record = model->getPMUbySN(0x0A123456);
        ASSERT_TRUE(record);
        bool warned = false;
        for (const auto& asked : prompts.asked)
            warned = warned || asked.title == QLatin1String("Power Warning");
        EXPECT_EQ(warned, c.copied);
        EXPECT_EQ(record->m_powerAt100, c.copied ? 0x000999u : 0xFFFFFFu);
        EXPECT_EQ(record->m_powerAt1, c.copied ? 0x000123u : 0xFFFFFFu);
        dialog.reset();
        ASSERT_TRUE(model->deletePMU(record->m_uuid));
        ASSERT_TRUE(model->deletePMU(old->m_uuid));
    }
}

// Programming an adapter fixture puts its uuid in the list the close step hands on; one on
// zone network Z01 and a fixture of another kind are left out.
TEST_F(UsbRoadTest, ProgrammedAdapterIsHandedOnAtClose)
{
    RVZone* factory = zone(QStringLiteral("Factory"));
    factory->m_networkId = QStringLiteral("Z01");
    if (!model->getRVNetworkByNwid(factory->m_networkId))
        model->createRVNetwork(factory->m_networkId);
    const struct
    {
        const char* prodCode;
        quint64 firmware;
        RVZone* zone;
        bool handedOn;
    } cases[] = {{"00070101", kEmberFirmware, hall, true},
                 {"00070101", kEmberFirmware, factory, false},
                 {kGen1, kFirmware110, hall, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.prodCode) + " on " + c.zone->m_networkId.toStdString());
        host.kxasAdded.clear();
        plug(0x0A123456, c.firmware, c.prodCode);
        connectAndRead();
        ASSERT_EQ(page(), int(Ui_AddFixturesDialog::SharedIdentify)) << qPrintable(dialog->ui()->usbAccess_error_label->text());
        ASSERT_TRUE(driver->click(QStringLiteral("sharedIdentify_new_next_pushButton")));
        ASSERT_EQ(page(), int(Ui_AddFixturesDialog::SharedConfig));
        QComboBox* zones = dialog->ui()->sharedConfig_newZone_comboBox;
        zones->setCurrentIndex(zones->findData(c.zone->m_uuid, Qt::UserRole));
        ASSERT_GE(zones->currentIndex(), 0);
        ASSERT_TRUE(driver->type(QStringLiteral("sharedConfig_newName_lineEdit"), QStringLiteral("Cable One")));
        ASSERT_TRUE(driver->click(QStringLiteral("sharedConfig_programNow_pushButton")));
        ASSERT_TRUE(passEnded());
        ASSERT_EQ(status(), QStringLiteral("Success"));
        PMU* record = model->getPMUbySN(0x0A123456);
        ASSERT_TRUE(record);
        EXPECT_EQ(AddFixturesDialog::isAdapterKind(record), QByteArray(c.prodCode) != kGen1);
        ASSERT_TRUE(driver->click(QStringLiteral("sharedProgram_cancel_pushButton")));
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_EQ(host.kxasAdded, c.handedOn ? QList<QList<QUuid>> {{record->m_uuid}} : QList<QList<QUuid>> {});
        ASSERT_TRUE(model->deletePMU(record->m_uuid));
        dialog.reset();
    }
}

// The same beside the configure and program pages: the configure page offers the map's "Default
// KXA-V" (a KXA-V added before names it); that fixture deleted in the window and its autosave
// copy written before Program Now: the new KXA-V's record names "Default KXA-V" and the map holds
// it, in the model and in the saved file.
TEST_F(UsbRoadTest, AKxavDeletedInTheWindowBeforeProgramNowLeavesTheChoiceWhole)
{
    const QString kxav = QStringLiteral("{8e79a27d-e38d-46b7-8070-c5ad95ae3854}");
    auto* mapped = new FixtureCharacterization;
    ASSERT_TRUE(FixtureCharacterization::createFromStrings(
        *mapped, kxav, QStringLiteral("Default KXA-V"),
        QStringLiteral("0, 6553, 13107, 19660, 26214, 128, 160, 192, 224, 66238"), QStringLiteral("55")));
    ASSERT_TRUE(model->addFixtureCharacterization(mapped));
    PMU* earlier = fixture(0x0C000001, QStringLiteral("Adapter 1"));
    earlier->m_fixtureCharacterizationUuid = mapped->m_uuid;

    // A KXA-V, with the registers of its 0-10 V curve that the access reads.
    fwpeer::FixtureUnit& u = plug(0x0C123456, kEmberFirmware, "00070201");
    for (quint32 r = 0x0083; r <= 0x008F; ++r)
        u.setRegister(r, QStringLiteral("00000000"));
    connectAndRead();
    ASSERT_EQ(page(), int(Ui_AddFixturesDialog::SharedIdentify)) << qPrintable(dialog->ui()->usbAccess_error_label->text());
    ASSERT_TRUE(driver->click(QStringLiteral("sharedIdentify_new_next_pushButton")));
    ASSERT_EQ(page(), int(Ui_AddFixturesDialog::SharedConfig));
    QComboBox* offered = dialog->ui()->sharedConfig_fixtureCharacterization_comboBox;
    ASSERT_TRUE(offered->isVisible());
    ASSERT_EQ(offered->currentText(), QStringLiteral("Default KXA-V"));

    // The window's Delete, and the autosave copy it writes.
    ASSERT_TRUE(model->deletePMU(earlier->m_uuid));
    RVModel::RVSaveStatus written;
    EXPECT_FALSE(model->mapFileBytesLater(written)().isEmpty());
    ASSERT_TRUE(model->m_fixtureCharacterizations.isEmpty()) << "the autosave copy pares the characterization";

    ASSERT_TRUE(driver->type(QStringLiteral("sharedConfig_newName_lineEdit"), QStringLiteral("Cable One")));
    ASSERT_TRUE(driver->click(QStringLiteral("sharedConfig_programNow_pushButton")));
    ASSERT_TRUE(passEnded());
    ASSERT_EQ(status(), QStringLiteral("Success"));
    PMU* record = model->getPMUbySN(0x0C123456);
    ASSERT_TRUE(record);
    ASSERT_TRUE(record->m_isKXAV);
    EXPECT_EQ(record->m_fixtureCharacterizationUuid, QUuid(kxav));
    ASSERT_EQ(model->m_fixtureCharacterizations.size(), 1);
    EXPECT_EQ(model->m_fixtureCharacterizations.first()->m_name, QStringLiteral("Default KXA-V"));
    const QString map = save();
    EXPECT_EQ(xpath(map, QStringLiteral("string(//PMU[@sn='0C123456']/@fixture_characterization_uuid)")), kxav);
    EXPECT_EQ(xpath(map, QStringLiteral("string(//FixtureCharacterization[@uuid='%1']/@name)").arg(kxav)),
              QStringLiteral("Default KXA-V"));
}

// A pass cancelled at each of its steps, held there by the fixture's answer, on both roads: no
// frame reaches the fixture after the Cancel (the one held was out before it), and the map is as
// before; the reset choice is on, so that a pass that went on would reset the fixture's counters.
TEST_F(UsbRoadTest, APassCancelledAtEachStepSendsNothingMoreAndLeavesTheMap)
{
    struct Row
    {
        const char* step;
        bool replace;
        const char* held;  // the request whose answer the Cancel comes before
    };
    const Row rows[] = {
        {"after safe mode", false, "G001D"},
        {"after the clock write", false, "S0003 "},
        {"after the ambient write, before the resets", false, "S005D "},
        {"in the transfer", false, "S0008 "},
        {"replace: after safe mode", true, "G001D"},
        {"replace: before the resets", true, "G002D"},
        {"replace: in the transfer", true, "S0008 "},
    };
    PMU* old = fixture(0x0A000777, QStringLiteral("Old One"), QPointF(40, 50));
    fixture(0x0A123456, QStringLiteral("Carrier"), QPointF(7, 8));
    const QString before = save();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.step);
        plug(0x0A123456);
        connectAndRead(row.replace, row.replace ? old : nullptr);
        ASSERT_EQ(page(), int(Ui_AddFixturesDialog::SharedIdentify)) << qPrintable(dialog->ui()->usbAccess_error_label->text());
        // The device's serial is in the map already: the identify page asks.
        ASSERT_TRUE(driver->click(QStringLiteral("sharedIdentify_existing_yes_pushButton")));
        const QString prefix = row.replace ? QStringLiteral("sharedConfigReplacing") : QStringLiteral("sharedConfig");
        ASSERT_TRUE(driver->type(prefix + QStringLiteral("_newName_lineEdit"), QStringLiteral("New One")));
        ASSERT_TRUE(driver->setChecked(row.replace ? QStringLiteral("sharedConfig_resetLights_checkBox2")
                                                   : QStringLiteral("sharedConfig_resetLights_checkBox"),
                                       true));
        fwtest::ThreadGate gate;
        holdAt(QString::fromLatin1(row.held), gate);
        pressHeld(prefix + QStringLiteral("_programNow_pushButton"), gate,
                  [&] { EXPECT_TRUE(driver->click(QStringLiteral("sharedProgram_cancel_pushButton"))); });
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_TRUE(KXWorker::finishHandedOff());
        const QStringList after = unit->unit().requests().mid(mark);
        ASSERT_FALSE(after.isEmpty());
        EXPECT_TRUE(after.first().startsWith(QString::fromLatin1(row.held)));
        EXPECT_EQ(after.size(), 1) << qPrintable(after.join(QLatin1Char('|')));
        EXPECT_FALSE(dialog->m_replaced);
        EXPECT_TRUE(sameMap(before));
        unit->unit().setRequestHook({});
        dialog.reset();
    }
}

// The map's record renamed and moved in the window while its pass talks (as the properties and a
// drag do): both stay, when the pass succeeds and when it fails; a failed pass puts back only
// what it wrote itself.
TEST_F(UsbRoadTest, ARenameAndAMoveDuringThePassStay)
{
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails ? "fails" : "succeeds");
        model = std::make_unique<RVModel>();
        hall = zone(QStringLiteral("Hall"));
        PMU* mine = fixture(0x0A123456, QStringLiteral("Mine"), QPointF(3, 4));
        mine->m_description = QStringLiteral("kept");
        mine->m_mapAmbActLev = 0x123456;
        plug(0x0A123456);
        if (fails)
            unit->script().reply(QStringLiteral("S0008"), {QStringLiteral("ERROR: 02")}, -1);
        connectAndRead();
        ASSERT_EQ(page(), int(Ui_AddFixturesDialog::SharedIdentify));
        ASSERT_TRUE(driver->click(QStringLiteral("sharedIdentify_existing_yes_pushButton")));
        ASSERT_TRUE(driver->setChecked(QStringLiteral("sharedConfig_existing_radioButton"), true));
        QTreeWidget* tree = dialog->ui()->sharedConfig_existing_treeWidget;
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            if ((*it)->data(0, Qt::UserRole).toUuid() == mine->m_uuid)
                tree->setCurrentItem(*it);
        ASSERT_TRUE(tree->currentItem());
        fwtest::ThreadGate gate;
        holdAt(QStringLiteral("S005D "), gate);
        pressHeld(QStringLiteral("sharedConfig_programNow_pushButton"), gate, [&] {
            mine->m_mapName = QStringLiteral("Renamed");
            mine->setPosition(QPointF(90, 91));
        });
        EXPECT_EQ(status(), fails ? QStringLiteral("Error programming registers on fixture") : QStringLiteral("Success"));
        ASSERT_TRUE(model->m_pmus.contains(mine));
        EXPECT_EQ(mine->m_mapName, QStringLiteral("Renamed"));
        EXPECT_EQ(mine->position(), QPointF(90, 91));
        EXPECT_EQ(mine->m_EEsn, 0x0A123456u);
        if (fails) {
            EXPECT_EQ(mine->m_description, QStringLiteral("kept"));
            EXPECT_EQ(mine->m_mapAmbActLev, 0x123456u);
        } else {
            EXPECT_TRUE(mine->m_description.startsWith(QStringLiteral("Programmed on")));
            EXPECT_EQ(mine->m_mapAmbActLev, 0xFFFFFFu);
        }
        unit->unit().setRequestHook({});
        dialog.reset();
    }
}

// The pass's record deleted in the window while the transfer talks (the fixture holding its answer
// to the first write of the map's settings), by the window's Delete and by the road of an undo,
// which takes the record out of the map and keeps it; its zone deleted by the map's road; and the
// map closed as File > New closes it. Each stops the pass: nothing reaches the fixture after it
// but the request out then; the wizard says what ended the pass and what the fixture holds; the
// map stays as the user left it (a new record's pass does not bring back the fixture of its serial
// it had taken out, nor does an existing record's pass write to the record taken out).
TEST_F(UsbRoadTest, APassWhoseRecordIsDeletedDuringTheTransferStopsAndSaysSo)
{
    enum Road { Delete, TakeOut, DeleteZone, NewMap };
    struct Row
    {
        const char* name;
        bool existing;  // one of the map's fixtures, else a new record
        bool replace;
        Road road;
        const char* why;
    };
    const char* const deleted = "The fixture was deleted from the map while it was being programmed.";
    const char* const closed = "The map was closed while the fixture was being programmed.";
    const Row rows[] = {
        {"an existing record, deleted", true, false, Delete, deleted},
        {"an existing record, taken out", true, false, TakeOut, deleted},
        {"a new record, deleted", false, false, Delete, deleted},
        {"a new record, taken out", false, false, TakeOut, deleted},
        {"a replacement, deleted", false, true, Delete, deleted},
        {"an existing record's zone deleted", true, false, DeleteZone,
         "The fixture's zone was deleted while the fixture was being programmed."},
        {"a new record, the map closed", false, false, NewMap, closed},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        model = std::make_unique<RVModel>();
        hall = zone(QStringLiteral("Hall"));
        PMU* old = fixture(0x0A000777, QStringLiteral("Old One"), QPointF(40, 50));
        PMU* mine = fixture(0x0A123456, QStringLiteral("Mine"), QPointF(3, 4));
        mine->m_mapAmbActLev = 0x123456;
        fixture(0x0A000002, QStringLiteral("After"));
        plug(0x0A123456);
        connectAndRead(row.replace, row.replace ? old : nullptr);
        ASSERT_EQ(page(), int(Ui_AddFixturesDialog::SharedIdentify)) << qPrintable(dialog->ui()->usbAccess_error_label->text());
        ASSERT_TRUE(driver->click(QStringLiteral("sharedIdentify_existing_yes_pushButton")));
        const QString prefix = row.replace ? QStringLiteral("sharedConfigReplacing") : QStringLiteral("sharedConfig");
        if (row.existing) {
            ASSERT_TRUE(driver->setChecked(QStringLiteral("sharedConfig_existing_radioButton"), true));
            QTreeWidget* tree = dialog->ui()->sharedConfig_existing_treeWidget;
            for (QTreeWidgetItemIterator it(tree); *it; ++it)
                if ((*it)->data(0, Qt::UserRole).toUuid() == mine->m_uuid)
                    tree->setCurrentItem(*it);
            ASSERT_TRUE(tree->currentItem());
        } else {
            ASSERT_TRUE(driver->type(prefix + QStringLiteral("_newName_lineEdit"), QStringLiteral("New One")));
        }
        std::unique_ptr<PMU> takenOut;
        QString left;
        fwtest::ThreadGate gate;
        holdAt(QStringLiteral("S0008 "), gate);
        pressHeld(prefix + QStringLiteral("_programNow_pushButton"), gate, [&] {
            PMU* record = model->getPMUbySN(0x0A123456);
            ASSERT_TRUE(record);
            ASSERT_EQ(record == mine, row.existing);
            switch (row.road) {
            case Delete: ASSERT_TRUE(model->deletePMU(record->m_uuid)); break;
            case TakeOut:
                ASSERT_TRUE(model->removePMU(record->m_uuid));
                takenOut.reset(record);
                break;
            case DeleteZone: ASSERT_TRUE(model->deleteRVZone(hall->m_uuid)); break;
            case NewMap:
                model->purge();
                dialog->reset();
                hall = zone(QStringLiteral("Hall"));
                break;
            }
            left = save();
        });
        EXPECT_TRUE(KXWorker::finishHandedOff());
        const QStringList after = unit->unit().requests().mid(mark);
        ASSERT_FALSE(after.isEmpty());
        EXPECT_TRUE(after.first().startsWith(QStringLiteral("S0008 ")));
        EXPECT_EQ(after.size(), 1) << "the pass went on: " << qPrintable(after.join(QLatin1Char('|')));
        EXPECT_EQ(status().toStdString(),
                  std::string(row.why) + "\nThe fixture was partly programmed: it holds some of the new settings.");
        EXPECT_TRUE(dialog->ui()->sharedProgram_cancel_pushButton->isEnabled());
        if (row.road == Delete && row.existing) {
            EXPECT_FALSE(driver->screenshot(QStringLiteral("addfixtures_usb_record_deleted")).isEmpty());
        }
        EXPECT_FALSE(dialog->m_replaced);
        EXPECT_EQ(dialog->m_takenOutPMU, nullptr);
        if (row.road == DeleteZone) {
            // The record stays, what the pass wrote of it undone.
            ASSERT_TRUE(model->m_pmus.contains(mine));
            EXPECT_EQ(mine->m_mapName, QStringLiteral("Mine"));
            EXPECT_EQ(mine->m_EEsn, 0x0A123456u);
            EXPECT_EQ(mine->m_mapAmbActLev, 0x123456u);
        } else {
            EXPECT_TRUE(sameMap(left));
        }
        if (takenOut) {
            EXPECT_EQ(takenOut->m_mapName, row.existing ? QStringLiteral("Mine") : QStringLiteral("New One"));
            EXPECT_EQ(takenOut->m_EEsn, 0x0A123456u);
        }
        unit->unit().setRequestHook({});
        dialog.reset();
    }
}
