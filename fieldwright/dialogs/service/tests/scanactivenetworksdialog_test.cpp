#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QTextBlock>

#include <algorithm>

#include "dialogdriver.h"
#include "logcapture.h"
#include "offsetclock.h"
#include "scanactivenetworksdialog.h"
#include "serviceadapter.h"
#include "workerkit.h"

using fwtest::airOf;

namespace {

constexpr quint16 kStartScanFrame = 0x1A;

class ScanTest : public fwtest::ServiceAdapterTest
{
protected:
    void SetUp() override
    {
        ServiceAdapterTest::SetUp();
        QSettings().remove(QStringLiteral("sortByRssi"));
        peer = &addBarePeer();
    }
    // The pane's lines, each with "(red)" behind the red ones.
    static QStringList lines(fwtest::DialogDriver& drive)
    {
        QStringList out;
        auto* edit = drive.find<QPlainTextEdit>(QStringLiteral("textEdit"));
        for (QTextBlock b = edit->document()->begin(); b.isValid(); b = b.next()) {
            const bool red = b.begin() != b.end() && b.begin().fragment().charFormat().foreground().color() == Qt::red;
            out << b.text() + (red ? QStringLiteral(" (red)") : QString());
        }
        return out;
    }
    int scans() const { return int(peer->core().frameIds().count(kStartScanFrame)); }
    // Runs the 50 ms start and the 100 ms scan delay.
    void runFirstScan()
    {
        fwtest::moveClock(timers, 50);
        fwtest::moveClock(timers, 100);
    }

    fwtest::OffsetClock timers;
    fwtest::CurrentClockScope scope {&timers};
    fwpeer::RadioCoprocessorPty* peer = nullptr;
};

quint16 ownPan(const QString& nwid)
{
    quint32 g = 0;
    quint32 f = 0;
    bool e = false;
    RVNetwork::groupAndFreqFromNwid(nwid, &g, &f, &e);
    quint16 pan = 0;
    RVNetwork::shortPanIDFromGroupAndFreq(g, f, e, &pan);
    return pan;
}

// By name with the factory default network first, segments on lines of their
// own; the RSSI order without a new scan; the choice kept for the next opening.
TEST_F(ScanTest, SortsByNameOrSignalAndKeepsTheChoice)
{
    const QString fdn = RVNetwork::s_FactoryDefaultNwidStr;
    const QList<std::pair<QString, qint8>> air = {
        {QStringLiteral("B02"), -70}, {fdn, -60}, {QStringLiteral("A10"), -40}, {QStringLiteral("A02E"), -80}};
    for (const auto& [nwid, rssi] : air)
        peer->core().addNetwork(airOf(nwid, ownPan(nwid), rssi));
    peer->core().addNetwork(airOf(QStringLiteral("A05"), ownPan(QStringLiteral("A05")), -90));
    peer->core().addNetwork(airOf(QStringLiteral("A05"), 0x0a5f, -30));
    {
        ScanActiveNetworksDialog d;
        fwtest::DialogDriver drive(&d);
        d.show();
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Scan for Active Networks"));
        EXPECT_FALSE(drive.find<QCheckBox>(QStringLiteral("sortByRssi_checkBox"))->isChecked());
        fwtest::moveClock(timers, 50);
        EXPECT_EQ(lines(drive), QStringList{QStringLiteral("Starting scan:")});
        EXPECT_FALSE(drive.isEnabled(QStringLiteral("scan_pushButton")));
        fwtest::moveClock(timers, 100);
        EXPECT_TRUE(fwtest::pumpUntil([&] { return drive.isEnabled(QStringLiteral("scan_pushButton")); }, 20000));
        EXPECT_EQ(lines(drive), (QStringList{fdn, QStringLiteral("A02E"), QStringLiteral("A05"),
                                             QStringLiteral("A05 [0a5f]"), QStringLiteral("A10"), QStringLiteral("B02"),
                                             QString()}));
        EXPECT_TRUE(drive.isEnabled(QStringLiteral("scan_pushButton")));
        EXPECT_EQ(scans(), 1);

        EXPECT_TRUE(drive.setChecked(QStringLiteral("sortByRssi_checkBox"), true));
        EXPECT_EQ(lines(drive), (QStringList{QStringLiteral("A05 [0a5f]"), QStringLiteral("A10"), fdn,
                                             QStringLiteral("B02"), QStringLiteral("A02E"), QStringLiteral("A05"),
                                             QString()}));
        EXPECT_EQ(scans(), 1);  // sorted again, not scanned
        drive.screenshot(QStringLiteral("scanactivenetworks"));
    }
    QSettings().sync();
    // The test's own home, never the user's settings.
    EXPECT_TRUE(QSettings().fileName().startsWith(qEnvironmentVariable("HOME") + QLatin1Char('/')))
        << QSettings().fileName().toStdString();
    EXPECT_TRUE(QSettings().value(QStringLiteral("sortByRssi")).toBool());
    ScanActiveNetworksDialog again;
    fwtest::DialogDriver drive(&again);
    EXPECT_TRUE(drive.find<QCheckBox>(QStringLiteral("sortByRssi_checkBox"))->isChecked());
}

// Nothing on the air: only the empty line; Scan scans again.
TEST_F(ScanTest, EmptyAirShowsAnEmptyLineAndScanRescans)
{
    ScanActiveNetworksDialog d;
    fwtest::DialogDriver drive(&d);
    d.show();
    runFirstScan();
    EXPECT_TRUE(fwtest::pumpUntil([&] { return drive.isEnabled(QStringLiteral("scan_pushButton")); }, 20000));
    EXPECT_EQ(lines(drive), QStringList{QString()});
    peer->core().addNetwork(airOf(QStringLiteral("C03"), ownPan(QStringLiteral("C03"))));
    EXPECT_TRUE(drive.click(QStringLiteral("scan_pushButton")));
    fwtest::moveClock(timers, 100);
    EXPECT_TRUE(fwtest::pumpUntil([&] { return drive.isEnabled(QStringLiteral("scan_pushButton")); }, 20000));
    EXPECT_EQ(lines(drive), (QStringList{QStringLiteral("C03"), QString()}));
    EXPECT_EQ(scans(), 2);
}

// A scan that never completes reports the result text in red.
TEST_F(ScanTest, IncompleteScanReportsTheResult)
{
    peer->core().setScanNeverCompletes(true);
    fwtest::LogCapture log {500};
    ScanActiveNetworksDialog d;
    fwtest::DialogDriver drive(&d);
    d.show();
    fwtest::moveClock(timers, 50);
    fwtest::moveClock(timers, 100);
    // The scan runs on a worker: the adapter's clock moves on once the start's reply is in.
    ASSERT_TRUE(fwtest::pumpUntil(
        [&] {
            const QStringList started = log.matching(QStringLiteral("ezspStartScan"));
            return std::any_of(started.begin(), started.end(),
                               [](const QString& l) { return l.contains(QStringLiteral("<== 00")); });
        },
        20000));
    gwClock.advance(11000);
    EXPECT_TRUE(fwtest::pumpUntil([&] { return drive.isEnabled(QStringLiteral("scan_pushButton")); }, 20000));
    // The adapter answered the scan's start: its own time-out's text, not the silent adapter's.
    EXPECT_EQ(lines(drive).last(), QStringLiteral("Error returned from findNetwork: timeout (red)"));
}

TEST(ScanActiveNetworks, SortIsStableAndPutsTheFactoryDefaultFirst)
{
    const QString fdn = RVNetwork::s_FactoryDefaultNwidStr;
    QList<networkFoundResultWithRssi> list = {{QStringLiteral("a01"), {}, -50},
                                              {fdn, QStringLiteral("1111"), -20},
                                              {QStringLiteral("B01"), QStringLiteral("2"), -50},
                                              {QStringLiteral("B01"), QStringLiteral("1"), -50},
                                              {fdn, QStringLiteral("0000"), 5}};
    ScanActiveNetworksDialog::sortNetworks(list, false);
    QStringList got;
    for (const auto& r : list)
        got << r.nwid + r.panVariant;
    EXPECT_EQ(got, (QStringList{fdn + QStringLiteral("1111"), fdn + QStringLiteral("0000"), QStringLiteral("B012"),
                                QStringLiteral("B011"), QStringLiteral("a01")}));
    ScanActiveNetworksDialog::sortNetworks(list, true);
    got.clear();
    for (const auto& r : list)
        got << r.nwid + r.panVariant;
    // Unsigned bytes: -20 before the two -50s (in their order), a non-negative 5 last.
    EXPECT_EQ(got, (QStringList{fdn + QStringLiteral("1111"), QStringLiteral("B012"), QStringLiteral("B011"),
                                QStringLiteral("a01"), fdn + QStringLiteral("0000")}));
}

}  // namespace
