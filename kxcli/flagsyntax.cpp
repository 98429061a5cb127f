#include "flagsyntax.h"

#include <algorithm>

#include <CLI/CLI.hpp>

namespace kxcli {

std::optional<FlagWord> readFlagWord(std::string_view word)
{
    if (word.size() < 2 || word[0] != '-' || word == "--")
        return std::nullopt;
    std::string_view body = word.substr(word[1] == '-' ? 2 : 1);
    FlagWord f;
    const size_t eq = body.find('=');
    f.name = body.substr(0, eq);
    if (eq != std::string_view::npos)
        f.value = std::string(body.substr(eq + 1));
    return f;
}

std::optional<bool> boolValue(std::string_view v)
{
    if (v == "1" || v == "t" || v == "T" || v == "true" || v == "TRUE" || v == "True")
        return true;
    if (v == "0" || v == "f" || v == "F" || v == "false" || v == "FALSE" || v == "False")
        return false;
    return std::nullopt;
}

std::string dashed(const std::string& name)
{
    return (name.size() == 1 ? "-" : "--") + name;
}

std::string optionNames(const std::string& name, const std::vector<std::string>& aliases)
{
    std::string out = dashed(name);
    for (const auto& a : aliases)
        out += "," + dashed(a);
    return out;
}

bool isHelpWord(std::string_view word)
{
    return word == "help" || word == "h";
}

std::string parseWords(CLI::App& app, const std::vector<std::string>& words)
{
    // CLI11 takes the words last first.
    std::vector<std::string> reversed(words.rbegin(), words.rend());
    try {
        app.parse(reversed);
    } catch (const CLI::ParseError& e) {
        return e.what();
    }
    return {};
}

Parser::Parser(const std::string& description, const std::string& name)
    : m_app(std::make_unique<CLI::App>(description, name))
{
    m_app->set_help_flag();
}

Parser::~Parser() = default;

void Parser::addSwitch(const std::string& names, bool& on, const std::string& usage)
{
    m_app->add_flag(names, on, usage);
}

namespace {

// "-t,--text" as its names "-t" and "--text".
std::vector<std::string> namesOf(const std::string& names)
{
    std::vector<std::string> out;
    size_t start = 0;
    for (size_t comma; (comma = names.find(',', start)) != std::string::npos; start = comma + 1)
        out.push_back(names.substr(start, comma - start));
    out.push_back(names.substr(start));
    return out;
}

}  // namespace

void Parser::addText(const std::string& names, std::string& value, const std::string& usage)
{
    m_app->add_option(names, value, usage);
    for (auto& n : namesOf(names))
        m_valueFlags.push_back(std::move(n));
}

void Parser::addWords(const std::string& name, std::vector<std::string>& words)
{
    if (!name.starts_with("-")) {
        m_words = &words;
        return;
    }
    m_app->add_option(name, words)->allow_extra_args(false);
    for (auto& n : namesOf(name))
        m_valueFlags.push_back(std::move(n));
}

std::string Parser::parse(const std::vector<std::string>& words)
{
    if (!m_words)
        return parseWords(*m_app, words);
    // Only flags and their values reach CLI11; a plain word is taken as it is.
    std::vector<std::string> flags;
    std::vector<std::string> plain;
    bool rest = false;
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string& w = words[i];
        if (rest || w.size() < 2 || w[0] != '-') {
            plain.push_back(w);
            continue;
        }
        if (w == "--") {
            rest = true;
            continue;
        }
        flags.push_back(w);
        const bool takesValue = std::find(m_valueFlags.begin(), m_valueFlags.end(), w) != m_valueFlags.end();
        if (takesValue && i + 1 < words.size())
            flags.push_back(words[++i]);
    }
    if (std::string e = parseWords(*m_app, flags); !e.empty())
        return e;
    *m_words = std::move(plain);
    return {};
}

}  // namespace kxcli
