// The sensor wizard's busy cursor while Program Now works over the shared adapter, though the
// discovery round's request, out before it, ends meanwhile.

#include <gtest/gtest.h>

#include <QFile>
#include <QScopeGuard>
#include <QSettings>
#include <QTableWidget>

#include <bit>
#include <cstdio>
#include <memory>

#include "adapterseams.h"
#include "addsensor_map.h"
#include "closework.h"
#include "devicepauses.h"
#include "fixtureunitscript.h"
#include "logcapture.h"
#include "offsetclock.h"
#include "radiocoprocessorpty.h"
#include "recordinghost.h"
#include "rvnetwork.h"
#include "scriptedprompts.h"
#include "shortaddresscache.h"
#include "workerkit.h"

using addsensortest::SensorMap;
using addsensortest::Wizard;
using fwpeer::EzspCoprocessor;

namespace {

constexpr quint32 kSn = 0x71000011;
constexpr quint64 kEui = 0x000B57FFFE000011ull;

TEST(AddSensorBusyCursor, StaysWhileProgramNowWorksThoughARoundsRequestEndsMeanwhile)
{
    QSettings().clear();
    fwtest::LogCapture log {1000};
    const auto printLog = qScopeGuard([&log] {
        if (::testing::Test::HasFailure())
            for (const QString& line : log.lines())
                std::printf("log| %s\n", qPrintable(line.left(220)));
    });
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
    fwtest::DevicePauses pauses;
    fwpeer::RadioCoprocessorPty peer;
    auto seams = std::make_unique<fwtest::AdapterSeams>([&] { return QStringList {peer.slavePath()}; }, &clock,
                                                        &gwClock);
    ScriptedPrompts prompts;
    fwtest::RecordingHost host;
    SensorMap map;
    map.zone(QStringLiteral("Hall"), QStringLiteral("B07"));
    ShortAddressCache::Instance()->removeAddressForSN(kSn);
    const QString fdn = RVNetwork::s_FactoryDefaultNwidStr;
    quint32 group = 0, freq = 0;
    bool encrypted = false;
    quint16 shortPan = 0;
    RVNetwork::groupAndFreqFromNwid(fdn, &group, &freq, &encrypted);
    RVNetwork::shortPanIDFromGroupAndFreq(group, freq, encrypted, &shortPan);
    peer.core().addNetwork(
        {RVNetwork::panidFromNwid(fdn), shortPan, quint8(std::countr_zero(RVNetwork::chmaskFromNwid(fdn))), -50});
    EzspCoprocessor::RadioNode n;
    n.serialNumber = kSn;
    n.shortAddress = 0x1111;
    n.rssi = -55;
    n.kindMask = 2;
    n.eui64 = kEui;
    n.unit = std::make_shared<fwpeer::FixtureUnit>(kSn);
    n.unit->setRegister(0x0000, QStringLiteral("0201030C0A1B"));
    n.unit->setRegister(0x0001, QStringLiteral("66000001"));
    n.unit->setRegister(0x008E, QStringLiteral("%1").arg(kEui, 16, 16, QLatin1Char('0')).toUpper());
    n.unit->setRegister(0x003A, QStringLiteral("00000003"));
    n.script = std::make_shared<fwpeer::FixtureUnitScript>();
    const std::shared_ptr<fwpeer::FixtureUnitScript> script = n.script;
    peer.core().addNode(n);

    {
        Wizard w(4, map.model.get(), host);
        ASSERT_TRUE(w.takeRoad("discover_radioButton"));
        QTableWidget* table = w.dialog->ui()->tableWidget;
        // The round's request waits for its message-sent callback, which the adapter holds back;
        // its answer comes meanwhile.
        peer.core().setMessageSentSilent(true);
        ASSERT_TRUE(w.drive.click(QStringLiteral("discover_pushButton")));
        fwtest::moveClock(uiClock, 100);
        ASSERT_TRUE(fwtest::pumpUntil([&] { return table->rowCount() == 1; }, 5000));
        ASSERT_TRUE(PressWork::isRunning(w.dialog->m_roundPress));
        table->selectRow(0);
        ASSERT_TRUE(w.drive.click(QStringLiteral("discover_next_pushButton")));
        ASSERT_TRUE(w.drive.type(QStringLiteral("name_lineEdit"), QStringLiteral("Boiler room")));
        ASSERT_TRUE(w.drive.choose(QStringLiteral("frequency_comboBox"), QStringLiteral("5 minutes")));
        for (const char* field : {"ch1low_lineEdit", "ch1rangeMin_lineEdit"})
            ASSERT_TRUE(w.drive.type(QString::fromLatin1(field), QStringLiteral("0")));
        for (const char* field : {"ch1high_lineEdit", "ch1rangeMax_lineEdit"})
            ASSERT_TRUE(w.drive.type(QString::fromLatin1(field), QStringLiteral("10")));
        // Program Now waits for the round's turn on the adapter; the unit then holds its answer.
        script->silence(QString());
        ASSERT_TRUE(w.drive.click(QStringLiteral("program_pushButton")));
        fwtest::moveClock(uiClock, 100);
        ASSERT_TRUE(PressWork::isRunning(w.dialog->m_programPress));
        ASSERT_TRUE(PressWork::isRunning(w.dialog->m_roundPress));
        EXPECT_EQ(w.dialog->cursor().shape(), Qt::BusyCursor);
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
        ASSERT_TRUE(fwtest::pumpUntil([&] { return !PressWork::isRunning(w.dialog->m_roundPress); }, 10000));
        ASSERT_TRUE(PressWork::isRunning(w.dialog->m_programPress));
        EXPECT_EQ(w.dialog->cursor().shape(), Qt::BusyCursor) << "the round's end took the busy cursor from Program Now";
        EXPECT_TRUE(w.dialog->testAttribute(Qt::WA_SetCursor));
    }
    seams.reset();
    ShortAddressCache::Instance()->removeAddressForSN(kSn);
    QSettings().clear();
}

}  // namespace
