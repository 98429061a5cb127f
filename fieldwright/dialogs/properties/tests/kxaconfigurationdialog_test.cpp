#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTableWidget>
#include <QTextEdit>

#include <bit>
#include <memory>
#include <vector>

#include "dialogdriver.h"
#include "discoveryagent.h"
#include "embergateway.h"
#include "enterpowernumbersdialog.h"
#include "gateway_usb_ember.h"
#include "globalgateway.h"
#include "kxaconfigurationdialog.h"
#include "kxaconfigurationthread.h"
#include "offsetclock.h"
#include "pmu_remote.h"
#include "radiocoprocessorpty.h"
#include "rvmodel.h"
#include "rvnetwork.h"
#include "rvzone.h"
#include "scriptedprompts.h"
#include "serialthread_ember.h"
#include "testhome.h"
#include "workerkit.h"

namespace {

constexpr quint64 kFirmware2150 = 2ull << 40 | 1ull << 32 | 50ull << 24;

// A map of networks, zones and fixtures; the shared USB adapter over a simulated radio
// coprocessor serves every network without a gateway.
class KXAConfigurationDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        clock.setFastPause(true);
        clock.setStepPerPause(50);
        gwClock.setFastPause(true);
        gg->setClock(&clock);
        DiscoveryAgent::setPortLister([this] {
            QList<DiscoveryAgent::UsbPort> ports;
            if (usbPlugged && peer.isOpen() && QFile::exists(peer.slavePath()))
                ports.append({peer.slavePath(), peer.slavePath(), QStringLiteral("adapter"), true, 0x1A86, true, 0x7523});
            return ports;
        });
        DiscoveryAgent::setUsbGatewaySetup([](Gateway_USB_Ember* g) {
            g->m_deviceCommandTimeout = 500;
            g->m_textCommandTimeout = 500;
        });
    }
    void TearDown() override
    {
        dialog.reset();
        gg->deleteGateway();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        DiscoveryAgent::setPortLister({});
        DiscoveryAgent::setUsbGatewaySetup({});
        gg->setClock(nullptr);
        qDeleteAll(model.m_pmus);
        model.m_pmus.clear();
    }
    RVZone* zone(const QString& nwid, const QString& name)
    {
        if (!model.getRVNetworkByNwid(nwid)) {
            auto* n = new RVNetwork();
            RVNetwork::groupAndFreqFromNwid(nwid, &n->m_groupNumber, &n->m_freqIndex, &n->m_encrypted);
            model.m_networks.append(n);
            peer.core().addNetwork({RVNetwork::panidFromNwid(nwid), 0x0100,
                                    quint8(std::countr_zero(RVNetwork::chmaskFromNwid(nwid))), -50});
        }
        RVZone* z = model.createNewZone();
        z->m_networkId = nwid;
        z->m_name = name;
        return z;
    }
    // A fixed-power adapter (it asks for power numbers) on the coprocessor unless offAir.
    PMU_Remote* fixture(RVZone* z, quint32 sn, const QString& name, bool offAir = false)
    {
        if (!offAir)
            peer.core().addFixture(sn, quint16(sn & 0xFFFF)).setPowerAnalysisResult(10, 20, 30);
        auto* p = new PMU_Remote(sn, quint16(sn & 0xFFFF));
        p->m_EEsn = sn;
        p->m_EEfwRevDate = kFirmware2150;
        p->m_isDaliKind15 = true;
        p->m_zoneId = z ? z->m_zoneId : 0x7777;
        p->m_networkId = z ? z->m_networkId : QString();
        p->m_mapName = name;
        model.m_pmus.append(p);
        return p;
    }
    KXAConfigurationDialog& open(const QList<QUuid>& uuids = {})
    {
        dialog = std::make_unique<KXAConfigurationDialog>(&model, uuids);
        dialog->show();
        return *dialog;
    }
    QString log() const { return dialog->ui->update_log_textEdit->toPlainText(); }
    // Power questions answered by a person typing the numbers, with "Apply to all" as given.
    void answerPowerNumbersOnce(const QStringList& numbers, bool applyToAll)
    {
        fwtest::whenModalShows([numbers, applyToAll, this](QWidget* w) {
            ++powerDialogs;
            fwtest::DialogDriver d(w);
            d.type("powerAt0_lineEdit", numbers.value(0));
            d.type("powerAt1_lineEdit", numbers.value(1));
            d.type("powerAt100_lineEdit", numbers.value(2));
            d.setChecked("applyToAll_checkBox", applyToAll);
            static_cast<QDialog*>(w)->accept();
        });
    }
    bool runToEnd(int ms = 120000)
    {
        return fwtest::pumpUntil([this] { return dialog->isFinished(); }, ms);
    }

    fwtest::OffsetClock clock;
    fwtest::OffsetClock gwClock;
    fwtest::CurrentClockScope clockScope {&clock};
    ScriptedPrompts prompts;
    fwpeer::RadioCoprocessorPty peer;
    GlobalGateway* gg = GlobalGateway::Instance();
    bool usbPlugged = true;
    int powerDialogs = 0;
    RVModel model;
    std::unique_ptr<KXAConfigurationDialog> dialog;
};

}  // namespace

// The table lists zoned, non-sensor-only adapter fixtures; the zone choice takes every fixture
// of the zone; sorting by any column keeps each row one fixture's name, serial and zone.
TEST_F(KXAConfigurationDialogTest, ChoosePageListsAdaptersAndZoneTakesAll)
{
    RVZone* za = zone("A01", "Zone b");
    RVZone* zb = zone("B02", "Zone a");
    fixture(za, 0x0C000003, "Charlie");
    fixture(zb, 0x0C000001, "Alpha");
    fixture(za, 0x0C000002, "Bravo");
    PMU_Remote* plain = fixture(za, 0x0C000004, "Plain");
    plain->m_isDaliKind15 = false;  // not an adapter
    fixture(nullptr, 0x0C000005, "Unzoned");
    PMU_Remote* sensor = fixture(za, 0x0C000006, "Sensor");
    sensor->m_flags |= 0x200;  // sensor-only

    KXAConfigurationDialog& d = open();
    fwtest::DialogDriver drive(&d);
    EXPECT_EQ(d.windowTitle(), "Configure Lighting Sensors");
    EXPECT_EQ(drive.text("header_text_label"), "Choose Fixtures");
    auto* table = drive.find<QTableWidget>("choose_light_tableWidget");
    const QMap<QString, QPair<QString, QString>> expected {{"Alpha", {"0C000001", "Zone a"}},
                                                           {"Bravo", {"0C000002", "Zone b"}},
                                                           {"Charlie", {"0C000003", "Zone b"}}};
    for (int column = 0; column < 3; ++column) {
        for (Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
            table->sortItems(column, order);
            ASSERT_EQ(table->rowCount(), 3);
            QStringList names;
            for (int r = 0; r < 3; ++r) {
                const QString name = table->item(r, 0)->text();
                names << name;
                ASSERT_TRUE(expected.contains(name)) << name.toStdString();
                EXPECT_EQ(table->item(r, 1)->text(), expected[name].first) << column;
                EXPECT_EQ(table->item(r, 2)->text(), expected[name].second) << column;
            }
            EXPECT_EQ(names.size(), 3);
        }
    }
    auto* zones = drive.find<QComboBox>("choose_zone_comboBox");
    EXPECT_EQ(zones->itemText(0), "Zone a");
    EXPECT_EQ(zones->itemText(1), "Zone b");
    EXPECT_EQ(drive.find<QComboBox>("choose_network_comboBox")->count(), 2);

    // Rows selected by hand are the targets; the zone choice counts every fixture of the zone.
    table->selectRow(0);
    EXPECT_EQ(drive.text("choose_summary_label"), "1 Fixtures selected");
    ASSERT_TRUE(drive.setChecked("choose_zone_radioButton", true));
    zones->setCurrentIndex(1);
    d.on_choose_zone_comboBox_activated(1);
    EXPECT_EQ(drive.text("choose_summary_label"), "4 Fixtures selected");  // Charlie, Bravo, Plain, Sensor
    EXPECT_TRUE(drive.isEnabled("choose_next_pushButton"));
    drive.screenshot(QStringLiteral("kxaconfiguration_choose"));
}

TEST_F(KXAConfigurationDialogTest, MapWithoutAdaptersSelectsNothing)
{
    PMU_Remote* plain = fixture(zone("A01", "Zone"), 0x0C000004, "Plain");
    plain->m_isDaliKind15 = false;
    KXAConfigurationDialog& d = open({plain->m_uuid});
    fwtest::DialogDriver drive(&d);
    EXPECT_EQ(drive.find<QTableWidget>("choose_light_tableWidget")->rowCount(), 0);
    EXPECT_EQ(drive.text("choose_summary_label"), "0 Fixtures selected");
    EXPECT_FALSE(drive.isEnabled("choose_next_pushButton"));
}

// The check box is kept in the settings when the dialog is closed on the choose page.
TEST_F(KXAConfigurationDialogTest, UsbOnlyChoiceIsKept)
{
    fixture(zone("A01", "Zone"), 0x0C000001, "Alpha");
    {
        KXAConfigurationDialog& d = open();
        fwtest::DialogDriver drive(&d);
        EXPECT_FALSE(drive.find<QCheckBox>("telegesisOnly_checkBox")->isChecked());
        ASSERT_TRUE(drive.setChecked("telegesisOnly_checkBox", true));
        ASSERT_TRUE(drive.click("choose_cancel_pushButton"));
        dialog.reset();
    }
    const QString path = QSettings().fileName();
    EXPECT_TRUE(path.startsWith(QString::fromStdString(fwtest::testHome().string()))) << path.toStdString();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    EXPECT_TRUE(file.readAll().contains("useTelegesisOnly=true"));
    QSettings().remove(QStringLiteral("useTelegesisOnly"));
}

// A USB-only run of four fixtures, one of which never answers: three complete, the failed one
// is offered for Retry and the retry runs only it; "Apply to all" answers every later
// power-numbers question without a dialog.
TEST_F(KXAConfigurationDialogTest, UsbRunCountsFailuresAndRetriesOnlyThem)
{
    RVZone* z = zone("A01", "Zone");
    QList<PMU*> all;
    for (quint32 sn : {0x0C0000B1u, 0x0C0000B2u, 0x0C0000B3u})
        all << fixture(z, sn, QStringLiteral("F%1").arg(sn, 0, 16));
    PMU* silent = fixture(z, 0x0C0000B4, "Silent", true);
    KXAConfigurationDialog& d = open();
    fwtest::DialogDriver drive(&d);
    ASSERT_TRUE(drive.setChecked("choose_zone_radioButton", true));
    ASSERT_EQ(d.targets().size(), 4);
    answerPowerNumbersOnce({"1", "2", "10"}, true);
    ASSERT_TRUE(drive.click("choose_next_pushButton"));
    ASSERT_TRUE(runToEnd()) << log().toStdString();
    EXPECT_EQ(drive.text("header_text_label"), "Configuring Lighting Sensors");
    EXPECT_EQ(drive.text("update_total_label"), "3/4 complete (1 failed)") << log().toStdString();
    EXPECT_EQ(d.failedFixtures(), QList<PMU*>{silent});
    EXPECT_EQ(powerDialogs, 1);
    EXPECT_TRUE(drive.isEnabled("update_retry_pushButton"));
    EXPECT_FALSE(drive.isEnabled("update_cancel_pushButton"));
    EXPECT_TRUE(log().contains("Click Retry for failed fixtures or Done to exit."));
    drive.screenshot(QStringLiteral("kxaconfiguration_run"));

    const int requestsBefore = int(peer.core().unitOf(0x0C0000B1)->requests().size());
    ASSERT_TRUE(drive.click("update_retry_pushButton"));
    ASSERT_EQ(d.workers().size(), 1);
    EXPECT_EQ(d.workers().first()->remaining(), QList<PMU*>{silent});
    ASSERT_TRUE(runToEnd());
    EXPECT_EQ(drive.text("update_total_label"), "0/1 complete (1 failed)");
    EXPECT_EQ(int(peer.core().unitOf(0x0C0000B1)->requests().size()), requestsBefore);
    EXPECT_EQ(powerDialogs, 1);
}

// Cancel while the worker waits on a fixture's enumeration ends the run as cancelled.
TEST_F(KXAConfigurationDialogTest, CancelWhileWorking)
{
    RVZone* z = zone("A01", "Zone");
    PMU_Remote* p = fixture(z, 0x0C0000C1, "Busy");
    p->m_isDaliKind15 = false;
    p->m_isKXA = true;
    peer.core().unitOf(0x0C0000C1)->setEnumerationBusyPolls(100000);
    KXAConfigurationDialog& d = open({p->m_uuid});
    fwtest::DialogDriver drive(&d);
    ASSERT_EQ(d.targets().size(), 1);
    ASSERT_TRUE(drive.click("choose_next_pushButton"));
    ASSERT_TRUE(fwtest::pumpUntil([&] { return log().contains("Begin Enumeration"); }, 60000)) << log().toStdString();
    ASSERT_TRUE(drive.click("update_cancel_pushButton"));
    ASSERT_TRUE(runToEnd(60000)) << log().toStdString();
    EXPECT_TRUE(log().contains("Canceled by user"));
    EXPECT_TRUE(log().contains("KXA Configuration Canceled"));
}

// Without a USB adapter the fixtures that need it are reported failed, so Retry offers them.
TEST_F(KXAConfigurationDialogTest, NoAdapterFailsItsFixtures)
{
    usbPlugged = false;
    PMU* p = fixture(zone("A01", "Zone"), 0x0C0000D1, "Alone");
    KXAConfigurationDialog& d = open({p->m_uuid});
    fwtest::DialogDriver drive(&d);
    ASSERT_TRUE(drive.click("choose_next_pushButton"));
    ASSERT_TRUE(runToEnd(10000));
    EXPECT_TRUE(log().contains("No USB Wireless Adapter found"));
    EXPECT_TRUE(log().contains("KXA Configuration Canceled"));
    EXPECT_EQ(drive.text("update_total_label"), "0/1 complete (1 failed)");
    EXPECT_EQ(d.failedFixtures(), QList<PMU*>{p});
    EXPECT_TRUE(drive.isEnabled("update_retry_pushButton"));
}

TEST(EnterPowerNumbersDialog, ZeroErrorAndTheLocalesSeparator)
{
    EnterPowerNumbersDialog d;
    fwtest::DialogDriver drive(&d);
    QList<float> numbers {1.0f};
    d.getPowerNumbers(numbers);
    EXPECT_TRUE(numbers.isEmpty());  // OK on empty fields
    const struct { const char* text; bool buttons; bool error; } cases[] = {
        {"0", true, true}, {"2.5", true, false}, {"abc", false, false}, {"", false, false}};
    for (const auto& c : cases) {
        ASSERT_TRUE(drive.type("powerAt1_lineEdit", QString::fromLatin1(c.text)));
        EXPECT_EQ(drive.find<QWidget>("buttonBox")->isEnabled(), c.buttons) << c.text;
        EXPECT_EQ(!drive.find<QLabel>("error_label")->isHidden(), c.error) << c.text;
    }
    EXPECT_EQ(drive.text("error_label"), "Error: 0 is not a valid entry.");

    // Under a decimal comma "1,5" is 1.5; a point is then no number.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const struct { const char* a; const char* b; const char* c; QList<float> numbers; } locales[] = {
        {"0,5", "1,5", "12,25", {0.5f, 1.5f, 12.25f}}, {"0,5", "1.5x", "12", {}}};
    for (const auto& c : locales) {
        drive.type("powerAt0_lineEdit", QString::fromLatin1(c.a));
        drive.type("powerAt1_lineEdit", QString::fromLatin1(c.b));
        drive.type("powerAt100_lineEdit", QString::fromLatin1(c.c));
        d.getPowerNumbers(numbers);
        EXPECT_EQ(std::vector<float>(numbers.begin(), numbers.end()),
                  std::vector<float>(c.numbers.begin(), c.numbers.end()))
            << c.b;
    }
    QLocale::setDefault(saved);
}
