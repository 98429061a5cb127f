#include <gtest/gtest.h>

#include <QGridLayout>
#include <QImage>
#include <QLabel>
#include <QPixmap>

#include "dialogdriver.h"
#include "legenddialog.h"

namespace {

// The six rows in their order, each picture loaded at its own size from
// the shared icons, the two long texts on two lines.
TEST(LegendDialog, SixBadgeRowsInOrder)
{
    LegendDialog d;
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Legend"));
    EXPECT_FALSE(d.windowFlags() & Qt::WindowContextHelpButtonHint);
    auto* grid = qobject_cast<QGridLayout*>(d.layout());
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->contentsMargins(), QMargins(5, 5, 5, 5));
    ASSERT_EQ(grid->rowCount(), 6);
    const QList<QPair<QString, QString>> rows = {
        {":/Icons/badge_coordination_master.png", "Coordination Master"},
        {":/Icons/badge_daylight_enabled.png", "Daylight Enabled"},
        {":/Icons/badge_verification_pending.png", "To Be Verified"},
        {":/Icons/badge_battery.png", "Battery Backup"},
        {":/Icons/badge_unsynced.png", "Fixture does not match map;\nneeds synchronization"},
        {":/Icons/badge_kxa_sync.png", "Fixture matches map;\nneeds KXA Commissioning"},
    };
    for (int row = 0; row < rows.size(); ++row) {
        auto* picture = qobject_cast<QLabel*>(grid->itemAtPosition(row, 0)->widget());
        auto* meaning = qobject_cast<QLabel*>(grid->itemAtPosition(row, 1)->widget());
        ASSERT_TRUE(picture && meaning) << row;
        const QPixmap expected(rows[row].first);
        ASSERT_FALSE(expected.isNull()) << rows[row].first.toStdString();
        EXPECT_EQ(picture->pixmap().toImage(), expected.toImage()) << row;
        EXPECT_EQ(meaning->text(), rows[row].second) << row;
        EXPECT_TRUE(meaning->wordWrap()) << row;
    }
    d.show();
    EXPECT_EQ(d.size(), d.sizeHint());  // fixed to its contents
    EXPECT_FALSE(fwtest::saveScreenshot(&d, QStringLiteral("legenddialog")).isEmpty());
}

// The badges are drawn in the colours the map paints them: the corner badges
// by their fill, the last two by the fixture's outline.
TEST(LegendDialog, BadgesInTheMapsColours)
{
    const QList<QPair<QString, QPoint>> corners = {
        {"badge_coordination_master", QPoint(5, 5)},
        {"badge_daylight_enabled", QPoint(14, 5)},
        {"badge_verification_pending", QPoint(14, 14)},
        {"badge_battery", QPoint(5, 14)},
    };
    const QList<QColor> fills = {Qt::red, Qt::yellow, Qt::cyan, QColor(0, 221, 0)};
    for (int i = 0; i < corners.size(); ++i) {
        const QImage image(QStringLiteral(":/Icons/%1.png").arg(corners[i].first));
        ASSERT_EQ(image.size(), QSize(20, 20));
        EXPECT_EQ(image.pixelColor(corners[i].second).rgb(), fills[i].rgb()) << corners[i].first.toStdString();
    }
    EXPECT_EQ(QImage(":/Icons/badge_unsynced.png").pixelColor(10, 2).rgb(), QColor(192, 0, 0).rgb());
    EXPECT_EQ(QImage(":/Icons/badge_kxa_sync.png").pixelColor(10, 2).rgb(), QColor(Qt::magenta).rgb());
}

}  // namespace
