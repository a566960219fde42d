// Persistent height-balanced trees: ordered sets and ordered maps.
//
// KeyOrder::Set<K, Cmp> and KeyOrder::Map<K, V, Cmp> are immutable values:
// every update returns a new tree that shares the untouched subtrees with its
// argument, so copies are cheap and an old version stays valid.  Cmp is a
// stateless three-way comparison, int operator()(const K&, const K&),
// negative, zero or positive.  It need not be a strict weak ordering, and it
// may throw: the trees only ever act on what it answers, so a comparison
// that is not transitive gives a tree that is merely badly ordered, never
// undefined behaviour.  That is what makes these trees, and not the standard
// containers, the ones to use over the language's values.
//
// The balancing is the classic one of persistent AVL trees that tolerates a
// height difference of 2 between siblings, with the usual add, remove,
// split, join, union, intersection, difference and merge algorithms; the
// shape of a tree is thus a function of the sequence of operations that
// built it, which matters where shapes are compared.
//
// Operations that find nothing (find, min_elt, max_binding and the like)
// throw Global::NotFound.  Traversals (iter, fold, bindings, elements) go in
// increasing key order; for_all and exists look at a node before its
// subtrees and stop at the first answer that decides.  Nodes are counted
// with the interpreter's intrusive count, are freed without recursion, and
// come from the node pools (core/node_pool.h).
//
// "union" is a C++ keyword: the operation is spelt union_.
#pragma once

#include <bit>
#include <concepts>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/failure.h"
#include "core/node_pool.h"
#include "core/rc.h"

namespace KeyOrder {

// Numeric order of anything with < and >.
struct NumericOrder {
    template <class T>
    int operator()(const T& a, const T& b) const {
        return (a > b) - (a < b);
    }
};

namespace detail {

struct Unit {};

// The shared core: a tree of bindings from K to V.  Sets use V = Unit.
template <class K, class V, class Cmp>
struct Tree {
    struct Node;
    using T = Rc<const Node>;

    // The height first: it fills the padding after the count of RcObj,
    // which makes a node of a uid map 48 bytes instead of 56.
    struct Node : RcObj {
        int h;
        T l;
        K v;
        [[no_unique_address]] V d;
        T r;
        Node(T l_, K v_, V d_, T r_, int h_)
            : h(h_), l(std::move(l_)), v(std::move(v_)), d(std::move(d_)), r(std::move(r_)) {}

        static void* operator new(size_t) { return Node_pool::Pool<sizeof(Node), alignof(Node)>::alloc(); }
        static void operator delete(void* q) noexcept { Node_pool::Pool<sizeof(Node), alignof(Node)>::release(q); }
    };

    static int cmp(const K& a, const K& b) { return Cmp{}(a, b); }
    static int height(const T& t) { return t ? t->h : 0; }

    static T create(const T& l, const K& v, const V& d, const T& r) {
        int hl = height(l), hr = height(r);
        return T(new Node(l, v, d, r, hl >= hr ? hl + 1 : hr + 1));
    }

    static T singleton(const K& v, const V& d) { return T(new Node(T(), v, d, T(), 1)); }

    [[noreturn]] static void broken(const char* where) {
        throw Global::Failure(Global::internal_error("KeyOrder", where));
    }

    static T bal(const T& l, const K& v, const V& d, const T& r) {
        int hl = height(l), hr = height(r);
        if (hl > hr + 2) {
            if (!l) broken("bal");
            if (height(l->l) >= height(l->r)) return create(l->l, l->v, l->d, create(l->r, v, d, r));
            const T& lr = l->r;
            if (!lr) broken("bal");
            return create(create(l->l, l->v, l->d, lr->l), lr->v, lr->d, create(lr->r, v, d, r));
        }
        if (hr > hl + 2) {
            if (!r) broken("bal");
            if (height(r->r) >= height(r->l)) return create(create(l, v, d, r->l), r->v, r->d, r->r);
            const T& rl = r->l;
            if (!rl) broken("bal");
            return create(create(l, v, d, rl->l), rl->v, rl->d, create(rl->r, r->v, r->d, r->r));
        }
        return T(new Node(l, v, d, r, hl >= hr ? hl + 1 : hr + 1));
    }

    // Binds x to data, replacing an existing binding; a set keeps the tree
    // it was given when x is already there.
    static T add(const K& x, const V& data, const T& m, bool replace) {
        if (!m) return singleton(x, data);
        int c = cmp(x, m->v);
        if (c == 0) return replace ? T(new Node(m->l, x, data, m->r, m->h)) : m;
        if (c < 0) {
            T ll = add(x, data, m->l, replace);
            return ll == m->l ? m : bal(ll, m->v, m->d, m->r);
        }
        T rr = add(x, data, m->r, replace);
        return rr == m->r ? m : bal(m->l, m->v, m->d, rr);
    }

    static const Node* find_node(const K& x, const T& m) {
        const Node* n = m.get();
        while (n) {
            int c = cmp(x, n->v);
            if (c == 0) return n;
            n = (c < 0 ? n->l : n->r).get();
        }
        return nullptr;
    }

    static const Node& min_node(const T& m) {
        if (!m) throw Global::NotFound();
        const Node* n = m.get();
        while (n->l) n = n->l.get();
        return *n;
    }

    static const Node& max_node(const T& m) {
        if (!m) throw Global::NotFound();
        const Node* n = m.get();
        while (n->r) n = n->r.get();
        return *n;
    }

    static T remove_min(const T& m) {
        if (!m) broken("remove_min");
        if (!m->l) return m->r;
        return bal(remove_min(m->l), m->v, m->d, m->r);
    }

    // Two trees whose keys are all ordered, of nearly equal heights.
    static T merge_trees(const T& t1, const T& t2) {
        if (!t1) return t2;
        if (!t2) return t1;
        const Node& m = min_node(t2);
        return bal(t1, m.v, m.d, remove_min(t2));
    }

    static T remove(const K& x, const T& m) {
        if (!m) return m;
        int c = cmp(x, m->v);
        if (c == 0) return merge_trees(m->l, m->r);
        if (c < 0) {
            T ll = remove(x, m->l);
            return ll == m->l ? m : bal(ll, m->v, m->d, m->r);
        }
        T rr = remove(x, m->r);
        return rr == m->r ? m : bal(m->l, m->v, m->d, rr);
    }

    static T add_min(const K& k, const V& x, const T& m) {
        if (!m) return singleton(k, x);
        return bal(add_min(k, x, m->l), m->v, m->d, m->r);
    }

    static T add_max(const K& k, const V& x, const T& m) {
        if (!m) return singleton(k, x);
        return bal(m->l, m->v, m->d, add_max(k, x, m->r));
    }

    // l < v < r, of any heights.
    static T join(const T& l, const K& v, const V& d, const T& r) {
        if (!l) return add_min(v, d, r);
        if (!r) return add_max(v, d, l);
        if (l->h > r->h + 2) return bal(l->l, l->v, l->d, join(l->r, v, d, r));
        if (r->h > l->h + 2) return bal(join(l, v, d, r->l), r->v, r->d, r->r);
        return create(l, v, d, r);
    }

    // l < r, of any heights.
    static T concat(const T& t1, const T& t2) {
        if (!t1) return t2;
        if (!t2) return t1;
        const Node& m = min_node(t2);
        return join(t1, m.v, m.d, remove_min(t2));
    }

    static T concat_or_join(const T& t1, const K& v, const std::optional<V>& d, const T& t2) {
        return d ? join(t1, v, *d, t2) : concat(t1, t2);
    }

    struct Split {
        T below;
        std::optional<V> present;
        T above;
    };

    // A leaf lies wholly on one side of x and is that side as it is: the
    // join that would rebuild it makes the same single node.  The union of
    // a map with a map of one binding splits that leaf at every level.
    static Split split(const K& x, const T& m) {
        if (!m) return {T(), std::nullopt, T()};
        int c = cmp(x, m->v);
        if (c == 0) return {m->l, m->d, m->r};
        if (m->h == 1) return c < 0 ? Split{T(), std::nullopt, m} : Split{m, std::nullopt, T()};
        if (c < 0) {
            Split s = split(x, m->l);
            return {std::move(s.below), std::move(s.present), join(s.above, m->v, m->d, m->r)};
        }
        Split s = split(x, m->r);
        return {join(m->l, m->v, m->d, s.below), std::move(s.present), std::move(s.above)};
    }

    template <class F>
    static void iter(F& f, const T& m) {
        for (const Node* n = m.get(); n; n = n->r.get()) {
            iter(f, n->l);
            f(n->v, n->d);
        }
    }

    template <class F>
    static bool for_all(F& p, const T& m) {
        return !m || (p(m->v, m->d) && for_all(p, m->l) && for_all(p, m->r));
    }

    template <class F>
    static bool exists(F& p, const T& m) {
        return m && (p(m->v, m->d) || exists(p, m->l) || exists(p, m->r));
    }

    template <class F>
    static T filter(F& p, const T& m) {
        if (!m) return m;
        T l = filter(p, m->l);
        bool keep = p(m->v, m->d);
        T r = filter(p, m->r);
        if (keep) return l == m->l && r == m->r ? m : join(l, m->v, m->d, r);
        return concat(l, r);
    }

    template <class F>
    static std::pair<T, T> partition(F& p, const T& m) {
        if (!m) return {T(), T()};
        auto [lt, lf] = partition(p, m->l);
        bool keep = p(m->v, m->d);
        auto [rt, rf] = partition(p, m->r);
        if (keep) return {join(lt, m->v, m->d, rt), concat(lf, rf)};
        return {concat(lt, rt), join(lf, m->v, m->d, rf)};
    }

    static int cardinal(const T& m) { return m ? cardinal(m->l) + 1 + cardinal(m->r) : 0; }

    // The tree's own invariants: stored heights, sibling heights within 2,
    // keys strictly increasing in order.
    static bool valid(const T& m) {
        const K* last = nullptr;
        return valid_h(m, last) >= 0;
    }
    static int valid_h(const T& m, const K*& last) {
        if (!m) return 0;
        int hl = valid_h(m->l, last);
        if (hl < 0 || (last && cmp(*last, m->v) >= 0)) return -1;
        last = &m->v;
        int hr = valid_h(m->r, last);
        if (hr < 0 || hl > hr + 2 || hr > hl + 2) return -1;
        int h = (hl >= hr ? hl : hr) + 1;
        return h == m->h ? h : -1;
    }

    // The in-order walk as an explicit stack: the leftmost path of what is
    // still to visit.
    struct Cursor {
        std::vector<const Node*> stack;
        explicit Cursor(const T& m) { descend(m.get()); }
        void descend(const Node* n) {
            for (; n; n = n->l.get()) stack.push_back(n);
        }
        bool done() const { return stack.empty(); }
        const Node* next() {
            const Node* n = stack.back();
            stack.pop_back();
            descend(n->r.get());
            return n;
        }
    };

    // The two trees as ascending sequences, a proper prefix first.
    template <class DCmp>
    static int compare(DCmp& dcmp, const T& a, const T& b) {
        Cursor x(a), y(b);
        for (;;) {
            if (x.done()) return y.done() ? 0 : -1;
            if (y.done()) return 1;
            const Node* n = x.next();
            const Node* o = y.next();
            int c = cmp(n->v, o->v);
            if (c != 0) return c;
            c = dcmp(n->d, o->d);
            if (c != 0) return c;
        }
    }
};

}  // namespace detail

template <class K, class Cmp = NumericOrder>
class Set {
    using Core = detail::Tree<K, detail::Unit, Cmp>;
    using T = typename Core::T;

public:
    Set() = default;

    static Set singleton(const K& x) { return Set(Core::singleton(x, {})); }
    template <class It>
    static Set of_range(It first, It last) {
        Set s;
        for (; first != last; ++first) s = s.add(*first);
        return s;
    }

    bool is_empty() const { return !root_; }
    bool mem(const K& x) const { return Core::find_node(x, root_) != nullptr; }
    // The element of the set equal to x; NotFound when there is none.
    K find(const K& x) const {
        const auto* n = Core::find_node(x, root_);
        if (!n) throw Global::NotFound();
        return n->v;
    }
    Set add(const K& x) const { return Set(Core::add(x, {}, root_, false)); }
    Set remove(const K& x) const { return Set(Core::remove(x, root_)); }

    K min_elt() const { return Core::min_node(root_).v; }
    K max_elt() const { return Core::max_node(root_).v; }
    K choose() const { return min_elt(); }
    int cardinal() const { return Core::cardinal(root_); }

    struct Split {
        Set below;
        bool present;
        Set above;
    };
    Split split(const K& x) const {
        auto s = Core::split(x, root_);
        return {Set(s.below), s.present.has_value(), Set(s.above)};
    }

    Set union_(const Set& o) const { return Set(union_t(root_, o.root_)); }
    Set inter(const Set& o) const { return Set(inter_t(root_, o.root_)); }
    Set diff(const Set& o) const { return Set(diff_t(root_, o.root_)); }
    bool subset(const Set& o) const { return subset_t(root_, o.root_); }

    int compare(const Set& o) const {
        auto units = [](detail::Unit, detail::Unit) { return 0; };
        return Core::compare(units, root_, o.root_);
    }
    bool equal(const Set& o) const { return compare(o) == 0; }

    // f(x) in increasing order.
    template <class F>
    void iter(F&& f) const {
        auto g = [&](const K& x, detail::Unit) { f(x); };
        Core::iter(g, root_);
    }
    // f(x, acc) in increasing order of x.
    template <class A, class F>
    A fold(F&& f, A acc) const {
        iter([&](const K& x) { acc = f(x, std::move(acc)); });
        return acc;
    }
    template <class F>
    bool for_all(F&& p) const {
        auto g = [&](const K& x, detail::Unit) { return static_cast<bool>(p(x)); };
        return Core::for_all(g, root_);
    }
    template <class F>
    bool exists(F&& p) const {
        auto g = [&](const K& x, detail::Unit) { return static_cast<bool>(p(x)); };
        return Core::exists(g, root_);
    }
    template <class F>
    Set filter(F&& p) const {
        auto g = [&](const K& x, detail::Unit) { return static_cast<bool>(p(x)); };
        return Set(Core::filter(g, root_));
    }
    // (elements satisfying p, the others)
    template <class F>
    std::pair<Set, Set> partition(F&& p) const {
        auto g = [&](const K& x, detail::Unit) { return static_cast<bool>(p(x)); };
        auto [t, f] = Core::partition(g, root_);
        return {Set(t), Set(f)};
    }
    std::vector<K> elements() const {
        std::vector<K> r;
        iter([&](const K& x) { r.push_back(x); });
        return r;
    }

    // Whether the two sets are the same tree (an update that changes nothing
    // gives back the tree it was given).
    bool same_tree(const Set& o) const { return root_ == o.root_; }
    int height() const { return Core::height(root_); }
    bool valid() const { return Core::valid(root_); }

private:
    explicit Set(T t) : root_(std::move(t)) {}

    static T union_t(const T& s1, const T& s2) {
        if (!s1) return s2;
        if (!s2) return s1;
        if (s1->h >= s2->h) {
            if (s2->h == 1) return Core::add(s2->v, {}, s1, false);
            auto sp = Core::split(s1->v, s2);
            return Core::join(union_t(s1->l, sp.below), s1->v, {}, union_t(s1->r, sp.above));
        }
        if (s1->h == 1) return Core::add(s1->v, {}, s2, false);
        auto sp = Core::split(s2->v, s1);
        return Core::join(union_t(sp.below, s2->l), s2->v, {}, union_t(sp.above, s2->r));
    }

    static T inter_t(const T& s1, const T& s2) {
        if (!s1 || !s2) return T();
        auto sp = Core::split(s1->v, s2);
        T l = inter_t(s1->l, sp.below);
        T r = inter_t(s1->r, sp.above);
        return sp.present ? Core::join(l, s1->v, {}, r) : Core::concat(l, r);
    }

    static T diff_t(const T& s1, const T& s2) {
        if (!s1) return T();
        if (!s2) return s1;
        auto sp = Core::split(s1->v, s2);
        T l = diff_t(s1->l, sp.below);
        T r = diff_t(s1->r, sp.above);
        return sp.present ? Core::concat(l, r) : Core::join(l, s1->v, {}, r);
    }

    static bool subset_t(const T& s1, const T& s2) {
        if (!s1) return true;
        if (!s2) return false;
        int c = Core::cmp(s1->v, s2->v);
        if (c == 0) return subset_t(s1->l, s2->l) && subset_t(s1->r, s2->r);
        if (c < 0)
            return subset_t(Core::create(s1->l, s1->v, {}, T()), s2->l) && subset_t(s1->r, s2);
        return subset_t(Core::create(T(), s1->v, {}, s1->r), s2->r) && subset_t(s1->l, s2);
    }

    T root_;
};

template <class K, class V, class Cmp = NumericOrder>
class Map {
    using Core = detail::Tree<K, V, Cmp>;
    using T = typename Core::T;

public:
    Map() = default;

    static Map singleton(const K& k, const V& v) { return Map(Core::singleton(k, v)); }
    // The map of bindings given in strictly increasing key order, built
    // balanced in one pass (no rebalancing on the way).
    static Map of_sorted(const std::vector<std::pair<K, V>>& b) { return Map(build_sorted(b, 0, b.size())); }
    // The map that adding the bindings one by one to an empty map makes,
    // given in strictly increasing key order.  Every such add goes down the
    // right spine and compares below nothing, so the tree depends on the
    // count alone and is built at once: one node a binding, no comparison,
    // no path copied per binding.
    static Map of_ascending_adds(std::vector<std::pair<K, V>> b) {
        return Map(ascending_spine(b.data(), b.size()));
    }

    bool is_empty() const { return !root_; }
    bool mem(const K& k) const { return Core::find_node(k, root_) != nullptr; }
    // The value bound to k; NotFound when k is not bound.
    const V& find(const K& k) const {
        const auto* n = Core::find_node(k, root_);
        if (!n) throw Global::NotFound();
        return n->d;
    }
    // The value bound to k, or null.
    const V* find_opt(const K& k) const {
        const auto* n = Core::find_node(k, root_);
        return n ? &n->d : nullptr;
    }
    // Binds k to v, replacing an existing binding.
    Map add(const K& k, const V& v) const { return Map(Core::add(k, v, root_, true)); }
    // Binds every key of b, given in strictly increasing order, replacing
    // existing bindings, in one descent: bindings of nearby keys share the
    // path they copy.  The bindings are the adds', the shape need not be;
    // those of b are moved from.
    Map add_all(std::vector<std::pair<K, V>>& b) const { return Map(add_all_t(root_, b.data(), b.size())); }
    Map remove(const K& k) const { return Map(Core::remove(k, root_)); }

    std::pair<K, V> min_binding() const {
        const auto& n = Core::min_node(root_);
        return {n.v, n.d};
    }
    std::pair<K, V> max_binding() const {
        const auto& n = Core::max_node(root_);
        return {n.v, n.d};
    }
    std::pair<K, V> choose() const { return min_binding(); }
    int cardinal() const { return Core::cardinal(root_); }

    struct Split {
        Map below;
        std::optional<V> present;
        Map above;
    };
    Split split(const K& k) const {
        auto s = Core::split(k, root_);
        return {Map(s.below), std::move(s.present), Map(s.above)};
    }

    // For every key of either map, f(k, optional a, optional b) -> optional
    // value; the key is kept when f gives a value.
    template <class W = V, class F>
    Map<K, W, Cmp> merge(F&& f, const Map<K, V, Cmp>& o) const {
        return Map<K, W, Cmp>::from_tree(merge_t<W>(f, root_, o.root_));
    }

    // The bindings of both; for a key bound in both, f(k, a, b) -> optional
    // value, the key being dropped when f gives none.
    template <class F>
    Map union_(F&& f, const Map& o) const {
        return Map(union_t(f, root_, o.root_));
    }

    // The same union for an f that gives back a value bound in both under
    // one key when it is the very same value (f(k, v, v) == v): subtrees
    // the two maps share are taken whole, and a subtree that the union
    // leaves as it was is kept rather than rebuilt (the second map's on
    // equal heights).  Two versions of one map, one made from the other by
    // a few changes, unite in time proportional to those changes, not to
    // the size of the maps.
    template <class F>
    Map union_shared(F&& f, const Map& o) const {
        return Map(union_shared_t(f, root_, o.root_));
    }

    // The two maps as ascending sequences of bindings, keys first, then
    // values by vcmp(a, b) -> int; a proper prefix first.
    template <class VCmp>
    int compare(VCmp&& vcmp, const Map& o) const {
        return Core::compare(vcmp, root_, o.root_);
    }
    template <class VEq>
    bool equal(VEq&& veq, const Map& o) const {
        auto c = [&](const V& a, const V& b) { return veq(a, b) ? 0 : 1; };
        return Core::compare(c, root_, o.root_) == 0;
    }

    // f(k, v) in increasing key order.
    template <class F>
    void iter(F&& f) const {
        Core::iter(f, root_);
    }
    // f(k, v, acc) in increasing key order.
    template <class A, class F>
    A fold(F&& f, A acc) const {
        iter([&](const K& k, const V& v) { acc = f(k, v, std::move(acc)); });
        return acc;
    }
    template <class F>
    bool for_all(F&& p) const {
        auto g = [&](const K& k, const V& v) { return static_cast<bool>(p(k, v)); };
        return Core::for_all(g, root_);
    }
    template <class F>
    bool exists(F&& p) const {
        auto g = [&](const K& k, const V& v) { return static_cast<bool>(p(k, v)); };
        return Core::exists(g, root_);
    }
    template <class F>
    Map filter(F&& p) const {
        auto g = [&](const K& k, const V& v) { return static_cast<bool>(p(k, v)); };
        return Map(Core::filter(g, root_));
    }
    template <class F>
    std::pair<Map, Map> partition(F&& p) const {
        auto g = [&](const K& k, const V& v) { return static_cast<bool>(p(k, v)); };
        auto [t, f] = Core::partition(g, root_);
        return {Map(t), Map(f)};
    }
    // The map of f(v), same keys and shape; f is called in increasing key order.
    template <class F>
    auto map(F&& f) const {
        return mapi([&](const K&, const V& v) { return f(v); });
    }
    template <class F>
    auto mapi(F&& f) const {
        using W = std::decay_t<decltype(f(std::declval<const K&>(), std::declval<const V&>()))>;
        return Map<K, W, Cmp>::from_tree(mapi_t<W>(f, root_));
    }
    std::vector<std::pair<K, V>> bindings() const {
        std::vector<std::pair<K, V>> r;
        iter([&](const K& k, const V& v) { r.emplace_back(k, v); });
        return r;
    }

    bool same_tree(const Map& o) const { return root_ == o.root_; }
    int height() const { return Core::height(root_); }
    bool valid() const { return Core::valid(root_); }

private:
    template <class, class, class>
    friend class Map;

    explicit Map(T t) : root_(std::move(t)) {}
    static Map from_tree(T t) { return Map(std::move(t)); }

    template <class W, class F>
    static typename detail::Tree<K, W, Cmp>::T mapi_t(F& f, const T& m) {
        using WCore = detail::Tree<K, W, Cmp>;
        using WT = typename WCore::T;
        if (!m) return WT();
        WT l = mapi_t<W>(f, m->l);
        W d = f(m->v, m->d);
        WT r = mapi_t<W>(f, m->r);
        return WT(new typename WCore::Node(std::move(l), m->v, std::move(d), std::move(r), m->h));
    }

    template <class W, class F>
    static typename detail::Tree<K, W, Cmp>::T merge_t(F& f, const T& s1, const T& s2) {
        using WCore = detail::Tree<K, W, Cmp>;
        using WT = typename WCore::T;
        if (!s1 && !s2) return WT();
        if (s1 && s1->h >= Core::height(s2)) {
            auto sp = Core::split(s1->v, s2);
            WT l = merge_t<W>(f, s1->l, sp.below);
            std::optional<W> d = f(s1->v, std::optional<V>(s1->d), sp.present);
            WT r = merge_t<W>(f, s1->r, sp.above);
            return WCore::concat_or_join(l, s1->v, d, r);
        }
        auto sp = Core::split(s2->v, s1);
        WT l = merge_t<W>(f, sp.below, s2->l);
        std::optional<W> d = f(s2->v, sp.present, std::optional<V>(s2->d));
        WT r = merge_t<W>(f, sp.above, s2->r);
        return WCore::concat_or_join(l, s2->v, d, r);
    }

    template <class F>
    static T union_t(F& f, const T& s1, const T& s2) {
        if (!s1) return s2;
        if (!s2) return s1;
        if (s2->h == 1) return union_one(f, s1, s2);
        if (s1->h >= s2->h) {
            auto sp = Core::split(s1->v, s2);
            T l = union_t(f, s1->l, sp.below);
            T r = union_t(f, s1->r, sp.above);
            if (!sp.present) return Core::join(l, s1->v, s1->d, r);
            std::optional<V> d = f(s1->v, s1->d, *sp.present);
            return Core::concat_or_join(l, s1->v, d, r);
        }
        auto sp = Core::split(s2->v, s1);
        T l = union_t(f, sp.below, s2->l);
        T r = union_t(f, sp.above, s2->r);
        if (!sp.present) return Core::join(l, s2->v, s2->d, r);
        std::optional<V> d = f(s2->v, *sp.present, s2->d);
        return Core::concat_or_join(l, s2->v, d, r);
    }

    // union_t of s1 and a single binding s2: the split of s2 at each level
    // leaves it whole on one side, so the union goes down one path and
    // joins back up, as union_t does.
    template <class F>
    static T union_one(F& f, const T& s1, const T& s2) {
        if (!s1) return s2;
        int c = Core::cmp(s1->v, s2->v);
        if (c == 0) return Core::concat_or_join(s1->l, s1->v, f(s1->v, s1->d, s2->d), s1->r);
        if (c < 0) return Core::join(s1->l, s1->v, s1->d, union_one(f, s1->r, s2));
        return Core::join(union_one(f, s1->l, s2), s1->v, s1->d, s1->r);
    }

    static T add_all_t(const T& m, std::pair<K, V>* b, size_t n) {
        if (n == 0) return m;
        if (!m) return balanced(b, n);
        size_t below = 0;
        while (below < n && Core::cmp(b[below].first, m->v) < 0) ++below;
        const bool here = below < n && Core::cmp(b[below].first, m->v) == 0;
        const size_t above = below + (here ? 1 : 0);
        T l = add_all_t(m->l, b, below);
        T r = add_all_t(m->r, b + above, n - above);
        if (here) return Core::join(l, m->v, b[below].second, r);
        if (l == m->l && r == m->r) return m;
        return Core::join(l, m->v, m->d, r);
    }
    // The bindings, moved from, as a tree whose subtrees differ in size by
    // at most one: a perfect tree of 2^j - 1 bindings is one.
    static T balanced(std::pair<K, V>* b, size_t n) {
        if (n == 0) return T();
        size_t half = n / 2;
        T l = balanced(b, half);
        T r = balanced(b + half + 1, n - half - 1);
        return moved_node(std::move(l), b[half], std::move(r));
    }

    // Bindings [lo, hi) as a tree whose subtrees differ in size by at most
    // one, so in height by at most one.
    static T build_sorted(const std::vector<std::pair<K, V>>& b, size_t lo, size_t hi) {
        if (lo == hi) return T();
        size_t mid = lo + (hi - lo) / 2;
        return Core::create(build_sorted(b, lo, mid), b[mid].first, b[mid].second, build_sorted(b, mid + 1, hi));
    }

    // The tree of n ascending adds: a perfect tree of the 2^j - 1 least
    // bindings on the left of the root (j is 0 up to three bindings and
    // otherwise the j of 3 * 2^(j-1) < n <= 3 * 2^j), the tree of the rest
    // on its right.
    static T ascending_spine(std::pair<K, V>* b, size_t n) {
        if (n == 0) return T();
        size_t side = (size_t{1} << std::bit_width((n - 1) / 3)) - 1;
        T l = balanced(b, side);
        T r = ascending_spine(b + side + 1, n - 1 - side);
        return moved_node(std::move(l), b[side], std::move(r));
    }
    static T moved_node(T l, std::pair<K, V>& x, T r) {
        int hl = Core::height(l), hr = Core::height(r);
        return T(new typename Core::Node(std::move(l), std::move(x.first), std::move(x.second), std::move(r),
                                         (hl >= hr ? hl : hr) + 1));
    }

    static bool same_value(const V& a, const V& b) {
        if constexpr (std::equality_comparable<V>)
            return a == b;
        else
            return false;
    }

    // One side's node n, united below with the subtrees l and r and bound to
    // d: n itself when nothing changed.
    static T rejoin(const T& n, T l, const std::optional<V>& d, T r) {
        if (d && l == n->l && r == n->r && same_value(*d, n->d)) return n;
        return Core::concat_or_join(l, n->v, d, r);
    }

    // union_shared_t of a single binding s1 and s2, which leads at every
    // level: one path down, as for union_one.
    template <class F>
    static T union_shared_one(F& f, const T& s1, const T& s2) {
        if (s1 == s2 || !s2) return s1;
        int c = Core::cmp(s2->v, s1->v);
        if (c == 0) return rejoin(s2, s2->l, f(s2->v, s1->d, s2->d), s2->r);
        if (c < 0) return rejoin(s2, s2->l, std::optional<V>(s2->d), union_shared_one(f, s1, s2->r));
        return rejoin(s2, union_shared_one(f, s1, s2->l), std::optional<V>(s2->d), s2->r);
    }

    template <class F>
    static T union_shared_t(F& f, const T& s1, const T& s2) {
        if (s1 == s2 || !s2) return s1;
        if (!s1) return s2;
        if (s1->h == 1) return union_shared_one(f, s1, s2);
        // On equal heights the second map leads: it is the later version
        // when one map is united with its own successor.
        if (s1->h > s2->h) {
            auto sp = Core::split(s1->v, s2);
            T l = union_shared_t(f, s1->l, sp.below);
            T r = union_shared_t(f, s1->r, sp.above);
            std::optional<V> d = sp.present ? f(s1->v, s1->d, *sp.present) : std::optional<V>(s1->d);
            return rejoin(s1, std::move(l), d, std::move(r));
        }
        auto sp = Core::split(s2->v, s1);
        T l = union_shared_t(f, sp.below, s2->l);
        T r = union_shared_t(f, sp.above, s2->r);
        std::optional<V> d = sp.present ? f(s2->v, *sp.present, s2->d) : std::optional<V>(s2->d);
        return rejoin(s2, std::move(l), d, std::move(r));
    }

    T root_;
};

}  // namespace KeyOrder
