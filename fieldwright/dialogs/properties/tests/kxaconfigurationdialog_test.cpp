#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QDomDocument>
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTableWidget>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <bit>

#include <sys/stat.h>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "adapterseams.h"
#include "childrun.h"
#include "bifurcationdialog.h"
#include "bodyworker.h"
#include "dalibus.h"
#include "dialogdriver.h"
#include "ethermodulepeer.h"
#include "ezspcoprocessor.h"
#include "fakegateway.h"
#include "fixturecharacterization.h"
#include "fixtureunit.h"
#include "gapmeter.h"
#include "kxatestcatalogue.h"
#include "kxgn.h"
#include "logcapture.h"
#include "networklocker.h"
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
#include "threadgate.h"
#include "windowsysteminput.h"
#include "workerkit.h"

namespace {

constexpr quint64 kFirmware2150 = 2ull << 40 | 1ull << 32 | 50ull << 24;
constexpr quint64 kGtinKxCa = 0x4B5886000101ull;  // the maker's characterizable driver
constexpr quint64 kGtinXitanium = 0x00B5DC6BDD00ull;  // a driver that measures its power

// The prompts, and stand-ins of the segment and characterization choosers.
struct TestPrompts : ScriptedPrompts
{
    QMessageBox::StandardButton ask(QWidget* parent, const PromptRequest& request) override
    {
        if (beforeAnswer)
            std::exchange(beforeAnswer, {})();
        return ScriptedPrompts::ask(parent, request);
    }
    int runBifurcation(BifurcationDialog* dialog) override
    {
        bifurcations << dialog->getNetworkStr();
        QStringList rows;
        for (int i = 0; i < dialog->ui->listWidget->count(); ++i)
            rows << dialog->ui->listWidget->item(i)->text();
        segmentRows << rows;
        if (!hold(dialog, QStringLiteral("Bifurcation")))
            return QDialog::Rejected;
        dialog->setNetworkList({segment});
        dialog->ui->listWidget->setCurrentRow(0);
        return QDialog::Accepted;
    }
    bool runChooseFixtureCharacterization(QWidget* parent, const QString& text, quint32,
                                          const QList<FixtureCharacterization*>& choices, int& chosen,
                                          bool& applyToAll) override
    {
        characterizationTexts << text;
        offered = int(choices.size());
        QStringList names;
        int named = -1;
        for (const FixtureCharacterization* fc : choices) {
            if (fc->m_name == choose && named < 0)
                named = int(names.size());
            names << fc->m_name;
        }
        offeredNames << names;
        const bool up = hold(parent, QStringLiteral("ChooseFixtureCharacterization"));
        chosen = up && !choices.isEmpty() ? std::max(named, 0) : -1;
        applyToAll = false;
        return up && confirmCharacterization;
    }
    QString segment = QStringLiteral("0123456789abcdef,1a2b");
    // Runs once, at the next question, before it is answered.
    std::function<void()> beforeAnswer;
    QStringList bifurcations, characterizationTexts;
    // The rows each segment chooser showed.
    QList<QStringList> segmentRows;
    // The names each chooser offered; choose picks by name (else the first).
    QList<QStringList> offeredNames;
    QString choose;
    int offered = 0;
    bool confirmCharacterization = true;
};

// A map of networks, zones and fixtures; the shared USB adapter over a simulated radio
// coprocessor serves every network without a gateway.
class KXAConfigurationDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        loadKxaTestCatalogue();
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
        // Nodes off the air time out soon; the coprocessor itself always answers, so its
        // own time-out stays long enough for a loaded machine. The adapter's pace (a join's
        // settling pauses) runs on at once; its answers are awaited in real time.
        adapterClock.setFastPause(true);
        adapterClock.paceAtOnce();
        DiscoveryAgent::setUsbGatewaySetup([this](Gateway_USB_Ember* g) {
            g->m_deviceCommandTimeout = 500;
            g->setClock(&adapterClock);
        });
    }
    void TearDown() override
    {
        dialog.reset();
        // A joined adapter's leave ends before the peers and the clocks go.
        EXPECT_TRUE(fwtest::releaseSharedAdapter());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        DiscoveryAgent::setPortLister({});
        DiscoveryAgent::setUsbGatewaySetup({});
        gg->setClock(nullptr);
        qDeleteAll(model.m_pmus);
        model.m_pmus.clear();
    }
    // A zone of the network, which the coprocessor of radio (peer when none) hears.
    RVZone* zone(const QString& nwid, const QString& name, fwpeer::RadioCoprocessorPty* radio = nullptr)
    {
        if (!model.getRVNetworkByNwid(nwid)) {
            auto* n = new RVNetwork();
            RVNetwork::groupAndFreqFromNwid(nwid, &n->m_groupNumber, &n->m_freqIndex, &n->m_encrypted);
            model.m_networks.append(n);
            (radio ? radio : &peer)
                ->core()
                .addNetwork({RVNetwork::panidFromNwid(nwid), 0x0100,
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
    // A plain adapter with two of the maker's characterizable drivers behind it.
    PMU_Remote* characterizable(RVZone* z, quint32 sn, quint8 expectedChildren, bool offAir = false)
    {
        PMU_Remote* p = fixture(z, sn, QStringLiteral("KXA %1").arg(sn, 0, 16), offAir);
        p->m_isDaliKind15 = false;
        p->m_isKXA = true;
        p->m_expectedDaliChildCount = expectedChildren;
        if (!offAir)
            characterizableUnit(sn);
        return p;
    }
    // The unit of a characterizable adapter, put on the air when it is not.
    fwpeer::FixtureUnit& characterizableUnit(quint32 sn)
    {
        if (!peer.core().unitOf(sn))
            peer.core().addFixture(sn, quint16(sn & 0xFFFF)).setPowerAnalysisResult(10, 20, 30);
        fwpeer::DaliBus bus;
        for (int i = 0; i < 2; ++i) {
            fwpeer::DaliChild c;
            c.setIdentity(kGtinKxCa, 0x0102, 0x50000000u + quint32(i));
            bus.addChild(c);
        }
        fwpeer::FixtureUnit& u = *peer.core().unitOf(sn);
        u.setDali(bus);
        return u;
    }
    // Each change the dialog or the map reports writes an autosave copy, as the window does
    // (which pares every characterization no fixture names); before each, seen runs.
    void autosaveOnEachChange(KXAConfigurationDialog& d, const std::function<void()>& seen = {})
    {
        const auto autosave = [this, seen] {
            if (seen)
                seen();
            RVModel::RVSaveStatus status;
            EXPECT_FALSE(model.mapFileBytesLater(status)().isEmpty());
            ++autosaves;
        };
        QObject::connect(&d, &KXAConfigurationDialog::sigMapChanged, &d, autosave);
        QObject::connect(&model, &RVModel::signalMapChanged, &d, autosave);
    }
    bool mapHoldsCharacterization(const QUuid& uuid) const
    {
        for (const FixtureCharacterization* fc : model.m_fixtureCharacterizations)
            if (fc->m_uuid == uuid)
                return true;
        return false;
    }
    // A plain adapter with a driver that measures its power, its ramps on (up 0x180, down 0x200)
    // on the unit and in the record.
    PMU_Remote* measuring(RVZone* z, quint32 sn, const QString& name)
    {
        PMU_Remote* p = fixture(z, sn, name);
        p->m_isDaliKind15 = false;
        p->m_isKXA = true;
        p->m_EErampUpSpeed = 0x180;
        p->m_EErampDownSpeed = 0x200;
        fwpeer::FixtureUnit& u = *peer.core().unitOf(sn);
        u.setFirmwareVersion(kFirmware2150);
        u.setRegister(0x71, "0180");
        u.setRegister(0x72, "0200");
        fwpeer::DaliBus bus;
        fwpeer::DaliChild driver;
        driver.setIdentity(kGtinXitanium, 0x0102, 0x50000000u);
        bus.addChild(driver);
        u.setDali(bus);
        return p;
    }
    // The adapter's waits on the time of day, and long: a command unanswered waits until a stop.
    static void slowAdapter(fwtest::OffsetClock& gwClock)
    {
        DiscoveryAgent::setUsbGatewaySetup([&gwClock](Gateway_USB_Ember* g) {
            g->m_deviceCommandTimeout = 60000;
            g->setClock(&gwClock);
            g->serialThread()->setClock(&gwClock);
        });
    }
    // The short PAN ids the coprocessor (of peer when none) was told to join, in order.
    QList<quint16> joinedPans(const fwpeer::RadioCoprocessorPty* radio = nullptr) const
    {
        QList<quint16> out;
        for (const QByteArray& frame : (radio ? radio : &peer)->core().requests()) {
            if (fwpeer::EzspCoprocessor::frameIdOf(frame) != 0x1F)
                continue;
            const QByteArray p = fwpeer::EzspCoprocessor::parametersOf(frame);
            if (p.size() > 10)
                out << quint16(quint8(p[9]) | quint8(p[10]) << 8);
        }
        return out;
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
    fwtest::OffsetClock adapterClock;
    fwtest::CurrentClockScope clockScope {&clock};
    TestPrompts prompts;
    fwpeer::RadioCoprocessorPty peer;
    GlobalGateway* gg = GlobalGateway::Instance();
    bool usbPlugged = true;
    int powerDialogs = 0;
    int autosaves = 0;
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

// The close leaves the settings file alone when the choice was not changed: a settings write
// syncs the file to disk, which under load holds the window's thread for hundreds of ms.
TEST_F(KXAConfigurationDialogTest, TheCloseWritesNoSettingsOfItsOwn)
{
    fixture(zone("A01", "Zone"), 0x0C000001, "Alpha");
    for (const bool stored : {false, true}) {
        {
            QSettings settings;
            settings.setValue(QStringLiteral("useTelegesisOnly"), stored);
        }
        const auto inode = [] {
            struct stat st {};
            return ::stat(QSettings().fileName().toLocal8Bit().constData(), &st) == 0 ? st.st_ino : ino_t(0);
        };
        const ino_t before = inode();
        ASSERT_NE(before, ino_t(0));
        KXAConfigurationDialog& d = open();
        EXPECT_EQ(fwtest::DialogDriver(&d).find<QCheckBox>("telegesisOnly_checkBox")->isChecked(), stored);
        d.reject();
        dialog.reset();
        // (A write replaces the file.)
        EXPECT_EQ(inode(), before) << stored;
    }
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
    EXPECT_EQ(d.workers().first()->remaining(), QList<quint64>{silent->m_EEsn});
    ASSERT_TRUE(runToEnd());
    EXPECT_EQ(drive.text("update_total_label"), "0/1 complete (1 failed)");
    EXPECT_EQ(int(peer.core().unitOf(0x0C0000B1)->requests().size()), requestsBefore);
    EXPECT_EQ(powerDialogs, 1);
}

// A fixture that failed, heard again, is configured by Retry; neither run binds the map's
// record to its gateway (each worker talks through its own copy).
TEST_F(KXAConfigurationDialogTest, RetryKeepsItsFixturesBoundWhenTheRunBeforeEnds)
{
    RVZone* z = zone("A01", "Zone");
    constexpr quint32 sn = 0x0C0000B5;
    PMU* late = fixture(z, sn, "Late", true);
    KXAConfigurationDialog& d = open({late->m_uuid});
    fwtest::DialogDriver drive(&d);
    answerPowerNumbersOnce({"1", "2", "10"}, true);
    ASSERT_TRUE(drive.click("choose_next_pushButton"));
    ASSERT_TRUE(runToEnd()) << log().toStdString();
    ASSERT_EQ(d.failedFixtures(), QList<PMU*> {late});
    peer.core().addFixture(sn, quint16(sn & 0xFFFF)).setPowerAnalysisResult(10, 20, 30);
    ASSERT_TRUE(drive.click("update_retry_pushButton"));
    ASSERT_TRUE(runToEnd()) << log().toStdString();
    EXPECT_EQ(drive.text("update_total_label").toStdString(), "1/1 complete (0 failed)") << log().toStdString();
    dialog.reset();
    EXPECT_TRUE(fwtest::pumpUntil([] { return KXWorker::handedOffAlive() == 0; }, 10000));
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(late->m_gateway, nullptr);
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

// Cancel while the worker waits for the answer to a ramp write: the ramps go back with their
// answers, and the cancelled fixture is not counted failed.
TEST_F(KXAConfigurationDialogTest, CancelDuringARampWriteWritesTheRampsBack)
{
    // The write's wait lasts until the Cancel.
    slowAdapter(gwClock);
    constexpr quint32 sn = 0x0C0000C2;
    PMU_Remote* p = measuring(zone("A01", "Zone"), sn, "Measuring");
    fwpeer::FixtureUnit& u = *peer.core().unitOf(sn);
    auto script = std::make_shared<fwpeer::FixtureUnitScript>();
    script->silence("S0072 0000", -1);
    peer.core().editNode(sn, [&](fwpeer::EzspCoprocessor::RadioNode& n) { n.script = script; });
    const auto sent = [this](const QByteArray& text) {
        for (const auto& m : peer.core().airMessages())
            if (m.payload.trimmed() == text)
                return true;
        return false;
    };
    KXAConfigurationDialog& d = open({p->m_uuid});
    fwtest::DialogDriver drive(&d);
    ASSERT_TRUE(drive.click("choose_next_pushButton"));
    ASSERT_TRUE(fwtest::pumpUntil([&] { return sent("S0072 0000"); }, 60000)) << log().toStdString();
    ASSERT_TRUE(drive.click("update_cancel_pushButton"));
    ASSERT_TRUE(runToEnd(60000)) << log().toStdString();
    EXPECT_FALSE(log().contains("Failed to restore")) << log().toStdString();
    EXPECT_FALSE(log().contains("Error temporarily disabling")) << log().toStdString();
    EXPECT_TRUE(d.failedFixtures().isEmpty());
    EXPECT_EQ(u.registers().value(0x71), "0180");
    EXPECT_EQ(u.registers().value(0x72), "0200");
    EXPECT_EQ(p->m_EErampUpSpeed, 0x180u);
    EXPECT_EQ(p->m_EErampDownSpeed, 0x200u);
}

namespace {

enum class StopWay { Cancel, Escape, Close, Destroy };

std::string stopWayName(const ::testing::TestParamInfo<StopWay>& info)
{
    const char* const names[] = {"Cancel", "Escape", "Close", "Destroy"};
    return names[int(info.param)];
}

class KXAConfigurationSilentRestore : public KXAConfigurationDialogTest, public ::testing::WithParamInterface<StopWay>
{
};

}  // namespace

// Two fixtures whose ramps the run turned off fall silent; every way out: the window answers
// throughout, the ramps' restore ends at its own deadline within the workers' bound on the
// run's clock, the end names each fixture and the ramps it is left with, the records say so
// and are to be verified, and the adapter leaves its network after the worker's last command.
TEST_P(KXAConfigurationSilentRestore, TheWindowAnswersAndTheRestoreEndsWithinTheBound)
{
    const StopWay way = GetParam();
    slowAdapter(gwClock);
    RVZone* z = zone("A01", "Zone");
    const quint32 sns[] = {0x0C0000D1, 0x0C0000D2};
    QList<PMU_Remote*> pmus;
    QList<QUuid> uuids;
    QList<std::shared_ptr<fwpeer::FixtureUnitScript>> scripts;
    for (quint32 sn : sns) {
        PMU_Remote* p = measuring(z, sn, QStringLiteral("Measuring %1").arg(sn, 0, 16));
        auto script = std::make_shared<fwpeer::FixtureUnitScript>();
        peer.core().editNode(sn, [&](fwpeer::EzspCoprocessor::RadioNode& n) { n.script = script; });
        scripts << script;
        pmus << p;
        uuids << p->m_uuid;
    }
    const auto rampsOff = [this, sns] {
        int off = 0;
        for (const auto& m : peer.core().airMessages())
            off += !m.broadcast && m.payload.trimmed() == "S0072 0000"
                   && (m.destination == (sns[0] & 0xFFFF) || m.destination == (sns[1] & 0xFFFF));
        return off >= 2;
    };
    // Once both have their ramps off the run stands there: its pauses step the clock no more.
    clock.setStepGate([rampsOff] { return !rampsOff(); });
    KXAConfigurationDialog& d = open(uuids);
    fwtest::DialogDriver drive(&d);
    ASSERT_TRUE(drive.click("choose_next_pushButton"));
    ASSERT_TRUE(fwtest::pumpUntil(rampsOff, 60000)) << log().toStdString();
    for (const auto& script : scripts)
        script->silence(QString(), -1);
    ASSERT_EQ(d.workers().size(), 1);
    QPointer<KXAConfigurationThread> worker = d.workers().first();
    drive.screenshot(QStringLiteral("kxaconfiguration_silent_restore"));

    // From here the run's clock moves only as the test moves it.
    clock.setStepGate({});
    clock.setStepPerPause(0);
    clock.standStill();
    const qint64 t0 = clock.steadyMs();
    const int leavesBefore = int(peer.core().frameIds().count(0x20));
    fwtest::GapMeter gaps;
    switch (way) {
    case StopWay::Cancel:
        ASSERT_TRUE(drive.click("update_cancel_pushButton"));
        EXPECT_EQ(drive.text("update_total_label"), "Canceling: writing the fixtures' ramps back...");
        break;
    case StopWay::Escape:
        QTest::keyClick(&d, Qt::Key_Escape);
        break;
    case StopWay::Close:
        d.close();
        break;
    case StopWay::Destroy:
        dialog.reset();
        break;
    }
    // After a Cancel the worker's thread waits for the next run: its run has ended once it said so.
    const auto ended = [&] {
        return worker.isNull() || worker->isFinished() || (way == StopWay::Cancel && d.isFinished());
    };
    while (!ended() && clock.steadyMs() - t0 < KXWorker::s_stopMs) {
        fwtest::moveClock(clock, 100);
        fwtest::pumpUntil(ended, 10);
    }
    // By the bound the worker has ended, or it ends with no more time on its clock.
    EXPECT_TRUE(fwtest::pumpUntil(ended, 3000));
    gaps.stop();
    EXPECT_LE(gaps.longestMissMs(), 250);
    EXPECT_LE(clock.steadyMs() - t0, KXWorker::s_stopMs);
    if (way == StopWay::Cancel) {
        for (PMU_Remote* p : pmus)
            EXPECT_TRUE(log().contains(p->getEESNStr() + " is left with ramp up speed 0000 and ramp down speed 0000 "
                                                          "(not written back: 0180 and 0200)"))
                << log().toStdString();
        EXPECT_EQ(drive.text("update_worker_label_USB").toStdString(),
                  QStringLiteral("USB: ramps not written back on %1, %2")
                      .arg(pmus[0]->getEESNStr(), pmus[1]->getEESNStr())
                      .toStdString());
    } else if (dialog) {
        EXPECT_TRUE(fwtest::pumpUntil([&] { return !d.isVisible(); }, 3000));
    }
    dialog.reset();
    EXPECT_TRUE(fwtest::pumpUntil([&] { return worker.isNull(); }, 3000));

    // The records keep the ramps the fixtures are left with, to be verified.
    for (PMU_Remote* p : pmus) {
        EXPECT_EQ(p->m_EErampUpSpeed, 0u);
        EXPECT_EQ(p->m_EErampDownSpeed, 0u);
        EXPECT_TRUE(p->m_tbv);
    }
    // The adapter left once, after the worker's last message.
    ASSERT_TRUE(fwtest::pumpUntil([&] { return int(peer.core().frameIds().count(0x20)) > leavesBefore; }, 3000));
    const QList<quint16> journal = peer.core().frameIds();
    EXPECT_GT(journal.lastIndexOf(quint16(0x20)), journal.lastIndexOf(quint16(0x34)));
    EXPECT_FALSE(peer.core().onNetwork());
}

INSTANTIATE_TEST_SUITE_P(EveryWayOut, KXAConfigurationSilentRestore,
                         ::testing::Values(StopWay::Cancel, StopWay::Escape, StopWay::Close, StopWay::Destroy),
                         stopWayName);

// Without a USB adapter the fixtures that need it are reported failed, so Retry offers them.
// The dialog destroyed while the fixture's ramps are off, the worker handed off in the middle of
// writing them back; meanwhile the map's record stays, has its ramps edited (as a properties
// dialog's OK does), is deleted as Replace Fixture deletes it, or the map is closed without waiting for the worker and another made with a record of the
// same serial number. The write-back goes on through the worker's own copy whatever became of
// the record: the unit gets its ramps back; the record found by serial number in the map the run
// began on takes them (an edit of them meanwhile stands: the run gives back only what it
// changed), and the map is told once; a record gone or a map closed takes nothing,
// with its log line, and the map is not told.
TEST_F(KXAConfigurationDialogTest, AWorkerHandedOffMidRestoreGivesItsChangesBackBySerialNumber)
{
    enum class Meanwhile { Nothing, RecordEdited, RecordDeleted, MapClosed };
    const struct
    {
        Meanwhile meanwhile;
        quint32 sn;
        const char* name;
        const char* dropLine;  // empty when the change is applied
    } cases[] = {
        {Meanwhile::Nothing, 0x0C0000E1, "record kept", ""},
        {Meanwhile::RecordEdited, 0x0C0000E4, "ramps edited", ""},
        {Meanwhile::RecordDeleted, 0x0C0000E2, "record deleted",
         "The map has no record of node 0C0000E2 any more; change dropped"},
        {Meanwhile::MapClosed, 0x0C0000E3, "map closed", "A change of node 0C0000E3 came after its map was closed; dropped"},
    };
    slowAdapter(gwClock);
    for (const auto& c : cases) {
        const quint32 sn = c.sn;
        SCOPED_TRACE(c.name);
        fwtest::LogCapture logged(100);
        clock.setStepPerPause(50);
        PMU_Remote* p = measuring(zone("A01", "Zone"), sn, "Measuring");
        const QUuid uuid = p->m_uuid;
        fwpeer::FixtureUnit& u = *peer.core().unitOf(sn);
        const auto rampsOff = [&u] { return u.requests().contains(QStringLiteral("S0072 0000")); };
        // Once the ramps are off the run stands there: its pauses step the clock no more.
        clock.setStepGate([rampsOff] { return !rampsOff(); });
        auto restore = std::make_shared<fwtest::ThreadGate>();
        u.setRequestHook([restore](const QString& request) {
            if (request == QLatin1String("S0071 0180"))
                restore->hold();
        });
        KXAConfigurationDialog& d = open({uuid});
        ASSERT_TRUE(fwtest::DialogDriver(&d).click("choose_next_pushButton"));
        ASSERT_TRUE(fwtest::pumpUntil(rampsOff, 60000)) << log().toStdString();
        // From here the run's clock moves only as the test moves it: the write-back's deadline stands.
        clock.setStepGate({});
        clock.setStepPerPause(0);
        clock.standStill();

        dialog.reset();
        ASSERT_TRUE(fwtest::pumpUntil([&] { return restore->reached(); }, 10000));
        ASSERT_EQ(KXWorker::handedOffAlive(), 1);
        PMU_Remote* next = nullptr;
        switch (c.meanwhile) {
        case Meanwhile::Nothing:
            break;
        case Meanwhile::RecordEdited:
            p->m_EErampUpSpeed = 0x333;
            p->m_EErampDownSpeed = 0x444;
            break;
        case Meanwhile::RecordDeleted:
            ASSERT_TRUE(model.deletePMU(uuid));
            p = nullptr;
            break;
        case Meanwhile::MapClosed:
            model.purge();
            p = nullptr;
            next = new PMU_Remote(sn, quint16(sn & 0xFFFF));
            next->m_EErampUpSpeed = 0x111;
            next->m_EErampDownSpeed = 0x222;
            model.m_pmus.append(next);
            break;
        }
        int told = 0;
        const QMetaObject::Connection counting =
            QObject::connect(&model, &RVModel::signalMapChanged, [&told] { ++told; });
        // The handed-off workers end (the write-back's pauses run on, well within its deadline),
        // and what they posted is delivered.
        clock.setStepPerPause(50);
        QTimer::singleShot(0, [restore] { restore->open(); });
        KXWorker::finishHandedOff();
        EXPECT_EQ(KXWorker::handedOffAlive(), 0);
        QCoreApplication::sendPostedEvents();
        QObject::disconnect(counting);

        EXPECT_EQ(u.registers().value(0x71), "0180");
        EXPECT_EQ(u.registers().value(0x72), "0200");
        if (p) {
            const bool edited = c.meanwhile == Meanwhile::RecordEdited;
            EXPECT_EQ(p->m_EErampUpSpeed, edited ? 0x333u : 0x180u);
            EXPECT_EQ(p->m_EErampDownSpeed, edited ? 0x444u : 0x200u);
            EXPECT_EQ(p->m_gateway, nullptr);
            EXPECT_EQ(told, 1);
        } else {
            EXPECT_EQ(told, 0);
            EXPECT_EQ(logged.matching(QString::fromLatin1(c.dropLine)).size(), 1) << logged.lines().join('\n').toStdString();
        }
        if (next) {
            EXPECT_EQ(next->m_EErampUpSpeed, 0x111u);
            EXPECT_EQ(next->m_EErampDownSpeed, 0x222u);
            EXPECT_FALSE(next->m_tbv);
            EXPECT_EQ(next->m_daliChildCount, 0);
            EXPECT_EQ(next->m_gateway, nullptr);
        }
        qDeleteAll(model.m_pmus);
        model.m_pmus.clear();
    }
}

// The map closed while a fixture's ramps are off, then Cancel: the run's copy writes the ramps
// back to the unit all the same; the map the run began on is gone, so no record takes them, and
// the next map's record of that serial number is left alone.
TEST_F(KXAConfigurationDialogTest, AMapClosedDuringTheRunStillGivesTheUnitItsRampsBack)
{
    constexpr quint32 sn = 0x0C000131;
    PMU_Remote* p = measuring(zone("A01", "Zone"), sn, "Measuring");
    fwpeer::FixtureUnit& u = *peer.core().unitOf(sn);
    u.setPowerAnalysisResult(10, 20, 30, 1000000);  // never ready
    const auto rampsOff = [&u] { return u.requests().contains(QStringLiteral("S0072 0000")); };
    // Once the ramps are off the run stands there: its pauses step the clock no more.
    clock.setStepGate([rampsOff] { return !rampsOff(); });
    KXAConfigurationDialog& d = open({p->m_uuid});
    fwtest::DialogDriver drive(&d);
    ASSERT_TRUE(drive.click("choose_next_pushButton"));
    ASSERT_TRUE(fwtest::pumpUntil(rampsOff, 60000)) << log().toStdString();
    ASSERT_EQ(u.registers().value(0x71), "0000");
    ASSERT_TRUE(model.purge());
    auto* next = new PMU_Remote(sn, quint16(sn & 0xFFFF));
    next->m_EEsn = sn;
    next->m_EErampUpSpeed = 0x111;
    next->m_EErampDownSpeed = 0x222;
    model.m_pmus.append(next);
    clock.setStepGate({});
    ASSERT_TRUE(drive.click("update_cancel_pushButton"));
    ASSERT_TRUE(runToEnd(60000)) << log().toStdString();
    QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(log().contains("Failed to restore")) << log().toStdString();
    EXPECT_EQ(u.registers().value(0x71).toStdString(), "0180");
    EXPECT_EQ(u.registers().value(0x72).toStdString(), "0200");
    EXPECT_EQ(next->m_EErampUpSpeed, 0x111u);
    EXPECT_EQ(next->m_EErampDownSpeed, 0x222u);
    EXPECT_FALSE(next->m_tbv);
}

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

// The characterization chooser confirmed gives the worker the map's characterization; closed
// without confirming, none. The unexpected child count is then put to the user: Yes writes the
// found count into the saved map, No leaves the expected one.
TEST_F(KXAConfigurationDialogTest, CharacterizationAndUnexpectedChildren)
{
    const struct { bool confirm; QMessageBox::StandardButton answer; const char* saved; } cases[] = {
        {true, QMessageBox::Yes, "02"}, {false, QMessageBox::No, "01"}};
    quint32 sn = 0x0C0000E1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.saved);
        auto* warm = new FixtureCharacterization(QUuid::createUuid(), QStringLiteral("Warm %1").arg(sn),
                                                 QList<int> {1, 2, 3, 4, 5, 6, 7, 8, 9}, 12);
        model.m_fixtureCharacterizations.prepend(warm);
        PMU_Remote* p = characterizable(zone(QStringLiteral("A01"), QStringLiteral("Zone %1").arg(sn)), sn, 1);
        prompts.confirmCharacterization = c.confirm;
        prompts.answers = {c.answer};
        prompts.asked.clear();
        prompts.characterizationTexts.clear();
        KXAConfigurationDialog& d = open({p->m_uuid});
        fwtest::DialogDriver drive(&d);
        ASSERT_EQ(d.targets(), QList<PMU*>{p});
        ASSERT_TRUE(drive.click("choose_next_pushButton"));
        ASSERT_TRUE(runToEnd()) << log().toStdString();
        EXPECT_EQ(prompts.characterizationTexts.size(), 1);
        EXPECT_EQ(p->m_fixtureCharacterizationUuid, c.confirm ? warm->m_uuid : QUuid());
        ASSERT_EQ(prompts.asked.size(), 1);
        EXPECT_EQ(prompts.asked.first().title, "Unexpected Children");
        EXPECT_TRUE(log().contains("1 fixture had an unexpected number of children.")) << log().toStdString();
        EXPECT_EQ(log().contains("1 fixture had its child count updated."), c.answer == QMessageBox::Yes);

        const QString path = QString::fromStdString(fwtest::freshDir("map").string()) + "/site.kxm";
        model.save(path);
        QProcess xmllint;
        xmllint.start(QStringLiteral("xmllint"),
                      {QStringLiteral("--xpath"),
                       QStringLiteral("string(//PMU[@sn='%1']/@expected_dali_child_ct)").arg(p->getEESNStr()),
                       path});
        ASSERT_TRUE(xmllint.waitForFinished(10000));
        EXPECT_EQ(QString::fromUtf8(xmllint.readAllStandardOutput()).trimmed(), c.saved);
        dialog.reset();
        ++sn;
    }
}

// A fixture's success is announced and its autosave copy pares the map's characterization that
// no fixture names; Retry's question still offers it whole (the dialog keeps its own copies), its
// curve reaches the drivers, and it comes back into the map with the record that names it.
TEST_F(KXAConfigurationDialogTest, RetryOffersACharacterizationAnAutosavePared)
{
    const QList<int> curve {3, 6, 9, 12, 15, 18, 21, 24, 27};
    auto* unnamed = new FixtureCharacterization(QUuid::createUuid(), QStringLiteral("Came with the map"), curve, 14);
    const QUuid uuid = unnamed->m_uuid;
    model.m_fixtureCharacterizations.prepend(unnamed);
    RVZone* z = zone("A01", "Zone");
    PMU* m = measuring(z, 0x0C000111, "A measuring");
    constexpr quint32 sn = 0x0C000112;
    PMU_Remote* f = characterizable(z, sn, 2, true);  // off the air in the first run
    prompts.choose = QStringLiteral("Came with the map");
    KXAConfigurationDialog& d = open({m->m_uuid, f->m_uuid});
    autosaveOnEachChange(d);
    fwtest::DialogDriver drive(&d);
    ASSERT_TRUE(drive.click("choose_next_pushButton"));
    ASSERT_TRUE(runToEnd()) << log().toStdString();
    ASSERT_EQ(drive.text("update_total_label"), "1/2 complete (1 failed)") << log().toStdString();
    ASSERT_GE(autosaves, 1);
    ASSERT_FALSE(mapHoldsCharacterization(uuid));
    ASSERT_TRUE(prompts.offeredNames.isEmpty());

    characterizableUnit(sn);
    ASSERT_TRUE(drive.click("update_retry_pushButton"));
    ASSERT_TRUE(runToEnd()) << log().toStdString();
    EXPECT_EQ(drive.text("update_total_label"), "1/1 complete (0 failed)") << log().toStdString();
    ASSERT_EQ(prompts.offeredNames.size(), 1);
    EXPECT_EQ(prompts.offeredNames.first().value(0), "Came with the map");
    EXPECT_EQ(prompts.offered, int(d.characterizationChoices().size()));
    EXPECT_EQ(peer.core().unitOf(sn)->daliChild(1).curve(), curve);
    EXPECT_EQ(peer.core().unitOf(sn)->daliChild(0).minLevel, 14);
    EXPECT_EQ(f->m_fixtureCharacterizationUuid, uuid);
    EXPECT_TRUE(mapHoldsCharacterization(uuid));
}

// The measuring fixture succeeds, and its autosave copy is written, between the characterizable
// fixture's answer and its outcome (a success, or a failure after its drivers were given the
// curve): the record and the characterization it names reach the map together, so the map holds
// it, in the model and in the saved file.
TEST_F(KXAConfigurationDialogTest, TheChosenCharacterizationReachesTheMapWithItsRecord)
{
    const QString folder = FixtureCharacterization::getPathToUserFixtureConfigurations();
    const QString file = folder + QStringLiteral("/kxa-chosen.kxfc");
    const QUuid uuid = QUuid::createUuid();
    {
        QDir().mkpath(folder);
        QDomDocument doc;
        QDomElement root = doc.createElement(QStringLiteral("KXFC"));
        root.setAttribute(QStringLiteral("version"), 1);
        doc.appendChild(root);
        FixtureCharacterization::toFileDomElement(doc, root, uuid, QStringLiteral("From the user's folder"),
                                                  {0, 11, 22, 33, 44, 55, 66, 77, 99}, 12);
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(doc.toByteArray());
    }
    const struct { bool succeeds; quint32 sn; const char* total; } cases[] = {
        {true, 0x0C000121, "2/2 complete (0 failed)"}, {false, 0x0C000123, "1/2 complete (1 failed)"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.succeeds ? "success" : "failure");
        RVZone* z = zone("A01", QStringLiteral("Zone %1").arg(c.sn, 0, 16));
        PMU* m = measuring(z, c.sn - 1, "A measuring");
        PMU_Remote* f = characterizable(z, c.sn, 2);
        // Its outcome comes polls after the measuring fixture's; a P0 of 0 fails it.
        peer.core().unitOf(c.sn)->setPowerAnalysisResult(c.succeeds ? 10 : 0, 20, 30, 1);
        prompts.choose = QStringLiteral("From the user's folder");
        prompts.characterizationTexts.clear();
        autosaves = 0;
        int between = 0;
        KXAConfigurationDialog& d = open({m->m_uuid, f->m_uuid});
        autosaveOnEachChange(d, [&] {
            between += !prompts.characterizationTexts.isEmpty() && f->m_fixtureCharacterizationUuid != uuid;
        });
        fwtest::DialogDriver drive(&d);
        ASSERT_TRUE(drive.click("choose_next_pushButton"));
        ASSERT_TRUE(runToEnd()) << log().toStdString();
        EXPECT_EQ(drive.text("update_total_label"), c.total) << log().toStdString();
        ASSERT_EQ(prompts.characterizationTexts.size(), 1);
        ASSERT_GE(between, 1) << "no autosave between the answer and the outcome";
        EXPECT_EQ(f->m_fixtureCharacterizationUuid, uuid);
        EXPECT_TRUE(mapHoldsCharacterization(uuid));

        const QString path = QString::fromStdString(fwtest::freshDir("map").string()) + "/site.kxm";
        ASSERT_EQ(model.save(path), RVSaveStatus::Success);
        RVModel reread;
        ASSERT_EQ(reread.open(path, false), RVOpenStatus::Success);
        PMU* saved = reread.getPMUbySN(c.sn);
        ASSERT_NE(saved, nullptr);
        EXPECT_EQ(saved->m_fixtureCharacterizationUuid, uuid);
        bool held = false;
        for (const FixtureCharacterization* fc : std::as_const(reread.m_fixtureCharacterizations))
            held = held || fc->m_uuid == uuid;
        EXPECT_TRUE(held) << "the saved file names a characterization it does not hold";
        // The next case's map has neither fixture: none of its records names the characterization.
        dialog.reset();
        qDeleteAll(model.m_pmus);
        model.m_pmus.clear();
        qDeleteAll(model.m_fixtureCharacterizations);
        model.m_fixtureCharacterizations.clear();
    }
    QFile::remove(file);
}

// The segment chosen is "<extended PAN id>,<short PAN id>": the worker joins the second field.
TEST_F(KXAConfigurationDialogTest, BifurcatedNetworkJoinsTheChosenShortPan)
{
    RVZone* z = zone("A01", "Zone");
    peer.core().addNetwork({RVNetwork::panidFromNwid("A01"), 0x1A2B,
                            quint8(std::countr_zero(RVNetwork::chmaskFromNwid("A01"))), -50});
    PMU* p = characterizable(z, 0x0C0000F1, 2);
    KXAConfigurationDialog& d = open({p->m_uuid});
    fwtest::DialogDriver drive(&d);
    ASSERT_TRUE(drive.click("choose_next_pushButton"));
    ASSERT_TRUE(runToEnd()) << log().toStdString();
    EXPECT_EQ(prompts.bifurcations.size(), 1) << log().toStdString();
    ASSERT_FALSE(joinedPans().isEmpty()) << log().toStdString();
    EXPECT_EQ(joinedPans().last(), 0x1A2B);
    EXPECT_TRUE(log().contains("Wireless Adapter joined bifurcated network A01 (1a2b)")) << log().toStdString();
    EXPECT_EQ(drive.text("update_total_label"), "1/1 complete (0 failed)");
}

// Another run's join of another split network, after this run's join found its own split and
// before it asks: the chooser lists the segments this run's join found, not the other's.
TEST_F(KXAConfigurationDialogTest, TheSegmentChooserListsTheRunsOwnSplitNotALaterOne)
{
    RVZone* z = zone("A01", "Zone");
    peer.core().addNetwork({RVNetwork::panidFromNwid("A01"), 0x1A2B,
                            quint8(std::countr_zero(RVNetwork::chmaskFromNwid("A01"))), -50});
    for (const quint16 pan : {quint16(0x0B01), quint16(0x0B02)})
        peer.core().addNetwork({RVNetwork::panidFromNwid("B02"), pan,
                                quint8(std::countr_zero(RVNetwork::chmaskFromNwid("B02"))), -50});
    PMU* p = characterizable(z, 0x0C0000F2, 2);
    // Held here until the other run's join is set to come between the worker's join and its question.
    NetworkLocker* locker = NetworkLocker::Instance();
    ASSERT_TRUE(locker->waitToJoin(QStringLiteral("A01")));
    KXAConfigurationDialog& d = open({p->m_uuid});
    fwtest::DialogDriver drive(&d);
    ASSERT_TRUE(drive.click("choose_next_pushButton"));
    ASSERT_EQ(d.workers().size(), 1);
    KXWorker* w = d.workers().first();
    std::atomic<int> asked {0};
    KXResult otherResult = KXResult::Failure;
    QStringList otherSplit;
    // On the worker's thread as it starts asking, before its question goes out.
    QObject::connect(w, &KXWorker::sigAsking, w, [&] {
        if (asked.fetch_add(1) != 0)
            return;
        fwtest::BodyWorker other([&] {
            const std::shared_ptr<EmberGateway> adapter = GlobalGateway::Instance()->holdGateway();
            if (!adapter)
                return;
            otherResult = adapter->joinNetwork(1, RVNetwork::panidFromNwid("B02"), RVNetwork::chmaskFromNwid("B02"), 0);
            otherSplit = EmberGateway::lastSplitOfThisThread();
        });
        other.start();
        other.wait(QDeadlineTimer(60000));
    }, Qt::DirectConnection);
    locker->releaseNetworkLock(QStringLiteral("A01"));
    ASSERT_TRUE(runToEnd()) << log().toStdString();
    EXPECT_EQ(otherResult, KXResult::BifurcatedNetwork);
    EXPECT_EQ(otherSplit.size(), 2);
    ASSERT_EQ(prompts.segmentRows.size(), 1) << log().toStdString();
    EXPECT_EQ(prompts.segmentRows.first().join(QStringLiteral("; ")).toStdString(), "A01 [0100]; A01 [1a2b]");
    ASSERT_FALSE(joinedPans().isEmpty());
    EXPECT_EQ(joinedPans().last(), 0x1A2B);
    EXPECT_TRUE(log().contains("Wireless Adapter joined bifurcated network A01 (1a2b)")) << log().toStdString();
}

// The adapter of the run's start unplugged and another one plugged in during the run: the
// bifurcated network of a later join is put to the user with the adapter the worker joins
// with, not the one it started with.
TEST_F(KXAConfigurationDialogTest, ABifurcationAfterTheAdapterChangedIsAskedOfTheNewOne)
{
    fwpeer::RadioCoprocessorPty second;
    // A01 only the second adapter hears, so the first one asks to coordinate it; A02 the
    // second one hears in two segments.
    RVZone* split = zone("A02", "Second", &second);
    second.core().addNetwork({RVNetwork::panidFromNwid("A02"), 0x1A2B,
                              quint8(std::countr_zero(RVNetwork::chmaskFromNwid("A02"))), -50});
    // Plain adapters (no power question) that answer neither adapter: each ends failed.
    PMU_Remote* first = fixture(zone("A01", "First", &second), 0x0C000101, "First", true);
    PMU_Remote* later = fixture(split, 0x0C000102, "Later", true);
    for (PMU_Remote* p : {first, later}) {
        p->m_isDaliKind15 = false;
        p->m_isKXA = true;
    }
    std::shared_ptr<EmberGateway> started;
    std::shared_ptr<EmberGateway> plugged;
    prompts.answers = {QMessageBox::No};
    prompts.beforeAnswer = [&] {
        // Kept, so that a question put to it is answered rather than read from freed memory.
        started = gg->holdGateway();
        gg->deleteGateway();
        DiscoveryAgent::setPortLister([&second] {
            return QList<DiscoveryAgent::UsbPort> {
                {second.slavePath(), second.slavePath(), QStringLiteral("adapter"), true, 0x1A86, true, 0x7523}};
        });
        gg->getGateway(nullptr, false);
        plugged = gg->holdGateway();
    };
    KXAConfigurationDialog& d = open({first->m_uuid, later->m_uuid});
    fwtest::DialogDriver drive(&d);
    ASSERT_EQ(d.targets().size(), 2);
    ASSERT_TRUE(drive.click("choose_next_pushButton"));
    ASSERT_TRUE(runToEnd()) << log().toStdString();
    ASSERT_TRUE(started && plugged);
    EXPECT_NE(started, plugged);
    EXPECT_TRUE(log().contains("User opted NOT to coordinate network A01")) << log().toStdString();
    EXPECT_EQ(prompts.bifurcations.size(), 1);
    ASSERT_FALSE(joinedPans(&second).isEmpty());
    EXPECT_EQ(joinedPans(&second).last(), 0x1A2B);
    EXPECT_TRUE(log().contains("USB: Wireless Adapter joined bifurcated network A02 (1a2b)")) << log().toStdString();
    dialog.reset();
    gg->deleteGateway();
    plugged.reset();
    started.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The characterization chooser is its worker's question like the others: a minimize of the
// dialog's window (the window system's: a spontaneous hide, the window still visible) and the
// restore leave it up, and its answer reaches the worker and the drivers.
TEST_F(KXAConfigurationDialogTest, TheChooserStaysThroughAMinimizeAndItsAnswerReachesTheDrivers)
{
    const QList<int> curve {2, 4, 6, 8, 10, 12, 14, 16, 18};
    auto* warm = new FixtureCharacterization(QUuid::createUuid(), QStringLiteral("Warm"), curve, 13);
    const QUuid uuid = warm->m_uuid;
    model.m_fixtureCharacterizations.prepend(warm);
    constexpr quint32 sn = 0x0C000131;
    PMU_Remote* f = characterizable(zone("A01", "Zone"), sn, 2);
    prompts.choose = QStringLiteral("Warm");
    KXAConfigurationDialog& d = open({f->m_uuid});
    int step = 0;
    bool minimizedWhileUp = false;
    // While the chooser is up: minimized, then restored, as a person does it.
    prompts.heldUntil = [&] {
        if (step == 0) {
            fwtest::queueWindowState(d.windowHandle(), Qt::WindowMinimized);
            step = 1;
        } else if (step == 1 && d.isMinimized()) {
            minimizedWhileUp = d.isVisible();
            fwtest::queueWindowState(d.windowHandle(), Qt::WindowNoState);
            step = 2;
        }
        return step == 2 && !d.isMinimized();
    };
    const struct Unhold
    {
        TestPrompts& p;
        ~Unhold() { p.heldUntil = {}; }
    } unhold {prompts};
    fwtest::DialogDriver drive(&d);
    ASSERT_TRUE(drive.click("choose_next_pushButton"));
    ASSERT_TRUE(runToEnd(30000)) << log().toStdString();
    EXPECT_EQ(step, 2);
    EXPECT_TRUE(minimizedWhileUp);
    ASSERT_EQ(prompts.characterizationTexts.size(), 1);
    EXPECT_EQ(drive.text("update_total_label"), "1/1 complete (0 failed)") << log().toStdString();
    EXPECT_EQ(f->m_fixtureCharacterizationUuid, uuid);
    EXPECT_EQ(peer.core().unitOf(sn)->daliChild(1).curve(), curve);
}

// A Cancel just before the worker asks for the chooser (the chooser of another worker it waited
// behind has just closed): no chooser shows, whether its request went out just before the stop
// or after it, and the run ends canceled.
TEST_F(KXAConfigurationDialogTest, ACancelJustBeforeTheChoosersRequestShowsNoChooser)
{
    model.m_fixtureCharacterizations.prepend(new FixtureCharacterization(
        QUuid::createUuid(), QStringLiteral("Warm"), QList<int> {1, 2, 3, 4, 5, 6, 7, 8, 9}, 12));
    PMU_Remote* f = characterizable(zone("A01", "Zone"), 0x0C000141, 2);
    KXAConfigurationDialog& d = open({f->m_uuid});
    // Another worker's chooser is up, as the dialog marks it: this worker waits at its request.
    QObject::connect(&d, &KXAConfigurationDialog::sigDoWork, &d, [&d] {
        for (KXAConfigurationThread* w : d.workers())
            w->setCharacterizationBusy(true);
    });
    fwtest::DialogDriver drive(&d);
    ASSERT_TRUE(drive.click("choose_next_pushButton"));
    ASSERT_TRUE(fwtest::pumpUntil([&] { return log().contains("Child 1 product"); }, 30000)) << log().toStdString();
    // That chooser closes, and the Cancel comes in the same turn of the window's thread.
    for (KXAConfigurationThread* w : d.workers())
        w->setCharacterizationBusy(false);
    ASSERT_TRUE(drive.click("update_cancel_pushButton"));
    ASSERT_TRUE(runToEnd(30000)) << log().toStdString();
    EXPECT_TRUE(prompts.characterizationTexts.isEmpty()) << "a chooser for a canceled run";
    EXPECT_EQ(f->m_fixtureCharacterizationUuid, QUuid());
    EXPECT_TRUE(log().contains("KXA Configuration Canceled")) << log().toStdString();
}

// Gateway modules on 127.0.0.1: the map's gateways of the networks, made as fake gateways
// carrying their fixtures' units when the dialog connects them.
class KXAConfigurationGatewayTest : public KXAConfigurationDialogTest
{
protected:
    void SetUp() override
    {
        KXAConfigurationDialogTest::SetUp();
        KXGN::setPortForTests(module.udpPort());
        DiscoveryAgent::setInterfaceLister([] {
            return QList<EthernetInterface> {{QStringLiteral("Ethernet"), QStringLiteral("en0"),
                                              QStringLiteral("00:11:22:33:44:55"), QHostAddress(QStringLiteral("127.0.0.2")),
                                              QHostAddress(QStringLiteral("127.0.0.1"))}};
        });
        DiscoveryAgent::setGatewayMaker([this](const QHostAddress&, quint32 sn, bool&) -> Gateway* {
            if (!answering.contains(sn))
                return nullptr;
            auto* gw = new fwpeer::FakeGateway(Gateway::TypeTCPEmber, answering.value(sn));
            gw->setClock(&clock);
            for (PMU* p : std::as_const(model.m_pmus)) {
                if (p->m_networkId != answering.value(sn))
                    continue;
                fwpeer::FixtureUnit& unit = gw->addUnit(quint32(p->m_EEsn));
                unit.setDali(peer.core().unitOf(quint32(p->m_EEsn))->dali());
                unit.setPowerAnalysisResult(1000, 2000, 40000);
            }
            if (!holdPrefix.isEmpty())
                gw->hold(holdPrefix);
            last = gw;
            ++made;
            return gw;
        });
    }
    void TearDown() override
    {
        KXAConfigurationDialogTest::TearDown();
        DiscoveryAgent::setInterfaceLister({});
        DiscoveryAgent::setGatewayMaker({});
        KXGN::setPortForTests(KXGN::s_port);
    }
    // A network served by a map gateway (fixed address or DHCP) at the module's address.
    RVZone* gatewayZone(const QString& nwid, quint32 sn, bool fixedAddress)
    {
        RVZone* z = zone(nwid, QStringLiteral("Zone ") + nwid);
        auto* record = new fwpeer::FakeGateway(Gateway::TypeTCPEmber, nwid);
        record->m_sn = sn;
        record->m_address = fwpeer::EtherModulePeer::address();
        record->m_dhcp = !fixedAddress;
        model.m_gateways.append(record);
        model.getRVNetworkByNwid(nwid)->m_gatewayUuid = record->m_uuid;
        answering.insert(sn, nwid);
        return z;
    }

    fwpeer::EtherModulePeer module;
    QMap<quint32, QString> answering;
    int made = 0;
    QString holdPrefix;  // the commands the units leave unanswered whatever the stop says
    QPointer<fwpeer::FakeGateway> last;
};

// Every target's gateway has a fixed address: it is connected without a discovery datagram.
TEST_F(KXAConfigurationGatewayTest, StaticGatewaysAreConnectedWithoutDiscovery)
{
    RVZone* z = gatewayZone("A01", 0x00ABCDEF, true);
    PMU* p = characterizable(z, 0x0C000A01, 2);
    KXAConfigurationDialog& d = open({p->m_uuid});
    fwtest::DialogDriver drive(&d);
    ASSERT_TRUE(drive.click("choose_next_pushButton"));
    ASSERT_TRUE(fwtest::pumpUntil([&] { return !d.workers().isEmpty(); }, 10000)) << log().toStdString();
    EXPECT_EQ(d.workers().first()->name(), "A01");
    ASSERT_TRUE(runToEnd()) << log().toStdString();
    EXPECT_TRUE(log().contains("Ethernet Gateway 00abcdef at 127.0.0.1 on A01")) << log().toStdString();
    EXPECT_TRUE(log().contains("Phase 1/4: Discovered Static Gateways: 1")) << log().toStdString();
    EXPECT_TRUE(module.udpRequests().isEmpty());
    EXPECT_EQ(made, 1);
    EXPECT_EQ(drive.text("update_total_label"), "1/1 complete (0 failed)");
}

// A unit that ignores the stop holds its worker past the bound when the dialog goes: the worker
// ends on its own with its gateway; the map's record was never bound to it.
TEST_F(KXAConfigurationGatewayTest, AWorkerLeftToEndOnItsOwnKeepsItsGatewayAndGivesTheFixtureBack)
{
    RVZone* z = gatewayZone("A01", 0x00ABCDEF, true);
    PMU* p = characterizable(z, 0x0C000A01, 2);
    holdPrefix = QStringLiteral("G");
    KXAConfigurationDialog& d = open({p->m_uuid});
    fwtest::DialogDriver drive(&d);
    ASSERT_TRUE(drive.click("choose_next_pushButton"));
    ASSERT_TRUE(fwtest::pumpUntil([&] { return last && last->held() > 0; }, 30000)) << log().toStdString();
    QPointer<fwpeer::FakeGateway> gateway = last;
    ASSERT_EQ(d.workers().size(), 1);
    QPointer<KXAConfigurationThread> worker = d.workers().first();
    EXPECT_EQ(p->m_gateway, nullptr);
    dialog.reset();
    ASSERT_FALSE(worker.isNull());
    ASSERT_FALSE(gateway.isNull()) << "the worker's gateway went with the dialog";
    gateway->release();
    ASSERT_TRUE(fwtest::pumpUntil([&] { return worker.isNull(); }, 30000));
    EXPECT_TRUE(gateway.isNull());  // it went with its worker
    EXPECT_EQ(p->m_gateway, nullptr);
}

// The dialog reopened on the fixture while the worker of the one before still ends on its own:
// the new run waits for the network, then configures the fixture; the record is bound to neither
// run's gateway, and the old worker's goes with that worker.
TEST_F(KXAConfigurationGatewayTest, AReopenedDialogGivesTheFixtureBackWhatItHadBeforeEitherRun)
{
    RVZone* z = gatewayZone("A01", 0x00ABCDEF, true);
    PMU* p = characterizable(z, 0x0C000A01, 2);
    holdPrefix = QStringLiteral("G");
    {
        KXAConfigurationDialog& d = open({p->m_uuid});
        ASSERT_TRUE(fwtest::DialogDriver(&d).click("choose_next_pushButton"));
        ASSERT_TRUE(fwtest::pumpUntil([&] { return last && last->held() > 0; }, 30000)) << log().toStdString();
    }
    QPointer<fwpeer::FakeGateway> old = last;
    dialog.reset();
    ASSERT_EQ(KXWorker::handedOffAlive(), 1);

    holdPrefix.clear();
    KXAConfigurationDialog& d = open({p->m_uuid});
    fwtest::DialogDriver drive(&d);
    ASSERT_TRUE(drive.click("choose_next_pushButton"));
    ASSERT_TRUE(fwtest::pumpUntil([&] { return last != old; }, 30000)) << log().toStdString();
    old->release();
    ASSERT_TRUE(fwtest::pumpUntil([] { return KXWorker::handedOffAlive() == 0; }, 30000));
    EXPECT_TRUE(old.isNull());
    ASSERT_TRUE(runToEnd()) << log().toStdString();
    EXPECT_EQ(drive.text("update_total_label").toStdString(), "1/1 complete (0 failed)") << log().toStdString();
    dialog.reset();
    EXPECT_EQ(p->m_gateway, nullptr);
}

// A DHCP gateway is found by discovery and gets its network's fixtures; a network without a
// map gateway goes to the USB worker, which is the last. With "Use USB Wireless Adaptor Only"
// nothing is discovered and the one "USB" worker takes every target.
TEST_F(KXAConfigurationGatewayTest, DiscoveredGatewayAndTheUsbWorker)
{
    module.setSerialNumber(0x00A1A1A1);
    PMU* a = characterizable(gatewayZone("A01", 0x00A1A1A1, false), 0x0C000B01, 2);
    PMU* b = characterizable(zone("B02", "Zone B02"), 0x0C000B02, 2);
    for (bool usbOnly : {true, false}) {
        SCOPED_TRACE(usbOnly);
        KXAConfigurationDialog& d = open();
        fwtest::DialogDriver drive(&d);
        ASSERT_TRUE(drive.setChecked("choose_network_radioButton", true));
        ASSERT_TRUE(drive.setChecked("telegesisOnly_checkBox", usbOnly));
        d.ui->choose_light_tableWidget->selectAll();
        ASSERT_TRUE(drive.setChecked("choose_light_radioButton", true));
        ASSERT_EQ(d.targets().size(), 2);
        ASSERT_TRUE(drive.click("choose_next_pushButton"));
        ASSERT_TRUE(fwtest::moveClockUntil(clock, [&] { return !d.workers().isEmpty(); }, 100, 30000))
            << log().toStdString();
        // Which worker has which fixture is fixed when the workers are made; what they have
        // left already depends on how far they ran since.
        QStringList names;
        QList<QList<bool>> has;
        for (KXAConfigurationThread* w : d.workers()) {
            names << w->name();
            has << QList<bool>{w->copyOf(a->m_EEsn) != nullptr, w->copyOf(b->m_EEsn) != nullptr};
        }
        if (usbOnly) {
            EXPECT_EQ(names, QStringList{"USB"});
            EXPECT_EQ(has.value(0), (QList<bool>{true, true}));
            EXPECT_TRUE(module.udpRequests().isEmpty());
        } else {
            EXPECT_EQ(names, (QStringList{"A01", "USB"}));
            EXPECT_EQ(has.value(0), (QList<bool>{true, false}));
            EXPECT_EQ(has.value(1), (QList<bool>{false, true}));
            EXPECT_FALSE(module.udpRequests().isEmpty());
            EXPECT_TRUE(log().contains("Ethernet Gateway 00a1a1a1 at 127.0.0.1 on A01")) << log().toStdString();
        }
        ASSERT_TRUE(runToEnd()) << log().toStdString();
        EXPECT_EQ(drive.text("update_total_label"), "2/2 complete (0 failed)") << log().toStdString();
        dialog.reset();
    }
}

// Cancel while the gateways are being discovered closes the dialog; no worker was made.
TEST_F(KXAConfigurationGatewayTest, CancelWhileDiscoveringCloses)
{
    module.setSerialNumber(0x00B0B0B0);  // answers, but is not the gateway the map expects
    PMU* p = characterizable(gatewayZone("A01", 0x00A1A1A1, false), 0x0C000C01, 2);
    KXAConfigurationDialog& d = open({p->m_uuid});
    fwtest::DialogDriver drive(&d);
    ASSERT_TRUE(drive.click("choose_next_pushButton"));
    fwtest::moveClock(clock, 2500);
    EXPECT_EQ(drive.text("update_total_label"), "Discovering Gateways [1 remaining]");
    // The module reads the requests on its own thread.
    EXPECT_TRUE(fwtest::pumpUntil([&] { return module.udpRequests().size() >= 2; }, 10000))
        << module.udpRequests().size();
    ASSERT_TRUE(drive.click("update_cancel_pushButton"));
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.result(), QDialog::Rejected);
    EXPECT_TRUE(d.workers().isEmpty());
    EXPECT_EQ(made, 0);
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

}

// The system locale's separator: under a decimal comma "1,5" is 1.5 and a point is no number.
TEST(EnterPowerNumbersDialog, ReadsTheSystemLocalesDecimalComma)
{
    if (!fwtest::inRerun()) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("de_DE.UTF-8"));
        const fwtest::ChildRun r = fwtest::rerunCurrentTest(env);
        EXPECT_TRUE(r.finished);
        EXPECT_EQ(r.exitCode, 0) << r.output.toStdString();
        EXPECT_TRUE(r.output.contains("[  PASSED  ] 1 test")) << r.output.toStdString();
        return;
    }
    ASSERT_EQ(QLocale::system().decimalPoint(), QStringLiteral(","));
    EnterPowerNumbersDialog d;
    fwtest::DialogDriver drive(&d);
    const struct { const char* a; const char* b; const char* c; QList<float> numbers; } cases[] = {
        {"0,5", "1,5", "12,25", {0.5f, 1.5f, 12.25f}}, {"0,5", "1.5x", "12", {}}};
    for (const auto& c : cases) {
        drive.type("powerAt0_lineEdit", QString::fromLatin1(c.a));
        drive.type("powerAt1_lineEdit", QString::fromLatin1(c.b));
        drive.type("powerAt100_lineEdit", QString::fromLatin1(c.c));
        QList<float> numbers;
        d.getPowerNumbers(numbers);
        EXPECT_EQ(std::vector<float>(numbers.begin(), numbers.end()),
                  std::vector<float>(c.numbers.begin(), c.numbers.end()))
            << c.b;
    }
}