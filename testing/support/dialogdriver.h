#pragma once
// Drives a dialog as a person would, on the offscreen platform: widgets found
// by object name, clicks on enabled buttons only, typing, bounded waits for
// signals and modal windows, and a screenshot of what the dialog shows. With
// the workers' kit: answering a worker's question, moving the test clock and
// bounded waits for a condition (pumpUntil).

#include <QSignalSpy>
#include <QString>
#include <QWidget>

#include <functional>

#include "workerkit.h"

class QAbstractButton;

namespace fwtest {

// Where the dialogs' screenshots go: screenshots/ in the build tree.
QString screenshotDir();
// Renders the widget (shown or not) into <screenshotDir>/<name>.png; its
// path, or empty when it could not be written.
QString saveScreenshot(QWidget* widget, const QString& name);

// A wait for a signal that starts listening when made, so that the action
// that causes the signal goes between making it and waiting.
class SignalWait
{
public:
    template <typename Signal>
    SignalWait(const typename QtPrivate::FunctionPointer<Signal>::Object* sender, Signal signal)
        : m_spy(sender, signal)
    {
    }
    // Runs the event loop until count signals came in all, at most ms; true when they did.
    bool wait(int ms, int count = 1);
    int count() const { return int(m_spy.count()); }
    // The arguments of the signal seen at index.
    QList<QVariant> at(int index) const { return m_spy.at(index); }

private:
    QSignalSpy m_spy;
};

// Calls act with the next modal widget once it shows, if one shows within ms
// of this call (from the event loop of whatever runs meanwhile, such as a
// dialog's exec). A modal that never shows is a test failure.
void whenModalShows(std::function<void(QWidget*)> act, int ms = 5000);

class DialogDriver
{
public:
    explicit DialogDriver(QWidget* root) : m_root(root) {}

    QWidget* root() const { return m_root; }

    // The root or its descendant of that object name and type; null, with a
    // test failure, when there is none.
    template <typename T = QWidget>
    T* find(const QString& name) const
    {
        T* found = findOptional<T>(name);
        if (!found)
            missing(name);
        return found;
    }
    // As find, without the failure.
    template <typename T = QWidget>
    T* findOptional(const QString& name) const
    {
        if (!m_root)
            return nullptr;
        if (m_root->objectName() == name)
            if (T* self = qobject_cast<T*>(m_root))
                return self;
        return m_root->findChild<T*>(name);
    }

    // Clicks the button as a person can: only when it is enabled and shown
    // within its window; false (and a test failure) otherwise.
    bool click(const QString& name);
    // Types into a line edit, replacing its text.
    bool type(const QString& name, const QString& text);
    // Chooses the combo box entry of that text.
    bool choose(const QString& name, const QString& text);
    bool setChecked(const QString& name, bool checked);
    // The text a label, button or line edit shows.
    QString text(const QString& name) const;
    bool isEnabled(const QString& name) const;
    // Handles events until the root shows no busy cursor (the worker of its press ended), at
    // most ms; true when it went.
    bool untilIdle(int ms = 30000) const;

    QString screenshot(const QString& name) const { return saveScreenshot(m_root, name); }

private:
    void missing(const QString& name) const;

    QWidget* m_root;
};

}  // namespace fwtest
