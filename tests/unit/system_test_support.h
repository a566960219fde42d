// The whole system's start-up, for unit tests that need the modules, the
// builtins and the types registered as the interpreter has them, and the
// snapshot that puts back what a test suite changed.
//
// The unit tests run one per process and all in one process, in any order:
// every test suite leaves the process as it found it (a listener takes a
// snapshot before each suite and puts it back after), so that no suite sees
// what another one started, registered, declared or replaced.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/dispatch_sig.h"
#include "core/global.h"
#include "core/valeur.h"

namespace SystemTest {

// Starts the system (again); the progress comments the start-up prints are
// swallowed so that tests reading standard output see only their own.
void start();

// Starts the system unless it is started: at most once in a test suite,
// since a suite that starts it leaves it counted as not started.
void start_once();

bool started();

// What the last start-up printed.
const std::string& startup_output();

// The module cells, the parameters, the registered types and whether the
// system is started.  When the snapshot ends, all is put back: when the
// whole system had been started, it is started again first, since a
// module's own start-up (a fresh environment, a dispatch table without the
// higher layers) undoes what the whole start-up did; otherwise the system
// counts as not started, so that the next test that needs it starts it
// afresh.
class Snapshot {
public:
    Snapshot();
    ~Snapshot();
    Snapshot(const Snapshot&) = delete;
    Snapshot& operator=(const Snapshot&) = delete;

private:
    bool system_;
    Dispatch_sig::Cells cells_;
    std::string (*printer_)(const Value&);
    Value handler_;
    Value top_level_;
    std::string (*render_argument_)(const Value&);
    void (*parse_hook_)(const std::string&);
    void (*add_word_hook_)(const std::string&);
    void (*flush_all_hook_)();
    std::vector<std::function<void()>> parameters_;  // each writes one cell back
    Valeur::TypeRegistry types_;
};

}  // namespace SystemTest
