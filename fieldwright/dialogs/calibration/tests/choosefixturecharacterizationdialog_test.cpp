/*
 * Checks which characterization the dialog preselects for a product code, and what stays readable
 * after it is dismissed. Choices builds the named entries and keeps them alive while a dialog
 * works on plain pointers to them. The product code has to be set before the choices are handed
 * over, because the preselection is made at that point.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QSettings>
#include <QTest>

#include <memory>
#include <vector>

#include "choosefixturecharacterizationdialog.h"
#include "dialogdriver.h"
#include "fixturecharacterization.h"

namespace {

struct Choices
{
    explicit Choices(const QStringList& names)
    {
        for (const QString& n : names) {
            owned.push_back(std::make_unique<FixtureCharacterization>(QUuid::createUuid(), n, QList<int>(9, 1), 20));
            // The pointer stays valid when owned grows, since the vector moves the unique_ptrs and
            // not the objects. It dangles once this Choices is gone, so declare it before the
            // dialog.
            list << owned.back().get();
        }
    }
    std::vector<std::unique_ptr<FixtureCharacterization>> owned;
    QList<FixtureCharacterization*> list;
};

}  // namespace

TEST(ChooseFixtureCharacterization, DefaultByProductCode)
{
    const Choices both({"Mine", "Default KXA-V", "Default KXA-V-00-H-10 +", "default kxa-v"});
    const struct
    {
        quint32 prodCode;
        const char* current;
    } cases[] = {
        {0x96000015, "Default KXA-V-00-H-10 +"}, {0x9600000A, "Default KXA-V-00-H-10 +"},
        {0x96000020, "Default KXA-V-00-H-10 +"}, {0x96000009, "Default KXA-V"},
        {0x96000021, "Default KXA-V"},           {0, "Default KXA-V"},
    };
    // The codes sit on both sides of two edges: 0x9600000A and 0x96000020 still give the longer
    // name, while 0x96000009 and 0x96000021 fall back to the plain default, as does 0.
    for (const auto& c : cases) {
        ChooseFixtureCharacterizationDialog d;
        d.prodCode = c.prodCode;
        d.setFixtureCharacterizationChoices(both.list);
        EXPECT_EQ(d.ui->fixtureCharacterization_comboBox->currentText(), c.current) << std::hex << c.prodCode;
        EXPECT_EQ(d.getFixtureCharacterizationChoice(), both.list.indexOf(
                      *std::find_if(both.list.begin(), both.list.end(),
                                    [&](FixtureCharacterization* f) { return f->m_name == c.current; })));
    }

    // No exact default (case counts): the first stays current.
    const Choices none({"Mine", "default kxa-v", "Other"});
    ChooseFixtureCharacterizationDialog d;
    d.setFixtureCharacterizationChoices(none.list);
    EXPECT_EQ(d.getFixtureCharacterizationChoice(), 0);
    ChooseFixtureCharacterizationDialog empty;
    empty.setFixtureCharacterizationChoices({});
    EXPECT_EQ(empty.ui->fixtureCharacterization_comboBox->count(), 0);
    // An empty combo box has no current entry, so callers must be ready for -1 as an index.
    EXPECT_EQ(empty.getFixtureCharacterizationChoice(), -1);
}

TEST(ChooseFixtureCharacterization, FormAndSettingAfterEscape)
{
    // Clears a name left by an earlier run, which could otherwise satisfy the last check by
    // itself.
    QSettings().remove("fixtureCharacterization");
    const Choices choices({"Default KXA-V", "Hallway"});
    {
        ChooseFixtureCharacterizationDialog d;
        fwtest::DialogDriver drive(&d);
        EXPECT_EQ(d.windowTitle(), "Choose Characterization");
        EXPECT_EQ(drive.text("fixtureDetails_label"), "Name & Serial Number");
        EXPECT_EQ(drive.text("label"), "Fixture Characterization:");
        EXPECT_EQ(drive.text("applyToAll_checkBox"), "Apply to all");
        EXPECT_FALSE(d.getApplyToAll());
        d.setFixtureNameAndSerialNumber("Lobby 0C000042");
        d.setFixtureCharacterizationChoices(choices.list);
        d.show();
        ASSERT_TRUE(drive.choose("fixtureCharacterization_comboBox", "Hallway"));
        ASSERT_TRUE(drive.setChecked("applyToAll_checkBox", true));
        drive.screenshot("choosefixturecharacterization");
        // Escape rejects the dialog, yet the choice and the check box must still be readable from
        // it afterwards.
        QTest::keyClick(&d, Qt::Key_Escape);
        EXPECT_FALSE(d.isVisible());
        EXPECT_EQ(d.result(), QDialog::Rejected);
        EXPECT_EQ(d.getFixtureCharacterizationChoice(), 1);
        EXPECT_TRUE(d.getApplyToAll());
    }
    // Read after the dialog is destroyed: the chosen name is kept even though the result was
    // Rejected.
    EXPECT_EQ(QSettings().value("fixtureCharacterization").toString(), "Hallway");
}
