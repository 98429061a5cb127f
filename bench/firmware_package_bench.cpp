// The firmware package reader on hostile packages: a comment bomb (1 GiB of
// comment lines in the manifest) and 255 images of 16 MiB each, both a few MB
// as zip files. Prints how long each takes to be refused, next to opening a
// package that the bounds take (a manifest of the largest size and the most
// image bytes they allow) in the same run, with the ratio.
// Usage: firmware_package_bench [rounds, default 3]

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

#include "firmwarepackage.h"
#include "zipwriter.h"

namespace {

QByteArray commentLines(qsizetype bytes)
{
    QByteArray text;
    while (text.size() + 80 <= bytes)
        text += "#" + QByteArray(78, 'c') + "\n";
    return text;
}

// Best of rounds, in milliseconds; opened tells whether the package opened.
double timeOpen(const QString& zip, int rounds, bool& opened)
{
    double best = 1e300;
    for (int r = 0; r < rounds; ++r) {
        QElapsedTimer t;
        t.start();
        firmware_package* p = packageOpenZip(zip);
        best = qMin(best, t.nsecsElapsed() / 1e6);
        opened = p != nullptr;
        packageCleanup(p);
    }
    return best;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 3;
    QTemporaryDir dir;
    const QString bomb = dir.filePath("bomb.zip");
    const QString many = dir.filePath("many.zip");
    const QString reference = dir.filePath("reference.zip");

    const QByteArray comments = commentLines(64 * 1024 - 100);
    fwtest::writeZip(bomb, {{"boot-nbe.txt", comments, (1u << 30) / quint32(comments.size())}, {"a.hex", ":00000001FF\n"}});
    const QByteArray image(64 * 1024, '\0');
    QByteArray manifest;
    for (int i = 0; i < 255; ++i)
        manifest += QByteArray::number(i + 1, 16) + " i" + QByteArray::number(i) + ".bin 1 live-bin\n";
    QList<fwtest::ZipEntry> entries {{"boot-nbe.txt", manifest}};
    for (int i = 0; i < 255; ++i)
        entries.append({"i" + QByteArray::number(i) + ".bin", image, 256});
    fwtest::writeZip(many, entries);
    // What the bounds take: a manifest near its size bound and 96 MiB of images.
    QByteArray taken = comments.left(comments.size() - 6 * 80);
    QList<fwtest::ZipEntry> fits;
    for (int i = 0; i < 6; ++i)
        taken += QByteArray::number(i + 1, 16) + " i" + QByteArray::number(i) + ".bin 1 live-bin\n";
    fits.append({"boot-nbe.txt", taken});
    for (int i = 0; i < 6; ++i)
        fits.append({"i" + QByteArray::number(i) + ".bin", image, 256});
    fwtest::writeZip(reference, fits);

    // The reader's own lines go to standard output; keep the figures apart.
    std::fflush(stdout);
    FILE* quiet = std::freopen("/dev/null", "w", stdout);
    bool bombOpened = true, manyOpened = true, refOpened = false;
    const double bombMs = timeOpen(bomb, rounds, bombOpened);
    const double manyMs = timeOpen(many, rounds, manyOpened);
    const double refMs = timeOpen(reference, rounds, refOpened);
    (void)quiet;
    std::fprintf(stderr, "zip sizes: bomb %lld B, many %lld B, reference %lld B\n", QFileInfo(bomb).size(),
                 QFileInfo(many).size(), QFileInfo(reference).size());
    std::fprintf(stderr, "comment bomb refused: %s in %.1f ms\n", bombOpened ? "NO" : "yes", bombMs);
    std::fprintf(stderr, "255 x 16 MiB refused: %s in %.1f ms\n", manyOpened ? "NO" : "yes", manyMs);
    std::fprintf(stderr, "reference (64 KiB manifest, 96 MiB of images) opened: %s in %.1f ms\n",
                 refOpened ? "yes" : "NO", refMs);
    std::fprintf(stderr, "ratio bomb/reference %.3f, many/reference %.3f\n", bombMs / refMs, manyMs / refMs);
    return bombOpened || manyOpened || !refOpened ? 1 : 0;
}
