#pragma once
// The shared USB wireless adapter over simulated coprocessors: the discovery
// lists the serial devices named as adapters (the USB ids of its table),
// every adapter it makes runs on one test clock and the shared adapter's
// waits on another; fixtures on a USB cable are listed beside them, with a
// cable's USB ids. Going, it waits for the workers handed off (a close's leave among
// them), drops the shared adapter and puts every seam back.

#include <QStringList>

#include <functional>
#include <memory>

class EmberDialog;
class KXClock;
class QTimer;

namespace fwtest {

class AdapterSeams
{
public:
    // adapterPaths, cablePaths: the device paths to list, asked at each listing.
    AdapterSeams(std::function<QStringList()> adapterPaths, KXClock* sharedClock, KXClock* adapterClock,
                 std::function<QStringList()> cablePaths = {});
    ~AdapterSeams();
    AdapterSeams(const AdapterSeams&) = delete;
    AdapterSeams& operator=(const AdapterSeams&) = delete;
};

// Calls act once, with the shared adapter's prompt, as soon as the prompt shows: the window's
// events run during the scans before it too. A timer of the calling thread; nothing once it goes.
std::unique_ptr<QTimer> whenAdapterPrompts(std::function<void(EmberDialog*)> act);

// Lets the shared adapter go (GlobalGateway::deleteGateway) and runs the window's events until
// the leave it hands off, if any, has ended and the port is closed; false when 20 s of real time
// passed first.
bool releaseSharedAdapter();

}  // namespace fwtest
