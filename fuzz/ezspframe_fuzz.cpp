// EZSP frame parser: replies and callbacks of any form answering the host's
// commands, in either header form.

#include <cstddef>
#include <cstdint>

#include <QByteArray>
#include <QList>

#include "embergateway.h"
#include "kxclock.h"
#include "kxdebug.h"

namespace {

// Time runs a second per poll and nobody sleeps.
class FuzzClock : public KXClock
{
public:
    QTime timeOfDay() const override { return QTime(0, 0).addMSecs(int(m_ms % 86400000)); }
    qint64 steadyMs() const override { return m_ms; }
    void pause(int) override { m_ms += 1000; }

private:
    qint64 m_ms = 0;
};

// The link hands back the input's frames after each request; with fixSequence
// their first byte becomes the request's sequence number.
class FuzzGateway : public EmberGateway
{
public:
    QList<QByteArray> frames;
    bool fixSequence = false;

    KXResult ezspReset() override { return KXResult::Success; }
    void transportSendData(const QByteArray& request) override
    {
        for (int i = 0; i < 2 && !frames.isEmpty(); ++i) {
            QByteArray f = frames.takeFirst();
            if (fixSequence && !f.isEmpty())
                f[0] = request[0];
            slotRcvdFrame(f);
        }
    }
    KXResult getTransportConnectionStatus() const override { return KXResult::Success; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    g_kxlibDebugLevel = 0;
    if (size < 1)
        return 0;
    static FuzzClock clock;
    FuzzGateway gw;
    gw.setClock(&clock);
    const uint8_t mode = data[0];
    gw.m_ezspProtocolVersion = (mode & 1) ? 8 : 4;
    gw.fixSequence = mode & 2;
    for (size_t at = 1; at < size;) {
        const size_t len = data[at++];
        const size_t n = len < size - at ? len : size - at;
        gw.frames << QByteArray(reinterpret_cast<const char*>(data + at), int(n));
        at += n;
    }
    quint8 v = 0, t = 0;
    quint16 sv = 0, value = 0;
    QString text;
    switch ((mode >> 2) & 7) {
    case 0: gw.ezspVersion(4, v, t, sv); break;
    case 1: gw.ezspGetConfigurationValue(0x0C, value); break;
    case 2: gw.ezspGetNodeId(value); break;
    case 3: gw.ezspSetup(); break;
    case 4: gw.getProtocolVersion(text); break;
    case 5: gw.ezspSetupSecurity(0xDECAFBAD); break;
    default:
        for (const QByteArray& f : gw.frames)
            gw.slotRcvdFrame(f);
        gw.ezspWaitForNetworkUp();
        break;
    }
    return 0;
}
