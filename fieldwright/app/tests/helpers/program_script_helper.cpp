// The Fieldwright program, its main run to its end, with a script played in its
// main window once start-up is done, in place of a person:
//   FW_SCRIPT=edit:ACTION[,ACTION...]  triggers each action of the window, then Quit;
//                                      the save question is answered FW_SCRIPT_ANSWER
//                                      (Discard, else Save)
//   FW_SCRIPT=worker                   hands off a worker that ignores its stop, then Quit;
//                                      the workers' bound passes on the clock at once
// Tells what it does on standard error ("script: ..."); boxes are answered, dialogs rejected.

#include <QApplication>
#include <QDialog>
#include <QStatusBar>
#include <QThread>
#include <QTimer>
#include <cstdio>

#include "bodyworker.h"
#include "fieldwrightmain.h"
#include "kxworker.h"
#include "mainwindow.h"
#include "mainwindowform.h"
#include "offsetclock.h"
#include "prompts.h"

namespace {

void say(const QString& text)
{
    std::fprintf(stderr, "script: %s\n", qPrintable(text));
    std::fflush(stderr);
}

class ScriptPrompts : public Prompts
{
public:
    QMessageBox::StandardButton ask(QWidget*, const PromptRequest& request) override
    {
        say(QStringLiteral("asked: %1").arg(QString(request.text).replace(QLatin1Char('\n'), QLatin1Char(' '))));
        if (request.text.startsWith(QLatin1String("The map has been modified")))
            return qgetenv("FW_SCRIPT_ANSWER") == "Discard" ? QMessageBox::Discard : QMessageBox::Save;
        for (QMessageBox::StandardButton b : {QMessageBox::Yes, QMessageBox::Ok})
            if (request.buttons & b)
                return b;
        return request.defaultButton != QMessageBox::NoButton ? request.defaultButton : QMessageBox::Ok;
    }
    QString chooseFile(QWidget*, const FileRequest&) override { return {}; }
    QString askText(QWidget*, const TextRequest&, bool* ok) override
    {
        if (ok)
            *ok = true;
        return QStringLiteral("R");
    }
};

void runEdits(MainWindow* w, const QStringList& actions)
{
    // A dialog an action opens is closed as Cancel closes it.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [] {
        if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            say(QStringLiteral("rejected %1").arg(d->metaObject()->className()));
            d->reject();
        }
    });
    closer.start(20);
    for (const QString& name : actions) {
        auto* a = w->findChild<QAction*>(name);
        if (!a || !a->isEnabled()) {
            say(QStringLiteral("cannot trigger %1").arg(name));
            QCoreApplication::exit(5);
            return;
        }
        say(QStringLiteral("trigger %1").arg(name));
        a->trigger();
        QCoreApplication::processEvents();
    }
}

void handOffIgnoringWorker(MainWindow* w)
{
    // Moved on only here: the bound's timer fires once the wait has armed it.
    auto* clock = new fwtest::OffsetClock;
    KXClock::setCurrent(clock);
    QObject::connect(w->statusBar(), &QStatusBar::messageChanged, w, [clock](const QString& text) {
        if (text.startsWith(QLatin1String("Finishing the device work")))
            QMetaObject::invokeMethod(
                qApp, [clock] { clock->advance(KXWorker::s_handedOffBoundMs); }, Qt::QueuedConnection);
    });
    auto* worker = new fwtest::BodyWorker([] {
        for (;;)
            QThread::msleep(5);
    });
    worker->start();
    KXWorker::stopAndDelete(worker, 0);
    say(QStringLiteral("handed off a worker that ignores its stop"));
}

void runWhenReady()
{
    MainWindow* w = MainWindow::s_MainWindow;
    if (!w || !MainWindow::s_appIsInitialized) {
        QTimer::singleShot(20, qApp, [] { runWhenReady(); });
        return;
    }
    const QString script = qEnvironmentVariable("FW_SCRIPT");
    if (script.startsWith(QLatin1String("edit:")))
        runEdits(w, script.mid(5).split(QLatin1Char(',')));
    else if (script == QLatin1String("worker"))
        handOffIgnoringWorker(w);
    say(QStringLiteral("quit"));
    w->form()->actionQuit->trigger();
}

void startScript()
{
    QMetaObject::invokeMethod(qApp, [] { runWhenReady(); }, Qt::QueuedConnection);
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(startScript)

int main(int argc, char** argv)
{
    static ScriptPrompts prompts;
    Prompts::install(&prompts);
    const int rc = fieldwrightMain(argc, argv);
    say(QStringLiteral("main returned %1").arg(rc));
    return rc;
}
