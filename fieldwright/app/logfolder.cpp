#include "logfolder.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

namespace LogFolder {

namespace {
const QString kStamp = QStringLiteral("yyyy.MM.dd-hh.mm.ss");
const QString kPrefix = QStringLiteral("Fieldwright_");
constexpr int kDefaultMaxLogs = 20;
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
    QDateTime born = QFileInfo(from).birthTime();
    if (!born.isValid())
        born = QFileInfo(from).lastModified();
    const QString to = documentsDir + QLatin1Char('/') + fileName(born);
    if (QFile::rename(from, to))
        qDebug() << "Renamed old log" << to;
    else
        qDebug() << "Tried and failed to rename old log to" << to;
}

void rotate(const QString& logDir, QSettings& settings)
{
    QStringList logs = QDir(logDir).entryList(QDir::Files | QDir::Readable | QDir::NoSymLinks, QDir::Name);
    logs = logs.filter(kPrefix, Qt::CaseSensitive);
    if (!settings.contains(QStringLiteral("maxLogs")))
        settings.setValue(QStringLiteral("maxLogs"), kDefaultMaxLogs);
    const int maxLogs = settings.value(QStringLiteral("maxLogs"), kDefaultMaxLogs).toInt();
    if (logs.size() >= maxLogs && !logs.isEmpty()) {
        qDebug().nospace() << "Removing:" << logs.first();
        QFile::remove(QDir(logDir).filePath(logs.first()));
    }
}

QFile* openNewLog(const QString& documentsDir, QSettings& settings)
{
    const QString dir = path(documentsDir);
    if (!QDir(dir).exists() && !QDir().mkpath(dir)) {
        qDebug() << "BUG! Couldn't create directory:" << dir;
        return nullptr;
    }
    renameLegacyLog(documentsDir);
    rotate(dir, settings);
    auto* file = new QFile(dir + QLatin1Char('/') + fileName(QDateTime::currentDateTime()));
    if (!file->open(QIODevice::WriteOnly | QIODevice::Text | QIODevice::Truncate)) {
        delete file;
        return nullptr;
    }
    return file;
}

}  // namespace LogFolder
