#pragma once
// The slider for the background picture's opacity; the label shows the transparency.

#include "backgroundsliderdialog.h"

class AdjustBackgroundTransparencyDialog : public BackgroundSliderDialog
{
    Q_OBJECT

public:
    explicit AdjustBackgroundTransparencyDialog(QWidget* parent = nullptr);
};
