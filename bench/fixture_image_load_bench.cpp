// Loading a firmware image into a fixture over its USB cable at 115200 baud:
// the page writes and the checksum read of PMU_USB against the simulated unit
// on a pseudo-terminal paced at the line rate. Prints the payload rate next to
// the line's payload figure for the same exchanges (request and reply bytes at
// 10 bits a byte) and to a bare client on the same paced line, with the ratios.
// Usage: fixture_image_load_bench [image KiB] [reference KiB] [log level]

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>
#include <zlib.h>

#include "fixtureunitpty.h"
#include "kxdebug.h"
#include "pmu_usb.h"

namespace {

constexpr int s_baud = 115200;

QString pageText(const QByteArray& image, int i)
{
    QByteArray page = image.mid(qsizetype(i) * 32, 32);
    page.append(QByteArray(32 - page.size(), char(0xFF)));
    return QString::fromLatin1(page.toHex().toUpper());
}

// Median and 90th percentile of the page times, in milliseconds.
struct PageTimes
{
    double median = 0;
    double p90 = 0;
};

PageTimes pageTimes(std::vector<qint64> ns)
{
    if (ns.empty())
        return {};
    std::sort(ns.begin(), ns.end());
    const auto at = [&](double q) { return double(ns[size_t(q * double(ns.size() - 1))]) / 1e6; };
    return {at(0.5), at(0.9)};
}

// The same page exchanges written and read straight on the terminal.
double bareClientRate(const QByteArray& image, PageTimes& times)
{
    fwpeer::FixtureUnitPty peer;
    peer.setLineRate(s_baud);
    const int fd = ::open(peer.slavePath().toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
    if (fd < 0)
        return 0;
    termios t {};
    ::tcgetattr(fd, &t);
    ::cfmakeraw(&t);
    ::cfsetspeed(&t, B115200);
    ::tcsetattr(fd, TCSANOW, &t);
    const int pages = int(image.size() / 32);
    std::vector<qint64> pageNs;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < pages; ++i) {
        const qint64 before = timer.nsecsElapsed();
        const QByteArray line = QStringLiteral("B%1 ").arg(i, 4, 16, QLatin1Char('0')).toUpper().toLatin1()
                                + pageText(image, i).toLatin1() + '\r';
        if (::write(fd, line.constData(), size_t(line.size())) != line.size())
            break;
        char buf[256];
        for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) {
            if (std::memchr(buf, '\n', size_t(n)))
                break;
        }
        pageNs.push_back(timer.nsecsElapsed() - before);
    }
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    ::close(fd);
    times = pageTimes(std::move(pageNs));
    return double(image.size()) / seconds;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    g_kxlibDebugLevel = argc > 3 ? std::atoi(argv[3]) : 0;
    const int kib = argc > 1 ? std::max(1, std::atoi(argv[1])) : 256;
    const int referenceKib = argc > 2 ? std::max(1, std::atoi(argv[2])) : 32;

    QByteArray image(qsizetype(kib) * 1024, Qt::Uninitialized);
    quint32 x = 0x12345678;
    for (char& b : image) {
        x = x * 1664525u + 1013904223u;
        b = char(x >> 24);
    }

    fwpeer::FixtureUnitPty peer;
    peer.setLineRate(s_baud);
    PMU_USB usb(peer.slavePath());
    unsigned long sn = 0;
    usb.getRegister(2, sn);  // the unawaited first command
    if (!usb.getRegister(2, sn).isSuccess()) {
        std::fprintf(stderr, "the unit did not answer\n");
        return 1;
    }

    const int pages = int(image.size() / 32);
    std::vector<qint64> pageNs(size_t(pages), 0);
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < pages; ++i) {
        const qint64 before = timer.nsecsElapsed();
        if (!usb.setBootloaderImagePage(quint16(i), pageText(image, i)).isSuccess()) {
            std::fprintf(stderr, "page %d failed\n", i);
            return 1;
        }
        pageNs[size_t(i)] = timer.nsecsElapsed() - before;
    }
    unsigned long checksum = 0;
    const bool summed = usb.getBootloaderImageChecksum(quint32(image.size()), checksum).isSuccess();
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    const unsigned long crc = crc32(0, reinterpret_cast<const Bytef*>(image.constData()), uInt(image.size()));
    if (!summed || checksum != crc || peer.unit().image() != image) {
        std::fprintf(stderr, "the unit's image differs from the one sent\n");
        return 1;
    }

    // Per page the line carries "Bpppp " + 64 digits + CR, then "Bpppp: " + 64 digits + CR LF, one after
    // the other; the checksum read adds "Cnnnnnnnn" + CR and "Cnnnnnnnn: " + 8 digits + CR LF.
    const double wireBytes = 71.0 + 73.0;
    const double checksumBytes = 10.0 + 21.0;
    const double lineSeconds = (pages * wireBytes + checksumBytes) * 10.0 / s_baud;
    const double lineFigure = double(image.size()) / lineSeconds;
    const PageTimes times = pageTimes(std::move(pageNs));
    const double rate = double(image.size()) / seconds;
    PageTimes bareTimes;
    const double reference = bareClientRate(image.left(qsizetype(referenceKib) * 1024), bareTimes);

    std::printf("fixture image load over the USB cable at %d baud, %d KiB (%d pages), checksum included\n", s_baud,
                kib, pages);
    std::printf("  PMU_USB:                    %8.1f B/s payload (%.1f s)\n", rate, seconds);
    std::printf("  line payload figure:        %8.1f B/s (32 bytes per %.0f wire bytes, and the checksum read)\n",
                lineFigure, wireBytes);
    std::printf("  page exchange:              %8.2f ms median, %.2f ms 90th percentile (bare client %.2f, %.2f; "
                "line %.2f)\n",
                times.median, times.p90, bareTimes.median, bareTimes.p90, wireBytes * 10.0 * 1000.0 / s_baud);
    std::printf("  bare client, same line:     %8.1f B/s (%d KiB)\n", reference, referenceKib);
    std::printf("  ratio to the line figure:   %8.3f (%s 0.90)\n", rate / lineFigure, rate / lineFigure >= 0.9 ? ">=" : "<");
    std::printf("  ratio to the bare client:   %8.3f\n", reference > 0 ? rate / reference : 0.0);
    return 0;
}
