// The Portal7 dialog over the built gateway tool and the simulated gateway.
#include "portal7peer.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTemporaryDir>

#include <memory>

#include "dialogdriver.h"
#include "offsetclock.h"
#include "platformmap.h"
#include "recordinghost.h"
#include "scriptedprompts.h"
#include "staticportal7dialog.h"
#include "workerkit.h"

// Runs the real tool where the other tests use a stub, so the dialog's JSON is checked by what the
// gateway receives. The path is a DHCP gateway found, switched to static, programmed and then
// unplugged.
TEST(Portal7Tool, TheBuiltToolReadsAndSetsTheSimulatedGateway)
{
    const QString resources = QStringLiteral(FW_RESOURCES_DIR);
    ASSERT_TRUE(QFileInfo(resources + QStringLiteral("/pt7cli")).isExecutable()) << "the build places the tool in Resources";
    fwtest::OffsetClock clock;
    fwtest::CurrentClockScope scope(&clock);
    ScriptedPrompts prompts;
    fwtest::RecordingHost host;
    QTemporaryDir devices;
    // Held by pointer so that the test can destroy it midway, which stands for pulling the cable.
    auto gateway = std::make_unique<Portal7Peer>(devices.path().toStdString());
    pt7pb::CONFIG config;
    config.mutable_factory()->set_magickey(0xCAFE);
    config.mutable_factory()->set_serialnumber("0A0B0C0D");
    auto* ethernet = config.mutable_ethernet();
    // DHCP with no router address set, so the test has to select static and type a router before
    // it can program.
    ethernet->set_ipv4method("dhcp");
    ethernet->set_ipv4address("192.0.2.10");
    ethernet->set_ipv4netmask("255.255.255.0");
    ethernet->add_nameservers("192.0.2.53");
    gateway->setConfig(config);
    qputenv("PT7CLI_DEVICE_DIR", devices.path().toLocal8Bit());
    // The tool is a process of its own and does not see the test clock, so its reply limit runs in
    // real time.
    qputenv("PT7CLI_REPLY_TIMEOUT_MS", "5000");
    platformmap_set_bundled_folder(resources);

    {
        // The inner block destroys the dialog before the folder and the environment it depends on
        // are reset.
        StaticPortal7Dialog d(host);
        fwtest::DialogDriver drive(&d);
        const auto poll = [&] {
            fwtest::moveClock(clock, StaticPortal7Dialog::s_pollMs);
            return fwtest::pumpUntil([&] { return !d.isRunning(); }, 30000);
        };
        ASSERT_TRUE(poll());
        EXPECT_EQ(drive.text(QStringLiteral("status_label")), QStringLiteral("Found Portal 7: SN 0x0A0B0C0D"));
        EXPECT_TRUE(drive.find<QRadioButton>(QStringLiteral("dhcp_radioButton"))->isChecked());
        EXPECT_EQ(drive.text(QStringLiteral("ip_lineEdit")), QStringLiteral("192.0.2.10"));

        // Selected before typing, because the address fields are disabled while DHCP is chosen.
        drive.setChecked(QStringLiteral("staticIP_radioButton"), true);
        drive.type(QStringLiteral("ip_lineEdit"), QStringLiteral("192.0.2.20"));
        drive.type(QStringLiteral("router_lineEdit"), QStringLiteral("192.0.2.1"));
        // The netmask is left alone: the value the gateway reported has to come back in the new
        // configuration.
        drive.find<QPlainTextEdit>(QStringLiteral("dns_textEdit"))->setPlainText(QStringLiteral("192.0.2.53, 192.0.2.54"));
        ASSERT_TRUE(drive.click(QStringLiteral("program_pushButton")));
        ASSERT_TRUE(fwtest::pumpUntil([&] { return !d.isRunning(); }, 30000));
        EXPECT_TRUE(prompts.asked.isEmpty()) << (prompts.asked.isEmpty() ? std::string() : prompts.asked.first().text.toStdString());
        const std::optional<pt7pb::CONFIG> set = gateway->lastSetConfig();
        // Fatal, since the lines below dereference the optional.
        ASSERT_TRUE(set);
        EXPECT_EQ(set->ethernet().ipv4method(), "manual");
        EXPECT_EQ(set->ethernet().ipv4address(), "192.0.2.20");
        EXPECT_EQ(set->ethernet().ipv4netmask(), "255.255.255.0");
        EXPECT_EQ(set->ethernet().ipv4gateway(), "192.0.2.1");
        ASSERT_EQ(set->ethernet().nameservers_size(), 2);
        EXPECT_EQ(set->ethernet().nameservers(1), "192.0.2.54");
        // The time server field was left empty, and an empty field arrives as one empty string,
        // not as no entries.
        ASSERT_EQ(set->ethernet().timeservers_size(), 1);
        EXPECT_EQ(set->ethernet().timeservers(0), "");
        // The whole list is compared, so this single call is all the host may have received.
        EXPECT_EQ(host.calls, QStringList{QStringLiteral("slotGatewayIPChanged 0A0B0C0D static 192.0.2.20 255.255.255.0 192.0.2.1")});

        // Still attached: it waits; unplugged: the tool finds no device and the search begins again.
        ASSERT_TRUE(poll());
        EXPECT_EQ(d.state(), StaticPortal7Dialog::WaitingForUnplug);
        // Takes the simulated device away, so the next run of the tool finds none.
        gateway.reset();
        ASSERT_TRUE(poll());
        EXPECT_EQ(d.state(), StaticPortal7Dialog::Searching);
        EXPECT_EQ(drive.text(QStringLiteral("status_label")), QStringLiteral("Searching for a Portal 7"));
    }
    // These settings belong to the whole process, so they are put back for the tests that follow.
    platformmap_set_bundled_folder(QString());
    qunsetenv("PT7CLI_DEVICE_DIR");
    qunsetenv("PT7CLI_REPLY_TIMEOUT_MS");
}
