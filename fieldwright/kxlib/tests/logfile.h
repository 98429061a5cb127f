#pragma once
// The log written to a real file by the process's handler, at a chosen level,
// for tests that look at what reaches the user's log folder.

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QDir>
#include <QStringList>

#include "kxdebug.h"
#include "kxloghandler.h"
#include "testhome.h"

namespace fwtest {

class LogFile
{
public:
    // With maxBytes above 0 the log goes on in "fieldwright.log.1", ".2", ... past it.
    explicit LogFile(int level, qint64 maxBytes = 0)
    {
        m_prevLevel = g_kxlibDebugLevel;
        g_kxlibDebugLevel = level;
        // Nothing on the console: only the file.
        m_outer = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
        m_file.setFileName(QString::fromStdString((freshDir("log") / "fieldwright.log").string()));
        const QString base = m_file.fileName();
        auto next = [base, n = 0]() mutable -> QFile* {
            auto* f = new QFile(base + QLatin1Char('.') + QString::number(++n));
            if (f->open(QIODevice::WriteOnly | QIODevice::Text))
                return f;
            delete f;
            return nullptr;
        };
        m_open = m_file.open(QIODevice::WriteOnly | QIODevice::Text) && KXLogHandler::install(&m_file, maxBytes, next);
    }
    ~LogFile()
    {
        KXLogHandler::uninstall();
        qInstallMessageHandler(m_outer);
        g_kxlibDebugLevel = m_prevLevel;
    }
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;

    bool isOpen() const { return m_open; }
    qint64 size() const { return QFileInfo(m_file.fileName()).size(); }
    // The log's files, the first one first.
    QStringList files() const
    {
        QStringList out {m_file.fileName()};
        for (int n = 1; QFileInfo::exists(m_file.fileName() + QLatin1Char('.') + QString::number(n)); ++n)
            out << m_file.fileName() + QLatin1Char('.') + QString::number(n);
        return out;
    }
    QByteArray contents() const
    {
        QFile f(m_file.fileName());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private:
    QFile m_file;
    QtMessageHandler m_outer = nullptr;
    int m_prevLevel = 0;
    bool m_open = false;
};

}  // namespace fwtest
