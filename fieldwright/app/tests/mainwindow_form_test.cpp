#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QDomDocument>
#include <QFile>
#include <QHash>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMetaMethod>
#include <QPushButton>
#include <QSettings>
#include <QTableView>
#include <QToolBar>
#include <memory>

#include "appservices.h"
#include "appversion.h"
#include "dataview.h"
#include "recordingdesktop.h"
#include "gateway_ether.h"
#include "kxservices.h"
#include "logcapture.h"
#include "mainwindow.h"
#include "mainwindowform.h"
#include "mapfiles.h"
#include "mapgraphicsscene.h"
#include "mapitempoint.h"
#include "platformmap.h"
#include "rvzone.h"
#include "scriptedprompts.h"
#include "testhome.h"
#include "vibesensor.h"

namespace {

struct ActionRow
{
    QString name, menu, text, shortcut, tip, handler;
};

// The window's table of actions, menu by menu, with separators and submenus.
QList<ActionRow> actionTable()
{
    QFile f(QStringLiteral(FW_TEST_DIR "/data/actions.tsv"));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    QList<ActionRow> rows;
    for (const QString& line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'))) {
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QStringList c = line.split(QLatin1Char('\t'));
        EXPECT_EQ(c.size(), 6) << line.toStdString();
        if (c.size() == 6)
            rows.append({c[0], c[1], c[2], c[3], c[4], c[5]});
    }
    return rows;
}

using fwtest::RecordingDesktop;

class FormTest : public ::testing::Test
{
protected:
    KXServicesScope servicesScope{appServices()};

    void SetUp() override
    {
        QSettings s;
        s.clear();
        s.setValue(QStringLiteral("firstRun"), QLatin1String(kAppVersion));
        s.setValue(QStringLiteral("editor_name"), QStringLiteral("Tester"));
        s.setValue(QStringLiteral("checkForUpdates"), false);
        MainWindow::s_appIsInitialized = false;
        QFile::remove(MainWindow::generateAutoSaveFileName(QString()));
        dir = QString::fromStdString(fwtest::freshDir("formmaps").string());
        prompts = std::make_unique<ScriptedPrompts>();
    }
    void TearDown() override
    {
        w.reset();
        RVModel::Instance()->purge();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        prompts.reset();
    }
    MainWindow& window()
    {
        if (!w)
            w = std::make_unique<MainWindow>();
        return *w;
    }
    Ui_MainWindow* ui() { return window().form(); }
    QString path(const QString& name) const { return dir + QLatin1Char('/') + name; }

    // Menu labels as the table writes them.
    QHash<QMenu*, QString> menuLabels()
    {
        Ui_MainWindow* f = ui();
        return {{f->menuFile, QStringLiteral("File")},           {f->menuOpenRecent, QStringLiteral("Open Recent")},
                {f->menuEdit, QStringLiteral("Edit")},           {f->menuAdvanced, QStringLiteral("Edit/Advanced")},
                {f->menuMap, QStringLiteral("Map")},             {f->menuTool, QStringLiteral("Tool")},
                {f->menuWindow, QStringLiteral("View")},         {f->menu, QStringLiteral("View/Toolbar")},
                {f->menuData_View, QStringLiteral("View/Data View")}, {f->menuZoom, QStringLiteral("View/Zoom")},
                {f->menuHelp, QStringLiteral("Help")}};
    }
    QString menuOf(QAction* a)
    {
        const auto labels = menuLabels();
        for (auto it = labels.cbegin(); it != labels.cend(); ++it) {
            if (it.key()->actions().contains(a))
                return it.value();
        }
        if (window().sharedContextMenu()->actions().contains(a))
            return QStringLiteral("context menu");
        if (window().crosshairMenu()->actions().contains(a))
            return QStringLiteral("crosshair menu");
        return QStringLiteral("—");
    }
    void key(QEvent::Type type, int k, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QKeyEvent e(type, k, mods);
        QCoreApplication::sendEvent(&window(), &e);
    }
    // The saved map's path points, as pairs of coordinates.
    int savedPathPoints()
    {
        const QString file = path(QStringLiteral("path.map"));
        EXPECT_EQ(RVModel::Instance()->save(file), RVSaveStatus::Success);
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        QDomDocument doc;
        EXPECT_TRUE(doc.setContent(&f));
        const QDomNodeList paths = doc.elementsByTagName(QStringLiteral("Path"));
        if (paths.isEmpty())
            return 0;
        EXPECT_EQ(paths.size(), 1);
        return int(paths.at(0).toElement().attribute(QStringLiteral("points")).split(QLatin1Char(',')).size() / 2);
    }

    QString dir;
    std::unique_ptr<ScriptedPrompts> prompts;
    std::unique_ptr<MainWindow> w;
};

}  // namespace

TEST_F(FormTest, EveryActionMatchesItsTable)
{
    const QList<ActionRow> table = actionTable();
    ui()->retranslateUi(&window());
    QStringList want, got;
    QSet<QString> named;
    for (const ActionRow& r : table) {
        if (r.name.startsWith(QLatin1Char('(')))
            continue;
        named.insert(r.name);
        want << QStringList{r.name, r.menu, r.text, QKeySequence(r.shortcut).toString(QKeySequence::PortableText),
                            r.tip}
                    .join(QLatin1Char('|'));
        auto* a = window().findChild<QAction*>(r.name, Qt::FindDirectChildrenOnly);
        if (!a) {
            got << r.name + QStringLiteral(" missing");
            continue;
        }
        got << QStringList{a->objectName(), menuOf(a), a->text(), a->shortcut().toString(QKeySequence::PortableText),
                           // without a tip of its own the toolkit's default shows
                           r.tip.isEmpty() ? QString() : a->toolTip()}
                   .join(QLatin1Char('|'));
    }
    ASSERT_EQ(got.size(), want.size());
    for (qsizetype i = 0; i < want.size(); ++i)
        EXPECT_EQ(got[i].toStdString(), want[i].toStdString());

    // No action beyond the table, and every slot named after an action reaches one.
    for (QAction* a : window().findChildren<QAction*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (a->objectName().startsWith(QStringLiteral("action"))) {
            EXPECT_TRUE(named.contains(a->objectName())) << a->objectName().toStdString();
        }
    }
    const QMetaObject* mo = window().metaObject();
    int slotCount = 0;
    for (int i = mo->methodOffset(); i < mo->methodCount(); ++i) {
        const QString sig = QString::fromLatin1(mo->method(i).methodSignature());
        if (!sig.startsWith(QStringLiteral("on_action")) || !sig.endsWith(QStringLiteral("_triggered()")))
            continue;
        ++slotCount;
        const QString name = sig.mid(3, sig.size() - 3 - int(qstrlen("_triggered()")));
        EXPECT_TRUE(named.contains(name)) << sig.toStdString();
        const auto row = std::find_if(table.cbegin(), table.cend(), [&](const ActionRow& r) { return r.name == name; });
        if (row != table.cend()) {
            EXPECT_EQ(row->handler, QStringLiteral("slot")) << sig.toStdString();
        }
    }
    EXPECT_GT(slotCount, 30);
}

TEST_F(FormTest, MenusHoldTheirActionsInOrder)
{
    const QList<ActionRow> table = actionTable();
    const auto labels = menuLabels();
    QHash<QString, QMenu*> menus;
    for (auto it = labels.cbegin(); it != labels.cend(); ++it)
        menus.insert(it.value(), it.key());
    for (auto it = labels.cbegin(); it != labels.cend(); ++it) {
        QStringList want, got;
        for (const ActionRow& r : table) {
            if (r.menu == it.value())
                want << r.name;
        }
        for (QAction* a : it.key()->actions()) {
            if (a->isSeparator())
                got << QStringLiteral("(separator)");
            else if (a->menu())
                got << QStringLiteral("(submenu %1)").arg(labels.value(qobject_cast<QMenu*>(a->menu())));
            else
                got << a->objectName();
        }
        EXPECT_EQ(got.join(QLatin1Char(' ')).toStdString(), want.join(QLatin1Char(' ')).toStdString())
            << it.value().toStdString();
    }
    QStringList bar;
    for (QAction* a : ui()->menuBar->actions())
        bar << a->text();
    EXPECT_EQ(bar, QStringList({"File", "Edit", "Map", "Tool", "View", "Help"}));
    QStringList tools;
    for (QAction* a : ui()->toolBar->actions())
        tools << (a->isSeparator() ? QStringLiteral("-") : a->objectName());
    EXPECT_EQ(tools, QStringList({"actionOpen", "actionSave", "-", "actionAddZone", "actionAdd", "-", "actionSync",
                                  "actionVerify", "actionAssign", "-", "actionMoveTool", "actionFixtureSpacingTool",
                                  "actionWorldScaleTool", "-", "actionZoomIn", "actionZoomOut", "actionZoomToFit",
                                  "", "actionLegend"}));
    QStringList bottom;
    for (QObject* o : {static_cast<QObject*>(window().findChild<QWidget*>(QStringLiteral("VisibilityCheckbox"))),
                       static_cast<QObject*>(window().findChild<QWidget*>(QStringLiteral("HideBackgroundCheckbox")))})
        bottom << (o ? o->objectName() : QStringLiteral("missing"));
    for (int i = 0; i < 4; ++i)
        bottom << window().viewModeButton(i)->objectName();
    EXPECT_EQ(bottom, QStringList({"VisibilityCheckbox", "HideBackgroundCheckbox", "ToolMapOnly", "ToolTableOnly",
                                   "ToolTopAndBottom", "ToolLeftAndRight"}));
    EXPECT_FALSE(ui()->actionReplaceLight->isEnabled());
    EXPECT_TRUE(ui()->actionMerge->isEnabled());
    for (QAction* a : {ui()->actionShowGrid, ui()->actionShowPath, ui()->actionSelectTool, ui()->actionMoveTool})
        EXPECT_TRUE(a->isChecked()) << a->objectName().toStdString();
    // The tool actions are one exclusive group.
    ui()->actionWorldScaleTool->trigger();
    EXPECT_TRUE(ui()->actionWorldScaleTool->isChecked());
    EXPECT_FALSE(ui()->actionMoveTool->isChecked());
    ui()->actionMoveTool->trigger();
    EXPECT_FALSE(ui()->actionWorldScaleTool->isChecked());
    EXPECT_FALSE(ui()->actionRunTestCode->isVisible());
}

TEST_F(FormTest, ShortcutsOfPlacedActionsAreDistinct)
{
    QSettings s;
    for (const char* k : {"supportModeEnabled", "advancedGatewayAddressing", "allowWirelessResets"})
        s.setValue(QLatin1String(k), true);
    window().setSpecialActionVisibility();
    EXPECT_TRUE(ui()->actionRecommissionWQL->isVisible());
    EXPECT_TRUE(ui()->actionSetPortal7IPAddresses->isVisible());
    QHash<QString, QStringList> byKey;
    for (QAction* a : window().findChildren<QAction*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (a->shortcut().isEmpty() || a->associatedObjects().isEmpty())
            continue;
        byKey[a->shortcut().toString(QKeySequence::PortableText)] << a->objectName();
    }
    for (auto it = byKey.cbegin(); it != byKey.cend(); ++it)
        EXPECT_EQ(it->size(), 1) << it.key().toStdString() << ": " << it->join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(ui()->actionDeselectAll->shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+D")));
    EXPECT_EQ(ui()->actionBulkCalibrateDaylightHarvesting->shortcut(), QKeySequence(QStringLiteral("Ctrl+Alt+D")));

    s.setValue(QStringLiteral("supportModeEnabled"), false);
    window().setSpecialActionVisibility();
    for (QAction* a : {ui()->actionDiagnoseFixtureSupport, ui()->actionExportForDatabase, ui()->actionRecommissionWQL,
                       ui()->actionCompareMap, ui()->actionMagicSync, ui()->actionGeneratorMode})
        EXPECT_FALSE(a->isVisible()) << a->objectName().toStdString();
    EXPECT_TRUE(ui()->actionBroadcastWirelessReset->isVisible());
}

TEST_F(FormTest, RecentMapsKeepFifteenAndDropMissingFiles)
{
    EXPECT_FALSE(ui()->actionClearMenu->isEnabled());
    EXPECT_EQ(ui()->menuOpenRecent->actions().size(), 1);
    QStringList saved;
    for (int i = 1; i <= 16; ++i) {
        saved.prepend(path(QStringLiteral("map%1.map").arg(i)));
        prompts->paths << saved.first();
        ASSERT_TRUE(window().on_actionSaveAs_triggered());
    }
    saved.removeLast();
    EXPECT_EQ(window().recentMaps(), saved);
    const auto entries = [this] {
        QStringList names;
        for (QAction* a : ui()->menuOpenRecent->actions()) {
            if (!a->isSeparator() && a != ui()->actionClearMenu)
                names << a->data().toString();
        }
        return names;
    };
    EXPECT_EQ(entries(), saved);
    EXPECT_TRUE(ui()->actionClearMenu->isEnabled());

    fwtest::LogCapture log(200);
    ASSERT_TRUE(QFile::remove(saved[3]));
    window().buildRecentMapsMenu();
    ASSERT_EQ(log.matching(QStringLiteral("Didn't find:")).size(), 1);
    EXPECT_TRUE(log.matching(QStringLiteral("Didn't find:"))[0].contains(saved[3]));
    saved.removeAt(3);
    EXPECT_EQ(window().recentMaps(), saved);
    EXPECT_EQ(entries(), saved);

    // An entry opens its own map.
    QAction* entry = ui()->menuOpenRecent->actions().at(2);
    entry->trigger();
    EXPECT_EQ(window().currentFile(), saved[2]);
    EXPECT_EQ(window().recentMaps().first(), saved[2]);

    ui()->actionClearMenu->trigger();
    EXPECT_TRUE(window().recentMaps().isEmpty());
    EXPECT_EQ(ui()->menuOpenRecent->actions().size(), 1);
    EXPECT_FALSE(ui()->actionClearMenu->isEnabled());
}

TEST_F(FormTest, SelectionCountsGiveEditPingDeleteAndSpecify)
{
    quint16 zoneId = 0;
    const QString map = path(QStringLiteral("sel.map"));
    ASSERT_TRUE(fwtest::writeMap(map, 2, QStringLiteral("Fixture"), &zoneId));
    window().loadFile(map, false);
    RVModel* m = RVModel::Instance();
    ASSERT_EQ(m->m_pmus.size(), 2);
    QUuid emptyZone;
    ASSERT_TRUE(m->createRVZone(emptyZone));
    const quint16 emptyZoneId = m->getRVZonebyUUID(emptyZone)->m_zoneId;
    auto* sensor = new VibeSensor();
    sensor->m_EEsn = 0x77;
    sensor->m_zoneId = zoneId;
    ASSERT_TRUE(m->addSensor(sensor));
    auto* gateway = new Gateway_Ether(QString());
    ASSERT_TRUE(m->addGateway(gateway));
    DataView* dv = window().dataView();

    enum Sel { None, OneFixture, TwoFixtures, OneSensor, OneGateway, EmptyZone, FullZone };
    struct Case
    {
        const char* what;
        Sel sel;
        bool fromMap;
        int tab;  // the data view's current tab kind, -1 leaves it
        bool edit;
        const char* editText;
        bool ping, del, specify, align;
    };
    const Case cases[] = {
        {"nothing, map", None, true, -1, false, "Edit...", false, false, false, false},
        {"one fixture, map", OneFixture, true, -1, true, "Edit Fixture...", true, true, true, false},
        {"two fixtures, map", TwoFixtures, true, -1, true, "Edit Fixtures...", true, true, false, true},
        {"one sensor, map", OneSensor, true, -1, true, "Edit Sensor...", true, true, true, false},
        {"one gateway, map", OneGateway, true, -1, true, "Edit Gateway...", false, true, true, false},
        {"one sensor, tables, sensors tab", OneSensor, false, DataView::SensorsTab, true, "Edit Sensor...", true,
         true, false, false},
        {"one sensor, tables, fixtures tab", OneSensor, false, DataView::FixturesTab, true, "Edit Sensor...", true,
         true, false, false},
        {"two fixtures, tables, zones tab", TwoFixtures, false, DataView::ZonesTab, true, "Edit Fixtures...", true,
         true, false, true},
        {"empty zone, tables", EmptyZone, false, DataView::ZonesTab, true, "Edit Zone...", false, true, false,
         false},
        {"zone with nodes, tables", FullZone, false, DataView::ZonesTab, true, "Edit Zone...", false, false, false,
         false},
    };
    for (const Case& c : cases) {
        dv->clearAllFilters();
        for (int t = 0; t < DataView::TabCount; ++t)
            dv->table(t)->clearSelection();
        QList<QUuid> ids;
        QList<unsigned short> zones;
        switch (c.sel) {
        case None: break;
        case OneFixture: ids = {m->m_pmus[0]->m_uuid}; dv->setSelectedPMUList(ids); break;
        case TwoFixtures: ids = {m->m_pmus[0]->m_uuid, m->m_pmus[1]->m_uuid}; dv->setSelectedPMUList(ids); break;
        case OneSensor: ids = {sensor->m_uuid}; dv->setSelectedSensorList(ids); break;
        case OneGateway: ids = {gateway->m_uuid}; dv->setSelectedGatewayList(ids); break;
        case EmptyZone: zones = {emptyZoneId}; dv->setSelectedZoneList(zones); break;
        case FullZone: zones = {zoneId}; dv->setSelectedZoneList(zones); break;
        }
        if (c.tab >= 0) {
            for (int p = 0; dv->tabAt(p) >= 0; ++p) {
                if (dv->tabAt(p) == c.tab)
                    dv->setActiveTab(p);
            }
        }
        if (c.fromMap)
            window().slotContextMenuFromMap();
        else
            window().slotContextMenuFromDataView();
        window().slotUpdateActionsStatus();
        EXPECT_EQ(ui()->actionEdit->isEnabled(), c.edit) << c.what;
        EXPECT_EQ(ui()->actionEdit->text(), QLatin1String(c.editText)) << c.what;
        EXPECT_EQ(ui()->actionPing->isEnabled(), c.ping) << c.what;
        EXPECT_EQ(ui()->actionDelete->isEnabled(), c.del) << c.what;
        EXPECT_EQ(ui()->actionSpecifyXY->isEnabled(), c.specify) << c.what;
        EXPECT_EQ(ui()->actionAlignLeftEdges->isEnabled(), c.align) << c.what;
        if (c.fromMap && c.sel == None) {
            EXPECT_FALSE(ui()->actionBlink->isEnabled());
            EXPECT_FALSE(ui()->actionResetFixture->isEnabled());
            EXPECT_TRUE(ui()->actionCoolTerm->isEnabled());
            EXPECT_EQ(ui()->actionResetFixture->text(), QStringLiteral("Reset Item..."));
        }
        if (c.sel == TwoFixtures) {
            EXPECT_EQ(ui()->actionResetFixture->text(), QStringLiteral("Reset Items...")) << c.what;
        }
    }
}

TEST_F(FormTest, PathPointsComeFourAtFirstAndGoAsTheRulesSay)
{
    window().slotContextMenuFromMap();
    window().slotUpdateActionsStatus();
    EXPECT_EQ(ui()->actionAddPathPoint->text(), QStringLiteral("Add Four Path Points"));
    EXPECT_FALSE(ui()->actionDeleteLastPathPoint->isEnabled());

    QList<MapItem*>& points = RVModel::Instance()->m_pathPoints;
    window().on_actionAddPathPoint_triggered();
    ASSERT_EQ(points.size(), 4);
    EXPECT_EQ(savedPathPoints(), 4);
    const QPointF first = points[0]->pos();
    EXPECT_EQ(points[1]->pos(), first + QPointF(32, 0));
    EXPECT_EQ(points[2]->pos(), first + QPointF(32, 32));
    EXPECT_EQ(points[3]->pos(), first + QPointF(0, 32));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(static_cast<MapItemPoint*>(points[i])->index, i + 1);
    window().slotUpdateActionsStatus();
    EXPECT_EQ(ui()->actionDeleteLastPathPoint->text(), QStringLiteral("Delete All Four Path Points"));
    EXPECT_EQ(ui()->actionAddPathPoint->text(), QStringLiteral("Add Path Point #5"));

    // One point selected beside nothing else: Specify X, Y; with a fixture too, Align.
    points[0]->setFlag(QGraphicsItem::ItemIsSelectable);
    points[0]->setSelected(true);
    window().slotUpdateActionsStatus();
    EXPECT_TRUE(ui()->actionSpecifyXY->isEnabled());
    points[0]->setSelected(false);

    window().on_actionAddPathPoint_triggered();
    ASSERT_EQ(points.size(), 5);
    window().slotUpdateActionsStatus();
    EXPECT_EQ(ui()->actionDeleteLastPathPoint->text(), QStringLiteral("Delete Last Path Point"));
    EXPECT_EQ(ui()->actionAddPathPoint->text(), QStringLiteral("Add Path Point #6"));

    window().on_actionDeleteLastPathPoint_triggered();
    EXPECT_EQ(points.size(), 4);
    window().on_actionDeleteLastPathPoint_triggered();
    EXPECT_EQ(points.size(), 0);
    EXPECT_EQ(savedPathPoints(), 0);
    EXPECT_TRUE(prompts->asked.isEmpty());

    window().on_actionDeleteLastPathPoint_triggered();
    ASSERT_EQ(prompts->asked.size(), 1);
    EXPECT_EQ(prompts->asked[0].title, QStringLiteral("No Path Points"));

    // One to three points: all of them go on OK, none on Cancel.
    window().on_actionAddPathPoint_triggered();
    for (int i = 0; i < 2; ++i)
        delete points.takeLast();
    prompts->answers = {QMessageBox::Cancel, QMessageBox::Ok};
    window().on_actionDeleteLastPathPoint_triggered();
    EXPECT_EQ(points.size(), 2);
    EXPECT_EQ(prompts->asked.last().title, QStringLiteral("Too Few Path Points"));
    EXPECT_EQ(prompts->asked.last().defaultButton, QMessageBox::Cancel);
    window().on_actionDeleteLastPathPoint_triggered();
    EXPECT_EQ(points.size(), 0);
}

TEST_F(FormTest, SceneCommandsReachTheFloorPlan)
{
    const QString map = path(QStringLiteral("scene.map"));
    ASSERT_TRUE(fwtest::writeMap(map, 3));
    window().loadFile(map, false);
    MapGraphicsScene* scene = window().scene();
    ui()->actionSelectAll->trigger();
    EXPECT_GE(scene->selectedItems().size(), 3);
    ui()->actionDeselectAll->trigger();
    EXPECT_TRUE(scene->selectedItems().isEmpty());
    ui()->actionLineTool->trigger();
    EXPECT_EQ(scene->tool(), int(MapGraphicsScene::LineTool));
    EXPECT_TRUE(ui()->actionLineTool->isChecked());
    ui()->actionMoveTool->trigger();
    EXPECT_EQ(scene->tool(), int(MapGraphicsScene::MoveTool));
    EXPECT_EQ(scene->mapContextMenu, window().sharedContextMenu());
    EXPECT_EQ(scene->crosshairContextMenu, window().crosshairMenu());
}

TEST_F(FormTest, KeysReachTheSceneAndThePathPoints)
{
    QList<int> pressed, released;
    QObject::connect(&window(), &MainWindow::sigSpecialKeyPressed, [&](int k) { pressed << k; });
    QObject::connect(&window(), &MainWindow::sigSpecialKeyReleased, [&](int k) { released << k; });
    QList<MapItem*>& points = RVModel::Instance()->m_pathPoints;

    key(QEvent::KeyPress, Qt::Key_P);
    EXPECT_TRUE(points.isEmpty());
    key(QEvent::KeyPress, Qt::Key_Control);
    key(QEvent::KeyPress, Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(points.size(), 4);
    key(QEvent::KeyRelease, Qt::Key_Control);
    window().on_actionAddPathPoint_triggered();
    ASSERT_EQ(points.size(), 5);
    key(QEvent::KeyPress, Qt::Key_Alt);
    key(QEvent::KeyPress, Qt::Key_P, Qt::AltModifier);
    EXPECT_EQ(points.size(), 4);
    key(QEvent::KeyRelease, Qt::Key_Alt);
    EXPECT_EQ(pressed, QList<int>({Qt::Key_Control, Qt::Key_Alt}));
    EXPECT_EQ(released, QList<int>({Qt::Key_Control, Qt::Key_Alt}));

    // D is sent when pressed, not when released; Z with Command is not sent.
    pressed.clear();
    released.clear();
    key(QEvent::KeyPress, Qt::Key_D);
    key(QEvent::KeyRelease, Qt::Key_D);
    key(QEvent::KeyPress, Qt::Key_Z, Qt::ControlModifier);
    key(QEvent::KeyPress, Qt::Key_Z);
    EXPECT_EQ(pressed, QList<int>({Qt::Key_D, Qt::Key_Z}));
    EXPECT_TRUE(released.isEmpty());
}

TEST_F(FormTest, TabCommandsPickTheirKindAndStopAtTheEnds)
{
    DataView* dv = window().dataView();
    ui()->actionSensorsTab->trigger();
    EXPECT_EQ(dv->tabAt(dv->getActiveTab()), int(DataView::SensorsTab));
    ui()->actionFixturesTab->trigger();
    EXPECT_EQ(dv->getActiveTab(), 0);
    ui()->actionPreviousTab->trigger();
    EXPECT_EQ(dv->getActiveTab(), 0);
    // A hidden kind leaves the tab as it is.
    ui()->actionKeypadsTab->trigger();
    EXPECT_EQ(dv->getActiveTab(), 0);
    int last = 0;
    while (dv->tabAt(last + 1) >= 0)
        ++last;
    dv->setActiveTab(last);
    ui()->actionNextTab->trigger();
    EXPECT_EQ(dv->getActiveTab(), last);
}

TEST_F(FormTest, HelpIdentityAndMapInfo)
{
    RecordingDesktop desktop;
    fwtest::LogCapture log(1);
    desktop.answer = false;
    ui()->actionHelp->trigger();
    ASSERT_EQ(desktop.opened.size(), 1);
    EXPECT_EQ(desktop.opened[0].scheme(), QStringLiteral("https"));
    EXPECT_EQ(log.matching(QStringLiteral("ERROR! Failed to open")).size(), 1);
    EXPECT_TRUE(prompts->asked.isEmpty());

    window().openHelpFile(QStringLiteral("Missing Manual.pdf"));
    ASSERT_EQ(prompts->asked.size(), 1);
    EXPECT_EQ(prompts->asked[0].title, QStringLiteral("Error opening Missing Manual.pdf"));
    EXPECT_EQ(prompts->asked[0].icon, QMessageBox::Critical);

    // An unregistered editor gets an empty form, even with an e-mail stored.
    QSettings s;
    s.setValue(QStringLiteral("editor_name"), QStringLiteral("Unknown"));
    s.setValue(QStringLiteral("editor_email"), QStringLiteral("a@b.example"));
    prompts->editorName = QStringLiteral("Ann");
    ui()->actionRegisterFieldwright->trigger();
    EXPECT_EQ(s.value(QStringLiteral("editor_name")).toString(), QStringLiteral("Ann"));
    prompts->editorName.clear();
    ui()->actionRegisterFieldwright->trigger();
    EXPECT_EQ(s.value(QStringLiteral("editor_name")).toString(), QStringLiteral("Ann"));
    EXPECT_EQ(prompts->shownEditors, QStringList({"|", "Ann|"}));

    // The about box names the version and the data files' releases.
    prompts->asked.clear();
    const unsigned int checksum = g_platformmap_checksum;
    g_platformmap_checksum = 0xBEEF;
    ui()->actionAbout->trigger();
    g_platformmap_checksum = checksum;
    ASSERT_EQ(prompts->asked.size(), 1);
    EXPECT_EQ(prompts->asked[0].title, QStringLiteral("About Fieldwright"));
    EXPECT_TRUE(prompts->asked[0].text.contains(QStringLiteral("4.0.9")));
    EXPECT_TRUE(prompts->asked[0].text.contains(QStringLiteral("0000BEEF")));

    MapEditor unknown;
    RVModel::Instance()->setMapEditor(unknown);
    ui()->actionMapInfo->trigger();
    MapEditor bob(QStringLiteral("Bob"), QStringLiteral("b@x.example"), QStringLiteral("1"));
    RVModel::Instance()->setMapEditor(bob);
    ui()->actionMapInfo->trigger();
    EXPECT_EQ(prompts->dialogs.filter(QStringLiteral("MapInfo")),
              QStringList({"MapInfo", "MapInfo:Bob"}));
}
