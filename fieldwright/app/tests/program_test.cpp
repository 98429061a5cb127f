#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QWidget>
#include <cstdlib>
#include <utility>

#include "appservices.h"
#include "kxservices.h"
#include "fieldwrightprocess.h"
#include "logfolder.h"
#include "mapfiles.h"
#include "mapitemfixture.h"
#include "quitting.h"
#include "rvzone.h"
#include "startupscreenshot.h"

namespace {

void touch(const QString& path)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("old run\n");
}

struct ProgramRun
{
    int exitCode = -100;
    QString out;
    QString err;
    qint64 ms = 0;
};

ProgramRun runProgram(const fwtest::ProgramHome& home, const QStringList& args, const QString& display = QString(),
                      int timeoutMs = 90000, const QString& program = fwtest::fieldwrightProgram(),
                      const QList<std::pair<QString, QString>>& script = {})
{
    QProcess p;
    QProcessEnvironment env = home.environment();
    for (const auto& [name, value] : script)
        env.insert(name, value);
    if (display.isEmpty())
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    else
        env = fwtest::xClientEnvironment(env, display);
    p.setProcessEnvironment(env);
    QElapsedTimer clock;
    clock.start();
    p.start(program, args);
    ProgramRun r;
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
    }
    r.ms = clock.elapsed();
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
    r.err = QString::fromLocal8Bit(p.readAllStandardError());
    return r;
}

// Pixels of the toolbar strip (the top eighth of a window picture) in the
// blue that the Save and Sync pictures are drawn in; text and the styles'
// highlights come nowhere near it.
int toolbarPictureBluePixels(const QImage& window)
{
    const QColor blue(0x1e, 0x88, 0xe5);
    int n = 0;
    for (int y = 0; y < window.height() / 8; ++y)
        for (int x = 0; x < window.width(); ++x) {
            const QColor c = window.pixelColor(x, y);
            if (std::abs(c.red() - blue.red()) + std::abs(c.green() - blue.green()) + std::abs(c.blue() - blue.blue()) < 12)
                ++n;
        }
    return n;
}

QStringList logsIn(const QString& dir)
{
    return QDir(dir).entryList({QStringLiteral("Fieldwright_*")}, QDir::Files, QDir::Name);
}

// A window of many colours, with the alpha given.
class GradientWindow : public QWidget
{
public:
    explicit GradientWindow(int alpha) : m_alpha(alpha) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        QLinearGradient g(0, 0, width(), height());
        g.setColorAt(0, QColor(250, 20, 0, m_alpha));
        g.setColorAt(0.5, QColor(30, 200, 90, m_alpha));
        g.setColorAt(1, QColor(0, 10, 240, m_alpha));
        p.fillRect(rect(), g);
        p.drawText(rect(), Qt::AlignCenter, QStringLiteral("Fixture 1"));
    }

private:
    int m_alpha;
};

}  // namespace

// The program's main with a script played in its window (tests/helpers/program_script_helper.cpp).
ProgramRun runScript(const fwtest::ProgramHome& home, const QString& script, const QStringList& args = {},
                     const QString& answer = QStringLiteral("Discard"))
{
    return runProgram(home, args, QString(), 90000, QStringLiteral(FW_BINARY_DIR "/fieldwright/app/program_script_helper"),
                      {{QStringLiteral("FW_SCRIPT"), script}, {QStringLiteral("FW_SCRIPT_ANSWER"), answer}});
}

QString newestLogText(const fwtest::ProgramHome& home)
{
    const QStringList logs = logsIn(home.logs());
    QFile f(home.logs() + QLatin1Char('/') + (logs.isEmpty() ? QString() : logs.last()));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// A start and a quit in a home with 25 old logs: the oldest goes, the other
// files stay, and the new log begins with the log level line.
TEST(FieldwrightProgram, StartRotatesTheLogsAndWritesTheNewOne)
{
    fwtest::ProgramHome home;
    QDir().mkpath(home.logs());
    const QDateTime base(QDate(2021, 5, 1), QTime(9, 0, 0));
    for (int i = 0; i < 25; ++i)
        touch(home.logs() + QLatin1Char('/') + LogFolder::fileName(base.addSecs(60 * i)));
    touch(home.logs() + QStringLiteral("/notes.txt"));
    const QStringList before = logsIn(home.logs());

    const ProgramRun r = runProgram(home, {QStringLiteral("--screenshot"), home.root + QStringLiteral("/start.png")});
    ASSERT_EQ(r.exitCode, 0) << qPrintable(r.err);
    EXPECT_TRUE(r.out.contains(QStringLiteral("Screenshot written to")));
    EXPECT_GT(toolbarPictureBluePixels(QImage(home.root + QStringLiteral("/start.png"))), 40);

    const QStringList after = logsIn(home.logs());
    EXPECT_EQ(after.size(), 25);
    EXPECT_FALSE(after.contains(before.first()));
    for (int i = 1; i < before.size(); ++i)
        EXPECT_TRUE(after.contains(before[i])) << qPrintable(before[i]);
    EXPECT_TRUE(QFile::exists(home.logs() + QStringLiteral("/notes.txt")));

    QFile log(home.logs() + QLatin1Char('/') + after.last());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly | QIODevice::Text));
    const QStringList lines = QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'));
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines.first().endsWith(QStringLiteral("int main(int, char**): \"Log level set to\" 700 ")))
        << qPrintable(lines.first());
    EXPECT_EQ(lines.filter(QStringLiteral("\"Fieldwright:\" \"4.0.9\"")).size(), 1);
    QSettings stored(home.settingsFile(), QSettings::IniFormat);
    EXPECT_EQ(stored.value(QStringLiteral("maxLogs")).toInt(), 20);
}

// A start with maxLogBytes set: no log file passes it, and each full one ends
// with the line naming the next, where the run's log goes on.
TEST(FieldwrightProgram, LogFilesKeepTheSizeOfTheSetting)
{
    fwtest::ProgramHome home;
    constexpr int bound = 4096;
    QSettings(home.settingsFile(), QSettings::IniFormat).setValue(QStringLiteral("maxLogBytes"), bound);
    const ProgramRun r = runProgram(home, {QStringLiteral("--screenshot"), home.root + QStringLiteral("/start.png")});
    ASSERT_EQ(r.exitCode, 0) << qPrintable(r.err);
    const QStringList logs = logsIn(home.logs());
    ASSERT_GE(logs.size(), 2);
    for (int i = 0; i < logs.size(); ++i) {
        SCOPED_TRACE(logs[i].toStdString());
        QFile f(home.logs() + QLatin1Char('/') + logs[i]);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray text = f.readAll();
        EXPECT_LE(text.size(), bound);
        if (i == 0) {
            EXPECT_TRUE(text.contains("\"Log level set to\" 700")) << text.left(200).constData();
        }
        if (i + 1 < logs.size()) {
            const QByteArray note = "Log file reached its bound of 4096 bytes; the log goes on in " + logs[i + 1].toUtf8();
            EXPECT_TRUE(text.endsWith(note + '\n')) << text.right(200).constData();
        }
    }
}

// Under a real X server, a map of 200 fixtures given on the command line is
// on the screen: the window is not blank and shows the fixtures' zone colour.
TEST(FieldwrightProgram, MapOfTwoHundredFixturesIsOnTheScreen)
{
    fwtest::ProgramHome home;
    KXServicesScope servicesScope(appServices());
    const QString map = home.documents() + QStringLiteral("/two-hundred.map");
    quint16 zoneId = 0;
    ASSERT_TRUE(fwtest::writeMap(map, 200, QStringLiteral("Fixture"), &zoneId));
    fwtest::VirtualDisplay x;
    ASSERT_FALSE(x.display().isEmpty()) << "Xvfb did not start";

    const QString shotDir = QStringLiteral(FW_BINARY_DIR "/screenshots");
    QDir().mkpath(shotDir);
    const QString shot = shotDir + QStringLiteral("/fieldwright-200-fixtures.png");
    QFile::remove(shot);
    const ProgramRun r = runProgram(home, {QStringLiteral("--screenshot"), shot, map}, x.display());
    ASSERT_EQ(r.exitCode, 0) << qPrintable(r.out) << qPrintable(r.err);

    const QImage image(shot);
    ASSERT_FALSE(image.isNull());
    EXPECT_GE(image.width(), 800);
    // Not blank: many colours, and the zone fill of the fixtures (the first
    // zone's colour) on many pixels of the floor plan.
    QHash<QRgb, int> colours;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
            ++colours[image.pixel(x, y) | 0xFF000000u];
    EXPECT_GT(colours.size(), 8);
    const QRgb zone = RVModel::s_colorArray[zoneId % 9].rgb();
    EXPECT_GT(colours.value(zone), 200) << "zone colour " << std::hex << zone;

    // The fixtures' outline, in the colour their items give it for this map
    // (antialiased edges come near it, not always on it).
    RVModel model;
    ASSERT_EQ(model.open(map, false), RVOpenStatus::Success);
    ASSERT_EQ(model.m_pmus.size(), 200);
    auto* item = dynamic_cast<MapItemFixture*>(model.m_pmus.first()->m_mapItem);
    ASSERT_NE(item, nullptr);
    const QColor outline = item->outlineColor(false);
    model.purge();
    ASSERT_NE(outline.rgb(), zone);
    auto near = [](QRgb a, const QColor& b) {
        return std::abs(qRed(a) - b.red()) + std::abs(qGreen(a) - b.green()) + std::abs(qBlue(a) - b.blue()) <= 48;
    };
    int outlined = 0;
    for (auto it = colours.cbegin(); it != colours.cend(); ++it) {
        if (near(it.key(), outline))
            outlined += it.value();
    }
    EXPECT_GT(outlined, 200) << "outline colour " << qPrintable(outline.name());
}

// Screenshot runs on a real X server answer what the start asks and end by
// themselves, with status 0 within 30 s: the first start in a fresh home
// (mode choice, release notes) and a map that warns of unknown content as
// it opens.
TEST(FieldwrightProgram, ScreenshotRunsAnswerTheStartAndEnd)
{
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
        GTEST_SKIP() << "Xvfb is not installed: no X server for the screenshot runs";
    fwtest::VirtualDisplay x;
    ASSERT_FALSE(x.display().isEmpty()) << "Xvfb did not start";
    struct Case
    {
        const char* name;
        bool fresh;
        bool warningMap;
        const char* answered;
    };
    const Case cases[] = {
        {"first-start", true, false, "Release notes skipped for the screenshot"},
        {"unknown-content", false, true, "Prompt answered for the screenshot: \"There was unknown content in"},
    };
    for (const Case& c : cases) {
        fwtest::ProgramHome home;
        if (c.fresh) {
            ASSERT_TRUE(QFile::remove(home.settingsFile()));
        }
        QStringList args = {QStringLiteral("--screenshot"), home.root + QStringLiteral("/s.png")};
        if (c.warningMap) {
            const QString map = home.documents() + QStringLiteral("/unknown.map");
            QFile f(map);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write("<KXML version=\"13\"><Foo/></KXML>");
            f.close();
            args << map;
        }
        const ProgramRun r = runProgram(home, args, x.display(), 60000);
        EXPECT_EQ(r.exitCode, 0) << c.name << qPrintable(r.out) << qPrintable(r.err.right(2000));
        EXPECT_LT(r.ms, 30000) << c.name;
        EXPECT_TRUE(r.out.contains(QLatin1String(c.answered))) << c.name << qPrintable(r.out);
        EXPECT_TRUE(r.out.contains(QStringLiteral("Screenshot written to"))) << c.name;
        EXPECT_FALSE(QImage(home.root + QStringLiteral("/s.png")).isNull()) << c.name;
        if (c.fresh) {
            // The mode choice is left to a person.
            QSettings stored(home.settingsFile(), QSettings::IniFormat);
            EXPECT_FALSE(stored.contains(QStringLiteral("appMode"))) << c.name;
        }
    }
}

// The screenshot file holds the window's picture pixel for pixel, an opaque
// window's and one with an alpha channel, as Qt reads the file back.
TEST(StartupScreenshot, FileHoldsTheWindowPixels)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const bool translucent : {false, true}) {
        SCOPED_TRACE(translucent ? "translucent" : "opaque");
        GradientWindow window(translucent ? 128 : 255);
        window.resize(173, 61);
        window.setAttribute(Qt::WA_TranslucentBackground, translucent);
        window.setAutoFillBackground(!translucent);
        const QString path = dir.filePath(translucent ? QStringLiteral("a.png") : QStringLiteral("o.png"));
        // The shot ends the running loops and leaves the application quitting, as
        // the program wants it; the later cases' loops must run again.
        struct Resume
        {
            ~Resume() { fwtest::clearQuitting(); }
        } resume;
        // No paint is awaited: the fallback takes the window's own picture at once.
        StartupScreenshot shot(&window, &window, path, 0);
        for (int i = 0; i < 100 && !shot.finished(); ++i)
            QCoreApplication::processEvents();
        ASSERT_TRUE(shot.finished());
        const QImage expected = window.grab().toImage();
        ASSERT_EQ(expected.hasAlphaChannel(), translucent);
        const QImage written(path);
        ASSERT_FALSE(written.isNull());
        EXPECT_EQ(written.hasAlphaChannel(), translucent);
        EXPECT_EQ(written.convertToFormat(QImage::Format_ARGB32), expected.convertToFormat(QImage::Format_ARGB32));
    }
}

// Quit after each edit of the Edit menu on a selection of a map with a path (every kind of
// device and the path's points selected), the question answered: the program's main runs to
// its end with status 0, and no sanitizer speaks.
TEST(FieldwrightProgramEnd, QuitAfterEachEditOfTheEditMenu)
{
    struct Row
    {
        const char* actions;
        const char* answer;
        bool asks;
    };
    const Row rows[] = {
        {"actionSelectAll", "Discard", false},
        {"actionSelectAll,actionGatherHorizontally", "Discard", true},
        {"actionSelectAll,actionGatherVertically", "Discard", true},
        {"actionSelectAll,actionGatherHorizontally", "Save", true},
        {"actionSelectAll,actionGatherVertically", "Save", true},
        {"actionSelectAll,actionGatherHorizontally,actionUndo", "Discard", true},
        {"actionSelectAll,actionGatherVertically,actionUndo,actionRedo", "Discard", true},
        {"actionSelectAll,actionAlignLeftEdges", "Discard", true},
        {"actionSelectAll,actionAlignTopEdges", "Discard", true},
        {"actionSelectAll,actionRenameHorizontally", "Discard", true},
        {"actionSelectAll,actionRenameVertically", "Discard", true},
        {"actionSelectAll,actionGatherHorizontally,actionDeselectAll", "Discard", true},
        {"actionSelectAll,actionSelectMany", "Discard", false},
        {"actionSelectAll,actionEdit", "Discard", false},
        {"actionSelectAll,actionDelete", "Discard", true},
    };
    const QString site = QStringLiteral(FW_SOURCE_DIR "/fieldwright/kxlib/tests_alone/data/site.map");
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.actions) + " " + row.answer);
        fwtest::ProgramHome home;
        const QString map = home.documents() + QStringLiteral("/site.map");
        ASSERT_TRUE(QFile::copy(site, map));
        const ProgramRun r =
            runScript(home, QStringLiteral("edit:") + QLatin1String(row.actions), {map}, QLatin1String(row.answer));
        EXPECT_EQ(r.exitCode, 0) << qPrintable(r.err.right(6000));
        EXPECT_FALSE(r.err.contains(QStringLiteral("Sanitizer"))) << qPrintable(r.err.right(6000));
        for (const QString& action : QString::fromLatin1(row.actions).split(QLatin1Char(',')))
            EXPECT_TRUE(r.err.contains(QStringLiteral("script: trigger ") + action + QLatin1Char('\n')))
                << qPrintable(r.err.right(3000));
        EXPECT_EQ(r.err.contains(QStringLiteral("script: asked: The map has been modified.")), row.asks)
            << qPrintable(r.err.right(3000));
        EXPECT_TRUE(r.err.contains(QStringLiteral("script: main returned 0"))) << qPrintable(r.err.right(3000));
    }
}

// A worker that ignores its stop at quit: the program waits the workers' bound once, then
// ends by _Exit with the loop's status, its log naming the worker that was left.
TEST(FieldwrightProgramEnd, AWorkerIgnoringItsStopEndsTheProgramPastTheBound)
{
    fwtest::ProgramHome home;
    const ProgramRun r = runScript(home, QStringLiteral("worker"));
    EXPECT_EQ(r.exitCode, 0) << qPrintable(r.err.right(6000));
    EXPECT_TRUE(r.err.contains(QStringLiteral("script: handed off a worker that ignores its stop")))
        << qPrintable(r.err.right(3000));
    // Ended inside main, past the teardown main's return would have run.
    EXPECT_FALSE(r.err.contains(QStringLiteral("script: main returned"))) << qPrintable(r.err.right(3000));
    const QString log = newestLogText(home);
    EXPECT_EQ(log.count(QStringLiteral("\"worker(s) still running past their bound of\" 6000 ")), 1)
        << qPrintable(log.right(3000));
    EXPECT_TRUE(log.contains(QStringLiteral("\"Ending with worker(s) still running; their last device writes were "
                                            "not sent:\" \"KXWorker\"")))
        << qPrintable(log.right(3000));
}
