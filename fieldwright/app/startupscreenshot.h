#pragma once
// Takes a picture of the commissioning window once it has painted its first
// frame with the map set up, writes it to a file, says so on standard output
// and ends the program. Used where no one watches the screen.

#include <QObject>
#include <QString>

class DialogFactory;
class Prompts;
class QWidget;

class StartupScreenshot : public QObject
{
    Q_OBJECT

public:
    // window: the commissioning window; watched: the widget whose paint counts.
    StartupScreenshot(QWidget* window, QWidget* watched, const QString& path, int fallbackMs, QObject* parent = nullptr);

    bool eventFilter(QObject* watched, QEvent* event) override;

    // The picture was taken (or could not be written): the run is over, with this status.
    bool finished() const { return m_finished; }
    int exitCode() const { return m_exitCode; }

private:
    // whole: the whole screen (a modal box may be all there is to see).
    void capture(bool whole);

    QWidget* m_window;
    QString m_path;
    bool m_scheduled = false;
    bool m_finished = false;
    int m_exitCode = 0;
};

// While it lives, no prompt waits for a person: message boxes take their
// default button (else Ok, Cancel or No, whichever they have), file choosers
// and questions for a value are cancelled, and the start-up dialogs (mode,
// release notes, editor identity) are skipped. Each answer is said on
// standard output.
class ScreenshotAnswers
{
public:
    ScreenshotAnswers();
    ~ScreenshotAnswers();
    ScreenshotAnswers(const ScreenshotAnswers&) = delete;
    ScreenshotAnswers& operator=(const ScreenshotAnswers&) = delete;

private:
    // What answered before, put back at the end.
    Prompts* m_prompts;
    DialogFactory* m_dialogs;
};
