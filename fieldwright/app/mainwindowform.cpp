#include "mainwindowform.h"

#include <QAction>
#include <QCoreApplication>
#include <QGraphicsView>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>

#include "dataview.h"
#include "mapgraphicsview.h"

namespace {

QAction* action(QMainWindow* w, const char* name, bool checkable = false)
{
    auto* a = new QAction(w);
    a->setObjectName(QLatin1String(name));
    a->setCheckable(checkable);
    return a;
}

}  // namespace

void Ui_MainWindow::setupUi(QMainWindow* w)
{
    if (w->objectName().isEmpty())
        w->setObjectName(QStringLiteral("MainWindow"));
    w->resize(1280, 800);

    actionNew = action(w, "actionNew");
    actionOpen = action(w, "actionOpen");
    actionSave = action(w, "actionSave");
    actionSaveAs = action(w, "actionSaveAs");
    actionQuit = action(w, "actionQuit");
    actionUndo = action(w, "actionUndo");
    actionRedo = action(w, "actionRedo");
    actionDelete = action(w, "actionDelete");
    actionSetBackgroundScale = action(w, "actionSetBackgroundScale");
    actionSetBackgroundTransparency = action(w, "actionSetBackgroundTransparency");
    actionClearBackgroundImage = action(w, "actionClearBackgroundImage");
    actionExportBackgroundImage = action(w, "actionExportBackgroundImage");
    actionSnapToGrid = action(w, "actionSnapToGrid", true);
    actionShowGrid = action(w, "actionShowGrid", true);
    actionShowFixtureSerialNumbers = action(w, "actionShowFixtureSerialNumbers", true);
    actionShowFixtureNames = action(w, "actionShowFixtureNames", true);
    actionIconOnly = action(w, "actionIconOnly", true);
    actionTextOnly = action(w, "actionTextOnly", true);
    actionIconAndText = action(w, "actionIconAndText", true);
    actionViewMapOnly = action(w, "actionViewMapOnly", true);
    actionViewDataOnly = action(w, "actionViewDataOnly", true);
    actionViewTopAndBottom = action(w, "actionViewTopAndBottom", true);
    actionViewSideBySide = action(w, "actionViewSideBySide", true);
    actionZoomIn = action(w, "actionZoomIn");
    actionZoomOut = action(w, "actionZoomOut");
    actionSwitchToTabletopDemo = action(w, "actionSwitchToTabletopDemo");
    actionConnectToVantora = action(w, "actionConnectToVantora");
    actionRunTestCode = action(w, "actionRunTestCode");
    actionRegisterFieldwright = action(w, "actionRegisterFieldwright");

    centralWidget = new QWidget(w);
    centralWidget->setObjectName(QStringLiteral("centralWidget"));
    splitter = new QSplitter(Qt::Vertical, centralWidget);
    splitter->setObjectName(QStringLiteral("splitter"));
    map_graphicsView = new MapGraphicsView(splitter);
    map_graphicsView->setObjectName(QStringLiteral("map_graphicsView"));
    dataView = new DataView(splitter);
    dataView->setObjectName(QStringLiteral("dataView"));
    splitter->addWidget(map_graphicsView);
    splitter->addWidget(dataView);
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 2);
    auto* layout = new QVBoxLayout(centralWidget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitter);
    w->setCentralWidget(centralWidget);

    menuBar = new QMenuBar(w);
    menuBar->setObjectName(QStringLiteral("menuBar"));
    menuFile = menuBar->addMenu(QString());
    menuFile->setObjectName(QStringLiteral("menuFile"));
    menuEdit = menuBar->addMenu(QString());
    menuEdit->setObjectName(QStringLiteral("menuEdit"));
    menuView = menuBar->addMenu(QString());
    menuView->setObjectName(QStringLiteral("menuView"));
    menuMap = menuBar->addMenu(QString());
    menuMap->setObjectName(QStringLiteral("menuMap"));
    menuTools = menuBar->addMenu(QString());
    menuTools->setObjectName(QStringLiteral("menuTools"));
    menuHelp = menuBar->addMenu(QString());
    menuHelp->setObjectName(QStringLiteral("menuHelp"));
    w->setMenuBar(menuBar);

    menuFile->addActions({actionNew, actionOpen, actionSave, actionSaveAs});
    menuFile->addSeparator();
    menuFile->addAction(actionQuit);
    menuEdit->addActions({actionUndo, actionRedo});
    menuEdit->addSeparator();
    menuEdit->addAction(actionDelete);
    menuView->addActions({actionViewMapOnly, actionViewDataOnly, actionViewTopAndBottom, actionViewSideBySide});
    menuView->addSeparator();
    menuView->addActions({actionZoomIn, actionZoomOut, actionShowGrid, actionSnapToGrid,
                          actionShowFixtureSerialNumbers, actionShowFixtureNames});
    menuView->addSeparator();
    menuView->addActions({actionIconAndText, actionIconOnly, actionTextOnly});
    menuMap->addActions({actionSetBackgroundScale, actionSetBackgroundTransparency, actionClearBackgroundImage,
                         actionExportBackgroundImage});
    menuTools->addActions({actionConnectToVantora, actionRunTestCode});
    menuHelp->addActions({actionRegisterFieldwright, actionSwitchToTabletopDemo});

    mainToolBar = new QToolBar(w);
    mainToolBar->setObjectName(QStringLiteral("mainToolBar"));
    w->addToolBar(Qt::TopToolBarArea, mainToolBar);
    mainToolBar->addActions({actionNew, actionOpen, actionSave});

    statusBar = new QStatusBar(w);
    statusBar->setObjectName(QStringLiteral("statusBar"));
    w->setStatusBar(statusBar);

    retranslateUi(w);
    QMetaObject::connectSlotsByName(w);
}

void Ui_MainWindow::retranslateUi(QMainWindow* w)
{
    const auto tr = [](const char* s) { return QCoreApplication::translate("MainWindow", s); };
    w->setWindowTitle(tr("Fieldwright"));
    menuFile->setTitle(tr("File"));
    menuEdit->setTitle(tr("Edit"));
    menuView->setTitle(tr("View"));
    menuMap->setTitle(tr("Map"));
    menuTools->setTitle(tr("Tools"));
    menuHelp->setTitle(tr("Help"));
    actionNew->setText(tr("New"));
    actionNew->setShortcut(QKeySequence(tr("Ctrl+N")));
    actionOpen->setText(tr("Open..."));
    actionOpen->setShortcut(QKeySequence(tr("Ctrl+O")));
    actionSave->setText(tr("Save"));
    actionSave->setShortcut(QKeySequence(tr("Ctrl+S")));
    actionSaveAs->setText(tr("Save As..."));
    actionSaveAs->setShortcut(QKeySequence(tr("Ctrl+Shift+S")));
    actionQuit->setText(tr("Quit"));
    actionQuit->setShortcut(QKeySequence(tr("Ctrl+Q")));
    actionUndo->setText(tr("Undo"));
    actionUndo->setShortcut(QKeySequence(tr("Ctrl+Z")));
    actionRedo->setText(tr("Redo"));
    actionRedo->setShortcut(QKeySequence(tr("Ctrl+Shift+Z")));
    actionDelete->setText(tr("Delete"));
    actionSetBackgroundScale->setText(tr("Set Background Scale..."));
    actionSetBackgroundTransparency->setText(tr("Set Background Transparency..."));
    actionClearBackgroundImage->setText(tr("Clear Background Image"));
    actionExportBackgroundImage->setText(tr("Export Background Image..."));
    actionSnapToGrid->setText(tr("Snap to Grid"));
    actionShowGrid->setText(tr("Show Grid"));
    actionShowFixtureSerialNumbers->setText(tr("Show Serial Numbers"));
    actionShowFixtureNames->setText(tr("Show Names"));
    actionIconOnly->setText(tr("Icon Only"));
    actionTextOnly->setText(tr("Text Only"));
    actionIconAndText->setText(tr("Icon and Text"));
    actionViewMapOnly->setText(tr("Map Only"));
    actionViewDataOnly->setText(tr("Data Only"));
    actionViewTopAndBottom->setText(tr("Top and Bottom"));
    actionViewSideBySide->setText(tr("Side by Side"));
    actionZoomIn->setText(tr("Zoom In"));
    actionZoomIn->setShortcut(QKeySequence(tr("Ctrl+=")));
    actionZoomOut->setText(tr("Zoom Out"));
    actionZoomOut->setShortcut(QKeySequence(tr("Ctrl+-")));
    actionSwitchToTabletopDemo->setText(tr("Switch to Tabletop Demo"));
    actionConnectToVantora->setText(tr("Connect to Vantora..."));
    actionRunTestCode->setText(tr("Run Test Code"));
    actionRegisterFieldwright->setText(tr("Map Editor Identity..."));
    mainToolBar->setWindowTitle(tr("Toolbar"));
}
