// The segment parse is left out where the process may run on one processor
// only (taskset, a container's CPU set), even on a machine with more: a real
// affinity mask, set in a child process so that the suite keeps its own.

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include "deflate/segment_parse.h"
#include "platform/processors.h"

namespace tavzip {
namespace {

// Runs check in a child bound to the first `count` processors of this
// process's mask; its exit status is what check answers (0 for yes).
int InChildOn(int count, bool (*check)()) {
    const pid_t child = fork();
    if (child == 0) {
        cpu_set_t mine;
        CPU_ZERO(&mine);
        sched_getaffinity(0, sizeof mine, &mine);
        cpu_set_t set;
        CPU_ZERO(&set);
        for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < count; ++cpu)
            if (CPU_ISSET(cpu, &mine)) {
                CPU_SET(cpu, &set);
                ++taken;
            }
        if (sched_setaffinity(0, sizeof set, &set) != 0) _exit(2);
        _exit(check() ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(SegmentParseProcessors, OneAllowedProcessorKeepsTheLoopOnOneThread) {
    EXPECT_EQ(InChildOn(1, [] { return AvailableProcessors() == 1u; }), 0);
    EXPECT_EQ(InChildOn(1, [] { return !SegmentParseWanted(); }), 0);
    if (AvailableProcessors() < 2) GTEST_SKIP() << "this machine lets the process run on one processor only";
    EXPECT_EQ(InChildOn(2, [] { return AvailableProcessors() == 2u; }), 0);
    EXPECT_EQ(InChildOn(2, [] { return SegmentParseWanted(); }), 0);
}

}  // namespace
}  // namespace tavzip
