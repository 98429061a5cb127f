#include "kxloghandler.h"

#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QTextStream>

#include <cstdlib>
#include <memory>

namespace {

struct LogState
{
    QMutex mutex;
    QFile* file = nullptr;
    std::unique_ptr<QTextStream> stream;
    QtMessageHandler previous = nullptr;
    bool installed = false;
};

LogState& state()
{
    static LogState s;
    return s;
}

}  // namespace

void myMessageOutput(QtMsgType type, const QMessageLogContext& context, const QString& msg)
{
    LogState& s = state();
    {
        QMutexLocker lock(&s.mutex);
        if (s.previous)
            s.previous(type, context, msg);
        if (s.stream) {
            *s.stream << msg << '\n';
            s.stream->flush();
            s.file->flush();
        }
    }
    if (type == QtFatalMsg)
        std::abort();
}

bool KXLogHandler::install(QFile* logFile)
{
    if (!logFile || !logFile->isOpen() || !logFile->isWritable())
        return false;
    LogState& s = state();
    QMutexLocker lock(&s.mutex);
    if (s.installed)
        return false;
    s.file = logFile;
    s.stream = std::make_unique<QTextStream>(logFile);
    s.installed = true;
    // A message arriving now waits for the lock, so it sees the previous handler set.
    s.previous = qInstallMessageHandler(myMessageOutput);
    return true;
}

void KXLogHandler::uninstall()
{
    LogState& s = state();
    QMutexLocker lock(&s.mutex);
    if (!s.installed)
        return;
    qInstallMessageHandler(s.previous);
    s.previous = nullptr;
    s.stream.reset();
    s.file = nullptr;
    s.installed = false;
}

bool KXLogHandler::isInstalled()
{
    LogState& s = state();
    QMutexLocker lock(&s.mutex);
    return s.installed;
}
