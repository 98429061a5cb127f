#include "mainwindowform.h"

#include <QAction>
#include <QCoreApplication>
#include <QGraphicsView>
#include <QHBoxLayout>
#include <QIcon>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>

#include "dataview.h"
#include "mapgraphicsview.h"

namespace {

struct ActionDef
{
    QAction* Ui_MainWindow::*member;
    const char* name;
    const char* text;
    const char* iconText;  // the toolbar caption; the text when null
    const char* toolTip;
    const char* shortcut;  // portable key-sequence text
    const char* icon;
    bool checkable;
    bool checked;
};

// Every action of the window, in the order of its menus.
const ActionDef kActions[] = {
    {&Ui_MainWindow::actionNew, "actionNew", QT_TRANSLATE_NOOP("MainWindow", "New"), nullptr, QT_TRANSLATE_NOOP("MainWindow", "New file"), "Ctrl+N", ":/Icons/New.png", false, false},
    {&Ui_MainWindow::actionOpen, "actionOpen", QT_TRANSLATE_NOOP("MainWindow", "Open..."), QT_TRANSLATE_NOOP("MainWindow", "Open\nMap"), QT_TRANSLATE_NOOP("MainWindow", "Open file"), "Ctrl+O", ":/Icons/Open.png", false, false},
    {&Ui_MainWindow::actionMerge, "actionMerge", QT_TRANSLATE_NOOP("MainWindow", "Merge..."), nullptr, QT_TRANSLATE_NOOP("MainWindow", "Merge file with active Map"), nullptr, ":/Icons/Merge.png", false, false},
    {&Ui_MainWindow::actionConnectToRuvela, "actionConnectToRuvela", QT_TRANSLATE_NOOP("MainWindow", "Connect to Ruvela..."), nullptr, nullptr, "Ctrl+Shift+L", nullptr, false, false},
    {&Ui_MainWindow::actionConnectToVantora, "actionConnectToVantora", QT_TRANSLATE_NOOP("MainWindow", "Connect to Vantora..."), nullptr, nullptr, "Meta+Ctrl+Alt+S", nullptr, false, false},
    {&Ui_MainWindow::actionAddBackgroundImage, "actionAddBackgroundImage", QT_TRANSLATE_NOOP("MainWindow", "Load Background Image..."), nullptr, QT_TRANSLATE_NOOP("MainWindow", "Add Image..."), "Ctrl+Shift+I", nullptr, false, false},
    {&Ui_MainWindow::actionClearBackgroundImage, "actionClearBackgroundImage", QT_TRANSLATE_NOOP("MainWindow", "Clear Background Image"), nullptr, nullptr, nullptr, nullptr, false, false},
    {&Ui_MainWindow::actionExportBackgroundImage, "actionExportBackgroundImage", QT_TRANSLATE_NOOP("MainWindow", "Export Background Image..."), nullptr, nullptr, nullptr, nullptr, false, false},
    {&Ui_MainWindow::actionImport, "actionImport", QT_TRANSLATE_NOOP("MainWindow", "Import Map Data..."), nullptr, nullptr, "Ctrl+I", nullptr, false, false},
    {&Ui_MainWindow::actionExport, "actionExport", QT_TRANSLATE_NOOP("MainWindow", "Export Map Data..."), nullptr, QT_TRANSLATE_NOOP("MainWindow", "Export Map Data"), nullptr, nullptr, false, false},
    {&Ui_MainWindow::actionExportForDatabase, "actionExportForDatabase", QT_TRANSLATE_NOOP("MainWindow", "Export Map Data for Database..."), nullptr, nullptr, nullptr, nullptr, false, false},
    {&Ui_MainWindow::actionSave, "actionSave", QT_TRANSLATE_NOOP("MainWindow", "Save"), QT_TRANSLATE_NOOP("MainWindow", "Save\nMap"), QT_TRANSLATE_NOOP("MainWindow", "Save file"), "Ctrl+S", ":/Icons/Save.png", false, false},
    {&Ui_MainWindow::actionSaveAs, "actionSaveAs", QT_TRANSLATE_NOOP("MainWindow", "Save As..."), nullptr, QT_TRANSLATE_NOOP("MainWindow", "Save file, specifying file name"), "Ctrl+Shift+S", ":/Icons/Save.png", false, false},
    {&Ui_MainWindow::actionSaveMapImage, "actionSaveMapImage", QT_TRANSLATE_NOOP("MainWindow", "Save Map Image..."), nullptr, QT_TRANSLATE_NOOP("MainWindow", "Save an image file of the entire map"), nullptr, nullptr, false, false},
    {&Ui_MainWindow::actionSaveImportTemplateFile, "actionSaveImportTemplateFile", QT_TRANSLATE_NOOP("MainWindow", "Save Import Template File..."), nullptr, QT_TRANSLATE_NOOP("MainWindow", "Save an empty CSV file that shows the proper format for importing data to Fieldwright"), nullptr, nullptr, false, false},
    {&Ui_MainWindow::actionClearMenu, "actionClearMenu", QT_TRANSLATE_NOOP("MainWindow", "Clear Menu"), nullptr, nullptr, nullptr, nullptr, false, false},
    {&Ui_MainWindow::actionUndo, "actionUndo", QT_TRANSLATE_NOOP("MainWindow", "Undo"), nullptr, nullptr, "Ctrl+Z", nullptr, false, false},
    {&Ui_MainWindow::actionRedo, "actionRedo", QT_TRANSLATE_NOOP("MainWindow", "Redo"), nullptr, nullptr, "Ctrl+Shift+Z", nullptr, false, false},
    {&Ui_MainWindow::actionEdit, "actionEdit", QT_TRANSLATE_NOOP("MainWindow", "Edit..."), nullptr, QT_TRANSLATE_NOOP("MainWindow", "Edit the currently selected item(s)"), "Ctrl+E", nullptr, false, false},
    {&Ui_MainWindow::actionBlink, "actionBlink", QT_TRANSLATE_NOOP("MainWindow", "Blink..."), nullptr, nullptr, "Ctrl+B", nullptr, false, false},
    {&Ui_MainWindow::actionCalibrateDaylightHarvesting, "actionCalibrateDaylightHarvesting", QT_TRANSLATE_NOOP("MainWindow", "Calibrate Daylight Harvesting Manually..."), nullptr, nullptr, "Meta+Ctrl+Shift+D", nullptr, false, false},
    {&Ui_MainWindow::actionBulkCalibrateDaylightHarvesting, "actionBulkCalibrateDaylightHarvesting", QT_TRANSLATE_NOOP("MainWindow", "Calibrate Daylight Harvesting Automatically..."), nullptr, nullptr, "Ctrl+Alt+D", nullptr, false, false},
    {&Ui_MainWindow::actionUpdateFirmware, "actionUpdateFirmware", QT_TRANSLATE_NOOP("MainWindow", "Update Firmware..."), nullptr, QT_TRANSLATE_NOOP("MainWindow", "Update fixture firmware"), "Ctrl+U", nullptr, false, false},
    {&Ui_MainWindow::actionSelectAll, "actionSelectAll", QT_TRANSLATE_NOOP("MainWindow", "Select All"), nullptr, QT_TRANSLATE_NOOP("MainWindow", "Select All"), "Ctrl+A", nullptr, false, false},
    {&Ui_MainWindow::actionDeselectAll, "actionDeselectAll", QT_TRANSLATE_NOOP("MainWindow", "Deselect All"), nullptr, QT_TRANSLATE_NOOP("MainWindow", "Deselect All"), "Ctrl+Shift+D", nullptr, false, false},
    {&Ui_MainWindow::actionSelectMany, "actionSelectMany", QT_TRANSLATE_NOOP("MainWindow", "Select Many..."), nullptr, QT_TRANSLATE_NOOP("MainWindow", "Select many fixtures"), "Ctrl+M", nullptr, false, false},
    {&Ui_MainWindow::actionGatherHorizontally, "actionGatherHorizontally", QT_TRANSLATE_NOOP("MainWindow", "Gather Horizontally"), nullptr, QT_TRANSLATE_NOOP("MainWindow", "Gather all of the selected fixtures into one horizontal row"), "Ctrl+Shift+H", nullptr, false, false},
    {&Ui_MainWindow::actionGatherVertically, "actionGatherVertically", QT_TRANSLATE_NOOP("MainWindow", "Gather Vertically"), nullptr, QT_TRANSLATE_NOOP("MainWindow", "Gather all of the selected fixtures into one vertical column"), "Ctrl+Shift+V", nullptr, false, false},
    {&Ui_MainWindow::actionAlignLeftEdges, "actionAlignLeftEdges", QT_TRANSLATE_NOOP("MainWindow", "Align Left Edges"), nullptr, QT_TRANSLATE_NOOP("MainWindow", "Align Left Edges"), "Ctrl+L", nullptr, false, false},
    {&Ui_MainWindow::actionAlignTopEdges, "actionAlignTopEdges", QT_TRANSLATE_NOOP("MainWindow", "Align Top Edges"), nullptr, QT_TRANSLATE_NOOP("MainWindow", "Align Top Edges"), "Ctrl+T", nullptr, false, false},
    {&Ui_MainWindow::actionRenameHorizontally, "actionRenameHorizontally", QT_TRANSLATE_NOOP("MainWindow", "Rename Horizontally..."), nullptr, nullptr, "Ctrl+R", nullptr, false, false},
    {&Ui_MainWindow::actionRenameVertically, "actionRenameVertically", QT_TRANSLATE_NOOP("MainWindow", "Rename Vertically..."), nullptr, nullptr, "Ctrl+Shift+R", nullptr, false, false},
    {&Ui_MainWindow::actionPrefs, "actionPrefs", QT_TRANSLATE_NOOP("MainWindow", "Preferences..."), nullptr, QT_TRANSLATE_NOOP("MainWindow", "Preferences"), nullptr, nullptr, false, false},
    {&Ui_MainWindow::actionDelete, "actionDelete", QT_TRANSLATE_NOOP("MainWindow", "Delete"), nullptr, QT_TRANSLATE_NOOP("MainWindow", "Delete Selected Items"), "Ctrl+Backspace", nullptr, false, false},
    {&Ui_MainWindow::actionPing, "actionPing", QT_TRANSLATE_NOOP("MainWindow", "Ping..."), nullptr, QT_TRANSLATE_NOOP("MainWindow", "Ping Selected Item(s)"), "Ctrl+Alt+P", nullptr, false, false},
    {&Ui_MainWindow::actionReadRegisters, "actionReadRegisters", QT_TRANSLATE_NOOP("MainWindow", "Read Fixture Info..."), nullptr, QT_TRANSLATE_NOOP("MainWindow", "Read registers from fixture"), "Ctrl+Alt+I", nullptr, false, false},
    {&Ui_MainWindow::actionManualControl, "actionManualControl", QT_TRANSLATE_NOOP("MainWindow", "Manual Fixture Control..."), nullptr, QT_TRANSLATE_NOOP("MainWindow", "Temporarily change fixture settings"), "Ctrl+Alt+M", nullptr, false, false},
    {&Ui_MainWindow::actionDownloadLog, "actionDownloadLog", QT_TRANSLATE_NOOP("MainWindow", "Download Fixture Log..."), nullptr, QT_TRANSLATE_NOOP("MainWindow", "Download usage data from fixture"), "Ctrl+Alt+L", nullptr, false, false},
    {&Ui_MainWindow::actionCoolTerm, "actionCoolTerm", QT_TRANSLATE_NOOP("MainWindow", "Command Terminal..."), nullptr, nullptr, "Ctrl+Alt+C", nullptr, false, false},
    {&Ui_MainWindow::actionDiagnoseFixture, "actionDiagnoseFixture", QT_TRANSLATE_NOOP("MainWindow", "Troubleshoot Fixture..."), nullptr, QT_TRANSLATE_NOOP("MainWindow", "Troubleshoot Fixture"), "Ctrl+Alt+T", nullptr, false, false},
    {&Ui_MainWindow::actionDiagnoseFixtureSupport, "actionDiagnoseFixtureSupport", QT_TRANSLATE_NOOP("MainWindow", "Troubleshoot Fixture (Support)..."), nullptr, nullptr, "Meta+Ctrl+Alt+F", nullptr, false, false},
    {&Ui_MainWindow::actionRecommissionWQL, "actionRecommissionWQL", QT_TRANSLATE_NOOP("MainWindow", "Re-Commission WQL..."), nullptr, nullptr, "Meta+Ctrl+Alt+Q", nullptr, false, false},
    {&Ui_MainWindow::actionResetFixture, "actionResetFixture", QT_TRANSLATE_NOOP("MainWindow", "Reset Fixture..."), nullptr, QT_TRANSLATE_NOOP("MainWindow", "Reset fixture settings to their default state"), "Ctrl+Alt+R", nullptr, false, false},
    {&Ui_MainWindow::actionScanForActiveNetworks, "actionScanForActiveNetworks", QT_TRANSLATE_NOOP("MainWindow", "Scan for Active Networks..."), nullptr, nullptr, "Ctrl+Alt+N", nullptr, false, false},
    {&Ui_MainWindow::actionBlinkNetwork, "actionBlinkNetwork", QT_TRANSLATE_NOOP("MainWindow", "Blink Network..."), nullptr, nullptr, "Ctrl+Alt+B", nullptr, false, false},
    {&Ui_MainWindow::actionBroadcastWirelessReset, "actionBroadcastWirelessReset", QT_TRANSLATE_NOOP("MainWindow", "Broadcast Wireless Reset..."), nullptr, nullptr, nullptr, nullptr, false, false},
    {&Ui_MainWindow::actionSync, "actionSync", QT_TRANSLATE_NOOP("MainWindow", "Sync Map..."), QT_TRANSLATE_NOOP("MainWindow", "Sync\nMap"), QT_TRANSLATE_NOOP("MainWindow", "Sync Fixtures with Map"), "Ctrl+Alt+S", ":/Icons/Sync.png", false, false},
    {&Ui_MainWindow::actionForceSync, "actionForceSync", QT_TRANSLATE_NOOP("MainWindow", "Force Sync Map..."), nullptr, nullptr, nullptr, nullptr, false, false},
    {&Ui_MainWindow::actionVerify, "actionVerify", QT_TRANSLATE_NOOP("MainWindow", "Verify Map..."), QT_TRANSLATE_NOOP("MainWindow", "Verify\nMap"), QT_TRANSLATE_NOOP("MainWindow", "Verify Fixtures against Map"), "Ctrl+Alt+V", ":/Icons/Verify.png", false, false},
    {&Ui_MainWindow::actionAssign, "actionAssign", QT_TRANSLATE_NOOP("MainWindow", "Assign Lighting Gateway..."), QT_TRANSLATE_NOOP("MainWindow", "Lighting\nGateway"), QT_TRANSLATE_NOOP("MainWindow", "Assign a Lighting Gateway to a Network"), nullptr, ":/Icons/Assign.png", false, false},
    {&Ui_MainWindow::actionSetPortal6IPAddresses, "actionSetPortal6IPAddresses", QT_TRANSLATE_NOOP("MainWindow", "Set Portal6 IP Addresses..."), nullptr, nullptr, nullptr, nullptr, false, false},
    {&Ui_MainWindow::actionSetPortal7IPAddresses, "actionSetPortal7IPAddresses", QT_TRANSLATE_NOOP("MainWindow", "Set Portal7 IP Addresses..."), nullptr, nullptr, nullptr, nullptr, false, false},
    {&Ui_MainWindow::actionKxa, "actionKxa", QT_TRANSLATE_NOOP("MainWindow", "Confgiure Lighting Sensors..."), nullptr, nullptr, "Ctrl+F", nullptr, false, false},
    {&Ui_MainWindow::actionCharacterize0to10vFixture, "actionCharacterize0to10vFixture", QT_TRANSLATE_NOOP("MainWindow", "Characterize 0-10v Fixture..."), nullptr, nullptr, "Ctrl+Shift+F", nullptr, false, false},
    {&Ui_MainWindow::actionAddZone, "actionAddZone", QT_TRANSLATE_NOOP("MainWindow", "Add Zone..."), QT_TRANSLATE_NOOP("MainWindow", "Add\nZone"), QT_TRANSLATE_NOOP("MainWindow", "Add Zone to Map"), "Ctrl+Alt+A", ":/Icons/ToolAddZones.png", false, false},
    {&Ui_MainWindow::actionAdd, "actionAdd", QT_TRANSLATE_NOOP("MainWindow", "Add Fixtures..."), QT_TRANSLATE_NOOP("MainWindow", "Add\nFixtures"), QT_TRANSLATE_NOOP("MainWindow", "Add fixtures to the map"), "Ctrl+Shift+A", ":/Icons/ToolAddFixtures.png", false, false},
    {&Ui_MainWindow::actionAddFixtureGrid, "actionAddFixtureGrid", QT_TRANSLATE_NOOP("MainWindow", "Add Fixture Grid..."), nullptr, QT_TRANSLATE_NOOP("MainWindow", "Add a grid of NxN virtual fixtures"), nullptr, ":/Icons/ToolAddFixturesGrid.png", false, false},
    {&Ui_MainWindow::actionReplaceLight, "actionReplaceLight", QT_TRANSLATE_NOOP("MainWindow", "Replace Fixture..."), nullptr, QT_TRANSLATE_NOOP("MainWindow", "Replace a fixture that's already in the map"), nullptr, nullptr, false, false},
    {&Ui_MainWindow::actionSetBackgroundScale, "actionSetBackgroundScale", QT_TRANSLATE_NOOP("MainWindow", "Set Background Scale..."), nullptr, nullptr, nullptr, nullptr, false, false},
    {&Ui_MainWindow::actionSetBackgroundTransparency, "actionSetBackgroundTransparency", QT_TRANSLATE_NOOP("MainWindow", "Set Background Transparency..."), nullptr, nullptr, nullptr, nullptr, false, false},
    {&Ui_MainWindow::actionScaleEntireMap, "actionScaleEntireMap", QT_TRANSLATE_NOOP("MainWindow", "Scale Entire Map..."), nullptr, nullptr, nullptr, nullptr, false, false},
    {&Ui_MainWindow::actionRotateMapItems, "actionRotateMapItems", QT_TRANSLATE_NOOP("MainWindow", "Rotate Map Items..."), nullptr, nullptr, nullptr, nullptr, false, false},
    {&Ui_MainWindow::actionAddTempRhSensor, "actionAddTempRhSensor", QT_TRANSLATE_NOOP("MainWindow", "Add VTN-TRH Temp/RH Sensor..."), nullptr, nullptr, "Meta+Ctrl+Alt+T", nullptr, false, false},
    {&Ui_MainWindow::actionAddKXAIO, "actionAddKXAIO", QT_TRANSLATE_NOOP("MainWindow", "Add VTN-WIO Wireless I/O..."), nullptr, nullptr, "Meta+Ctrl+Alt+W", nullptr, false, false},
    {&Ui_MainWindow::actionAddSmartCord, "actionAddSmartCord", QT_TRANSLATE_NOOP("MainWindow", "Add VTN-CRD Smart Cord..."), nullptr, nullptr, "Meta+Ctrl+Alt+C", nullptr, false, false},
    {&Ui_MainWindow::actionAddVibeSensor, "actionAddVibeSensor", QT_TRANSLATE_NOOP("MainWindow", "Add VTN-VBR Vibration Sensor..."), nullptr, nullptr, "Meta+Ctrl+Alt+V", nullptr, false, false},
    {&Ui_MainWindow::actionAddCCSPowerMeter, "actionAddCCSPowerMeter", QT_TRANSLATE_NOOP("MainWindow", "Add VXN-PWR Meter..."), nullptr, nullptr, "Meta+Ctrl+Alt+M", nullptr, false, false},
    {&Ui_MainWindow::actionAddBluetoothRetrofit, "actionAddBluetoothRetrofit", QT_TRANSLATE_NOOP("MainWindow", "Add Bluetooth Retrofit..."), nullptr, nullptr, "Meta+Ctrl+Alt+B", nullptr, false, false},
    {&Ui_MainWindow::actionAddUnderdeskSensor, "actionAddUnderdeskSensor", QT_TRANSLATE_NOOP("MainWindow", "Add Underdesk Sensor..."), nullptr, nullptr, nullptr, nullptr, false, false},
    {&Ui_MainWindow::actionAddVantoraKeypad, "actionAddVantoraKeypad", QT_TRANSLATE_NOOP("MainWindow", "Add Vantora Keypad..."), nullptr, nullptr, "Meta+Ctrl+Alt+K", nullptr, false, false},
    {&Ui_MainWindow::actionAddRuvelaKeypad, "actionAddRuvelaKeypad", QT_TRANSLATE_NOOP("MainWindow", "Add Ruvela Keypad..."), nullptr, QT_TRANSLATE_NOOP("MainWindow", "Add a Keypad to the map"), nullptr, nullptr, false, false},
    {&Ui_MainWindow::actionAddPowerMeter, "actionAddPowerMeter", QT_TRANSLATE_NOOP("MainWindow", "Add Power Meter..."), nullptr, QT_TRANSLATE_NOOP("MainWindow", "Add a Power Meter to the map"), nullptr, nullptr, false, false},
    {&Ui_MainWindow::actionAddModbusGateway, "actionAddModbusGateway", QT_TRANSLATE_NOOP("MainWindow", "Add Power Gateway..."), nullptr, QT_TRANSLATE_NOOP("MainWindow", "Add a Power Gateway to the map"), nullptr, nullptr, false, false},
    {&Ui_MainWindow::actionCreateGroup, "actionCreateGroup", QT_TRANSLATE_NOOP("MainWindow", "Add Vantora Group..."), nullptr, nullptr, "Meta+Ctrl+Alt+G", nullptr, false, false},
    {&Ui_MainWindow::actionCompareMap, "actionCompareMap", QT_TRANSLATE_NOOP("MainWindow", "Compare Map..."), nullptr, nullptr, "Ctrl+Shift+C", nullptr, false, false},
    {&Ui_MainWindow::actionMagicSync, "actionMagicSync", QT_TRANSLATE_NOOP("MainWindow", "Magic Sync..."), nullptr, nullptr, "Ctrl+Shift+M", nullptr, false, false},
    {&Ui_MainWindow::actionAESEncryption, "actionAESEncryption", QT_TRANSLATE_NOOP("MainWindow", "AES Encryption..."), nullptr, nullptr, nullptr, nullptr, false, false},
    {&Ui_MainWindow::actionGeneratorMode, "actionGeneratorMode", QT_TRANSLATE_NOOP("MainWindow", "Generator Mode..."), nullptr, nullptr, nullptr, nullptr, false, false},
    {&Ui_MainWindow::actionSiteConfiguration, "actionSiteConfiguration", QT_TRANSLATE_NOOP("MainWindow", "Site Configuration"), nullptr, nullptr, "Meta+Ctrl+Alt+/", nullptr, false, false},
    {&Ui_MainWindow::actionMapInfo, "actionMapInfo", QT_TRANSLATE_NOOP("MainWindow", "Map Info"), nullptr, nullptr, nullptr, nullptr, false, false},
    {&Ui_MainWindow::actionRunTestCode, "actionRunTestCode", QT_TRANSLATE_NOOP("MainWindow", "Run Test Code"), nullptr, nullptr, "Ctrl+Shift+T", nullptr, false, false},
    {&Ui_MainWindow::actionMoveTool, "actionMoveTool", QT_TRANSLATE_NOOP("MainWindow", "Select"), QT_TRANSLATE_NOOP("MainWindow", "Select\n"), QT_TRANSLATE_NOOP("MainWindow", "Select Items [v]"), "V", ":/Icons/ToolArrow.png", true, false},
    {&Ui_MainWindow::actionFixtureSpacingTool, "actionFixtureSpacingTool", QT_TRANSLATE_NOOP("MainWindow", "Adjust Fixture Spacing"), QT_TRANSLATE_NOOP("MainWindow", "Fixture\nSpacing"), QT_TRANSLATE_NOOP("MainWindow", "Adjust Fixture Spacing [f]"), nullptr, ":/Icons/ToolSpaceFixtures.png", true, false},
    {&Ui_MainWindow::actionWorldScaleTool, "actionWorldScaleTool", QT_TRANSLATE_NOOP("MainWindow", "World Size"), QT_TRANSLATE_NOOP("MainWindow", "World\nScale"), QT_TRANSLATE_NOOP("MainWindow", "Specify World Size"), nullptr, ":/Icons/ToolWorld.png", true, false},
    {&Ui_MainWindow::actionToolbar, "actionToolbar", QT_TRANSLATE_NOOP("MainWindow", "Hide Toolbar"), nullptr, nullptr, "Ctrl+Shift+B", nullptr, false, false},
    {&Ui_MainWindow::actionViewMapOnly, "actionViewMapOnly", QT_TRANSLATE_NOOP("MainWindow", "Map Only View"), nullptr, nullptr, nullptr, nullptr, true, false},
    {&Ui_MainWindow::actionViewDataOnly, "actionViewDataOnly", QT_TRANSLATE_NOOP("MainWindow", "Data Only"), QT_TRANSLATE_NOOP("MainWindow", "Data Only View"), QT_TRANSLATE_NOOP("MainWindow", "Data Only View"), nullptr, nullptr, true, false},
    {&Ui_MainWindow::actionViewTopAndBottom, "actionViewTopAndBottom", QT_TRANSLATE_NOOP("MainWindow", "Top and Bottom View"), nullptr, nullptr, nullptr, nullptr, true, false},
    {&Ui_MainWindow::actionViewSideBySide, "actionViewSideBySide", QT_TRANSLATE_NOOP("MainWindow", "Side by Side View"), nullptr, nullptr, nullptr, nullptr, true, false},
    {&Ui_MainWindow::actionShowFixtureSerialNumbers, "actionShowFixtureSerialNumbers", QT_TRANSLATE_NOOP("MainWindow", "Show Serial Numbers"), nullptr, nullptr, nullptr, nullptr, true, false},
    {&Ui_MainWindow::actionShowFixtureNames, "actionShowFixtureNames", QT_TRANSLATE_NOOP("MainWindow", "Show Names"), nullptr, nullptr, nullptr, nullptr, true, false},
    {&Ui_MainWindow::actionShowPath, "actionShowPath", QT_TRANSLATE_NOOP("MainWindow", "Show Path"), nullptr, nullptr, "Meta+Ctrl+Alt+P", nullptr, true, true},
    {&Ui_MainWindow::actionSnapToGrid, "actionSnapToGrid", QT_TRANSLATE_NOOP("MainWindow", "Snap to Grid"), nullptr, nullptr, "Ctrl+G", nullptr, true, false},
    {&Ui_MainWindow::actionShowGrid, "actionShowGrid", QT_TRANSLATE_NOOP("MainWindow", "Show Grid"), nullptr, QT_TRANSLATE_NOOP("MainWindow", "Show Grid"), "Ctrl+Shift+G", nullptr, true, true},
    {&Ui_MainWindow::actionLegend, "actionLegend", QT_TRANSLATE_NOOP("MainWindow", "Map Legend"), QT_TRANSLATE_NOOP("MainWindow", "Map\nLegend"), nullptr, nullptr, ":/Icons/Legend.png", false, false},
    {&Ui_MainWindow::actionIconAndText, "actionIconAndText", QT_TRANSLATE_NOOP("MainWindow", "Icon and Text"), nullptr, nullptr, nullptr, nullptr, true, false},
    {&Ui_MainWindow::actionIconOnly, "actionIconOnly", QT_TRANSLATE_NOOP("MainWindow", "Icon Only"), nullptr, nullptr, nullptr, nullptr, true, false},
    {&Ui_MainWindow::actionTextOnly, "actionTextOnly", QT_TRANSLATE_NOOP("MainWindow", "Text Only"), nullptr, nullptr, nullptr, nullptr, true, false},
    {&Ui_MainWindow::actionFixturesTab, "actionFixturesTab", QT_TRANSLATE_NOOP("MainWindow", "Fixtures tab"), nullptr, QT_TRANSLATE_NOOP("MainWindow", "Fixtures tab"), "Ctrl+1", nullptr, false, false},
    {&Ui_MainWindow::actionZonesTab, "actionZonesTab", QT_TRANSLATE_NOOP("MainWindow", "Zones tab"), nullptr, QT_TRANSLATE_NOOP("MainWindow", "Zones tab"), "Ctrl+2", nullptr, false, false},
    {&Ui_MainWindow::actionNetworksTab, "actionNetworksTab", QT_TRANSLATE_NOOP("MainWindow", "Networks tab"), nullptr, QT_TRANSLATE_NOOP("MainWindow", "Networks tab"), "Ctrl+3", nullptr, false, false},
    {&Ui_MainWindow::actionGatewaysTab, "actionGatewaysTab", QT_TRANSLATE_NOOP("MainWindow", "Gateways tab"), nullptr, QT_TRANSLATE_NOOP("MainWindow", "Gateways tab"), "Ctrl+4", nullptr, false, false},
    {&Ui_MainWindow::actionKeypadsTab, "actionKeypadsTab", QT_TRANSLATE_NOOP("MainWindow", "Keypads tab"), nullptr, nullptr, "Ctrl+5", nullptr, false, false},
    {&Ui_MainWindow::actionMBGatewaysTab, "actionMBGatewaysTab", QT_TRANSLATE_NOOP("MainWindow", "MB Gateways tab"), nullptr, nullptr, "Ctrl+6", nullptr, false, false},
    {&Ui_MainWindow::actionMetersTab, "actionMetersTab", QT_TRANSLATE_NOOP("MainWindow", "Meters tab"), nullptr, nullptr, "Ctrl+7", nullptr, false, false},
    {&Ui_MainWindow::actionSensorsTab, "actionSensorsTab", QT_TRANSLATE_NOOP("MainWindow", "Sensors tab"), nullptr, nullptr, "Ctrl+8", nullptr, false, false},
    {&Ui_MainWindow::actionGroupsTab, "actionGroupsTab", QT_TRANSLATE_NOOP("MainWindow", "Groups tab"), nullptr, nullptr, "Ctrl+9", nullptr, false, false},
    {&Ui_MainWindow::actionPreviousTab, "actionPreviousTab", QT_TRANSLATE_NOOP("MainWindow", "Previous tab"), nullptr, nullptr, "Ctrl+Shift+[", nullptr, false, false},
    {&Ui_MainWindow::actionNextTab, "actionNextTab", QT_TRANSLATE_NOOP("MainWindow", "Next tab"), nullptr, nullptr, "Ctrl+Shift+]", nullptr, false, false},
    {&Ui_MainWindow::actionZoomIn, "actionZoomIn", QT_TRANSLATE_NOOP("MainWindow", "Zoom In"), nullptr, nullptr, "Ctrl+=", ":/Icons/zoom.png", false, false},
    {&Ui_MainWindow::actionZoomOut, "actionZoomOut", QT_TRANSLATE_NOOP("MainWindow", "Zoom Out"), nullptr, nullptr, "Ctrl+-", ":/Icons/zoomout.png", false, false},
    {&Ui_MainWindow::actionZoom100, "actionZoom100", QT_TRANSLATE_NOOP("MainWindow", "Zoom 100%"), nullptr, nullptr, "Ctrl+Alt+0", nullptr, false, false},
    {&Ui_MainWindow::actionZoomToFit, "actionZoomToFit", QT_TRANSLATE_NOOP("MainWindow", "Zoom to Fit"), nullptr, nullptr, "Ctrl+0", ":/Icons/zoomtofit.png", false, false},
    {&Ui_MainWindow::actionHelp, "actionHelp", QT_TRANSLATE_NOOP("MainWindow", "Fieldwright Help"), nullptr, QT_TRANSLATE_NOOP("MainWindow", "Open \"Fieldwright 2.0 User Manual.pdf\""), nullptr, nullptr, false, false},
    {&Ui_MainWindow::actionReleaseNotes, "actionReleaseNotes", QT_TRANSLATE_NOOP("MainWindow", "Release Notes"), nullptr, nullptr, nullptr, nullptr, false, false},
    {&Ui_MainWindow::actionRegisterFieldwright, "actionRegisterFieldwright", QT_TRANSLATE_NOOP("MainWindow", "Register Fieldwright..."), nullptr, nullptr, nullptr, nullptr, false, false},
    {&Ui_MainWindow::actionCheckForUpdates, "actionCheckForUpdates", QT_TRANSLATE_NOOP("MainWindow", "Check for Updates..."), nullptr, QT_TRANSLATE_NOOP("MainWindow", "Check for a newer version of the application"), nullptr, nullptr, false, false},
    {&Ui_MainWindow::actionSwitchToTabletopDemo, "actionSwitchToTabletopDemo", QT_TRANSLATE_NOOP("MainWindow", "Switch to Tabletop Demo"), nullptr, nullptr, nullptr, nullptr, false, false},
    {&Ui_MainWindow::actionQuit, "actionQuit", QT_TRANSLATE_NOOP("MainWindow", "Quit"), nullptr, nullptr, "Ctrl+Q", nullptr, false, false},
    {&Ui_MainWindow::actionDeleteZone, "actionDeleteZone", QT_TRANSLATE_NOOP("MainWindow", "Delete Zone"), nullptr, QT_TRANSLATE_NOOP("MainWindow", "Delete Zone from Map"), nullptr, nullptr, false, false},
    {&Ui_MainWindow::actionClose, "actionClose", QT_TRANSLATE_NOOP("MainWindow", "Close"), nullptr, QT_TRANSLATE_NOOP("MainWindow", "Close file"), nullptr, nullptr, false, false},
    {&Ui_MainWindow::actionAbout, "actionAbout", QT_TRANSLATE_NOOP("MainWindow", "About Fieldwright"), nullptr, QT_TRANSLATE_NOOP("MainWindow", "About..."), nullptr, nullptr, false, false},
    {&Ui_MainWindow::actionListView, "actionListView", QT_TRANSLATE_NOOP("MainWindow", "Hide List View"), nullptr, nullptr, nullptr, nullptr, false, false},
    {&Ui_MainWindow::actionMapView, "actionMapView", QT_TRANSLATE_NOOP("MainWindow", "Hide Map View"), nullptr, nullptr, nullptr, nullptr, false, false},
    {&Ui_MainWindow::actionLineTool, "actionLineTool", QT_TRANSLATE_NOOP("MainWindow", "Line"), QT_TRANSLATE_NOOP("MainWindow", "Line\n"), QT_TRANSLATE_NOOP("MainWindow", "Line Tool"), nullptr, ":/Icons/ToolLine.png", true, false},
    {&Ui_MainWindow::actionRectTool, "actionRectTool", QT_TRANSLATE_NOOP("MainWindow", "Rectangle"), QT_TRANSLATE_NOOP("MainWindow", "Rectangle\n"), QT_TRANSLATE_NOOP("MainWindow", "Rectangle Tool"), nullptr, ":/Icons/ToolRect.png", true, false},
    {&Ui_MainWindow::actionTextTool, "actionTextTool", QT_TRANSLATE_NOOP("MainWindow", "Text"), QT_TRANSLATE_NOOP("MainWindow", "Text\n"), QT_TRANSLATE_NOOP("MainWindow", "Text Tool"), nullptr, ":/Icons/ToolText.png", true, false},
    {&Ui_MainWindow::actionSelectTool, "actionSelectTool", QT_TRANSLATE_NOOP("MainWindow", "Select"), QT_TRANSLATE_NOOP("MainWindow", "Select\n"), QT_TRANSLATE_NOOP("MainWindow", "Select Tool"), nullptr, ":/Icons/ToolSelect.png", true, true},
    {&Ui_MainWindow::actionFixtureTool, "actionFixtureTool", QT_TRANSLATE_NOOP("MainWindow", "Fixture"), nullptr, QT_TRANSLATE_NOOP("MainWindow", "Fixture Tool"), nullptr, ":/Icons/ToolFixture.png", true, false},
    {&Ui_MainWindow::actionCopy, "actionCopy", QT_TRANSLATE_NOOP("MainWindow", "Copy"), nullptr, QT_TRANSLATE_NOOP("MainWindow", "Copy"), "Ctrl+C", nullptr, false, false},
    {&Ui_MainWindow::actionCut, "actionCut", QT_TRANSLATE_NOOP("MainWindow", "Cut"), nullptr, QT_TRANSLATE_NOOP("MainWindow", "Cut"), "Ctrl+X", nullptr, false, false},
    {&Ui_MainWindow::actionPaste, "actionPaste", QT_TRANSLATE_NOOP("MainWindow", "Paste"), nullptr, QT_TRANSLATE_NOOP("MainWindow", "Paste"), "Ctrl+V", nullptr, false, false},
    {&Ui_MainWindow::actionFixtureSizeTool, "actionFixtureSizeTool", QT_TRANSLATE_NOOP("MainWindow", "Fixture Size"), QT_TRANSLATE_NOOP("MainWindow", "Fixture\nSize"), nullptr, nullptr, ":/Icons/ToolSizeFixtures.png", true, false},
    {&Ui_MainWindow::actionRulesTab, "actionRulesTab", QT_TRANSLATE_NOOP("MainWindow", "Rules tab"), nullptr, QT_TRANSLATE_NOOP("MainWindow", "Rules tab"), "Ctrl+9", nullptr, false, false},
    {&Ui_MainWindow::actionAddFixtureTool, "actionAddFixtureTool", QT_TRANSLATE_NOOP("MainWindow", "Add Fixture Marker"), QT_TRANSLATE_NOOP("MainWindow", "Add Fixture Marker"), QT_TRANSLATE_NOOP("MainWindow", "Add Fixture Marker"), nullptr, ":/Icons/ToolCrosshairs.png", true, false},
    {&Ui_MainWindow::actionMapInfoDlg, "actionMapInfoDlg", QT_TRANSLATE_NOOP("MainWindow", "Map Info..."), nullptr, QT_TRANSLATE_NOOP("MainWindow", "Open the Map Info dialog..."), nullptr, nullptr, false, false},
    {&Ui_MainWindow::actionGeneratePowerTrace, "actionGeneratePowerTrace", QT_TRANSLATE_NOOP("MainWindow", "Generate Power Trace..."), nullptr, QT_TRANSLATE_NOOP("MainWindow", "Generate power trace for Ruvela"), nullptr, nullptr, false, false},
    {&Ui_MainWindow::actionMoveToFront, "actionMoveToFront", QT_TRANSLATE_NOOP("MainWindow", "Move to Front"), nullptr, QT_TRANSLATE_NOOP("MainWindow", "Move the selected item(s) to the front of the pile"), nullptr, nullptr, false, false},
    {&Ui_MainWindow::actionMoveToBack, "actionMoveToBack", QT_TRANSLATE_NOOP("MainWindow", "Move to Back"), nullptr, QT_TRANSLATE_NOOP("MainWindow", "Move the selected item(s) to the back of the pils"), nullptr, nullptr, false, false},
    {&Ui_MainWindow::actionCrosshairLeft, "actionCrosshairLeft", QT_TRANSLATE_NOOP("MainWindow", "Aim Left"), nullptr, QT_TRANSLATE_NOOP("MainWindow", "The crosshair will move left after the next fixture is added"), nullptr, ":/Icons/crosshairL.png", false, false},
    {&Ui_MainWindow::actionCrosshairRight, "actionCrosshairRight", QT_TRANSLATE_NOOP("MainWindow", "Aim Right"), nullptr, QT_TRANSLATE_NOOP("MainWindow", "The crosshair will move right after the next fixture is added"), nullptr, ":/Icons/crosshairR.png", false, false},
    {&Ui_MainWindow::actionCrosshairUp, "actionCrosshairUp", QT_TRANSLATE_NOOP("MainWindow", "Aim Up"), nullptr, QT_TRANSLATE_NOOP("MainWindow", "The crosshair will move up after the next fixture is added"), nullptr, ":/Icons/crosshairU.png", false, false},
    {&Ui_MainWindow::actionCrosshairDown, "actionCrosshairDown", QT_TRANSLATE_NOOP("MainWindow", "Aim Down"), nullptr, QT_TRANSLATE_NOOP("MainWindow", "The crosshair will move down after the next fixture is added"), nullptr, ":/Icons/crosshairD.png", false, false},
    {&Ui_MainWindow::actionMoveTargetHere, "actionMoveTargetHere", QT_TRANSLATE_NOOP("MainWindow", "Move Target Here"), nullptr, nullptr, nullptr, nullptr, false, false},
    {&Ui_MainWindow::actionCenterOnSelection, "actionCenterOnSelection", QT_TRANSLATE_NOOP("MainWindow", "Center on Selection"), nullptr, QT_TRANSLATE_NOOP("MainWindow", "Scroll the map so that the selected items are in the center"), nullptr, nullptr, false, false},
    {&Ui_MainWindow::actionCenterOnZone, "actionCenterOnZone", QT_TRANSLATE_NOOP("MainWindow", "Center On Zone"), nullptr, QT_TRANSLATE_NOOP("MainWindow", "Scroll and zoom the map so that this zone's fixtures are in the center"), nullptr, nullptr, false, false},
    {&Ui_MainWindow::actionClearAllTBVFlags, "actionClearAllTBVFlags", QT_TRANSLATE_NOOP("MainWindow", "Clear All TBV Flags"), nullptr, QT_TRANSLATE_NOOP("MainWindow", "Clear All TBV Flags"), nullptr, nullptr, false, false},
    {&Ui_MainWindow::actionSpecifyXY, "actionSpecifyXY", QT_TRANSLATE_NOOP("MainWindow", "Specify X, Y..."), nullptr, QT_TRANSLATE_NOOP("MainWindow", "Specify X, Y"), "Meta+Ctrl+Alt+X", nullptr, false, false},
    {&Ui_MainWindow::actionAddPathPoint, "actionAddPathPoint", QT_TRANSLATE_NOOP("MainWindow", "Add Path Point"), nullptr, QT_TRANSLATE_NOOP("MainWindow", "Add a point to define the VNt background clipping path"), "Meta+Ctrl+Alt+Shift+P", nullptr, false, false},
    {&Ui_MainWindow::actionDeleteLastPathPoint, "actionDeleteLastPathPoint", QT_TRANSLATE_NOOP("MainWindow", "Delete Last Path Point"), nullptr, nullptr, nullptr, nullptr, false, false},
};

QString tr(const char* text)
{
    return QCoreApplication::translate("MainWindow", text);
}

}  // namespace

void Ui_MainWindow::setupUi(QMainWindow* w)
{
    if (w->objectName().isEmpty())
        w->setObjectName(QStringLiteral("MainWindow"));
    w->resize(922, 614);
    w->setContextMenuPolicy(Qt::NoContextMenu);
    w->setUnifiedTitleAndToolBarOnMac(true);

    for (const ActionDef& s : kActions) {
        auto* a = new QAction(w);
        a->setObjectName(QLatin1String(s.name));
        if (s.icon)
            a->setIcon(QIcon(QLatin1String(s.icon)));
        a->setCheckable(s.checkable);
        a->setChecked(s.checked);
        this->*s.member = a;
    }

    centralWidget = new QWidget(w);
    centralWidget->setObjectName(QStringLiteral("centralWidget"));
    horizontalLayout = new QHBoxLayout(centralWidget);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setSpacing(6);
    horizontalLayout->setContentsMargins(11, 11, 11, 11);
    splitter = new QSplitter(Qt::Vertical, centralWidget);
    splitter->setObjectName(QStringLiteral("splitter"));
    splitter->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    map_graphicsView = new MapGraphicsView(splitter);
    map_graphicsView->setObjectName(QStringLiteral("map_graphicsView"));
    map_graphicsView->setMinimumWidth(100);
    map_graphicsView->setMouseTracking(true);
    map_graphicsView->setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    map_graphicsView->setDragMode(QGraphicsView::RubberBandDrag);
    map_graphicsView->setCacheMode(QGraphicsView::CacheBackground);
    map_graphicsView->setViewportUpdateMode(QGraphicsView::BoundingRectViewportUpdate);
    dataView = new DataView(splitter);
    dataView->setObjectName(QStringLiteral("dataView"));
    splitter->addWidget(map_graphicsView);
    splitter->addWidget(dataView);
    horizontalLayout->addWidget(splitter);
    w->setCentralWidget(centralWidget);

    menuBar = new QMenuBar(w);
    menuBar->setObjectName(QStringLiteral("menuBar"));
    const auto makeMenu = [](QWidget* parent, const char* name) {
        auto* m = new QMenu(parent);
        m->setObjectName(QLatin1String(name));
        return m;
    };
    menuFile = makeMenu(menuBar, "menuFile");
    menuOpenRecent = makeMenu(menuFile, "menuOpenRecent");
    menuEdit = makeMenu(menuBar, "menuEdit");
    menuAdvanced = makeMenu(menuEdit, "menuAdvanced");
    menuMap = makeMenu(menuBar, "menuMap");
    menuTool = makeMenu(menuBar, "menuTool");
    menuWindow = makeMenu(menuBar, "menuWindow");
    menu = makeMenu(menuWindow, "menu");
    menuData_View = makeMenu(menuWindow, "menuData_View");
    menuZoom = makeMenu(menuWindow, "menuZoom");
    menuHelp = makeMenu(menuBar, "menuHelp");
    w->setMenuBar(menuBar);

    toolBar = new QToolBar(w);
    toolBar->setObjectName(QStringLiteral("toolBar"));
    toolBar->setIconSize(QSize(24, 24));
    toolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    w->addToolBar(Qt::TopToolBarArea, toolBar);

    statusBar = new QStatusBar(w);
    statusBar->setObjectName(QStringLiteral("statusBar"));
    w->setStatusBar(statusBar);

    for (QMenu* m : {menuFile, menuEdit, menuMap, menuTool, menuWindow, menuHelp})
        menuBar->addAction(m->menuAction());
    menuFile->addAction(actionNew);
    menuFile->addAction(actionOpen);
    menuFile->addAction(menuOpenRecent->menuAction());
    menuFile->addAction(actionMerge);
    menuFile->addSeparator();
    menuFile->addAction(actionConnectToRuvela);
    menuFile->addAction(actionConnectToVantora);
    menuFile->addSeparator();
    menuFile->addAction(actionAddBackgroundImage);
    menuFile->addAction(actionClearBackgroundImage);
    menuFile->addAction(actionExportBackgroundImage);
    menuFile->addSeparator();
    menuFile->addAction(actionImport);
    menuFile->addAction(actionExport);
    menuFile->addAction(actionExportForDatabase);
    menuFile->addSeparator();
    menuFile->addAction(actionSave);
    menuFile->addAction(actionSaveAs);
    menuFile->addSeparator();
    menuFile->addAction(actionSaveMapImage);
    menuFile->addAction(actionSaveImportTemplateFile);
    menuFile->addSeparator();
    menuOpenRecent->addAction(actionClearMenu);
    menuEdit->addAction(actionUndo);
    menuEdit->addAction(actionRedo);
    menuEdit->addSeparator();
    menuEdit->addAction(actionEdit);
    menuEdit->addAction(actionBlink);
    menuEdit->addAction(actionCalibrateDaylightHarvesting);
    menuEdit->addAction(actionBulkCalibrateDaylightHarvesting);
    menuEdit->addAction(menuAdvanced->menuAction());
    menuEdit->addAction(actionUpdateFirmware);
    menuEdit->addSeparator();
    menuEdit->addAction(actionSelectAll);
    menuEdit->addAction(actionDeselectAll);
    menuEdit->addAction(actionSelectMany);
    menuEdit->addSeparator();
    menuEdit->addAction(actionGatherHorizontally);
    menuEdit->addAction(actionGatherVertically);
    menuEdit->addAction(actionAlignLeftEdges);
    menuEdit->addAction(actionAlignTopEdges);
    menuEdit->addAction(actionRenameHorizontally);
    menuEdit->addAction(actionRenameVertically);
    menuEdit->addSeparator();
    menuEdit->addAction(actionPrefs);
    menuEdit->addAction(actionDelete);
    menuAdvanced->addAction(actionPing);
    menuAdvanced->addAction(actionReadRegisters);
    menuAdvanced->addAction(actionManualControl);
    menuAdvanced->addAction(actionDownloadLog);
    menuAdvanced->addAction(actionCoolTerm);
    menuAdvanced->addAction(actionDiagnoseFixture);
    menuAdvanced->addAction(actionDiagnoseFixtureSupport);
    menuAdvanced->addAction(actionRecommissionWQL);
    menuAdvanced->addAction(actionResetFixture);
    menuAdvanced->addSeparator();
    menuAdvanced->addAction(actionScanForActiveNetworks);
    menuAdvanced->addAction(actionBlinkNetwork);
    menuAdvanced->addAction(actionBroadcastWirelessReset);
    menuMap->addAction(actionSync);
    menuMap->addAction(actionForceSync);
    menuMap->addAction(actionVerify);
    menuMap->addAction(actionAssign);
    menuMap->addAction(actionSetPortal6IPAddresses);
    menuMap->addAction(actionSetPortal7IPAddresses);
    menuMap->addAction(actionKxa);
    menuMap->addAction(actionCharacterize0to10vFixture);
    menuMap->addSeparator();
    menuMap->addAction(actionAddZone);
    menuMap->addSeparator();
    menuMap->addAction(actionAdd);
    menuMap->addAction(actionAddFixtureGrid);
    menuMap->addAction(actionReplaceLight);
    menuMap->addSeparator();
    menuMap->addAction(actionSetBackgroundScale);
    menuMap->addAction(actionSetBackgroundTransparency);
    menuMap->addAction(actionScaleEntireMap);
    menuMap->addAction(actionRotateMapItems);
    menuMap->addSeparator();
    menuMap->addAction(actionAddTempRhSensor);
    menuMap->addAction(actionAddKXAIO);
    menuMap->addAction(actionAddSmartCord);
    menuMap->addAction(actionAddVibeSensor);
    menuMap->addAction(actionAddCCSPowerMeter);
    menuMap->addAction(actionAddBluetoothRetrofit);
    menuMap->addAction(actionAddUnderdeskSensor);
    menuMap->addAction(actionAddVantoraKeypad);
    menuMap->addAction(actionAddRuvelaKeypad);
    menuMap->addAction(actionAddPowerMeter);
    menuMap->addAction(actionAddModbusGateway);
    menuMap->addAction(actionCreateGroup);
    menuMap->addSeparator();
    menuMap->addAction(actionCompareMap);
    menuMap->addAction(actionMagicSync);
    menuMap->addSeparator();
    menuMap->addAction(actionAESEncryption);
    menuMap->addAction(actionGeneratorMode);
    menuMap->addAction(actionSiteConfiguration);
    menuMap->addAction(actionMapInfo);
    menuMap->addAction(actionRunTestCode);
    menuMap->addSeparator();
    menuTool->addAction(actionMoveTool);
    menuTool->addAction(actionFixtureSpacingTool);
    menuTool->addAction(actionWorldScaleTool);
    menuWindow->addAction(actionToolbar);
    menuWindow->addAction(menu->menuAction());
    menuWindow->addSeparator();
    menuWindow->addAction(actionViewMapOnly);
    menuWindow->addAction(actionViewDataOnly);
    menuWindow->addAction(actionViewTopAndBottom);
    menuWindow->addAction(actionViewSideBySide);
    menuWindow->addSeparator();
    menuWindow->addAction(actionShowFixtureSerialNumbers);
    menuWindow->addAction(actionShowFixtureNames);
    menuWindow->addAction(actionShowPath);
    menuWindow->addAction(menuData_View->menuAction());
    menuWindow->addSeparator();
    menuWindow->addAction(menuZoom->menuAction());
    menuWindow->addAction(actionSnapToGrid);
    menuWindow->addAction(actionShowGrid);
    menuWindow->addSeparator();
    menuWindow->addAction(actionLegend);
    menu->addSeparator();
    menu->addAction(actionIconAndText);
    menu->addAction(actionIconOnly);
    menu->addAction(actionTextOnly);
    menuData_View->addAction(actionFixturesTab);
    menuData_View->addAction(actionZonesTab);
    menuData_View->addAction(actionNetworksTab);
    menuData_View->addAction(actionGatewaysTab);
    menuData_View->addAction(actionKeypadsTab);
    menuData_View->addAction(actionMBGatewaysTab);
    menuData_View->addAction(actionMetersTab);
    menuData_View->addAction(actionSensorsTab);
    menuData_View->addAction(actionGroupsTab);
    menuData_View->addSeparator();
    menuData_View->addAction(actionPreviousTab);
    menuData_View->addAction(actionNextTab);
    menuZoom->addAction(actionZoomIn);
    menuZoom->addAction(actionZoomOut);
    menuZoom->addAction(actionZoom100);
    menuZoom->addAction(actionZoomToFit);
    menuHelp->addAction(actionHelp);
    menuHelp->addAction(actionReleaseNotes);
    menuHelp->addSeparator();
    menuHelp->addAction(actionRegisterFieldwright);
    menuHelp->addAction(actionCheckForUpdates);
    menuHelp->addSeparator();
    menuHelp->addAction(actionSwitchToTabletopDemo);

    toolBar->addAction(actionOpen);
    toolBar->addAction(actionSave);
    toolBar->addSeparator();
    toolBar->addAction(actionAddZone);
    toolBar->addAction(actionAdd);
    toolBar->addSeparator();
    toolBar->addAction(actionSync);
    toolBar->addAction(actionVerify);
    toolBar->addAction(actionAssign);
    toolBar->addSeparator();
    toolBar->addAction(actionMoveTool);
    toolBar->addAction(actionFixtureSpacingTool);
    toolBar->addAction(actionWorldScaleTool);
    toolBar->addSeparator();
    toolBar->addAction(actionZoomIn);
    toolBar->addAction(actionZoomOut);
    toolBar->addAction(actionZoomToFit);

    retranslateUi(w);
    QMetaObject::connectSlotsByName(w);
}

void Ui_MainWindow::retranslateUi(QMainWindow* w)
{
    w->setWindowTitle(tr("MainWindow"));
    for (const ActionDef& s : kActions) {
        QAction* a = this->*s.member;
        a->setText(tr(s.text));
        if (s.iconText)
            a->setIconText(tr(s.iconText));
        a->setToolTip(s.toolTip ? tr(s.toolTip) : QString());
        a->setShortcut(s.shortcut ? QKeySequence(tr(s.shortcut)) : QKeySequence());
    }
    menuFile->setTitle(tr("File"));
    menuOpenRecent->setTitle(tr("Open Recent"));
    menuEdit->setTitle(tr("Edit"));
    menuAdvanced->setTitle(tr("Advanced"));
    menuMap->setTitle(tr("Map"));
    menuTool->setTitle(tr("Tool"));
    menuWindow->setTitle(tr("View"));
    menu->setTitle(tr("Toolbar"));
    menuData_View->setTitle(tr("Data View"));
    menuZoom->setTitle(tr("Zoom"));
    menuHelp->setTitle(tr("Help"));
    toolBar->setWindowTitle(tr("toolBar"));
}
