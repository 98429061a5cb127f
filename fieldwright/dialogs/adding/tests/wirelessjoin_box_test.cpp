// The sensor and keypad wizards' join of the shared adapter and the settle after it, with a
// modal dialog opened while either is under way: the page goes on at the worker's end while the
// dialog is still up, and the dialog closes at once when it is done.

#include <gtest/gtest.h>

#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <functional>
#include <memory>

#include "addsensor_map.h"
#include "addvntkeypaddialog.h"
#include "bodyworker.h"
#include "closework.h"
#include "embergateway.h"
#include "fixtureunit.h"
#include "gapmeter.h"
#include "globalgateway.h"
#include "heldroundsite.h"
#include "resumeafterrequest.h"
#include "workerkit.h"

using fwpeer::EzspCoprocessor;

namespace {

constexpr quint32 kSensorSn = 0x71000011;
constexpr quint32 kKeypadSn = 0x7A000011;
constexpr qint64 kSettleMs = 2000;
constexpr qint64 kMostLateMs = 250;

class WirelessJoinUnderABox : public addingtest::HeldRoundSite
{
protected:
    WirelessJoinUnderABox() : HeldRoundSite(kSensorSn) {}

    void SetUp() override
    {
        HeldRoundSite::SetUp();
        // Only the moved time runs on the dialogs' clock: the settle ends as the test says.
        uiClock.standStill();
        ShortAddressCache::Instance()->removeAddressForSN(kKeypadSn);
        for (const auto& [sn, kind] : {std::pair {kSensorSn, 2u}, std::pair {kKeypadSn, 1u}}) {
            EzspCoprocessor::RadioNode n;
            n.serialNumber = sn;
            n.shortAddress = quint16(sn & 0xFFFF);
            n.rssi = -55;
            n.kindMask = kind;
            n.unit = std::make_shared<fwpeer::FixtureUnit>(sn);
            peer.core().addNode(n);
        }
    }
    void TearDown() override
    {
        uiClock.setStepGate({});
        log.setOnLine({});
        ShortAddressCache::Instance()->removeAddressForSN(kKeypadSn);
        HeldRoundSite::TearDown();
    }
    // Broadcasts from the index from on whose payload begins with prefix.
    int broadcastsFrom(qsizetype from, const QByteArray& prefix) const
    {
        int n = 0;
        const QList<EzspCoprocessor::AirMessage> sent = peer.core().airMessages();
        for (qsizetype i = from; i < sent.size(); ++i)
            n += sent.at(i).broadcast && sent.at(i).payload.toUpper().startsWith(prefix);
        return n;
    }
    // The marks of a row, read on the threads they are made on. The join's worker ends at once
    // after its node id is read (the log line, real ms since start); the settle's pause steps
    // the clock only once released, and to its end at most (its start: its first pause).
    void markRow(bool holdSettle, const QString& settleName)
    {
        joinEnded = -1;
        settleStart = -1;
        released = false;
        log.setOnLine([this](const QString& line) {
            if (line.contains(QLatin1String("Joined with short addr")))
                joinEnded = real.elapsed();
        });
        uiClock.setStepGate([this, holdSettle, settleName] {
            if (!holdSettle || QThread::currentThread()->objectName() != settleName)
                return true;
            if (settleStart < 0)
                settleStart = uiClock.offset();
            return released && uiClock.offset() < settleStart + kSettleMs;
        });
    }
    // After a row: its workers ended, the adapter answering and off the network it joined.
    void endRow()
    {
        uiClock.setStepGate({});
        log.setOnLine({});
        peer.setPaused(false);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(KXWorker::finishHandedOff()) << "a worker outlived the workers' bound";
        EXPECT_TRUE(fwtest::pumpUntil([] { return KXWorker::handedOffAlive() == 0; }, 30000));
        EXPECT_TRUE(fwtest::offWindow([] {
            if (std::shared_ptr<EmberGateway> held = GlobalGateway::Instance()->holdGateway())
                held->leaveNetwork();
        }));
        for (quint32 sn : {kSensorSn, kKeypadSn})
            ShortAddressCache::Instance()->removeAddressForSN(sn);
    }

    QElapsedTimer real;
    std::atomic<qint64> joinEnded {-1};
    std::atomic<qint64> settleStart {-1};
    std::atomic<bool> released {false};
    addsensortest::SensorMap map;
};

}  // namespace

// Each wizard, on the serial road (Connect: the join, the settle, then the address lookup) and
// on the discovery road (the join, the settle, then a round's request). A dialog run with exec()
// goes up while the join waits for the adapter (its answers held until then) or while the
// settle waits on the dialogs' clock (held until then). The join's end shows within 1 s of its
// worker's end, the settle's next step within 1 s of the test clock after the settle's, both
// while the dialog is up; the dialog then closes at once. The window's 50 ms timer is never
// more than 250 ms late.
TEST_F(WirelessJoinUnderABox, TheJoinAndItsSettleGoOnWhileTheBoxIsUp)
{
    struct Row
    {
        const char* name;
        bool keypad;
        bool discover;  // else Connect on the serial road
        bool settle;    // the box goes up in the settle, else in the join
    };
    const Row rows[] = {
        {"add sensor, Connect, in the join", false, false, false},
        {"add sensor, Connect, in the settle", false, false, true},
        {"add sensor, Discover, in the join", false, true, false},
        {"add sensor, Discover, in the settle", false, true, true},
        {"add keypad, Connect, in the join", true, false, false},
        {"add keypad, Connect, in the settle", true, false, true},
        {"add keypad, Discover, in the join", true, true, false},
        {"add keypad, Discover, in the settle", true, true, true},
    };
    real.start();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_NE(GlobalGateway::Instance()->getGateway(nullptr, false), nullptr);
        std::unique_ptr<QDialog> d;
        if (row.keypad)
            d = std::make_unique<AddVntKeypadDialog>(map.model.get(), host, nullptr);
        else
            d = std::make_unique<AddSensorDialog>(4, map.model.get(), host, nullptr);
        fwtest::DialogDriver drive(d.get());
        d->show();
        if (row.discover) {
            ASSERT_TRUE(drive.setChecked(QStringLiteral("discover_radioButton"), true));
            ASSERT_TRUE(drive.click(QStringLiteral("method_next_pushButton")));
        } else {
            ASSERT_TRUE(drive.setChecked(QStringLiteral("enterSerials_radioButton"), true));
            ASSERT_TRUE(drive.click(QStringLiteral("method_next_pushButton")));
            ASSERT_TRUE(drive.type(QStringLiteral("serialNumber_lineEdit"),
                                   addsensortest::sn8(row.keypad ? kKeypadSn : kSensorSn)));
        }
        const QString joined = QStringLiteral("Joined network");
        // The step after the settle: the address lookup's broadcast, or the round's request.
        const QByteArray next = row.discover ? QByteArray(row.keypad ? "F0A0A0001" : "F0A0A0002")
                                             : "A" + addsensortest::sn8(row.keypad ? kKeypadSn : kSensorSn).toLatin1();
        const qsizetype airBefore = peer.core().airMessages().size();
        const qsizetype heardBefore = peer.received().size();
        markRow(row.settle, QString::fromLatin1(row.keypad ? "keypad join settle" : "sensor join settle"));
        if (!row.settle)
            peer.setPaused(true);  // the join waits for its answers until the box is up

        bool opened = false;
        bool shownWhileUp = false;
        qint64 lateMs = -1;
        qint64 closeMs = -1;
        const auto underWay = [&] {
            return row.settle ? drive.text(QStringLiteral("status2_label")).startsWith(joined)
                              : peer.received().size() > heardBefore;
        };
        // The join's end: its text, or the lookup's that may follow it between two looks.
        const auto shown = [&] {
            const QString text = drive.text(QStringLiteral("status2_label"));
            return row.settle ? broadcastsFrom(airBefore, next) > 0
                              : text.startsWith(joined) || text.startsWith(QLatin1String("Connected to"));
        };
        QTimer opener;
        opener.setInterval(5);
        QObject::connect(&opener, &QTimer::timeout, [&] {
            if (opened || !underWay())
                return;
            opened = true;
            opener.stop();
            QDialog box(d.get());
            QElapsedTimer up;
            QElapsedTimer closing;
            QTimer check;
            QObject::connect(&check, &QTimer::timeout, [&] {
                if (!up.isValid()) {
                    // Up: the wait it went up in may end now.
                    up.start();
                    released = true;
                    peer.setPaused(false);
                    return;
                }
                if (closing.isValid())
                    return;
                if (shown()) {
                    shownWhileUp = true;
                    // The worker's end: on the test clock for the settle, in real time for the join.
                    lateMs = row.settle ? (settleStart >= 0 ? uiClock.offset() - (settleStart + kSettleMs) : -1)
                                        : (joinEnded >= 0 ? real.elapsed() - joinEnded : -1);
                } else if (up.elapsed() < 5000) {
                    return;
                }
                closing.start();
                box.accept();
            });
            check.start(5);
            box.exec();
            closeMs = closing.isValid() ? closing.elapsed() : -1;
        });
        opener.start();
        fwtest::GapMeter gaps;
        ASSERT_TRUE(drive.click(QString::fromLatin1(row.discover ? "discover_pushButton" : "connect_pushButton")));
        fwtest::moveClock(uiClock, 100);
        EXPECT_TRUE(fwtest::pumpUntil([&] { return opened && closeMs >= 0; }, 30000)) << "the box never went up";
        opener.stop();
        gaps.stop();
        EXPECT_TRUE(shownWhileUp) << "the wait's end waited for the box";
        EXPECT_NE(lateMs, -1) << "the worker's end was not seen";
        EXPECT_LE(lateMs, 1000) << "the wait's end came late";
        EXPECT_LE(closeMs, kMostLateMs) << "the box was held";
        EXPECT_LE(gaps.longestMissMs(), kMostLateMs) << "the window's thread stood still";
        // The page goes on to its next step once the box is down, whatever came first.
        EXPECT_TRUE(fwtest::pumpUntil([&] { return broadcastsFrom(airBefore, next) > 0; }, 20000))
            << "the step after the settle did not go out";
        d->close();
        d.reset();
        endRow();
    }
}
