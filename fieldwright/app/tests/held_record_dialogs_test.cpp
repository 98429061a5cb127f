// The window's properties dialogs and editors opened modal on a record as the window opens
// them, the record deleted by the map's road meanwhile: the dialog frees nothing it holds,
// says the record is gone, and writes nothing to another record.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QUndoStack>

#include <functional>

#include "cooltermdialog.h"
#include "dialogdriver.h"
#include "mapitem.h"
#include "editwindowtest.h"
#include "group.h"
#include "kxclock.h"
#include "keypad.h"
#include "levkeypad.h"
#include "mapgraphicsscene.h"
#include "mbgateway.h"
#include "meter.h"
#include "pmu_remote.h"
#include "rvmodel.h"
#include "rvzone.h"
#include "scriptedprompts.h"
#include "temprhsensor.h"
#include "widgetdialogfactory.h"

namespace {

// Forwards the record dialogs to a real WidgetDialogFactory, so the tests get true modal widgets
// with their own event loops, while the rest keeps the behaviour of ScriptedPrompts, whose list of
// requests the tests read through prompts->asked. An override left out here would send that dialog
// to the scripted base, and no widget from the real factory would open for it.
class RealPropertiesDialogs : public ScriptedPrompts
{
public:
    WidgetDialogFactory real;
    // The host goes on unchanged, so the real dialog works with the one its caller supplied. The
    // bool result comes back as it is, so the caller sees the user's real OK or Cancel.
    bool runLightDialog(QWidget* p, const QList<PMU*>& pmus, bool isNew, DialogHost& host) override
    {
        return real.runLightDialog(p, pmus, isNew, host);
    }
    bool runZoneDialog(QWidget* p, const QList<RVZone*>& zones, bool isNew, DialogHost& host) override
    {
        return real.runZoneDialog(p, zones, isNew, host);
    }
    bool runKeypadDialog(QWidget* p, Keypad* keypad, bool isNew) override
    {
        return real.runKeypadDialog(p, keypad, isNew);
    }
    bool runVntKeypadDialog(QWidget* p, LevKeypad* keypad) override { return real.runVntKeypadDialog(p, keypad); }
    bool runMBGatewayDialog(QWidget* p, MBGateway* gateway, bool isNew) override
    {
        return real.runMBGatewayDialog(p, gateway, isNew);
    }
    bool runMeterDialog(QWidget* p, Meter* meter, bool isNew) override { return real.runMeterDialog(p, meter, isNew); }
    bool runSensorDialog(QWidget* p, Sensor* sensor) override { return real.runSensorDialog(p, sensor); }
    bool runGroupDialog(QWidget* p, const QList<Group*>& groups, bool isNew) override
    {
        return real.runGroupDialog(p, groups, isNew);
    }
    // Unlike the dialogs above, which get pointers to live records, the terminal gets uuids and
    // the model and has no result to hand back.
    void runCoolTerm(QWidget* p, const QList<QUuid>& uuids, RVModel* model) override
    {
        real.runCoolTerm(p, uuids, model);
    }
};

using HeldRecordDialogs = EditWindowTest<RealPropertiesDialogs>;

// What a row makes: the window's opening of the dialog on the record, the map's removal of
// it, and what the other record of its kind reads (which must stay as it was).
struct Opened {
    // Runs the modal dialog, so it returns only once the dialog has closed; remove therefore has
    // to be called from inside the dialog's loop.
    std::function<void()> open;
    std::function<void()> remove;
    // Looks the surviving record up again at each call instead of keeping a pointer, so the values
    // before and after both come from the model.
    std::function<QString()> other;
};

// Each row makes its records, opens the dialog on one, deletes that one from inside the dialog's
// loop and presses the confirming button. The dialog must then have closed by itself, a prompt
// must have told of the deletion, and the surviving record must read as before.
TEST_F(HeldRecordDialogs, ARecordDeletedUnderItsOpenDialogIsToldAndNothingIsWritten)
{
    // Shared by the rows: fixtures, cloud keypads and sensors are put in it, and it is the
    // surviving record of the zone row, so no row may delete it.
    RVZone* zone = model->createNewZone();
    zone->m_name = QStringLiteral("Hall");
    zone->m_networkId = QStringLiteral("B07");
    zone->m_temperature = 1;
    model->createRVNetwork(QStringLiteral("B07"));
    const quint16 zoneId = zone->m_zoneId;
    // Plain local pointers, so the closures a row returns can copy them and still work after its
    // make function has ended.
    MainWindow* win = w.get();
    RVModel* m = model;

    const struct Row {
        const char* dialog;
        // Tested by its first character: "" starts with the terminating zero and so selects the OK
        // button, while "editAction_pushButton" is clicked by that object name.
        const char* press;  // the button pressed after the deletion (empty: the box's OK)
        std::function<Opened()> make;
    } rows[] = {
        {"fixture", "",
         [&] {
             // The [=] closures below copy the whole array, so both uuids outlive this function.
             // Index 0 is the record to delete and index 1 the one that must stay untouched.
             QUuid uuids[2];
             for (int i = 0; i < 2; ++i) {
                 // The offset keeps the two apart: 0x0A000010 for i = 0 and 0x0A000011 for i = 1.
                 auto* p = new PMU_Remote(0x0A000010u + quint32(i), 0);
                 p->m_mapName = QStringLiteral("Fixture %1").arg(i);
                 m->addPMU(p, zone->m_uuid);
                 uuids[i] = p->m_uuid;
             }
             return Opened{[=] {
                               QList<QUuid> one{uuids[0]};
                               win->slotEditPMUs(one);
                           },
                           [=] { m->deletePMU(uuids[0]); },
                           [=] { return m->getPMUbyUUID(uuids[1])->m_mapName; }};
         }},
        {"zone", "",
         [&] {
             RVZone* z = m->createNewZone();
             z->m_name = QStringLiteral("Doomed");
             z->m_temperature = 1;
             // The uuid and the id are copied out now because the closures need both, one to
             // delete and one to open, and z must not be read once the zone is deleted.
             const QUuid uuid = z->m_uuid;
             const quint16 id = z->m_zoneId;
             return Opened{[=] {
                               QList<unsigned short> ids{id};
                               // The slot takes zone ids, while the removal below goes by uuid;
                               // both name the same zone. The surviving record is "Hall", made
                               // before the rows.
                               win->slotEditZone(ids);
                           },
                           [=] { m->deleteRVZone(uuid); },
                           [=] { return m->getRVZonebyID(zoneId)->m_name; }};
         }},
        {"Ethernet keypad", "",
         [&] {
             auto* a = new Keypad(0, QStringLiteral("Doomed"), 0x9001, QStringLiteral("10.0.0.5"), QString());
             auto* b = new Keypad(0, QStringLiteral("Other"), 0x9002, QStringLiteral("10.0.0.6"), QString());
             m->addKeypad(a);
             m->addKeypad(b);
             // Read only after both keypads are added, so the closures use the ids the records
             // carry in the model.
             const quint32 id = a->m_id, other = b->m_id;
             return Opened{[=] { win->slotEditKeypad(id); }, [=] { m->deleteKeypad(id); },
                           [=] { return m->getKeypadByID(other)->m_name; }};
         }},
        {"cloud keypad", "editAction_pushButton",
         [&] {
             QUuid uuids[2];
             for (int i = 0; i < 2; ++i) {
                 auto* k = new LevKeypad;
                 k->m_EEsn = 0x5A000070u + quint32(i);
                 k->m_mapName = QStringLiteral("Keypad %1").arg(i);
                 k->m_zoneId = zoneId;
                 k->m_networkId = QStringLiteral("B07");
                 m->addLevKeypad(k);
                 uuids[i] = k->m_uuid;
             }
             return Opened{[=] { win->slotEditLevKeypad(uuids[0]); }, [=] { m->deleteLevKeypad(uuids[0]); },
                           [=] { return m->getLevKeypadByUUID(uuids[1])->m_mapName; }};
         }},
        {"power gateway", "",
         [&] {
             QUuid uuids[2];
             for (int i = 0; i < 2; ++i) {
                 auto* g = new MBGateway(QUuid::createUuid());
                 g->m_mapName = QStringLiteral("Gateway %1").arg(i);
                 g->m_macAddress = 0x0050C2000010ull + quint64(i);
                 g->m_ipAddress = QStringLiteral("10.0.1.%1").arg(i + 1);
                 m->addMBGateway(g);
                 uuids[i] = g->m_uuid;
             }
             return Opened{[=] { win->slotEditMBGateway(uuids[0]); }, [=] { m->deleteMBGateway(uuids[0]); },
                           [=] { return m->getMBGatewayByUUID(uuids[1])->m_mapName; }};
         }},
        {"meter", "",
         [&] {
             QUuid uuids[2];
             for (int i = 0; i < 2; ++i) {
                 auto* meter = new Meter(QUuid::createUuid());
                 meter->m_mapName = QStringLiteral("Meter %1").arg(i);
                 meter->m_EEsn = 0x7000001u + quint32(i);
                 // Addresses 1 and 2, so the two meters differ in this as well as in m_EEsn,
                 // 0x7000001 and 0x7000002.
                 meter->m_modbusAddress = quint16(1 + i);
                 m->addMeter(meter);
                 uuids[i] = meter->m_uuid;
             }
             return Opened{[=] { win->slotEditMeter(uuids[0]); }, [=] { m->deleteMeter(uuids[0]); },
                           [=] { return m->getMeterByUUID(uuids[1])->m_mapName; }};
         }},
        {"sensor", "editAction_pushButton",
         [&] {
             QUuid uuids[2];
             for (int i = 0; i < 2; ++i) {
                 auto* s = new TempRhSensor;
                 s->m_sensorType = 3;
                 s->m_EEsn = 0x66000120u + quint32(i);
                 s->m_mapName = s->m_EEname = QStringLiteral("Sensor %1").arg(i);
                 s->m_zoneId = zoneId;
                 s->m_networkId = QStringLiteral("B07");
                 m->addSensor(s, false);
                 uuids[i] = s->m_uuid;
             }
             return Opened{[=] { win->slotEditSensor(uuids[0]); }, [=] { m->deleteSensor(uuids[0]); },
                           [=] { return m->getSensorByUUID(uuids[1])->m_mapName; }};
         }},
        {"group", "",
         [&] {
             m->createRootGroup();
             m->createGroup(1, QStringLiteral("Doomed"));
             m->createGroup(1, QStringLiteral("Other"));
             // The groups are found again by name, so the two names must be unique among the
             // groups in the model.
             const quint16 id = m->getGroupByName(QStringLiteral("Doomed"))->m_id;
             const quint16 other = m->getGroupByName(QStringLiteral("Other"))->m_id;
             return Opened{[=] {
                               QList<unsigned short> ids{id};
                               win->slotEditGroups(ids);
                           },
                           [=] { m->deleteGroupByID(id); },
                           [=] { return m->getGroupByID(other)->m_name; }};
         }},
    };
    // The rows share one window and one model, so survivors of earlier rows are still in the map:
    // "Fixture 1" is there while the zone row runs.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.dialog);
        const Opened opened = row.make();
        // Lets events queued by adding the records run first, so that the reading below is taken
        // from a settled map.
        QCoreApplication::processEvents();
        w->flushAutoSave();
        const QString otherBefore = opened.other();
        // Without this, the deletion notice of an earlier row would satisfy the check of a later
        // one.
        prompts->asked.clear();
        bool shown = false;
        bool closed = false;
        // Has to be set up before open, which does not return while the dialog runs. The
        // references it captures stay valid because the dialog ends within this pass of the loop.
        fwtest::whenModalShows([&](QWidget* modal) {
            shown = true;
            // The map's road runs inside the dialog's own loop, as a pass's end or a delivery
            // does; the autosave copy written after it pares what the map no longer uses.
            KXClock::current()->singleShot(0, modal, [&, modal] {
                opened.remove();
                // Objects given to deleteLater would otherwise wait, as a nested event loop does
                // not free what was posted outside it. Sending these events now means the button
                // below is pressed with such objects really gone.
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                w->flushAutoSave();
                // The dialogs without a named button are confirmed through their button box; if a
                // dialog had neither, nothing would be pressed and closed would stay false for a
                // dialog still on screen.
                if (*row.press) {
                    fwtest::DialogDriver(modal).click(QString::fromLatin1(row.press));
                } else if (auto* box = modal->findChild<QDialogButtonBox*>()) {
                    box->button(QDialogButtonBox::Ok)->click();
                }
                // Read before the fallback reject, so it is true only if the dialog went away
                // without that help.
                closed = !modal->isVisible();
                // Ends the loop of a dialog that ignored the button; otherwise open would never
                // return and the test would hang instead of failing.
                if (modal->isVisible())
                    static_cast<QDialog*>(modal)->reject();
            });
        });
        opened.open();
        QCoreApplication::processEvents();
        w->flushAutoSave();
        // Stops the test if no dialog came up, since the deletion would then never have run and
        // the checks below would mean nothing.
        ASSERT_TRUE(shown);
        EXPECT_TRUE(closed);
        bool told = false;
        // One matching message is enough, whatever other prompts came before or after it. If none
        // matches, the failure prints the titles of the prompts that were shown.
        for (const PromptRequest& r : std::as_const(prompts->asked))
            told = told || r.text.contains(QLatin1String("was deleted from the map while this window was open"));
        EXPECT_TRUE(told) << prompts->titles().join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(opened.other(), otherBefore);
    }
}

// OK writes into the record only what its user changed: a name another road gave the record
// while the dialog was open stays, the description the user typed goes in.
TEST_F(HeldRecordDialogs, OkWritesOnlyWhatItsUserChanged)
{
    RVZone* zone = model->createNewZone();
    zone->m_networkId = QStringLiteral("B07");
    model->createRVNetwork(QStringLiteral("B07"));
    MainWindow* win = w.get();
    RVModel* m = model;
    // Holds pointers straight into the live record, which is sound only because this test never
    // deletes the records it makes.
    struct Made {
        std::function<void()> open;
        QString* name;
        QString* description;
    };
    const struct Row {
        const char* dialog;
        const char* press;
        std::function<Made()> make;
    } rows[] = {
        {"Ethernet keypad", "",
         [&] {
             auto* k = new Keypad(0, QStringLiteral("Keypad"), 0x9101, QStringLiteral("10.0.2.5"), QString());
             m->addKeypad(k);
             const quint32 id = k->m_id;
             // The addresses of the two fields are copied into the result, so the loop can change
             // and read any kind of record without knowing its type.
             return Made{[=] { win->slotEditKeypad(id); }, &k->m_name, &k->m_description};
         }},
        {"power gateway", "",
         [&] {
             auto* g = new MBGateway(QUuid::createUuid());
             g->m_mapName = QStringLiteral("Gateway");
             g->m_macAddress = 0x0050C2000101ull;
             g->m_ipAddress = QStringLiteral("10.0.3.1");
             m->addMBGateway(g);
             const QUuid uuid = g->m_uuid;
             return Made{[=] { win->slotEditMBGateway(uuid); }, &g->m_mapName, &g->m_description};
         }},
        {"meter", "",
         [&] {
             auto* meter = new Meter(QUuid::createUuid());
             meter->m_mapName = QStringLiteral("Meter");
             meter->m_EEsn = 0x7000101;
             meter->m_modbusAddress = 3;
             m->addMeter(meter);
             const QUuid uuid = meter->m_uuid;
             return Made{[=] { win->slotEditMeter(uuid); }, &meter->m_mapName, &meter->m_description};
         }},
        {"cloud keypad", "editAction_pushButton",
         [&] {
             auto* k = new LevKeypad;
             k->m_EEsn = 0x5A000101;
             k->m_mapName = QStringLiteral("Keypad");
             k->m_zoneId = zone->m_zoneId;
             k->m_networkId = QStringLiteral("B07");
             m->addLevKeypad(k);
             const QUuid uuid = k->m_uuid;
             return Made{[=] { win->slotEditLevKeypad(uuid); }, &k->m_mapName, &k->m_description};
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.dialog);
        const Made made = row.make();
        QCoreApplication::processEvents();
        bool shown = false;
        fwtest::whenModalShows([&](QWidget* modal) {
            shown = true;
            // Runs once the dialog is up and has had its chance to load the old name, so the
            // rename really happens behind its back.
            KXClock::current()->singleShot(0, modal, [&, modal] {
                // Another road renames the record meanwhile; the user types a description.
                *made.name = QStringLiteral("Delivered");
                // The dialogs differ in how they edit the description: some have a multi-line
                // field, the others a single line. The object name tells which one this is.
                if (auto* text = modal->findChild<QTextEdit*>(QStringLiteral("description_textEdit")))
                    text->setPlainText(QStringLiteral("north wall"));
                else
                    modal->findChild<QLineEdit*>(QStringLiteral("description_lineEdit"))
                        ->setText(QStringLiteral("north wall"));
                if (*row.press)
                    fwtest::DialogDriver(modal).click(QString::fromLatin1(row.press));
                else
                    modal->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
                // A dialog that stayed open after the button is rejected so that open returns.
                if (modal->isVisible())
                    static_cast<QDialog*>(modal)->reject();
            });
        });
        made.open();
        QCoreApplication::processEvents();
        ASSERT_TRUE(shown);
        // A dialog that wrote back all its fields would put the old name here again, for instance
        // "Meter" over "Delivered".
        EXPECT_EQ(*made.name, QStringLiteral("Delivered"));
        EXPECT_EQ(*made.description, QStringLiteral("north wall"));
    }
}

// The terminal opened on a fixture: the fixture deleted meanwhile, the terminal says so and
// offers no road to it.
TEST_F(HeldRecordDialogs, TheTerminalsFixtureDeletedMeanwhileIsToldAndItsRoadsClose)
{
    RVZone* zone = model->createNewZone();
    zone->m_networkId = QStringLiteral("B07");
    auto* p = new PMU_Remote(0x0A000020u, 0);
    ASSERT_TRUE(model->addPMU(p, zone->m_uuid));
    // Copied before the deletion, after which p must not be used.
    const QUuid uuid = p->m_uuid;
    QCoreApplication::processEvents();
    // The action started below takes no argument, so the selection is set to exactly this one
    // fixture.
    w->scene()->clearSelection();
    p->mapItem()->setSelected(true);
    QCoreApplication::processEvents();
    bool shown = false;
    QString said;
    QStringList open;
    fwtest::whenModalShows([&](QWidget* modal) {
        shown = true;
        KXClock::current()->singleShot(0, modal, [&, modal] {
            model->deletePMU(uuid);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            w->flushAutoSave();
            // The text is copied out while the terminal still exists, because the checks run after
            // it has closed.
            said = modal->findChild<QTextEdit*>(QStringLiteral("results_textEdit"))->toPlainText();
            for (const char* road : {"connectWirelessly_pushButton", "connectViaGateway_pushButton"})
                if (modal->findChild<QPushButton*>(QLatin1String(road))->isEnabled())
                    open << QLatin1String(road);
            static_cast<QDialog*>(modal)->reject();
        });
    });
    // Called by name through the meta-object, so the slot's access does not matter. A name that
    // did not match would leave shown false and fail the next check.
    QMetaObject::invokeMethod(w.get(), "on_actionCoolTerm_triggered");
    ASSERT_TRUE(shown);
    EXPECT_TRUE(said.contains(QLatin1String("fixture was deleted from the map"))) << said.toStdString();
    // Names in the failure message whichever connect button was still enabled.
    EXPECT_TRUE(open.isEmpty()) << open.join(QLatin1Char(' ')).toStdString();
}

// The background's scale and transparency dialogs: the map closed while one is open (its
// picture freed), OK touches nothing freed, says the picture is gone and leaves no undo step.
TEST_F(HeldRecordDialogs, ABackgroundGoneUnderItsSliderDialogIsToldAndNotTouched)
{
    QTemporaryDir dir;
    QPixmap pixmap(40, 30);
    pixmap.fill(Qt::darkGreen);
    const QString path = dir.filePath(QStringLiteral("plan.png"));
    ASSERT_TRUE(pixmap.save(path));
    const struct {
        const char* dialog;
        // A pointer to the window's slot, so one loop body can run both dialogs.
        void (MainWindow::*open)();
    } rows[] = {
        {"scale", &MainWindow::on_actionSetBackgroundScale_triggered},
        {"transparency", &MainWindow::on_actionSetBackgroundTransparency_triggered},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.dialog);
        // Loaded again for each row, because the purge in the row before took the picture away.
        ASSERT_TRUE(w->scene()->loadBackgroundImageFile(path));
        ASSERT_NE(w->scene()->backgroundItem(), nullptr);
        // Emptied after the picture is loaded, so the count checked at the end covers only what
        // the dialog and the purge leave behind.
        w->undoStack()->clear();
        prompts->asked.clear();
        bool shown = false;
        fwtest::whenModalShows([&](QWidget* modal) {
            shown = true;
            KXClock::current()->singleShot(0, modal, [&, modal] {
                // Moves the slider before the purge, so that OK arrives with a value set by the
                // user and not just with the one the dialog opened with.
                modal->findChild<QSlider*>()->setValue(50);
                model->purge();
                // Forces out pending deferred deletions, so that OK is pressed after they are done
                // and not before.
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                modal->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
            });
        });
        (w.get()->*row.open)();
        ASSERT_TRUE(shown);
        EXPECT_EQ(w->scene()->backgroundItem(), nullptr);
        EXPECT_EQ(w->undoStack()->count(), 0);
        // Exactly one prompt: the notice must appear, and neither be repeated nor joined by
        // another. The fatal check also protects the call to first below from an empty list.
        ASSERT_EQ(prompts->asked.size(), 1);
        EXPECT_TRUE(prompts->asked.first().text.contains(QLatin1String("background picture was deleted")));
    }
}

}  // namespace
