#pragma once
// The desktop's handlers for web addresses and documents, behind one layer
// that tests replace so that nothing is launched.

class QUrl;

class DesktopServices
{
public:
    virtual ~DesktopServices();
    // True when the desktop took the address.
    virtual bool openUrl(const QUrl& url) = 0;

    static DesktopServices& instance();
    // Installs a layer (not owned); null puts the desktop's back.
    static void install(DesktopServices* services);
};
