/*
 * Builds a small certificate hierarchy on disk by running the openssl command step by step.
 * create() sets the folder and makes both CAs and their certificates; createServerCert() later
 * signs more server certificates with the CA key left there. Both go through run(), and their &&
 * chains end at the first failing step, whose arguments stay in m_error.
 */
#include "testpki.h"

#include <cstdlib>
#include <fstream>

namespace fwpeer {

bool TestPki::run(const std::string& args)
{
    // The cd lets args use bare file names; if it fails, && skips openssl and the status is
    // non-zero. Output is appended, so the log keeps earlier steps.
    const std::string cmd = "cd '" + m_dir.string() + "' && openssl " + args + " >>openssl.log 2>&1";
    if (std::system(cmd.c_str()) != 0) {
        m_error = "openssl failed: " + args;
        return false;
    }
    return true;
}

bool TestPki::create(const std::filesystem::path& dir)
{
    m_dir = dir;
    std::filesystem::create_directories(dir);
    {
        // The inner block closes, and so flushes, both streams before openssl reads the files.
        std::ofstream ext(dir / "server.ext");
        ext << "subjectAltName=IP:127.0.0.1,DNS:localhost\n"
               "extendedKeyUsage=serverAuth\n";
        std::ofstream cext(dir / "client.ext");
        cext << "extendedKeyUsage=clientAuth\n";
    }
    // -nodes leaves the keys unencrypted, so no step waits for a passphrase.
    const std::string key = "-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
    return run("req -x509 " + key + " -keyout ca.key -out ca.pem -days 2 -subj /CN=Test-CA")
        && run("req -x509 " + key + " -keyout other-ca.key -out other-ca.pem -days 2 -subj /CN=Other-CA")
        && run("req " + key + " -keyout server.key -out server.csr -subj /CN=127.0.0.1")
        && run("x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out server.pem -days 2 -extfile server.ext")
        && run("req " + key + " -keyout client.key -out client.csr -subj /CN=pt7cli")
        && run("x509 -req -in client.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out client.pem -days 2 -extfile client.ext")
        && run("req " + key + " -keyout other-client.key -out other-client.csr -subj /CN=intruder")
        && run("x509 -req -in other-client.csr -CA other-ca.pem -CAkey other-ca.key -CAcreateserial -out other-client.pem -days 2 -extfile client.ext");
}

bool TestPki::createServerCert(const std::string& name, const std::vector<std::string>& dnsNames)
{
    {
        std::ofstream ext(m_dir / (name + ".ext"));
        // Names a.test and b.test give subjectAltName=DNS:a.test,DNS:b.test.
        ext << "subjectAltName=";
        for (size_t i = 0; i < dnsNames.size(); ++i)
            ext << (i ? "," : "") << "DNS:" << dnsNames[i];
        ext << "\nextendedKeyUsage=serverAuth\n";
    }
    const std::string key = "-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
    const std::string cn = dnsNames.empty() ? name : dnsNames.front();
    return run("req " + key + " -keyout " + name + ".key -out " + name + ".csr -subj /CN=" + cn)
        && run("x509 -req -in " + name + ".csr -CA ca.pem -CAkey ca.key -CAcreateserial -out " + name
               + ".pem -days 2 -extfile " + name + ".ext");
}

}  // namespace fwpeer
