#include <gtest/gtest.h>

#include <QFile>
#include <QTextEdit>

#include <bit>
#include <cstdio>
#include <memory>
#include <zlib.h>

#include "adapterseams.h"
#include "diagnosefixturedialog.h"
#include "diagnosefixturethread.h"
#include "dialogdriver.h"
#include "fixtureregisters.h"
#include "holdingclock.h"
#include "linehold.h"
#include "logcapture.h"
#include "offsetclock.h"
#include "platformmap.h"
#include "pmu_remote.h"
#include "radiocoprocessorpty.h"
#include "rvmodel.h"
#include "rvnetwork.h"
#include "scriptedprompts.h"
#include "shortaddresscache.h"
#include "testhome.h"
#include "workerkit.h"

namespace {

constexpr quint32 s_sn = 0x0A5B1234;

// The catalogue row of the one platform the run reads.
void loadOrrinCatalogue()
{
    const QString dir = QString::fromStdString(fwtest::freshDir("catalogue").string());
    const QByteArray text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                            "<fixtures version=\"1\" release=\"77\" checksum=\"0xDEADBEEF\">\n"
                            "  <f p=\"0x00040101\" t=\"Orrin\" n=\"T-ORRIN\" w=\"Ember\" b=\"0\" m=\"1\" p0=\"1.0\" "
                            "p1=\"2.0\" p100=\"50.0\" l=\"80\" h=\"90\" d=\"40\" i=\"0\"/>\n"
                            "</fixtures>\n";
    const unsigned long crc =
        crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(text.constData()), uInt(text.size()));
    QByteArray sealed = text;
    sealed.replace("0xDEADBEEF", "0x" + QByteArray::number(qulonglong(crc), 16).rightJustified(8, '0').toUpper());
    QFile f(dir + "/fixtures.xml");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(sealed);
    f.close();
    ASSERT_FALSE(platformmap_load_fixtures_file(dir + "/fixtures.xml"));
}

// Troubleshoot's wireless run over the shared adapter, a fixture of B07 behind it.
class TroubleshootPendingPress : public ::testing::Test
{
protected:
    void SetUp() override
    {
        loadOrrinCatalogue();
        ggClock.setStepPerPause(50);
        gwClock.setFastPause(true);
        gwClock.paceAtOnce();
        gwClock.armed = false;
        ShortAddressCache::Instance()->removeAddressForSN(s_sn);
        seams = std::make_unique<fwtest::AdapterSeams>([this] { return QStringList {adapter.slavePath()}; }, &ggClock,
                                                       &gwClock);
        const QString nwid = QStringLiteral("B07");
        adapter.core().addNetwork({RVNetwork::panidFromNwid(nwid), 0x0100,
                                   quint8(std::countr_zero(RVNetwork::chmaskFromNwid(nwid))), -50});
        mapPmu.m_networkId = nwid;
        fwpeer::FixtureUnit& u = adapter.core().addFixture(s_sn, quint16(s_sn & 0xFFFF));
        u.setRegister(PMU_PRODUCT_CODE, QStringLiteral("00040101"));
        u.setRegister(PMU_SAFE_MODE, QStringLiteral("02"));
        u.setFirmwareVersion(quint64(2) << 40 | quint64(0) << 32 | quint64(1) << 24 | 0x180C01);
        u.setRegister(PMU_WIRELESS_PANID,
                      QStringLiteral("%1").arg(RVNetwork::panidFromNwid(nwid), 16, 16, QLatin1Char('0')));
        u.setRegister(PMU_WIRELESS_CHMASK,
                      QStringLiteral("%1").arg(RVNetwork::chmaskFromNwid(nwid), 8, 16, QLatin1Char('0')));
        u.setRegister(PMU_WIRELESS_ROLE, QStringLiteral("1"));
    }
    void TearDown() override
    {
        if (HasFailure())
            for (const QString& line : log.lines())
                std::printf("log| %s\n", qPrintable(line));
        seams.reset();
        ShortAddressCache::Instance()->removeAddressForSN(s_sn);
    }

    // The network lock's release is logged at this level: the run's worker is held there.
    fwtest::LogCapture log {900};
    fwtest::OffsetClock clock;
    fwtest::CurrentClockScope clockScope {&clock};
    fwtest::OffsetClock ggClock;
    fwtest::HoldingClock<DiagnoseFixtureThread> gwClock;
    fwpeer::RadioCoprocessorPty adapter;
    std::unique_ptr<fwtest::AdapterSeams> seams;
    ScriptedPrompts prompts;
    RVModel model;
    PMU_Remote& mapPmu = [this]() -> PMU_Remote& {
        auto* p = new PMU_Remote(s_sn, s_sn & 0xFFFF);
        model.m_pmus.append(p);
        return *p;
    }();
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
