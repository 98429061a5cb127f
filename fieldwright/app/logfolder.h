#pragma once
// The log folder "Fieldwright Logs" in Documents: the rename of an older
// release's single log, the rotation, and the new log file of this run.

#include <QString>

class QDateTime;
class QFile;
class QSettings;

namespace LogFolder {

// Documents + "/Fieldwright Logs".
QString path(const QString& documentsDir);
// "Fieldwright_" + time as "yyyy.MM.dd-hh.mm.ss" + ".txt".
QString fileName(const QDateTime& time);
// Moves Documents/Fieldwright_log.txt to a name of its birth time, in Documents.
void renameLegacyLog(const QString& documentsDir);
// maxLogs, written as 20 when absent.
int maxLogs(QSettings& settings);
// maxLogBytes: the bound of one log file's size (64 MiB when absent).
qint64 maxLogBytes(QSettings& settings);
// Deletes the oldest log when maxLogs (written as 20 when absent) or more exist.
void rotate(const QString& logDir, QSettings& settings);
// Steps of the start: folder, legacy rename, rotation, and the new file opened
// write-only as text, never over another run's log (a second start in the same
// second gets the name with "_01" behind the stamp). Null when the folder or the
// file cannot be made; the file lives until the process ends.
QFile* openNewLog(const QString& documentsDir, QSettings& settings);
// The file a full log goes on in: the oldest log goes when maxLogs or more
// exist, and a new one of the time now is made. Logs nothing (it runs inside
// the log's handler).
QFile* openNextLog(const QString& logDir, int maxLogs);

}  // namespace LogFolder
