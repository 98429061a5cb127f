#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QDomDocument>
#include <QElapsedTimer>
#include <QFile>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QLabel>
#include <QMenu>
#include <QImageReader>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QStatusBar>
#include <QToolBar>
#include <QSplitter>
#include <QTest>
#include <QUndoStack>
#include <functional>
#include <memory>

#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "logcapture.h"
#include "appservices.h"
#include "appversion.h"
#include "canonicalxml.h"
#include "dialogdriver.h"
#include "gateway.h"
#include "kxservices.h"
#include "mainwindow.h"
#include "mainwindowform.h"
#include "mapfiles.h"
#include "mapgraphicsscene.h"
#include "mapgraphicsview.h"
#include "mapitem.h"
#include "mapitemline.h"
#include "pmu_remote.h"
#include "rvzone.h"
#include "scriptedprompts.h"
#include "shortaddresscache.h"
#include "testhome.h"

namespace {

void writeText(const QString& path, const QByteArray& text)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
}

// Runs a tool; its exit code, -1 when it did not run.
int run(const QString& program, const QStringList& args, QByteArray* out = nullptr)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000))
        return -1;
    if (out)
        *out = p.readAllStandardOutput();
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// Peak resident size of the process so far, in KiB.
long peakKiB()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// A 2 MB tmpfs at the folder, in a mount namespace of this thread's own, so
// that nothing outside the test sees it and it goes with the process. Needs
// the right to mount (root here; CI may not give it): empty, or why not.
QString mountSmallTmpfs(const QString& folder)
{
    const auto failed = [](const char* what) {
        return QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromLocal8Bit(std::strerror(errno)));
    };
    if (::unshare(CLONE_NEWNS) != 0)
        return failed("unshare(CLONE_NEWNS)");
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return failed("mount --make-rprivate /");
    if (::mount("tmpfs", folder.toLocal8Bit().constData(), "tmpfs", MS_NOSUID | MS_NODEV, "size=2m") != 0)
        return failed("mount -t tmpfs -o size=2m");
    return QString();
}

// A 2 MB tmpfs over a folder, in this thread's own mount namespace, while it lives.
class SmallTmpfs
{
public:
    explicit SmallTmpfs(const QString& at) : m_at(at)
    {
        QDir().mkpath(at);
        m_why = mountSmallTmpfs(at);
    }
    ~SmallTmpfs()
    {
        if (m_why.isEmpty())
            ::umount2(m_at.toLocal8Bit().constData(), MNT_DETACH);
    }
    SmallTmpfs(const SmallTmpfs&) = delete;
    SmallTmpfs& operator=(const SmallTmpfs&) = delete;
    const QString& at() const { return m_at; }
    // Empty when mounted, else why not.
    const QString& why() const { return m_why; }

private:
    QString m_at;
    QString m_why;
};

class DocumentTest : public ::testing::Test
{
protected:
    KXServicesScope servicesScope{appServices()};

    void SetUp() override
    {
        QSettings s;
        s.clear();
        s.setValue(QStringLiteral("firstRun"), QLatin1String(kAppVersion));
        s.setValue(QStringLiteral("editor_name"), QStringLiteral("Tester"));
        MainWindow::s_appIsInitialized = false;
        QDir().mkpath(MainWindow::getDocumentsDirPath());
        QFile::remove(MainWindow::generateAutoSaveFileName(QString()));
        dir = QString::fromStdString(fwtest::freshDir("doc").string());
        prompts = std::make_unique<ScriptedPrompts>();
        w = std::make_unique<MainWindow>();
        w->resetWindow();
    }
    void TearDown() override
    {
        w.reset();
        RVModel::Instance()->purge();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        prompts.reset();
    }
    QString path(const QString& name) const { return dir + QLatin1Char('/') + name; }
    // The status line's counts and the on-site server's pause, as shown.
    QString countLine() const { return w->findChild<QLabel*>(QStringLiteral("countLine_label"))->text(); }
    QString onSiteLine() const
    {
        auto* line = w->findChild<QLabel*>(QStringLiteral("onSiteLine_label"));
        return line->isHidden() ? QString() : line->text();
    }
    // A window made now, whose copy writer sees the mounts of this thread;
    // it checks for no updates (a box of its own half a second after the start).
    void freshWindow()
    {
        QSettings().setValue(QStringLiteral("checkForUpdates"), false);
        w.reset();
        w = std::make_unique<MainWindow>();
        w->resetWindow();
    }
    // One reported change, the turn of the event loop that takes the copy,
    // and the copy on disk.
    void change()
    {
        w->slotMapChanged();
        QCoreApplication::processEvents();
        w->waitForAutoSaveCopies();
    }
    PMU* addFixture(quint64 sn, const QUuid& zone)
    {
        auto* p = new PMU_Remote();
        p->m_EEsn = sn;
        p->m_mapName = QStringLiteral("F%1").arg(sn);
        p->m_networkId = QStringLiteral("A01");
        if (!RVModel::Instance()->addPMU(p, zone, true)) {
            delete p;
            return nullptr;
        }
        return p;
    }

    QString dir;
    std::unique_ptr<ScriptedPrompts> prompts;
    std::unique_ptr<MainWindow> w;
};

}  // namespace

// A new map and one change: the untitled copy is in Documents; Save As "site"
// writes a well-formed site.map and the copy goes.
TEST_F(DocumentTest, UntitledCopyThenSaveAsSite)
{
    const QString untitled = MainWindow::generateAutoSaveFileName(QString());
    EXPECT_EQ(QFileInfo(untitled).absolutePath(), QDir::homePath() + QStringLiteral("/Documents"));
    change();
    ASSERT_TRUE(QFile::exists(untitled));
    EXPECT_TRUE(w->isWindowModified());

    prompts->paths = {path(QStringLiteral("site"))};
    EXPECT_TRUE(w->on_actionSaveAs_triggered());
    ASSERT_EQ(prompts->files.size(), 1);
    EXPECT_EQ(prompts->files[0].dir, QStringLiteral("/Untitled"));
    const QString site = path(QStringLiteral("site.map"));
    EXPECT_EQ(run(QStringLiteral("xmllint"), {QStringLiteral("--noout"), site}), 0);
    EXPECT_FALSE(QFile::exists(untitled));
    EXPECT_EQ(w->currentFile(), site);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Fieldwright (site.map[*])"));
    EXPECT_FALSE(w->isWindowModified());
    EXPECT_TRUE(prompts->asked.isEmpty());
}

// A save that cannot be written keeps the recovery copy and says so; the map
// stays untitled, so later changes still reach the Documents copy.
TEST_F(DocumentTest, FailedSaveAsKeepsTheCopy)
{
    const QString untitled = MainWindow::generateAutoSaveFileName(QString());
    change();
    ASSERT_TRUE(QFile::exists(untitled));
    // Not a folder at all: refused also to a user whom permissions do not stop.
    const QString folder = path(QStringLiteral("locked"));
    writeText(folder, "a file, not a folder");
    const QString target = folder + QStringLiteral("/site.map");
    prompts->paths = {target};
    EXPECT_FALSE(w->on_actionSaveAs_triggered());
    ASSERT_EQ(prompts->asked.size(), 1);
    EXPECT_EQ(prompts->asked[0].title, QStringLiteral("Application"));
    EXPECT_EQ(prompts->asked[0].text, QStringLiteral("Cannot write file %1").arg(target));
    EXPECT_TRUE(QFile::exists(untitled));
    EXPECT_TRUE(w->currentFile().isEmpty());
    EXPECT_TRUE(w->isWindowModified());
}

// A typed name without ".map" that exists asks the replace question;
// Cancel shows the dialog again, a name with ".map" saves without asking.
TEST_F(DocumentTest, SaveAsAsksBeforeReplacingATypedName)
{
    const QString report = path(QStringLiteral("report.map"));
    writeText(report, "old");
    prompts->paths = {path(QStringLiteral("report")), report};
    prompts->answers = {QMessageBox::Cancel};
    EXPECT_TRUE(w->on_actionSaveAs_triggered());
    ASSERT_EQ(prompts->asked.size(), 1);
    const PromptRequest& q = prompts->asked[0];
    EXPECT_EQ(q.text, QStringLiteral("\"report.map\" already exists. Do you want to replace it?"));
    EXPECT_EQ(q.informativeText,
              QStringLiteral("A file or folder with the same name already exists in the folder %1. Replacing it "
                             "will overwrite its current contents.")
                  .arg(QFileInfo(dir).fileName()));
    EXPECT_EQ(q.defaultButton, QMessageBox::Cancel);
    ASSERT_EQ(q.buttonTexts.size(), 1);
    EXPECT_EQ(q.buttonTexts[0].second, QStringLiteral("Replace"));
    EXPECT_EQ(prompts->files.size(), 2);
    EXPECT_EQ(w->currentFile(), report);
    EXPECT_TRUE(fwtest::readAll(report).contains("<KXML"));
}

TEST(AutosaveSuffix, ChosenCopiesNameTheirMap)
{
    const QList<QPair<QString, QString>> cases = {
        {QStringLiteral("/d/site~~.mapautosave"), QStringLiteral("/d/site.map")},
        {QStringLiteral("/d/site~.mapautosave"), QStringLiteral("/d/site.map")},
        {QStringLiteral("/d/site.map"), QStringLiteral("/d/site.map")},
        {QStringLiteral("/d/site.mapautosave"), QStringLiteral("/d/site.mapautosave")},
        {QStringLiteral("/d/site~.MAPAUTOSAVE"), QStringLiteral("/d/site~.MAPAUTOSAVE")},
        {QString(), QString()},
    };
    for (const auto& [in, out] : cases) {
        QString p = in;
        MainWindow::removeTrailingTwiddles(p);
        EXPECT_EQ(p, out) << qPrintable(in);
    }
}

// Choosing plan~~.mapautosave opens plan.map through its copy; merging the
// open map's own copy is refused as the same file.
TEST_F(DocumentTest, OpeningACopyOpensItsMapAndMergingItIsRefused)
{
    const QString plan = path(QStringLiteral("plan.map"));
    ASSERT_TRUE(fwtest::writeMap(plan, 2));
    ASSERT_TRUE(fwtest::writeMap(path(QStringLiteral("plan~.mapautosave")), 5));
    prompts->paths = {path(QStringLiteral("plan~~.mapautosave"))};
    w->on_actionOpen_triggered();
    EXPECT_EQ(w->currentFile(), plan);
    EXPECT_EQ(prompts->titles(), QStringList{QStringLiteral("Using Auto-Save File")});
    EXPECT_EQ(RVModel::Instance()->m_pmus.size(), 5);
    EXPECT_EQ(w->recentMaps().value(0), plan);

    prompts->asked.clear();
    prompts->answers = {QMessageBox::Discard};  // the open used the copy: modified
    prompts->paths = {path(QStringLiteral("plan~.mapautosave"))};
    w->on_actionMerge_triggered();
    ASSERT_EQ(prompts->titles().size(), 2);
    EXPECT_EQ(prompts->asked[1].title, QStringLiteral("Same File"));
    EXPECT_EQ(prompts->asked[1].text,
              QStringLiteral("You cannot merge a map with itself.  Please pick another map file to merge."));
    EXPECT_EQ(RVModel::Instance()->m_pmus.size(), 5);
    EXPECT_EQ(prompts->files.last().filter, QStringLiteral("Map Files (*.map);;All Files (*.* *)"));
}

// A merge adds the other map's records and writes the copy once.
TEST_F(DocumentTest, MergeAddsAndAutosaves)
{
    const QString a = path(QStringLiteral("a.map"));
    const QString b = path(QStringLiteral("b.map"));
    ASSERT_TRUE(fwtest::writeMap(a, 2));
    ASSERT_TRUE(fwtest::writeMap(b, 3, QStringLiteral("Other")));
    // Serial numbers of their own, so that the merge adds rather than matches.
    writeText(b, fwtest::readAll(b).replace("sn=\"0A", "sn=\"0B"));
    w->loadFile(a, false);
    prompts->paths = {b};
    w->on_actionMerge_triggered();
    QCoreApplication::processEvents();
    w->waitForAutoSaveCopies();
    EXPECT_EQ(RVModel::Instance()->m_pmus.size(), 5);
    EXPECT_EQ(w->currentFile(), a);
    EXPECT_TRUE(w->isWindowModified());
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("a~.mapautosave"))));
}

// Recent maps: no path twice, at most fifteen, reopened maps move to the front.
TEST_F(DocumentTest, RecentListKeepsFifteenDistinctPaths)
{
    for (int i = 0; i < 16; ++i) {
        writeText(path(QStringLiteral("m%1.map").arg(i)), "map");
        w->addRecentItem(path(QStringLiteral("m%1.map").arg(i)));
    }
    w->addRecentItem(path(QStringLiteral("m5.map")));
    const QStringList recent = w->recentMaps();
    ASSERT_EQ(recent.size(), 15);
    EXPECT_EQ(recent.first(), path(QStringLiteral("m5.map")));
    EXPECT_EQ(recent.count(path(QStringLiteral("m5.map"))), 1);
    EXPECT_FALSE(recent.contains(path(QStringLiteral("m0.map"))));
    // A file gone from the disk leaves the list when the menu is rebuilt.
    QFile::remove(path(QStringLiteral("m7.map")));
    w->buildRecentMapsMenu();
    EXPECT_EQ(w->recentMaps().size(), 14);
    EXPECT_FALSE(w->recentMaps().contains(path(QStringLiteral("m7.map"))));
}

// The status line in its four forms.
TEST_F(DocumentTest, StatusLineCountsNodesSelectionAndSync)
{
    RVModel* m = RVModel::Instance();
    QUuid zone;
    ASSERT_TRUE(m->createRVZone(zone));
    for (const char* id : {"B02", "B03"}) {
        if (m->m_networks.size() < 2)
            m->createRVNetwork(QLatin1String(id));
    }
    // An adapter fixture on Z01 is in step with the map.
    auto inStep = [&](quint64 sn) {
        PMU* p = addFixture(sn, zone);
        p->m_isKXA = true;
        p->m_networkId = QStringLiteral("Z01");
        return p;
    };
    PMU* first = inStep(1);
    QCoreApplication::processEvents();
    // A fixture added outside a bulk change is selected alone; these counts start from none.
    w->scene()->clearSelection();
    const qsizetype networks = m->m_networks.size();
    ASSERT_EQ(networks, 2);
    w->updateFixtureCounts();
    EXPECT_EQ(countLine(), QStringLiteral("1 node     1 zone     2 networks"));

    inStep(2);
    // A fixture whose last command was not answered needs a sync.
    PMU* unsynced = addFixture(3, zone);
    unsynced->m_lastCommandState = 1;
    w->scene()->clearSelection();
    first->m_mapItem->setSelected(true);
    w->updateFixtureCounts();
    EXPECT_EQ(countLine(),
              QStringLiteral("3 nodes (1 selected, 1 needs sync)     1 zone     2 networks"));
    addFixture(4, zone)->m_lastCommandState = 1;
    w->scene()->clearSelection();
    w->updateFixtureCounts();
    EXPECT_EQ(countLine(), QStringLiteral("4 nodes (2 need sync)     1 zone     2 networks"));
    unsynced->m_mapItem->setSelected(true);
    w->updateFixtureCounts();
    EXPECT_EQ(countLine(),
              QStringLiteral("4 nodes (1 selected, 2 need sync)     1 zone     2 networks"));

    w->slotRVPaused();
    for (const auto& [secs, tail] : QList<QPair<int, QString>>{
             {2 * 3600 + 5 * 60 + 30, QStringLiteral("Ruvela Paused: 2h 5m remaining")},
             {45, QStringLiteral("Ruvela Paused: < 1m remaining")},
             {30 * 60 + 30, QStringLiteral("Ruvela Paused: 30m remaining")}}) {
        w->slotRVResumeTime(QDateTime::currentDateTime().addSecs(secs));
        w->updateFixtureCounts();
        EXPECT_EQ(onSiteLine(), tail);
        EXPECT_EQ(countLine(), QStringLiteral("4 nodes (1 selected, 2 need sync)     1 zone     2 networks"));
    }
    w->slotRVResumed();
    EXPECT_EQ(onSiteLine(), QString());

    w->form()->actionWorldScaleTool->trigger();
    w->updateFixtureCounts();
    EXPECT_EQ(w->statusBar()->currentMessage(), QStringLiteral("World Scale Tool - click and drag to measure"));
}

// Two A01 zones and one B03 zone read without positions become columns at
// 32, 64 and 96 in network order, the gateway after them; each moved item
// starts its next move from where it was put.
TEST_F(DocumentTest, UnplacedItemsAreLaidOutInZoneColumns)
{
    const QString file = path(QStringLiteral("unplaced.map"));
    {
        RVModel m;
        m.purge();
        auto zoneOn = [&](const char* network) {
            RVZone* z = m.createNewZone();
            z->m_networkId = QLatin1String(network);
            return z;
        };
        RVZone* b03 = zoneOn("B03");
        RVZone* a01second = zoneOn("A01");
        RVZone* a01first = zoneOn("A01");
        const QList<QPair<quint64, RVZone*>> fixtures = {
            {0x30, b03}, {0x20, a01second}, {0x12, a01first}, {0x10, a01first}, {0x21, a01second}};
        for (const auto& [sn, zone] : fixtures) {
            auto* p = new PMU_Remote();
            p->m_EEsn = sn;
            p->m_mapName = QStringLiteral("F%1").arg(sn);
            p->m_networkId = zone->m_networkId;
            ASSERT_TRUE(m.addPMU(p, zone->m_uuid, true));
        }
        QUuid gw;
        ASSERT_TRUE(m.createGateway(gw));
        m.m_gateways.first()->m_networkId = QStringLiteral("C05");
        m.m_gateways.first()->setSN(0x5005);
        ASSERT_EQ(m.save(file), RVSaveStatus::Success);
        m.purge();
    }
    QString text = QString::fromUtf8(fwtest::readAll(file));
    text.remove(QRegularExpression(QStringLiteral(" [xy]=\"[^\"]*\"")));
    writeText(file, text.toUtf8());

    w->loadFile(file, false);
    const QString saved = path(QStringLiteral("laid-out.map"));
    ASSERT_TRUE(w->saveFile(saved));
    QDomDocument doc;
    ASSERT_TRUE(doc.setContent(fwtest::readAll(saved)));
    QMap<QString, QPointF> at;
    for (const char* tag : {"PMU", "Gateway"}) {
        const QDomNodeList nodes = doc.elementsByTagName(QLatin1String(tag));
        for (int i = 0; i < nodes.size(); ++i) {
            const QDomElement e = nodes.at(i).toElement();
            at[QLatin1String(tag) + e.attribute(QStringLiteral("sn"))] =
                QPointF(e.attribute(QStringLiteral("x")).toDouble(), e.attribute(QStringLiteral("y")).toDouble());
        }
    }
    EXPECT_EQ(at.value(QStringLiteral("PMU00000010")), QPointF(32, 32));
    EXPECT_EQ(at.value(QStringLiteral("PMU00000012")), QPointF(32, 64));
    EXPECT_EQ(at.value(QStringLiteral("PMU00000020")), QPointF(64, 32));
    EXPECT_EQ(at.value(QStringLiteral("PMU00000021")), QPointF(64, 64));
    EXPECT_EQ(at.value(QStringLiteral("PMU00000030")), QPointF(96, 32));
    ASSERT_EQ(RVModel::Instance()->m_gateways.size(), 1);
    Gateway* g = RVModel::Instance()->m_gateways.first();
    EXPECT_EQ(g->position(), QPointF(128, 32));
    for (PMU* p : RVModel::Instance()->m_pmus) {
        ASSERT_NE(p->m_mapItem, nullptr);
        EXPECT_EQ(p->m_mapItem->lastPos, p->position());
        EXPECT_EQ(p->m_mapItem->pos(), p->position());
    }

    // A map whose fixtures all have positions is left alone.
    w->resetWindow();
    w->loadFile(saved, false);
    EXPECT_EQ(RVModel::Instance()->getPMUbySN(0x21)->position(), QPointF(64, 64));
}

// Stored short addresses reach the cache, except 0 and the serial's low bits.
TEST_F(DocumentTest, MapShortAddressesSeedTheCache)
{
    QUuid zone;
    ASSERT_TRUE(RVModel::Instance()->createRVZone(zone));
    addFixture(0x0A0B0001, zone)->m_wsrc = 0x1234;
    addFixture(0x0A0B0002, zone)->m_wsrc = 0x0002;
    addFixture(0x0A0B0003, zone)->m_wsrc = 0;
    ShortAddressCache* cache = ShortAddressCache::Instance();
    for (unsigned long sn : {0x0A0B0001ul, 0x0A0B0002ul, 0x0A0B0003ul})
        cache->removeAddressForSN(sn);
    int signals_ = 0;
    QObject::connect(cache, &ShortAddressCache::signalShortAddressCacheChanged, w.get(),
                     [&](unsigned long, unsigned short) { ++signals_; });
    w->updateCacheWithMapShortAddrs();
    EXPECT_EQ(cache->getAddressForSN(0x0A0B0001), 0x1234);
    EXPECT_EQ(cache->getAddressForSN(0x0A0B0002), 0);
    EXPECT_EQ(cache->getAddressForSN(0x0A0B0003), 0);
    EXPECT_EQ(signals_, 0);
}

// The picture of an empty map is 4096 x 3072; a device outside the default
// floor enlarges it.
TEST_F(DocumentTest, MapImageCoversTheFloorTwiceOver)
{
    const QString png = path(QStringLiteral("empty image.png"));
    prompts->paths = {png};
    w->on_actionSaveMapImage_triggered();
    ASSERT_EQ(prompts->files.size(), 1);
    EXPECT_EQ(prompts->files[0].dir, QStringLiteral("Untitled image.png"));
    EXPECT_EQ(prompts->files[0].caption, QStringLiteral("Save Map Image"));
    EXPECT_EQ(QImageReader(png).size(), QSize(4096, 3072));
    EXPECT_TRUE(prompts->asked.isEmpty());

    QUuid zone;
    ASSERT_TRUE(RVModel::Instance()->createRVZone(zone));
    PMU* far = addFixture(7, zone);
    far->setPosition(QPointF(3000, 100));
    QCoreApplication::processEvents();
    const QString bigger = path(QStringLiteral("bigger"));
    prompts->paths = {bigger};
    w->on_actionSaveMapImage_triggered();
    const QSize size = QImageReader(bigger + QStringLiteral(".png")).size();
    EXPECT_GT(size.width(), 6000);
    EXPECT_EQ(size.height(), 3072);
}

// A picture file of 11 MB or more asks first; No changes nothing.
TEST_F(DocumentTest, LargeBackgroundImageAsksFromElevenMegabytes)
{
    for (const qint64 bytes : {qint64(11534336), qint64(11534335)}) {
        prompts->asked.clear();
        const QString file = path(QStringLiteral("big%1.png").arg(bytes));
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(bytes));
        f.close();
        prompts->paths = {file};
        prompts->answers = {QMessageBox::No};
        w->on_actionAddBackgroundImage_triggered();
        if (bytes == 11534336) {
            ASSERT_EQ(prompts->asked.size(), 1);
            EXPECT_EQ(prompts->asked[0].title, QStringLiteral("Large Image"));
            EXPECT_TRUE(prompts->asked[0].text.startsWith(QStringLiteral("This image file is very large (11 MB).")));
            EXPECT_EQ(prompts->asked[0].defaultButton, QMessageBox::No);
        } else {
            // Asked nothing; the file is no picture, so it does not load.
            EXPECT_EQ(prompts->titles(), QStringList{QStringLiteral("Unable to Load Image")});
        }
    }
    EXPECT_TRUE(RVModel::Instance()->m_backgroundImages.isEmpty());
}

// The database export read back by Python's csv reader: one row per record,
// sixteen fields (a trailing empty one on gateway rows), formulas defused. A
// cell is quoted only when it holds a comma, so a quote in an unquoted cell
// stays doubled for that reader (the map import takes it back as one).
TEST_F(DocumentTest, DatabaseExportReadsAsCsv)
{
    QUuid zone;
    ASSERT_TRUE(RVModel::Instance()->createRVZone(zone));
    const QStringList descriptions = {QStringLiteral("=HYPERLINK(\"x\")"), QStringLiteral("a, \"b\""),
                                      QStringLiteral("-12"), QStringLiteral("@SUM(A1)")};
    quint64 sn = 1;
    for (const QString& d : descriptions)
        addFixture(sn++, zone)->m_description = d;
    QUuid gw;
    ASSERT_TRUE(RVModel::Instance()->createGateway(gw));
    QCoreApplication::processEvents();

    const QString db = path(QStringLiteral("db"));
    prompts->paths = {db};
    EXPECT_TRUE(w->on_actionExportForDatabase_triggered());
    EXPECT_TRUE(prompts->files[0].dir.endsWith(QStringLiteral("/Exported Map Data.csv")));
    const char* reader = "import csv,sys\n"
                         "for r in csv.reader(open(sys.argv[1], newline='')):\n"
                         "    print(len(r), r[-1] if len(r) == 16 else r[-2])\n";
    QByteArray out;
    ASSERT_EQ(run(QStringLiteral("python3"), {QStringLiteral("-c"), QLatin1String(reader), db + ".csv"}, &out), 0);
    const QStringList rows = QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    EXPECT_EQ(rows, (QStringList{QStringLiteral("16 Description"), QStringLiteral("16 '=HYPERLINK(\"\"x\"\")"),
                                 QStringLiteral("16 a, \"b\""), QStringLiteral("16 -12"),
                                 QStringLiteral("16 '@SUM(A1)"), QStringLiteral("17 ")}))
        << out.constData();
}

// A failed export says so and writes nothing.
TEST_F(DocumentTest, ExportToAMissingFolderFails)
{
    const QString target = path(QStringLiteral("missing/report.csv"));
    prompts->paths = {target};
    EXPECT_FALSE(w->on_actionExport_triggered());
    EXPECT_EQ(prompts->titles(), QStringList{QStringLiteral("Application")});
    EXPECT_EQ(prompts->asked[0].text, QStringLiteral("Cannot write file %1").arg(target));
}

// Many changes in one turn of the event loop are written once, at its end;
// a save in between leaves no copy behind.
TEST_F(DocumentTest, AutosaveWritesOncePerTurn)
{
    const QString untitled = MainWindow::generateAutoSaveFileName(QString());
    for (int i = 0; i < 50; ++i)
        w->autoSave();
    EXPECT_FALSE(QFile::exists(untitled));
    QCoreApplication::processEvents();
    w->waitForAutoSaveCopies();
    ASSERT_TRUE(QFile::exists(untitled));
    const QDateTime written = QFileInfo(untitled).lastModified();

    w->autoSave();
    ASSERT_TRUE(w->saveFile(path(QStringLiteral("kept.map"))));
    QCoreApplication::processEvents();
    w->waitForAutoSaveCopies();
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("kept~.mapautosave"))));
    EXPECT_EQ(QFileInfo(untitled).lastModified(), written);
}

// A copy that cannot be written is told once its write has failed, with the
// file system's cause; the map stays modified.
TEST_F(DocumentTest, AutosaveThatFailsIsTold)
{
    const QString site = path(QStringLiteral("site.map"));
    ASSERT_TRUE(w->saveFile(site));
    const QString copy = MainWindow::generateAutoSaveFileName(site);
    // Not a file: no user can replace it.
    ASSERT_TRUE(QDir().mkpath(copy + QStringLiteral("/taken")));
    change();
    ASSERT_EQ(prompts->asked.size(), 1);
    EXPECT_EQ(prompts->asked[0].title, QStringLiteral("Error"));
    EXPECT_EQ(prompts->asked[0].text, QStringLiteral("Cannot write Auto-Save file \"%1\".").arg(copy));
    EXPECT_FALSE(prompts->asked[0].informativeText.isEmpty());
    EXPECT_TRUE(w->isWindowModified());
    EXPECT_TRUE(QFileInfo(copy).isDir());
}

// Adds in one turn of the event loop recount the map once, at its end.
TEST_F(DocumentTest, FixtureCountsOncePerTurn)
{
    QUuid zone;
    ASSERT_TRUE(RVModel::Instance()->createRVZone(zone));
    QCoreApplication::processEvents();
    // Each recount sets the line's tooltip.
    struct Tips : QObject
    {
        int count = 0;
        bool eventFilter(QObject*, QEvent* e) override
        {
            count += e->type() == QEvent::ToolTipChange;
            return false;
        }
    } tips;
    w->findChild<QLabel*>(QStringLiteral("countLine_label"))->installEventFilter(&tips);
    const int& recounts = tips.count;
    for (quint64 sn = 1; sn <= 3; ++sn) {
        ASSERT_NE(addFixture(sn, zone), nullptr);
        w->slotMapChanged();
    }
    EXPECT_EQ(recounts, 0);
    QCoreApplication::processEvents();
    ASSERT_EQ(recounts, 1);
    EXPECT_TRUE(countLine().startsWith(QStringLiteral("3 nodes"))) << qPrintable(countLine());
}

// View modes from the menu and from a dragged splitter keep the buttons in step.
TEST_F(DocumentTest, ViewModesAndSplitter)
{
    w->on_actionViewSideBySide_triggered();
    EXPECT_EQ(w->viewMode(), 3);
    auto* sideBySide = w->findChild<QAbstractButton*>(QStringLiteral("ToolLeftAndRight"));
    ASSERT_NE(sideBySide, nullptr);
    EXPECT_TRUE(sideBySide->isChecked());
    w->on_actionViewMapOnly_triggered();
    EXPECT_EQ(w->viewMode(), 0);
    EXPECT_TRUE(w->findChild<QAbstractButton*>(QStringLiteral("ToolMapOnly"))->isChecked());
    w->on_splitter_splitterMoved(0, 0);
    EXPECT_EQ(w->viewMode(), 0);
}

// One kind of label at a time; the scene's tool checks its action; the
// toolbar style keeps the toolbar's visibility.
TEST_F(DocumentTest, LabelsToolMarksAndToolbar)
{
    Ui_MainWindow* ui = w->form();
    ui->actionShowFixtureSerialNumbers->setChecked(true);
    w->on_actionShowFixtureSerialNumbers_triggered();
    int serialSlotRuns = 0;
    QObject::connect(ui->actionShowFixtureSerialNumbers, &QAction::toggled, w.get(), [&] { ++serialSlotRuns; });
    ui->actionShowFixtureNames->trigger();
    EXPECT_FALSE(ui->actionShowFixtureSerialNumbers->isChecked());
    EXPECT_EQ(serialSlotRuns, 0);
    EXPECT_TRUE(w->scene()->showNames());
    EXPECT_FALSE(w->scene()->showSerialNumbers());

    w->slotToolChanged(MapGraphicsScene::LineTool);
    EXPECT_TRUE(ui->actionLineTool->isChecked());
    w->slotToolChanged(MapGraphicsScene::FixtureTool);
    EXPECT_TRUE(ui->actionLineTool->isChecked());
    ui->actionWorldScaleTool->trigger();
    EXPECT_EQ(w->scene()->tool(), int(MapGraphicsScene::WorldScaleTool));

    w->setToolbarVisible(false);
    EXPECT_EQ(ui->actionToolbar->text(), QStringLiteral("Show Toolbar"));
    w->on_actionIconOnly_triggered();
    EXPECT_TRUE(ui->toolBar->isHidden());
    EXPECT_EQ(ui->toolBar->toolButtonStyle(), Qt::ToolButtonIconOnly);
    w->on_actionToolbar_triggered();
    EXPECT_FALSE(ui->toolBar->isHidden());
    EXPECT_EQ(ui->actionToolbar->text(), QStringLiteral("Hide Toolbar"));

    w->slotHideBackgroundChanged(true);  // no background: nothing happens
    EXPECT_EQ(w->scene()->backgroundItem(), nullptr);
}

// A fixture read at (320.25, 210.5) with snapping on: a plain click, and a
// press, a move without distance and a release, leave it there, push
// nothing and leave the map unmodified.
TEST_F(DocumentTest, ClickOnAFixtureMovesNothing)
{
    RVModel* m = RVModel::Instance();
    QUuid zone;
    ASSERT_TRUE(m->createRVZone(zone));
    addFixture(0x51, zone)->setPosition(QPointF(320.25, 210.5));
    const QString file = path(QStringLiteral("click.map"));
    ASSERT_TRUE(w->saveFile(file));
    w->resetWindow();
    w->loadFile(file, false);
    ASSERT_EQ(m->m_pmus.size(), 1);
    w->form()->actionSnapToGrid->setChecked(true);
    w->on_actionSnapToGrid_triggered();
    ASSERT_TRUE(w->scene()->snapToGrid());
    w->resize(1200, 900);
    w->show();
    QGraphicsView* view = w->form()->map_graphicsView;
    MapItem* item = m->m_pmus.first()->m_mapItem;
    view->centerOn(item);
    QCoreApplication::processEvents();
    const QPoint at = view->mapFromScene(item->pos());
    ASSERT_EQ(view->itemAt(at), item);
    w->undoStack()->clear();
    w->setWindowModified(false);

    for (int gesture = 0; gesture < 2; ++gesture) {
        if (gesture == 0) {
            QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        } else {
            QTest::mousePress(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
            QMouseEvent still(QEvent::MouseMove, QPointF(at), QPointF(view->viewport()->mapToGlobal(at)),
                              Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(view->viewport(), &still);
            QTest::mouseRelease(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        }
        QCoreApplication::processEvents();
        EXPECT_TRUE(item->isSelected()) << gesture;
        EXPECT_EQ(item->pos(), QPointF(320.25, 210.5)) << gesture;
        EXPECT_EQ(w->undoStack()->count(), 0) << gesture;
        EXPECT_FALSE(w->isWindowModified()) << gesture;
    }

    const QString saved = path(QStringLiteral("clicked.map"));
    ASSERT_TRUE(w->saveFile(saved));
    RVModel reread;
    reread.purge();
    ASSERT_EQ(reread.open(saved, false), RVOpenStatus::Success);
    ASSERT_EQ(reread.m_pmus.size(), 1);
    EXPECT_EQ(reread.m_pmus.first()->position(), QPointF(320.25, 210.5));
    reread.purge();
}

// After Map Only or Data Only, Top and Bottom and Side by Side show both
// panes in their orientation, also before any splitter drag was stored.
TEST_F(DocumentTest, EveryViewModeShowsWhatItNames)
{
    w->resize(1200, 900);
    w->show();
    QCoreApplication::processEvents();
    QSplitter* splitter = w->form()->splitter;
    struct Step
    {
        QAction* action;
        int map;  // 0 shut, 1 open
        int data;
        Qt::Orientation orientation;
    };
    Ui_MainWindow* ui = w->form();
    const QList<Step> steps = {
        {ui->actionViewMapOnly, 1, 0, Qt::Vertical},       {ui->actionViewSideBySide, 1, 1, Qt::Horizontal},
        {ui->actionViewDataOnly, 0, 1, Qt::Vertical},      {ui->actionViewTopAndBottom, 1, 1, Qt::Vertical},
        {ui->actionViewMapOnly, 1, 0, Qt::Vertical},       {ui->actionViewTopAndBottom, 1, 1, Qt::Vertical},
        {ui->actionViewDataOnly, 0, 1, Qt::Vertical},      {ui->actionViewSideBySide, 1, 1, Qt::Horizontal},
    };
    for (const Step& step : steps) {
        step.action->trigger();
        QCoreApplication::processEvents();
        const QList<int> sizes = splitter->sizes();
        ASSERT_EQ(sizes.size(), 2);
        EXPECT_EQ(sizes[0] > 0, step.map == 1) << qPrintable(step.action->objectName());
        EXPECT_EQ(sizes[1] > 0, step.data == 1) << qPrintable(step.action->objectName());
        EXPECT_EQ(splitter->orientation(), step.orientation) << qPrintable(step.action->objectName());
    }
}

// A merge that brings a network of group B sets the other-groups flag; Open
// Recent clears it before it opens, as Open does.
TEST_F(DocumentTest, OpenRecentClearsTheOtherGroupsFlagAsOpenDoes)
{
    const QString a = path(QStringLiteral("a.map"));
    const QString b = path(QStringLiteral("b.map"));
    ASSERT_TRUE(fwtest::writeMap(a, 1));
    ASSERT_TRUE(fwtest::writeMap(b, 1, QStringLiteral("Other")));
    writeText(b, fwtest::readAll(b).replace("sn=\"0A", "sn=\"0B").replace("\"A01\"", "\"B03\""));
    for (int road = 0; road < 2; ++road) {
        w->loadFile(a, false);
        EXPECT_FALSE(w->hasOtherGroupNetworks());
        prompts->paths = {b};
        w->on_actionMerge_triggered();
        QCoreApplication::processEvents();
        ASSERT_NE(RVModel::Instance()->getRVNetworkByNwid(QStringLiteral("B03")), nullptr);
        ASSERT_TRUE(w->hasOtherGroupNetworks());
        w->setWindowModified(false);
        w->waitForAutoSaveCopies();
        QFile::remove(path(QStringLiteral("a~.mapautosave")));
        if (road == 0) {
            prompts->paths = {a};
            w->on_actionOpen_triggered();
        } else {
            QAction* recent = nullptr;
            for (QAction* action : w->form()->menuOpenRecent->actions()) {
                if (action->data().toString() == a)
                    recent = action;
            }
            ASSERT_NE(recent, nullptr);
            recent->trigger();
        }
        EXPECT_EQ(w->currentFile(), a) << road;
        EXPECT_FALSE(w->hasOtherGroupNetworks()) << road;
        w->resetWindow();
    }
}

// An open that is refused leaves the window untitled, empty and not
// modified, so that Quit asks nothing: a read that stops on an error, and a
// map whose every fixture names a zone it does not have.
TEST_F(DocumentTest, RefusedOpenLeavesTheWindowAsItWas)
{
    const QString good = path(QStringLiteral("good.map"));
    ASSERT_TRUE(fwtest::writeMap(good, 2));
    const QByteArray text = fwtest::readAll(good);
    // The fixtures name a zone the map does not have.
    QByteArray dangling = text;
    dangling.replace("map_zone_id=\"0001\"", "map_zone_id=\"0009\"");
    // Read whole, then refused for its version.
    QByteArray future = text;
    future.replace("version=\"13\"", "version=\"99\"");
    struct Case
    {
        const char* name;
        QByteArray text;
        QString title;
    };
    for (const Case& c : {Case{"dangling.map", dangling, QStringLiteral("Error")},
                          Case{"future.map", future, QStringLiteral("ERROR")}}) {
        const QString file = path(QLatin1String(c.name));
        writeText(file, c.text);
        prompts->asked.clear();
        prompts->paths = {file};
        w->on_actionOpen_triggered();
        QCoreApplication::processEvents();
        ASSERT_EQ(prompts->titles(), QStringList{c.title}) << c.name << qPrintable(prompts->titles().join(u'|'));
        EXPECT_TRUE(w->currentFile().isEmpty()) << c.name;
        EXPECT_FALSE(w->isWindowModified()) << c.name;
        EXPECT_TRUE(RVModel::Instance()->m_pmus.isEmpty()) << c.name;
        EXPECT_TRUE(RVModel::Instance()->m_zones.isEmpty()) << c.name;
        EXPECT_FALSE(w->recentMaps().contains(file)) << c.name;
        EXPECT_TRUE(w->saveIfNecessary(false, false, false, false)) << c.name;
        EXPECT_EQ(prompts->asked.size(), 1) << c.name << ": Quit would ask to save";
    }

    // One fixture that reads keeps the map: untitled and modified, to be saved under a new name.
    QByteArray oneLeft = text;
    const int first = oneLeft.indexOf("map_zone_id=\"0001\"");
    ASSERT_GT(first, 0);
    oneLeft.replace(first, int(qstrlen("map_zone_id=\"0001\"")), "map_zone_id=\"0009\"");
    const QString partial = path(QStringLiteral("partial.map"));
    writeText(partial, oneLeft);
    prompts->asked.clear();
    prompts->paths = {partial};
    w->on_actionOpen_triggered();
    QCoreApplication::processEvents();
    EXPECT_EQ(prompts->titles(), QStringList{QStringLiteral("Error")});
    EXPECT_EQ(RVModel::Instance()->m_pmus.size(), 1);
    EXPECT_TRUE(w->currentFile().isEmpty());
    EXPECT_TRUE(w->isWindowModified());
}

// While the world-scale line is drawn the status line gives its ends and length.
TEST_F(DocumentTest, StatusLineMeasuresTheWorldScaleLine)
{
    MapGraphicsScene* scene = w->scene();
    scene->setSnapToGrid(false);
    w->form()->actionWorldScaleTool->trigger();
    auto send = [&](QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QGraphicsSceneMouseEvent e(type);
        e.setScenePos(at);
        e.setButton(button);
        e.setButtons(buttons);
        QCoreApplication::sendEvent(scene, &e);
    };
    send(QEvent::GraphicsSceneMousePress, {50, 50}, Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(w->statusBar()->currentMessage(), QStringLiteral("World Scale Tool - click and drag to measure"));
    send(QEvent::GraphicsSceneMouseMove, {50, 50}, Qt::NoButton, Qt::LeftButton);
    send(QEvent::GraphicsSceneMouseMove, {80.5, 90}, Qt::NoButton, Qt::LeftButton);
    ASSERT_NE(scene->measuringLine(), nullptr);
    EXPECT_EQ(w->statusBar()->currentMessage(),
              QStringLiteral("World Scale: 50, 50 \u2192 80.5, 90 = \u2206 50.3016 pixels"))
        << qPrintable(w->statusBar()->currentMessage());
    // Another tool: no measurement any more.
    w->form()->actionMoveTool->trigger();
    EXPECT_EQ(scene->measuringLine(), nullptr);
}

// Map paths that are no regular file, or far too large, are refused before
// anything is read: at once, without reading into memory, with the message
// of a bad map, and the last load is not taken for a crash.
TEST_F(DocumentTest, PathsThatAreNoMapFileAreRefusedAtOnce)
{
    const QString fifo = path(QStringLiteral("pipe.map"));
    ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    const QString large = path(QStringLiteral("large.map"));
    writeText(large, "<!DOCTYPE KXML>\n<KXML version=\"13\">\n");
    ASSERT_EQ(::truncate(large.toLocal8Bit().constData(), off_t(1) << 30), 0);  // sparse
    const QString folder = path(QStringLiteral("folder.map"));
    ASSERT_TRUE(QDir().mkpath(folder));

    for (const QString& map : {QStringLiteral("/dev/zero"), fifo, folder, large}) {
        SCOPED_TRACE(map.toStdString());
        // A writer on the pipe: a reader that opened it would get a whole
        // valid map and read it, instead of refusing it.
        QProcess writer;
        if (map == fifo) {
            writer.start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("printf '%s' \"$0\" > \"$1\""),
                                                 QStringLiteral("<KXML version=\"13\"></KXML>"), fifo});
            ASSERT_TRUE(writer.waitForStarted());
        }
        prompts->asked.clear();
        const long before = peakKiB();
        QElapsedTimer clock;
        clock.start();
        w->loadFile(map, false);
        const qint64 ms = clock.elapsed();
        const long grown = peakKiB() - before;
        if (writer.state() != QProcess::NotRunning) {
            writer.kill();
            writer.waitForFinished();
        }
        RecordProperty("refused_ms", int(ms));
        std::printf("%s refused in %lld ms, peak memory grown by %ld KiB\n", qPrintable(map), qint64(ms), grown);
        EXPECT_LT(grown, 64 * 1024);
        ASSERT_EQ(prompts->asked.size(), 1);
        EXPECT_EQ(prompts->asked[0].title, QStringLiteral("ERROR"));
        EXPECT_EQ(prompts->asked[0].text, QStringLiteral("\"%1\" is not a valid Map file").arg(map));
        EXPECT_FALSE(QSettings().value(QStringLiteral("crashedLoadingMap")).toBool());
        EXPECT_TRUE(w->currentFile().isEmpty());
    }
}

// A save into a full file system says why it failed, in the box and in the
// log, and leaves the old file as it was: with no room left, and with room for
// a part of the map, where the write is cut short.
TEST_F(DocumentTest, SaveIntoAFullFileSystemNamesTheCause)
{
    const SmallTmpfs tmpfs(path(QStringLiteral("small")));
    if (!tmpfs.why().isEmpty())
        GTEST_SKIP() << "no 2 MB tmpfs to fill here (" << tmpfs.why().toStdString() << ")";
    const QString small = tmpfs.at();

    RVZone* zone = RVModel::Instance()->createNewZone();
    for (quint32 sn = 0x0A000001; sn <= 0x0A000010; ++sn)
        ASSERT_NE(addFixture(sn, zone->m_uuid), nullptr);
    const QString map = small + QStringLiteral("/site.map");
    ASSERT_TRUE(w->saveFile(map));
    const QByteArray old = fwtest::readAll(map);
    // Pages of the file system: the room left is two or three of them.
    constexpr qint64 page = 4096;
    ASSERT_GT(old.size(), 4 * page);
    ASSERT_NE(addFixture(0x0A000011, zone->m_uuid), nullptr);
    for (const qint64 room : {qint64(0), 2 * page}) {
        SCOPED_TRACE(room);
        QFile filler(small + QStringLiteral("/filler"));
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const QByteArray block(64 * 1024, 'f');
        while (filler.write(block) == block.size()) {
        }
        // Down to the last bytes the file system has.
        while (filler.write("f", 1) == 1) {
        }
        ASSERT_TRUE(filler.resize(filler.size() - room));
        filler.close();
        prompts->asked.clear();
        fwtest::LogCapture log(1);
        EXPECT_FALSE(w->saveFile(map));
        const QString cause = QString::fromLocal8Bit(std::strerror(ENOSPC));
        ASSERT_EQ(prompts->asked.size(), 1);
        EXPECT_EQ(prompts->asked[0].title, QStringLiteral("Application"));
        EXPECT_EQ(prompts->asked[0].text, QStringLiteral("Cannot write file %1").arg(map));
        EXPECT_EQ(prompts->asked[0].informativeText.toStdString(), cause.toStdString());
        EXPECT_EQ(log.matching(QStringLiteral("Cannot write")).filter(cause).size(), 1)
            << log.lines().join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(fwtest::readAll(map), old);
        EXPECT_EQ(QDir(small).entryList(QDir::Files | QDir::Hidden), (QStringList{QStringLiteral("filler"),
                                                                                  QStringLiteral("site.map")}));
        ASSERT_TRUE(filler.remove());
    }
}

// Autosave into a file system that stays full: each change's copy fails (and
// is logged), one box says so; once a copy is written again, the next full
// disk is told again, once.
TEST_F(DocumentTest, AutosaveOnAFullFileSystemIsToldOnce)
{
    const SmallTmpfs tmpfs(path(QStringLiteral("small")));
    if (!tmpfs.why().isEmpty())
        GTEST_SKIP() << "no 2 MB tmpfs to fill here (" << tmpfs.why().toStdString() << ")";
    const QString small = tmpfs.at();
    freshWindow();

    RVZone* zone = RVModel::Instance()->createNewZone();
    ASSERT_NE(addFixture(0x0A000001, zone->m_uuid), nullptr);
    const QString map = small + QStringLiteral("/site.map");
    ASSERT_TRUE(w->saveFile(map));
    const QString copy = MainWindow::generateAutoSaveFileName(map);
    const QString filler = small + QStringLiteral("/filler");
    // Down to the last byte the file system has.
    const auto fillUp = [&] {
        QFile file(filler);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return false;
        const QByteArray block(64 * 1024, 'f');
        while (file.write(block) == block.size()) {
        }
        while (file.write("f", 1) == 1) {
        }
        return true;
    };
    const QString cause = QString::fromLocal8Bit(std::strerror(ENOSPC));
    prompts->asked.clear();
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        const bool hadCopy = QFile::exists(copy);
        const QByteArray before = hadCopy ? fwtest::readAll(copy) : QByteArray();
        ASSERT_TRUE(fillUp());
        fwtest::LogCapture log(1);
        for (int i = 0; i < 5; ++i)
            change();
        EXPECT_EQ(log.matching(QStringLiteral("Cannot write")).filter(cause).size(), 5)
            << log.lines().join(QLatin1Char('\n')).toStdString();
        ASSERT_EQ(prompts->asked.size(), round);
        EXPECT_EQ(prompts->asked.back().text, QStringLiteral("Cannot write Auto-Save file \"%1\".").arg(copy));
        EXPECT_EQ(prompts->asked.back().informativeText.toStdString(), cause.toStdString());
        // The copy of before, if any, stays as it was.
        EXPECT_EQ(QFile::exists(copy), hadCopy);
        if (hadCopy) {
            EXPECT_EQ(fwtest::readAll(copy), before);
        }
        // Room again: the next copy is written, without a box.
        ASSERT_TRUE(QFile::remove(filler));
        change();
        EXPECT_TRUE(QFile::exists(copy));
        EXPECT_EQ(prompts->asked.size(), round);
        EXPECT_TRUE(w->isWindowModified());
    }
}

// A failure at another path or for another cause is told again before any copy
// is written; from the first failure until a copy is written the status line
// says that autosave is failing, and why.
TEST_F(DocumentTest, AutosaveFailureElsewhereIsToldAgainAndStaysShown)
{
    const SmallTmpfs tmpfs(path(QStringLiteral("small")));
    if (!tmpfs.why().isEmpty())
        GTEST_SKIP() << "no 2 MB tmpfs to fill here (" << tmpfs.why().toStdString() << ")";
    const QString small = tmpfs.at();
    freshWindow();
    auto* line = w->findChild<QLabel*>(QStringLiteral("autoSaveFailing_label"));
    ASSERT_TRUE(line);
    ASSERT_TRUE(w->statusBar()->isAncestorOf(line));
    EXPECT_TRUE(line->isHidden());

    RVZone* zone = RVModel::Instance()->createNewZone();
    ASSERT_NE(addFixture(0x0A000001, zone->m_uuid), nullptr);
    const QString map = small + QStringLiteral("/site.map");
    ASSERT_TRUE(w->saveFile(map));
    const QString filler = small + QStringLiteral("/filler");
    {
        QFile file(filler);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const QByteArray block(64 * 1024, 'f');
        while (file.write(block) == block.size()) {
        }
        while (file.write("f", 1) == 1) {
        }
    }
    const QString full = QString::fromLocal8Bit(std::strerror(ENOSPC));
    const QString failing = QStringLiteral("Autosave is failing: ");
    const auto boxText = [](const QString& mapPath) {
        return QStringLiteral("Cannot write Auto-Save file \"%1\".").arg(MainWindow::generateAutoSaveFileName(mapPath));
    };
    // The boxes so far, for a failure.
    const auto told = [&] {
        std::string out;
        for (const PromptRequest& r : prompts->asked)
            out += "\n" + r.text.toStdString() + " | " + r.informativeText.toStdString();
        return out;
    };
    prompts->asked.clear();
    for (int i = 1; i <= 5; ++i) {
        SCOPED_TRACE(i);
        change();
        EXPECT_EQ(prompts->asked.size(), 1) << told();
        EXPECT_FALSE(line->isHidden());
        EXPECT_EQ(line->text(), failing + full);
    }
    ASSERT_EQ(prompts->asked.size(), 1);
    EXPECT_EQ(prompts->asked[0].text, boxText(map));

    // Another map's copy, the disk as full: told again, once.
    const QString other = small + QStringLiteral("/other.map");
    w->setCurrentFile(other);
    change();
    change();
    ASSERT_EQ(prompts->asked.size(), 2) << told();
    EXPECT_EQ(prompts->asked[1].text, boxText(other));
    EXPECT_EQ(prompts->asked[1].informativeText.toStdString(), full.toStdString());
    EXPECT_EQ(line->text(), failing + full);

    // The same copy, now on a read-only file system: another cause, told again.
    ASSERT_EQ(::mount(nullptr, small.toLocal8Bit().constData(), nullptr, MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV,
                      nullptr),
              0)
        << std::strerror(errno);
    change();
    change();
    ASSERT_EQ(prompts->asked.size(), 3) << told();
    EXPECT_EQ(prompts->asked[2].text, boxText(other));
    const QString readOnly = prompts->asked[2].informativeText;
    EXPECT_NE(readOnly.toStdString(), full.toStdString());
    EXPECT_FALSE(readOnly.isEmpty());
    EXPECT_EQ(line->text(), failing + readOnly);
    EXPECT_FALSE(line->isHidden());
    fwtest::saveScreenshot(line, QStringLiteral("autosave_failing_status"));

    // Writable with room again: the copy is written, the line goes, no box.
    ASSERT_EQ(::mount(nullptr, small.toLocal8Bit().constData(), nullptr, MS_REMOUNT | MS_NOSUID | MS_NODEV, nullptr), 0)
        << std::strerror(errno);
    ASSERT_TRUE(QFile::remove(filler));
    change();
    EXPECT_TRUE(QFile::exists(MainWindow::generateAutoSaveFileName(other)));
    EXPECT_EQ(prompts->asked.size(), 3) << told();
    EXPECT_TRUE(line->isHidden());
}

namespace {

// Pixels of an image where red stands out: the text of a red line.
int redPixels(const QImage& image)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            n += qRed(p) - qMax(qGreen(p), qBlue(p)) > 100;
        }
    return n;
}

}  // namespace

// The autosave line is about the map on screen, in red: it goes when that map
// is saved or closed or its copy written, and a failure of the map shown
// again is told again. A copy still on its way when its map closes is only
// boxed.
TEST_F(DocumentTest, AutosaveLineIsAboutTheMapOnScreen)
{
    w->show();
    auto* line = w->findChild<QLabel*>(QStringLiteral("autoSaveFailing_label"));
    ASSERT_TRUE(line);
    const QString text = QStringLiteral("Autosave is failing: ") + QString::fromLocal8Bit(std::strerror(ENOENT));
    struct Case
    {
        const char* name;
        std::function<void(const QString& folder)> leave;
    };
    const Case cases[] = {
        {"saved", [&](const QString&) { ASSERT_TRUE(w->saveFile(path(QStringLiteral("site.map")))); }},
        {"closed", [&](const QString&) { w->resetWindow(); }},
        {"its copy written",
         [&](const QString& folder) {
             ASSERT_TRUE(QDir().mkpath(folder));
             change();
             ASSERT_TRUE(QDir(folder).removeRecursively());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A folder that is not there: the copy fails whoever runs the test.
        const QString folder = path(QStringLiteral("gone-%1").arg(int(&c - cases)));
        const QString map = folder + QStringLiteral("/site.map");
        const QString copy = MainWindow::generateAutoSaveFileName(map);
        w->setCurrentFile(map);
        prompts->asked.clear();
        change();
        ASSERT_FALSE(line->isHidden());
        EXPECT_EQ(line->text().toStdString(), text.toStdString());
        EXPECT_EQ(line->toolTip().toStdString(), (text + QLatin1Char('\n') + copy).toStdString());
        EXPECT_GT(redPixels(line->grab().toImage()), 0);
        ASSERT_EQ(prompts->asked.size(), 1);

        c.leave(folder);
        EXPECT_TRUE(line->isHidden());
        // The map on screen again, its copy failing again: told and shown again.
        w->setCurrentFile(map);
        change();
        EXPECT_FALSE(line->isHidden());
        EXPECT_EQ(prompts->asked.size(), 2);
    }

    // The map closed while its first failing copy is still on its way.
    const QString map = path(QStringLiteral("gone-late/site.map"));
    w->setCurrentFile(map);
    prompts->asked.clear();
    w->slotMapChanged();
    QCoreApplication::processEvents();
    w->resetWindow();
    w->waitForAutoSaveCopies();
    QCoreApplication::processEvents();
    ASSERT_EQ(prompts->asked.size(), 1);
    EXPECT_EQ(prompts->asked[0].text,
              QStringLiteral("Cannot write Auto-Save file \"%1\".").arg(MainWindow::generateAutoSaveFileName(map)));
    EXPECT_TRUE(line->isHidden());
}

// A cause that holds the copy's whole path (a read-only copy) in a deep
// folder: the window keeps its width, the line is cut and its tooltip whole.
TEST_F(DocumentTest, AutosaveLineKeepsTheWindowWidth)
{
    const SmallTmpfs tmpfs(path(QStringLiteral("small")));
    if (!tmpfs.why().isEmpty())
        GTEST_SKIP() << "no 2 MB tmpfs to make read-only here (" << tmpfs.why().toStdString() << ")";
    const QString small = tmpfs.at();
    freshWindow();
    w->show();
    auto* line = w->findChild<QLabel*>(QStringLiteral("autoSaveFailing_label"));
    ASSERT_TRUE(line);

    const QString folder =
        small + QStringLiteral("/%1/%2").arg(QString(60, QLatin1Char('a')), QString(60, QLatin1Char('b')));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString map = folder + QStringLiteral("/site.map");
    const QString copy = MainWindow::generateAutoSaveFileName(map);
    w->setCurrentFile(map);
    change();
    ASSERT_TRUE(QFile::exists(copy));
    ASSERT_EQ(::mount(nullptr, small.toLocal8Bit().constData(), nullptr, MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV,
                      nullptr),
              0)
        << std::strerror(errno);
    QCoreApplication::processEvents();
    const int width = w->width();
    prompts->asked.clear();
    change();
    QCoreApplication::processEvents();
    ASSERT_EQ(prompts->asked.size(), 1);
    ASSERT_FALSE(line->isHidden());
    EXPECT_TRUE(line->text().contains(copy)) << line->text().toStdString();
    EXPECT_EQ(w->width(), width);
    EXPECT_LT(line->width(), line->fontMetrics().horizontalAdvance(line->text()));
    EXPECT_EQ(line->toolTip().toStdString(), line->text().toStdString());
    fwtest::saveScreenshot(w.get(), QStringLiteral("autosave_failing_long_path"));
}
