// Reference counts: the release of a chain frees every link, and the lists
// that defer the frees belong to their threads and end with them.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "core/rc.h"

namespace {

std::atomic<int> alive = 0;

// A link of a chain: releasing the head releases the rest, through the
// thread's list of pending frees.
struct Link : RcObj {
    Rc<Link> next;
    Link() { ++alive; }
    ~Link() override { --alive; }
};

void release_a_chain(int length) {
    Rc<Link> head;
    for (int i = 0; i < length; ++i) {
        Rc<Link> l = make_rc<Link>();
        l->next = head;
        head = l;
    }
}

TEST(Rc, AChainIsFreedWhole) {
    release_a_chain(100000);
    EXPECT_EQ(alive, 0);
}

TEST(Rc, ThreadsThatReleaseLeaveNoListBehind) {
    const long before = Rc_::release_lists();
    for (int round = 0; round < 3; ++round) {
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t) threads.emplace_back([] { release_a_chain(1000); });
        for (std::thread& t : threads) t.join();
        EXPECT_EQ(Rc_::release_lists(), before) << "round " << round;
    }
    EXPECT_EQ(alive, 0);
}

}  // namespace
