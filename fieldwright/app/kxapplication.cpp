#include "kxapplication.h"

#include <QFileOpenEvent>
#include <QSettings>

#include "demowindow.h"
#include "kxdebug.h"
#include "mainwindow.h"
#include "prompts.h"

KXApplication::KXApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool KXApplication::event(QEvent* event)
{
    if (event->type() == QEvent::FileOpen) {
        loadFile(static_cast<QFileOpenEvent*>(event)->file());
        return true;
    }
    return QApplication::event(event);
}

void KXApplication::loadFile(const QString& path)
{
    static const char* const fn = "void KXApplication::loadFile(const QString&)";
    KXDebug(1, fn) << "Event sent to load" << path
                   << (MainWindow::s_appIsInitialized ? "true" : "false");
    if (!MainWindow::s_appIsInitialized) {
        MainWindow::s_macLaunchMapStr = path;
        return;
    }
    MainWindow* w = MainWindow::s_MainWindow;
    if (!w)
        return;
    if (w->isModalDialogActive()) {
        KXDebug(1, fn) << "Can't open a document because a modal dialog is active.";
        return;
    }
    if (w->saveIfNecessary(false, false, false, true)) {
        w->resetWindow();
        w->loadFile(path, false);
    }
}

bool KXApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        qDebug() << "KXApplication caught an unhandled exception.";
    }
    return false;
}

void KXApplication::slotChangeApplicationModes()
{
    changeApplicationModes(m_demoWindow, m_mainWindow, m_toldHowToReachDemo, m_toldHowToReachCommissioning);
}

void KXApplication::changeApplicationModes(DemoWindow* demoWindow, MainWindow* mainWindow, bool& toldHowToReachDemo,
                                           bool& toldHowToReachCommissioning)
{
    QSettings settings;
    if (demoWindow && demoWindow->isVisible()) {
        demoWindow->hide();
        mainWindow->show();
        mainWindow->checkForMapToLoad();
        settings.setValue(QStringLiteral("appMode"), 0);
        if (!toldHowToReachDemo) {
            toldHowToReachDemo = true;
            Prompts::warning(nullptr, tr("Reminder"),
                             tr("If you'd like to switch back to Tabletop Demo, select \"Switch to Tabletop Demo\" "
                                "from the Help menu."));
        }
    } else if (mainWindow && mainWindow->isVisible()) {
        mainWindow->hide();
        demoWindow->show();
        settings.setValue(QStringLiteral("appMode"), 1);
        if (!toldHowToReachCommissioning) {
            toldHowToReachCommissioning = true;
            Prompts::warning(nullptr, tr("Reminder"),
                             tr("If you'd like to switch back to Fieldwright, select \"Switch to Fieldwright\" "
                                "from the Tools menu."));
        }
    }
}
