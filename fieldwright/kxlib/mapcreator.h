#pragma once
// Which application, library and user wrote the map.

#include <QString>

class MapCreator
{
public:
    MapCreator();

    static const QString s_tagname;

    QString m_application;
    QString m_applicationVersion;
    QString m_library;
    QString m_libraryVersion;
    QString m_user;
};
