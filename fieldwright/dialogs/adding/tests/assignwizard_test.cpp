// The gateway assignment wizard driven through its widgets: the discovery road
// against simulated Ethernet gateway modules on loopback (interfaces made up
// with their broadcast on 127.0.0.1), the manual road, and the saved map.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QtEndian>

#include <atomic>
#include <memory>
#include <thread>

#include "assignwizard.h"
#include "awconnectpage.h"
#include "awglobals.h"
#include "awprogrampage.h"
#include "canvasservices.h"
#include "dialogdriver.h"
#include "discoveryagent.h"
#include "ethermodulepeer.h"
#include "gateway_ether.h"
#include "kxgn.h"
#include "kxservices.h"
#include "kxworker.h"
#include "lobbygateway.h"
#include "logcapture.h"
#include "offsetclock.h"
#include "pmu_remote.h"
#include "recordinghost.h"
#include "rvmodel.h"
#include "rvnetwork.h"
#include "rvzone.h"
#include "scriptedprompts.h"
#include "tcpembergateway.h"
#include "testhome.h"
#include "workerkit.h"

using fwpeer::EtherModulePeer;

namespace {

// Map items for the records, and EZSP records whose waits run on a clock that steps on
// by a second at each pause, so that a record asked whether it is real answers at once.
class Services : public CanvasServices
{
public:
    // The ordinary wait lengths stay in force: each pause moves this clock on by 1000 ms, so a
    // wait of a few seconds is over after a few pauses.
    Services()
    {
        recordClock.setFastPause(true);
        recordClock.setStepPerPause(1000);
    }
    ::Gateway* makeEmberGateway(const QString& address, int port) override
    {
        // Each gateway is handed the address of recordClock, so this object has to outlive every
        // gateway it makes, including one whose end is still running on a worker.
        auto* gw = new TCPEmberGateway(address, port);
        gw->setClock(&recordClock);
        return gw;
    }
    fwtest::OffsetClock recordClock;
};

// The function-local static is built on first use and lives until the program exits, so gateways
// from any test keep a valid clock. The same recordClock therefore runs on from one test to the
// next, and nothing may rely on its absolute time.
Services& services()
{
    static Services s;
    return s;
}

// Reads the command from bytes 4 and 5, lowest byte first, behind the four magic bytes: 03 10
// gives 0x1003. A datagram shorter than six bytes gives 0xFFFF, which matches neither 0x0000 nor
// 0x1003, the two commands the tests ask for.
quint16 commandOf(const QByteArray& d)
{
    return d.size() >= 6 ? qFromLittleEndian<quint16>(d.constData() + 4) : 0xFFFF;
}

// Each test gets a simulated module, a test clock, scripted answers to message boxes and a map
// with networks A01 and B02. A test walks the wizard with the helpers below, then checks the
// model, the datagrams the module received and the saved map. Members are destroyed in reverse
// order of declaration, so an object used by another has to be declared before it.
class AssignWizardTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Settings outlast a single test, so they are cleared both here and in TearDown: a value
        // remembered by an earlier wizard must not change what this one shows.
        QSettings().clear();
        addingtest::answerAsLobbyGateway(peer);
        addingtest::listLoopbackInterfaces(1);
        model = std::make_unique<RVModel>();
        for (const char* nwid : {"A01", "B02"}) {
            // A fatal failure here leaves SetUp at once, and the test body is then skipped.
            // TearDown still runs, so it has to cope with a driver and wizard that were never
            // made.
            ASSERT_TRUE(model->createRVNetwork(QString::fromLatin1(nwid)));
            QUuid uuid;
            // The zone is looked up again by the uuid that createRVZone leaves in its argument.
            // Its name, "Zone A01" or "Zone B02", matters later: the name rules test expects "zone
            // a01" to be refused because of it.
            model->createRVZone(uuid);
            RVZone* z = model->getRVZonebyUUID(uuid);
            z->m_name = QStringLiteral("Zone ") + QString::fromLatin1(nwid);
            z->m_networkId = QString::fromLatin1(nwid);
        }
    }
    void TearDown() override
    {
        // The driver works on the raw wizard pointer and the wizard on the raw model pointer, so
        // they end in the order driver, wizard, model.
        driver.reset();
        wizard.reset();
        // The listed gateways end (their leave) on a worker: before the modules go.
        KXWorker::finishHandedOff();
        model.reset();
        // The interface lister, gateway maker and port are process-wide and would carry over into
        // the next test. The maker set by the blink test also refers to objects local to that
        // test, so it must not stay installed.
        DiscoveryAgent::setInterfaceLister({});
        DiscoveryAgent::setGatewayMaker({});
        KXGN::setPortForTests(KXGN::s_port);
        QSettings().clear();
    }
    // Shows a new wizard on the fixture's model and host and points the driver at it. The returned
    // reference, and any widget pointer taken from the wizard, is valid only until the wizard is
    // reset or made again.
    AssignWizard& make(const QStringList& nwids = {QStringLiteral("A01"), QStringLiteral("B02")})
    {
        wizard = std::make_unique<AssignWizard>(model.get(), nwids, host);
        driver = std::make_unique<fwtest::DialogDriver>(wizard.get());
        wizard->show();
        return *wizard;
    }
    QAbstractButton* button(QWizard::WizardButton which) const { return wizard->button(which); }
    bool nextEnabled() const { return button(QWizard::NextButton)->isEnabled(); }
    // Clicking a disabled button does nothing in Qt and reports nothing. Callers therefore check
    // currentId() afterwards to learn whether the page really changed.
    void next() { button(QWizard::NextButton)->click(); }
    // Finish, and the wait a user has for the name's write to end.
    void finish()
    {
        // The click can return while the name is still being written, so events are pumped until
        // the program page reports that it is done. On the manual road nothing is being programmed
        // and the wait ends at once. A failed ASSERT leaves only this helper; the calling test
        // goes on.
        button(QWizard::FinishButton)->click();
        auto* program = qobject_cast<AWProgramPage*>(wizard->page(AssignWizard::ProgramPage));
        ASSERT_TRUE(fwtest::pumpUntil([&] { return !program || !program->isProgramming(); }, 20000));
    }
    // Pages share field names: these look on the current page.
    fwtest::DialogDriver page() const { return fwtest::DialogDriver(wizard->currentPage()); }
    QComboBox* combo(const char* name) const { return page().find<QComboBox>(QString::fromLatin1(name)); }
    // Chooses the entry as a person does, so that the page checks itself.
    void activate(const char* name, int index)
    {
        QComboBox* c = combo(name);
        // setCurrentIndex alone emits currentIndexChanged but not activated, which Qt keeps for a
        // choice made by the user. The signal is emitted by hand so that a page listening to
        // activated runs its check.
        c->setCurrentIndex(index);
        emit c->activated(index);
    }
    // findText gives -1 for a text that is not in the list. That clears the selection instead of
    // failing here, so a misspelt network shows up only in the caller's check of the button.
    void activate(const char* name, const QString& text) { activate(name, combo(name)->findText(text)); }

    // The wizard on its connect page, polling.
    void openConnectPage()
    {
        // The device radio button is what selects the discovery road. Without it, Next leads from
        // the first page to the manual page, as the manual tests use it.
        make();
        ASSERT_TRUE(driver->setChecked(QStringLiteral("device_radioButton"), true));
        next();
        ASSERT_EQ(wizard->currentId(), int(AssignWizard::ConnectPage));
    }
    // Moves the poll on until the list shows count gateways.
    bool waitForListed(int count = 1)
    {
        // The count alone is not trusted: before any module is found the box reads "Waiting to
        // find Gateways...". Requiring "SN:" in the first entry means that this text can't be
        // taken for a listed gateway.
        QComboBox* gateways = combo("gw_comboBox");
        return fwtest::moveClockUntil(
            clock, [&] { return gateways->count() == count && gateways->itemText(0).contains(QLatin1String("SN:")); },
            AWConnectPage::s_pollMs, 20000);
    }
    // Connect page to the program page with the network chosen (and the name, when given).
    void throughIdentify(const QString& nwid, const QString& name = QString())
    {
        next();
        ASSERT_EQ(wizard->currentId(), int(AssignWizard::IdentifyPage));
        // Null and empty are different here: the default null string leaves the name the page
        // proposes, while an empty but non-null string would be typed into the field.
        if (!name.isNull()) {
            ASSERT_TRUE(page().type(QStringLiteral("newGWName_lineEdit"), name));
        }
        activate("newGWNetwork_comboBox", nwid);
        ASSERT_TRUE(nextEnabled());
        next();
        ASSERT_EQ(wizard->currentId(), int(AssignWizard::ProgramPage));
    }
    // Picks out the datagrams of one command, in the order the module reports them. The module
    // keeps all it has received since the test began, so a test that wants only new ones has to
    // note the count beforehand.
    QList<QByteArray> requests(quint16 command) const
    {
        QList<QByteArray> out;
        for (const QByteArray& d : peer.udpRequests())
            if (commandOf(d) == command)
                out << d;
        return out;
    }

    // Each name gets its own fresh directory. A test that compares two saves must pass two names,
    // as with "before" and "after", or the second call would clear away the first file. The path
    // is returned even when saving failed, because EXPECT does not stop the test.
    QString save(const char* name = "site")
    {
        const QString path =
            QString::fromStdString((fwtest::freshDir(name) / "site.rvm").string());
        EXPECT_EQ(int(model->save(path)), 0) << qPrintable(model->lastSaveError());
        return path;
    }
    static QString run(const QString& program, const QStringList& args)
    {
        // Error output is merged with normal output and a non-zero exit code is appended, so a
        // failing tool never looks like an empty result. A program that can't be started also
        // makes waitForFinished return false and yields the "did not finish" text.
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(program, args);
        if (!p.waitForFinished(20000))
            return QStringLiteral("<%1 did not finish>").arg(program);
        return QString::fromUtf8(p.readAll()).trimmed() + (p.exitCode() ? QStringLiteral(" <exit %1>").arg(p.exitCode()) : QString());
    }
    // The saved map without what each save writes afresh: its time stamp and the id of the
    // placeholder background element.
    static QString comparable(const QString& path)
    {
        QFile in(path);
        if (!in.open(QIODevice::ReadOnly))
            return path;
        QString text = QString::fromUtf8(in.readAll());
        // Only the varying attribute goes, and the rest of the element stays comparable:
        // <MapBackgroundImage id="17" followed by other attributes becomes <MapBackgroundImage
        // followed by the same attributes. The result is written beside the original as .cmp,
        // leaving the saved map itself unchanged.
        static const QRegularExpression placeholder(QStringLiteral("<MapBackgroundImage id=\"\\d+\""));
        static const QRegularExpression stamp(QStringLiteral(" timestamp=\"[^\"]*\""));
        text.replace(placeholder, QStringLiteral("<MapBackgroundImage")).replace(stamp, QString());
        QFile out(path + QStringLiteral(".cmp"));
        if (!out.open(QIODevice::WriteOnly))
            return path;
        out.write(text.toUtf8());
        return out.fileName();
    }
    // Asks xmllint, so the file is checked by a reader independent of the model that wrote it. In
    // XPath, string() takes the first matching node and gives an empty text when there is none,
    // which is why the tests check a uuid for being non-empty before comparing it.
    static QString xpath(const QString& path, const QString& query)
    {
        return run(QStringLiteral("xmllint"), {QStringLiteral("--xpath"), query, path});
    }
    // The gateway uuid of the network record of that id in the saved map.
    static QString networkLink(const QString& path, const QString& nwid)
    {
        // A second model opens the file, so the link is shown to survive reading as well as
        // writing. The texts returned on failure can't equal a uuid, so a comparison with one
        // fails and names the reason.
        RVModel read;
        if (int(read.open(path, false)) != 0)
            return QStringLiteral("<not read>");
        RVNetwork* n = read.getRVNetworkByNwid(nwid);
        return n ? n->m_gatewayUuid.toString() : QStringLiteral("<no network>");
    }

    fwtest::LogCapture log {100};
    fwtest::OffsetClock clock;
    // Holds the address of clock and is declared after it, so the scope ends before the clock
    // does.
    fwtest::CurrentClockScope clockScope {&clock};
    KXServicesScope servicesScope {services()};
    EtherModulePeer peer;
    ScriptedPrompts prompts;
    fwtest::RecordingHost host;
    std::unique_ptr<RVModel> model;
    std::unique_ptr<AssignWizard> wizard;
    std::unique_ptr<fwtest::DialogDriver> driver;
};

}  // namespace

// The answering gateway is listed with its name, serial and firmware; Rescan lists it again.
TEST_F(AssignWizardTest, ListsTheAnsweringGatewayAndRescanListsItAgain)
{
    // The connect page is first checked before the clock has moved far enough for a listing: no
    // Next, no Rescan, only the waiting text.
    openConnectPage();
    EXPECT_FALSE(nextEnabled());
    EXPECT_EQ(combo("gw_comboBox")->currentText(), QStringLiteral("Waiting to find Gateways..."));
    EXPECT_FALSE(driver->isEnabled(QStringLiteral("rescan_pushButton")));
    ASSERT_TRUE(waitForListed());
    const QString item = QStringLiteral("Lobby GW  SN: 00c0ffee  FW: 10.11.12");
    EXPECT_EQ(combo("gw_comboBox")->itemText(0), item);
    EXPECT_EQ(combo("gw_comboBox")->itemData(0).toUInt(), 0x00C0FFEEu);
    EXPECT_TRUE(nextEnabled());
    EXPECT_TRUE(driver->isEnabled(QStringLiteral("blink_pushButton")));
    driver->screenshot(QStringLiteral("assignwizard_connect"));

    // Discovery requests carry command 0x0000. Their number is noted here because the polls before
    // this point have already sent some; the single listed interface means that one rescan must
    // add exactly one.
    const qsizetype discoveries = requests(0x0000).size();
    ASSERT_TRUE(driver->click(QStringLiteral("rescan_pushButton")));
    // The list is emptied by the click itself, before any event is pumped. The entry seen
    // afterwards must therefore come from a new answer and not be left over from the first
    // listing.
    EXPECT_EQ(combo("gw_comboBox")->count(), 0);
    EXPECT_FALSE(driver->isEnabled(QStringLiteral("rescan_pushButton")));
    ASSERT_TRUE(fwtest::pumpUntil([&] { return combo("gw_comboBox")->count() == 1; }));
    EXPECT_EQ(combo("gw_comboBox")->itemText(0), item);
    EXPECT_TRUE(driver->isEnabled(QStringLiteral("rescan_pushButton")));
    EXPECT_TRUE(fwtest::pumpUntil([&] { return requests(0x0000).size() == discoveries + 1; }));
}

// Nothing answers: each poll, 2000 ms apart, broadcasts once on each interface.
TEST_F(AssignWizardTest, EachPollBroadcastsOnEveryInterface)
{
    // Replaces the single interface from SetUp. This has to come before the connect page opens,
    // because opening it already sends the first broadcast.
    addingtest::listLoopbackInterfaces(2);
    peer.setUdpSilent(true);
    openConnectPage();
    const auto polled = [&] { return int(log.matchingUnquoted(QStringLiteral("interface Ethernet")).size()); };
    ASSERT_TRUE(fwtest::pumpUntil([&] { return polled() == 2; }));
    // Tests the edge of the interval: one millisecond short of it the count stays at 2, and the
    // last millisecond brings the second poll, so 2 polls on 2 interfaces make 4.
    fwtest::moveClock(clock, AWConnectPage::s_pollMs - 1);
    EXPECT_EQ(polled(), 2);
    fwtest::moveClock(clock, 1);
    EXPECT_EQ(polled(), 4);
    ASSERT_TRUE(peer.waitForUdpRequests(4, 5000));
    const QList<QByteArray> sent = peer.udpRequests();
    ASSERT_EQ(sent.size(), 4);
    // A discovery request is a bare header of 12 bytes: the magic "Pyxo", then command, length and
    // sequence number, all zero, in 2, 2 and 4 bytes.
    for (const QByteArray& d : sent)
        EXPECT_EQ(d, QByteArray("Pyxo") + QByteArray(8, '\0'));
    EXPECT_EQ(log.matchingUnquoted(QStringLiteral("interface Ethernet 1")).filter(QStringLiteral("127.0.0.3")).size(), 2);
    EXPECT_FALSE(nextEnabled());
    EXPECT_EQ(combo("gw_comboBox")->currentText(), QStringLiteral("Waiting to find Gateways..."));
}

// A 70-character name: the map keeps it whole, the gateway gets its first 63 bytes.
TEST_F(AssignWizardTest, DiscoveryRoadAddsTheRecordAndWritesTheName)
{
    openConnectPage();
    ASSERT_TRUE(waitForListed());
    // The fixed text with its trailing space is 28 characters, and 42 more make 70. That is 7
    // beyond what the gateway can take, so the map's name and the gateway's name have to differ.
    const QString name = QStringLiteral("North Wing Lighting Gateway %1").arg(QString(42, QLatin1Char('x')));
    ASSERT_EQ(name.size(), 70);
    next();
    ASSERT_EQ(wizard->currentId(), int(AssignWizard::IdentifyPage));
    EXPECT_EQ(page().text(QStringLiteral("newGWName_lineEdit")), QStringLiteral("Lobby GW"));
    EXPECT_EQ(wizard->currentPage()->subTitle(), QStringLiteral("Specify a name and Network for this Lighting Gateway."));
    ASSERT_TRUE(page().type(QStringLiteral("newGWName_lineEdit"), name));
    activate("newGWNetwork_comboBox", QStringLiteral("B02"));
    driver->screenshot(QStringLiteral("assignwizard_identify"));
    next();
    ASSERT_EQ(wizard->currentId(), int(AssignWizard::ProgramPage));
    EXPECT_EQ(page().text(QStringLiteral("name_label")), name);
    EXPECT_EQ(page().text(QStringLiteral("network_label")), QStringLiteral("B02"));
    EXPECT_EQ(page().text(QStringLiteral("status_label")), QStringLiteral("Ready to program"));
    finish();
    EXPECT_EQ(wizard->result(), int(QDialog::Accepted));
    // These globals carry the choice from page to page. Once the wizard has finished they must
    // hold no gateway and a single space as network, or the next wizard would start from this
    // one's choice.
    EXPECT_EQ(g_aw_Gateway, nullptr);
    EXPECT_EQ(g_aw_new_Gateway_networkID, QStringLiteral(" "));

    const QList<QByteArray> named = requests(0x1003);
    ASSERT_EQ(named.size(), 1);
    const QString sent = QString::fromStdString((fwtest::freshDir("sent") / "setname.bin").string());
    QFile f(sent);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(named.first());
    f.close();
    // The datagram is unpacked by a separate program, so the layout is checked without the C++
    // code that built it. The header takes 4 + 2 + 2 + 4 = 12 bytes and the name field 64,
    // together 76. The name fills bytes 0 to 62 and byte 63 must be the terminating zero; the
    // magic "Pyxo" read lowest byte first is 0x6f787950.
    const char* check = "import struct,sys\n"
                        "d=open(sys.argv[1],'rb').read()\n"
                        "magic,cmd,length,seq=struct.unpack_from('<IHHI',d)\n"
                        "field=d[12:12+length]\n"
                        "print(hex(magic),hex(cmd),length,len(d),field.split(b'\\0')[0].decode(),field[63])";
    EXPECT_EQ(run(QStringLiteral("python3"), {QStringLiteral("-c"), QLatin1String(check), sent}),
              QStringLiteral("0x6f787950 0x1003 64 76 %1 0").arg(name.left(63)));
    EXPECT_EQ(peer.name(), name.left(63));

    const QString map = save();
    EXPECT_EQ(xpath(map, QStringLiteral("string(//Gateway/@name)")), name);
    EXPECT_EQ(xpath(map, QStringLiteral("string(//Gateway/@sn)")), QStringLiteral("00C0FFEE"));
    EXPECT_EQ(xpath(map, QStringLiteral("string(//Gateway/@networkid)")), QStringLiteral("B02"));
    // One byte for each part of the version the list showed: 10.11.12 is 0A, 0B, 0C in
    // hexadecimal, padded to eight digits.
    EXPECT_EQ(xpath(map, QStringLiteral("string(//Gateway/@fwver)")), QStringLiteral("000A0B0C"));
    const QString uuid = xpath(map, QStringLiteral("string(//Gateway/@uuid)"));
    ASSERT_FALSE(uuid.isEmpty());
    // Exactly one network may carry a link. With the count known to be 1, the next query can't
    // silently pick the first of several.
    EXPECT_EQ(xpath(map, QStringLiteral("count(//Network[@gateway_uuid])")), QStringLiteral("1"));
    EXPECT_EQ(xpath(map, QStringLiteral("string(//Network/@gateway_uuid)")), uuid);
    EXPECT_EQ(networkLink(map, QStringLiteral("B02")), uuid);
    EXPECT_EQ(host.calls, (QStringList {QStringLiteral("getCrosshairPos"), QStringLiteral("moveToNextCrosshairPos 1")}));
    EXPECT_EQ(model->m_gateways.first()->position(), QPointF(16, 16));
}

// The manual road: a 7-digit serial in lower case, the name rules, and no datagram at all.
TEST_F(AssignWizardTest, ManualRoadAddsTheTypedGateway)
{
    make();
    next();
    ASSERT_EQ(wizard->currentId(), int(AssignWizard::ManualPage));
    EXPECT_EQ(page().text(QStringLiteral("newGWName_lineEdit")), QStringLiteral("Lighting Gateway"));
    // The serial is complete in value but one digit short of eight. The saved map must show it
    // padded and in upper case: 1234abc becomes 01234ABC. Finish stays disabled until a network is
    // chosen as well.
    ASSERT_TRUE(page().type(QStringLiteral("newGWSerial_lineEdit"), QStringLiteral("1234abc")));
    EXPECT_FALSE(button(QWizard::FinishButton)->isEnabled());
    activate("newGWNetwork_comboBox", 1);  // the separator
    EXPECT_FALSE(button(QWizard::FinishButton)->isEnabled());
    activate("newGWNetwork_comboBox", QStringLiteral("A01"));
    ASSERT_TRUE(button(QWizard::FinishButton)->isEnabled());

    // The trailing space is trimmed before the name is judged, as the message quotes "ok" without
    // it. A refusal leaves the wizard open and the model untouched, so the same page can be
    // corrected and finished again.
    ASSERT_TRUE(page().type(QStringLiteral("newGWName_lineEdit"), QStringLiteral("ok ")));
    finish();
    EXPECT_TRUE(wizard->isVisible());
    ASSERT_EQ(prompts.asked.size(), 1);
    EXPECT_EQ(prompts.asked.first().title, QStringLiteral("Illegal Name"));
    EXPECT_EQ(prompts.asked.first().text, QStringLiteral("The name \"ok\" is not allowed"));
    EXPECT_TRUE(model->m_gateways.isEmpty());

    ASSERT_TRUE(page().type(QStringLiteral("newGWName_lineEdit"), QStringLiteral("OKAY")));
    driver->screenshot(QStringLiteral("assignwizard_manual"));
    finish();
    EXPECT_EQ(wizard->result(), int(QDialog::Accepted));
    EXPECT_EQ(prompts.asked.size(), 1);
    ASSERT_EQ(model->m_gateways.size(), 1);
    // The product code tells the two roads apart: a typed gateway gets 48630, while one found by
    // discovery gets 48612 in the reassign test.
    EXPECT_EQ(model->m_gateways.first()->m_prodCode, 48630u);
    EXPECT_EQ(model->m_gateways.first()->property("note").toString().left(16), QStringLiteral("Added manually o"));

    const QString map = save();
    EXPECT_EQ(xpath(map, QStringLiteral("string(//Gateway/@sn)")), QStringLiteral("01234ABC"));
    EXPECT_EQ(xpath(map, QStringLiteral("string(//Gateway/@name)")), QStringLiteral("OKAY"));
    EXPECT_EQ(xpath(map, QStringLiteral("string(//Gateway/@networkid)")), QStringLiteral("A01"));
    EXPECT_EQ(xpath(map, QStringLiteral("string(//Gateway/@type)")), QStringLiteral("4"));
    const QString uuid = xpath(map, QStringLiteral("string(//Gateway/@uuid)"));
    ASSERT_FALSE(uuid.isEmpty());
    EXPECT_EQ(xpath(map, QStringLiteral("string(//Network[@gateway_uuid]/@gateway_uuid)")), uuid);
    EXPECT_EQ(networkLink(map, QStringLiteral("A01")), uuid);
    EXPECT_TRUE(peer.udpRequests().isEmpty());
}

// Serial texts of the manual page: accepted forms and the refused one.
TEST_F(AssignWizardTest, ManualSerialForms)
{
    struct Case
    {
        const char* text;
        quint64 sn;  // 0: refused
    };
    // The second text shows that the eight digits before the first dash count and the rest is
    // ignored. Five digits are refused, while the seven of the first text are accepted.
    const Case cases[] = {{"1234abc", 0x01234ABC}, {"0A1B2C3D-North-07 spare", 0x0A1B2C3D}, {"12345", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        make();
        next();
        prompts.asked.clear();
        ASSERT_TRUE(page().type(QStringLiteral("newGWSerial_lineEdit"), QString::fromLatin1(c.text)));
        activate("newGWNetwork_comboBox", QStringLiteral("B02"));
        finish();
        if (c.sn) {
            EXPECT_TRUE(prompts.asked.isEmpty());
            ASSERT_NE(model->getGatewayBySN(c.sn), nullptr);
            // Removes the record just added, so that each case starts from a map without gateways
            // and the final check for an empty list holds.
            model->deleteGateway(model->getGatewayBySN(c.sn)->m_uuid);
        } else {
            ASSERT_EQ(prompts.asked.size(), 1);
            EXPECT_EQ(prompts.asked.first().title, QStringLiteral("Illegal Serial Number"));
            EXPECT_EQ(prompts.asked.first().text, QStringLiteral("\"12345\" is not a valid serial number"));
        }
        wizard.reset();
    }
    EXPECT_TRUE(model->m_gateways.isEmpty());
}

// A gateway of the map reassigned to another network while the module never acknowledges the
// name: the map is as it was before, the old record on its network.
TEST_F(AssignWizardTest, UnacknowledgedNameLeavesTheMapAsItWas)
{
    // The assignment is recorded on both sides, as the network id on the gateway and as the
    // gateway's uuid on the network. Both have to be set by hand here, or the map saved as
    // "before" would not show an assigned gateway.
    auto* old = new TCPEmberGateway(QStringLiteral("127.0.0.1"), 26);
    old->m_sn = 0x00C0FFEE;
    old->m_name = QStringLiteral("Old GW");
    old->m_networkId = QStringLiteral("A01");
    old->setPosition(QPointF(40, 40));
    ASSERT_TRUE(model->addGateway(old));
    const QUuid oldUuid = old->m_uuid;
    model->getRVNetworkByNwid(QStringLiteral("A01"))->m_gatewayUuid = oldUuid;
    const QString before = save("before");

    peer.leaveUnanswered(0x1003, 1);
    prompts.answers << QMessageBox::Ok;
    openConnectPage();
    ASSERT_TRUE(waitForListed());
    next();
    ASSERT_EQ(prompts.asked.size(), 1);
    EXPECT_EQ(prompts.asked.first().title, QStringLiteral("Gateway Already Assigned"));
    EXPECT_TRUE(prompts.asked.first().text.contains(QLatin1String("Serial Number: 00c0ffee\n   Network: A01")));
    ASSERT_EQ(wizard->currentId(), int(AssignWizard::IdentifyPage));
    activate("newGWNetwork_comboBox", QStringLiteral("B02"));
    next();
    ASSERT_EQ(wizard->currentId(), int(AssignWizard::ProgramPage));

    // The acknowledgement is awaited 2000 ms on the clock: moved on once the request is out.
    std::atomic<bool> done {false};
    // finish() keeps this thread busy pumping events and does not move the test clock, so a second
    // thread has to. Otherwise the wait for the acknowledgement would never run out.
    std::thread ticker([&] {
        const auto sent = [&] { return !requests(0x1003).isEmpty(); };
        // Waits for the name request in rounds of up to 10 ms. The limit of 2000 rounds, about 20
        // seconds, and the done flag keep the thread from hanging if no request is ever sent.
        for (int i = 0; i < 2000 && !sent() && !done; ++i)
            peer.waitForUdpRequests(int(peer.udpRequests().size()) + 1, 10);
        // Twenty steps of 100 ms cover the 2000 ms wait. The clock goes on stepping until finish()
        // has returned, so the exact moment at which the wait began does not matter.
        while (!done) {
            clock.advance(100);
            std::this_thread::yield();
        }
    });
    finish();
    // Must be set before the join, since the stepping loop has no other end. No fatal assertion
    // may stand between starting the thread and joining it: leaving the test with the thread still
    // joinable would terminate the program.
    done = true;
    ticker.join();

    EXPECT_TRUE(wizard->isVisible());
    EXPECT_EQ(requests(0x1003).size(), 1);
    const QString error = page().text(QStringLiteral("status_label"));
    EXPECT_TRUE(error == QStringLiteral("Error programming registers on Lighting Gateway") ||
                error == QStringLiteral("Error communicating with Lighting Gateway via Ethernet"))
        << qPrintable(error);
    EXPECT_EQ(page().find<QLabel>(QStringLiteral("status_label"))->styleSheet(), QStringLiteral("color: red"));
    EXPECT_FALSE(button(QWizard::FinishButton)->isEnabled());
    EXPECT_TRUE(button(QWizard::CancelButton)->isEnabled());
    driver->screenshot(QStringLiteral("assignwizard_program_failed"));

    ASSERT_EQ(model->m_gateways.size(), 1);
    // Compares the pointer as well as the uuid, so an equal record put in place of the old one
    // would not pass. The diff below then covers the rest of the map; equal files give no output
    // and exit code 0, hence an empty string.
    EXPECT_EQ(model->m_gateways.first(), old);
    EXPECT_EQ(old->m_uuid, oldUuid);
    EXPECT_EQ(run(QStringLiteral("diff"), {comparable(before), comparable(save("after"))}).toStdString(), std::string());
}

// A module of firmware 0: no name asked, none sent, the record named empty.
TEST_F(AssignWizardTest, FirmwareZeroAsksOnlyTheNetwork)
{
    peer.setValue(0, 0);
    openConnectPage();
    ASSERT_TRUE(waitForListed());
    EXPECT_EQ(combo("gw_comboBox")->itemText(0), QStringLiteral("<Unsupported in version 0.0.0>  SN: 00c0ffee  FW: 0.0.0"));
    next();
    ASSERT_EQ(wizard->currentId(), int(AssignWizard::IdentifyPage));
    // isHidden() asks whether the widget itself was hidden, not whether it can be seen at the
    // moment, so the result does not depend on the state of the window around it.
    EXPECT_TRUE(page().find(QStringLiteral("newGWName_lineEdit"))->isHidden());
    EXPECT_TRUE(page().find(QStringLiteral("_newGWName_label"))->isHidden());
    EXPECT_EQ(wizard->currentPage()->subTitle(), QStringLiteral("Specify a Network for this Lighting Gateway."));
    EXPECT_FALSE(nextEnabled());  // "Select Network"
    activate("newGWNetwork_comboBox", 1);
    EXPECT_FALSE(nextEnabled());  // the separator
    activate("newGWNetwork_comboBox", QStringLiteral("A01"));
    ASSERT_TRUE(nextEnabled());
    next();
    ASSERT_EQ(wizard->currentId(), int(AssignWizard::ProgramPage));
    EXPECT_TRUE(page().find(QStringLiteral("name_label"))->isHidden());
    EXPECT_TRUE(page().find(QStringLiteral("_name_label"))->isHidden());
    finish();
    EXPECT_EQ(wizard->result(), int(QDialog::Accepted));
    EXPECT_TRUE(requests(0x1003).isEmpty());
    ASSERT_EQ(model->m_gateways.size(), 1);
    EXPECT_EQ(model->m_gateways.first()->m_name, QString());
    EXPECT_EQ(model->m_gateways.first()->m_networkId, QStringLiteral("A01"));
    EXPECT_EQ(model->getRVNetworkByNwid(QStringLiteral("A01"))->m_gatewayUuid, model->m_gateways.first()->m_uuid);
}

// Blink puts the chosen module's radio on network A01; the other module's stays off.
TEST_F(AssignWizardTest, BlinkJoinsTheChosenGatewayToA01)
{
    EtherModulePeer second;
    second.setSerialNumber(0x00B2B2B2);
    // Network A01 is on the air around both modules.
    for (EtherModulePeer* module : {&peer, &second})
        module->core().addNetwork({RVNetwork::panidFromNwid(QStringLiteral("A01")), 0x0101, 26, -50});
    // Both modules are on this machine and are told apart by their TCP port, so the maker chooses
    // the port from the serial number in the answer. It has to be installed before the connect
    // page opens, when discovery begins.
    DiscoveryAgent::setGatewayMaker([&](const QHostAddress& at, quint32 sn, bool&) -> Gateway* {
        return new TCPEmberGateway(at, sn == 0x00B2B2B2 ? second.tcpPort() : peer.tcpPort());
    });
    openConnectPage();
    ASSERT_TRUE(waitForListed());
    // The second module answers the rescan on its own port; the next rescan lists both.
    KXGN::setPortForTests(second.udpPort());
    ASSERT_TRUE(driver->click(QStringLiteral("rescan_pushButton")));
    // Its gateway is made on a worker: a rescan lists what is made by then.
    ASSERT_TRUE(fwtest::pumpUntil(
        [&] {
            // Runs again and again while events are pumped. A new rescan is started only once the
            // button is enabled, that is, after the previous one is over, and it repeats until
            // both gateways are in the list.
            if (combo("gw_comboBox")->count() == 2)
                return true;
            if (driver->isEnabled(QStringLiteral("rescan_pushButton")))
                driver->click(QStringLiteral("rescan_pushButton"));
            return false;
        },
        20000));
    // The entry is found by its serial number, stored as item data, because the order in which the
    // two modules are listed is not fixed.
    const int chosen = combo("gw_comboBox")->findData(QVariant::fromValue(quint32(0x00B2B2B2)));
    ASSERT_GE(chosen, 0);
    combo("gw_comboBox")->setCurrentIndex(chosen);
    // Checked before the click, so that being on the network afterwards is shown to be the effect
    // of Blink.
    EXPECT_FALSE(second.core().onNetwork());
    ASSERT_TRUE(driver->click(QStringLiteral("blink_pushButton")));
    EXPECT_TRUE(fwtest::pumpUntil([&] { return second.core().onNetwork(); }, 10000));
    EXPECT_FALSE(peer.core().onNetwork());
    EXPECT_EQ(wizard->currentId(), int(AssignWizard::ConnectPage));
}

// A gateway of the map chosen again: the question shows its network; Cancel stays, OK goes on,
// and the old record is replaced by one with the new name and network.
TEST_F(AssignWizardTest, DiscoveryReassignReplacesTheOldRecord)
{
    auto* old = new TCPEmberGateway(QStringLiteral("127.0.0.1"), 26);
    old->m_sn = 0x00C0FFEE;
    old->m_networkId = QStringLiteral("A01");
    ASSERT_TRUE(model->addGateway(old));
    model->getRVNetworkByNwid(QStringLiteral("A01"))->m_gatewayUuid = old->m_uuid;
    // A QPointer turns null when its object is deleted, which lets the test see the end of the old
    // record without touching freed memory.
    const QPointer<Gateway> watched(old);

    // The answers are used in order: Cancel by the first click on Next, which stays on the connect
    // page, and OK by the second, made inside throughIdentify().
    prompts.answers << QMessageBox::Cancel << QMessageBox::Ok;
    openConnectPage();
    ASSERT_TRUE(waitForListed());
    next();
    EXPECT_EQ(wizard->currentId(), int(AssignWizard::ConnectPage));
    EXPECT_EQ(log.matchingUnquoted(QStringLiteral("Canceled!")).size(), 1);
    ASSERT_EQ(prompts.asked.size(), 1);
    EXPECT_EQ(prompts.asked.first().text,
              QStringLiteral("The attached Lighting Gateway is already assigned in your map:\n\n   Serial Number: "
                             "00c0ffee\n   Network: A01\n\nAre you sure you want to reassign it?"));
    EXPECT_EQ(prompts.asked.first().defaultButton, QMessageBox::Cancel);
    throughIdentify(QStringLiteral("B02"), QStringLiteral("New GW"));
    finish();
    EXPECT_EQ(wizard->result(), int(QDialog::Accepted));
    // The old record goes once its link's end (on a worker) is over.
    EXPECT_TRUE(fwtest::pumpUntil([&] { return watched.isNull(); }, 10000));
    ASSERT_EQ(model->m_gateways.size(), 1);
    Gateway* now = model->m_gateways.first();
    EXPECT_EQ(now->m_name, QStringLiteral("New GW"));
    EXPECT_EQ(now->m_networkId, QStringLiteral("B02"));
    EXPECT_EQ(now->m_sn, 0x00C0FFEEu);
    EXPECT_EQ(now->m_prodCode, 48612u);
    EXPECT_TRUE(now->property("note").toString().startsWith(QLatin1String("Assigned on ")));
    // Reassigning has to move the link: A01 must lose its uuid as B02 gains the new one, or two
    // networks would claim a gateway.
    EXPECT_TRUE(model->getRVNetworkByNwid(QStringLiteral("A01"))->m_gatewayUuid.isNull());
    EXPECT_EQ(model->getRVNetworkByNwid(QStringLiteral("B02"))->m_gatewayUuid, now->m_uuid);
    EXPECT_EQ(peer.name(), QStringLiteral("New GW"));
}

// The name rules on the manual page, and a typed serial already in the map reassigned.
TEST_F(AssignWizardTest, ManualNameRulesAndReassign)
{
    QUuid zoneUuid = model->m_zones.first()->m_uuid;
    auto* desk = new PMU_Remote(0x0A000001, 1);
    desk->m_mapName = QStringLiteral("Desk 1");
    ASSERT_TRUE(model->addPMU(desk, zoneUuid, true));
    // This gateway plays two parts: its name makes " hall gw " a duplicate in the third case, and
    // its serial 0x11 is the one reassigned in the last.
    auto* hall = new Gateway_Ether(QStringLiteral("0.0.0.0"));
    hall->m_sn = 0x11;
    hall->m_name = QStringLiteral("Hall GW");
    hall->m_networkId = QStringLiteral("A01");
    ASSERT_TRUE(model->addGateway(hall));
    model->getRVNetworkByNwid(QStringLiteral("A01"))->m_gatewayUuid = hall->m_uuid;
    auto* lab = new TCPEmberGateway(QString(), 26);
    lab->m_sn = 0x22;
    lab->m_name = QStringLiteral("Lab GW");
    ASSERT_TRUE(model->addGateway(lab));
    const QPointer<Gateway> watched(hall);

    struct Case
    {
        const char* name;
        const char* serial;
        const char* refusal;  // empty: accepted
    };
    // Names are compared without regard to case or surrounding spaces. The order matters: the
    // refused cases need serial 33 to be new to the map, the fourth adds it, and the last replaces
    // the gateway whose name the third one ran into.
    const Case cases[] = {
        {"zone a01", "00000033", "The name \"zone a01\" matches an existing Zone and is not allowed"},
        {"DESK 1", "00000033", "The name \"DESK 1\" matches an existing Fixture and is not allowed"},
        {" hall gw ", "00000033", "The name \"hall gw\" matches an existing Gateway and is not allowed"},
        {"Lab GW", "00000033", ""},  // a Portal gateway's name is no duplicate
        {"hall gw", "00000011", ""},  // nor the name of the gateway being reassigned
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        make();
        next();
        // Clearing the questions for each case means that the list after the loop holds only those
        // of the last case, which the checks below rely on.
        prompts.asked.clear();
        prompts.answers = {QMessageBox::Ok};
        ASSERT_TRUE(page().type(QStringLiteral("newGWName_lineEdit"), QString::fromLatin1(c.name)));
        ASSERT_TRUE(page().type(QStringLiteral("newGWSerial_lineEdit"), QString::fromLatin1(c.serial)));
        activate("newGWNetwork_comboBox", QStringLiteral("B02"));
        finish();
        if (*c.refusal) {
            ASSERT_EQ(prompts.asked.size(), 1);
            EXPECT_EQ(prompts.asked.first().title, QStringLiteral("Duplicate Name"));
            EXPECT_EQ(prompts.asked.first().text, QString::fromLatin1(c.refusal));
            EXPECT_TRUE(wizard->isVisible());
        } else {
            EXPECT_EQ(wizard->result(), int(QDialog::Accepted));
        }
        wizard.reset();
    }
    // The last case asked whether to reassign and replaced the old record.
    ASSERT_EQ(prompts.asked.size(), 1);
    EXPECT_EQ(prompts.asked.first().title, QStringLiteral("Gateway Already Assigned"));
    EXPECT_EQ(prompts.asked.first().text,
              QStringLiteral("This Lighting Gateway is already assigned in your map:\n    Serial Number: 00000011\n"
                             "          Network: A01\n\nAre you sure you want to reassign it?"));
    EXPECT_TRUE(watched.isNull());
    Gateway* now = model->getGatewayBySN(0x11);
    ASSERT_NE(now, nullptr);
    EXPECT_EQ(now->m_name, QStringLiteral("hall gw"));
    EXPECT_EQ(now->m_networkId, QStringLiteral("B02"));
    EXPECT_TRUE(model->getRVNetworkByNwid(QStringLiteral("A01"))->m_gatewayUuid.isNull());
    // The map began with two gateways, the case with serial 33 added a third, and the reassignment
    // exchanged one for another, so three remain.
    EXPECT_EQ(model->m_gateways.size(), 3);
    EXPECT_TRUE(peer.udpRequests().isEmpty());
}

// The logo pictures: SerialNet gateways show portal5, the others portal6; the manual page
// follows its type list.
TEST_F(AssignWizardTest, LogoPictures)
{
    Gateway_Ether serialNet(QStringLiteral("0.0.0.0"));
    TCPEmberGateway portal(QString(), 26);
    EXPECT_EQ(assigngateway::pictureFor(&serialNet), QStringLiteral(":/Icons/portal5.png"));
    EXPECT_EQ(assigngateway::pictureFor(&portal), QStringLiteral(":/Icons/portal6.png"));
    EXPECT_EQ(assigngateway::pictureFor(nullptr), QStringLiteral(":/Icons/portal6.png"));
    // Comparing images in Qt also takes their pixel format into account, so both sides are brought
    // to the same format first.
    const auto image = [](const QPixmap& p) { return p.toImage().convertToFormat(QImage::Format_ARGB32); };
    const QImage portal5 = image(QPixmap(QStringLiteral(":/Icons/portal5.png")));
    const QImage portal6 = image(QPixmap(QStringLiteral(":/Icons/portal6.png")));
    // Two null images compare equal, so a picture that failed to load could make the later checks
    // pass without meaning. The next line makes sure that the two pictures can be told apart at
    // all.
    ASSERT_FALSE(portal5.isNull());
    ASSERT_NE(portal5, portal6);

    make();
    EXPECT_EQ(wizard->windowTitle(), QStringLiteral("Assign a Lighting Gateway to a Network"));
    EXPECT_EQ(image(wizard->pixmap(QWizard::LogoPixmap)), portal6);
    next();
    QWizardPage* manual = wizard->currentPage();
    // The order makes the picture change in both directions, from portal5 to portal6 and back. The
    // manual page's own pixmap is read, since a page may carry a logo that differs from the
    // wizard's.
    for (int index : {2, 0, 1}) {
        combo("newGWType_comboBox")->setCurrentIndex(index);
        EXPECT_EQ(image(manual->pixmap(QWizard::LogoPixmap)), index == 0 ? portal6 : portal5) << index;
    }
}
