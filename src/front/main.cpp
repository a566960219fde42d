// The VYR interpreter's entry point: every module is initialised, then the
// loop runs, on a large stack so that deep recursion in user programs ends
// in an error report rather than a crash.
#include <csignal>
#include <cstdio>

#include <pthread.h>

#include "core/failure.h"
#include "core/gil.h"
#include "core/global.h"
#include "front/eval.h"
#include "front/init.h"

namespace {

struct Args {
    int argc;
    char** argv;
};

int interpreter_main(void* p) {
    auto* a = static_cast<Args*>(p);
    // Ctrl-C must reach the thread that reads and evaluates (the starting
    // thread itself, unless the large stack is another thread's), so that a
    // read waiting for input is interrupted and ends the input.
    sigset_t sigint;
    sigemptyset(&sigint);
    sigaddset(&sigint, SIGINT);
    pthread_sigmask(SIG_UNBLOCK, &sigint, nullptr);
    Gil::enter_loop_thread();
    try {
        Init::init_all();
    } catch (const Global::Failure& f) {
        // A module refused to start (a misspelt implementation name, a case
        // list that disagrees with the index): nothing can run.
        std::fprintf(stderr, "Internal error at start-up: %s\n", f.text.c_str());
        return 2;
    }
    Eval::main(a->argc, a->argv);
}

}  // namespace

int main(int argc, char** argv) {
    Args a{argc, argv};
    // Should the interpreter run on a thread of its own, the starting thread
    // only waits for it: it must not take the keyboard interrupt in its place.
    sigset_t sigint;
    sigemptyset(&sigint);
    sigaddset(&sigint, SIGINT);
    pthread_sigmask(SIG_BLOCK, &sigint, nullptr);
    return Global::run_with_large_stack(interpreter_main, &a);
}
