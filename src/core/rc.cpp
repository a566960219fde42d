#include "core/rc.h"

#include <vector>

namespace Rc_ {

namespace {
// Never freed: global values released at exit, after thread-local objects
// are gone, still come through here.
thread_local std::vector<RcObj*>* pending = nullptr;
thread_local bool draining = false;
}  // namespace

void destroy(RcObj* p) {
    if (!pending) pending = new std::vector<RcObj*>;
    pending->push_back(p);
    if (draining) return;
    draining = true;
    while (!pending->empty()) {
        RcObj* q = pending->back();
        pending->pop_back();
        delete q;
    }
    draining = false;
}

}  // namespace Rc_
