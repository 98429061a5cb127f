#include "desktopservices.h"

#include <QDesktopServices>
#include <QUrl>

namespace {

class SystemDesktop : public DesktopServices
{
public:
    bool openUrl(const QUrl& url) override { return QDesktopServices::openUrl(url); }
};

DesktopServices* s_installed = nullptr;

}  // namespace

DesktopServices::~DesktopServices() = default;

DesktopServices& DesktopServices::instance()
{
    static SystemDesktop desktop;
    return s_installed ? *s_installed : desktop;
}

void DesktopServices::install(DesktopServices* services)
{
    s_installed = services;
}
