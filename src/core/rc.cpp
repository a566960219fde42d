#include "core/rc.h"

#include <new>
#include <vector>

namespace Rc_ {

namespace {
// Never freed: global values released at exit, after thread-local objects
// are gone, still come through here.
thread_local std::vector<RcObj*>* pending = nullptr;
thread_local bool draining = false;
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
    if (!pending) pending = new std::vector<RcObj*>;
    draining = true;
    delete p;
    while (!pending->empty()) {
        RcObj* q = pending->back();
        pending->pop_back();
        delete q;
    }
    draining = false;
}

}  // namespace Rc_
