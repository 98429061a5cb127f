/*
 * Defines the run state that the wizard, its pages and its workers share, with the flags starting
 * false and the lists empty, and supplies the gateway advice text as a reference that stays valid
 * because its string is static.
 */
#include "pushwizardglobals.h"

#include <QCoreApplication>

bool g_forceSync = false;
QList<PMU*> g_pushw_pmuList;
QList<PMU*> g_pushw_failedPmuList;
bool g_resetLights = false;
bool g_modifySensorTestingMode = false;
bool g_enableSensorTestingMode = false;
bool g_onlyChangeNetworks = false;
bool g_issueTargetedWirelessReset = false;
bool g_correctKXE2PowerRegisters = false;
bool g_boostKXE2MinDim = false;

const QString& gatewayIPInstructionStr()
{
    // Built once, after the translators are installed.
    static const QString text = QCoreApplication::translate(
        "PushWizard",
        "Unable to contact one or more Lighting Gateways.  Please refer to the Fieldwright User's Guide Appendix "
        "on \"Requirements for Lighting Gateway Operations\".");
    return text;
}
