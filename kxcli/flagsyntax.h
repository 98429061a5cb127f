#pragma once
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace CLI {
class App;
}

// The command-line rules both tools share: Go's flag syntax read into the
// form CLI11 parses.
namespace kxcli {

// A flag word as Go's flag package reads it: one or two hyphens, the name,
// and a value after the first "=".
struct FlagWord
{
    std::string name;
    std::optional<std::string> value;

    // Go refuses an empty name and one that starts with "-" or "=".
    bool wellFormed() const { return !name.empty() && name[0] != '-'; }
};

// The flag a word writes; none for "-", "--" and words without a leading hyphen.
std::optional<FlagWord> readFlagWord(std::string_view word);

// A switch's value as Go reads it (strconv.ParseBool): 1, t, T, TRUE, true,
// True; 0, f, F, FALSE, false, False.
std::optional<bool> boolValue(std::string_view text);

// "-n" for a one-letter name, "--name" otherwise, as CLI11 wants them.
std::string dashed(const std::string& name);
// CLI11's names of an option: "--name,-a,--alias".
std::string optionNames(const std::string& name, const std::vector<std::string>& aliases);

// "help" and "h" name the help command and the help switch.
bool isHelpWord(std::string_view word);

// Parses the words (in command-line order) with CLI11; the parser's message,
// or empty when they parse.
std::string parseWords(CLI::App& app, const std::vector<std::string>& words);

// A command for tools that need only switches, text values and plain words,
// so that their sources do without CLI11's headers. It has no help switch of
// its own: the tool adds one as a switch.
class Parser
{
public:
    Parser(const std::string& description, const std::string& name);
    ~Parser();
    Parser(const Parser&) = delete;
    Parser& operator=(const Parser&) = delete;

    // `names` as CLI11 writes them: "-d,--debug".
    void addSwitch(const std::string& names, bool& on, const std::string& usage);
    void addText(const std::string& names, std::string& value, const std::string& usage);
    // With a name such as "args": the words that are no flags nor flag
    // values, in order, each kept exactly as written (CLI11 would read
    // "[a,b]" as a list). With a flag's names ("-f"): a text flag that may
    // be given more than once.
    void addWords(const std::string& name, std::vector<std::string>& words);

    // parseWords over this command, the plain words taken out first.
    std::string parse(const std::vector<std::string>& words);

private:
    std::unique_ptr<CLI::App> m_app;
    std::vector<std::string> m_valueFlags;  // the names of flags that take the next word
    std::vector<std::string>* m_words = nullptr;
};

}  // namespace kxcli
