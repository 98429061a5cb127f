// The dialogs' cable search over units on pseudo-terminals: which cables are asked, which unit
// the caller gets, and the thread the window's end hands it over on.

#include <gtest/gtest.h>

#include <QDialog>
#include <QPointer>
#include <QThread>

#include <memory>

#include "bodyworker.h"
#include "cablesearch.h"
#include "closework.h"
#include "discoveryagent.h"
#include "fixtureunitpty.h"
#include "kxworker.h"
#include "offsetclock.h"
#include "pmu_usb.h"
#include "workerkit.h"

namespace {

class CableSearchTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        DiscoveryAgent::setPortLister([this] {
            QList<DiscoveryAgent::UsbPort> ports;
            for (const fwpeer::FixtureUnitPty* u : {first.get(), second.get()})
                if (u)
                    ports.append({u->slavePath(), QStringLiteral("ttyUSB"), QStringLiteral("cable"), true, 0x0403,
                                  true, 0x6001});
            return ports;
        });
    }
    void TearDown() override
    {
        EXPECT_TRUE(fwtest::pumpUntil([] { return KXWorker::handedOffAlive() == 0; }, 20000));
        DiscoveryAgent::setPortLister({});
    }

    fwtest::OffsetClock clock;
    fwtest::CurrentClockScope clockScope {&clock};
    std::unique_ptr<fwpeer::FixtureUnitPty> first = std::make_unique<fwpeer::FixtureUnitPty>(0x71000001);
    std::unique_ptr<fwpeer::FixtureUnitPty> second = std::make_unique<fwpeer::FixtureUnitPty>(0x71000002);
};

}  // namespace

// Two units answering: the caller gets the first cable's either way; the second cable is asked
// only when every cable is to be (the firmware road's search).
TEST_F(CableSearchTest, TheFirstCablesUnitIsTakenAndTheSecondAskedOnlyForAll)
{
    for (const bool all : {false, true}) {
        SCOPED_TRACE(all ? "every cable" : "up to the first that answers");
        first = std::make_unique<fwpeer::FixtureUnitPty>(0x71000001);
        second = std::make_unique<fwpeer::FixtureUnitPty>(0x71000002);
        std::unique_ptr<PMU_USB> unit;
        fwtest::runOnAWorker([&] { unit = CableSearch::firstFixture(all); });
        ASSERT_NE(unit, nullptr);
        EXPECT_EQ(unit->portName(), first->slavePath());
        EXPECT_EQ(unit->m_EEsn, 0x71000001u);
        EXPECT_EQ(second->unit().requests().isEmpty(), !all);
    }
}

// The window's end gets the unit on the window's thread (its workers and its deletion are the
// window's), or null with no cable, so that the dialog searches again.
TEST_F(CableSearchTest, TheWindowGetsTheUnitOnItsThread)
{
    second.reset();
    for (const bool plugged : {true, false}) {
        SCOPED_TRACE(plugged ? "a unit on the cable" : "no cable");
        if (!plugged)
            first.reset();
        QDialog window;
        window.show();
        bool ended = false;
        std::unique_ptr<PMU_USB> unit;
        const QPointer<PressWork> press =
            CableSearch::startThen(&window, QStringLiteral("test cable search"), [&](std::unique_ptr<PMU_USB> found) {
                ended = true;
                unit = std::move(found);
            });
        ASSERT_NE(press, nullptr);
        ASSERT_TRUE(fwtest::pumpUntil([&] { return ended; }, 20000));
        EXPECT_EQ(unit != nullptr, plugged);
        if (unit) {
            EXPECT_EQ(unit->thread(), window.thread());
        }
    }
}
