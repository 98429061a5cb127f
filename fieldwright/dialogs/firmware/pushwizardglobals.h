#pragma once
// Run state of the sync and verify wizard, shared by the wizard, its pages and
// its workers. Set on the GUI thread before the workers start.

#include <QList>
#include <QString>

class PMU;

// A force sync wizard is running: settings are written without comparing them first.
extern bool g_forceSync;
// The fixtures of the current run, and those reported failed (Retry runs them again).
extern QList<PMU*> g_pushw_pmuList;
extern QList<PMU*> g_pushw_failedPmuList;
// Options of the choose page, read by the per-fixture step.
extern bool g_resetLights;
extern bool g_modifySensorTestingMode;
extern bool g_enableSensorTestingMode;
extern bool g_onlyChangeNetworks;
extern bool g_issueTargetedWirelessReset;
extern bool g_correctKXE2PowerRegisters;
extern bool g_boostKXE2MinDim;

// The advice shown when a lighting gateway was missing or unreachable.
const QString& gatewayIPInstructionStr();
