#include "clients.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <yaml-cpp/yaml.h>

#include "boundedread.h"
#include "client/client.h"
#include "client/service.h"
#include "client/shownurl.h"
#include "client/user.h"
#include "log.h"
#include "output.h"
#include "vntadmin.h"

#ifndef VNTADMIN_BACKEND_DOMAIN
#define VNTADMIN_BACKEND_DOMAIN "vantora.cloud"
#endif

namespace vntadmin {

std::unique_ptr<solvane::client::Client> backendClient;

namespace {

using Fail = std::unexpected<std::string>;

// Longest files read whole: the client configuration, a certificate, key or
// CA bundle, and any other file (map images, resources).
constexpr size_t s_maxConfigBytes = size_t(1) << 20;
constexpr size_t s_maxCertBytes = size_t(4) << 20;
constexpr size_t s_maxFileBytes = size_t(256) << 20;

// Regular files only: a folder, pipe or device is refused at once.
std::expected<std::string, std::string> readLimited(const std::string& path, size_t maxBytes)
{
    return fw::readBoundedFile(path, maxBytes);
}

std::string sslError(const std::string& fallback)
{
    const unsigned long e = ERR_get_error();
    ERR_clear_error();
    if (e == 0)
        return fallback;
    char buf[256];
    ERR_error_string_n(e, buf, sizeof buf);
    return fallback + ": " + buf;
}

// Checks that the two PEM files hold a certificate and its private key.
std::expected<void, std::string> loadKeyPair(const std::string& certFile, const std::string& keyFile)
{
    auto certText = readLimited(certFile, s_maxCertBytes);
    if (!certText)
        return Fail(certText.error());
    auto keyText = readLimited(keyFile, s_maxCertBytes);
    if (!keyText)
        return Fail(keyText.error());

    BIO* cb = BIO_new_mem_buf(certText->data(), static_cast<int>(certText->size()));
    X509* cert = PEM_read_bio_X509(cb, nullptr, nullptr, nullptr);
    BIO_free(cb);
    if (!cert) {
        ERR_clear_error();
        return Fail("tls: failed to find any PEM data in certificate input");
    }
    BIO* kb = BIO_new_mem_buf(keyText->data(), static_cast<int>(keyText->size()));
    EVP_PKEY* key = PEM_read_bio_PrivateKey(kb, nullptr, nullptr, nullptr);
    BIO_free(kb);
    if (!key) {
        X509_free(cert);
        ERR_clear_error();
        return Fail("tls: failed to find any PEM data in key input");
    }
    const bool match = X509_check_private_key(cert, key) == 1;
    EVP_PKEY_free(key);
    X509_free(cert);
    if (!match)
        return Fail(sslError("tls: private key does not match public key"));
    return {};
}

// Number of PEM certificates in the text.
int countCertificates(const std::string& text)
{
    BIO* b = BIO_new_mem_buf(text.data(), static_cast<int>(text.size()));
    int n = 0;
    while (X509* c = PEM_read_bio_X509(b, nullptr, nullptr, nullptr)) {
        X509_free(c);
        ++n;
    }
    BIO_free(b);
    ERR_clear_error();
    return n;
}

std::string scalar(const YAML::Node& entry, const char* key)
{
    const YAML::Node v = entry[key];
    if (!v || v.IsNull())
        return {};
    if (!v.IsScalar())
        throw YAML::Exception(v.Mark(), std::string("cannot decode ") + key + " into a text");
    return v.Scalar();
}

}  // namespace

std::expected<std::string, std::string> readFile(const std::string& path)
{
    return readLimited(path, s_maxFileBytes);
}

std::string backendDomain()
{
    return VNTADMIN_BACKEND_DOMAIN;
}

std::string expandEnv(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '$' || i + 1 >= text.size()) {
            out += text[i];
            continue;
        }
        std::string name;
        size_t end = i + 1;
        if (text[end] == '{') {
            const size_t close = text.find('}', end);
            if (close == std::string::npos) {
                out += text[i];
                continue;
            }
            name = text.substr(end + 1, close - end - 1);
            end = close + 1;
        } else {
            while (end < text.size() && (std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '_'))
                ++end;
            name = text.substr(i + 1, end - i - 1);
            if (name.empty()) {
                out += text[i];
                continue;
            }
        }
        if (const char* v = std::getenv(name.c_str()))
            out += v;
        i = end - 1;
    }
    return out;
}

int TermWidth()
{
    winsize ws{};
    if (!::isatty(STDIN_FILENO) || ::ioctl(STDIN_FILENO, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0)
        return 80;
    return ws.ws_col;
}

namespace {

// While echo is off, a signal that ends the process first puts the
// terminal's settings back.
termios s_savedTerminal{};
const int s_endingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

void restoreTerminalAndDie(int sig)
{
    ::tcsetattr(STDIN_FILENO, TCSANOW, &s_savedTerminal);
    ::signal(sig, SIG_DFL);
    ::raise(sig);
}

}  // namespace

std::expected<std::string, std::string> readPassword()
{
    if (!::isatty(STDIN_FILENO))
        return Fail("error: standard input is not a terminal, cannot prompt for the password; set VNTADMIN_PASSWORD");
    termios old{};
    if (::tcgetattr(STDIN_FILENO, &old) != 0)
        return Fail(std::string("error: cannot read the terminal settings: ") + std::strerror(errno));
    s_savedTerminal = old;
    struct sigaction restore{};
    restore.sa_handler = restoreTerminalAndDie;
    sigemptyset(&restore.sa_mask);
    struct sigaction previous[std::size(s_endingSignals)]{};
    for (size_t i = 0; i < std::size(s_endingSignals); ++i)
        ::sigaction(s_endingSignals[i], &restore, &previous[i]);
    const auto putBackHandlers = [&] {
        for (size_t i = 0; i < std::size(s_endingSignals); ++i)
            ::sigaction(s_endingSignals[i], &previous[i], nullptr);
    };
    termios quiet = old;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    quiet.c_lflag |= ICANON | ISIG;
    quiet.c_iflag |= ICRNL;
    if (::tcsetattr(STDIN_FILENO, TCSANOW, &quiet) != 0) {
        const int err = errno;
        putBackHandlers();
        return Fail(std::string("error: cannot switch the terminal's echo off: ") + std::strerror(err));
    }
    std::string line;
    bool failed = false;
    int readErrno = 0;
    for (;;) {
        char c;
        const ssize_t n = ::read(STDIN_FILENO, &c, 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            failed = true;
            readErrno = errno;
            break;
        }
        if (n == 0 || c == '\n')
            break;
        line += c;
    }
    ::tcsetattr(STDIN_FILENO, TCSANOW, &old);
    putBackHandlers();
    if (failed)
        return Fail(std::string("error: cannot read the password: ") + std::strerror(readErrno));
    while (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}

std::expected<CliConfig, std::string> readConfig(const std::string& serverName)
{
    const char* path = std::getenv("VANTORA_CLI_CONFIG_PATH");
    if (!path || !*path)
        return Fail("error: VANTORA_CLI_CONFIG_PATH not set");
    const std::string file = path;
    auto text = readLimited(file, s_maxConfigBytes);
    if (!text)
        return Fail("error reading the client configuration: " + text.error());
    try {
        const YAML::Node root = YAML::Load(*text);
        if (!root || root.IsNull())
            return Fail("the client configuration " + file + " is empty");
        if (!root.IsMap())
            return Fail("the client configuration " + file + " is not a table of server names");
        const YAML::Node entry = root[serverName];
        CliConfig c;
        if (entry && entry.IsMap()) {
            c.BackendURL = scalar(entry, "backend_url");
            c.RouterURL = scalar(entry, "router_url");
            c.Cert = scalar(entry, "cert");
            c.Key = scalar(entry, "key");
            c.CA = scalar(entry, "ca");
        } else if (entry && !entry.IsNull()) {
            return Fail("the entry of " + quote(serverName) + " in the client configuration " + file +
                        " is not a table");
        }
        if (c.empty())
            return Fail(quote(serverName) + " not found in the config file");
        for (const auto& [key, value] : {std::pair{"cert", &c.Cert}, std::pair{"key", &c.Key}})
            if (value->empty())
                return Fail("the entry of " + quote(serverName) + " in the client configuration " + file +
                            " has no " + key);
        return c;
    } catch (const YAML::Exception& e) {
        return Fail("the client configuration " + file + " cannot be read: yaml: " + e.what());
    }
}

std::expected<std::unique_ptr<solvane::client::Client>, std::string> serviceClient(const std::string& serverName)
{
    auto config = readConfig(serverName);
    if (!config)
        return Fail(config.error());

    solvane::client::TLSSettings tls;
    tls.clientCertFile = expandEnv(config->Cert);
    tls.clientKeyFile = expandEnv(config->Key);
    if (auto ok = loadKeyPair(tls.clientCertFile, tls.clientKeyFile); !ok)
        return Fail(ok.error());

    if (config->CA == "InsecureSkipVerify") {
        tls.insecureSkipVerify = true;
    } else if (const std::string ca = expandEnv(config->CA); !ca.empty()) {
        auto pem = readLimited(ca, s_maxCertBytes);
        if (!pem)
            log.fatal("Error reading CA from file: " + pem.error());
        if (countCertificates(*pem) == 0)
            return Fail("failed to load root cert PEM from file " + config->CA);
        tls.caFile = ca;
    }
    return solvane::client::Client::NewClient(config->BackendURL, tls,
                                              std::make_unique<solvane::client::Service>("pt7cli"));
}

std::expected<void, std::string> connect()
{
    if (!token.empty() && connected)
        return {};
    if (!user.empty() && org.empty())
        return Fail("error: You must specify an org");
    if (server.empty())
        return Fail("error: Server is undefined");

    if (!user.empty()) {
        if (password.empty()) {
            print("Password: ");
            auto typed = readPassword();
            if (!typed)
                return Fail(typed.error());
            password = *typed;
            print("\n");
        }
        solvane::client::TLSSettings tls;
        tls.insecureSkipVerify = insecureSkipVerify;
        const std::string base =
            server.find(':') != std::string::npos ? server : "https://" + server + "-backend." + backendDomain();
        backendClient = solvane::client::Client::NewClient(
            base, tls, std::make_unique<solvane::client::User>(org, user, password));
        // From here on the address only shows in messages: without a user or password.
        server = solvane::client::shownUrl(server);
        // The login goes through the client's own token source, which keeps
        // the token, so the first request does not log in again.
        auto t = backendClient->tokenator().Token(*backendClient);
        if (!t)
            return Fail(t.error().message());
        token = *t;
    } else {
        auto made = serviceClient(server);
        if (!made) {
            backendClient.reset();
            return Fail(made.error());
        }
        backendClient = std::move(*made);
        auto t = backendClient->tokenator().Token(*backendClient);
        if (!t)
            return Fail(t.error().message());
        token = *t;
    }
    connected = true;
    return {};
}

}  // namespace vntadmin
