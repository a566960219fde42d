/*
 * Starts the interpreter's core with its standard output captured, and brings the process state
 * back between test suites. A listener registered during static initialization holds a snapshot
 * while a suite runs, and dropping it runs the restoring destructor. The started flag links the
 * two halves: start() sets it, and a snapshot reads it to decide whether the restore must start
 * the system again.
 */
#include "system_test_support.h"

#include <cstdio>
#include <memory>
#include <variant>

#include "builtins/dispatch.h"
#include "front/init.h"

namespace SystemTest {

namespace {

bool is_started = false;
std::string last_output;

// Brackets every test suite with a snapshot.
class SuiteSnapshots : public testing::EmptyTestEventListener {
    void OnTestSuiteStart(const testing::TestSuite&) override { found = std::make_unique<Snapshot>(); }
    void OnTestSuiteEnd(const testing::TestSuite&) override { found.reset(); }
    std::unique_ptr<Snapshot> found;
};

// Registration is a side effect of initializing this constant; GoogleTest takes ownership of the
// listener.
const bool listening = [] {
    testing::UnitTest::GetInstance()->listeners().Append(new SuiteSnapshots);
    return true;
}();

}  // namespace

void start() {
    // Flushed first, or text still buffered from earlier would land in the capture.
    std::fflush(stdout);
    testing::internal::CaptureStdout();
    Init::init_core();
    last_output = testing::internal::GetCapturedStdout();
    is_started = true;
}

void start_once() {
    if (!is_started) start();
}

bool started() { return is_started; }

const std::string& startup_output() { return last_output; }

Snapshot::Snapshot()
    : system_(is_started),
      cells_(Dispatch_sig::cells),
      printer_(Valeur::forward_prsvalue),
      handler_(Valeur::current_error_handler),
      top_level_(Valeur::top_level),
      render_argument_(Dispatch::render_argument),
      parse_hook_(Global::parse_hook),
      add_word_hook_(Global::add_word_hook),
      flush_all_hook_(Global::flush_all_hook),
      types_(Valeur::type_registry().copy()) {
    // The cells of the rows there now: a start-up adds the rows of the
    // higher layers' parameters.
    for (const Global::Parameter& p : Global::parameters())
        std::visit([this](const auto& c) { parameters_.push_back([cell = c.cell, was = *c.cell] { *cell = was; }); },
                   p.cell);
}

Snapshot::~Snapshot() {
    Valeur::type_registry() = std::move(types_);
    // Runs before the hooks and parameters are written back, so the saved values win over whatever
    // the start-up stores.
    if (system_) start();
    is_started = system_;
    Dispatch_sig::cells = cells_;
    Valeur::forward_prsvalue = printer_;
    Valeur::current_error_handler = handler_;
    Valeur::top_level = top_level_;
    Dispatch::render_argument = render_argument_;
    Global::parse_hook = parse_hook_;
    Global::add_word_hook = add_word_hook_;
    Global::flush_all_hook = flush_all_hook_;
    for (const auto& put_back : parameters_) put_back();
}

}  // namespace SystemTest
