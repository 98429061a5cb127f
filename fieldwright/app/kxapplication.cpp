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
    QSettings settings;
    if (m_demoWindow && m_demoWindow->isVisible()) {
        m_demoWindow->hide();
        m_mainWindow->show();
        m_mainWindow->checkForMapToLoad();
        settings.setValue(QStringLiteral("appMode"), 0);
        if (!m_toldHowToReachDemo) {
            m_toldHowToReachDemo = true;
            Prompts::warning(nullptr, tr("Reminder"),
                             tr("If you'd like to switch back to Tabletop Demo, select \"Switch to Tabletop Demo\" "
                                "from the Help menu."));
        }
    } else if (m_mainWindow && m_mainWindow->isVisible()) {
        m_mainWindow->hide();
        m_demoWindow->show();
        settings.setValue(QStringLiteral("appMode"), 1);
        if (!m_toldHowToReachCommissioning) {
            m_toldHowToReachCommissioning = true;
            Prompts::warning(nullptr, tr("Reminder"),
                             tr("If you'd like to switch back to Fieldwright, select \"Switch to Fieldwright\" "
                                "from the Tools menu."));
        }
    }
}
