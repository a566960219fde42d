// Ctrl-C during an evaluation.  The front end's signal handler only sets the
// flag; the evaluator polls it on its function-call paths (Kombinator::guard)
// and turns it into the Interrupt exception, which unwinds to the loop.
#pragma once

#include <atomic>
#include <csignal>

#include "core/gil.h"

namespace Global {

// An atomic, not a volatile: the signal handler and the loop write it while
// stream threads read it at their safe points.  Lock-free, so the handler
// may store to it.
inline std::atomic<std::sig_atomic_t> interrupt_requested{0};
static_assert(std::atomic<std::sig_atomic_t>::is_always_lock_free);

// The interrupt: the loop prints "\n\nRestart.\n" and reads the next sentence.
struct Interrupt {
    const char* describe() const { return "Sys.Break"; }
};

[[noreturn]] void raise_interrupt();

// Only the loop's thread takes the interrupt (a stream's thread does not
// even read the flag, which the signal handler writes).  Every loop that
// answers Ctrl-C is also a safe point of the interpreter lock, where a
// waiting thread gets its turn.
inline void poll_interrupt() {
    if (Gil::on_loop_thread() && interrupt_requested) raise_interrupt();
    Gil::safe_point();
}

// The poll of a builtin's own loop whose length the program chooses (a
// count, the occurrences of a bag, the elements converted or sorted) and
// whose body calls nothing that polls: a real poll every 4096 turns keeps
// Ctrl-C prompt for a cost of one increment a turn.
inline void poll_interrupt_sometimes() {
    thread_local unsigned turns = 0;
    if ((++turns & 0xfffu) == 0) [[unlikely]]
        poll_interrupt();
}

}  // namespace Global
