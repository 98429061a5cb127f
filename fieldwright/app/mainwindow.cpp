/*
 * Runs the commissioning window around one open map: it wires the scene, the model and the tables
 * together, and takes the map through loading, saving, resetting and closing. At start
 * checkForMapToLoad picks a file, loadFile has RVModel read and validate it, and showMapItems puts
 * the records' items on the scene. saveIfNecessary is asked before a map is dropped, and
 * resetWindow then empties the model and the window. Work handed off to workers is finished before
 * a load, a save question or a reset, so that a late delivery does not land in the wrong map.
 * Settings are read once in the constructor and written when a close is accepted.
 */
#include "mainwindow.h"

#include <QAbstractEventDispatcher>
#include <QActionGroup>
#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QGraphicsView>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>
#include <QSortFilterProxyModel>
#include <QSplitter>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QUndoStack>

#include "addfixtureshandle.h"
#include "appversion.h"
#include "closework.h"
#include "dataview.h"
#include "dialogfactory.h"
#include "embergateway.h"
#include "globalgateway.h"
#include "keypad.h"
#include "kxdebug.h"
#include "kxworker.h"
#include "levkeypad.h"
#include "mainwindowform.h"
#include "mapbackgroundimage.h"
#include "mapcreator.h"
#include "mapeditor.h"
#include "mapgraphicsscene.h"
#include "mapgraphicsview.h"
#include "mbgateway.h"
#include "meter.h"
#include "pmu.h"
#include "pmucontainermodel.h"
#include "sensor.h"
#include "worldscaledialog.h"
#include "mapitem.h"
#include "mapnodechange.h"
#include "prompts.h"
#include "rvmodel.h"
#include "shortaddresscache.h"
#include "startupqueue.h"

// Set by the constructor; the destructor clears it only while it still names the window being
// destroyed, so a newer window is not forgotten.
MainWindow* MainWindow::s_MainWindow = nullptr;
bool MainWindow::s_appIsInitialized = false;
QString MainWindow::s_macLaunchMapStr;

namespace {

// The scene's extent at start, which resetWindow() also puts back after a map has changed it.
constexpr QRectF kSceneRect(0, 0, 16384, 12288);
const QString kAutosaveSuffix = QStringLiteral(".mapautosave");

// Reads a number setting, with the default also for a value that does not convert.
double numberSetting(const QVariant& v, double fallback)
{
    // The default passed to QSettings::value() covers only a missing key. Text such as "abc" would
    // convert to 0.0, and a zoom of 0 would collapse the view, so the ok flag decides: "abc" with
    // a fallback of 1.0 gives 1.0.
    bool ok = false;
    const double d = v.toDouble(&ok);
    return ok ? d : fallback;
}

}  // namespace

QString MainWindow::getDocumentsDirPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent), ui(new Ui_MainWindow)
{
    static const char* const fn = "MainWindow::MainWindow(QWidget*)";
    // Set before the form is built, so that whatever the rest of the constructor calls can already
    // find the window.
    s_MainWindow = this;
    m_mapDir = m_importDir = m_imageDir = getDocumentsDirPath();
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    KXDebug(1, fn) << "Fieldwright:" << QLatin1String(kAppVersion) << MapCreator::buildStamp();
    KXDebug(1, fn) << "KXLib:" << MapCreator::buildStamp();

    setUnifiedTitleAndToolBarOnMac(false);
    setWindowIcon(QIcon(QStringLiteral(":/Icons/KX.png")));

    m_undoStack = new QUndoStack(this);
    m_undoStack->setActive(false);
    // QUndoStack takes a limit only while it is empty, so this comes before anything can be
    // pushed. From then on the 301st command drops the oldest.
    m_undoStack->setUndoLimit(300);
    ui->actionUndo->setEnabled(false);
    ui->actionRedo->setEnabled(false);
    connect(ui->actionUndo, &QAction::triggered, m_undoStack, &QUndoStack::undo);
    connect(ui->actionRedo, &QAction::triggered, m_undoStack, &QUndoStack::redo);
    connect(m_undoStack, &QUndoStack::canUndoChanged, ui->actionUndo, &QAction::setEnabled);
    connect(m_undoStack, &QUndoStack::canRedoChanged, ui->actionRedo, &QAction::setEnabled);

    m_scene = MapGraphicsScene::Instance();
    // The window becomes the parent of the shared instance. Qt deletes the scene with the window's
    // other children, after the destructor's body, which therefore has to take the records' items
    // out first.
    m_scene->setParent(this);
    m_scene->initialize(kSceneRect.x(), kSceneRect.y(), kSceneRect.width(), kSceneRect.height());
    m_scene->undoStack = m_undoStack;
    ui->map_graphicsView->setScene(m_scene);
    ui->map_graphicsView->connectToScene();
    ui->map_graphicsView->centerOn(0, 0);

    // Needs the form, because it checks the form's actions and restores the toolbar. It also fills
    // m_currentMapPath, which checkForMapToLoad() uses later.
    readSettings();

    m_model = RVModel::Instance();
    // What a worker that outlived its dialog delivered.
    connect(m_model, &RVModel::signalMapChanged, this, &MainWindow::slotMapChanged);
    connect(m_model, &RVModel::signalLineAdded, this, &MainWindow::slotItemAdded);
    connect(m_model, &RVModel::signalRectAdded, this, &MainWindow::slotItemAdded);
    connect(m_model, &RVModel::signalTextAdded, this, &MainWindow::slotItemAdded);
    connect(m_model, &RVModel::signalBackgroundImageLoaded, m_scene, &MapGraphicsScene::slotBackgroundImageLoaded);
    connect(m_model, &RVModel::signalBackgroundImageCleared, m_scene, &MapGraphicsScene::slotBackgroundImageCleared);
    connect(this, &MainWindow::sigSpecialKeyPressed, m_scene, &MapGraphicsScene::slotSpecialKeyPressed);
    connect(this, &MainWindow::sigSpecialKeyReleased, m_scene, &MapGraphicsScene::slotSpecialKeyReleased);
    m_scene->model = m_model;
    connect(ui->actionZoom100, &QAction::triggered, ui->map_graphicsView, &MapGraphicsView::resetScale);
    connect(ui->actionZoomToFit, &QAction::triggered, ui->map_graphicsView, &MapGraphicsView::zoomToFit);
    connect(m_scene, &MapGraphicsScene::signalWindowModified, this, &QWidget::setWindowModified);
    // Dragging many fixtures refreshes their table once, at the release.
    if (auto* pmus = qobject_cast<PMUContainerModel*>(m_model->m_pmuContainerModel)) {
        connect(m_scene, &MapGraphicsScene::signalMousePressInFixtureMovingMode, pmus,
                &PMUContainerModel::slotMousePressInFixtureMovingMode);
        connect(m_scene, &MapGraphicsScene::signalMouseReleaseInFixtureMovingMode, pmus,
                &PMUContainerModel::slotMouseReleaseInFixtureMovingMode);
    }
    connect(m_scene, &MapGraphicsScene::signalMouseReleaseInWorldMode, this, [this](double length) {
        // The dialog takes the keyboard, so the release of a key held now would not reach the
        // scene. Clearing before and after keeps the scene from going on as if the key were still
        // down.
        m_scene->clearSpecialKeys();
        WorldScaleDialog dialog(m_model, length, this);
        connect(&dialog, &WorldScaleDialog::sigMapChanged, this, &MainWindow::autoSave);
        // Marks a question under way; closeWhenIdle() puts off its close while this is set.
        m_modalDialogActive = true;
        dialog.exec();
        m_modalDialogActive = false;
        m_scene->clearSpecialKeys();
    });

    ui->actionSetBackgroundScale->setEnabled(false);
    ui->actionSetBackgroundTransparency->setEnabled(false);
    ui->actionClearBackgroundImage->setEnabled(false);
    ui->actionExportBackgroundImage->setEnabled(false);

    QSettings settings;
    m_viewMode = settings.value(QStringLiteral("viewMode"), 2).toInt();

    setUpFormWiring();

    m_lockButton = new QPushButton(this);
    m_lockButton->setObjectName(QStringLiteral("lock"));
    m_lockButton->setFlat(true);
    m_lockButton->setFixedSize(40, 20);
    m_lockButton->setIcon(QIcon(QStringLiteral(":/Icons/lock.png")));
    m_lockButton->setIconSize(QSize(16, 16));
    m_lockButton->setCheckable(true);
    statusBar()->addPermanentWidget(m_lockButton);

    m_viewGroup = new QActionGroup(this);
    for (QAction* a : {ui->actionViewMapOnly, ui->actionViewDataOnly, ui->actionViewTopAndBottom,
                       ui->actionViewSideBySide})
        m_viewGroup->addAction(a);
    // trigger() also emits triggered(), which setChecked() does not, so slots connected to it run
    // for the stored mode. A number outside 0 to 3 triggers nothing.
    switch (m_viewMode) {
    case 0: ui->actionViewMapOnly->trigger(); break;
    case 1: ui->actionViewDataOnly->trigger(); break;
    case 2: ui->actionViewTopAndBottom->trigger(); break;
    case 3: ui->actionViewSideBySide->trigger(); break;
    default: break;
    }

    QFont font = statusBar()->font();
    font.setPointSize(11);
    statusBar()->setFont(font);
    statusBar()->showMessage(QString());

    m_startup = new StartupQueue(this);
    setUpUpdates();

    createDataView();
    setUpEditWiring();
    connect(this, &MainWindow::sigSpecialKeyPressed, dataView(), &DataView::slotSpecialKeyPressed);
    connect(this, &MainWindow::sigSpecialKeyReleased, dataView(), &DataView::slotSpecialKeyReleased);
    connect(this, &MainWindow::sigAboutToQuit, dataView(), &DataView::slotAboutToQuit);

    // The add-mode wizard lives as long as the window.
    m_addFixtures = DialogFactory::instance().createAddFixtures(this, m_model, *this);
    if (m_addFixtures) {
        m_addFixtures->setPMUSelectedReceiver([this](PMU* pmu) { m_scene->slotPMUSelectedExternally(pmu); });
        // Re-commissioning waits, greyed, while the wizard programs a fixture.
        m_addFixtures->setPassRunningReceiver([this](bool running) { ui->actionRecommissionWQL->setEnabled(!running); });
    }

    m_legend = DialogFactory::instance().createLegend(this);
    if (m_legend) {
        // The window type is one value in several bits, not a set of flags. Its mask is cleared
        // before Tool goes in, since OR-ing onto the old type could give a different one; the
        // remaining flags are kept.
        m_legend->setWindowFlags((m_legend->windowFlags() & ~Qt::WindowType_Mask) | Qt::Tool);
        m_legend->hide();
    }

    m_scene->setTool(MapGraphicsScene::MoveTool);
    // Drops what the set-up may have pushed, so the first undo cannot reach back into the
    // construction.
    m_undoStack->clear();
    m_undoStack->setActive(true);

    MapCreator creator;
    creator.m_application = QCoreApplication::applicationName();
    creator.m_applicationVersion = QLatin1String(kAppVersion);
    m_model->setMapCreator(creator);

    m_modalDialogActive = false;
    slotUpdateActionsStatus();

    ui->actionConnectToVantora->setVisible(settings.value(QStringLiteral("vantoraaccess"), false).toBool());
    // Tabs 4 to 7 start hidden, and resetWindow() hides them again whenever a map is emptied.
    for (int tab : {4, 5, 6, 7})
        dataView()->setTabHidden(tab, true);
    ui->actionRunTestCode->setVisible(false);
    setupDocument();
}

MainWindow::~MainWindow()
{
    // First, while the window is whole: the wizard remembers its road.
    m_addFixtures.reset();
    // What the wizard handed off ends before the window does (the program's end waits for the leave).
    finishHandedOffWork();
    // The adapter leaves the network it is on, on a thread of its own: a silent adapter never
    // holds the window, and a move made meanwhile is that work's own clean-up.
    // Within the bound of the program's end, however long the others take.
    auto mark = std::make_shared<AdapterMark>();
    mark->set(GlobalGateway::Instance()->holdGateway());
    // Read now and not inside the lambda, so that the bound counts from the close and not from the
    // moment the other work ends. The lambda holds copies of the mark and this time and nothing of
    // the window, so it may run after the window is gone.
    const qint64 closed = CloseWork::closedAt();
    KXWorker::whenHandedOffEnded(GlobalGateway::Instance(),
                                 [mark, closed] { AdapterMark::leaveOffThread(mark, closed); });
    // From here the window is torn down: no slot of it runs. Taking a selected item out
    // changes the selection, and a slot (the path outline's rebuild) would free an item
    // this loop still walks; the scene goes with the window, silent to the end.
    m_scene->blockSignals(true);
    // blockSignals() silences only the scene. The model and the data view can still signal, and
    // QObject would cut their connections only in its own destructor, after this body has freed
    // the form. The data view is reached through that form, so its line must stay above the
    // delete.
    disconnect(m_scene, nullptr, this, nullptr);
    disconnect(m_model, nullptr, this, nullptr);
    disconnect(dataView(), nullptr, this, nullptr);
    // The records own their items: the scene must not delete them with itself.
    for (QGraphicsItem* item : m_scene->items()) {
        // items() returns a list of its own, so taking items out does not disturb the walk.
        // Children leave with their parent and are skipped; items of Qt's own types stay and are
        // deleted with the scene.
        if (item->type() > QGraphicsItem::UserType && !item->parentItem())
            m_scene->removeItem(item);
    }
    // Frees the structure of pointers only; the widgets are children of the window and go with it.
    delete ui;
    delete m_contextMenu;
    delete m_advancedMenu;
    delete m_crosshairMenu;
    if (s_MainWindow == this)
        s_MainWindow = nullptr;
}

DataView* MainWindow::dataView() const
{
    return ui->dataView;
}

// The widget already exists in the form, and only its tables get their models here. m_model must
// therefore be set before the call.
void MainWindow::createDataView()
{
    DataView* dv = dataView();
    dv->setPMUTableModel(m_model->m_pmuProxyModel);
    dv->setZoneTableModel(m_model->m_zoneProxyModel);
    dv->setNetworkTableModel(m_model->m_networkProxyModel);
    dv->setGatewayTableModel(m_model->m_gatewayProxyModel);
    dv->setKeypadTableModel(m_model->m_keypadProxyModel);
    dv->setLevKeypadTableModel(m_model->m_levKeypadProxyModel);
    dv->setMBGatewayTableModel(m_model->m_mbGatewayProxyModel);
    dv->setMeterTableModel(m_model->m_meterProxyModel);
    dv->setSensorTableModel(m_model->m_sensorProxyModel);
    dv->setGroupTableModel(m_model->m_groupProxyModel);
}

void MainWindow::readSettings()
{
    QSettings s;
    const QString docs = getDocumentsDirPath();
    m_mapDir = s.value(QStringLiteral("dir"), docs).toString();
    m_importDir = s.value(QStringLiteral("importDir"), docs).toString();
    m_imageDir = s.value(QStringLiteral("imageDir"), docs).toString();
    m_currentMapPath = s.value(QStringLiteral("openMap")).toString();

    // On a first run both values are empty; the restores then fail and the form's own geometry
    // stays.
    restoreGeometry(s.value(QStringLiteral("windowGeometry")).toByteArray());
    // The 0 is a version: restoreState() refuses a state saved under another one, so it must equal
    // the number passed to saveState() in writeSettings().
    restoreState(s.value(QStringLiteral("windowState")).toByteArray(), 0);
    setUnifiedTitleAndToolBarOnMac(true);

    // The default 3 is Qt's text under the icon. A stored 2, text beside the icon, is applied to
    // the toolbar but has no action here, so none of the three is checked.
    const int style = s.value(QStringLiteral("toolbarStyle"), 3).toInt();
    ui->toolBar->setToolButtonStyle(static_cast<Qt::ToolButtonStyle>(style));
    m_styleGroup = new QActionGroup(this);
    m_styleGroup->setExclusive(true);
    for (QAction* a : {ui->actionIconOnly, ui->actionTextOnly, ui->actionIconAndText})
        m_styleGroup->addAction(a);
    if (style == Qt::ToolButtonIconOnly)
        ui->actionIconOnly->setChecked(true);
    else if (style == Qt::ToolButtonTextOnly)
        ui->actionTextOnly->setChecked(true);
    else if (style == Qt::ToolButtonTextUnderIcon)
        ui->actionIconAndText->setChecked(true);

    if (s.contains(QStringLiteral("splitterState1")))
        m_splitterState1 = s.value(QStringLiteral("splitterState1")).toByteArray();
    if (s.contains(QStringLiteral("splitterState2")))
        m_splitterState2 = s.value(QStringLiteral("splitterState2")).toByteArray();

    ui->actionSnapToGrid->setChecked(s.value(QStringLiteral("snapToGrid"), true).toBool());
    // setChecked() emits nothing when the state stays the same, so the static copy is set directly
    // and not left to a slot.
    MapItem::s_snapToGrid = ui->actionSnapToGrid->isChecked();
    ui->actionShowGrid->setChecked(s.value(QStringLiteral("showGrid"), true).toBool());
    ui->actionShowFixtureSerialNumbers->setChecked(s.value(QStringLiteral("showSerialNumbers"), true).toBool());
    ui->actionShowFixtureNames->setChecked(s.value(QStringLiteral("showNames"), false).toBool());

    const int n = s.beginReadArray(QStringLiteral("viewports"));
    for (int i = 0; i < n; ++i) {
        s.setArrayIndex(i);
        viewPortStatus vp;
        vp.h = s.value(QStringLiteral("h"), 0).toInt();
        vp.v = s.value(QStringLiteral("v"), 0).toInt();
        vp.z = numberSetting(s.value(QStringLiteral("z"), 1.0), 1.0);
        vp.targetX = numberSetting(s.value(QStringLiteral("targetX"), 16), 16);
        vp.targetY = numberSetting(s.value(QStringLiteral("targetY"), 16), 16);
        vp.timestamp = s.value(QStringLiteral("timestamp"), QDateTime::currentDateTime()).toDateTime();
        // Keyed by the path with forward slashes, as preserveCurrentMapStatus() stores it; of two
        // entries for one file the later wins.
        m_viewports.insert(s.value(QStringLiteral("file")).toString(), vp);
    }
    // Ends the array's key prefix. Without it the reads below would look for their keys inside
    // "viewports" and get their defaults.
    s.endArray();

    m_bulkDHCalDisableRadius = numberSetting(s.value(QStringLiteral("bulkDHCalDisableRadius"), 2.0), 2.0);
    m_recentMaps = s.value(QStringLiteral("recentMaps")).toStringList();
}

void MainWindow::writeSettings()
{
    QSettings s;
    s.setValue(QStringLiteral("dir"), m_mapDir);
    // An untitled map stores an empty path, and checkForMapToLoad() then has no last map to
    // reopen.
    s.setValue(QStringLiteral("openMap"), m_currentMapPath);
    s.setValue(QStringLiteral("recentMaps"), m_recentMaps);
    s.setValue(QStringLiteral("importDir"), m_importDir);
    s.setValue(QStringLiteral("imageDir"), m_imageDir);
    // Off while geometry and state are taken, to match the restore: the constructor turns it off
    // before readSettings(), which turns it on only after restoring both.
    setUnifiedTitleAndToolBarOnMac(false);
    s.setValue(QStringLiteral("windowGeometry"), saveGeometry());
    s.setValue(QStringLiteral("windowState"), saveState(0));
    s.setValue(QStringLiteral("viewMode"), m_viewMode);
    s.setValue(QStringLiteral("splitterState1"), m_splitterState1);
    s.setValue(QStringLiteral("splitterState2"), m_splitterState2);
    s.setValue(QStringLiteral("toolbarStyle"), int(ui->toolBar->toolButtonStyle()));
    s.setValue(QStringLiteral("snapToGrid"), ui->actionSnapToGrid->isChecked());
    s.setValue(QStringLiteral("showGrid"), ui->actionShowGrid->isChecked());
    s.setValue(QStringLiteral("showSerialNumbers"), ui->actionShowFixtureSerialNumbers->isChecked());
    s.setValue(QStringLiteral("showNames"), ui->actionShowFixtureNames->isChecked());
    // Passing the size stores it even when there are no entries. A later read stops at that size,
    // so leftover entries of a longer earlier array are not picked up.
    s.beginWriteArray(QStringLiteral("viewports"), int(m_viewports.size()));
    int i = 0;
    for (auto it = m_viewports.cbegin(); it != m_viewports.cend(); ++it, ++i) {
        s.setArrayIndex(i);
        s.setValue(QStringLiteral("file"), it.key());
        s.setValue(QStringLiteral("h"), it->h);
        s.setValue(QStringLiteral("v"), it->v);
        s.setValue(QStringLiteral("z"), it->z);
        s.setValue(QStringLiteral("targetX"), it->targetX);
        s.setValue(QStringLiteral("targetY"), it->targetY);
        s.setValue(QStringLiteral("timestamp"), it->timestamp);
    }
    s.endArray();
    s.setValue(QStringLiteral("bulkDHCalDisableRadius"), m_bulkDHCalDisableRadius);
    s.setValue(QStringLiteral("useTelegesisOnly"), false);
}

// QWidget::show() is not virtual, so a call through a QWidget pointer, or setVisible(true), shows
// the window without the version check and the editor step below.
void MainWindow::show()
{
    QMainWindow::show();
    QSettings s;
    const QString version = QLatin1String(kAppVersion);
    // The default "X" differs from a real version, so a first run counts as an update. The new
    // version is stored before the notes open, so they are not shown again even if the run ends
    // while they are up. This path returns early, leaving the map editor to the next show().
    if (s.value(QStringLiteral("firstRun"), QStringLiteral("X")).toString() != version) {
        s.setValue(QStringLiteral("firstRun"), version);
        m_modalDialogActive = true;
        DialogFactory::instance().runReleaseNotes(nullptr);
        m_modalDialogActive = false;
        s.setValue(QStringLiteral("showdriverwarning"), true);
        return;
    }
    // The window can be shown more than once in a run, for instance after the demonstration; the
    // flag keeps a second prompt from being posted.
    if (m_editorPromptScheduled)
        return;
    if (s.contains(QStringLiteral("editor_name"))) {
        MapEditor editor(s.value(QStringLiteral("editor_name"), MapEditor::s_default).toString(),
                         s.value(QStringLiteral("editor_email"), MapEditor::s_default).toString(),
                         s.value(QStringLiteral("editor_phone"), MapEditor::s_default).toString());
        m_model->setMapEditor(editor);
    } else {
        m_editorPromptScheduled = true;
        m_startup->post([this] { on_actionRegisterFieldwright_triggered(); });
    }
}

void MainWindow::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // The form's texts are set once by setupUi(), so a new language needs them set again.
    if (event->type() == QEvent::LanguageChange)
        ui->retranslateUi(this);
}

// ---- the map document ----

QString MainWindow::generateAutoSaveFileName(QString path)
{
    // An untitled map has one fixed copy in Documents, which is how checkForMapToLoad() can find
    // it at the next start from an empty path.
    if (path.isEmpty())
        return getDocumentsDirPath() + tr("/KX Fieldwright Map~") + kAutosaveSuffix;
    // "hall.map" gives "hall~.mapautosave". A path that is itself a copy, "hall~.mapautosave",
    // gives "hall~~.mapautosave", so its own autosave does not overwrite it. The match is
    // case-sensitive: "HALL.MAP" keeps its ending and gives "HALL.MAP~.mapautosave".
    if (path.endsWith(QStringLiteral(".map")))
        path.chop(4);
    else if (path.endsWith(kAutosaveSuffix))
        path.chop(kAutosaveSuffix.size());
    return path + QLatin1Char('~') + kAutosaveSuffix;
}

// Takes the first that applies: the autosave of an untitled map, a double-clicked file, the last
// open map, a new map. A crash flag rules out the autosave and the last map, since reading the
// same file could end the program again, but a double-clicked file is still tried.
void MainWindow::checkForMapToLoad()
{
    static const char* const fn = "void MainWindow::checkForMapToLoad()";
    // The map is set up once per run: coming back from the demonstration
    // window keeps the map that is open.
    if (s_appIsInitialized)
        return;
    QSettings s;
    // loadFile() sets this just before the read and clears it just after, so it is true here only
    // when an earlier run ended in between. The next load that returns clears it.
    const bool crashed = s.value(QStringLiteral("crashedLoadingMap"), false).toBool();
    if (crashed) {
        KXDebug(1, fn) << "Fieldwright appears to have crashed loading the last map it tried.";
    } else if (s.value(QStringLiteral("checkForAutosave"), true).toBool()
               && QFileInfo::exists(generateAutoSaveFileName(QString()))) {
        KXDebug(100, fn) << "Loading autoSaveFile:" << QString();
        // readSettings() left the last map's path here; the copy about to be read belongs to an
        // untitled map instead.
        m_currentMapPath.clear();
        loadFile(QString(), false);
        s_appIsInitialized = true;
        return;
    }
    // Cancel makes the condition false: the path is then kept and the last map or a new one is
    // taken. Otherwise the path is copied and cleared before the load, so it is used once.
    if (!s_macLaunchMapStr.isEmpty() && saveIfNecessary(false, false, false, true)) {
        const QString path = s_macLaunchMapStr;
        s_macLaunchMapStr.clear();
        resetWindow();
        KXDebug(100, fn) << "Loading double-clicked file:" << path;
        loadFile(path, false);
        s_appIsInitialized = true;
        return;
    }
    // The isFile() test sends a map that was moved or deleted since the last run to the new-map
    // branch, without an error message.
    if (!crashed && s.value(QStringLiteral("openLastMap"), true).toBool() && !m_currentMapPath.isEmpty()
        && QFileInfo(m_currentMapPath).isFile()) {
        m_nonANetwork = false;
        loadFile(m_currentMapPath, false);
    } else {
        on_actionNew_triggered();
    }
    s_appIsInitialized = true;
    slotUpdateActionsStatus();
}

void MainWindow::loadFile(const QString& path, bool merge)
{
    finishHandedOffWork();
    // A copy still being written has to be complete before the code below looks for it and perhaps
    // reads it.
    waitForAutoSaveCopies();
    QSettings s;
    const QString autosave = generateAutoSaveFileName(path);
    // path remains the map's identity for the title, the recent list and the stored view. file is
    // only what gets read, and may be the autosave copy.
    QString file = path;
    bool usedAutosave = false;
    if (s.value(QStringLiteral("checkForAutosave"), true).toBool() && QFileInfo::exists(autosave)) {
        Prompts::warning(this, tr("Using Auto-Save File"),
                         tr("Unsaved changes to the map were found.  These changes will be included in the map."));
        file = autosave;
        usedAutosave = true;
    }

    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_loading = true;
    ui->actionSetBackgroundScale->setEnabled(false);
    ui->actionSetBackgroundTransparency->setEnabled(false);
    ui->actionClearBackgroundImage->setEnabled(false);
    // Old commands may refer to items that the load replaces, so no undo reaches back across a
    // load or a merge.
    m_undoStack->clear();

    // A failed merge keeps the open map's background: the old pictures go only
    // when the read succeeded and brought a picture of its own.
    QList<MapBackgroundImage*> oldImages;
    if (merge)
        oldImages = m_model->m_backgroundImages;
    else
        m_model->deleteAllBackgroundImages();

    s.setValue(QStringLiteral("crashedLoadingMap"), true);
    // Puts the flag on disk before the read; a crash would lose a value that is still only in
    // memory.
    s.sync();
    // The count is of this load's repair; a read that stops is not repaired.
    m_model->m_deletedPMUCount = 0;
    m_openPlacesView = !merge;
    m_openedRects.clear();
    int status = m_model->open(file, merge);
    s.setValue(QStringLiteral("crashedLoadingMap"), false);
    s.sync();

    if (merge) {
        const bool failed = status >= 1 && status <= 4;
        // The old pictures are still in the list, so a larger count means the merged map brought
        // one. With 1 before and 2 after, the old one is removed and deleted and the new one
        // stays. With 1 and 1, nothing is touched.
        const bool brought = m_model->m_backgroundImages.size() > oldImages.size();
        if (!failed && brought) {
            for (MapBackgroundImage* image : oldImages) {
                m_model->m_backgroundImages.removeOne(image);
                delete image;
            }
        }
    }

    if (m_model->m_hasUnpositionedFixtures)
        cleanupUnpositionedFixtures();
    // Validation overwrites the status, so it runs only for these two; another code keeps its own
    // message below.
    if (status == 0 || status == 5)
        status = m_model->validateModel(true);
    // Read after both the open and the validation, so that it covers what either of them took out.
    const int removed = m_model->m_deletedPMUCount;
    if (removed > 0) {
        Prompts::warning(this, tr("Error"),
                         tr("Unable to load %1 fixtures because of an error with the map file. Please contact KX "
                            "support: ")
                                 .arg(removed)
                             + QLatin1String(kSupportEmail));
        // The user has just been told about the removed fixtures; zero keeps the switch below from
        // adding a second message.
        status = 0;
    }
    m_loading = false;
    m_openPlacesView = false;
    QApplication::restoreOverrideCursor();

    const QString shown = QDir::toNativeSeparators(file);
    QString error;
    // Set for codes 1 to 4, after which there is no map to go on with. Codes 8 to 11 report
    // something about a map that stays open, and codes without a case, 0 and 5 among them, say
    // nothing.
    bool stop = false;
    switch (status) {
    case 1: error = tr("Cannot read file \"%1\"").arg(shown); stop = true; break;
    case 2: error = tr("\"%1\" is not a valid Map file").arg(shown); stop = true; break;
    case 3: error = tr("\"%1\" was created with a future version of Fieldwright or Ruvela").arg(shown); stop = true; break;
    case 4: error = tr("There were errors in \"%1\"").arg(shown); stop = true; break;
    case 8: error = tr("There was unknown content in \"%1\"").arg(shown); break;
    case 9:
        error = tr("Some items were ignored in \"%1\" because they referred to items that don't exist. The log file "
                   "contains specific details.")
                    .arg(shown);
        break;
    case 10:
        error = tr("Fieldwright has detected fixtures that do not support Encryption, which is enabled for this map. "
                   "You must disable Encryption be able to communicate with these fixtures.");
        break;
    case 11:
        error = tr("Elements with a different Encryption state from the map were detected. All elements must share a "
                   "common encryption state. The Fieldwright log will contain the specific details.");
        break;
    default: break;
    }
    showMapItems();
    if (!error.isEmpty()) {
        PromptRequest r;
        r.title = tr("ERROR");
        r.text = error;
        // The reader's cause below a refused file's line.
        if (status == 2)
            r.informativeText = m_model->lastOpenError();
        Prompts::instance().ask(this, r);
    }
    // A refused open (the read stopped, or the repair took out every fixture
    // and left nothing on the floor plan) leaves the window as it was before
    // the load: untitled, empty and not modified.
    if (!merge && (stop || (removed > 0 && !holdsMapContent()))) {
        for (const QRectF& r : std::as_const(m_openedRects))
            m_scene->ensureVisible(r);
        m_openedRects.clear();
        setCurrentFile(QString());
        resetWindow();
        return;
    }
    m_openedRects.clear();
    // Only a merge gets here with stop set, since a refused open has returned above. The open map
    // keeps its title, its modified mark and its view.
    if (stop)
        return;
    updateCacheWithMapShortAddrs();

    if (!merge) {
        setCurrentFile(path);
        if (!path.isEmpty())
            addRecentItem(path);
    }
    // The map in memory now holds less than the file, so it goes on untitled and modified instead
    // of standing for that file.
    if (removed > 0) {
        setCurrentFile(QString());
        setWindowModified(true);
    }
    // The copy holds changes that the map's own file lacks, so the map counts as modified although
    // it was only just opened.
    if (usedAutosave)
        setWindowModified(true);

    DataView* dv = dataView();
    dv->clearAllFilters();
    dv->resizeAllRowsToContents();
    dv->sortAllTables();

    if (!merge) {
        QGraphicsView* view = ui->map_graphicsView;
        // Must be built as in preserveCurrentMapStatus(). On Windows "C:\maps\a.map" and
        // "C:/maps/a.map" would otherwise be two entries.
        const QString key = QDir::fromNativeSeparators(m_currentMapPath);
        const auto it = m_viewports.constFind(key);
        if (!key.isEmpty() && it != m_viewports.cend()) {
            // The scale comes before the scroll bars because their ranges depend on it; a position
            // set first would be clamped to the range of the old scale.
            view->setTransform(QTransform::fromScale(it->z, it->z));
            view->horizontalScrollBar()->setValue(it->h);
            view->verticalScrollBar()->setValue(it->v);
            m_crosshair = QPointF(it->targetX, it->targetY);
        } else {
            view->setTransform(QTransform::fromScale(1.0, 1.0));
            view->horizontalScrollBar()->setValue(0);
            view->verticalScrollBar()->setValue(0);
        }
    }
    m_lockButton->setVisible(m_model->m_encryptionEnabled);
    updateFixtureCounts();
}

// Looks only at what has a place on the floor plan. Zones, groups and networks are not asked
// about, so a map that has nothing but those counts as empty.
bool MainWindow::holdsMapContent() const
{
    const RVModel* m = m_model;
    if (!m->m_pmus.isEmpty() || !m->m_sensors.isEmpty() || !m->m_gateways.isEmpty() || !m->m_keypads.isEmpty()
        || !m->m_levKeypads.isEmpty() || !m->m_mbGateways.isEmpty() || !m->m_meters.isEmpty()
        || !m->m_lines.isEmpty() || !m->m_rects.isEmpty() || !m->m_texts.isEmpty())
        return true;
    // An entry in the list can lack picture data, so the number of entries alone proves nothing.
    for (const MapBackgroundImage* image : m->m_backgroundImages) {
        if (!image->m_data.isEmpty())
            return true;
    }
    return false;
}

// True means that the caller may go on: nothing was modified, the save succeeded, or the changes
// were discarded. False means Cancel or a save that did not go through, and the map must stay. The
// first three flags choose the explanation, the earlier one winning, and also decide whether
// Discard closes the map to late deliveries.
bool MainWindow::saveIfNecessary(bool merging, bool importing, bool downloading, bool resetOnDiscard)
{
    // What a closed dialog's worker still delivers is in what the question covers.
    finishHandedOffWork();
    if (!isWindowModified())
        return true;
    // The copy holds every change before the map may go.
    flushAutoSave();
    PromptRequest r;
    r.icon = QMessageBox::Warning;
    r.title = QCoreApplication::applicationName();
    r.text = tr("The map has been modified.\nDo you want to save your changes?");
    if (merging)
        r.informativeText = tr("It would be safer to save the map before merging.");
    else if (importing)
        r.informativeText = tr("It would be safer to save the map before importing.");
    else if (downloading)
        r.informativeText = tr("If you download a map from Ruvela, your changes will be lost.");
    else
        r.informativeText = tr("Your changes will be lost if you don't save them.");
    r.buttons = QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel;
    r.defaultButton = QMessageBox::Save;
    r.shortcuts.append({QMessageBox::Discard, QKeySequence(Qt::CTRL | Qt::Key_D)});
    m_modalDialogActive = true;
    const QMessageBox::StandardButton answer = Prompts::instance().ask(this, r);
    m_modalDialogActive = false;
    switch (answer) {
    case QMessageBox::Save: return on_actionSave_triggered();
    case QMessageBox::Discard:
        // A map that goes takes no late delivery: none could write its copy again. A merge
        // or an import keeps the map open, and so does the download's dialog until a map comes.
        if (!merging && !importing && !downloading)
            MapNodeChange::closeMap(*m_model);
        // loadFile() prefers an existing copy to the map, so a copy left here would bring the
        // discarded changes back.
        deleteAutoSaveFile(m_currentMapPath);
        if (resetOnDiscard)
            resetWindow();
        return true;
    case QMessageBox::Cancel: return false;
    default: return true;
    }
}

void MainWindow::resetWindow()
{
    finishHandedOffWork();
    // The stored view is keyed by the current path, so it has to be taken before the next line
    // clears that path.
    preserveCurrentMapStatus();
    setCurrentFile(QString());
    // Set around the purge as around the read in loadFile(), so that changes made by emptying the
    // model can be told from the user's own.
    m_loading = true;
    m_model->purge();
    m_loading = false;
    updateFixtureCounts();
    m_lockButton->setVisible(m_model->m_encryptionEnabled);
    for (int tab : {4, 5, 6, 7})
        dataView()->setTabHidden(tab, true);
    // The same point that readSettings() uses for a stored view without a target.
    m_crosshairStart = QPointF(16, 16);
    m_crosshair = m_crosshairStart;
    dataView()->clearAllFilters();
    if (m_addFixtures)
        m_addFixtures->reset();
    // Comes after the purge and the wizard's reset, so that a mark set by those steps does not
    // survive on an empty map.
    setWindowModified(false);
    m_undoStack->clear();
    m_scene->setSceneRect(kSceneRect);
    ui->actionNew->setEnabled(true);
    ui->actionOpen->setEnabled(true);
    ui->actionSave->setEnabled(true);
    ui->actionSaveAs->setEnabled(true);
    ui->actionClearBackgroundImage->setEnabled(false);
    ui->actionExportBackgroundImage->setEnabled(false);
    ui->actionDelete->setEnabled(false);
}

void MainWindow::on_actionNew_triggered()
{
    KXDebug(100, "void MainWindow::on_actionNew_triggered()") << "========== UI: New Map ==========";
    // After Discard the window has already been reset. The second reset then works on an empty map
    // and finds no path to store a view under.
    if (saveIfNecessary(false, false, false, true)) {
        resetWindow();
        m_nonANetwork = false;
    }
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // The window manager's close is no input: the waits for workers do not hold it back.
    if (m_workerWaits > 0) {
        // The close is refused but remembered, so that the user need not ask again once the wait
        // is over.
        if (!m_inClose)
            m_closeAfterWait = true;
        event->ignore();
        return;
    }
    // A close asked for during this close's own wait is this one.
    m_inClose = true;
    // Clears the flag on each return below, refusals included. If it stayed set, a later close
    // asked for during a wait would be refused without being remembered.
    struct Closing
    {
        bool& flag;
        ~Closing() { flag = false; }
    } closing {m_inClose};
    if (m_rvPaused) {
        const qint64 secs = QDateTime::currentDateTime().secsTo(m_rvResumeTime);
        // 660 seconds are 11 minutes; a shorter rest, or a resume time already past, which gives a
        // negative number, asks nothing. 3599 seconds show as 59 minutes, and 5400 give m = 90 and
        // show as 1h 30m.
        if (secs >= 660) {
            const qint64 m = secs / 60;
            const QString text =
                secs < 3600
                    ? tr("Ruvela is paused for %1 more minutes. Are you sure you want to quit without restarting "
                         "Ruvela?")
                          .arg(m)
                    : tr("Ruvela is paused for %1h %2m more. Are you sure you want to quit without restarting Ruvela?")
                          .arg(m / 60)
                          .arg(m % 60);
            m_modalDialogActive = true;
            const auto answer =
                Prompts::warning(this, tr("Resume Ruvela?"), text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
            m_modalDialogActive = false;
            if (answer != QMessageBox::Yes) {
                event->ignore();
                return;
            }
        }
    }
    // The last false leaves the map in place after Discard: a reset would clear the path that
    // writeSettings() stores as the last map. The view is taken first because it is written with
    // the settings, and sigAboutToQuit goes out only once the close is certain.
    if (saveIfNecessary(false, false, false, false)) {
        preserveCurrentMapStatus();
        writeSettings();
        emit sigAboutToQuit();
        event->accept();
    } else {
        event->ignore();
    }
}

void MainWindow::closeWhenIdle()
{
    // Idle is the event loop about to block with no wait or question under way: a road's own
    // turns of the loop (processEvents) do not block, so the road that waited has ended.
    disconnect(m_closeWhenIdle);
    // activeModalWidget() also catches dialogs that were opened without setting
    // m_modalDialogActive.
    const auto busy = [this] { return m_workerWaits > 0 || m_modalDialogActive || QApplication::activeModalWidget(); };
    auto* dispatcher = QAbstractEventDispatcher::instance();
    // With the window as context, the connection ends with it, so the lambda cannot run on a
    // destroyed window. The busy test is captured by copy because this function returns long
    // before it is used.
    m_closeWhenIdle = connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this, busy] {
        if (busy())
            return;
        // One block of the loop is enough; left connected, each later one would queue another
        // close.
        disconnect(m_closeWhenIdle);
        // Queued, so that it runs as an event of its own; a road begun meanwhile defers it again.
        QMetaObject::invokeMethod(
            this,
            [this, busy] {
                // Tested again because a wait or a question can begin between the queueing and
                // this event. Then the whole watch starts over instead of the close being lost.
                if (busy())
                    closeWhenIdle();
                else
                    close();
            },
            Qt::QueuedConnection);
    });
}

void MainWindow::preserveCurrentMapStatus()
{
    // An untitled map has no path to store the view under.
    if (m_mapDir.isEmpty() || m_currentMapPath.isEmpty())
        return;
    QGraphicsView* view = ui->map_graphicsView;
    viewPortStatus vp;
    vp.h = view->horizontalScrollBar()->value();
    vp.v = view->verticalScrollBar()->value();
    // m11 is the horizontal scale. loadFile() sets one factor for both directions, so a single
    // number brings the zoom back.
    vp.z = view->transform().m11();
    vp.targetX = m_crosshair.x();
    vp.targetY = m_crosshair.y();
    vp.timestamp = QDateTime::currentDateTime();
    const QString key = QDir::fromNativeSeparators(m_currentMapPath);
    // At most five files keep their view. With five stored, a sixth file pushes out the one with
    // the earliest timestamp, while a file already among them only has its entry replaced.
    if (!m_viewports.contains(key) && m_viewports.size() >= 5) {
        auto oldest = m_viewports.begin();
        for (auto it = m_viewports.begin(); it != m_viewports.end(); ++it) {
            if (it->timestamp < oldest->timestamp)
                oldest = it;
        }
        m_viewports.erase(oldest);
    }
    m_viewports.insert(key, vp);
}

void MainWindow::getCrosshairPos(QPointF& pos) const
{
    // Where the scene's crosshair is: the next device goes there, and
    // moveToNextCrosshairPos steps that same crosshair on.
    m_scene->getCrosshairPos(pos);
}

void MainWindow::on_actionQuit_triggered()
{
    close();
}

void MainWindow::on_actionSwitchToTabletopDemo_triggered()
{
    // Pressed again while the adapter leaves: the switch under way is the one.
    if (m_switchingToDemo)
        return;
    m_switchingToDemo = true;
    // Kept in a variable because the callback compares it with the text then showing and clears
    // the status bar only if it is still this one.
    const QString leaving = tr("Leaving the wireless network...");
    // The demonstration opens the adapter itself, once it has left and let its port go.
    GlobalGateway::Instance()->deleteGateway(this, [this, leaving] {
        m_switchingToDemo = false;
        if (statusBar()->currentMessage() == leaving)
            statusBar()->clearMessage();
        // Closed meanwhile: the program ends, nothing to switch.
        if (isVisible())
            emit sigChangeApplicationModes();
    });
    // The callback clears the flag and may already have run inside deleteGateway(). A message
    // shown then would never be taken away, so it appears only while the leave is still under way.
    if (m_switchingToDemo)
        statusBar()->showMessage(leaving);
}


// ---- the map's items on the scene ----

void MainWindow::addItemToScene(MapItem* item)
{
    // Accepts null, and skips an item that is already on the scene. That lets showMapItems() run
    // over the whole model after a merge, when the open map's items are there already.
    if (item && item->scene() != m_scene)
        m_scene->addItem(item);
}

// Takes the lines, rectangles and texts that the model reports one at a time, outside the full
// pass of showMapItems().
void MainWindow::slotItemAdded(MapItem* item)
{
    addItemToScene(item);
}

// Runs after each read, including one that failed part way, so that whatever records the model
// then holds have their items on the scene.
void MainWindow::showMapItems()
{
    for (PMU* p : m_model->m_pmus)
        addItemToScene(p->m_mapItem);
    for (Sensor* p : m_model->m_sensors)
        addItemToScene(p->mapItem());
    for (Gateway* p : m_model->m_gateways)
        addItemToScene(p->m_mapItem);
    for (Keypad* p : m_model->m_keypads)
        addItemToScene(p->m_mapItem);
    for (LevKeypad* p : m_model->m_levKeypads)
        addItemToScene(p->mapItem());
    for (MBGateway* p : m_model->m_mbGateways)
        addItemToScene(p->mapItem());
    for (Meter* p : m_model->m_meters)
        addItemToScene(p->mapItem());
    // These four lists hold the items themselves, where the records above each lead to one. Going
    // through their addresses avoids copying the lists.
    for (const QList<MapItem*>* list :
         {&m_model->m_lines, &m_model->m_rects, &m_model->m_texts, &m_model->m_pathPoints}) {
        for (MapItem* item : *list)
            addItemToScene(item);
    }
}
