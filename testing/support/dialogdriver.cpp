/*
 * Finds widgets by object name and works them through their own Qt calls, reporting what a person
 * could not do as a test failure and a false result. Waiting runs the event loop up to a deadline.
 * Windows that block their caller are handled by a poll set up beforehand, and a test listener
 * ends polls that are left over.
 */
#include "dialogdriver.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPointer>
#include <QTimer>

#include <memory>
#include <utility>

namespace fwtest {

QString screenshotDir()
{
    return QStringLiteral(FW_BINARY_DIR "/screenshots");
}

QString saveScreenshot(QWidget* widget, const QString& name)
{
    if (!widget)
        return {};
    widget->ensurePolished();
    // A widget that was never given a size takes the one its layout suggests; a size set
    // explicitly is kept.
    if (widget->size().isEmpty() || !widget->testAttribute(Qt::WA_Resized))
        widget->adjustSize();
    QDir().mkpath(screenshotDir());
    const QString path = screenshotDir() + QLatin1Char('/') + name + QStringLiteral(".png");
    const QPixmap picture = widget->grab();
    if (picture.isNull() || !picture.save(path))
        return {};
    return path;
}

bool SignalWait::wait(int ms, int count)
{
    // One deadline covers all the signals: with 1000 ms for two, a first signal after 300 ms
    // leaves 700 ms for the second. Signals seen since construction count, so the wait may return
    // at once.
    const QDeadlineTimer deadline(ms);
    while (m_spy.count() < count) {
        const qint64 left = deadline.remainingTime();
        if (left <= 0)
            return false;
        m_spy.wait(int(left));
    }
    return true;
}

namespace {

// The polls of whenModalShows still waiting; none outlives the test that set it,
// lest it act with that test's gone locals on a later test's window.
class PendingModalPolls : public ::testing::EmptyTestEventListener
{
public:
    static void add(QTimer* poll)
    {
        // Registered once, at the first use. GoogleTest's listener list owns it from then on, so
        // it is not deleted here.
        static PendingModalPolls* listener = [] {
            auto* l = new PendingModalPolls;
            ::testing::UnitTest::GetInstance()->listeners().Append(l);
            return l;
        }();
        listener->m_polls.append(poll);
    }

private:
    void OnTestEnd(const ::testing::TestInfo&) override
    {
        const QList<QPointer<QTimer>> polls = std::exchange(m_polls, {});
        for (const QPointer<QTimer>& poll : polls) {
            // The pointer is null when the timer is already gone, and a poll that has finished is
            // stopped but may still await deletion. Only one that is still waiting is a failure.
            if (poll && poll->isActive()) {
                ADD_FAILURE() << "no modal window showed before the test ended";
                delete poll.data();
            }
        }
    }

    QList<QPointer<QTimer>> m_polls;
};

}  // namespace

void whenModalShows(std::function<void(QWidget*)> act, int ms)
{
    auto* poll = new QTimer(qApp);
    PendingModalPolls::add(poll);
    auto deadline = std::make_shared<QDeadlineTimer>(ms);
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, deadline, act = std::move(act)] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && modal->isVisible()) {
            // The timer is stopped before act, which may run a nested event loop and would be
            // called again from there. It is deleted later, not now, since this lambda belongs to
            // its connection.
            poll->stop();
            poll->deleteLater();
            act(modal);
        } else if (deadline->hasExpired()) {
            poll->stop();
            poll->deleteLater();
            ADD_FAILURE() << "no modal window showed";
        }
    });
    poll->start();
}

bool DialogDriver::click(const QString& name)
{
    auto* button = find<QAbstractButton>(name);
    if (!button)
        return false;
    // isVisibleTo asks whether the button would show if its window did, so a dialog that was never
    // shown can be driven too.
    if (!button->isEnabled() || !button->isVisibleTo(button->window())) {
        ADD_FAILURE() << qPrintable(name) << " cannot be clicked (" << (button->isEnabled() ? "hidden" : "disabled")
                      << ")";
        return false;
    }
    // Slots connected directly run before this returns. If one opens a dialog with exec,
    // whenModalShows must have been called before the click.
    button->click();
    return true;
}

bool DialogDriver::type(const QString& name, const QString& text)
{
    auto* edit = find<QLineEdit>(name);
    if (!edit)
        return false;
    edit->setFocus();
    edit->selectAll();
    // Replaces the selection, and an empty text clears the field. The result is validated, so text
    // that the field's validator refuses does not go in.
    edit->insert(text);
    return true;
}

bool DialogDriver::choose(const QString& name, const QString& text)
{
    auto* combo = find<QComboBox>(name);
    if (!combo)
        return false;
    const int index = combo->findText(text);
    if (index < 0) {
        ADD_FAILURE() << qPrintable(name) << " has no entry " << qPrintable(text);
        return false;
    }
    // This emits currentIndexChanged but not activated, which Qt keeps for a choice by the user.
    combo->setCurrentIndex(index);
    return true;
}

bool DialogDriver::setChecked(const QString& name, bool checked)
{
    auto* button = find<QAbstractButton>(name);
    if (!button)
        return false;
    // A change goes through click, so the button's handlers run and a disabled button fails. A
    // button already in the wanted state is left alone, even when disabled.
    if (button->isChecked() != checked)
        return click(name);
    return true;
}

QString DialogDriver::text(const QString& name) const
{
    QWidget* w = find(name);
    if (auto* label = qobject_cast<QLabel*>(w))
        return label->text();
    // The text is returned as set, with the ampersand of a shortcut: "&Close", not "Close".
    if (auto* button = qobject_cast<QAbstractButton*>(w))
        return button->text();
    if (auto* edit = qobject_cast<QLineEdit*>(w))
        return edit->text();
    if (auto* combo = qobject_cast<QComboBox*>(w))
        return combo->currentText();
    // Reached for a missing widget, which find has reported, and for a widget of another type,
    // which gives no failure.
    return {};
}

bool DialogDriver::isEnabled(const QString& name) const
{
    QWidget* w = find(name);
    // A widget inside a disabled parent counts as disabled too.
    return w && w->isEnabled();
}

bool DialogDriver::untilIdle(int ms) const
{
    // The root may be deleted while events run; the guarded pointer then turns null and the wait
    // ends as idle.
    const QPointer<QWidget> root = m_root;
    return pumpUntil([&] { return !root || root->cursor().shape() != Qt::BusyCursor; }, ms);
}

void DialogDriver::missing(const QString& name) const
{
    ADD_FAILURE() << "no widget " << qPrintable(name) << " in "
                  << qPrintable(m_root ? m_root->objectName() : QStringLiteral("(none)"));
}

}  // namespace fwtest
