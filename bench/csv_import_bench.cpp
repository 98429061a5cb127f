// A fixture CSV of 10,000 rows imported into an empty map, autosave included,
// next to a plain read of the same file (read whole, split into lines and cells).
// Usage: csv_import_bench [rows]

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdio>

#include "appservices.h"
#include "kxdebug.h"
#include "kxservices.h"
#include "mainwindow.h"
#include "rvmodel.h"

namespace {

// Rows of 50 fixtures per zone, every fourth row without a position.
QByteArray fixtureList(int rows)
{
    QByteArray text = "SN,Name,Zone,X,Y,Network,Description\r\n";
    for (int i = 0; i < rows; ++i) {
        // Serial numbers are eight upper-case hex digits counting up from 0A000000, so each row
        // has its own; row 255 gets 0A0000FF.
        const QByteArray sn = QByteArray::number(0x0A000000 + i, 16).rightJustified(8, '0').toUpper();
        const QByteArray zone = "Zone " + QByteArray::number(i / 50 + 1);
        // A network takes 2,500 rows, so the default 10,000 rows fill A01 to A04 and, at 50 per
        // zone, 200 zones.
        const QByteArray network = "A" + QByteArray::number(i / 2500 + 1).rightJustified(2, '0');
        QByteArray x;
        QByteArray y;
        if (i % 4 != 3) {
            x = QByteArray::number(48 + 32 * (i % 100));
            y = QByteArray::number(48 + 32 * (i / 100));
        }
        // Names are quoted but contain no comma, so the plain split at commas in main still finds
        // seven cells per row.
        text += sn + ",\"Fixture " + QByteArray::number(i + 1) + "\"," + zone + "," + x + "," + y + "," + network +
                ",row " + QByteArray::number(i) + "\r\n";
    }
    return text;
}

}  // namespace

int main(int argc, char** argv)
{
    // The platform and the home folders have to be set before QApplication and the settings are
    // created; they keep the run off the screen and out of the user's own configuration.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toLocal8Bit());
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Vantora Software"));
    QCoreApplication::setApplicationName(QStringLiteral("FieldwrightBench"));
    g_kxlibDebugLevel = 0;
    KXServicesScope services(appServices());
    const int rows = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 10000;
    QDir().mkpath(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));

    const QString csv = home.filePath(QStringLiteral("fixtures.csv"));
    {
        QFile f(csv);
        if (!f.open(QIODevice::WriteOnly) || f.write(fixtureList(rows)) < 0) {
            std::fprintf(stderr, "could not write the fixture list\n");
            return 1;
        }
    }

    QElapsedTimer t;
    t.start();
    qsizetype cells = 0;
    {
        QFile f(csv);
        if (!f.open(QIODevice::ReadOnly))
            return 1;
        // The text ends with a line break, so the split yields one empty last line that counts as
        // one cell: 10,000 rows and the heading give 7 * 10,001 + 1 = 70,008.
        const QStringList lines = QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n"));
        for (const QString& line : lines)
            cells += line.split(QLatin1Char(',')).size();
    }
    const double read = t.nsecsElapsed() / 1e9;

    MainWindow window;
    window.resetWindow();
    RVModel* model = RVModel::Instance();
    const QString copy = MainWindow::generateAutoSaveFileName(QString());
    // Removing an earlier copy makes the existence check after the import prove that this run
    // wrote it.
    QFile::remove(copy);
    t.restart();
    window.importFile(csv);
    // Flushed before the clock is read, so that the autosave belongs to the measured time.
    window.flushAutoSave();
    const double import = t.nsecsElapsed() / 1e9;
    // Without this check an import that dropped rows or wrote no copy would pass as a fast one.
    if (model->m_pmus.size() != rows || !QFile::exists(copy)) {
        std::fprintf(stderr, "import failed: %lld fixtures\n", static_cast<long long>(model->m_pmus.size()));
        return 1;
    }
    std::printf("fixture list of %d rows (%lld cells), %lld zones\n", rows, static_cast<long long>(cells),
                static_cast<long long>(model->m_zones.size()));
    std::printf("%-44s %8.3f s\n", "plain read of the file (reference)", read);
    std::printf("%-44s %8.3f s (target <= 2 s)\n", "import with autosave", import);
    std::printf("%-44s %8.1f x\n", "ratio", import / read);
    return 0;
}
