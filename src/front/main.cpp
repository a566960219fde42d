// The VYR interpreter's entry point.
#include <cstdio>

#include "core/global.h"
#include "core/init.h"

namespace {

int interpreter_main(void*) {
    Init::init_all();
    Global::flush_all();
    return 0;
}

}  // namespace

int main() { return Global::run_with_large_stack(interpreter_main, nullptr); }
