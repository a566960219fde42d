#include "coll/core_ring.h"

#include "coll/elem_array.h"
#include "core/depth_guard.h"
#include "core/global.h"
#include "core/interrupt.h"

namespace Core_ring {

using Vec = std::vector<Value>;

namespace {

Rc<RingContents>* shared_empty = nullptr;

int sign(int c) { return (c > 0) - (c < 0); }

// Over ints the value order is total, so the start can be found in linear
// time with the same answer as the scan: the least start of a smallest
// rotation (the two-pointer minimum rotation), moved on by the period of
// the run as often as the run repeats, since the smallest rotations are
// exactly the least one plus the multiples of the period.
int32_t int_start(std::span<const Value> a) {
    size_t n = a.size();
    auto at = [&](size_t k) { return a[k % n].as_int(); };
    size_t i = 0, j = 1, k = 0;
    while (i < n && j < n && k < n) {
        int32_t x = at(i + k), y = at(j + k);
        if (x == y) {
            ++k;
            continue;
        }
        if (x > y) i += k + 1;
        else j += k + 1;
        if (i == j) ++j;
        k = 0;
    }
    size_t least = std::min(i, j);
    // The period: the shortest p dividing n with a[t] = a[t + p].
    std::vector<size_t> border(n, 0);
    for (size_t t = 1; t < n; ++t) {
        size_t b = border[t - 1];
        while (b > 0 && a[t].as_int() != a[b].as_int()) b = border[b - 1];
        if (a[t].as_int() == a[b].as_int()) ++b;
        border[t] = b;
    }
    size_t p = n - border[n - 1];
    if (n % p != 0) p = n;
    return static_cast<int32_t>(least + (n / p - 1) * p);
}

}  // namespace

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
    bool all_ints = true;
    for (const Value& x : e)
        if (!x.is_int()) {
            all_ints = false;
            break;
        }
    int32_t best = n - 1;
    if (all_ints) {
        best = int_start(e);
    } else {
        // Up to n comparisons for each of the n - 1 candidates.
        Global::check_stack();
        for (int32_t i = n - 2; i >= 0; --i) {
            if ((i & 255) == 0) Global::poll_interrupt();
            best = idx_min(e, i, best);
        }
    }
    return Rc<RingContents>(new RingContents(std::move(a), best, n));
}

Rc<RingContents> ring_of_vector(Vec a) { return ring_of_array(Rc<ValueArray>(new ValueArray(std::move(a)))); }

Value get(const RingContents& r, int64_t i) {
    if (r.length == 0) return Value::undef("take on empty ring");
    int64_t n = r.length;
    return r.elems()[static_cast<size_t>(((i % n) + n) % n)];
}

int compare(const RingContents& a, const RingContents& b) {
    if (a.length != b.length) return a.length < b.length ? -1 : 1;
    Depth_guard::Level level("compare");
    size_t n = static_cast<size_t>(a.length);
    for (size_t k = 0; k < n; ++k) {
        const Value& x = a.elems()[(static_cast<size_t>(a.start) + k) % n];
        const Value& y = b.elems()[(static_cast<size_t>(b.start) + k) % n];
        if (int c = Elem_array::compare_values(x, y)) return c;
    }
    return 0;
}

const Rc<RingContents>& empty_contents() {
    if (!shared_empty) init();
    return *shared_empty;
}

int RingContents::structural_compare(const Payload& other) const {
    const RingContents& o = static_cast<const RingContents&>(other);
    if (elements.get() != o.elements.get())
        if (int c = elements->structural_compare(*o.elements)) return c;
    if (start != o.start) return start < o.start ? -1 : 1;
    return sign(length - o.length);
}

void RingContents::structural_hash(Hash::StructuralHasher& h) const {
    if (!h.block(0)) return;
    h.int_leaf(length);
    h.int_leaf(start);
    elements->structural_hash(h);
}

void init() {
    if (!shared_empty) {
        shared_empty = new Rc<RingContents>(new RingContents(Rc<ValueArray>(new ValueArray()), -1, 0));
        (*shared_empty)->make_immortal();
    }
}

}  // namespace Core_ring
