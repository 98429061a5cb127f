#pragma once
// The desktop's handlers replaced for as long as this lives: the addresses
// asked for are kept and nothing is launched.

#include <QList>
#include <QUrl>

#include "desktopservices.h"

namespace fwtest {

class RecordingDesktop : public DesktopServices
{
public:
    RecordingDesktop() { install(this); }
    ~RecordingDesktop() override { install(nullptr); }
    RecordingDesktop(const RecordingDesktop&) = delete;
    RecordingDesktop& operator=(const RecordingDesktop&) = delete;

    bool openUrl(const QUrl& url) override
    {
        opened << url;
        return answer;
    }

    QList<QUrl> opened;
    // What the desktop answers: true when it took the address.
    bool answer = true;
};

}  // namespace fwtest
