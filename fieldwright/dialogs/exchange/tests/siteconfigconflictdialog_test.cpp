/*
 * Checks a dialog that lays two site configurations side by side and lets the user pick which one
 * stays. Each test builds plain SiteConfiguration values, passes the map's first and the server's
 * second, and reads the outcome back through the dialog's child widgets. Row 0 of the table holds
 * the two radio buttons and the differences start at row 1, which is why the helpers and loops
 * treat that row apart. The choice is read in two ways that must agree: useRvaSettings() and the
 * column painted pale yellow.
 */
#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>

#include "dialogdriver.h"
#include "siteconfigconflictdialog.h"

namespace {

// Pale yellow marks the column whose settings stay, white the other one. The two swap when the
// choice changes.
const QColor kPaleYellow(255, 255, 200);
const QColor kWhite(255, 255, 255);

QTableWidget* table(SiteConfigConflictDialog& d)
{
    return d.findChild<QTableWidget*>(QStringLiteral("tableWidget"));
}

// A position without an item reads as empty text, so loops may include row 0, where the key column
// has no item.
QString cell(SiteConfigConflictDialog& d, int row, int column)
{
    QTableWidgetItem* item = table(d)->item(row, column);
    return item ? item->text() : QString();
}

// The background of every value item of the column, the same for all or invalid.
QColor columnColour(SiteConfigConflictDialog& d, int column)
{
    // Stays invalid when the table has no row below the choice row.
    QColor seen;
    for (int row = 1; row < table(d)->rowCount(); ++row) {
        const QColor c = table(d)->item(row, column)->background().color();
        // Row 1 only sets the colour to compare with. With yellow in row 1 and white in row 2 the
        // result is an invalid QColor, which equals neither constant, so the caller's check fails.
        if (row > 1 && c != seen)
            return QColor();
        seen = c;
    }
    return seen;
}

QRadioButton* choice(SiteConfigConflictDialog& d, const QString& text)
{
    // The search is recursive, so it reaches buttons nested inside the table's cell widgets.
    for (QRadioButton* r : d.findChildren<QRadioButton*>())
        if (r->text() == text)
            return r;
    // Records a failure but does not stop the test. Callers must check the pointer before using
    // it.
    ADD_FAILURE() << "no choice " << qPrintable(text);
    return nullptr;
}

}  // namespace

// Several differences: the choice row, then one row per setting in the
// order of the comparison, server's value first.
TEST(SiteConfigConflictDialog, ListsTheDifferencesServerFirst)
{
    // Fields left alone on both sides are equal and give no row, so the five fields set below are
    // the five rows expected.
    SiteConfiguration server;
    SiteConfiguration map;
    server.facilityName = QStringLiteral("Server Hall");
    map.facilityName = QStringLiteral("Map Hall");
    server.smtpPort = QStringLiteral("25");
    map.smtpPort = QStringLiteral("587");
    map.useNTP = true;
    map.firstCalendarDay = 2;
    map.energyCost = 0.15;
    // The map goes in first although the server's column is shown first. Swapping the arguments
    // would swap columns 1 and 2.
    SiteConfigConflictDialog d(map, server);

    EXPECT_EQ(d.windowTitle(), QStringLiteral("Map Configuration Conflicts"));
    EXPECT_EQ(d.size(), QSize(687, 476));
    EXPECT_TRUE(d.findChild<QLabel*>(QStringLiteral("label"))->wordWrap());
    auto* buttons = d.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    EXPECT_EQ(buttons->button(QDialogButtonBox::Ok)->text(), QStringLiteral("Upload Map"));
    EXPECT_NE(buttons->button(QDialogButtonBox::Cancel), nullptr);
    QTableWidget* t = table(d);
    ASSERT_EQ(t->columnCount(), 3);
    EXPECT_EQ(t->horizontalHeaderItem(0)->text(), QStringLiteral("Key"));
    EXPECT_EQ(t->horizontalHeaderItem(1)->text(), QStringLiteral("Existing RVA Site Configuration"));
    EXPECT_EQ(t->horizontalHeaderItem(2)->text(), QStringLiteral("Map Site Configuration"));
    EXPECT_EQ(t->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_EQ(t->selectionMode(), QAbstractItemView::NoSelection);
    EXPECT_FALSE(t->verticalHeader()->isVisible());
    EXPECT_TRUE(t->horizontalHeader()->stretchLastSection());

    // Fields that one side leaves at its default show how defaults read: the server's calendar day
    // as Sunday, its NTP flag as No and its energy cost as empty text.
    const QStringList expected[] = {
        {"Facility Name", "Server Hall", "Map Hall"},
        {"First Calendar Day", "Sunday", "Tuesday"},
        {"Use NTP to manage the clock", "No", "Yes"},
        {"Energy Cost ($)", "", "0.15"},
        {"SMTP Port", "25", "587"},
    };
    // Five differences plus the choice row. The loop below indexes expected with row - 1 for the
    // same reason.
    ASSERT_EQ(t->rowCount(), 6);
    EXPECT_EQ(t->item(0, 0), nullptr);
    ASSERT_NE(t->cellWidget(0, 1), nullptr);
    EXPECT_EQ(t->cellWidget(0, 1)->findChild<QRadioButton*>()->text(), QStringLiteral("Keep Existing Settings"));
    EXPECT_EQ(t->cellWidget(0, 2)->findChild<QRadioButton*>()->text(), QStringLiteral("Use Map Settings"));
    for (int row = 1; row < 6; ++row)
        for (int column = 0; column < 3; ++column)
            EXPECT_EQ(cell(d, row, column), expected[row - 1][column]) << row << "," << column;
    EXPECT_EQ(columnColour(d, 1), kPaleYellow);
    EXPECT_EQ(columnColour(d, 2), kWhite);
    d.show();
    fwtest::saveScreenshot(&d, QStringLiteral("siteconfigconflictdialog"));
}

// The secrets show masked; the choice moves the pale column and decides
// which configuration stays.
TEST(SiteConfigConflictDialog, MaskedSecretsAndTheChoice)
{
    SiteConfiguration server;
    SiteConfiguration map;
    server.smtpPassword = QStringLiteral("server-secret");
    map.smtpPassword = QStringLiteral("map-secret-longer");
    server.troubleshootingAccessKey = QStringLiteral("k1");
    map.troubleshootingAccessKey = QStringLiteral("k2");
    SiteConfigConflictDialog d(map, server);
    d.show();
    QTableWidget* t = table(d);
    ASSERT_EQ(t->rowCount(), 3);
    EXPECT_EQ(cell(d, 1, 0), QStringLiteral("SMTP Password"));
    EXPECT_EQ(cell(d, 2, 0), QStringLiteral("Troubleshooting access key"));
    // The mask is eight characters on both sides, for a secret of two characters as for one of
    // seventeen, so its length does not show either.
    for (int row = 1; row < 3; ++row) {
        EXPECT_EQ(cell(d, row, 1), QStringLiteral("********")) << row;
        EXPECT_EQ(cell(d, row, 2), QStringLiteral("********")) << row;
    }
    for (int row = 0; row < t->rowCount(); ++row)
        for (int column = 0; column < 3; ++column)
            for (const char* secret : {"server-secret", "map-secret-longer", "k1", "k2"})
                EXPECT_FALSE(cell(d, row, column).contains(QLatin1String(secret))) << row << "," << column;

    // Untouched: the server's configuration stays.
    EXPECT_TRUE(d.useRvaSettings());
    QRadioButton* keep = choice(d, QStringLiteral("Keep Existing Settings"));
    QRadioButton* use = choice(d, QStringLiteral("Use Map Settings"));
    ASSERT_TRUE(keep && use);
    EXPECT_TRUE(keep->isChecked());
    // Clicking the chosen one again changes nothing.
    keep->click();
    EXPECT_TRUE(d.useRvaSettings());
    EXPECT_EQ(columnColour(d, 1), kPaleYellow);
    EXPECT_EQ(columnColour(d, 2), kWhite);

    // The two buttons sit in different cell widgets, and Qt makes radio buttons exclusive by
    // itself only among siblings. The unchecked state of the other button therefore has to be
    // tested.
    use->click();
    EXPECT_FALSE(d.useRvaSettings());
    EXPECT_FALSE(keep->isChecked());
    EXPECT_EQ(columnColour(d, 2), kPaleYellow);
    EXPECT_EQ(columnColour(d, 1), kWhite);

    keep->click();
    EXPECT_TRUE(d.useRvaSettings());
    EXPECT_EQ(columnColour(d, 1), kPaleYellow);
    EXPECT_EQ(columnColour(d, 2), kWhite);

    // Upload Map accepts, with the choice as it stands.
    use->click();
    d.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    // The choice must still be readable after the dialog has closed, since that is when a caller
    // needs it.
    EXPECT_FALSE(d.useRvaSettings());
}

// With no differences the table still has row 0, so the row count is 1 and not 0.
TEST(SiteConfigConflictDialog, EqualConfigurationsKeepOnlyTheChoiceRow)
{
    SiteConfiguration c;
    c.facilityName = QStringLiteral("Same");
    SiteConfigConflictDialog d(c, c);
    EXPECT_EQ(table(d)->rowCount(), 1);
    d.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
    EXPECT_EQ(d.result(), QDialog::Rejected);
}
