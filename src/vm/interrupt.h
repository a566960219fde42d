// Ctrl-C during an evaluation.  The front end's signal handler only sets the
// flag; the evaluator polls it on its function-call paths and turns it into
// the Interrupt exception, which unwinds to the loop.
#pragma once

#include <csignal>

namespace Global {

inline volatile std::sig_atomic_t interrupt_requested = 0;

// The interrupt: the loop prints "\n\nRestart.\n" and reads the next sentence.
struct Interrupt {
    const char* describe() const { return "Sys.Break"; }
};

[[noreturn]] void raise_interrupt();

inline void poll_interrupt() {
    if (interrupt_requested) raise_interrupt();
}

}  // namespace Global
