#pragma once
#include <gtest/gtest.h>

namespace fwtest {

// Exit code of a run whose every case was skipped (a test service such as the
// PostgreSQL cluster is missing): CTest reports such an entry as skipped, not
// passed. A run with a failure keeps its failing code.
inline constexpr int kAllSkipped = 77;

inline int runResult(int rc)
{
    const auto& unit = *::testing::UnitTest::GetInstance();
    if (rc == 0 && unit.test_to_run_count() > 0 && unit.skipped_test_count() == unit.test_to_run_count())
        return kAllSkipped;
    return rc;
}

}  // namespace fwtest
