/*
 * Walks and rebuilds runs of values, writing to none of the runs it is given: each result is a
 * fresh vector, a single value or, for folded_run, a pointer to a run that already exists. User
 * functions are reached in three ways: a direct call for one argument, a PairSteps object built
 * once per walk for two, and app_3_owned for three. Sizes that a program chooses go through sized,
 * which turns a failed reservation into the too_large error before any element is written. Sorting
 * works on a private copy, and from_couples checks all its input in a first pass so that the
 * second can store by index.
 */
#include "coll/elem_array.h"

#include <cstdio>
#include <new>
#include <stdexcept>

#include "coll/core_ring.h"
#include "core/auxfct.h"
#include "core/depth_guard.h"
#include "core/global.h"
#include "core/interrupt.h"
#include "core/sort.h"
#include "core/type.h"

namespace Elem_array {

// The operation's name opens the message, as in "iota: not enough memory for the requested size".
void too_large(const char* what) {
    throw Global::Erreur(std::string(what) + ": not enough memory for the requested size");
}

namespace {

// A vector of n elements made by fill(v), or the too_large error.
template <class Fill>
Vec sized(const char* what, size_t n, Fill&& fill) {
    // Only the reservation is guarded: length_error comes when n is beyond what a vector can ever
    // hold, bad_alloc when the memory is refused. fill runs outside the try, so it must add at
    // most n elements; one more would make the vector grow with no handler around it.
    Vec v;
    try {
        v.reserve(n);
    } catch (const std::bad_alloc&) {
        too_large(what);
    } catch (const std::length_error&) {
        too_large(what);
    }
    fill(v);
    return v;
}

}  // namespace

// The length decides before any element is looked at: with equal types, [9] comes before [1, 2]
// because 1 < 2. The nesting level is taken only after these two quick answers, so it counts just
// the comparisons that go down into elements.
int compare(const Type::TypeDescriptor* ta, const ValueRun& a, const Type::TypeDescriptor* tb, const ValueRun& b) {
    if (int c = Valeur::compare_type(ta, tb)) return c;
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    Depth_guard::Level level("compare");
    for (size_t i = 0; i < a.size(); ++i)
        if (int c = compare_values(a[i], b[i])) return c;
    return 0;
}

int count(const Value& x, const ValueRun& a) {
    int n = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        Value e = a[i];
        if (compare_values(e, x) == 0) ++n;
    }
    return n;
}

bool member(const Value& x, const ValueRun& a) {
    for (size_t i = 0; i < a.size(); ++i) {
        Value e = a[i];
        if (compare_values(e, x) == 0) return true;
    }
    return false;
}

// ---- traversals ----

Vec map(Funct* f, const ValueRun& a) {
    Vec r;
    r.reserve(a.size());
    for (size_t i = 0; i < a.size(); ++i) {
        Value e = a[i];
        r.push_back(f->call(e));
    }
    return r;
}

Vec mapi(Funct* f, const ValueRun& a) {
    Vec r;
    r.reserve(a.size());
    Valeur::PairSteps step(f);
    for (size_t i = 0; i < a.size(); ++i) {
        Value xs[2] = {Value::of_int(static_cast<int32_t>(i)), a[i]};
        r.push_back(step(xs));
    }
    return r;
}

void iter(Funct* f, const ValueRun& a) {
    for (size_t i = 0; i < a.size(); ++i) {
        Value e = a[i];
        f->call(e);
    }
}

void iteri(Funct* f, const ValueRun& a) {
    Valeur::PairSteps step(f);
    for (size_t i = 0; i < a.size(); ++i) {
        Value xs[2] = {Value::of_int(static_cast<int32_t>(i)), a[i]};
        step(xs);
    }
}

// For a = [1, 2] and z = 0 the calls are step(2, 0), then step(1, r) with r the first answer. The
// test i-- > 0 lets the unsigned index stop after 0 without wrapping, and an empty run answers z.
Value fold(Funct* f, const Value& z, const ValueRun& a) {
    Valeur::PairSteps step(f);
    // The element and the accumulator stay side by side, as the step takes them.
    Value xs[2] = {Value(), z};
    for (size_t i = a.size(); i-- > 0;) {
        xs[0] = a[i];
        xs[1] = step(xs);
    }
    // An array element is not moved implicitly by a return, so without std::move the accumulator
    // would be copied.
    return std::move(xs[1]);
}

// The pointer is borrowed from the collection behind x, so the caller must keep that collection
// alive while it reads the run.
const ValueRun* folded_run(const Value& x) {
    if (Valeur::is_array(x)) return &Valeur::to_seqarr(x);
    if (Valeur::is_ring(x)) return &Core_ring::of(x.as_coll()).elems();
    return nullptr;
}

Value foldi(Funct* f, const Value& z, const ValueRun& a) {
    Value acc = z;
    for (size_t i = a.size(); i-- > 0;) {
        Value e = a[i];
        // acc is moved from in the call and assigned the answer at once, so the next round never
        // reads an emptied value.
        acc = Valeur::app_3_owned(f, Value::of_int(static_cast<int32_t>(i)), e, std::move(acc));
    }
    return acc;
}

// An empty run answers true here and false in exists, without a call to f.
bool forall(Funct* f, const ValueRun& a) {
    for (size_t i = 0; i < a.size(); ++i) {
        Value e = a[i];
        if (!Auxfct::bool_from_val(f->call(e))) return false;
    }
    return true;
}

bool exists(Funct* f, const ValueRun& a) {
    for (size_t i = 0; i < a.size(); ++i) {
        Value e = a[i];
        if (Auxfct::bool_from_val(f->call(e))) return true;
    }
    return false;
}

Vec filter(Funct* f, const ValueRun& a) {
    Vec r;
    for (size_t i = 0; i < a.size(); ++i) {
        Value e = a[i];
        // The element is moved into the result only after f has answered, since the call still
        // reads it.
        if (Auxfct::bool_from_val(f->call(e))) r.push_back(std::move(e));
    }
    return r;
}

std::pair<Vec, Vec> partition(Funct* f, const ValueRun& a) {
    std::pair<Vec, Vec> r;
    for (size_t i = 0; i < a.size(); ++i) {
        Value e = a[i];
        if (Auxfct::bool_from_val(f->call(e))) r.first.push_back(std::move(e));
        else r.second.push_back(std::move(e));
    }
    return r;
}

// ---- restructuring ----

Vec concat(const ValueRun& a, const ValueRun& b) {
    Vec r;
    r.reserve(a.size() + b.size());
    r.insert(r.end(), a.begin(), a.end());
    r.insert(r.end(), b.begin(), b.end());
    return r;
}

Vec cons(const Value& x, const ValueRun& a) {
    Vec r;
    r.reserve(a.size() + 1);
    r.push_back(x);
    r.insert(r.end(), a.begin(), a.end());
    return r;
}

Vec snoc(const ValueRun& a, const Value& x) {
    Vec r;
    r.reserve(a.size() + 1);
    r.insert(r.end(), a.begin(), a.end());
    r.push_back(x);
    return r;
}

Vec slice(const ValueRun& a, size_t from, size_t to) {
    // Clamping to first makes the next test cover a start past the end as well. With 5 elements,
    // [2, 9) becomes [2, 5) and gives three, while [7, 9) becomes [7, 5) and gives none.
    if (to > a.size()) to = a.size();
    if (from >= to) return {};
    return Vec(a.begin() + static_cast<std::ptrdiff_t>(from), a.begin() + static_cast<std::ptrdiff_t>(to));
}

Vec reverse(const ValueRun& a) { return Vec(a.rbegin(), a.rend()); }

Vec rotate_left(const ValueRun& a) {
    // An empty run has no front element, and begin() + 1 would already lie outside it, so it must
    // leave here. Otherwise [1, 2, 3] becomes [2, 3, 1].
    if (a.empty()) return {};
    Vec r;
    r.reserve(a.size());
    r.insert(r.end(), a.begin() + 1, a.end());
    r.push_back(a.front());
    return r;
}

Vec rotate_right(const ValueRun& a) {
    if (a.empty()) return {};
    Vec r;
    r.reserve(a.size());
    r.push_back(a.back());
    r.insert(r.end(), a.begin(), a.end() - 1);
    return r;
}

// With 3 elements, m = 5 puts two copies of x in front, and m = 2 keeps slice(1, 3), the last two.
// The slice needs no size guard because it is never longer than a.
Vec pad_left(const ValueRun& a, int m, const Value& x) {
    size_t n = a.size(), mm = static_cast<size_t>(m);
    if (mm <= n) return slice(a, n - mm, n);
    return sized("pad_left", mm, [&](Vec& r) {
        r.insert(r.end(), mm - n, x);
        r.insert(r.end(), a.begin(), a.end());
    });
}

Vec pad_right(const ValueRun& a, int m, const Value& x) {
    size_t n = a.size(), mm = static_cast<size_t>(m);
    if (mm <= n) return slice(a, 0, mm);
    return sized("pad_right", mm, [&](Vec& r) {
        r.insert(r.end(), a.begin(), a.end());
        r.insert(r.end(), mm - n, x);
    });
}

std::vector<Vec> chunks(int k, const ValueRun& a) {
    long n = static_cast<long>(a.size());
    // The arithmetic is signed so that an empty run gives n - 1 = -1 and not a huge unsigned
    // number. For n = 7 and k = 3, 6 / 3 + 1 = 3 runs: [0, 3), [3, 6) and [6, 7), the last end cut
    // from 9 to n.
    long parts = (n - 1) / k + 1;
    std::vector<Vec> r;
    r.reserve(static_cast<size_t>(parts));
    for (long j = 0; j < parts; ++j) {
        long from = j * k, to = std::min(n, from + k);
        r.push_back(slice(a, static_cast<size_t>(from), static_cast<size_t>(std::max(from, to))));
    }
    return r;
}

Vec iota(int k) {
    return sized("iota", static_cast<size_t>(k), [&](Vec& r) {
        // A count near max_int takes seconds and gigabytes: Ctrl-C may stop
        // it at each block of 2^16 ints, which are written in place.
        for (int i = 0; i < k;) {
            Global::poll_interrupt();
            // Comparing k - i avoids the overflow that i + 0x10000 could meet near max_int. For k
            // = 70000 the blocks end at 65536 and 70000. The inner loop is what advances i, and
            // each resize stays within the reserved capacity, so the elements already written do
            // not move.
            int end = k - i > 0x10000 ? i + 0x10000 : k;
            r.resize(static_cast<size_t>(end));
            for (Value* out = r.data(); i < end; ++i) out[i] = Value::of_int(i);
        }
    });
}

Vec chars(const std::string& s) {
    Vec r;
    r.reserve(s.size());
    for (char c : s) r.push_back(Value::string(std::string(1, c)));
    return r;
}

namespace {

[[noreturn]] void bad_comparison() {
    const char* msg = "Error: 'sort: the comparison function must return an integer or a float";
    Global::flush_all();
    std::fprintf(stderr, "%s\n", msg);
    throw Global::Erreur(msg);
}

}  // namespace

Vec sorted(Funct* cmp, const ValueRun& elems) {
    // The copy keeps the sort apart from the source: a comparison function that changes the array
    // in place does not disturb the order being built.
    Vec a(elems.begin(), elems.end());
    auto order = [cmp](const Value& x, const Value& y) -> int {
        Value r = cmp->call_then(x, y);
        // Only the sign is kept, without a subtraction that could overflow: 7 gives 1, -3 gives
        // -1.
        if (r.is_int()) return (r.as_int() > 0) - (r.as_int() < 0);
        if (r.is_float()) {
            double d = r.as_float();
            return d < 0.0 ? -1 : d > 0.0 ? 1 : 0;  // NaN compares false both ways: 0
        }
        bad_comparison();
    };
    // A builtin comparison polls nothing of its own.
    Sort::heap_sort(a.data(), a.size(), order, [] { Global::poll_interrupt_sometimes(); });
    return a;
}

Vec from_couples(std::span<const Value> couples, const std::string& kind, const std::string& default_reason) {
    // step names the pass that met the malformed couple, as in "Internal Error: extension: maxsize
    // in extension_seq".
    auto couple = [&](const Value& c, const char* step) -> const ValueRun& {
        if (!Valeur::is_seq(c) && !Valeur::is_array(c))
            throw Global::Erreur("Internal Error: extension: " + std::string(step) + " in " + kind);
        const ValueRun& e = Valeur::to_seqarr(c);
        if (e.size() < 2) throw Global::Erreur("Internal Error: extension: " + std::string(step) + " in " + kind);
        return e;
    };
    // Starting from 0 means that no couples at all still give one element, the undefined value.
    int32_t top = 0;
    for (const Value& c : couples) {
        int32_t p = Valeur::to_int(couple(c, "maxsize")[0]);
        if (p < 0) throw Global::Erreur("extension: negative position");
        top = std::max(top, p);
    }
    Value dflt = Value::undef(default_reason);
    // top is widened before 1 is added, so the greatest int32_t position does not overflow.
    Vec r = sized("extension", static_cast<size_t>(top) + 1,
                  [&](Vec& v) { v.insert(v.end(), static_cast<size_t>(top) + 1, dflt); });
    for (const Value& c : couples) {
        const ValueRun& e = couple(c, "set_tab");
        // The first pass has bounded every position to 0..top, so the index is in range. Couples
        // (2, x), (0, y), (2, z) give y, the undefined value, z.
        r[static_cast<size_t>(e[0].as_int())] = e[1];
    }
    return r;
}

}  // namespace Elem_array
