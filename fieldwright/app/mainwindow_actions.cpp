// The commissioning window's commands: the status-bar switches, the action
// groups, the enabling rules, the shared context menu, Open Recent, and the
// window's own small commands (about, help, tabs, keys, path points).

#include <QAction>
#include <QApplication>
#include <QActionGroup>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGraphicsView>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSettings>
#include <QSizePolicy>
#include <QStatusBar>
#include <QToolBar>
#include <QUrl>

#include "appversion.h"
#include "dataview.h"
#include "desktopservices.h"
#include "dialogfactory.h"
#include "kxdebug.h"
#include "mainwindow.h"
#include "gatewaycontainermodel.h"
#include "keypadcontainermodel.h"
#include "levkeypadcontainermodel.h"
#include "mainwindowform.h"
#include "mbgatewaycontainermodel.h"
#include "metercontainermodel.h"
#include "pmucontainermodel.h"
#include "sensorcontainermodel.h"
#include "siteconfiguration.h"
#include "worldscale.h"
#include "mapeditor.h"
#include "mapgraphicsscene.h"
#include "mapitempoint.h"
#include "platformmap.h"
#include "prompts.h"
#include "rvmodel.h"

namespace {

// QT_TRANSLATE_NOOP only marks the literal for the translation tools and returns it unchanged. The
// lookup happens later, when on_actionHelp_triggered passes it to tr(). The "MainWindow" context
// must match the class whose tr() is used, or a translated address would not be found.
const char kHelpAddress[] = QT_TRANSLATE_NOOP("MainWindow", "https://help.vantora.example/fieldwright/");

}  // namespace

// Does the one-time wiring of the window. It dereferences ui, m_scene, m_model and dataView(), so
// all four must exist first. It also creates menus and makes connections that are not unique, so a
// second call would run every connected slot twice.
void MainWindow::setUpFormWiring()
{
    setUnifiedTitleAndToolBarOnMac(false);
    // On macOS these roles let Qt move the three actions into the application menu. On other
    // platforms they stay where the two addAction calls below put them.
    ui->actionAbout->setMenuRole(QAction::AboutRole);
    ui->actionPrefs->setMenuRole(QAction::PreferencesRole);
    ui->actionQuit->setMenuRole(QAction::QuitRole);
    ui->menuHelp->addAction(ui->actionAbout);
    ui->menuFile->addAction(ui->actionQuit);
    ui->toolBar->setMovable(false);

    // The exclusive group keeps one tool action checked at a time. slotToolChanged relies on this:
    // it checks the new tool's action and leaves it to the group to uncheck the old one.
    m_toolGroup = new QActionGroup(this);
    m_toolGroup->setExclusive(true);
    for (QAction* a : {ui->actionMoveTool, ui->actionAddFixtureTool, ui->actionLineTool, ui->actionRectTool,
                       ui->actionTextTool, ui->actionFixtureSizeTool, ui->actionFixtureSpacingTool,
                       ui->actionWorldScaleTool})
        m_toolGroup->addAction(a);

    // Nothing has been selected yet, so replacing starts disabled. slotUpdateActionsStatus turns
    // it on once exactly one fixture is selected.
    ui->actionReplaceLight->setEnabled(false);
    ui->actionMerge->setEnabled(true);
    // The window starts with the move tool.
    ui->actionMoveTool->setChecked(true);

    // The floor plan's own commands.
    connect(ui->actionSelectAll, &QAction::triggered, m_scene, &MapGraphicsScene::slotActionSelectAll);
    connect(ui->actionDeselectAll, &QAction::triggered, m_scene, &MapGraphicsScene::slotActionDeselectAll);
    connect(ui->actionAlignLeftEdges, &QAction::triggered, m_scene, &MapGraphicsScene::slotActionAlignLeftEdges);
    connect(ui->actionAlignTopEdges, &QAction::triggered, m_scene, &MapGraphicsScene::slotActionAlignTopEdges);
    connect(ui->actionMoveToFront, &QAction::triggered, m_scene, &MapGraphicsScene::slotActionMoveToFront);
    connect(ui->actionMoveToBack, &QAction::triggered, m_scene, &MapGraphicsScene::slotActionMoveToBack);
    connect(ui->actionCrosshairUp, &QAction::triggered, m_scene, &MapGraphicsScene::slotCrosshairUp);
    connect(ui->actionCrosshairDown, &QAction::triggered, m_scene, &MapGraphicsScene::slotCrosshairDown);
    connect(ui->actionCrosshairLeft, &QAction::triggered, m_scene, &MapGraphicsScene::slotCrosshairLeft);
    connect(ui->actionCrosshairRight, &QAction::triggered, m_scene, &MapGraphicsScene::slotCrosshairRight);
    connect(m_scene, &MapGraphicsScene::signalToolChanged, this, &MainWindow::slotToolChanged);

    // Enabled states are not kept up to date as the selection changes. They are worked out when a
    // menu is about to open, here for the Map menu and further down for the context menu.
    connect(ui->menuMap, &QMenu::aboutToShow, this, &MainWindow::slotUpdateActionsStatus);

    createToolbarCheckboxes();
    // The group must exist before createViewModeButton runs, because that method adds each button
    // to it.
    m_viewModeGroup = new QButtonGroup(this);
    m_viewModeGroup->setExclusive(true);
    createViewModeButton(0, QIcon(QStringLiteral(":/Icons/ToolMapOnly.png")), QStringLiteral("ToolMapOnly"));
    createViewModeButton(1, QIcon(QStringLiteral(":/Icons/ToolTableOnly.png")), QStringLiteral("ToolTableOnly"));
    createViewModeButton(2, QIcon(QStringLiteral(":/Icons/ToolTopAndBottom.png")), QStringLiteral("ToolTopAndBottom"));
    createViewModeButton(3, QIcon(QStringLiteral(":/Icons/ToolLeftAndRight.png")), QStringLiteral("ToolLeftAndRight"));
    // The order here must match the indices given to createViewModeButton above: 0 map only, 1
    // table only, 2 top and bottom, 3 side by side. Swapping two entries would make a button
    // trigger another button's view.
    QAction* const views[] = {ui->actionViewMapOnly, ui->actionViewDataOnly, ui->actionViewTopAndBottom,
                              ui->actionViewSideBySide};
    // Connects pressed rather than clicked, so the view changes when the mouse button goes down.
    // Going through the action means the button and the menu entry run the same handler.
    for (int i = 0; i < 4; ++i)
        connect(m_viewModeButtons[i], &QPushButton::pressed, views[i], &QAction::trigger);

    // An empty widget that takes all spare width, which pushes the legend action to the far end of
    // the tool bar.
    auto* spacer = new QWidget(this);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    ui->toolBar->addWidget(spacer);
    ui->toolBar->addAction(ui->actionLegend);

    // The table and the floor plan share this one context menu, so it is filled before either gets
    // the pointer. Its entries suit both places only because slotUpdateActionsStatus sets them
    // again each time it opens.
    m_contextMenu = new QMenu();
    m_advancedMenu = new QMenu();
    createCustomContextMenu(m_contextMenu, m_advancedMenu);
    dataView()->contextMenu = m_contextMenu;
    // The two signals that report where the menu was asked for must arrive before aboutToShow.
    // slotUpdateActionsStatus reads the flag they set to decide which rules apply.
    connect(m_contextMenu, &QMenu::aboutToShow, this, &MainWindow::slotUpdateActionsStatus);
    connect(dataView(), &DataView::signalContextMenuFromDataView, this, &MainWindow::slotContextMenuFromDataView);

    m_crosshairMenu = new QMenu();
    m_crosshairMenu->addActions(
        {ui->actionCrosshairUp, ui->actionCrosshairDown, ui->actionCrosshairRight, ui->actionCrosshairLeft});
    m_scene->mapContextMenu = m_contextMenu;
    m_scene->crosshairContextMenu = m_crosshairMenu;
    connect(m_scene, &MapGraphicsScene::signalContextMenuFromMap, this, &MainWindow::slotContextMenuFromMap);

    // A record moved on the floor plan reaches the window through its table.
    if (auto* m = qobject_cast<PMUContainerModel*>(m_model->m_pmuContainerModel))
        connect(m, &PMUContainerModel::signalPMUDataChanged, this, &QWidget::setWindowModified);
    // As with the other tables here, the cast gives null when the model is missing or of another
    // class, and the connection is then skipped. setWindowModified takes a bool with no default,
    // so each of these signals has to carry an argument that converts to one.
    if (auto* m = qobject_cast<GatewayContainerModel*>(m_model->m_gatewayContainerModel))
        connect(m, &GatewayContainerModel::signalGatewayDataChanged, this, &QWidget::setWindowModified);
    if (auto* m = qobject_cast<KeypadContainerModel*>(m_model->m_keypadContainerModel))
        connect(m, &KeypadContainerModel::signalKeypadDataChanged, this, &QWidget::setWindowModified);
    if (auto* m = qobject_cast<LevKeypadContainerModel*>(m_model->m_levKeypadContainerModel))
        connect(m, &LevKeypadContainerModel::signalLevKeypadDataChanged, this, &QWidget::setWindowModified);
    if (auto* m = qobject_cast<MBGatewayContainerModel*>(m_model->m_mbGatewayContainerModel))
        connect(m, &MBGatewayContainerModel::signalMBGatewayDataChanged, this, &QWidget::setWindowModified);
    if (auto* m = qobject_cast<MeterContainerModel*>(m_model->m_meterContainerModel))
        connect(m, &MeterContainerModel::signalMeterDataChanged, this, &QWidget::setWindowModified);
    if (auto* m = qobject_cast<SensorContainerModel*>(m_model->m_sensorContainerModel))
        connect(m, &SensorContainerModel::signalSensorDataChanged, this, &QWidget::setWindowModified);

    // Reads m_recentMaps as it stands now, so the list has to be filled before this wiring runs. A
    // later change to the list shows only after another call.
    buildRecentMapsMenu();
    setSpecialActionVisibility();
}

// Both switches are added as permanent widgets, which sit at the right of the status bar and are
// not covered by temporary status messages.
void MainWindow::createToolbarCheckboxes()
{
    m_visibilityCheckbox = new QCheckBox(tr("Show Selected Only"), this);
    m_visibilityCheckbox->setObjectName(QStringLiteral("VisibilityCheckbox"));
    m_visibilityCheckbox->setFixedSize(150, 20);
    statusBar()->addPermanentWidget(m_visibilityCheckbox);
    m_hideBackgroundCheckbox = new QCheckBox(tr("Hide Background"), this);
    m_hideBackgroundCheckbox->setObjectName(QStringLiteral("HideBackgroundCheckbox"));
    m_hideBackgroundCheckbox->setFixedSize(150, 20);
    statusBar()->addPermanentWidget(m_hideBackgroundCheckbox);
}

// Builds one small checkable button and stores it under its index. The index must be 0 to 3, since
// setUpFormWiring reads back exactly those four slots to connect them. Exclusive checking comes
// from m_viewModeGroup, not from the button.
void MainWindow::createViewModeButton(int index, const QIcon& icon, const QString& name)
{
    auto* b = new QPushButton(this);
    b->setObjectName(name);
    b->setFlat(true);
    b->setCheckable(true);
    b->setFixedSize(20, 20);
    b->setIcon(icon);
    b->setIconSize(QSize(16, 16));
    m_viewModeButtons[index] = b;
    statusBar()->addPermanentWidget(b);
    m_viewModeGroup->addButton(b);
}

// Fills the menus with the window's existing actions rather than copies. Enabling, disabling or
// renaming an action in slotUpdateActionsStatus therefore shows wherever else that action appears.
// The advanced menu is filled first and then hung into the context menu as a submenu.
void MainWindow::createCustomContextMenu(QMenu* contextMenu, QMenu* advancedMenu)
{
    advancedMenu->setTitle(tr("Advanced"));
    advancedMenu->addActions({ui->actionPing, ui->actionReadRegisters, ui->actionManualControl,
                              ui->actionDownloadLog, ui->actionCoolTerm, ui->actionDiagnoseFixture,
                              ui->actionResetFixture});
    advancedMenu->addSeparator();
    advancedMenu->addActions({ui->actionScanForActiveNetworks, ui->actionBlinkNetwork});

    contextMenu->addActions({ui->actionEdit, ui->actionBlink, ui->actionCalibrateDaylightHarvesting,
                             ui->actionBulkCalibrateDaylightHarvesting});
    contextMenu->addMenu(advancedMenu);
    contextMenu->addSeparator();
    contextMenu->addActions({ui->actionSync, ui->actionForceSync, ui->actionVerify});
    contextMenu->addSeparator();
    contextMenu->addAction(ui->actionAddZone);
    contextMenu->addSeparator();
    contextMenu->addActions({ui->actionAdd, ui->actionAddFixtureGrid, ui->actionReplaceLight});
    contextMenu->addSeparator();
    contextMenu->addAction(ui->actionDelete);
    contextMenu->addSeparator();
    contextMenu->addActions({ui->actionAlignLeftEdges, ui->actionAlignTopEdges});
    contextMenu->addSeparator();
    contextMenu->addActions({ui->actionRenameHorizontally, ui->actionRenameVertically});
    contextMenu->addSeparator();
    contextMenu->addActions({ui->actionMoveTargetHere, ui->actionSpecifyXY, ui->actionCenterOnSelection,
                             ui->actionCenterOnZone, ui->actionCreateGroup, ui->actionAddPathPoint,
                             ui->actionDeleteLastPathPoint});
}

// ---- Open Recent ----

void MainWindow::buildRecentMapsMenu()
{
    QMenu* menu = ui->menuOpenRecent;
    // actions() returns a copy of the list, so removing entries does not upset the loop.
    // Everything except the Clear entry goes, including the separator added by the previous build.
    for (QAction* a : menu->actions()) {
        if (a == ui->actionClearMenu)
            continue;
        menu->removeAction(a);
        // Deletion waits for the event loop, so an entry can be dropped while its own triggered
        // signal is still being handled.
        a->deleteLater();
    }
    // Disabled up front so that the early return for an empty list leaves it that way.
    ui->actionClearMenu->setEnabled(false);
    if (m_recentMaps.isEmpty())
        return;
    // The loop walks a copy because it removes missing files from m_recentMaps on the way.
    // Changing the list being iterated would invalidate the iterators.
    const QStringList paths = m_recentMaps;
    for (const QString& path : paths) {
        if (QFileInfo::exists(path)) {
            auto* a = new QAction(QFileInfo(path).fileName(), this);
            // The entry shows just the file name, so the full path travels in the action's data,
            // where slotRecentMapsItemSelected picks it up.
            a->setData(path);
            // Inserting before the Clear entry keeps the files in list order with Clear at the
            // bottom. Appending would put them below it.
            menu->insertAction(ui->actionClearMenu, a);
            connect(a, &QAction::triggered, this, &MainWindow::slotRecentMapsItemSelected);
        } else {
            KXDebug(200, "void MainWindow::buildRecentMapsMenu()") << "Didn't find:" << path;
            // A file that is gone is also forgotten in the list itself, so the next build does not
            // look for it again. removeAll takes out repeated entries of the same path too.
            m_recentMaps.removeAll(path);
        }
    }
    menu->insertSeparator(ui->actionClearMenu);
    ui->actionClearMenu->setEnabled(true);
}

void MainWindow::on_actionClearMenu_triggered()
{
    m_recentMaps.clear();
    buildRecentMapsMenu();
}

// Serves every recent entry and finds the chosen one through sender(). It therefore works only as
// a slot: called directly, sender() gives null and it returns.
void MainWindow::slotRecentMapsItemSelected()
{
    auto* a = qobject_cast<QAction*>(sender());
    if (!a)
        return;
    // The path is copied out of the action before anything else runs, so the later steps do not
    // depend on the action still existing if the menu is rebuilt meanwhile.
    QString path = a->data().toString();
    // A false result abandons the switch before the window is reset, so the current map stays
    // open. The empty-path test below also has to come before resetWindow, for the same reason.
    if (!saveIfNecessary(false, false, false, false))
        return;
    removeTrailingTwiddles(path);
    if (path.isEmpty())
        return;
    m_nonANetwork = false;
    resetWindow();
    loadFile(path, false);
}

// ---- enabling rules ----

void MainWindow::slotContextMenuFromMap()
{
    // The flag holds until the table reports a context menu of its own. slotUpdateActionsStatus
    // uses it to choose between the floor plan's rules and the table's.
    m_contextMenuFromMap = true;
}

void MainWindow::slotContextMenuFromDataView()
{
    m_contextMenuFromMap = false;
}

// Counts what is selected by kind, sets the actions that follow the same rule everywhere, then
// applies either the floor plan's rules and returns, or the table's rules. The table side picks
// the Edit entry from the current tab first and falls back to the whole selection. It changes only
// the actions, never the selection or the model.
void MainWindow::slotUpdateActionsStatus()
{
    DataView* dv = dataView();
    QList<unsigned short> zones, groups;
    QList<QUuid> pmus, gateways, levKeypads, mbGateways, meters, sensors;
    QList<QString> networks;
    QList<unsigned int> keypads;
    dv->getSelectedZoneList(zones);
    dv->getSelectedPMUList(pmus);
    dv->getSelectedNetworkList(networks);
    dv->getSelectedGatewayList(gateways);
    dv->getSelectedKeypadList(keypads);
    dv->getSelectedLevKeypadList(levKeypads);
    dv->getSelectedMBGatewayList(mbGateways);
    dv->getSelectedMeterList(meters);
    dv->getSelectedGroupList(groups);
    dv->getSelectedSensorList(sensors);
    const qsizetype Z = zones.size(), F = pmus.size(), N = networks.size(), G = gateways.size(),
                    K = keypads.size(), V = levKeypads.size(), P = mbGateways.size(), M = meters.size(),
                    R = groups.size(), S = sensors.size();
    // Counts placed items only; zones and networks are left out. Two fixtures, one sensor and one
    // zone give T = 3. Path points are counted apart in Q, because they can be aligned or
    // positioned but do not count towards deleting or resetting here.
    const qsizetype T = F + G + K + V + P + M + R + S;
    qsizetype Q = 0;
    for (MapItem* point : m_model->m_pathPoints) {
        // Null entries in the path list are tolerated and simply not counted.
        if (point && point->isSelected())
            ++Q;
    }
    // True when at least one zone is selected and none of them holds a node. Zones with 0 and 0
    // nodes give true, while 0 and 3 give false at the second zone. With no zone selected it is
    // false from the start.
    bool E = Z >= 1;
    for (unsigned short zone : zones) {
        if (m_model->nodeCountByZoneId(zone) >= 1) {
            E = false;
            break;
        }
    }
    const qsizetype n = m_model->m_pathPoints.size();

    ui->actionResetFixture->setText(T > 1 ? tr("Reset Items...") : tr("Reset Item..."));
    // Any placed item makes Delete available, even if a zone that still has nodes is selected as
    // well. The empty-zone test decides only when T is 0.
    ui->actionDelete->setEnabled(T > 0 ? true : E);
    ui->actionCalibrateDaylightHarvesting->setEnabled(F > 0);
    ui->actionBulkCalibrateDaylightHarvesting->setEnabled(true);
    ui->actionCharacterize0to10vFixture->setEnabled(F == 1);
    ui->actionCreateGroup->setEnabled(true);

    QAction* edit = ui->actionEdit;
    // Sets state and label together so they cannot drift apart. Table cases that call only
    // setEnabled(false) do so on purpose of the label: the plain "Edit..." set before the switch
    // stays.
    const auto setEdit = [edit](bool enabled, const QString& text) {
        edit->setEnabled(enabled);
        edit->setText(text);
    };

    if (m_contextMenuFromMap) {
        ui->actionMoveTargetHere->setEnabled(true);
        // Needs exactly one thing, which may be a path point: a single selected point gives Q = 1,
        // T = 0 and enables it. Aligning below needs at least two, so one point and one fixture
        // are enough.
        ui->actionSpecifyXY->setEnabled(Q + T == 1);
        ui->actionCenterOnSelection->setEnabled(false);
        ui->actionCenterOnZone->setEnabled(false);
        ui->actionReplaceLight->setEnabled(F == 1);
        ui->actionManualControl->setEnabled(F == 1);
        ui->actionBlink->setEnabled(F > 0);
        ui->actionReadRegisters->setEnabled(F == 1);
        ui->actionDownloadLog->setEnabled(F == 1);
        // An upper limit only, so it stays enabled with none of these selected. Gateways, meters,
        // groups, power gateways and plain keypads do not count against it.
        ui->actionCoolTerm->setEnabled(S + F + V < 2);
        ui->actionResetFixture->setEnabled(S + F + K + V != 0);
        ui->actionAlignLeftEdges->setEnabled(Q + T > 1);
        ui->actionAlignTopEdges->setEnabled(Q + T > 1);
        ui->actionDeleteLastPathPoint->setEnabled(n != 0);
        // The label announces what on_actionDeleteLastPathPoint_triggered will do: with four
        // points it removes them all, and with more it removes one. With none the action is
        // disabled, so its old label can stay.
        if (n == 4)
            ui->actionDeleteLastPathPoint->setText(tr("Delete All Four Path Points"));
        else if (n != 0)
            ui->actionDeleteLastPathPoint->setText(tr("Delete Last Path Point"));
        // Mirrors on_actionAddPathPoint_triggered, which starts a path with four points and then
        // adds one at a time. Six points give "Add Path Point #7", the index the new point will
        // get.
        ui->actionAddPathPoint->setText(n == 0 ? tr("Add Four Path Points")
                                               : tr("Add Path Point #%1").arg(n + 1));

        // Without fixtures or sensors, Edit needs exactly one item in total. The T == 1 test
        // rejects mixtures: one gateway and one keypad give T = 2 and end in the disabled case, as
        // does a single group.
        if (F == 0 && S == 0) {
            ui->actionPing->setEnabled(false);
            if (T == 1 && G == 1)
                setEdit(true, tr("Edit Gateway..."));
            else if (T == 1 && K == 1)
                setEdit(true, tr("Edit Keypad..."));
            else if (T == 1 && V == 1)
                setEdit(true, tr("Edit Vantora Keypad..."));
            else if (T == 1 && P == 1)
                setEdit(true, tr("Edit Power Gateway..."));
            else if (T == 1 && M == 1)
                setEdit(true, tr("Edit Power Meter..."));
            else
                setEdit(false, tr("Edit..."));
        } else {
            // One sensor without fixtures is edited as the sensor it is.
            if (F == 0 && S == 1)
                setEdit(true, tr("Edit Sensor..."));
            else
                setEdit(true, (F == 1 || S == 1) ? tr("Edit Fixture...") : tr("Edit Fixtures..."));
            ui->actionPing->setEnabled(true);
        }
        return;
    }

    // From here on the menu belongs to the table. Commands that need a spot on the plan are off,
    // and the two centring commands, disabled on the plan, become available.
    ui->actionMoveTargetHere->setEnabled(false);
    ui->actionCenterOnSelection->setEnabled(T > 0);
    ui->actionSpecifyXY->setEnabled(false);
    ui->actionCenterOnZone->setEnabled(Z == 1);
    ui->actionReplaceLight->setEnabled(F == 1);
    ui->actionPing->setEnabled(F + S > 0);
    ui->actionBlink->setEnabled(F > 0);
    ui->actionReadRegisters->setEnabled(F == 1);
    ui->actionManualControl->setEnabled(F == 1);
    ui->actionDownloadLog->setEnabled(true);
    ui->actionCoolTerm->setEnabled(F + S + V < 2);
    ui->actionResetFixture->setEnabled(true);
    ui->actionAlignLeftEdges->setEnabled(Q + T > 1);
    ui->actionAlignTopEdges->setEnabled(Q + T > 1);

    // The row of the current tab is chosen by the tab's kind, not its place.
    edit->setText(tr("Edit..."));
    switch (dv->tabAt(dv->getActiveTab())) {
    case DataView::FixturesTab:
        // Fixtures can be edited several at once, so any number above zero will do. Zones work the
        // same way, while the other tabs below need exactly one selected row.
        if (F == 0)
            edit->setEnabled(false);
        else
            setEdit(true, F == 1 ? tr("Edit Fixture...") : tr("Edit Fixtures..."));
        break;
    // With no zone the entry is disabled and reads "Edit Zone..."; with three it is enabled and
    // reads "Edit Zones...".
    case DataView::ZonesTab: setEdit(Z > 0, Z < 2 ? tr("Edit Zone...") : tr("Edit Zones...")); break;
    case DataView::NetworksTab:
        if (N == 1)
            setEdit(true, tr("Edit Network..."));
        else
            edit->setEnabled(false);
        break;
    case DataView::GatewaysTab:
        if (G == 1)
            setEdit(true, tr("Edit Gateway..."));
        else
            edit->setEnabled(false);
        break;
    case DataView::KeypadsTab:
        if (K == 1)
            setEdit(true, tr("Edit Keypad..."));
        else
            edit->setEnabled(false);
        break;
    case DataView::LevKeypadsTab:
        if (V == 1)
            setEdit(true, tr("Edit Vantora Keypad..."));
        else
            edit->setEnabled(false);
        break;
    case DataView::MBGatewaysTab:
        if (P == 1)
            setEdit(true, tr("Edit Power Gateway..."));
        else
            edit->setEnabled(false);
        break;
    case DataView::MetersTab:
        if (M == 1)
            setEdit(true, tr("Edit Power Meter..."));
        else
            edit->setEnabled(false);
        break;
    case DataView::SensorsTab:
        if (S == 1)
            setEdit(true, tr("Edit Sensor..."));
        else
            edit->setEnabled(false);
        break;
    case DataView::GroupsTab:
        if (R == 1)
            setEdit(true, tr("Edit Group..."));
        else
            edit->setEnabled(false);
        break;
    default: break;
    }
    // The current tab has priority. Only when it leaves Edit disabled does the rest of the
    // selection decide, so a single gateway selected while the Zones tab has no selected zone
    // still gives "Edit Gateway...".
    if (edit->isEnabled())
        return;
    // Fallback: one kind alone (Vantora keypads count in none).
    const qsizetype all = F + G + K + P + M + S + R;
    // Comparing with the sum checks that nothing else is selected. Two fixtures give all = 2 and
    // match; two fixtures and one gateway give 3, so no branch applies and Edit stays disabled.
    // Two fixtures and one Vantora keypad still give 2 and match.
    if (F >= 1 && all == F)
        setEdit(true, F == 1 ? tr("Edit Fixture...") : tr("Edit Fixtures..."));
    else if (G == 1 && all == 1)
        setEdit(true, tr("Edit Gateway..."));
    else if (K == 1 && all == 1)
        setEdit(true, tr("Edit Keypad..."));
    else if (P == 1 && all == 1)
        setEdit(true, tr("Edit Power Gateway..."));
    else if (M == 1 && all == 1)
        setEdit(true, tr("Edit Power Meter..."));
    else if (S == 1 && all == 1)
        setEdit(true, tr("Edit Sensor..."));
    else if (R == 1 && all == 1)
        setEdit(true, tr("Edit Group..."));
}

// Shows or hides the special commands from the stored settings, each of which counts as off when
// absent. The settings are read only here, so a change to them takes effect at the next call.
void MainWindow::setSpecialActionVisibility()
{
    QSettings s;
    const bool gatewayAddressing = s.value(QStringLiteral("advancedGatewayAddressing"), false).toBool();
    ui->actionSetPortal6IPAddresses->setVisible(gatewayAddressing);
    ui->actionSetPortal7IPAddresses->setVisible(gatewayAddressing);
    ui->actionBroadcastWirelessReset->setVisible(s.value(QStringLiteral("allowWirelessResets"), false).toBool());
    const bool support = s.value(QStringLiteral("supportModeEnabled"), false).toBool();
    for (QAction* a : {ui->actionDiagnoseFixtureSupport, ui->actionExportForDatabase, ui->actionRecommissionWQL,
                       ui->actionCompareMap, ui->actionMagicSync, ui->actionGeneratorMode})
        a->setVisible(support);
    dataView()->updateControlStatus(support);
}

// Passes tab kinds, not positions, so the order of the tabs does not matter.
void MainWindow::hideMaybeTabs()
{
    for (int tab : {DataView::KeypadsTab, DataView::LevKeypadsTab, DataView::MBGatewaysTab, DataView::MetersTab})
        dataView()->setTabHidden(tab, true);
}

// ---- tools ----

void MainWindow::on_actionMoveTool_triggered() { m_scene->setTool(MapGraphicsScene::MoveTool); }
void MainWindow::on_actionLineTool_triggered() { m_scene->setTool(MapGraphicsScene::LineTool); }
void MainWindow::on_actionRectTool_triggered() { m_scene->setTool(MapGraphicsScene::RectTool); }
void MainWindow::on_actionTextTool_triggered() { m_scene->setTool(MapGraphicsScene::TextTool); }
void MainWindow::on_actionFixtureTool_triggered() { m_scene->setTool(MapGraphicsScene::FixtureTool); }
void MainWindow::on_actionFixtureSpacingTool_triggered() { m_scene->setTool(MapGraphicsScene::FixtureSpacingTool); }
void MainWindow::on_actionFixtureSizeTool_triggered() { m_scene->setTool(MapGraphicsScene::FixtureSizeTool); }
void MainWindow::on_actionWorldScaleTool_triggered() { m_scene->setTool(MapGraphicsScene::WorldScaleTool); }

// Brings the tool bar into line when the scene reports a tool, whatever caused the change.
// setChecked does not emit triggered, so the tool handlers above are not run again and no loop
// arises. A value without a case leaves the check mark where it is.
void MainWindow::slotToolChanged(int tool)
{
    QAction* a = nullptr;
    switch (tool) {
    case MapGraphicsScene::MoveTool: a = ui->actionMoveTool; break;
    case MapGraphicsScene::LineTool: a = ui->actionLineTool; break;
    case MapGraphicsScene::RectTool: a = ui->actionRectTool; break;
    case MapGraphicsScene::TextTool: a = ui->actionTextTool; break;
    case MapGraphicsScene::FixtureSpacingTool: a = ui->actionFixtureSpacingTool; break;
    case MapGraphicsScene::FixtureSizeTool: a = ui->actionFixtureSizeTool; break;
    case MapGraphicsScene::WorldScaleTool: a = ui->actionWorldScaleTool; break;
    default: return;
    }
    a->setChecked(true);
}

// Clears the scene's held keys along with setting the flag. A key held while a dialog opens or
// closes may have its release delivered to the other window, and the scene would go on treating it
// as pressed.
void MainWindow::setModalDialogActive(bool on)
{
    m_modalDialogActive = on;
    m_scene->clearSpecialKeys();
}

// ---- window commands ----

void MainWindow::on_actionAbout_triggered()
{
    PromptRequest r;
    r.icon = QMessageBox::Information;
    r.title = tr("About Fieldwright");
    const QString small = QStringLiteral("<p style=\"font-size:small\">%1</p>");
    // Base 16, padded with zeros to eight digits, then upper case: a value of 0x1a2b appears as
    // 00001A2B.
    const QString checksum = QStringLiteral("%1").arg(g_platformmap_checksum, 8, 16, QLatin1Char('0')).toUpper();
    r.text = tr("<p><b>Fieldwright %1</b></p>").arg(QLatin1String(kAppVersion))
             + small.arg(tr("Fixture data release %1 (checksum %2)").arg(g_platformmap_release, checksum))
             + small.arg(tr("Firmware codes release %1").arg(g_firmware_codes_release))
             + small.arg(tr("Fixture characterizations release %1").arg(g_fixture_characterizations_release));
    r.buttons = QMessageBox::Ok;
    // The flag covers just the time the prompt is open. It has to be cleared after the call, or
    // the window would go on counting as blocked by a dialog.
    m_modalDialogActive = true;
    Prompts::instance().ask(this, r);
    m_modalDialogActive = false;
}

void MainWindow::on_actionHelp_triggered()
{
    const QString address = tr(kHelpAddress);
    if (!DesktopServices::instance().openUrl(QUrl(address)))
        KXDebug(1, "void MainWindow::on_actionHelp_triggered()") << "ERROR! Failed to open" << address;
}

void MainWindow::openHelpFile(const QString& name)
{
    const QString path = QCoreApplication::applicationDirPath() + tr("/../Resources/") + name;
    // The file is checked first, so the viewer is asked only for a file that exists. A missing
    // file and a failed open both fall through to the same message, which is why it mentions the
    // folder as well as the PDF viewer.
    if (QFileInfo::exists(path) && DesktopServices::instance().openUrl(QUrl::fromLocalFile(path)))
        return;
    PromptRequest r;
    r.icon = QMessageBox::Critical;
    r.title = tr("Error opening %1").arg(name);
    // Passing the three strings in one arg() call replaces all the markers in a single pass. With
    // chained calls, a percent sign followed by a digit in the path could be taken for a marker.
    r.text = tr("Failed to find \"%1\" at %2.\n\nYour system must have a default PDF viewer application "
                "installed.\n\nThe \"%3\" document must be in the folder shown above.")
                 .arg(name, path, name);
    r.buttons = QMessageBox::Ok;
    Prompts::instance().ask(QApplication::activeWindow(), r);
}

// MapEditor::s_default marks a field that was never filled in and is the fallback for absent
// settings. The stored name alone decides whether someone is registered: without it the form opens
// blank, even if an email or phone is stored.
void MainWindow::on_actionRegisterFieldwright_triggered()
{
    QSettings s;
    MapEditor editor(s.value(QStringLiteral("editor_name"), MapEditor::s_default).toString(),
                     s.value(QStringLiteral("editor_email"), MapEditor::s_default).toString(),
                     s.value(QStringLiteral("editor_phone"), MapEditor::s_default).toString());
    // An unregistered editor starts from an empty form.
    MapEditor shown;
    if (editor.m_name != MapEditor::s_default) {
        shown.m_name = editor.m_name;
        shown.m_email = editor.m_email;
        shown.m_phone = editor.m_phone;
    } else {
        shown.m_name.clear();
        shown.m_email.clear();
        shown.m_phone.clear();
    }
    m_modalDialogActive = true;
    // The dialog edits the object passed in, and the same object is stored afterwards. Cancelling
    // leaves both the settings and the model untouched.
    const bool accepted = DialogFactory::instance().runRegistration(nullptr, shown);
    m_modalDialogActive = false;
    if (!accepted)
        return;
    // The details go to two places: the settings, which fill the form next time, and the open
    // map's model, which on_actionMapInfo_triggered reads.
    s.setValue(QStringLiteral("editor_name"), shown.m_name);
    s.setValue(QStringLiteral("editor_email"), shown.m_email);
    s.setValue(QStringLiteral("editor_phone"), shown.m_phone);
    m_model->setMapEditor(shown);
}

void MainWindow::on_actionMapInfo_triggered()
{
    MapEditor editor;
    m_model->getMapEditor(editor);
    m_modalDialogActive = true;
    // A null pointer tells the dialog that the map has no registered editor, so the default marker
    // is not passed on as a name. Otherwise the pointer refers to a local object and is valid only
    // during this call.
    DialogFactory::instance().runMapInfo(this, editor.m_name != MapEditor::s_default ? &editor : nullptr);
    m_modalDialogActive = false;
}

// The dialog works on local copies and reports through two flags which of them changed. The model
// is written only after acceptance and only for the changed part, so cancelling needs no undo. If
// both parts changed, each is stored and followed by its own autoSave.
void MainWindow::on_actionSiteConfiguration_triggered()
{
    SiteConfiguration configuration;
    m_model->getSiteConfiguration(configuration);
    WorldScale worldScale;
    m_model->getWorldScale(worldScale);
    bool configurationChanged = false;
    bool worldScaleChanged = false;
    m_modalDialogActive = true;
    const bool accepted = DialogFactory::instance().runSiteConfiguration(this, configuration, configurationChanged,
                                                                         worldScale, worldScaleChanged);
    m_modalDialogActive = false;
    if (!accepted)
        return;
    static const char* const tag = "void MainWindow::on_actionSiteConfiguration_triggered()";
    if (configurationChanged) {
        KXDebug(100, tag) << "Site config changed.";
        m_model->setSiteConfiguration(configuration);
        autoSave();
    } else {
        KXDebug(100, tag) << "Site config did not change.";
    }
    if (worldScaleChanged) {
        KXDebug(100, tag) << "World Scale changed.";
        m_model->setWorldScale(worldScale);
        autoSave();
    } else {
        KXDebug(100, tag) << "World Scale did not change.";
    }
}

// Turns a tab kind into its present position, since setActiveTab expects a position. The search
// ends at the first negative value from tabAt, and if the kind is not found the current tab stays
// active.
void MainWindow::showTabOfKind(int kind)
{
    DataView* dv = dataView();
    for (int position = 0; dv->tabAt(position) >= 0; ++position) {
        if (dv->tabAt(position) == kind) {
            dv->setActiveTab(position);
            return;
        }
    }
}

void MainWindow::on_actionFixturesTab_triggered() { showTabOfKind(DataView::FixturesTab); }
void MainWindow::on_actionZonesTab_triggered() { showTabOfKind(DataView::ZonesTab); }
void MainWindow::on_actionNetworksTab_triggered() { showTabOfKind(DataView::NetworksTab); }
void MainWindow::on_actionGatewaysTab_triggered() { showTabOfKind(DataView::GatewaysTab); }
void MainWindow::on_actionKeypadsTab_triggered() { showTabOfKind(DataView::KeypadsTab); }
void MainWindow::on_actionMBGatewaysTab_triggered() { showTabOfKind(DataView::MBGatewaysTab); }
void MainWindow::on_actionMetersTab_triggered() { showTabOfKind(DataView::MetersTab); }
void MainWindow::on_actionSensorsTab_triggered() { showTabOfKind(DataView::SensorsTab); }
void MainWindow::on_actionGroupsTab_triggered() { showTabOfKind(DataView::GroupsTab); }
void MainWindow::on_actionPreviousTab_triggered() { dataView()->previousTab(); }
void MainWindow::on_actionNextTab_triggered() { dataView()->nextTab(); }

// ---- keys ----

void MainWindow::keyPressEvent(QKeyEvent* event)
{
    const int k = event->key();
    switch (k) {
    case Qt::Key_Z:
        // With Ctrl held, Z is dropped here: it is neither recorded nor announced as a special
        // key. Plain Z falls through and is handled like the others.
        if (event->modifiers() & Qt::ControlModifier)
            return;
        [[fallthrough]];
    case Qt::Key_Space:
    case Qt::Key_A:
    case Qt::Key_D:
    case Qt::Key_S:
    case Qt::Key_T:
    case Qt::Key_X:
    case Qt::Key_Y:
    case Qt::Key_Escape:
    case Qt::Key_Backspace:
    case Qt::Key_Left:
    case Qt::Key_Up:
    case Qt::Key_Right:
    case Qt::Key_Down:
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
        // Remembers only the latest special key, not all that are held. After Alt and then Shift
        // it holds Shift, and P does nothing. Auto-repeat is not filtered, so a held arrow key
        // keeps emitting the signal.
        m_lastSpecialKey = k;
        emit sigSpecialKeyPressed(k);
        event->accept();
        return;
    case Qt::Key_F: dataView()->focusCurrentFilter(); return;
    // trigger() does nothing on a disabled action, so these two keys respect the enabled state. P
    // below calls the handlers directly and does not, so those handlers must cope with any number
    // of path points themselves.
    case Qt::Key_V: ui->actionMoveTool->trigger(); return;
    case Qt::Key_W: ui->actionWorldScaleTool->trigger(); return;
    case Qt::Key_P:
        if (m_lastSpecialKey == Qt::Key_Alt)
            on_actionDeleteLastPathPoint_triggered();
        else if (m_lastSpecialKey == Qt::Key_Control)
            on_actionAddPathPoint_triggered();
        return;
    default: QMainWindow::keyPressEvent(event); return;
    }
}

// Announces releases for only some of the keys that keyPressEvent announces; arrows, Escape,
// Backspace, D and S go to the base class. Any release handled here clears the remembered key,
// after which P does nothing until Ctrl or Alt is pressed again.
void MainWindow::keyReleaseEvent(QKeyEvent* event)
{
    const int k = event->key();
    switch (k) {
    case Qt::Key_Space:
    case Qt::Key_A:
    case Qt::Key_T:
    case Qt::Key_X:
    case Qt::Key_Y:
    case Qt::Key_Z:
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
        emit sigSpecialKeyReleased(k);
        m_lastSpecialKey = 0;
        event->accept();
        return;
    default: QMainWindow::keyReleaseEvent(event); return;
    }
}

// ---- path points ----

void MainWindow::on_actionAddPathPoint_triggered()
{
    QPointF p;
    m_scene->getCrosshairPos(p);
    QList<QPointF> at;
    // A path has either no points or at least four, so the first use places a whole square with
    // sides of 32. A crosshair at (100, 100) gives (100, 100), (132, 100), (132, 132) and (100,
    // 132), going round in order so that the outline does not cross itself.
    if (m_model->m_pathPoints.isEmpty())
        at = {p, p + QPointF(32, 0), p + QPointF(32, 32), p + QPointF(0, 32)};
    else
        at = {p};
    for (const QPointF& pos : at) {
        auto* point = new MapItemPoint(RVModel::getNextId());
        point->setPos(pos);
        // addItem makes the scene the owner, while m_pathPoints keeps a plain pointer to the same
        // object. A point must therefore leave both before it is deleted, as
        // on_actionDeleteLastPathPoint_triggered does.
        m_scene->addItem(point);
        m_model->m_pathPoints.append(point);
        // Set after the append, so indices count from 1 and equal the point's place in the list.
        point->index = int(m_model->m_pathPoints.size());
    }
    // The crosshair moves on from the last point placed, which after a new square is the lower
    // left corner, not the starting position.
    QPointF next = at.last();
    m_scene->moveToNextCrosshairPos(next, 1);
    updatePathPolygon();
    autoSave();
}

// Keeps the rule of no points or at least four. Six points become five and five become four, but
// four become none without a question, because three would not be allowed. One to three points can
// only be cleared together, after the user agrees.
void MainWindow::on_actionDeleteLastPathPoint_triggered()
{
    // A reference, so takeLast below shortens the model's own list.
    QList<MapItem*>& points = m_model->m_pathPoints;
    const qsizetype n = points.size();
    bool removeAll = false;
    // Reachable even though the menu entry is disabled on the plan for an empty path, because the
    // P key calls this handler directly.
    if (n == 0) {
        Prompts::warning(this, tr("No Path Points"), tr("Error: there are no path points to delete"));
    } else if (n < 4) {
        m_modalDialogActive = true;
        // Cancel is the default button, so pressing Enter keeps the points.
        removeAll = Prompts::warning(this, tr("Too Few Path Points"),
                                     tr("Error: you must have either four or more path points, or none. Do you "
                                        "want to delete them all?"),
                                     QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel)
                    == QMessageBox::Ok;
        m_modalDialogActive = false;
    } else if (n == 4) {
        removeAll = true;
    }
    // Fixed before the loop, because the list shrinks while it runs. A refused question or an
    // empty list gives 0. The outline update and the autosave at the end run in every case.
    const qsizetype remove = removeAll ? n : (n >= 5 ? 1 : 0);
    for (qsizetype i = 0; i < remove; ++i) {
        MapItem* point = points.takeLast();
        // removeItem hands ownership back from the scene, so the delete that follows is the only
        // one. A point that is in no scene is just deleted.
        if (point->scene())
            point->scene()->removeItem(point);
        delete point;
    }
    updatePathPolygon();
    autoSave();
}
