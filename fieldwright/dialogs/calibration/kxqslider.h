#pragma once
// The target slider of the daylight calibration: a resize asks its dialog to
// place the marker and scale labels again.

#include <QSlider>

class DaylightCalDialog;

class KXQSlider : public QSlider
{
    Q_OBJECT

public:
    explicit KXQSlider(QWidget* parent = nullptr);

    // Null when made by the form; the dialog sets itself.
    DaylightCalDialog* m_owner = nullptr;

protected:
    void resizeEvent(QResizeEvent* event) override;
};
