// A small mutating fuzz driver for compilers without libFuzzer. It takes the
// libFuzzer flags it needs (-runs=N, -max_total_time=S, -seed=N) and seed
// files or folders, and feeds mutated seeds to LLVMFuzzerTestOneInput.
// Crashes are reported by the sanitizers (the driver installs no signal
// handlers of its own); the input that crashed is written to
// fuzz-crash-input so it can be replayed. Each input, seeds included, is
// recorded before it runs.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" void __sanitizer_set_death_callback(void (*callback)()) __attribute__((weak));

namespace {

using Bytes = std::vector<uint8_t>;

const Bytes* g_current = nullptr;

const char s_crashFile[] = "fuzz-crash-input";

void writeInput(const Bytes& b)
{
    if (FILE* f = std::fopen(s_crashFile, "wb")) {
        std::fwrite(b.data(), 1, b.size(), f);
        std::fclose(f);
    }
}

// Sanitizer death callback: the report is printed; keep the input beside it.
void writeCurrentInput()
{
    if (!g_current)
        return;
    writeInput(*g_current);
    std::fprintf(stderr, "fuzz: input written to %s (%zu bytes)\n", s_crashFile, g_current->size());
}

// Without a sanitizer nothing runs at a crash, so the input goes to the file first.
void run(const Bytes& b)
{
    g_current = &b;
    if (!__sanitizer_set_death_callback)
        writeInput(b);
    LLVMFuzzerTestOneInput(b.data(), b.size());
    g_current = nullptr;
}

Bytes readFile(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

void mutate(Bytes& b, std::mt19937_64& rng, const std::vector<Bytes>& seeds)
{
    static const uint8_t interesting[] = {0, 1, 0x7f, 0x80, 0xff, 0x7d, 0x7e, '<', '>', '"', ':', '\n', '0', '9'};
    const int steps = 1 + int(rng() % 8);
    for (int s = 0; s < steps; ++s) {
        switch (rng() % 7) {
        case 0:
            if (!b.empty())
                b[rng() % b.size()] ^= uint8_t(1u << (rng() % 8));
            break;
        case 1:
            if (!b.empty())
                b[rng() % b.size()] = interesting[rng() % sizeof interesting];
            break;
        case 2:
            if (!b.empty())
                b[rng() % b.size()] = uint8_t(rng());
            break;
        case 3: {
            const size_t pos = b.empty() ? 0 : rng() % (b.size() + 1);
            b.insert(b.begin() + long(pos), uint8_t(rng()));
            break;
        }
        case 4:
            if (!b.empty()) {
                const size_t pos = rng() % b.size();
                const size_t len = 1 + rng() % std::min<size_t>(16, b.size() - pos);
                b.erase(b.begin() + long(pos), b.begin() + long(pos + len));
            }
            break;
        case 5:
            if (!b.empty()) {
                const size_t pos = rng() % b.size();
                const size_t len = 1 + rng() % std::min<size_t>(32, b.size() - pos);
                Bytes chunk(b.begin() + long(pos), b.begin() + long(pos + len));
                b.insert(b.begin() + long(rng() % (b.size() + 1)), chunk.begin(), chunk.end());
            }
            break;
        case 6:
            if (!seeds.empty()) {
                const Bytes& other = seeds[rng() % seeds.size()];
                if (!other.empty()) {
                    const size_t pos = rng() % other.size();
                    const size_t cut = b.empty() ? 0 : rng() % b.size();
                    b.resize(cut);
                    b.insert(b.end(), other.begin() + long(pos), other.end());
                }
            }
            break;
        }
    }
    if (b.size() > (1u << 20))
        b.resize(1u << 20);
}

}  // namespace

int main(int argc, char** argv)
{
    long runs = -1;
    long seconds = 0;
    unsigned long long seed = std::random_device{}();
    std::vector<Bytes> seeds;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a.rfind("-runs=", 0) == 0)
            runs = std::atol(a.c_str() + 6);
        else if (a.rfind("-max_total_time=", 0) == 0)
            seconds = std::atol(a.c_str() + 16);
        else if (a.rfind("-seed=", 0) == 0)
            seed = std::strtoull(a.c_str() + 6, nullptr, 10);
        else if (a.rfind("-", 0) == 0)
            continue;  // other libFuzzer flags mean nothing here
        else if (std::filesystem::is_directory(a)) {
            for (const auto& e : std::filesystem::directory_iterator(a))
                if (e.is_regular_file())
                    seeds.push_back(readFile(e.path()));
        } else if (std::filesystem::exists(a)) {
            seeds.push_back(readFile(a));
        }
    }
    if (seeds.empty())
        seeds.push_back({});
    if (runs < 0 && seconds <= 0)
        runs = 100000;
    if (__sanitizer_set_death_callback)
        __sanitizer_set_death_callback(writeCurrentInput);

    for (const Bytes& s : seeds)
        run(s);

    std::mt19937_64 rng(seed);
    const auto start = std::chrono::steady_clock::now();
    long done = 0;
    for (;; ++done) {
        if (runs >= 0 && done >= runs)
            break;
        if (seconds > 0 && (done & 63) == 0
            && std::chrono::steady_clock::now() - start > std::chrono::seconds(seconds))
            break;
        Bytes input = seeds[rng() % seeds.size()];
        mutate(input, rng, seeds);
        run(input);
    }
    std::cout << "fuzz: " << done << " inputs, seed " << seed << ", no crash\n";
    if (!__sanitizer_set_death_callback)
        std::remove(s_crashFile);  // the last input ran through
    return 0;
}
