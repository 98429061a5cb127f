/*
 * Runs pt7cli commands against a test gateway and compares exit status, standard output and
 * standard error with fixed expectations. The certificate test first builds short chains with the
 * openssl program, then gives the gateway one leaf at a time in DER form and the command a CA file
 * in PEM form. The usage test passes its timeout through the environment of the test process, so
 * the variable is set or removed before each run and put back to 3000 after the loop.
 */
#include <gtest/gtest.h>

#include "cli_fixture.h"

namespace {

// A small PKI made by openssl: a root, CAs issued by it and gateway leaves.
struct Pki {
    std::filesystem::path dir = fwtest::freshDir("pki");

    bool sh(const std::string& cmd) const
    {
        // The braces make the redirection cover the whole command list and not just its last
        // command. Output is thrown away, so a failing openssl step shows only as false; if cd
        // fails, nothing after it runs.
        return std::system(("cd " + quoted(dir.string()) + " && { " + cmd + "; } >/dev/null 2>&1").c_str()) == 0;
    }
    std::string path(const std::string& name) const { return (dir / name).string(); }

    // Extension sections for openssl's -extfile.
    Pki()
    {
        // The temporary stream closes at the end of this statement, so the file is complete before
        // openssl reads it. Both CA sections make certificates that may sign; the tests rely on
        // their extended key usage, clientAuth against serverAuth.
        std::ofstream(dir / "ext.cnf") << "[ca]\nbasicConstraints=critical,CA:TRUE\nkeyUsage=keyCertSign,cRLSign\n"
                                          "extendedKeyUsage=clientAuth\n"
                                          "[caserver]\nbasicConstraints=critical,CA:TRUE\nkeyUsage=keyCertSign\n"
                                          "extendedKeyUsage=serverAuth\n"
                                          "[leaf]\nbasicConstraints=CA:FALSE\nkeyUsage=digitalSignature\n"
                                          "extendedKeyUsage=clientAuth\n";
    }
    bool root(const std::string& name) const
    {
        // The name is both file stem and subject: root("root") leaves root.key and root.pem with
        // the subject /CN=root.
        return sh("openssl ecparam -name prime256v1 -genkey -noout -out " + name + ".key && openssl req -x509 -new -key " +
                  name + ".key -subj /CN=" + name + " -days 3650 -out " + name + ".pem");
    }
    // A certificate signed by the issuer for `days` days from now (-1: expired yesterday).
    bool issue(const std::string& name, const std::string& cn, const std::string& issuer, const std::string& section,
               int days = 365) const
    {
        // The issuer's .pem and .key must already be in dir, so an issuer is made before what it
        // signs. The steps are joined with &&, so the .der copy is written only after the signing
        // worked.
        return sh("openssl ecparam -name prime256v1 -genkey -noout -out " + name + ".key && openssl req -new -key " +
                  name + ".key -subj /CN=" + cn + " -out " + name + ".csr && openssl x509 -req -in " + name +
                  ".csr -CA " + issuer + ".pem -CAkey " + issuer + ".key -CAcreateserial -extfile ext.cnf -extensions " +
                  section + " -days " + std::to_string(days) + " -out " + name + ".pem && openssl x509 -in " + name +
                  ".pem -outform DER -out " + name + ".der");
    }
};

}  // namespace

TEST(Pt7CliUserErrors, ValidateCertTrustsEveryCertificateOfTheFile)
{
    Pki pki;
    ASSERT_TRUE(pki.root("root"));
    ASSERT_TRUE(pki.issue("sub", "sub-ca", "root", "ca"));
    ASSERT_TRUE(pki.issue("subserver", "server-ca", "root", "caserver"));
    ASSERT_TRUE(pki.issue("leaf", "P7-0042-gateway", "sub", "leaf"));
    ASSERT_TRUE(pki.issue("leafserver", "P7-0042-gateway", "subserver", "leaf"));
    ASSERT_TRUE(pki.issue("expired", "P7-0042-gateway", "sub", "leaf", -1));

    CliGateway gw;
    pt7pb::STATUS st;
    st.set_serialnumber("P7-0042");
    gw.peer.setStatus(st);
    struct Case {
        std::string leaf;
        std::string certFile;
        bool valid;
    };
    // The chains are root, sub, leaf and root, subserver, leafserver. Both leaves use the same
    // extension section, so the third case differs from the first in the issuer's key usage and
    // not in the leaf.
    const Case cases[] = {
        {"leaf", "sub.pem", true},               // the issuing CA alone, not self-signed
        {"leaf", "root.pem", false},             // the intermediate is missing
        {"leafserver", "subserver.pem", false},  // a CA without client-authentication usage
        {"expired", "sub.pem", false},
    };
    for (const auto& c : cases) {
        gw.peer.setCertificate(slurpFile(pki.dir / (c.leaf + ".der")));
        const CliRun r = runCli({"validate-cert", "--cert", pki.path(c.certFile)});
        EXPECT_EQ(r.out, c.valid ? "Valid\n" : "Invalid\n") << c.leaf << " " << c.certFile << r.err;
        EXPECT_EQ(r.status, c.valid ? 0 : 1) << c.leaf << " " << c.certFile;
        if (!c.valid) {
            EXPECT_TRUE(r.err.starts_with("x509: ")) << r.err;
        }
    }
}

TEST(Pt7CliUserErrors, UsageErrorsAndEscapedText)
{
    CliGateway gw;
    pt7pb::STATUS st;
    st.set_serialnumber("S9\x1b[2J\x07");
    gw.peer.setStatus(st);
    // An empty out accepts any output, because it is compared as a prefix, while err must match in
    // full. A bad flag before the command name gives "Incorrect Usage." and one after it
    // "Incorrect Usage:"; an unknown command ends with status 3.
    struct Case {
        std::vector<std::string> args;
        std::string timeout;  // PT7CLI_REPLY_TIMEOUT_MS, "-" for unset
        int status;
        std::string out;  // start of standard output
        std::string err;
    } cases[] = {
        {{"--debug=yes", "get-status"}, "3000", 1,
         "Incorrect Usage. invalid boolean value \"yes\" for -debug: parse error\n\nNAME:", ""},
        {{"gs", "--json=notabool"}, "3000", 1,
         "Incorrect Usage: invalid boolean value \"notabool\" for -json: parse error\n\nNAME:", ""},
        {{"-d=false", "gs", "-j=false"}, "3000", 0, "serialNumber: \"S9\\033[2J\\007\"", ""},
        {{"gs"}, "abc", 1, "",
         "invalid PT7CLI_REPLY_TIMEOUT_MS \"abc\": want a whole number of milliseconds from 0 to 86399999\n"},
        {{"gs"}, "-5", 1, "",
         "invalid PT7CLI_REPLY_TIMEOUT_MS \"-5\": want a whole number of milliseconds from 0 to 86399999\n"},
        {{"gs"}, "-", 0, "serialNumber", ""},
        {{"bo\x1b]0;gus\xc2\x9b"}, "3000", 3, "", "No help topic for 'bo\\x1b]0;gus\\u009b'\n"},
    };
    for (const auto& c : cases) {
        // A value set for one case would still be there for the next, so "-" has to remove the
        // variable and not just leave it alone.
        if (c.timeout == "-")
            ::unsetenv("PT7CLI_REPLY_TIMEOUT_MS");
        else
            ::setenv("PT7CLI_REPLY_TIMEOUT_MS", c.timeout.c_str(), 1);
        const CliRun r = runCli(c.args);
        EXPECT_EQ(r.status, c.status) << c.args[0] << " " << c.timeout << ": " << r.out << r.err;
        EXPECT_TRUE(r.out.starts_with(c.out)) << c.args[0] << ": " << r.out;
        EXPECT_EQ(r.err, c.err) << c.args[0];
    }
    ::setenv("PT7CLI_REPLY_TIMEOUT_MS", "3000", 1);
    const CliRun json = runCli({"gs", "-j"});
    EXPECT_EQ(json.out, "{\"serialNumber\":\"S9\\u001b[2J\\u0007\"}\n");
}
