/*
 * Runs SerialThread and the three USB device classes against a simulated pseudo-terminal and
 * checks the lines handed back, the bytes written and the text logged. A test writes raw bytes or
 * queues packets, the reader thread calls the sink's slots directly, and the test thread polls the
 * sink or the log until a count is reached or time runs out. Where a check concerns shutdown
 * output or finished log files, the link's scope closes first, since its destructor waits for the
 * thread to end. LineSplitter is also tested alone, without a port or a thread.
 */
#include <gtest/gtest.h>

#include <QMutex>
#include <QRegularExpression>
#include <QThread>

#include <functional>
#include <memory>

#include "fixtureunitpty.h"
#include "logcapture.h"
#include "logfile.h"
#include "testhome.h"
#include "linesplitter.h"
#include "gateway_usb.h"
#include "pmu_usb.h"
#include "sensor_usb.h"
#include "serialthread.h"

namespace {

// Owner of a line link in the tests: collects lines and disconnections on the reader thread.
class LineSink : public QObject
{
    Q_OBJECT
public:
    // Returns a copy taken under the lock, so a test can compare it while the reader thread goes
    // on appending.
    QStringList lines() const
    {
        QMutexLocker locker(&m_lock);
        return m_lines;
    }
    int disconnects() const
    {
        QMutexLocker locker(&m_lock);
        return m_disconnects;
    }
    bool waitForLines(int n, int ms = 2000) const
    {
        return waitUntil([&] { return lines().size() >= n; }, ms);
    }
    bool waitForDisconnects(int n, int ms = 2000) const
    {
        return waitUntil([&] { return disconnects() >= n; }, ms);
    }

public slots:
    void slotRcvdLine(const QString& line)
    {
        QMutexLocker locker(&m_lock);
        m_lines << line;
    }
    void slotUsbDisconnected()
    {
        QMutexLocker locker(&m_lock);
        ++m_disconnects;
    }

private:
    // Polls every 5 ms, so the default of 2000 gives 400 rounds. The call after the loop decides
    // the result: a condition met during the last sleep still counts, and an ms below 5 still gets
    // one check. The predicates lock m_lock through the getters, so it must not be held here;
    // QMutex is not recursive.
    static bool waitUntil(const std::function<bool()>& done, int ms)
    {
        for (int i = 0; i < ms / 5 && !done(); ++i)
            QThread::msleep(5);
        return done();
    }

    // Mutable so that the const getters can lock it. It guards both fields below.
    mutable QMutex m_lock;
    QStringList m_lines;
    int m_disconnects = 0;
};

// Keeps a SerialThread running for the length of a scope. sink is declared before thread because
// members are destroyed in reverse order: the thread holds the sink's address and has to go first.
class Link
{
public:
    explicit Link(const QString& path) : thread(path, &sink, 115200, false)
    {
        // Direct, because the tests sleep instead of running an event loop: a queued call to the
        // sink, which lives in the test thread, would not be delivered. Connecting before start()
        // keeps the first line from being missed.
        QObject::connect(&thread, &SerialThread::signalRcvdLine, &sink, &LineSink::slotRcvdLine,
                         Qt::DirectConnection);
        thread.start();
    }
    ~Link()
    {
        // The wait has to follow the request, as destroying a QThread that is still running aborts
        // the program.
        thread.requestStop();
        thread.wait();
    }
    LineSink sink;
    SerialThread thread;
};

// Lets the reader make a few passes.
void passes(int n = 4)
{
    QThread::msleep(12 * n);
}

}  // namespace

TEST(SerialThread, SplitsIncomingBytesIntoTrimmedLines)
{
    struct Case { const char* name; QList<QByteArray> pieces; QStringList want; };
    // The zero byte case needs the explicit size 5, or the literal would end at the zero. CD is
    // lost with the rest of its chunk, but AB stays pending and joins EF from the next one. In the
    // last case C3 and A9 are the two halves of one UTF-8 character, so decoding must carry state
    // from read to read.
    const Case cases[] = {
        {"three pieces", {"O", "K\r", "\n"}, {"OK"}},
        {"blank lines and spaces", {"\r\n\r\n", "  G0002: 0A123456  \r"}, {"G0002: 0A123456"}},
        {"zero byte cuts the chunk", {QByteArray("AB\0CD", 5), "EF\r"}, {"ABEF"}},
        {"two lines in one chunk", {"T: a\r\nT: b\n"}, {"T: a", "T: b"}},
        {"character split between chunks", {"T: Caf\xC3", "\xA9\r"}, {QString::fromUtf8("T: Caf\xC3\xA9")}},
    };
    for (const Case& c : cases) {
        // The reader logs each chunk it reads at its debugging level: the count of bytes
        // read tells when a piece is in, so the next one lands in a read of its own.
        fwtest::LogCapture log(1000);
        // Adds up the counts from the whole log at every call. The capture is new for each case,
        // so the sum starts at zero and can be compared with written.
        const auto bytesRead = [&log] {
            static const QRegularExpression read(QStringLiteral("Read (\\d+) bytes:"));
            qsizetype sum = 0;
            for (const QString& line : log.lines())
                if (const QRegularExpressionMatch m = read.match(QString(line).remove(QLatin1Char('"')));
                    m.hasMatch())
                    sum += m.captured(1).toInt();
            return sum;
        };
        fwpeer::FixtureUnitPty pty;
        Link link(pty.slavePath());
        qsizetype written = 0;
        for (const QByteArray& piece : c.pieces) {
            ASSERT_TRUE(pty.writeRaw(piece));
            written += piece.size();
            ASSERT_TRUE(pty.waitUntilDrained(2000));
            for (int i = 0; i < 2000 && bytesRead() < written; ++i)
                QThread::msleep(5);
            // Bytes behind a zero count as read too: the zero byte case must reach 5 and then 8.
            ASSERT_EQ(bytesRead(), written) << c.name << "\n" << qPrintable(log.lines().join(QLatin1Char('\n')));
        }
        // Wait for the lines themselves, then a few passes more to catch any extra one.
        link.sink.waitForLines(int(c.want.size()), 10000);
        passes();
        EXPECT_EQ(link.sink.lines(), c.want) << c.name;
    }
}

TEST(SerialThread, WritesQueuedLinesAsPassed)
{
    fwpeer::FixtureUnitPty pty;
    Link link(pty.slavePath());
    link.thread.sendPacket("G0002\r");
    link.thread.sendPacket("T\r");
    ASSERT_TRUE(pty.waitForRequests(2, 2000));
    // The two packets arrive back to back with nothing added, so the caller supplies the line end.
    EXPECT_EQ(pty.received(), QByteArray("G0002\rT\r"));
    ASSERT_TRUE(link.sink.waitForLines(2));
    EXPECT_EQ(link.sink.lines(), (QStringList {"G0002: 0A123456", "T:"}));
}

TEST(SerialThread, LinesThatCannotBeWrittenAreAnsweredWithError)
{
    {
        // A port that did not open.
        fwtest::LogCapture log(100);
        // The directory is fresh, so the path below it names no device and opening fails.
        Link link(QString::fromLocal8Bit(fwtest::freshDir().c_str()) + "/gone");
        link.thread.sendPacket("G0002\r");
        ASSERT_TRUE(link.sink.waitForLines(1));
        EXPECT_EQ(link.sink.lines(), QStringList {"ERROR"});
        EXPECT_EQ(log.matching("file already closed!").size(), 1);
    }
    {
        // An unplugged device: one disconnection, then quiet errors.
        fwpeer::FixtureUnitPty pty;
        Link link(pty.slavePath());
        fwtest::LogCapture log(100);
        pty.hangUp();
        ASSERT_TRUE(link.sink.waitForDisconnects(1));
        const qsizetype logged = log.lines().size();
        // Exactly one line at level 100 reports the disconnection. The count is kept so that the
        // check at the end can show that the two failed writes logged nothing more.
        EXPECT_EQ(logged, 1);
        // One line a pass: the second answer comes after a whole pass on the gone device.
        link.thread.sendPacket("G0002\r");
        link.thread.sendPacket("G0003\r");
        ASSERT_TRUE(link.sink.waitForLines(2));
        EXPECT_EQ(link.sink.lines(), (QStringList {"ERROR", "ERROR"}));
        EXPECT_EQ(link.sink.disconnects(), 1);
        EXPECT_EQ(log.lines().size(), logged);
    }
}

TEST(SerialThread, KeyValuesStayOutOfTheLog)
{
    const QString key = "00112233445566778899AABBCCDDEEFF";
    fwpeer::FixtureUnitPty pty;
    // With echo on, the key comes back in the echo of the write, in its reply and in the reply to
    // the read, which makes four lines from two packets.
    pty.unit().setEcho(true);
    pty.script().split("S0073", 7, 15);  // the echo and the reply arrive in pieces
    fwtest::LogCapture log(1000);
    {
        Link link(pty.slavePath());
        link.thread.sendPacket("S0073 " + key + "\r");
        link.thread.sendPacket("G0073\r");
        ASSERT_TRUE(link.sink.waitForLines(4));
        EXPECT_EQ(link.sink.lines(), (QStringList {"S0073 " + key, "S0073: " + key, "G0073", "G0073: " + key}));
    }
    // The key must have arrived whole, so keeping it out of the log has not altered what was sent.
    EXPECT_EQ(pty.unit().registerValue(0x73), key);
    const QString hexOfKeyStart = KXDebug::HexString(key.left(8).toLatin1());
    const QStringList lines = log.lines();
    // Guards the loop below, which would pass on an empty log.
    EXPECT_GT(lines.size(), 10);
    for (const QString& line : lines) {
        // Both ends are looked for separately, because a chunk may carry only part of the key and
        // a search for all of it would miss that.
        EXPECT_FALSE(line.contains(key.left(8))) << line.toStdString();
        EXPECT_FALSE(line.contains(key.right(8))) << line.toStdString();
        EXPECT_FALSE(line.contains(hexOfKeyStart)) << line.toStdString();
    }
    EXPECT_FALSE(log.matching("S0073").isEmpty());
}

TEST(LineSplitter, OverlongLinesAreDroppedUpToTheirEnd)
{
    struct Case { const char* name; QStringList pieces; QStringList want; int dropped; };
    const QString longest(8, QLatin1Char('x'));
    // The limit is 8 characters without the line end: 5 + 3 are kept, 8 + 1 are dropped. Once a
    // line is too long, later pieces are discarded up to its end, so klm and nop yield nothing and
    // G02: 01 is the next line.
    const Case cases[] = {
        {"longest line kept", {longest.left(5), longest.mid(5) + "\r"}, {longest}, 0},
        {"one more is dropped", {longest, "y\rOK\r"}, {"OK"}, 1},
        {"dropped over many pieces", {"abcdefghij", "klm", "nop\nG02: 01\n"}, {"G02: 01"}, 1},
        {"each overlong line logs once", {"0123456789\n0123456789\r\nT: a\r"}, {"T: a"}, 2},
        {"blank and space lines", {"\r\n  \r  OK  \r"}, {"OK"}, 0},
    };
    for (const Case& c : cases) {
        fwtest::LogCapture log(100);
        LineSplitter splitter(8);
        QStringList got;
        for (const QString& piece : c.pieces)
            got += splitter.feed(piece);
        EXPECT_EQ(got, c.want) << c.name;
        EXPECT_EQ(splitter.droppedLines(), c.dropped) << c.name;
        EXPECT_EQ(log.matchingUnquoted("Line longer than 8 characters").size(), c.dropped) << c.name;
        // What is held back stays within the limit even while a longer line is coming in.
        EXPECT_LE(splitter.pending(), 8) << c.name;
    }
}

TEST(SerialThread, EndlessLineIsDroppedAndTheLinkGoesOn)
{
    fwpeer::FixtureUnitPty pty;
    fwtest::LogFile log(700);  // the default level
    ASSERT_TRUE(log.isOpen());
    const qint64 before = log.size();
    {
        Link link(pty.slavePath());
        const QByteArray junk(1024 * 1024, 'A');
        for (int i = 0; i < 50; ++i)  // 50 MiB without a line end
            ASSERT_TRUE(pty.writeRaw(junk));
        // The first \r ends the junk line, and OK shows that the splitter has recovered.
        ASSERT_TRUE(pty.writeRaw("\rOK\r"));
        ASSERT_TRUE(link.sink.waitForLines(1, 100000));
        EXPECT_EQ(link.sink.lines(), QStringList {"OK"});
    }
    EXPECT_LT(log.size() - before, 64 * 1024);
    const QString text = QString::fromLatin1(log.contents()).remove(QLatin1Char('"'));
    EXPECT_EQ(text.count("Line longer than 1024 characters"), 1);
    // The trailing space and line feed pin the length of the logged prefix; without them a longer
    // run of A would match as well.
    EXPECT_EQ(text.count("begins " + QString(LineSplitter::s_logPrefix, QLatin1Char('A')) + " \n"), 1);
    // 50 * 1048576 is 52428800 characters, of which 64 were logged as the prefix, leaving
    // 52428736.
    EXPECT_EQ(text.count("Dropped line ended after 52428800 characters, 52428736 not logged"), 1);
}

TEST(SerialThread, UnfinishedDroppedLineIsReportedWhenTheLinkStops)
{
    fwpeer::FixtureUnitPty pty;
    fwtest::LogCapture log(100);
    {
        Link link(pty.slavePath());
        ASSERT_TRUE(pty.writeRaw(QByteArray(3000, 'B')));
        // Waits up to about 4.8 seconds for the limit to be passed, which happens well before all
        // 3000 bytes are in.
        for (int i = 0; i < 400 && log.matching("Line longer than").isEmpty(); ++i)
            passes(1);
        ASSERT_TRUE(pty.waitUntilDrained(3000));
        // Drained bytes may still be on their way through the reader. Stopping too early would
        // report fewer than 3000.
        passes();
    }
    EXPECT_EQ(log.matchingUnquoted("Dropped line unfinished after 3000 characters").size(), 1);
}

// A fixture, sensor or gateway on the cable that prints 80-character lines
// unasked, as many as ten seconds of a busy cable carry and more: at the
// default level each line reaches the log once, and no file of the log passes
// its bound.
TEST(SerialThread, ReceivedLinesAreLoggedOnceWithinTheFileBound)
{
    constexpr qint64 bound = 1024 * 1024;
    // Each line is 80 characters plus \r\n, so 15000 lines make 1230000 bytes, more than the bound
    // of 1048576, and the log has to go on in a second file. The literal 014999 below is count - 1
    // and must change with it.
    constexpr int count = 15000;
    struct Case
    {
        const char* name;
        std::function<std::unique_ptr<QObject>(const QString&)> open;
    };
    const Case cases[] = {
        {"fixture", [](const QString& port) { return std::make_unique<PMU_USB>(port); }},
        {"sensor", [](const QString& port) { return std::make_unique<Sensor_USB>(port); }},
        {"gateway", [](const QString& port) { return std::make_unique<Gateway_USB>(port); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fwpeer::FixtureUnitPty pty;
        fwtest::LogFile log(700, bound);
        ASSERT_TRUE(log.isOpen());
        QByteArray sent;
        {
            const std::unique_ptr<QObject> link = c.open(pty.slavePath());
            QByteArray block;
            for (int i = 0; i < count; ++i) {
                QByteArray line = "TRACE " + QByteArray::number(i).rightJustified(6, '0') + " ";
                line += QByteArray(80 - line.size(), 'x') + "\r\n";
                block += line;
                // A block goes out after 800 lines, at 65600 bytes; the second condition sends the
                // remainder.
                if (block.size() >= 64 * 1024 || i == count - 1) {
                    ASSERT_TRUE(pty.writeRaw(block));
                    sent += block;
                    block.clear();
                }
            }
            // Drained only into the terminal's buffer: wait for the last line in the log.
            const auto lastLogged = [&] {
                QFile f(log.files().last());
                // Reads only the tail of the newest file, to keep polling cheap; qMax stops the
                // offset from going negative in a file shorter than 256 bytes.
                return f.open(QIODevice::ReadOnly) && f.seek(qMax<qint64>(0, f.size() - 256))
                       && f.readAll().contains("TRACE 014999 ");
            };
            for (int i = 0; i < 12000 && !lastLogged(); ++i)
                QThread::msleep(5);
            ASSERT_TRUE(lastLogged());
        }
        const QStringList files = log.files();
        QByteArray text;
        qint64 logged = 0;
        for (const QString& name : files) {
            QFile f(name);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            const QByteArray contents = f.readAll();
            EXPECT_LE(contents.size(), bound) << name.toStdString();
            logged += contents.size();
            text += contents;
        }
        // Allows about 16 bytes of overhead for a line of 82, too little for lines to be logged
        // twice.
        EXPECT_LE(double(logged), 1.2 * double(sent.size())) << logged << " bytes logged for " << sent.size();
        // With a single file the loop over successive files below would check nothing.
        ASSERT_GE(files.size(), 2);
        // Every line once, the first and the last included.
        EXPECT_EQ(text.count("TRACE 000000 "), 1);
        EXPECT_EQ(text.count("TRACE 014999 "), 1);
        EXPECT_EQ(text.count("TRACE "), count);
        // Each full file names the next one in its last line.
        for (int i = 0; i + 1 < files.size(); ++i) {
            QFile f(files[i]);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            // Trimming removes the final line feed, which would otherwise leave an empty last
            // element.
            const QList<QByteArray> lines = f.readAll().trimmed().split('\n');
            EXPECT_EQ(lines.last(), "Log file reached its bound of 1048576 bytes; the log goes on in "
                                        + QFileInfo(files[i + 1]).fileName().toUtf8());
        }
    }
}

#include "serialthread_test.moc"
