/*
 * Carries EZSP frames between the gateway base class and a serial thread that owns the port.
 * Received frames come in through the thread's signal, and sent ones go out through
 * transportSendData. Closing stops and deletes that thread, after which sends are dropped and the
 * status is Failure. A process-wide count of leaving adapters lets a port search wait until their
 * ports are released.
 */
#include "gateway_usb_ember.h"

#include <utility>

#include "kxclock.h"
#include "kxworker.h"
#include "serialthread_ember.h"

Gateway_USB_Ember::Gateway_USB_Ember(const QString& portName, unsigned int baudRate, bool hardwareFlow)
    : m_portName(portName)
{
    m_type = TypeUSBEmber;
    m_address = portName;
    m_serialThread = new SerialThread_Ember(portName, this, baudRate, hardwareFlow);
    // Connected before the thread starts, so that no early frame is missed. The direct connection
    // runs the slot in whichever thread emits the signal.
    connect(m_serialThread, &SerialThread_Ember::signalRcvdFrame, this, &EmberGateway::slotRcvdFrame,
            Qt::DirectConnection);
    m_serialThread->start(QThread::InheritPriority);
}

Gateway_USB_Ember::~Gateway_USB_Ember()
{
    // An adapter pulled out takes no leave: nothing reaches it, and the thread deleting it
    // (the window's) must not converse with it.
    if (m_serialThread && m_joined && isTransportConnected())
        leaveNetwork();
    closePort();
}

namespace {

std::atomic<int> s_leaving {0};

}  // namespace

void Gateway_USB_Ember::markLeaving()
{
    // The exchange counts an adapter once, however often this is called.
    if (!m_leaving.exchange(true))
        ++s_leaving;
}

void Gateway_USB_Ember::closePort()
{
    if (m_serialThread) {
        m_serialThread->m_stopRequested = true;
        m_serialThread->wait();
        delete std::exchange(m_serialThread, nullptr);
    }
    // Lowered only after the thread is gone, so a waiter that sees zero finds the port released.
    // An adapter never marked leaves the count alone.
    if (m_leaving.exchange(false))
        --s_leaving;
}

int Gateway_USB_Ember::leavingCount()
{
    return s_leaving.load();
}

bool Gateway_USB_Ember::waitForLeaves(KXClock* clock)
{
    if (s_leaving.load() == 0)
        return true;
    KXDebug(100, Q_FUNC_INFO) << "An adapter let go is still on its port: the search waits for its leave";
    KXClock* on = clock ? clock : KXClock::current();
    while (s_leaving.load() > 0) {
        if (KXWorker::currentCancelled())
            return false;
        on->pause(10);
    }
    return true;
}

QString Gateway_USB_Ember::toString() const
{
    return QStringLiteral("gateway_usb_ember: %1").arg(m_portName);
}

void Gateway_USB_Ember::transportSendData(const QByteArray& frame)
{
    if (m_serialThread)  // none once its port is closed
        m_serialThread->sendData(frame);
}

KXResult Gateway_USB_Ember::getTransportConnectionStatus() const
{
    if (m_usbDisconnected)
        return KXResult::UsbDisconnected;
    return m_serialThread ? KXResult::Success : KXResult::Failure;  // its port closed
}

void Gateway_USB_Ember::slotUsbDisconnected()
{
    KXDebug(300, Q_FUNC_INFO);
    m_usbDisconnected = true;
    emit sigUsbDisconnected();
}

KXResult Gateway_USB_Ember::ezspReset()
{
    KXDebug(400, Q_FUNC_INFO);
    if (!m_serialThread || !m_serialThread->sendResetFrame())
        return KXResult::Failure;
    // Both ends start afresh after a reset, so the local sequence returns to 0.
    m_serialThread->reset();
    m_ezspSequence = 0;
    m_maxHopsSet = false;
    return isRealGateway() ? KXResult::Success : KXResult::Failure;
}
