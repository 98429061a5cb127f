#pragma once
// The commissioning window: the floor plan and the tables of the open map,
// the map's life from start-up recovery to close, and the window's settings.

#include <QByteArray>
#include <QDateTime>
#include <QMainWindow>
#include <QMap>
#include <QPointF>
#include <QRectF>
#include <QStringList>
#include <QUuid>

#include <memory>

#include "dialoghost.h"
#include "updateitem.h"

class AddFixturesHandle;
class AutoSaveWriter;
class AutoUpdater;
class DataView;
class FixtureCharacterization;
class Gateway;
class MapItemFixture;
class MapItemGateway;
class MapItemKeypad;
class MapItemPoint;
class MoveItemCommand;
class QGraphicsItem;
class RVZone;
class KXClock;
class MapGraphicsScene;
class MapItem;
class MapBackgroundImage;
class PMU;
class QAction;
class QActionGroup;
class QFileInfo;
class QButtonGroup;
class QCheckBox;
class QIcon;
class QKeyEvent;
class QLabel;
class QMenu;
class QPushButton;
class QTimer;
class QUndoStack;
class RVModel;
class RVZone;
class StartupQueue;
class Ui_MainWindow;

// The view state kept per map file.
struct viewPortStatus
{
    int h = 0;
    int v = 0;
    double z = 1.0;
    double targetX = 16;
    double targetY = 16;
    QDateTime timestamp;
};

class MainWindow : public QMainWindow, public DialogHost
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    static MainWindow* s_MainWindow;
    static bool s_appIsInitialized;
    static QString s_macLaunchMapStr;
    // The user's writable Documents folder.
    static QString getDocumentsDirPath();

    void readSettings();
    void writeSettings();

    // Map set-up after the first show: crash check, untitled recovery, a file
    // the system asked to open, the last map, or a new one.
    void checkForMapToLoad();
    static QString generateAutoSaveFileName(QString path);
    void loadFile(const QString& path, bool merge);
    bool saveIfNecessary(bool merging, bool importing, bool downloading, bool resetOnDiscard);
    void preserveCurrentMapStatus();
    void getCrosshairPos(QPointF& pos) const override;
    // The crosshair on the scene; the adding dialogs step it after each device.
    void setCrosshairPos(QPointF& pos);
    void moveToNextCrosshairPos(QPointF& pos, int count) override;

    // ---- the map document (mainwindow_document.cpp) ----
    void setCurrentFile(const QString& path);
    void addRecentItem(const QString& path);
    void deleteAutoSaveFile(QString path);
    static void removeTrailingTwiddles(QString& path);
    bool saveFile(const QString& path);
    // Writes a pending autosave now (it is otherwise taken at the end of the
    // event-loop turn that asked for it) and returns once every copy taken
    // is on disk.
    void flushAutoSave();
    // Returns once every autosave copy taken is on disk (or failed, told).
    void waitForAutoSaveCopies();
    // Before the map's records are asked about, freed or replaced: lets the workers that
    // outlived their dialogs end and deliver, the window answering and the status line saying so.
    // Past the workers' bound it goes on, and says so. A close asked for meanwhile is taken once
    // the road that waited has ended.
    void finishHandedOffWork();
    bool isBulkChange() const { return m_loading; }
    void setBulkChange(bool on) { m_loading = on; }
    // ---- exports (mainwindow_exports.cpp) ----
    bool exportFile(const QString& path, bool forDatabase);
    // ---- CSV import (mainwindow_import.cpp) ----
    void importFile(const QString& path);
    void importGeometricFile(const QStringList& lines, int firstDataRow);
    void importZoneFile(const QStringList& lines, int firstDataRow);
    bool importOneGateway(const QStringList& cells);
    Gateway* findOrCreateGatewayForImport(quint32 sn, int kind, const QString& nwid);
    RVZone* findOrCreateZoneForImport(QString& name, bool& created, const QString& nwid);
    RVZone* createImportZone(const QString& name, const QString& nwid);
    PMU* findOrCreatePMUForImport(quint64 sn, RVZone* zone, bool& isNew, const QString& name,
                                  const QString& productName, const QString& revision);
    // ---- after a load (mainwindow_layout.cpp) ----
    void cleanupUnpositionedFixtures();
    void updateCacheWithMapShortAddrs();
    // ---- view (mainwindow_view.cpp) ----
    void setViewMode(int mode);
    int viewMode() const { return m_viewMode; }
    void setToolbarVisible(bool visible);

    bool isModalDialogActive() const override { return m_modalDialogActive; }
    // A network of another group than "A" was added since the last open.
    bool hasOtherGroupNetworks() const { return m_nonANetwork; }
    // Also makes the floor plan forget the keys it holds.
    void setModalDialogActive(bool on) override;
    bool isLoading() const { return m_loading; }

    void createToolbarCheckboxes();
    void createViewModeButton(int index, const QIcon& icon, const QString& name);
    void createCustomContextMenu(QMenu* contextMenu, QMenu* advancedMenu);
    void buildRecentMapsMenu();
    void setSpecialActionVisibility();
    void hideMaybeTabs();
    void openHelpFile(const QString& name);
    QMenu* sharedContextMenu() const { return m_contextMenu; }
    QMenu* crosshairMenu() const { return m_crosshairMenu; }
    QPushButton* viewModeButton(int index) const { return m_viewModeButtons[index]; }

    // Update checks.
    void checkForUpdatesIfNecessary();
    // True when at least waitDays midnights passed since lastCheck.
    static bool updateCheckDue(const QDateTime& lastCheck, const QDateTime& now, int waitDays);
    AutoUpdater* updater() const { return m_updater; }
    // The automatic check of this start is waiting for its 500 ms.
    bool updateCheckScheduled() const;
    // The schedule's clock; null is the system's.
    static KXClock* s_clock;

    QString currentFile() const { return m_currentMapPath; }
    QStringList recentMaps() const { return m_recentMaps; }
    const QMap<QString, viewPortStatus>& viewports() const { return m_viewports; }
    MapGraphicsScene* scene() const { return m_scene; }
    DataView* dataView() const;
    Ui_MainWindow* form() const { return ui; }
    QUndoStack* undoStack() const { return m_undoStack; }
    // The add-mode add-fixtures wizard the window keeps; null without one.
    AddFixturesHandle* addFixtures() const { return m_addFixtures.get(); }
    QPushButton* lockButton() const { return m_lockButton; }

    // ---- editing by position (mainwindow_edit.cpp) ----
    void sortItemsGeometrically(QList<QGraphicsItem*>& items, bool xFirst);
    void gatherSelection(QList<QGraphicsItem*>& items, bool vertically);
    void renameGeometrically(QString& baseName, bool xFirst);
    void scaleItem(MapItem* item, double factor, QList<MoveItemCommand*>& commands);
    void rotateMap(bool counterClockwise);
    void findMins(double& minX, double& minY);
    void rotateCoordinates(bool counterClockwise);
    void runTestCode();
    // ---- adding (mainwindow_add.cpp) ----
    bool warnAboutZonesIfNecessary();
    void addLight(const QPointF& pos);
    void addSensor(int kind);
    // Set only while a menu action creates one empty record.
    bool isOpeningEditor() const { return m_openEditor; }
    // ---- placing and the path outline (mainwindow_selection.cpp) ----
    void updatePathPolygon();
    void deleteEmptyNetworks();
    // ---- tool launchers (mainwindow_tools.cpp) ----
    // After a sync: offers to configure the adapter fixtures that still need it.
    void doKXAWarningCheck(QList<QUuid>& uuids);
    // Fixtures and sensors whose verification state is not "matches".
    qsizetype needSyncCount() const;
    // Autosave files written since the window was made.
    int autoSaveWrites() const { return m_autoSaveWrites; }

public slots:
    void show();
    void resetWindow() override;
    void autoSave();
    void updateFixtureCounts();
    void slotUpdateActionsStatus();

    void slotRVPaused();
    void slotRVResumed();
    void slotRVResumeTime(const QDateTime& when);

    void on_actionNew_triggered();
    void on_actionOpen_triggered();
    bool on_actionSave_triggered();
    bool on_actionSaveAs_triggered();
    void on_actionQuit_triggered();
    void on_actionRegisterFieldwright_triggered();
    void on_actionSwitchToTabletopDemo_triggered();
    void on_actionViewMapOnly_triggered();
    void on_actionViewDataOnly_triggered();
    void on_actionViewTopAndBottom_triggered();
    void on_actionViewSideBySide_triggered();
    void on_actionZoomIn_triggered();
    void on_actionZoomOut_triggered();

    // ---- the map document ----
    void on_actionMerge_triggered();
    void on_actionCompareMap_triggered();
    void on_actionConnectToRuvela_triggered();
    void on_actionConnectToVantora_triggered();
    void slotRVMapDownloaded();
    bool on_actionExport_triggered();
    bool on_actionExportForDatabase_triggered();
    void on_actionSaveMapImage_triggered();
    // ---- status line and small slots ----
    void slotMapChanged() override;
    void on_splitter_splitterMoved(int pos, int index);
    void slotKXAsAdded(const QList<QUuid>& uuids) override;
    void slotOfferToConfigNewlyAddedKXAs();
    void slotSensorAdded(QUuid uuid);
    void slotGatewayIPChanged(const QString& serialNumber, bool isStatic, const QString& address,
                              const QString& netmask, const QString& router) override;
    void on_actionClearBackgroundImage_triggered();
    void updateLockIconVisibility();
    // ---- background and view options ----
    void on_actionAddBackgroundImage_triggered();
    void on_actionExportBackgroundImage_triggered();
    void slotAddedBackgroundImage();
    void on_actionToolbar_triggered();
    void on_actionIconAndText_triggered();
    void on_actionIconOnly_triggered();
    void on_actionTextOnly_triggered();
    void on_actionSnapToGrid_triggered();
    void on_actionShowGrid_triggered();
    void on_actionShowFixtureSerialNumbers_triggered();
    void on_actionShowFixtureNames_triggered();
    void slotVisibilityChanged(bool checked);
    void buttonActionViewMapOnly_triggered();
    void buttonActionViewDataOnly_triggered();
    void buttonActionViewTopAndBottom_triggered();
    void buttonActionViewSideBySide_triggered();
    void slotHideBackgroundChanged(bool checked);
    void on_actionLegend_triggered();
    // Form, enabling rules, Open Recent and window commands.
    void slotContextMenuFromMap();
    void slotContextMenuFromDataView();
    void slotRecentMapsItemSelected();
    void on_actionClearMenu_triggered();
    void on_actionMoveTool_triggered();
    void on_actionLineTool_triggered();
    void on_actionRectTool_triggered();
    void on_actionTextTool_triggered();
    void on_actionFixtureTool_triggered();
    void on_actionFixtureSpacingTool_triggered();
    void on_actionFixtureSizeTool_triggered();
    void on_actionWorldScaleTool_triggered();
    void slotToolChanged(int tool);
    void on_actionAbout_triggered();
    void on_actionHelp_triggered();
    void on_actionMapInfo_triggered();
    void on_actionSiteConfiguration_triggered();
    void on_actionFixturesTab_triggered();
    void on_actionZonesTab_triggered();
    void on_actionNetworksTab_triggered();
    void on_actionGatewaysTab_triggered();
    void on_actionKeypadsTab_triggered();
    void on_actionMBGatewaysTab_triggered();
    void on_actionMetersTab_triggered();
    void on_actionSensorsTab_triggered();
    void on_actionGroupsTab_triggered();
    void on_actionPreviousTab_triggered();
    void on_actionNextTab_triggered();
    void on_actionAddPathPoint_triggered();
    void on_actionDeleteLastPathPoint_triggered();

    // ---- editing (mainwindow_edit.cpp) ----
    void on_actionSelectMany_triggered();
    void on_actionGatherHorizontally_triggered();
    void on_actionGatherVertically_triggered();
    void on_actionRenameHorizontally_triggered();
    void on_actionRenameVertically_triggered();
    void on_actionDelete_triggered();
    void on_actionCreateGroup_triggered();
    void slotAutoCreateGroupsFromZones();
    void slotAutoAssignGroups_triggered();
    void on_actionScaleEntireMap_triggered();
    void on_actionRotateMapItems_triggered();
    void on_actionShowPath_triggered();
    // ---- adding (mainwindow_add.cpp) ----
    void on_actionAdd_triggered();
    void on_actionAddZone_triggered();
    void on_actionAddRuvelaKeypad_triggered();
    void on_actionAddVantoraKeypad_triggered();
    void on_actionAddModbusGateway_triggered();
    void on_actionAddPowerMeter_triggered();
    void on_actionAddTempRhSensor_triggered();
    void on_actionAddKXAIO_triggered();
    void on_actionAddSmartCord_triggered();
    void on_actionAddVibeSensor_triggered();
    void on_actionAddCCSPowerMeter_triggered();
    void on_actionAddBluetoothRetrofit_triggered();
    void on_actionAddUnderdeskSensor_triggered();
    // ---- the fixture grid (mainwindow_grid.cpp) ----
    void on_actionAddFixtureGrid_triggered();
    // ---- map-wide actions: magic sync, encryption, generator mode (mainwindow_mapwide.cpp) ----
    void on_actionMagicSync_triggered();
    void on_actionAESEncryption_triggered();
    void on_actionGeneratorMode_triggered();
    // ---- placing, selection between map and tables, edit dialogs (mainwindow_selection.cpp) ----
    void on_actionMoveTargetHere_triggered();
    void on_actionSpecifyXY_triggered();
    void on_actionCenterOnSelection_triggered();
    void on_actionCenterOnZone_triggered();
    void slotDataPMUSelectionChanged();
    void slotDataZoneSelectionChanged();
    void slotDataNetworkSelectionChanged();
    void slotDataGatewaySelectionChanged();
    void slotDataKeypadSelectionChanged();
    void slotDataLevKeypadSelectionChanged();
    void slotDataMBGatewaySelectionChanged();
    void slotDataMeterSelectionChanged();
    void slotDataSensorSelectionChanged();
    void slotDataGroupSelectionChanged();
    void slotEditPMUs(QList<QUuid>& uuids);
    void slotEditZone(QList<unsigned short>& ids);
    void slotEditNetwork(const QString& nwid);
    void slotEditGateway(QUuid uuid);
    void slotEditKeypad(const quint32 id);
    void slotEditLevKeypad(const QUuid uuid);
    void slotEditMBGateway(const QUuid uuid);
    void slotEditMeter(const QUuid uuid);
    void slotEditSensor(const QUuid uuid);
    void slotEditGroups(QList<unsigned short>& ids);
    void slotMapSelectionChanged();
    void slotMapPMUDoubleClicked(QGraphicsItem* item);
    void slotMapGatewayDoubleClicked(QGraphicsItem* item);
    void slotMapKeypadDoubleClicked(QGraphicsItem* item);
    void slotMapLevKeypadDoubleClicked(QGraphicsItem* item);
    void slotMapMBGatewayDoubleClicked(QGraphicsItem* item);
    void slotMapMeterDoubleClicked(QGraphicsItem* item);
    void slotMapSensorDoubleClicked(QGraphicsItem* item);
    void slotMapEmptySpotDoubleClicked(QPointF& pos);
    void slotEditMenuAboutToShow();
    // ---- tool launchers (mainwindow_tools.cpp) ----
    void on_actionSync_triggered();
    void on_actionForceSync_triggered();
    void on_actionVerify_triggered();
    void on_actionUpdateFirmware_triggered();
    void on_actionAssign_triggered();
    void on_actionPing_triggered();
    void on_actionCoolTerm_triggered();
    void on_actionBlink_triggered();
    void on_actionReadRegisters_triggered();
    void on_actionBulkCalibrateDaylightHarvesting_triggered();
    void on_actionCalibrateDaylightHarvesting_triggered();
    void on_actionKxa_triggered();
    void on_actionCharacterize0to10vFixture_triggered();
    void on_actionManualControl_triggered();
    void on_actionDownloadLog_triggered();
    void on_actionResetFixture_triggered();
    void on_actionDiagnoseFixture_triggered();
    void on_actionDiagnoseFixtureSupport_triggered();
    void on_actionRecommissionWQL_triggered();
    void on_actionScanForActiveNetworks_triggered();
    void on_actionBlinkNetwork_triggered();
    void on_actionBroadcastWirelessReset_triggered();
    void on_actionSetPortal6IPAddresses_triggered();
    void on_actionSetPortal7IPAddresses_triggered();
    void on_actionReplaceLight_triggered();
    void on_actionEdit_triggered();
    void on_actionSetBackgroundScale_triggered();
    void on_actionSetBackgroundTransparency_triggered();
    // ---- the map model's announcements (mainwindow_signals.cpp) ----
    void slotPMUAdded(QUuid uuid);
    void slotPMURemoved(PMU* pmu);
    void slotRVZoneAdded(QUuid uuid);
    void slotRVZoneDeleted(RVZone* zone);
    void slotRVNetworkAdded(QString nwid);
    void slotRVNetworkUpdated(QString nwid);
    void slotRVNetworkDeleted(QString nwid);
    void slotGatewayAdded(QUuid uuid);
    void slotGatewayDeleted(QString nwid);
    void slotGroupAdded(const unsigned short id);
    void slotGroupDeleted(const unsigned short id);
    void slotRVKeypadAdded(quint32 id);
    void slotRVKeypadDeleted(quint32 id);
    void slotLevKeypadAdded(const QUuid uuid);
    void slotLevKeypadDeleted(const QUuid uuid);
    void slotMBGatewayAdded(const QUuid uuid);
    void slotMBGatewayDeleted(const QUuid uuid);
    void slotMeterAdded(const QUuid uuid);
    void slotMeterDeleted(QUuid uuid);
    void slotSensorDeleted(const QUuid uuid);
    void slotPathPointAdded(MapItem* point);
    void slotShortAddressCacheChanged(unsigned long sn, unsigned short address);
    void slotCharacterizationCreated(FixtureCharacterization* characterization) override;

    void slotCheckForUpdates();
    void slotUpdateItemFound(UpdateItem& item);
    // Both empty: the server was not reached.
    void slotUpdateCheckFailed(const QString& text = {}, const QString& why = {});
    void slotUpdateCheckBadHash();
    void slotUpdateListRead();
    void slotUpdateFileEnded(const QString& destination, bool saved);
    void on_actionCheckForUpdates_triggered();
    void on_actionPrefs_triggered();
    void on_actionReleaseNotes_triggered();

    // ---- CSV import and its templates (mainwindow_import.cpp, mainwindow_templates.cpp) ----
    void on_actionImport_triggered();
    bool on_actionSaveImportTemplateFile_triggered();

signals:
    void sigChangeApplicationModes();
    void sigAboutToQuit();
    void sigSpecialKeyPressed(int key);
    void sigSpecialKeyReleased(int key);
    // Towards the scene: the map's selection made from the tables.
    void signalFixturesSelected(QList<MapItemFixture*>& items);
    void signalGatewaysSelected(QList<MapItemGateway*>& items);
    void signalKeypadsSelected(QList<MapItemKeypad*>& items);
    void signalLevKeypadsSelected(QList<MapItem*>& items);
    void signalMBGatewaysSelected(QList<MapItem*>& items);
    void signalMetersSelected(QList<MapItem*>& items);
    void signalSensorsSelected(QList<MapItem*>& items);
    void signalFixturesAndSensorsSelected(QList<MapItemFixture*>& fixtures, QList<MapItem*>& sensors);

protected:
    void closeEvent(QCloseEvent* event) override;
    // The close asked for during a wait for workers, once no road or question is under way.
    void closeWhenIdle();
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private slots:
    void slotItemAdded(MapItem* item);

private:
    // Actions, menus and status-bar widgets of the document Parts that the
    // form does not hold yet; called once by the constructor.
    void setupDocument();
    void setupAutoSave();
    void writeAutoSave();
    // The recount after a map or selection change: the path outline follows
    // at once, the counts, which read every record, once per event-loop turn.
    void requestFixtureCounts();
    // The status line's rows, made at the first use.
    void setUpStatusRows();
    // The count line and the on-site line from the records as they are.
    void showFixtureCounts();
    void followSelectedPathPoints();
    void setToolbarStyle(Qt::ToolButtonStyle style);
    void checkViewButton(int mode);
    void addItemToScene(MapItem* item);
    // Puts the item of every record of the map on the scene.
    void showMapItems();
    void createDataView();
    // Groups, status-bar switches, menus and their connections (after the form).
    void setUpFormWiring();
    void showTabOfKind(int kind);
    // Connections of the selection, edit, adding and model-signal slots.
    void setUpEditWiring();
    // The map holds something of its own on the floor plan: a device, an
    // annotation or a background picture.
    bool holdsMapContent() const;
    // A device record's item at its record's place, on the scene.
    void placeRecordItem(MapItem* item, const QPointF& pos);
    void resizeTableRows(int tab);
    PMU* singleSelectedPMU() const;
    PMU* firstFoundSelectedPMU(const char* tag) const;
    void setUpUpdates();
    void fieldwrightUpdateReady(UpdateItem& item);
    void dataFileUpdateReady(UpdateItem& item, int channel);
    // The serial-number dialog of a grid's cells (row-major, width across);
    // false when it was cancelled.
    bool editGridSerialNumbers(const QList<PMU*>& cells, int width, int height);
    // Import runs: bulk start and the end steps every run ends with.
    void beginImportRun();
    void endImportRun();
    // What the window does for a zone an import created.
    void importZoneAdded(RVZone* zone);

    Ui_MainWindow* ui;
    MapGraphicsScene* m_scene = nullptr;
    RVModel* m_model = nullptr;
    QUndoStack* m_undoStack = nullptr;
    std::unique_ptr<AddFixturesHandle> m_addFixtures;
    QActionGroup* m_styleGroup = nullptr;
    QActionGroup* m_viewGroup = nullptr;
    QPushButton* m_lockButton = nullptr;

    QString m_mapDir;
    QString m_importDir;
    QString m_imageDir;
    QString m_currentMapPath;
    bool m_loading = false;
    // An open that places the view itself once it has read the map: the
    // fixtures it adds are brought into view only if the open is refused.
    bool m_openPlacesView = false;
    QList<QRectF> m_openedRects;
    bool m_nonANetwork = false;
    int m_viewMode = 2;
    QByteArray m_splitterState1;
    QByteArray m_splitterState2;
    bool m_modalDialogActive = false;
    // finishHandedOffWork's waits under way, and a close asked for during one of them.
    int m_workerWaits = 0;
    bool m_closeAfterWait = false;
    bool m_inClose = false;
    // Switch to Tabletop Demo waits for the shared adapter's leave: one switch at a time.
    bool m_switchingToDemo = false;
    QMetaObject::Connection m_closeWhenIdle;
    QPointF m_crosshairStart;
    QPointF m_crosshair;
    QMap<QString, viewPortStatus> m_viewports;
    QStringList m_recentMaps;
    bool m_editorPromptScheduled = false;
    bool m_rvPaused = false;
    QDateTime m_rvResumeTime;
    QTimer* m_pauseTimer = nullptr;
    double m_bulkDHCalDisableRadius = 2.0;
    bool m_autoSavePending = false;
    bool m_fixtureCountsPending = false;
    int m_autoSaveWrites = 0;
    AutoSaveWriter* m_autoSaveWriter = nullptr;
    // On the status line while the copies of the map on screen fail, until one is
    // written or the map is saved or closed.
    QLabel* m_autoSaveFailing = nullptr;
    // The status line's own rows: the counts, and below them the on-site
    // server's pause and the autosave failure when shown. A passing message
    // (a menu's tip, a tool's line, a wait) covers them and they come back.
    QWidget* m_statusRows = nullptr;
    QLabel* m_countLine = nullptr;
    QLabel* m_onSiteLine = nullptr;
    QString m_toolMessage;  // the world-scale tool's line while it shows
    bool m_openEditor = false;
    QList<QUuid> m_newKXAs;

    QActionGroup* m_toolGroup = nullptr;
    QButtonGroup* m_viewModeGroup = nullptr;
    QPushButton* m_viewModeButtons[4] = {};
    QCheckBox* m_visibilityCheckbox = nullptr;
    QCheckBox* m_hideBackgroundCheckbox = nullptr;
    // The map legend tool window, kept hidden until asked for; a child of the window.
    QWidget* m_legend = nullptr;
    QMenu* m_contextMenu = nullptr;
    QMenu* m_advancedMenu = nullptr;
    QMenu* m_crosshairMenu = nullptr;
    bool m_contextMenuFromMap = false;
    int m_lastSpecialKey = 0;

    AutoUpdater* m_updater = nullptr;
    QTimer* m_updateTimer = nullptr;
    StartupQueue* m_startup = nullptr;
    bool m_updateRequested = false;
    bool m_updateFailureReported = false;
    // The current check has shown the user something: an offer, a word, a failure.
    bool m_updateAnswered = false;
    // Data files fetched or being fetched in this run, not offered again
    // before the next start; a download that fails is offered again.
    QStringList m_updateSkip;
    QMap<QString, QString> m_updateDownloads;  // destination: channel id
};
