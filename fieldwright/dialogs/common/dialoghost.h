#pragma once
// The few members of the commissioning window that the workflow dialogs call,
// so that a dialog reaches its window through this and never includes it;
// tests hand the dialogs a stand-in that records the calls.

#include <QList>
#include <QUuid>

class FixtureCharacterization;
class QFileInfo;
class QString;
class QPointF;
class QWidget;

class DialogHost
{
public:
    virtual ~DialogHost();

    // The map changed: autosave, repaint the views, update the fixture counts.
    // A dialog's sigMapChanged() reaches it through a connection to a lambda.
    virtual void slotMapChanged() = 0;
    // Where the next device goes on the floor plan.
    virtual void getCrosshairPos(QPointF& pos) const = 0;
    // Steps pos (and the crosshair) on by count places in the aimed direction.
    virtual void moveToNextCrosshairPos(QPointF& pos, int count) = 0;
    // Puts the window back as for a new map.
    virtual void resetWindow() = 0;
    // Adapter fixtures were added: the window offers to configure them.
    virtual void slotKXAsAdded(const QList<QUuid>& uuids) = 0;
    // While set, a request of the system to open a map file is refused.
    virtual bool isModalDialogActive() const = 0;
    virtual void setModalDialogActive(bool on) = 0;
    // A characterization a dialog made: the map takes it (the host takes the object).
    virtual void slotCharacterizationCreated(FixtureCharacterization* characterization) = 0;
    // A gateway (serial number in hexadecimal) took a static address (isStatic) or DHCP:
    // its record takes the three texts, or loses them for DHCP; then the map is autosaved.
    virtual void slotGatewayIPChanged(const QString& serialNumber, bool isStatic, const QString& address,
                                      const QString& netmask, const QString& router) = 0;

    // Whether an existing file may be replaced; true when the user chose Replace.
    static bool replaceFileQuestion(QWidget* parent, QFileInfo& file);

    // Runs a dialog in the modal frame: the flag set around it.
    template <typename Run>
    auto inModalFrame(Run&& run)
    {
        setModalDialogActive(true);
        auto result = run();
        setModalDialogActive(false);
        return result;
    }

protected:
    DialogHost() = default;
    DialogHost(const DialogHost&) = default;
    DialogHost& operator=(const DialogHost&) = default;
};
