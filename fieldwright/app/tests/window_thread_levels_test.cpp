#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QSlider>
#include <QStackedWidget>
#include <QTextBlock>
#include <QTextEdit>
#include <QTimer>
#include <QTest>
#include <QWidget>

#include <bit>
#include <functional>
#include <memory>

#include "bodyworker.h"
#include "calibrate10vdialog.h"
#include "calibrate10vrig.h"
#include "calibrate10vthread.h"
#include "daylightcalsite.h"
#include "dialogdriver.h"
#include "embergateway.h"
#include "gapmeter.h"
#include "globalgateway.h"
#include "kxworker.h"
#include "linehold.h"
#include "logcapture.h"
#include "manualcontroldialog.h"
#include "pmu_remote.h"
#include "radiosite.h"
#include "resumeafterrequest.h"
#include "rvmodel.h"
#include "rvnetwork.h"
#include "workerkit.h"

namespace {

constexpr quint32 kSn = 0x0A5B1234;
constexpr quint64 kFw = 0x020200170C01ull;  // has dim ramps

// The map's fixture on B07 behind the shared adapter, which also hears C02.
class WindowThreadLevels : public fwtest::RadioSite
{
protected:
    void SetUp() override
    {
        RadioSite::SetUp();
        // The adapter's pace runs on at once; its answers are awaited in real time.
        gwClock.paceAtOnce();
        addFixture(kSn, kFw).setName(QStringLiteral("Hall 3"));
        record = new PMU_Remote(kSn, kSn & 0xFFFF);
        model.m_pmus.append(record);
        pmus = {record};
    }
    void TearDown() override
    {
        leaveOffTheWindowsThread();
        RadioSite::TearDown();
        model.purge();
    }
    void asManualControlFixture()
    {
        record->m_networkId = QStringLiteral("B07");
        record->m_EEfwRevDate = kFw;
        record->m_EEminDim = 0x7000;
        record->m_EErampUpSpeed = 0x0100;
        record->m_EErampDownSpeed = 0x0080;
    }
    void asTenVoltAdapter()
    {
        record->m_networkId = QStringLiteral("B07");
        fwtest::Calibrate10vRig::fitOut(unit());
        fwtest::Calibrate10vRig::fitOut(*record);
    }
    fwpeer::FixtureUnit& unit() { return *peer->core().unitOf(kSn); }
    // The last value the unit took in a request beginning with head ("S0026 ").
    QString lastWritten(const QString& head)
    {
        const QStringList written = requests(kSn, head);
        return written.isEmpty() ? QString() : written.last().mid(head.size());
    }
    // Another run's exchange with the shared adapter, on a worker as every run's is.
    static bool onAWorker(const std::function<void()>& f)
    {
        fwtest::BodyWorker w(f);
        w.start();
        return fwtest::pumpUntil([&] { return w.isFinished(); }, 60000);
    }
    void leaveOffTheWindowsThread()
    {
        onAWorker([this] {
            if (std::shared_ptr<EmberGateway> held = gg->holdGateway())
                held->leaveNetwork();
        });
    }
    QStringList redLines(QDialog& d)
    {
        QStringList out;
        auto* pane = d.findChild<QTextEdit*>(QStringLiteral("log_textEdit"));
        for (QTextBlock b = pane->document()->begin(); b.isValid(); b = b.next())
            if (b.begin() != b.end() && b.begin().fragment().charFormat().foreground().color() == QColor(Qt::red))
                out << b.text();
        return out;
    }
    // The 0-10 V dialog's Begin to its run's minimum-power step, which waits for the user.
    bool tenVoltToTheLevelButtons(Calibrate10vDialog& c)
    {
        if (!fwtest::DialogDriver(&c).click(QStringLiteral("begin_pushButton")))
            return false;
        fwtest::moveClock(dlgClock, 100);
        return fwtest::pumpUntil(
                   [&] { return (c.worker() && c.worker()->job == Calibrate10vThread::Find_Min_Power) || c.isDone(); },
                   120000)
               && fwtest::pumpUntil([&] { return c.ui->manualControl_widget->isVisible(); }, 30000);
    }

    RVModel model;
    PMU_Remote* record = nullptr;
    QList<PMU*> pmus;
};

// A dialog whose user moves a level that the fixture takes.
struct LevelSite
{
    const char* name;
    std::function<std::unique_ptr<QDialog>()> open;  // shown, connected, its level control ready
    std::function<void(QDialog&)> drag;              // a fast drag, or presses, to its last value
    std::function<bool(QDialog&)> busy;              // a level write is out or waits
    std::function<bool()> reached;                   // the fixture holds the last value
    std::function<bool(QDialog&)> shown;             // the dialog shows the last value
    std::function<qsizetype()> writes;               // the level writes the fixture took so far
    bool closesAtOnce;                               // else once its run has put the fixture back
};

}  // namespace

// The manual control's slider and the 0-10 V dialog's level buttons, with the adapter answering
// and silent, alone and beside another run's join of another network (held inside its
// conversation): a 50 ms timer on the window's thread is never more than 250 ms late, the close
// is taken at once, and with the adapter answering the last value of a fast drag reaches the
// fixture and is shown; the values between the first and the last that waited are never sent.
TEST_F(WindowThreadLevels, LevelWritesKeepTheWindowAnsweringAndTheLastValueWins)
{
    const QList<LevelSite> sites = {
        {"manual control",
         [this] {
             asManualControlFixture();
             auto d = std::make_unique<ManualControlDialog>(&pmus, &model);
             d->show();
             fwtest::moveClock(dlgClock, ManualControlDialog::s_startMs);
             auto& m = *d;
             EXPECT_TRUE(fwtest::pumpUntil([&] { return !m.isWorking() && !m.isWritingLevel(); }, 30000));
             EXPECT_TRUE(m.isConnected());
             return std::unique_ptr<QDialog>(std::move(d));
         },
         [](QDialog& d) {
             auto* slider = d.findChild<QSlider*>(QStringLiteral("dimmingSlider"));
             for (int v : {90, 80, 70, 60, 10, 50})
                 slider->setValue(v);
         },
         [](QDialog& d) { return static_cast<ManualControlDialog&>(d).isWritingLevel(); },
         [this] { return lastWritten("S0026 ") == "3890" && lastWritten("S0027 ") == "3890"; },
         [](QDialog& d) { return fwtest::DialogDriver(&d).text("status_label") == QStringLiteral("Level: 50"); },
         [this] { return requests(kSn, "S0026 ").size(); }, true},
        {"0-10 V level buttons",
         [this] {
             asTenVoltAdapter();
             auto d = std::make_unique<Calibrate10vDialog>(&model, record, nullptr);
             d->show();
             EXPECT_TRUE(tenVoltToTheLevelButtons(*d));
             return std::unique_ptr<QDialog>(std::move(d));
         },
         [](QDialog& d) {
             fwtest::DialogDriver drive(&d);
             for (int i = 0; i < 5; ++i)
                 drive.click(QStringLiteral("brighter_pushButton"));
         },
         [](QDialog& d) { return static_cast<Calibrate10vDialog&>(d).isWritingLevel(); },
         [this] { return unit().dali().child(0).level == 6; },
         [](QDialog& d) { return fwtest::DialogDriver(&d).text("brightness_label") == QStringLiteral("6"); },
         [this] { return unit().requests().filter(QRegularExpression("^Y01FC", QRegularExpression::CaseInsensitiveOption)).size(); },
         false},
    };
    const QString c02 = QStringLiteral("C02");
    for (const LevelSite& site : sites) {
        for (const bool silent : {false, true}) {
            for (const bool beside : {false, true}) {
                SCOPED_TRACE(QStringLiteral("%1, the adapter %2, %3")
                                 .arg(QString::fromLatin1(site.name), silent ? "silent" : "answering",
                                      beside ? "beside another run's join" : "alone")
                                 .toStdString());
                std::unique_ptr<QDialog> d = site.open();
                ASSERT_TRUE(d && d->isVisible());
                const qsizetype writesBefore = site.writes();
                // The other run joins C02 and stands inside its join's conversation.
                std::unique_ptr<fwtest::LineHold> hold;
                std::unique_ptr<fwtest::BodyWorker> other;
                if (beside) {
                    hold = std::make_unique<fwtest::LineHold>(QStringLiteral("---------- joinNetwork ----------"));
                    other = std::make_unique<fwtest::BodyWorker>([this, c02] {
                        gg->joinNetwork(RVNetwork::panidFromNwid(c02), RVNetwork::chmaskFromNwid(c02), false, false,
                                        false, 0, false);
                    });
                    other->start();
                    ASSERT_TRUE(fwtest::pumpUntil([&] { return hold->gate.reached(); }, 30000));
                }
                if (silent)
                    peer->setPaused(true);
                fwtest::GapMeter gaps;
                site.drag(*d);
                // The window runs its events while the write waits for the adapter.
                fwtest::pumpUntil([] { return false; }, 300);
                if (beside) {
                    EXPECT_TRUE(site.busy(*d)) << "the write did not wait for the other run's join";
                }
                if (!silent) {
                    if (hold)
                        hold->gate.open();
                    EXPECT_TRUE(fwtest::pumpUntil([&] { return !site.busy(*d); }, 60000));
                    EXPECT_TRUE(site.reached()) << "the last value did not reach the fixture";
                    EXPECT_TRUE(site.shown(*d));
                    // The first value went out at once, the last after it: none between.
                    EXPECT_EQ(site.writes() - writesBefore, 2) << "the values that waited were sent";
                }
                // A silent adapter answers again once the close's clean-up has asked it something.
                std::unique_ptr<fwpeer::ResumeAfterRequest> answerAgain;
                if (silent)
                    answerAgain = std::make_unique<fwpeer::ResumeAfterRequest>(*peer);
                d->close();
                if (site.closesAtOnce) {
                    EXPECT_FALSE(d->isVisible()) << "the close waited";
                }
                // Silent beside the other run's held join, a close that puts the fixture back
                // waits for the adapter's turn, which never comes: its bound runs out on the
                // adapter's clock, moved meanwhile (nothing it waits for could answer).
                const auto closed = [&] { return !d->isVisible(); };
                EXPECT_TRUE(silent && beside ? fwtest::moveClockUntil(gwClock, closed, 100, 30000)
                                             : fwtest::pumpUntil(closed, 30000))
                    << "the close was not taken";
                d.reset();
                if (hold)
                    hold->gate.open();
                if (other) {
                    // The other run's end (its clean-up leave on a silent adapter runs to its
                    // bound) is awaited with the window's thread answering, as the program's are.
                    other->cancel();
                    EXPECT_TRUE(fwtest::pumpUntil([&] { return other->isFinished(); }, 30000));
                }
                if (!answerAgain)
                    answerAgain = std::make_unique<fwpeer::ResumeAfterRequest>(*peer);
                EXPECT_TRUE(KXWorker::finishHandedOff());
                answerAgain.reset();
                gaps.stop();
                EXPECT_LE(gaps.longestMissMs(), 250) << "the window's thread stood still";
                peer->setPaused(false);
                EXPECT_TRUE(fwtest::pumpUntil([] { return KXWorker::handedOffAlive() == 0; }, 30000));
                hold.reset();
                other.reset();
                leaveOffTheWindowsThread();
            }
        }
    }
}

// The 0-10 V Begin's join with the adapter silent, and with its last round's outcome unread (the
// coprocessor takes the join and never reports the network up): both say that the adapter did
// not answer, as every dialog does; the close after the unread join takes the adapter off the
// network it may be on, as after a join it saw through.
TEST_F(WindowThreadLevels, TheTenVoltJoinNamesTheSilentAdapterAndItsCloseLeavesAnUnreadJoin)
{
    asTenVoltAdapter();
    struct Row
    {
        const char* name;
        bool unread;  // else the adapter is silent
    };
    for (const Row& row : {Row {"the adapter silent", false}, Row {"the join's outcome unread", true}}) {
        SCOPED_TRACE(row.name);
        ASSERT_NE(gg->getGateway(nullptr, false), nullptr);
        auto d = std::make_unique<Calibrate10vDialog>(&model, record, nullptr);
        d->show();
        // The adapter's waits for answers step its clock too, so that the join's rounds end at
        // their time-outs: with the join unread, only while it awaits the network after the
        // join request (the last frame the coprocessor took), so that every exchange gets its answer.
        gwClock.setStepAnswerWaits(true);
        if (row.unread) {
            peer->core().setJoinNeverReported(true);
            gwClock.setStepGate([this] {
                const QList<quint16> ids = peer->core().frameIds();
                return !ids.isEmpty() && ids.last() == s_joinFrame;
            });
        } else {
            peer->setPaused(true);
        }
        fwtest::GapMeter gaps;
        ASSERT_TRUE(fwtest::DialogDriver(d.get()).click(QStringLiteral("begin_pushButton")));
        fwtest::moveClock(dlgClock, 100);
        ASSERT_TRUE(fwtest::pumpUntil([&] { return !redLines(*d).isEmpty(); }, 120000));
        EXPECT_EQ(redLines(*d).value(0), GlobalGateway::silentAdapterText());
        EXPECT_EQ(d->worker(), nullptr);
        gwClock.setStepGate({});
        gwClock.setStepAnswerWaits(false);
        peer->setPaused(false);
        peer->core().setJoinNeverReported(false);
        if (row.unread) {
            ASSERT_TRUE(peer->core().onNetwork()) << "the coprocessor took the join";
        }
        const int leaves = frames(s_leaveFrame);
        d->close();
        d.reset();
        EXPECT_TRUE(KXWorker::finishHandedOff());
        EXPECT_TRUE(fwtest::pumpUntil([] { return KXWorker::handedOffAlive() == 0; }, 30000));
        gaps.stop();
        EXPECT_LE(gaps.longestMissMs(), 250) << "the window's thread stood still";
        if (row.unread) {
            EXPECT_EQ(frames(s_leaveFrame), leaves + 1) << "the close sent no leave";
            EXPECT_FALSE(peer->core().onNetwork());
        }
        leaveOffTheWindowsThread();
    }
}

namespace {

class WindowThreadDaylight : public fwtest::DaylightCalSite
{
protected:
    fwtest::LogCapture log {1000};  // the lines a hold waits for
};

}  // namespace

// The daylight calibration's intro reads and writes the fixture, with the adapter answering and
// silent (from the first read on), alone and beside another run's join of another network (held
// inside its conversation): a 50 ms timer on the window's thread is never more than 250 ms late,
// Escape takes the page to the cleanup at once, and with the adapter answering the fixture's
// daylight settings are read and shown as before.
TEST_F(WindowThreadDaylight, TheIntrosExchangesKeepTheWindowAnswering)
{
    const QString c02 = QStringLiteral("C02");
    peer.core().addNetwork({RVNetwork::panidFromNwid(c02), 0x0300,
                            quint8(std::countr_zero(RVNetwork::chmaskFromNwid(c02))), -50});
    for (const bool silent : {false, true}) {
        for (const bool beside : {false, true}) {
            SCOPED_TRACE(QStringLiteral("the adapter %1, %2")
                             .arg(silent ? "silent" : "answering", beside ? "beside another run's join" : "alone")
                             .toStdString());
            std::unique_ptr<fwtest::LineHold> hold;
            std::unique_ptr<fwtest::BodyWorker> other;
            if (beside) {
                hold = std::make_unique<fwtest::LineHold>(QStringLiteral("---------- joinNetwork ----------"));
                other = std::make_unique<fwtest::BodyWorker>([this, c02] {
                    gg->joinNetwork(RVNetwork::panidFromNwid(c02), RVNetwork::chmaskFromNwid(c02), false, false,
                                    false, 0, false);
                });
            }
            if (other) {
                // The adapter found, the other run joins first and stands inside its join.
                fwtest::runOnAWorker([this] { gg->getGateway(nullptr, false); });
                ASSERT_NE(gg->holdGateway(), nullptr);
                other->start();
                ASSERT_TRUE(fwtest::pumpUntil([&] { return hold->gate.reached(); }, 30000));
            }
            fwtest::GapMeter gaps;
            auto d = open({s_target});
            if (other) {
                // The dialog's join and reads wait behind it; the window answers meanwhile.
                runUntil([] { return false; }, 300);
                EXPECT_NE(text(*d, "intro_progress_label"), QStringLiteral("Ready"));
                hold->gate.open();
            }
            if (silent) {
                // (One hold at a time: the other run's goes once that run has ended.)
                if (hold) {
                    EXPECT_TRUE(fwtest::pumpUntil([&] { return other->isFinished(); }, 60000));
                    hold.reset();
                }
                // Silent from the mode's read on: its worker held before the request until the
                // adapter is paused; the window meanwhile answers, and Escape comes while it waits.
                fwtest::LineHold beforeModeRead(QStringLiteral("G0048"));
                bool escaped = false;
                bool onCleanup = false;
                QElapsedTimer since;
                QTimer watch;
                QObject::connect(&watch, &QTimer::timeout, [&] {
                    if (!since.isValid() && beforeModeRead.gate.reached()) {
                        peer.setPaused(true);
                        beforeModeRead.gate.open();
                        since.start();
                    } else if (since.isValid() && since.elapsed() > 300 && !escaped) {
                        escaped = true;
                        EXPECT_NE(text(*d, "intro_progress_label"), QStringLiteral("Ready"));
                        QTest::keyClick(d.get(), Qt::Key_Escape);
                        onCleanup = onPage(*d, d->ui->cleanup_page);
                    }
                });
                watch.start(5);
                ASSERT_TRUE(runUntil([&] { return escaped; }, 60000));
                EXPECT_TRUE(onCleanup) << "the close waited for the exchange";
            } else {
                ASSERT_TRUE(ready(*d));
                EXPECT_EQ(text(*d, "intro_progress_label"), QStringLiteral("Ready"));
                EXPECT_EQ(text(*d, "intro_config_mode_label"), QStringLiteral("Enabled"));
                EXPECT_EQ(text(*d, "intro_config_HW_gain_label"), QStringLiteral("3"));
                EXPECT_EQ(unit(s_target).registerValue(0x48), QStringLiteral("00")) << "daylight not switched off";
            }
            if (!silent) {
                QTest::keyClick(d.get(), Qt::Key_Escape);
                EXPECT_TRUE(onPage(*d, d->ui->cleanup_page));
            }
            std::unique_ptr<fwpeer::ResumeAfterRequest> answerAgain;
            if (silent)
                answerAgain = std::make_unique<fwpeer::ResumeAfterRequest>(peer);
            EXPECT_TRUE(runUntil([&] { return !d->isVisible(); }, 60000));
            d.reset();
            EXPECT_TRUE(KXWorker::finishHandedOff());
            answerAgain.reset();
            if (other) {
                // Awaited with the window's thread answering (its clean-up leave runs to its bound).
                other->cancel();
                EXPECT_TRUE(fwtest::pumpUntil([&] { return other->isFinished(); }, 30000));
            }
            gaps.stop();
            EXPECT_LE(gaps.longestMissMs(), 250) << "the window's thread stood still";
            peer.setPaused(false);
            EXPECT_TRUE(fwtest::pumpUntil([] { return KXWorker::handedOffAlive() == 0; }, 30000));
            hold.reset();
            other.reset();
            fwtest::runOnAWorker([this] {
                if (std::shared_ptr<EmberGateway> held = gg->holdGateway())
                    held->leaveNetwork();
            });
            unit(s_target).setRegister(0x48, QStringLiteral("05"));
        }
    }
}
