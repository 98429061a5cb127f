#include "testcard.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>

namespace {
std::string slurp(const std::filesystem::path& p)
{
    // A file that does not exist gives an empty string, not an error.
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}
}  // namespace

TestCard::TestCard(const std::filesystem::path& d)
    : dir(d), binDir(d / "bin"), caCert(d / "ca.pem"), caKey(d / "ca.key"), pinFile(d / "pin")
{
    std::filesystem::create_directories(binDir);
    const std::string cmd = "openssl ecparam -name prime256v1 -genkey -noout -out '" + caKey.string() +
                            "' 2>/dev/null && openssl req -x509 -new -key '" + caKey.string() + "' -subj '/CN=" + caName +
                            "' -days 3650 -out '" + caCert.string() + "' 2>/dev/null && openssl pkey -in '" +
                            caKey.string() + "' -pubout -out '" + (dir / "pub.pem").string() + "' 2>/dev/null";
    if (std::system(cmd.c_str()) != 0) throw std::runtime_error("openssl could not make the test CA");
    {
        std::ofstream out(pinFile);
        out << pin << "\n";
    }
    ::chmod(pinFile.c_str(), 0600);
    // create_symlink throws if the link exists, so each card needs a folder without links from an
    // earlier one.
    for (const char* name : {"pkcs15-tool", "pkcs15-crypt"})
        std::filesystem::create_symlink(PT7_STANDIN_PATH, binDir / name);
    setMode("");
}

void TestCard::install() const
{
    // Read once per process, so installing a second card replaces the first card's folder in PATH
    // and does not stack on it.
    static const std::string original = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
    ::setenv("PATH", (binDir.string() + ":" + original).c_str(), 1);
    ::setenv("PT7_STANDIN_DIR", dir.c_str(), 1);
}

void TestCard::setMode(const std::string& mode) const
{
    // The temporary stream is closed at the end of this statement, so a tool started afterwards
    // reads the new mode.
    std::ofstream(dir / "mode") << mode;
}

std::string TestCard::lastArgs() const
{
    return slurp(dir / "args.log");
}

std::string TestCard::lastStdin() const
{
    return slurp(dir / "stdin.bin");
}
