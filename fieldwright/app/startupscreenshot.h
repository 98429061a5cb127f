#pragma once
// Takes a picture of the commissioning window once it has painted its first
// frame with the map set up, writes it to a file, says so on standard output
// and ends the program. Used where no one watches the screen.

#include <QObject>
#include <QString>

class QWidget;

class StartupScreenshot : public QObject
{
    Q_OBJECT

public:
    // window: the commissioning window; watched: the widget whose paint counts.
    StartupScreenshot(QWidget* window, QWidget* watched, const QString& path, int fallbackMs, QObject* parent = nullptr);

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // whole: the whole screen (a modal box may be all there is to see).
    void capture(bool whole);

    QWidget* m_window;
    QString m_path;
    bool m_scheduled = false;
};
