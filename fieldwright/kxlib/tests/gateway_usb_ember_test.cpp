#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QThread>

#include "gateway_usb_ember.h"
#include "logcapture.h"
#include "offsetclock.h"
#include "radiocoprocessorpty.h"
#include "rvnetwork.h"
#include "serialthread_ember.h"

using fwpeer::RadioCoprocessorPty;

namespace {

QByteArray hex(const char* text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// A USB EZSP gateway on the simulated coprocessor's pseudo-terminal.
class UsbEmber : public ::testing::Test
{
protected:
    void open(int peerVersion = 8)
    {
        peer.core().setProtocolVersion(peerVersion);
        gw = std::make_unique<Gateway_USB_Ember>(peer.slavePath(), 115200, false);
        gw->setClock(&clock);
        gw->serialThread()->setClock(&clock);
    }
    QList<QByteArray> requests() const { return peer.core().requests(); }

    fwtest::LogCapture log {1000};
    fwtest::OffsetClock clock;
    RadioCoprocessorPty peer;
    std::unique_ptr<Gateway_USB_Ember> gw;
};

TEST_F(UsbEmber, VersionHandshakeSwitchesToTheLongHeader)
{
    open(8);
    ASSERT_TRUE(gw->isRealGateway());
    EXPECT_EQ(gw->m_ezspProtocolVersion, 8);
    const QList<QByteArray> r = requests();
    ASSERT_EQ(r.size(), 3);
    EXPECT_EQ(r[0], hex("01 00 00 04"));
    EXPECT_EQ(r[1], hex("02 00 01 00 00 08"));
    EXPECT_EQ(r[2], hex("03 00 01 53 00 0C 02 00"));
    EXPECT_EQ(peer.core().configValue(0x0C), 2);
    EXPECT_EQ(log.matchingUnquoted(QStringLiteral("ezsp Version:  8")).size(), 1);
}

TEST_F(UsbEmber, VersionFourCoprocessorKeepsTheShortHeader)
{
    open(4);
    ASSERT_TRUE(gw->isRealGateway());
    EXPECT_EQ(gw->m_ezspProtocolVersion, 4);
    ASSERT_EQ(requests().size(), 2);
    EXPECT_EQ(requests()[1], hex("02 00 53 0C 02 00"));
}

TEST_F(UsbEmber, SetConfigurationValueLayoutsOfBothVersions)
{
    open(4);
    ASSERT_TRUE(gw->isRealGateway());
    gw->m_ezspSequence = 6;
    ASSERT_EQ(gw->ezspSetConfigurationValue(0x0C, 2), KXResult::Success);
    EXPECT_EQ(requests().last(), hex("07 00 53 0C 02 00"));
    gw->m_ezspProtocolVersion = 8;
    gw->m_ezspSequence = 6;
    ASSERT_EQ(gw->ezspSetConfigurationValue(0x0C, 2), KXResult::Success);
    EXPECT_EQ(requests().last(), hex("07 00 01 53 00 0C 02 00"));
    // The sequence number wraps after 255.
    gw->m_ezspSequence = 255;
    quint16 id = 0;
    ASSERT_EQ(gw->ezspGetNodeId(id), KXResult::Success);
    EXPECT_EQ(quint8(requests().last()[0]), 0);
}

TEST_F(UsbEmber, ReplyWithAnotherSequenceIsDiscardedAndTheTransactionTimesOut)
{
    open(8);
    ASSERT_TRUE(gw->isRealGateway());
    peer.core().setSequenceOffset(1);
    clock.setStepPerPause(1000);
    quint16 id = 0xBEEF;
    EXPECT_EQ(gw->ezspGetNodeId(id), KXResult::Timeout);
    EXPECT_EQ(id, 0xBEEF);
    EXPECT_EQ(log.matching(QStringLiteral("timeout ")).size(), 1);
    EXPECT_EQ(gw->m_gwLocalStats.timeouts, 1);
}

TEST_F(UsbEmber, SequenceMismatchLineAndFrameIdMismatch)
{
    open(8);
    ASSERT_TRUE(gw->isRealGateway());
    // A stray frame with an old sequence number, then the real reply.
    peer.core().setHandler(0x27, [&](const QByteArray&) {
        fwpeer::EzspCoprocessor::Answer a;
        a.parameters = hex("34 12");
        a.rawBefore << hex("63 80 01 27 00 00 00");
        return a;
    });
    quint16 id = 0;
    EXPECT_EQ(gw->ezspGetNodeId(id), KXResult::Success);
    EXPECT_EQ(id, 0x1234);
    EXPECT_EQ(log.matchingUnquoted(QStringLiteral("sequence mismatch - want 4 , got 63 ... discarding.")).size(), 1);
    peer.core().setWrongFrameId(true);
    EXPECT_EQ(gw->ezspGetNodeId(id), KXResult::Failure);
    EXPECT_EQ(log.matching(QStringLiteral("frameID mismatch")).size(), 1);
}

TEST_F(UsbEmber, BogusVersionReplyLengthsAndRefusedStatus)
{
    open(8);
    for (const int n : {3, 5}) {
        peer.core().setVersionReplyLength(n);
        quint8 v = 0, t = 0;
        quint16 sv = 0;
        EXPECT_EQ(gw->ezspVersion(4, v, t, sv), KXResult::Failure);
        EXPECT_EQ(log.matching(QStringLiteral("Bogus reply length of %1 should be 4").arg(n)).size(), 1);
    }
    peer.core().setVersionReplyLength(-1);
    peer.core().setConfigStatus(0x0C, 0x35);
    EXPECT_EQ(gw->ezspSetup(), KXResult::Failure);
    EXPECT_EQ(gw->m_lastEzspStatus, 0x35);
    EXPECT_EQ(log.matching(QStringLiteral("FAILED s: 35")).size(), 1);
    EXPECT_FALSE(gw->isRealGateway());
}

TEST_F(UsbEmber, SecuritySetUpOfAnEncryptedNetworkKeepsKeysOutOfTheLog)
{
    const QStringList saved = RVNetwork::s_EncryptionKeys;
    QStringList keys = saved;
    while (keys.size() < 17)
        keys << QString(32, QLatin1Char('0'));
    keys[5] = QStringLiteral("0F1E2D3C4B5A69788796A5B4C3D2E1F0");
    RVNetwork::s_EncryptionKeys = keys;
    open(8);
    ASSERT_TRUE(gw->isRealGateway());
    const quint64 panid = RVNetwork::panidFromNwid(QStringLiteral("A05E"));
    EXPECT_EQ(gw->ezspSetupSecurity(panid), KXResult::Success);
    RVNetwork::s_EncryptionKeys = saved;

    EXPECT_EQ(peer.core().configValue(0x0D), 5);
    EXPECT_EQ(peer.core().configValue(0x2D), 1);
    const QByteArray state = peer.core().securityState();
    ASSERT_EQ(state.size(), 48);
    EXPECT_EQ(state.left(2), hex("40 03"));
    EXPECT_EQ(state.mid(2, 16), EmberGateway::preconfiguredKey());
    const QByteArray key = QByteArray::fromHex(keys[5].toLatin1());
    EXPECT_EQ(state.mid(18, 16), key);
    EXPECT_EQ(state.mid(34), QByteArray(14, '\0'));

    QByteArray onWire = key;
    SerialThread_Ember::dataRand(onWire);  // not the wire offset, but any run of key bytes must be absent
    const QString all = log.lines().join(QLatin1Char('\n'));
    for (const QByteArray& secret : {key, EmberGateway::preconfiguredKey()}) {
        const QByteArray half = secret.left(6);
        EXPECT_FALSE(all.contains(KXDebug::HexString(half))) << "spaced hex";
        EXPECT_FALSE(all.contains(QString::fromLatin1(half.toHex()), Qt::CaseInsensitive)) << "plain hex";
    }
    EXPECT_FALSE(all.contains(KXDebug::HexString(onWire.left(6))));
    EXPECT_FALSE(peer.received().isEmpty());
    EXPECT_GE(log.matching(QStringLiteral("s: 4003****")).size(), 1);
}

TEST_F(UsbEmber, SecuritySetUpOfOpenAndOutOfRangeNetworks)
{
    open(8);
    ASSERT_TRUE(gw->isRealGateway());
    EXPECT_EQ(gw->ezspSetupSecurity(0xDECAFBAD), KXResult::Success);
    EXPECT_EQ(peer.core().configValue(0x0D), 0);
    EXPECT_EQ(peer.core().securityState(), QByteArray(48, '\0'));
    const int sent = int(requests().size());
    for (const quint64 panid : {0x0050C2BDAF008000ull, 0x0050C2BDAF008011ull}) {
        EXPECT_EQ(gw->ezspSetupSecurity(panid), KXResult::Failure);
        EXPECT_EQ(requests().size(), sent);
    }
    EXPECT_EQ(log.matching(QStringLiteral("Frequency index out of bounds -")).size(), 2);
}

TEST_F(UsbEmber, NetworkUpCallbackWaitAndNodeId)
{
    open(8);
    ASSERT_TRUE(gw->isRealGateway());
    peer.core().setNodeId(0x0042);
    quint16 id = 0;
    ASSERT_EQ(gw->ezspGetNodeId(id), KXResult::Success);
    EXPECT_EQ(id, 0x0042);
    peer.core().queueCallback(0x19, hex("90"));
    peer.flushCallbacks();
    EXPECT_EQ(gw->ezspWaitForNetworkUp(), KXResult::Success);
    peer.core().queueCallback(0x19, hex("91"));
    peer.flushCallbacks();
    EXPECT_EQ(gw->ezspWaitForNetworkUp(), KXResult::Failure);
    clock.setStepPerPause(2000);
    EXPECT_EQ(gw->ezspWaitForNetworkUp(), KXResult::Timeout);
    EXPECT_EQ(log.matchingUnquoted(QStringLiteral("> 10000 )")).size(), 1);
}

TEST_F(UsbEmber, UnpluggedDeviceEndsTransactionsWithUsbDisconnected)
{
    open(8);
    ASSERT_TRUE(gw->isRealGateway());
    QSignalSpy spy(gw.get(), &Gateway_USB_Ember::sigUsbDisconnected);
    peer.hangUp();
    for (int i = 0; i < 400 && gw->getTransportConnectionStatus() == KXResult::Success; ++i)
        QThread::msleep(5);
    EXPECT_EQ(gw->getTransportConnectionStatus(), KXResult::UsbDisconnected);
    for (int i = 0; i < 400 && spy.count() == 0; ++i)
        QThread::msleep(5);
    EXPECT_EQ(spy.count(), 1);
    quint16 id = 0;
    EXPECT_EQ(gw->ezspGetNodeId(id), KXResult::UsbDisconnected);
    EXPECT_FALSE(gw->isResponsive());
    EXPECT_EQ(gw->getTransportConnectionStatus(), KXResult::UsbDisconnected);
}

TEST_F(UsbEmber, ResetRestartsTheLinkAndTheSequence)
{
    open(8);
    ASSERT_TRUE(gw->isRealGateway());
    gw->m_maxHopsSet = true;
    ASSERT_EQ(gw->ezspReset(), KXResult::Success);
    EXPECT_FALSE(gw->m_maxHopsSet);
    EXPECT_EQ(peer.resets(), 2);
    // From sequence 1 again: the version (already 8) and the stack profile.
    EXPECT_EQ(requests().last(), hex("02 00 01 53 00 0C 02 00"));
}

TEST(UsbEmberOffline, NamesResultsAndStatisticsWithoutACoprocessor)
{
    fwtest::LogCapture log(800);
    {
        Gateway_USB_Ember gw(QStringLiteral("/dev/tty.usbserial-1"), 115200, false);
        EXPECT_EQ(gw.toString(), QStringLiteral("gateway_usb_ember: /dev/tty.usbserial-1"));
        EXPECT_EQ(gw.getAddress(), QStringLiteral("/dev/tty.usbserial-1"));
        EXPECT_EQ(gw.m_type, Gateway::TypeUSBEmber);
        EXPECT_EQ(gw.getProtocolName(), QStringLiteral("EmberZNet"));
        EXPECT_EQ(gw.openConnection(), KXResult::Success);
        EXPECT_EQ(gw.closeConnection(), KXResult::Success);
        EXPECT_EQ(gw.reset(), KXResult::Failure);
        EXPECT_EQ(gw.m_textCommandTimeout, 5000);
        EXPECT_EQ(gw.m_discoveryWindow, 5000);
        gw.m_ezspSequence = 9;
        EXPECT_EQ(gw.ezspReset(), KXResult::Failure);  // the port cannot be written
        EXPECT_EQ(gw.m_ezspSequence, 9);
    }
    EXPECT_EQ(log.matchingUnquoted(QStringLiteral("Min completion time: -1 ms ( -0.02 %)")).size(), 2);
    EXPECT_EQ(log.matchingUnquoted(QStringLiteral("Average completion time: nan ms ( nan %)")).size(), 3);
    EXPECT_EQ(log.matching(QStringLiteral("Destroyed EmberGateway")).size(), 1);
}

}  // namespace
