#include "demowindow.h"

#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QSettings>
#include <QVBoxLayout>

DemoWindow::DemoWindow(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("DemoWindow"));
    setWindowTitle(tr("Tabletop Demo"));
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->addWidget(new QLabel(tr("Tabletop Demo"), central));
    auto* back = new QPushButton(tr("Switch to Fieldwright"), central);
    back->setObjectName(QStringLiteral("switchToFieldwright_pushButton"));
    layout->addWidget(back);
    setCentralWidget(central);
    QMenu* tools = menuBar()->addMenu(tr("Tools"));
    QAction* sw = tools->addAction(tr("Switch to Fieldwright"));
    sw->setObjectName(QStringLiteral("actionSwitchToFieldwright"));
    connect(sw, &QAction::triggered, this, &DemoWindow::sigChangeApplicationModes);
    connect(back, &QPushButton::clicked, this, &DemoWindow::sigChangeApplicationModes);

    QSettings settings;
    restoreGeometry(settings.value(QStringLiteral("demoWindowGeometry")).toByteArray());
    restoreState(settings.value(QStringLiteral("demoWindowState")).toByteArray());
}

DemoWindow::~DemoWindow() = default;

void DemoWindow::show()
{
    QMainWindow::show();
}

void DemoWindow::hide()
{
    QMainWindow::hide();
}

void DemoWindow::slotAboutToQuit()
{
    QSettings settings;
    settings.setValue(QStringLiteral("demoWindowGeometry"), saveGeometry());
    settings.setValue(QStringLiteral("demoWindowState"), saveState());
}
