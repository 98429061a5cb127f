#pragma once
// One entry of the update service's channel list.

#include <QString>

struct UpdateItem
{
    QString m_id;
    QString m_name;
    QString m_latestVersion;
    QString m_fileUrl;
    QString m_md5Hash;  // hexadecimal text
    bool m_public = false;
};
