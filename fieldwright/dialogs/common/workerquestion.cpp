#include "workerquestion.h"

#include <QEvent>
#include <QPointer>
#include <QWidget>

#include <memory>

#include "kxworker.h"
#include "promptasker.h"

namespace {

// Withdraws the question when the dialog's window is hidden or goes.
class CloseWatch : public QObject
{
public:
    CloseWatch(QWidget* window, std::shared_ptr<PromptAsker> asker) : m_asker(std::move(asker))
    {
        if (!window)
            return;
        window->installEventFilter(this);
        connect(window, &QObject::destroyed, this, [this] { m_asker->withdraw(); });
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Hide || event->type() == QEvent::Close)
            m_asker->withdraw();
        return false;
    }

private:
    std::shared_ptr<PromptAsker> m_asker;
};

}  // namespace

bool WorkerQuestion::ask(QWidget* dialog, KXWorker* worker, const std::function<void()>& box)
{
    QWidget* window = dialog ? dialog->window() : nullptr;
    if (!worker || worker->isCancelled())
        return false;
    const QPointer<KXWorker> asking(worker);
    auto asker = std::make_shared<PromptAsker>();
    CloseWatch watch(window, asker);
    QObject::connect(worker, &QObject::destroyed, &watch, [asker] { asker->withdraw(); });
    {
        PromptAsker::Scope scope(asker);
        box();
    }
    return !asker->isWithdrawn() && asking && !asking->isCancelled();
}
