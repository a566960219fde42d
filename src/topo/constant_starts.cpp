// The search loop of a rule whose head is a constant, over a line or a
// record: the starts that hold the constant are found through an index of
// the values, and every other start, which the scan would try and see fail
// at once, is passed over without a look.
//
// Passing over a start must leave what the scan leaves.  A start that
// fails at its head changes two things: the start becomes visited, so the
// scan does not try it again, and the cursor stands on it.  Neither
// reaches the constant's own starts, which the index names; the cursor at
// the end of the loop, which the next rule starts from, is the last start
// the scan tried, and the visits decide which one that is.
//
// On a line the scan goes on from the cursor, wrapping around, and the
// cursor after a try is where the try left it: at the start, or on the
// neighbour its chain stepped to.  The starts passed over since `from`
// make one arc, from `from` up to the next start to try, as long as each
// try leaves the cursor on its start or on the neighbour, or beyond only
// positions its match took; the arc is then all the scan's visits stand
// for, and at the end the last start the scan would have tried is the last
// free position between the arc's end and its beginning.  A try that
// leaves free positions behind the cursor breaks the arc: the visits it
// stands for are made, and a new arc begins at the cursor.
//
// An array keeps the scan: a right-hand side may change its elements in
// place, which the scan sees and an index would not.
//
// On a record the scan tries the free fields in increasing order whatever
// the cursor, so the last start tried is the last field that was free when
// the rule began.
#include <algorithm>
#include <cstring>

#include "coll/value_order.h"
#include "core/global.h"
#include "core/interrupt.h"
#include "topo/pattern_root.h"
#include "topo/topology.h"

namespace Topology {

namespace {

// Below this many positions the scan costs less than building the index:
// the index costs some 4,000 instructions and 70 a position, a scan 170 a
// position, so one rule pays for it from a dozen positions on.
constexpr Pos kIndexFewest = 16;

// An entry found used between two tries is held by an accepted match until
// the application ends: once a lookup meets this many, the bucket sheds
// them.
constexpr size_t kPruneAfter = 8;

// Whether p, an entry of v's bucket, is a start the scan would try: free,
// and holding v; met counts the entries found used.
bool free_start(const std::vector<Usage>& used, Pos p, const Value& v, const Value& at_p, size_t& met) {
    const Usage s = used[static_cast<size_t>(p)];
    if (s != Usage::PosFree) {
        met += pos_used(s);
        return false;
    }
    return Value_order::equal(v, at_p);
}

void shed_used(Value_index::Index& index, const Value& v, const std::vector<Usage>& used, size_t met) {
    if (met >= kPruneAfter) index.prune(v, [&](Pos p) { return pos_used(used[static_cast<size_t>(p)]); });
}

// The last free position of [lo, hi), or -1.
Pos last_free(const std::vector<Usage>& used, Pos lo, Pos hi) {
    static_assert(static_cast<uint8_t>(Usage::PosFree) == 0);
    if (lo >= hi) return -1;
    const auto* s = reinterpret_cast<const uint8_t*>(used.data());
    const void* q = memrchr(s + lo, 0, static_cast<size_t>(hi - lo));
    return q ? static_cast<Pos>(static_cast<const uint8_t*>(q) - s) : -1;
}

}  // namespace

bool topology::apply_by_value(const pattern_root& head, const Value& v, bool keep_going, const compiled_rule& rule,
                              int& count, const std::vector<int>& bound) {
    if (!fixed_values_ || Global::trace_opt || Global::match_random >= 2) return false;
    const Pos n = static_cast<Pos>(used_.size());
    if (n < kIndexFewest) return false;
    if (!value_index_) {
        value_index_ = std::make_unique<Value_index::Index>();
        value_index_->build(n, [this](Pos p) -> const Value& { return value_at(p); });
    }
    if (!value_index_->decides(v)) return false;
    Pos passed = -1;
    tried_.clear();
    const bool done = line_ ? line_by_value(head, v, keep_going, rule, count, passed)
                            : ascending_by_value(head, v, keep_going, rule, count, passed);
    if (passed >= 0)
        for (int slot : bound) set_elt(slot, passed);
    // The starts tried are few and far apart: they are freed here rather
    // than by unvisit_all, which would read every position between them.
    if (done) {
        for (Pos p : tried_)
            if (used_[static_cast<size_t>(p)] == Usage::PosVisited) used_[static_cast<size_t>(p)] = Usage::PosFree;
    } else {
        for (Pos p : tried_) note_visit(p);
    }
    return done;
}

bool topology::line_by_value(const pattern_root& head, const Value& v, bool keep_going, const compiled_rule& rule,
                             int& count, Pos& passed) {
    const Pos n = static_cast<Pos>(used_.size());
    const std::span<const Pos> at = value_index_->bucket(v);
    const size_t m = at.size();
    const bool pairs = rhs_pairs(rule);
    // The arc runs from `from` to `to` (excluded) in positions counted on
    // from `from` without wrapping: p + n stands for p met after the wrap.
    // Entry k of the bucket, counted from the first at or after `from`, is
    // met at reach(k).
    int64_t from = 0, to = 0;
    size_t first = 0, k = 0;
    auto begin_arc = [&](Pos c) {
        from = to = c;
        first = static_cast<size_t>(std::lower_bound(at.begin(), at.end(), c) - at.begin());
        k = 0;
    };
    auto entry = [&](size_t i) { return at[i + first < m ? i + first : i + first - m]; };
    auto reach = [&](size_t i) { return i + first < m ? int64_t(at[i + first]) : int64_t(at[i + first - m]) + n; };
    Pos c = cpos_;
    if (c < 0 || c >= n) c = static_cast<Pos>(static_cast<int64_t>(c) % n);
    begin_arc(c);
    size_t taken = 0;
    Path& path = scratch_;
    for (;;) {
        Pos q = -1;
        int64_t reached = 0;
        for (; k < m; ++k) {
            if (reach(k) < to) continue;
            const Pos p = entry(k);
            if (!free_start(used_, p, v, value_at(p), taken)) continue;
            q = p;
            reached = reach(k++);
            break;
        }
        if (q < 0) break;
        to = reached + 1;
        cpos_ = q;
        Global::poll_interrupt();
        try_start(q);
        path.clear();
        const bool matched = head.filtre(*this, path);
        if (matched) {
            ++count;
            accept_match(rule, path, pairs);
            if (!keep_going) return true;
        }
        const Pos e = cpos_;
        // A right-hand side that turned the trace or the random starts on
        // leaves the rest to the scan.
        const bool scan = Global::trace_opt || Global::match_random >= 2;
        if (!scan && (e == q || e == q + 1)) continue;
        bool holes = scan || e < q;
        for (Pos p = q + 1; p < e && !holes; ++p) holes = !pos_used(used_[static_cast<size_t>(p)]);
        if (!holes) {
            to = std::min(reached + (e - q), from + n);
            continue;
        }
        for (int64_t x = from; x < to; ++x) {
            const Pos p = static_cast<Pos>(x < n ? x : x - n);
            if (used_[static_cast<size_t>(p)] == Usage::PosFree) line_visit(p);
        }
        if (scan) return false;
        begin_arc(e);
    }
    // The scan would go on from the cursor over the free positions after
    // the arc, the last one it tries staying under the cursor.
    if (to < from + n) {
        const Pos beyond = static_cast<Pos>(from);
        Pos last = to < n ? last_free(used_, 0, beyond) : last_free(used_, static_cast<Pos>(to - n), beyond);
        if (last < 0 && to < n) last = last_free(used_, static_cast<Pos>(to), n);
        if (last >= 0) cpos_ = passed = last;
    }
    shed_used(*value_index_, v, used_, taken);
    return true;
}

bool topology::ascending_by_value(const pattern_root& head, const Value& v, bool keep_going,
                                  const compiled_rule& rule, int& count, Pos& passed) {
    const Pos n = static_cast<Pos>(used_.size());
    const std::span<const Pos> at = value_index_->bucket(v);
    const Pos last = last_free(used_, 0, n);
    size_t taken = 0;
    Path& path = scratch_;
    for (const Pos q : at) {
        if (!free_start(used_, q, v, value_at(q), taken)) continue;
        cpos_ = q;
        Global::poll_interrupt();
        try_start(q);
        path.clear();
        if (head.filtre(*this, path)) {
            ++count;
            accept_match(rule, path, false);
            if (!keep_going) return true;
        }
        if (Global::trace_opt || Global::match_random >= 2) {
            for (Pos p = 0; p < q; ++p)
                if (used_[static_cast<size_t>(p)] == Usage::PosFree) visit(p);
            return false;
        }
    }
    if (last >= 0) cpos_ = passed = last;
    shed_used(*value_index_, v, used_, taken);
    return true;
}

}  // namespace Topology
