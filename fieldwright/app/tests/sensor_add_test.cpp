#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QLineEdit>
#include <QRadioButton>

#include <functional>
#include <memory>

#include "adapterseams.h"
#include "addsensordialog.h"
#include "closework.h"
#include "devicepauses.h"
#include "dialogdriver.h"
#include "editwindowtest.h"
#include "ezspcoprocessor.h"
#include "fixtureunit.h"
#include "offsetclock.h"
#include "radioair.h"
#include "radiocoprocessorpty.h"
#include "rvmodel.h"
#include "rvnetwork.h"
#include "rvzone.h"
#include "scriptedprompts.h"
#include "sensor.h"
#include "shortaddresscache.h"
#include "widgetdialogfactory.h"
#include "workerkit.h"

namespace {

// The real sensor wizard behind the window's add-sensor actions; everything else scripted.
class RealAddSensor : public ScriptedPrompts
{
public:
    bool runAddSensor(QWidget* parent, int kind, DialogHost& host) override
    {
        return WidgetDialogFactory().runAddSensor(parent, kind, host);
    }
};

class SensorAddTest : public EditWindowTest<RealAddSensor>
{
protected:
    void SetUp() override
    {
        EditWindowTest::SetUp();
        QUuid uuid;
        model->createRVZone(uuid);
        model->getRVZonebyUUID(uuid)->m_networkId = QStringLiteral("B07");
        model->createRVNetwork(QStringLiteral("B07"));
        w->setWindowModified(false);
    }
    // Runs the window's add-sensor action of kind with act on the wizard.
    bool addSensor(int kind, std::function<void(AddSensorDialog*)> act)
    {
        bool shown = false;
        fwtest::whenModalShows([&](QWidget* modal) {
            auto* d = qobject_cast<AddSensorDialog*>(modal);
            ASSERT_NE(d, nullptr);
            shown = true;
            act(d);
            if (d->isVisible())
                d->reject();  // do not hang
        });
        w->addSensor(kind);
        QCoreApplication::processEvents();
        return shown;
    }
};

}  // namespace

// Program Later reports the change and leaves the window marked modified.
TEST_F(SensorAddTest, ProgramLaterMarksTheWindowModified)
{
    ASSERT_TRUE(addSensor(5, [](AddSensorDialog* d) {
        fwtest::DialogDriver drive(d);
        ASSERT_TRUE(drive.setChecked(QStringLiteral("enterSerials_radioButton"), true));
        ASSERT_TRUE(drive.click(QStringLiteral("method_next_pushButton")));
        ASSERT_TRUE(drive.type(QStringLiteral("serialNumber_lineEdit"), QStringLiteral("0A1B2C3D")));
        ASSERT_TRUE(drive.click(QStringLiteral("enterSerial_next_pushButton")));
        ASSERT_TRUE(drive.click(QStringLiteral("program_later_pushButton")));
    }));
    ASSERT_TRUE(model->getSensorBySN(0x0A1B2C3D));
    EXPECT_TRUE(w->isWindowModified());
}

// A plain Cancel gives the unmodified window back.
TEST_F(SensorAddTest, CancelGivesTheUnmodifiedWindowBack)
{
    ASSERT_TRUE(addSensor(5, [](AddSensorDialog* d) {
        fwtest::DialogDriver drive(d);
        ASSERT_TRUE(drive.click(QStringLiteral("method_cancel_pushButton")));
    }));
    EXPECT_FALSE(w->isWindowModified());
    EXPECT_TRUE(model->m_sensors.isEmpty());
}

namespace {

// The wizard over a simulated adapter with one sleepy sensor node on the factory default network.
class SensorAddOverTheAirTest : public SensorAddTest
{
protected:
    static constexpr quint32 kSerial = 0x71000031;

    void SetUp() override
    {
        adapterClock.setFastPause(true);
        sharedClock.setFastPause(true);
        sharedClock.setStepPerPause(50);
        uiClock.setFastPause(true);
        uiClock.setStepPerPause(50);
        SensorAddTest::SetUp();
        peer = std::make_unique<fwpeer::RadioCoprocessorPty>();
        seams = std::make_unique<fwtest::AdapterSeams>(
            [this] {
                return peer && peer->isOpen() && QFile::exists(peer->slavePath()) ? QStringList {peer->slavePath()}
                                                                                 : QStringList {};
            },
            &sharedClock, &adapterClock);
        peer->core().addNetwork(fwtest::airOf(RVNetwork::s_FactoryDefaultNwidStr));
        fwpeer::EzspCoprocessor::RadioNode n;
        n.serialNumber = kSerial;
        n.shortAddress = 0x3131;
        n.sleepy = true;
        n.eui64 = 0x000B57FFFE000031ull;
        n.unit = std::make_shared<fwpeer::FixtureUnit>(kSerial);
        n.unit->setRegister(0x0000, QStringLiteral("0201030C0A1B"));
        n.unit->setRegister(0x0001, QStringLiteral("66000001"));
        n.unit->setRegister(0x008E, QStringLiteral("000B57FFFE000031"));
        n.unit->setRegister(0x003A, QStringLiteral("00000003"));
        n.script = std::make_shared<fwpeer::FixtureUnitScript>();
        peer->core().addNode(n);
        ShortAddressCache::Instance()->removeAddressForSN(kSerial);
    }
    void TearDown() override
    {
        SensorAddTest::TearDown();
        seams.reset();
        peer.reset();
    }

    fwtest::OffsetClock adapterClock;
    fwtest::OffsetClock sharedClock;
    fwtest::OffsetClock uiClock;
    fwtest::CurrentClockScope uiClockScope {&uiClock};
    fwtest::DevicePauses pauses;
    std::unique_ptr<fwpeer::RadioCoprocessorPty> peer;
    std::unique_ptr<fwtest::AdapterSeams> seams;
};

}  // namespace

// Done after a sensor was programmed into the map closes the wizard by rejection, yet the
// window stays marked modified: the map did change.
TEST_F(SensorAddOverTheAirTest, DoneAfterProgrammingKeepsTheModifiedMark)
{
    ASSERT_TRUE(addSensor(3, [this](AddSensorDialog* d) {
        fwtest::DialogDriver drive(d);
        ASSERT_TRUE(drive.setChecked(QStringLiteral("enterSerials_radioButton"), true));
        ASSERT_TRUE(drive.click(QStringLiteral("method_next_pushButton")));
        ASSERT_TRUE(drive.type(QStringLiteral("serialNumber_lineEdit"), QStringLiteral("71000031")));
        ASSERT_TRUE(drive.click(QStringLiteral("connect_pushButton")));
        fwtest::moveClock(uiClock, 100);
        // The join and its settle run on workers, then the lookup.
        ASSERT_TRUE(fwtest::pumpUntil([d] { return !PressWork::isRunning(d->m_joinPress); }, 30000));
        ASSERT_TRUE(drive.untilIdle());
        ASSERT_TRUE(drive.text(QStringLiteral("status2_label")).startsWith(QStringLiteral("Connected to 71000031")));
        ASSERT_TRUE(drive.click(QStringLiteral("enterSerial_next_pushButton")));
        ASSERT_TRUE(drive.click(QStringLiteral("program_pushButton")));
        fwtest::moveClock(uiClock, 100);
        ASSERT_TRUE(drive.untilIdle());
        ASSERT_EQ(drive.text(QStringLiteral("sharedProgram_status_label")), QStringLiteral("Success"));
        ASSERT_EQ(drive.text(QStringLiteral("sharedProgram_cancel_pushButton")), QStringLiteral("Done"));
        ASSERT_TRUE(drive.click(QStringLiteral("sharedProgram_cancel_pushButton")));
        EXPECT_EQ(d->result(), QDialog::Rejected);
    }));
    Sensor* added = model->getSensorBySN(kSerial);
    ASSERT_TRUE(added);
    EXPECT_EQ(added->m_networkId, QStringLiteral("B07"));
    EXPECT_TRUE(w->isWindowModified());
}
