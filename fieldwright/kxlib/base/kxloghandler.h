#pragma once
// The process's message handler: every message becomes one line of the log file.

#include <QtGlobal>
#include <QString>

#include <functional>

class QFile;

// Installs myMessageOutput over the handler in place before it.
class KXLogHandler
{
public:
    // The next log file, open for writing, handed over to the handler; null
    // when none can be made. Called under the handler's lock: it must not log.
    using NextFile = std::function<QFile*()>;

    // The file must be open for writing as text and outlive the handler.
    // Returns false, installing nothing, when it is not. With maxBytes above 0
    // no file grows past it: a full one ends with a line naming the next file,
    // and the log goes on there (or ends, when next gives none).
    static bool install(QFile* logFile, qint64 maxBytes = 0, NextFile next = {});
    // Puts the earlier handler back and lets go of the file.
    static void uninstall();
    static bool isInstalled();
};

// Hands the message to the earlier handler, then appends it and a line feed
// to the log file and flushes; aborts after writing a fatal message.
void myMessageOutput(QtMsgType type, const QMessageLogContext& context, const QString& msg);
