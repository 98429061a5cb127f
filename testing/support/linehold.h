#pragma once
// Holds the first thread other than the maker's that logs a line holding a text, until the
// gate opens: a thread stopped there stands between two steps of its own.

#include <QString>
#include <QThread>
#include <QtGlobal>

#include <atomic>

#include "threadgate.h"

namespace fwtest {

class LineHold
{
public:
    explicit LineHold(const QString& text) : m_text(text), m_maker(QThread::currentThread())
    {
        s_self = this;
        m_previous = qInstallMessageHandler(&LineHold::handler);
    }
    // The thread held must be gone past its line before the hold goes.
    ~LineHold()
    {
        gate.open();
        // A line another thread logs meanwhile finds no hold; one in the handler ends first.
        s_self.store(nullptr);
        while (s_inHandler.load() > 0)
            QThread::yieldCurrentThread();
        qInstallMessageHandler(m_previous);
    }
    LineHold(const LineHold&) = delete;
    LineHold& operator=(const LineHold&) = delete;

    ThreadGate gate;

private:
    static void handler(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        ++s_inHandler;
        if (LineHold* self = s_self.load()) {
            if (self->m_previous)
                self->m_previous(type, context, message);
            if (QThread::currentThread() != self->m_maker && message.contains(self->m_text)
                && !self->m_taken.exchange(true))
                self->gate.hold();
        }
        --s_inHandler;
    }

    static inline std::atomic<LineHold*> s_self {nullptr};
    static inline std::atomic<int> s_inHandler {0};
    const QString m_text;
    QThread* const m_maker;
    std::atomic<bool> m_taken {false};
    QtMessageHandler m_previous = nullptr;
};

}  // namespace fwtest
