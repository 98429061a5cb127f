#pragma once
// The most heap bytes held at once while a piece of code runs, counted by the
// address sanitizer's allocation hooks (the test build's allocator).

#include <atomic>
#include <cstddef>
#include <fstream>
#include <string>

#if defined(__SANITIZE_ADDRESS__)
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*mallocHook)(const volatile void*, size_t),
                                                         void (*freeHook)(const volatile void*));
extern "C" size_t __sanitizer_get_allocated_size(const volatile void* p);
#endif

namespace fwtest {

class HeapPeak
{
public:
    static bool available()
    {
#if defined(__SANITIZE_ADDRESS__)
        return true;
#else
        return false;
#endif
    }

    // The most the process held in memory (VmHWM) since the start or the
    // last reset, in MiB; -1 when not known.
    static long long residentPeakMiB()
    {
        std::ifstream status("/proc/self/status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind("VmHWM:", 0) == 0)
                return std::stoll(line.substr(6)) / 1024;
        return -1;
    }
    // Starts the resident peak afresh from what the process holds now.
    static bool resetResidentPeak()
    {
        std::ofstream refs("/proc/self/clear_refs");
        return bool(refs << "5" << std::flush);
    }

    // Peak bytes above the level at the call's start; 0 when not available.
    template <typename F>
    static long long during(F&& f)
    {
#if defined(__SANITIZE_ADDRESS__)
        static const bool installed = __sanitizer_install_malloc_and_free_hooks(&onMalloc, &onFree) != 0;
        (void)installed;
        s_current = 0;
        s_peak = 0;
        s_on = true;
        f();
        s_on = false;
        return s_peak.load();
#else
        f();
        return 0;
#endif
    }

private:
#if defined(__SANITIZE_ADDRESS__)
    static void onMalloc(const volatile void*, size_t size)
    {
        if (!s_on)
            return;
        const long long now = s_current += (long long)size;
        long long peak = s_peak.load();
        while (now > peak && !s_peak.compare_exchange_weak(peak, now)) {
        }
    }
    static void onFree(const volatile void* p)
    {
        if (s_on && p)
            s_current -= (long long)__sanitizer_get_allocated_size(p);
    }
#endif
    static inline std::atomic<bool> s_on {false};
    static inline std::atomic<long long> s_current {0};
    static inline std::atomic<long long> s_peak {0};
};

}  // namespace fwtest
