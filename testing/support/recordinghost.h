#pragma once
// A dialog host that keeps every call the dialogs make to it, with a
// crosshair that steps by a fixed offset.

#include <QList>
#include <QPointF>
#include <QStringList>
#include <QUuid>

#include <memory>
#include <vector>

#include "dialoghost.h"
#include "fixturecharacterization.h"

namespace fwtest {

class RecordingHost : public DialogHost
{
public:
    void slotMapChanged() override;
    void getCrosshairPos(QPointF& pos) const override;
    void moveToNextCrosshairPos(QPointF& pos, int count) override;
    void resetWindow() override;
    void slotKXAsAdded(const QList<QUuid>& uuids) override;
    bool isModalDialogActive() const override { return modal; }
    void setModalDialogActive(bool on) override;
    // Keeps the characterization (owned from then on) and records its name.
    void slotCharacterizationCreated(FixtureCharacterization* characterization) override;
    // Recorded as "slotGatewayIPChanged <sn> <static|dhcp> <address> <netmask> <router>".
    void slotGatewayIPChanged(const QString& serialNumber, bool isStatic, const QString& address,
                              const QString& netmask, const QString& router) override;

    // How often a call named so was made.
    int count(const QString& call) const;

    // Every call in order, as "name" or "name argument".
    mutable QStringList calls;
    QPointF crosshair {16, 16};
    QPointF step {2, 0};
    bool modal = false;
    QList<QList<QUuid>> kxasAdded;
    std::vector<std::unique_ptr<FixtureCharacterization>> characterizations;
};

}  // namespace fwtest
