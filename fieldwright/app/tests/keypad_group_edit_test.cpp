#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>

#include <functional>

#include "dialogdriver.h"
#include "editwindowtest.h"
#include "group.h"
#include "groupdialog.h"
#include "keypad.h"
#include "keypaddialog.h"
#include "rvmodel.h"
#include "scriptedprompts.h"
#include "widgetdialogfactory.h"

namespace {

// The real keypad and group dialogs behind the window's edit actions; everything else scripted.
class RealKeypadAndGroupDialogs : public ScriptedPrompts
{
public:
    bool runKeypadDialog(QWidget* parent, Keypad* keypad, bool isNew) override
    {
        return WidgetDialogFactory().runKeypadDialog(parent, keypad, isNew);
    }
    bool runGroupDialog(QWidget* parent, const QList<Group*>& groups, bool isNew) override
    {
        return WidgetDialogFactory().runGroupDialog(parent, groups, isNew);
    }
};

class KeypadGroupEditTest : public EditWindowTest<RealKeypadAndGroupDialogs>
{
protected:
    // Acts on the next modal dialog, of type T, then presses its OK (or rejects it when a
    // check kept it open); shown tells whether it came.
    template <class T>
    static void onDialog(bool& shown, std::function<void(T*)> edit)
    {
        fwtest::whenModalShows([&shown, edit](QWidget* modal) {
            auto* d = qobject_cast<T*>(modal);
            ASSERT_NE(d, nullptr);
            shown = true;
            edit(d);
            d->ui->buttonBox->button(QDialogButtonBox::Ok)->click();
            if (d->isVisible())
                d->reject();
        });
    }
};

// The group dialog reports its rename to the window itself: modified mark and autosave.
TEST_F(KeypadGroupEditTest, GroupRenameReachesTheWindow)
{
    model->createRootGroup();
    ASSERT_TRUE(model->createGroup(1, QStringLiteral("Hall")));
    const quint16 id = model->getGroupByName(QStringLiteral("Hall"))->m_id;
    QCoreApplication::processEvents();
    w->flushAutoSave();
    w->setWindowModified(false);

    bool shown = false;
    onDialog<GroupDialog>(shown, [](GroupDialog* d) { d->ui->name_lineEdit->setText(QStringLiteral("North,Hall")); });
    QList<unsigned short> ids {id};
    w->slotEditGroups(ids);
    QCoreApplication::processEvents();
    w->flushAutoSave();
    ASSERT_TRUE(shown);
    EXPECT_EQ(model->getGroupByID(id)->m_name, QStringLiteral("NorthHall"));
    EXPECT_TRUE(w->isWindowModified());
    EXPECT_TRUE(autoSaved().contains("name=\"NorthHall\"")) << autoSaved().toStdString();
}

// An edited keypad accepted is autosaved with what the dialog wrote.
TEST_F(KeypadGroupEditTest, KeypadEditIsAutosaved)
{
    ASSERT_TRUE(model->createKeypad(7, QStringLiteral("Lobby"), 0x11, QStringLiteral("10.0.0.1"), QString()));
    QCoreApplication::processEvents();
    w->flushAutoSave();

    bool shown = false;
    onDialog<KeypadDialog>(shown, [](KeypadDialog* d) { d->ui->ipAddress_lineEdit->setText(QStringLiteral("10.0.0.42")); });
    w->slotEditKeypad(7);
    QCoreApplication::processEvents();
    w->flushAutoSave();
    ASSERT_TRUE(shown);
    EXPECT_EQ(model->getKeypadByID(7)->m_ipAddress, QStringLiteral("10.0.0.42"));
    EXPECT_TRUE(autoSaved().contains("ip_address=\"10.0.0.42\"")) << autoSaved().toStdString();
}

}  // namespace
