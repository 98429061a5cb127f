// The keypad configuration dialog against the simulated Ethernet keypad on
// 127.0.0.5: discovery through a made-up interface whose "broadcast" address
// is the keypad's, the set-address request as a keypad reads it, the checks
// on what arrives, and the sequence counter.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QNetworkDatagram>
#include <QUdpSocket>
#include <QtEndian>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>

#include "dialogdriver.h"
#include "discoveryagent.h"
#include "keypadconfigdialog.h"
#include "keypadinfo.h"
#include "keypadpeer.h"
#include "logcapture.h"
#include "offsetclock.h"
#include "scriptedprompts.h"
#include "testhome.h"
#include "workerkit.h"

namespace {

using fwpeer::KeypadPeer;

EthernetInterface entry(const QString& ip, const QString& netmask, const QString& broadcast,
                        const QString& name = QStringLiteral("Ethernet"))
{
    EthernetInterface e;
    e.humanReadableName = name;
    e.name = QStringLiteral("en0");
    e.ip = QHostAddress(ip);
    e.netmask = QHostAddress(netmask);
    e.broadcast = broadcast.isEmpty() ? QHostAddress() : QHostAddress(broadcast);
    return e;
}

class KeypadConfigTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(peer.isBound());
        QSettings().setValue(QStringLiteral("udp_port"), peer.port());
        DiscoveryAgent::setInterfaceLister([this] { return interfaces; });
        ASSERT_TRUE(marker.bind(QHostAddress(QHostAddress::LocalHost), 0));
    }
    void TearDown() override
    {
        DiscoveryAgent::setInterfaceLister({});
        QSettings().clear();
    }

    static QStringList items(QComboBox* box)
    {
        QStringList list;
        for (int i = 0; i < box->count(); ++i)
            list << box->itemText(i);
        return list;
    }
    // Discovers and waits until count keypads are listed.
    static bool discover(KeypadConfigDialog& d, int count = 1)
    {
        fwtest::DialogDriver(&d).click(QStringLiteral("m_discoverButton"));
        return fwtest::pumpUntil([&] { return d.ui->m_keypadCombo->count() >= count; });
    }
    // Discovers with the keypad silent, so that it knows where the dialog listens.
    bool discoverSilently(KeypadConfigDialog& d)
    {
        peer.setSilent(true);
        const int before = int(peer.received().size());
        fwtest::DialogDriver(&d).click(QStringLiteral("m_discoverButton"));
        const bool heard = peer.waitForReceived(before + 1, 2000);
        peer.setSilent(false);
        return heard;
    }
    // Sends the datagrams from the keypad to the dialog, then one to the test's own socket:
    // once that has come, the ones before it are queued at the dialog.
    bool sendQueued(const QList<QByteArray>& datagrams)
    {
        for (const QByteArray& d : datagrams)
            if (!peer.send(d))
                return false;
        if (!peer.send(QByteArrayLiteral("marker"), QStringLiteral("127.0.0.1"), marker.localPort()))
            return false;
        if (!marker.hasPendingDatagrams() && !marker.waitForReadyRead(2000))
            return false;
        while (marker.hasPendingDatagrams())
            marker.receiveDatagram();
        return true;
    }
    // The set-address request as a keypad reads it, decoded by Python's struct.
    static QString decodeSetAddress(const QByteArray& datagram)
    {
        const auto dir = fwtest::freshDir("keypad");
        const QString path = QString::fromStdString((dir / "setaddress.bin").string());
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(datagram) != datagram.size())
            return {};
        f.close();
        QProcess py;
        py.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import struct, sys, socket\n"
                                 "d = open(sys.argv[1], 'rb').read()\n"
                                 "magic, version, command, seq, guard, mac, pad = struct.unpack_from('<IHHII6sH', d)\n"
                                 "(ip,) = struct.unpack_from('>I', d, 24)\n"
                                 "print(len(d), d[:8].hex(), seq, '%08x' % guard, mac.hex(), pad,"
                                 " socket.inet_ntoa(struct.pack('>I', ip)))\n"),
                  path});
        if (!py.waitForFinished(10000))
            return {};
        return QString::fromUtf8(py.readAllStandardOutput()).trimmed();
    }
    static quint32 sequenceOf(const QByteArray& d) { return qFromLittleEndian<quint32>(d.constData() + 8); }
    QString lastPrompt() const { return prompts.asked.isEmpty() ? QString() : prompts.asked.last().text; }

    ScriptedPrompts prompts;
    KeypadPeer peer;
    QUdpSocket marker;
    QList<EthernetInterface> interfaces {
        entry(QStringLiteral("127.0.0.2"), QStringLiteral("255.255.255.0"), QStringLiteral("127.0.0.5")),
    };
};

// The whole road: the keypad answers 28 bytes and is listed; Change IP Address
// asks, then sends the 28-byte request a keypad takes, and empties the list.
TEST_F(KeypadConfigTest, DiscoversTheKeypadAndSendsItsNewAddress)
{
    fwtest::LogCapture log(100);
    KeypadConfigDialog d;
    fwtest::DialogDriver drive(&d);
    d.show();
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Configure Ruvela Keypad"));
    EXPECT_EQ(items(d.ui->m_networkCombo), QStringList {QStringLiteral("Ethernet (127.0.0.2 / 255.255.255.0)")});
    EXPECT_TRUE(drive.text(QStringLiteral("statusLabel")).isEmpty());
    EXPECT_EQ(log.matching(QStringLiteral("UDP Port:")).size(), 1);

    ASSERT_TRUE(discover(d));
    const QList<QByteArray> discovers = peer.receivedWithCommand(KeypadPeer::s_discover);
    ASSERT_EQ(discovers.size(), 1);
    EXPECT_EQ(discovers[0].toHex(), QByteArrayLiteral("0401dc4a010001000000000000000000"));
    EXPECT_EQ(items(d.ui->m_keypadCombo), QStringList {QStringLiteral("IP: 127.0.0.5 (SN: 0000abcd)")});
    EXPECT_EQ(drive.text(QStringLiteral("m_oldIP_label")), QStringLiteral("127.0.0.5"));
    EXPECT_EQ(d.getIPString(), QStringLiteral("127.0.0.5"));
    EXPECT_EQ(d.getSNfromIPString(QStringLiteral("127.0.0.5")), 0x0000abcdu);
    ASSERT_NE(d.getSelectedKeypad(), nullptr);
    EXPECT_EQ(d.getSelectedKeypad()->mac, peer.hardwareAddress());
    EXPECT_EQ(log.matchingUnquoted(QStringLiteral("Discovered IP: 127.0.0.5 (SN: 0000abcd)")).size(), 1);
    drive.type(QStringLiteral("m_newIPEdit"), QStringLiteral("127.0.0.77"));
    EXPECT_FALSE(drive.screenshot(QStringLiteral("keypadconfigdialog")).isEmpty());

    ASSERT_TRUE(drive.click(QStringLiteral("m_programButton")));
    ASSERT_EQ(prompts.asked.size(), 1);
    EXPECT_EQ(prompts.asked[0].title, QStringLiteral("Keypad Configuration"));
    EXPECT_EQ(lastPrompt(), QStringLiteral("Are you sure you want to set the IP address for keypad 0000abcd to 127.0.0.77?"));
    EXPECT_EQ(prompts.asked[0].buttons, QMessageBox::Ok | QMessageBox::Cancel);
    ASSERT_TRUE(peer.waitForReceived(2, 2000));
    const QList<QByteArray> sets = peer.receivedWithCommand(KeypadPeer::s_setAddress);
    ASSERT_EQ(sets.size(), 1);
    EXPECT_EQ(decodeSetAddress(sets[0]), QStringLiteral("28 0401dc4a01000300 1 7a3c91e5 0a1b2c3d4e5f 0 127.0.0.77"));
    EXPECT_EQ(peer.addressChanges(), 1);
    EXPECT_EQ(log.matchingUnquoted(QStringLiteral("Setting IP address of 0000abcd to 127.0.0.77")).size(), 1);
    // The guard word is the keypad's secret: it never reaches the log.
    for (const QString& line : log.lines())
        EXPECT_FALSE(line.contains(QStringLiteral("7a3c91e5"), Qt::CaseInsensitive)) << line.toStdString();
    EXPECT_EQ(d.ui->m_keypadCombo->count(), 0);
    EXPECT_TRUE(d.getIPString().isEmpty());
    EXPECT_EQ(d.getSNfromIPString(QStringLiteral("127.0.0.5")), 0u);
}

// A site's own guard word, from the settings, goes in its place.
TEST_F(KeypadConfigTest, GuardWordComesFromTheSettings)
{
    QSettings().setValue(QStringLiteral("keypadGuardWord"), 0x01020304u);
    KeypadConfigDialog d;
    ASSERT_TRUE(discover(d));
    fwtest::DialogDriver(&d).type(QStringLiteral("m_newIPEdit"), QStringLiteral("127.0.0.8"));
    fwtest::DialogDriver(&d).click(QStringLiteral("m_programButton"));
    ASSERT_TRUE(peer.waitForReceived(2, 2000));
    const QList<QByteArray> sets = peer.receivedWithCommand(KeypadPeer::s_setAddress);
    ASSERT_EQ(sets.size(), 1);
    EXPECT_EQ(sets[0].mid(12, 4).toHex(), QByteArrayLiteral("04030201"));
    EXPECT_EQ(peer.addressChanges(), 0);
}

// Any host of the network could claim a keypad's address: a reply counts
// only from the address it claims.
TEST_F(KeypadConfigTest, ReplyClaimingAnotherAddressIsNotListed)
{
    fwtest::LogCapture log(100);
    peer.setClaimedAddress(QStringLiteral("127.0.0.9"));
    KeypadConfigDialog d;
    fwtest::DialogDriver(&d).click(QStringLiteral("m_discoverButton"));
    ASSERT_TRUE(fwtest::pumpUntil([&] { return !log.matching(QStringLiteral("claims another address")).isEmpty(); }));
    EXPECT_EQ(d.ui->m_keypadCombo->count(), 0);
    EXPECT_EQ(d.getSNfromIPString(QStringLiteral("127.0.0.9")), 0u);
    EXPECT_TRUE(prompts.asked.isEmpty());
}

// Each bad datagram is dropped with its text in the log and on the status
// line, never in a box, and the good reply queued behind it is listed in the
// same pass of reading.
TEST_F(KeypadConfigTest, BadDatagramsGoToTheStatusLineAndTheQueueIsDrained)
{
    const QByteArray good = KeypadPeer::discoverReply(QStringLiteral("127.0.0.5"), QByteArray::fromHex("a1a2a3a4a5a6"), 0xa1b2c3);
    const struct
    {
        QByteArray datagram;
        QString text;
    } cases[] = {
        {QByteArray(5, '\x04'), QStringLiteral("Datagram too small: 5\nFrom IP = 127.0.0.5")},
        {KeypadPeer::header(2, 0, 28, 0xdeadbeef), QStringLiteral("Invalid magic number deadbeef\nFrom IP = 127.0.0.5")},
        {KeypadPeer::header(2, 0, 28, 0x00000104), QStringLiteral("Invalid magic number 00000104\nFrom IP = 127.0.0.5")},
        {KeypadPeer::header(2, 0, 28, KeypadPeer::s_magic, 2), QStringLiteral("Invalid version 2\nFrom IP = 127.0.0.5")},
        {KeypadPeer::header(0x0303, 0, 12), QStringLiteral("Unrecognized command: 0303\nFrom IP = 127.0.0.5")},
    };
    KeypadConfigDialog d;
    d.show();
    ASSERT_TRUE(discoverSilently(d));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        fwtest::LogCapture log(100);
        d.clearKeypadInfo();
        ASSERT_TRUE(sendQueued({c.datagram, good}));
        d.readPendingKeypadDatagrams();
        EXPECT_EQ(items(d.ui->m_keypadCombo), QStringList {QStringLiteral("IP: 127.0.0.5 (SN: 00a1b2c3)")});
        EXPECT_EQ(d.ui->statusLabel->text(), c.text);
        EXPECT_EQ(log.matchingUnquoted(c.text).size(), 1);
        EXPECT_TRUE(prompts.asked.isEmpty()) << lastPrompt().toStdString();
    }
    EXPECT_FALSE(fwtest::saveScreenshot(&d, QStringLiteral("keypadconfigdialog_bad")).isEmpty());
}

// Command 8 (and a computer's discover request) are passed over without a
// word; a reply or status message too short for its fields is dropped with a
// log line, and the good reply behind them is listed.
TEST_F(KeypadConfigTest, IgnoredAndShortDatagramsAreDroppedQuietly)
{
    fwtest::LogCapture log(100);
    KeypadConfigDialog d;
    ASSERT_TRUE(discoverSilently(d));
    ASSERT_TRUE(sendQueued({KeypadPeer::header(8, 0, 12), KeypadPeer::header(1, 0, 16), peer.reply(0).left(20),
                            KeypadPeer::statusMessage(0x1234, 1, 2).left(19), peer.reply(0)}));
    d.readPendingKeypadDatagrams();
    EXPECT_EQ(items(d.ui->m_keypadCombo), QStringList {QStringLiteral("IP: 127.0.0.5 (SN: 0000abcd)")});
    EXPECT_TRUE(d.ui->statusLabel->text().isEmpty());
    EXPECT_TRUE(prompts.asked.isEmpty()) << lastPrompt().toStdString();
    EXPECT_EQ(log.matching(QStringLiteral("Discover reply too short:")).size(), 1);
    EXPECT_EQ(log.matching(QStringLiteral("Status message too short:")).size(), 1);
}

// The fields of a short datagram are not read past its end: the bytes sit at
// the end of their own allocation, where AddressSanitizer sees any overread.
TEST_F(KeypadConfigTest, ShortDatagramsAreNotReadPastTheirEnd)
{
    KeypadConfigDialog d;
    const QByteArray full = peer.reply(0);
    for (int size : {12, 20, 27}) {
        auto bytes = std::make_unique<char[]>(size_t(size));
        std::copy_n(full.constData(), size, bytes.get());
        d.processDiscoverReplyPacket(QByteArray::fromRawData(bytes.get(), size), QHostAddress(QStringLiteral("127.0.0.5")));
    }
    const QByteArray status = KeypadPeer::statusMessage(0xabcd, 1, 2);
    for (int size : {12, 19}) {
        auto bytes = std::make_unique<char[]>(size_t(size));
        std::copy_n(status.constData(), size, bytes.get());
        d.processKeypadStatusPacket(QByteArray::fromRawData(bytes.get(), size), QHostAddress(QStringLiteral("127.0.0.5")));
    }
    EXPECT_EQ(d.ui->m_keypadCombo->count(), 0);
    EXPECT_TRUE(d.ui->statusLabel->text().isEmpty());
}

// A status message shows for 2000 ms; each one starts its own clear.
TEST_F(KeypadConfigTest, StatusMessageShowsForTwoSeconds)
{
    fwtest::OffsetClock clock;
    fwtest::CurrentClockScope scope(&clock);
    KeypadConfigDialog d;
    ASSERT_TRUE(discoverSilently(d));
    ASSERT_TRUE(peer.send(KeypadPeer::statusMessage(0x00c0ffee, 3, 2)));
    ASSERT_TRUE(fwtest::pumpUntil([&] { return !d.ui->statusLabel->text().isEmpty(); }));
    EXPECT_EQ(d.ui->statusLabel->text(), QStringLiteral("Status message from keypad 00c0ffee\nIP = 127.0.0.5  Button = 2  Show = 3"));
    fwtest::moveClock(clock, 1999);
    EXPECT_FALSE(d.ui->statusLabel->text().isEmpty());
    fwtest::moveClock(clock, 1);
    EXPECT_TRUE(d.ui->statusLabel->text().isEmpty());
}

// Only the first octet is compared: through 10.1.1.5/24 a keypad at
// 10.20.30.40 passes (the question comes; answered Cancel, nothing is sent
// off loopback), through 192.168.1.5/24 it does not.
TEST_F(KeypadConfigTest, SubnetTestComparesTheFirstOctet)
{
    const struct
    {
        QString interfaceIp;
        bool passes;
    } cases[] = {{QStringLiteral("10.1.1.5"), true}, {QStringLiteral("192.168.1.5"), false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.interfaceIp.toStdString());
        interfaces = {entry(c.interfaceIp, QStringLiteral("255.255.255.0"), QStringLiteral("127.0.0.5"))};
        prompts.asked.clear();
        prompts.answers = {QMessageBox::Cancel};
        KeypadConfigDialog d;
        d.processDiscoverReplyPacket(KeypadPeer::discoverReply(QStringLiteral("10.20.30.40"), peer.hardwareAddress(), 7),
                                     QHostAddress(QStringLiteral("10.20.30.40")));
        ASSERT_EQ(d.ui->m_keypadCombo->count(), 1);
        fwtest::DialogDriver(&d).type(QStringLiteral("m_newIPEdit"), QStringLiteral("10.20.30.41"));
        fwtest::DialogDriver(&d).click(QStringLiteral("m_programButton"));
        ASSERT_EQ(prompts.asked.size(), 1);
        if (c.passes) {
            EXPECT_EQ(prompts.asked[0].title, QStringLiteral("Keypad Configuration"));
        } else {
            EXPECT_EQ(prompts.asked[0].title, QStringLiteral("IP Range Mismatch"));
            EXPECT_EQ(prompts.asked[0].text,
                      QStringLiteral("This keypad's IP address (10.20.30.40) is outside the range of the computer's subnet "
                                     "(192.168.1.5, 255.255.255.0), so Fieldwright cannot send commands to it. You must "
                                     "change your computer's IP address to be in the same range as the keypad."));
        }
        EXPECT_EQ(d.ui->m_keypadCombo->count(), 1);
    }
}

// The real keypad on 127.0.0.5 seen through 10.1.1.5: the mismatch shows and
// no set-address request leaves.
TEST_F(KeypadConfigTest, KeypadOutsideTheSubnetGetsNoRequest)
{
    interfaces = {entry(QStringLiteral("10.1.1.5"), QStringLiteral("255.255.255.0"), QStringLiteral("127.0.0.5"))};
    KeypadConfigDialog d;
    ASSERT_TRUE(discover(d));
    fwtest::DialogDriver(&d).type(QStringLiteral("m_newIPEdit"), QStringLiteral("10.1.1.9"));
    fwtest::DialogDriver(&d).click(QStringLiteral("m_programButton"));
    ASSERT_EQ(prompts.titles(), QStringList {QStringLiteral("IP Range Mismatch")});
    // A discover after it shows that nothing came in between.
    ASSERT_TRUE(discover(d));
    ASSERT_TRUE(peer.waitForReceived(2, 2000));
    EXPECT_TRUE(peer.receivedWithCommand(KeypadPeer::s_setAddress).isEmpty());
    EXPECT_EQ(peer.received().size(), 2);
}

// Discover, a set-address the user cancels, discover: 0, 1, 2; the next
// request sent carries 3, and a new dialog starts at 0 again.
TEST_F(KeypadConfigTest, SequenceCounterCountsEveryRequestMade)
{
    {
        KeypadConfigDialog d;
        ASSERT_TRUE(discover(d));
        fwtest::DialogDriver(&d).type(QStringLiteral("m_newIPEdit"), QStringLiteral("127.0.0.6"));
        prompts.answers = {QMessageBox::Cancel};
        fwtest::DialogDriver(&d).click(QStringLiteral("m_programButton"));
        EXPECT_EQ(d.ui->m_keypadCombo->count(), 1);
        ASSERT_TRUE(discover(d));
        fwtest::DialogDriver(&d).type(QStringLiteral("m_newIPEdit"), QStringLiteral("127.0.0.6"));
        fwtest::DialogDriver(&d).click(QStringLiteral("m_programButton"));
        ASSERT_TRUE(peer.waitForReceived(3, 2000));
    }
    {
        KeypadConfigDialog d;
        ASSERT_TRUE(discover(d));
    }
    QList<quint32> sequences;
    for (const QByteArray& r : peer.received())
        sequences << sequenceOf(r);
    EXPECT_EQ(sequences, (QList<quint32> {0, 2, 3, 0}));
    EXPECT_EQ(peer.receivedWithCommand(KeypadPeer::s_setAddress).size(), 1);
}

// The checks before a request: nothing selected, nothing typed, an address
// that does not read; none sends anything.
TEST_F(KeypadConfigTest, ChangeIpAddressChecksItsInput)
{
    KeypadConfigDialog d;
    fwtest::DialogDriver drive(&d);
    drive.click(QStringLiteral("m_programButton"));
    EXPECT_EQ(lastPrompt(), QStringLiteral("No keypad selected"));
    ASSERT_TRUE(discover(d));
    drive.click(QStringLiteral("m_programButton"));
    EXPECT_EQ(lastPrompt(), QStringLiteral("New IP address must be specified"));
    drive.type(QStringLiteral("m_newIPEdit"), QStringLiteral("300.1.1.1"));
    EXPECT_TRUE(d.ui->m_newIPEdit->text().isEmpty());
    d.ui->m_newIPEdit->setText(QStringLiteral("10.0."));
    drive.click(QStringLiteral("m_programButton"));
    EXPECT_EQ(lastPrompt(), QStringLiteral("Invalid new IP address \"10.0.\""));
    EXPECT_EQ(prompts.titles(), QStringList(3, QStringLiteral("Keypad Configuration")));
    EXPECT_TRUE(peer.receivedWithCommand(KeypadPeer::s_setAddress).isEmpty());
}

// Loopback, entries without a broadcast address (IPv6) are not offered; with
// none left, discovery says so. Another interface empties the list.
TEST_F(KeypadConfigTest, InterfaceListAndItsChanges)
{
    interfaces = {entry(QStringLiteral("127.0.0.1"), QStringLiteral("255.0.0.0"), QStringLiteral("127.255.255.255"),
                        QStringLiteral("Loopback")),
                  entry(QStringLiteral("fe80::1"), QStringLiteral("ffff:ffff:ffff:ffff::"), QString())};
    {
        KeypadConfigDialog d;
        EXPECT_EQ(d.ui->m_networkCombo->count(), 0);
        EXPECT_TRUE(d.getBroadcastAddress().isNull());
        EXPECT_TRUE(d.getInterfaceAddress().isNull());
        fwtest::DialogDriver(&d).click(QStringLiteral("m_discoverButton"));
        EXPECT_EQ(lastPrompt(), QStringLiteral("No network interface selected"));
        EXPECT_TRUE(peer.received().isEmpty());
    }
    interfaces << entry(QStringLiteral("127.0.0.2"), QStringLiteral("255.255.255.0"), QStringLiteral("127.0.0.5"))
               << entry(QStringLiteral("127.0.0.3"), QStringLiteral("255.255.0.0"), QStringLiteral("127.0.0.5"),
                        QStringLiteral("Wi-Fi"));
    KeypadConfigDialog d;
    EXPECT_EQ(items(d.ui->m_networkCombo), (QStringList {QStringLiteral("Ethernet (127.0.0.2 / 255.255.255.0)"),
                                                         QStringLiteral("Wi-Fi (127.0.0.3 / 255.255.0.0)")}));
    ASSERT_TRUE(discover(d));
    d.ui->m_networkCombo->setCurrentIndex(1);
    EXPECT_EQ(d.ui->m_keypadCombo->count(), 0);
    EXPECT_TRUE(d.ui->m_oldIP_label->text().isEmpty());
    EXPECT_EQ(d.getInterfaceAddress(), QHostAddress(QStringLiteral("127.0.0.3")));
}

// A keypad that answers twice is listed twice; the later entry's serial number counts.
TEST_F(KeypadConfigTest, KeypadAnsweringTwiceIsListedTwice)
{
    KeypadConfigDialog d;
    ASSERT_TRUE(discover(d));
    ASSERT_TRUE(peer.send(KeypadPeer::discoverReply(QStringLiteral("127.0.0.5"), peer.hardwareAddress(), 0x77)));
    ASSERT_TRUE(fwtest::pumpUntil([&] { return d.ui->m_keypadCombo->count() == 2; }));
    EXPECT_EQ(d.ui->m_keypadCombo->currentIndex(), 0);
    EXPECT_EQ(d.getSNfromIPString(QStringLiteral("127.0.0.5")), 0x77u);
}

// A port that another program holds alone cannot be bound: the box says so and the dialog stays.
TEST_F(KeypadConfigTest, PortTakenIsReported)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len), 0);
    const quint16 port = ntohs(a.sin_port);
    QSettings().setValue(QStringLiteral("udp_port"), port);
    {
        KeypadConfigDialog d;
        EXPECT_EQ(d.port(), port);
        ASSERT_EQ(prompts.asked.size(), 1);
        EXPECT_EQ(prompts.asked[0].icon, QMessageBox::Critical);
        EXPECT_EQ(prompts.asked[0].title, QStringLiteral("Keypad Configuration"));
        EXPECT_EQ(prompts.asked[0].text, QStringLiteral("Could not bind to keypad port %1").arg(port));
    }
    ::close(fd);
    QSettings().remove(QStringLiteral("udp_port"));
    KeypadConfigDialog d;
    EXPECT_EQ(d.port(), 6041);
}

}  // namespace
