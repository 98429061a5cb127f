#include <gtest/gtest.h>

#include "kxname.h"

TEST(KXName, UpdateField)
{
    struct Case
    {
        QString text;
        bool up;
        bool changed;
        QString after;
    };
    const Case cases[] = {
        {"Fixture", true, true, "Fixturf"},
        {"Fixture 9", true, true, "Fixture 10"},
        {"Fixture 009", true, true, "Fixture 010"},
        {"Fixture 099", true, true, "Fixture 100"},
        {"Fixture 10", false, true, "Fixture 09"},
        {"Fixture 1", false, true, "Fixture 0"},
        {"Fixture 0", false, false, "Fixture 0"},
        {"Fixture a", false, false, "Fixture a"},
        {"Fixture 00", false, false, "Fixture 00"},
        {"Zone Z", true, true, "Zone A"},
        {"Zone AZ", true, true, "Zone BA"},
        {"Zone Az", true, true, "Zone Ba"},
        {"Office 12", true, true, "Office 13"},
        {"Bay C", true, true, "Bay D"},
        {"Row 3b", true, true, "Row 3c"},
        {"Lamp-07x", true, true, "Lamp-07y"},
        {"Lamp-07x.", true, true, "Lamp-07y."},
        {"  -- !", true, false, "  -- !"},
        {"", true, false, ""},
        {"n12345678901234567899", true, true, "n12345678901234567900"},
        {"n99999999999999999999", true, false, "n99999999999999999999"},
        {"9999999999999999999", true, false, "9999999999999999999"},
        {"zzzzzzzzzzzzz", true, false, "zzzzzzzzzzzzz"},
        {"ZZZZZZZZZZZZZ", true, false, "ZZZZZZZZZZZZZ"},
        {"Unit \u0663", true, true, "Unit 4"},
    };
    for (const Case& c : cases) {
        KXName name(c.text);
        EXPECT_EQ(name.updateField(c.up), c.changed) << c.text.toStdString();
        EXPECT_EQ(QString(name), c.after) << c.text.toStdString();
    }
}
