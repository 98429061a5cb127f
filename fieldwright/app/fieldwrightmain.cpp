#include "fieldwrightmain.h"

#include <QFile>
#include <QFileOpenEvent>
#include <QGraphicsView>
#include <QLocale>
#include <QSettings>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "appservices.h"
#include "demowindow.h"
#include "dialogfactory.h"
#include "kxapplication.h"
#include "kxdebug.h"
#include "kxlib.h"
#include "kxloghandler.h"
#include "kxworker.h"
#include "logfolder.h"
#include "windowthread.h"
#include "mainwindow.h"
#include "mainwindowform.h"
#include "mapgraphicsview.h"
#include "prompts.h"
#include "startupscreenshot.h"
#include "widgetdialogfactory.h"

namespace {

const char* const kMain = "int main(int, char**)";

// The log file stays open until the process ends; it outlives the handler.
std::unique_ptr<QFile>& logfile()
{
    static std::unique_ptr<QFile> file;
    return file;
}

QString localeName(QSettings& settings)
{
    QString name = QLocale::system().name();
    KXDebug(700, kMain) << "System Locale:" << name;
    if (settings.contains(QStringLiteral("language"))) {
        static const char* const names[] = {"en_US", "fr_FR", "de_DE", "es_ES"};
        const int language = settings.value(QStringLiteral("language")).toInt();
        if (language >= 0 && language <= 3)
            name = QLatin1String(names[language]);
        else
            KXDebug(1, kMain) << "Bad locale ignored:" << language;
    }
    KXDebug(700, kMain) << "Fwright Locale:" << name;
    return name;
}

struct Arguments
{
    QStringList maps;
    QString screenshot;
};

Arguments parseArguments(const QStringList& args)
{
    Arguments a;
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--screenshot") && i + 1 < args.size())
            a.screenshot = args[++i];
        else if (!args[i].startsWith(QLatin1String("--")))
            a.maps << args[i];
    }
    return a;
}

}  // namespace

int fieldwrightMain(int argc, char** argv)
{
    KXApplication app(argc, argv);
    // The windows' thread waits on no device: an exchange begun there is logged as a fault.
    WindowThread::set(app.thread());
    WidgetDialogFactory dialogs;
    DialogFactory::install(&dialogs);
    struct Uninstall
    {
        ~Uninstall() { DialogFactory::install(nullptr); }
    } uninstall;
    QCoreApplication::setOrganizationName(QStringLiteral("Vantora Software"));
    QCoreApplication::setApplicationName(QStringLiteral("Fieldwright"));
    const Arguments args = parseArguments(QCoreApplication::arguments());
    // A screenshot run has no one to answer: nothing it asks may wait.
    std::unique_ptr<ScreenshotAnswers> answers;
    if (!args.screenshot.isEmpty())
        answers = std::make_unique<ScreenshotAnswers>();

    QSettings settings;
    const QString documents = MainWindow::getDocumentsDirPath();
    logfile().reset(LogFolder::openNewLog(documents, settings));
    if (logfile()) {
        // A full log file goes on in a new one, as the start does, within maxLogs.
        const QString dir = LogFolder::path(documents);
        const int maxLogs = LogFolder::maxLogs(settings);
        KXLogHandler::install(logfile().get(), LogFolder::maxLogBytes(settings),
                              [dir, maxLogs] { return LogFolder::openNextLog(dir, maxLogs); });
    }

    g_kxlibDebugLevel = settings.value(QStringLiteral("logLevel"), 700).toInt();
    KXDebug(1, kMain) << "Log level set to" << g_kxlibDebugLevel;

    if (kxlib_init(0, false, &appServices()) != 0) {
        Prompts::critical(nullptr, QObject::tr("Fatal Error"),
                          QObject::tr("Error reading fixtures file or firmware codes file."));
        return -1;
    }
    localeName(settings);

    int mode = settings.value(QStringLiteral("appMode"), -1).toInt();
    if (static_cast<unsigned>(mode) >= 2u && answers) {
        // The picture is of the commissioning window; the choice stays for a person.
        mode = 0;
    } else if (static_cast<unsigned>(mode) >= 2u) {
        const int choice = DialogFactory::instance().runSelectDemoMode(nullptr);
        if (choice == 1)
            mode = 1;
        else if (choice == 2)
            mode = 0;
        else
            std::exit(-1);
        settings.setValue(QStringLiteral("appMode"), mode);
        if (mode == 0) {
            Prompts::warning(nullptr, QObject::tr("Reminder"),
                             QObject::tr("If you'd like to switch to Tabletop Demo, select \"Switch to Tabletop "
                                         "Demo\" from the Help menu."));
            app.m_toldHowToReachDemo = true;
        } else {
            Prompts::warning(nullptr, QObject::tr("Reminder"),
                             QObject::tr("If you'd like to switch to Fieldwright, select \"Switch to Fieldwright\" "
                                         "from the Tools menu."));
            app.m_toldHowToReachCommissioning = true;
        }
    }

    auto* demo = new DemoWindow();
    auto* main = new MainWindow();
    app.m_demoWindow = demo;
    app.m_mainWindow = main;
    QObject::connect(demo, &DemoWindow::sigChangeApplicationModes, &app, &KXApplication::slotChangeApplicationModes);
    QObject::connect(main, &MainWindow::sigChangeApplicationModes, &app, &KXApplication::slotChangeApplicationModes);
    QObject::connect(main, &MainWindow::sigAboutToQuit, demo, &DemoWindow::slotAboutToQuit);

    // On this platform the system's requests to open a file are the paths
    // given on the command line; they arrive before start-up completes.
    for (const QString& map : args.maps) {
        QFileOpenEvent open(map);
        QCoreApplication::sendEvent(&app, &open);
    }

    std::unique_ptr<StartupScreenshot> shot;
    if (!args.screenshot.isEmpty())
        shot = std::make_unique<StartupScreenshot>(main, main->form()->map_graphicsView->viewport(),
                                                   args.screenshot, 30000);

    if (mode == 1) {
        demo->show();
    } else {
        main->show();
        main->checkForMapToLoad();
    }
    // A picture taken while start-up still ran ends the run before the main loop.
    const int rc = shot && shot->finished() ? shot->exitCode() : app.exec();
    shot.reset();
    delete main;
    delete demo;
    // A worker past its bound may still be in device code: the process ends without the
    // teardown of what that thread may still use, and the log says what was left unsent.
    if (!KXWorker::finishHandedOff()) {
        KXDebug(1, kMain) << "Ending with worker(s) still running; their last device writes were not sent:"
                          << KXWorker::handedOffNames().join(QStringLiteral(", "));
        if (logfile())
            logfile()->flush();
        std::fflush(nullptr);
        std::_Exit(rc);
    }
    return rc;
}
