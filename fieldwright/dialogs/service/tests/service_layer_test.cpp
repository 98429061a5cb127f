#include <gtest/gtest.h>

#include "recordinghost.h"

// The library sits on the common layer: the host is in reach, the main window is not.
#if !__has_include("dialoghost.h") || !__has_include("dialogfactory.h") || __has_include("mainwindow.h")
#error "a workflow library sees the common layer, never the main window"
#endif

TEST(ServiceLayer, DialogsReachTheHostOnly)
{
    fwtest::RecordingHost host;
    DialogHost& asHost = host;
    EXPECT_TRUE(asHost.inModalFrame([&] { return asHost.isModalDialogActive(); }));
    EXPECT_FALSE(asHost.isModalDialogActive());
    EXPECT_EQ(host.calls, QStringList({QStringLiteral("setModalDialogActive 1"), QStringLiteral("setModalDialogActive 0")}));
}
