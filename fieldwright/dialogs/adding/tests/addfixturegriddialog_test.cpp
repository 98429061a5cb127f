/*
 * Opens the add-fixture-grid dialog over a fresh model, works its widgets by object name as a user
 * would, and checks what the getters, the widgets and the settings then hold. A test first adds
 * any zones it needs, then opens the dialog with make(), acts on it, and reads the result. The
 * persistent settings carry state from one dialog to the next, so they are cleared before and
 * after each test. Where a test opens several dialogs in a row, it is checking what one leaves
 * behind for the next.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QUuid>

#include <memory>

#include "addfixturegriddialog.h"
#include "dialogdriver.h"
#include "rvmodel.h"
#include "rvnetwork.h"
#include "rvzone.h"

namespace {

class FixtureGridDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Leftover settings would replace the first-use defaults, such as the 2 by 2 size, that
        // some tests expect.
        QSettings().clear();
        model = std::make_unique<RVModel>();
    }
    void TearDown() override
    {
        // The dialog was given a raw pointer to the model, so it goes first.
        dialog.reset();
        model.reset();
        QSettings().clear();
    }
    AddFixtureGridDialog& make()
    {
        // The new dialog is built before the assignment destroys the previous one. After a second
        // make(), references, child pointers and drivers taken from the earlier dialog dangle, so
        // fetch them again.
        dialog = std::make_unique<AddFixtureGridDialog>(model.get(), nullptr);
        dialog->show();
        return *dialog;
    }
    // Adds a zone with the given name and returns its id. Call it before make(), as the tests here
    // do, so that the zone is in the model when the dialog is built.
    QUuid zone(const char* name)
    {
        QUuid uuid;
        model->createRVZone(uuid);
        model->getRVZonebyUUID(uuid)->m_name = QLatin1String(name);
        return uuid;
    }
    // Runs the dialog's OK as a person would.
    void pressOk()
    {
        // Clicking the real button also exercises its connection to the dialog's accept. The
        // dialog object outlives the click, so its result and getters can still be read.
        dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))->button(QDialogButtonBox::Ok)->click();
    }

    std::unique_ptr<RVModel> model;
    // Declared after the model, so it is also destroyed before it if the members go without
    // TearDown.
    std::unique_ptr<AddFixtureGridDialog> dialog;
};

}  // namespace

// First use: the form's texts, the remembered defaults and the disabled network choice.
TEST_F(FixtureGridDialogTest, FirstUse)
{
    zone("Lobby");
    make();
    fwtest::DialogDriver d(dialog.get());
    EXPECT_EQ(dialog->objectName(), QStringLiteral("AddFixtureGridDialog"));
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Add Fixture Grid"));
    EXPECT_EQ(dialog->windowModality(), Qt::ApplicationModal);
    EXPECT_FALSE(dialog->windowFlags() & Qt::WindowContextHelpButtonHint);
    const std::pair<const char*, const char*> texts[] = {
        {"label_3", "Name Prefix:"}, {"label", "Zone:"},        {"label_6", "Source Network:"},
        {"netDefault_checkBox", "Default"}, {"other_label", "Other:"}, {"label_2", "Grid Size:"},
        {"label_4", "across by"},    {"label_5", "down"},       {"editSerialNumbers_checkBox", "Edit serial numbers"},
        {"name_lineEdit", "KX"},     {"width_lineEdit", "2"},   {"height_lineEdit", "2"},
    };
    for (const auto& [name, text] : texts)
        EXPECT_EQ(d.text(QLatin1String(name)), QLatin1String(text)) << name;
    EXPECT_EQ(d.find<QLineEdit>(QStringLiteral("name_lineEdit"))->maxLength(), 26);
    for (const char* size : {"width_lineEdit", "height_lineEdit"}) {
        EXPECT_EQ(d.find<QLineEdit>(QLatin1String(size))->maxLength(), 3);
        EXPECT_LE(d.find<QLineEdit>(QLatin1String(size))->maximumWidth(), 35);
    }
    EXPECT_TRUE(d.find<QCheckBox>(QStringLiteral("editSerialNumbers_checkBox"))->isChecked());
    EXPECT_TRUE(d.find<QCheckBox>(QStringLiteral("netDefault_checkBox"))->isChecked());
    for (const char* off : {"other_label", "netGroup_comboBox", "netFreq_comboBox"})
        EXPECT_FALSE(d.isEnabled(QLatin1String(off))) << off;
    EXPECT_EQ(d.find<QComboBox>(QStringLiteral("netGroup_comboBox"))->count(), 8);
    // Entries count from 1 while indexes count from 0: index 15 shows 16.
    EXPECT_EQ(d.find<QComboBox>(QStringLiteral("netFreq_comboBox"))->itemText(15), QStringLiteral("16"));
    EXPECT_TRUE(d.find<QLabel>(QStringLiteral("other_label"))->alignment() & Qt::AlignRight);
    d.screenshot(QStringLiteral("AddFixtureGridDialog"));

    QString nwid;
    dialog->getSourceNetwork(nwid);
    EXPECT_EQ(nwid, RVNetwork::s_FactoryDefaultNwidStr);
}

// OK keeps the size and the serial-number choice for the next dialog; only
// those are remembered.
TEST_F(FixtureGridDialogTest, AcceptedSizeIsRememberedForTheNextDialog)
{
    make();
    fwtest::DialogDriver d(dialog.get());
    d.type(QStringLiteral("width_lineEdit"), QStringLiteral("5"));
    d.type(QStringLiteral("height_lineEdit"), QStringLiteral("3"));
    d.setChecked(QStringLiteral("editSerialNumbers_checkBox"), false);
    d.type(QStringLiteral("name_lineEdit"), QStringLiteral("Hall"));
    pressOk();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    int w = 0, h = 0;
    dialog->getWidthHeightResult(w, h);
    // Compared as a pair, so swapped width and height would fail: 5 across, 3 down.
    EXPECT_EQ(std::make_pair(w, h), std::make_pair(5, 3));

    make();
    fwtest::DialogDriver next(dialog.get());
    EXPECT_EQ(next.text(QStringLiteral("width_lineEdit")), QStringLiteral("5"));
    EXPECT_EQ(next.text(QStringLiteral("height_lineEdit")), QStringLiteral("3"));
    EXPECT_FALSE(next.find<QCheckBox>(QStringLiteral("editSerialNumbers_checkBox"))->isChecked());
    // The prefix typed above, Hall, is not carried over; the field is back at its default.
    EXPECT_EQ(next.text(QStringLiteral("name_lineEdit")), QStringLiteral("KX"));

    // Cancel remembers nothing.
    next.type(QStringLiteral("width_lineEdit"), QStringLiteral("9"));
    dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
    make();
    // Still the 5 from the accepted dialog, not the 9 typed before Cancel.
    EXPECT_EQ(fwtest::DialogDriver(dialog.get()).text(QStringLiteral("width_lineEdit")), QStringLiteral("5"));
}

// The size fields take 1 to 50; an empty field still passes OK and reads 0.
TEST_F(FixtureGridDialogTest, SizeFields)
{
    make();
    auto* width = dialog->findChild<QLineEdit*>(QStringLiteral("width_lineEdit"));
    const QValidator* v = width->validator();
    ASSERT_NE(v, nullptr);
    const std::pair<const char*, bool> cases[] = {{"1", true}, {"50", true}, {"0", false}, {"51", false},
                                                  {"-1", false}, {"x", false}};
    for (const auto& [text, acceptable] : cases) {
        // validate() takes its text and position by non-const reference, so both need to be
        // variables.
        QString t = QLatin1String(text);
        int pos = 0;
        // Anything but Acceptable counts as refused, since a validator may call a number outside
        // the range either Invalid or Intermediate.
        EXPECT_EQ(v->validate(t, pos) == QValidator::Acceptable, acceptable) << text;
    }
    width->clear();
    QTest::keyClicks(width, QStringLiteral("1a23"));
    // The letter is refused, and so is the 3, because 123 is above 50. The length limit of 3 would
    // have let 123 through, so this shows the validator at work during typing.
    EXPECT_EQ(width->text(), QStringLiteral("12"));

    width->clear();
    pressOk();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    // Starting from -1 shows that the getter wrote both values: 0 for the emptied width, 2 for the
    // untouched height.
    int w = -1, h = -1;
    dialog->getWidthHeightResult(w, h);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 2);
    EXPECT_EQ(QSettings().value(QStringLiteral("gridWdefault")).toInt(), 0);
}

// Spaces around the prefix are dropped from the result while the one inside stays. Of 30 typed
// letters, the field keeps 26.
TEST_F(FixtureGridDialogTest, NamePrefixIsTrimmedAndLimited)
{
    make();
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("name_lineEdit"));
    name->clear();
    QTest::keyClicks(name, QStringLiteral("  Lobby A  "));
    QString got;
    dialog->getNameResult(got);
    EXPECT_EQ(got, QStringLiteral("Lobby A"));
    name->clear();
    QTest::keyClicks(name, QString(30, QLatin1Char('n')));
    EXPECT_EQ(name->text().size(), 26);
}

// Sorted by name, case-sensitively; an equal name goes before the one listed.
TEST_F(FixtureGridDialogTest, ZonesSortedByName)
{
    // Created out of order, with a repeated name and two that differ in case, so creation order
    // cannot pass for sorted order.
    const QUuid b = zone("b");
    const QUuid upperA = zone("A");
    const QUuid lowerA = zone("a");
    const QUuid secondB = zone("b");
    make();
    auto* combo = dialog->findChild<QComboBox*>(QStringLiteral("zone_comboBox"));
    ASSERT_EQ(combo->count(), 4);
    EXPECT_EQ((QStringList{combo->itemText(0), combo->itemText(1), combo->itemText(2), combo->itemText(3)}),
              (QStringList{"A", "a", "b", "b"}));
    // The two entries named b look alike, so the id in the item data tells them apart: the one
    // created first ends up last.
    EXPECT_EQ(combo->itemData(3).toUuid(), b);
    EXPECT_EQ(combo->itemData(2).toUuid(), secondB);
    EXPECT_EQ(combo->currentIndex(), 0);
    QUuid got;
    dialog->getZoneUuid(got);
    // The first entry is current on opening, so the result is A, although it was created second.
    EXPECT_EQ(got, upperA);
    fwtest::DialogDriver(dialog.get()).choose(QStringLiteral("zone_comboBox"), QStringLiteral("a"));
    dialog->getZoneUuid(got);
    EXPECT_EQ(got, lowerA);
}

TEST_F(FixtureGridDialogTest, NoZoneGivesTheNullUuid)
{
    make();
    // Starts from a random id, so a null result proves that the getter overwrote it.
    QUuid got = QUuid::createUuid();
    dialog->getZoneUuid(got);
    EXPECT_TRUE(got.isNull());
}

// Unchecking Default gives the chosen group and frequency, and back.
TEST_F(FixtureGridDialogTest, OtherSourceNetwork)
{
    make();
    fwtest::DialogDriver d(dialog.get());
    d.setChecked(QStringLiteral("netDefault_checkBox"), false);
    for (const char* on : {"other_label", "netGroup_comboBox", "netFreq_comboBox"})
        EXPECT_TRUE(d.isEnabled(QLatin1String(on))) << on;
    d.choose(QStringLiteral("netGroup_comboBox"), QStringLiteral("C"));
    d.choose(QStringLiteral("netFreq_comboBox"), QStringLiteral("07"));
    QString nwid;
    dialog->getSourceNetwork(nwid);
    // The id is the group letter followed by the two-digit frequency text: C and 07 give C07.
    EXPECT_EQ(nwid, QStringLiteral("C07"));
    d.screenshot(QStringLiteral("AddFixtureGridDialog-other-network"));

    d.setChecked(QStringLiteral("netDefault_checkBox"), true);
    EXPECT_FALSE(d.isEnabled(QStringLiteral("netGroup_comboBox")));
    // The string still holds C07 from the earlier call, so the getter has to replace it with the
    // default.
    dialog->getSourceNetwork(nwid);
    EXPECT_EQ(nwid, RVNetwork::s_FactoryDefaultNwidStr);
}
