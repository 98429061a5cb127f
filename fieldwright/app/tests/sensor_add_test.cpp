#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLineEdit>
#include <QRadioButton>

#include <functional>

#include "addsensordialog.h"
#include "dialogdriver.h"
#include "editwindowtest.h"
#include "rvmodel.h"
#include "rvnetwork.h"
#include "rvzone.h"
#include "scriptedprompts.h"
#include "sensor.h"
#include "widgetdialogfactory.h"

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

// Closing with Done after a sensor went into the map keeps the modified mark; a plain Cancel
// gives the unmodified window back.
TEST_F(SensorAddTest, DoneAfterASuccessKeepsTheModifiedMark)
{
    ASSERT_TRUE(addSensor(5, [](AddSensorDialog* d) {
        // As a successful Program Now ends: the map reported changed, the sensor in it.
        emit d->sigMapChanged();
        d->m_addedToMap = true;
        d->reject();
    }));
    EXPECT_TRUE(w->isWindowModified());

    w->setWindowModified(false);
    ASSERT_TRUE(addSensor(5, [](AddSensorDialog* d) {
        emit d->sigMapChanged();
        d->reject();
    }));
    EXPECT_FALSE(w->isWindowModified());
}
