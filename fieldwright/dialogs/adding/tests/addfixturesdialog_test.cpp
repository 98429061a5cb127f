/*
 * Drives the add and replace fixture wizard through its widgets, against an in-memory map model, a
 * recorder of message boxes and a recording host, and checks pages, texts, stored settings and map
 * records. A fresh model and empty settings surround the tests that share the fixture class, and
 * the dialog is built on demand, so a test can put settings, records or catalogue files in place
 * before the constructor reads them. Buttons are clicked by object name, while dialog members are
 * set directly where a state would take hardware to reach. The last test needs no dialog: it runs
 * a static copy routine against a fake gateway and compares the commands sent.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <memory>

#include "addfixturesdialog.h"
#include "addfixturesdialog_form.h"
#include "addfixturesdialoghandle.h"
#include "dialogdriver.h"
#include "fakegateway.h"
#include "fixturecharacterization.h"
#include "heldrecord.h"
#include "pmu_remote.h"
#include "recordinghost.h"
#include "rvmodel.h"
#include "scriptedprompts.h"

namespace {

// Members are destroyed in reverse order of declaration, so the dialog would go before the model,
// host and prompts it works with even without TearDown. Keep the dialog declared last.
class AddFixturesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The wizard reads its remembered road from the settings when it is constructed, so a
        // value left by an earlier test would change which radio button starts out checked.
        QSettings().clear();
        model = std::make_unique<RVModel>();
    }
    void TearDown() override
    {
        // The order matters twice. The dialog holds a raw pointer to the model, so it goes first,
        // and its destruction may store the chosen road, so the settings are cleared only after
        // it.
        dialog.reset();
        model.reset();
        QSettings().clear();
    }
    // Builds a wizard and keeps it in the fixture. A wizard already kept is destroyed only after
    // the new one is constructed, so references from an earlier call dangle, and whatever the old
    // one stores on destruction comes too late for the new one to read. Tests that depend on
    // stored settings therefore reset the dialog first.
    AddFixturesDialog& make(bool replace = false)
    {
        dialog = std::make_unique<AddFixturesDialog>(model.get(), replace, host, nullptr);
        return *dialog;
    }
    // Gives the index into the outer page stack, in the order FormByObjectName lists: 0 is the add
    // intro, 1 the replace intro, 9 serial number entry, 11 discovery. A dialog must have been
    // made before.
    int page() const { return dialog->ui()->topLevel_stackedWidget->currentIndex(); }
    // Adds a zone to the map and returns the uuid that createRVZone hands back through its
    // argument. Each call creates another zone.
    QUuid zone()
    {
        QUuid uuid;
        model->createRVZone(uuid);
        return uuid;
    }

    ScriptedPrompts prompts;
    fwtest::RecordingHost host;
    std::unique_ptr<RVModel> model;
    std::unique_ptr<AddFixturesDialog> dialog;
};

// Replaces the file's whole content. The helper returns void because ASSERT_TRUE needs that; a
// failed open is recorded as a failure and leaves only this helper, so the calling test runs on.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Builds one catalogue entry in which only uuid and name vary. The curve and minimum are the same
// texts CharacterizationsOfferedOnce gives to the map's record, so the two compare equal. Nothing
// is escaped, so the arguments must not contain XML special characters.
QByteArray characterization(const char* uuid, const char* name)
{
    return QByteArray("<FixtureCharacterization><uuid>") + uuid + "</uuid><name>" + name +
           "</name><curve>0, 6553, 13107, 19660, 26214, 128, 160, 192, 224, 66238</curve>"
           "<mindim>55</mindim></FixtureCharacterization>\n";
}

// Wraps entries in the root element of a catalogue. Several entries are passed as one concatenated
// byte array.
QByteArray catalogue(const QByteArray& entries)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<KXFC version=\"1\" release=\"9999\">\n" + entries +
           "</KXFC>\n";
}

}  // namespace

// The twelve pages in order, the marked default buttons and the form's texts and states.
TEST_F(AddFixturesTest, FormByObjectName)
{
    // The form is set up on a plain QDialog, so these checks see the state the form itself gives,
    // before the wizard's constructor changes it. The status label, for example, reads "(Progress
    // Message)" here and is empty in a constructed wizard.
    QDialog bare;
    Ui_AddFixturesDialog ui;
    ui.setupUi(&bare);
    fwtest::DialogDriver form(&bare);
    EXPECT_EQ(bare.objectName(), QStringLiteral("AddFixturesDialog"));
    EXPECT_EQ(bare.size(), QSize(654, 700));
    EXPECT_EQ(bare.windowTitle(), QStringLiteral("Add Fixtures"));

    const QStringList pages = {
        "sharedIntro_page", "sharedIntroReplacing_page", "usbConnect_page",  "usbAccess_page",
        "sharedIdentify_page", "sharedConfig_page",      "sharedConfigReplacing_page", "sharedProgram_page",
        "usbDisconnect_page", "snEntry_page",            "sharedLater_page", "discover_page",
    };
    auto* stack = form.find<QStackedWidget>(QStringLiteral("topLevel_stackedWidget"));
    ASSERT_NE(stack, nullptr);
    // An assertion that ends the test, because the loop below dereferences the widget at each of
    // the twelve indexes.
    ASSERT_EQ(stack->count(), 12);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(stack->widget(i)->objectName(), pages[i]) << i;
    // The form leaves the serial number page current. The wizard has to select its intro page
    // itself, which ModesOpenOnTheirIntroPage checks.
    EXPECT_EQ(stack->currentIndex(), 9);
    EXPECT_EQ(stack->windowTitle(), QStringLiteral("AddFixturesWidget"));
    auto* inner = form.find<QStackedWidget>(QStringLiteral("sharedIdentify_stackedWidget"));
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->widget(0)->objectName(), QStringLiteral("sharedIdentify_new_page"));
    EXPECT_EQ(inner->widget(1)->objectName(), QStringLiteral("sharedIdentify_existing_page"));
    EXPECT_EQ(inner->widget(2)->objectName(), QStringLiteral("sharedIdentify_usbOnly_page"));
    EXPECT_EQ(inner->currentIndex(), 0);

    const QStringList defaults = {
        "sharedIntro_next_pushButton", "sharedIntroReplacing_next_pushButton", "sharedIdentify_new_next_pushButton",
        "sharedIdentify_existing_yes_pushButton", "sharedIdentify_usbOnly_next_pushButton",
        "sharedConfig_programNow_pushButton", "sharedConfigReplacing_programNow_pushButton",
        "sharedProgram_addAnother_pushButton", "snEntry_addProgramLater_pushButton",
        "sharedLater_addAnother_pushButton", "discover_next_pushButton",
    };
    // Goes through the buttons the form has rather than through the list, so a button marked
    // default without being listed fails as well as a listed one that lost its mark.
    for (QPushButton* b : bare.findChildren<QPushButton*>())
        EXPECT_EQ(b->isDefault(), defaults.contains(b->objectName())) << qPrintable(b->objectName());

    // Object names paired with the exact text shown. The comparison is literal, so leading spaces,
    // double spaces and line breaks in these strings count.
    const QList<QPair<const char*, const char*>> texts = {
        {"header_text_label", "Header Text"},
        {"_sharedIntro_label", "Add fixtures to the map by:"},
        {"sharedIntro_usb_radioButton", "connecting to them using a USB cable"},
        {"sharedIntro_discover_radioButton", "discovering them using a USB Wireless Adapter"},
        {"_sharedIntro_label_2", "Add fixtures to the map to be programmed later by:"},
        {"sharedIntro_sn_radioButton", "entering their serial numbers"},
        {"sharedIntro_next_pushButton", "Next >"},
        {"_sharedIntroReplacing_label", "Replace a fixture in the map with a new fixture by:"},
        {"sharedIntroReplacing_usb_radioButton", "connecting to it using a USB cable"},
        {"sharedIntroReplacing_discover_radioButton", "discovering it using a USB Wireless Adapter"},
        {"sharedIntroReplacing_sn_radioButton", "entering a new serial number"},
        {"_usbConnect_label", "Please connect a fixture to this computer using a USB cable."},
        {"usbConnect_status_label", "Searching for a fixture to connect to..."},
        {"usbConnect_cancel_pushButton", "Cancel"},
        {"_usbAccess_instruction_label", "Accessing fixture settings..."},
        {"usbAccess_error_label", "ERROR"},
        {"usbAccess_retry_pushButton", "Retry"},
        {"_sharedIdentify_name_label", "Fixture Name:"},
        {"_sharedIdentify_zone_label", "Zone Name:"},
        {"_sharedIdentify_network_label", "Network:"},
        {"_sharedIdentify_prod_label", "Product:"},
        {"_sharedIdentify_sn_label", "Serial Number:"},
        {"_sharedIdentify_fw_label", "Firmware:"},
        {"sharedIdentify_sn_label", "serial number"},
        {"_sharedIdentify_new_label", "The connected fixture is not in your map yet.\n\nClick Next to configure and program it."},
        {"_sharedIdentify_existing_label",
         "The connected fixture is already in your map.\n\nAre you sure you want to re-program it?"},
        {"sharedIdentify_existing_no_pushButton", "No"},
        {"sharedIdentify_existing_yes_pushButton", "Yes"},
        {"_sharedIdentify_usbOnly_label",
         "The connected fixture has firmware older than 1.0.10 and is not capable of wireless network switching.  "
         "Use a USB cable to configure this fixture.\n\nClick Next to try another fixture."},
        {"sharedConfig_new_radioButton", "Create new fixture in map"},
        {"_sharedConfig_newName_label", "Name:"},
        {"sharedConfig_newKxaChildren_label", "KXA Children:"},
        {"sharedConfig_fixtureCharacterization_label", "Fixture Characterization:"},
        {"sharedConfig_existing_radioButton", "Choose existing fixture from map"},
        {"sharedConfig_resetLights_checkBox", "Reset fixture usage statistics, event log, and clock"},
        {"sharedConfig_programNow_pushButton", "Program Now"},
        {"sharedConfig_oldFixtureName_label", "oldFixtureName"},
        {"sharedConfig_oldFixtureSN_label", "0x00000000"},
        {"label_6", "Serial Number:"},
        {"sharedConfig_resetLights_checkBox2", "Reset fixture usage statistics, event log, and clock"},
        {"sharedProgram_title_label", "The fixture is being programmed using the USB cable."},
        {"sharedProgram_status_label", "(Progress Message)"},
        {"sharedProgram_addAnother_pushButton", "Add Another Fixture"},
        {"usbDisconnect_title_label", "Please disconnect the USB cable from the fixture."},
        {"_snEntry_top_label", "Configure this Fixture:"},
        {"_snEntry_fixtureSN_label", "                 Serial Number:"},
        {"snEntry_fixtureCharacterizationValue_label", "<selection>"},
        {"snEntry_snExists_label",
         "A fixture with this serial number already exists in the map. \nFixtures must have unique serial numbers."},
        {"snEntry_nameExists_label",
         "A fixture with this name already exists in the map. Fixtures must have unique names."},
        {"snEntry_status_label", "Status message"},
        {"snEntry_netDefault_checkBox", "Default"},
        {"snEntry_addProgramLater_pushButton", "Program Later"},
        {"sharedLater_title_label", "The new fixture has been added to the map."},
        {"_sharedLater_title_label_2", "\nUse the Sync Wizard to update the fixture hardware."},
        {"sharedLater_done_pushButton", "Done"},
        {"_discover_title_label", "Discover and select a fixture using a USB Wireless Adapter."},
        {"discover_pushButton", "Discover"},
        {"_discover_chmask_label", "Ch. Mask:"},
        {"report_pushButton", "Report"},
        {"label_7", "Do NOT select a custom Channel Mask here unless you are SURE about what you're doing!"},
        {"discover_status_label", "status"},
        {"discover_clear_pushButton", "Clear"},
        {"discover_scanNetworks_pushButton", "Scan for Networks"},
        {"discover_next_pushButton", "Next >"},
    };
    for (const auto& [name, text] : texts) {
        QString shown = form.text(QString::fromLatin1(name));
        // Push buttons, radio buttons and check boxes all derive from QAbstractButton, so their
        // text is read from there; for other widgets the text from the driver stands.
        if (auto* box = form.findOptional<QAbstractButton>(QString::fromLatin1(name)))
            shown = box->text();
        EXPECT_EQ(shown, QString::fromUtf8(text)) << name;
    }

    EXPECT_TRUE(ui.sharedIntro_usb_radioButton->isChecked());
    EXPECT_TRUE(ui.sharedIntroReplacing_discover_radioButton->isChecked());
    EXPECT_TRUE(ui.sharedConfig_resetLights_checkBox->isChecked());
    EXPECT_TRUE(ui.snEntry_netDefault_checkBox->isChecked());
    EXPECT_FALSE(ui.discover_clear_pushButton->isEnabled());
    EXPECT_FALSE(ui.discover_next_pushButton->isEnabled());
    EXPECT_EQ(ui.sharedConfig_newName_lineEdit->maxLength(), 32);
    EXPECT_EQ(ui.snEntry_fixtureName_lineEdit->maxLength(), 32);
    // Here the last index equals the number shown: "Unknown" is at 0 and "15" at 15. The frequency
    // box below starts at "01" instead, so its index 15 shows "16", one more than the index.
    ASSERT_EQ(ui.sharedConfig_newKxaChildren_comboBox->count(), 16);
    EXPECT_EQ(ui.sharedConfig_newKxaChildren_comboBox->itemText(0), QStringLiteral("Unknown"));
    EXPECT_EQ(ui.sharedConfig_newKxaChildren_comboBox->itemText(15), QStringLiteral("15"));
    EXPECT_EQ(ui.snEntry_netGroup_comboBox->count(), 8);
    EXPECT_EQ(ui.snEntry_netFreq_comboBox->itemText(0), QStringLiteral("01"));
    EXPECT_EQ(ui.snEntry_netFreq_comboBox->itemText(15), QStringLiteral("16"));
    EXPECT_EQ(ui.discover_tableWidget->horizontalHeaderItem(1)->text(), QStringLiteral("Signal"));
    EXPECT_EQ(ui.sharedConfig_existing_treeWidget->headerItem()->text(0), QStringLiteral("Zone"));
}

// Construction by mode: title, first page, header and the hidden add-another buttons.
TEST_F(AddFixturesTest, ModesOpenOnTheirIntroPage)
{
    // This reference is valid only until make(true) below replaces the dialog.
    AddFixturesDialog& add = make(false);
    EXPECT_EQ(add.windowTitle(), QStringLiteral("Add Fixtures"));
    EXPECT_EQ(page(), 0);
    EXPECT_EQ(add.ui()->header_text_label->text(), QStringLiteral("Welcome to the Add Fixtures Wizard"));
    EXPECT_TRUE(add.ui()->sharedIntro_next_pushButton->isDefault());
    EXPECT_TRUE(add.ui()->sharedProgram_status_label->text().isEmpty());
    add.show();
    EXPECT_FALSE(fwtest::saveScreenshot(&add, QStringLiteral("addfixtures_intro")).isEmpty());

    AddFixturesDialog& replace = make(true);
    EXPECT_EQ(replace.windowTitle(), QStringLiteral("Replace Fixture"));
    EXPECT_EQ(page(), 1);
    EXPECT_EQ(replace.ui()->header_text_label->text(), QStringLiteral("Welcome to the Replace Fixture Wizard"));
    // The replace wizard has not been shown, so isVisible would be false for every child. isHidden
    // tells that the button itself was hidden explicitly.
    EXPECT_TRUE(replace.ui()->sharedProgram_addAnother_pushButton->isHidden());
    EXPECT_TRUE(replace.ui()->sharedLater_addAnother_pushButton->isHidden());
}

// The road chosen last is preselected in the next wizard; a replace wizard leaves it.
TEST_F(AddFixturesTest, RememberedRoad)
{
    struct Case
    {
        const char* radio;
        int stored;
    };
    // USB comes last so that its 0 has to be written over the 2 of the discovery case. Tried
    // first, it would prove little, since toInt gives 0 for a missing key too.
    for (const Case& c : {Case {"sharedIntro_sn_radioButton", 1}, Case {"sharedIntro_discover_radioButton", 2},
                          Case {"sharedIntro_usb_radioButton", 0}}) {
        fwtest::DialogDriver(&make()).setChecked(QString::fromLatin1(c.radio), true);
        // The road is read back only after the dialog is gone, since its destruction is the last
        // moment it can store the choice. It also leaves nothing behind that could write over the
        // setting once the next wizard has read it.
        dialog.reset();
        EXPECT_EQ(QSettings().value(QStringLiteral("addFixturePath")).toInt(), c.stored) << c.radio;
        auto* radio = make().findChild<QRadioButton*>(QString::fromLatin1(c.radio));
        EXPECT_TRUE(radio->isChecked()) << c.radio;
        dialog.reset();
    }

    // The stored 1 stands for the serial number road, while the replace page starts with discovery
    // checked, which the add wizard stores as 2. A replace wizard storing its own road would
    // therefore change the value.
    QSettings().setValue(QStringLiteral("addFixturePath"), 1);
    make(true);
    dialog.reset();
    EXPECT_EQ(QSettings().value(QStringLiteral("addFixturePath")).toInt(), 1);

    // Only 0, 1 and 2 name a road; with the unknown value 7 the wizard opens with USB checked.
    QSettings().setValue(QStringLiteral("addFixturePath"), 7);
    EXPECT_TRUE(make().ui()->sharedIntro_usb_radioButton->isChecked());
}

// A close, and the destruction, write the settings file only when what they store changed:
// each write syncs the file to disk on the window's thread.
TEST_F(AddFixturesTest, ClosingRewritesNoUnchangedSetting)
{
    // QSettings saves its file by writing a new one and renaming it over the old, so a changed
    // inode number shows a write even when the content is identical. Returns 0 when the file
    // cannot be examined.
    const auto inode = [] {
        struct stat st {};
        return ::stat(QSettings().fileName().toLocal8Bit().constData(), &st) == 0 ? st.st_ino : ino_t(0);
    };
    // Stored beforehand to match the USB road the wizard will open with, so that its destruction
    // has no changed road to write.
    QSettings().setValue(QStringLiteral("addFixturePath"), 0);
    AddFixturesDialog& d = make();
    d.show();
    d.reject();  // the first close stores the geometry
    ASSERT_TRUE(QSettings().contains(QStringLiteral("addFixturesGeometry")));
    const ino_t stored = inode();
    // Without a file both readings would be 0, and the comparisons below would pass without having
    // examined anything.
    ASSERT_NE(stored, ino_t(0));
    d.show();
    d.reject();
    EXPECT_EQ(inode(), stored) << "the close rewrote the same geometry";
    // Closing the window is a different entry into the close step than reject(), so it is tried
    // separately.
    d.show();
    d.close();
    EXPECT_EQ(inode(), stored) << "the close rewrote the same geometry";
    dialog.reset();
    EXPECT_EQ(inode(), stored) << "the destruction rewrote the same road";
    EXPECT_EQ(QSettings().value(QStringLiteral("addFixturePath")).toInt(), 0);
}

// The close step reports the adapter fixtures added, once; none, no report.
TEST_F(AddFixturesTest, KXAsAddedOnceAtClose)
{
    AddFixturesDialog& d = make();
    fwtest::DialogDriver driver(&d);
    int reported = 0;
    // The signal hands over its list by reference; the receiver here only counts deliveries, while
    // the content is checked through the host's record.
    QObject::connect(&d, &AddFixturesDialog::sigKXAsAdded, [&](QList<QUuid>&) { ++reported; });
    d.show();
    const QList<QUuid> added = {QUuid::createUuid(), QUuid::createUuid()};
    // Filled in directly instead of adding adapters through the wizard. Cancel must still report
    // them, because the fixtures are already in the map by the time the user cancels.
    d.m_addedKXAs = added;
    ASSERT_TRUE(driver.click(QStringLiteral("sharedIntro_cancel_pushButton")));
    EXPECT_FALSE(d.isVisible());
    ASSERT_EQ(host.kxasAdded.size(), 1);
    EXPECT_EQ(host.kxasAdded.first(), added);
    EXPECT_EQ(reported, 1);

    d.show();
    // The list is empty by the time the wizard is open again, so the second close has nothing to
    // report and both counts stay at 1.
    EXPECT_TRUE(d.m_addedKXAs.isEmpty());
    d.close();
    EXPECT_EQ(host.kxasAdded.size(), 1);
    EXPECT_EQ(reported, 1);
    EXPECT_TRUE(QSettings().contains(QStringLiteral("addFixturesGeometry")));
}

// Encryption check: any fixture on an open map; an encrypted map needs an
// Ember radio at 2.1.0, or 2.1.9 in the adapter group.
TEST_F(AddFixturesTest, EncryptionCheck)
{
    // One row per situation: the map's encryption, the fixture's serial number and firmware, and
    // the expected outcome. longText tells whether a refusal also explains the firmware
    // requirement.
    struct Case
    {
        bool encrypted;
        quint32 sn;
        quint64 version;  // major, minor, patch bytes
        bool adapter;
        bool passes;
        bool longText;
    };
    // The version rows sit on both sides of each limit. 0x020009 is 2.0.9 and fails against 2.1.0
    // although its patch number is higher, so the parts must be compared from major down. 0x020108
    // is 2.1.8, which satisfies the ordinary limit but not the adapter's 2.1.9.
    const Case cases[] = {
        {false, 0x100, 0, false, true, false},             // not Ember, open map
        {true, 0x100, 0, false, false, false},             // not Ember
        {true, 0x5000000, 0x020100, false, true, false},   // Ember at 2.1.0
        {true, 0x5000000, 0x020009, false, false, true},   // Ember before 2.1.0
        {true, 0x5000000, 0x020109, true, true, false},    // adapter at 2.1.9
        {true, 0x5000000, 0x020108, true, false, true},    // adapter at 2.1.8
    };
    AddFixturesDialog& d = make();
    for (const Case& c : cases) {
        model->m_encryptionEnabled = c.encrypted;
        auto* pmu = new PMU_Remote(c.sn, 0);
        // The three version bytes belong above the low 24 bits of the revision field: 0x020109
        // becomes 0x020109000000. The table holds them as quint64 because the shifted value does
        // not fit in 32 bits.
        pmu->m_EEfwRevDate = c.version << 24;
        pmu->m_isKXA = c.adapter;
        // m_pmu is a raw pointer, so overwriting it would leak the record of the previous case.
        // Deleting a null pointer does nothing.
        delete d.m_pmu;
        d.m_pmu = pmu;
        // Forgets the prompts of earlier cases, so the count of one below belongs to this case
        // alone.
        prompts.asked.clear();
        EXPECT_EQ(d.validatedForCurrentEncryptionStatus(), c.passes) << c.sn << " " << c.version;
        if (c.passes) {
            EXPECT_TRUE(prompts.asked.isEmpty());
            continue;
        }
        ASSERT_EQ(prompts.asked.size(), 1);
        EXPECT_EQ(prompts.asked.first().title, QStringLiteral("Error"));
        const QString shortText =
            QStringLiteral("This fixture cannot be added to the map because it does not support Encryption.");
        // The long message is compared at its two ends only: it opens with the short text and
        // closes with the fixture's current version. The wording between them is free to change.
        if (c.longText) {
            EXPECT_TRUE(prompts.asked.first().text.startsWith(shortText + QStringLiteral("\n\nFixtures with firmware")));
            EXPECT_TRUE(prompts.asked.first().text.endsWith(
                QStringLiteral("\n\n The current firmware version is ") + pmu->getEEfwRevDateStr()));
        } else {
            EXPECT_EQ(prompts.asked.first().text, shortText);
        }
    }
}

// Checks both edges of each signal band. Level 5 is -56 and above, including 0 and positive
// values; each lower level covers six steps, such as -57 to -62 for level 4; and from -75 down it
// is level 1.
TEST_F(AddFixturesTest, SignalIconPaths)
{
    const QList<QPair<int, const char*>> cases = {
        {-56, ":/Icons/signal5.png"}, {0, ":/Icons/signal5.png"},    {3, ":/Icons/signal5.png"},
        {-57, ":/Icons/signal4.png"}, {-62, ":/Icons/signal4.png"},  {-63, ":/Icons/signal3.png"},
        {-68, ":/Icons/signal3.png"}, {-69, ":/Icons/signal2.png"},  {-74, ":/Icons/signal2.png"},
        {-75, ":/Icons/signal1.png"}, {-120, ":/Icons/signal1.png"},
    };
    for (const auto& [rssi, expected] : cases) {
        const QString path = AddFixturesDialog::signalStrengthIconPath(rssi);
        EXPECT_EQ(path, QString::fromLatin1(expected)) << rssi;
        QTableWidgetItem item;
        AddFixturesDialog::setSignalStrengthIconForItem(&item, rssi);
        EXPECT_FALSE(item.icon().isNull()) << rssi;
        // An icon built from a file name is not null even when the file is missing. Only asking it
        // for a pixmap shows that the resource exists and can be loaded.
        EXPECT_FALSE(QIcon(path).pixmap(16, 16).isNull()) << rssi;
    }
    QTableWidgetItem item;
    for (int icon = 0; icon <= 6; ++icon) {
        AddFixturesDialog::setSyncStatusIconForItem(&item, icon);
        EXPECT_FALSE(item.icon().pixmap(16, 16).isNull()) << icon;
    }
    // The item still carries the icon for 6 from the loop, so an unknown status has to clear the
    // icon, not merely leave it alone.
    AddFixturesDialog::setSyncStatusIconForItem(&item, 7);
    EXPECT_TRUE(item.icon().isNull());
}

// One characterization in map, catalogue and user folder is offered once, as
// the map's; one uuid under two names is offered twice; stray entries of the
// folder do no harm, and reloading frees what was read.
TEST_F(AddFixturesTest, CharacterizationsOfferedOnce)
{
    const char* shared = "{11111111-2222-3333-4444-555555555555}";
    const char* twin = "{66666666-7777-8888-9999-000000000000}";
    // Belongs to the map once appended. It has the same uuid, name and curve as the catalogue's
    // "Shared" entry, which makes the two duplicates of each other.
    auto* mapped = new FixtureCharacterization;
    ASSERT_TRUE(FixtureCharacterization::createFromStrings(
        *mapped, QString::fromLatin1(shared), QStringLiteral("Shared"),
        QStringLiteral("0, 6553, 13107, 19660, 26214, 128, 160, 192, 224, 66238"), QStringLiteral("55")));
    model->m_fixtureCharacterizations.append(mapped);

    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Fieldwright");
    // Opening a file for writing does not create missing folders, so the folder has to exist
    // before the catalogue is written.
    ASSERT_TRUE(QDir().mkpath(data));
    const QString kxfc = FixtureCharacterization::getPathToKxFixtureCharacterizationsFile();
    writeFile(kxfc, catalogue(characterization(shared, "Shared") + characterization(twin, "Twin A")));
    const QString user = FixtureCharacterization::getPathToUserFixtureConfigurations();
    // Entries left in the folder by an interrupted run would add names to the expected list.
    QDir(user).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(user));
    writeFile(user + QStringLiteral("/a.kxfc"), catalogue(characterization(shared, "Shared")));
    writeFile(user + QStringLiteral("/b.any"), catalogue(characterization(twin, "Twin B")));
    writeFile(user + QStringLiteral("/notes.txt"), "not a catalogue\n");
    // "Twin B" can now be reached through its own file and through a link to it, and still must be
    // offered once.
    ASSERT_TRUE(QFile::link(user + QStringLiteral("/b.any"), user + QStringLiteral("/c-link.kxfc")));

    AddFixturesDialog& d = make();
    // Reads the dialog's list afresh at each call, so the same lambda serves before and after the
    // reload.
    const auto names = [&] {
        QStringList n;
        for (const FixtureCharacterization* fc : d.m_fixtureCharacterizations)
            n << fc->m_name;
        return n;
    };
    // Six entries lead to three. "Shared" is met in the map, the catalogue and the user folder,
    // and "Twin B" in a file and its link; each is kept once. "Twin A" has the same uuid as "Twin
    // B" but another name, so it stays. The order is map, catalogue, user folder.
    EXPECT_EQ(names(), QStringList({"Shared", "Twin A", "Twin B"}));
    // The map's is offered as the dialog's own copy.
    const auto offersACopyOfTheMaps = [&] {
        // A different address with equal content. The dialog frees its list on reload, so sharing
        // the map's own record would leave the map with a dangling pointer.
        const FixtureCharacterization* first = d.m_fixtureCharacterizations.first();
        return first != mapped && *first == *mapped;
    };
    EXPECT_TRUE(offersACopyOfTheMaps());
    // Loading again must replace the list rather than append to it, or the names would appear
    // twice.
    d.loadFixtureCharacterizations();
    EXPECT_EQ(names(), QStringList({"Shared", "Twin A", "Twin B"}));
    EXPECT_TRUE(offersACopyOfTheMaps());
    dialog.reset();
    EXPECT_EQ(model->m_fixtureCharacterizations.size(), 1);
    QDir(user).removeRecursively();
    QFile::remove(kxfc);
}

// The proposal counts on from the last name; after reset (a new map) it is
// the map's fresh name again.
TEST_F(AddFixturesTest, ResetMakesTheNextProposalFresh)
{
    AddFixturesDialog& d = make();
    auto* pmu = new PMU_Remote(0x5000001, 0);
    pmu->m_mapName = QStringLiteral("Office 7");
    // The map takes over the record; purge below discards it, which is why the test keeps no use
    // for the pointer afterwards.
    ASSERT_TRUE(model->addPMU(pmu, zone(), true));
    d.m_fixtureName = QStringLiteral("Office 7");
    // "Office 7" is taken in the map and is also the last name used, so the proposal counts on to
    // "Office 8". The former name moves to m_savedFixtureName, from where a Cancel can bring it
    // back.
    EXPECT_EQ(d.proposeFixtureName(), QStringLiteral("Office 8"));
    EXPECT_EQ(d.m_savedFixtureName, QStringLiteral("Office 7"));

    model->purge();
    d.reset();
    // Compared with the model's own answer for an empty name rather than a fixed text, so the
    // naming rule stays the model's business.
    EXPECT_EQ(d.proposeFixtureName(), model->uniquePMUName(QString()));
    EXPECT_NE(d.m_fixtureName, QStringLiteral("Office 8"));

    // A Cancel after the reset brings back no name of the old map.
    d.m_savedFixtureName = QStringLiteral("Office 6");
    d.m_fixtureName = QStringLiteral("Office 7");
    // Cancel copies the saved name back over the current one. If reset cleared only the current
    // name, the reject below would restore "Office 6" and the next proposal would count on from a
    // map that is gone.
    d.reset();
    d.show();
    d.reject();
    EXPECT_EQ(d.proposeFixtureName(), model->uniquePMUName(QString()));
}

// Neither letter case nor trailing blanks are evened out: with "Hall 1" in the map, "hall 1" and
// "Hall 1 " both count as free names.
TEST_F(AddFixturesTest, NameUniquenessIsExact)
{
    AddFixturesDialog& d = make();
    auto* pmu = new PMU_Remote(0x5000001, 0);
    pmu->m_mapName = QStringLiteral("Hall 1");
    ASSERT_TRUE(model->addPMU(pmu, zone(), true));
    EXPECT_FALSE(d.pmuNameIsUnique(QStringLiteral("Hall 1")));
    EXPECT_TRUE(d.pmuNameIsUnique(QStringLiteral("hall 1")));
    EXPECT_TRUE(d.pmuNameIsUnique(QStringLiteral("Hall 1 ")));
}

// The first call on an empty label shows the bare text, and each further call adds a dot up to
// three. The fifth call is back at the bare text, so the cycle has four steps.
TEST_F(AddFixturesTest, ProgressDotsCycle)
{
    AddFixturesDialog& d = make();
    QLabel label;
    QStringList shown;
    for (int i = 0; i < 5; ++i) {
        d.reportTextProgress(&label, QStringLiteral("Searching"));
        shown << label.text();
    }
    EXPECT_EQ(shown, QStringList({"Searching", "Searching.", "Searching..", "Searching...", "Searching"}));
}

// Escape, Cancel and the window's close during a pass that runs pending
// events wait until the pass ends.
TEST_F(AddFixturesTest, CloseWaitsForThePass)
{
    AddFixturesDialog& d = make();
    fwtest::DialogDriver driver(&d);
    d.show();
    d.m_pmu = new PMU_Remote(0x5000001, 0);
    d.m_savedFixtureName = QStringLiteral("Saved");
    {
        // While this object lives, requests to close are only remembered; its destructor at the
        // end of the block carries them out. Code running inside a pass can thus go on using the
        // dialog's record after pending events have been handled.
        AddFixturesDialog::Pass pass(d);
        QTest::keyClick(&d, Qt::Key_Escape);
        // Lets events run, so that a close that had merely been queued would take effect here and
        // be caught.
        QCoreApplication::processEvents();
        EXPECT_TRUE(d.isVisible());
        // The record must survive the Escape, since the code that opened the pass may still be
        // using it.
        ASSERT_NE(d.m_pmu, nullptr);
        ASSERT_TRUE(driver.click(QStringLiteral("sharedIntro_cancel_pushButton")));
        d.close();
        QCoreApplication::processEvents();
        EXPECT_TRUE(d.isVisible());
        EXPECT_FALSE(d.m_closing);
    }
    // No events run between the end of the block and this line, so the remembered close happens
    // within the destructor. Three requests lead to one ordinary cancel: the record is released,
    // the saved name restored and the result is Rejected.
    EXPECT_FALSE(d.isVisible());
    EXPECT_TRUE(d.m_closing);
    EXPECT_EQ(d.m_pmu, nullptr);
    EXPECT_EQ(d.m_fixtureName, QStringLiteral("Saved"));
    EXPECT_EQ(d.result(), QDialog::Rejected);

    // No pass: at once.
    d.show();
    QTest::keyClick(&d, Qt::Key_Escape);
    EXPECT_FALSE(d.isVisible());
}

// The serial-number road's frame: page, header, later page, add another, Done keeps the name.
TEST_F(AddFixturesTest, SerialNumberRoadFlow)
{
    zone();  // the one zone is preselected, so an empty serial can be added
    AddFixturesDialog& d = make();
    fwtest::DialogDriver driver(&d);
    d.show();
    driver.setChecked(QStringLiteral("sharedIntro_sn_radioButton"), true);
    ASSERT_TRUE(driver.click(QStringLiteral("sharedIntro_next_pushButton")));
    EXPECT_EQ(d.m_path, AddFixturesDialog::SnEntry);
    EXPECT_EQ(page(), 9);
    EXPECT_EQ(d.ui()->header_text_label->text(), QStringLiteral("Add fixtures to the map by entering their serial numbers"));
    EXPECT_TRUE(d.ui()->snEntry_snExists_label->isHidden());
    // The network boxes follow the Default check box, which the form starts out checked: they can
    // be edited only while it is off.
    EXPECT_FALSE(d.ui()->snEntry_netGroup_comboBox->isEnabled());
    driver.setChecked(QStringLiteral("snEntry_netDefault_checkBox"), false);
    EXPECT_TRUE(d.ui()->snEntry_netGroup_comboBox->isEnabled());
    EXPECT_FALSE(driver.screenshot(QStringLiteral("addfixtures_snentry")).isEmpty());
    ASSERT_TRUE(driver.click(QStringLiteral("snEntry_addProgramLater_pushButton")));
    EXPECT_EQ(page(), 10);
    ASSERT_TRUE(driver.click(QStringLiteral("sharedLater_addAnother_pushButton")));
    EXPECT_EQ(page(), 9);
    ASSERT_TRUE(driver.click(QStringLiteral("snEntry_addProgramLater_pushButton")));
    // Set after the last add, so that nothing the add does can overwrite them. A Cancel would
    // bring back "Office 2"; Done must leave "Office 3" in place.
    d.m_fixtureName = QStringLiteral("Office 3");
    d.m_savedFixtureName = QStringLiteral("Office 2");
    ASSERT_TRUE(driver.click(QStringLiteral("sharedLater_done_pushButton")));
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.m_fixtureName, QStringLiteral("Office 3"));

    // Shown again: the intro page with the road kept.
    d.show();
    EXPECT_EQ(page(), 0);
    EXPECT_TRUE(d.ui()->sharedIntro_sn_radioButton->isChecked());
    d.m_path = AddFixturesDialog::SnEntry;
    // Where programming leads depends on the road: back to serial number entry for SnEntry, to the
    // disconnect page for Usb, and nowhere for None. The last check expects page 8 because the Usb
    // step before it left the wizard there, so the order of the three matters.
    d.sharedProgram_page_finish();
    EXPECT_EQ(page(), 9);
    d.m_path = AddFixturesDialog::Usb;
    d.sharedProgram_page_finish();
    EXPECT_EQ(page(), 8);
    d.m_path = AddFixturesDialog::None;
    d.sharedProgram_page_finish();
    EXPECT_EQ(page(), 8);
}

// The discovery road's frame and the Alt key's channel-mask widget.
TEST_F(AddFixturesTest, DiscoveryPageAndAltKey)
{
    AddFixturesDialog& d = make();
    fwtest::DialogDriver driver(&d);
    d.show();
    QTest::keyClick(&d, Qt::Key_Alt);
    // The discovery page is not current yet, so isVisible would be false whatever the key did.
    // isHidden shows that Alt has no effect outside that page.
    EXPECT_TRUE(d.ui()->discover_secret_widget->isHidden());
    driver.setChecked(QStringLiteral("sharedIntro_discover_radioButton"), true);
    ASSERT_TRUE(driver.click(QStringLiteral("sharedIntro_next_pushButton")));
    EXPECT_EQ(page(), 11);
    EXPECT_EQ(d.ui()->header_text_label->text(),
              QStringLiteral("Add fixtures to the map by discovering them using a USB Wireless Adapter"));
    EXPECT_FALSE(d.ui()->discover_next_pushButton->isEnabled());
    EXPECT_FALSE(d.ui()->discover_secret_widget->isVisible());
    QTest::keyClick(&d, Qt::Key_Alt);
    EXPECT_TRUE(d.ui()->discover_secret_widget->isVisible());
    EXPECT_FALSE(driver.screenshot(QStringLiteral("addfixtures_discover")).isEmpty());
    // Gives the box an entry to select, so that the second Alt has something to undo: hiding the
    // widget also drops the selection to -1, and no mask stays chosen out of sight.
    d.ui()->discover_chMask_comboBox->addItem(QStringLiteral("0x07FFF800"));
    d.ui()->discover_chMask_comboBox->setCurrentIndex(0);
    QTest::keyClick(&d, Qt::Key_Alt);
    EXPECT_FALSE(d.ui()->discover_secret_widget->isVisible());
    EXPECT_EQ(d.ui()->discover_chMask_comboBox->currentIndex(), -1);
}

// The window's hold: shown at the point, found for its host, replaced modally.
TEST_F(AddFixturesTest, HandleShowsTheKeptWizard)
{
    // Lives outside the inner block so that the parent window outlasts the handle, whose
    // destruction is part of what is tested.
    QWidget window;
    {
        AddFixturesDialogHandle handle(&window, model.get(), host);
        // The handle can be looked up by its host for as long as it exists. After the block the
        // same lookup gives null, so no caller can reach a destroyed handle.
        EXPECT_EQ(AddFixturesDialogHandle::keptFor(host), &handle);
        PMU* selected = nullptr;
        handle.setPMUSelectedReceiver([&](PMU* pmu) { selected = pmu; });
        handle.showAt(QPointF(40, 50));
        EXPECT_TRUE(handle.isVisible());
        EXPECT_EQ(handle.dialog()->m_defaultXY, QPointF(40, 50));
        PMU_Remote chosen(0x5000001, 0);
        // The signal is emitted by hand in place of a user's selection; the handle has to pass it
        // on to the receiver set above.
        emit handle.dialog()->sigPMUSelected(&chosen);
        EXPECT_EQ(selected, &chosen);
        handle.dialog()->m_fixtureName = QStringLiteral("Office 7");
        handle.reset();
        EXPECT_TRUE(handle.dialog()->m_fixtureName.isEmpty());
        EXPECT_EQ(handle.getBlinkerPMU(), nullptr);
        handle.hide();
        EXPECT_FALSE(handle.isVisible());

        PMU_Remote old(0x5000002, 0);
        // Has to be arranged before runReplaceFixture, which blocks until the modal wizard ends.
        // The callback runs inside that call and rejects the wizard, or the test would never get
        // past it.
        fwtest::whenModalShows([](QWidget* modal) {
            auto* d = qobject_cast<AddFixturesDialog*>(modal);
            ASSERT_NE(d, nullptr);
            EXPECT_EQ(d->windowTitle(), QStringLiteral("Replace Fixture"));
            EXPECT_NE(d->m_replacedPMU, nullptr);
            d->reject();
        });
        EXPECT_FALSE(handle.runReplaceFixture(&old));
        // The host is told once that a modal dialog is active, and the flag is down again when the
        // call returns, even though the wizard was cancelled.
        EXPECT_EQ(host.count(QStringLiteral("setModalDialogActive 1")), 1);
        EXPECT_FALSE(host.modal);
    }
    EXPECT_EQ(AddFixturesDialogHandle::keptFor(host), nullptr);
}

// The record being replaced is freed while the replace wizard is open (a delivery, another
// wizard's pass): the wizard lets it go before it is freed, says so and ends.
TEST_F(AddFixturesTest, TheReplaceWizardWhoseRecordTheMapFreesLetsItGoSaysSoAndEnds)
{
    QWidget window;
    AddFixturesDialogHandle handle(&window, model.get(), host);
    auto* old = new PMU_Remote(0x5000002, 0);
    // The record is put into the map so that deletePMU can find and free it.
    ASSERT_TRUE(model->addPMU(old, zone()));
    // Copied now, because the callback needs it and the record must not be read once the map has
    // freed it.
    const QUuid uuid = old->m_uuid;
    bool letGo = false;
    // Runs inside the wizard's modal loop. The result goes into letGo because the wizard is no
    // longer within reach when runReplaceFixture returns.
    fwtest::whenModalShows([&](QWidget* modal) {
        auto* d = qobject_cast<AddFixturesDialog*>(modal);
        ASSERT_NE(d, nullptr);
        // Bounded: a wizard that does not end is ended.
        QTimer::singleShot(10000, d, [d] { d->reject(); });
        ASSERT_TRUE(model->deletePMU(uuid));
        // Read directly after the deletion with no events in between, so the wizard must drop its
        // pointer during deletePMU and not at some later event.
        letGo = d->m_replacedPMU == nullptr;
    });
    EXPECT_FALSE(handle.runReplaceFixture(old));
    EXPECT_TRUE(letGo);
    const QString gone = heldRecordGoneText(QStringLiteral("fixture being replaced"));
    // Counts only the message about the lost record, which must appear exactly once; other prompts
    // do not disturb the check.
    EXPECT_EQ(std::count_if(prompts.asked.cbegin(), prompts.asked.cend(), [&](const auto& a) { return a.text == gone; }),
              1);
}

// The identify page's steps run the encryption check first; a refused fixture stays.
TEST_F(AddFixturesTest, IdentifyStepsRunTheEncryptionCheck)
{
    AddFixturesDialog& d = make();
    fwtest::DialogDriver driver(&d);
    d.show();
    // This serial number is not an Ember one, so the fixture is refused on an encrypted map and
    // accepted on an open one. The same record serves both halves of the test.
    d.m_pmu = new PMU_Remote(0x100, 0);
    model->m_encryptionEnabled = true;
    d.sharedIdentify_page_start();
    ASSERT_TRUE(driver.click(QStringLiteral("sharedIdentify_new_next_pushButton")));
    // Page 4 is the identify page: the refusal shows one message and does not move the wizard.
    // With encryption off, the same button leads on to the configuration page, 5.
    EXPECT_EQ(page(), 4);
    EXPECT_EQ(prompts.asked.size(), 1);

    model->m_encryptionEnabled = false;
    ASSERT_TRUE(driver.click(QStringLiteral("sharedIdentify_new_next_pushButton")));
    EXPECT_EQ(page(), 5);
    d.sharedIdentify_page_start();
    // Selects the inner page for a fixture already in the map, whose No button is clicked next. No
    // leads to the disconnect page, 8.
    d.ui()->sharedIdentify_stackedWidget->setCurrentIndex(1);
    ASSERT_TRUE(driver.click(QStringLiteral("sharedIdentify_existing_no_pushButton")));
    EXPECT_EQ(page(), 8);
}

// copyDaylight writes the source's five values through the device, registers 90 to 94 in
// order, the target taking each one written and the rest of the calibration at the end; a
// refused write stops there and switches daylight harvesting off in the source record; when
// the device or the source has no daylight harvesting, nothing is written or taken.
TEST(CopyDaylight, WritesThroughTheDeviceThenCopiesOrDisablesTheSource)
{
    constexpr quint32 sn = 0x0A00D001;
    // Each text holds the register in hexadecimal, 005A to 005E for 90 to 94, then the value. The
    // gain is sent with four digits, so only the low 16 bits of the source's 0x12345 appear, as
    // 2345; the others have six.
    const QStringList all = {"S005A 001234", "S005B 000056", "S005C 2345", "S005D 000100", "S005E 000007"};
    // sent lists what reaches the unit, including the refused write itself. With the gain refused
    // that makes three commands, and the two hysteresis values are never sent.
    const struct
    {
        const char* name;
        bool deviceHarvests;
        bool sourceHarvests;
        const char* refused;  // the write the unit refuses, or none
        QStringList sent;
    } cases[] = {{"all written", true, true, nullptr, all},
                 {"gain refused", true, true, "S005C", all.mid(0, 3)},
                 {"device without daylight harvesting", false, true, nullptr, {}},
                 {"source without daylight harvesting", true, false, nullptr, {}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fwpeer::FakeGateway gateway;
        gateway.addUnit(sn);
        // A refusal is played by a unit that does not answer that command. The command still
        // arrives and is logged, which is why it counts among those sent.
        if (c.refused)
            gateway.script().silence(QString::fromLatin1(c.refused), -1);
        PMU_Remote device(sn, sn & 0xFFFF);
        device.setGateway(&gateway);
        device.m_supportsDaylightHarvesting = c.deviceHarvests;
        // The values differ from one another and from a new record's defaults, so a value that was
        // swapped or not copied shows up below.
        PMU_Remote source;
        source.m_supportsDaylightHarvesting = c.sourceHarvests;
        source.m_mapAmbActLev = 0x001234;
        source.m_mapAmbInactLev = 0x000056;
        source.m_mapAmbEnvGain = 0x12345;
        source.m_mapAmbOffHyst = 0x000100;
        source.m_mapAmbOnHyst = 0x000007;
        source.m_mapDaylight = true;
        source.setAmbientSensorCalibrated(true);
        source.setEEDaylightHarvestingEnabled(true);
        source.setUseAmbientSensor(true);
        source.setAnalogDimmingEnabled(true);
        source.m_dhMeterUnits = QStringLiteral("lux");
        source.m_dhAmb100 = 900;
        source.m_dhMeter100 = 450;
        source.m_mapDhActiveTargetLevel = 70;
        source.m_EEDhInactiveTargetLevel = 20;
        // Left at its defaults, which serve as the marks for "not taken": 0xFFFFFF for the light
        // levels, 0x7FFF for the gain, and zero, false or empty for the rest.
        PMU_Remote target;

        AddFixturesDialog::copyDaylight(&device, &target, &source);
        EXPECT_EQ(gateway.commandTexts(sn), c.sent);
        const bool copied = c.deviceHarvests && c.sourceHarvests && !c.refused;
        // True when both light levels were written: in the full run with five commands, and with
        // the gain refused, where the third of three commands fails. The target keeps those two
        // levels even though the copy as a whole stopped.
        const bool wrote2 = c.sent.size() >= 2;
        EXPECT_EQ(target.m_mapAmbActLev, wrote2 ? 0x001234u : 0xFFFFFFu);
        EXPECT_EQ(target.m_EEAmbInactLev, wrote2 ? 0x000056u : 0xFFFFFFu);
        // The target takes the gain as it was sent, cut to 0x2345, not the source's 0x12345.
        EXPECT_EQ(target.m_EEAmbientEnvironmentGain, copied ? 0x2345u : 0x7FFFu);
        EXPECT_EQ(target.m_mapAmbOnHyst, copied ? 7u : 0u);
        // The flags, meter readings and target levels from here on come only after all five writes
        // have succeeded, so a partial copy never marks the target as calibrated.
        EXPECT_EQ(target.m_mapDaylight, copied);
        EXPECT_EQ(target.ambientSensorCalibrated(), copied);
        EXPECT_EQ(target.useAmbientSensor(), copied);
        EXPECT_EQ(target.analogDimmingEnabled(), copied);
        EXPECT_EQ(target.getEEDaylightHarvestingEnabled(), copied);
        EXPECT_EQ(target.m_dhMeterUnits, copied ? QStringLiteral("lux") : QString());
        EXPECT_EQ(target.m_dhMeter100, copied ? 450u : 0u);
        EXPECT_EQ(target.m_mapDhActiveTargetLevel, copied ? 70u : 0u);
        EXPECT_EQ(target.m_EEDhInactiveTargetLevel, copied ? 20u : 0u);
        // The source loses its daylight harvesting only when a write was refused.
        EXPECT_EQ(source.m_mapDaylight, !c.refused);
        EXPECT_EQ(source.ambientSensorCalibrated(), !c.refused);
        EXPECT_EQ(source.getEEDaylightHarvestingEnabled(), !c.refused);
        // After a refusal the source's hysteresis goes back to 0x7FFF along with the switches.
        // When nothing was attempted, because either side lacks daylight harvesting, the source
        // keeps its 0x000100.
        EXPECT_EQ(source.m_mapAmbOffHyst, c.refused ? 0x7FFFu : 0x000100u);
        EXPECT_EQ(source.m_EEAmbOffHyst, 0x7FFFu);
        // Detaches the device while the gateway still exists; both are local to this pass of the
        // loop.
        device.setGateway(nullptr);
    }
}
