#include "workerquestion.h"

#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <memory>

#include "kxworker.h"
#include "promptasker.h"

namespace {

// Withdraws the question when its worker stops or goes, or the dialog's window is hidden by
// the program or goes. A minimize hides the window too and leaves it visible: its worker still
// waits, so the question stays (its box goes and comes back with the window).
class CloseWatch : public QObject
{
public:
    CloseWatch(QWidget* window, KXWorker* worker, std::shared_ptr<PromptAsker> asker)
        : m_window(window), m_worker(worker), m_asker(std::move(asker))
    {
        if (window) {
            window->installEventFilter(this);
            connect(window, &QObject::destroyed, this, [this] { m_asker->withdraw(); });
        }
        connect(worker, &QObject::destroyed, this, [this] { m_asker->withdraw(); });
        // The stop flag tells nobody when it is set: looked at while the box is up.
        connect(&m_stopWatch, &QTimer::timeout, this, [this] {
            if (!m_worker || m_worker->isCancelled())
                m_asker->withdraw();
        });
        m_stopWatch.start(s_stopWatchMs);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A close the dialog refuses hides nothing; one it takes hides the window.
        if (watched == m_window && event->type() == QEvent::Hide && !m_window->isVisible())
            m_asker->withdraw();
        return false;
    }

private:
    static constexpr int s_stopWatchMs = 20;
    QPointer<QWidget> m_window;
    QPointer<KXWorker> m_worker;
    std::shared_ptr<PromptAsker> m_asker;
    QTimer m_stopWatch;
};

}  // namespace

bool WorkerQuestion::ask(QWidget* dialog, KXWorker* worker, const std::function<void()>& box)
{
    QWidget* window = dialog ? dialog->window() : nullptr;
    if (!worker || worker->isCancelled())
        return false;
    const QPointer<KXWorker> asking(worker);
    auto asker = std::make_shared<PromptAsker>();
    CloseWatch watch(window, worker, asker);
    {
        PromptAsker::Scope scope(asker);
        box();
    }
    return !asker->isWithdrawn() && asking && !asking->isCancelled();
}
