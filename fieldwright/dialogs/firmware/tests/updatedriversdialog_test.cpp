#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "dialogdriver.h"
#include "updatedriversdialog.h"

TEST(UpdateDriversDialog, EachModeShowsItsTextOnly)
{
    struct Case
    {
        const char* what;
        QList<int> modes;
        bool outOfDate;
        bool missing;
    };
    const Case cases[] = {
        {"out_of_date", {1}, true, false},
        {"missing", {2}, false, true},
        {"out_of_date_then_missing", {1, 2}, false, true},
        {"no_text", {0}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UpdateDriversDialog d;
        for (int mode : c.modes)
            d.setMode(mode);
        d.show();
        fwtest::DialogDriver driver(&d);
        EXPECT_EQ(d.windowTitle(), "USB Wireless Drivers");
        auto* outOfDate = driver.find<QLabel>("outofdate_label");
        auto* missing = driver.find<QLabel>("missing_label");
        ASSERT_TRUE(outOfDate && missing);
        EXPECT_EQ(outOfDate->isVisible(), c.outOfDate);
        EXPECT_EQ(missing->isVisible(), c.missing);
        EXPECT_EQ(outOfDate->text(), "It looks like your driver for the USB Wireless Adapter is out of date.  Would "
                                     "you like to download the latest version now?");
        EXPECT_EQ(missing->text(),
                  "The driver for the USB Wireless Adapter was not found.  Would you like to install it now?");
        // The question still has its buttons and box.
        EXPECT_TRUE(driver.find<QDialogButtonBox>("buttonBox")->isVisible());
        EXPECT_EQ(driver.text("dontshowagain_checkBox"), "Don't ask me again for this version");
        EXPECT_FALSE(driver.screenshot(QStringLiteral("updatedriversdialog_%1").arg(c.what)).isEmpty());
    }
}

TEST(UpdateDriversDialog, ReturnAnswersNoAndYesWithTheBoxTickedIsAccepted)
{
    {
        UpdateDriversDialog d;
        d.setMode(1);
        d.show();
        QTest::keyClick(&d, Qt::Key_Return);
        EXPECT_EQ(d.result(), QDialog::Rejected);
        EXPECT_FALSE(d.dontShowAgainCheckboxState());
    }
    {
        UpdateDriversDialog d;
        d.setMode(2);
        d.show();
        fwtest::DialogDriver driver(&d);
        ASSERT_TRUE(driver.setChecked("dontshowagain_checkBox", true));
        QPushButton* yes = driver.find<QDialogButtonBox>("buttonBox")->button(QDialogButtonBox::Yes);
        ASSERT_NE(yes, nullptr);
        yes->click();
        EXPECT_EQ(d.result(), QDialog::Accepted);
        EXPECT_TRUE(d.dontShowAgainCheckboxState());
    }
}
