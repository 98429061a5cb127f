#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QWindow>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>

#include "bodyworker.h"
#include "closework.h"
#include "dialogdriver.h"
#include "prompts.h"
#include "windowsysteminput.h"
#include "workerquestion.h"

namespace {

PromptRequest coordination()
{
    PromptRequest r;
    r.title = QStringLiteral("Allow Wireless Coordination");
    r.text = QStringLiteral("Unable to talk to the fixtures in network A05.");
    r.buttons = QMessageBox::Yes | QMessageBox::No;
    r.defaultButton = QMessageBox::No;
    return r;
}

// A dialog at work refuses a close until its work ends.
class WorkDialog : public QDialog
{
public:
    bool refuseClose = false;

protected:
    void closeEvent(QCloseEvent* event) override
    {
        if (refuseClose)
            event->ignore();
        else
            QDialog::closeEvent(event);
    }
};

// What the window system sends when a person minimizes or restores the window.
void setStateAsAPerson(QWidget* w, Qt::WindowStates state)
{
    fwtest::queueWindowState(w->windowHandle(), state);
    const bool minimized = state.testFlag(Qt::WindowMinimized);
    EXPECT_TRUE(fwtest::pumpUntil([&] { return w->isMinimized() == minimized; }, 5000));
}

}  // namespace

// A worker's question on the real box: a minimize of its dialog's window (the window system's or
// the program's; the box taken along with it or not) keeps it up through the restore, and its
// answer reaches the worker, as it does past a close the dialog refuses. The program's hide, the
// dialog's close or the worker's stop closes it unanswered; the worker gets nothing.
TEST(WorkerQuestion, TheBoxStaysWhileItsWorkerWaitsAndGoesWithItsDialogOrWorker)
{
    using Act = std::function<void(WorkDialog&, QWidget& box, KXWorker&)>;
    const struct
    {
        const char* name;
        Act act;
        bool stays;
    } cases[] = {
        {"the window system minimizes the dialog, then restores it",
         [](WorkDialog& d, QWidget& box, KXWorker&) {
             setStateAsAPerson(&d, Qt::WindowMinimized);
             ASSERT_TRUE(d.isMinimized());
             EXPECT_TRUE(box.isVisible()) << "gone with the minimize";
             setStateAsAPerson(&d, Qt::WindowNoState);
         },
         true},
        {"the box goes with the minimized dialog and comes back with it",
         [](WorkDialog& d, QWidget& box, KXWorker&) {
             setStateAsAPerson(&d, Qt::WindowMinimized);
             setStateAsAPerson(&box, Qt::WindowMinimized);
             setStateAsAPerson(&d, Qt::WindowNoState);
             setStateAsAPerson(&box, Qt::WindowNoState);
         },
         true},
        {"the program minimizes the dialog, then shows it again",
         [](WorkDialog& d, QWidget&, KXWorker&) {
             d.showMinimized();
             QCoreApplication::processEvents();
             d.showNormal();
         },
         true},
        {"a close the dialog refuses",
         [](WorkDialog& d, QWidget&, KXWorker&) {
             d.refuseClose = true;
             d.close();
         },
         true},
        {"the program hides the dialog", [](WorkDialog& d, QWidget&, KXWorker&) { d.hide(); }, false},
        {"the dialog closes", [](WorkDialog& d, QWidget&, KXWorker&) { d.close(); }, false},
        {"the worker stops", [](WorkDialog&, QWidget&, KXWorker& w) { w.cancel(); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WidgetPrompts widgets;
        WorkDialog dialog;
        dialog.show();
        std::atomic<int> got {-1};
        fwtest::BodyWorker worker([&] {
            got = KXWorker::current()->ask(
                [&] {
                    QMetaObject::invokeMethod(
                        &dialog,
                        [&] {
                            int code = 0;
                            if (WorkerQuestion::ask(&dialog, &worker,
                                                    [&] { code = widgets.ask(&dialog, coordination()); }))
                                worker.answer(code);
                        },
                        Qt::QueuedConnection);
                },
                {QMessageBox::Yes, QMessageBox::No});
        });
        bool seen = false;
        bool upAfter = false;
        fwtest::whenModalShows([&](QWidget* modal) {
            seen = true;
            const QPointer<QWidget> box(modal);
            c.act(dialog, *modal, worker);
            // A withdrawal closes the box by a queued call, the stop's at the next look.
            QCoreApplication::processEvents();
            if (!c.stays)
                fwtest::pumpUntil([&] { return !box || !box->isVisible(); }, 5000);
            upAfter = box && box->isVisible() && !box->isMinimized() && QApplication::activeModalWidget() == box;
            if (auto* b = qobject_cast<QMessageBox*>(box.data()); b && b->isVisible())
                b->button(QMessageBox::Yes)->click();
        });
        worker.start();
        EXPECT_TRUE(fwtest::pumpUntil([&] { return seen && QApplication::activeModalWidget() == nullptr; }, 10000));
        EXPECT_EQ(upAfter, c.stays);
        if (c.stays) {
            EXPECT_TRUE(fwtest::waitForWorkerEnd(worker, 5000));
            EXPECT_EQ(got.load(), int(QMessageBox::Yes)) << "the answer did not reach the worker";
        } else {
            // Unanswered: the worker's wait ends only at its stop.
            worker.cancel();
            EXPECT_TRUE(fwtest::waitForWorkerEnd(worker, 5000));
            EXPECT_EQ(got.load(), 0);
        }
    }
}

// The box a press's worker asks on the window's thread stays up through its window's minimize
// and restore, and its answer reaches the worker.
TEST(PressWork, AQuestionOnTheWindowsThreadStaysThroughAMinimize)
{
    WidgetPrompts widgets;
    QWidget window;
    window.show();
    std::atomic<int> got {-1};
    std::atomic<bool> asked {false};
    bool then = false;
    bool upAfter = false;
    fwtest::whenModalShows([&](QWidget* box) {
        setStateAsAPerson(&window, Qt::WindowMinimized);
        setStateAsAPerson(&window, Qt::WindowNoState);
        QCoreApplication::processEvents();
        upAfter = box->isVisible();
        if (auto* b = qobject_cast<QMessageBox*>(box); b && b->isVisible())
            b->button(QMessageBox::Yes)->click();
    });
    PressWork::startThen(
        &window, QStringLiteral("ask"),
        [&] {
            int code = 0;
            asked = PressWork::onWindowThread([&] { code = widgets.ask(&window, coordination()); });
            got = code;
        },
        [&] { then = true; });
    ASSERT_TRUE(fwtest::pumpUntil([&] { return then; }, 10000));
    EXPECT_TRUE(upAfter);
    EXPECT_TRUE(asked.load());
    EXPECT_EQ(got.load(), int(QMessageBox::Yes));
}

// A stopped asker asks nothing of the window's thread: not even a call is queued there, so no
// box can show for it, however briefly.
TEST(PressWork, AStoppedAskerQueuesNothingOnTheWindowsThread)
{
    struct CallCount : QObject
    {
        int calls = 0;
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (watched == qApp && event->type() == QEvent::MetaCall)
                ++calls;
            return false;
        }
    } count;
    std::mutex lock;
    std::condition_variable changed;
    bool asked = false;
    bool release = false;
    bool answered = true;
    bool ran = false;
    fwtest::BodyWorker worker([&] {
        KXWorker::current()->cancel();
        const bool a = PressWork::onWindowThread([&] { ran = true; });
        std::unique_lock locked(lock);
        answered = a;
        asked = true;
        changed.notify_all();
        // Held until the window's thread has taken what was queued, so that the end of the
        // thread queues nothing in between.
        changed.wait_for(locked, std::chrono::seconds(10), [&] { return release; });
    });
    qApp->installEventFilter(&count);
    worker.start();
    EXPECT_TRUE(fwtest::pumpUntil(
        [&] {
            std::lock_guard locked(lock);
            return asked;
        },
        5000));
    QCoreApplication::sendPostedEvents(qApp, QEvent::MetaCall);
    qApp->removeEventFilter(&count);
    {
        std::lock_guard locked(lock);
        release = true;
        changed.notify_all();
    }
    EXPECT_TRUE(fwtest::waitForWorkerEnd(worker, 5000));
    EXPECT_FALSE(answered);
    EXPECT_FALSE(ran);
    EXPECT_EQ(count.calls, 0) << "a call was queued for a stopped asker";
}
