// The whole system's start-up, for unit tests that need the modules, the
// builtins and the types registered as the interpreter has them.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>

#include "front/init.h"

namespace SystemTest {

// Starts the system once per process; the progress comments the start-up
// prints are swallowed so that tests reading standard output see only
// their own.
inline void start_once() {
    static bool done = false;
    if (done) return;
    done = true;
    std::fflush(stdout);
    testing::internal::CaptureStdout();
    Init::init_core();
    testing::internal::GetCapturedStdout();
}

}  // namespace SystemTest
