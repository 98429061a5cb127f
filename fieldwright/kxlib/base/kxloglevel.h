#pragma once
// The process-wide log level (g_kxlibDebugLevel) for code that reads or sets it while other
// threads log: workers change it during a run.

int kxLogLevel();
void kxSetLogLevel(int level);
