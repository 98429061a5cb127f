// Stand-in for the smart-card tools: run as pkcs15-tool it prints the test
// CA's certificate or public key, run as pkcs15-crypt it signs the digest on
// standard input with the CA key and prints r and s raw. Its folder
// (PT7_STANDIN_DIR) holds ca.pem, ca.key, pub.pem, pin and mode.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>

#include <openssl/ec.h>
#include <openssl/ecdsa.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

namespace {

// Set by main() before any helper runs; the file names below are relative to it.
std::string dir;

// A missing file reads as an empty string, so without a mode file no special mode applies.
std::string slurp(const std::string& name)
{
    std::ifstream in(dir + "/" + name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

int tool(const std::string& what, const std::string& mode)
{
    if (mode == "fail") return 2;
    if (mode == "nopem") {
        std::cout << "Using reader with a card: Test Reader\nno object found\n";
        return 0;
    }
    // In mode "pubkey" even a certificate request gets the public key.
    const bool cert = what == "--read-certificate" && mode != "pubkey";
    std::cout << "Using reader with a card: Test Reader\n" << slurp(cert ? "ca.pem" : "pub.pem");
    return 0;
}

int crypt(const std::string& mode)
{
    std::string input((std::istreambuf_iterator<char>(std::cin)), {});
    // Saved before the PIN check, so a refused run leaves its input behind too.
    std::ofstream(dir + "/stdin.bin", std::ios::binary) << input;
    const size_t nl = input.find('\n');
    std::string expected = slurp("pin");
    while (!expected.empty() && expected.back() == '\n') expected.pop_back();
    // The first line is the PIN and the rest is the digest. Only the first newline splits them, so
    // a binary digest may contain the byte 0x0A.
    if (nl == std::string::npos || input.substr(0, nl) != expected) {
        std::cerr << "PIN code incorrect\n";
        return 1;
    }
    // Tested after the PIN, so a wrong PIN exits with 1 in this mode too.
    if (mode == "fail") return 3;
    const std::string digest = input.substr(nl + 1);
    FILE* f = std::fopen((dir + "/ca.key").c_str(), "r");
    EVP_PKEY* pkey = f ? PEM_read_PrivateKey(f, nullptr, nullptr, nullptr) : nullptr;
    if (f) std::fclose(f);
    if (!pkey) return 4;
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(pkey, nullptr);
    unsigned char der[128];
    size_t derLen = sizeof der;
    if (!ctx || EVP_PKEY_sign_init(ctx) != 1 ||
        EVP_PKEY_sign(ctx, der, &derLen, reinterpret_cast<const unsigned char*>(digest.data()), digest.size()) != 1)
        return 5;
    const unsigned char* p = der;
    ECDSA_SIG* sig = d2i_ECDSA_SIG(nullptr, &p, static_cast<long>(derLen));
    unsigned char raw[64];
    // Padding to 32 bytes keeps s at offset 32 even when r has leading zero bytes.
    BN_bn2binpad(ECDSA_SIG_get0_r(sig), raw, 32);
    BN_bn2binpad(ECDSA_SIG_get0_s(sig), raw + 32, 32);
    // "short" drops the last byte of s; "newline" makes the output 65 bytes.
    std::cout.write(reinterpret_cast<char*>(raw), mode == "short" ? 63 : 64);
    if (mode == "newline") std::cout << '\n';
    ECDSA_SIG_free(sig);
    EVP_PKEY_CTX_free(ctx);
    EVP_PKEY_free(pkey);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    const char* d = std::getenv("PT7_STANDIN_DIR");
    if (!d) return 9;
    dir = d;
    std::string args;
    for (int i = 1; i < argc; ++i) args += std::string(argv[i]) + "\n";
    // Each run overwrites the log, one argument per line.
    std::ofstream(dir + "/args.log") << args;
    std::string mode = slurp("mode");
    std::string name = argv[0];
    // Without a slash find_last_of() gives npos, and npos + 1 is 0, so the whole name is kept.
    name = name.substr(name.find_last_of('/') + 1);
    if (name == "pkcs15-tool") return tool(argc > 1 ? argv[1] : "", mode);
    if (name == "pkcs15-crypt") return crypt(mode);
    return 9;
}
