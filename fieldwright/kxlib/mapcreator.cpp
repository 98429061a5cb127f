/*
 * Fills a fresh creator record with placeholder application values, the library's name and build
 * stamp, and the user from the environment.
 */
#include "mapcreator.h"

#include <QDate>
#include <QLocale>
#include <QTime>

const QString MapCreator::s_tagname = QStringLiteral("Creator");

namespace {

// The library's build stamp: build date and time of this file.
QString buildStamp()
{
    // The compiler pads a one-digit day with a second space; simplified() removes it so that "MMM
    // d yyyy" matches.
    const QDate d = QLocale::c().toDate(QString::fromLatin1(__DATE__).simplified(), QStringLiteral("MMM d yyyy"));
    return d.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' ') + QString::fromLatin1(__TIME__);
}

}  // namespace

MapCreator::MapCreator()
    : m_application(QStringLiteral("Unknown")),
      m_applicationVersion(QStringLiteral("Unknown")),
      m_library(QStringLiteral("KXLib")),
      m_libraryVersion(buildStamp()),
      m_user(qEnvironmentVariable("USER"))
{
}
