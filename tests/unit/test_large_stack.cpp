// The large stack the interpreter runs on: its bounds while a job runs, the
// guard of deep recursion, nesting, and the ways down when no large stack
// can be had.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/failure.h"
#include "core/global.h"

namespace {

struct Probe {
    const char* floor = nullptr;
    size_t depth_reached = 0;
    std::string error;
    int nested = 0;
};

// About a kilobyte a frame; each frame's buffer is read by the next one,
// so that every frame stays on the stack.
size_t descend(size_t depth, size_t limit, const volatile char* parent) {
    volatile char frame[1000];
    frame[0] = static_cast<char>(parent[0] + 1);
    Global::check_stack();
    if (depth == limit) return depth;
    size_t reached = descend(depth + 1, limit, frame);
    return frame[0] == static_cast<char>(parent[0] + 1) ? reached : 0;
}

size_t descend(size_t limit) {
    volatile char start[1] = {0};
    return descend(0, limit, start);
}

int deep_job(void* p) {
    auto* probe = static_cast<Probe*>(p);
    probe->floor = Global::stack_floor;
    // 24 MB of frames: three times the stack the process starts with, and
    // within the smaller stack of the sanitizer builds.
    probe->depth_reached = descend(24 * 1024);
    try {
        descend(SIZE_MAX);
    } catch (const Global::Erreur& e) {
        probe->error = e.msg;
    }
    return 7;
}

int inner_job(void*) { return Global::stack_floor != nullptr ? 5 : -1; }

int outer_job(void* p) {
    auto* probe = static_cast<Probe*>(p);
    const char* floor = Global::stack_floor;
    probe->nested = Global::run_with_large_stack(inner_job, nullptr);
    // Back from the inner job, this job's bounds hold again.
    if (Global::stack_floor != floor) probe->nested = -2;
    return 1;
}

TEST(LargeStack, AJobRunsDeepAndItsRecursionEndsInAnError) {
    const char* before = Global::stack_floor;
    Probe probe;
    EXPECT_EQ(Global::run_with_large_stack(deep_job, &probe), 7);
    EXPECT_NE(probe.floor, nullptr);
    EXPECT_EQ(probe.depth_reached, 24u * 1024);
    EXPECT_EQ(probe.error, "stack overflow: the recursion is too deep");
    // The caller's bounds are its own again.
    EXPECT_EQ(Global::stack_floor, before);
}

TEST(LargeStack, JobsNestAndEachKeepsItsBounds) {
    Probe probe;
    EXPECT_EQ(Global::run_with_large_stack(outer_job, &probe), 1);
    EXPECT_EQ(probe.nested, 5);
}

int small_job(void*) {
    Global::check_stack();
    return 3;
}

TEST(LargeStackDeathTest, WithNoRoomForALargeStackTheJobRunsWhereItIs) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            // An address space a little larger than what the process holds:
            // neither a stack of its own nor a thread's fits.
            long pages = 0;
            if (FILE* f = std::fopen("/proc/self/statm", "r")) {
                if (std::fscanf(f, "%ld", &pages) != 1) pages = 0;
                std::fclose(f);
            }
            rlimit r{};
            r.rlim_cur = r.rlim_max = static_cast<rlim_t>(pages) * 4096 + (size_t(32) << 20);
            if (pages == 0 || setrlimit(RLIMIT_AS, &r) != 0) std::exit(1);
            std::exit(Global::run_with_large_stack(small_job, nullptr));
        },
        testing::ExitedWithCode(3), "");
}

}  // namespace
