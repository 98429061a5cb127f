/*
 * Turns a slider resize into a label placement by the owning dialog.
 */
#include "kxqslider.h"

#include "daylightcaldialog.h"

KXQSlider::KXQSlider(QWidget* parent) : QSlider(parent) {}

void KXQSlider::resizeEvent(QResizeEvent*)
{
    if (m_owner)
        m_owner->resizeSliderLabels(nullptr);
}
