#include "core/gil.h"

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdint>
#include <mutex>

#include "core/failure.h"
#include "core/global.h"

namespace Gil {

namespace {

// How long a waiting thread lets the holder run before it asks for the
// lock at the holder's next safe point.
constexpr auto kSwitchInterval = std::chrono::milliseconds(5);

// Never destroyed: a thread may still wait on them while the process exits.
std::mutex& m = *new std::mutex;
std::condition_variable& turn = *new std::condition_variable;
// Tickets handed out and the ticket being served, under m: the lock is free
// when serving == next_ticket.
uint64_t next_ticket = 0;
uint64_t serving = 0;

struct Start {
    void (*body)(void*);
    void* arg;
};

void* thread_main(void* p) {
    Start start = *static_cast<Start*>(p);
    delete static_cast<Start*>(p);
    Global::record_current_stack();
    acquire();
    start.body(start.arg);
    release();
    return nullptr;
}

}  // namespace

void acquire() {
    if (detail::held)
        throw Global::Failure(Global::internal_error("Gil.acquire", "the lock is already held by this thread"));
    std::unique_lock<std::mutex> l(m);
    const uint64_t ticket = next_ticket++;
    while (serving != ticket)
        if (turn.wait_for(l, kSwitchInterval) == std::cv_status::timeout && serving != ticket)
            detail::attention.fetch_or(1u, std::memory_order_relaxed);
    detail::attention.fetch_and(~1u, std::memory_order_relaxed);
    detail::held = true;
}

void release() {
    if (!detail::held)
        throw Global::Failure(Global::internal_error("Gil.release", "the lock is not held by this thread"));
    {
        std::lock_guard<std::mutex> l(m);
        detail::held = false;
        ++serving;
    }
    turn.notify_all();
}

void yield() {
    if (!detail::held) return;
    {
        std::lock_guard<std::mutex> l(m);
        // Nobody waits: keep running.
        if (next_ticket == serving + 1) {
            detail::attention.fetch_and(~1u, std::memory_order_relaxed);
            return;
        }
    }
    release();
    acquire();
}

void detail::yield_slow() {
    if (stop_requested()) throw Stopped{};
    if (attention.load(std::memory_order_relaxed) & 1u) yield();
}

void watch_stop_flag(std::atomic<bool>* flag) { detail::stop_flag = flag; }

void request_stop(std::atomic<bool>& flag) {
    if (!flag.exchange(true)) detail::attention.fetch_add(2u);
}

void stop_honoured(std::atomic<bool>& flag) {
    if (flag.exchange(false)) detail::attention.fetch_sub(2u);
}

void enter_loop_thread() {
    detail::loop_thread = true;
    detail::loop_marked.store(true);
    if (!detail::held) acquire();
}

bool spawn(pthread_t* thread, void (*body)(void*), void* arg, std::size_t stack_size) {
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0) return false;
    pthread_attr_setstacksize(&attr, stack_size);
    // The new thread inherits the signal mask: Ctrl-C stays with the loop.
    sigset_t sigint, old;
    sigemptyset(&sigint);
    sigaddset(&sigint, SIGINT);
    pthread_sigmask(SIG_BLOCK, &sigint, &old);
    auto* start = new Start{body, arg};
    int rc = pthread_create(thread, &attr, thread_main, start);
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    pthread_attr_destroy(&attr);
    if (rc != 0) {
        delete start;
        return false;
    }
    return true;
}

void join(pthread_t thread) {
    Unlocked u;
    pthread_join(thread, nullptr);
}

}  // namespace Gil
