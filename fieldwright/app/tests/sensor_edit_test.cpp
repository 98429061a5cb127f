// The window's sensor and cloud keypad edit actions and its terminal over the
// real dialogs: an accepted edit is autosaved, a cancelled one is not, a record
// change a dialog reports is, and the runs are bracketed by their log banners.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>

#include <functional>

#include "cooltermdialog.h"
#include "dialogdriver.h"
#include "editwindowtest.h"
#include "levkeypad.h"
#include "logcapture.h"
#include "rvmodel.h"
#include "rvzone.h"
#include "scriptedprompts.h"
#include "sensordialog.h"
#include "temprhsensor.h"
#include "vntkeypaddialog.h"
#include "widgetdialogfactory.h"

namespace {

class RealSensorAndKeypadEditors : public ScriptedPrompts
{
public:
    bool runSensorDialog(QWidget* parent, Sensor* sensor) override
    {
        return WidgetDialogFactory().runSensorDialog(parent, sensor);
    }
    bool runVntKeypadDialog(QWidget* parent, LevKeypad* keypad) override
    {
        return WidgetDialogFactory().runVntKeypadDialog(parent, keypad);
    }
    void runCoolTerm(QWidget* parent, const QList<QUuid>& uuids, RVModel* model) override
    {
        WidgetDialogFactory().runCoolTerm(parent, uuids, model);
    }
};

class SensorEditTest : public EditWindowTest<RealSensorAndKeypadEditors>
{
protected:
    // Acts on the next modal dialog, of type T, then presses the button named press.
    template <class T>
    static void onDialog(bool& shown, const QString& press, std::function<void(T*)> edit)
    {
        fwtest::whenModalShows([&shown, press, edit](QWidget* modal) {
            auto* d = qobject_cast<T*>(modal);
            ASSERT_NE(d, nullptr);
            shown = true;
            edit(d);
            fwtest::DialogDriver(d).click(press);
            if (d->isVisible())
                d->reject();
        });
    }
    // On the next modal dialog, of type T: the sensor's device name changed and reported, then Cancel.
    template <class T>
    static void reportThenCancel(Sensor* s, const QString& name)
    {
        fwtest::whenModalShows([s, name](QWidget* modal) {
            auto* d = qobject_cast<T*>(modal);
            ASSERT_NE(d, nullptr);
            s->m_EEname = name;
            emit d->sigMapChanged();
            d->reject();
        });
    }
    RVZone* hall()
    {
        RVZone* z = model->createNewZone();
        z->m_name = QStringLiteral("Hall");
        z->m_networkId = QStringLiteral("B07");
        model->createRVNetwork(QStringLiteral("B07"));
        return z;
    }
    // A temperature and humidity sensor of the zone, not yet on the map.
    static TempRhSensor* coldRoom(const RVZone* z)
    {
        auto* s = new TempRhSensor;
        s->m_sensorType = 3;
        s->m_EEsn = 0x66000123;
        s->m_mapName = s->m_EEname = QStringLiteral("Cold room");
        s->m_zoneId = z->m_zoneId;
        s->m_networkId = QStringLiteral("B07");
        return s;
    }
};

TEST_F(SensorEditTest, AcceptedSensorEditIsAutosaved)
{
    fwtest::LogCapture log(100);
    RVZone* z = hall();
    auto* s = coldRoom(z);
    s->m_mapFrequency = s->m_EEfrequency = 300;
    ASSERT_TRUE(model->addSensor(s, false));
    QCoreApplication::processEvents();
    w->flushAutoSave();

    bool shown = false;
    onDialog<SensorDialog>(shown, QStringLiteral("editAction_pushButton"), [](SensorDialog* d) {
        d->ui->description_lineEdit->setText(QStringLiteral("north wall"));
    });
    w->slotEditSensor(s->m_uuid);
    QCoreApplication::processEvents();
    w->flushAutoSave();
    ASSERT_TRUE(shown);
    EXPECT_EQ(s->m_description, QStringLiteral("north wall"));
    EXPECT_TRUE(autoSaved().contains("description=\"north wall\"")) << autoSaved().toStdString();
    EXPECT_EQ(log.matching(QStringLiteral("========== UI: SensorDialog dialog ==========")).size(), 1);
    EXPECT_EQ(log.matching(QStringLiteral("========== UI: SensorDialog closed ==========")).size(), 1);
}

// A record change the sensor editor (the device took a programmed edit) or the terminal (a
// light-bar count read) reports reaches the window though the dialog is then cancelled: the
// map is marked and autosaved.
TEST_F(SensorEditTest, ChangeReportedByACancelledDialogIsAutosaved)
{
    RVZone* z = hall();
    auto* s = coldRoom(z);
    ASSERT_TRUE(model->addSensor(s, false));
    const struct
    {
        const char* dialog;
        std::function<void()> run;
    } cases[] = {
        {"sensor editor",
         [&] {
             reportThenCancel<SensorDialog>(s, QStringLiteral("Freezer 3"));
             w->slotEditSensor(s->m_uuid);
         }},
        {"terminal",
         [&] {
             reportThenCancel<CoolTermDialog>(s, QStringLiteral("Freezer 4"));
             QMetaObject::invokeMethod(w.get(), "on_actionCoolTerm_triggered");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dialog);
        QCoreApplication::processEvents();
        w->flushAutoSave();
        w->setWindowModified(false);
        c.run();
        QCoreApplication::processEvents();
        EXPECT_TRUE(w->isWindowModified());
        EXPECT_TRUE(autoSaved().contains("name=\"" + s->m_EEname.toUtf8() + '"')) << autoSaved().toStdString();
    }
}

TEST_F(SensorEditTest, CancelledKeypadEditIsNotAutosaved)
{
    fwtest::LogCapture log(100);
    RVZone* z = hall();
    auto* k = new LevKeypad;
    k->m_EEsn = 0x5A000077;
    k->m_mapName = QStringLiteral("Lobby keypad");
    k->m_zoneId = z->m_zoneId;
    k->m_networkId = QStringLiteral("B07");
    ASSERT_TRUE(model->addLevKeypad(k));
    QCoreApplication::processEvents();
    w->flushAutoSave();
    const QByteArray before = autoSaved();

    bool shown = false;
    onDialog<VntKeypadDialog>(shown, QStringLiteral("editCancel_pushButton"), [](VntKeypadDialog* d) {
        d->ui->name_lineEdit->setText(QStringLiteral("Front desk"));
    });
    w->slotEditLevKeypad(k->m_uuid);
    QCoreApplication::processEvents();
    w->flushAutoSave();
    ASSERT_TRUE(shown);
    EXPECT_EQ(k->m_mapName, QStringLiteral("Lobby keypad"));
    EXPECT_EQ(autoSaved(), before);
    EXPECT_EQ(log.matching(QStringLiteral("========== UI: Edit LevKeypad dialog closed ==========")).size(), 1);
}

}  // namespace
