// The serial line reader under a flood: a peer on a pseudo-terminal sends
// many MiB without a line end, then one line. Prints the rate at which the
// reader takes the flood and its peak resident set, next to the same amount
// sent as ordinary reply lines in the same run, with the ratio.
// Usage: line_flood_bench [flood MiB, default 500] [reference MiB, default 8]
// In a sanitizer build run it with ASAN_OPTIONS=quarantine_size_mb=0, so that
// memory already freed does not count as resident.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMutex>
#include <QThread>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include <sys/resource.h>

#include "fixtureunitpty.h"
#include "kxdebug.h"
#include "serialthread.h"

namespace {

class Sink : public QObject
{
    Q_OBJECT
public:
    std::atomic<long> lines {0};
    std::atomic<bool> sawEnd {false};
public slots:
    void slotRcvdLine(const QString& line)
    {
        ++lines;
        if (line == QLatin1String("END"))
            sawEnd = true;
    }
    void slotUsbDisconnected() {}
};

long peakRssKb()
{
    rusage ru {};
    ::getrusage(RUSAGE_SELF, &ru);
    return ru.ru_maxrss;
}

// Sends mib MiB of chunk (repeated), then "\rEND\r"; returns MiB/s as the reader took them.
double run(const QByteArray& chunk, long mib, long* lines)
{
    fwpeer::FixtureUnitPty pty;
    Sink sink;
    SerialThread thread(pty.slavePath(), &sink, 115200, false);
    QObject::connect(&thread, &SerialThread::signalRcvdLine, &sink, &Sink::slotRcvdLine, Qt::DirectConnection);
    thread.start();
    const long long total = mib << 20;
    QElapsedTimer timer;
    timer.start();
    std::thread writer([&] {
        for (long long sent = 0; sent < total; sent += chunk.size())
            if (!pty.writeRaw(chunk))
                return;
        pty.writeRaw("\rEND\r");
    });
    while (!sink.sawEnd)
        QThread::msleep(5);
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    writer.join();
    thread.requestStop();
    thread.wait();
    *lines = sink.lines;
    return double(mib) / seconds;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const long floodMib = argc > 1 ? std::atol(argv[1]) : 500;
    const long refMib = argc > 2 ? std::atol(argv[2]) : 8;
    g_kxlibDebugLevel = 100;  // the per-pass byte logs of level 700 stay out

    const QByteArray line = QByteArray("G0002: ") + QByteArray(55, '7') + "\r\n";  // 64 bytes
    QByteArray lines;
    while (lines.size() < 65536)
        lines += line;
    long refLines = 0;
    const double ref = run(lines.left(65536 / line.size() * line.size()), refMib, &refLines);
    const long rssAfterRef = peakRssKb();

    long floodLines = 0;
    const double flood = run(QByteArray(65536, 'A'), floodMib, &floodLines);
    const long rss = peakRssKb();

    std::printf("reference: %ld MiB of 64-byte reply lines: %.1f MiB/s (%ld lines), peak RSS %ld MiB\n", refMib, ref,
                refLines, rssAfterRef / 1024);
    std::printf("flood:     %ld MiB without a line end:     %.1f MiB/s (%ld line after it), peak RSS %ld MiB\n",
                floodMib, flood, floodLines, rss / 1024);
    std::printf("ratio flood/reference rate: %.2f\n", flood / ref);
    return rss < 64 * 1024 ? 0 : 1;
}

#include "line_flood_bench.moc"
