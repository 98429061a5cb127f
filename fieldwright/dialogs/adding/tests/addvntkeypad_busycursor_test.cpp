// The keypad wizard's busy cursor while Program Now works over the shared adapter, though the
// discovery round's request, out before it, ends meanwhile.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QScopeGuard>
#include <QSettings>
#include <QTableWidget>

#include <bit>
#include <cstdio>
#include <memory>

#include "adapterseams.h"
#include "addvntkeypaddialog.h"
#include "addvntkeypaddialog_form.h"
#include "devicepauses.h"
#include "dialogdriver.h"
#include "fixtureunit.h"
#include "fixtureunitscript.h"
#include "logcapture.h"
#include "offsetclock.h"
#include "radiocoprocessorpty.h"
#include "recordinghost.h"
#include "rvmodel.h"
#include "rvnetwork.h"
#include "rvzone.h"
#include "scriptedprompts.h"
#include "shortaddresscache.h"
#include "workerkit.h"

using fwpeer::EzspCoprocessor;

namespace {

constexpr quint32 kSn = 0x7A000011;

TEST(AddKeypadBusyCursor, StaysWhileProgramNowWorksThoughARoundsRequestEndsMeanwhile)
{
    QSettings().clear();
    fwtest::LogCapture log {1000};
    const auto printLog = qScopeGuard([&log] {
        if (::testing::Test::HasFailure())
            for (const QString& line : log.lines())
                std::printf("log| %s\n", qPrintable(line.left(220)));
    });
    fwtest::DevicePauses pauses;
    fwtest::OffsetClock clock;
    fwtest::OffsetClock gwClock;
    fwtest::OffsetClock uiClock;
    fwtest::CurrentClockScope uiClockScope {&uiClock};
    clock.setFastPause(true);
    clock.setStepPerPause(50);
    gwClock.setFastPause(true);
    gwClock.paceAtOnce();
    gwClock.standStill();  // the waits for the adapter's answers end only as the test says
    uiClock.setFastPause(true);
    uiClock.setStepPerPause(50);
    fwpeer::RadioCoprocessorPty peer;
    auto seams = std::make_unique<fwtest::AdapterSeams>([&] { return QStringList {peer.slavePath()}; }, &clock,
                                                        &gwClock);
    ScriptedPrompts prompts;
    fwtest::RecordingHost host;
    const QString fdn = RVNetwork::s_FactoryDefaultNwidStr;
    quint32 group = 0, freq = 0;
    bool encrypted = false;
    quint16 shortPan = 0;
    RVNetwork::groupAndFreqFromNwid(fdn, &group, &freq, &encrypted);
    RVNetwork::shortPanIDFromGroupAndFreq(group, freq, encrypted, &shortPan);
    peer.core().addNetwork(
        {RVNetwork::panidFromNwid(fdn), shortPan, quint8(std::countr_zero(RVNetwork::chmaskFromNwid(fdn))), -50});
    auto model = std::make_unique<RVModel>();
    ASSERT_TRUE(model->createRVNetwork(QStringLiteral("B03")));
    QUuid uuid;
    ASSERT_TRUE(model->createRVZone(uuid));
    RVZone* zone = model->getRVZonebyUUID(uuid);
    zone->m_name = QStringLiteral("Lobby");
    zone->m_networkId = QStringLiteral("B03");
    ShortAddressCache::Instance()->removeAddressForSN(kSn);
    EzspCoprocessor::RadioNode n;
    n.serialNumber = kSn;
    n.shortAddress = 0x1111;
    n.rssi = -50;
    n.kindMask = 1;
    n.unit = std::make_shared<fwpeer::FixtureUnit>(kSn);
    n.unit->setRegister(24, QStringLiteral("00000013"));
    n.unit->setRegister(1, QStringLiteral("00004B50"));
    n.unit->setRegister(58, QStringLiteral("00000003"));
    n.script = std::make_shared<fwpeer::FixtureUnitScript>();
    const std::shared_ptr<fwpeer::FixtureUnitScript> script = n.script;
    peer.core().addNode(n);

    {
        AddVntKeypadDialog d(model.get(), host, nullptr);
        fwtest::DialogDriver drive(&d);
        d.show();
        ASSERT_TRUE(drive.setChecked(QStringLiteral("discover_radioButton"), true));
        ASSERT_TRUE(drive.click(QStringLiteral("method_next_pushButton")));
        QTableWidget* table = d.ui()->tableWidget;
        // The round's request waits for its message-sent callback, which the adapter holds back;
        // its answer comes meanwhile.
        peer.core().setMessageSentSilent(true);
        ASSERT_TRUE(drive.click(QStringLiteral("discover_pushButton")));
        fwtest::moveClock(uiClock, 100);
        ASSERT_TRUE(fwtest::pumpUntil([&] { return table->rowCount() == 1; }, 5000));
        ASSERT_TRUE(d.isRoundRequestOut());
        // The blink of the row chosen, and then Program Now, wait for the round's turn; the
        // keypad holds its answers from then on.
        script->silence(QString(), -1);
        table->selectRow(0);
        ASSERT_NE(d.heldKeypad(), nullptr);
        ASSERT_TRUE(drive.click(QStringLiteral("discover_next_pushButton")));
        ASSERT_TRUE(drive.click(QStringLiteral("program_pushButton")));
        fwtest::moveClock(uiClock, 100);
        ASSERT_TRUE(d.isProgramming());
        ASSERT_TRUE(d.isRoundRequestOut());
        EXPECT_EQ(d.cursor().shape(), Qt::BusyCursor);
        // The round's request ends: its message-sent callback comes.
        const EzspCoprocessor::AirMessage round = peer.core().airMessages().last();
        ASSERT_TRUE(round.broadcast);
        QByteArray sent;
        sent.append(char(3));
        sent.append(char(round.destination & 0xFF)).append(char(round.destination >> 8));
        sent.append(round.aps).append(char(round.tag)).append(char(0));
        sent.append(char(quint8(round.payload.size()))).append(round.payload);
        peer.core().queueCallback(0x3F, sent);
        peer.flushCallbacks();
        ASSERT_TRUE(fwtest::pumpUntil([&] { return !d.isRoundRequestOut(); }, 10000));
        ASSERT_TRUE(d.isProgramming());
        EXPECT_EQ(d.cursor().shape(), Qt::BusyCursor) << "the round's end took the busy cursor from Program Now";
        EXPECT_TRUE(d.testAttribute(Qt::WA_SetCursor));
        script->clear();
    }
    seams.reset();
    ShortAddressCache::Instance()->removeAddressForSN(kSn);
    QSettings().clear();
}

}  // namespace
