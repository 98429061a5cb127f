#pragma once
// Collects the log lines written while it lives, at a chosen log level.

#include <QMutex>
#include <QStringList>
#include <QtGlobal>

#include <functional>

#include "kxdebug.h"

namespace fwtest {

class LogCapture
{
public:
    explicit LogCapture(int level)
    {
        s_self = this;
        m_prevLevel = g_kxlibDebugLevel;
        m_prevStamp = g_kxlibDebugUseTimeStamp;
        g_kxlibDebugLevel = level;
        g_kxlibDebugUseTimeStamp = false;
        m_prev = qInstallMessageHandler(&LogCapture::handler);
    }
    ~LogCapture()
    {
        qInstallMessageHandler(m_prev);
        g_kxlibDebugLevel = m_prevLevel;
        g_kxlibDebugUseTimeStamp = m_prevStamp;
        s_self = nullptr;
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    QStringList lines() const
    {
        QMutexLocker locker(&m_lock);
        return m_lines;
    }
    QStringList matching(const QString& text) const { return lines().filter(text); }
    // Lines containing text once the quotes around their items are taken out.
    QStringList matchingUnquoted(const QString& text) const
    {
        QStringList out;
        for (const QString& l : lines())
            if (QString(l).remove(QLatin1Char('"')).contains(text))
                out << l;
        return out;
    }
    // Called with each line once it is kept, on the thread that wrote it, outside the capture's
    // lock: a test acts at a point of another thread's run. {} calls nothing.
    void setOnLine(std::function<void(const QString&)> onLine)
    {
        QMutexLocker locker(&m_lock);
        m_onLine = std::move(onLine);
    }
    void clear()
    {
        QMutexLocker locker(&m_lock);
        m_lines.clear();
    }

private:
    static void handler(QtMsgType, const QMessageLogContext&, const QString& msg)
    {
        if (LogCapture* self = s_self) {
            std::function<void(const QString&)> onLine;
            {
                QMutexLocker locker(&self->m_lock);
                self->m_lines << msg;
                onLine = self->m_onLine;
            }
            if (onLine)
                onLine(msg);
        }
    }

    static inline LogCapture* s_self = nullptr;
    mutable QMutex m_lock;
    QStringList m_lines;
    std::function<void(const QString&)> m_onLine;
    QtMessageHandler m_prev = nullptr;
    int m_prevLevel = 0;
    bool m_prevStamp = true;
};

}  // namespace fwtest
