#pragma once
#include <filesystem>
#include <map>
#include <string>
#include <vector>

// Runs the built vntadmin program with a clean environment, the given
// standard input (a pipe, so no terminal) and captures both output streams.
struct VntRun
{
    int status = -1;
    std::string out;
    std::string err;
};

std::string stripColours(std::string s);
std::vector<std::string> baseEnvironment(const std::map<std::string, std::string>& env);
std::vector<char*> cArgs(std::vector<std::string>& words);
VntRun runVntadmin(std::vector<std::string> args, const std::map<std::string, std::string>& env = {},
                   const std::string& input = {});
// Runs vntadmin on a pseudo-terminal of the given width (standard input,
// output and error all on it); the output with the terminal's "\r" removed.
VntRun runVntadminOnTerminal(std::vector<std::string> args, const std::map<std::string, std::string>& env,
                             unsigned short columns);
void writeFile(const std::filesystem::path& p, const std::string& text, bool executable = false);
std::string readFileText(const std::filesystem::path& p);
