#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>

#include <functional>

#include "dialogdriver.h"
#include "editwindowtest.h"
#include "rvmodel.h"
#include "rvroom.h"
#include "rvzone.h"
#include "scriptedprompts.h"
#include "widgetdialogfactory.h"
#include "zonedialog.h"

namespace {

// The real zone dialog behind the window's edit action; everything else scripted.
class RealZoneDialog : public ScriptedPrompts
{
public:
    bool runZoneDialog(QWidget* parent, const QList<RVZone*>& zones, bool isNew, DialogHost& host) override
    {
        return WidgetDialogFactory().runZoneDialog(parent, zones, isNew, host);
    }
};

class ZoneEditTest : public EditWindowTest<RealZoneDialog>
{
protected:
    // Opens the window's zone edit for z, lets edit change the form, presses OK.
    bool editZone(RVZone* z, std::function<void(ZoneDialog*)> edit)
    {
        bool shown = false;
        fwtest::whenModalShows([&](QWidget* modal) {
            auto* d = qobject_cast<ZoneDialog*>(modal);
            ASSERT_NE(d, nullptr);
            shown = true;
            edit(d);
            d->ui->buttonBox->button(QDialogButtonBox::Ok)->click();
            if (d->isVisible())
                d->reject();  // a check refused: do not hang
        });
        QList<unsigned short> ids {z->m_zoneId};
        w->slotEditZone(ids);
        QCoreApplication::processEvents();
        w->flushAutoSave();
        return shown;
    }
};

// A name or a room alone is a change of the map: modified mark and autosave.
TEST_F(ZoneEditTest, RenameOrRoomAloneIsAutosaved)
{
    QUuid uuid;
    model->createRVZone(uuid);
    RVZone* z = model->getRVZonebyUUID(uuid);
    z->m_temperature = 2;
    QUuid lab, office;
    model->createRVRoom(lab);
    model->createRVRoom(office);
    model->getRVRoombyUUID(lab)->m_name = QStringLiteral("Lab");
    model->getRVRoombyUUID(office)->m_name = QStringLiteral("Office");
    z->m_roomUuid = lab;
    QUuid other;
    model->createRVZone(other);
    model->getRVZonebyUUID(other)->m_roomUuid = office;
    QCoreApplication::processEvents();
    w->flushAutoSave();

    w->setWindowModified(false);
    ASSERT_TRUE(editZone(z, [](ZoneDialog* d) { d->ui->zoneName_lineEdit->setText(QStringLiteral("Cold room")); }));
    EXPECT_EQ(z->m_name, QStringLiteral("Cold room"));
    EXPECT_TRUE(w->isWindowModified());
    EXPECT_TRUE(autoSaved().contains("name=\"Cold room\"")) << autoSaved().toStdString();

    w->setWindowModified(false);
    ASSERT_TRUE(editZone(z, [](ZoneDialog* d) {
        d->ui->zoneRoom_comboBox->setCurrentIndex(d->ui->zoneRoom_comboBox->findText(QStringLiteral("Office")));
    }));
    EXPECT_EQ(z->m_roomUuid, office);
    EXPECT_TRUE(w->isWindowModified());
    const QByteArray saved = autoSaved();
    EXPECT_TRUE(saved.contains(("room_uuid=\"" + office.toString() + "\"").toUtf8())) << saved.toStdString();
    EXPECT_EQ(model->getRVRoombyUUID(lab), nullptr);  // the window removed the room no zone uses
}

}  // namespace
