/*
 * Gives the shared slider dialog a 0 to 100 range and an inverted label: slider value 30 reads
 * 70%.
 */
#include "adjustbackgroundtransparencydialog.h"

AdjustBackgroundTransparencyDialog::AdjustBackgroundTransparencyDialog(QWidget* parent)
    : BackgroundSliderDialog(parent, QStringLiteral("AdjustBackgroundTransparencyDialog"),
                             tr("Adjust Background Transparency"),
                             QSize(842, 79), 0, 100, 0, true,
                             QStringLiteral("transparencyDialogWindowGeometry"))
{
}
