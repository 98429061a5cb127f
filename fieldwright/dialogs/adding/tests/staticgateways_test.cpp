/*
 * Drives the gateway list and address edit dialogs against a simulated module on loopback,
 * checking both what the user sees and the bytes the module received. The fixture points discovery
 * and the UDP port at that peer before any dialog exists. Each test then clicks through a dialog,
 * runs the event loop until the answer shows, and compares label, log, host calls and decoded
 * requests. The peer keeps its requests for the whole test, so a test that looks at later traffic
 * first notes how many there already are.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QFile>
#include <QProcess>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>

#include "dialogdriver.h"
#include "discoveryagent.h"
#include "ethermodulepeer.h"
#include "gateway_ether.h"
#include "kxgn.h"
#include "logcapture.h"
#include "offsetclock.h"
#include "recordinghost.h"
#include "scriptedprompts.h"
#include "staticgatewayeditdialog.h"
#include "staticgatewaysdialog.h"
#include "workerkit.h"

namespace {

// The machine as the dialogs see it: one interface whose broadcast reaches the
// module peer on loopback.
class StaticGatewaysTest : public ::testing::Test
{
protected:
    // Port and interface lister are static settings, shared by the whole process; they are set
    // here, ahead of the dialogs that the test bodies create.
    void SetUp() override
    {
        KXGN::setPortForTests(module.udpPort());
        DiscoveryAgent::setInterfaceLister([] {
            return QList<EthernetInterface>{{QStringLiteral("Ethernet"), QStringLiteral("en0"),
                                             QStringLiteral("00:11:22:33:44:55"), QHostAddress(QStringLiteral("127.0.0.2")),
                                             QHostAddress(QStringLiteral("127.0.0.1"))}};
        });
    }
    // Undoes both static settings. Otherwise a later test in the same process would still see the
    // made-up interface and send to the port of a peer that is gone.
    void TearDown() override
    {
        DiscoveryAgent::setInterfaceLister({});
        KXGN::setPortForTests(KXGN::s_port);
    }
    // Each row becomes "serial address", the two columns joined by a space. Both cells must be
    // filled, since item() returns null for a cell never set.
    static QStringList rows(QTableWidget* table)
    {
        QStringList out;
        for (int r = 0; r < table->rowCount(); ++r)
            out << table->item(r, 0)->text() + QLatin1Char(' ') + table->item(r, 1)->text();
        return out;
    }
    // The module requests from index from on, as python3's struct reads them: size,
    // command, payload length and the payload's 32-bit words in hexadecimal.
    QStringList decoded(qsizetype from)
    {
        // When from equals the number of requests, this is empty, the script prints nothing and
        // the result is an empty list.
        const QList<QByteArray> requests = module.udpRequests().mid(from);
        QStringList paths;
        for (int i = 0; i < requests.size(); ++i) {
            // Names start again at request0.bin on each call. WriteOnly truncates, so nothing
            // stays from an earlier, longer request, and f closes at the end of each turn, so the
            // bytes are on disk before python reads them.
            QFile f(files.filePath(QStringLiteral("request%1.bin").arg(i)));
            EXPECT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(requests.at(i));
            paths << f.fileName();
        }
        QProcess python;
        // The header is 12 little-endian bytes: 4 of magic, 2 of command, 2 of length, 4 of
        // sequence. A 28-byte request thus leaves (28 - 12) / 4 = 4 words. The sequence is read
        // but not printed, so expectations do not depend on it.
        python.start(QStringLiteral("python3"),
                     QStringList{QStringLiteral("-c"), QStringLiteral(R"(import struct, sys
for path in sys.argv[1:]:
    data = open(path, 'rb').read()
    magic, command, length, sequence = struct.unpack_from('<4sHHI', data)
    words = struct.unpack_from('<%dI' % ((len(data) - 12) // 4), data, 12)
    print(len(data), magic.decode(), '%04x' % command, length, ' '.join('%08x' % w for w in words))
)")} + paths);
        // EXPECT rather than ASSERT, because gtest's fatal checks can't be used in a function that
        // returns a value.
        EXPECT_TRUE(python.waitForFinished(30000));
        EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
        // Output ends in a newline; skipping empty parts drops the piece after it and leaves one
        // entry per request.
        return QString::fromLatin1(python.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    // A static address typed into the edit dialog.
    static void enter(fwtest::DialogDriver& drive, const QString& ip, const QString& netmask, const QString& router)
    {
        drive.setChecked(QStringLiteral("staticIP_radioButton"), true);
        drive.type(QStringLiteral("ip_lineEdit"), ip);
        // An empty netmask goes back to row 0, the "--- Select ---" entry, so a choice made by an
        // earlier call on the same dialog does not linger.
        if (netmask.isEmpty())
            drive.find<QComboBox>(QStringLiteral("netmask_comboBox"))->setCurrentIndex(0);
        else
            drive.choose(QStringLiteral("netmask_comboBox"), netmask);
        drive.type(QStringLiteral("router_lineEdit"), router);
    }

    fwtest::LogCapture log {1000};
    fwtest::OffsetClock clock;
    // Must stay below clock: members are destroyed in reverse, so the scope ends while the clock
    // it points to still exists.
    fwtest::CurrentClockScope scope {&clock};
    fwpeer::EtherModulePeer module;
    ScriptedPrompts prompts;
    fwtest::RecordingHost host;
    QTemporaryDir files;
};

}  // namespace

// One row per serial; serials beginning 0202 are not listed; a new discovery
// starts a new list.
TEST_F(StaticGatewaysTest, ListsEachGatewayOnceAndSkips0202)
{
    module.setSerialNumber(0x00ABCDEF);
    StaticGatewaysDialog d(host);
    fwtest::DialogDriver drive(&d);
    d.show();
    auto* table = drive.find<QTableWidget>(QStringLiteral("tableWidget"));
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Lighting Gateway Addresses"));
    EXPECT_EQ(table->rowCount(), 0);
    EXPECT_FALSE(drive.isEnabled(QStringLiteral("program_pushButton")));
    EXPECT_TRUE(module.udpRequests().isEmpty());  // nothing until asked

    ASSERT_TRUE(drive.click(QStringLiteral("discoverGateways_pushButton")));
    ASSERT_TRUE(fwtest::pumpUntil([&] { return table->rowCount() == 1; }, 10000));
    // A discovery request is a bare header: the magic, then command, length and sequence all zero.
    EXPECT_EQ(module.udpRequests().first(), QByteArray("Pyxo") + QByteArray(8, '\0'));
    EXPECT_EQ(rows(table), QStringList{QStringLiteral("00ABCDEF 127.0.0.1")});
    EXPECT_EQ(log.matchingUnquoted(QStringLiteral("interface Ethernet en0 00:11:22:33:44:55 127.0.0.2 127.0.0.1")).size(), 1);

    // Reported again: listed once.
    ASSERT_EQ(d.agent()->m_gateways.size(), 1);
    EXPECT_FALSE(d.tryToAddGatewayToList(d.agent()->m_gateways.first()));
    // Same serial at another address: the row is keyed by serial, and the address first listed
    // stays.
    Gateway_Ether same(QStringLiteral("127.0.0.9"));
    same.setSN(0x00ABCDEF);
    EXPECT_FALSE(d.tryToAddGatewayToList(&same));
    EXPECT_EQ(rows(table), QStringList{QStringLiteral("00ABCDEF 127.0.0.1")});
    EXPECT_EQ(log.matchingUnquoted(QStringLiteral("Already found: Ethernet Gateway 00abcdef at 127.0.0.9")).size(), 1);

    table->selectRow(0);
    EXPECT_TRUE(drive.isEnabled(QStringLiteral("program_pushButton")));
    drive.screenshot(QStringLiteral("staticgateways-list"));

    // A 0202 serial is discovered but never listed.
    module.setSerialNumber(0x0202ABCD);
    // Set up before the click so the signal can't be missed. An empty table would not do as the
    // condition, as it looks the same before the answer comes and after it is turned down.
    fwtest::SignalWait found(d.agent(), &DiscoveryAgent::signalGatewayDiscovered);
    ASSERT_TRUE(drive.click(QStringLiteral("discoverGateways_pushButton")));
    ASSERT_TRUE(found.wait(10000));
    EXPECT_EQ(table->rowCount(), 0);
    // Differs from 0202ABCD in its lower half only, so the match is on the leading 0202 and not on
    // one whole serial.
    Gateway_Ether other(QStringLiteral("127.0.0.9"));
    other.setSN(0x0202FFFF);
    EXPECT_FALSE(d.tryToAddGatewayToList(&other));
    EXPECT_EQ(table->rowCount(), 0);
    EXPECT_FALSE(drive.isEnabled(QStringLiteral("program_pushButton")));
}

// What the strict checks refuse (the first failing check's box); nothing is sent.
TEST_F(StaticGatewaysTest, StrictChecksRefuseBeforeSending)
{
    StaticGatewayEditDialog d(QStringLiteral("127.0.0.1"));
    fwtest::DialogDriver drive(&d);
    EXPECT_EQ(drive.text(QStringLiteral("ip_lineEdit")), QStringLiteral("127.0.0.1"));
    EXPECT_FALSE(drive.isEnabled(QStringLiteral("ip_lineEdit")));
    auto* mask = drive.find<QComboBox>(QStringLiteral("netmask_comboBox"));
    ASSERT_EQ(mask->count(), 31);
    EXPECT_EQ(mask->itemText(0), QStringLiteral("--- Select ---"));
    EXPECT_EQ(mask->itemText(1), QStringLiteral("128.0.0.0"));
    EXPECT_EQ(mask->itemText(24), QStringLiteral("255.255.255.0"));
    EXPECT_EQ(mask->itemText(30), QStringLiteral("255.255.255.252"));
    EXPECT_TRUE(d.getComboNetmask().isNull());

    const struct
    {
        QString ip;
        QString netmask;
        QString router;
        QString title;
        QString text;
    } cases[] = {
        {QStringLiteral("010.001.000.001"), QStringLiteral("255.255.255.0"), QString(), QStringLiteral("Invalid IP Address"),
         QStringLiteral("Please enter a valid IP address (it must take the form N.N.N.N).")},
        {QStringLiteral("0.1.2.3"), QStringLiteral("255.255.255.0"), QString(), QStringLiteral("Invalid IP Address"),
         QStringLiteral("Please enter a valid IP address (it must take the form N.N.N.N).")},
        {QStringLiteral("192.168.1.10"), QString(), QString(), QStringLiteral("Invalid Netmask"),
         QStringLiteral("Please select a netmask.")},
        {QStringLiteral("192.168.1.10"), QStringLiteral("255.255.255.0"), QStringLiteral("192.168.01.1"),
         QStringLiteral("Invalid Router"), QStringLiteral("Please enter a valid router (it must take the form N.N.N.N), or leave empty.")},
        {QStringLiteral("192.168.1.10"), QStringLiteral("255.255.255.0"), QStringLiteral("192.168.2.1"),
         QStringLiteral("Subnet mismatch"), QStringLiteral("The IP address and the Router address cannot be on different subnets.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ip.toStdString() + " " + c.router.toStdString());
        enter(drive, c.ip, c.netmask, c.router);
        EXPECT_EQ(drive.text(QStringLiteral("ip_lineEdit")), c.ip);  // the typing pattern lets it in
        // Cleared for each case so that the count of one below speaks for this case alone.
        prompts.asked.clear();
        ASSERT_TRUE(drive.click(QStringLiteral("program_pushButton")));
        ASSERT_EQ(prompts.asked.size(), 1);
        EXPECT_EQ(prompts.asked.first().title, c.title);
        EXPECT_EQ(prompts.asked.first().text, c.text);
    }
    EXPECT_TRUE(module.udpRequests().isEmpty());
    EXPECT_TRUE(drive.text(QStringLiteral("results_label")).isEmpty());
}

// Through the list: a static address with no router is sent, the module reset,
// the host told and the row marked.
TEST_F(StaticGatewaysTest, StaticAddressIsSentThenTheModuleReset)
{
    module.setSerialNumber(0x00ABCDEF);
    StaticGatewaysDialog d(host);
    fwtest::DialogDriver drive(&d);
    d.show();
    auto* table = drive.find<QTableWidget>(QStringLiteral("tableWidget"));
    ASSERT_TRUE(drive.click(QStringLiteral("discoverGateways_pushButton")));
    ASSERT_TRUE(fwtest::pumpUntil([&] { return table->rowCount() == 1; }, 10000));
    table->selectRow(0);
    // Leaves out the discovery traffic, so that decoded(mark) begins with the address request.
    const qsizetype mark = module.udpRequests().size();

    QString result;
    bool edited = false;
    // Registered before the click, which returns only once the modal dialog is closed. The checks
    // inside are EXPECTs: a failed ASSERT would leave the lambda early, with the dialog still
    // open.
    fwtest::whenModalShows([&](QWidget* modal) {
        fwtest::DialogDriver edit(modal);
        EXPECT_EQ(modal->objectName(), QStringLiteral("StaticGatewayEditDialog"));
        EXPECT_EQ(modal->windowTitle(), QStringLiteral("Set Gateway Address"));
        enter(edit, QStringLiteral("192.168.1.10"), QStringLiteral("255.255.255.0"), QString());
        EXPECT_TRUE(edit.click(QStringLiteral("program_pushButton")));
        // Sent from a worker: the dialog shows the result at its end.
        EXPECT_TRUE(fwtest::pumpUntil([&] { return !edit.text(QStringLiteral("results_label")).isEmpty(); }, 10000));
        result = edit.text(QStringLiteral("results_label"));
        edit.screenshot(QStringLiteral("staticgateway-edit"));
        // The result label empties as the dialogs' clock moves on, which is why its text is copied
        // first.
        fwtest::moveClock(clock, 3000);
        EXPECT_TRUE(edit.text(QStringLiteral("results_label")).isEmpty());
        edited = edit.click(QStringLiteral("close_pushButton"));
    });
    ASSERT_TRUE(drive.click(QStringLiteral("program_pushButton")));
    ASSERT_TRUE(edited);
    EXPECT_TRUE(prompts.asked.isEmpty());
    EXPECT_EQ(result, QStringLiteral("Address successfully changed from 127.0.0.1\n to 192.168.1.10\n with netmask 255.255.255.0"));
    EXPECT_EQ(log.matchingUnquoted(QStringLiteral("Address successfully changed from 127.0.0.1 to 192.168.1.10 with netmask 255.255.255.0")).size(), 1);
    EXPECT_EQ(decoded(mark), (QStringList{QStringLiteral("28 Pyxo 1001 16 c0a8010a ffffff00 00000000 00000000"),
                                          QStringLiteral("16 Pyxo f000 4 5afeb007")}));
    EXPECT_EQ(module.hardResets(), 1);
    // The trailing space is the empty router, the last argument.
    EXPECT_EQ(host.calls, QStringList{QStringLiteral("slotGatewayIPChanged 00ABCDEF static 192.168.1.10 255.255.255.0 ")});
    EXPECT_EQ(rows(table), QStringList{QStringLiteral("00ABCDEF <changed>")});
    // A changed row can't be picked again, as its address is no longer known to be reachable.
    EXPECT_FALSE(table->item(0, 0)->flags() & Qt::ItemIsSelectable);
    EXPECT_FALSE(table->item(0, 1)->flags() & Qt::ItemIsEnabled);
    for (const char* banner : {"========== UI: Gateway Edit Static IP Addresses  ==========",
                               "========== UI: Gateway Edit Static IP Addresses dialog closed =========="})
        EXPECT_EQ(log.matching(QString::fromLatin1(banner)).size(), 1) << banner;
}

// DHCP: nothing checked; the disabled fields' contents travel with the flag 1.
// An answer that is no acknowledgement fails, and the module is not reset.
TEST_F(StaticGatewaysTest, DhcpSendsTheDisabledFieldsAndAFailureResetsNothing)
{
    StaticGatewayEditDialog d(QStringLiteral("127.0.0.1"));
    fwtest::DialogDriver drive(&d);
    d.show();
    QSignalSpy success(&d, &StaticGatewayEditDialog::signalProgramSuccess);
    // With no netmask selected, static mode would refuse this entry.
    drive.type(QStringLiteral("router_lineEdit"), QStringLiteral("192.0.2.1"));  // disabled, not checked
    ASSERT_TRUE(drive.find<QRadioButton>(QStringLiteral("dhcp_radioButton"))->isChecked());
    ASSERT_TRUE(drive.click(QStringLiteral("program_pushButton")));
    // Sent from a worker, the button held meanwhile: the dialog shows the result at its end.
    EXPECT_FALSE(drive.isEnabled(QStringLiteral("program_pushButton")));
    EXPECT_TRUE(fwtest::pumpUntil([&] { return !drive.text(QStringLiteral("results_label")).isEmpty(); }, 10000));
    EXPECT_TRUE(drive.isEnabled(QStringLiteral("program_pushButton")));
    EXPECT_TRUE(prompts.asked.isEmpty());
    EXPECT_EQ(drive.text(QStringLiteral("results_label")), QStringLiteral("Address successfully changed to use DHCP"));
    EXPECT_EQ(decoded(0), (QStringList{QStringLiteral("28 Pyxo 1001 16 7f000001 00000000 c0000201 00000001"),
                                       QStringLiteral("16 Pyxo f000 4 5afeb007")}));
    ASSERT_EQ(success.count(), 1);
    // The arguments are the old address, whether it is static, then the three fields as displayed,
    // so the netmask arrives as the placeholder's text.
    EXPECT_EQ(success.at(0), (QList<QVariant>{QStringLiteral("127.0.0.1"), false, QStringLiteral("127.0.0.1"),
                                             QStringLiteral("--- Select ---"), QStringLiteral("192.0.2.1")}));

    // Carries the right magic but command 0. It stands in for one reply only, so it is set just
    // before the click whose request it answers.
    module.replaceNextReply(QByteArray("Pyxo") + QByteArray(12, '\0'));
    const qsizetype mark = module.udpRequests().size();
    enter(drive, QStringLiteral("192.0.2.20"), QStringLiteral("255.255.255.0"), QStringLiteral("192.0.2.1"));
    ASSERT_TRUE(drive.click(QStringLiteral("program_pushButton")));
    const QString failed =
        QStringLiteral("Failed to change address from 127.0.0.1\n to 192.0.2.20\n with netmask 255.255.255.0");
    // Waits for the exact text: the earlier success may still be on the label, as the clock has
    // not been moved, and a wait for any text could end at once.
    EXPECT_TRUE(fwtest::pumpUntil([&] { return drive.text(QStringLiteral("results_label")) == failed; }, 10000))
        << qPrintable(drive.text(QStringLiteral("results_label")));
    // One request only: after the failed address change no f000 follows, so the reset count below
    // is still the one from the DHCP change.
    EXPECT_EQ(decoded(mark), QStringList{QStringLiteral("28 Pyxo 1001 16 c0000214 ffffff00 c0000201 00000000")});
    EXPECT_EQ(module.hardResets(), 1);
    EXPECT_EQ(success.count(), 1);
}
