/*
 * Drives the main window's map import and template saving from small files written to a scratch
 * folder, then checks the shared model, the boxes shown, the log and the autosave copy. The
 * ImportTest fixture builds a window with scripted prompts and captures Qt messages, so a test
 * queues its answers first, imports, and then reads what was asked and logged. The map lives in
 * the RVModel singleton, the settings and the fixture catalogue outlive a single test, and so
 * SetUp and TearDown reset them in a fixed order. Expected positions are worked out from the
 * crosshair, and expected line numbers count from the first line of the file, header, comments and
 * empty lines included.
 */
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QSortFilterProxyModel>
#include <QStandardPaths>
#include <memory>
#include <zlib.h>

#include "appservices.h"
#include "appversion.h"
#include "gateway.h"
#include "kxdebug.h"
#include "kxservices.h"
#include "mainwindow.h"
#include "mapgraphicsscene.h"
#include "mapitem.h"
#include "platformmap.h"
#include "pmu.h"
#include "pmu_remote.h"
#include "rvcontainermodel.h"
#include "rvmodel.h"
#include "rvnetwork.h"
#include "rvrule.h"
#include "rvzone.h"
#include "scriptedprompts.h"
#include "tcpembergateway.h"
#include "testhome.h"

namespace {

// Messages seen since SetUp last cleared the list. It is global because a Qt message handler is a
// plain function and cannot reach the fixture.
QStringList g_log;
// The handler in force before the test, kept so that capture can pass messages on and TearDown can
// put it back.
QtMessageHandler g_previous = nullptr;

// Records the message whatever its type, but passes on only those above debug level, so the raised
// debug level does not flood the test output while warnings still show.
void capture(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    g_log << message;
    if (type != QtDebugMsg && g_previous)
        g_previous(type, context, message);
}

// Returns void because the ASSERT macros need it; a failed open ends this function and marks the
// test failed, but does not by itself stop the caller. The file is closed when f goes out of
// scope, so the bytes can be read back as soon as this returns.
void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// A file that cannot be opened reads as empty, so a count over the result gives 0 and the
// comparison in the test fails rather than the read.
QByteArray readBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Runs a tool; its exit code (-1 when it did not run) and its output.
int run(const QString& program, const QStringList& args, QByteArray* out = nullptr)
{
    QProcess p;
    p.start(program, args);
    // False both when the program could not start and when it is still running after 60 seconds;
    // either way the caller gets -1, which no check here takes for success.
    if (!p.waitForFinished(60000))
        return -1;
    if (out)
        *out = p.readAllStandardOutput();
    // A crashed process has no meaningful exit code, so it too counts as -1.
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// A catalogue of "KXE" revision 07 and two adapters, sealed with its checksum.
bool loadKxeCatalogue(const QString& path)
{
    // The attributes shared by the three entries, including the closing of the element, so that
    // the entries differ only in product code, type and name.
    const QByteArray rest = "w=\"Ember\" b=\"1\" m=\"1\" p0=\"1.0\" p1=\"2.0\" p100=\"50.0\" l=\"80\" h=\"90\" d=\"40\" i=\"0\"/>\n";
    const QByteArray text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                            "<fixtures version=\"1\" release=\"1\" checksum=\"0xDEADBEEF\">\n"
                            "  <f p=\"0x00090107\" t=\"Gen3\" n=\"KXE\" " + rest +
                            "  <f p=\"0x00070101\" t=\"KXA\" n=\"KXA-FA\" " + rest +
                            "  <f p=\"0x00070201\" t=\"KXA\" n=\"KXA-V-UNIV\" " + rest +
                            "</fixtures>\n";
    // The checksum is taken over the text while the placeholder still stands in the checksum
    // attribute, so it must be computed before the replacement below. Any change to the text above
    // is covered automatically.
    const unsigned long crc =
        crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(text.constData()), uInt(text.size()));
    QByteArray sealed = text;
    // Padding to eight digits keeps the sealed value as long as the placeholder: a sum of 0x1A2B3C
    // is written 0x001A2B3C. Only the digits are put in upper case, the 0x prefix is not.
    sealed.replace("0xDEADBEEF", "0x" + QByteArray::number(qulonglong(crc), 16).rightJustified(8, '0').toUpper());
    writeBytes(path, sealed);
    // The loader gives zero on success, hence the negation.
    return !platformmap_load_fixtures_file(path);
}

// Common ground of the tests: a scratch folder, scripted prompts, a fresh window and an empty log.
// The order in TearDown matters, since the window, the singleton model and the prompts refer to
// state that outlives or underlies them.
class ImportTest : public ::testing::Test
{
protected:
    // Declared first, so it is built before SetUp runs and destroyed after the other members.
    KXServicesScope servicesScope{appServices()};

    void SetUp() override
    {
        QSettings s;
        s.clear();
        s.setValue(QStringLiteral("firstRun"), QLatin1String(kAppVersion));
        s.setValue(QStringLiteral("editor_name"), QStringLiteral("Tester"));
        MainWindow::s_appIsInitialized = false;
        QDir().mkpath(MainWindow::getDocumentsDirPath());
        // A copy left by an earlier test would make the checks that no autosave exists yet, and
        // the counts read from it, meaningless.
        QFile::remove(MainWindow::generateAutoSaveFileName(QString()));
        dir = QString::fromStdString(fwtest::freshDir("import").string());
        prompts = std::make_unique<ScriptedPrompts>();
        w = std::make_unique<MainWindow>();
        w->resetWindow();
        m = RVModel::Instance();
        // Cleared after the window is up, so the log holds only what the test itself causes. The
        // level is raised next because the tests look for messages about skipped lines and bad
        // cells.
        g_log.clear();
        level = g_kxlibDebugLevel;
        g_kxlibDebugLevel = 100;
        g_previous = qInstallMessageHandler(capture);
        platform first;
        // Whether an entry with index 0 exists tells if a catalogue was loaded before the test,
        // which TearDown needs in order to restore the same state.
        hadCatalogue = platformmap_get_platform_by_index(first, 0);
    }
    void TearDown() override
    {
        // The handler goes back before anything is torn down, so messages from the teardown are no
        // longer collected.
        qInstallMessageHandler(g_previous);
        g_kxlibDebugLevel = level;
        // Puts back the catalogue a test replaced (none, or the shipped one).
        platformmap_load_fixtures_file(hadCatalogue ? QCoreApplication::applicationDirPath() +
                                                          QStringLiteral("/../Resources/fixtures.xml")
                                                    : path(QStringLiteral("missing.xml")));
        // The window goes before the model is emptied. No event loop runs between tests, so
        // objects released with deleteLater would linger unless their deferred deletes are sent by
        // hand. The prompts go last and stay available until then.
        w.reset();
        RVModel::Instance()->purge();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        prompts.reset();
    }
    QString path(const QString& name) const { return dir + QLatin1Char('/') + name; }
    // Calls importFile directly, so neither the file chooser nor the question about unsaved
    // changes from the menu action appears. The map is not reset, so a second import in the same
    // test adds to or updates the first. The default name is overwritten on each call.
    void import(const QByteArray& text, const QString& name = QStringLiteral("in.csv"))
    {
        writeBytes(path(name), text);
        w->importFile(path(name));
    }
    QPointF crosshair() const
    {
        // Reads the position back from the scene instead of trusting the point a test has set, so
        // the expected positions hold even if the scene adjusted it.
        QPointF p;
        w->scene()->getCrosshairPos(p);
        return p;
    }
    bool logged(const QString& text) const
    {
        // Matches any part of a line and is case-sensitive; it searches all messages since SetUp,
        // not just those of the last import.
        for (const QString& line : g_log) {
            if (line.contains(text))
                return true;
        }
        return false;
    }
    // count(//PMU) of the map saved now.
    int savedFixtureCount(const QString& name)
    {
        const QString map = path(name);
        // The saved file is counted by xmllint rather than read back by the program, so an error
        // shared by saving and loading cannot hide. A failure gives -1, which no expected count
        // equals.
        if (m->save(map) != RVSaveStatus::Success)
            return -1;
        QByteArray out;
        if (run(QStringLiteral("xmllint"), {QStringLiteral("--xpath"), QStringLiteral("count(//PMU)"), map}, &out) != 0)
            return -1;
        return out.trimmed().toInt();
    }
    // Null when no fixture has the serial number; tests use this both to find fixtures and to show
    // that a row added nothing.
    PMU* pmu(quint64 sn) { return m->getPMUbySN(sn); }

    QString dir;
    // Declared before the window, so even without TearDown the window would be destroyed first.
    std::unique_ptr<ScriptedPrompts> prompts;
    std::unique_ptr<MainWindow> w;
    // The singleton, not owned; it survives the test and is emptied by purge in TearDown.
    RVModel* m = nullptr;
    int level = 0;
    bool hadCatalogue = false;
};

}  // namespace

// CR-only and LF-only files read like CRLF files, through the menu action,
// which remembers the import folder; comments and empty lines before the
// header are skipped.
TEST_F(ImportTest, LineEndingsAllReadTheSame)
{
    const QList<QByteArray> rows = {"# site schedule", "", "SN,Name,Zone", "0A000001,One,Lobby", "",
                                    "0A000002,Two,Lobby", "/ comment", "0A000003,Three,Hall"};
    QList<int> counts;
    for (const QByteArray& end : {QByteArray("\r\n"), QByteArray("\r"), QByteArray("\n")}) {
        // Starts each pass from an empty map; otherwise the same serial numbers would already be
        // there and a file that read nothing could still show three fixtures.
        w->resetWindow();
        // counts.size() is 0, 1 and 2 in turn, so the passes use separate files: ends0.csv,
        // ends1.csv and ends2.csv.
        const QString file = path(QStringLiteral("ends%1.csv").arg(counts.size()));
        writeBytes(file, rows.join(end) + end);
        prompts->paths = {file};
        w->on_actionImport_triggered();
        counts << savedFixtureCount(QStringLiteral("ends%1.map").arg(counts.size()));
        EXPECT_EQ(m->m_zones.size(), 2);
        EXPECT_EQ(pmu(0x0A000003)->m_mapName, QStringLiteral("Three"));
    }
    EXPECT_EQ(counts, (QList<int>{3, 3, 3}));
    ASSERT_FALSE(prompts->files.isEmpty());
    EXPECT_EQ(prompts->files.last().caption, QStringLiteral("Import Map Data"));
    EXPECT_EQ(prompts->files.last().filter, QStringLiteral("CSV Files (*.csv);;All Files (*.* *)"));
    // The last chooser starts in the folder of the import before it, with a dummy file name added,
    // which shows that the folder was remembered.
    EXPECT_EQ(prompts->files.last().dir, dir + QStringLiteral("/dummy.txt"));
    EXPECT_TRUE(logged(QStringLiteral("Skipped comment line 1: # site schedule")));
    EXPECT_TRUE(logged(QStringLiteral("Skipped comment line 7: / comment")));
}

// The boxes of an import that does not run, none of which changes the map.
TEST_F(ImportTest, RefusedImports)
{
    // Unsaved changes make the menu action ask first. The Cancel below answers that question, and
    // the second box is only the notice that nothing was imported; the chooser must not have
    // opened.
    w->setWindowModified(true);
    prompts->answers = {QMessageBox::Cancel};
    w->on_actionImport_triggered();
    EXPECT_TRUE(prompts->files.isEmpty());
    ASSERT_EQ(prompts->asked.size(), 2);
    EXPECT_EQ(prompts->asked[1].title, QStringLiteral("Canceled"));
    EXPECT_EQ(prompts->asked[1].text, QStringLiteral("No Import performed."));

    // Emptied so that the indexes below start at the boxes of the next two imports: the absent
    // file gives one, and the header with neither a serial number nor a zone column gives the
    // other.
    prompts->asked.clear();
    w->importFile(path(QStringLiteral("absent.csv")));
    import("name,x,y\r\nOne,1,2\r\n");
    ASSERT_EQ(prompts->asked.size(), 2);
    EXPECT_EQ(prompts->asked[0].title, QStringLiteral("Error"));
    EXPECT_EQ(prompts->asked[0].text, QStringLiteral("Failed to open \"%1\"").arg(path(QStringLiteral("absent.csv"))));
    EXPECT_EQ(prompts->asked[1].title, QStringLiteral("Import Error"));
    EXPECT_EQ(prompts->asked[1].text,
              QStringLiteral("The import file must have at least a serial number or zone name column."));
    EXPECT_TRUE(m->m_pmus.isEmpty());
    EXPECT_TRUE(m->m_zones.isEmpty());
}

// Without x and y, 120 fixtures of one zone fill columns of 50, 50 and 20 from
// the crosshair, 32 apart; the next zone starts a fourth column. The table is
// reset once and the map is autosaved once, at the end.
TEST_F(ImportTest, GridColumnsFromTheCrosshair)
{
    QPointF start(200, 104);
    w->setCrosshairPos(start);
    const QPointF origin = crosshair();
    QByteArray text = "sn,zone\r\n";
    // The serial number is 0B followed by i as six hexadecimal digits, so i = 119 gives 0B000077.
    for (int i = 0; i < 120; ++i)
        text += QByteArray("0B") + QByteArray::number(i, 16).rightJustified(6, '0') + ",Lobby\r\n";
    text += "0C999999,Hall\r\n";
    int resets = 0;
    // Context object of the connection. It is declared after resets and so destroyed first, which
    // cuts the connection before the counter it writes to is gone.
    QObject counter;
    QObject::connect(m->m_pmuContainerModel, &QAbstractItemModel::modelReset, &counter, [&resets] { ++resets; });
    import(text);
    // One reset for 121 rows shows that the table is refreshed at the end of the import and not
    // row by row.
    EXPECT_EQ(resets, 1);
    ASSERT_EQ(m->m_pmus.size(), 121);
    for (int i = 0; i < 120; ++i) {
        PMU* p = pmu(0x0B000000u + quint64(i));
        ASSERT_NE(p, nullptr);
        // The integer division gives the column and the remainder the row: i = 75 falls in column
        // 1, row 25, which is 32 to the right and 800 down from the crosshair.
        const QPointF want = origin + QPointF(32.0 * (i / 50), 32.0 * (i % 50));
        EXPECT_EQ(p->position(), want) << i;
        ASSERT_NE(p->mapItem(), nullptr);
        EXPECT_EQ(p->mapItem()->lastPos, want);
        EXPECT_EQ(p->mapItem()->scene(), w->scene());
    }
    // The 120 Lobby fixtures use columns 0 to 2, so Hall begins at column 3, 3 * 32 = 96 to the
    // right and back at the top.
    EXPECT_EQ(pmu(0x0C999999)->position(), origin + QPointF(96, 0));
    EXPECT_EQ(m->m_pmuProxyModel->rowCount(), 121);
    EXPECT_FALSE(w->isBulkChange());
    EXPECT_FALSE(m->m_bulkUpdate);
    const QString copy = MainWindow::generateAutoSaveFileName(QString());
    // The import only schedules the autosave, so no copy exists yet; flushAutoSave forces the
    // write that the count below then reads. The space in the searched tag keeps longer element
    // names out of the count.
    EXPECT_FALSE(QFile::exists(copy));
    w->flushAutoSave();
    EXPECT_EQ(readBytes(copy).count("<PMU "), 121);
}

// A barcode gives serial number, revision and the catalogue's product code;
// malformed serial cells log their line and import nothing.
TEST_F(ImportTest, BarcodesAndMalformedSerials)
{
    ASSERT_TRUE(loadKxeCatalogue(path(QStringLiteral("fixtures.xml"))));
    QString lobby = QStringLiteral("Lobby");
    bool created = false;
    // Puts Lobby on A01 beforehand, since the file has no network column; the fixture is expected
    // on A01 below.
    w->findOrCreateZoneForImport(lobby, created, QStringLiteral("A01"));
    // In turn: a digit that is not hexadecimal, a revision of one digit, no separators, the wrong
    // separators, only six digits, and plain text.
    const QList<QByteArray> bad = {"0A1B2C3G-KXE-07", "0A1B2C3D-KXE-7", "0A1B2C3DKXE07", "0A1B2C3D:KXE:07",
                                   "0A1B2C", "serial"};
    QByteArray text = "Barcode,Zone\r\n0A1B2C3D-KXE-07,Lobby\r\n";
    for (const QByteArray& cell : bad)
        text += cell + ",Lobby\r\n";
    import(text);

    ASSERT_EQ(m->m_pmus.size(), 1);
    PMU* p = pmu(0x0A1B2C3D);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->m_EEhwRev, 7u);
    EXPECT_EQ(p->m_EEprodCode, 0x00090107u);
    EXPECT_EQ(p->m_mapName, QStringLiteral("KX 0a1b2c3d"));
    EXPECT_EQ(p->m_networkId, QStringLiteral("A01"));
    for (int i = 0; i < bad.size(); ++i) {
        const QString line = QStringLiteral("Skipped line %1: %2,Lobby").arg(i + 3).arg(QString::fromLatin1(bad[i]));
        EXPECT_TRUE(logged(line)) << line.toStdString();
    }
}

// Header and cell rules: a quoted header cell matches nothing, "sn" wins over
// "serial number", quoted commas and doubled quotes survive, a seven-digit
// serial number reads with a leading 0, and "N.A." always makes a new fixture.
TEST_F(ImportTest, HeaderAndCellForms)
{
    import("\"Name\", Serial Number ,SN,pmu name\r\n"
           "x,00000001,A000001,\"Smith, \"\"J\"\"\"\r\n"
           "x,00000002,N.A.,first\r\n"
           "x,00000003,N.A.,second\r\n");
    ASSERT_EQ(m->m_pmus.size(), 3);
    // The SN cell A000001 supplies the number and the pmu name cell the name; the x under the
    // quoted header and the 00000001 under Serial Number leave no trace.
    EXPECT_EQ(pmu(0x0A000001)->m_mapName, QStringLiteral("Smith, \"J\""));
    EXPECT_EQ(pmu(0x0A000001)->m_EEname, QStringLiteral("Smith, \"J\""));
    int unnumbered = 0;
    // A fixture from an "N.A." row has serial number 0. Adding the comparison counts them, and two
    // show that the second such row did not update the first.
    for (PMU* p : m->m_pmus)
        unnumbered += p->m_EEsn == 0;
    EXPECT_EQ(unnumbered, 2);
    EXPECT_EQ(m->m_zones.size(), 1);
    // Without a zone column the three fixtures share one zone with this fixed name.
    EXPECT_EQ(m->m_zones[0]->m_name, QStringLiteral("Zone from Import"));
}

// Adapter rows: expected children read as hexadecimal on adapters only,
// KXA-V fixtures get the default characterization of their serial range, and
// network Z01 always means the child-adapter zone.
TEST_F(ImportTest, AdapterRows)
{
    ASSERT_TRUE(loadKxeCatalogue(path(QStringLiteral("fixtures.xml"))));
    // The characterizations are read from the user's data folder, not from the scratch folder of
    // the test, so the file written here has to be removed again by the test.
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                         QStringLiteral("/Fieldwright");
    ASSERT_TRUE(QDir().mkpath(data));
    const QString kxfc = data + QStringLiteral("/kx_fixture_characterizations.kxfc");
    QByteArray characterizations = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<KXFC version=\"1\" release=\"9999\">\n";
    for (const char* uuid : {"{8e79a27d-e38d-46b7-8070-c5ad95ae3854}", "{359b0390-9669-479f-926e-b9d024914749}"})
        characterizations += QByteArray("<FixtureCharacterization><uuid>") + uuid +
                             "</uuid><name>Default</name><curve>0, 6553, 13107, 19660, 26214, 128, 160, 192, 224, "
                             "66238</curve><mindim>55</mindim></FixtureCharacterization>\n";
    writeBytes(kxfc, characterizations + "</KXFC>\n");

    // The two KXA-V serial numbers, 0C000010 and 0C006000, lie in different ranges and so must get
    // different defaults. The plain serial number on the second row has the same children cell as
    // the adapter, to show that it is ignored there.
    const QByteArray text = "sn,zone,network,expected children\r\n"
                            "0C000001-KXA-FA-01,Lobby,A01,10\r\n"
                            "0A000002,Lobby,A01,10\r\n"
                            "0C000010-KXA-V-UNIV-01,Lobby,A01,\r\n"
                            "0C006000-KXA-V-UNIV-01,Lobby,A01,\r\n"
                            "0A000020,Kids,Z01,\r\n";
    import(text);
    // Taken between two imports of the same rows; the second must not load the characterizations
    // again as duplicates.
    const qsizetype held = m->m_fixtureCharacterizations.size();
    import(text, QStringLiteral("again.csv"));
    // Removed before the first ASSERT that follows, since a failing one would return early and
    // leave the file to influence later tests.
    QFile::remove(kxfc);

    // The cell 10 is read as hexadecimal, hence 16. The same cell on the fixture that is no
    // adapter leaves the count at 0.
    EXPECT_EQ(pmu(0x0C000001)->m_expectedDaliChildCount, 16);
    EXPECT_EQ(pmu(0x0A000002)->m_expectedDaliChildCount, 0);
    EXPECT_EQ(pmu(0x0C000010)->m_fixtureCharacterizationUuid,
              QUuid(QStringLiteral("{8e79a27d-e38d-46b7-8070-c5ad95ae3854}")));
    EXPECT_EQ(pmu(0x0C006000)->m_fixtureCharacterizationUuid,
              QUuid(QStringLiteral("{359b0390-9669-479f-926e-b9d024914749}")));
    EXPECT_TRUE(pmu(0x0C000001)->m_fixtureCharacterizationUuid.isNull());
    EXPECT_EQ(m->m_fixtureCharacterizations.size(), held);
    EXPECT_GE(held, 2);
    ASSERT_GE(prompts->asked.size(), 1);
    EXPECT_EQ(prompts->asked[0].text,
              QStringLiteral("Fieldwright assigned a default Fixture Characterization to 2 KXA-based fixture(s)."));

    // The row names the zone Kids, but its network Z01 overrides the name: the fixture lands in
    // this zone, and Kids is not created at all.
    RVZone* child = m->getRVZonebyName(QStringLiteral("* Child KXA Zone"));
    ASSERT_NE(child, nullptr);
    EXPECT_TRUE(child->m_flags & 8);
    EXPECT_EQ(pmu(0x0A000020)->m_zoneId, child->m_zoneId);
    EXPECT_TRUE(pmu(0x0A000020)->m_flags & 64);
    EXPECT_EQ(m->getRVZonebyName(QStringLiteral("Kids")), nullptr);
}

// The database export read back by the import gives the same texts: quotes,
// commas and line breaks (a Windows line break comes back as a line feed).
TEST_F(ImportTest, DatabaseExportReadsBackToTheSameTexts)
{
    RVZone* zone = m->createNewZone();
    // One text for each thing that CSV must quote: quotes, a comma, both together, a line feed and
    // a Windows line break.
    const QStringList texts = {QStringLiteral("say \"hi\""), QStringLiteral("A, B"), QStringLiteral("both \"x\", y"),
                               QStringLiteral("first\nsecond"), QStringLiteral("dos\r\nline")};
    for (int i = 0; i < texts.size(); ++i) {
        auto* p = new PMU_Remote();
        p->m_EEsn = 0x0A000001 + i;
        p->m_mapName = QStringLiteral("F%1").arg(i);
        p->m_networkId = QStringLiteral("A01");
        p->m_description = texts[i];
        // The model takes the fixture over once it is added; nothing here deletes it.
        ASSERT_TRUE(m->addPMU(p, zone->m_uuid, true));
    }
    const QString db = path(QStringLiteral("db.csv"));
    ASSERT_EQ(m->exportModelForDatabase(db), RVSaveStatus::Success);
    // Empties the map, so that whatever is found after the import can only come from the exported
    // file.
    w->resetWindow();
    ASSERT_TRUE(m->m_pmus.isEmpty());
    w->importFile(db);
    ASSERT_EQ(m->m_pmus.size(), texts.size());
    // Only the last text contains a Windows line break, so the replacement changes what is
    // expected for that one alone.
    for (int i = 0; i < texts.size(); ++i)
        EXPECT_EQ(pmu(0x0A000001 + i)->m_description, QString(texts[i]).replace(QLatin1String("\r\n"), QLatin1String("\n")));
}

// Cancel at the zone network question keeps the rows before it, adds nothing
// of its own row, still resets the tables once and autosaves.
TEST_F(ImportTest, CancelAtZoneNetworkMove)
{
    import("sn,zone,network\r\n0A000001,Lobby,A01\r\n");
    ASSERT_EQ(m->m_pmus.size(), 1);
    // Writes the autosave of the first import now, so the count at the end can reach 2 only
    // through a write made after the cancelled import.
    w->flushAutoSave();
    // The testers watch the four models through the second import and stop the program on an
    // inconsistent signal, such as rows that change without notice. They are made after the first
    // import, so they start from a map with content.
    std::vector<std::unique_ptr<QAbstractItemModelTester>> testers;
    for (QAbstractItemModel* model : std::initializer_list<QAbstractItemModel*>{
             m->m_pmuContainerModel, m->m_pmuProxyModel, m->m_zoneContainerModel, m->m_networkContainerModel})
        testers.push_back(
            std::make_unique<QAbstractItemModelTester>(model, QAbstractItemModelTester::FailureReportingMode::Fatal));
    const int networks = int(m->m_networks.size());

    prompts->answers = {QMessageBox::Cancel};
    import("sn,zone,network\r\n0A000002,Hall,A02\r\n0A000003,lobby,A05\r\n0A000004,Hall,A02\r\n");
    ASSERT_EQ(prompts->titles(), QStringList{QStringLiteral("Zone Network Move")});
    // The row says lobby, yet the question names Lobby: zone names match without regard to case
    // and the stored spelling is shown.
    EXPECT_EQ(prompts->asked[0].text.left(60),
              QStringLiteral("Zone 'Lobby' is currently in network A01. The import file wa"));
    EXPECT_EQ(prompts->asked[0].defaultButton, QMessageBox::Yes);

    // The fixture from the first import and 0A000002 from the row before the question. 0A000004
    // would need no question but comes after the cancelled row, so it is not read.
    EXPECT_EQ(m->m_pmus.size(), 2);
    EXPECT_EQ(pmu(0x0A000003), nullptr);
    EXPECT_EQ(pmu(0x0A000004), nullptr);
    EXPECT_EQ(m->getRVZonebyName(QStringLiteral("Lobby"))->m_networkId, QStringLiteral("A01"));
    EXPECT_EQ(m->getRVNetworkByNwid(QStringLiteral("A05")), nullptr);
    // The one new network is A02, from the Hall row; A05 must not be left behind by the refused
    // move.
    EXPECT_EQ(int(m->m_networks.size()), networks + 1);
    EXPECT_EQ(m->m_pmuProxyModel->rowCount(), 2);
    EXPECT_EQ(m->m_pmuContainerModel->rowCount(), 2);
    EXPECT_FALSE(w->isBulkChange());
    EXPECT_FALSE(m->m_bulkUpdate);
    EXPECT_EQ(pmu(0x0A000002)->mapItem()->scene(), w->scene());
    w->flushAutoSave();
    EXPECT_EQ(readBytes(MainWindow::generateAutoSaveFileName(QString())).count("<PMU "), 2);
}

// Yes moves the zone and silences later questions; No keeps it and the
// fixture still joins it; an empty network cell counts as A01.
TEST_F(ImportTest, ZoneNetworkMoveYesAndNo)
{
    import("sn,zone,network\r\n0A000001,Lobby,A01\r\n0A000002,Hall,A02\r\n");
    // Hall is on A02 and the empty network cell means A01, so the row asks for a move, which is
    // refused here.
    prompts->answers = {QMessageBox::No};
    import("sn,zone,network\r\n0A000003,Hall,\r\n");
    EXPECT_EQ(m->getRVZonebyName(QStringLiteral("Hall"))->m_networkId, QStringLiteral("A02"));
    EXPECT_EQ(pmu(0x0A000003)->m_zoneId, m->getRVZonebyName(QStringLiteral("Hall"))->m_zoneId);
    // The fixture keeps the network of its row although its zone stays on A02, so the two can
    // differ after a No.
    EXPECT_EQ(pmu(0x0A000003)->m_networkId, QStringLiteral("A01"));
    prompts->answers = {QMessageBox::Yes};
    import("sn,zone,network\r\n0A000004,Lobby,3\r\n0A000005,Hall,A03\r\n");
    // One question from the import answered No and one from this import, although both Lobby and
    // Hall move. The bare 3 in the Lobby row is read as A03.
    EXPECT_EQ(prompts->asked.size(), 2);
    EXPECT_EQ(m->getRVZonebyName(QStringLiteral("Lobby"))->m_networkId, QStringLiteral("A03"));
    EXPECT_EQ(m->getRVZonebyName(QStringLiteral("Hall"))->m_networkId, QStringLiteral("A03"));
}

// Re-importing plain serial numbers keeps what the row does not give: the
// product code, the kind and the names; a named row renames.
TEST_F(ImportTest, ReimportKeepsProductCodeAndNames)
{
    ASSERT_TRUE(loadKxeCatalogue(path(QStringLiteral("fixtures.xml"))));
    import("sn,name,zone,x,y,description,c.m.\r\n0A1B2C3D-KXE-07,Desk 1,Lobby,10,20,first,yes\r\n");
    import("sn,zone,x,y,description\r\n0A1B2C3D,Hall,abc,5,\r\n");
    // The later imports update this same object in place, which is why the pointer can be used to
    // the end of the test.
    PMU* p = pmu(0x0A1B2C3D);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(m->m_pmus.size(), 1);
    EXPECT_EQ(p->m_EEprodCode, 0x00090107u);
    EXPECT_EQ(p->m_mapName, QStringLiteral("Desk 1"));
    EXPECT_EQ(p->m_zoneId, m->getRVZonebyName(QStringLiteral("Hall"))->m_zoneId);
    // The x cell abc is bad, so the valid y of 5 is dropped too and the old position stays whole.
    EXPECT_EQ(p->position(), QPointF(10, 20));
    // An empty cell in a column that is present clears the text, whereas a missing column, like
    // c.m. here, leaves the value alone.
    EXPECT_TRUE(p->m_description.isEmpty());
    EXPECT_TRUE(p->isCoordinationMaster());
    EXPECT_TRUE(logged(QStringLiteral("Bad X 2: 0A1B2C3D,Hall,abc,5,")));
    import("sn,x,y\r\n0A1B2C3D,1,nan\r\n0A1B2C3D,inf,1\r\n");
    // nan and inf are refused although they can be read as floating-point numbers; the valid
    // coordinate beside them is not applied either.
    EXPECT_EQ(p->position(), QPointF(10, 20));
    EXPECT_TRUE(logged(QStringLiteral("Bad Y 2: 0A1B2C3D,1,nan")));
    EXPECT_TRUE(logged(QStringLiteral("Bad X 3: 0A1B2C3D,inf,1")));
    import("sn,name\r\n0A1B2C3D,Desk 2\r\n");
    EXPECT_EQ(p->m_mapName, QStringLiteral("Desk 2"));
    EXPECT_EQ(p->m_EEprodCode, 0x00090107u);
}

// A row with more cells than the header ends the import there; the rows above
// stay and the end steps run.
TEST_F(ImportTest, WrongCellCountEndsTheImport)
{
    // With encryption on, the row on A01 is skipped and counted, while the row on A01E goes in.
    // The third row has four cells under a header of three and stops the import, so the fourth is
    // not reached.
    m->m_encryptionEnabled = true;
    import("sn,zone,network\r\n0A000001,Lobby,A01E\r\n0A000002,Lobby,A01\r\n0A000003,Lobby,A01E,extra\r\n"
           "0A000004,Lobby,A01E\r\n");
    // Switched off before the checks, so a failing ASSERT cannot leave it on in the shared model.
    m->m_encryptionEnabled = false;
    EXPECT_EQ(m->m_pmus.size(), 1);
    EXPECT_NE(pmu(0x0A000001), nullptr);
    EXPECT_TRUE(logged(QStringLiteral("Skipped line (wrong args) 4: 0A000003,Lobby,A01E,extra")));
    // The summary of skipped fixtures still appears, which shows that the closing steps run after
    // an early end.
    ASSERT_EQ(prompts->titles(), QStringList{QStringLiteral("Warning")});
    EXPECT_EQ(prompts->asked[0].text,
              QStringLiteral("Skipped 1 fixture(s) because they had zones with unencrypted networks and AES "
                             "Encryption is enabled."));
}

// A 3 by 10 geometric file: one zone, names "KX c-r", 32 across and 16 down
// from the crosshair, recorded positions set, one table reset, one autosave.
TEST_F(ImportTest, GeometricGrid)
{
    QPointF start(400, 304);
    w->setCrosshairPos(start);
    const QPointF origin = crosshair();
    QByteArray text = "Geometric Import\r\n";
    for (int r = 0; r < 3; ++r) {
        QByteArrayList cells;
        for (int c = 0; c < 10; ++c)
            cells << QByteArray("0D") + QByteArray::number(r * 16 + c, 16).rightJustified(6, '0');
        text += cells.join(',') + "\r\n";
    }
    int resets = 0;
    QObject counter;
    QObject::connect(m->m_pmuContainerModel, &QAbstractItemModel::modelReset, &counter, [&resets] { ++resets; });
    import(text);
    EXPECT_EQ(resets, 1);
    ASSERT_EQ(m->m_pmus.size(), 30);
    ASSERT_EQ(m->m_zones.size(), 1);
    EXPECT_EQ(m->m_zones[0]->m_name, QStringLiteral("Zone from Import"));
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 10; ++c) {
            PMU* p = pmu(0x0D000000u + quint64(r * 16 + c));
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(p->m_mapName, QStringLiteral("KX %1-%2").arg(c + 1).arg(r + 1));
            // Unlike the list import, rows here are 16 apart and columns 32, so KX 10-3 sits 288
            // to the right and 32 down.
            const QPointF want = origin + QPointF(32.0 * c, 16.0 * r);
            EXPECT_EQ(p->position(), want);
            EXPECT_EQ(p->mapItem()->lastPos, want);
            EXPECT_EQ(p->m_networkId, QStringLiteral("Factory Default Network"));
        }
    }
    EXPECT_EQ(pmu(0x0D000000)->m_mapName, QStringLiteral("KX 1-1"));
    EXPECT_EQ(pmu(0x0D000029)->m_mapName, QStringLiteral("KX 10-3"));
    EXPECT_FALSE(w->isBulkChange());
    w->flushAutoSave();
    EXPECT_EQ(readBytes(MainWindow::generateAutoSaveFileName(QString())).count("<PMU "), 30);
}

// An empty place leaves a gap and later names keep their column; with AES
// encryption on, the zone's network is "A01E".
TEST_F(ImportTest, GeometricGapUnderEncryption)
{
    m->m_encryptionEnabled = true;
    // The crosshair is not moved in this test, so the grid starts from wherever the new window has
    // put it.
    const QPointF origin = crosshair();
    import("# plan\r\ngeometric\r\n\r\n0E000001,0E000002,,0E000004\r\n,N.A.,0E000005\r\n");
    m->m_encryptionEnabled = false;
    // Four of the seven places give a fixture: the empty ones do not, and neither does "N.A.",
    // which in a list import would make one.
    ASSERT_EQ(m->m_pmus.size(), 4);
    EXPECT_EQ(pmu(0x0E000004)->m_mapName, QStringLiteral("KX 4-1"));
    EXPECT_EQ(pmu(0x0E000004)->position(), origin + QPointF(96, 0));
    EXPECT_EQ(pmu(0x0E000005)->m_mapName, QStringLiteral("KX 3-2"));
    // Third column and second row, 2 * 32 across and 16 down. The empty line before the first row
    // is not counted as a row of the grid.
    EXPECT_EQ(pmu(0x0E000005)->position(), origin + QPointF(64, 16));
    ASSERT_EQ(m->m_zones.size(), 1);
    EXPECT_EQ(m->m_zones[0]->m_networkId, QStringLiteral("A01E"));
    EXPECT_NE(m->getRVNetworkByNwid(QStringLiteral("A01E")), nullptr);
}

// Zone rows: levels out of range keep the new rule's value, an existing zone
// is left alone, short rows are skipped.
TEST_F(ImportTest, ZoneFile)
{
    import("Zone Import,Network,Active,Inactive,Delay\r\nLobby,A02,150,20,60\r\nHall,A03,40,x,15\r\n"
           "Short,A01,1\r\nlobby,A04,1,2,3\r\n");
    // Only Lobby and Hall: the row with three cells is too short, and lobby matches the existing
    // zone without regard to case.
    ASSERT_EQ(m->m_zones.size(), 2);
    RVZone* lobby = m->getRVZonebyName(QStringLiteral("Lobby"));
    ASSERT_NE(lobby, nullptr);
    EXPECT_EQ(lobby->m_networkId, QStringLiteral("A02"));
    RVRule* rule = m->getRVRulebyUUID(lobby->m_ruleUuid);
    ASSERT_NE(rule, nullptr);
    // The file asks for 150, which is out of range, so the level stays at the 100 of a new rule;
    // the delay and the inactive level of the same row are still taken.
    EXPECT_EQ(rule->m_activeLevel, 100u);
    EXPECT_EQ(rule->m_inactiveLevel, 20u);
    EXPECT_EQ(rule->m_delay, 60u);
    EXPECT_EQ(rule->m_name, QStringLiteral("Default rule for Lobby"));
    RVRule* hall = m->getRVRulebyUUID(m->getRVZonebyName(QStringLiteral("Hall"))->m_ruleUuid);
    EXPECT_EQ(hall->m_activeLevel, 40u);
    // The cell x is not a number, so the new rule's 0 stays, and the delay after it is read as
    // usual.
    EXPECT_EQ(hall->m_inactiveLevel, 0u);
    EXPECT_EQ(hall->m_delay, 15u);
    EXPECT_NE(m->getRVNetworkByNwid(QStringLiteral("A02")), nullptr);
    EXPECT_NE(m->getRVRoombyName(QStringLiteral("Room for Lobby")), nullptr);
    EXPECT_TRUE(logged(QStringLiteral("Skipped line with the too few arguments. Should be 5.")));
    EXPECT_TRUE(logged(QStringLiteral("Skipped creating zone: duplicate name")));
}

// Gateway rows after the switch line: kind 4 makes a TCP EZSP gateway linked
// from its network; a known serial number keeps its kind; bad rows add nothing.
TEST_F(ImportTest, GatewayRows)
{
    import("sn,zone\r\n0A000001,Lobby\r\nGATEWAYS\r\n00ABCDEF,4,A01,100,200\r\n00ABCDE0,2,A01,12.5,3\r\n"
           " 00ABCDE1,2,A01,1,3\r\n00ABCDE2,7,A01,1,3\r\n00ABCDE3,4,A01,1\r\n");
    // Of the five gateway rows only the first is sound; the others fail, in order, on a fractional
    // x, a serial number with a leading space, an unknown kind and a missing cell.
    ASSERT_EQ(m->m_gateways.size(), 1);
    Gateway* g = m->getGatewayBySN(0x00ABCDEF);
    ASSERT_NE(g, nullptr);
    EXPECT_NE(dynamic_cast<TCPEmberGateway*>(g), nullptr);
    EXPECT_EQ(g->m_name, QStringLiteral("Gateway A01"));
    EXPECT_EQ(g->m_prodCode, 48612u);
    EXPECT_EQ(g->position(), QPointF(100, 200));
    EXPECT_EQ(g->mapItem()->lastPos, QPointF(100, 200));
    EXPECT_EQ(m->getRVNetworkByNwid(QStringLiteral("A01"))->m_gatewayUuid, g->m_uuid);
    EXPECT_TRUE(logged(QStringLiteral("Invalid X pos")));
    EXPECT_TRUE(logged(QStringLiteral("Invalid Gateway SN")));
    // The quotes inside the text come from Qt's debug stream, which puts them around strings but
    // not around the number 7.
    EXPECT_TRUE(logged(QStringLiteral("\"Unsupported Gateway type\" 7 \"for GW\" \"00abcde2\"")));
    EXPECT_TRUE(logged(QStringLiteral("\"Gateway line does not have enough fields:\" 4")));

    import("sn\r\ngateway\r\n00ABCDEF,2,5,40,50\r\n");
    // The second file spells the switch line differently and gives kind 2, yet the known gateway
    // is updated in place: g stays valid and keeps its type, while its name and position follow
    // the row, with 5 read as A05.
    EXPECT_EQ(m->m_gateways.size(), 1);
    EXPECT_NE(dynamic_cast<TCPEmberGateway*>(g), nullptr);
    EXPECT_EQ(g->m_name, QStringLiteral("Gateway A05"));
    EXPECT_EQ(g->position(), QPointF(40, 50));
}

// Every template saved is byte for byte the shipped one; the spreadsheets are
// sound zip archives whose sheet holds the CSV template's cells.
TEST_F(ImportTest, TemplatesMatchTheShippedFiles)
{
    const QString resources = QCoreApplication::applicationDirPath() + QStringLiteral("/../Resources/");
    const QStringList sources = {QStringLiteral("ImportingTemplate"), QStringLiteral("ImportingTemplateGeometric"),
                                 QStringLiteral("ImportingTemplateZones")};
    // Run by python3 on a saved spreadsheet. testzip gives None only if the checksums of all
    // members are right, and the inline texts of the sheet, joined with commas, can then be
    // compared with the CSV template.
    const QString sheetCells = QStringLiteral(
        "import sys, zipfile, re\n"
        "z = zipfile.ZipFile(sys.argv[1])\n"
        "assert z.testzip() is None\n"
        "assert '[Content_Types].xml' in z.namelist()\n"
        "sheet = z.read('xl/worksheets/sheet1.xml').decode()\n"
        "print(','.join(re.findall(r'<t>([^<]*)</t>', sheet)))\n");
    // Three kinds in two formats, CSV first, make six saves. The recorded choosers follow that
    // order, so files[0] is the first kind as CSV and files[5] the last as a spreadsheet.
    for (int type = 0; type < 3; ++type) {
        for (int format = 0; format < 2; ++format) {
            const QString ext = format ? QStringLiteral(".xlsx") : QStringLiteral(".csv");
            const QString saved = path(QStringLiteral("t%1%2").arg(type).arg(ext));
            prompts->templateType = type;
            prompts->templateFormat = format;
            prompts->paths = {saved};
            ASSERT_TRUE(w->on_actionSaveImportTemplateFile_triggered());
            const QString shipped = resources + sources[type] + ext;
            // cmp exits with 0 only for identical files, so a missing file fails here as well.
            EXPECT_EQ(run(QStringLiteral("cmp"), {shipped, saved}), 0) << shipped.toStdString();
            if (format == 0)
                continue;
            EXPECT_EQ(run(QStringLiteral("unzip"), {QStringLiteral("-tq"), saved}), 0);
            QByteArray cells;
            ASSERT_EQ(run(QStringLiteral("python3"), {QStringLiteral("-c"), sheetCells, saved}, &cells), 0);
            const QByteArray csv = readBytes(resources + sources[type] + QStringLiteral(".csv"));
            EXPECT_EQ(cells.trimmed(), csv.trimmed()) << sources[type].toStdString();
        }
    }
    EXPECT_EQ(prompts->files[0].caption, QStringLiteral("Save Template"));
    EXPECT_TRUE(prompts->files[0].dir.endsWith(QStringLiteral("/PMU Import Template.csv")));
    EXPECT_TRUE(prompts->files[5].dir.endsWith(QStringLiteral("/Zone Import Template.xlsx")));

    // The shipped templates import as their kinds, adding nothing.
    for (const QString& s : sources)
        w->importFile(resources + s + QStringLiteral(".csv"));
    // Only header or marker lines are in the templates as far as fixtures go, and the absence of
    // boxes shows that each was recognised.
    EXPECT_TRUE(m->m_pmus.isEmpty());
    EXPECT_TRUE(prompts->titles().isEmpty());
}

// A name without the extension gets it and the program's own replace
// question; declining shows the file chooser again; a cancelled dialog writes
// nothing.
TEST_F(ImportTest, TemplateExtensionAndReplace)
{
    // The extension is added even though the name already ends in .CSV, so the first choice below
    // runs into this existing file.
    writeBytes(path(QStringLiteral("mine.CSV.csv")), "old");
    prompts->templateFormat = 0;
    prompts->paths = {path(QStringLiteral("mine.CSV")), path(QStringLiteral("other"))};
    prompts->answers = {QMessageBox::Cancel};
    ASSERT_TRUE(w->on_actionSaveImportTemplateFile_triggered());
    // Cancel at the replace question brings up a second chooser, while the template type dialog is
    // shown just once. The second choice, other, is then saved as other.csv.
    EXPECT_EQ(prompts->files.size(), 2);
    EXPECT_EQ(prompts->dialogs, QStringList{QStringLiteral("TemplateType")});
    EXPECT_EQ(readBytes(path(QStringLiteral("mine.CSV.csv"))), QByteArray("old"));
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("other.csv"))));

    prompts->templateAccepted = false;
    EXPECT_FALSE(w->on_actionSaveImportTemplateFile_triggered());
    // Still the two choosers from before: rejecting the type dialog returns false without asking
    // for a file.
    EXPECT_EQ(prompts->files.size(), 2);
}
