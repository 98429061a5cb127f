#pragma once
// The main window's hold on its add-mode add-fixtures wizard: made once by
// the dialog factory with the window, kept for as long as the window lives.

#include <functional>

class PMU;
class QPointF;

class AddFixturesHandle
{
public:
    virtual ~AddFixturesHandle();

    // Shows the wizard on its intro page, placing the next fixture at the point.
    virtual void showAt(const QPointF& at) = 0;
    virtual bool isVisible() const = 0;
    virtual void hide() = 0;
    // Forgets the proposed fixture name (the map was replaced).
    virtual void reset() = 0;
    // The fixture the discovery page is blinking, else null.
    virtual PMU* getBlinkerPMU() const = 0;
    virtual void interruptBlink() = 0;
    // Where the wizard's sigPMUSelected goes (the scene's slotPMUSelectedExternally).
    virtual void setPMUSelectedReceiver(std::function<void(PMU*)> receiver) = 0;
    // Whether the wizard programs a fixture now; receiver hears when that changes.
    virtual bool passRunning() const { return false; }
    virtual void setPassRunningReceiver(std::function<void(bool running)> receiver) { (void)receiver; }

protected:
    AddFixturesHandle() = default;
};
