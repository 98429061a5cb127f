#pragma once
// Millisecond clock of the reply time-outs.

#include <QTime>

// Milliseconds from start to now, counting forward across midnight.
int elapsedMsecs(const QTime& start, const QTime& now);
