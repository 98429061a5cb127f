// The analogue channel converters between the low/high pair a user enters
// and the gain/offset pair the device works with.

#include <cmath>

#include "addsensordialog.h"

void AddSensorDialog::convertLowHighToGainOffset(bool voltage, double& low, double& high, double& gain, double& offset)
{
    const double span = high - low;
    if (voltage) {
        gain = span / s_kV;
        offset = low;
    } else {
        gain = span * s_kI;
        offset = std::fma(span, -0.25, low);
    }
}

void AddSensorDialog::convertGainOffsetToHighLow(bool voltage, double& gain, double& offset, double& low, double& high)
{
    if (voltage) {
        low = offset;
        high = std::fma(gain, s_kV, offset);
    } else {
        const double span = gain / s_kI;
        low = std::fma(span, 0.25, offset);
        high = low + span;
    }
}
