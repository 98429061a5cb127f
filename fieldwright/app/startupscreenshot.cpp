#include "startupscreenshot.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <cstdio>

#include "mainwindow.h"

StartupScreenshot::StartupScreenshot(QWidget* window, QWidget* watched, const QString& path, int fallbackMs,
                                     QObject* parent)
    : QObject(parent), m_window(window), m_path(path)
{
    watched->installEventFilter(this);
    QTimer::singleShot(fallbackMs, this, [this] {
        if (!m_scheduled) {
            m_scheduled = true;
            capture(true);
        }
    });
}

bool StartupScreenshot::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Paint && !m_scheduled && MainWindow::s_appIsInitialized) {
        m_scheduled = true;
        // After this paint has reached the screen.
        QTimer::singleShot(0, this, [this] { capture(false); });
    }
    return QObject::eventFilter(watched, event);
}

void StartupScreenshot::capture(bool whole)
{
    QPixmap picture;
    QScreen* screen = m_window->screen();
    // On a real display the screen's own pixels, as a person sees them.
    if (screen && QGuiApplication::platformName() == QLatin1String("xcb")) {
        if (whole) {
            picture = screen->grabWindow(0);
        } else {
            const QRect r = m_window->frameGeometry();
            picture = screen->grabWindow(0, r.x(), r.y(), r.width(), r.height());
        }
    }
    if (picture.isNull())
        picture = m_window->grab();
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    const bool saved = picture.save(m_path, "PNG");
    std::printf("%s %s\n", saved ? "Screenshot written to" : "Could not write screenshot", qPrintable(m_path));
    std::fflush(stdout);
    QCoreApplication::exit(saved ? (whole ? 2 : 0) : 1);
}
