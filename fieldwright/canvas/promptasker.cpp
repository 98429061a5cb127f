/*
 * Ties modal boxes to whoever waits for their answer, through the asker that the innermost live
 * Scope put in s_current. closeWithAsker lists a box with that asker. withdraw, from whatever
 * thread, sets the flag and queues closeBoxes onto the application's thread, which the list
 * belongs to.
 */
#include "promptasker.h"

#include <QCoreApplication>
#include <QDialog>

#include <utility>

namespace {

std::shared_ptr<PromptAsker> s_current;  // GUI thread

}  // namespace

void PromptAsker::withdraw()
{
    if (m_withdrawn.exchange(true))
        return;
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, [self = shared_from_this()] { self->closeBoxes(); }, Qt::QueuedConnection);
}

void PromptAsker::closeBoxes()
{
    // The list is emptied first, so a reject that leads back here finds nothing to close twice.
    for (const QPointer<QDialog>& box : std::exchange(m_boxes, {}))
        if (box && box->isVisible())
            box->reject();
}

PromptAsker::Scope::Scope(std::shared_ptr<PromptAsker> asker) : m_previous(std::exchange(s_current, std::move(asker)))
{
}

PromptAsker::Scope::~Scope()
{
    s_current = std::move(m_previous);
}

bool PromptAsker::withdrawnNow()
{
    return s_current && s_current->isWithdrawn();
}

void PromptAsker::closeWithAsker(QDialog* box)
{
    if (!s_current || !box)
        return;
    s_current->m_boxes.removeAll(nullptr);
    s_current->m_boxes << box;
    // Withdrawn already: its close was handed out before the box was there.
    if (s_current->isWithdrawn())
        QMetaObject::invokeMethod(box, [box = QPointer<QDialog>(box)] { if (box) box->reject(); }, Qt::QueuedConnection);
}
