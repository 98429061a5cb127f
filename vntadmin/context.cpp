#include "context.h"

#include <CLI/CLI.hpp>

#include "commandtable.h"
#include "output.h"

namespace vntadmin {

Context::Context(CLI::App& command, std::vector<std::string> args) : m_command(command), m_args(std::move(args)) {}

std::string Context::Arg(size_t i) const
{
    return i < m_args.size() ? m_args[i] : std::string();
}

CLI::Option* Context::option(const std::string& flag) const
{
    return CommandTable::findOption(m_command, flag);
}

bool Context::IsSet(const std::string& flag) const
{
    const auto* opt = option(flag);
    return opt && opt->count() > 0;
}

std::string Context::String(const std::string& flag) const
{
    const auto* opt = option(flag);
    if (!opt)
        return {};
    if (opt->count() == 0)
        return opt->get_default_str();
    if (opt->results().empty())
        return {};
    return opt->results().back();
}

bool Context::Bool(const std::string& flag) const
{
    return CommandTable::switchOn(option(flag));
}

std::int64_t Context::Int64(const std::string& flag) const
{
    const std::string v = String(flag);
    std::int64_t out = 0;
    if (!v.empty())
        CLI::detail::lexical_cast(v, out);
    return out;
}

double Context::Float64(const std::string& flag) const
{
    const std::string v = String(flag);
    double out = 0;
    if (!v.empty())
        CLI::detail::lexical_cast(v, out);
    return out;
}

std::string Context::help() const
{
    return CommandTable::helpText(m_command);
}

void Context::showHelp() const
{
    print(help());
}

}  // namespace vntadmin
