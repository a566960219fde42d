#include "core/rc.h"

#include <atomic>
#include <new>
#include <vector>

namespace Rc_ {

namespace {
// A thread's list of objects waiting to be freed: made at its first release,
// freed when the thread ends, so that stream threads leave nothing behind.
thread_local std::vector<RcObj*>* pending = nullptr;
thread_local bool draining = false;
// Set once the list is freed: global values released at exit, after the
// thread's own objects are gone, still come through here.
thread_local bool thread_ended = false;
std::atomic<long> lists = 0;

void free_at_thread_end() {
    struct Freer {
        ~Freer() {
            delete pending;
            pending = nullptr;
            thread_ended = true;
            --lists;
        }
    };
    thread_local Freer freer;
    (void)freer;
}

void drain(RcObj* p) {
    draining = true;
    delete p;
    while (!pending->empty()) {
        RcObj* q = pending->back();
        pending->pop_back();
        delete q;
    }
    draining = false;
}
}  // namespace

void destroy(RcObj* p) {
    if (draining) {
        // Out of memory for the list, the object is freed at once, on the
        // stack: a release must not fail.
        try {
            pending->push_back(p);
        } catch (const std::bad_alloc&) {
            delete p;
        }
        return;
    }
    // The first release deletes at once; what its destructor releases waits
    // on the list, so a long chain is freed by this loop, not by recursion.
    if (pending) return drain(p);
    if (thread_ended) {
        // Too late for a list that lasts: one for this release alone.
        std::vector<RcObj*> late;
        pending = &late;
        drain(p);
        pending = nullptr;
        return;
    }
    pending = new std::vector<RcObj*>;
    ++lists;
    free_at_thread_end();
    drain(p);
}

long release_lists() { return lists; }

}  // namespace Rc_
