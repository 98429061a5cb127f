#include <gtest/gtest.h>

#include <cstdio>

#include "gateway_usb_ember.h"
#include "logcapture.h"
#include "offsetclock.h"
#include "radiocoprocessorpty.h"
#include "serialthread_ember.h"
#include "shortaddresscache.h"
#include "stoppedcommand.h"
#include "workerkit.h"

using fwpeer::RadioCoprocessorPty;

namespace {

// A unit of the older radio: not Ember, probed at its serial number's low address first.
constexpr quint32 s_olderSn = 0x00123456;

// A command to an older unit stopped while the probe that confirms its address awaits its
// message-sent callback: the probe's failure is the stop's, so no lookup goes out after it and
// the command ends there.
TEST(EmberStoppedLookup, AStoppedCommandWhoseAddressIsBeingConfirmedSendsNoLookup)
{
    fwtest::LogCapture log {1000};
    fwtest::OffsetClock clock;
    RadioCoprocessorPty peer;
    ShortAddressCache::Instance()->removeAddressForSN(s_olderSn);
    Gateway_USB_Ember gw(peer.slavePath(), 115200, false);
    gw.setClock(&clock);
    gw.serialThread()->setClock(&clock);
    ASSERT_TRUE(gw.isRealGateway());
    peer.core().addFixture(s_olderSn, 0x3456);
    peer.core().setMessageSentSilent(true);
    clock.standStill();  // no time-out: only the stop ends the wait
    const int mark = int(peer.core().frameIds().size());
    KXResult result = KXResult::Success;
    // Stopped once the probe's unicast is taken: the run awaits its messageSentHandler.
    ASSERT_NO_FATAL_FAILURE(fwtest::stopAwaitingMessageSent(
        log,
        [&] {
            QString reply;
            return gw.issuePMUCommand(s_olderSn, QStringLiteral("T"), reply, 1, false, false);
        },
        result));
    EXPECT_EQ(result, KXResult::Failure);
    // A read of the test's own: whatever the run sent is in before its reply.
    quint16 node = 0;
    ASSERT_EQ(gw.ezspGetNodeId(node), KXResult::Success);
    EXPECT_EQ(peer.core().frameIds().mid(mark), (QList<quint16> {0x34, 0x27})) << "a stopped command looked up";
    EXPECT_TRUE(log.matching(QStringLiteral("Trying ARP")).isEmpty());
    if (HasFailure())
        for (const QString& line : log.lines())
            std::printf("log| %s\n", qPrintable(line.left(220)));
    ShortAddressCache::Instance()->removeAddressForSN(s_olderSn);
}

}  // namespace
