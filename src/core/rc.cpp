#include "core/rc.h"

#include <vector>

namespace Rc_ {

namespace {
thread_local std::vector<RcObj*> pending;
thread_local bool draining = false;
}  // namespace

void destroy(RcObj* p) {
    pending.push_back(p);
    if (draining) return;
    draining = true;
    while (!pending.empty()) {
        RcObj* q = pending.back();
        pending.pop_back();
        delete q;
    }
    draining = false;
}

}  // namespace Rc_
