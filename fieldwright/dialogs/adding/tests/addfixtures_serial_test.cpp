// The serial-number road, the fixture record and the identify and configure
// pages, driven through their widgets over a real site model and checked in
// the saved map file.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSettings>
#include <QStackedWidget>
#include <QTest>
#include <QTreeWidget>

#include <memory>

#include "addfixturesdialog.h"
#include "addfixturesdialog_form.h"
#include "canvasservices.h"
#include "dialogdriver.h"
#include "fixturecharacterization.h"
#include "kxclock.h"
#include "kxservices.h"
#include "mapitem.h"
#include "platformmap.h"
#include "pmu_remote.h"
#include "recordinghost.h"
#include "rvmodel.h"
#include "rvnetwork.h"
#include "rvzone.h"
#include "scriptedprompts.h"
#include "testhome.h"

namespace {

CanvasServices& canvas()
{
    static CanvasServices services;
    return services;
}

// The clock's wall time fixed; its timers and waits those of the system.
class FixedDateClock : public KXClock
{
public:
    explicit FixedDateClock(const QDateTime& at) : m_at(at) {}
    QDateTime currentDateTime() const override { return m_at; }

private:
    QDateTime m_at;
};

class SerialRoadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QSettings().clear();
        platform first;
        hadCatalogue = platformmap_get_platform_by_index(first, 0);
        const QString resources = QStringLiteral(FW_SOURCE_DIR "/fieldwright/resources");
        ASSERT_FALSE(platformmap_load_fixtures_file(resources + QStringLiteral("/fixtures.xml")));
        // The shipped characterizations, with the two built-in KXA-V ones.
        platformmap_set_bundled_folder(resources);
        QFile::remove(FixtureCharacterization::getPathToKxFixtureCharacterizationsFile());
        model = std::make_unique<RVModel>();
    }
    void TearDown() override
    {
        dialog.reset();
        model.reset();
        QFile::remove(FixtureCharacterization::getPathToKxFixtureCharacterizationsFile());
        platformmap_set_bundled_folder(QString());
        // Puts back the empty catalogue that other suites of the program may have had.
        if (!hadCatalogue)
            platformmap_load_fixtures_file(QString::fromStdString((fwtest::freshDir("none") / "missing.xml").string()));
        QSettings().clear();
    }

    AddFixturesDialog& make(bool replace = false, PMU* replaced = nullptr)
    {
        dialog = std::make_unique<AddFixturesDialog>(model.get(), replace, host, nullptr);
        dialog->m_replacedPMU = replaced;
        driver = std::make_unique<fwtest::DialogDriver>(dialog.get());
        return *dialog;
    }
    // The wizard shown on its serial-number page.
    AddFixturesDialog& openSerialPage(bool replace = false, PMU* replaced = nullptr)
    {
        AddFixturesDialog& d = make(replace, replaced);
        d.show();
        const QString prefix = replace ? QStringLiteral("sharedIntroReplacing") : QStringLiteral("sharedIntro");
        EXPECT_TRUE(driver->setChecked(prefix + QStringLiteral("_sn_radioButton"), true));
        EXPECT_TRUE(driver->click(prefix + QStringLiteral("_next_pushButton")));
        EXPECT_EQ(page(), int(Ui_AddFixturesDialog::SnEntry));
        return d;
    }
    int page() const { return dialog->ui()->topLevel_stackedWidget->currentIndex(); }

    // A zone with its rule and (unless told) its room, as a map has them.
    RVZone* zone(const QString& name, bool withRoom = true)
    {
        QUuid uuid;
        model->createRVZone(uuid);
        RVZone* z = model->getRVZonebyUUID(uuid);
        z->m_name = name;
        if (withRoom) {
            QUuid room;
            model->createRVRoom(room);
            z->m_roomUuid = room;
        }
        return z;
    }
    PMU* fixture(quint64 sn, const QString& name, RVZone* z)
    {
        auto* p = new PMU_Remote(sn, sn & 0xFFFF);
        p->m_mapName = name;
        EXPECT_TRUE(model->addPMU(p, z->m_uuid, true));
        return p;
    }

    // Types as a person does: every keystroke checks the page.
    void type(const char* field, const QString& text)
    {
        ASSERT_TRUE(driver->type(QString::fromLatin1(field), text));
    }
    QLabel* label(const char* name) const { return driver->find<QLabel>(QString::fromLatin1(name)); }
    bool laterEnabled() const { return dialog->ui()->snEntry_addProgramLater_pushButton->isEnabled(); }

    // The map saved to a file, and an XPath value of it.
    QString save()
    {
        const QString path = QString::fromStdString((fwtest::freshDir("map") / "site.rvm").string());
        EXPECT_EQ(int(model->save(path)), 0) << qPrintable(model->lastSaveError());
        return path;
    }
    static QString xpath(const QString& path, const QString& query)
    {
        QProcess p;
        p.start(QStringLiteral("xmllint"), {QStringLiteral("--xpath"), query, path});
        if (!p.waitForFinished(20000))
            return QStringLiteral("<xmllint did not finish>");
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    }
    static QString sn8(quint64 sn) { return QStringLiteral("%1").arg(sn, 8, 16, QLatin1Char('0')).toUpper(); }
    // Whether the wizard offers a characterization of that name.
    static bool offers(const AddFixturesDialog& d, const QString& name)
    {
        for (const FixtureCharacterization* fc : d.m_fixtureCharacterizations)
            if (fc->m_name == name)
                return true;
        return false;
    }

    bool hadCatalogue = false;
    KXServicesScope services {canvas()};
    ScriptedPrompts prompts;
    fwtest::RecordingHost host;
    std::unique_ptr<RVModel> model;
    std::unique_ptr<AddFixturesDialog> dialog;
    std::unique_ptr<fwtest::DialogDriver> driver;
};

}  // namespace

// The serial field's text through the record's identity; each call reads its own text.
TEST_F(SerialRoadTest, SerialTextsGiveTheRecordItsIdentity)
{
    zone(QStringLiteral("Hall"));
    AddFixturesDialog& d = openSerialPage();
    struct Case
    {
        const char* text;
        quint64 sn;
        quint16 wsrc;
        quint64 prodCode;
    };
    const Case cases[] = {
        {"1A2B3C4", 0x01A2B3C4, 0xB3C4, 0},
        {" 0A1B2C3D-HB3-240-08 ", 0x0A1B2C3D, 0x2C3D, 0x00030108},
        {"0a1b2c3d/HB3-240/08", 0x0A1B2C3D, 0x2C3D, 0x00030108},
        {"0A1B2C3D:x-07", 0, 0, 0},
        {"0A1B2C3D x-07", 0, 0, 0},
    };
    for (const Case& c : cases) {
        d.ui()->snEntry_fixtureSN_lineEdit->setText(QString::fromLatin1(c.text));
        d.ui()->snEntry_fixtureName_lineEdit->setText(QStringLiteral("  Row %1 ").arg(c.text));
        auto* record = new PMU_Remote();
        ASSERT_TRUE(d.addPMURemote(record, false, true)) << c.text;
        EXPECT_EQ(record->m_EEsn, c.sn) << c.text;
        EXPECT_EQ(record->m_wsrc, c.wsrc) << c.text;
        EXPECT_EQ(record->m_EEprodCode, c.prodCode) << c.text;
        EXPECT_EQ(record->m_mapName, QStringLiteral("Row %1").arg(c.text).trimmed()) << c.text;
        EXPECT_EQ(record->m_networkId, RVNetwork::s_FactoryDefaultNwidStr) << c.text;
        EXPECT_TRUE(record->m_tbv);
    }
    EXPECT_TRUE(model->getPMUbySN(0x00030108) == nullptr);
    EXPECT_TRUE(model->getPMUbySN(0x0A1B2C3D)->m_isGen3);

    // The fixture's current network, when not the factory one.
    driver->setChecked(QStringLiteral("snEntry_netDefault_checkBox"), false);
    ASSERT_TRUE(driver->choose(QStringLiteral("snEntry_netGroup_comboBox"), QStringLiteral("C")));
    ASSERT_TRUE(driver->choose(QStringLiteral("snEntry_netFreq_comboBox"), QStringLiteral("05")));
    d.ui()->snEntry_fixtureSN_lineEdit->setText(QStringLiteral("0C000001"));
    auto* record = new PMU_Remote();
    ASSERT_TRUE(d.addPMURemote(record, false, true));
    EXPECT_EQ(record->m_networkId, QStringLiteral("C05"));
}

// The page's check after each keystroke: the status, the two red labels and Program Later.
TEST_F(SerialRoadTest, PageCheckShowsWhyProgramLaterWaits)
{
    RVZone* hall = zone(QStringLiteral("Hall"));
    zone(QStringLiteral("Lobby"));
    fixture(0x0A000123, QStringLiteral("Taken"), hall);
    AddFixturesDialog& d = openSerialPage();
    EXPECT_EQ(d.ui()->snEntry_fixtureZone_comboBox->currentIndex(), 0);  // two zones: none chosen
    EXPECT_EQ(d.ui()->snEntry_status_label->text(), QStringLiteral("You must select a Zone for this fixture"));
    ASSERT_TRUE(driver->choose(QStringLiteral("snEntry_fixtureZone_comboBox"), QStringLiteral("Hall [Network A01]")));

    struct Case
    {
        const char* sn;
        const char* name;
        const char* status;
        bool snExists;
        bool nameExists;
        bool enabled;
    };
    const Case cases[] = {
        {"123456789", "Fresh", "Please enter a valid serial number", false, false, false},
        {"12345G7", "Fresh", "Please enter a valid serial number", false, false, false},
        {"", "Fresh", "", false, false, true},
        {"0A000124", "Fresh", "", false, false, true},
        {"0a000123", "Fresh", "", true, false, false},
        {"0A000124", "Taken", "", false, true, false},
        {"0A000124", "", "", false, false, false},
        {"123456789", "", "", false, false, false},  // without a name the serial is not read
        {"0A000124-HB3-240-08", "Fresh", "", false, false, true},
    };
    for (const Case& c : cases) {
        type("snEntry_fixtureName_lineEdit", QString::fromLatin1(c.name));
        type("snEntry_fixtureSN_lineEdit", QString::fromLatin1(c.sn));
        EXPECT_EQ(label("snEntry_status_label")->text(), QString::fromLatin1(c.status)) << c.sn << "/" << c.name;
        EXPECT_EQ(label("snEntry_snExists_label")->isVisible(), c.snExists) << c.sn << "/" << c.name;
        EXPECT_EQ(label("snEntry_nameExists_label")->isVisible(), c.nameExists) << c.sn << "/" << c.name;
        EXPECT_EQ(laterEnabled(), c.enabled) << c.sn << "/" << c.name;
    }
    type("snEntry_fixtureName_lineEdit", QStringLiteral("Fresh"));
    type("snEntry_fixtureSN_lineEdit", QStringLiteral("0A000123"));
    EXPECT_EQ(label("snEntry_snExists_label")->palette().color(QPalette::Active, QPalette::WindowText), QColor(Qt::red));
    EXPECT_FALSE(driver->screenshot(QStringLiteral("addfixtures_snentry_duplicate")).isEmpty());
    ASSERT_TRUE(driver->choose(QStringLiteral("snEntry_fixtureZone_comboBox"), QStringLiteral("Select a Zone")));
    EXPECT_EQ(label("snEntry_status_label")->text(), QStringLiteral("You must select a Zone for this fixture"));
    EXPECT_FALSE(laterEnabled());
}

// Replace mode: the replaced fixture's own serial (and name) pass, another fixture's serial does not.
TEST_F(SerialRoadTest, ReplaceModeAcceptsTheReplacedSerial)
{
    RVZone* hall = zone(QStringLiteral("Hall"));
    RVZone* lobby = zone(QStringLiteral("Lobby"));
    PMU* old = fixture(0x0A000200, QStringLiteral("Old"), lobby);
    fixture(0x0A000201, QStringLiteral("Other"), hall);
    AddFixturesDialog& d = openSerialPage(true, old);
    EXPECT_EQ(d.ui()->header_text_label->text(),
              QStringLiteral("Replace a fixture in the map by entering the serial number of a new fixture"));
    EXPECT_EQ(d.ui()->snEntry_fixtureName_lineEdit->text(), QStringLiteral("Old"));
    EXPECT_EQ(d.ui()->snEntry_fixtureZone_comboBox->currentText(), QStringLiteral("Lobby [Network A01]"));
    type("snEntry_fixtureSN_lineEdit", QStringLiteral("0A000200"));
    EXPECT_TRUE(label("snEntry_snExists_label")->isHidden());
    EXPECT_TRUE(laterEnabled());
    type("snEntry_fixtureSN_lineEdit", QStringLiteral("0A000201"));
    EXPECT_TRUE(label("snEntry_snExists_label")->isVisible());
    EXPECT_FALSE(laterEnabled());
}

// Program Later with a serial the map has keeps both records, the new one to
// be verified; a replacement takes the old one's place in the chosen zone.
TEST_F(SerialRoadTest, DuplicateSerialKeptOrReplacedInTheSavedMap)
{
    RVZone* hall = zone(QStringLiteral("Hall"));
    RVZone* lobby = zone(QStringLiteral("Lobby"));
    PMU* old = fixture(0x0A1B2C3D, QStringLiteral("Old"), hall);
    const QUuid oldUuid = old->m_uuid;
    AddFixturesDialog& d = openSerialPage();
    ASSERT_TRUE(driver->choose(QStringLiteral("snEntry_fixtureZone_comboBox"), QStringLiteral("Lobby [Network A01]")));
    d.ui()->snEntry_fixtureSN_lineEdit->setText(QStringLiteral("0A1B2C3D"));
    d.ui()->snEntry_fixtureName_lineEdit->setText(QStringLiteral("New"));

    auto* later = new PMU_Remote();
    ASSERT_TRUE(d.addPMURemote(later, false, true));
    QString map = save();
    EXPECT_EQ(xpath(map, QStringLiteral("count(//PMU[@sn='0A1B2C3D'])")), QStringLiteral("2"));
    EXPECT_EQ(xpath(map, QStringLiteral("string(//PMU[@map_name='New']/@tbv)")), QStringLiteral("1"));
    EXPECT_EQ(xpath(map, QStringLiteral("string(//PMU[@map_name='Old']/@tbv)")), QStringLiteral("0"));
    ASSERT_TRUE(model->deletePMU(later->m_uuid));

    // Refused without replacing: the message with the serial, the map as it was.
    auto* refused = new PMU_Remote();
    EXPECT_FALSE(d.addPMURemote(refused, false, false));
    delete refused;
    ASSERT_EQ(prompts.asked.size(), 1);
    EXPECT_EQ(prompts.asked.last().title, QStringLiteral("ERROR"));
    EXPECT_EQ(prompts.asked.last().text, QStringLiteral("A fixture with serial number 0a1b2c3d already exists"));

    auto* replacing = new PMU_Remote();
    ASSERT_TRUE(d.addPMURemote(replacing, true, false));
    EXPECT_EQ(model->getPMUbyUUID(oldUuid), nullptr);
    map = save();
    EXPECT_EQ(xpath(map, QStringLiteral("count(//PMU[@sn='0A1B2C3D'])")), QStringLiteral("1"));
    EXPECT_EQ(xpath(map, QStringLiteral("string(//PMU[@sn='0A1B2C3D']/@uuid)")),
              replacing->m_uuid.toString(QUuid::WithBraces));
    EXPECT_EQ(xpath(map, QStringLiteral("string(//PMU[@sn='0A1B2C3D']/@map_zone_id)")),
              QStringLiteral("%1").arg(lobby->m_zoneId, 4, 16, QLatin1Char('0')));
}

// A replacement's taken-out fixture: back unchanged, at its place, when a
// later step refuses or the caller's pass fails; handed out on success.
TEST_F(SerialRoadTest, ReplacedFixtureComesBackUnchanged)
{
    RVZone* hall = zone(QStringLiteral("Hall"));
    RVZone* gone = zone(QStringLiteral("Gone"));
    fixture(0x0A000001, QStringLiteral("First"), hall);
    PMU* old = fixture(0x0A000002, QStringLiteral("Middle"), hall);
    fixture(0x0A000003, QStringLiteral("Last"), hall);
    old->m_EErampUpSpeed = 77;  // not the zone's: kept as it is
    AddFixturesDialog& d = make();
    d.m_path = AddFixturesDialog::Usb;
    d.m_pmu = new PMU_Remote(0x0A000002, 0x0002);
    d.sharedConfig_page_start();
    ASSERT_TRUE(driver->choose(QStringLiteral("sharedConfig_newZone_comboBox"), QStringLiteral("Gone [Network A01]")));
    // The zone goes while the page is open.
    ASSERT_TRUE(model->deleteRVZone(gone));
    const QString before = save();
    // Each save stamps its time and numbers the map's empty background image afresh.
    const auto text = [](const QString& path) {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        return QString::fromUtf8(f.readAll())
            .replace(QRegularExpression(QStringLiteral("MapBackgroundImage id=\"\\d+\"")), QStringLiteral("MapBackgroundImage"))
            .replace(QRegularExpression(QStringLiteral("<KXML timestamp=\"[^\"]*\"")), QStringLiteral("<KXML"));
    };
    const QString beforeText = text(before);
    const auto unchanged = [&] {
        const QString path = save();
        const bool same = text(path) == beforeText;
        if (!same)
            QProcess::execute(QStringLiteral("diff"), {before, path});
        return same;
    };

    // Refused, with the zone's name.
    auto* record = new PMU_Remote();
    EXPECT_FALSE(d.addPMURemote(record, true, false));
    delete record;
    ASSERT_EQ(prompts.asked.size(), 1);
    EXPECT_EQ(prompts.asked.first().text, QStringLiteral("Zone \"Gone [Network A01]\" no longer exists"));
    EXPECT_EQ(model->m_pmus.size(), 3);
    EXPECT_TRUE(unchanged());

    // Handed to the caller, whose pass then fails.
    ASSERT_TRUE(driver->choose(QStringLiteral("sharedConfig_newZone_comboBox"), QStringLiteral("Hall [Network A01]")));
    record = new PMU_Remote();
    PMU* takenOut = nullptr;
    ASSERT_TRUE(d.addPMURemote(record, true, false, &takenOut));
    EXPECT_EQ(takenOut, old);
    EXPECT_FALSE(model->m_pmus.contains(old));
    ASSERT_TRUE(model->removePMU(record->m_uuid));
    delete record;
    ASSERT_TRUE(d.putBackTakenOutPMU(takenOut));
    EXPECT_EQ(model->m_pmus.indexOf(old), 1);
    EXPECT_EQ(old->m_EErampUpSpeed, 77u);
    EXPECT_TRUE(unchanged());

    // Without a taker it is deleted once the map took the new record.
    record = new PMU_Remote();
    ASSERT_TRUE(d.addPMURemote(record, true, false));
    EXPECT_EQ(model->getPMUbySN(0x0A000002), record);
    EXPECT_EQ(model->m_pmus.size(), 3);
}

// Zones list by name (case-sensitive), a single zone is preselected, and
// only a zone with its room and rule can be chosen on the configure page.
TEST_F(SerialRoadTest, ZoneCombosSortedAndPreselected)
{
    RVZone* b = zone(QStringLiteral("b"));
    zone(QStringLiteral("A"));
    zone(QStringLiteral("a"), false);
    b->m_networkId = QStringLiteral("C07");
    AddFixturesDialog& d = make();
    d.m_pmu = new PMU_Remote(0x0A000010, 0x10);
    d.sharedConfig_page_start();
    QComboBox* combo = d.ui()->sharedConfig_newZone_comboBox;
    QStringList texts;
    for (int i = 0; i < combo->count(); ++i)
        texts << combo->itemText(i);
    EXPECT_EQ(texts, QStringList({"Select a Zone", "", "A [Network A01]", "a [Network A01]", "b [Network C07]"}));
    EXPECT_EQ(combo->itemData(4).toUuid(), b->m_uuid);
    EXPECT_EQ(combo->currentIndex(), 0);
    EXPECT_FALSE(d.ui()->sharedConfig_programNow_pushButton->isEnabled());
    combo->setCurrentIndex(3);  // "a" has no room
    EXPECT_EQ(d.m_chosenZone, QUuid());
    EXPECT_FALSE(d.ui()->sharedConfig_programNow_pushButton->isEnabled());
    combo->setCurrentIndex(4);
    EXPECT_EQ(d.m_chosenZone, b->m_uuid);
    EXPECT_TRUE(d.ui()->sharedConfig_programNow_pushButton->isEnabled());
    d.buildSNEntryZoneComboBox();
    EXPECT_EQ(d.ui()->snEntry_fixtureZone_comboBox->itemText(2), QStringLiteral("A [Network A01]"));

    // One zone: chosen on both pages.
    dialog.reset();
    model = std::make_unique<RVModel>();
    RVZone* only = zone(QStringLiteral("Only"));
    AddFixturesDialog& one = make();
    one.m_pmu = new PMU_Remote(0x0A000010, 0x10);
    one.sharedConfig_page_start();
    EXPECT_EQ(one.ui()->sharedConfig_newZone_comboBox->currentIndex(), 2);
    EXPECT_EQ(one.m_chosenZone, only->m_uuid);
    EXPECT_TRUE(one.ui()->sharedConfig_programNow_pushButton->isEnabled());
    openSerialPage();
    EXPECT_EQ(dialog->ui()->snEntry_fixtureZone_comboBox->currentIndex(), 2);
}

// The proposed names: stepped on the serial page until free (bounded, then a
// fresh name of the map); on the configure page stepped once, or the
// previous fixture's serial replaced by this one's.
TEST_F(SerialRoadTest, ProposedNames)
{
    RVZone* hall = zone(QStringLiteral("Hall"));
    for (const char* taken : {"KX 7", "--"})
        fixture(0x0A000100 + quint64(taken[0]), QString::fromLatin1(taken), hall);
    // A letter field wraps (z steps to a): a full series steps round for ever.
    for (char c = 'a'; c <= 'z'; ++c)
        fixture(0x0A000200 + quint64(c), QStringLiteral("Bay %1").arg(QLatin1Char(c)), hall);
    const QString fresh = model->uniquePMUName(QString());

    struct PageCase
    {
        const char* last;
        QString proposed;
    };
    const PageCase onSerialPage[] = {
        {"KX 7", QStringLiteral("KX 8")},
        {"Free 3", QStringLiteral("Free 3")},
        {"--", fresh},
        {"Bay q", fresh},
        {"", fresh},
    };
    AddFixturesDialog& d = openSerialPage();
    for (const PageCase& c : onSerialPage) {
        d.m_fixtureName = QString::fromLatin1(c.last);
        d.snEntry_page_start();
        EXPECT_EQ(d.ui()->snEntry_fixtureName_lineEdit->text(), c.proposed) << c.last;
    }

    struct ConfigCase
    {
        const char* last;
        const char* recordName;
        quint64 sn;
        QString proposed;
    };
    const ConfigCase onConfigPage[] = {
        {"KX 7", "", 0x0A1B2C3E, QStringLiteral("KX 8")},
        {"Office 0A1B2C3D", "", 0x0A1B2C3E, QStringLiteral("Office 0A1B2C3E")},
        {"", "", 0x0A1B2C3E, QStringLiteral("KX 0A1B2C3E")},
        {"", "HB3-240", 0x0A1B2C3E, QStringLiteral("KX 0A1B2C3E")},  // its product name
        {"", "Corridor", 0x0A1B2C3E, QStringLiteral("Corridor")},
    };
    for (const ConfigCase& c : onConfigPage) {
        delete d.m_pmu;
        d.m_pmu = new PMU_Remote(c.sn, 0);
        d.m_pmu->m_EEprodCode = 0x00030108;
        d.m_pmu->prodCodeWasUpdated();
        d.m_pmu->m_mapName = QString::fromLatin1(c.recordName);
        d.m_fixtureName = QString::fromLatin1(c.last);
        d.sharedConfig_page_start();
        EXPECT_EQ(d.ui()->sharedConfig_newName_lineEdit->text(), c.proposed) << c.last << "/" << c.recordName;
        EXPECT_EQ(d.m_fixtureName, c.proposed);
        EXPECT_EQ(d.m_savedFixtureName, c.proposed);
    }
}

// Program Now's name check: illegal and duplicate names stay on the page; the
// fixture's own name and, in replace mode, the replaced fixture's pass.
TEST_F(SerialRoadTest, ProgramNowChecksTheName)
{
    RVZone* hall = zone(QStringLiteral("Hall"));
    fixture(0x0A000301, QStringLiteral("Other"), hall);
    PMU* mine = fixture(0x0A000302, QStringLiteral("Mine"), hall);
    struct Case
    {
        bool replace;
        const char* name;
        const char* title;  // null: on to programming
    };
    const Case cases[] = {
        {false, "ok", "Illegal Name"},   {false, " OK ", "Illegal Name"},   {false, "Error", "Illegal Name"},
        {false, "Other", "Duplicate Name"}, {false, "Mine", nullptr},       {false, "Fresh", nullptr},
        {true, "Error", "Illegal Name"}, {true, "Other", "Duplicate Name"}, {true, "Replaced", nullptr},
    };
    for (const Case& c : cases) {
        PMU_Remote replaced(0x0A000303, 0);
        replaced.m_mapName = QStringLiteral("Replaced");
        replaced.m_zoneId = hall->m_zoneId;
        AddFixturesDialog& d = make(c.replace, &replaced);
        d.show();
        // The cable's road: programming needs no adapter.
        d.m_path = AddFixturesDialog::Usb;
        d.m_pmu = new PMU_Remote(mine->m_EEsn, 0);
        if (c.replace)
            d.sharedConfigReplacing_page_start();
        else
            d.sharedConfig_page_start();
        // Set, not typed: the name validator lets no outer space be typed, a pasted name may bring it.
        (c.replace ? d.ui()->sharedConfigReplacing_newName_lineEdit : d.ui()->sharedConfig_newName_lineEdit)
            ->setText(QString::fromLatin1(c.name));
        prompts.asked.clear();
        ASSERT_TRUE(driver->click(c.replace ? QStringLiteral("sharedConfigReplacing_programNow_pushButton")
                                            : QStringLiteral("sharedConfig_programNow_pushButton")))
            << c.name;
        EXPECT_EQ(d.m_fixtureName, QString::fromLatin1(c.name).trimmed());
        if (!c.title) {
            EXPECT_TRUE(prompts.asked.isEmpty()) << c.name;
            EXPECT_EQ(page(), int(Ui_AddFixturesDialog::SharedProgram)) << c.name;
            dialog.reset();
            continue;
        }
        ASSERT_EQ(prompts.asked.size(), 1) << c.name;
        EXPECT_EQ(prompts.asked.first().title, QString::fromLatin1(c.title));
        const QString name = QString::fromLatin1(c.name).trimmed();
        EXPECT_EQ(prompts.asked.first().text,
                  QString::fromLatin1(c.title) == QStringLiteral("Illegal Name")
                      ? QStringLiteral("The name \"%1\" is not allowed").arg(name)
                      : QStringLiteral("The name \"%1\" cannot be used because it has already been used.").arg(name));
        EXPECT_NE(page(), int(Ui_AddFixturesDialog::SharedProgram)) << c.name;
        dialog.reset();
    }
}

// A KXA-V adapter: the configure page preselects "Default KXA-V" and Program
// Now keeps the choice in the settings; on the serial page the serial picks
// the built-in characterization, which the saved map's fixture names and holds.
TEST_F(SerialRoadTest, KxavCharacterization)
{
    zone(QStringLiteral("Hall"));
    AddFixturesDialog& d = make();
    d.show();
    d.m_pmu = new PMU_Remote(0x0C005842, 0);
    d.m_pmu->prodCodeWasUpdated();
    ASSERT_TRUE(d.m_pmu->m_isKXAV);
    d.sharedConfig_page_start();
    QComboBox* combo = d.ui()->sharedConfig_fixtureCharacterization_comboBox;
    EXPECT_TRUE(combo->isVisible());
    EXPECT_TRUE(d.ui()->sharedConfig_newKxaChildren_comboBox->isVisible());
    EXPECT_EQ(combo->currentText(), QStringLiteral("Default KXA-V"));
    EXPECT_EQ(combo->currentData().value<FixtureCharacterization*>()->m_uuid,
              QUuid(QStringLiteral("{8e79a27d-e38d-46b7-8070-c5ad95ae3854}")));
    EXPECT_FALSE(driver->screenshot(QStringLiteral("addfixtures_configure_kxav")).isEmpty());
    ASSERT_TRUE(driver->choose(QStringLiteral("sharedConfig_fixtureCharacterization_comboBox"),
                               QStringLiteral("Default KXA-V-00-H-10 +")));
    ASSERT_TRUE(driver->click(QStringLiteral("sharedConfig_programNow_pushButton")));
    {
        QSettings settings;
        settings.sync();
        QSettings file(settings.fileName(), QSettings::NativeFormat);
        EXPECT_EQ(file.value(QStringLiteral("fixtureCharacterization")).toString(),
                  QStringLiteral("Default KXA-V-00-H-10 +"));
    }

    struct Case
    {
        const char* sn;
        const char* uuid;
        const char* name;
    };
    const Case cases[] = {
        {"0C005842", "{8e79a27d-e38d-46b7-8070-c5ad95ae3854}", "Default KXA-V"},
        {"0C005843", "{359b0390-9669-479f-926e-b9d024914749}", "Default KXA-V-00-H-10 +"},
    };
    openSerialPage();
    for (const Case& c : cases) {
        type("snEntry_fixtureName_lineEdit", QStringLiteral("Adapter %1").arg(c.sn));
        type("snEntry_fixtureSN_lineEdit", QString::fromLatin1(c.sn));
        EXPECT_TRUE(label("snEntry_fixtureCharacterizationValue_label")->isVisible());
        EXPECT_EQ(label("snEntry_fixtureCharacterizationValue_label")->text(), QString::fromLatin1(c.name));
        EXPECT_TRUE(driver->findOptional<QComboBox>(QStringLiteral("snEntry_kxaChildren_comboBox"))->isVisible());
        ASSERT_TRUE(driver->choose(QStringLiteral("snEntry_kxaChildren_comboBox"), QStringLiteral("3")));
        ASSERT_TRUE(driver->click(QStringLiteral("snEntry_addProgramLater_pushButton")));
        ASSERT_TRUE(driver->click(QStringLiteral("sharedLater_addAnother_pushButton")));
    }
    const QString map = save();
    for (const Case& c : cases) {
        const QString fixture = QStringLiteral("//PMU[@sn='%1']").arg(QString::fromLatin1(c.sn));
        EXPECT_EQ(xpath(map, QStringLiteral("string(%1/@fixture_characterization_uuid)").arg(fixture)),
                  QString::fromLatin1(c.uuid));
        EXPECT_EQ(xpath(map, QStringLiteral("string(%1/@expected_dali_child_ct)").arg(fixture)), QStringLiteral("03"));
        EXPECT_EQ(xpath(map, QStringLiteral("string(//FixtureCharacterization[@uuid='%1']/@name)").arg(c.uuid)),
                  QString::fromLatin1(c.name));
    }
}

// Replace mode's Program Later: the new record where the old one is, its
// description naming the old serial with the date and time, its daylight
// harvesting off; the later page says the fixture was replaced.
TEST_F(SerialRoadTest, ReplaceProgramLaterTakesThePlace)
{
    RVZone* hall = zone(QStringLiteral("Hall"));
    PMU* old = fixture(0x0A1B2C3D, QStringLiteral("Old"), hall);
    old->setPosition(QPointF(96, 48));
    old->m_flags = 0x4 | 0x2 | 0x10;  // harvesting, calibrated, ambient sensor
    const QDateTime at(QDate(2026, 3, 5), QTime(14, 7));
    FixedDateClock clock(at);
    fwtest::CurrentClockScope clockScope(&clock);

    AddFixturesDialog& d = openSerialPage(true, old);
    type("snEntry_fixtureSN_lineEdit", QStringLiteral("0A1B2C3E"));
    ASSERT_TRUE(driver->click(QStringLiteral("snEntry_addProgramLater_pushButton")));
    EXPECT_EQ(page(), int(Ui_AddFixturesDialog::SharedLater));
    EXPECT_EQ(label("sharedLater_title_label")->text(), QStringLiteral("The new fixture has replaced the old one in the map."));
    EXPECT_TRUE(d.m_replaced);
    PMU* added = model->getPMUbySN(0x0A1B2C3E);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->position(), QPointF(96, 48));
    ASSERT_NE(added->mapItem(), nullptr);
    EXPECT_EQ(added->mapItem()->pos(), QPointF(96, 48));
    EXPECT_EQ(added->mapItem()->lastPos, QPointF(96, 48));
    EXPECT_EQ(added->m_flags, 0x10u);
    EXPECT_EQ(added->m_description,
              QStringLiteral("Replaced 0A1B2C3D on %1 at %2").arg(QDate(2026, 3, 5).toString(), QStringLiteral("14:07 pm")));
    EXPECT_EQ(added->m_mapName, QStringLiteral("Old"));
    EXPECT_NE(model->getPMUbySN(0x0A1B2C3D), nullptr);  // the window removes it after the dialog
    const QString map = save();
    const QString fixture = QStringLiteral("//PMU[@sn='0A1B2C3E']");
    EXPECT_EQ(xpath(map, QStringLiteral("string(%1/@map_daylight)").arg(fixture)), QStringLiteral("0"));
    EXPECT_EQ(xpath(map, QStringLiteral("string(%1/@map_amb_off_hyst)").arg(fixture)), QStringLiteral("007FFF"));
    EXPECT_EQ(xpath(map, QStringLiteral("string(%1/@description)").arg(fixture)), added->m_description);
    EXPECT_EQ(xpath(map, QStringLiteral("string(%1/@tbv)").arg(fixture)), QStringLiteral("1"));
    EXPECT_TRUE(driver->findOptional<QPushButton>(QStringLiteral("sharedLater_addAnother_pushButton"))->isHidden());
}

// After the first Program Later, a valid next serial and Return add the next
// fixture one crosshair step on, with the next name.
TEST_F(SerialRoadTest, ReturnAddsTheNextFixture)
{
    zone(QStringLiteral("Hall"));
    AddFixturesDialog& d = openSerialPage();
    type("snEntry_fixtureName_lineEdit", QStringLiteral("Desk 1"));
    type("snEntry_fixtureSN_lineEdit", QStringLiteral("0A000401"));
    ASSERT_TRUE(driver->click(QStringLiteral("snEntry_addProgramLater_pushButton")));
    EXPECT_EQ(label("sharedLater_title_label")->text(), QStringLiteral("The new fixture has been added to the map."));
    ASSERT_TRUE(driver->click(QStringLiteral("sharedLater_addAnother_pushButton")));
    EXPECT_EQ(d.ui()->snEntry_fixtureName_lineEdit->text(), QStringLiteral("Desk 2"));
    type("snEntry_fixtureSN_lineEdit", QStringLiteral("0A000402"));
    QTest::keyClick(d.ui()->snEntry_fixtureSN_lineEdit, Qt::Key_Return);
    EXPECT_EQ(page(), int(Ui_AddFixturesDialog::SharedLater));

    PMU* first = model->getPMUbySN(0x0A000401);
    PMU* second = model->getPMUbySN(0x0A000402);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->position(), QPointF(16, 16));
    EXPECT_EQ(second->position(), QPointF(18, 16));
    EXPECT_EQ(second->mapItem()->lastPos, QPointF(18, 16));
    EXPECT_EQ(second->m_mapName, QStringLiteral("Desk 2"));
    EXPECT_EQ(host.count(QStringLiteral("moveToNextCrosshairPos 1")), 2);
    EXPECT_EQ(d.m_defaultXY, QPointF(20, 16));

}

// The identify page: what the fixture says, and whether the map has it.
TEST_F(SerialRoadTest, IdentifyPageMatchesTheMap)
{
    RVZone* hall = zone(QStringLiteral("Hall"));
    PMU* inMap = fixture(0x0A000501, QStringLiteral("Mapped"), hall);
    inMap->m_mapDaylight = true;
    inMap->m_mapAmbActLev = 321;
    for (const bool mapped : {true, false}) {
        AddFixturesDialog& d = make();
        d.show();
        d.m_pmu = new PMU_Remote(mapped ? 0x0A000501 : 0x0A000502, 0);
        d.m_pmu->m_EEname = QStringLiteral("Device");
        d.m_pmu->m_zoneId = mapped ? hall->m_zoneId : 0x4242;
        d.m_pmu->m_networkId = QStringLiteral("B03");
        d.m_pmu->m_EEAmbActLev = 123;
        d.m_pmu->setEEDaylightHarvestingEnabled(false);
        d.sharedIdentify_page_start();
        EXPECT_EQ(page(), int(Ui_AddFixturesDialog::SharedIdentify));
        EXPECT_EQ(label("sharedIdentify_sn_label")->text(), d.m_pmu->getEESNStr());
        EXPECT_EQ(label("sharedIdentify_name_label")->text(), QStringLiteral("Device"));
        EXPECT_EQ(label("sharedIdentify_zone_label")->text(), mapped ? QStringLiteral("Hall") : QStringLiteral("[Zone ID 16962]"));
        EXPECT_EQ(label("sharedIdentify_network_label")->text(), QStringLiteral("B03"));
        EXPECT_EQ(d.m_pmuInMap, mapped);
        EXPECT_EQ(d.ui()->sharedIdentify_stackedWidget->currentWidget(),
                  mapped ? d.ui()->sharedIdentify_existing_page : d.ui()->sharedIdentify_new_page);
        EXPECT_EQ(d.m_pmu->m_mapName, mapped ? QStringLiteral("Mapped") : QStringLiteral("Device"));
        EXPECT_EQ(d.m_pmu->m_mapDaylight, mapped);
        EXPECT_EQ(d.m_pmu->m_mapAmbActLev, mapped ? 321u : 123u);
    }
}

// The tree lists the fixtures of existing zones never programmed, and the
// connected one whatever its state; the connected one is made current.
TEST_F(SerialRoadTest, ExistingFixturesTree)
{
    RVZone* hall = zone(QStringLiteral("Hall"));
    PMU* waiting = fixture(0x0A000601, QStringLiteral("Waiting"), hall);
    PMU* programmed = fixture(0x0A000602, QStringLiteral("Programmed"), hall);
    PMU* connected = fixture(0x0A000603, QStringLiteral("Connected"), hall);
    PMU* orphan = fixture(0x0A000604, QStringLiteral("Orphan"), hall);
    waiting->m_lastCommandState = 1;
    orphan->m_lastCommandState = 1;
    orphan->m_zoneId = 0x4242;
    ASSERT_NE(programmed->getCommState(model.get()), 0);
    AddFixturesDialog& d = make();
    d.show();
    QList<PMU*> selected;
    QObject::connect(&d, &AddFixturesDialog::sigPMUSelected, [&](PMU* p) { selected << p; });
    d.m_pmu = new PMU_Remote(connected->m_EEsn, 0);
    d.sharedConfig_page_start();
    QTreeWidget* tree = d.ui()->sharedConfig_existing_treeWidget;
    ASSERT_EQ(tree->topLevelItemCount(), 2);
    EXPECT_EQ(tree->topLevelItem(0)->text(0), QStringLiteral("Connected"));
    EXPECT_EQ(tree->topLevelItem(1)->text(0), QStringLiteral("Waiting"));
    EXPECT_EQ(tree->topLevelItem(1)->text(1), QStringLiteral("Hall"));
    EXPECT_EQ(tree->topLevelItem(1)->toolTip(0), QStringLiteral("Unprogrammed Fixture"));
    EXPECT_EQ(tree->headerItem()->text(0), QStringLiteral("Name"));
    EXPECT_EQ(tree->currentItem(), tree->topLevelItem(0));
    EXPECT_EQ(selected, QList<PMU*>({connected}));
    EXPECT_TRUE(d.ui()->sharedConfig_existing_radioButton->isEnabled());
    driver->setChecked(QStringLiteral("sharedConfig_existing_radioButton"), true);
    EXPECT_TRUE(d.ui()->sharedConfig_programNow_pushButton->isEnabled());
    EXPECT_FALSE(d.ui()->sharedConfig_new_widget->isEnabled());
    tree->setCurrentItem(tree->topLevelItem(1));
    EXPECT_EQ(selected.last(), waiting);

    // None waiting: the new choice is forced.
    d.m_pmu->m_EEsn = 0x0A000699;
    waiting->m_lastCommandState = 2;
    d.sharedConfig_page_start();
    EXPECT_EQ(tree->topLevelItemCount(), 0);
    EXPECT_FALSE(d.ui()->sharedConfig_existing_radioButton->isEnabled());
    EXPECT_TRUE(d.ui()->sharedConfig_new_radioButton->isChecked());
    EXPECT_TRUE(d.ui()->sharedConfig_new_widget->isEnabled());
}

// The attached-fixtures controls by the typed serial's kind: adapters but
// the first DALI kind; the characterization only for a KXA-V.
TEST_F(SerialRoadTest, AdapterControlsByKind)
{
    zone(QStringLiteral("Hall"));
    openSerialPage();
    struct Case
    {
        const char* sn;
        bool children;
        bool characterization;
    };
    const Case cases[] = {
        {"0C000001", true, true},   // KXA-V
        {"06000001", true, false},  // KXA
        {"16000001", true, false},  // second DALI kind
        {"15000001", false, false}, // first DALI kind
        {"0A000001", false, false}, // not an adapter
    };
    for (const Case& c : cases) {
        type("snEntry_fixtureSN_lineEdit", QString::fromLatin1(c.sn));
        EXPECT_EQ(label("snEntry_kxaChildren_label")->isVisible(), c.children) << c.sn;
        EXPECT_EQ(driver->find<QComboBox>(QStringLiteral("snEntry_kxaChildren_comboBox"))->isVisible(), c.children) << c.sn;
        EXPECT_EQ(label("snEntry_fixtureCharacterization_label")->isVisible(), c.characterization) << c.sn;
    }
}

// The discovery road looks for a faulty first-family serial under its corrected form.
TEST_F(SerialRoadTest, DiscoveredFaultySerialIsLookedUpCorrected)
{
    RVZone* hall = zone(QStringLiteral("Hall"));
    const unsigned long corrected = PMU::convertOldWQLSerialToNew(0x0A001234, 0x00520105);
    ASSERT_NE(corrected, 0x0A001234ul);
    fixture(corrected, QStringLiteral("Corrected"), hall);
    AddFixturesDialog& d = make();
    d.m_path = AddFixturesDialog::Discover;
    d.m_pmu = new PMU_Remote(0x0A001234, 0x1234);
    d.m_pmu->m_EEprodCode = 0x00520105;
    d.sharedConfig_page_start();
    auto* record = new PMU_Remote();
    EXPECT_FALSE(d.addPMURemote(record, false, false));
    EXPECT_EQ(record->m_EEsn, quint64(corrected));
    delete record;
    ASSERT_EQ(prompts.asked.size(), 1);
    EXPECT_EQ(prompts.asked.first().text,
              QStringLiteral("A fixture with serial number %1 already exists").arg(quint64(corrected), 8, 16, QLatin1Char('0')));

    // On the USB cable the record keeps the device's serial: the program page repairs both.
    d.m_path = AddFixturesDialog::Usb;
    record = new PMU_Remote();
    EXPECT_TRUE(d.addPMURemote(record, false, false));
    EXPECT_EQ(record->m_EEsn, 0x0A001234u);
    EXPECT_EQ(record->m_networkId, hall->m_networkId);
}

// The window keeps one wizard over many maps: after the map that lent it a
// characterization is replaced, the serial page reads only live ones.
TEST_F(SerialRoadTest, KeptWizardOutlivesTheMapsCharacterizations)
{
    auto* mapped = new FixtureCharacterization;
    ASSERT_TRUE(FixtureCharacterization::createFromStrings(
        *mapped, QStringLiteral("{11111111-2222-3333-4444-555555555555}"), QStringLiteral("Mapped"),
        QStringLiteral("0, 6553, 13107, 19660, 26214, 128, 160, 192, 224, 66238"), QStringLiteral("55")));
    model->m_fixtureCharacterizations.append(mapped);
    AddFixturesDialog& d = make();
    ASSERT_TRUE(offers(d, QStringLiteral("Mapped")));
    model->purge();
    d.reset();
    zone(QStringLiteral("Hall"));
    d.show();
    driver->setChecked(QStringLiteral("sharedIntro_sn_radioButton"), true);
    ASSERT_TRUE(driver->click(QStringLiteral("sharedIntro_next_pushButton")));
    type("snEntry_fixtureSN_lineEdit", QStringLiteral("0C000001"));
    EXPECT_EQ(label("snEntry_fixtureCharacterizationValue_label")->text(), QStringLiteral("Default KXA-V"));
    EXPECT_FALSE(offers(d, QStringLiteral("Mapped")));
}

// The map closed (and another begun) while the kept wizard stands on its serial page: the page
// goes on with the characterizations that still live, none of the old map's.
TEST_F(SerialRoadTest, AMapClosedUnderTheOpenSerialPageLeavesNothingOfItBehind)
{
    auto* mapped = new FixtureCharacterization;
    ASSERT_TRUE(FixtureCharacterization::createFromStrings(
        *mapped, QStringLiteral("{11111111-2222-3333-4444-555555555555}"), QStringLiteral("Mapped"),
        QStringLiteral("0, 6553, 13107, 19660, 26214, 128, 160, 192, 224, 66238"), QStringLiteral("55")));
    model->m_fixtureCharacterizations.append(mapped);
    zone(QStringLiteral("Hall"));
    AddFixturesDialog& d = openSerialPage();
    ASSERT_TRUE(offers(d, QStringLiteral("Mapped")));
    // The main window's map close: the records go, then the kept wizard is told.
    model->purge();
    d.reset();
    type("snEntry_fixtureSN_lineEdit", QStringLiteral("0C000001"));
    EXPECT_EQ(label("snEntry_fixtureCharacterizationValue_label")->text(), QStringLiteral("Default KXA-V"));
    EXPECT_FALSE(offers(d, QStringLiteral("Mapped")));
}

// The kept wizard beside the window's Delete: a KXA-V added by its serial number (the map takes
// its copy of "Default KXA-V", which the restarted page then offers), that fixture deleted in the
// window and its autosave copy written (which pares the characterization no fixture names now),
// then the next KXA-V serial number: "Default KXA-V" offered still, and the next fixture's record
// names it in the map and in the saved file.
TEST_F(SerialRoadTest, AKxavDeletedInTheWindowBetweenTwoAddsLeavesTheOfferWhole)
{
    const QUuid kxav(QStringLiteral("{8e79a27d-e38d-46b7-8070-c5ad95ae3854}"));
    const auto mapHolds = [&] {
        for (const FixtureCharacterization* fc : std::as_const(model->m_fixtureCharacterizations))
            if (fc->m_uuid == kxav)
                return true;
        return false;
    };
    zone(QStringLiteral("Hall"));
    openSerialPage();
    type("snEntry_fixtureName_lineEdit", QStringLiteral("Adapter 1"));
    type("snEntry_fixtureSN_lineEdit", QStringLiteral("0C005842"));
    ASSERT_TRUE(driver->click(QStringLiteral("snEntry_addProgramLater_pushButton")));
    ASSERT_TRUE(driver->click(QStringLiteral("sharedLater_addAnother_pushButton")));
    ASSERT_EQ(page(), int(Ui_AddFixturesDialog::SnEntry));
    PMU* first = model->getPMUbySN(0x0C005842);
    ASSERT_TRUE(first);
    ASSERT_TRUE(mapHolds());

    // The window's Delete, and the autosave copy it writes.
    ASSERT_TRUE(model->deletePMU(first->m_uuid));
    RVModel::RVSaveStatus written;
    EXPECT_FALSE(model->mapFileBytesLater(written)().isEmpty());
    ASSERT_FALSE(mapHolds()) << "the autosave copy pares the characterization";

    type("snEntry_fixtureName_lineEdit", QStringLiteral("Adapter 2"));
    type("snEntry_fixtureSN_lineEdit", QStringLiteral("0C005840"));
    EXPECT_EQ(label("snEntry_fixtureCharacterizationValue_label")->text(), QStringLiteral("Default KXA-V"));
    ASSERT_TRUE(driver->click(QStringLiteral("snEntry_addProgramLater_pushButton")));
    PMU* second = model->getPMUbySN(0x0C005840);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->m_fixtureCharacterizationUuid, kxav);
    EXPECT_TRUE(mapHolds());
    const QString map = save();
    EXPECT_EQ(xpath(map, QStringLiteral("string(//FixtureCharacterization[@uuid='%1']/@name)")
                             .arg(kxav.toString(QUuid::WithBraces))),
              QStringLiteral("Default KXA-V"));
}
