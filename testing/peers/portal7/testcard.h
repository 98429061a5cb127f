#pragma once
#include <filesystem>
#include <string>

// A stand-in smart card: a test CA made with openssl, a PIN file and a
// folder with pkcs15-tool and pkcs15-crypt stand-ins for PATH.
class TestCard
{
public:
    explicit TestCard(const std::filesystem::path& dir);

    // Points PATH (stand-ins first) and the stand-ins' folder setting at this card.
    void install() const;
    // "" signs normally; "newline", "short", "fail", "nopem", "pubkey" misbehave.
    void setMode(const std::string& mode) const;
    // Arguments (one per line) and standard input of the last stand-in run.
    std::string lastArgs() const;
    std::string lastStdin() const;

    std::filesystem::path dir;
    std::filesystem::path binDir;
    std::filesystem::path caCert;
    std::filesystem::path caKey;
    std::filesystem::path pinFile;
    std::string pin = "Q7w2E9r4T6y1";
    std::string caName = "Portal7 Test Manufacturing CA";
};
