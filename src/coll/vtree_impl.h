// The algorithms of the balanced value trees (included by coll/vtree.h).
//
// Every step below builds exactly the tree that the shapes of sets, bags,
// gabs and records are defined by; the comments give the step in the
// notation (l, k, r) of a node with payload p.
#pragma once

namespace Vtree {

// create(l, k, r): height one more than the taller subtree.
template <class Tag>
auto Tree<Tag>::create(const T& l, const Value& k, const P& p, const T& r) -> T {
    int hl = height(l), hr = height(r);
    return node(l, k, p, r, hl >= hr ? hl + 1 : hr + 1);
}

// bal(l, k, r): one single or double rotation when a side is more than 2
// taller than the other, the plain node otherwise.
template <class Tag>
auto Tree<Tag>::bal(const T& l, const Value& k, const P& p, const T& r) -> T {
    int hl = height(l), hr = height(r);
    if (hl > hr + 2) {
        if (!l) invalid(Tag::bal_failure);
        const N& L = *l;
        if (height(L.l) >= height(L.r)) return create(L.l, L.k, L.p, create(L.r, k, p, r));
        if (!L.r) invalid(Tag::bal_failure);
        const N& LR = *L.r;
        return create(create(L.l, L.k, L.p, LR.l), LR.k, LR.p, create(LR.r, k, p, r));
    }
    if (hr > hl + 2) {
        if (!r) invalid(Tag::bal_failure);
        const N& R = *r;
        if (height(R.r) >= height(R.l)) return create(create(l, k, p, R.l), R.k, R.p, R.r);
        if (!R.l) invalid(Tag::bal_failure);
        const N& RL = *R.l;
        return create(create(l, k, p, RL.l), RL.k, RL.p, create(RL.r, R.k, R.p, R.r));
    }
    return node(l, k, p, r, (hl >= hr ? hl : hr) + 1);
}

// join(l, k, r): bal, then bal again over the result's own subtrees for as
// long as its root is out of tolerance.  Each round moves height from the
// taller side to the shorter one; the bound only guards against a tree that
// no operation builds.
template <class Tag>
auto Tree<Tag>::join(const T& l, const Value& k, const P& p, const T& r) -> T {
    T t = bal(l, k, p, r);
    for (int rounds = 0; !balanced(*t); ++rounds) {
        if (rounds > 4 * (t->h + 4)) invalid(Tag::join_failure);
        T u = bal(t->l, t->k, t->p, t->r);
        t = std::move(u);
    }
    return t;
}

// merge(t1, t2) = bal(l1, k1, bal(merge(r1, l2), k2, r2)).
template <class Tag>
auto Tree<Tag>::merge(const T& t1, const T& t2) -> T {
    if (!t1) return t2;
    if (!t2) return t1;
    return bal(t1->l, t1->k, t1->p, bal(merge(t1->r, t2->l), t2->k, t2->p, t2->r));
}

// concat(t1, t2) = join(l1, k1, join(concat(r1, l2), k2, r2)).
template <class Tag>
auto Tree<Tag>::concat(const T& t1, const T& t2) -> T {
    if (!t1) return t2;
    if (!t2) return t1;
    return join(t1->l, t1->k, t1->p, join(concat(t1->r, t2->l), t2->k, t2->p, t2->r));
}

// split(x, (l, k, r)): below x the left part rebuilt with join, above it
// the right part.
template <class Tag>
auto Tree<Tag>::split(const Value& x, const T& t) -> Split {
    if (!t) return {T(), nullptr, T()};
    int c = cmp(x, t->k);
    if (c == 0) return {t->l, t.get(), t->r};
    if (c < 0) {
        Split s = split(x, t->l);
        return {std::move(s.below), s.found, join(s.above, t->k, t->p, t->r)};
    }
    Split s = split(x, t->r);
    return {join(t->l, t->k, t->p, s.below), s.found, std::move(s.above)};
}

template <class Tag>
auto Tree<Tag>::find(const Value& x, const T& t) -> const N* {
    const N* n = t.get();
    Value_order::Probe to(x);
    while (n) {
        int c = to(n->k);
        if (c == 0) return n;
        n = (c < 0 ? n->l : n->r).get();
    }
    return nullptr;
}

template <class Tag>
auto Tree<Tag>::min_node(const T& t) -> const N& {
    if (!t) throw Global::NotFound();
    const N* n = t.get();
    while (n->l) n = n->l.get();
    return *n;
}

template <class Tag>
auto Tree<Tag>::max_node(const T& t) -> const N& {
    if (!t) throw Global::NotFound();
    const N* n = t.get();
    while (n->r) n = n->r.get();
    return *n;
}

template <class Tag>
int Tree<Tag>::cardinal(const T& t) {
    int n = 0;
    for (const N* m = t.get(); m; m = m->r.get()) n += 1 + cardinal(m->l);
    return n;
}

template <class Tag>
std::vector<Value> Tree<Tag>::elements(const T& t) {
    std::vector<Value> out;
    iter(t, [&](const N& n) { out.push_back(n.k); });
    return out;
}

template <class Tag>
int64_t Tree<Tag>::counted(const T& t) {
    static_assert(Tag::drawn, "only the trees drawn from keep counts");
    if (!t) return 0;
    int64_t known = t->known_count();
    if (known != SubtreeCount::kUnknown) return known;
    int64_t n = 1;
    if constexpr (Tag::weighted) n = t->p;
    n += counted(t->l) + counted(t->r);
    if (n > SubtreeCount::kCap) n = SubtreeCount::kCap;
    t->keep_count(n);
    return n;
}

template <class Tag>
auto Tree<Tag>::ranked(const T& t, int64_t i) -> const N* {
    const N* n = t.get();
    while (n) {
        int64_t below = counted(n->l);
        if (i < below) {
            n = n->l.get();
            continue;
        }
        i -= below;
        int64_t here = 1;
        if constexpr (Tag::weighted) here = n->p;
        if (i < here) return n;
        i -= here;
        n = n->r.get();
    }
    return nullptr;
}

// add(x, (l, k, r)): bal(add(x, l), k, r) below k, bal(l, k, add(x, r))
// above, the hit rule at an equal key.
template <class Tag>
template <class Hit>
auto Tree<Tag>::add(const Value& x, const P& fresh, const T& t, Hit& hit) -> T {
    if (!t) return singleton(x, fresh);
    int c = cmp(x, t->k);
    if (c == 0) return hit(t);
    // The sibling is read (its height) and written (its count) on the way
    // back up: fetching it now overlaps that miss with the descent's.
    if (c < 0) {
        prefetch(t->r.get());
        return rebuild(add(x, fresh, t->l, hit), t, t->r);
    }
    prefetch(t->l.get());
    return rebuild(t->l, t, add(x, fresh, t->r, hit));
}

template <class Tag>
template <class Hit>
auto Tree<Tag>::remove(const Value& x, const T& t, Hit& hit) -> T {
    if (!t) return t;
    int c = cmp(x, t->k);
    if (c == 0) return hit(t);
    if (c < 0) return rebuild(remove(x, t->l, hit), t, t->r);
    return rebuild(t->l, t, remove(x, t->r, hit));
}

// add_here: add's steps, the path's nodes of count one rebuilt where they
// stand.  A node counted once whose holder is counted once is seen by
// nothing else, so only the slots of the path are touched.  The descent
// goes down such nodes, comparing, to the slot where add would stop or
// meet a shared node; every change is made after it, on the way back up.
template <class Tag>
template <class Rule>
auto Tree<Tag>::add_here(const Value& x, const P& fresh, T& root, Rule& rule, bool within) -> Step {
    T* small[48];
    std::vector<T*> big;
    size_t depth = 0;
    T* slot = &root;
    bool hit = false;
    Value_order::Probe to(x);
    while (alone(*slot)) {
        N& n = const_cast<N&>(**slot);
        // Every node of the path may change, if only below.
        uncount(n);
        int c = to(n.k);
        if (c == 0) {
            hit = true;
            break;
        }
        if (depth < std::size(small)) small[depth] = slot;
        else big.push_back(slot);
        ++depth;
        slot = c < 0 ? &n.l : &n.r;
    }
    int h0 = height(*slot);
    Step s;
    if (hit) {
        s = rule.hit_here(*slot);
    } else {
        auto shared_hit = [&](const T& n) { return rule.hit(n); };
        T t = add(x, fresh, *slot, shared_hit);
        if (rule.voided()) return Step::Void;
        s = t == *slot ? Step::Same : Step::Changed;
        *slot = std::move(t);
    }
    if (s == Step::Void) return s;
    for (;;) {
        if (s == Step::Changed && within && height(*slot) == h0) return Step::Settled;
        if (depth == 0) return s;
        --depth;
        slot = depth < std::size(small) ? small[depth] : big.back();
        if (depth >= std::size(small)) big.pop_back();
        // add's rebuild: the node itself when nothing below changed and it
        // is within tolerance, bal over its subtrees otherwise.
        if (s == Step::Same && balanced(**slot)) continue;
        h0 = (*slot)->h;
        bal_here(*slot);
        s = Step::Changed;
    }
}

// bal's three cases, the nodes they create taken from the old ones: the
// node of the slot becomes the lower node on its own side, the rotated
// child (and grandchild) the others, each given its height as create
// gives it.
template <class Tag>
void Tree<Tag>::bal_here(T& slot) {
    N& n = const_cast<N&>(*slot);
    uncount(n);
    int hl = height(n.l), hr = height(n.r);
    // No node below grows taller than this one becomes.
    if ((hl >= hr ? hl : hr) >= N::kMaxHeight) too_tall();
    if (hl > hr + 2) {
        if (!n.l) invalid(Tag::bal_failure);
        N& L = own(n.l);
        if (height(L.l) >= height(L.r)) {
            // create(ll, lk, create(lr, k, r))
            T top = std::move(n.l);
            n.l = std::move(L.r);
            reheight(n);
            L.r = std::move(slot);
            reheight(L);
            slot = std::move(top);
            return;
        }
        if (!L.r) invalid(Tag::bal_failure);
        N& LR = own(L.r);
        // create(create(ll, lk, lrl), lrk, create(lrr, k, r))
        T top = std::move(L.r);
        T left = std::move(n.l);
        L.r = std::move(LR.l);
        reheight(L);
        n.l = std::move(LR.r);
        reheight(n);
        LR.l = std::move(left);
        LR.r = std::move(slot);
        reheight(LR);
        slot = std::move(top);
        return;
    }
    if (hr > hl + 2) {
        if (!n.r) invalid(Tag::bal_failure);
        N& R = own(n.r);
        if (height(R.r) >= height(R.l)) {
            // create(create(l, k, rl), rk, rr)
            T top = std::move(n.r);
            n.r = std::move(R.l);
            reheight(n);
            R.l = std::move(slot);
            reheight(R);
            slot = std::move(top);
            return;
        }
        if (!R.l) invalid(Tag::bal_failure);
        N& RL = own(R.l);
        // create(create(l, k, rll), rlk, create(rlr, rk, rr))
        T top = std::move(R.l);
        T right = std::move(n.r);
        R.l = std::move(RL.r);
        reheight(R);
        n.r = std::move(RL.l);
        reheight(n);
        RL.r = std::move(right);
        RL.l = std::move(slot);
        reheight(RL);
        slot = std::move(top);
        return;
    }
    n.h = (hl >= hr ? hl : hr) + 1;
}

// union(s1, s2): the taller tree's root (s1's at equal heights) splits the
// other tree; a one-node tree is inserted into the other instead.
template <class Tag>
template <class Rule>
auto Tree<Tag>::union_(const T& s1, const T& s2, Rule& rule) -> T {
    if (!s1) return s2;
    if (!s2) return s1;
    if (s1->h >= s2->h) {
        if (s2->h == 1) return rule.insert(*s2, s1);
        Split sp = split(s1->k, s2);
        T l = union_(s1->l, sp.below, rule);
        T r = union_(s1->r, sp.above, rule);
        std::optional<P> p = rule.combine(*s1, sp.found);
        return p ? join(l, s1->k, *p, r) : merge(l, r);
    }
    if (s1->h == 1) return rule.insert(*s1, s2);
    Split sp = split(s2->k, s1);
    T l = union_(sp.below, s2->l, rule);
    T r = union_(sp.above, s2->r, rule);
    std::optional<P> p = rule.combine(*s2, sp.found);
    return p ? join(l, s2->k, *p, r) : merge(l, r);
}

// union_here: union_'s second case (s2 the taller tree) over s2's own root,
// its subtrees given to the recursion in their slots, then join's rounds of
// bal in place.  The first case, and a shared node, take union_ itself.
template <class Tag>
template <class Rule>
void Tree<Tag>::union_here(const T& s1, T& slot, Rule& rule) {
    if (!s1) return;
    if (!slot) {
        slot = s1;
        return;
    }
    if (s1->h >= slot->h || !alone(slot)) {
        slot = union_(s1, slot, rule);
        return;
    }
    if (s1->h == 1) {
        rule.insert_here(*s1, slot);
        return;
    }
    N& n = const_cast<N&>(*slot);
    uncount(n);
    Split sp = split(n.k, s1);
    union_here(sp.below, n.l, rule);
    union_here(sp.above, n.r, rule);
    std::optional<P> p = rule.combine(n, sp.found);
    if (!p) {
        slot = merge(n.l, n.r);
        return;
    }
    n.p = *p;
    bal_here(slot);
    for (int rounds = 0; !balanced(*slot); ++rounds) {
        if (rounds > 4 * (slot->h + 4)) invalid(Tag::join_failure);
        bal_here(slot);
    }
}

// inter(s1, s2): s1's root splits s2; s1's keys are the ones kept.
template <class Tag>
template <class Rule>
auto Tree<Tag>::inter(const T& s1, const T& s2, Rule& rule) -> T {
    if (!s1 || !s2) return T();
    Split sp = split(s1->k, s2);
    T l = inter(s1->l, sp.below, rule);
    T r = inter(s1->r, sp.above, rule);
    if (!sp.found) return concat(l, r);
    std::optional<P> p = rule.inter(*s1, *sp.found);
    return p ? join(l, s1->k, *p, r) : concat(l, r);
}

// diff(s1, s2): s1's root splits s2; a key absent from s2 stays.
template <class Tag>
template <class Rule>
auto Tree<Tag>::diff(const T& s1, const T& s2, Rule& rule) -> T {
    if (!s1) return T();
    if (!s2) return s1;
    Split sp = split(s1->k, s2);
    T l = diff(s1->l, sp.below, rule);
    T r = diff(s1->r, sp.above, rule);
    if (!sp.found) return join(l, s1->k, s1->p, r);
    std::optional<P> p = rule.diff(*s1, *sp.found);
    return p ? join(l, s1->k, *p, r) : concat(l, r);
}

// The perfect side of the spine of n keys: none up to three keys, else
// 2^j - 1 with j the bit width of (n - 1) / 3, the j of
// 3 * 2^(j-1) < n <= 3 * 2^j.  Each subtree is built right side first, so
// that its nodes are allocated in about the order fold visits them.
template <class Tag>
template <class At>
auto Tree<Tag>::spine(size_t lo, size_t n, At& at, bool mirrored) -> T {
    if (n == 0) return T();
    size_t side = (size_t{1} << std::bit_width((n - 1) / 3)) - 1;
    size_t rest = n - 1 - side;
    if (mirrored) {
        T r = spine(lo + side + 1, rest, at, true);
        T l = perfect(lo, side, at);
        return taking(std::move(l), at(lo + side), std::move(r));
    }
    T r = perfect(lo + rest + 1, side, at);
    T l = spine(lo, rest, at, false);
    return taking(std::move(l), at(lo + rest), std::move(r));
}

template <class Tag>
template <class At>
auto Tree<Tag>::perfect(size_t lo, size_t n, At& at) -> T {
    if (n == 0) return T();
    size_t half = n / 2;
    if (half == 0) {
        const auto& f = at(lo);
        return singleton(f.k, f.p);
    }
    T r = perfect(lo + half + 1, half, at);
    T l = perfect(lo, half, at);
    return taking(std::move(l), at(lo + half), std::move(r));
}

template <class Tag>
template <class Key>
bool Tree<Tag>::ascending_total(size_t n, Key&& key) {
    for (size_t i = 0; i < n; ++i) {
        const Value& k = key(i);
        if (!Value_order::total_kind(k)) return false;
        if (i > 0 && cmp(key(i - 1), k) >= 0) return false;
    }
    return true;
}

// The lexicographic order of the two ascending entry sequences: the
// stack-driven walk of both trees in step.
template <class Tag>
template <class Entry>
int Tree<Tag>::compare(const T& a, const T& b, Entry&& entry) {
    Cursor x(a), y(b);
    for (;;) {
        const N* n = x.next();
        const N* o = y.next();
        if (!n) return o ? -1 : 0;
        if (!o) return 1;
        if (int c = entry(*n, *o)) return c;
    }
}

// subset((l1, k1, r1), (l2, k2, r2)) by the order of k1 and k2: at equal
// keys both sides pairwise; below, (l1, k1, Empty) within l2 and r1 within
// the whole; above, the mirror image.  The second test runs only when the
// first holds.
template <class Tag>
template <class Ok>
bool Tree<Tag>::subset(const T& s1, const T& s2, Ok& ok) {
    if (!s1) return true;
    if (!s2) return false;
    int c = cmp(s1->k, s2->k);
    if (c == 0) return ok(*s1, *s2) && subset(s1->l, s2->l, ok) && subset(s1->r, s2->r, ok);
    if (c < 0) return subset(create(s1->l, s1->k, s1->p, T()), s2->l, ok) && subset(s1->r, s2, ok);
    return subset(create(T(), s1->k, s1->p, s1->r), s2->r, ok) && subset(s1->l, s2, ok);
}

template <class Tag>
template <class F>
void Tree<Tag>::iter(const T& t, F&& f) {
    for (const N* n = t.get(); n; n = n->r.get()) {
        iter(n->l, f);
        f(*n);
    }
}

// Right subtree, node, left subtree.
template <class Tag>
template <class A, class F>
A Tree<Tag>::fold(const T& t, A acc, F&& f) {
    for (const N* n = t.get(); n; n = n->l.get()) {
        acc = fold(n->r, std::move(acc), f);
        acc = f(*n, std::move(acc));
    }
    return acc;
}

template <class Tag>
template <class F>
void Tree<Tag>::iter_down(const T& t, F&& f) {
    for (const N* n = t.get(); n; n = n->l.get()) {
        iter_down(n->r, f);
        f(*n);
    }
}

// Node, left subtree, right subtree.
template <class Tag>
template <class F>
bool Tree<Tag>::preorder_until(const T& t, F&& f) {
    for (const N* n = t.get(); n; n = n->r.get()) {
        if (f(*n)) return true;
        if (preorder_until(n->l, f)) return true;
    }
    return false;
}

template <class Tag>
template <class F>
auto Tree<Tag>::map_payload(const T& t, F&& f) -> T {
    if (!t) return t;
    T l = map_payload(t->l, f);
    P p = f(*t);
    T r = map_payload(t->r, f);
    return node(l, t->k, p, r, t->h);
}

template <class Tag>
int Tree<Tag>::structural_compare(const T& a, const T& b) {
    if (a == b) return 0;
    if (!a) return -1;
    if (!b) return 1;
    Global::check_stack();
    if (int c = structural_compare(a->l, b->l)) return c;
    if (int c = Valeur::structural_compare(a->k, b->k)) return c;
    if constexpr (std::is_same_v<P, int32_t>) {
        if (a->p != b->p) return a->p < b->p ? -1 : 1;
    } else if constexpr (std::is_same_v<P, Value>) {
        if (int c = Valeur::structural_compare(a->p, b->p)) return c;
    }
    if (int c = structural_compare(a->r, b->r)) return c;
    return (a->h > b->h) - (a->h < b->h);
}

template <class Tag>
void Tree<Tag>::structural_hash(const T& t, Hash::StructuralHasher& h) {
    if (!t) {
        h.int_leaf(0);
        return;
    }
    if (!h.block(0)) return;
    h.int_leaf(t->h);
    if (h.exhausted()) return;
    structural_hash(t->r, h);
    if constexpr (std::is_same_v<P, int32_t>) {
        h.int_leaf(t->p);
    } else if constexpr (std::is_same_v<P, Value>) {
        Valeur::structural_hash(t->p, h);
    }
    if (h.exhausted()) return;
    Valeur::structural_hash(t->k, h);
    if (h.exhausted()) return;
    structural_hash(t->l, h);
}

template <class Tag>
void Tree<Tag>::Cursor::push(const N* n) {
    if (depth_ < std::size(small_)) {
        small_[depth_] = n;
    } else {
        big_.push_back(n);
    }
    ++depth_;
}

template <class Tag>
void Tree<Tag>::Cursor::descend(const N* n) {
    for (; n; n = n->l.get()) push(n);
}

template <class Tag>
auto Tree<Tag>::Cursor::next() -> const N* {
    if (depth_ == 0) return nullptr;
    --depth_;
    const N* n;
    if (depth_ < std::size(small_)) {
        n = small_[depth_];
    } else {
        n = big_.back();
        big_.pop_back();
    }
    descend(n->r.get());
    return n;
}

}  // namespace Vtree
