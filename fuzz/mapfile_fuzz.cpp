// Map file reader: arbitrary bytes read as a map file into a site model,
// which is then written back and emptied.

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
    {
        RVModel model;
        model.open(path, size > 0 && (data[0] & 1));
        QString text;
        model.getModelAsXMLDocument(text, 13);
        model.purge();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
