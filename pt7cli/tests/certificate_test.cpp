/*
 * Checks the certificate commands by running them in-process against a simulated gateway and a
 * test smart card. The first test follows one certificate through its life: generated, signed by
 * the card, fetched, then validated against several roots and serial numbers. The others cover
 * card and file errors and the handling of the PIN file. The code finds the gateway, the PIN file
 * and the card through process-wide state, so the fixture must be alive while a command runs.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "cli_fixture.h"
#include "testcard.h"

namespace {

// Sets up a gateway that reports serial P7-0042 and a card whose PIN file is named in the
// environment. The destructor clears the variable so that later tests don't inherit it.
struct CertSetup {
    CliGateway gw;
    TestCard card{fwtest::freshDir("card")};
    CertSetup()
    {
        card.install();
        ::setenv("PT7CLI_PIN_FILE", card.pinFile.c_str(), 1);
        pt7pb::STATUS st;
        st.set_serialnumber("P7-0042");
        gw.peer.setStatus(st);
    }
    ~CertSetup() { ::unsetenv("PT7CLI_PIN_FILE"); }
    // With present false the field is left unset, which protobuf distinguishes from a field set to
    // an empty string. The whole status is replaced each time.
    void setSerial(const std::string& serial, bool present = true)
    {
        pt7pb::STATUS st;
        if (present) st.set_serialnumber(serial);
        gw.peer.setStatus(st);
    }
};

}  // namespace

TEST(Pt7CliCertificate, GenerateFetchAndValidate)
{
    CertSetup s;
    const CliRun gen = runCli({"gen-cert"});
    ASSERT_EQ(gen.status, 0) << gen.err;
    EXPECT_EQ(gen.out, "");
    const auto reqs = s.gw.requests();
    // One gen-cert takes two requests: the first asks for a certificate naming the card's CA as
    // issuer, the second returns the card's signature. Both must carry the same magic key.
    ASSERT_EQ(reqs.size(), 2u);
    EXPECT_EQ(reqs[0].gencert().issuer(), s.card.caName);
    EXPECT_EQ(reqs[0].gencert().certformat(), 0u);
    // Zero is also what an unset field reads as, so presence is checked separately to prove the
    // value was really sent.
    EXPECT_TRUE(reqs[0].gencert().has_certformat());
    EXPECT_EQ(reqs[0].gencert().magickey(), reqs[1].signcert().magickey());
    // 0x30 is the DER tag of a SEQUENCE, so the signature is sent DER-encoded and not as the raw
    // bytes.
    EXPECT_EQ(reqs[1].signcert().signature()[0], '\x30');
    // The PIN reaches the card tool on standard input, ended by a newline.
    EXPECT_EQ(s.card.lastStdin().substr(0, s.card.pin.size() + 1), s.card.pin + "\n");

    const CliRun get = runCli({"get-cert"});
    ASSERT_EQ(get.status, 0) << get.err;
    EXPECT_TRUE(get.out.starts_with("-----BEGIN CERTIFICATE-----\n")) << get.out;
    const auto pem = s.card.dir / "gw.pem";
    std::ofstream(pem) << get.out;
    // openssl gives a second opinion on the chain that doesn't depend on the tool's own
    // validation.
    const CliRun verify = runShell("openssl verify -CAfile " + quoted(s.card.caCert.string()) + " " + quoted(pem.string()));
    EXPECT_NE(verify.out.find(": OK"), std::string::npos) << verify.out << verify.err;

    const CliRun valid = runCli({"vc"});
    EXPECT_EQ(valid.status, 0) << valid.err;
    EXPECT_EQ(valid.out, "Valid\n");

    const auto bundle = s.card.dir / "bundle.pem";
    // Leading junk and a PEM block of another type must be skipped until the certificate is found.
    std::ofstream(bundle) << "junk\n-----BEGIN PUBLIC KEY-----\nAAAA\n-----END PUBLIC KEY-----\n"
                          << slurpFile(s.card.caCert);
    EXPECT_EQ(runCli({"validate-cert", "--cert", bundle.string()}).out, "Valid\n");
    EXPECT_EQ(runCli({"validate-cert", "-cert=" + bundle.string()}).out, "Valid\n");

    // A different root does not vouch for the gateway.
    TestCard other(fwtest::freshDir("other"));
    const CliRun foreign = runCli({"validate-cert", "--cert", other.caCert.string()});
    EXPECT_EQ(foreign.status, 1);
    EXPECT_EQ(foreign.out, "Invalid\n");
    EXPECT_TRUE(foreign.err.starts_with("x509: ")) << foreign.err;

    // Only the reported serial changes; the certificate is still the one issued for P7-0042, so
    // the chain verifies and the name check alone fails.
    s.setSerial("P7-9999");
    const CliRun wrong = runCli({"validate-cert"});
    EXPECT_EQ(wrong.status, 1);
    EXPECT_EQ(wrong.out, "Invalid\n");
    EXPECT_EQ(wrong.err, "P7-0042-gateway does not begin with P7-9999\n");

    // No serial number must not make every verified certificate valid.
    for (bool present : {false, true}) {
        // Every name begins with an empty string, so a bare prefix test would succeed here. Both
        // the unset field and the one set to empty must be refused.
        s.setSerial("", present);
        const CliRun none = runCli({"validate-cert"});
        EXPECT_EQ(none.status, 1);
        EXPECT_EQ(none.out, "Invalid\n");
    }
}

TEST(Pt7CliCertificate, CardAndFileFailures)
{
    CertSetup s;
    const auto dir = s.card.dir;
    std::ofstream(dir / "nocert.pem") << "-----BEGIN PUBLIC KEY-----\nAAAA\n-----END PUBLIC KEY-----\n";
    // The rows share one gateway and run in order. No gen-cert among them succeeds, so get-cert in
    // the last row has no finished certificate to print.
    struct Case {
        std::vector<std::string> args;
        std::string mode;
        std::string err;
    } cases[] = {
        {{"validate-cert", "--cert", (dir / "nocert.pem").string()}, "",
         "Certificate PEM file not OK: " + (dir / "nocert.pem").string() + "\n"},
        {{"validate-cert", "--cert", (dir / "absent.pem").string()}, "",
         "Couldn't Read Cert File: open " + (dir / "absent.pem").string() + ": No such file or directory\n"},
        {{"validate-cert", "--cert", dir.string()}, "",
         "Couldn't Read Cert File: read " + dir.string() + ": not a regular file (a folder)\n"},
        {{"gen-cert"}, "nopem", "Not Certificate?\nUnable to retrieve certificate for Smart Card\n"},
        {{"validate-cert"}, "nopem", "Not Certificate?\nUnable to retrieve certificate for Smart Card\n"},
        {{"gen-cert"}, "newline", "Signature is wrong length: 65 != 64\n"},
        {{"get-cert"}, "", "x509: malformed certificate\n"},
    };
    for (const auto& c : cases) {
        // Set for every row, the empty mode included, so that one row's card failure doesn't carry
        // over to the next.
        s.card.setMode(c.mode);
        const CliRun r = runCli(c.args);
        EXPECT_EQ(r.status, 1) << c.args[0] << " " << c.mode;
        EXPECT_EQ(r.err, c.err) << c.args[0] << " " << c.mode;
    }
}

TEST(Pt7CliCertificate, PinFileMustBePrivate)
{
    CertSetup s;
    ::chmod(s.card.pinFile.c_str(), 0644);
    const CliRun r = runCli({"gen-cert"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("chmod 600"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find(s.card.pin), std::string::npos);
    // The PIN file is checked before the gateway is contacted, so a refusal leaves no
    // half-finished certificate request behind.
    EXPECT_TRUE(s.gw.peer.requests().empty());

    // A named pipe in its place is refused at once, not waited on for a writer.
    const auto fifo = s.card.pinFile.parent_path() / "pin.fifo";
    // Mode 0600 satisfies the permission rule, which leaves the file type as the only ground for
    // refusal.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ::setenv("PT7CLI_PIN_FILE", fifo.c_str(), 1);
    const CliRun pipe = runCli({"gen-cert"});
    ::setenv("PT7CLI_PIN_FILE", s.card.pinFile.c_str(), 1);
    EXPECT_EQ(pipe.status, 1);
    EXPECT_NE(pipe.err.find("not a regular file"), std::string::npos) << pipe.err;

    ::chmod(s.card.pinFile.c_str(), 0600);
    // With the file private again the command succeeds even in debug mode, and the PIN must show
    // up neither in the output nor in the card tool's arguments, which other processes could list.
    const CliRun debug = runCli({"-d", "gen-cert"});
    EXPECT_EQ(debug.status, 0) << debug.err;
    EXPECT_EQ(debug.err.find(s.card.pin), std::string::npos);
    EXPECT_EQ(debug.out.find(s.card.pin), std::string::npos);
    EXPECT_EQ(s.card.lastArgs().find(s.card.pin), std::string::npos);
}
