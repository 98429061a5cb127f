#include "gateway_usb_ember.h"

#include "serialthread_ember.h"

Gateway_USB_Ember::Gateway_USB_Ember(const QString& portName, unsigned int baudRate, bool hardwareFlow)
    : m_portName(portName)
{
    m_type = TypeUSBEmber;
    m_address = portName;
    m_serialThread = new SerialThread_Ember(portName, this, baudRate, hardwareFlow);
    connect(m_serialThread, &SerialThread_Ember::signalRcvdFrame, this, &EmberGateway::slotRcvdFrame,
            Qt::DirectConnection);
    m_serialThread->start(QThread::InheritPriority);
}

Gateway_USB_Ember::~Gateway_USB_Ember()
{
    // An adapter pulled out takes no leave: nothing reaches it, and the thread deleting it
    // (the window's) must not converse with it.
    if (m_joined && isTransportConnected())
        leaveNetwork();
    m_serialThread->m_stopRequested = true;
    m_serialThread->wait();
    delete m_serialThread;
}

QString Gateway_USB_Ember::toString() const
{
    return QStringLiteral("gateway_usb_ember: %1").arg(m_portName);
}

void Gateway_USB_Ember::transportSendData(const QByteArray& frame)
{
    m_serialThread->sendData(frame);
}

KXResult Gateway_USB_Ember::getTransportConnectionStatus() const
{
    return m_usbDisconnected ? KXResult::UsbDisconnected : KXResult::Success;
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
    if (!m_serialThread->sendResetFrame())
        return KXResult::Failure;
    m_serialThread->reset();
    m_ezspSequence = 0;
    m_maxHopsSet = false;
    return isRealGateway() ? KXResult::Success : KXResult::Failure;
}
