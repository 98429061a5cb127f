/*
 * Drives the dialog with simulated key presses and checks how the OK button and the caller's
 * string follow the field. The string handed to the constructor is updated while the dialog is
 * still open, without OK being pressed.
 */
#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "dialogdriver.h"
#include "roomnamedialog.h"

namespace {

QPushButton* okOf(RoomNameDialog& d)
{
    return d.ui->buttonBox->button(QDialogButtonBox::Ok);
}

// Types as a person does, so that textEdited reaches the dialog.
void typeInto(QLineEdit* edit, const QString& text)
{
    // Without selecting and deleting first, a second call would add to the earlier text instead of
    // replacing it.
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
}

}  // namespace

TEST(RoomNameDialog, OpensEmptyAndOkFollowsTheName)
{
    // Starts non-empty to show that the caller's text is not loaded into the field.
    QString name = QStringLiteral("kept by the caller");
    RoomNameDialog d(name);
    fwtest::DialogDriver drive(&d);
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Enter a name"));
    EXPECT_FALSE(d.windowFlags() & Qt::WindowContextHelpButtonHint);
    QLineEdit* edit = drive.find<QLineEdit>(QStringLiteral("roomName_lineEdit"));
    ASSERT_NE(edit, nullptr);
    EXPECT_TRUE(edit->text().isEmpty());
    EXPECT_FALSE(okOf(d)->isEnabled());
    EXPECT_EQ(d.size(), QSize(400, 74));

    QTest::keyClicks(edit, QStringLiteral("x"));
    EXPECT_TRUE(okOf(d)->isEnabled());
    EXPECT_EQ(name, QStringLiteral("x"));
    QTest::keyClick(edit, Qt::Key_Backspace);
    EXPECT_FALSE(okOf(d)->isEnabled());

    // Blanks count as a name: nothing is trimmed, so three spaces enable OK.
    typeInto(edit, QStringLiteral("   "));
    EXPECT_TRUE(okOf(d)->isEnabled());
    EXPECT_EQ(name, QStringLiteral("   "));  // handed on unchanged

    typeInto(edit, QStringLiteral("Lab 2"));
    d.show();
    EXPECT_FALSE(drive.screenshot(QStringLiteral("roomnamedialog")).isEmpty());
}

// The room list's own entry is refused in any case; at most 31 characters go in.
TEST(RoomNameDialog, RefusesTheCreateEntryAndLongNames)
{
    QString name;
    RoomNameDialog d(name);
    QLineEdit* edit = d.ui->roomName_lineEdit;
    for (const char* text : {"Create new Room", "create NEW room", "my CREATE NEW ROOM..."}) {
        typeInto(edit, QString::fromLatin1(text));
        EXPECT_FALSE(okOf(d)->isEnabled()) << text;
        // Edits reach name key by key, so a prefix such as "Cre" may already be stored; empty here
        // means the refusal clears it too.
        EXPECT_TRUE(name.isEmpty()) << text;
        EXPECT_EQ(edit->text(), QString::fromLatin1(text));  // the field keeps what was typed
    }
    // Of 40 typed characters the last 9 are dropped, in the field and in name alike.
    typeInto(edit, QString(40, QLatin1Char('r')));
    EXPECT_EQ(edit->text().size(), 31);
    EXPECT_EQ(name, QString(31, QLatin1Char('r')));
}
