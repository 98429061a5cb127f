/*
 * Turns calls from dialogs into lines of text in one ordered list, which count() searches by name.
 * Arguments a test may need whole are kept beside the lines.
 */
#include "recordinghost.h"

namespace fwtest {

void RecordingHost::slotMapChanged()
{
    calls << QStringLiteral("slotMapChanged");
}

void RecordingHost::getCrosshairPos(QPointF& pos) const
{
    calls << QStringLiteral("getCrosshairPos");
    pos = crosshair;
}

void RecordingHost::moveToNextCrosshairPos(QPointF& pos, int count)
{
    calls << QStringLiteral("moveToNextCrosshairPos %1").arg(count);
    // The move adds up: from (16, 16) with step (2, 0), a count of 3 gives (22, 16).
    crosshair += step * count;
    pos = crosshair;
}

void RecordingHost::resetWindow()
{
    calls << QStringLiteral("resetWindow");
}

void RecordingHost::slotKXAsAdded(const QList<QUuid>& uuids)
{
    calls << QStringLiteral("slotKXAsAdded %1").arg(uuids.size());
    // Adds one entry per call, an empty list included.
    kxasAdded << uuids;
}

void RecordingHost::setModalDialogActive(bool on)
{
    calls << QStringLiteral("setModalDialogActive %1").arg(on ? 1 : 0);
    modal = on;
}

void RecordingHost::slotCharacterizationCreated(FixtureCharacterization* characterization)
{
    // A null one is recorded with an empty name; the space after the call's name stays, so count()
    // still finds it.
    calls << QStringLiteral("slotCharacterizationCreated %1").arg(characterization ? characterization->m_name : QString());
    characterizations.emplace_back(characterization);
}

void RecordingHost::slotGatewayIPChanged(const QString& serialNumber, bool isStatic, const QString& address,
                                         const QString& netmask, const QString& router)
{
    calls << QStringLiteral("slotGatewayIPChanged %1 %2 %3 %4 %5")
                 .arg(serialNumber, isStatic ? QStringLiteral("static") : QStringLiteral("dhcp"), address, netmask, router);
}

int RecordingHost::count(const QString& call) const
{
    int n = 0;
    // The space keeps a longer call name with the same beginning from matching.
    for (const QString& c : calls)
        if (c == call || c.startsWith(call + QLatin1Char(' ')))
            ++n;
    return n;
}

}  // namespace fwtest
