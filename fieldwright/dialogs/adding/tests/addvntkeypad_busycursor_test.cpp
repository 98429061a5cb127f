// The keypad wizard's busy cursor while Program Now works over the shared adapter, though the
// discovery round's request, out before it, ends meanwhile.

#include <gtest/gtest.h>

#include <QTableWidget>

#include <memory>

#include "addvntkeypaddialog.h"
#include "addvntkeypaddialog_form.h"
#include "dialogdriver.h"
#include "fixtureunit.h"
#include "fixtureunitscript.h"
#include "heldroundsite.h"
#include "rvmodel.h"
#include "rvzone.h"
#include "workerkit.h"

using fwpeer::EzspCoprocessor;

namespace {

constexpr quint32 kSn = 0x7A000011;

class AddKeypadBusyCursor : public addingtest::HeldRoundSite
{
protected:
    AddKeypadBusyCursor() : HeldRoundSite(kSn) {}

    std::unique_ptr<RVModel> model;
};

TEST_F(AddKeypadBusyCursor, StaysWhileProgramNowWorksThoughARoundsRequestEndsMeanwhile)
{
    model = std::make_unique<RVModel>();
    ASSERT_TRUE(model->createRVNetwork(QStringLiteral("B03")));
    QUuid uuid;
    ASSERT_TRUE(model->createRVZone(uuid));
    RVZone* zone = model->getRVZonebyUUID(uuid);
    zone->m_name = QStringLiteral("Lobby");
    zone->m_networkId = QStringLiteral("B03");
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
        ASSERT_NO_FATAL_FAILURE(endRound());
        ASSERT_TRUE(fwtest::pumpUntil([&] { return !d.isRoundRequestOut(); }, 10000));
        ASSERT_TRUE(d.isProgramming());
        EXPECT_EQ(d.cursor().shape(), Qt::BusyCursor) << "the round's end took the busy cursor from Program Now";
        EXPECT_TRUE(d.testAttribute(Qt::WA_SetCursor));
        script->clear();
    }
}

}  // namespace
