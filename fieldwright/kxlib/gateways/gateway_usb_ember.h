#pragma once
// EZSP gateway whose radio coprocessor sits behind a USB serial port: the
// shared USB wireless adapter, or a radio gateway plugged in by USB.

#include <atomic>

#include "embergateway.h"

class SerialThread_Ember;

class Gateway_USB_Ember : public EmberGateway
{
    Q_OBJECT

public:
    Gateway_USB_Ember(const QString& portName, unsigned int baudRate, bool hardwareFlow);
    ~Gateway_USB_Ember() override;

    QString toString() const override;
    KXResult ezspReset() override;
    void transportSendData(const QByteArray& frame) override;
    KXResult getTransportConnectionStatus() const override;

    SerialThread_Ember* serialThread() const { return m_serialThread; }

signals:
    void sigUsbDisconnected();

public slots:
    void slotUsbDisconnected();

private:
    QString m_portName;
    SerialThread_Ember* m_serialThread = nullptr;
    std::atomic<bool> m_usbDisconnected {false};
};
