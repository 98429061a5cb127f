#pragma once
// Input queued as the window system queues it (a person's key or click), not sent to the
// widget at once as QTest does: so an event loop that holds input back holds it too.
// QtGui exports these entries of its platform layer; their header is not installed.

#include <QEvent>
#include <QPointF>
#include <QString>
#include <QWindow>

class QWindowSystemInterface
{
public:
    struct AsynchronousDelivery
    {
    };
    template <typename Delivery>
    static bool handleKeyEvent(QWindow* window, QEvent::Type t, int k, Qt::KeyboardModifiers mods,
                               const QString& text = QString(), bool autorep = false, ushort count = 1);
    template <typename Delivery>
    static bool handleMouseEvent(QWindow* window, const QPointF& local, const QPointF& global, Qt::MouseButtons state,
                                 Qt::MouseButton button, QEvent::Type type, Qt::KeyboardModifiers mods = Qt::NoModifier,
                                 Qt::MouseEventSource source = Qt::MouseEventNotSynthesized);
    template <typename Delivery>
    static void handleWindowStateChanged(QWindow* window, Qt::WindowStates newState, int oldState = -1);
};

namespace fwtest {

inline void queueKeyClick(QWindow* window, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    using W = QWindowSystemInterface;
    W::handleKeyEvent<W::AsynchronousDelivery>(window, QEvent::KeyPress, key, mods);
    W::handleKeyEvent<W::AsynchronousDelivery>(window, QEvent::KeyRelease, key, mods);
}

inline void queueMouseClick(QWindow* window, const QPointF& at)
{
    using W = QWindowSystemInterface;
    const QPointF global = window->mapToGlobal(at);
    W::handleMouseEvent<W::AsynchronousDelivery>(window, at, global, Qt::LeftButton, Qt::LeftButton,
                                                 QEvent::MouseButtonPress);
    W::handleMouseEvent<W::AsynchronousDelivery>(window, at, global, Qt::NoButton, Qt::LeftButton,
                                                 QEvent::MouseButtonRelease);
}

// The window's state as the window system reports a person's minimize or restore: the widget
// gets a spontaneous hide (or show) and stays visible, as on a desktop.
inline void queueWindowState(QWindow* window, Qt::WindowStates state)
{
    using W = QWindowSystemInterface;
    W::handleWindowStateChanged<W::AsynchronousDelivery>(window, state);
}

}  // namespace fwtest
