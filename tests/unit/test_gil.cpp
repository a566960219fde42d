// The global interpreter lock: mutual exclusion, hand-over at safe points,
// release around blocking calls, and the threads it starts.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include <csignal>
#include <pthread.h>

#include "core/gil.h"

namespace {

// Acquires the lock for the test's thread, and gives it back at the end.
struct Holding {
    Holding() { Gil::acquire(); }
    ~Holding() {
        if (Gil::held()) Gil::release();
    }
};

// State shared by the spawned threads, touched only under the lock (plain
// ints on purpose: a lapse of exclusion loses increments, and
// ThreadSanitizer reports the race).
struct Shared {
    int counter = 0;
    int switches = 0;  // how often the writer changed
    int last = -1;
    int own[3] = {0, 0, 0};
};

struct Worker {
    Shared* s;
    int id;
};

// Counts for 30 ms of its own running time, passing safe points.
void count_up(void* p) {
    auto* w = static_cast<Worker*>(p);
    Shared& s = *w->s;
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(30);
    while (std::chrono::steady_clock::now() < until) {
        for (int i = 0; i < 1000; ++i) {
            ++s.counter;
            ++s.own[w->id];
            if (s.last != w->id) {
                ++s.switches;
                s.last = w->id;
            }
            Gil::safe_point();
        }
    }
}

TEST(Gil, SpawnedThreadsRunExclusivelyAndTakeTurns) {
    Holding h;
    Shared s;
    Worker a{&s, 0}, b{&s, 1}, self{&s, 2};
    pthread_t ta, tb;
    ASSERT_TRUE(Gil::spawn(&ta, count_up, &a, 1 << 20));
    ASSERT_TRUE(Gil::spawn(&tb, count_up, &b, 1 << 20));
    count_up(&self);  // the test's own thread competes too
    Gil::join(ta);
    Gil::join(tb);
    EXPECT_TRUE(Gil::held());
    EXPECT_EQ(s.counter, s.own[0] + s.own[1] + s.own[2]);
    // Waiting threads were let in at safe points, not only when a thread ended.
    EXPECT_GT(s.switches, 3);
}

struct Spin {
    std::atomic<bool> started{false};
    std::atomic<bool> stop{false};
};

// Runs interpreter code for ever (until told to stop), passing safe points.
void spin(void* p) {
    auto* s = static_cast<Spin*>(p);
    s->started = true;
    while (!s->stop.load()) Gil::safe_point();
}

TEST(Gil, ABusyThreadGivesTheLockUpAtSafePoints) {
    Holding h;
    Spin s;
    pthread_t t;
    ASSERT_TRUE(Gil::spawn(&t, spin, &s, 1 << 20));
    {
        Gil::Unlocked u;
        while (!s.started.load()) std::this_thread::yield();
    }
    // The spinning thread holds the lock now; taking it back must not wait
    // for the thread to end.
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < 20; ++i) {
        Gil::release();
        Gil::acquire();
    }
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5));
    s.stop = true;
    Gil::join(t);
}

TEST(Gil, UnlockedReleasesOnlyWhatIsHeld) {
    EXPECT_FALSE(Gil::held());
    {
        Gil::Unlocked u;  // nothing held: nothing to release
        EXPECT_FALSE(Gil::held());
    }
    EXPECT_FALSE(Gil::held());
    Holding h;
    {
        Gil::Unlocked u;
        EXPECT_FALSE(Gil::held());
    }
    EXPECT_TRUE(Gil::held());
    // Taken again when the blocking call throws.
    try {
        Gil::Unlocked u;
        throw 1;
    } catch (int) {
    }
    EXPECT_TRUE(Gil::held());
}

TEST(Gil, YieldWithoutWaitersKeepsTheLock) {
    Holding h;
    Gil::yield();
    EXPECT_TRUE(Gil::held());
}

struct MaskProbe {
    bool sigint_blocked = false;
    bool held = false;
};

void probe_mask(void* p) {
    auto* m = static_cast<MaskProbe*>(p);
    sigset_t cur;
    pthread_sigmask(SIG_BLOCK, nullptr, &cur);
    m->sigint_blocked = sigismember(&cur, SIGINT) == 1;
    m->held = Gil::held();
}

TEST(Gil, SpawnedThreadsHoldTheLockAndLeaveCtrlCToTheLoop) {
    Holding h;
    MaskProbe m;
    pthread_t t;
    ASSERT_TRUE(Gil::spawn(&t, probe_mask, &m, 1 << 20));
    Gil::join(t);
    EXPECT_TRUE(m.sigint_blocked);
    EXPECT_TRUE(m.held);
    // The creating thread's own mask is left as it was.
    sigset_t cur;
    pthread_sigmask(SIG_BLOCK, nullptr, &cur);
    EXPECT_EQ(sigismember(&cur, SIGINT), 0);
}

}  // namespace
