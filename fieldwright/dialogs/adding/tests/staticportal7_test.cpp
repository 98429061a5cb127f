/*
 * Drives the Portal 7 addressing dialog against a stub command-line tool whose replies are files,
 * on a clock that moves only when a test moves it. A test writes the reply for a command, moves
 * the clock by one poll interval, and then reads the dialog's widgets, state, log and host calls.
 * The stub records its runs by process id, so tests can count them and read back the exact
 * arguments. The usual path is a poll that finds a gateway, a press of the program button that
 * runs set-config, a wait for the unplugging, and a new search. The last test calls the dialog's
 * list conversion directly.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRadioButton>
#include <QTemporaryDir>

#include <functional>
#include <utility>

#include "dialogdriver.h"
#include "logcapture.h"
#include "offsetclock.h"
#include "platformmap.h"
#include "recordinghost.h"
#include "scriptedprompts.h"
#include "staticportal7dialog.h"
#include "workerkit.h"

namespace {

// Given with exit status 1 as the get-config reply when no gateway is attached. It is also the
// reply that takes the dialog from WaitingForUnplug back to Searching.
const QByteArray kNoDevice = "USB device could not be found: no tty.usbmodem* or ttyACM* entry in /dev\n";

// The method alone varies: "manual" makes the dialog select static addressing, "dhcp" selects
// DHCP. The time server list is empty, which the form later sends as a list holding one empty
// string.
QByteArray gatewayConfig(const QString& method = QStringLiteral("manual"))
{
    return QStringLiteral(
               "{\"factory\":{\"magicKey\":51966,\"serialNumber\":\"0A1B2C3D\"},\"ethernet\":{\"iPv4Address\":\"192.0.2.10\","
               "\"iPv4Netmask\":\"255.255.255.0\",\"iPv4Gateway\":\"192.0.2.1\",\"iPv4Method\":\"%1\","
               "\"nameservers\":[\"192.0.2.1\",\"192.0.2.2\"],\"timeservers\":[]}}\n")
        .arg(method)
        .toUtf8();
}

// Boxes answered from the script; whileShown runs while the first box is shown.
class ShownPrompts : public ScriptedPrompts
{
public:
    QMessageBox::StandardButton ask(QWidget* parent, const PromptRequest& request) override
    {
        // The callback is taken out of the member before it is called, so a box opened from inside
        // it, or any later box, does not run it again.
        if (whileShown)
            std::exchange(whileShown, {})();
        return ScriptedPrompts::ask(parent, request);
    }
    std::function<void()> whileShown;
};

// The dialog over the stand-in tool, on the test clock; the tool answers from files.
class Portal7Test : public ::testing::Test
{
protected:
    // A failed assertion here skips the test body, but TearDown still runs and puts the folder and
    // the environment back.
    void SetUp() override
    {
        const QString tool = tools.path() + QStringLiteral("/pt7cli");
        ASSERT_TRUE(QFile::copy(QStringLiteral(FW_TEST_DIR "/data/pt7cli-stub"), tool));
        // Sets the whole permission set, so the copy can be run whatever the source file's mode
        // was.
        QFile::setPermissions(tool, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        platformmap_set_bundled_folder(tools.path());
        // Set before any dialog exists, because the tool inherits the environment of this process
        // when it is started.
        qputenv("PT7STUB_DIR", stub.path().toLocal8Bit());
    }
    void TearDown() override
    {
        platformmap_set_bundled_folder(QString());
        qunsetenv("PT7STUB_DIR");
    }
    // What the tool prints for a command, and its exit status.
    void answer(const QString& command, const QByteArray& out, int status = 0)
    {
        // Both files stay until they are written again, so one answer serves each later run of
        // that command.
        write(command + QStringLiteral(".out"), out);
        write(command + QStringLiteral(".status"), QByteArray::number(status));
    }
    // Opening for writing truncates, so a short reply leaves nothing of a longer one before it.
    // The assertion returns from this helper only; the calling test goes on with the failure
    // recorded. Besides the replies it writes the marker files, such as "set-config.sleep".
    void write(const QString& name, const QByteArray& bytes)
    {
        QFile f(stub.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // The tool's runs so far, by process id.
    QStringList runs() const
    {
        // Before the first run the file does not exist, which reads as no runs. Skipping empty
        // parts keeps a final newline from counting as one more run.
        QFile f(stub.filePath(QStringLiteral("runs")));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromLatin1(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    // Each argument has a file of its own, arg1 up to the number in argc, so commas, quotes and
    // newlines inside an argument come back unchanged. An unknown process id gives an empty list;
    // an argument file that cannot be opened gives "?", which keeps the count right.
    QStringList arguments(const QString& pid) const
    {
        const QString dir = stub.filePath(QStringLiteral("run.") + pid);
        QFile argc(dir + QStringLiteral("/argc"));
        if (!argc.open(QIODevice::ReadOnly))
            return {};
        QStringList args;
        for (int i = 1, n = argc.readAll().toInt(); i <= n; ++i) {
            QFile a(dir + QStringLiteral("/arg%1").arg(i));
            args << (a.open(QIODevice::ReadOnly) ? QString::fromUtf8(a.readAll()) : QStringLiteral("?"));
        }
        return args;
    }
    // One tick of the poll, and the run it starts to its end.
    bool poll(StaticPortal7Dialog& d)
    {
        // The run must first show up in the stub's record: waiting only for the dialog to be idle
        // would also pass if no run had begun. The count must be exactly one more than before.
        // This therefore fails when the poll is stopped, as it is once a gateway is found.
        const qsizetype before = runs().size();
        fwtest::moveClock(clock, StaticPortal7Dialog::s_pollMs);
        // The || binds tighter than the ?:, so the wait for the end of the run happens only when
        // the start was seen.
        return runs().size() == before + 1 || fwtest::pumpUntil([&] { return runs().size() == before + 1; }, 10000)
                   ? fwtest::pumpUntil([&] { return !d.isRunning(); }, 10000)
                   : false;
    }
    bool program(fwtest::DialogDriver& drive, StaticPortal7Dialog& d)
    {
        // True means the dialog is idle after the press, not that set-config ran: refused input
        // leaves it idle as well. Callers check the run, the boxes or the host calls themselves.
        return drive.click(QStringLiteral("program_pushButton")) && fwtest::pumpUntil([&] { return !d.isRunning(); }, 10000);
    }
    // The set-config runs' JSON arguments; each must be one that python3 reads.
    QString lastJson()
    {
        // With no runs the index is -1, for which value() gives an empty string; the argument
        // count below then fails the test instead of an out-of-range access.
        const QStringList args = arguments(runs().value(runs().size() - 1));
        // Non-fatal checks are used because the ASSERT macros return without a value, which a
        // function returning a string does not allow.
        EXPECT_EQ(args.size(), 2) << args.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(args.value(0), QStringLiteral("set-config"));
        const QString json = args.value(1);
        QFile f(stub.filePath(QStringLiteral("arg.json")));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(json.toUtf8());
        // Closing flushes the buffered bytes, so that python reads the whole text from the file.
        f.close();
        QProcess python;
        python.setStandardInputFile(f.fileName());
        // A second parser, independent of Qt, judges the text; json.tool exits with a non-zero
        // status on invalid JSON.
        python.start(QStringLiteral("python3"), {QStringLiteral("-m"), QStringLiteral("json.tool")});
        EXPECT_TRUE(python.waitForFinished(30000));
        EXPECT_EQ(python.exitCode(), 0) << json.toStdString() << python.readAllStandardError().toStdString();
        return json;
    }
    // Text that does not parse, or has no such member, ends as an empty object, which then fails
    // the comparison with the expected one.
    static QJsonObject ethernetOf(const QString& json)
    {
        return QJsonDocument::fromJson(json.toUtf8()).object().value(QLatin1String("ethernet")).toObject();
    }
    // Replaces the whole text at once. A newline in it is kept, which the time server case "x\ny"
    // relies on.
    static void setText(fwtest::DialogDriver& drive, const QString& name, const QString& text)
    {
        drive.find<QPlainTextEdit>(name)->setPlainText(text);
    }

    fwtest::LogCapture log {1000};
    fwtest::OffsetClock clock;
    // Declared after the clock it points to, so it is destroyed first. Each dialog is a local of
    // its test body and is gone before these members are.
    fwtest::CurrentClockScope scope {&clock};
    ShownPrompts prompts;
    fwtest::RecordingHost host;
    // Holds the executable alone; replies and run records are in the other folder. A test can thus
    // point the dialog at an empty folder and the tool is missing.
    QTemporaryDir tools;
    QTemporaryDir stub;
};

}  // namespace

TEST_F(Portal7Test, WithoutAGatewayItSearches)
{
    answer(QStringLiteral("get-config"), kNoDevice, 1);
    StaticPortal7Dialog d(host);
    fwtest::DialogDriver drive(&d);
    d.show();
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Portal 7 Addressing"));
    EXPECT_EQ(drive.text(QStringLiteral("status_label")), QStringLiteral("Searching for a Portal 7"));
    // DHCP is the choice before any gateway has reported, even though the form around it is
    // disabled.
    EXPECT_TRUE(drive.find<QRadioButton>(QStringLiteral("dhcp_radioButton"))->isChecked());
    EXPECT_FALSE(drive.isEnabled(QStringLiteral("program_widget")));
    EXPECT_FALSE(drive.isEnabled(QStringLiteral("program_pushButton")));
    EXPECT_TRUE(drive.isEnabled(QStringLiteral("warning_label")));
    EXPECT_TRUE(drive.isEnabled(QStringLiteral("warning2_label")));
    EXPECT_TRUE(runs().isEmpty());  // the first poll is at the first tick
    // The second round shows that a failed search does not end the polling: one more run, and one
    // more log line, for each tick.
    for (int i = 1; i <= 2; ++i) {
        ASSERT_TRUE(poll(d));
        EXPECT_EQ(arguments(runs().last()), (QStringList{QStringLiteral("get-config"), QStringLiteral("-j")}));
        EXPECT_EQ(log.matching(QStringLiteral("USB device could not be found")).size(), i);
    }
    EXPECT_EQ(d.state(), StaticPortal7Dialog::Searching);
    EXPECT_FALSE(drive.isEnabled(QStringLiteral("program_pushButton")));
    EXPECT_FALSE(drive.isEnabled(QStringLiteral("ip_lineEdit")));
    drive.screenshot(QStringLiteral("staticportal7-searching"));
}

// The reported settings fill the form; each set-config carries one JSON text
// built as JSON, whatever the fields hold; the host hears of the change; the
// search begins again once the gateway is unplugged.
TEST_F(Portal7Test, ProgrammingSendsOneJsonArgumentBuiltFromTheFields)
{
    answer(QStringLiteral("get-config"), gatewayConfig());
    // Empty output with status 0 is what a successful set-config looks like here.
    answer(QStringLiteral("set-config"), QByteArray());
    StaticPortal7Dialog d(host);
    fwtest::DialogDriver drive(&d);
    d.show();
    ASSERT_TRUE(poll(d));
    EXPECT_EQ(drive.text(QStringLiteral("status_label")), QStringLiteral("Found Portal 7: SN 0x0A1B2C3D"));
    EXPECT_TRUE(drive.find<QRadioButton>(QStringLiteral("staticIP_radioButton"))->isChecked());
    EXPECT_EQ(drive.text(QStringLiteral("ip_lineEdit")), QStringLiteral("192.0.2.10"));
    EXPECT_EQ(drive.text(QStringLiteral("router_lineEdit")), QStringLiteral("192.0.2.1"));
    EXPECT_EQ(drive.text(QStringLiteral("netmask_comboBox")), QStringLiteral("255.255.255.0"));
    EXPECT_EQ(drive.find<QPlainTextEdit>(QStringLiteral("dns_textEdit"))->toPlainText(), QStringLiteral("192.0.2.1, 192.0.2.2"));
    EXPECT_TRUE(drive.isEnabled(QStringLiteral("program_pushButton")));
    EXPECT_TRUE(drive.isEnabled(QStringLiteral("ip_lineEdit")));
    // The warnings are enabled while searching and disabled once a gateway is found, the reverse
    // of the program button.
    EXPECT_FALSE(drive.isEnabled(QStringLiteral("warning_label")));
    EXPECT_EQ(d.serialNumber(), QStringLiteral("0A1B2C3D"));
    drive.screenshot(QStringLiteral("staticportal7-found"));
    // Found: the poll has stopped.
    fwtest::moveClock(clock, 3 * StaticPortal7Dialog::s_pollMs);
    // Three intervals pass and the count is still the one run of the first poll.
    EXPECT_EQ(runs().size(), 1);

    // The expected objects show how a field becomes a list: split at commas, each part trimmed,
    // empty parts kept. " ntp.example ,, b\":\"c " gives "ntp.example", "" and "b\":\"c"; an empty
    // field gives one empty string. In the DHCP row the address, netmask and gateway must be
    // absent.
    const struct
    {
        const char* name;
        bool dhcp;
        QString dns;
        QString ntp;
        QJsonObject expected;
    } cases[] = {
        {"reported lists, empty time servers", false, QStringLiteral("192.0.2.1, 192.0.2.2"), QString(),
         QJsonObject{{"iPv4Method", "manual"}, {"iPv4Address", "192.0.2.10"}, {"iPv4Netmask", "255.255.255.0"},
                     {"iPv4Gateway", "192.0.2.1"}, {"nameservers", QJsonArray{"192.0.2.1", "192.0.2.2"}},
                     {"timeservers", QJsonArray{""}}}},
        // Split at its comma as every entry is, each part stays a string: no member "x".
        {"quotes stay in their strings", false, QStringLiteral("a\",\"x\":\"y"), QStringLiteral(" ntp.example ,, b\":\"c "),
         QJsonObject{{"iPv4Method", "manual"}, {"iPv4Address", "192.0.2.10"}, {"iPv4Netmask", "255.255.255.0"},
                     {"iPv4Gateway", "192.0.2.1"}, {"nameservers", QJsonArray{"a\"", "\"x\":\"y"}},
                     {"timeservers", QJsonArray{"ntp.example", "", "b\":\"c"}}}},
        {"DHCP: the method and the lists only", true, QString(), QStringLiteral("x\ny"),
         QJsonObject{{"iPv4Method", "dhcp"}, {"nameservers", QJsonArray{""}}, {"timeservers", QJsonArray{"x\ny"}}}},
    };
    int changes = 0;
    // Each case starts from a gateway freshly found by the last poll of the case before it, so the
    // static fields hold the reported values again and only the two lists need setting.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Finding a gateway does not leave the Searching state; the enabled button is what tells a
        // found gateway from none.
        ASSERT_EQ(d.state(), StaticPortal7Dialog::Searching);
        ASSERT_TRUE(drive.isEnabled(QStringLiteral("program_pushButton")));
        if (c.dhcp)
            drive.setChecked(QStringLiteral("dhcp_radioButton"), true);
        setText(drive, QStringLiteral("dns_textEdit"), c.dns);
        setText(drive, QStringLiteral("ntp_textEdit"), c.ntp);
        ASSERT_TRUE(program(drive, d));
        const QString json = lastJson();
        // Checked on the raw text, since a parser skips the leading space and the comparison below
        // would not notice its loss.
        EXPECT_TRUE(json.startsWith(QStringLiteral(" {\"ethernet\":{"))) << json.toStdString();
        EXPECT_EQ(QJsonDocument::fromJson(json.toUtf8()).object().keys(), QStringList{QStringLiteral("ethernet")});
        // Compared as objects: the order of members does not matter, but a missing or an
        // additional member fails.
        EXPECT_EQ(ethernetOf(json), c.expected) << json.toStdString();
        // Exactly one more call in each case, so neither a silent success nor a double report
        // passes.
        EXPECT_EQ(host.calls.filter(QStringLiteral("slotGatewayIPChanged")).size(), ++changes);
        // The host's word is "static" where the JSON says "manual". For DHCP the host still gets
        // the address, netmask and router from the form, although set-config leaves them out.
        EXPECT_EQ(host.calls.last(), c.dhcp ? QStringLiteral("slotGatewayIPChanged 0A1B2C3D dhcp 192.0.2.10 255.255.255.0 192.0.2.1")
                                            : QStringLiteral("slotGatewayIPChanged 0A1B2C3D static 192.0.2.10 255.255.255.0 192.0.2.1"));
        EXPECT_EQ(drive.text(QStringLiteral("status_label")),
                  QStringLiteral("Programming succeeded. Please disconnect this Gateway's USB cable."));
        EXPECT_EQ(d.state(), StaticPortal7Dialog::WaitingForUnplug);
        EXPECT_FALSE(drive.isEnabled(QStringLiteral("program_pushButton")));
        if (c.dhcp)
            drive.screenshot(QStringLiteral("staticportal7-programmed"));
        // Still plugged in: it waits. Unplugged: it searches, and finds the next one.
        ASSERT_TRUE(poll(d));
        EXPECT_EQ(d.state(), StaticPortal7Dialog::WaitingForUnplug);
        // The reply is changed only after one poll has still seen the gateway, so the return to
        // Searching comes from the unplugging and not from the first poll after programming.
        answer(QStringLiteral("get-config"), kNoDevice, 1);
        ASSERT_TRUE(poll(d));
        EXPECT_EQ(d.state(), StaticPortal7Dialog::Searching);
        EXPECT_EQ(drive.text(QStringLiteral("status_label")), QStringLiteral("Searching for a Portal 7"));
        answer(QStringLiteral("get-config"), gatewayConfig());
        ASSERT_TRUE(poll(d));
    }
    EXPECT_TRUE(prompts.asked.isEmpty());
}

// Static mode refuses an address the site configuration would refuse, and the
// netmask prompt; nothing runs and the dialog stays ready to program.
TEST_F(Portal7Test, StaticEntriesAreCheckedBeforeAnythingRuns)
{
    answer(QStringLiteral("get-config"), gatewayConfig());
    StaticPortal7Dialog d(host);
    fwtest::DialogDriver drive(&d);
    // The dialog is never shown in this test; the poll runs from its construction on.
    ASSERT_TRUE(poll(d));
    const struct
    {
        QString ip;
        int mask;
        QString router;
        QString title;
        QString text;
    } cases[] = {
        {QStringLiteral("010.1.0.1"), 24, QStringLiteral("192.0.2.1"), QStringLiteral("Error: Invalid IP Address"),
         QStringLiteral("Error: Unable to proceed. You must enter a valid IP address")},
        {QStringLiteral("192.0.2.10"), 0, QStringLiteral("192.0.2.1"), QStringLiteral("Invalid Netmask"),
         QStringLiteral("Please select a netmask.")},
        {QStringLiteral("192.0.2.10"), 24, QStringLiteral("0.1.2.3"), QStringLiteral("Error: Invalid Router IP Address"),
         QStringLiteral("Error: Unable to proceed. You must enter a valid Router IP address")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title.toStdString());
        drive.type(QStringLiteral("ip_lineEdit"), c.ip);
        drive.type(QStringLiteral("router_lineEdit"), c.router);
        drive.find<QComboBox>(QStringLiteral("netmask_comboBox"))->setCurrentIndex(c.mask);
        // Emptied for each row, so the size of 1 below means one box for this press, and only the
        // first failed check speaks.
        prompts.asked.clear();
        ASSERT_TRUE(drive.click(QStringLiteral("program_pushButton")));
        ASSERT_EQ(prompts.asked.size(), 1);
        EXPECT_EQ(prompts.asked.first().title, c.title);
        EXPECT_EQ(prompts.asked.first().text, c.text);
        // The press leaves Searching even when the entries are refused. The dialog stays in
        // Programming with the button enabled, so the user can correct the field and press again.
        EXPECT_EQ(d.state(), StaticPortal7Dialog::Programming);
        EXPECT_TRUE(drive.isEnabled(QStringLiteral("program_pushButton")));
        EXPECT_FALSE(d.isRunning());
    }
    fwtest::moveClock(clock, 3 * StaticPortal7Dialog::s_pollMs);
    // The single run is the poll that found the gateway: no set-config was started, and polling
    // does not resume in the Programming state.
    EXPECT_EQ(runs().size(), 1);
    EXPECT_EQ(host.count(QStringLiteral("slotGatewayIPChanged")), 0);
}

// set-config failing: the box names its status, nothing changes, and the
// search resumes only once the tool no longer finds the gateway.
TEST_F(Portal7Test, FailedSetConfigWaitsForTheUnplugging)
{
    answer(QStringLiteral("get-config"), gatewayConfig());
    // The tool's text is not what the box shows; the exit status 1 is.
    answer(QStringLiteral("set-config"), "ERROR_BAD_REQUEST\n", 1);
    StaticPortal7Dialog d(host);
    fwtest::DialogDriver drive(&d);
    ASSERT_TRUE(poll(d));
    ASSERT_TRUE(program(drive, d));
    ASSERT_EQ(prompts.asked.size(), 1);
    EXPECT_EQ(prompts.asked.first().title, QStringLiteral("Error"));
    EXPECT_EQ(prompts.asked.first().text, QStringLiteral("The pt7cli process returned error 1."));
    EXPECT_EQ(host.count(QStringLiteral("slotGatewayIPChanged")), 0);
    EXPECT_EQ(drive.text(QStringLiteral("status_label")), QStringLiteral("Found Portal 7: SN 0x0A1B2C3D"));
    // Unlike refused entries, a failed run takes the button away, and the same gateway cannot be
    // programmed again before it has been unplugged and found anew.
    EXPECT_FALSE(drive.isEnabled(QStringLiteral("program_pushButton")));
    EXPECT_FALSE(drive.isEnabled(QStringLiteral("program_widget")));
    // Two polls that still find the gateway, to show that the wait does not end after the first.
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(poll(d));
        EXPECT_EQ(d.state(), StaticPortal7Dialog::WaitingForUnplug);
    }
    answer(QStringLiteral("get-config"), kNoDevice, 1);
    ASSERT_TRUE(poll(d));
    EXPECT_EQ(d.state(), StaticPortal7Dialog::Searching);
    EXPECT_EQ(drive.text(QStringLiteral("status_label")), QStringLiteral("Searching for a Portal 7"));
    EXPECT_TRUE(drive.isEnabled(QStringLiteral("warning_label")));
}

// A run past its limit is killed and fails: a hung set-config is no success,
// a hung poll is followed by the next one.
TEST_F(Portal7Test, RunsPastTheLimitAreKilledAndFail)
{
    answer(QStringLiteral("get-config"), gatewayConfig());
    // Keeps the stub running, so that only the dialog's own limit can end the run while the test
    // clock stands where it is.
    write(QStringLiteral("set-config.sleep"), "10");
    StaticPortal7Dialog d(host);
    fwtest::DialogDriver drive(&d);
    ASSERT_TRUE(poll(d));
    ASSERT_TRUE(drive.click(QStringLiteral("program_pushButton")));
    // The program() helper does not fit here: it waits for the run to end, and this run ends only
    // when the clock is moved. The second run must be on record before its process id can be read.
    ASSERT_TRUE(fwtest::pumpUntil([&] { return runs().size() == 2; }, 10000));
    const QString pid = runs().last();
    // The recorded id is that of the dialog's own child process, so the check further down looks
    // at the process that was to be killed.
    EXPECT_EQ(QString::number(d.toolProcessId()), pid);
    EXPECT_FALSE(drive.isEnabled(QStringLiteral("program_pushButton")));  // held while the tool runs
    // One millisecond short of the limit the run goes on, and the next one ends it, which pins the
    // limit exactly.
    fwtest::moveClock(clock, StaticPortal7Dialog::s_runLimitMs - 1);
    EXPECT_TRUE(d.isRunning());
    fwtest::moveClock(clock, 1);
    EXPECT_FALSE(d.isRunning());
    ASSERT_EQ(prompts.asked.size(), 1);
    EXPECT_EQ(prompts.asked.first().title, QStringLiteral("Error"));
    EXPECT_EQ(prompts.asked.first().text, QStringLiteral("The pt7cli process timed out."));
    EXPECT_EQ(host.count(QStringLiteral("slotGatewayIPChanged")), 0);
    // Signal 0 sends nothing and only asks whether the process exists; status 1 means it does not.
    // A killed child not yet waited for would still be found, so this also shows that it was
    // reaped.
    EXPECT_EQ(QProcess::execute(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("kill -0 ") + pid + QStringLiteral(" 2>/dev/null")}), 1);
    EXPECT_EQ(d.state(), StaticPortal7Dialog::WaitingForUnplug);

    // The poll hangs as well: killed at its limit, and the next tick runs the tool again.
    write(QStringLiteral("get-config.sleep"), "10");
    fwtest::moveClock(clock, StaticPortal7Dialog::s_pollMs);
    // The first poll, the hung set-config and now the hung poll make three. The poll() helper
    // would wait here for an end that comes only with the clock.
    ASSERT_TRUE(fwtest::pumpUntil([&] { return runs().size() == 3; }, 10000));
    fwtest::moveClock(clock, StaticPortal7Dialog::s_runLimitMs);
    EXPECT_FALSE(d.isRunning());
    // The second box is for the hung poll: a timeout is reported for either command.
    EXPECT_EQ(prompts.asked.size(), 2);
    // Without the removal the next run would hang too and poll() would fail.
    QFile::remove(stub.filePath(QStringLiteral("get-config.sleep")));
    answer(QStringLiteral("get-config"), kNoDevice, 1);
    ASSERT_TRUE(poll(d));
    EXPECT_EQ(d.state(), StaticPortal7Dialog::Searching);
    EXPECT_EQ(drive.text(QStringLiteral("status_label")), QStringLiteral("Searching for a Portal 7"));
    answer(QStringLiteral("get-config"), gatewayConfig());
    ASSERT_TRUE(poll(d));
    EXPECT_EQ(drive.text(QStringLiteral("status_label")), QStringLiteral("Found Portal 7: SN 0x0A1B2C3D"));
}

// A reply in two pieces is read once the tool has ended.
TEST_F(Portal7Test, AReplyInPiecesIsReadWhole)
{
    answer(QStringLiteral("get-config"), gatewayConfig(QStringLiteral("dhcp")));
    // Makes the stub write its reply in two parts, so output arrives while the tool is still
    // running.
    write(QStringLiteral("get-config.split"), "1");
    StaticPortal7Dialog d(host);
    fwtest::DialogDriver drive(&d);
    ASSERT_TRUE(poll(d));
    EXPECT_EQ(drive.text(QStringLiteral("status_label")), QStringLiteral("Found Portal 7: SN 0x0A1B2C3D"));
    // A first part parsed by itself would be broken JSON and would leave this message in the log.
    EXPECT_TRUE(log.matching(QStringLiteral("doc is not object")).isEmpty());
    // DHCP reported: shown as DHCP, the address fields disabled though filled.
    EXPECT_TRUE(drive.find<QRadioButton>(QStringLiteral("dhcp_radioButton"))->isChecked());
    EXPECT_FALSE(drive.isEnabled(QStringLiteral("ip_lineEdit")));
    EXPECT_EQ(drive.text(QStringLiteral("ip_lineEdit")), QStringLiteral("192.0.2.10"));
}

// Output that is no configuration is logged and the search goes on; a
// missing tool is said, with its path.
TEST_F(Portal7Test, OtherOutputAndAMissingTool)
{
    answer(QStringLiteral("get-config"), "server says: ERROR_TIMEOUT\n", 1);
    StaticPortal7Dialog d(host);
    ASSERT_TRUE(poll(d));
    EXPECT_EQ(log.matching(QStringLiteral("BUG: doc is not object:")).size(), 1);
    EXPECT_EQ(log.matching(QStringLiteral("server says: ERROR_TIMEOUT")).size(), 1);
    // Valid JSON this time, but with no factory part and so no serial number. It must not count as
    // a gateway.
    answer(QStringLiteral("get-config"), "{\"ethernet\":{\"iPv4Address\":\"192.0.2.10\"}}\n");
    ASSERT_TRUE(poll(d));
    EXPECT_EQ(d.state(), StaticPortal7Dialog::Searching);
    // The state alone would not tell, since it is also Searching after a find; the empty serial
    // number does.
    EXPECT_TRUE(d.serialNumber().isEmpty());

    QTemporaryDir empty;
    platformmap_set_bundled_folder(empty.path());
    // While its box is shown, the poll waits: the boxes do not pile up.
    prompts.whileShown = [&] {
        // Calls the slot directly, as ticks would while the box is open. If each call opened its
        // own box, the count below would be 4 and not 1.
        for (int tick = 0; tick < 3; ++tick)
            d.slot_searchForGateway();
    };
    fwtest::moveClock(clock, StaticPortal7Dialog::s_pollMs);
    ASSERT_EQ(prompts.asked.size(), 1);
    EXPECT_EQ(prompts.asked.first().title, QStringLiteral("pt7cli Executable Not Found"));
    EXPECT_TRUE(prompts.asked.first().text.endsWith(QStringLiteral("\n\n") + empty.path() + QStringLiteral("/pt7cli")))
        << prompts.asked.first().text.toStdString();
    EXPECT_FALSE(d.isRunning());
    // The failed start is logged once, so the three calls made while the box was open did not try
    // to start the tool.
    EXPECT_EQ(log.matchingUnquoted(QStringLiteral("sendCommandToPT7CLI result: -1")).size(), 1);
    // Once it is closed, the search goes on.
    fwtest::moveClock(clock, StaticPortal7Dialog::s_pollMs);
    // The tool is still missing, so the next tick brings a second box. The callback was used up by
    // the first one, so nothing is nested this time.
    EXPECT_EQ(prompts.asked.size(), 2);
    EXPECT_EQ(d.state(), StaticPortal7Dialog::Searching);
}

// Needs no fixture: the conversion is a static member and works without a dialog, a tool or a
// clock.
TEST(Portal7Lists, CommaSeparatedTextBecomesAJsonList)
{
    // Only a comma separates: "x\ny" stays one entry, its newline escaped. Quotes are escaped
    // after the split, so a","x":"y becomes the two strings a" and "x":"y and cannot add structure
    // to the JSON.
    const struct
    {
        QString csv;
        QString json;
    } cases[] = {
        {QString(), QStringLiteral("[\"\"]")},
        {QStringLiteral("192.0.2.1, 192.0.2.2"), QStringLiteral("[\"192.0.2.1\",\"192.0.2.2\"]")},
        {QStringLiteral("a,,b"), QStringLiteral("[\"a\",\"\",\"b\"]")},
        {QStringLiteral("x\ny"), QStringLiteral("[\"x\\ny\"]")},
        {QStringLiteral("a\":\"x"), QStringLiteral("[\"a\\\":\\\"x\"]")},
        {QStringLiteral("a\",\"x\":\"y"), QStringLiteral("[\"a\\\"\",\"\\\"x\\\":\\\"y\"]")},
        {QStringLiteral("back\\slash"), QStringLiteral("[\"back\\\\slash\"]")},
    };
    // Compared as text and not as parsed JSON, so the compact form without spaces is fixed as
    // well.
    for (const auto& c : cases)
        EXPECT_EQ(StaticPortal7Dialog::createJsonArrayStrFromCsvStr(c.csv), c.json) << c.csv.toStdString();
}
