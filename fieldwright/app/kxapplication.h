#pragma once
// The application object: map files that the system asks to open, exceptions
// that escape an event handler, and the switch between the two windows.

#include <QApplication>

class DemoWindow;
class MainWindow;

class KXApplication : public QApplication
{
    Q_OBJECT

public:
    KXApplication(int& argc, char** argv);

    // Opens the path as the current map now, or after start-up completes.
    void loadFile(const QString& path);

    bool notify(QObject* receiver, QEvent* event) override;

    DemoWindow* m_demoWindow = nullptr;
    MainWindow* m_mainWindow = nullptr;
    bool m_toldHowToReachCommissioning = false;
    bool m_toldHowToReachDemo = false;

    // The switch itself: hides the window that shows and shows the other,
    // with the reminder of the way back the first time.
    static void changeApplicationModes(DemoWindow* demoWindow, MainWindow* mainWindow, bool& toldHowToReachDemo,
                                       bool& toldHowToReachCommissioning);

public slots:
    void slotChangeApplicationModes();

protected:
    bool event(QEvent* event) override;
};
