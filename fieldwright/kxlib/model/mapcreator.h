#pragma once
// Which application, library and user wrote the map.

#include <QString>

class MapCreator
{
public:
    MapCreator();
    ~MapCreator() = default;

    // Build date, time and source revision of the library.
    static QString buildStamp();

    static const QString s_tagname;

    QString m_application;
    QString m_applicationVersion;
    QString m_library;
    QString m_libraryVersion;
    QString m_user;
};
