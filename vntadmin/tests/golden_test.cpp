#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>

#include "testhome.h"
#include "transcript.h"
#include "vntadmin.h"

namespace {

// Help texts, usage errors and exit statuses of every command, run without a
// server or credentials, so that nothing reaches a network. The time of the
// banner is masked. After a deliberate change of these texts, record anew with
// FW_RECORD_GOLDEN=1.
class VntadminTranscript
{
public:
    ~VntadminTranscript() { runs(); }

    // Runs and waits for the run.
    fwtest::TranscriptEntry run(const std::vector<std::string>& args)
    {
        queue(args);
        finish(m_pending.size() - 1);
        return m_runs.back();
    }

    // Starts the run; a few run side by side.
    void queue(const std::vector<std::string>& args)
    {
        std::string command = "vntadmin";
        for (const auto& a : args)
            command += " " + a;
        const auto scratch = fwtest::freshDir("golden");
        m_runs.emplace_back();
        m_pending.push_back({m_runs.size() - 1, fwtest::startForked(command, scratch, [args, scratch] {
                                 for (const char* name :
                                      {"VNTADMIN_USERNAME", "VNTADMIN_PASSWORD", "VANTORA_CLI_CONFIG_PATH"})
                                     ::unsetenv(name);
                                 ::setenv("PATH", "/nonexistent", 1);
                                 ::setenv("TZ", "UTC", 1);
                                 if (::chdir(scratch.c_str()) != 0)
                                     return 126;
                                 std::vector<std::string> argv = {"vntadmin"};
                                 argv.insert(argv.end(), args.begin(), args.end());
                                 return vntadmin::runMain(argv);
                             })});
        while (m_pending.size() > 3)
            finish(0);
    }

    const std::vector<fwtest::TranscriptEntry>& runs()
    {
        while (!m_pending.empty())
            finish(0);
        return m_runs;
    }

private:
    void finish(size_t k)
    {
        auto [slot, forked] = m_pending[k];
        m_pending.erase(m_pending.begin() + static_cast<std::ptrdiff_t>(k));
        auto r = fwtest::finishForked(forked);
        static const std::regex time("\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d");
        r.out = std::regex_replace(r.out, time, "YYYY-MM-DD hh:mm:ss");
        m_runs[slot] = r;
    }

    std::vector<fwtest::TranscriptEntry> m_runs;
    std::vector<std::pair<size_t, fwtest::ForkedRun>> m_pending;
};

// The lines of one section ("Subcommands:", "Options:") of a help page.
std::vector<std::string> section(const std::string& help, const std::string& title)
{
    std::vector<std::string> lines;
    size_t at = help.find("\n" + title + "\n");
    if (at == std::string::npos)
        return lines;
    at += title.size() + 2;
    while (at < help.size() && help.compare(at, 2, "  ") == 0) {
        const size_t end = help.find('\n', at);
        lines.push_back(help.substr(at + 2, end - at - 2));
        at = end == std::string::npos ? help.size() : end + 1;
    }
    return lines;
}

std::string firstWord(const std::string& line)
{
    std::string w = line.substr(0, line.find(' '));
    if (!w.empty() && w.back() == ',')
        w.pop_back();
    return w;
}

// Which kinds of flag a family has shown its usage errors for already.
struct Seen
{
    bool badFlag = false, value = false, number = false, switchValue = false;
};

// Every command below path: its help page and a run without arguments; per
// family one unknown flag and one usage error of each kind of flag.
void walk(VntadminTranscript& t, const std::vector<std::string>& path, Seen& seen)
{
    auto withArgs = [&](std::vector<std::string> extra) {
        std::vector<std::string> a = path;
        a.insert(a.end(), extra.begin(), extra.end());
        return a;
    };
    const std::string help = t.run(withArgs({"--help"})).out;
    std::vector<std::string> subs;
    for (const auto& line : section(help, "Subcommands:"))
        if (firstWord(line) != "help")
            subs.push_back(firstWord(line));
    t.queue(path);
    if (!subs.empty()) {
        t.queue(withArgs({"bogus"}));
        t.queue(withArgs({"help", subs.front()}));
        for (const auto& s : subs) {
            std::vector<std::string> next = path;
            next.push_back(s);
            walk(t, next, seen);
        }
        return;
    }
    if (!seen.badFlag) {
        seen.badFlag = true;
        t.queue(withArgs({"--bogus"}));
    }
    for (const auto& line : section(help, "Options:")) {
        const std::string names = firstWord(line);
        if (names == "-h,--help")
            continue;
        const std::string name = names.substr(names.rfind(',') == std::string::npos ? 0 : names.rfind(',') + 1);
        const std::string kind = line.size() > names.size() + 1 ? firstWord(line.substr(names.size() + 1)) : "";
        if (kind == "value" && !seen.value) {
            seen.value = true;
            t.queue(withArgs({name}));
        } else if (kind == "number" && !seen.number) {
            seen.number = true;
            t.queue(withArgs({name + "=x"}));
            t.queue(withArgs({name}));
        } else if (kind != "value" && kind != "number" && !seen.switchValue) {
            seen.switchValue = true;
            t.queue(withArgs({name + "=maybe"}));
        }
    }
}

std::filesystem::path golden(const std::string& name)
{
    return std::filesystem::path(FW_TEST_DIR) / "golden" / "vntadmin" / (name + ".txt");
}

class VntadminGoldenFamily : public ::testing::TestWithParam<const char*>
{
};

}  // namespace

TEST(VntadminGolden, GlobalFlagsHelpAndHiddenCommands)
{
    VntadminTranscript t;
    for (std::vector<std::string> args : std::vector<std::vector<std::string>>{
             {}, {"-h"}, {"-help"}, {"help"}, {"h", "area"}, {"help", "bogus"}, {"-v"}, {"--version"},
             {"--bogus"}, {"-s"}, {"--org"}, {"-i=maybe"}, {"-i=false", "--help"}, {"---x"}, {"-=x"}, {"bogus"},
             {"--", "area"}, {"-o", "acme", "area", "list"}, {"-u", "ann", "site", "list"},
             {"validateGroupSettings", "--help"}, {"anpv", "--help"}, {"gno", "--help"},
             {"validateGroupSettings"}, {"gno"}})
        t.queue(args);
    EXPECT_TRUE(fwtest::matchesGolden(golden("global"), fwtest::transcriptText(t.runs())));
}

// One test per top-level command, so that they run side by side.
TEST_P(VntadminGoldenFamily, HelpErrorsAndStatusesOfEveryCommand)
{
    VntadminTranscript t;
    Seen seen;
    walk(t, {GetParam()}, seen);
    EXPECT_TRUE(fwtest::matchesGolden(golden(GetParam()), fwtest::transcriptText(t.runs())));
}

INSTANTIATE_TEST_SUITE_P(Commands, VntadminGoldenFamily,
                         ::testing::Values("area", "bbconfig", "assettag", "assettaggroup", "assettaglabel",
                                           "datasource", "gateway", "geofence", "geofence_alarm", "zidu-settings",
                                           "group", "image", "keypad", "network", "node", "nodepowervalue", "org",
                                           "path", "policy", "powermeter", "productpowervalue", "role", "sensor",
                                           "site", "tag", "upload", "user"),
                         [](const auto& info) {
                             std::string name = info.param;
                             for (char& c : name)
                                 if (c == '-')
                                     c = '_';
                             return name;
                         });
