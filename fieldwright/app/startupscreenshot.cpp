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
#include "prompts.h"
#include "widgetdialogfactory.h"

namespace {

// Qt maps quality q to zlib level (100 - q) * 9 / 91: 60 is level 3.
constexpr int kPngQuality = 60;

void say(const QString& line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

QString buttonName(QMessageBox::StandardButton b)
{
    switch (b) {
    case QMessageBox::Ok: return QStringLiteral("Ok");
    case QMessageBox::Cancel: return QStringLiteral("Cancel");
    case QMessageBox::Yes: return QStringLiteral("Yes");
    case QMessageBox::No: return QStringLiteral("No");
    case QMessageBox::Save: return QStringLiteral("Save");
    case QMessageBox::Discard: return QStringLiteral("Discard");
    case QMessageBox::NoButton: return QStringLiteral("no button");
    default: return QStringLiteral("button 0x%1").arg(uint(b), 0, 16);
    }
}

class Answers : public Prompts, public WidgetDialogFactory
{
public:
    QMessageBox::StandardButton ask(QWidget*, const PromptRequest& r) override
    {
        QMessageBox::StandardButton answer = r.defaultButton;
        if (answer == QMessageBox::NoButton || !(r.buttons & answer)) {
            answer = QMessageBox::NoButton;
            for (QMessageBox::StandardButton b : {QMessageBox::Ok, QMessageBox::Cancel, QMessageBox::No}) {
                if (r.buttons & b) {
                    answer = b;
                    break;
                }
            }
        }
        say(QStringLiteral("Prompt answered for the screenshot: \"%1\" %2").arg(r.text.simplified(), buttonName(answer)));
        return answer;
    }
    QString chooseFile(QWidget*, const FileRequest& r) override
    {
        say(QStringLiteral("File chooser cancelled for the screenshot: \"%1\"").arg(r.caption));
        return QString();
    }
    QString askText(QWidget*, const TextRequest& r, bool* ok) override
    {
        say(QStringLiteral("Question cancelled for the screenshot: \"%1\"").arg(r.label));
        if (ok)
            *ok = false;
        return QString();
    }
    double askNumber(QWidget*, const NumberRequest& r, bool* ok) override
    {
        say(QStringLiteral("Question cancelled for the screenshot: \"%1\"").arg(r.label));
        if (ok)
            *ok = false;
        return r.value;
    }

    int runSelectDemoMode(QWidget*) override
    {
        say(QStringLiteral("Mode choice skipped for the screenshot: commissioning"));
        return 2;
    }
    void runReleaseNotes(QWidget*) override { say(QStringLiteral("Release notes skipped for the screenshot")); }
    bool runRegistration(QWidget*, MapEditor&) override
    {
        say(QStringLiteral("Editor identity skipped for the screenshot"));
        return false;
    }
};

Answers& answers()
{
    static Answers a;
    return a;
}

}  // namespace

ScreenshotAnswers::ScreenshotAnswers() : m_prompts(&Prompts::instance()), m_dialogs(&DialogFactory::instance())
{
    Prompts::install(&answers());
    DialogFactory::install(&answers());
}

ScreenshotAnswers::~ScreenshotAnswers()
{
    Prompts::install(m_prompts);
    DialogFactory::install(m_dialogs);
}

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
    const QString platform = QGuiApplication::platformName();
    if (screen && platform == QLatin1String("xcb")) {
        if (whole) {
            picture = screen->grabWindow(0);
        } else {
            const QRect r = m_window->frameGeometry();
            picture = screen->grabWindow(0, r.x(), r.y(), r.width(), r.height());
        }
    }
    // Without a display, the window's pixels as its paint left them, not
    // painted a second time.
    if (screen && platform == QLatin1String("offscreen") && !whole)
        picture = screen->grabWindow(m_window->winId());
    if (picture.isNull())
        picture = m_window->grab();
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    // A fast zlib level: the same pixels, a file about the size of the
    // default level's, in a third less time.
    const bool saved = picture.save(m_path, "PNG", kPngQuality);
    std::printf("%s %s\n", saved ? "Screenshot written to" : "Could not write screenshot", qPrintable(m_path));
    std::fflush(stdout);
    m_finished = true;
    m_exitCode = saved ? (whole ? 2 : 0) : 1;
    // Ends every running loop; one taken before the main loop runs is seen
    // by the start through finished().
    QCoreApplication::exit(m_exitCode);
}
