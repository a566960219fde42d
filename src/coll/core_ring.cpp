/*
 * Builds rings, finds the start of their smallest rotation and compares them from it.
 * ring_of_array either scans for the start at once or, when all elements are of a total kind,
 * leaves it unknown until start() calls total_start. The in-place edits change elements and length
 * together and make the start unknown again, so a later read recomputes it. They do not check for
 * sharing, so callers ask held_alone first.
 */
#include "coll/core_ring.h"

#include <algorithm>

#include "coll/elem_array.h"
#include "coll/value_order.h"
#include "core/depth_guard.h"
#include "core/global.h"
#include "core/interrupt.h"

namespace Core_ring {

using Vec = std::vector<Value>;

namespace {

Rc<RingContents>* shared_empty = nullptr;

int sign(int c) { return (c > 0) - (c < 0); }

}  // namespace

// Over a total preorder the start can be found in linear time with the
// same answer as the scan: the least start of a smallest rotation (the
// two-pointer minimum rotation), moved on by the period of the run as often
// as the run repeats, since the smallest rotations are exactly the least
// one plus the multiples of the period.
int32_t RingContents::total_start(const ValueRun& a) {
    size_t n = a.size();
    // pop_front_here can empty a ring and leave its start unknown, which then resolves to -1 here.
    if (n == 0) return -1;
    auto order = [&](size_t x, size_t y) { return Elem_array::compare_values(a[x % n], a[y % n]); };
    size_t i = 0, j = 1, k = 0;
    while (i < n && j < n && k < n) {
        int c = order(i + k, j + k);
        if (c == 0) {
            ++k;
            continue;
        }
        // After k equal elements the rotation at i lost, and each start i + m up to i + k loses to
        // j + m likewise, so all k + 1 are skipped.
        if (c > 0) i += k + 1;
        else j += k + 1;
        // Equal candidates would compare a rotation with itself and stop the search early.
        if (i == j) ++j;
        k = 0;
    }
    // A candidate that ran past the end is out, so the smaller index is the survivor.
    size_t least = std::min(i, j);
    // The period: the shortest p dividing n with a[t] equal to a[t + p].
    std::vector<size_t> border(n, 0);
    for (size_t t = 1; t < n; ++t) {
        size_t b = border[t - 1];
        while (b > 0 && order(t, b) != 0) b = border[b - 1];
        if (order(t, b) == 0) ++b;
        border[t] = b;
    }
    size_t p = n - border[n - 1];
    // A border alone does not make the run repeat: 1 2 1 gives p = 2, which does not divide 3, so
    // the whole length is the period.
    if (n % p != 0) p = n;
    // For 2 1 2 1, least is 1 and p is 2, giving 1 + (2 - 1) * 2 = 3, the greatest of the equal
    // starts.
    return static_cast<int32_t>(least + (n / p - 1) * p);
}

int32_t idx_min(std::span<const Value> a, int32_t i, int32_t j) {
    size_t n = a.size();
    for (size_t k = 0; k < n; ++k) {
        int c = Elem_array::compare_values(a[(static_cast<size_t>(i) + k) % n], a[(static_cast<size_t>(j) + k) % n]);
        if (c < 0) return i;
        if (c > 0) return j;
    }
    return std::max(i, j);
}

Rc<RingContents> ring_of_array(Rc<ValueArray> a) {
    const ValueRun& e = a->elems;
    if (e.empty()) return empty_contents();
    int32_t n = static_cast<int32_t>(e.size());
    if (std::all_of(e.begin(), e.end(), Value_order::total_kind))
        return Rc<RingContents>(new RingContents(std::move(a), RingContents::kUnknown, n, true));
    // Up to n comparisons for each of the n - 1 candidates.
    Global::check_stack();
    // Candidates are taken downwards from the last index, so on a tie idx_min keeps best, the
    // greater one.
    int32_t best = n - 1;
    for (int32_t i = n - 2; i >= 0; --i) {
        // Polls once every 256 candidates, as each may cost a full pass over the elements.
        if ((i & 255) == 0) Global::poll_interrupt();
        best = idx_min(e, i, best);
    }
    return Rc<RingContents>(new RingContents(std::move(a), best, n, false));
}

Rc<RingContents> ring_of_vector(Vec a) { return ring_of_array(Rc<ValueArray>(new ValueArray(std::move(a)))); }

Value get(const RingContents& r, int64_t i) {
    if (r.length == 0) return Value::undef("take on empty ring");
    int64_t n = r.length;
    // The remainder takes the sign of i, hence the added n: for i = -1 and n = 3, (-1 + 3) % 3 =
    // 2.
    return r.elems()[static_cast<size_t>(((i % n) + n) % n)];
}

int compare(const RingContents& a, const RingContents& b) {
    if (a.length != b.length) return a.length < b.length ? -1 : 1;
    Depth_guard::Level level("compare");
    size_t n = static_cast<size_t>(a.length);
    // Two empty rings have start -1, but the loop below then never runs, so it is not used as an
    // index.
    int32_t sa = a.start(), sb = b.start();
    for (size_t k = 0; k < n; ++k) {
        const Value& x = a.elems()[(static_cast<size_t>(sa) + k) % n];
        const Value& y = b.elems()[(static_cast<size_t>(sb) + k) % n];
        if (int c = Elem_array::compare_values(x, y)) return c;
    }
    return 0;
}

bool held_alone(const CollRecord* r) {
    return r->rc == 1 && r->contents->rc == 1 && of(r).elements->rc == 1;
}

bool push_front_here(RingContents& r, Value x) {
    // A refusal comes before any change; letting such an x in would make totally_ordered false to
    // the elements, and total_start relies on it.
    if (!r.totally_ordered || !Value_order::total_kind(x)) return false;
    r.elements->elems.push_front(std::move(x));
    ++r.length;
    r.start_ = RingContents::kUnknown;
    return true;
}

bool pop_front_here(RingContents& r) {
    if (!r.totally_ordered || r.length == 0) return false;
    r.elements->elems.pop_front();
    --r.length;
    r.start_ = RingContents::kUnknown;
    return true;
}

const Rc<RingContents>& empty_contents() {
    if (!shared_empty) init();
    return *shared_empty;
}

int RingContents::structural_compare(const Payload& other) const {
    const RingContents& o = static_cast<const RingContents&>(other);
    // Rings on one shared array skip the element walk and differ at most in start or length.
    if (elements.get() != o.elements.get())
        if (int c = elements->structural_compare(*o.elements)) return c;
    if (int32_t s = start(), t = o.start(); s != t) return s < t ? -1 : 1;
    return sign(length - o.length);
}

// Feeds the fields last to first, and reading the start may compute it.
void RingContents::structural_hash(Hash::StructuralHasher& h) const {
    if (!h.block(0)) return;
    h.int_leaf(length);
    h.int_leaf(start());
    elements->structural_hash(h);
}

void init() {
    if (!shared_empty) {
        shared_empty = new Rc<RingContents>(new RingContents(Rc<ValueArray>(new ValueArray()), -1, 0, true));
        (*shared_empty)->make_immortal();
    }
}

}  // namespace Core_ring
