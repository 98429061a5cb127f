#pragma once
// The bundled fixture catalogue, loaded for a demonstration test and put back as it was.

#include <QString>

#include "platform.h"
#include "platformmap.h"
#include "testhome.h"

namespace fwtest {

class DemoCatalogue
{
public:
    // False when the bundled catalogue did not load.
    bool load()
    {
        platform first;
        m_had = platformmap_get_platform_by_index(first, 0);
        const QString resources = QStringLiteral(FW_SOURCE_DIR "/fieldwright/resources");
        if (platformmap_load_fixtures_file(resources + QStringLiteral("/fixtures.xml")))
            return false;
        platformmap_set_bundled_folder(resources);
        return true;
    }
    void restore()
    {
        platformmap_set_bundled_folder(QString());
        if (!m_had)
            platformmap_load_fixtures_file(QString::fromStdString((freshDir("none") / "missing.xml").string()));
    }

private:
    bool m_had = false;
};

}  // namespace fwtest
