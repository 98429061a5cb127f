// The USB cable roads of Add Sensor and Update Firmware with the device on the cable answering
// and silent: the search for a device, the reads of the one found, and the programming over the
// cable run on workers, so the window's thread never waits for the cable, and the window's way
// out is taken at once.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTest>
#include <QTextEdit>

#include <functional>
#include <memory>

#include "addfixturesdialog.h"
#include "addfixturesdialog_form.h"
#include "addsensordialog.h"
#include "addsensordialog_form.h"
#include "closework.h"
#include "diagnosefixturedialog.h"
#include "dialogdriver.h"
#include "discoveryagent.h"
#include "factoryresetdlg.h"
#include "firmwaresite.h"
#include "fixtureunitpty.h"
#include "gapmeter.h"
#include "kxworker.h"
#include "offsetclock.h"
#include "recordinghost.h"
#include "rvmodel.h"
#include "rvnetwork.h"
#include "rvzone.h"
#include "scriptedprompts.h"
#include "sensor.h"
#include "sensordialog.h"
#include "temprhsensor.h"
#include "updatedlg.h"
#include "updatedlg_form.h"
#include "updatekit.h"
#include "usbports.h"
#include "usbupdatethread.h"
#include "workerkit.h"

namespace {

constexpr quint32 kSensorSn = 0x66000123;
constexpr quint32 kFixtureSn = 0x71000001;
constexpr qint64 kMostLateMs = 250;
// The clock's step a beat of the window's thread: a cable's 8 s reply wait runs out in a few
// dozen beats on a worker, and stands for its real 8 s on the window's thread.
constexpr qint64 kStepMs = 500;

using updatetest::firmware;

class WindowThreadCable : public fwtest::FirmwareSite
{
protected:
    void SetUp() override
    {
        FirmwareSite::SetUp();
        DiscoveryAgent::setPortLister([this] {
            return unit && fwtest::isPlugged(*unit) ? fwtest::cableListing(unit) : QList<DiscoveryAgent::UsbPort> {};
        });
        makeMap();
    }
    // A zone on B07, where Program Now puts the sensor.
    void makeMap()
    {
        QUuid uuid;
        model.createRVZone(uuid);
        RVZone* zone = model.getRVZonebyUUID(uuid);
        zone->m_name = QStringLiteral("Hall");
        zone->m_networkId = QStringLiteral("B07");
        QUuid room;
        model.createRVRoom(room);
        zone->m_roomUuid = room;
        model.createRVNetwork(QStringLiteral("B07"));
    }
    void TearDown() override
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(KXWorker::finishHandedOff());
        DiscoveryAgent::setPortLister({});
        unit.reset();
        FirmwareSite::TearDown();
        model.purge();
    }

    // A temperature/humidity sensor on the cable, on network C05.
    void plugSensor()
    {
        unit = std::make_unique<fwpeer::FixtureUnitPty>(kSensorSn);
        fwpeer::FixtureUnit& u = unit->unit();
        u.setRegister(0x0000, QStringLiteral("0201030C0A1B"));
        u.setRegister(0x0001, QStringLiteral("66000001"));
        u.setRegister(0x008E, QStringLiteral("00124B0001020304"));
        u.setRegister(0x003A, QStringLiteral("00000003"));
        u.setRegister(0x003B,
                      QStringLiteral("%1").arg(RVNetwork::panidFromNwid(QStringLiteral("C05")), 16, 16, QLatin1Char('0')));
        u.setRegister(0x003C,
                      QStringLiteral("%1").arg(RVNetwork::chmaskFromNwid(QStringLiteral("C05")), 8, 16, QLatin1Char('0')));
        u.setRegister(0x0041, QStringLiteral("66000000"));
        u.setName(QStringLiteral("Factory"));
        u.setRegister(0x0017, QStringLiteral("003C"));
        u.setRegister(0x0020, QStringLiteral("0000"));
        u.setRegister(0x0073, QString(32, QLatin1Char('0')));
    }
    // A fixture on the cable whose controller takes the firmware tests' package's image.
    void plugFixture()
    {
        unit = std::make_unique<fwpeer::FixtureUnitPty>(kFixtureSn);
        fwpeer::FixtureUnit& u = unit->unit();
        u.setFirmwareVersion(firmware(2, 1, 30));
        u.setRegister(0x01, QStringLiteral("00030107"));
        u.setRegister(0x41, QStringLiteral("00000010"));
        u.setVersionAfterBootload(0x020205);
    }
    qsizetype asked(const QString& request) const { return unit->unit().requests().count(request); }
    // The update dialog at its cable page, the poll running.
    std::unique_ptr<QDialog> firmwareOnTheCable()
    {
        QList<QUuid> none;
        auto d = std::make_unique<UpdateDlg>(&model, none);
        d->show();
        updatetest::chooseControllerImage(*d, prompts);
        fwtest::DialogDriver drive(d.get());
        drive.setChecked(QStringLiteral("connectType_usbCable_radioButton"), true);
        EXPECT_TRUE(drive.click(QStringLiteral("connectType_next_pushButton")));
        EXPECT_EQ(d->ui()->topLevel_stackedWidget->currentWidget(), d->ui()->usb_update_page);
        return d;
    }
    // The add-fixtures wizard on its cable road, polling.
    std::unique_ptr<QDialog> fixturesOnTheCable()
    {
        auto d = std::make_unique<AddFixturesDialog>(&model, false, host, nullptr);
        d->show();
        fwtest::DialogDriver drive(d.get());
        EXPECT_TRUE(drive.setChecked(QStringLiteral("sharedIntro_usb_radioButton"), true));
        EXPECT_TRUE(drive.click(QStringLiteral("sharedIntro_next_pushButton")));
        EXPECT_EQ(d->ui()->topLevel_stackedWidget->currentIndex(), int(Ui_AddFixturesDialog::UsbConnect));
        return d;
    }
    std::unique_ptr<QDialog> sensorOnTheCable()
    {
        auto d = std::make_unique<AddSensorDialog>(3, &model, host, nullptr);
        d->show();
        fwtest::DialogDriver drive(d.get());
        EXPECT_TRUE(drive.setChecked(QStringLiteral("usb_radioButton"), true));
        EXPECT_TRUE(drive.click(QStringLiteral("method_next_pushButton")));
        return d;
    }

    fwtest::OffsetClock clock;
    fwtest::CurrentClockScope clockScope {&clock};
    ScriptedPrompts prompts;
    fwtest::RecordingHost host;
    RVModel model;
    std::unique_ptr<fwpeer::FixtureUnitPty> unit;
};

}  // namespace

// Each road with its device answering, silent, or silent after the search found it. From the
// road's start the clock moves on a beat of the window's thread until the row's point is
// reached (answering: the result, as before; silent: the unanswered request out, or two whole
// search passes), a 50 ms timer on the window's thread never more than 250 ms late meanwhile;
// then the way out is taken at once, and the road's worker ends at its stop flag with the clock
// standing, not at a time-out.
TEST_F(WindowThreadCable, CableRoadsKeepTheWindowAnswering)
{
    using Drive = fwtest::DialogDriver;
    enum class Out { Escape, Close, Cancel };
    struct Row
    {
        const char* name;
        std::function<std::unique_ptr<QDialog>()> make;  // plugs the device and brings the road up
        std::function<bool(QDialog&, Drive&)> before;    // unmeasured, up to the press (none: the poll)
        std::function<void()> silence;                   // the device's silence, from the press on
        std::function<bool(QDialog&, Drive&)> press;
        std::function<bool(QDialog&, Drive&)> reached;
        std::function<bool(QDialog&, Drive&)> shown;  // the result, as before
        Out out;
    };
    const auto sensorPage = [](QDialog& d) { return static_cast<AddSensorDialog&>(d).ui()->stackedWidget->currentWidget(); };
    const auto toNamePage = [this, sensorPage](QDialog& d, Drive& drive) {
        auto& s = static_cast<AddSensorDialog&>(d);
        return fwtest::moveClockUntil(clock, [&] { return sensorPage(d) == s.ui()->name_page; }, kStepMs, 30000)
               && drive.type(QStringLiteral("name_lineEdit"), QStringLiteral("Fridge 2"));
    };
    const auto programNow = [](QDialog&, Drive& drive) { return drive.click(QStringLiteral("program_pushButton")); };
    const auto noPress = [](QDialog&, Drive&) { return true; };
    // Two whole passes of the search over the silent device, its three tries each.
    const auto twoPasses = [this](QDialog&, Drive&) { return asked(QStringLiteral("G0002")) > 2 * 3 * 2; };
    const auto lastLine = [](QDialog& d) {
        return static_cast<UpdateDlg&>(d).ui()->usbUpdate_textEdit->toPlainText().split(QLatin1Char('\n')).last().mid(6);
    };
    const auto allSilent = [this] { unit->script().silence(QString(), -1); };
    // A worker of the road's own at work (its search, reads, programming or unplug check).
    // The update's cable worker (cancelled) ends on its own; withCableUpdate: it counts too.
    const auto roadAtWork = [](QDialog& d, bool withCableUpdate = true) {
        if (auto* s = qobject_cast<AddSensorDialog*>(&d))
            return PressWork::isRunning(s->m_usbPress) || PressWork::isRunning(s->m_programPress);
        if (auto* u = qobject_cast<UpdateDlg*>(&d))
            return PressWork::isRunning(u->m_usbPress) || (withCableUpdate && u->m_usbCableThread != nullptr);
        if (auto* f = qobject_cast<AddFixturesDialog*>(&d))
            return PressWork::isRunning(f->m_usbPress);
        if (auto* e = qobject_cast<SensorDialog*>(&d))
            return PressWork::isRunning(e->m_syncPress);
        if (auto* t = qobject_cast<DiagnoseFixtureDialog*>(&d))
            return t->cableAtWork();
        if (auto* r = qobject_cast<FactoryResetDlg*>(&d))
            return r->cableAtWork();
        return false;
    };
    qsizetype mark = 0;
    const QList<Row> rows = {
        {"add sensor, the search, answering",
         [this] {
             plugSensor();
             return sensorOnTheCable();
         },
         {}, {}, noPress,
         [sensorPage](QDialog& d, Drive&) { return sensorPage(d) == static_cast<AddSensorDialog&>(d).ui()->name_page; },
         [](QDialog&, Drive& drive) {
             return drive.text(QStringLiteral("serialNumber_label")) == QStringLiteral("66000123 (Currently on C05)");
         },
         Out::Escape},
        {"add sensor, the search, the device silent",
         [this] {
             plugSensor();
             unit->script().silence(QString(), -1);
             return sensorOnTheCable();
         },
         {}, {}, noPress, twoPasses,
         [this, sensorPage](QDialog& d, Drive&) {
             return sensorPage(d) == static_cast<AddSensorDialog&>(d).ui()->usb_page && prompts.asked.isEmpty();
         },
         Out::Escape},
        {"add sensor, the reads, the device silent",
         [this] {
             plugSensor();
             unit->script().silence(QStringLiteral("G0000"), -1);
             return sensorOnTheCable();
         },
         {}, {}, noPress, [this](QDialog&, Drive&) { return asked(QStringLiteral("G0000")) > 0; }, {}, Out::Escape},
        {"add sensor, Program Now over the cable, answering",
         [this] {
             plugSensor();
             return sensorOnTheCable();
         },
         toNamePage, {}, programNow,
         [](QDialog&, Drive& drive) {
             return drive.text(QStringLiteral("sharedProgram_status_label")).startsWith(QStringLiteral("Programming Complete"));
         },
         [this](QDialog&, Drive& drive) {
             const Sensor* added = model.getSensorBySN(kSensorSn);
             return drive.text(QStringLiteral("sharedProgram_status_label"))
                        == QStringLiteral("Programming Complete\n\n*** Please DISCONNECT the device from the USB port ***")
                    && added && added->m_networkId == QStringLiteral("B07") && added->m_mapName == QStringLiteral("Fridge 2")
                    && unit->unit().requests().contains(QStringLiteral("!N1"));
         },
         Out::Close},
        {"add sensor, Program Now over the cable, the device silent",
         [this] {
             plugSensor();
             return sensorOnTheCable();
         },
         toNamePage,
         [&] {
             mark = unit->unit().requests().size();
             allSilent();
         },
         programNow, [&](QDialog&, Drive&) { return unit->unit().requests().size() > mark; }, {}, Out::Close},
        {"add fixtures, the search, the fixture silent",
         [this] {
             plugFixture();
             unit->script().silence(QString(), -1);
             return fixturesOnTheCable();
         },
         {}, {}, noPress, twoPasses, {}, Out::Close},
        {"add fixtures, the safe-mode read, the fixture silent",
         [this] {
             plugFixture();
             unit->script().silence(QStringLiteral("G001D"), -1);
             return fixturesOnTheCable();
         },
         {}, {}, noPress, [this](QDialog&, Drive&) { return asked(QStringLiteral("G001D")) > 0; },
         [](QDialog& d, Drive&) {
             return static_cast<AddFixturesDialog&>(d).ui()->topLevel_stackedWidget->currentIndex()
                    == int(Ui_AddFixturesDialog::UsbAccess);
         },
         Out::Escape},
        {"sensor editor, the cable's search, the sensor silent",
         [this] {
             plugSensor();
             unit->script().silence(QString(), -1);
             auto* s = new TempRhSensor;
             s->m_sensorType = 3;
             s->m_EEsn = kSensorSn;
             s->m_mapName = s->m_EEname = QStringLiteral("Cold room");
             s->m_zoneId = model.m_zones.first()->m_zoneId;
             s->m_networkId = QStringLiteral("B07");
             EXPECT_TRUE(model.addSensor(s, false));
             auto d = std::make_unique<SensorDialog>(&model, s);
             d->show();
             fwtest::DialogDriver drive(d.get());
             EXPECT_TRUE(drive.type(QStringLiteral("name_lineEdit"), QStringLiteral("Freezer 4")));
             EXPECT_TRUE(drive.click(QStringLiteral("editAction_pushButton")));
             EXPECT_TRUE(drive.setChecked(QStringLiteral("syncNowUSB_radioButton"), true));
             return std::unique_ptr<QDialog>(std::move(d));
         },
         {}, {}, [](QDialog&, Drive& drive) { return drive.click(QStringLiteral("syncAction_pushButton")); },
         twoPasses, {}, Out::Escape},
        {"troubleshoot, the cable's search, the fixture silent",
         [this] {
             plugFixture();
             unit->script().silence(QString(), -1);
             auto d = std::make_unique<DiagnoseFixtureDialog>(nullptr, &model, false);
             d->show();
             return std::unique_ptr<QDialog>(std::move(d));
         },
         {}, {}, [](QDialog&, Drive& drive) { return drive.click(QStringLiteral("connectViaUSB_pushButton")); },
         twoPasses, {}, Out::Close},
        {"factory reset, the cable's search, the fixture silent",
         [this] {
             plugFixture();
             unit->script().silence(QString(), -1);
             auto d = std::make_unique<FactoryResetDlg>(&model, QList<QUuid> {}, host);
             d->show();
             return std::unique_ptr<QDialog>(std::move(d));
         },
         {}, {}, [](QDialog&, Drive& drive) { return drive.click(QStringLiteral("reset_begin_usb_pushButton")); },
         twoPasses, {}, Out::Escape},
        {"update firmware, the search and reads, answering",
         [this] {
             plugFixture();
             return firmwareOnTheCable();
         },
         {}, {}, noPress, [](QDialog& d, Drive&) { return static_cast<UpdateDlg&>(d).m_usbCableThread != nullptr; },
         [](QDialog& d, Drive& drive) {
             return drive.text(QStringLiteral("usbUpdate_label"))
                        == QStringLiteral("Updating 71000001 Fixture controller firmware from 2.1.30 to 2.2.5")
                    && drive.isEnabled(QStringLiteral("usbUpdate_cancel_pushButton"))
                    && static_cast<UpdateDlg&>(d).m_usbPMU == nullptr;
         },
         Out::Cancel},
        {"update firmware, the reads, the fixture silent",
         [this] {
             plugFixture();
             unit->script().silence(QStringLiteral("G0000"), -1);
             return firmwareOnTheCable();
         },
         {}, {}, noPress, [this](QDialog&, Drive&) { return asked(QStringLiteral("G0000")) > 0; }, {}, Out::Cancel},
        {"update firmware, the search, the fixture silent",
         [this] {
             plugFixture();
             unit->script().silence(QString(), -1);
             return firmwareOnTheCable();
         },
         {}, {}, noPress, twoPasses,
         [lastLine](QDialog& d, Drive&) {
             return lastLine(d).isEmpty() && static_cast<UpdateDlg&>(d).m_usbCableThread == nullptr;
         },
         Out::Close},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        prompts.asked.clear();
        std::unique_ptr<QDialog> d = row.make();
        Drive drive(d.get());
        QCoreApplication::processEvents();
        if (row.before) {
            ASSERT_TRUE(row.before(*d, drive));
        }
        fwtest::GapMeter gaps;
        if (row.silence)
            row.silence();
        ASSERT_TRUE(row.press(*d, drive));
        // On the window's thread each silent wait would stand for its real 8 s.
        const bool reached =
            fwtest::moveClockUntil(clock, [&] { return row.reached(*d, drive); }, kStepMs, 90000);
        gaps.stop();
        ASSERT_TRUE(reached);
        EXPECT_LE(gaps.longestMissMs(), kMostLateMs) << "the window's thread stood still";
        if (row.shown) {
            EXPECT_TRUE(row.shown(*d, drive));
        }

        // The way out, with no event handled after it.
        switch (row.out) {
        case Out::Escape:
            QTest::keyClick(d.get(), Qt::Key_Escape);
            EXPECT_FALSE(d->isVisible());
            break;
        case Out::Close:
            d->close();
            EXPECT_FALSE(d->isVisible());
            break;
        case Out::Cancel: {
            auto& u = static_cast<UpdateDlg&>(*d);
            ASSERT_TRUE(drive.click(QStringLiteral("usbUpdate_cancel_pushButton")));
            EXPECT_EQ(lastLine(*d), QStringLiteral("Canceled by user"));
            EXPECT_FALSE(PressWork::isRunning(u.m_usbPress));
            if (u.m_usbCableThread) {
                EXPECT_TRUE(u.m_usbCableThread->isCancelled());
            }
            break;
        }
        }
        // The window's close hands its presses off at the event loop's next turn.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(roadAtWork(*d, false));
        // Ended at its stop flag: the clock stands, so no reply wait runs out meanwhile.
        EXPECT_TRUE(fwtest::pumpUntil(
            [&] {
                auto* u = qobject_cast<UpdateDlg*>(d.get());
                return KXWorker::handedOffAlive() == 0 && (!u || !u->m_usbCableThread);
            },
            3000));
        // No search or check of the road begins after its way out, however long the clock runs.
        fwtest::moveClock(clock, 20000);
        QCoreApplication::processEvents();
        EXPECT_FALSE(roadAtWork(*d)) << "the road went on after its way out";
        EXPECT_EQ(KXWorker::handedOffAlive(), 0);
        if (row.out == Out::Cancel) {
            EXPECT_TRUE(drive.isEnabled(QStringLiteral("usbUpdate_retry_pushButton")));
            EXPECT_TRUE(drive.isEnabled(QStringLiteral("usbUpdate_done_pushButton")));
        }
        d.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(KXWorker::finishHandedOff());
        model.purge();
        makeMap();
    }
}
