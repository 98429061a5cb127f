#pragma once
// The commissioning window's form: splitter with the floor plan and the
// tables, menus, toolbar and the actions the window's slots are named after.

#include <QtGlobal>

class DataView;
class QAction;
class MapGraphicsView;
class QMainWindow;
class QMenu;
class QMenuBar;
class QSplitter;
class QStatusBar;
class QToolBar;
class QWidget;

class Ui_MainWindow
{
public:
    QWidget* centralWidget = nullptr;
    QSplitter* splitter = nullptr;
    MapGraphicsView* map_graphicsView = nullptr;
    DataView* dataView = nullptr;
    QMenuBar* menuBar = nullptr;
    QToolBar* mainToolBar = nullptr;
    QStatusBar* statusBar = nullptr;

    QMenu* menuFile = nullptr;
    QMenu* menuEdit = nullptr;
    QMenu* menuView = nullptr;
    QMenu* menuMap = nullptr;
    QMenu* menuTools = nullptr;
    QMenu* menuHelp = nullptr;

    QAction* actionNew = nullptr;
    QAction* actionOpen = nullptr;
    QAction* actionSave = nullptr;
    QAction* actionSaveAs = nullptr;
    QAction* actionUndo = nullptr;
    QAction* actionRedo = nullptr;
    QAction* actionDelete = nullptr;
    QAction* actionSetBackgroundScale = nullptr;
    QAction* actionSetBackgroundTransparency = nullptr;
    QAction* actionClearBackgroundImage = nullptr;
    QAction* actionExportBackgroundImage = nullptr;
    QAction* actionSnapToGrid = nullptr;
    QAction* actionShowGrid = nullptr;
    QAction* actionShowFixtureSerialNumbers = nullptr;
    QAction* actionShowFixtureNames = nullptr;
    QAction* actionIconOnly = nullptr;
    QAction* actionTextOnly = nullptr;
    QAction* actionIconAndText = nullptr;
    QAction* actionViewMapOnly = nullptr;
    QAction* actionViewDataOnly = nullptr;
    QAction* actionViewTopAndBottom = nullptr;
    QAction* actionViewSideBySide = nullptr;
    QAction* actionZoomIn = nullptr;
    QAction* actionZoomOut = nullptr;
    QAction* actionSwitchToTabletopDemo = nullptr;
    QAction* actionConnectToVantora = nullptr;
    QAction* actionRunTestCode = nullptr;
    QAction* actionRegisterFieldwright = nullptr;
    QAction* actionQuit = nullptr;

    void setupUi(QMainWindow* window);
    void retranslateUi(QMainWindow* window);
};
