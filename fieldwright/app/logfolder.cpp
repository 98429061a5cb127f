/*
 * Keeps the run's log files in one folder under Documents, named by time from the year down to the
 * second, so that sorting by name is sorting by age. openNewLog makes the folder, renames the
 * legacy log, rotates and then creates the file; openNextLog does only the last two steps, with a
 * limit passed in instead of read from the settings. In both the deletion comes before the
 * creation, so the new file is never the one removed.
 */
#include "logfolder.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <memory>

#include "kxclock.h"

namespace LogFolder {

namespace {
const QString kStamp = QStringLiteral("yyyy.MM.dd-hh.mm.ss");
const QString kPrefix = QStringLiteral("Fieldwright_");
constexpr int kDefaultMaxLogs = 20;
constexpr qint64 kDefaultMaxLogBytes = 64ll * 1024 * 1024;

// A new file of the time's name, made here and now: a run that began in the
// same second has the plain name, so this one takes "_01" to "_99" behind the
// stamp, which sorts after it. Null when no name is free or the folder refuses.
QFile* createLog(const QString& dir, const QDateTime& time)
{
    for (int n = 0; n < 100; ++n) {
        QString name = fileName(time);
        // The name ends in the four characters of ".txt", so the number goes in before them:
        // "10.15.30.txt" becomes "10.15.30_01.txt".
        if (n > 0)
            name.insert(name.size() - 4, QStringLiteral("_%1").arg(n, 2, 10, QLatin1Char('0')));
        auto file = std::make_unique<QFile>(dir + QLatin1Char('/') + name);
        // NewOnly makes the open fail when the file exists, so the test and the creation are one
        // step and two processes cannot both take a name.
        if (file->open(QIODevice::WriteOnly | QIODevice::Text | QIODevice::NewOnly))
            return file.release();
        // A file that is there means a taken name, and the next number is tried; no file means
        // that the open failed for another reason.
        if (!file->exists())
            return nullptr;
    }
    return nullptr;
}

// The name of the oldest log when maxLogs or more exist, after deleting it; empty otherwise.
QString removeOldest(const QString& logDir, int maxLogs)
{
    QStringList logs = QDir(logDir).entryList(QDir::Files | QDir::Readable | QDir::NoSymLinks, QDir::Name);
    logs = logs.filter(kPrefix, Qt::CaseSensitive);
    // With a limit of 20, the 20th log makes room and the new file brings the count back to 20.
    // The second test keeps first() off an empty list when the limit is zero or less.
    if (logs.size() < maxLogs || logs.isEmpty())
        return QString();
    QFile::remove(QDir(logDir).filePath(logs.first()));
    return logs.first();
}
}  // namespace

QString path(const QString& documentsDir)
{
    return documentsDir + QStringLiteral("/Fieldwright Logs");
}

QString fileName(const QDateTime& time)
{
    return kPrefix + time.toString(kStamp) + QStringLiteral(".txt");
}

void renameLegacyLog(const QString& documentsDir)
{
    const QDir docs(documentsDir);
    const QStringList files =
        docs.entryList(QDir::Files | QDir::Readable | QDir::NoSymLinks, QDir::Name);
    const QString legacy = QStringLiteral("Fieldwright_log.txt");
    if (!files.contains(legacy) || !docs.exists(legacy))
        return;
    const QString from = docs.filePath(legacy);
    // Some file systems keep no birth time; the last change then stands in for it.
    QDateTime born = QFileInfo(from).birthTime();
    if (!born.isValid())
        born = QFileInfo(from).lastModified();
    const QString to = documentsDir + QLatin1Char('/') + fileName(born);
    if (QFile::rename(from, to))
        qDebug() << "Renamed old log" << to;
    else
        qDebug() << "Tried and failed to rename old log to" << to;
}

int maxLogs(QSettings& settings)
{
    if (!settings.contains(QStringLiteral("maxLogs")))
        settings.setValue(QStringLiteral("maxLogs"), kDefaultMaxLogs);
    return settings.value(QStringLiteral("maxLogs"), kDefaultMaxLogs).toInt();
}

qint64 maxLogBytes(QSettings& settings)
{
    return settings.value(QStringLiteral("maxLogBytes"), kDefaultMaxLogBytes).toLongLong();
}

void rotate(const QString& logDir, QSettings& settings)
{
    const QString removed = removeOldest(logDir, maxLogs(settings));
    if (!removed.isEmpty())
        qDebug().nospace() << "Removing:" << removed;
}

QFile* openNewLog(const QString& documentsDir, QSettings& settings)
{
    const QString dir = path(documentsDir);
    if (!QDir(dir).exists() && !QDir().mkpath(dir)) {
        qDebug() << "BUG! Couldn't create directory:" << dir;
        return nullptr;
    }
    // The renamed log stays in Documents itself, so the rotation of the log folder does not count
    // it.
    renameLegacyLog(documentsDir);
    rotate(dir, settings);
    return createLog(dir, KXClock::current()->currentDateTime());
}

QFile* openNextLog(const QString& logDir, int maxLogs)
{
    removeOldest(logDir, maxLogs);
    return createLog(logDir, KXClock::current()->currentDateTime());
}

}  // namespace LogFolder
