#include <gtest/gtest.h>

#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include "fixtureunitpty.h"
#include "logcapture.h"
#include "testhome.h"
#include "serialport.h"

namespace {

// Puts the terminal in a cooked state with the flags that opening must clear.
void makeCooked(const QString& path)
{
    const int fd = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    termios tio {};
    ASSERT_EQ(::tcgetattr(fd, &tio), 0);
    tio.c_iflag |= ICRNL | IXON | IXOFF | IXANY;
    tio.c_oflag |= OPOST | ONLCR;
    tio.c_lflag |= ICANON | ISIG | ECHO | ECHOE | ECHOK | IEXTEN;
    tio.c_cflag &= ~tcflag_t(CSIZE | CLOCAL | CREAD);
    tio.c_cflag |= CS7 | CSTOPB | PARENB | CRTSCTS;
    cfsetspeed(&tio, B9600);
    ASSERT_EQ(::tcsetattr(fd, TCSANOW, &tio), 0);
    ::close(fd);
}

QStringList sttyFlags(const QString& path)
{
    QProcess stty;
    stty.start(QStringLiteral("stty"), {QStringLiteral("-a"), QStringLiteral("-F"), path});
    if (!stty.waitForFinished(5000) || stty.exitCode() != 0)
        return {};
    return QString::fromLocal8Bit(stty.readAllStandardOutput()).split(QRegularExpression("[\\s;]+"),
                                                                      Qt::SkipEmptyParts);
}

}  // namespace

TEST(SerialPort, OpensRawAtRequestedRateAndFraming)
{
    if (QStandardPaths::findExecutable("stty").isEmpty())
        GTEST_SKIP() << "stty not found";
    fwpeer::FixtureUnitPty pty;
    ASSERT_TRUE(pty.isOpen());

    struct Case { bool hardwareFlow; QStringList want; };
    const Case cases[] = {
        {false, {"115200", "-icrnl", "-ixon", "-ixoff", "-ixany", "-opost", "-onlcr", "-icanon", "-isig", "-echo",
                 "-echoe", "cs8", "-cstopb", "-parenb", "cread", "clocal", "-crtscts",
                 // left as they were
                 "echok", "iexten"}},
        {true, {"115200", "cs8", "cstopb", "-parenb", "cread", "clocal", "crtscts", "-icanon", "-echo"}},
    };
    for (const Case& c : cases) {
        makeCooked(pty.slavePath());
        SerialPort port(pty.slavePath());
        ASSERT_EQ(port.openPort(115200, c.hardwareFlow), 1);
        EXPECT_TRUE(port.isOpen());
        const QStringList flags = sttyFlags(pty.slavePath());
        ASSERT_FALSE(flags.isEmpty());
        for (const QString& f : c.want)
            EXPECT_TRUE(flags.contains(f)) << f.toStdString() << " hardwareFlow=" << c.hardwareFlow;
        EXPECT_EQ(port.closePort(), 0);
        EXPECT_EQ(port.closePort(), 1);
    }
}

TEST(SerialPort, SecondOpenChangesNothing)
{
    if (QStandardPaths::findExecutable("stty").isEmpty())
        GTEST_SKIP() << "stty not found";
    fwpeer::FixtureUnitPty pty;
    SerialPort port(pty.slavePath());
    ASSERT_EQ(port.openPort(57600, false), 1);
    EXPECT_TRUE(sttyFlags(pty.slavePath()).contains("57600"));
    EXPECT_EQ(port.openPort(115200, true), 1);
    const QStringList flags = sttyFlags(pty.slavePath());
    EXPECT_TRUE(flags.contains("57600"));
    EXPECT_TRUE(flags.contains("-crtscts"));
}

TEST(SerialPort, RefusesUnsupportedRateAndMissingDevice)
{
    fwpeer::FixtureUnitPty pty;
    fwtest::LogCapture log(100);
    SerialPort port(pty.slavePath());
    EXPECT_EQ(port.openPort(14400, false), 0);
    EXPECT_FALSE(port.isOpen());
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_TRUE(log.lines()[0].contains("Usupported baud rate"));
    EXPECT_TRUE(log.lines()[0].contains("14400"));

    SerialPort missing(QString::fromLocal8Bit(fwtest::freshDir().c_str()) + "/no-such-tty");
    EXPECT_EQ(missing.openPort(115200, false), 0);
    EXPECT_TRUE(log.lines().last().contains("unable to open serial port"));
    EXPECT_EQ(missing.bytesAvailable(), 0);
    EXPECT_EQ(missing.writeBytes("x", 1), 0);
    EXPECT_TRUE(log.lines().last().contains("file already closed!"));
}

TEST(SerialPort, LongWriteIsCompletedAcrossPartialWrites)
{
    fwpeer::FixtureUnitPty pty;
    SerialPort port(pty.slavePath());
    ASSERT_EQ(port.openPort(115200, false), 1);
    // Far more than the terminal buffers at once: the descriptor is
    // non-blocking, so the system takes it in several parts.
    QByteArray data(256 * 1024, 'A');
    for (qsizetype i = 0; i < data.size(); i += 97)
        data[i] = char('a' + i % 26);
    EXPECT_EQ(port.writeBytes(data, int(data.size())), int(data.size()));
    for (int i = 0; i < 200 && pty.received().size() < data.size(); ++i)
        QThread::msleep(5);
    EXPECT_EQ(pty.received(), data);
}

TEST(SerialPort, HangUpIsReportedOnceAsDeviceGone)
{
    fwpeer::FixtureUnitPty pty;
    SerialPort port(pty.slavePath());
    ASSERT_EQ(port.openPort(115200, false), 1);
    QSignalSpy spy(&port, &SerialPort::sigUsbDisconnected);
    fwtest::LogCapture log(100);
    pty.hangUp();
    EXPECT_EQ(port.bytesAvailable(), 0);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_TRUE(port.usbLost());
    const int logged = int(log.lines().size());
    EXPECT_EQ(logged, 1);
    EXPECT_EQ(port.writeBytes("G0002\r", 6), 0);
    char buf[8];
    EXPECT_EQ(port.readBytes(buf, 7), 0);
    EXPECT_EQ(port.bytesAvailable(), 0);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(log.lines().size(), logged);
}
