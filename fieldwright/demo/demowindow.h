#pragma once
// The tabletop demonstration window: the second top-level window, shown
// instead of the commissioning window in demonstration mode. So far it holds
// only its switch back to the commissioning window.

#include <QMainWindow>

class DemoWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit DemoWindow(QWidget* parent = nullptr);
    ~DemoWindow() override;

public slots:
    // Shows the window; hide() leaves it.
    void show();
    void hide();
    // The commissioning window closes: keep this window's geometry and state.
    void slotAboutToQuit();

signals:
    void sigChangeApplicationModes();
};
