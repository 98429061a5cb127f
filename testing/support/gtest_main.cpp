/*
 * Runs the tests with no application object, between isolateHome() and removeHome().
 */
#include <gtest/gtest.h>

#include "runresult.h"
#include "testhome.h"

int main(int argc, char** argv)
{
    fwtest::isolateHome();
    ::testing::InitGoogleTest(&argc, argv);
    const int rc = fwtest::runResult(RUN_ALL_TESTS());
    fwtest::removeHome();
    return rc;
}
