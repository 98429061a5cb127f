/*
 * Lets a start run without a person and ends it with a picture. ScreenshotAnswers swaps the prompt
 * and dialog handlers for ones that answer at once. StartupScreenshot watches one widget for its
 * first paint after initialization, or gives up waiting when a timer fires, and either way calls
 * capture() a single time. capture() grabs the pixels, writes the PNG and exits with a status that
 * tells the two cases and a failed write apart.
 */
#include "startupscreenshot.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <png.h>

#include "mainwindow.h"
#include "prompts.h"
#include "widgetdialogfactory.h"

namespace {

void say(const QString& line)
{
    std::printf("%s\n", qPrintable(line));
    // Standard output is usually buffered in blocks when it goes to a pipe or file; flushing lets
    // a reader there see each line at once.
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
    // Any other button is named by its value in hex, for example Abort as "button 0x40000".
    default: return QStringLiteral("button 0x%1").arg(uint(b), 0, 16);
    }
}

// One object serves both interfaces, so a single instance can be installed as prompt handler and
// as dialog factory.
class Answers : public Prompts, public WidgetDialogFactory
{
public:
    QMessageBox::StandardButton ask(QWidget*, const PromptRequest& r) override
    {
        QMessageBox::StandardButton answer = r.defaultButton;
        // The default counts only if the box really has that button. Otherwise the first of Ok,
        // Cancel and No that is present is taken: Yes and No without a default gives No. Save and
        // Discard without a default gives NoButton, as neither is in the list.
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
        // The proposed value goes back unchanged; ok, when given, is what marks the question as
        // cancelled.
        return r.value;
    }

    int runSelectDemoMode(QWidget*) override
    {
        say(QStringLiteral("Mode choice skipped for the screenshot: commissioning"));
        // 2 is commissioning, the same number SelectDemoModeDialog puts in m_choice.
        return 2;
    }
    void runReleaseNotes(QWidget*) override { say(QStringLiteral("Release notes skipped for the screenshot")); }
    bool runRegistration(QWidget*, MapEditor&) override
    {
        say(QStringLiteral("Editor identity skipped for the screenshot"));
        return false;
    }
};

// Created on first use and kept until the program ends, so the installed pointers outlast each
// ScreenshotAnswers.
Answers& answers()
{
    static Answers a;
    return a;
}

// libpng hands its output here. A short write must end in png_error(), which does not return but
// jumps back to the setjmp() in writePng().
void writeBytes(png_structp png, png_bytep data, size_t length)
{
    auto* file = static_cast<QFile*>(png_get_io_ptr(png));
    if (file->write(reinterpret_cast<const char*>(data), qint64(length)) != qint64(length))
        png_error(png, "write failed");
}

// Nothing to do during encoding; writePng() flushes the file itself at the end.
void flushBytes(png_structp) {}

// The picture as Qt's PNG writer has it (8-bit RGB, or RGBA with an alpha
// channel, and the resolution), written for speed: rows unfiltered and a
// fast zlib level. Qt's writer tries every row filter on every row, which
// takes as long as the compression itself.
bool writePng(const QPixmap& picture, const QString& path)
{
    const bool alpha = picture.hasAlphaChannel();
    // The two formats have their bytes in the order PNG expects, so rows can be passed on without
    // swapping channels.
    const QImage image = picture.toImage().convertToFormat(alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    QFile file(path);
    if (image.isNull() || !file.open(QIODevice::WriteOnly))
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    // An error in a later libpng call lands here a second time, with setjmp() returning non-zero.
    // The image and the file are created before this point so that the return still destroys them;
    // an object with a destructor must not be added between here and the end of the encoding.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &file, writeBytes, flushBytes);
    png_set_IHDR(png, info, png_uint_32(image.width()), png_uint_32(image.height()), 8,
                 alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (image.dotsPerMeterX() > 0 || image.dotsPerMeterY() > 0)
        png_set_pHYs(png, info, png_uint_32(image.dotsPerMeterX()), png_uint_32(image.dotsPerMeterY()),
                     PNG_RESOLUTION_METER);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_compression_level(png, 3);
    png_write_info(png, info);
    // Row by row, because QImage pads each line to a multiple of 4 bytes: an RGB row 3 pixels wide
    // has 9 bytes of data in 12, and libpng reads just the 9.
    for (int y = 0; y < image.height(); ++y)
        png_write_row(png, image.constScanLine(y));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    // QFile buffers its writes, so a full disk may show up only at this flush.
    return file.flush() && file.error() == QFileDevice::NoError;
}

}  // namespace

// The current handlers are read in the initializer list, before the body replaces them; the
// destructor puts these back.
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
    // If no paint has counted in time, for instance because start-up is stuck behind a modal box,
    // the whole screen is taken instead. m_scheduled is shared with eventFilter(), so whichever
    // comes first shuts the other out.
    QTimer::singleShot(fallbackMs, this, [this] {
        if (!m_scheduled) {
            m_scheduled = true;
            capture(true);
        }
    });
}

bool StartupScreenshot::eventFilter(QObject* watched, QEvent* event)
{
    // Paints before initialization show an unfinished window and are let pass. The event itself is
    // never consumed, so the widget still paints.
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
            // The frame geometry takes in the title bar and borders, which the widget's own grab()
            // would not show.
            const QRect r = m_window->frameGeometry();
            picture = screen->grabWindow(0, r.x(), r.y(), r.width(), r.height());
        }
    }
    // Without a display, the window's pixels as its paint left them, not
    // painted a second time.
    if (screen && platform == QLatin1String("offscreen") && !whole)
        picture = screen->grabWindow(m_window->winId());
    // Covers other platforms and a failed screen grab by rendering the window itself. The fallback
    // capture comes here too when the platform is not xcb, and then shows only the window.
    if (picture.isNull())
        picture = m_window->grab();
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    const bool saved = writePng(picture, m_path);
    std::printf("%s %s\n", saved ? "Screenshot written to" : "Could not write screenshot", qPrintable(m_path));
    std::fflush(stdout);
    m_finished = true;
    // 0 is a picture taken after the first paint, 2 one taken by the fallback timer, 1 a file that
    // could not be written.
    m_exitCode = saved ? (whole ? 2 : 0) : 1;
    // Ends every running loop; one taken before the main loop runs is seen
    // by the start through finished().
    QCoreApplication::exit(m_exitCode);
}
