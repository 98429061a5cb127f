#include "platform.h"

bool platform::isKXAV() const
{
    return type == QLatin1String("KXA") && name.startsWith(QLatin1String("KXA-V"))
           && !name.startsWith(QLatin1String("KXA-VS-01"));
}

bool platform::isKXAV_S_01() const
{
    return type == QLatin1String("KXA") && name.startsWith(QLatin1String("KXA-VS-01"));
}

bool platform::isXEMDALI() const
{
    return type == QLatin1String("XEM") && name.contains(QLatin1String("-01-"));
}

KXResult platform::getAmbientDivisor(unsigned long& divisor) const
{
    if (type == QLatin1String("Gen4") || isKXAV())
        divisor = 1023;
    else if (type == QLatin1String("KXA"))
        divisor = 254;
    else if (type == QLatin1String("Gen2") || type == QLatin1String("Orrin"))
        divisor = 255;
    else if (type == QLatin1String("Gen3"))
        divisor = 663;
    else
        return KXResult::Failure;
    return KXResult::Success;
}
