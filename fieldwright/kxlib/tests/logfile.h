#pragma once
// The log written to a real file by the process's handler, at a chosen level,
// for tests that look at what reaches the user's log folder.

#include <QByteArray>
#include <QFile>
#include <QFileInfo>

#include "kxdebug.h"
#include "kxloghandler.h"
#include "testhome.h"

namespace fwtest {

class LogFile
{
public:
    explicit LogFile(int level)
    {
        m_prevLevel = g_kxlibDebugLevel;
        g_kxlibDebugLevel = level;
        // Nothing on the console: only the file.
        m_outer = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
        m_file.setFileName(QString::fromStdString((freshDir("log") / "fieldwright.log").string()));
        m_open = m_file.open(QIODevice::WriteOnly | QIODevice::Text) && KXLogHandler::install(&m_file);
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
