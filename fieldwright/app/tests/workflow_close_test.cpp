#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSettings>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTableWidget>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QWizard>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>

#include "addfixturesdialog.h"
#include "addfixturesdialog_form.h"
#include "addsensordialog.h"
#include "addvntkeypaddialog.h"
#include "bodyworker.h"
#include "blinkdialog.h"
#include "bodyworker.h"
#include "calibrate10vdialog.h"
#include "calibrate10vrig.h"
#include "calibrate10vthread.h"
#include "closework.h"
#include "cooltermdialog.h"
#include "diagnosefixturedialog.h"
#include "dialogdriver.h"
#include "gapmeter.h"
#include "globalgateway.h"
#include "resumeafterrequest.h"
#include "downloadlogdialog.h"
#include "discoveryagent.h"
#include "discoverjoin.h"
#include "embergateway.h"
#include "factoryresetdlg.h"
#include "fixturecharacterization.h"
#include "fixtureregisters.h"
#include "fixtureunitpty.h"
#include "gwcommandthread.h"
#include "heldrecord.h"
#include "kxaconfigurationdialog.h"
#include "kxaconfigurationthread.h"
#include "kxworker.h"
#include "manualcontroldialog.h"
#include "networklocker.h"
#include "pingdialog.h"
#include "platformmap.h"
#include "pmu_remote.h"
#include "pushwizard.h"
#include "pushwizardglobals.h"
#include "radiosite.h"
#include "recordinghost.h"
#include "registerdialog.h"
#include "resethost.h"
#include "rvmodel.h"
#include "rvnetwork.h"
#include "rvrule.h"
#include "rvzone.h"
#include "sensor_remote.h"
#include "threadgate.h"
#include "updatedlg.h"
#include "updatedlg_form.h"
#include "widgetdialogfactory.h"

namespace {

constexpr quint32 kSn = 0x0A5B1234;
constexpr quint32 kReplacementSn = 0x0A5B5678;
constexpr quint64 kEmber210 = (2ull << 40) | (1ull << 32);
constexpr quint64 kFw2150 = (2ull << 40) | (1ull << 32) | (50ull << 24);
constexpr quint64 kGtinXitanium = 0x00B5DC6BDD00ull;
constexpr quint64 kFw1230 = (1ull << 40) | (2ull << 32) | (30ull << 24);  // a radio module, not an EZSP radio
constexpr quint64 kFw2130 = (2ull << 40) | (1ull << 32) | (30ull << 24);
constexpr quint32 kImageVersion = 0x020205;  // "Fixture controller" 2.2.5 of images.zip, code 0x10

// Where the 0-10 V characterization is held, each in turn: the unit at the read of its ramp-down
// speed, at the first ambient reading and at the one at full output, the warm-up on the clock,
// the unit at the first power reading of the level search once armed, the unit at the write
// that gives the ramp-up speed back once armed. A phase goes through the holds before its own.
struct TenVoltHolds
{
    void reset()
    {
        prepare.reset();
        validate.reset();
        boundaries.reset();
        search.reset();
        restore.reset();
        warmup = true;
        searchArmed = false;
        restoreArmed = false;
    }
    void releaseAll()
    {
        warmup = false;
        for (fwtest::ThreadGate* g : {&prepare, &validate, &boundaries, &search, &restore})
            g->open();
    }
    fwtest::ThreadGate prepare, validate, boundaries, search, restore;
    std::atomic<bool> warmup {true};
    std::atomic<bool> searchArmed {false};
    std::atomic<bool> restoreArmed {false};
};

// The site of every flow: the shared adapter on a coprocessor that hears B07, the map's
// fixture on B07 as a radio node behind it, in a zone of the map.
class WorkflowClose : public fwtest::RadioSite
{
protected:
    void SetUp() override
    {
        RadioSite::SetUp();
        QSettings().clear();
        // The factory default network too, where new fixtures are discovered.
        peer->core().addNetwork(fwtest::airOf(RVNetwork::s_FactoryDefaultNwidStr));
        fwpeer::FixtureUnit& u = addFixture(kSn, kEmber210);
        u.setRegister(0x49, QStringLiteral("000000"));  // not blinking
        u.setName(QStringLiteral("Radio 7"));
        for (quint32 r = 0x03; r <= 0x15; ++r)
            u.setRegister(r, QStringLiteral("0000"));
        u.setRegister(PMU_POWER_UP_TIME_IN_SECONDS, QStringLiteral("00000064"));
        QStringList log;
        for (int i = 0; i < 3000; ++i)
            log << QStringLiteral("0001");
        u.setEmberLog(log, 0x0000, 0x0BB8, 0xFFFF);  // long enough to be read while the test acts
        makeMap();
    }
    // The map: the fixture on B07 in a zone of B07.
    void makeMap()
    {
        QUuid uuid;
        model.createRVZone(uuid);
        RVZone* zone = model.getRVZonebyUUID(uuid);
        zone->m_networkId = QStringLiteral("B07");
        model.createRVNetwork(QStringLiteral("B07"));
        pmu = new PMU_Remote(kSn, kSn & 0xFFFF);
        pmu->m_EEfwRevDate = kEmber210;
        pmu->m_networkId = QStringLiteral("B07");
        pmu->m_zoneId = zone->m_zoneId;
        model.m_pmus.append(pmu);
        pmu->m_mapName = QStringLiteral("Radio 7");
    }
    // The record as an adapter of the configuration wizard, its ramps on: one that enumerates
    // its drivers for good, or one with a driver that measures its power (ramps off) for good.
    void asAdapter(bool analysing)
    {
        pmu->m_isKXA = true;
        pmu->m_EEfwRevDate = kFw2150;
        unit().setFirmwareVersion(kFw2150);
        pmu->m_EErampUpSpeed = 0x180;
        pmu->m_EErampDownSpeed = 0x200;
        unit().setRegister(0x71, QStringLiteral("0180"));
        unit().setRegister(0x72, QStringLiteral("0200"));
        fwpeer::DaliBus bus;
        if (analysing) {
            fwpeer::DaliChild driver;
            driver.setIdentity(kGtinXitanium, 0x0102, 0x50000000u);
            bus.addChild(driver);
        }
        unit().setDali(bus);
        unit().setEnumerationBusyPolls(analysing ? 0 : 100000);
        unit().setPowerAnalysisResult(1000, 2000, 40000, 100000);
    }
    // The record as an adapter with a 0-10 V fixture behind its DALI child 0, as the
    // characterization rig fits it out; the unit's sensor and power meter meet the holds.
    void asTenVoltAdapter(const std::shared_ptr<TenVoltHolds>& holds)
    {
        using fwtest::Calibrate10vRig;
        unit().setDali(fwpeer::DaliBus());
        Calibrate10vRig::fitOut(unit());
        Calibrate10vRig::fitOut(*pmu);
        unit().setRequestHook([holds](const QString& request) {
            if (request.startsWith(QLatin1String("G0072")))
                holds->prepare.hold();
            else if (holds->restoreArmed && request.startsWith(QLatin1String("S0071 "))
                     && request != QLatin1String("S0071 0000"))
                holds->restore.hold();
        });
        unit().setAmbientSensor(0, [holds](quint16 level, int gain) {
            if (level == 0)
                holds->validate.hold();
            else if (level == 1023)
                holds->boundaries.hold();
            return Calibrate10vRig::ambientAt(level, gain);
        });
        fwpeer::DaliBus bus = unit().dali();
        bus.childRef(0).powerCurve = [holds](quint16 level) {
            if (holds->searchArmed)
                holds->search.hold();
            return Calibrate10vRig::powerAt(level);
        };
        unit().setDali(bus);
        // The warm-up stands while held: only a stop ends it.
        dlgClock.setStepGate([holds] {
            const auto* w = dynamic_cast<const Calibrate10vThread*>(QThread::currentThread());
            return !(holds->warmup && w && w->job.load() == Calibrate10vThread::Wait_for_Warmup);
        });
    }
    QString paneText(QDialog& d, const char* name)
    {
        auto* pane = d.findChild<QTextEdit*>(QString::fromLatin1(name));
        return pane ? pane->toPlainText() : QString();
    }
    // The firmware flows. Each case begins with nothing held, the adapter's scans and joins
    // reported, the radio unit answering all, nothing on the cable and the run's options off.
    static constexpr quint16 s_scanFrame = 0x1A;
    void firmwareCase()
    {
        holdRunFrom({});
        scriptFor(kSn);
        peer->core().setScanNeverCompletes(false);
        peer->core().setJoinNeverReported(false);
        cables.clear();
        g_forceSync = g_issueTargetedWirelessReset = false;
    }
    // From when reached() answers true (asked at each pause on a worker's thread), the run's
    // own waits stand: a worker's pauses move the test clock no more until its stop flag is
    // set, so the phase lasts while the test acts. {} holds nothing.
    void holdRunFrom(std::function<bool()> reached)
    {
        if (!reached)
            return dlgClock.setStepGate({});
        dlgClock.setStepGate([reached = std::move(reached)] {
            KXWorker* w = KXWorker::current();
            return !w || w->isCancelled() || KXWorker::currentCancelled() || !reached();
        });
    }
    // A force sync (or a verify) of the map's fixture through the shared adapter, its zone
    // given a rule. targetedReset: the fixture has a radio module, not an EZSP radio, and is
    // on C02, so that the sync restarts its radio before it moves it to its zone's B07.
    // away: the fixture (an EZSP radio) is on C02 all the same, to be moved to B07.
    std::unique_ptr<QDialog> syncWizard(bool targetedReset, PushWizard::PUSHWIZARDOP op = PushWizard::SYNC,
                                        bool away = false)
    {
        firmwareCase();
        RVZone* zone = model.getRVZonebyID(pmu->m_zoneId);
        if (!model.getRVRulebyUUID(zone->m_ruleUuid)) {
            auto* rule = new RVRule();
            rule->m_activeLevel = 100;
            rule->m_inactiveLevel = 1;
            rule->m_delay = 90;
            model.m_rules.append(rule);
            zone->m_ruleUuid = rule->m_uuid;
        }
        const quint64 firmware = targetedReset ? kFw1230 : kEmber210;
        unit().setFirmwareVersion(firmware);
        unit().setRegister(PMU_SAFE_MODE, QStringLiteral("00"));
        pmu->m_EEfwRevDate = firmware;
        pmu->m_networkId = QString::fromLatin1(targetedReset || away ? "C02" : "B07");
        QSettings().setValue(QStringLiteral("allowWirelessResets"), targetedReset);
        g_forceSync = op == PushWizard::SYNC;
        return std::make_unique<PushWizard>(&model, op);
    }
    // Next on the choose page and the run page's first step: the run begins.
    bool syncNext(QDialog& d)
    {
        auto& w = static_cast<PushWizard&>(d);
        QAbstractButton* next = w.button(QWizard::NextButton);
        if (!next->isEnabled())
            return false;
        next->click();
        fwtest::moveClock(dlgClock, 0);
        return w.currentId() == 1;
    }
    // The map fixture's misbehaviour: one script a case, cleared rather than made again, so that
    // setting it never waits on the peer while a hold keeps it in a request.
    std::shared_ptr<fwpeer::FixtureUnitScript> scriptFor(quint32 sn)
    {
        if (sn != kSn)
            return RadioSite::scriptFor(sn);
        if (!m_script || m_scriptPeer != peer) {
            m_script = RadioSite::scriptFor(sn);
            m_scriptPeer = peer;
        } else {
            m_script->clear();
        }
        return m_script;
    }
    std::shared_ptr<fwpeer::FixtureUnitScript> m_script;
    const fwpeer::RadioCoprocessorPty* m_scriptPeer = nullptr;
    // The adapter pulled out mid-run: the application lets it go. The next case finds another
    // one over the same air, with the map's fixture on it.
    bool unplugAdapter()
    {
        peer->hangUp();
        return waitUntilReleased();
    }
    void plugAdapterBack()
    {
        if (peer->isOpen())
            return;
        const std::shared_ptr<fwpeer::FixtureUnit> u = peer->core().unitOf(kSn);
        peer = &addBarePeer();
        for (const char* nwid : {"B07", "C02", "B07E"})
            peer->core().addNetwork(fwtest::airOf(QString::fromLatin1(nwid), 0x0100));
        peer->core().addNetwork(fwtest::airOf(RVNetwork::s_FactoryDefaultNwidStr));
        fwpeer::EzspCoprocessor::RadioNode node;
        node.serialNumber = kSn;
        node.shortAddress = quint16(kSn & 0xFFFF);
        node.unit = u;
        peer->core().addNode(node);
    }
    // The map's fixture took a network change since the case began.
    int movesMark = 0;
    bool moved() { return unit().networkChanges() > movesMark; }
    // The update dialog with the controller image of the firmware tests' package, for the
    // map's fixture whose unit takes it as that image's version.
    std::unique_ptr<QDialog> firmwareUpdate()
    {
        firmwareCase();
        if (!m_productData) {
            m_productData = true;
            EXPECT_FALSE(platformmap_load_firmware_codes_file(FW_SOURCE_DIR "/fieldwright/resources/firmware_codes.xml"));
            EXPECT_FALSE(platformmap_load_fixtures_file(FW_SOURCE_DIR "/fieldwright/resources/fixtures.xml"));
        }
        // The dialog sets the log level back from this when it goes.
        QSettings().setValue(QStringLiteral("logLevel"), g_kxlibDebugLevel);
        // Discovery of lighting gateways on no interface: its rounds run, nothing is sent.
        DiscoveryAgent::setInterfaceLister([] { return QList<EthernetInterface> {}; });
        fwpeer::FixtureUnit& u = unit();
        u.setFirmwareVersion(kFw2130);
        u.setRegister(0x01, QStringLiteral("00030107"));
        u.setRegister(0x41, QStringLiteral("00000010"));
        u.setVersionAfterBootload(kImageVersion);
        pmu->m_EEfwRevDate = kFw2130;
        pmu->m_EEpicFwCode = 0x10;
        pmu->m_EEprodCode = 0x00030107;
        pmu->prodCodeWasUpdated();
        pmu->m_networkId = QStringLiteral("B07");
        prompts.paths << QStringLiteral(FW_SOURCE_DIR "/fieldwright/dialogs/firmware/tests/data/images.zip");
        QList<QUuid> none;
        return std::make_unique<UpdateDlg>(&model, none);
    }
    // Through the package, its controller image and the connection page: over the lighting
    // gateways and the adapter to the run's first discovery round with every node, or to the
    // cable page.
    bool startFirmwareUpdate(fwtest::DialogDriver& drive, bool cable)
    {
        auto& dlg = static_cast<UpdateDlg&>(*drive.root());
        if (!drive.click(QStringLiteral("choose_choose_pushButton")))
            return false;
        QTableWidget* images = dlg.ui()->choose_image_tableWidget;
        for (int row = 0; row < images->rowCount(); ++row)
            if (images->item(row, 0)->text() == QStringLiteral("Fixture controller"))
                images->selectRow(row);
        if (!drive.click(QStringLiteral("choose_next_pushButton")))
            return false;
        if (cable) {
            drive.setChecked(QStringLiteral("connectType_usbCable_radioButton"), true);
            return drive.click(QStringLiteral("connectType_next_pushButton"));
        }
        drive.setChecked(QStringLiteral("connectType_network_radioButton"), true);
        drive.setChecked(QStringLiteral("connectType_gateways_checkbox"), true);
        drive.setChecked(QStringLiteral("connectType_usbWireless_checkbox"), true);
        if (!drive.click(QStringLiteral("connectType_next_pushButton")))
            return false;
        dlg.ui()->select_fixtures_tableWidget->selectAll();
        if (!drive.click(QStringLiteral("select_updateNow_pushButton")))
            return false;
        fwtest::moveClock(dlgClock, 0);
        return true;
    }
    // The discovery's rounds on the clock, until the adapter's worker has begun.
    bool toTheAdapter(QDialog& d)
    {
        QTextEdit* log = static_cast<UpdateDlg&>(d).ui()->update_log_textEdit;
        return fwtest::moveClockUntil(
            dlgClock, [&] { return log->toPlainText().contains(QStringLiteral("USB Wireless Adapter found")); }, 1000,
            30000);
    }
    // The map's fixture on a USB cable, its unit as the radio one was before the update;
    // it restarts on a processor bootload and answers again under the same name.
    fwpeer::FixtureUnitPty& cableUnit()
    {
        if (!m_cable || !m_cable->isOpen()) {
            m_cable.reset();
            m_cable = std::make_unique<fwpeer::FixtureUnitPty>(kSn);
            EXPECT_TRUE(m_cable->linkAs(m_cableDir.filePath(QStringLiteral("ttyUSB0"))));
            m_cable->setRestartOnProcessorBootload(true);
        }
        m_cable->script().clear();
        fwpeer::FixtureUnit& u = m_cable->unit();
        u.setRegister(PMU_POWER_UP_TIME_IN_SECONDS, QStringLiteral("00000064"));
        u.setFirmwareVersion(kFw2130);
        u.setRegister(0x01, QStringLiteral("00030107"));
        u.setRegister(0x41, QStringLiteral("00000010"));
        u.setVersionAfterBootload(kImageVersion);
        return *m_cable;
    }
    // The cable plugged in, and the page's next poll: the update begins.
    bool plugCable(QDialog& d)
    {
        cables = {m_cable->linkPath()};
        fwtest::moveClock(dlgClock, 500);
        // The search and the fixture's reads run on a worker.
        return fwtest::pumpUntil([&] { return static_cast<UpdateDlg&>(d).m_usbCableThread != nullptr; }, 30000);
    }
    std::unique_ptr<fwpeer::FixtureUnitPty> m_cable;
    QTemporaryDir m_cableDir;
    bool m_productData = false;
    // The run's options and seams go back when the case's fixture goes.
    struct FirmwareReset
    {
        ~FirmwareReset()
        {
            g_forceSync = g_issueTargetedWirelessReset = false;
            g_pushw_pmuList.clear();
            g_pushw_failedPmuList.clear();
            DiscoveryAgent::setInterfaceLister({});
        }
    } m_firmwareReset;
    void TearDown() override
    {
        RadioSite::TearDown();
        model.purge();
        QSettings().clear();
    }
    fwpeer::FixtureUnit& unit() { return *peer->core().unitOf(kSn); }
    // The unit's requests since the case began.
    QStringList requests() { return unit().requests().mid(m_mark); }
    void mark() { m_mark = unit().requests().size(); }
    qsizetype m_mark = 0;

    RVModel model;
    PMU_Remote* pmu = nullptr;
    fwtest::RecordingHost host;

    // Runs every way out of the flows part, part + parts, ... of the table. Once the dialog is
    // gone, while its worker may still be out, the map is closed as File > New closes it and
    // another one made, with a fixture of the same serial number.
    void runTable(qsizetype part, qsizetype parts);
    // Each service dialog brought to where its close has the adapter on a network, then closed
    // with the adapter silent, and the map closed after it.
    void runSilentAdapterCloses();
    // A row of the silent-adapter tests begins with the adapter in, the fixture answering all.
    void adapterAnsweringAll()
    {
        plugAdapterBack();
        scriptFor(kSn);
        mark();
    }
    // What of the map a worker could change: its file and the fixture's gateway.
    std::string mapState()
    {
        QString text;
        model.getModelAsXMLDocument(text, 13);
        // (The time it was written and the background's number, which each writing takes anew, aside.)
        text.remove(QRegularExpression(QStringLiteral(" timestamp=\"[^\"]*\"")));
        text.remove(QRegularExpression(QStringLiteral("<MapBackgroundImage id=\"\\d+\"")));
        return (text + QStringLiteral("\ngateway %1").arg(quintptr(pmu->m_gateway))).toStdString();
    }
    // The roads that free or change the run's records without waiting for what outlived its
    // dialog: the fixture's characterization changed and an autosave copy written (which pares
    // each characterization no fixture names), then Replace Fixture of the fixture (the
    // replacement added, the fixture deleted). The replacement becomes the case's record.
    void changeCharacterizationAndReplace()
    {
        auto* characterization = new FixtureCharacterization();
        characterization->m_name = QStringLiteral("Chosen after the run");
        ASSERT_TRUE(model.addFixtureCharacterization(characterization));
        pmu->m_fixtureCharacterizationUuid = characterization->m_uuid;
        RVModel::RVSaveStatus status;
        const QByteArray autosaveCopy = model.mapFileBytesLater(status)();
        EXPECT_FALSE(autosaveCopy.isEmpty());
        auto* replacement = new PMU_Remote(kReplacementSn, kReplacementSn & 0xFFFF);
        replacement->m_EEfwRevDate = pmu->m_EEfwRevDate;
        replacement->m_networkId = pmu->m_networkId;
        replacement->m_zoneId = pmu->m_zoneId;
        replacement->m_mapName = pmu->m_mapName;
        model.m_pmus.append(replacement);
        ASSERT_TRUE(model.deletePMU(pmu->m_uuid));
        pmu = replacement;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // What a late delivery could write into a fixture's record.
    static std::string recordState(const PMU& p)
    {
        return QStringLiteral("%1 %2 net %3 tbv %4 ramps %5/%6 fw %7 gateway %8 characterization %9")
            .arg(p.m_EEsn, 8, 16, QLatin1Char('0'))
            .arg(p.m_mapName, p.m_networkId)
            .arg(p.m_tbv)
            .arg(p.m_EErampUpSpeed)
            .arg(p.m_EErampDownSpeed)
            .arg(p.m_EEfwRevDate, 0, 16)
            .arg(quintptr(p.m_gateway))
            .arg(p.m_fixtureCharacterizationUuid.toString())
            .toStdString();
    }
};

// The second half of the table, an entry of its own so that the halves run side by side.
class WorkflowCloseMore : public WorkflowClose
{
};


// A unit's registers, and each DALI child's output level and fade time under keys past them.
constexpr quint32 kDaliKey = 0x01000000;
QMap<quint32, QString> settingsOf(const fwpeer::FixtureUnit& u)
{
    QMap<quint32, QString> out = u.registers();
    const fwpeer::DaliBus bus = u.dali();
    for (int i = 0; i < bus.childCount(); ++i) {
        out.insert(kDaliKey | quint32(i) << 1, QString::number(bus.child(i).level));
        out.insert(kDaliKey | quint32(i) << 1 | 1, QString::number(bus.child(i).fadeTime));
    }
    return out;
}

// The settings whose values differ, as "reg: before -> after".
QStringList changed(const QMap<quint32, QString>& before, const QMap<quint32, QString>& after)
{
    QStringList out;
    QMap<quint32, QString> all = before;
    all.insert(after);
    for (auto it = all.cbegin(); it != all.cend(); ++it)
        if (before.value(it.key()) != after.value(it.key()))
            out << QStringLiteral("%1: %2 -> %3")
                       .arg(it.key() < kDaliKey ? QStringLiteral("%1").arg(it.key(), 4, 16, QLatin1Char('0'))
                                                : QStringLiteral("DALI %1 %2")
                                                      .arg((it.key() & 0xFF) >> 1)
                                                      .arg(it.key() & 1 ? "fade time" : "level"))
                       .arg(before.value(it.key(), QStringLiteral("(none)")),
                            after.value(it.key(), QStringLiteral("(none)")));
    return out;
}

// The window's thread answering: a timer there every 50 ms, and the longest real time between
// two of its ticks (or the last tick and the end) while it runs, less the thread's waits for a
// processor (fwtest::ThreadGaps).
class WindowGaps
{
public:
    static constexpr qint64 s_tickMs = 50;
    static constexpr qint64 s_mostMs = 250;
    WindowGaps()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(int(s_tickMs));
        QObject::connect(&m_timer, &QTimer::timeout, [this] { m_gaps.mark(); });
    }
    void start()
    {
        m_gaps.start();
        m_timer.start();
    }
    qint64 stop()
    {
        if (m_timer.isActive())
            m_gaps.mark();
        m_timer.stop();
        return m_gaps.longestMs();
    }

private:
    QTimer m_timer;
    fwtest::ThreadGaps m_gaps;
};

enum class Way { Escape, Cancel, Close };

const char* wayName(Way w)
{
    return w == Way::Escape ? "Escape" : w == Way::Cancel ? "Cancel" : "close";
}

struct Phase
{
    const char* name;
    // Brings the run to the phase (moving the dialog's clock as it needs); true when it is there.
    std::function<bool(QDialog&)> reach;
    // Registers the phase is past changing for good, beside the flow's own.
    QList<quint32> kept = {};
    // What the records must hold once the window is gone, beside their gateway.
    std::function<void()> records = nullptr;
    // The ways out the phase is tried with: a run the trouble ended has no Cancel left.
    QList<Way> ways = {Way::Escape, Way::Cancel, Way::Close};
};

struct Flow
{
    const char* name;
    std::function<std::unique_ptr<QDialog>()> make;
    // Starts the run from the dialog's first page.
    std::function<bool(fwtest::DialogDriver&)> start;
    const char* cancel;  // the run's Cancel (or Done)
    QList<Phase> phases;
    // Registers the run is for: what it wrote there may stay. Empty with allKept: every write
    // of the run is what it is for, none is held for its own duration.
    QList<quint32> kept;
    bool allKept = false;
    // Whether the run has ended after a way out; by default when the window is gone. A
    // Cancel that ends the run and keeps the window for Retry says so here.
    std::function<bool(QDialog&, Way)> ended = [](QDialog& d, Way) { return !d.isVisible(); };
    // The unit whose registers are compared; by default the map fixture's radio unit.
    std::function<fwpeer::FixtureUnit&()> device = nullptr;
};

}  // namespace

// Escape, Cancel and a close in each phase of a run: the window goes within the worker base's
// bound, what the run changed for its own duration is back on the devices, the map's records
// keep their gateway, and the adapter leaves the network once the dialog is gone. Then the map
// is closed as File > New closes it, while a worker the dialog left may still be out, and
// another opened: the old map took what the run delivered before it closed, and nothing
// reaches the new one when the devices answer again. A close goes on instead by the roads
// that do not wait: the fixture's characterization changed, an autosave copy written, and the
// fixture replaced; nothing of the run reaches the replacement, nothing reads a freed record.
TEST_F(WorkflowClose, EveryWayOutInEveryPhaseRestores)
{
    runTable(0, 2);
}

TEST_F(WorkflowCloseMore, EveryWayOutInEveryPhaseRestores)
{
    runTable(1, 2);
}

// The service dialogs closed with the adapter silent to whatever their close sends: the window
// answers at the close and inside the map close after it (its 50 ms timer never more than 250 ms
// late); a leave the close sent goes out once the adapter answers again, and a close after
// another holder's join sends none.
TEST_F(WorkflowClose, ServiceDialogsClosedWithTheAdapterSilentKeepTheWindowAnswering)
{
    runSilentAdapterCloses();
}

// The presses whose exchange a silent unit would hold: the troubleshoot's connecting read (on
// the network a first run joined and reported on) and the 0-10 V save's writes to the children.
// The window answers from the press to the end (its 50 ms timer never more than 250 ms late),
// and Cancel ends each within the workers' bound; the cut save leaves no file and no
// characterization in the map.
TEST_F(WorkflowClose, PressesWithTheUnitSilentKeepTheWindowAnswering)
{
    struct Row
    {
        const char* name;
        std::function<std::unique_ptr<QDialog>()> make;
        // Brings the dialog to just before the press, unmeasured.
        std::function<bool(QDialog&, fwtest::DialogDriver&)> before;
        // Presses; true once the unit was sent the exchange it leaves unanswered.
        std::function<bool(QDialog&, fwtest::DialogDriver&)> press;
        // The dialog shows that it works meanwhile.
        std::function<bool(QDialog&, fwtest::DialogDriver&)> working;
        const char* cancel;
        std::function<void(QDialog&)> after;
    };
    // Messages the adapter sent the map's fixture that begin with head.
    const auto sent = [this](const char* head) {
        qsizetype n = 0;
        for (const auto& m : peer->core().airMessages())
            n += !m.broadcast && m.destination == (kSn & 0xFFFF) && m.payload.startsWith(head);
        return n;
    };
    const auto tenVolt = std::make_shared<TenVoltHolds>();
    const QString savedFile = FixtureCharacterization::getPathToUserFixtureConfigurations() + "/Silent save";
    const QList<Row> rows = {
        {"troubleshoot, the connecting read",
         [this] { return std::make_unique<DiagnoseFixtureDialog>(pmu, &model, false); },
         [this](QDialog&, fwtest::DialogDriver& drive) {
             // A first run joins and fills the page; the next connect reads at once.
             auto* pane = drive.find<QTextEdit>(QStringLiteral("log_textEdit"));
             if (!drive.click(QStringLiteral("connectWirelessly_pushButton")))
                 return false;
             fwtest::moveClock(dlgClock, 1);
             return fwtest::pumpUntil([&] { return pane->toPlainText().contains("-- Register Dump complete --"); },
                                      120000);
         },
         [this, sent](QDialog&, fwtest::DialogDriver& drive) {
             const qsizetype asked = sent("G0000");
             scriptFor(kSn)->silence(QStringLiteral("G0000"), -1);
             if (!drive.click(QStringLiteral("connectWirelessly_pushButton")))
                 return false;
             fwtest::moveClock(dlgClock, 1);
             return fwtest::pumpUntil([&] { return sent("G0000") > asked; }, 30000);
         },
         [](QDialog&, fwtest::DialogDriver& drive) {
             return drive.text(QStringLiteral("status_label")) == QStringLiteral("Connecting to fixture...");
         },
         "done_pushButton",
         [](QDialog&) {}},
        {"0-10 V characterization, the save's writes",
         [this, tenVolt, savedFile] {
             QDir().mkpath(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
             QFile::remove(savedFile);
             tenVolt->reset();
             tenVolt->releaseAll();
             // The warm-up stands until the press below moves the clock past it, however fast
             // the run got there.
             tenVolt->warmup = true;
             asTenVoltAdapter(tenVolt);
             // The fixture's power rises over the 40 levels below 0x1FF alone, so the level
             // search has few steps to go.
             fwpeer::DaliBus bus = unit().dali();
             bus.childRef(0).powerCurve = [](quint16 level) {
                 using fwtest::Calibrate10vRig;
                 constexpr int top = 0x1FF, span = 40;
                 const int low = Calibrate10vRig::powerAt(0), high = Calibrate10vRig::powerAt(1023);
                 const int above = std::clamp(int(level) - (top - span), 0, span);
                 return quint16(low + (high - low) * above / span);
             };
             unit().setDali(bus);
             return std::make_unique<Calibrate10vDialog>(&model, pmu, nullptr);
         },
         [this](QDialog& d, fwtest::DialogDriver& drive) {
             if (!drive.click(QStringLiteral("begin_pushButton")))
                 return false;
             fwtest::moveClock(dlgClock, 100);
             auto& c = static_cast<Calibrate10vDialog&>(d);
             if (!fwtest::pumpUntil([&] { return c.ui->time_label->text().startsWith("Time Remaining"); }, 60000))
                 return false;
             fwtest::moveClock(dlgClock, Calibrate10vThread::s_warmupMs);
             return fwtest::pumpUntil([&] { return c.ui->manualControl_widget->isVisible(); }, 60000);
         },
         [this, sent](QDialog&, fwtest::DialogDriver& drive) {
             // The children's minimum-level store goes unanswered.
             scriptFor(kSn)->silence(QStringLiteral("Y012b02"), -1);
             prompts.textAnswers = {QStringLiteral("Silent save")};
             const qsizetype asked = sent("Y012b02");
             if (!drive.click(QStringLiteral("finished_pushButton")))
                 return false;
             return fwtest::pumpUntil([&] { return sent("Y012b02") > asked; }, 120000);
         },
         [](QDialog& d, fwtest::DialogDriver&) { return d.cursor().shape() == Qt::BusyCursor; },
         "cancel2_pushButton",
         [this, savedFile](QDialog& d) {
             EXPECT_FALSE(QFile::exists(savedFile));
             EXPECT_TRUE(model.m_fixtureCharacterizations.isEmpty());
             EXPECT_FALSE(paneText(d, "log_textEdit").contains("Characterization saved as"));
             EXPECT_TRUE(paneText(d, "log_textEdit").contains("Restored fade time to 2"));
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        adapterAnsweringAll();
        WindowGaps gaps;
        qint64 t0 = 0;
        {
            std::unique_ptr<QDialog> d = row.make();
            fwtest::DialogDriver drive(d.get());
            d->show();
            QCoreApplication::processEvents();
            ASSERT_TRUE(row.before(*d, drive));
            gaps.start();
            ASSERT_TRUE(row.press(*d, drive));
            EXPECT_TRUE(row.working(*d, drive));
            t0 = dlgClock.steadyMs();
            ASSERT_TRUE(drive.click(QString::fromLatin1(row.cancel)));
            ASSERT_TRUE(fwtest::pumpUntil([&] { return !d->isVisible(); }, 30000));
            EXPECT_LE(dlgClock.steadyMs() - t0, KXWorker::s_stopMs + 100);
            row.after(*d);
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        KXWorker::finishHandedOff();
        EXPECT_EQ(KXWorker::handedOffAlive(), 0);
        EXPECT_LE(gaps.stop(), WindowGaps::s_mostMs) << "the window's thread stood still";
        scriptFor(kSn);
        EXPECT_TRUE(fwtest::pumpUntil([&] { return !peer->core().onNetwork(); }, 10000))
            << "the adapter stayed on the network";
        model.purge();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        makeMap();
    }
}

// A service dialog's way out taken while its join tries, on a network off the air (the
// coordination question would follow) and on one heard in two segments (the segment chooser
// would): no box comes up after it. The join stands at its line until the way out has set its
// worker's stop flag; the adapter configuration's way out is its own Cancel, the window staying.
TEST_F(WorkflowClose, AServiceDialogLeftWhileItsJoinTriesAsksNothingAfter)
{
    struct Row
    {
        const char* name;
        std::function<std::unique_ptr<QDialog>()> make;
        std::function<void(QDialog&, fwtest::DialogDriver&)> start;
        // The way out, on the window's thread once the join tries.
        std::function<void(QDialog&, fwtest::DialogDriver&)> leave;
        // The run has ended after it.
        std::function<bool(QDialog&)> ended;
    };
    QList<PMU*> pmus;
    const auto closeIt = [](QDialog& d, fwtest::DialogDriver&) { d.close(); };
    const auto closed = [](QDialog& d) { return !d.isVisible(); };
    const auto click = [](const char* button) {
        return [button](QDialog&, fwtest::DialogDriver& drive) { drive.click(QString::fromLatin1(button)); };
    };
    const QList<Row> rows = {
        {"terminal, Connect Wirelessly",
         [this] { return std::make_unique<CoolTermDialog>(QList<QUuid> {pmu->m_uuid}, &model); },
         click("connectWirelessly_pushButton"), closeIt, closed},
        {"log download",
         [this] { return std::make_unique<DownloadLogDialog>(&model, pmu); },
         [this](QDialog&, fwtest::DialogDriver& drive) {
             drive.click(QStringLiteral("download_pushButtonWireless"));
             fwtest::moveClock(dlgClock, DownloadLogDialog::s_startMs);
         },
         closeIt, closed},
        {"troubleshoot",
         [this] { return std::make_unique<DiagnoseFixtureDialog>(pmu, &model, false); },
         [this](QDialog&, fwtest::DialogDriver& drive) {
             drive.click(QStringLiteral("connectWirelessly_pushButton"));
             fwtest::moveClock(dlgClock, 1);
         },
         closeIt, closed},
        {"fixture info",
         [this, &pmus] {
             pmus = {pmu};
             return std::make_unique<RegisterDialog>(&pmus);
         },
         [this](QDialog&, fwtest::DialogDriver& drive) {
             drive.click(QStringLiteral("readRegisters_pushButton"));
             fwtest::moveClock(dlgClock, RegisterDialog::s_stepMs);
         },
         closeIt, closed},
        {"blink",
         [this, &pmus] {
             pmus = {pmu};
             return std::make_unique<BlinkDialog>(pmus);
         },
         click("action_pushButton"), closeIt, closed},
        {"adapter configuration, its Cancel",
         [this] {
             asAdapter(false);
             return std::make_unique<KXAConfigurationDialog>(&model, QList<QUuid> {pmu->m_uuid});
         },
         click("choose_next_pushButton"), click("update_cancel_pushButton"),
         [](QDialog& d) { return static_cast<KXAConfigurationDialog&>(d).isFinished(); }},
    };
    struct Air
    {
        const char* name;
        const char* nwid;
        const char* line;  // where the join stands
    };
    const QList<Air> airs = {{"off the air", "C12", " as router: 1"},
                             {"on the air in two segments", "C02", "found > 1 network"}};
    peer->core().addNetwork(fwtest::airOf(QStringLiteral("C02"), 0x0777));

    // The first worker to log the line stands there until its stop flag is set; the way out
    // is taken on the window's thread meanwhile.
    std::atomic<const char*> standAt {nullptr};
    std::atomic<KXWorker*> standing {nullptr};
    fwtest::ThreadGate gate;
    std::function<void()> leaveNow;
    log.setOnLine([&](const QString& line) {
        const char* at = standAt.load();
        KXWorker* w = KXWorker::current();
        if (!w || !at || !line.contains(QString::fromLatin1(at)) || !standAt.compare_exchange_strong(at, nullptr))
            return;
        standing = w;
        QMetaObject::invokeMethod(QCoreApplication::instance(), [&] { leaveNow(); }, Qt::QueuedConnection);
        gate.hold();
    });
    QTimer opener;
    QObject::connect(&opener, &QTimer::timeout, [&] {
        if (KXWorker* w = standing.load(); w && w->isCancelled()) {
            standing = nullptr;
            gate.open();
        }
    });
    opener.start(1);

    for (const Air& air : airs)
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(row.name) + ", " + air.name);
            adapterAnsweringAll();
            model.createRVNetwork(QString::fromLatin1(air.nwid));
            pmu->m_networkId = QString::fromLatin1(air.nwid);
            model.getRVZonebyID(pmu->m_zoneId)->m_networkId = pmu->m_networkId;
            prompts.asked.clear();
            prompts.dialogs.clear();
            gate.reset();
            {
                std::unique_ptr<QDialog> d = row.make();
                fwtest::DialogDriver drive(d.get());
                const QPointer<QDialog> shown(d.get());
                leaveNow = [&] {
                    if (shown)
                        row.leave(*shown, drive);
                };
                d->show();
                QCoreApplication::processEvents();
                standAt = air.line;
                row.start(*d, drive);
                EXPECT_TRUE(fwtest::pumpUntil([&] { return row.ended(*d); }, 60000));
                EXPECT_TRUE(gate.reached()) << "the join never came to its line";
                EXPECT_FALSE(gate.timedOut()) << "the way out did not stop the join";
                standAt = nullptr;
            }
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_TRUE(KXWorker::finishHandedOff());
            QCoreApplication::processEvents();
            EXPECT_FALSE(prompts.titles().contains(QStringLiteral("Allow Wireless Coordination")))
                << "a coordination question after the way out";
            EXPECT_FALSE(prompts.dialogs.contains(QStringLiteral("Bifurcation"))) << "a segment chooser after the way out";
            model.purge();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            makeMap();
        }
    log.setOnLine({});
}

// The coordination question up when its dialog closes, asked through the adapter's join on the
// window's thread (the terminal) and by a worker (the adapter configuration): the box closes
// with the dialog, unanswered, and no coordination follows.
TEST_F(WorkflowClose, TheQuestionUpWhenItsDialogClosesClosesWithItUnanswered)
{
    struct Row
    {
        const char* name;
        std::function<std::unique_ptr<QDialog>()> make;
        const char* start;
    };
    const QList<Row> rows = {
        {"terminal, Connect Wirelessly",
         [this] { return std::make_unique<CoolTermDialog>(QList<QUuid> {pmu->m_uuid}, &model); },
         "connectWirelessly_pushButton"},
        {"adapter configuration",
         [this] {
             asAdapter(false);
             return std::make_unique<KXAConfigurationDialog>(&model, QList<QUuid> {pmu->m_uuid});
         },
         "choose_next_pushButton"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        adapterAnsweringAll();
        model.createRVNetwork(QStringLiteral("C12"));
        pmu->m_networkId = QStringLiteral("C12");  // off the air
        prompts.asked.clear();
        prompts.answers = {QMessageBox::Yes};
        const qsizetype coordinatedBefore = log.matching(QStringLiteral("as coordinator")).size();
        {
            std::unique_ptr<QDialog> d = row.make();
            fwtest::DialogDriver drive(d.get());
            const QPointer<QDialog> shown(d.get());
            // The box stays up until it closes; the dialog is closed while it is up.
            prompts.heldUntil = [shown] {
                if (shown && shown->isVisible())
                    shown->close();
                return false;
            };
            d->show();
            QCoreApplication::processEvents();
            drive.click(QString::fromLatin1(row.start));
            EXPECT_TRUE(fwtest::pumpUntil([&] { return !d->isVisible() && prompts.holding == 0; }, 60000));
            prompts.heldUntil = {};
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(KXWorker::finishHandedOff());
        QCoreApplication::processEvents();
        ASSERT_EQ(prompts.titles(), QStringList {QStringLiteral("Allow Wireless Coordination")});
        EXPECT_EQ(prompts.answers.size(), 1) << "the box was answered after its dialog closed";
        EXPECT_EQ(log.matching(QStringLiteral("as coordinator")).size(), coordinatedBefore) << "the answer was taken";
        prompts.answers.clear();
        model.purge();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        makeMap();
    }
}

// A worker's join through the adapter gone silent (the adapter configuration): its rounds time
// out, nothing asks to coordinate, and its log names the adapter.
TEST_F(WorkflowClose, AWorkersJoinThroughASilentAdapterNamesItAndAsksNothing)
{
    asAdapter(false);
    ASSERT_NE(gg->getGateway(nullptr, false), nullptr);
    gwClock.setStepPerPause(50);
    gwClock.setStepAnswerWaits(true);  // the adapter's time-outs pass on the clock
    peer->setPaused(true);
    {
        KXAConfigurationDialog d(&model, QList<QUuid> {pmu->m_uuid});
        fwtest::DialogDriver drive(&d);
        d.show();
        QCoreApplication::processEvents();
        ASSERT_TRUE(drive.click(QStringLiteral("choose_next_pushButton")));
        EXPECT_TRUE(fwtest::pumpUntil([&] { return d.isFinished(); }, 60000));
        EXPECT_TRUE(paneText(d, "update_log_textEdit").contains(QStringLiteral("USB Wireless Adapter did not answer")))
            << qPrintable(paneText(d, "update_log_textEdit"));
        EXPECT_TRUE(prompts.asked.isEmpty()) << qPrintable(prompts.titles().join(", "));
        d.close();
    }
    peer->setPaused(false);
    gwClock.setStepPerPause(0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(KXWorker::finishHandedOff());
}

void WorkflowClose::runSilentAdapterCloses()
{
    struct Row
    {
        const char* name;
        std::function<std::unique_ptr<QDialog>()> make;
        // Brings the dialog to where its close finds the adapter on a network; true then.
        std::function<bool(QDialog&, fwtest::DialogDriver&)> reach;
        bool leaves;  // the close leaves the network (else another holder's join stays)
    };
    QList<PMU*> pmus;
    // Another holder (a modeless dialog's run) joins C02.
    const auto otherHolderJoins = [this] {
        const QString c02 = QStringLiteral("C02");
        KXResult joined = KXResult::Failure;
        return fwtest::offWindow([&] {
                   joined = gg->joinNetwork(RVNetwork::panidFromNwid(c02), RVNetwork::chmaskFromNwid(c02), false,
                                            false, false, 0, false);
               })
               && joined == KXResult::Success;
    };
    const auto readsFrom = [this](const char* head) {
        const QRegularExpression re(QString::fromLatin1(head));
        return fwtest::pumpUntil([&] { return requests().filter(re).size() >= 2; }, 30000);
    };
    const QList<Row> rows = {
        {"ping, after its run, another holder on C02",
         [this] { return std::make_unique<PingDialog>(QList<PMU*> {pmu}, QList<Sensor_Remote*> {}); },
         [otherHolderJoins](QDialog& d, fwtest::DialogDriver& drive) {
             auto& ping = static_cast<PingDialog&>(d);
             return drive.click(QStringLiteral("pingFixture_pushButton"))
                    && fwtest::pumpUntil([&] { return ping.worker() && ping.worker()->isFinished(); }, 30000)
                    && otherHolderJoins();
         },
         false},
        {"fixture info, after a read",
         [this, &pmus] {
             pmus = {pmu};
             return std::make_unique<RegisterDialog>(&pmus);
         },
         [this](QDialog&, fwtest::DialogDriver& drive) {
             return drive.click(QStringLiteral("readRegisters_pushButton"))
                    && fwtest::moveClockUntil(
                        dlgClock, [&] { return drive.isEnabled(QStringLiteral("readRegisters_pushButton")); }, 10,
                        20000);
         },
         true},
        {"terminal, connected wirelessly",
         [this] { return std::make_unique<CoolTermDialog>(QList<QUuid> {pmu->m_uuid}, &model); },
         [](QDialog& d, fwtest::DialogDriver& drive) {
             // The join runs on a worker: connected at its end.
             return drive.click(QStringLiteral("connectWirelessly_pushButton"))
                    && fwtest::pumpUntil([&d] { return static_cast<CoolTermDialog&>(d).isConnected(); }, 20000);
         },
         true},
        {"troubleshoot, reading the report",
         [this] { return std::make_unique<DiagnoseFixtureDialog>(pmu, &model, false); },
         [this, readsFrom](QDialog&, fwtest::DialogDriver& drive) {
             if (!drive.click(QStringLiteral("connectWirelessly_pushButton")))
                 return false;
             fwtest::moveClock(dlgClock, 1);
             return readsFrom("^G00");
         },
         true},
        {"log download, reading the log",
         [this] { return std::make_unique<DownloadLogDialog>(&model, pmu); },
         [this, readsFrom](QDialog&, fwtest::DialogDriver& drive) {
             if (!drive.click(QStringLiteral("download_pushButtonWireless")))
                 return false;
             fwtest::moveClock(dlgClock, DownloadLogDialog::s_startMs);
             return readsFrom("^K0...01");
         },
         true},
        {"manual control, connected",
         [this, &pmus] {
             pmu->setEEDaylightHarvestingEnabled(true);  // so that the close has a restore to give back
             pmus = {pmu};
             return std::make_unique<ManualControlDialog>(&pmus, &model);
         },
         [this](QDialog& d, fwtest::DialogDriver&) {
             fwtest::moveClock(dlgClock, ManualControlDialog::s_startMs);
             auto& m = static_cast<ManualControlDialog&>(d);
             return fwtest::pumpUntil([&m] { return m.isConnected(); }, 30000);
         },
         true},
        // The Begin's join begins by leaving C02 (another holder's): the close ends its wait.
        {"0-10 V Begin, joining",
         [this] { return std::make_unique<Calibrate10vDialog>(&model, pmu, nullptr); },
         [this, otherHolderJoins](QDialog& d, fwtest::DialogDriver& drive) {
             if (!gg->getGateway(nullptr, false) || !otherHolderJoins())
                 return false;
             peer->setPaused(true);
             const qsizetype heard = peer->received().size();
             if (!drive.click(QStringLiteral("begin_pushButton")))
                 return false;
             fwtest::moveClock(dlgClock, 100);
             return fwtest::pumpUntil([&] { return peer->received().size() > heard; }, 10000)
                    && paneText(d, "log_textEdit").endsWith(QStringLiteral("Joining network..."));
         },
         true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        adapterAnsweringAll();
        WindowGaps gaps;
        {
            std::unique_ptr<QDialog> d = row.make();
            fwtest::DialogDriver drive(d.get());
            d->show();
            QCoreApplication::processEvents();
            ASSERT_TRUE(row.reach(*d, drive));
            ASSERT_TRUE(peer->core().onNetwork());
            peer->setPaused(true);
            gaps.start();
            d->close();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The map closed as File > New closes it, the adapter still silent: some ticks of the
        // window after it was sent a request, it answers again, and what was out ends.
        fwpeer::ResumeAfterRequest answerAgain(*peer);
        KXWorker::finishHandedOff();
        EXPECT_EQ(KXWorker::handedOffAlive(), 0);
        EXPECT_LE(gaps.stop(), WindowGaps::s_mostMs) << "the window's thread stood still";
        answerAgain.stop();
        peer->setPaused(false);
        if (row.leaves) {
            EXPECT_TRUE(fwtest::pumpUntil([&] { return !peer->core().onNetwork(); }, 10000))
                << "the adapter stayed on the network";
        } else {
            QCoreApplication::processEvents();
            EXPECT_TRUE(peer->core().onNetwork()) << "the close took the other holder's join";
            KXResult left = KXResult::Failure;
            ASSERT_TRUE(fwtest::offWindow([&] { left = gg->holdGateway()->leaveNetwork(); }));
            ASSERT_EQ(left, KXResult::Success);
        }
        model.purge();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        makeMap();
    }
}

void WorkflowClose::runTable(qsizetype part, qsizetype parts)
{
    // The adapter's pace (the joins' settling pauses) at once, its answers awaited in real time.
    gwClock.paceAtOnce();
    const auto started = [](QDialog&) { return true; };
    const auto readingFrom = [this](const char* head) {
        return [this, head](QDialog&) {
            const QRegularExpression re(QString::fromLatin1(head));
            return fwtest::pumpUntil([&] { return requests().filter(re).size() >= 2; }, 30000);
        };
    };
    const auto press = [](const char* button) {
        return [button](fwtest::DialogDriver& drive) { return drive.click(QString::fromLatin1(button)); };
    };
    // Its Cancel ends the run; the window stays for Retry and Done.
    const auto kxaEnded = [](QDialog& d, Way way) {
        return way == Way::Cancel ? static_cast<KXAConfigurationDialog&>(d).isFinished() : !d.isVisible();
    };
    // Its run stands in the phase from when the unit was sent the request that begins it:
    // its idle passes, which step the clock at the pace of the machine, step it no more until
    // the stop, so the poll or time-out that would end the phase never comes due first.
    const auto kxaHeldFrom = [this](const char* request) {
        auto reached = std::make_shared<std::atomic<bool>>(false);
        holdRunFrom([this, request, reached] {
            if (!qobject_cast<KXAConfigurationThread*>(KXWorker::current()))
                return false;
            if (!*reached && requests().contains(QString::fromLatin1(request)))
                *reached = true;
            return reached->load();
        });
    };
    // The ping's worker: the network's lock another run holds, the unit's silence to the read.
    qsizetype joinsLogged = 0;
    qsizetype readsSent = 0;
    const auto reads = [this] {
        qsizetype n = 0;
        for (const auto& m : peer->core().airMessages())
            n += !m.broadcast && m.destination == (kSn & 0xFFFF) && m.payload.startsWith("G0002");
        return n;
    };
    const auto pingOf = [this] { return std::make_unique<PingDialog>(QList<PMU*> {pmu}, QList<Sensor_Remote*> {}); };
    const auto tenVolt = std::make_shared<TenVoltHolds>();
    // Goes through the holds of the phases before (the run's own pace), to the one it names.
    const auto tenVoltAt = [tenVolt](int phase) {
        return [tenVolt, phase](QDialog& d) {
            auto& c = static_cast<Calibrate10vDialog&>(d);
            const auto at = [](fwtest::ThreadGate& g) { return fwtest::pumpUntil([&] { return g.reached(); }, 30000); };
            const auto shown = [](QWidget* w) { return fwtest::pumpUntil([w] { return w->isVisible(); }, 30000); };
            // Each step reaches its phase from the one before.
            const std::function<bool()> steps[] = {
                [&] { return at(tenVolt->prepare); },
                [&] {
                    tenVolt->prepare.open();
                    return at(tenVolt->validate);
                },
                [&] {
                    tenVolt->validate.open();
                    return fwtest::pumpUntil([&] { return c.ui->time_label->text().startsWith("Time Remaining"); }, 30000);
                },
                [&] {
                    tenVolt->warmup = false;
                    return at(tenVolt->boundaries);
                },
                [&] {
                    tenVolt->boundaries.open();
                    return shown(c.ui->manualControl_widget);
                },
                [&] {
                    c.ui->finished_pushButton->click();
                    if (!shown(c.ui->levelsProgress_widget))
                        return false;
                    tenVolt->searchArmed = true;
                    return at(tenVolt->search);
                },
            };
            for (int i = 0; i <= phase; ++i)
                if (!steps[i]())
                    return false;
            return true;
        };
    };
    // The sync: the settings it writes are what it is for (and the radio's watchdog).
    const QList<quint32> kSynced = {0x08, 0x09, 0x0B, 0x3F, 0x40, 0x48, 0x5A, 0x5B, 0x5C, 0x5D, 0x5E, 0x71, 0x72};
    const auto selectForSync = [](bool targetedReset) {
        return [targetedReset](fwtest::DialogDriver& drive) {
            drive.find<QTableWidget>(QStringLiteral("light_tableWidget"))->selectAll();
            if (targetedReset)
                drive.setChecked(QStringLiteral("issueTargetedWirelessReset_checkBox"), true);
            return true;
        };
    };
    // The update: the radio's watchdog it sets, and the image's version once it is in.
    const QList<quint32> kUpdated = {0x00, 0x3F, 0x40};
    // The unit was sent a request that matches head.
    const auto requested = [this](const char* head) {
        return !requests().filter(QRegularExpression(QString::fromLatin1(head))).isEmpty();
    };
    // Bootload commands the adapter sent so far.
    const auto bootloadsSent = [this] {
        int n = 0;
        for (const auto& m : peer->core().airMessages())
            n += !m.broadcast && m.payload.trimmed() == "!B";
        return n;
    };
    // Its Cancel ends the run; the window stays for Retry and Done.
    const auto updateEnded = [](QDialog& d, Way way) {
        auto& u = static_cast<UpdateDlg&>(d);
        return way == Way::Cancel ? !u.m_usbThread && u.m_threads.isEmpty() && !u.m_usbCableThread
                                  : !d.isVisible();
    };
    // Messages the adapter sent the map's fixture that begin with head.
    const auto sentToUnit = [this](const char* head) {
        qsizetype n = 0;
        for (const auto& m : peer->core().airMessages())
            n += !m.broadcast && m.destination == (kSn & 0xFFFF) && m.payload.startsWith(head);
        return n;
    };
    // From now on the fixture answers nothing that begins with head; true once it was asked one.
    const auto silentFromNow = [this, sentToUnit](const char* head) {
        const qsizetype asked = sentToUnit(head);
        scriptFor(kSn)->silence(QString::fromLatin1(head), -1);
        return fwtest::pumpUntil([&] { return sentToUnit(head) > asked; }, 30000);
    };
    // The fixture refuses the next command that begins with head; true once it did.
    const auto refuseNext = [this, sentToUnit](const char* head, std::function<bool()> start) {
        const qsizetype asked = sentToUnit(head);
        scriptFor(kSn)->reply(QString::fromLatin1(head), {QStringLiteral("ERROR: 01")});
        return start() && fwtest::pumpUntil([&] { return sentToUnit(head) > asked; }, 30000);
    };
    // Registers a network move writes, and what the records must then say of the fixture.
    const QList<quint32> kMoved = {0x3B, 0x3C, 0x3D, 0x3E, 0x73};
    const auto followsTheMove = [this] {
        EXPECT_EQ(pmu->m_networkId, QStringLiteral("B07"));
        EXPECT_TRUE(pmu->m_tbv);
    };
    // Holds the run from the move on, once the clock is afterMs past it.
    const auto heldAfterTheMove = [this](qint64 afterMs) {
        auto movedAt = std::make_shared<std::atomic<qint64>>(-1);
        holdRunFrom([this, movedAt, afterMs] {
            if (!moved())
                return false;
            qint64 expected = -1;
            movedAt->compare_exchange_strong(expected, dlgClock.steadyMs());
            return dlgClock.steadyMs() - movedAt->load() >= afterMs;
        });
        return movedAt;
    };
    const QList<Way> noCancel = {Way::Escape, Way::Close};
    const QList<Flow> flows = {
        {"adding fixtures by discovery",
         [this] { return std::make_unique<AddFixturesDialog>(&model, false, host, nullptr); },
         [this](fwtest::DialogDriver& drive) {
             drive.setChecked(QStringLiteral("sharedIntro_discover_radioButton"), true);
             if (!drive.click(QStringLiteral("sharedIntro_next_pushButton"))
                 || !drive.click(QStringLiteral("discover_pushButton")))
                 return false;
             fwtest::moveClock(dlgClock, 100);  // the page's step: join and request
             return true;
         },
         "discover_cancel_pushButton",
         {{"discovering", [](QDialog& d) {
               auto* table = d.findChild<QTableWidget*>(QStringLiteral("discover_tableWidget"));
               return fwtest::pumpUntil([&] { return table->rowCount() == 1; }, 10000);
           }},
          {"blinking the fixture", [this](QDialog& d) {
               auto* table = d.findChild<QTableWidget*>(QStringLiteral("discover_tableWidget"));
               if (!fwtest::pumpUntil([&] { return table->rowCount() == 1; }, 10000))
                   return false;
               // The answer restarts the window by calls posted here before the adapter
               // acknowledges it.
               if (!peer->waitUntilAcknowledged(5000))
                   return false;
               QCoreApplication::processEvents();
               fwtest::moveClock(gwClock, 3073);  // the adapter's window
               // The page's follow-up waits for the round's request too, which a slow machine
               // ends after the window: its wait starts then.
               auto* status = d.findChild<QLabel*>(QStringLiteral("discover_status_label"));
               if (!fwtest::moveClockUntil(dlgClock, [&] { return status->text() == QStringLiteral("Discovery complete."); },
                                           100, 10000))
                   return false;
               table->selectRow(0);
               fwtest::moveClock(dlgClock, 1000);  // the blinker starts
               return fwtest::pumpUntil([&] { return requests().contains(QStringLiteral("S0049 020004")); }, 10000);
           }},
          {"the adapter unplugged while discovering", [this](QDialog& d) {
               auto* table = d.findChild<QTableWidget*>(QStringLiteral("discover_tableWidget"));
               return fwtest::pumpUntil([&] { return table->rowCount() == 1; }, 10000) && unplugAdapter();
           },
           QList<quint32> {},
           std::function<void()> {},
           noCancel}},
         {}},
        {"ping, waiting for the network",
         [this, pingOf, &joinsLogged] {
             auto d = pingOf();
             // Another run has the network until the window goes.
             auto* other = new fwtest::LockHolder(QStringLiteral("B07"));
             other->setParent(d.get());
             other->start();
             fwtest::pumpUntil([other] { return other->got.load() != -1; }, 10000);
             joinsLogged = log.matching(QStringLiteral("\"Join\" \"B07\"")).size();
             return d;
         },
         press("pingFixture_pushButton"),
         "done_pushButton",
         {{"waiting for the network's lock", [this, &joinsLogged](QDialog&) {
               return fwtest::pumpUntil(
                   [&] { return log.matching(QStringLiteral("\"Join\" \"B07\"")).size() > joinsLogged; }, 30000);
           }}},
         {}},
        {"ping, reading",
         [this, pingOf, reads, &readsSent] {
             auto d = pingOf();
             auto script = scriptFor(kSn);
             script->silence(QStringLiteral("G0002"), -1);
             QObject::connect(d.get(), &QObject::destroyed, [script] { script->clear(); });
             readsSent = reads();
             return d;
         },
         press("pingFixture_pushButton"),
         "done_pushButton",
         {{"reading the fixture", [reads, &readsSent](QDialog&) {
               return fwtest::pumpUntil([&] { return reads() > readsSent; }, 30000);
           }},
          {"the adapter unplugged while reading", [this, reads, &readsSent](QDialog&) {
               return fwtest::pumpUntil([&] { return reads() > readsSent; }, 30000) && unplugAdapter();
           },
           QList<quint32> {},
           std::function<void()> {},
           noCancel}},
         {}},
        {"0-10 V characterization",
         [this, tenVolt] {
             tenVolt->reset();
             asTenVoltAdapter(tenVolt);
             return std::make_unique<Calibrate10vDialog>(&model, pmu, nullptr);
         },
         [this](fwtest::DialogDriver& drive) {
             if (!drive.click(QStringLiteral("begin_pushButton")))
                 return false;
             fwtest::moveClock(dlgClock, 100);  // the run starts 100 ms after Begin
             return true;
         },
         "cancel2_pushButton",
         {{"preparing the fixture", tenVoltAt(0)},
          {"checking the ambient level", tenVoltAt(1)},
          {"warming up", tenVoltAt(2)},
          {"measuring at full output", tenVoltAt(3)},
          {"waiting for the lowest visible level", tenVoltAt(4)},
          {"searching the levels", tenVoltAt(5)},
          {"the ramp-down write refused half-way through preparing", [this, tenVolt](QDialog& d) {
               // (Nothing here may wait on the peer while the hold keeps it in the read.)
               if (!fwtest::pumpUntil([&] { return tenVolt->prepare.reached(); }, 30000))
                   return false;
               scriptFor(kSn)->reply(QStringLiteral("S0072 0000"), {QStringLiteral("ERROR: 01")});
               tenVolt->prepare.open();
               return fwtest::pumpUntil([&] { return paneText(d, "log_textEdit").contains("zero ramp down speed"); },
                                        30000);
           }},
          {"giving the ramp-up speed back after the ramp-down write was refused, the fixture slow to answer",
           [this, tenVolt](QDialog&) {
               if (!fwtest::pumpUntil([&] { return tenVolt->prepare.reached(); }, 30000))
                   return false;
               scriptFor(kSn)->reply(QStringLiteral("S0072 0000"), {QStringLiteral("ERROR: 01")});
               tenVolt->restoreArmed = true;
               tenVolt->prepare.open();
               return fwtest::pumpUntil([&] { return tenVolt->restore.reached(); }, 30000);
           }}},
         {},
         false,
         // Each hold lets go at the way out.
         [tenVolt](QDialog& d, Way) {
             tenVolt->releaseAll();
             return !d.isVisible();
         }},
        {"adapter configuration, enumeration",
         [this, kxaHeldFrom] {
             asAdapter(false);
             kxaHeldFrom("!Y");
             return std::make_unique<KXAConfigurationDialog>(&model, QList<QUuid> {pmu->m_uuid});
         },
         press("choose_next_pushButton"),
         "update_cancel_pushButton",
         {{"enumerating the drivers", [this](QDialog& d) {
               return fwtest::pumpUntil([&] { return paneText(d, "update_log_textEdit").contains("Begin Enumeration"); },
                                        60000);
           }},
          {"the adapter unplugged while enumerating", [this](QDialog& d) {
               return fwtest::pumpUntil([&] { return paneText(d, "update_log_textEdit").contains("Begin Enumeration"); },
                                        60000)
                      && unplugAdapter();
           },
           QList<quint32> {},
           std::function<void()> {},
           noCancel}},
         // The enumeration and the measurement, what the run is for.
         {0x68, 0x77, 0x78, 0x79, 0x7A},
         false,
         kxaEnded},
        {"adapter configuration, power analysis",
         [this, kxaHeldFrom] {
             asAdapter(true);
             kxaHeldFrom("S0072 0000");
             return std::make_unique<KXAConfigurationDialog>(&model, QList<QUuid> {pmu->m_uuid});
         },
         press("choose_next_pushButton"),
         "update_cancel_pushButton",
         {{"measuring with the ramps off", [this](QDialog& d) {
               return fwtest::pumpUntil([&] { return requests().contains(QStringLiteral("S0072 0000")); }, 60000)
                      || (ADD_FAILURE() << qPrintable(paneText(d, "update_log_textEdit")) << "\n"
                                        << qPrintable(requests().join(' ')), false);
           }},
          {"the ramp-down write refused after the ramp-up went off", [this, refuseNext](QDialog& d) {
               return refuseNext("S0072 0000", [] { return true; })
                      && fwtest::pumpUntil(
                          [&] { return paneText(d, "update_log_textEdit").contains("Error temporarily disabling ramp down"); },
                          30000);
           },
           QList<quint32> {},
           std::function<void()> {},
           noCancel},
          {"the fixture silent for good with the ramps off", [this, silentFromNow](QDialog&) {
               if (!fwtest::pumpUntil([&] { return requests().contains(QStringLiteral("S0072 0000")); }, 60000))
                   return false;
               // The run goes on to its next poll, which the fixture leaves unanswered; from
               // then on it stands in that wait until the stop.
               holdRunFrom({});
               const bool silent = silentFromNow("G007");
               holdRunFrom([] { return qobject_cast<KXAConfigurationThread*>(KXWorker::current()) != nullptr; });
               return silent;
           }}},
         {0x68, 0x77, 0x78, 0x79, 0x7A},
         false,
         kxaEnded},
        {"troubleshoot, wireless",
         [this] { return std::make_unique<DiagnoseFixtureDialog>(pmu, &model, false); },
         press("connectWirelessly_pushButton"),
         "done_pushButton",
         {{"before the run starts", started},
          {"reading the report", [this, readingFrom](QDialog& d) {
               fwtest::moveClock(dlgClock, 1);
               return readingFrom("^G00")(d);
           }},
          {"the fixture silent for good mid-report", [this, readingFrom, silentFromNow](QDialog& d) {
               fwtest::moveClock(dlgClock, 1);
               return readingFrom("^G00")(d) && silentFromNow("G");
           }},
          {"the adapter unplugged mid-report", [this, readingFrom](QDialog& d) {
               fwtest::moveClock(dlgClock, 1);
               return readingFrom("^G00")(d) && unplugAdapter();
           },
           QList<quint32> {},
           std::function<void()> {},
           noCancel}},
         {}},
        {"log download, wireless",
         [this] { return std::make_unique<DownloadLogDialog>(&model, pmu); },
         press("download_pushButtonWireless"),
         "cancel_pushButton",
         {{"before the run starts", started},
          {"reading the log", [this, readingFrom](QDialog& d) {
               fwtest::moveClock(dlgClock, DownloadLogDialog::s_startMs);
               return readingFrom("^K0...01")(d);
           }},
          {"the fixture silent for good mid-log", [this, readingFrom, silentFromNow](QDialog& d) {
               fwtest::moveClock(dlgClock, DownloadLogDialog::s_startMs);
               return readingFrom("^K0...01")(d) && silentFromNow("K");
           }},
          {"the adapter unplugged mid-log", [this, readingFrom](QDialog& d) {
               fwtest::moveClock(dlgClock, DownloadLogDialog::s_startMs);
               return readingFrom("^K0...01")(d) && unplugAdapter();
           },
           QList<quint32> {},
           std::function<void()> {},
           noCancel}},
         {}},
        {"factory reset, wireless",
         [this] {
             prompts.answers = {QMessageBox::Ok};
             return std::make_unique<FactoryResetDlg>(&model, QList<QUuid> {pmu->m_uuid}, host);
         },
         press("reset_begin_wireless_pushButton"),
         "progress_cancel_pushButton",
         {{"resetting the fixture", [this](QDialog&) {
               fwtest::moveClock(dlgClock, FactoryResetDlg::s_stepMs);
               return fwtest::pumpUntil([&] { return !requests().isEmpty(); }, 30000);
           }},
          {"a reset write refused half-way", [this, refuseNext](QDialog&) {
               return refuseNext("S0071", [this] {
                   fwtest::moveClock(dlgClock, FactoryResetDlg::s_stepMs);
                   return true;
               });
           },
           QList<quint32> {},
           std::function<void()> {},
           noCancel},
          {"the adapter unplugged mid-reset", [this](QDialog&) {
               fwtest::moveClock(dlgClock, FactoryResetDlg::s_stepMs);
               return fwtest::pumpUntil([&] { return !requests().isEmpty(); }, 30000) && unplugAdapter();
           },
           QList<quint32> {},
           std::function<void()> {},
           noCancel},
          {"in the wait after the fixture took the factory network", [this](QDialog&) {
               holdRunFrom([this] { return moved(); });
               fwtest::moveClock(dlgClock, FactoryResetDlg::s_stepMs);
               return fwtest::pumpUntil([&] { return moved(); }, 30000);
           },
           {},
           // The worker handed off at the stop brings it once it ends.
           [this] {
               EXPECT_TRUE(fwtest::pumpUntil(
                   [this] { return pmu->m_networkId == RVNetwork::s_FactoryDefaultNwidStr; }, 10000))
                   << qPrintable(pmu->m_networkId);
           }}},
         // The reset's writes are what it is for: what it wrote by the stop stays.
         {},
         true},
        {"sync through the adapter",
         [this] { return syncWizard(false); },
         selectForSync(false),
         "cancel_pushButton",
         {{"choosing the fixtures", started},
          {"joining the fixture's network, the adapter slow to scan", [this](QDialog& d) {
               const int scans = frames(s_scanFrame);
               peer->core().setScanNeverCompletes(true);
               return syncNext(d) && fwtest::pumpUntil([&] { return frames(s_scanFrame) > scans; }, 30000);
           }},
          {"joining the fixture's network, the adapter slow to report it joined", [this](QDialog& d) {
               const int joins = frames(s_joinFrame);
               peer->core().setJoinNeverReported(true);
               return syncNext(d) && fwtest::pumpUntil([&] { return frames(s_joinFrame) > joins; }, 30000);
           }},
          {"writing the settings, the fixture slow to answer", [this, requested](QDialog& d) {
               scriptFor(kSn)->silence(QStringLiteral("S0009"));
               return syncNext(d) && fwtest::pumpUntil([&] { return requested("^S0008 "); }, 30000);
           }},
          {"a setting write refused half-way", [this, refuseNext](QDialog& d) {
               return refuseNext("S0009", [this, &d] { return syncNext(d); });
           },
           QList<quint32> {},
           std::function<void()> {},
           noCancel},
          {"the adapter unplugged while writing the settings", [this, requested](QDialog& d) {
               return syncNext(d) && fwtest::pumpUntil([&] { return requested("^S0008 "); }, 30000)
                      && unplugAdapter();
           },
           QList<quint32> {},
           std::function<void()> {},
           noCancel}},
         kSynced},
        {"sync through the adapter, the fixture away on its zone's other network",
         [this] { return syncWizard(false, PushWizard::SYNC, true); },
         selectForSync(false),
         "cancel_pushButton",
         {{"in the wait after the move", [this, heldAfterTheMove](QDialog& d) {
               heldAfterTheMove(0);
               return syncNext(d) && fwtest::pumpUntil([&] { return moved(); }, 30000);
           },
           kMoved,
           followsTheMove}},
         kSynced},
        {"sync through the adapter, a targeted radio restart before the move",
         [this] { return syncWizard(true); },
         selectForSync(true),
         "cancel_pushButton",
         {{"waiting for the restarted radio, the fixture silent", [this](QDialog& d) {
               const int restarts = unit().reboots();
               scriptFor(kSn)->silence(QStringLiteral("G0002"), -1);
               holdRunFrom([this, restarts] { return unit().reboots() > restarts; });
               return syncNext(d) && fwtest::pumpUntil([&] { return unit().reboots() > restarts; }, 30000);
           }},
          {"in the 8 s after the move that followed the radio restart", [this, heldAfterTheMove](QDialog& d) {
               // Past the 3 s after the move, and the route request.
               const auto movedAt = heldAfterTheMove(4000);
               return syncNext(d) && fwtest::pumpUntil([&] {
                   return movedAt->load() >= 0 && dlgClock.steadyMs() - movedAt->load() >= 4000;
               }, 30000);
           },
           kMoved,
           followsTheMove}},
         kSynced},
        {"verify through the adapter",
         [this] { return syncWizard(false, PushWizard::VERIFY); },
         selectForSync(false),
         "cancel_pushButton",
         {{"reading the settings back, the fixture slow to answer", [this, requested](QDialog& d) {
               scriptFor(kSn)->silence(QStringLiteral("G0009"));
               return syncNext(d) && fwtest::pumpUntil([&] { return requested("^G0008$"); }, 30000);
           }},
          {"the adapter unplugged while reading the settings back", [this, requested](QDialog& d) {
               return syncNext(d) && fwtest::pumpUntil([&] { return requested("^G0008$"); }, 30000)
                      && unplugAdapter();
           },
           QList<quint32> {},
           std::function<void()> {},
           noCancel}},
         // A verify writes nothing.
         {}},
        {"firmware update through the gateways and the adapter",
         [this] { return firmwareUpdate(); },
         [this](fwtest::DialogDriver& drive) { return startFirmwareUpdate(drive, false); },
         "update_cancel_pushButton",
         {{"discovering gateways", started},
          {"joining the fixture's network, the adapter slow to scan", [this](QDialog& d) {
               const int scans = frames(s_scanFrame);
               peer->core().setScanNeverCompletes(true);
               return toTheAdapter(d) && fwtest::pumpUntil([&] { return frames(s_scanFrame) > scans; }, 30000);
           }},
          {"joining the fixture's network, the adapter slow to report it joined", [this](QDialog& d) {
               const int joins = frames(s_joinFrame);
               peer->core().setJoinNeverReported(true);
               return toTheAdapter(d) && fwtest::pumpUntil([&] { return frames(s_joinFrame) > joins; }, 30000);
           }},
          {"uploading the image, the fixture slow to take a page", [this, requested](QDialog& d) {
               scriptFor(kSn)->silence(QStringLiteral("B0001"));
               return toTheAdapter(d) && fwtest::pumpUntil([&] { return requested("^B0000 "); }, 30000);
           }},
          {"the adapter unplugged while uploading the image", [this, requested](QDialog& d) {
               return toTheAdapter(d) && fwtest::pumpUntil([&] { return requested("^B0000 "); }, 30000)
                      && unplugAdapter();
           },
           QList<quint32> {},
           std::function<void()> {},
           noCancel},
          {"bootloading, the fixture silent", [this, bootloadsSent](QDialog& d) {
               const int sent = bootloadsSent();
               scriptFor(kSn)->silence(QStringLiteral("!B"), -1);
               return toTheAdapter(d) && fwtest::pumpUntil([&] { return bootloadsSent() > sent; }, 30000);
           }},
          {"waiting for the fixture to restart", [this](QDialog& d) {
               const int bootloads = unit().bootloads();
               holdRunFrom([this, bootloads] { return unit().bootloads() > bootloads; });
               return toTheAdapter(d) && fwtest::pumpUntil([&] { return unit().bootloads() > bootloads; }, 30000);
           }}},
         kUpdated,
         false,
         updateEnded},
        {"firmware update by USB cable",
         [this] {
             cableUnit();
             return firmwareUpdate();
         },
         [this](fwtest::DialogDriver& drive) { return startFirmwareUpdate(drive, true); },
         "usbUpdate_cancel_pushButton",
         {{"waiting for a fixture on the cable", started},
          {"uploading the image, the fixture slow to take a page", [this](QDialog& d) {
               const int pages = m_cable->unit().pagesWritten();
               m_cable->script().silence(QStringLiteral("B0001"));
               holdRunFrom([this, pages] { return m_cable->unit().pagesWritten() > pages; });
               return plugCable(d)
                      && fwtest::pumpUntil([&] { return m_cable->unit().pagesWritten() > pages; }, 30000);
           }},
          {"the cable pulled while uploading the image", [this](QDialog& d) {
               const int pages = m_cable->unit().pagesWritten();
               holdRunFrom([this, pages] { return m_cable->unit().pagesWritten() > pages; });
               if (!plugCable(d) || !fwtest::pumpUntil([&] { return m_cable->unit().pagesWritten() > pages; }, 30000))
                   return false;
               m_cable->hangUp();
               return true;
           },
           QList<quint32> {},
           std::function<void()> {},
           noCancel},
          {"bootloading, the fixture silent", [this](QDialog& d) {
               const int bootloads = m_cable->unit().bootloads();
               m_cable->script().silence(QStringLiteral("!B"), -1);
               holdRunFrom([this, bootloads] { return m_cable->unit().bootloads() > bootloads; });
               return plugCable(d)
                      && fwtest::pumpUntil([&] { return m_cable->unit().bootloads() > bootloads; }, 30000);
           }},
          {"waiting for the fixture to restart", [this](QDialog& d) {
               const int bootloads = m_cable->unit().bootloads();
               holdRunFrom([this, bootloads] { return m_cable->unit().bootloads() > bootloads; });
               return plugCable(d)
                      && fwtest::pumpUntil([&] { return m_cable->unit().bootloads() > bootloads; }, 30000);
           }}},
         kUpdated,
         false,
         updateEnded,
         [this]() -> fwpeer::FixtureUnit& { return m_cable->unit(); }},
    };
    for (qsizetype i = part; i < flows.size(); i += parts) {
        const Flow& flow = flows[i];
        for (const Phase& phase : flow.phases) {
            for (Way way : phase.ways) {
                SCOPED_TRACE(std::string(flow.name) + ", " + phase.name + ", " + wayName(way));
                QMap<quint32, QString> before;
                WindowGaps gaps;
                plugAdapterBack();
                scriptFor(kSn);  // the fixture answers all again
                mark();
                movesMark = unit().networkChanges();
                {
                    std::unique_ptr<QDialog> d = flow.make();
                    before = settingsOf(flow.device ? flow.device() : unit());
                    fwtest::DialogDriver drive(d.get());
                    d->show();
                    QCoreApplication::processEvents();
                    ASSERT_TRUE(flow.start(drive));
                    ASSERT_TRUE(phase.reach(*d));
                    // From the way out, a worker's pauses step the clock only once its stop flag
                    // is set: how far a run still going gets before the stop reaches it is the
                    // machine's pace, not the close's.
                    const std::function<bool()> rowGate = dlgClock.stepGate();
                    dlgClock.setStepGate([rowGate] {
                        const KXWorker* w = KXWorker::current();
                        return (!w || w->isCancelled()) && (!rowGate || rowGate());
                    });
                    const qint64 t0 = dlgClock.steadyMs();
                    // A box held up on the way out moves the clock on by as long as it is up.
                    const qint64 held0 = prompts.heldClockMs;
                    gaps.start();
                    switch (way) {
                    case Way::Escape:
                        QTest::keyClick(d.get(), Qt::Key_Escape);
                        break;
                    case Way::Cancel:
                        ASSERT_TRUE(drive.click(QString::fromLatin1(flow.cancel)));
                        break;
                    case Way::Close:
                        d->close();
                        break;
                    }
                    ASSERT_TRUE(fwtest::pumpUntil([&] { return flow.ended(*d, way); }, 30000));
                    EXPECT_LE(dlgClock.steadyMs() - t0 - (prompts.heldClockMs - held0), KXWorker::s_stopMs + 100);
                    dlgClock.setStepGate(rowGate);
                }
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                // A close goes on at once by the roads that do not wait for what outlived the
                // dialog: nothing the run delivers later reaches the replacement.
                const bool replaced = way == Way::Close;
                std::string replacementState;
                if (replaced) {
                    changeCharacterizationAndReplace();
                    replacementState = recordState(*pmu);
                }
                // What the records must hold once the window is gone.
                const auto checkRecords = [&] {
                    if (replaced) {
                        EXPECT_EQ(recordState(*pmu), replacementState) << "the replacement took a late change";
                        return;
                    }
                    EXPECT_EQ(pmu->m_gateway, nullptr);
                    if (phase.records)
                        phase.records();
                };
                // (An adapter pulled out is on no network any more.)
                EXPECT_TRUE(!peer->isOpen() || fwtest::pumpUntil([&] { return !peer->core().onNetwork(); }, 10000))
                    << "the adapter stayed on the network";
                QMap<quint32, QString> after = settingsOf(flow.device ? flow.device() : unit());
                for (quint32 reg : flow.kept + phase.kept) {
                    before.remove(reg);
                    after.remove(reg);
                }
                if (!flow.allKept) {
                    EXPECT_EQ(changed(before, after), QStringList {});
                }
                checkRecords();
                // Then the map closed as File > New closes it: what outlived the dialog ends and
                // delivers first, the window answering; then the map's records go, and another
                // map is made.
                KXWorker::finishHandedOff();
                EXPECT_EQ(KXWorker::handedOffAlive(), 0);
                checkRecords();
                model.purge();
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                makeMap();
                const std::string newMapState = mapState();
                // The window answered all along, from the way out to the new map.
                EXPECT_LE(gaps.stop(), WindowGaps::s_mostMs) << "the window's thread stood still";
                // The devices answer again, their waits come due: the new map takes nothing.
                scriptFor(kSn);
                fwtest::moveClock(dlgClock, KXWorker::s_stopMs);
                fwtest::pumpUntil([] { return false; }, 50);
                EXPECT_EQ(mapState(), newMapState) << "a record of the new map changed";
                for (const char* nwid : {"B07", "C02"})
                    EXPECT_TRUE(fwtest::networkLockIsFree(QString::fromLatin1(nwid))) << nwid;
            }
        }
    }
}

namespace {

// The add-fixtures wizard the window keeps between adds, beside the window and other runs.
class WorkflowCloseWizard : public WorkflowClose
{
protected:
    void SetUp() override
    {
        WorkflowClose::SetUp();
        // The built-in characterizations, with the two KXA-V ones.
        platformmap_set_bundled_folder(QStringLiteral(FW_SOURCE_DIR "/fieldwright/resources"));
        QFile::remove(FixtureCharacterization::getPathToKxFixtureCharacterizationsFile());
    }
    void TearDown() override
    {
        wizard.reset();
        KXWorker::finishHandedOff();
        platformmap_set_bundled_folder(QString());
        WorkflowClose::TearDown();
    }
    // The kept wizard shown on a road's first page.
    void open(const char* road)
    {
        if (!wizard) {
            wizard = std::make_unique<AddFixturesDialog>(&model, false, host, nullptr);
            drive = std::make_unique<fwtest::DialogDriver>(wizard.get());
        }
        wizard->show();
        ASSERT_TRUE(drive->setChecked(QStringLiteral("sharedIntro_%1_radioButton").arg(QLatin1String(road)), true));
        ASSERT_TRUE(drive->click(QStringLiteral("sharedIntro_next_pushButton")));
    }
    // Discover on B07 pressed, and the page's step 100 ms later: the join begins.
    void discoverOnB07()
    {
        open("discover");
        ASSERT_TRUE(drive->choose(QStringLiteral("discover_network_comboBox"), QStringLiteral("B07")));
        ASSERT_TRUE(drive->click(QStringLiteral("discover_pushButton")));
        fwtest::moveClock(dlgClock, 100);
    }
    QString status() const { return wizard->ui()->discover_status_label->text(); }
    // The join, and the request of the round that follows it, have ended.
    bool joinEnded()
    {
        return fwtest::pumpUntil([&] { return !wizard->m_join && !PressWork::isRunning(wizard->m_roundPress); }, 30000);
    }
    // The pass goes on past Program Now's press, as a user sees it: its page shows its end.
    bool passEnded()
    {
        return fwtest::pumpUntil([&] { return !wizard || !wizard->passRunning(); }, 30000);
    }

    std::unique_ptr<AddFixturesDialog> wizard;
    std::unique_ptr<fwtest::DialogDriver> drive;
};

}  // namespace

// The map-closed column's row of the kept wizard: a KXA-V added by its serial number, that fixture
// deleted in the window and its autosave copy written (which pares the characterization no fixture
// names any more), the next KXA-V added; then the map closed as File > New closes it and the same
// on the next map. "Default KXA-V" is offered each time, and each map holds what its fixture names.
TEST_F(WorkflowCloseWizard, TheWindowsDeleteAndAnAutosaveCopyBetweenTwoAddsFreeNothingTheWizardHolds)
{
    const QUuid kxav(QStringLiteral("{8e79a27d-e38d-46b7-8070-c5ad95ae3854}"));
    const auto mapHolds = [&] {
        for (const FixtureCharacterization* fc : std::as_const(model.m_fixtureCharacterizations))
            if (fc->m_uuid == kxav)
                return true;
        return false;
    };
    const auto add = [&](const char* sn, const char* name) {
        EXPECT_TRUE(drive->type(QStringLiteral("snEntry_fixtureName_lineEdit"), QString::fromLatin1(name)));
        EXPECT_TRUE(drive->type(QStringLiteral("snEntry_fixtureSN_lineEdit"), QString::fromLatin1(sn)));
        EXPECT_EQ(drive->find<QLabel>(QStringLiteral("snEntry_fixtureCharacterizationValue_label"))->text(),
                  QStringLiteral("Default KXA-V"));
        return drive->click(QStringLiteral("snEntry_addProgramLater_pushButton"));
    };
    for (int map = 0; map < 2; ++map) {
        SCOPED_TRACE(map == 0 ? "the first map" : "the map after File > New");
        open("sn");
        ASSERT_TRUE(add("0C005842", "Adapter 1"));
        ASSERT_TRUE(drive->click(QStringLiteral("sharedLater_addAnother_pushButton")));
        PMU* first = model.getPMUbySN(0x0C005842);
        ASSERT_TRUE(first);
        // The window's Delete, and the autosave copy it writes.
        ASSERT_TRUE(model.deletePMU(first->m_uuid));
        RVModel::RVSaveStatus written;
        EXPECT_FALSE(model.mapFileBytesLater(written)().isEmpty());
        ASSERT_FALSE(mapHolds()) << "the autosave copy pares the characterization";
        ASSERT_TRUE(add("0C005840", "Adapter 2"));
        PMU* second = model.getPMUbySN(0x0C005840);
        ASSERT_TRUE(second);
        EXPECT_EQ(second->m_fixtureCharacterizationUuid, kxav);
        EXPECT_TRUE(mapHolds());
        ASSERT_TRUE(drive->click(QStringLiteral("sharedLater_done_pushButton")));
        EXPECT_FALSE(wizard->isVisible());
        // File > New: what was out ends, the records go, the kept wizard is told, a map is made.
        EXPECT_TRUE(KXWorker::finishHandedOff());
        model.purge();
        wizard->reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        makeMap();
    }
}

// The press's row of the silent-adapter table: the wizard's discover join with the adapter silent
// runs on its worker, the page saying so, the window answering (its 50 ms timer never more than
// 250 ms late); Cancel ends it within the workers' bound, and no lock is left held.
TEST_F(WorkflowCloseWizard, TheDiscoverJoinWithTheAdapterSilentKeepsTheWindowAnswering)
{
    ASSERT_NE(gg->getGateway(nullptr, false), nullptr);
    peer->setPaused(true);
    WindowGaps gaps;
    gaps.start();
    const qsizetype before = peer->received().size();
    discoverOnB07();
    // The join's request went out to the silent adapter.
    ASSERT_TRUE(fwtest::pumpUntil([&] { return peer->received().size() > before; }, 10000));
    fwtest::pumpUntil([] { return false; }, 500);
    EXPECT_NE(wizard->m_join, nullptr);
    EXPECT_EQ(status(), QStringLiteral("Joining network as a router"));
    ASSERT_TRUE(drive->click(QStringLiteral("discover_cancel_pushButton")));
    EXPECT_FALSE(wizard->isVisible());
    {
        fwpeer::ResumeAfterRequest answerAgain(*peer);
        EXPECT_TRUE(KXWorker::finishHandedOff());
        EXPECT_EQ(KXWorker::handedOffAlive(), 0);
        EXPECT_LE(gaps.stop(), WindowGaps::s_mostMs) << "the window's thread stood still";
        answerAgain.stop();
    }
    peer->setPaused(false);
    for (const char* nwid : {"B07", "C02"})
        EXPECT_TRUE(fwtest::networkLockIsFree(QString::fromLatin1(nwid))) << nwid;
}

// Two runs on the one adapter: the kept wizard waits for its network's lock while another run holds
// it (and says so), then joins and keeps the lock while it runs; another run joins C02 meanwhile
// with a lock of its own; each lock goes back by its own run, the wizard's close keeps the other
// run's join, and no lock is left held.
TEST_F(WorkflowCloseWizard, TheKeptWizardAndAnotherRunEachKeepTheirOwnJoinAndLock)
{
    {
        fwtest::LockHolder holder(QStringLiteral("B07"));
        holder.start();
        ASSERT_TRUE(fwtest::pumpUntil([&] { return holder.got == 1; }, 10000));
        discoverOnB07();
        EXPECT_TRUE(fwtest::pumpUntil(
            [&] { return status() == QStringLiteral("B07 is in use by another run; waiting"); }, 10000));
        EXPECT_NE(wizard->m_join, nullptr);
        holder.letGo();
        ASSERT_TRUE(holder.wait(10000));
    }
    ASSERT_TRUE(joinEnded());
    EXPECT_EQ(status(), QStringLiteral("Discovering fixtures..."));
    EXPECT_FALSE(fwtest::networkLockIsFree(QStringLiteral("B07"), 300)) << "the wizard keeps its lock while it runs";

    // Another run on its own thread: C02's lock, its join marked as its own, its lock back.
    const auto otherMark = std::make_shared<AdapterMark>();
    std::atomic<int> joined {-1};
    std::unique_ptr<QThread> other(QThread::create([&] {
        if (!NetworkLocker::Instance()->waitToJoin(QStringLiteral("C02")))
            return;
        const QString c02 = QStringLiteral("C02");
        const quint64 moves = AdapterMark::movesHere();
        joined = gg->joinNetwork(RVNetwork::panidFromNwid(c02), RVNetwork::chmaskFromNwid(c02), false, false, false,
                                 0, false) == KXResult::Success;
        otherMark->setOwn(gg->holdGateway(), moves);
        NetworkLocker::Instance()->releaseNetworkLock(c02);
    }));
    other->start();
    ASSERT_TRUE(fwtest::pumpUntil([&] { return other->isFinished(); }, 30000));
    ASSERT_EQ(joined.load(), 1);
    const QByteArray othersJoin = peer->core().lastNetworkParameters();
    EXPECT_TRUE(fwtest::networkLockIsFree(QStringLiteral("C02")));

    // The wizard ends: its own lock goes back, the other run's join stays.
    ASSERT_TRUE(drive->click(QStringLiteral("discover_cancel_pushButton")));
    EXPECT_TRUE(KXWorker::finishHandedOff());
    QCoreApplication::processEvents();
    EXPECT_TRUE(peer->core().onNetwork()) << "the wizard's close took the other run's join";
    EXPECT_EQ(peer->core().lastNetworkParameters(), othersJoin);
    for (const char* nwid : {"B07", "C02"})
        EXPECT_TRUE(fwtest::networkLockIsFree(QString::fromLatin1(nwid))) << nwid;
    bool left = false;
    EXPECT_TRUE(fwtest::offWindow([&] { left = otherMark->leave(gg->holdGateway()); }));
    EXPECT_TRUE(left);
}

// The presses that search for the adapter, or join it after another holder's run, with the
// adapter present and silent: the dialog open 30 s of the adapter's clock, a 50 ms timer on the
// window's thread never more than 250 ms late, the search over and over meanwhile, and the
// Cancel (or close) ends it within the workers' bound. The adapter's waits step its clock by at
// most 250 ms a beat of the window's thread (or after a second without one), so a wait on that
// thread shows as a gap of a second at least, whatever the machine's speed.
TEST_F(WorkflowClose, PressesThatWaitForTheAdapterKeepTheWindowAnswering)
{
    struct Row
    {
        const char* name;
        std::function<std::unique_ptr<QDialog>()> make;
        const char* press;
        const char* cancel;  // its Cancel; null: the close
        bool found;          // the adapter found first, another holder then on C02
    };
    QList<PMU*> pmus {pmu};
    const QList<Row> rows = {
        {"log download, searching", [this] { return std::make_unique<DownloadLogDialog>(&model, pmu); },
         "download_pushButtonWireless", "cancel_pushButton", false},
        {"terminal, searching",
         [this] { return std::make_unique<CoolTermDialog>(QList<QUuid> {pmu->m_uuid}, &model); },
         "connectWirelessly_pushButton", nullptr, false},
        {"troubleshoot, searching", [this] { return std::make_unique<DiagnoseFixtureDialog>(pmu, &model, false); },
         "connectWirelessly_pushButton", nullptr, false},
        {"fixture info, searching", [&pmus] { return std::make_unique<RegisterDialog>(&pmus); },
         "readRegisters_pushButton", nullptr, false},
        {"fixture info, joining after another holder's join",
         [&pmus] { return std::make_unique<RegisterDialog>(&pmus); }, "readRegisters_pushButton", nullptr, true},
    };
    // The window's heartbeat, on the real clock.
    auto real = std::make_shared<QElapsedTimer>();
    real->start();
    auto beat = std::make_shared<std::atomic<qint64>>(0);
    auto atBeat = std::make_shared<std::atomic<qint64>>(0);  // the adapter's clock then
    QTimer heart;
    heart.setTimerType(Qt::PreciseTimer);
    QObject::connect(&heart, &QTimer::timeout, [this, real, beat, atBeat] {
        *beat = real->elapsed();
        *atBeat = gwClock.offset();
    });
    heart.start(20);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        peer->setPaused(false);
        if (row.found) {
            ASSERT_NE(gg->getGateway(nullptr, false), nullptr);
            const QString c02 = QStringLiteral("C02");
            KXResult joined = KXResult::Failure;
            ASSERT_TRUE(fwtest::offWindow([&] {
                joined = gg->joinNetwork(RVNetwork::panidFromNwid(c02), RVNetwork::chmaskFromNwid(c02), false, false,
                                         false, 0, false);
            }));
            ASSERT_EQ(joined, KXResult::Success);
        } else {
            gg->deleteGateway();
        }
        const qsizetype searchesBefore = log.matching(QStringLiteral("pollForEmberGateway")).size();
        const qsizetype joinsBefore = log.matching(QStringLiteral("as router")).size();
        peer->setPaused(true);
        *beat = real->elapsed();
        *atBeat = gwClock.offset();
        gwClock.setStepPerPause(50);
        // At most 250 ms of the adapter's time a beat of the window.
        gwClock.setStepGate([this, real, beat, atBeat] {
            return gwClock.offset() - *atBeat < 250 || real->elapsed() - *beat > 1000;
        });
        std::unique_ptr<QDialog> d = row.make();
        fwtest::DialogDriver drive(d.get());
        d->show();
        QCoreApplication::processEvents();
        const qint64 from = gwClock.offset();
        bool cancelled = false;
        bool outlived = false;
        qint64 cancelAt = 0;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            gwClock.advance(100);  // the dialog's time runs on while it waits for nothing
            if (!cancelled && gwClock.offset() - from >= 30000) {
                cancelled = true;
                cancelAt = real->elapsed();
                if (row.cancel)
                    drive.click(QString::fromLatin1(row.cancel));
                else
                    d->close();
            } else if (cancelled && !outlived && real->elapsed() - cancelAt > 3000) {
                outlived = true;  // the old search goes on with its prompt: let it end
                gg->slot_cancelDialog();
            }
        });
        watch.start(20);
        WindowGaps gaps;
        gaps.start();
        // The press's wait nests here until it ends.
        ASSERT_TRUE(drive.click(QString::fromLatin1(row.press)));
        fwtest::moveClock(dlgClock, 1000);
        EXPECT_TRUE(fwtest::pumpUntil([&] { return cancelled && !d->isVisible(); }, 120000));
        const qint64 gap = gaps.stop();
        watch.stop();
        EXPECT_LE(gap, WindowGaps::s_mostMs) << "the window's thread stood still";
        EXPECT_FALSE(outlived) << "the wait went on past the Cancel";
        if (!row.found)
            EXPECT_GE(log.matching(QStringLiteral("pollForEmberGateway")).size() - searchesBefore, 3);
        else
            EXPECT_GE(log.matching(QStringLiteral("as router")).size() - joinsBefore, 1) << "no join reached the adapter";
        d.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(KXWorker::finishHandedOff()) << "a worker outlived the workers' bound";
        gwClock.setStepGate({});
        gwClock.setStepPerPause(0);
        peer->setPaused(false);
        EXPECT_TRUE(fwtest::pumpUntil([] { return KXWorker::handedOffAlive() == 0; }, 30000));
        if (std::shared_ptr<EmberGateway> held = gg->holdGateway()) {
            EXPECT_TRUE(fwtest::offWindow([&] { held->leaveNetwork(); }));
        }
        gg->deleteGateway();
    }
}

namespace {

// The map's one zone given its room, so that the configure page can choose it.
void giveRooms(RVModel& model)
{
    for (RVZone* zone : std::as_const(model.m_zones)) {
        QUuid room;
        model.createRVRoom(room);
        zone->m_roomUuid = room;
    }
}

}  // namespace

// A found fixture double-clicked, or selected, with the adapter out: the wizard closed at the
// insert-adapter prompt (its close box) ends the wait, and the road goes no further: no record made
// or blinked, the map unchanged. The adapter then plugged in and the wizard opened again: the
// double-click takes the fixture through it.
TEST_F(WorkflowCloseWizard, AFoundFixtureTakenWithTheAdapterOutAndTheWizardClosedAtItsPrompt)
{
    struct Row
    {
        const char* name;
        std::function<void(QTableWidget*)> take;
    };
    const QList<Row> rows = {
        {"double-click", [this](QTableWidget* t) { wizard->on_discover_tableWidget_itemDoubleClicked(t->item(0, 1)); }},
        {"selection", [](QTableWidget* t) { t->selectRow(0); }},
    };
    const auto plugIn = [this] {
        peer = &addBarePeer();
        peer->core().addNetwork(fwtest::airOf(RVNetwork::s_FactoryDefaultNwidStr));
        for (const char* nwid : {"B07", "C02", "B07E"})
            peer->core().addNetwork(fwtest::airOf(QString::fromLatin1(nwid), 0x0100));
        addFixture(kSn, kEmber210).setRegister(0x49, QStringLiteral("000000"));
    };
    gwClock.paceAtOnce();  // the joins' pace at once, the adapter's answers in real time
    QTableWidget* table = nullptr;
    const auto found = [&] {
        discoverOnB07();
        table = wizard->ui()->discover_tableWidget;
        return joinEnded() && fwtest::pumpUntil([&] { return table->rowCount() == 1; }, 10000);
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(found());
        // The round ends: the adapter's window, then the page's follow-up.
        ASSERT_TRUE(peer->waitUntilAcknowledged(5000));
        QCoreApplication::processEvents();
        fwtest::moveClock(gwClock, 3073);
        fwtest::moveClock(dlgClock, 1000);
        ASSERT_FALSE(wizard->m_discovering);
        const std::string before = mapState();

        peer->hangUp();
        gg->deleteGateway();
        const auto closing = fwtest::whenAdapterPrompts([this](EmberDialog*) { wizard->close(); });
        row.take(table);
        EXPECT_FALSE(wizard->isVisible());
        EXPECT_EQ(gg->prompt(), nullptr);
        EXPECT_EQ(wizard->m_pmu, nullptr);
        EXPECT_EQ(wizard->m_blinker, nullptr);
        EXPECT_EQ(wizard->ui()->topLevel_stackedWidget->currentWidget(), wizard->ui()->discover_page);
        EXPECT_EQ(mapState(), before) << "the map changed";
        EXPECT_TRUE(KXWorker::finishHandedOff());

        plugIn();
        ASSERT_TRUE(found());
        wizard->on_discover_tableWidget_itemDoubleClicked(table->item(0, 1));
        EXPECT_EQ(wizard->ui()->topLevel_stackedWidget->currentWidget(), wizard->ui()->sharedConfig_page);
        ASSERT_NE(wizard->m_pmu, nullptr);
        EXPECT_EQ(wizard->m_pmu->m_EEsn, kSn);
        EXPECT_EQ(wizard->m_pmu->m_gateway, gg->holdGateway().get());
        EXPECT_NE(wizard->m_pmu->m_gateway, nullptr);
        ASSERT_TRUE(drive->click(QStringLiteral("sharedConfig_cancel_pushButton")));
        EXPECT_TRUE(KXWorker::finishHandedOff());
    }
    for (const char* nwid : {"B07", "C02"})
        EXPECT_TRUE(fwtest::networkLockIsFree(QString::fromLatin1(nwid))) << nwid;
}

// The discover join's question (forming the network after the router joins failed, or choosing a
// segment of a bifurcated one) queued just before the page lets the join go, the window's thread
// kept from its events between the two: by Cancel, the close, or Stop Discovering. The question
// finds its join gone: no box, before or after the close, and no lock left held.
TEST_F(WorkflowCloseWizard, TheDiscoverJoinsQuestionQueuedJustBeforeTheJoinIsLetGo)
{
    struct Ending
    {
        const char* name;
        std::function<void()> end;
    };
    const QList<Ending> endings = {
        {"Cancel", [this] { ASSERT_TRUE(drive->click(QStringLiteral("discover_cancel_pushButton"))); }},
        {"the close", [this] { wizard->close(); }},
        // The step Stop Discovering runs 100 ms after its press.
        {"Stop Discovering", [this] { wizard->discover_stop_discovering(); }},
    };
    // The adapter's pace runs on at once while the window's thread stands: its answers in real time.
    gwClock.paceAtOnce();
    for (const bool bifurcated : {false, true}) {
        if (bifurcated) {
            // B07 heard on two segments; the router join no longer refused.
            peer->core().setNodeId(0x0000);
            peer->core().addNetwork(fwtest::airOf(QStringLiteral("B07"), 0x0777));
        } else {
            // Every router join comes back with a B address.
            peer->core().setNodeId(0xB012);
        }
        for (const Ending& ending : endings) {
            SCOPED_TRACE(std::string(bifurcated ? "bifurcation, " : "coordination, ") + ending.name);
            prompts.asked.clear();
            prompts.dialogs.clear();
            DiscoverJoin* join = nullptr;
            {
                // The join waits for B07's lock until the window's thread stops running its events.
                fwtest::LockHolder holder(QStringLiteral("B07"));
                holder.start();
                ASSERT_TRUE(fwtest::pumpUntil([&] { return holder.got == 1; }, 10000));
                discoverOnB07();
                ASSERT_TRUE(fwtest::pumpUntil(
                    [&] { return status() == QStringLiteral("B07 is in use by another run; waiting"); }, 10000));
                join = wizard->m_join;
                ASSERT_NE(join, nullptr);
                holder.letGo();
                QDeadlineTimer limit(30000);
                while (!join->isAsking() && !join->isFinished() && !limit.hasExpired())
                    QThread::yieldCurrentThread();
                ASSERT_TRUE(join->isAsking()) << "no question came";
                ending.end();
                ASSERT_TRUE(holder.wait(10000));
            }
            EXPECT_EQ(wizard->m_join, nullptr);
            // The question is delivered now, after the join was let go.
            fwtest::pumpUntil([] { return false; }, 200);
            EXPECT_TRUE(prompts.asked.isEmpty()) << prompts.titles().join(QLatin1Char(',')).toStdString();
            EXPECT_TRUE(prompts.dialogs.isEmpty()) << prompts.dialogs.join(QLatin1Char(',')).toStdString();
            if (wizard->isVisible()) {
                ASSERT_TRUE(drive->click(QStringLiteral("discover_cancel_pushButton")));
            }
            EXPECT_TRUE(KXWorker::finishHandedOff());
            fwtest::pumpUntil([] { return false; }, 50);
            EXPECT_TRUE(prompts.asked.isEmpty()) << "a box after the close";
            EXPECT_TRUE(prompts.dialogs.isEmpty()) << "a box after the close";
            for (const char* nwid : {"B07", "C02"})
                EXPECT_TRUE(fwtest::networkLockIsFree(QString::fromLatin1(nwid))) << nwid;
        }
    }
}

// The program pass's turn of the window's events at "Connecting to fixture": the window deletes the
// new record (its zone's last fixture: the map's own of that serial is out, to be replaced) and then
// closes the map as File > New does. The pass finds its record and its map gone: it ends as when its
// map closed, the new map given nothing, and the fixture it had taken out gone with the old map.
TEST_F(WorkflowCloseWizard, TheProgramPassWhoseRecordAndMapGoAtConnectingToFixture)
{
    giveRooms(model);
    unit().setRegister(0x1D, QStringLiteral("0000"));  // not in safe mode: the pass talks on
    gwClock.paceAtOnce();
    discoverOnB07();
    ASSERT_TRUE(joinEnded());
    QTableWidget* table = wizard->ui()->discover_tableWidget;
    ASSERT_TRUE(fwtest::pumpUntil([&] { return table->rowCount() == 1; }, 10000));
    wizard->on_discover_tableWidget_itemDoubleClicked(table->item(0, 1));
    ASSERT_EQ(wizard->ui()->topLevel_stackedWidget->currentWidget(), wizard->ui()->sharedConfig_page);
    ASSERT_TRUE(wizard->ui()->sharedConfig_new_radioButton->isChecked());
    wizard->ui()->sharedConfig_newName_lineEdit->setText(QStringLiteral("Desk"));
    wizard->sharedConfig_page_updateButtons();
    ASSERT_TRUE(wizard->ui()->sharedConfig_programNow_pushButton->isEnabled());

    QLabel* status = wizard->ui()->sharedProgram_status_label;
    bool taken = false;
    std::string newMapState;
    QTimer window;
    QObject::connect(&window, &QTimer::timeout, [&] {
        if (taken || status->text() != QStringLiteral("Connecting to fixture"))
            return;
        taken = true;
        PMU* record = model.getPMUbySN(kSn);
        ASSERT_NE(record, nullptr);
        ASSERT_NE(record, pmu) << "the map's own fixture is out while the pass runs";
        for (const PMU* other : std::as_const(model.m_pmus))
            EXPECT_FALSE(other != record && other->m_zoneId == record->m_zoneId);
        // The window's Delete, then File > New.
        ASSERT_TRUE(model.deletePMU(record->m_uuid));
        EXPECT_TRUE(KXWorker::finishHandedOff());
        model.purge();
        wizard->reset();
        makeMap();
        giveRooms(model);
        newMapState = mapState();
    });
    window.start(0);
    ASSERT_TRUE(drive->click(QStringLiteral("sharedConfig_programNow_pushButton")));
    ASSERT_TRUE(passEnded());
    window.stop();
    ASSERT_TRUE(taken) << "the pass ran no turn at \"Connecting to fixture\"";
    EXPECT_EQ(mapState(), newMapState) << "the pass changed the new map";
    EXPECT_EQ(wizard->m_takenOutPMU, nullptr);
    EXPECT_TRUE(status->text().startsWith(QStringLiteral("The map was closed while the fixture was being programmed.\n")))
        << qPrintable(status->text());
    EXPECT_TRUE(wizard->ui()->sharedProgram_cancel_pushButton->isEnabled());
    EXPECT_EQ(wizard->ui()->sharedProgram_cancel_pushButton->text(), QStringLiteral("Done"));
    EXPECT_FALSE(wizard->ui()->sharedProgram_retry_pushButton->isEnabled());
    ASSERT_TRUE(drive->click(QStringLiteral("sharedProgram_cancel_pushButton")));
    EXPECT_FALSE(wizard->isVisible());
    EXPECT_TRUE(KXWorker::finishHandedOff());
    EXPECT_EQ(mapState(), newMapState);
    for (const char* nwid : {"B07", "C02"})
        EXPECT_TRUE(fwtest::networkLockIsFree(QString::fromLatin1(nwid))) << nwid;
}

namespace {

// What every log pane of the dialog shows.
QString logsOf(QDialog& d)
{
    QStringList texts;
    for (const QTextEdit* pane : d.findChildren<QTextEdit*>())
        texts << pane->toPlainText();
    return texts.join(QLatin1Char('\n'));
}

}  // namespace

// Runs that meet B07's lock held by another thread: each says so in its log and waits; its Cancel
// ends the wait (the lock still held by the other thread), within the workers' bound.
TEST_F(WorkflowClose, RunsWaitingForANetworksLockSaySoAndTheirCancelEndsTheWait)
{
    struct Row
    {
        const char* name;
        std::function<std::unique_ptr<QDialog>()> make;
        std::function<bool(fwtest::DialogDriver&)> start;
        const char* cancel;
        std::function<bool(QDialog&)> ended;
    };
    const auto press = [](const char* button) {
        return [button](fwtest::DialogDriver& drive) { return drive.click(QString::fromLatin1(button)); };
    };
    const auto sync = [this](fwtest::DialogDriver& drive) {
        drive.find<QTableWidget>(QStringLiteral("light_tableWidget"))->selectAll();
        return syncNext(static_cast<QDialog&>(*drive.root()));
    };
    const auto closed = [](QDialog& d) { return !d.isVisible(); };
    const QList<Row> rows = {
        {"firmware update", [this] { return firmwareUpdate(); },
         [this](fwtest::DialogDriver& drive) {
             return startFirmwareUpdate(drive, false) && toTheAdapter(static_cast<QDialog&>(*drive.root()));
         },
         "update_cancel_pushButton",
         [](QDialog& d) {
             auto& u = static_cast<UpdateDlg&>(d);
             return !u.m_usbThread && u.m_threads.isEmpty() && !u.m_usbCableThread;
         }},
        {"sync", [this] { return syncWizard(false); }, sync, "cancel_pushButton", closed},
        {"verify", [this] { return syncWizard(false, PushWizard::VERIFY); }, sync, "cancel_pushButton", closed},
        {"adapter configuration",
         [this] {
             asAdapter(false);
             return std::make_unique<KXAConfigurationDialog>(&model, QList<QUuid> {pmu->m_uuid});
         },
         press("choose_next_pushButton"), "update_cancel_pushButton",
         [](QDialog& d) { return static_cast<KXAConfigurationDialog&>(d).isFinished(); }},
        {"factory reset",
         [this] {
             prompts.answers = {QMessageBox::Ok};
             return std::make_unique<FactoryResetDlg>(&model, QList<QUuid> {pmu->m_uuid}, host);
         },
         [this](fwtest::DialogDriver& drive) {
             if (!drive.click(QStringLiteral("reset_begin_wireless_pushButton")))
                 return false;
             fwtest::moveClock(dlgClock, FactoryResetDlg::s_stepMs);
             return true;
         },
         "progress_cancel_pushButton", closed},
    };
    const QString waiting = QStringLiteral("B07 is in use by another run; waiting");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        plugAdapterBack();
        scriptFor(kSn);
        mark();
        fwtest::LockHolder other(QStringLiteral("B07"));
        other.start();
        ASSERT_TRUE(fwtest::pumpUntil([&] { return other.got == 1; }, 10000));
        {
            std::unique_ptr<QDialog> d = row.make();
            fwtest::DialogDriver drive(d.get());
            d->show();
            QCoreApplication::processEvents();
            ASSERT_TRUE(row.start(drive));
            EXPECT_TRUE(fwtest::pumpUntil([&] { return logsOf(*d).contains(waiting); }, 30000))
                << qPrintable(logsOf(*d));
            EXPECT_EQ(logsOf(*d).count(waiting), 1);
            EXPECT_TRUE(requests().isEmpty()) << "the run went on past the lock";
            const qint64 t0 = dlgClock.steadyMs();
            ASSERT_TRUE(drive.click(QString::fromLatin1(row.cancel)));
            ASSERT_TRUE(fwtest::pumpUntil([&] { return row.ended(*d); }, 30000));
            EXPECT_LE(dlgClock.steadyMs() - t0, KXWorker::s_stopMs + 100);
            EXPECT_EQ(other.got.load(), 1);
            EXPECT_TRUE(NetworkLocker::Instance()->isHeld(QStringLiteral("B07")))
                << "the wait ended by the lock's release";
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(KXWorker::finishHandedOff());
        other.letGo();
        ASSERT_TRUE(other.wait(10000));
        EXPECT_TRUE(fwtest::networkLockIsFree(QStringLiteral("B07")));
    }
}

namespace {

// The kept wizard's network's lock once its work on B07 ends, and the runs on B07 after it.
class WorkflowCloseWizardLock : public WorkflowCloseWizard
{
protected:
    QTableWidget* table() const { return wizard->ui()->discover_tableWidget; }
    // The first round's answer (the map's fixture) in, the adapter's window and the page's
    // follow-up over: the round has ended.
    bool endFirstRound()
    {
        if (!fwtest::pumpUntil([&] { return table()->rowCount() == 1; }, 10000) || !peer->waitUntilAcknowledged(5000)
            || !fwtest::pumpUntil([&] { return !PressWork::isRunning(wizard->m_roundPress); }, 10000))
            return false;
        QCoreApplication::processEvents();
        fwtest::moveClock(gwClock, 3073);
        fwtest::moveClock(dlgClock, 1000);
        return true;
    }
    // The map's fixture found on B07, its first round ended, and taken to the configure page as
    // a new record named "Desk": Program Now starts the pass.
    bool readyToProgram()
    {
        giveRooms(model);
        unit().setRegister(0x1D, QStringLiteral("0000"));  // not in safe mode: the pass talks on
        discoverOnB07();
        if (!joinEnded() || !endFirstRound())
            return false;
        wizard->on_discover_tableWidget_itemDoubleClicked(table()->item(0, 1));
        if (wizard->ui()->topLevel_stackedWidget->currentWidget() != wizard->ui()->sharedConfig_page)
            return false;
        wizard->ui()->sharedConfig_new_radioButton->setChecked(true);
        wizard->ui()->sharedConfig_newName_lineEdit->setText(QStringLiteral("Desk"));
        wizard->sharedConfig_page_updateButtons();
        return wizard->ui()->sharedConfig_programNow_pushButton->isEnabled();
    }
    QLabel* programStatus() const { return wizard->ui()->sharedProgram_status_label; }
    // The firmware update of the map's fixture over the lighting gateways and the adapter: true
    // once its log says the adapter joined B07, its run then cancelled.
    bool firmwareUpdateJoinsB07()
    {
        std::unique_ptr<QDialog> d = firmwareUpdate();
        fwtest::DialogDriver driveUpdate(d.get());
        d->show();
        QCoreApplication::processEvents();
        if (!startFirmwareUpdate(driveUpdate, false) || !toTheAdapter(*d))
            return false;
        const bool joined = fwtest::moveClockUntil(
            dlgClock, [&] { return logsOf(*d).contains(QStringLiteral("USB Wireless Adapter joined network B07")); },
            1000, 30000);
        EXPECT_FALSE(logsOf(*d).contains(QStringLiteral("in use by another run"))) << qPrintable(logsOf(*d));
        driveUpdate.click(QStringLiteral("update_cancel_pushButton"));
        d->reject();
        d.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(KXWorker::finishHandedOff());
        return joined;
    }
};

}  // namespace

// Tools > Update Firmware on the fixture the wizard blinks: the window ends the blink and hides the
// wizard; a later firmware update of the map's fixture on B07 joins at once.
TEST_F(WorkflowCloseWizardLock, AfterTheHideForTheBlinkedFixturesUpdateAnUpdateOnB07JoinsAtOnce)
{
    discoverOnB07();
    ASSERT_TRUE(joinEnded());
    ASSERT_TRUE(endFirstRound());
    table()->selectRow(0);
    fwtest::moveClock(dlgClock, 1000);  // the blinker starts
    ASSERT_TRUE(fwtest::pumpUntil([&] { return wizard->getBlinkerPMU() != nullptr; }, 10000));
    // The window's road to the update.
    wizard->interruptBlink();
    wizard->hide();
    EXPECT_TRUE(firmwareUpdateJoinsB07());
}

// The wizard hidden while its rounds run (Recommission WQL hides it so, blinking or not): its
// rounds end with its network's lock, at once.
TEST_F(WorkflowCloseWizardLock, HiddenWhileItDiscoversItGivesTheLockBackAndSendsNoMoreRounds)
{
    // The map's fixture answers no discovery: the rounds go on until something ends them.
    ASSERT_TRUE(peer->core().editNode(kSn, [](fwpeer::EzspCoprocessor::RadioNode& n) { n.kindMask = 1; }));
    const auto rounds = [&] {
        qsizetype n = 0;
        for (const auto& m : peer->core().airMessages())
            n += m.broadcast && m.payload.startsWith('D');
        return n;
    };
    const auto endRound = [&] {
        fwtest::moveClock(gwClock, 3073);
        fwtest::moveClock(dlgClock, 1000);
    };
    discoverOnB07();
    ASSERT_TRUE(joinEnded());
    endRound();
    ASSERT_TRUE(fwtest::pumpUntil([&] { return rounds() == 2; }, 10000));
    ASSERT_EQ(status(), QStringLiteral("Discovering fixtures..."));
    ASSERT_FALSE(fwtest::networkLockIsFree(QStringLiteral("B07"), 300));
    wizard->interruptBlink();
    wizard->hide();
    EXPECT_TRUE(fwtest::networkLockIsFree(QStringLiteral("B07")));
    for (int i = 0; i < 3; ++i)
        endRound();
    EXPECT_EQ(rounds(), 2) << "the hidden wizard's rounds went on";
    EXPECT_EQ(wizard->ui()->discover_pushButton->text(), QStringLiteral("Discover"));
}

// File > New with the wizard kept while it discovers on B07: its lock goes back with the map, and
// the next map's firmware update of its fixture on B07 joins at once.
TEST_F(WorkflowCloseWizardLock, AfterFileNewWithTheWizardKeptAnUpdateOnB07JoinsAtOnce)
{
    discoverOnB07();
    ASSERT_TRUE(joinEnded());
    ASSERT_EQ(status(), QStringLiteral("Discovering fixtures..."));
    EXPECT_TRUE(KXWorker::finishHandedOff());
    model.purge();
    wizard->reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    makeMap();
    EXPECT_TRUE(wizard->isVisible());
    EXPECT_TRUE(firmwareUpdateJoinsB07());
}

// A sync of the map's fixture while the wizard discovers on B07 says that it waits for the lock;
// once the wizard's round has ended ("Discovery complete.", the wizard open on its discover page)
// the sync goes on and joins B07.
TEST_F(WorkflowCloseWizardLock, ASyncOnTheWizardsNetworkWaitsWhileItDiscoversAndGoesOnOnceItsRoundEnds)
{
    discoverOnB07();
    ASSERT_TRUE(joinEnded());
    ASSERT_TRUE(fwtest::pumpUntil([&] { return table()->rowCount() == 1; }, 10000));
    std::unique_ptr<QDialog> d = syncWizard(false);
    // The sync's own waits stand until its stop: it goes no further than its join.
    holdRunFrom([] { return true; });
    fwtest::DialogDriver driveSync(d.get());
    d->show();
    QCoreApplication::processEvents();
    mark();
    driveSync.find<QTableWidget>(QStringLiteral("light_tableWidget"))->selectAll();
    ASSERT_TRUE(syncNext(*d));
    EXPECT_TRUE(fwtest::pumpUntil(
        [&] { return logsOf(*d).contains(QStringLiteral("B07 is in use by another run; waiting")); }, 30000));
    EXPECT_TRUE(requests().isEmpty());

    ASSERT_TRUE(peer->waitUntilAcknowledged(5000));
    QCoreApplication::processEvents();
    fwtest::moveClock(gwClock, 3073);
    fwtest::moveClock(dlgClock, 1000);
    EXPECT_EQ(status(), QStringLiteral("Discovery complete."));
    EXPECT_TRUE(wizard->isVisible());
    EXPECT_TRUE(fwtest::pumpUntil(
        [&] { return logsOf(*d).contains(QStringLiteral("Wireless Adapter joined network B07")); }, 30000))
        << qPrintable(logsOf(*d));
    ASSERT_TRUE(driveSync.click(QStringLiteral("cancel_pushButton")));
    EXPECT_TRUE(fwtest::pumpUntil([&] { return !d->isVisible(); }, 30000));
    d.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(KXWorker::finishHandedOff());
    holdRunFrom({});
}

// The joins and the scan a silent adapter would hold, the adapter found and then silent: the
// manual control's connect (after a join whose connect the fixture left unanswered), the add-sensor
// and add-keypad joins of the serial number page, the troubleshoot's change of network (its leave
// of the network its first run joined) and the add-fixtures wizard's scan for networks.
// The press's request reaches the silent adapter and the dialog shows that it works; a 50 ms timer
// on the window's thread is never more than 250 ms late, and the Escape (or close) is taken at once.
// The adapter's waits step its clock by at most 250 ms a beat of the window's thread (or after a
// second without one), so a wait on that thread shows as a gap of a second at least.
TEST_F(WorkflowClose, JoinsAndScansWithTheAdapterSilentKeepTheWindowAnswering)
{
    struct Row
    {
        const char* name;
        std::function<std::unique_ptr<QDialog>()> make;
        // Brings the dialog to just before the press, the adapter answering; true then.
        std::function<bool(QDialog&, fwtest::DialogDriver&)> before;
        // Presses, with the adapter silent (its wait may nest here).
        std::function<void(QDialog&, fwtest::DialogDriver&)> press;
        // The dialog shows that it works.
        std::function<bool(QDialog&, fwtest::DialogDriver&)> working;
        bool escape;  // else the close
    };
    QList<PMU*> pmus {pmu};
    const auto serialRoad = [](fwtest::DialogDriver& drive, const char* serial) {
        return drive.setChecked(QStringLiteral("enterSerials_radioButton"), true)
               && drive.click(QStringLiteral("method_next_pushButton"))
               && drive.type(QStringLiteral("serialNumber_lineEdit"), QString::fromLatin1(serial));
    };
    const auto connectPress = [this](QDialog&, fwtest::DialogDriver& drive) {
        drive.click(QStringLiteral("connect_pushButton"));
        fwtest::moveClock(dlgClock, 100);
    };
    const auto joining = [](QDialog&, fwtest::DialogDriver& drive) {
        return drive.text(QStringLiteral("status2_label")) == QStringLiteral("Joining network as a router");
    };
    const QList<Row> rows = {
        {"manual control, the connect after a join",
         [this, &pmus] { return std::make_unique<ManualControlDialog>(&pmus, &model); },
         [this](QDialog& d, fwtest::DialogDriver& drive) {
             // The first connect's read goes unanswered: joined, Connect offered.
             scriptFor(kSn)->silence(QStringLiteral("T"), -1);
             fwtest::moveClock(dlgClock, ManualControlDialog::s_startMs);
             auto& m = static_cast<ManualControlDialog&>(d);
             if (!fwtest::pumpUntil([&m] { return !m.isWorking(); }, 30000))
                 return false;
             scriptFor(kSn);
             return m.isJoined() && !m.isConnected() && drive.isEnabled(QStringLiteral("connect_pushButton"));
         },
         [](QDialog&, fwtest::DialogDriver& drive) { drive.click(QStringLiteral("connect_pushButton")); },
         [](QDialog& d, fwtest::DialogDriver& drive) {
             return d.cursor().shape() == Qt::BusyCursor && !drive.isEnabled(QStringLiteral("connect_pushButton"));
         },
         true},
        {"add sensor, the join of Connect",
         [this] { return std::make_unique<AddSensorDialog>(4, &model, host); },
         [serialRoad](QDialog&, fwtest::DialogDriver& drive) { return serialRoad(drive, "71000011"); }, connectPress,
         joining, true},
        {"add keypad, the join of Connect",
         [this] { return std::make_unique<AddVntKeypadDialog>(&model, host, nullptr); },
         [serialRoad](QDialog&, fwtest::DialogDriver& drive) { return serialRoad(drive, "7A000011"); }, connectPress,
         joining, false},
        {"troubleshoot, the change of network",
         [this] { return std::make_unique<DiagnoseFixtureDialog>(pmu, &model, false); },
         [this](QDialog&, fwtest::DialogDriver& drive) {
             // A first run joins B07 and fills the page; then C02 is chosen.
             auto* pane = drive.find<QTextEdit>(QStringLiteral("log_textEdit"));
             if (!drive.click(QStringLiteral("connectWirelessly_pushButton")))
                 return false;
             fwtest::moveClock(dlgClock, 1);
             if (!fwtest::pumpUntil([&] { return pane->toPlainText().contains("-- Register Dump complete --"); },
                                    120000))
                 return false;
             drive.find<QComboBox>(QStringLiteral("netGroup_comboBox"))->setCurrentIndex(3);
             drive.find<QComboBox>(QStringLiteral("netFreq_comboBox"))->setCurrentIndex(1);
             return true;
         },
         [this](QDialog&, fwtest::DialogDriver& drive) {
             drive.click(QStringLiteral("connectWirelessly_pushButton"));
             fwtest::moveClock(dlgClock, 1);
         },
         [](QDialog&, fwtest::DialogDriver& drive) {
             return drive.text(QStringLiteral("status_label")) == QStringLiteral("Joining network...");
         },
         false},
        {"add fixtures, the scan for networks",
         [this] { return std::make_unique<AddFixturesDialog>(&model, false, host, nullptr); },
         [](QDialog&, fwtest::DialogDriver& drive) {
             return drive.setChecked(QStringLiteral("sharedIntro_discover_radioButton"), true)
                    && drive.click(QStringLiteral("sharedIntro_next_pushButton"));
         },
         [this](QDialog&, fwtest::DialogDriver& drive) {
             drive.click(QStringLiteral("discover_scanNetworks_pushButton"));
             fwtest::moveClock(dlgClock, 100);
         },
         [](QDialog&, fwtest::DialogDriver& drive) {
             return !drive.isEnabled(QStringLiteral("discover_scanNetworks_pushButton"))
                    && !drive.isEnabled(QStringLiteral("discover_pushButton"));
         },
         true},
    };
    // The window's heartbeat, on the real clock.
    auto real = std::make_shared<QElapsedTimer>();
    real->start();
    auto beat = std::make_shared<std::atomic<qint64>>(0);
    auto atBeat = std::make_shared<std::atomic<qint64>>(0);  // the adapter's clock then
    QTimer heart;
    heart.setTimerType(Qt::PreciseTimer);
    QObject::connect(&heart, &QTimer::timeout, [this, real, beat, atBeat] {
        *beat = real->elapsed();
        *atBeat = gwClock.offset();
    });
    heart.start(20);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        adapterAnsweringAll();
        ASSERT_NE(gg->getGateway(nullptr, false), nullptr);
        std::unique_ptr<QDialog> d = row.make();
        fwtest::DialogDriver drive(d.get());
        d->show();
        QCoreApplication::processEvents();
        ASSERT_TRUE(row.before(*d, drive));
        peer->setPaused(true);
        *beat = real->elapsed();
        *atBeat = gwClock.offset();
        gwClock.setStepPerPause(50);
        // At most 250 ms of the adapter's time a beat of the window.
        gwClock.setStepGate([this, real, beat, atBeat] {
            return gwClock.offset() - *atBeat < 250 || real->elapsed() - *beat > 1000;
        });
        const qsizetype before = peer->received().size();
        bool sent = false;
        bool worked = false;
        bool pressed = false;
        bool outlived = false;
        qint64 wayOutAt = -1;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (wayOutAt < 0 && peer->received().size() > before) {
                // The request is out: some of the adapter's time later, the way out.
                if (!sent) {
                    sent = true;
                    fwtest::pumpUntil([] { return false; }, 300);
                }
                worked = row.working(*d, drive);
                wayOutAt = real->elapsed();
                if (row.escape)
                    QTest::keyClick(d.get(), Qt::Key_Escape);
                else
                    d->close();
            } else if (wayOutAt >= 0 && !outlived && real->elapsed() - wayOutAt > 3000) {
                outlived = true;  // the old wait goes on: let the adapter answer so that it ends
                peer->setPaused(false);
            }
        });
        watch.start(20);
        WindowGaps gaps;
        gaps.start();
        row.press(*d, drive);
        pressed = true;
        EXPECT_TRUE(fwtest::pumpUntil([&] { return wayOutAt >= 0 && !d->isVisible(); }, 60000));
        const qint64 gap = gaps.stop();
        watch.stop();
        EXPECT_TRUE(pressed);
        EXPECT_TRUE(sent) << "no request reached the adapter";
        EXPECT_TRUE(worked) << "the dialog did not show that it works";
        EXPECT_LE(gap, WindowGaps::s_mostMs) << "the window's thread stood still";
        EXPECT_FALSE(outlived) << "the wait went on past the way out";
        d.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        gwClock.setStepGate({});
        gwClock.setStepPerPause(0);
        {
            fwpeer::ResumeAfterRequest answerAgain(*peer);
            EXPECT_TRUE(KXWorker::finishHandedOff()) << "a worker outlived the workers' bound";
            answerAgain.stop();
        }
        peer->setPaused(false);
        EXPECT_TRUE(fwtest::pumpUntil([] { return KXWorker::handedOffAlive() == 0; }, 30000));
        if (std::shared_ptr<EmberGateway> held = gg->holdGateway()) {
            EXPECT_TRUE(fwtest::offWindow([&] { held->leaveNetwork(); }));
        }
        model.purge();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        makeMap();
        pmus = {pmu};
    }
}

// The trial's sequence with the adapter silent: service dialogs closed while they join (their
// workers handed off, still joining), then the 0-10 V Begin. Its join waits on its worker: the
// window's 50 ms timer is never more than 250 ms late, and Escape closes the dialog at once.
// What was out ends within the workers' bound once the adapter answers again.
TEST_F(WorkflowClose, TheBeginAfterServiceDialogsClosedMidJoinKeepsTheWindowAnswering)
{
    struct Row
    {
        const char* name;
        std::function<std::unique_ptr<QDialog>()> make;
        const char* press;
    };
    QList<PMU*> pmus {pmu};
    const QList<Row> rows = {
        {"fixture info", [&pmus] { return std::make_unique<RegisterDialog>(&pmus); }, "readRegisters_pushButton"},
        {"terminal", [this] { return std::make_unique<CoolTermDialog>(QList<QUuid> {pmu->m_uuid}, &model); },
         "connectWirelessly_pushButton"},
        {"troubleshoot", [this] { return std::make_unique<DiagnoseFixtureDialog>(pmu, &model, false); },
         "connectWirelessly_pushButton"},
    };
    ASSERT_NE(gg->getGateway(nullptr, false), nullptr);
    peer->setPaused(true);
    WindowGaps gaps;
    gaps.start();
    const auto joinsBegun = [this] { return log.matching(QStringLiteral("as router")).size(); };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::unique_ptr<QDialog> d = row.make();
        fwtest::DialogDriver drive(d.get());
        d->show();
        QCoreApplication::processEvents();
        // Closed once its join has begun (the press's wait nests in the click).
        const qsizetype before = joinsBegun();
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (d->isVisible() && joinsBegun() > before)
                d->close();
        });
        watch.start(10);
        ASSERT_TRUE(drive.click(QString::fromLatin1(row.press)));
        fwtest::moveClock(dlgClock, 1000);
        EXPECT_TRUE(fwtest::pumpUntil([&] { return !d->isVisible(); }, 30000)) << "no join began";
        watch.stop();
        d.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    {
        SCOPED_TRACE("0-10 V Begin");
        auto d = std::make_unique<Calibrate10vDialog>(&model, pmu, nullptr);
        fwtest::DialogDriver drive(d.get());
        d->show();
        const qsizetype before = joinsBegun();
        ASSERT_TRUE(drive.click(QStringLiteral("begin_pushButton")));
        fwtest::moveClock(dlgClock, 100);
        ASSERT_TRUE(fwtest::pumpUntil([&] { return joinsBegun() > before; }, 30000));
        fwtest::pumpUntil([] { return false; }, 300);
        EXPECT_TRUE(paneText(*d, "log_textEdit").endsWith(QStringLiteral("Joining network...")));
        QTest::keyClick(d.get(), Qt::Key_Escape);
        EXPECT_FALSE(d->isVisible()) << "the Escape waited for the join";
        d.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    {
        fwpeer::ResumeAfterRequest answerAgain(*peer);
        EXPECT_TRUE(KXWorker::finishHandedOff()) << "a worker outlived the workers' bound";
        answerAgain.stop();
    }
    EXPECT_LE(gaps.stop(), WindowGaps::s_mostMs) << "the window's thread stood still";
    peer->setPaused(false);
    EXPECT_TRUE(fwtest::pumpUntil([] { return KXWorker::handedOffAlive() == 0; }, 30000));
}

// The wizard programming the map's fixture found on B07 holds B07's lock for its pass: another
// thread's wait for it, begun at the pass's turn at "Connecting to fixture", stands until the pass
// ends and then takes it at once; so for a pass that succeeds and one that fails (the fixture in
// safe mode).
TEST_F(WorkflowCloseWizardLock, AnotherThreadWaitsForB07WhileTheWizardProgramsAndTakesItAtThePassesEnd)
{
    struct Row
    {
        const char* name;
        const char* safeMode;
        const char* status;
    };
    const Row rows[] = {
        {"success", "0000", "Success"},
        {"failure", "0001", "Error communicating with fixture"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(readyToProgram());
        unit().setRegister(0x1D, QString::fromLatin1(row.safeMode));
        fwtest::LockHolder other(QStringLiteral("B07"));
        bool started = false;
        int gotInPass = -2;
        QTimer window;
        QObject::connect(&window, &QTimer::timeout, [&] {
            if (started || programStatus()->text() != QStringLiteral("Connecting to fixture"))
                return;
            started = true;
            other.start();
            // Until the other thread got it, or the pass ended first.
            fwtest::pumpUntil([&] { return other.got != -1 || !wizard->passRunning(); }, 300);
            gotInPass = wizard->passRunning() ? other.got.load() : -1;
        });
        window.start(0);
        ASSERT_TRUE(drive->click(QStringLiteral("sharedConfig_programNow_pushButton")));
        ASSERT_TRUE(passEnded());
        window.stop();
        ASSERT_TRUE(started) << "the pass ran no turn at \"Connecting to fixture\"";
        EXPECT_EQ(gotInPass, -1) << "another thread took B07 while the pass ran";
        EXPECT_EQ(programStatus()->text(), QString::fromLatin1(row.status));
        EXPECT_TRUE(fwtest::pumpUntil([&] { return other.got == 1; }, 10000)) << "B07 stayed held after the pass";
        other.letGo();
        ASSERT_TRUE(other.wait(10000));
        ASSERT_TRUE(drive->click(QStringLiteral("sharedProgram_cancel_pushButton")));
        EXPECT_TRUE(KXWorker::finishHandedOff());
        for (const char* nwid : {"B07", "C02"})
            EXPECT_TRUE(fwtest::networkLockIsFree(QString::fromLatin1(nwid))) << nwid;
    }
}

// A pass that meets B07's lock held by another thread says so on the program page and waits, the
// window answering; its Cancel ends the wait within the workers' bound, the map unchanged and the
// other thread's lock still its own; once that thread lets go no lock is held.
TEST_F(WorkflowCloseWizardLock, APassMeetingB07HeldSaysItWaitsAndItsCancelEndsTheWait)
{
    ASSERT_TRUE(readyToProgram());
    const std::string before = mapState();
    fwtest::LockHolder other(QStringLiteral("B07"));
    other.start();
    ASSERT_TRUE(fwtest::pumpUntil([&] { return other.got == 1; }, 10000));
    mark();
    bool seen = false;
    qint64 t0 = -1;
    QDeadlineTimer limit(30000);
    QTimer window;
    QObject::connect(&window, &QTimer::timeout, [&] {
        if (limit.hasExpired())
            other.letGo();  // a wait the Cancel did not end still ends
        if (seen || programStatus()->text() != QStringLiteral("B07 is in use by another run; waiting"))
            return;
        seen = true;
        EXPECT_TRUE(requests().isEmpty()) << "the pass went on past the lock";
        t0 = dlgClock.steadyMs();
        EXPECT_TRUE(drive->click(QStringLiteral("sharedProgram_cancel_pushButton")));
    });
    window.start(0);
    ASSERT_TRUE(drive->click(QStringLiteral("sharedConfig_programNow_pushButton")));
    ASSERT_TRUE(passEnded());
    window.stop();
    ASSERT_TRUE(seen) << qPrintable(programStatus()->text());
    EXPECT_FALSE(wizard->isVisible());
    EXPECT_TRUE(KXWorker::finishHandedOff());
    EXPECT_LE(dlgClock.steadyMs() - t0, KXWorker::s_stopMs + 100);
    EXPECT_FALSE(limit.hasExpired()) << "the Cancel did not end the wait";
    EXPECT_EQ(mapState(), before) << "the map changed";
    EXPECT_EQ(other.got.load(), 1);
    EXPECT_TRUE(NetworkLocker::Instance()->isHeld(QStringLiteral("B07"))) << "the wait ended by the lock's release";
    other.letGo();
    ASSERT_TRUE(other.wait(10000));
    for (const char* nwid : {"B07", "C02"})
        EXPECT_TRUE(fwtest::networkLockIsFree(QString::fromLatin1(nwid))) << nwid;
}

// File > New while the pass waits for B07's lock, which another thread holds: the pass ends there,
// nothing of it reaches the fixture, and the page says the map was closed and that nothing was
// written, Done offered.
TEST_F(WorkflowCloseWizardLock, FileNewWhileThePassWaitsForB07SaysTheMapWasClosed)
{
    ASSERT_TRUE(readyToProgram());
    fwtest::LockHolder other(QStringLiteral("B07"));
    other.start();
    ASSERT_TRUE(fwtest::pumpUntil([&] { return other.got == 1; }, 10000));
    mark();
    bool changed = false;
    std::string newMapState;
    QTimer window;
    QObject::connect(&window, &QTimer::timeout, [&] {
        if (changed || programStatus()->text() != QStringLiteral("B07 is in use by another run; waiting"))
            return;
        changed = true;
        model.purge();
        wizard->reset();
        makeMap();
        giveRooms(model);
        newMapState = mapState();
    });
    window.start(0);
    ASSERT_TRUE(drive->click(QStringLiteral("sharedConfig_programNow_pushButton")));
    ASSERT_TRUE(passEnded());
    window.stop();
    ASSERT_TRUE(changed) << qPrintable(programStatus()->text());
    EXPECT_EQ(programStatus()->text().toStdString(),
              "The map was closed while the fixture was being programmed.\nNothing was written to the fixture.");
    EXPECT_TRUE(wizard->isVisible());
    EXPECT_EQ(wizard->ui()->sharedProgram_cancel_pushButton->text(), QStringLiteral("Done"));
    EXPECT_TRUE(wizard->ui()->sharedProgram_cancel_pushButton->isEnabled());
    EXPECT_TRUE(requests().isEmpty()) << qPrintable(requests().join(QLatin1Char('|')));
    EXPECT_EQ(mapState(), newMapState) << "the pass changed the new map";
    other.letGo();
    ASSERT_TRUE(other.wait(10000));
    ASSERT_TRUE(drive->click(QStringLiteral("sharedProgram_cancel_pushButton")));
    EXPECT_TRUE(KXWorker::finishHandedOff());
    for (const char* nwid : {"B07", "C02"})
        EXPECT_TRUE(fwtest::networkLockIsFree(QString::fromLatin1(nwid))) << nwid;
}

// Another run moves the adapter to C02 between the wizard's discovery and its pass: the pass finds
// the adapter no longer where the wizard's join left it, joins B07 again and programs the fixture
// there; no lock is left held.
TEST_F(WorkflowCloseWizardLock, APassAfterAnotherRunMovedTheAdapterJoinsB07Again)
{
    ASSERT_TRUE(readyToProgram());
    const QByteArray wizardsJoin = peer->core().lastNetworkParameters();
    std::atomic<int> joined {-1};
    std::unique_ptr<QThread> other(QThread::create([&] {
        const QString c02 = QStringLiteral("C02");
        if (!NetworkLocker::Instance()->waitToJoin(c02))
            return;
        joined = gg->joinNetwork(RVNetwork::panidFromNwid(c02), RVNetwork::chmaskFromNwid(c02), false, false, false,
                                 0, false) == KXResult::Success;
        NetworkLocker::Instance()->releaseNetworkLock(c02);
    }));
    other->start();
    ASSERT_TRUE(fwtest::pumpUntil([&] { return other->isFinished(); }, 30000));
    ASSERT_EQ(joined.load(), 1);
    ASSERT_NE(peer->core().lastNetworkParameters(), wizardsJoin);
    ASSERT_TRUE(drive->click(QStringLiteral("sharedConfig_programNow_pushButton")));
    ASSERT_TRUE(passEnded());
    EXPECT_EQ(programStatus()->text(), QStringLiteral("Success"));
    EXPECT_EQ(peer->core().lastNetworkParameters(), wizardsJoin) << "the pass did not join B07 again";
    ASSERT_TRUE(drive->click(QStringLiteral("sharedProgram_cancel_pushButton")));
    EXPECT_TRUE(KXWorker::finishHandedOff());
    for (const char* nwid : {"B07", "C02"})
        EXPECT_TRUE(fwtest::networkLockIsFree(QString::fromLatin1(nwid))) << nwid;
}

// The program pass beside the window: the adapter answering and silent, alone and beside another
// run's join of C02. A 50 ms timer on the window's thread is never more than 250 ms late. With the
// adapter answering the fixture is programmed as before (the other run's join begun just before
// Program Now); with it silent from the pass's turn at "Connecting to fixture" (the other run's
// join begun there, so that the pass's conversation waits behind it), the pass's Cancel or the
// wizard's close is taken while the adapter still does not answer, the map as before the pass.
// The adapter's waits step its clock by at most 250 ms a beat of the window's thread (or after a
// second without one), so a wait on that thread shows as a gap of a second at least.
TEST_F(WorkflowCloseWizardLock, AProgramPassKeepsTheWindowAnsweringAndItsWayOutIsTakenAtOnce)
{
    struct Row
    {
        const char* name;
        bool silent;
        bool beside;
        bool close;  // else Cancel
    };
    const Row rows[] = {
        {"silent, alone, Cancel", true, false, false},
        {"silent, beside another run's join, the close", true, true, true},
        {"answering, alone", false, false, false},
        {"answering, beside another run's join", false, true, false},
    };
    QElapsedTimer real;
    real.start();
    std::atomic<qint64> beat {0};
    std::atomic<qint64> atBeat {0};
    QTimer heart;
    heart.setTimerType(Qt::PreciseTimer);
    QObject::connect(&heart, &QTimer::timeout, [&] {
        beat = real.elapsed();
        atBeat = gwClock.offset();
    });
    heart.start(20);
    const auto joinC02 = [this] {
        auto run = std::make_unique<fwtest::BodyWorker>([this] {
            gg->joinNetwork(RVNetwork::panidFromNwid(QStringLiteral("C02")),
                            RVNetwork::chmaskFromNwid(QStringLiteral("C02")), false, false, false, 0, false);
        });
        run->start();
        return run;
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        peer->setPaused(false);
        ASSERT_TRUE(readyToProgram());
        const std::string before = mapState();
        beat = real.elapsed();
        atBeat = gwClock.offset();
        gwClock.setStepPerPause(50);
        gwClock.setStepGate([&] { return gwClock.offset() - atBeat < 250 || real.elapsed() - beat > 1000; });
        std::unique_ptr<fwtest::BodyWorker> other;
        if (row.beside && !row.silent) {
            const qsizetype sent = peer->received().size();
            other = joinC02();
            ASSERT_TRUE(fwtest::pumpUntil([&] { return peer->received().size() > sent; }, 20000));
        }
        bool turned = false;
        qsizetype sent = -1;
        qint64 outAt = -1;
        qint64 wayOutAt = -1;
        bool outlived = false;
        QTimer window;
        QObject::connect(&window, &QTimer::timeout, [&] {
            if (!row.silent)
                return;
            if (!turned) {
                if (programStatus()->text() != QStringLiteral("Connecting to fixture"))
                    return;
                // The conversation begins after this turn: the adapter is silent from here on.
                turned = true;
                peer->setPaused(true);
                sent = peer->received().size();
                if (row.beside)
                    other = joinC02();
            } else if (outAt < 0) {
                if (peer->received().size() > sent)
                    outAt = real.elapsed();  // a request is out, unanswered
            } else if (wayOutAt < 0 && real.elapsed() - outAt > 300) {
                wayOutAt = real.elapsed();
                if (row.close)
                    wizard->close();
                else
                    drive->click(QStringLiteral("sharedProgram_cancel_pushButton"));
            } else if (wayOutAt >= 0 && !outlived && real.elapsed() - wayOutAt > 3000) {
                outlived = true;  // the old wait goes on: let the adapter answer so that it ends
                peer->setPaused(false);
            }
        });
        // At each of the window's turns, the pass's one at "Connecting to fixture" among them.
        window.start(0);
        fwtest::GapMeter gaps;
        ASSERT_TRUE(drive->click(QStringLiteral("sharedConfig_programNow_pushButton")));
        ASSERT_TRUE(passEnded());
        window.stop();
        gaps.stop();
        EXPECT_LE(gaps.longestMissMs(), 250) << "the window's thread stood still";
        if (row.silent) {
            EXPECT_TRUE(turned) << "the pass ran no turn at \"Connecting to fixture\"";
            EXPECT_GE(wayOutAt, 0) << "no request of the pass reached the adapter";
            EXPECT_FALSE(outlived) << "the way out waited for the adapter";
            EXPECT_FALSE(wizard->isVisible());
            EXPECT_EQ(wizard->m_takenOutPMU, nullptr);
            EXPECT_EQ(mapState(), before) << "the map changed";
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            {
                fwpeer::ResumeAfterRequest answerAgain(*peer);
                EXPECT_TRUE(KXWorker::finishHandedOff()) << "a worker outlived the workers' bound";
                answerAgain.stop();
            }
        } else {
            EXPECT_EQ(programStatus()->text(), QStringLiteral("Success"));
            EXPECT_EQ(unit().name(), QStringLiteral("Desk"));
            PMU* record = model.getPMUbySN(kSn);
            ASSERT_NE(record, nullptr);
            EXPECT_EQ(record->m_mapName, QStringLiteral("Desk"));
            EXPECT_EQ(record->m_EEname, QStringLiteral("Desk")) << "what the device learned is not in the record";
            EXPECT_EQ(record->m_networkId, QStringLiteral("B07"));
            EXPECT_TRUE(record->m_description.startsWith(QStringLiteral("Programmed on")));
            EXPECT_EQ(unit().registerValue(0x08).toUInt(nullptr, 16), record->m_EEactive);
            ASSERT_TRUE(drive->click(QStringLiteral("sharedProgram_cancel_pushButton")));
            EXPECT_TRUE(KXWorker::finishHandedOff());
            pmu = qobject_cast<PMU_Remote*>(record);  // the map's fixture now
        }
        peer->setPaused(false);
        if (other) {
            other->cancel();
            EXPECT_TRUE(other->stop(20000));
            other.reset();
        }
        gwClock.setStepGate({});
        gwClock.setStepPerPause(0);
        EXPECT_TRUE(fwtest::pumpUntil([] { return KXWorker::handedOffAlive() == 0; }, 30000));
        for (const char* nwid : {"B07", "C02"})
            EXPECT_TRUE(fwtest::networkLockIsFree(QString::fromLatin1(nwid))) << nwid;
    }
}

// The window's events while the pass's conversation runs (the adapter held silent from the pass's
// turn at "Connecting to fixture", so that its first request is still out when the window acts):
// the window deletes the new record, or closes the map as File > New does. The pass ends and says
// which (Add Another offered, no Retry): with the record deleted the map stays as the user left
// it, without the map's own fixture of that serial that the new record had taken the place of;
// with the map closed the new map is given nothing and the fixture taken out went with the old map.
TEST_F(WorkflowCloseWizardLock, WhatTheWindowDoesDuringThePassesConversationIsFoundAtItsEnd)
{
    struct Row
    {
        const char* name;
        bool newMap;
    };
    const Row rows[] = {
        {"the record deleted", false},
        {"the map closed", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(readyToProgram());
        bool paused = false;
        bool taken = false;
        qsizetype sent = -1;
        std::string newMapState;
        QTimer window;
        QObject::connect(&window, &QTimer::timeout, [&] {
            if (!paused) {
                if (programStatus()->text() != QStringLiteral("Connecting to fixture"))
                    return;
                paused = true;
                peer->setPaused(true);
                sent = peer->received().size();
                return;
            }
            if (taken || peer->received().size() <= sent)
                return;
            // A request of the conversation is out, unanswered: the window acts.
            taken = true;
            PMU* record = model.getPMUbySN(kSn);
            ASSERT_NE(record, nullptr);
            ASSERT_NE(record, pmu) << "the map's own fixture is out while the pass runs";
            ASSERT_TRUE(model.deletePMU(record->m_uuid));
            if (row.newMap) {
                model.purge();
                wizard->reset();
                makeMap();
                giveRooms(model);
                newMapState = mapState();
            }
            peer->setPaused(false);
        });
        window.start(0);
        ASSERT_TRUE(drive->click(QStringLiteral("sharedConfig_programNow_pushButton")));
        ASSERT_TRUE(passEnded());
        window.stop();
        peer->setPaused(false);
        ASSERT_TRUE(taken) << "the window did not act during the conversation";
        EXPECT_TRUE(programStatus()->text().startsWith(
            row.newMap ? QStringLiteral("The map was closed while the fixture was being programmed.\n")
                       : QStringLiteral("The fixture was deleted from the map while it was being programmed.\n")))
            << qPrintable(programStatus()->text());
        EXPECT_EQ(wizard->m_takenOutPMU, nullptr);
        EXPECT_TRUE(wizard->ui()->sharedProgram_addAnother_pushButton->isEnabled());
        EXPECT_FALSE(wizard->ui()->sharedProgram_retry_pushButton->isEnabled());
        if (row.newMap) {
            EXPECT_EQ(mapState(), newMapState) << "the pass changed the new map";
        } else {
            EXPECT_EQ(model.getPMUbySN(kSn), nullptr) << "the fixture taken out is back";
            EXPECT_TRUE(model.m_pmus.isEmpty());
        }
        ASSERT_TRUE(drive->click(QStringLiteral("sharedProgram_cancel_pushButton")));
        EXPECT_TRUE(KXWorker::finishHandedOff());
        if (!row.newMap) {
            // The next row's map, with the map's own fixture, as File > New and a read give it.
            model.purge();
            wizard->reset();
            makeMap();
        }
        for (const char* nwid : {"B07", "C02"})
            EXPECT_TRUE(fwtest::networkLockIsFree(QString::fromLatin1(nwid))) << nwid;
    }
}

// File > New while the wizard's pass talks to the fixture on B07 (its worker held in its wait for
// the minimum dimming level's answer, past "Programming fixture", as a fixture slow to answer
// holds it): nothing more of the pass reaches the fixture after the map change but the one
// request that may be out then, the new map is given nothing, and B07's lock stays the pass's
// until its worker has ended.
TEST_F(WorkflowCloseWizardLock, FileNewDuringThePassSendsNothingMoreAndB07GoesBackWithItsWorker)
{
    ASSERT_TRUE(readyToProgram());
    // Shared: a hook already called may still run as it is taken off. The gate is asked under
    // the clock's lock: other threads' pauses on the adapter's clock wait while it holds the
    // worker; the window's thread pauses on none.
    struct Hold
    {
        std::atomic<bool> minDimAsked {false};
        fwtest::ThreadGate gate;
    };
    const auto hold = std::make_shared<Hold>();
    fwtest::ThreadGate& held = hold->gate;
    unit().setRequestHook([hold](const QString& request) {
        if (request.startsWith(QLatin1String("G002D")))
            hold->minDimAsked = true;
    });
    gwClock.setStepGate([hold] {
        const KXWorker* w = KXWorker::current();
        if (hold->minDimAsked && !hold->gate.reached() && w
            && w->objectName() == QLatin1String("fixture programming"))
            hold->gate.hold();
        return true;
    });
    bool changed = false;
    bool heldAfterTheChange = false;
    bool workerOut = false;
    qsizetype at = -1;
    std::string newMapState;
    QTimer window;
    QObject::connect(&window, &QTimer::timeout, [&] {
        if (changed || !held.reached() || programStatus()->text() != QStringLiteral("Programming fixture"))
            return;
        changed = true;
        at = unit().requests().size();
        // File > New.
        model.purge();
        wizard->reset();
        makeMap();
        giveRooms(model);
        newMapState = mapState();
        heldAfterTheChange = NetworkLocker::Instance()->isHeld(QStringLiteral("B07"));
        workerOut = KXWorker::handedOffAlive() > 0;
        held.open();
    });
    window.start(0);
    ASSERT_TRUE(drive->click(QStringLiteral("sharedConfig_programNow_pushButton")));
    ASSERT_TRUE(passEnded());
    window.stop();
    held.open();
    ASSERT_TRUE(changed) << "the pass's worker was not held past \"Programming fixture\"";
    EXPECT_FALSE(held.timedOut());
    EXPECT_TRUE(workerOut) << "the pass's worker was not out at the map change";
    EXPECT_TRUE(heldAfterTheChange) << "B07 went back while the pass's worker still talked";
    EXPECT_TRUE(KXWorker::finishHandedOff());
    gwClock.setStepGate({});
    unit().setRequestHook({});
    const QStringList after = unit().requests().mid(at);
    EXPECT_LE(after.size(), 1) << "the pass went on after the map change: " << qPrintable(after.join(QLatin1Char('|')));
    EXPECT_EQ(mapState(), newMapState) << "the pass changed the new map";
    EXPECT_EQ(wizard->m_takenOutPMU, nullptr);
    EXPECT_TRUE(programStatus()->text().startsWith(QStringLiteral("The map was closed while the fixture was being programmed.\n")))
        << qPrintable(programStatus()->text());
    for (const char* nwid : {"B07", "C02"})
        EXPECT_TRUE(fwtest::networkLockIsFree(QString::fromLatin1(nwid))) << nwid;
}

// Read Fixture Info opened modally on B07 while the wizard's pass programs there, and left open:
// the wizard shows the pass's result and B07 goes back within a second of the pass's last
// exchange, while the info is still open; the info's run then takes B07 and reads the fixture.
TEST_F(WorkflowCloseWizardLock, FixtureInfoOpenedModallyDuringThePassNeitherHoldsItsEndNorWaitsPastIt)
{
    ASSERT_TRUE(readyToProgram());
    // The info's own record of the fixture: the pass replaces the map's.
    PMU_Remote own(kSn, kSn & 0xFFFF);
    own.m_EEfwRevDate = pmu->m_EEfwRevDate;
    own.m_networkId = pmu->m_networkId;
    own.m_mapName = pmu->m_mapName;
    QList<PMU*> pmus {&own};
    std::atomic<qint64> lastRequestAt {-1};
    unit().setRequestHook([this, &lastRequestAt](const QString&) { lastRequestAt = dlgClock.steadyMs(); });
    bool opened = false;
    bool read = false;
    qint64 passEndAt = -1;
    qint64 lastPassRequestAt = -1;
    QString shown;
    QTimer window;
    QObject::connect(&window, &QTimer::timeout, [&] {
        if (opened || programStatus()->text() != QStringLiteral("Programming fixture"))
            return;
        opened = true;
        RegisterDialog info(&pmus);
        fwtest::DialogDriver infoDrive(&info);
        bool pressed = false;
        QDeadlineTimer limit(30000);
        QTimer script;
        QObject::connect(&script, &QTimer::timeout, [&] {
            if (!info.isVisible())
                return;
            if (!pressed) {
                pressed = infoDrive.click(QStringLiteral("readRegisters_pushButton"));
                return;
            }
            if (passEndAt < 0 && !wizard->passRunning()) {
                passEndAt = dlgClock.steadyMs();
                lastPassRequestAt = lastRequestAt;
                shown = programStatus()->text();
            }
            // The info's register steps.
            fwtest::moveClock(dlgClock, RegisterDialog::s_stepMs);
            if (passEndAt >= 0 && info.isConnected() && infoDrive.text("readRegisters_pushButton") == QStringLiteral("Read")
                && infoDrive.isEnabled("readRegisters_pushButton")) {
                read = true;
                info.accept();
            } else if (limit.hasExpired()) {
                info.reject();
            }
        });
        script.start(10);
        info.exec();
        script.stop();
    });
    window.start(0);
    ASSERT_TRUE(drive->click(QStringLiteral("sharedConfig_programNow_pushButton")));
    ASSERT_TRUE(fwtest::pumpUntil([&] { return opened; }, 30000));
    window.stop();
    ASSERT_TRUE(passEnded());
    EXPECT_GE(passEndAt, 0) << "the pass ended only once the info was closed";
    EXPECT_EQ(shown, QStringLiteral("Success"));
    EXPECT_LE(passEndAt - lastPassRequestAt, 1000) << "B07 stayed the pass's after its last exchange";
    EXPECT_TRUE(read) << "the info's run did not go on";
    unit().setRequestHook({});
    EXPECT_TRUE(KXWorker::finishHandedOff());
    for (const char* nwid : {"B07", "C02"})
        EXPECT_TRUE(fwtest::networkLockIsFree(QString::fromLatin1(nwid))) << nwid;
}

namespace {

// A service dialog the window opens modally on the selected fixture, the press that uses the
// fixture again, and the label that then says what became of it.
struct HeldDialogCase
{
    const char* name;
    void (*open)(RVModel& model, PMU* selected);
    const char* press;
    const char* says;
};

const HeldDialogCase kHeldDialogCases[] = {
    {"ReadFixtureInfo",
     [](RVModel& model, PMU* selected) { WidgetDialogFactory().runReadRegisters(nullptr, {selected}, &model); },
     "readRegisters_pushButton", "status_label"},
    {"Troubleshoot",
     [](RVModel& model, PMU* selected) { WidgetDialogFactory().runDiagnoseFixture(nullptr, selected, &model, false); },
     "connectWirelessly_pushButton", "status_label"},
    {"ManualControl",
     [](RVModel& model, PMU* selected) { WidgetDialogFactory().runManualControl(nullptr, {selected}, &model); },
     "connect_pushButton", "status_label"},
};

class HeldDialogOnThePass : public WorkflowCloseWizardLock, public ::testing::WithParamInterface<HeldDialogCase>
{
};

}  // namespace

// The pass on a new record that fails (the fixture refuses the transfer), with a service dialog
// opened modally on that record during the pass, as the window opens it, and its press after the
// pass's end: the failed pass deleted the record, the dialog says so and reads nothing freed
// (freed memory is filled, so a read inside Qt's own code meets garbage too).
TEST_P(HeldDialogOnThePass, ItsPressAfterAFailedPassDeletedTheRecordSaysTheRecordIsGone)
{
    const HeldDialogCase& row = GetParam();
    // The fixture is new to the map: no record of it comes back at the pass's end.
    ASSERT_TRUE(model.deletePMU(pmu->m_uuid));
    pmu = nullptr;
    ASSERT_TRUE(readyToProgram());
    // The pass is held in its transfer until the dialog is open; the fixture refuses the
    // transfer's next write. (The peer is not touched while it is held.)
    scriptFor(kSn)->reply(QStringLiteral("S0009"), {QStringLiteral("ERROR: 01")}, -1);
    fwtest::ThreadGate refused;
    unit().setRequestHook([&refused](const QString& request) {
        if (request.startsWith(QLatin1String("S0008")))
            refused.hold();
    });
    const auto unhook = qScopeGuard([&] {
        refused.open();
        unit().setRequestHook({});
    });
    const QString gone = heldRecordGoneText(QStringLiteral("fixture"));
    bool opened = false;
    bool recordWent = false;
    QString passSaid;
    QString said;
    QTimer window;
    QObject::connect(&window, &QTimer::timeout, [&] {
        if (opened || !refused.reached())
            return;
        opened = true;
        PMU* selected = nullptr;
        for (PMU* p : std::as_const(model.m_pmus))
            selected = p->m_mapName == QStringLiteral("Desk") ? p : selected;
        ASSERT_NE(selected, nullptr) << "the new record is not on the map during the pass";
        const QUuid uuid = selected->m_uuid;
        bool pressed = false;
        QDeadlineTimer limit(30000);
        QTimer script;
        QObject::connect(&script, &QTimer::timeout, [&] {
            auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!d)
                return;
            refused.open();
            if (wizard->passRunning() && !limit.hasExpired())
                return;
            fwtest::DialogDriver drive(d);
            if (!pressed) {
                passSaid = programStatus()->text();
                recordWent = !model.getPMUbyUUID(uuid);
                // A dialog told of the record's end already offers no press on it.
                const QString press = QString::fromLatin1(row.press);
                pressed = !drive.isEnabled(press) || drive.click(press);
                return;
            }
            fwtest::moveClock(dlgClock, 10);
            said = drive.text(QString::fromLatin1(row.says));
            if (said == gone || said.startsWith(QLatin1String("Failed")) || limit.hasExpired())
                d->reject();
        });
        script.start(10);
        row.open(model, selected);
        script.stop();
    });
    window.start(0);
    ASSERT_TRUE(drive->click(QStringLiteral("sharedConfig_programNow_pushButton")));
    ASSERT_TRUE(fwtest::pumpUntil([&] { return opened; }, 30000));
    window.stop();
    ASSERT_TRUE(passEnded());
    EXPECT_NE(passSaid, QStringLiteral("Success"));
    EXPECT_FALSE(refused.timedOut()) << "the pass was held past the dialog's opening";
    EXPECT_TRUE(recordWent) << "the failed pass kept its new record";
    EXPECT_EQ(said.toStdString(), gone.toStdString());
    EXPECT_TRUE(KXWorker::finishHandedOff());
    for (const char* nwid : {"B07", "C02"})
        EXPECT_TRUE(fwtest::networkLockIsFree(QString::fromLatin1(nwid))) << nwid;
}

INSTANTIATE_TEST_SUITE_P(WorkflowCloseWizardLock, HeldDialogOnThePass, ::testing::ValuesIn(kHeldDialogCases),
                         [](const ::testing::TestParamInfo<HeldDialogCase>& info) { return info.param.name; });

// A fixture found on the air is programmed with its zone's ramp speeds, and its battery backup
// read, on its own firmware's word: the pass reads the version before either.
TEST_F(WorkflowCloseWizardLock, ADiscoveredFixtureTakesItsZonesRamps)
{
    ASSERT_TRUE(readyToProgram());
    for (RVZone* zone : std::as_const(model.m_zones)) {
        zone->m_rampUpSpeed = 3;
        zone->m_rampDownSpeed = 5;
    }
    mark();
    ASSERT_TRUE(drive->click(QStringLiteral("sharedConfig_programNow_pushButton")));
    ASSERT_TRUE(passEnded());
    ASSERT_EQ(programStatus()->text(), QStringLiteral("Success")) << qPrintable(requests().join(QLatin1Char('|')));
    const QStringList sent = requests();
    const qsizetype version = sent.indexOf(QStringLiteral("G0000"));
    ASSERT_GE(version, 0);
    EXPECT_GT(sent.indexOf(QStringLiteral("G006D")), version) << qPrintable(sent.join(QLatin1Char('|')));
    EXPECT_TRUE(sent.contains(QStringLiteral("S0071 0180"))) << qPrintable(sent.join(QLatin1Char('|')));
    EXPECT_TRUE(sent.contains(QStringLiteral("S0072 0280"))) << qPrintable(sent.join(QLatin1Char('|')));
    PMU* record = model.getPMUbySN(kSn);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->m_EErampUpSpeed, 0x180u);
    EXPECT_EQ(record->m_EErampDownSpeed, 0x280u);
    ASSERT_TRUE(drive->click(QStringLiteral("sharedProgram_cancel_pushButton")));
    EXPECT_TRUE(KXWorker::finishHandedOff());
}
