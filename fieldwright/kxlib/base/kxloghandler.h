#pragma once
// The process's message handler: every message becomes one line of the log file.

#include <QtGlobal>
#include <QString>

class QFile;

// Installs myMessageOutput over the handler in place before it.
class KXLogHandler
{
public:
    // The file must be open for writing as text and outlive the handler.
    // Returns false, installing nothing, when it is not.
    static bool install(QFile* logFile);
    // Puts the earlier handler back and lets go of the file.
    static void uninstall();
    static bool isInstalled();
};

// Hands the message to the earlier handler, then appends it and a line feed
// to the log file and flushes; aborts after writing a fatal message.
void myMessageOutput(QtMsgType type, const QMessageLogContext& context, const QString& msg);
