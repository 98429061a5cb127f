#include <gtest/gtest.h>

#include <QTextEdit>

#include "diagnosefixturedialog.h"
#include "dialogdriver.h"
#include "linehold.h"
#include "troubleshootradio.h"
#include "workerkit.h"

namespace {

// Troubleshoot's wireless run over the shared adapter, a fixture of B07 behind it.
class TroubleshootPendingPress : public troubleshoottest::TroubleshootRadio
{
protected:
    // The network lock's release is logged at this level: the run's worker is held there.
    TroubleshootPendingPress() : TroubleshootRadio(900) {}

    void SetUp() override
    {
        // The catalogue row of the one platform the run reads.
        troubleshoottest::loadCatalogue("  <f p=\"0x00040101\" t=\"Orrin\" n=\"T-ORRIN\" w=\"Ember\" b=\"0\" m=\"1\" "
                                        "p0=\"1.0\" p1=\"2.0\" p100=\"50.0\" l=\"80\" h=\"90\" d=\"40\" i=\"0\"/>\n");
        TroubleshootRadio::SetUp();
    }
};

// Connect Wirelessly pressed again once the diagnosis has ended, while the run's worker still
// lets go of the network's lock: the press is not lost, its run starts at that run's end.
TEST_F(TroubleshootPendingPress, APressWhileTheRunBeforeEndsItsHoldGoesOnAtItsEnd)
{
    DiagnoseFixtureDialog d(&mapPmu, &model, false);
    fwtest::DialogDriver drive(&d);
    d.show();
    const auto complete = [&] {
        return drive.find<QTextEdit>("log_textEdit")->toPlainText().count("-- Register Dump complete --");
    };
    fwtest::LineHold release(QStringLiteral("NetworkLocker unlocked B07"));
    ASSERT_TRUE(drive.click("connectWirelessly_pushButton"));
    fwtest::moveClock(clock, 1);
    ASSERT_TRUE(fwtest::pumpUntil(
        [&] { return complete() == 1 && release.gate.reached() && drive.isEnabled("connectWirelessly_pushButton"); },
        120000));
    // The run before holds on in its lock's release: this press comes before its end.
    ASSERT_TRUE(drive.click("connectWirelessly_pushButton"));
    fwtest::moveClock(clock, 1);
    release.gate.open();
    EXPECT_TRUE(fwtest::pumpUntil([&] { return complete() == 2; }, 60000)) << "the second press was lost";
    EXPECT_EQ(adapter.core().frameIds().count(0x1F), 1);  // the network joined once, reused after
    ASSERT_TRUE(drive.click("done_pushButton"));
}

}  // namespace
