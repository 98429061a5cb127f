#include "legenddialog.h"

#include <QGridLayout>
#include <QLabel>
#include <QPixmap>

namespace {

struct Row
{
    const char* picture;
    const char* meaning;
};

constexpr Row kRows[] = {
    {":/Icons/badge_coordination_master.png", QT_TRANSLATE_NOOP("LegendDialog", "Coordination Master")},
    {":/Icons/badge_daylight_enabled.png", QT_TRANSLATE_NOOP("LegendDialog", "Daylight Enabled")},
    {":/Icons/badge_verification_pending.png", QT_TRANSLATE_NOOP("LegendDialog", "To Be Verified")},
    {":/Icons/badge_battery.png", QT_TRANSLATE_NOOP("LegendDialog", "Battery Backup")},
    {":/Icons/badge_unsynced.png", QT_TRANSLATE_NOOP("LegendDialog", "Fixture does not match map;\nneeds synchronization")},
    {":/Icons/badge_kxa_sync.png", QT_TRANSLATE_NOOP("LegendDialog", "Fixture matches map;\nneeds KXA Commissioning")},
};

}  // namespace

LegendDialog::LegendDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("LegendDialog"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setWindowTitle(tr("Legend"));
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(5, 5, 5, 5);
    grid->setSizeConstraint(QLayout::SetFixedSize);
    int row = 0;
    for (const Row& r : kRows) {
        auto* picture = new QLabel(this);
        picture->setObjectName(QStringLiteral("badge%1_label").arg(row));
        picture->setPixmap(QPixmap(QLatin1String(r.picture)));
        picture->setAlignment(Qt::AlignCenter);
        auto* meaning = new QLabel(tr(r.meaning), this);
        meaning->setObjectName(QStringLiteral("meaning%1_label").arg(row));
        meaning->setWordWrap(true);
        grid->addWidget(picture, row, 0);
        grid->addWidget(meaning, row, 1);
        ++row;
    }
}

LegendDialog::~LegendDialog() = default;
