#include "elapsedmsecs.h"

int elapsedMsecs(const QTime& start, const QTime& now)
{
    int ms = start.msecsTo(now);
    if (ms < 0)
        ms += 86400000;
    return ms;
}
