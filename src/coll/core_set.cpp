#include "coll/core_set.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <string>

#include "coll/core_set_index.h"
#include "core/global.h"

namespace Core_set {

namespace {

Contents* empty_contents = nullptr;

struct KeepOld {
    T operator()(const T& n) const { return n; }
};

// The rules of sets: an equal key keeps the node that holds it; `shared`
// counts the keys that the two trees of a union have in common and the
// keys of the first tree met in the second by an intersection or a
// difference, from which the result's cardinal follows.
struct Rule {
    int32_t shared = 0;
    T insert(const N& single, const T& other) {
        int32_t added = 0;
        T t = detail::add_counted(single.k, other, added);
        if (!added) ++shared;
        return t;
    }
    std::optional<Vtree::NoPayload> combine(const N&, const N* other) {
        if (other) ++shared;
        return Vtree::NoPayload{};
    }
    std::optional<Vtree::NoPayload> inter(const N&, const N&) {
        ++shared;
        return Vtree::NoPayload{};
    }
    std::optional<Vtree::NoPayload> diff(const N&, const N&) {
        ++shared;
        return std::nullopt;
    }
};

#ifndef NDEBUG
// Every node within tolerance.
bool within_tolerance(const T& t) {
    return !Tree::preorder_until(t, [](const N& n) { return !Tree::balanced(n); });
}
#endif

// The check that replaces the recount of every cardinal.
void check(const SetContents& s, const char* where) {
#ifndef NDEBUG
    int n = s.counted_unsettled();
    if (n != s.cardinal)
        throw Global::Failure(Global::internal_error(
            std::string("Core_set.") + where,
            "cardinal " + std::to_string(s.cardinal) + " for " + std::to_string(n) + " elements"));
    if (s.within_tolerance && !s.pending() && !within_tolerance(s.tree()))
        throw Global::Failure(Global::internal_error(std::string("Core_set.") + where, "a node out of tolerance"));
#else
    (void)s;
    (void)where;
#endif
}

Contents checked(Contents c, const char* where) {
    check(*c, where);
    return c;
}

}  // namespace

namespace {

// The bitmap form takes a set of ints whose range needs at most this many
// bits per int (a hash table takes 64 to 128 per int); small ranges take
// it whatever their ints.
constexpr uint64_t kDenseBits = 64;
constexpr uint64_t kSmallInts = 512;

uint64_t allowance(size_t n) { return kDenseBits * std::max<uint64_t>(n, kSmallInts); }
int64_t floor64(int64_t v) { return v & ~int64_t{63}; }
int64_t ceil64(int64_t v) { return (v + 63) & ~int64_t{63}; }

}  // namespace

IntIndex::IntIndex(size_t n, int32_t lo, int32_t hi) {
    if (dense(n, lo, hi)) {
        int64_t base = floor64(std::min(lo, hi)), top = ceil64(int64_t{std::max(lo, hi)} + 1);
        to_bitmap(base, static_cast<uint64_t>(top - base));
    } else {
        to_table(n);
    }
}

bool IntIndex::dense(size_t n, int32_t lo, int32_t hi) {
    int64_t base = floor64(std::min(lo, hi)), top = ceil64(int64_t{std::max(lo, hi)} + 1);
    return static_cast<uint64_t>(top - base) <= allowance(n);
}

void IntIndex::add(int32_t x) {
    if (!bitmap_ && 2 * (size_ + 1) > slots_.size()) {
        // The table is full: it doubles, or gives way to a bitmap when the
        // ints have become dense.
        int64_t base = floor64(size_ ? std::min(lo_, x) : x);
        int64_t top = ceil64(int64_t{size_ ? std::max(hi_, x) : x} + 1);
        if (static_cast<uint64_t>(top - base) <= allowance(size_ + 1))
            to_bitmap(base, static_cast<uint64_t>(top - base));
        else to_table(slots_.size());
    }
    if (bitmap_ && static_cast<uint64_t>(int64_t{x} - base_) >= nbits_) grow_bitmap(x);
    if (bitmap_) {
        uint64_t d = static_cast<uint64_t>(int64_t{x} - base_);
        words_[d >> 6] |= uint64_t{1} << (d & 63);
        if (size_t block = (d >> 6) / kRankWords; block < ranked_) ranked_ = block + 1;
    } else {
        place(x);
    }
    if (!size_ || x < lo_) lo_ = x;
    if (!size_ || x > hi_) hi_ = x;
    ++size_;
}

template <class F>
void IntIndex::each(F&& f) const {
    if (bitmap_) {
        ascending(f);
    } else {
        for (int32_t x : slots_)
            if (x != kEmpty) f(x);
    }
}

void IntIndex::to_bitmap(int64_t base, uint64_t nbits) {
    std::vector<uint64_t> words(nbits / 64, 0);
    each([&](int32_t x) {
        uint64_t d = static_cast<uint64_t>(int64_t{x} - base);
        words[d >> 6] |= uint64_t{1} << (d & 63);
    });
    words_.swap(words);
    base_ = base;
    nbits_ = nbits;
    bitmap_ = true;
    ranked_ = 0;
    std::vector<int32_t>().swap(slots_);
}

void IntIndex::to_table(size_t n) {
    size_t cap = 16;
    int bits = 4;
    while (cap < 2 * n) cap *= 2, ++bits;
    std::vector<int32_t> slots(cap, kEmpty);
    slots.swap(slots_);
    mask_ = cap - 1;
    shift_ = 64 - bits;
    if (bitmap_) {
        each([&](int32_t x) { place(x); });
        bitmap_ = false;
        std::vector<uint64_t>().swap(words_);
        std::vector<uint32_t>().swap(ranks_);
        ranked_ = 0;
        nbits_ = 0;
    } else {
        for (int32_t x : slots)
            if (x != kEmpty) place(x);
    }
}

void IntIndex::grow_bitmap(int32_t x) {
    // Twice the range of the ints held, half of the spare bits on either
    // side: the range grows by half before the next rebuild.  A range too
    // sparse for the bitmap goes to a table, with room for as many ints
    // again before the table grows (and may turn back into a bitmap).
    int64_t lo = size_ ? std::min(lo_, x) : x, hi = size_ ? std::max(hi_, x) : x;
    int64_t base = floor64(lo), top = ceil64(hi + 1);
    uint64_t needed = static_cast<uint64_t>(top - base);
    if (needed > allowance(size_ + 1)) {
        to_table(2 * (size_ + 1));
        return;
    }
    int64_t spare = static_cast<int64_t>(needed / 2);
    base = floor64(base - spare);
    top = ceil64(top + spare);
    to_bitmap(base, static_cast<uint64_t>(top - base));
}

namespace {

// The position of the set bit of rank r in bits (r < popcount(bits)),
// narrowed by halves.
int select_bit(uint64_t bits, unsigned r) {
    int at = 0;
    for (int width = 32; width > 0; width /= 2) {
        unsigned low = static_cast<unsigned>(std::popcount(bits & ((uint64_t{1} << width) - 1)));
        if (r >= low) {
            r -= low;
            bits >>= width;
            at += width;
        }
    }
    return at;
}

}  // namespace

int32_t IntIndex::nth(size_t k) const {
    const size_t blocks = (words_.size() + kRankWords - 1) / kRankWords;
    if (ranked_ <= blocks) {
        ranks_.resize(blocks + 1);
        if (ranked_ == 0) {
            ranks_[0] = 0;
            ranked_ = 1;
        }
        for (size_t b = ranked_; b <= blocks; ++b) {
            uint32_t count = ranks_[b - 1];
            for (size_t w = (b - 1) * kRankWords; w < std::min(b * kRankWords, words_.size()); ++w)
                count += static_cast<uint32_t>(std::popcount(words_[w]));
            ranks_[b] = count;
        }
        ranked_ = blocks + 1;
    }
    // The last block with at most k ints before it holds the one of rank k.
    size_t b = static_cast<size_t>(std::upper_bound(ranks_.begin(), ranks_.end(), k) - ranks_.begin()) - 1;
    size_t r = k - ranks_[b];
    for (size_t w = b * kRankWords;; ++w) {
        size_t here = static_cast<size_t>(std::popcount(words_[w]));
        if (r < here) return at(w, select_bit(words_[w], static_cast<unsigned>(r)));
        r -= here;
    }
}

void IntIndex::place(int32_t x) {
    size_t i = slot(x);
    while (slots_[i] != kEmpty) i = (i + 1) & mask_;
    slots_[i] = x;
}

SetContents::SetContents(int32_t c, T t) : cardinal(c), tree_(std::move(t)) {}
SetContents::~SetContents() = default;

void SetContents::joined(const Value& x) {
    if (!index) return;
    if (x.is_int()) {
        index->add(x.as_int());
        return;
    }
    index.reset();
    index_refused = true;
}

namespace {

// Below this cardinal the tree answers fast enough.
constexpr int32_t kIndexMinCardinal = 256;

// The index of s, or null when an element is not an int or the elements
// are not in strictly increasing order.
std::unique_ptr<IntIndex> build_index(const SetContents& s) {
    const Value& lo = set_min_elt(s.tree());
    const Value& hi = set_max_elt(s.tree());
    if (!lo.is_int() || !hi.is_int()) return nullptr;
    auto index = std::make_unique<IntIndex>(static_cast<size_t>(s.cardinal), lo.as_int(), hi.as_int());
    bool ok = true, first = true;
    int32_t last = 0;
    Tree::Cursor c(s.tree());
    while (const N* n = c.next()) {
        if (!n->k.is_int() || (!first && n->k.as_int() <= last)) {
            ok = false;
            break;
        }
        last = n->k.as_int();
        first = false;
        index->add(last);
    }
    if (!ok) index.reset();
    return index;
}

}  // namespace

bool mem(const Value& x, const SetContents& s) {
    if (x.is_int() && s.cardinal >= kIndexMinCardinal) {
        if (s.index) return s.index->contains(x.as_int());
        if (!s.index_refused && ++s.int_lookups >= s.cardinal / 16) {
            s.index = build_index(s);
            s.index_refused = !s.index;
            if (s.index) return s.index->contains(x.as_int());
        }
    }
    return set_mem(x, s.tree());
}

const IntIndex* ordered_index(const SetContents& s) {
    if (!s.index && !s.index_refused && s.cardinal >= kIndexMinCardinal) {
        // Building the index costs about one walk of the tree, and a bitmap
        // serves every later walk: a walk counts as half the lookups that
        // pay for the index, so that the second one builds it.  Ints too
        // sparse for a bitmap are left to the lookups alone.
        const Value& lo = set_min_elt(s.tree());
        const Value& hi = set_max_elt(s.tree());
        if (lo.is_int() && hi.is_int() &&
            IntIndex::dense(static_cast<size_t>(s.cardinal), lo.as_int(), hi.as_int()) &&
            (s.int_lookups += (s.cardinal + 31) / 32) >= s.cardinal / 16) {
            s.index = build_index(s);
            s.index_refused = !s.index;
        }
    }
    const IntIndex* index = s.index.get();
    if (!index || !index->is_bitmap() || index->size() != static_cast<size_t>(s.cardinal)) return nullptr;
    return index;
}

Value nth(const SetContents& s, int32_t i) {
    if (i >= 0 && i < s.cardinal) {
        if (const IntIndex* index = ordered_index(s)) return Value::of_int(index->nth(static_cast<size_t>(i)));
        if (const N* n = s.draws.ranked(s.tree(), i)) return n->k;
    }
    throw Global::Failure(Global::internal_error("Core_set.nth", "no element of that rank"));
}

std::vector<Value> elements(const SetContents& s) {
    if (!ordered_index(s)) return Tree::elements(s.tree());
    std::vector<Value> out;
    out.reserve(static_cast<size_t>(s.cardinal));
    each_up(s, [&](const Value& x) { out.push_back(x); });
    return out;
}

int SetContents::structural_compare(const Payload& other) const {
    const SetContents& o = static_cast<const SetContents&>(other);
    if (cardinal != o.cardinal) return cardinal < o.cardinal ? -1 : 1;
    return Tree::structural_compare(tree(), o.tree());
}

void SetContents::structural_hash(Hash::StructuralHasher& h) const {
    // The record (cardinal, tree), its fields last to first.
    if (!h.block(0)) return;
    Tree::structural_hash(tree(), h);
    h.int_leaf(cardinal);
}

const Contents& empty() { return *empty_contents; }

Contents make(int32_t n, T tree) {
    if (!tree) return empty();
    return Contents(new SetContents(n, std::move(tree)));
}

Contents make_inserted(int32_t n, T tree) {
    if (!tree) return empty();
    Contents c(new SetContents(n, std::move(tree)));
    c->within_tolerance = true;
    return c;
}

namespace detail {

T add_counted(const Value& x, const T& t, int32_t& added) {
    bool hit = false;
    auto keep = [&](const T& n) {
        hit = true;
        return n;
    };
    T r = Tree::add(x, {}, t, keep);
    if (!hit) ++added;
    return r;
}

}  // namespace detail

namespace {

// The rule of a set's insertion in place: an element already there leaves
// the set as it was.
struct JoinHere {
    bool found = false;
    T hit(const T& n) {
        found = true;
        return n;
    }
    Tree::Step hit_here(T&) {
        found = true;
        return Tree::Step::Void;
    }
    bool voided() const { return found; }
};

}  // namespace

void detail::add_private(const Value& x, T& t, int32_t& added) {
    JoinHere rule;
    if (Tree::add_here(x, {}, t, rule, true) != Tree::Step::Void) ++added;
}

T set_add(const Value& x, const T& t) {
    KeepOld keep;
    return Tree::add(x, {}, t, keep);
}

T set_remove(const Value& x, const T& t) {
    auto drop = [](const T& n) { return Tree::drop(n); };
    return Tree::remove(x, t, drop);
}

T set_union(const T& a, const T& b) {
    Rule rule;
    return Tree::union_(a, b, rule);
}

T set_inter(const T& a, const T& b) {
    Rule rule;
    return Tree::inter(a, b, rule);
}

T set_diff(const T& a, const T& b) {
    Rule rule;
    return Tree::diff(a, b, rule);
}

int set_compare(const T& a, const T& b) {
    return Tree::compare(a, b, [](const N& x, const N& y) { return Value_order::compare(x.k, y.k); });
}

bool set_subset(const T& a, const T& b) {
    auto always = [](const N&, const N&) { return true; };
    return Tree::subset(a, b, always);
}

// ---- contents ----

Contents add(const Value& x, const Contents& s) {
    int32_t added = 0;
    T t = detail::add_counted(x, s->tree(), added);
    if (!added) return s;
    Contents r = make(s->cardinal + 1, std::move(t));
    r->within_tolerance = s->within_tolerance;
    return checked(std::move(r), "add");
}


bool add_here(const Value& x, SetContents& s) {
    if (x.is_int() && s.cardinal >= kIndexMinCardinal) {
        // The index tells at once whether the int is new; a new one waits,
        // sparing the descent to its leaf until something reads the tree.
        // Insertions count as lookups towards the index, so that contents
        // rebuilt between insertions (by removals) do not build one each.
        if (!s.index && !s.index_refused && ++s.int_lookups >= s.cardinal / 16) {
            s.index = build_index(s);
            s.index_refused = !s.index;
        }
        if (s.index) {
            if (s.index->contains(x.as_int())) return false;
            s.defer(x.as_int());
            ++s.cardinal;
            check(s, "add");
            return true;
        }
    }
    JoinHere rule;
    if (Tree::add_here(x, {}, s.tree_here(), rule, s.within_tolerance) == Tree::Step::Void) return false;
    ++s.cardinal;
    s.joined(x);
    check(s, "add");
    return true;
}

void SetContents::defer(int32_t x) {
    draws.changed();
    index->add(x);
    pending_.push_back(x);
}

int SetContents::counted_unsettled() const { return Tree::cardinal(tree_) + static_cast<int>(pending_.size()); }

void SetContents::settle() const {
    // Each waiting int is absent from the tree and from the ones before it
    // (the index said so), so each insertion adds a node.  An insertion
    // that fails (memory) leaves the ints not yet in waiting.
    draws.changed();
    size_t done = 0;
    // The part of the tree that may be shared with other sets, before the
    // waiting ints go in.
    const size_t before = static_cast<size_t>(cardinal) - pending_.size();
    try {
        for (; done < pending_.size(); ++done) {
            JoinHere rule;
            if (Tree::add_here(Value::of_int(pending_[done]), {}, tree_, rule, within_tolerance) == Tree::Step::Void)
                throw Global::Failure(Global::internal_error("Core_set.settle", "a waiting element already there"));
        }
    } catch (...) {
        pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(done));
        throw;
    }
    const size_t settled = pending_.size();
    std::vector<int32_t>().swap(pending_);
    // A large tree that settling built almost from nothing has its nodes in
    // the order its ints came, often far from key order: every step of a
    // walk would then miss the cache.  Laid out again, a walk reads memory
    // in order.  Only the few nodes from before could be shared, so copying
    // them costs little.  The copy is only for speed: if it cannot be made,
    // the tree stays as it is.
    if (settled >= 4096 && settled >= 8 * before) {
        try {
            tree_ = Tree::laid_out(tree_);
        } catch (...) {
        }
    }
}

Contents add(const Value& x, Contents&& s) {
    if (s->rc != 1) return add(x, static_cast<const Contents&>(s));
    add_here(x, *s);
    return std::move(s);
}

Contents singleton(const Value& x) { return make_inserted(1, set_singleton(x)); }

Contents remove(const Value& x, const Contents& s) {
    if (!Tree::mem(x, s->tree())) return s;
    return checked(make(s->cardinal - 1, set_remove(x, s->tree())), "remove");
}

Contents union_(const Contents& a, const Contents& b) {
    Rule rule;
    T t = Tree::union_(a->tree(), b->tree(), rule);
    if (t == a->tree()) return a;
    if (t == b->tree()) return b;
    return checked(make(a->cardinal + b->cardinal - rule.shared, std::move(t)), "union");
}

Contents inter(const Contents& a, const Contents& b) {
    Rule rule;
    T t = Tree::inter(a->tree(), b->tree(), rule);
    return checked(make(rule.shared, std::move(t)), "inter");
}

Contents diff(const Contents& a, const Contents& b) {
    Rule rule;
    T t = Tree::diff(a->tree(), b->tree(), rule);
    if (t == a->tree()) return a;
    return checked(make(a->cardinal - rule.shared, std::move(t)), "diff");
}

int compare(const Contents& a, const Contents& b) {
    if (a->cardinal != b->cardinal) return a->cardinal < b->cardinal ? -1 : 1;
    return set_compare(a->tree(), b->tree());
}

int32_t cardinal(const SetContents& s) {
    check(s, "cardinal");
    return s.cardinal;
}

Value compareVyrVal_set_set(CollRecord* a, CollRecord* b) {
    // Sets of sets of sets ...: the comparison recurses once per level.
    Global::check_stack();
    if (int c = Valeur::compare_type(a->coll_type, b->coll_type)) return Value::of_int(c);
    const SetContents& x = of(a);
    const SetContents& y = of(b);
    if (x.cardinal != y.cardinal) return Value::of_int(x.cardinal < y.cardinal ? -1 : 1);
    return Value::of_int(set_compare(x.tree(), y.tree()));
}

void init() {
    Global::register_version("$RCSfile: core_set.cpp,v $", "$Revision: 1.1 $", "$Date: 2026-12-26 16:00:00 $");
    if (!empty_contents) {
        empty_contents = new Contents(new SetContents(0, T()));
        (*empty_contents)->within_tolerance = true;
        (*empty_contents)->make_immortal();
    }
}

}  // namespace Core_set
