#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <memory>

#include "dialogdriver.h"
#include "firmwarepackage.h"
#include "kxworker.h"
#include "platformmap.h"
#include "pmu_remote.h"
#include "rvmodel.h"
#include "rvnetwork.h"
#include "rvzone.h"
#include "scriptedprompts.h"
#include "sensor_remote.h"
#include "testhome.h"
#include "updatedlg.h"
#include "updatedlg_form.h"

namespace {

const QString kData = QStringLiteral(FW_SOURCE_DIR "/fieldwright/dialogs/firmware/tests/data/");

// main firmware version as a fixture reads it: major, minor, build in bytes 5 to 3.
constexpr quint64 fwRevDate(quint64 major, quint64 minor, quint64 patch)
{
    return major << 40 | minor << 32 | patch << 24;
}

class UpdateDlgTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        ASSERT_FALSE(platformmap_load_firmware_codes_file(FW_SOURCE_DIR "/fieldwright/resources/firmware_codes.xml"));
    }
    void SetUp() override { QSettings().clear(); }
    void TearDown() override
    {
        dialog.reset();
        model.reset();
        QSettings().clear();
    }
    RVZone* zone(const QString& nwid, const QString& name)
    {
        if (!model->getRVNetworkByNwid(nwid)) {
            auto* n = new RVNetwork();
            RVNetwork::groupAndFreqFromNwid(nwid, &n->m_groupNumber, &n->m_freqIndex, &n->m_encrypted);
            model->m_networks.append(n);
        }
        RVZone* z = model->createNewZone();
        z->m_networkId = nwid;
        z->m_name = name;
        return z;
    }
    PMU_Remote* fixture(RVZone* z, quint32 sn, quint64 code, quint64 version, const QString& name = QString())
    {
        auto* p = new PMU_Remote(sn, sn & 0xFFFF);
        p->m_zoneId = z->m_zoneId;
        p->m_networkId = z->m_networkId;
        p->m_mapName = name.isEmpty() ? QStringLiteral("F%1").arg(sn) : name;
        p->m_EEpicFwCode = code;
        p->m_EEfwRevDate = version;
        model->m_pmus.append(p);
        return p;
    }
    UpdateDlg& open(QList<QUuid> preselected = {})
    {
        dialog = std::make_unique<UpdateDlg>(model.get(), preselected);
        dialog->show();
        return *dialog;
    }
    // Opens the dialog and chooses the package through "Choose...".
    UpdateDlg& openWithPackage(const QString& file, QList<QUuid> preselected = {})
    {
        UpdateDlg& d = open(preselected);
        prompts.paths << kData + file;
        fwtest::DialogDriver(&d).click(QStringLiteral("choose_choose_pushButton"));
        return d;
    }
    // Chooses the image row whose type text is type, then Next.
    bool chooseImage(const QString& type)
    {
        QTableWidget* t = dialog->ui()->choose_image_tableWidget;
        for (int row = 0; row < t->rowCount(); ++row)
            if (t->item(row, 0)->text() == type) {
                t->selectRow(row);
                return fwtest::DialogDriver(dialog.get()).click(QStringLiteral("choose_next_pushButton"));
            }
        return false;
    }
    QWidget* page() const { return dialog->ui()->topLevel_stackedWidget->currentWidget(); }
    // The rows of the selection table: name -> "zone|currently|grey".
    QMap<QString, QString> selectRows() const
    {
        QMap<QString, QString> rows;
        QTableWidget* t = dialog->ui()->select_fixtures_tableWidget;
        for (int row = 0; row < t->rowCount(); ++row) {
            const bool grey = t->item(row, 0)->foreground().color() == QColor(128, 128, 128);
            rows[t->item(row, 0)->text()] = t->item(row, 1)->text() + QLatin1Char('|') + t->item(row, 2)->text()
                                            + (grey ? QStringLiteral("|grey") : QString());
        }
        return rows;
    }

    ScriptedPrompts prompts;
    std::unique_ptr<RVModel> model = std::make_unique<RVModel>();
    std::unique_ptr<UpdateDlg> dialog;
};

TEST_F(UpdateDlgTest, PackageListsOnlyLiveAndLiveBinRowsNamedByTheDataFile)
{
    // The UTF-8 file name opens as well as the plain one.
    for (const QString& file : {QStringLiteral("images.zip"), QStringLiteral("Übung-fw.zip")}) {
        SCOPED_TRACE(file.toStdString());
        prompts.files.clear();
        UpdateDlg& d = openWithPackage(file);
        ASSERT_EQ(prompts.files.size(), 1);
        EXPECT_EQ(prompts.files[0].caption, QStringLiteral("Open Firmware Package File"));
        EXPECT_EQ(prompts.files[0].filter, QStringLiteral("Packages (*.zip);;All Files(*)"));
        ASSERT_NE(d.m_package, nullptr);
        EXPECT_EQ(d.ui()->choose_package_lineEdit->text(), file);
        EXPECT_EQ(d.ui()->choose_package_lineEdit->toolTip(), kData + file);
        EXPECT_EQ(QSettings().value(QStringLiteral("loadpath")).toString(), kData + file);

        struct Row
        {
            QString type;
            QString version;
            unsigned code;
            unsigned target;
        };
        const Row expected[] = {{QStringLiteral("Fixture controller"), QStringLiteral("2.2.5"), 0x10, 1},
                                {QStringLiteral("Ember radio"), QStringLiteral("r1.2.3-beta"), 0x40, 5},
                                {QStringLiteral("0x00abcdef"), QStringLiteral("1.4.2"), 0xABCDEF, 0}};
        QTableWidget* t = d.ui()->choose_image_tableWidget;
        ASSERT_EQ(t->rowCount(), int(std::size(expected)));
        for (int row = 0; row < t->rowCount(); ++row) {
            EXPECT_EQ(t->item(row, 0)->text(), expected[row].type);
            EXPECT_EQ(t->item(row, 1)->text(), expected[row].version);
            EXPECT_EQ(t->item(row, 0)->data(Qt::UserRole).toUInt(), expected[row].code);
            EXPECT_EQ(t->item(row, 0)->data(Qt::UserRole + 1).toUInt(), expected[row].target);
        }
        EXPECT_FALSE(d.ui()->choose_next_pushButton->isEnabled());
        t->selectRow(1);
        EXPECT_TRUE(d.ui()->choose_next_pushButton->isEnabled());
        EXPECT_EQ(d.m_fwCode, 0x40u);
        EXPECT_EQ(d.m_fwTarget, 5u);
        EXPECT_EQ(d.m_fwVersion, 66051u);
        EXPECT_EQ(d.m_fwVersionStr, QStringLiteral("r1.2.3-beta"));
        ASSERT_NE(d.m_image, nullptr);
        EXPECT_STREQ(d.m_image->type, "live-bin");
        if (file != QStringLiteral("images.zip"))
            fwtest::saveScreenshot(&d, QStringLiteral("updatedlg_choose"));
    }
}

TEST_F(UpdateDlgTest, FailedOrEmptyPackageLeavesNextDisabled)
{
    UpdateDlg& d = openWithPackage(QStringLiteral("images.zip"));
    d.ui()->choose_image_tableWidget->selectRow(0);
    ASSERT_TRUE(d.ui()->choose_next_pushButton->isEnabled());

    prompts.paths << kData + QStringLiteral("pic.hex");
    fwtest::DialogDriver(&d).click(QStringLiteral("choose_choose_pushButton"));
    EXPECT_EQ(d.m_package, nullptr);
    EXPECT_EQ(d.ui()->choose_StackedWidget->currentWidget(), d.ui()->choose_status_page);
    EXPECT_EQ(d.ui()->choose_status_label->text(), QStringLiteral("Couldn't load file"));
    EXPECT_FALSE(d.ui()->choose_next_pushButton->isEnabled());
    // The good package stays remembered.
    EXPECT_EQ(QSettings().value(QStringLiteral("loadpath")).toString(), kData + QStringLiteral("images.zip"));

    prompts.paths << kData + QStringLiteral("rescue-only.zip");
    fwtest::DialogDriver(&d).click(QStringLiteral("choose_choose_pushButton"));
    ASSERT_NE(d.m_package, nullptr);
    EXPECT_EQ(d.ui()->choose_image_tableWidget->rowCount(), 0);
    EXPECT_FALSE(d.ui()->choose_next_pushButton->isEnabled());

    // Cancelling the chooser changes nothing.
    fwtest::DialogDriver(&d).click(QStringLiteral("choose_choose_pushButton"));
    EXPECT_NE(d.m_package, nullptr);
}

TEST_F(UpdateDlgTest, RememberedPackageOpensAtStartAndAMissingOneShowsNothing)
{
    QSettings().setValue(QStringLiteral("loadpath"), kData + QStringLiteral("Übung-fw.zip"));
    open();
    ASSERT_NE(dialog->m_package, nullptr);
    EXPECT_EQ(dialog->ui()->choose_image_tableWidget->rowCount(), 3);
    dialog.reset();

    QSettings().setValue(QStringLiteral("loadpath"), kData + QStringLiteral("gone.zip"));
    open();
    EXPECT_EQ(dialog->m_package, nullptr);
    EXPECT_EQ(dialog->ui()->choose_StackedWidget->currentWidget(), dialog->ui()->choose_status_page);
    EXPECT_TRUE(dialog->ui()->choose_status_label->text().isEmpty());
    EXPECT_TRUE(prompts.asked.isEmpty());
}

// A pipe named as the package, chosen or remembered, is refused at once: its
// open waits for no writer, and the window goes on answering.
TEST_F(UpdateDlgTest, PipeAsThePackageIsRefusedAtOnce)
{
    const QString fifo = QString::fromStdString((fwtest::freshDir("fifo") / "fw.zip").string());
    const QByteArray fifoName = QFile::encodeName(fifo);
    ASSERT_EQ(::mkfifo(fifoName.constData(), 0600), 0);
    // Were the window to wait on the pipe, a writer comes after a second and
    // ends the wait, so that the test fails rather than hangs.
    std::mutex mutex;
    std::condition_variable stop;
    bool stopped = false;
    std::atomic<bool> released{false};
    std::thread watchdog([&] {
        std::unique_lock lock(mutex);
        if (stop.wait_for(lock, std::chrono::seconds(1), [&] { return stopped; }))
            return;
        while (!stop.wait_for(lock, std::chrono::milliseconds(50), [&] { return stopped; })) {
            const int fd = ::open(fifoName.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                released = true;
                ::close(fd);
            }
        }
    });

    UpdateDlg& d = open();
    prompts.paths << fifo;
    fwtest::DialogDriver(&d).click(QStringLiteral("choose_choose_pushButton"));
    EXPECT_EQ(d.m_package, nullptr);
    EXPECT_EQ(d.ui()->choose_status_label->text(), QStringLiteral("Couldn't load file"));
    bool answered = false;
    QTimer::singleShot(0, &d, [&] { answered = true; });
    QCoreApplication::processEvents();
    EXPECT_TRUE(answered);
    dialog.reset();

    QSettings().setValue(QStringLiteral("loadpath"), fifo);
    open();
    EXPECT_EQ(dialog->m_package, nullptr);
    {
        std::lock_guard lock(mutex);
        stopped = true;
    }
    stop.notify_all();
    watchdog.join();
    EXPECT_FALSE(released) << "the window waited on the pipe until a writer came";
}

TEST(UpdateDlgVersion, ParseTable)
{
    const struct
    {
        const char* text;
        quint32 version;
    } cases[] = {{"release 1.2.3 beta", 66051}, {"1.2", 0},           {"1.0.9", 65545},
                 {"2.1.9", 0x020109},          {"99999999999.1.1", 0}, {"", 0}};
    for (const auto& c : cases)
        EXPECT_EQ(UpdateDlg::parseVersion(QString::fromLatin1(c.text)), c.version) << c.text;
}

TEST_F(UpdateDlgTest, CodesAndTargetTexts)
{
    const struct
    {
        const char* text;
        unsigned target;
    } targets[] = {{"FW_PIC_LIVE", 1}, {"FW_PIC_RESCUE", 2}, {"FW_WIRELESS", 3},       {"FW_POWER", 4},
                   {"FW_EMBER", 5},    {"FW_LIGHT_BAR", 6},  {"FW_BATTERY_BACKUP", 7}, {"FW_PGE_DRIVER", 8},
                   {"FW_BB2_PIC", 9},  {"NORDIC", 10},       {"HYV_NXP", 11},          {"fw_pic_live", 0},
                   {"", 0}};
    for (const auto& c : targets)
        EXPECT_EQ(UpdateDlg::convertTargetStringToEnum(QString::fromLatin1(c.text)), c.target) << c.text;

    QString name;
    unsigned target = 99;
    UpdateDlg::fwCodeToTypeAndTarget(0x30, name, target);
    EXPECT_EQ(name, QStringLiteral("Power board"));
    EXPECT_EQ(target, 4u);
    UpdateDlg::fwCodeToTypeAndTarget(0xDEADBEEF, name, target);
    EXPECT_EQ(name, QStringLiteral("0xdeadbeef"));
    EXPECT_EQ(target, 0u);
    UpdateDlg::fwCodeToTypeAndTarget(0x1, name, target);
    EXPECT_EQ(name, QStringLiteral("0x00000001"));
}

TEST_F(UpdateDlgTest, ConnectionPageFromTheStoredChoice)
{
    const struct
    {
        const char* label;
        QVariant stored;
        bool emptyMap;
        bool network;
        bool networkEnabled;
        bool adapter;
        bool gateways;
        bool boxesEnabled;
    } cases[] = {
        {"first use", QVariant(), false, true, true, true, true, true},
        {"cable", 4, false, false, true, false, false, false},
        {"cable with both boxes", 7, false, true, true, true, true, true},
        {"gateways only", 2, false, true, true, false, true, true},
        {"no fixture, no sensor", QVariant(), true, false, false, true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        QSettings().clear();
        if (c.stored.isValid())
            QSettings().setValue(QStringLiteral("fw_update_connection"), c.stored);
        model = std::make_unique<RVModel>();
        if (!c.emptyMap)
            fixture(zone(QStringLiteral("A01"), QStringLiteral("Zone")), 100, 0, 0);
        UpdateDlg& d = openWithPackage(QStringLiteral("images.zip"));
        ASSERT_TRUE(chooseImage(QStringLiteral("Fixture controller")));
        ASSERT_EQ(page(), d.ui()->connectType_page);
        EXPECT_EQ(fwtest::DialogDriver(&d).text(QStringLiteral("header_text_label")), QStringLiteral("Connection Type"));
        const Ui_UpdateDlg& f = *d.ui();
        EXPECT_EQ(f.connectType_network_radioButton->isChecked(), c.network);
        EXPECT_EQ(f.connectType_usbCable_radioButton->isChecked(), !c.network);
        EXPECT_EQ(f.connectType_network_radioButton->isEnabled(), c.networkEnabled);
        EXPECT_EQ(f.connectType_usbWireless_checkbox->isChecked(), c.adapter);
        EXPECT_EQ(f.connectType_gateways_checkbox->isChecked(), c.gateways);
        EXPECT_EQ(f.connectType_usbWireless_checkbox->isEnabled(), c.boxesEnabled);
        EXPECT_EQ(f.connectType_gateways_checkbox->isEnabled(), c.boxesEnabled);
        EXPECT_TRUE(f.connectType_next_pushButton->isEnabled());
        if (c.stored == QVariant(7))
            fwtest::saveScreenshot(&d, QStringLiteral("updatedlg_connection"));
    }
}

TEST_F(UpdateDlgTest, ConnectionTogglesDecideNextAndNextStoresTheSum)
{
    RVZone* z = zone(QStringLiteral("A01"), QStringLiteral("Zone"));
    fixture(z, 100, 0, 0);
    // Each case starts from the default (both boxes checked, Network) and applies its clicks.
    const struct
    {
        const char* label;
        std::vector<const char*> clicks;
        bool next;
        int stored;
        const char* page;
    } cases[] = {
        {"default", {}, true, 3, "select_page"},
        {"adapter off", {"connectType_usbWireless_checkbox"}, true, 2, "select_page"},
        {"gateways off", {"connectType_gateways_checkbox"}, true, 1, "select_page"},
        {"both off", {"connectType_usbWireless_checkbox", "connectType_gateways_checkbox"}, false, -1, nullptr},
        // The boxes keep their checks while disabled and count in the sum.
        {"cable", {"connectType_usbCable_radioButton"}, true, 7, "usb_update_page"},
        {"both off, then cable",
         {"connectType_usbWireless_checkbox", "connectType_gateways_checkbox", "connectType_usbCable_radioButton"},
         true,
         4,
         "usb_update_page"},
        {"cable, then network", {"connectType_usbCable_radioButton", "connectType_network_radioButton"}, true, 3,
         "select_page"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        QSettings().clear();
        UpdateDlg& d = openWithPackage(QStringLiteral("images.zip"));
        ASSERT_TRUE(chooseImage(QStringLiteral("Fixture controller")));
        fwtest::DialogDriver drive(&d);
        for (const char* name : c.clicks)
            ASSERT_TRUE(drive.click(QString::fromLatin1(name))) << name;
        EXPECT_EQ(drive.isEnabled(QStringLiteral("connectType_next_pushButton")), c.next);
        if (!c.next)
            continue;
        ASSERT_TRUE(drive.click(QStringLiteral("connectType_next_pushButton")));
        EXPECT_EQ(QSettings().value(QStringLiteral("fw_update_connection")).toInt(), c.stored);
        EXPECT_EQ(page()->objectName(), QString::fromLatin1(c.page));
    }
}

TEST_F(UpdateDlgTest, SpecificFixtureGoesStraightToTheRunAndStoresAdapterOnly)
{
    QSettings().setValue(QStringLiteral("fw_update_connection"), 6);
    RVZone* z = zone(QStringLiteral("A01"), QStringLiteral("Zone"));
    fixture(z, 100, 0, 0);
    PMU_Remote* blinking = fixture(z, 0x4242, 0, 0);
    UpdateDlg& d = openWithPackage(QStringLiteral("images.zip"));
    PMU_Remote handed(0x4242, 1);
    d.m_specificTargetPMU = &handed;
    ASSERT_TRUE(chooseImage(QStringLiteral("Fixture controller")));
    EXPECT_EQ(page(), d.ui()->update_page);
    EXPECT_EQ(d.m_targets, QList<quint64> {blinking->m_EEsn});
    EXPECT_EQ(QSettings().value(QStringLiteral("fw_update_connection")).toInt(), 1);

    // A fixture the map does not hold: the page stays.
    dialog.reset();
    UpdateDlg& again = openWithPackage(QStringLiteral("images.zip"));
    PMU_Remote stranger(0x9999, 1);
    again.m_specificTargetPMU = &stranger;
    ASSERT_TRUE(chooseImage(QStringLiteral("Fixture controller")));
    EXPECT_EQ(page(), again.ui()->choose_page);
    EXPECT_TRUE(again.m_targets.isEmpty());
}

// The blinking fixture given is freed while the dialog is open (its wizard reset meanwhile): the
// dialog targets the copy it took.
TEST_F(UpdateDlgTest, ASpecificFixtureFreedWhileTheDialogIsOpenIsTargetedByItsCopy)
{
    RVZone* z = zone(QStringLiteral("A01"), QStringLiteral("Zone"));
    PMU_Remote* blinking = fixture(z, 0x4242, 0, 0);
    UpdateDlg& d = openWithPackage(QStringLiteral("images.zip"));
    auto handed = std::make_unique<PMU_Remote>(0x4242, 1);
    d.setSpecificTarget(handed.get());
    handed.reset();
    ASSERT_TRUE(chooseImage(QStringLiteral("Fixture controller")));
    EXPECT_EQ(page(), d.ui()->update_page);
    EXPECT_EQ(d.m_targets, QList<quint64> {blinking->m_EEsn});
}

TEST_F(UpdateDlgTest, SelectionListsTheNodesTheImageAppliesTo)
{
    RVZone* a = zone(QStringLiteral("A01"), QStringLiteral("Hall"));
    RVZone* b = zone(QStringLiteral("B02"), QStringLiteral("Annex"));
    fixture(a, 1, 0x10, fwRevDate(1, 0, 9), QStringLiteral("too old"));
    fixture(a, 2, 0x20, fwRevDate(2, 0, 0), QStringLiteral("other code"));
    fixture(a, 3, 0, 0, QStringLiteral("unknown"));
    fixture(b, 4, 0x10, fwRevDate(2, 2, 5), QStringLiteral("already there"));
    fixture(b, 5, 0x10, fwRevDate(1, 1, 0), QStringLiteral("at 1.1.0"));
    PMU_Remote* noZone = fixture(a, 6, 0x10, 0, QStringLiteral("no zone"));
    noZone->m_zoneId = 999;
    auto* sensor = new Sensor_Remote(7, 7);
    sensor->m_mapName = QStringLiteral("sensor");
    sensor->m_zoneId = b->m_zoneId;
    sensor->m_EEfwRevDate = fwRevDate(1, 3, 0);
    model->m_sensors.append(sensor);

    UpdateDlg& d = openWithPackage(QStringLiteral("images.zip"));
    ASSERT_TRUE(chooseImage(QStringLiteral("Fixture controller")));
    fwtest::DialogDriver drive(&d);
    ASSERT_TRUE(drive.click(QStringLiteral("connectType_next_pushButton")));
    ASSERT_EQ(page(), d.ui()->select_page);
    const QMap<QString, QString> expected {{QStringLiteral("unknown"), QStringLiteral("Hall|Unknown")},
                                           {QStringLiteral("already there"), QStringLiteral("Annex|2.2.5|grey")},
                                           {QStringLiteral("at 1.1.0"), QStringLiteral("Annex|1.1.0")},
                                           {QStringLiteral("sensor"), QStringLiteral("Annex|1.3.0")}};
    EXPECT_EQ(selectRows(), expected);
    // Sorted by name; nothing preselected: Update Now waits for a choice.
    EXPECT_EQ(d.ui()->select_fixtures_tableWidget->item(0, 0)->text(), QStringLiteral("already there"));
    EXPECT_FALSE(drive.isEnabled(QStringLiteral("select_updateNow_pushButton")));
    QComboBox* zones = d.ui()->select_zone_comboBox;
    ASSERT_EQ(zones->count(), 2);
    EXPECT_EQ(zones->itemText(0), QStringLiteral("Annex"));
    EXPECT_EQ(zones->itemText(1), QStringLiteral("Hall"));
    drive.screenshot(QStringLiteral("updatedlg_select"));

    // The zone of three listed nodes.
    ASSERT_TRUE(drive.click(QStringLiteral("select_zone_radioButton")));
    zones->setCurrentIndex(0);
    emit zones->activated(0);
    EXPECT_EQ(d.m_targets.size(), 3);
    EXPECT_EQ(drive.text(QStringLiteral("select_summary_label")), QStringLiteral("3 items selected"));
    EXPECT_TRUE(drive.isEnabled(QStringLiteral("select_updateNow_pushButton")));
    EXPECT_FALSE(d.ui()->select_fixtures_tableWidget->isEnabled());
    // Back to Nodes: the (empty) table selection again.
    ASSERT_TRUE(drive.click(QStringLiteral("select_fixtures_radioButton")));
    EXPECT_TRUE(d.m_targets.isEmpty());
    ASSERT_TRUE(drive.click(QStringLiteral("select_network_radioButton")));
    EXPECT_EQ(d.ui()->select_network_comboBox->currentText(), QStringLiteral("B02"));
    EXPECT_EQ(d.m_targets.size(), 3);
    ASSERT_TRUE(drive.click(QStringLiteral("select_updateNow_pushButton")));
    EXPECT_EQ(page(), d.ui()->update_page);
}

TEST_F(UpdateDlgTest, EachTargetReadsItsOwnPartOfTheFixture)
{
    RVZone* a = zone(QStringLiteral("A01"), QStringLiteral("Hall"));
    PMU_Remote* radio = fixture(a, 1, 0, 0, QStringLiteral("radio"));
    radio->m_hasWirelessFW = true;
    radio->m_EEwirelessFW = QStringLiteral("ZB 3.4.5");
    fixture(a, 2, 0, 0, QStringLiteral("plain"));
    PMU_Remote* power = fixture(a, 3, 0, 0, QStringLiteral("power"));
    power->m_hasPowerFW = true;
    power->m_EEpowerFW = 0x01020300;
    PMU_Remote* bars = fixture(a, 4, 0, 0, QStringLiteral("bars"));
    bars->m_numLightBars = 2;
    bars->m_EELightBarFwCode[0] = 0x50;
    bars->m_EELightBarFwCode[1] = 0x51;
    bars->m_EELightBarFWVer[0] = 0x01000000;
    bars->m_EELightBarFWVer[1] = 0x02000000;
    PMU_Remote* battery = fixture(a, 5, 0, 0, QStringLiteral("battery"));
    battery->m_flags |= 0x80;

    UpdateDlg& d = open();
    const struct
    {
        unsigned target;
        QMap<QString, QString> rows;
    } cases[] = {
        {3, {{QStringLiteral("radio"), QStringLiteral("Hall|3.4.5")}}},
        {4, {{QStringLiteral("power"), QStringLiteral("Hall|1.2.3")}}},
        {6, {{QStringLiteral("bars"), QStringLiteral("Hall|Unknown")}}},
        {7, {{QStringLiteral("battery"), QStringLiteral("Hall|Unknown")}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        d.m_fwTarget = c.target;
        d.m_fwCode = 0x77;
        d.select_page_start();
        EXPECT_EQ(selectRows(), c.rows);
    }
}

TEST_F(UpdateDlgTest, PreselectedNodesAreSelectedAndNoNodeSendsBackToChoose)
{
    RVZone* a = zone(QStringLiteral("A01"), QStringLiteral("Hall"));
    RVZone* b = zone(QStringLiteral("B02"), QStringLiteral("Annex"));
    fixture(a, 1, 0x10, 0);
    PMU_Remote* chosen = fixture(b, 2, 0x10, 0);
    UpdateDlg& d = openWithPackage(QStringLiteral("images.zip"), {chosen->m_uuid});
    ASSERT_TRUE(chooseImage(QStringLiteral("Fixture controller")));
    ASSERT_TRUE(fwtest::DialogDriver(&d).click(QStringLiteral("connectType_next_pushButton")));
    EXPECT_EQ(d.m_targets, QList<quint64> {2});
    EXPECT_EQ(d.ui()->select_zone_comboBox->currentText(), QStringLiteral("Annex"));
    EXPECT_EQ(d.ui()->select_network_comboBox->currentText(), QStringLiteral("B02"));
    EXPECT_TRUE(d.ui()->select_updateNow_pushButton->isEnabled());

    // The unknown code's image applies to nothing here.
    d.choose_page_start();
    ASSERT_TRUE(chooseImage(QStringLiteral("Ember radio")));
    for (PMU* p : std::as_const(model->m_pmus))
        p->m_EEpicFwCode = 0x10;
    ASSERT_TRUE(fwtest::DialogDriver(&d).click(QStringLiteral("connectType_next_pushButton")));
    ASSERT_EQ(prompts.titles(), QStringList {QStringLiteral("No fixtures to update")});
    EXPECT_EQ(prompts.asked[0].text, QStringLiteral("The selected firmware image does not apply to any fixtures in the map."));
    EXPECT_EQ(page(), d.ui()->choose_page);
}

TEST_F(UpdateDlgTest, AesEncryptionRefusesImagesTooOldForTheFixtures)
{
    model->m_encryptionEnabled = true;
    RVZone* a = zone(QStringLiteral("A01"), QStringLiteral("Hall"));
    fixture(a, 1, 0, 0);
    fixture(a, 2, 0, 0);
    UpdateDlg& d = openWithPackage(QStringLiteral("images.zip"));
    ASSERT_TRUE(chooseImage(QStringLiteral("Fixture controller")));
    fwtest::DialogDriver drive(&d);
    ASSERT_TRUE(drive.click(QStringLiteral("connectType_next_pushButton")));
    d.ui()->select_fixtures_tableWidget->selectAll();
    ASSERT_EQ(d.m_targets.size(), 2);
    // Refused first, so that no update starts under the box.
    const quint32 shipped = d.m_fwVersion;
    d.m_fwVersion = 0x020005;
    ASSERT_TRUE(drive.click(QStringLiteral("select_updateNow_pushButton")));
    ASSERT_EQ(prompts.titles(), QStringList {QStringLiteral("Firmware Issue")});
    EXPECT_EQ(prompts.asked[0].text,
              QStringLiteral("AES Encryption is enabled, and this firmware version does not support it for 2 selected "
                             "fixtures. \n\nTo perform this upgrade, you must either disable AES Encryption, or select "
                             "a firmware image that supports it."));
    EXPECT_NE(page(), d.ui()->update_page);

    // 2.2.5 is new enough.
    d.m_fwVersion = shipped;
    ASSERT_TRUE(drive.click(QStringLiteral("select_updateNow_pushButton")));
    EXPECT_EQ(page(), d.ui()->update_page);
    EXPECT_EQ(prompts.asked.size(), 1);
}

// A worker that ends only when the test lets it, whatever its stop flag says.
class SlowWorker : public KXWorker
{
public:
    std::atomic<bool> release {false};
    std::atomic<bool> ended {false};

protected:
    void run() override
    {
        while (!release.load())
            QThread::msleep(1);
        ended = true;
    }
};

TEST_F(UpdateDlgTest, ClosingTwiceWhileAWorkerRunsClosesOnceAfterItEnded)
{
    SlowWorker worker;
    QList<QUuid> none;
    auto* d = new UpdateDlg(model.get(), none);
    d->watchWorker(&worker);
    worker.start();
    int closes = 0;
    bool endedAtClose = false;
    QObject::connect(d, &QDialog::finished, [&] {
        ++closes;
        endedAtClose = worker.ended.load();
    });
    fwtest::whenModalShows([&](QWidget*) {
        d->close();
        d->reject();
        EXPECT_TRUE(worker.isCancelled());
        EXPECT_TRUE(d->isClosing());
        EXPECT_TRUE(d->isVisible());
        EXPECT_FALSE(d->ui()->choose_cancel_pushButton->isEnabled());
        EXPECT_EQ(closes, 0);
        worker.release = true;
    });
    d->exec();
    EXPECT_EQ(closes, 1);
    EXPECT_TRUE(endedAtClose);
    delete d;
    ASSERT_TRUE(worker.wait(2000));
    QCoreApplication::processEvents();
    EXPECT_EQ(closes, 1);
}

}  // namespace
