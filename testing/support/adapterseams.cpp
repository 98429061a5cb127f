/*
 * Points the discovery and the shared gateway at test devices and test clocks through process-wide
 * hooks, and clears those hooks again on destruction. The teardown order matters: work still
 * running ends first, then the adapter goes, and only then are the hooks and clocks taken away.
 * Two helpers pump or poll on the calling thread's event loop.
 */
#include "adapterseams.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>

#include "bodyworker.h"
#include "discoveryagent.h"
#include "embergateway.h"
#include "gateway_usb_ember.h"
#include "globalgateway.h"
#include "kxworker.h"
#include "serialthread_ember.h"
#include "usbports.h"
#include "workerkit.h"

namespace fwtest {

AdapterSeams::AdapterSeams(std::function<QStringList()> adapterPaths, KXClock* sharedClock, KXClock* adapterClock,
                           std::function<QStringList()> cablePaths)
{
    GlobalGateway::Instance()->setClock(sharedClock);
    DiscoveryAgent::setPortLister([paths = std::move(adapterPaths), cables = std::move(cablePaths)] {
        QList<DiscoveryAgent::UsbPort> ports;
        for (const QString& p : paths())
            ports.append(adapterPort(p));
        // The cable lister is optional, and calling an empty std::function would throw.
        if (cables)
            for (const QString& p : cables())
                ports.append(cablePort(p, p));
        return ports;
    });
    // The gateway and its serial thread get the same clock. The pointer is captured bare, so the
    // clock must outlive the adapters made through this hook.
    DiscoveryAgent::setUsbGatewaySetup([adapterClock](Gateway_USB_Ember* g) {
        g->setClock(adapterClock);
        g->serialThread()->setClock(adapterClock);
    });
}

AdapterSeams::~AdapterSeams()
{
    // A leave a dialog's close handed off ends before the adapter and the clocks it runs on go.
    fwtest::pumpUntil([] { return KXWorker::handedOffAlive() == 0; }, 30000);
    // The leave the adapter's deletion would send, off the window's thread.
    runOnAWorker([] {
        // The shared pointer keeps the adapter alive until leaveNetwork returns. Without a
        // connected adapter there is nothing to leave.
        if (std::shared_ptr<EmberGateway> held = GlobalGateway::Instance()->holdGateway())
            if (held->isTransportConnected())
                held->leaveNetwork();
    });
    GlobalGateway::Instance()->deleteGateway();
    // Objects given to deleteLater would otherwise wait for an event loop; they are destroyed
    // here, while the clocks are still set.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    DiscoveryAgent::setPortLister({});
    DiscoveryAgent::setUsbGatewaySetup({});
    GlobalGateway::Instance()->setClock(nullptr);
}

bool releaseSharedAdapter()
{
    bool gone = false;
    QObject context;
    GlobalGateway::Instance()->deleteGateway(&context, [&gone] { gone = true; });
    return pumpUntil([&gone] { return gone; }, 20000);
}

std::unique_ptr<QTimer> whenAdapterPrompts(std::function<void(EmberDialog*)> act)
{
    auto timer = std::make_unique<QTimer>();
    QObject::connect(timer.get(), &QTimer::timeout, [t = timer.get(), act = std::move(act)] {
        if (EmberDialog* prompt = GlobalGateway::Instance()->prompt()) {
            // Stopped first, because act may run an event loop in which the timer would fire again
            // and call act a second time.
            t->stop();
            act(prompt);
        }
    });
    timer->start(5);
    return timer;
}

}  // namespace fwtest
