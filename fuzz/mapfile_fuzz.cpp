// Map file reader: arbitrary bytes read as a map file into a site model,
// which is then written back (when the file was read) and emptied. One model
// serves every input: making a model costs more than reading most inputs.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>

#include "rvmodel.h"

namespace {

std::string g_path;

void removeTemp()
{
    unlink(g_path.c_str());
}

const std::string& tempPath()
{
    if (g_path.empty()) {
        char tmpl[] = "/tmp/fwfuzz-map-XXXXXX";
        const int fd = mkstemp(tmpl);
        if (fd >= 0)
            close(fd);
        g_path = tmpl;
        atexit(removeTemp);
    }
    return g_path;
}

QCoreApplication* application()
{
    static int argc = 1;
    static char name[] = "mapfile_fuzz";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = new QCoreApplication(argc, argv);
    return app;
}

// The one model, emptied between inputs, with the header values that
// emptying keeps put back, so that no input sees the one before it.
RVModel& model()
{
    static RVModel* m = new RVModel();
    return *m;
}

void reset(RVModel& m)
{
    m.purge();
    MapEditor unknown;
    m.setMapEditor(unknown);
    m.m_siteConfiguration = SiteConfiguration();
    m.m_siteConfigurationSet = false;
    m.m_worldScale.clear();
    m.m_encryptionEnabled = false;
    m.m_generatorModeLevel = 100;
    m.m_generatorModeTime = 90;
    m.m_mapVersion = 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    application();
    const QString path = QString::fromStdString(tempPath());
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    RVModel& m = model();
    const RVOpenStatus status = m.open(path, size > 0 && (data[0] & 1));
    // A file refused whole left nothing to write.
    if (status != RVOpenStatus::CannotOpen && status != RVOpenStatus::InvalidXml) {
        QString text;
        m.getModelAsXMLDocument(text, 13);
    }
    reset(m);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
