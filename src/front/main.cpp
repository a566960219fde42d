// The VYR interpreter's entry point: every module is initialised, then the
// loop runs, on a thread with a large stack so that deep recursion in user
// programs ends in an error report rather than a crash.
#include "core/global.h"
#include "core/init.h"
#include "front/eval.h"

namespace {

struct Args {
    int argc;
    char** argv;
};

int interpreter_main(void* p) {
    auto* a = static_cast<Args*>(p);
    Init::init_all();
    Eval::main(a->argc, a->argv);
}

}  // namespace

int main(int argc, char** argv) {
    Args a{argc, argv};
    return Global::run_with_large_stack(interpreter_main, &a);
}
