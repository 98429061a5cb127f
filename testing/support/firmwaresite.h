#pragma once
// What the firmware update's tests start from: the firmware codes and fixtures catalogues of the
// resources, cleared settings that keep the log level (the update dialog sets the level back
// from them when it goes), and device pauses that return at once; put back at each test's end.

#include <gtest/gtest.h>

#include <QSettings>

#include "devicepause.h"
#include "kxdebug.h"
#include "platformmap.h"

namespace fwtest {

class FirmwareSite : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        ASSERT_FALSE(platformmap_load_firmware_codes_file(FW_SOURCE_DIR "/fieldwright/resources/firmware_codes.xml"));
        ASSERT_FALSE(platformmap_load_fixtures_file(FW_SOURCE_DIR "/fieldwright/resources/fixtures.xml"));
    }
    void SetUp() override
    {
        QSettings().clear();
        QSettings().setValue(QStringLiteral("logLevel"), g_kxlibDebugLevel);
        m_previousPause = DevicePause::setHandler([](int) {});
    }
    void TearDown() override
    {
        DevicePause::setHandler(m_previousPause);
        g_kxlibDebugLevel = QSettings().value(QStringLiteral("logLevel")).toInt();
        QSettings().clear();
    }

private:
    DevicePause::Handler m_previousPause = nullptr;
};

}  // namespace fwtest
