#include "flagsyntax.h"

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

void Parser::addText(const std::string& names, std::string& value, const std::string& usage)
{
    m_app->add_option(names, value, usage);
}

void Parser::addWords(const std::string& name, std::vector<std::string>& words)
{
    m_app->add_option(name, words);
}

std::string Parser::parse(const std::vector<std::string>& words)
{
    return parseWords(*m_app, words);
}

}  // namespace kxcli
