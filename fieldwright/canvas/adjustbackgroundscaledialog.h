#pragma once
// The slider for the background picture's scale (10 to 800 %).

#include "backgroundsliderdialog.h"

class AdjustBackgroundScaleDialog : public BackgroundSliderDialog
{
    Q_OBJECT

public:
    explicit AdjustBackgroundScaleDialog(QWidget* parent = nullptr);
};
