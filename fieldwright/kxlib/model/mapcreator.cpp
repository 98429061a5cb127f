/*
 * Fills a fresh creator record with placeholder application values, the user from the environment
 * and a library stamp, which buildStamp() also gives out alone.
 */
#include "mapcreator.h"

#include <QDate>
#include <QLocale>
#include <QTime>

const QString MapCreator::s_tagname = QStringLiteral("Creator");

namespace {

#ifndef FW_SOURCE_REVISION
// Used when the build defines no revision; it has the seven characters that stamp() keeps.
#define FW_SOURCE_REVISION "0000000"
#endif

// The library's build stamp: build date and time of this file and the source revision.
QString stamp()
{
    const QDate d = QLocale::c().toDate(QString::fromLatin1(__DATE__).simplified(), QStringLiteral("MMM d yyyy"));
    // The date and time are those of compiling this file, so rebuilding other files alone doesn't
    // move them.
    return d.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' ') + QString::fromLatin1(__TIME__)
           + QLatin1Char(' ') + QString::fromLatin1(FW_SOURCE_REVISION).left(7);
}

}  // namespace

MapCreator::MapCreator()
    : m_application(QStringLiteral("Unknown")),
      m_applicationVersion(QStringLiteral("Unknown")),
      m_library(QStringLiteral("KXLib")),
      m_libraryVersion(stamp()),
      m_user(qEnvironmentVariable("USER"))
{
}

QString MapCreator::buildStamp()
{
    return stamp();
}
