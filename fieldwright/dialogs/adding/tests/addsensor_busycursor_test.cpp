// The sensor wizard's busy cursor while Program Now works over the shared adapter, though the
// discovery round's request, out before it, ends meanwhile.

#include <gtest/gtest.h>

#include <QTableWidget>

#include <memory>

#include "addsensor_map.h"
#include "closework.h"
#include "fixtureunitscript.h"
#include "heldroundsite.h"
#include "workerkit.h"

using addsensortest::SensorMap;
using addsensortest::Wizard;
using fwpeer::EzspCoprocessor;

namespace {

constexpr quint32 kSn = 0x71000011;
constexpr quint64 kEui = 0x000B57FFFE000011ull;

class AddSensorBusyCursor : public addingtest::HeldRoundSite
{
protected:
    AddSensorBusyCursor() : HeldRoundSite(kSn) {}

    SensorMap map;
};

TEST_F(AddSensorBusyCursor, StaysWhileProgramNowWorksThoughARoundsRequestEndsMeanwhile)
{
    map.zone(QStringLiteral("Hall"), QStringLiteral("B07"));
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
        ASSERT_NO_FATAL_FAILURE(w.fillBoilerRoom());
        // Program Now waits for the round's turn on the adapter; the unit then holds its answer.
        script->silence(QString());
        ASSERT_TRUE(w.drive.click(QStringLiteral("program_pushButton")));
        fwtest::moveClock(uiClock, 100);
        ASSERT_TRUE(PressWork::isRunning(w.dialog->m_programPress));
        ASSERT_TRUE(PressWork::isRunning(w.dialog->m_roundPress));
        EXPECT_EQ(w.dialog->cursor().shape(), Qt::BusyCursor);
        // The round's request ends: its message-sent callback comes.
        ASSERT_NO_FATAL_FAILURE(endRound());
        ASSERT_TRUE(fwtest::pumpUntil([&] { return !PressWork::isRunning(w.dialog->m_roundPress); }, 10000));
        ASSERT_TRUE(PressWork::isRunning(w.dialog->m_programPress));
        EXPECT_EQ(w.dialog->cursor().shape(), Qt::BusyCursor) << "the round's end took the busy cursor from Program Now";
        EXPECT_TRUE(w.dialog->testAttribute(Qt::WA_SetCursor));
    }
}

}  // namespace
