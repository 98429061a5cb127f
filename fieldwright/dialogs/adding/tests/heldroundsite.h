#pragma once
// What the wizards' busy-cursor tests share: the shared adapter over a simulated coprocessor
// that hears the factory network, its answers waited for only as long as the test says, the
// dialogs' clock stepping on; and the end of a discovery round's request whose message-sent
// callback the adapter held back.

#include <gtest/gtest.h>

#include <QSettings>

#include <cstdio>
#include <memory>

#include "adapterseams.h"
#include "devicepauses.h"
#include "logcapture.h"
#include "offsetclock.h"
#include "radioair.h"
#include "radiocoprocessorpty.h"
#include "recordinghost.h"
#include "rvnetwork.h"
#include "scriptedprompts.h"
#include "shortaddresscache.h"

namespace addingtest {

class HeldRoundSite : public ::testing::Test
{
protected:
    // sn: the device the test adds, its address forgotten before and after.
    explicit HeldRoundSite(quint32 sn) : m_sn(sn) {}

    void SetUp() override
    {
        QSettings().clear();
        clock.setFastPause(true);
        clock.setStepPerPause(50);
        gwClock.setFastPause(true);
        gwClock.paceAtOnce();
        gwClock.standStill();  // the waits for the adapter's answers end only as the test says
        uiClock.setFastPause(true);
        uiClock.setStepPerPause(50);
        seams = std::make_unique<fwtest::AdapterSeams>([this] { return QStringList {peer.slavePath()}; }, &clock,
                                                       &gwClock);
        ShortAddressCache::Instance()->removeAddressForSN(m_sn);
        peer.core().addNetwork(fwtest::airOf(RVNetwork::s_FactoryDefaultNwidStr));
    }
    void TearDown() override
    {
        seams.reset();
        ShortAddressCache::Instance()->removeAddressForSN(m_sn);
        QSettings().clear();
        if (HasFailure())
            for (const QString& line : log.lines())
                std::printf("log| %s\n", qPrintable(line.left(220)));
    }
    // The round's request ends: the message-sent callback of the adapter's last broadcast comes.
    void endRound()
    {
        const fwpeer::EzspCoprocessor::AirMessage round = peer.core().airMessages().last();
        ASSERT_TRUE(round.broadcast);
        QByteArray sent;
        sent.append(char(3));
        sent.append(char(round.destination & 0xFF)).append(char(round.destination >> 8));
        sent.append(round.aps).append(char(round.tag)).append(char(0));
        sent.append(char(quint8(round.payload.size()))).append(round.payload);
        peer.core().queueCallback(0x3F, sent);
        peer.flushCallbacks();
    }

    fwtest::LogCapture log {1000};
    fwtest::OffsetClock clock;
    fwtest::OffsetClock gwClock;
    fwtest::OffsetClock uiClock;
    fwtest::CurrentClockScope uiClockScope {&uiClock};
    fwtest::DevicePauses pauses;
    fwpeer::RadioCoprocessorPty peer;
    std::unique_ptr<fwtest::AdapterSeams> seams;
    ScriptedPrompts prompts;
    fwtest::RecordingHost host;

private:
    quint32 m_sn;
};

}  // namespace addingtest
