#include "kxloghandler.h"

#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>

#include <cstdlib>
#include <memory>

namespace {

struct LogState
{
    QMutex mutex;
    QFile* file = nullptr;
    std::unique_ptr<QFile> owned;  // a file the handler went on to
    qint64 maxBytes = 0;
    KXLogHandler::NextFile next;
    QtMessageHandler previous = nullptr;
    bool installed = false;
};

LogState& state()
{
    static LogState s;
    return s;
}

// What a full file keeps free for the line that names the next one.
qint64 noteRoom(qint64 maxBytes)
{
    return qMin<qint64>(512, maxBytes / 4);
}

// Ends the full file with a line naming the next one and goes on in that.
// Runs under the lock: nothing here may log.
void goOn(LogState& s)
{
    std::unique_ptr<QFile> next(s.next ? s.next() : nullptr);
    QByteArray note = "Log file reached its bound of " + QByteArray::number(s.maxBytes) + " bytes; ";
    note += next ? "the log goes on in " + QFileInfo(*next).fileName().toUtf8() : QByteArray("no next log file, the log ends here");
    note = note.left(noteRoom(s.maxBytes) - 1) + '\n';
    s.file->write(note);
    s.file->flush();
    s.file = next.get();
    s.owned = std::move(next);
}

}  // namespace

void myMessageOutput(QtMsgType type, const QMessageLogContext& context, const QString& msg)
{
    LogState& s = state();
    {
        QMutexLocker lock(&s.mutex);
        if (s.previous)
            s.previous(type, context, msg);
        if (s.file) {
            QByteArray line = msg.toUtf8();
            line += '\n';
            if (s.maxBytes > 0) {
                const qint64 room = s.maxBytes - noteRoom(s.maxBytes);
                if (s.file->pos() + line.size() > room)
                    goOn(s);
                // A line longer than a whole file is cut to fit one.
                if (line.size() > room)
                    line = line.left(room - 1) + '\n';
            }
            if (s.file) {
                s.file->write(line);
                s.file->flush();
            }
        }
    }
    if (type == QtFatalMsg)
        std::abort();
}

bool KXLogHandler::install(QFile* logFile, qint64 maxBytes, NextFile next)
{
    if (!logFile || !logFile->isOpen() || !logFile->isWritable())
        return false;
    LogState& s = state();
    QMutexLocker lock(&s.mutex);
    if (s.installed)
        return false;
    s.file = logFile;
    s.maxBytes = qMax<qint64>(0, maxBytes);
    s.next = std::move(next);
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
    s.file = nullptr;
    s.owned.reset();
    s.next = nullptr;
    s.maxBytes = 0;
    s.installed = false;
}

bool KXLogHandler::isInstalled()
{
    LogState& s = state();
    QMutexLocker lock(&s.mutex);
    return s.installed;
}
