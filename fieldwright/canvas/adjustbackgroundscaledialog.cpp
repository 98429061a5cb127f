/*
 * Gives the shared slider dialog its scale settings: it starts at 100, and the label shows the
 * value as is.
 */
#include "adjustbackgroundscaledialog.h"

AdjustBackgroundScaleDialog::AdjustBackgroundScaleDialog(QWidget* parent)
    : BackgroundSliderDialog(parent, QStringLiteral("AdjustBackgroundScaleDialog"),
                             tr("Adjust Background Scale"),
                             QSize(835, 79), 10, 800, 100, false,
                             QStringLiteral("scaleDialogWindowGeometry"))
{
}
