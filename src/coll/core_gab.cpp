/*
 * Does signed-count arithmetic over value trees: the shared Vtree algorithms walk and rebuild
 * them, while the rules and lambdas here compute the counts. In Rule and addn_g a sum or
 * difference of 0 takes the value out of the tree. Counts are computed in 64 bits so that overflow
 * is seen and raised instead of wrapping. The conversions to and from bags and sets replace the
 * payloads only. init must run before empty, or before make is given an empty tree.
 */
#include "coll/core_gab.h"

#include "core/global.h"

namespace Core_gab {

namespace {

Contents* empty_contents = nullptr;

// The range has one more negative number than positive ones, so negating -1073741824 leaves it.
constexpr int64_t kMin = -(int64_t(1) << 30);
constexpr int64_t kMax = (int64_t(1) << 30) - 1;

std::optional<int32_t> nonzero(int64_t n) {
    if (n == 0) return std::nullopt;
    return count(n);
}

// The rules of combinations: counts add up in a sum, a value keeps the
// count of smaller magnitude in an intersection when both counts have one
// sign, and the difference subtracts; a count of 0 drops the value.
struct Rule {
    // Unlike a bag's insertion this can shrink other, when single's count cancels the one already
    // there.
    T insert(const N& single, const T& other) { return addn_g(single.k, single.p, other); }
    std::optional<int32_t> combine(const N& root, const N* other) {
        return nonzero(int64_t(root.p) + (other ? other->p : 0));
    }
    std::optional<int32_t> inter(const N& a, const N& b) {
        // Counts 5 and 3 give 3, -5 and -3 give -3, and 5 and -3 give no entry.
        if ((a.p > 0) != (b.p > 0)) return std::nullopt;
        return a.p > 0 ? (a.p < b.p ? a.p : b.p) : (a.p > b.p ? a.p : b.p);
    }
    std::optional<int32_t> diff(const N& a, const N& b) { return nonzero(int64_t(a.p) - b.p); }
};

// A difference of two counts as an order's answer: its sign, within the
// int range.
int32_t clamp(int64_t d) { return d > kMax ? static_cast<int32_t>(kMax) : d < kMin ? static_cast<int32_t>(kMin) : static_cast<int32_t>(d); }

}  // namespace

const Contents& empty() { return *empty_contents; }

Contents make(T tree) {
    if (!tree) return empty();
    return Contents(new GabContents(std::move(tree)));
}

int32_t count(int64_t n) {
    if (n < kMin || n > kMax) throw Global::Erreur("Gab: count overflow");
    return static_cast<int32_t>(n);
}

int32_t num_g(const Value& x, const T& t) {
    const N* n = Tree::find(x, t);
    return n ? n->p : 0;
}

T addn_g(const Value& x, int64_t n, const T& t) {
    if (n == 0) return t;
    // n is checked even when x is present, so n = 1073741824 raises although an existing count of
    // -1 would bring the sum into range.
    int32_t fresh = count(n);
    auto update = [n](const T& node) {
        int64_t c = node->p + n;
        if (c == 0) return Tree::drop(node);
        return Tree::with_payload(*node, count(c));
    };
    return Tree::add(x, fresh, t, update);
}

namespace {

// The rule of one more occurrence in place: the node of an equal value
// gets the new count (computed, and checked, before it is changed).
struct OneMoreHere {
    T hit(const T& node) { return Tree::with_payload(*node, count(int64_t(node->p) + 1)); }
    Tree::Step hit_here(T& slot) {
        const int32_t c = count(int64_t(slot->p) + 1);
        Tree::own(slot).p = c;
        return Tree::Step::Changed;
    }
    bool voided() const { return false; }
};

}  // namespace

T add_g(const Value& x, T&& t) {
    T r = std::move(t);
    OneMoreHere rule;
    Tree::add_here(x, 1, r, rule, false);
    return r;
}

T remove_g(const Value& x, const T& t) {
    auto all = [](const T& node) { return Tree::drop(node); };
    return Tree::remove(x, t, all);
}

T union_g(const T& a, const T& b) {
    Rule rule;
    return Tree::union_(a, b, rule);
}

T inter_g(const T& a, const T& b) {
    Rule rule;
    return Tree::inter(a, b, rule);
}

T diff_g(const T& a, const T& b) {
    Rule rule;
    return Tree::diff(a, b, rule);
}

T mult_g(int32_t n, const T& t) {
    // map_payload keeps the shape, so multiplying by 0 through it would leave entries whose count
    // is 0.
    if (n == 0) return T();
    return Tree::map_payload(t, [n](const N& node) { return count(int64_t(node.p) * n); });
}

int compare_g(const T& a, const T& b) {
    return Tree::compare(a, b, [](const N& x, const N& y) {
        // The 64-bit difference can reach 2147483647, so clamp limits it to 1073741823 and keeps
        // its sign.
        if (x.p != y.p) return clamp(int64_t(x.p) - y.p);
        return Value_order::compare(x.k, y.k);
    });
}

int32_t cardinal_g(const T& t) {
    // Signed counts cancel: 3 and -3 give 0 for a combination that has two entries.
    int64_t n = Tree::fold(t, int64_t(0), [](const N& node, int64_t acc) { return acc + node.p; });
    if (n < kMin || n > kMax) throw Global::Erreur("Gab: size overflow");
    return static_cast<int32_t>(n);
}

std::vector<std::pair<int32_t, Value>> elements_occ_g(const T& t) {
    std::vector<std::pair<int32_t, Value>> out;
    iter_occurences_g([&](int32_t n, const Value& v) { out.emplace_back(n, v); }, t);
    return out;
}

Core_bag::T to_bag(const T& t) {
    return Vtree::convert<Vtree::BagTag, Vtree::GabTag>(t, [](const N& n) {
        // -3 becomes 3; -1073741824 has no multiplicity to match it, since its absolute value is
        // one over the limit, and raises.
        int64_t m = n.p < 0 ? -int64_t(n.p) : n.p;
        if (m > Core_bag::kMaxCount) throw Global::Erreur("Bag: multiplicity overflow");
        return static_cast<int32_t>(m);
    });
}

// Multiplicities run from 1 to kMaxCount, which is also the greatest count, so they serve as
// non-zero counts without a check.
T of_bag(const Core_bag::T& t) {
    return Vtree::convert<Vtree::GabTag, Vtree::BagTag>(t, [](const Core_bag::N& n) { return n.p; });
}

Core_set::Contents to_set(const T& t) {
    // Core_set::make takes the cardinal along with the tree, so the nodes are counted here; values
    // with negative counts become elements too.
    Core_set::T s = Vtree::convert<Vtree::SetTag, Vtree::GabTag>(t, [](const N&) { return Vtree::NoPayload{}; });
    return Core_set::make(Tree::cardinal(t), std::move(s));
}

T of_set(const Core_set::SetContents& s) {
    return Vtree::convert<Vtree::GabTag, Vtree::SetTag>(s.tree(), [](const Core_set::N&) { return int32_t(1); });
}

Value compareVyrVal_gab_gab(CollRecord* a, CollRecord* b) {
    Global::check_stack();
    if (int c = Valeur::compare_type(a->coll_type, b->coll_type)) return Value::of_int(c);
    return Value::of_int(compare_g(of(a), of(b)));
}

void init() {
    Global::register_version("$RCSfile: core_gab.cpp,v $", "$Revision: 1.1 $", "$Date: 2026-12-26 16:00:00 $");
    if (!empty_contents) {
        empty_contents = new Contents(new GabContents(T()));
        (*empty_contents)->make_immortal();
    }
}

}  // namespace Core_gab
