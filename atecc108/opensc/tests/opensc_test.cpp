/*
 * Tests OpenSC and PinFile against a TestCard that records the arguments and input it receives and
 * can be switched to failing modes. Signatures are checked with the openssl program, so the DER
 * encoding is judged by something other than the code that made it. Each test works in a directory
 * from freshDir.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

#include <openssl/x509.h>

#include "opensc.h"
#include "pinfile.h"
#include "testcard.h"
#include "testhome.h"

using opensc::OpenSC;

namespace {

// Joins a card with settings that match it. sc is a copy of the defaults, so a test may change its
// PIN or program names without affecting others.
struct Card {
    TestCard card{fwtest::freshDir("card")};
    OpenSC sc = opensc::DefaultOpenSC;
    Card()
    {
        card.install();
        sc.pin = card.pin;
    }
};

// Returns what the command printed, with a marker added if it failed, so that a failing
// expectation shows why. The number is the wait status from pclose, not the exit code: exit code 1
// appears as 256.
std::string run(const std::string& cmd)
{
    std::string out;
    FILE* p = ::popen(cmd.c_str(), "r");
    char buf[512];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    const int rc = ::pclose(p);
    return out + (rc == 0 ? "" : "<rc " + std::to_string(rc) + ">");
}

}  // namespace

TEST(OpenSCSigner, SignatureIsDerAndVerifies)
{
    Card c;
    const std::string digest(32, '\x5a');
    auto sig = c.sc.Sign(digest);
    ASSERT_TRUE(sig) << sig.error();

    // The PIN travels on standard input only.
    EXPECT_EQ(c.card.lastArgs(), "-s\n-k\n10\n-R\n-f\nrs\n--pin\n-\n");
    // The digest must follow the PIN line unchanged, without a newline of its own.
    EXPECT_EQ(c.card.lastStdin(), c.card.pin + "\n" + digest);

    const auto dir = c.card.dir;
    std::ofstream(dir / "digest.bin", std::ios::binary) << digest;
    std::ofstream(dir / "sig.der", std::ios::binary) << *sig;
    // pkeyutl verifies against the digest itself and does not hash its input, so digest.bin holds
    // the same 32 bytes that were given to Sign.
    const std::string verify = run("openssl pkeyutl -verify -pubin -inkey '" + (dir / "pub.pem").string() +
                                   "' -in '" + (dir / "digest.bin").string() + "' -sigfile '" +
                                   (dir / "sig.der").string() + "' 2>&1");
    EXPECT_NE(verify.find("Signature Verified Successfully"), std::string::npos) << verify;
    const std::string asn1 = run("openssl asn1parse -inform DER -in '" + (dir / "sig.der").string() + "'");
    EXPECT_NE(asn1.find("SEQUENCE"), std::string::npos) << asn1;
    size_t ints = 0;
    // Stepping one character past each match is enough to find the next; a signature has exactly
    // two integers, r and s.
    for (size_t at = 0; (at = asn1.find("INTEGER", at)) != std::string::npos; ++at) ++ints;
    EXPECT_EQ(ints, 2u) << asn1;
}

TEST(OpenSCSigner, SigningFailures)
{
    Card c;
    // The first two cases miss the 64 bytes by one on either side, so they fail in Sign's length
    // check; the third fails earlier, on the exit status.
    struct Case {
        const char* mode;
        const char* error;
    } cases[] = {
        {"newline", "Signature is wrong length: 65 != 64"},
        {"short", "Signature is wrong length: 63 != 64"},
        {"fail", "Error signing: exit status 3"},
    };
    for (const auto& k : cases) {
        c.card.setMode(k.mode);
        auto r = c.sc.Sign(std::string(32, '\x01'));
        ASSERT_FALSE(r) << k.mode;
        EXPECT_EQ(r.error(), k.error);
    }
    c.card.setMode("");
    c.sc.pin = "wrong";
    auto r = c.sc.Sign(std::string(32, '\x01'));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "Error signing: exit status 1");
    // The PIN must not turn up in an error text, which may end up in logs or on screen.
    EXPECT_EQ(r.error().find("wrong"), std::string::npos);
}

TEST(OpenSCSigner, DerIntegersAreMinimal)
{
    std::string raw(64, '\0');
    raw[0] = '\x80';  // r needs a leading zero byte
    raw[63] = '\x05'; // s is 5 after its leading zeros
    // r grows to 33 bytes (0x21) and s shrinks to one, so the body is 2 + 33 + 2 + 1 = 38 bytes,
    // or 0x26. The explicit lengths are needed where a literal holds a zero byte, which would
    // otherwise end the string.
    EXPECT_EQ(OpenSC::derSignature(raw),
              std::string("\x30\x26\x02\x21\x00\x80", 6) + std::string(31, '\0') + std::string("\x02\x01\x05", 3));
}

TEST(OpenSCSigner, CertificateAndPublicKey)
{
    Card c;
    std::ostringstream err;
    auto cert = c.sc.Certificate(err);
    ASSERT_TRUE(cert) << err.str();
    EXPECT_EQ(c.card.lastArgs(), "--read-certificate\n10\n");
    EXPECT_TRUE(c.sc.Public(err));
    EXPECT_EQ(c.card.lastArgs(), "--read-public-key\n10\n");
    // Success must leave err untouched, as callers show it to the user by default through
    // std::cerr.
    EXPECT_EQ(err.str(), "");

    // Output without PEM and a PEM block of another type give the same message; a failing tool is
    // reported by its exit status instead.
    struct Case {
        const char* mode;
        const char* line;
    } cases[] = {
        {"nopem", "Not Certificate?\n"},
        {"pubkey", "Not Certificate?\n"},
        {"fail", "err:  exit status 2\n"},
    };
    for (const auto& k : cases) {
        c.card.setMode(k.mode);
        std::ostringstream e;
        EXPECT_FALSE(c.sc.Certificate(e)) << k.mode;
        EXPECT_EQ(e.str(), k.line);
    }
    c.card.setMode("nopem");
    std::ostringstream e;
    EXPECT_FALSE(c.sc.Public(e));
    EXPECT_EQ(e.str(), "Not public key?\n");

    OpenSC missing = c.sc;
    missing.pgm_tool = "pkcs15-tool-not-installed";
    std::ostringstream m;
    EXPECT_FALSE(missing.Certificate(m));
    // Only the start is compared, because the reason after it is the system's own wording.
    EXPECT_TRUE(m.str().starts_with("err:  exec: \"pkcs15-tool-not-installed\": ")) << m.str();
}

TEST(OpenSCPinFile, OnlyOwnerReadableFilesAreUsed)
{
    const auto dir = fwtest::freshDir("pin");
    const auto path = dir / "pin";
    std::ofstream(path) << "A1b2C3d4E5f6\n";
    ::chmod(path.c_str(), 0600);
    EXPECT_EQ(opensc::PinFile::read(path).value_or("?"), "A1b2C3d4E5f6");

    // The modes open the file to both group and others, to the group alone and to others alone;
    // each must be enough for a refusal.
    for (mode_t mode : {0644, 0640, 0604}) {
        ::chmod(path.c_str(), mode);
        auto r = opensc::PinFile::read(path);
        ASSERT_FALSE(r) << mode;
        EXPECT_EQ(r.error().find("A1b2"), std::string::npos);
    }
    EXPECT_FALSE(opensc::PinFile::read(dir / "absent"));
    std::ofstream(dir / "empty") << "";
    ::chmod((dir / "empty").c_str(), 0600);
    // The mode was set to 0600 first, so it is the missing content that gets this file refused,
    // not its permissions.
    EXPECT_FALSE(opensc::PinFile::read(dir / "empty"));

    ::setenv("PT7CLI_PIN_FILE", path.c_str(), 1);
    EXPECT_EQ(opensc::PinFile::defaultPath(), path);
    ::unsetenv("PT7CLI_PIN_FILE");
    // Whether XDG_CONFIG_HOME or HOME supplies the folder, the path ends the same way.
    EXPECT_TRUE(opensc::PinFile::defaultPath().string().ends_with("pt7cli/pin"));
}
