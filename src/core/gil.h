// The global interpreter lock.
//
// Interpreter code -- evaluation, reference counts, the environment, the
// type registry, every table and every value -- runs only in the thread
// that holds this one lock: the loop's thread, or the thread of a playing
// stream while it serves its commands and runs a step.  That is what lets
// reference counts and the shared tables go without atomic operations.
//
// The holder gives the lock up in two ways:
//  - around every call that can block: reading input, sleeping, waiting
//    for a child process, waiting on a channel (Unlocked, below).  A thread
//    must not touch any value while it does not hold the lock;
//  - at the evaluator's safe points (safe_point, called by every poll of
//    the interrupt flag: the guard on every call path of the evaluator and
//    the loops that answer Ctrl-C), when another thread has been waiting
//    for longer than one switch interval.  A playing stream thus
//    never freezes the prompt, and a long evaluation at the prompt never
//    starves a stream.  The test costs one relaxed atomic load.
//
// Hand-over is first come, first served (a ticket lock): a thread that
// yields queues behind the threads already waiting, so two busy threads
// alternate, one interval each.
//
// Ctrl-C belongs to the loop's thread.  Threads started with spawn block
// SIGINT, so the signal is always delivered to the loop's thread, and only
// that thread turns the interrupt flag into the Interrupt exception
// (on_loop_thread).
//
// Threads started with spawn hold the lock while their body runs and have
// their stack bounds recorded for the recursion guard.  Such a thread can
// be asked to stop: at its next safe point it raises Gil::Stopped, which
// unwinds whatever interpreter code it runs (its blocking waits look at the
// same flag).
#pragma once

#include <atomic>
#include <cstddef>

#include <pthread.h>

namespace Gil {

// Raised at a safe point of a thread that was asked to stop.
struct Stopped {
    const char* describe() const { return "Gil.Stopped"; }
};

namespace detail {
// Bit 0: a thread has waited for the lock longer than the switch interval;
// the bits above count the stop requests not yet honoured.
inline std::atomic<unsigned> attention{0};
inline thread_local bool held = false;
inline thread_local std::atomic<bool>* stop_flag = nullptr;
inline thread_local bool loop_thread = false;
inline std::atomic<bool> loop_marked{false};
void yield_slow();
}  // namespace detail

// Takes the lock for the calling thread, waiting for its turn.
void acquire();
// Gives the lock up; the calling thread must hold it.
void release();
// Whether the calling thread holds the lock.
inline bool held() { return detail::held; }

// Gives the lock to the threads waiting for it, then waits for its turn.
// A thread that does not hold the lock does nothing.
void yield();
// The safe point of the evaluator: yields when another thread has waited
// for longer than the switch interval.
inline void safe_point() {
    if (detail::attention.load(std::memory_order_relaxed)) [[unlikely]]
        detail::yield_slow();
}

// Stop requests.  A thread names the flag that asks it to stop (null: it
// cannot be asked); request_stop raises the flag of a thread that has not
// ended, and the thread calls stop_honoured once it has seen the request,
// so that safe points go back to their fast path.
void watch_stop_flag(std::atomic<bool>* flag);
void request_stop(std::atomic<bool>& flag);
void stop_honoured(std::atomic<bool>& flag);
// Whether the calling thread has been asked to stop.
inline bool stop_requested() { return detail::stop_flag && detail::stop_flag->load(std::memory_order_relaxed); }

// Marks the calling thread as the loop's thread and takes the lock for it.
void enter_loop_thread();
// Whether the calling thread is the loop's thread (or no thread was
// marked: a program without a loop, such as the unit tests).
inline bool on_loop_thread() {
    return detail::loop_thread || !detail::loop_marked.load(std::memory_order_relaxed);
}

// The lock released for the scope of a blocking call, and taken again at
// its end (also when the call throws).  A thread that does not hold the
// lock is left as it is.
class Unlocked {
public:
    Unlocked() : was_held_(detail::held) {
        if (was_held_) release();
    }
    ~Unlocked() {
        if (was_held_) acquire();
    }
    Unlocked(const Unlocked&) = delete;
    Unlocked& operator=(const Unlocked&) = delete;

private:
    bool was_held_;
};

// Starts a thread that runs body(arg) holding the lock, with SIGINT
// blocked and a stack of stack_size bytes whose bounds the recursion guard
// knows.  Returns false when no thread could be created.
bool spawn(pthread_t* thread, void (*body)(void*), void* arg, std::size_t stack_size);
// Waits for a spawned thread to end, the lock released meanwhile.
void join(pthread_t thread);

}  // namespace Gil
