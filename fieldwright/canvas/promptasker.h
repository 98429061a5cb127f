#pragma once
// Whom a box is asked for when it is not the window's own question: a run on another thread,
// or a dialog's worker. Once withdrawn (its asker no longer waits, its dialog closed), no box
// is shown for it and the one showing closes unanswered.

#include <QList>
#include <QPointer>

#include <atomic>
#include <memory>

class QDialog;

class PromptAsker : public std::enable_shared_from_this<PromptAsker>
{
public:
    // Any thread: the box showing for it closes (on the window's thread); none is shown later.
    void withdraw();
    bool isWithdrawn() const { return m_withdrawn.load(); }

    // GUI thread: the boxes asked while the scope lives are for asker. Scopes nest.
    class Scope
    {
    public:
        explicit Scope(std::shared_ptr<PromptAsker> asker);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        std::shared_ptr<PromptAsker> m_previous;
    };

    // GUI thread: whether the box asked now is for an asker withdrawn.
    static bool withdrawnNow();
    // GUI thread: box, about to run modally, is rejected when the asker of the box asked now
    // withdraws.
    static void closeWithAsker(QDialog* box);

private:
    void closeBoxes();

    std::atomic<bool> m_withdrawn {false};
    QList<QPointer<QDialog>> m_boxes;  // GUI thread
};
