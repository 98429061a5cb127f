#include <gtest/gtest.h>

#include <QApplication>
#include <QStandardPaths>

#include <execinfo.h>

#include <mutex>
#include <set>
#include <vector>

#include "quitting.h"
#include "runresult.h"
#include "shortaddresscache.h"
#include "testhome.h"
#include "windowthread.h"

// Where a sanitizer runtime is linked, the fault's stack is printed with it.
extern "C" void __sanitizer_print_stack_trace() __attribute__((weak));

// Freed memory is filled: a freed record read inside Qt's own (uninstrumented) code, a QString
// copied from it, then meets garbage instead of the old values. ASAN_OPTIONS still override.
extern "C" __attribute__((visibility("default"), used)) const char* __asan_default_options()
{
    return "max_free_fill_size=65536";
}

namespace {

// The call chains caught in the running test: each is printed and failed once, however often
// the test goes through it.
std::mutex s_caughtLock;
std::set<std::vector<void*>> s_caught;

// An exchange with any device begun on the window's thread fails the test that made it.
void windowThreadExchange(const QString& device)
{
    std::vector<void*> chain(64);
    chain.resize(size_t(::backtrace(chain.data(), int(chain.size()))));
    {
        std::lock_guard locked(s_caughtLock);
        if (!s_caught.insert(std::move(chain)).second)
            return;
    }
    if (__sanitizer_print_stack_trace)
        __sanitizer_print_stack_trace();
    ADD_FAILURE() << "an exchange with " << device.toStdString() << " on the window's thread";
}

// Each case starts with what the process holds for all its life as a fresh
// program has it, whatever the cases before it left there.
class CleanStart : public ::testing::EmptyTestEventListener
{
    void OnTestStart(const ::testing::TestInfo&) override
    {
        fwtest::clearQuitting();
        ShortAddressCache::Instance()->clear();
        std::lock_guard locked(s_caughtLock);
        s_caught.clear();
    }
};

}  // namespace

// Tests run with a real event loop on the offscreen platform, in a
// temporary home, with the settings and data folders in test mode.
int main(int argc, char** argv)
{
    fwtest::isolateHome();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setOrganizationName(QStringLiteral("Vantora Software"));
    QCoreApplication::setApplicationName(QStringLiteral("Fieldwright"));
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new CleanStart);
    WindowThread::setFaultHandler(windowThreadExchange);
    int rc = 0;
    {
        QApplication app(argc, argv);
        WindowThread::set(app.thread());
        rc = fwtest::runResult(RUN_ALL_TESTS());
        WindowThread::set(nullptr);
    }
    fwtest::removeHome();
    return rc;
}
