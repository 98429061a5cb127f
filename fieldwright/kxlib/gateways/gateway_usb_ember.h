#pragma once
// EZSP gateway whose radio coprocessor sits behind a USB serial port: the
// shared USB wireless adapter, or a radio gateway plugged in by USB.

#include <atomic>

#include "embergateway.h"

class KXClock;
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

    // An adapter let go whose leave runs still holds its port until closePort(): counted from
    // markLeaving() to then, so that no search opens the port beside it (waitForLeaves). Once
    // per adapter; any thread.
    void markLeaving();
    // Ends the link and closes the port (its delete then does no more), on the calling thread,
    // which must be the adapter's last user; ends markLeaving's count. Any thread.
    void closePort();
    // Adapters let go whose port is still open (markLeaving, not closed yet).
    static int leavingCount();
    // Any thread, before a search opens an adapter's port: returns once no adapter let go is on
    // its port (true), or at the calling thread's stop flag (false). Their leaves end within the
    // workers' finish bound; on the window's thread it waits without its events, so a search
    // runs on a worker. Pauses on clock (null: KXClock::current()).
    static bool waitForLeaves(KXClock* clock = nullptr);

signals:
    void sigUsbDisconnected();

public slots:
    void slotUsbDisconnected();

private:
    QString m_portName;
    SerialThread_Ember* m_serialThread = nullptr;
    std::atomic<bool> m_usbDisconnected {false};
    std::atomic<bool> m_leaving {false};
};
