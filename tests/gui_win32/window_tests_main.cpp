// Entry of the Win32 window tests. The process ends with ExitProcess once
// the results are written: tearing down the windows a test left costs
// seconds under Wine and checks nothing.

#include <gtest/gtest.h>

#include <cstdio>

#include "platform/windows_api.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    std::fflush(stdout);
    std::fflush(stderr);
    ExitProcess(static_cast<UINT>(result));
}
