// Insertions in place into the value trees of sets and bags: the tree built
// where it stands is the tree insertion by copy builds, shape and heights
// included, and no other holder of a node ever sees it change.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "coll/core_bag.h"
#include "coll/core_set.h"
#include "coll/vtree.h"

#include "coll_tree_test_support.h"

namespace {

using InPlaceTest = Coll_tree_test::Test;
using Coll_tree_test::I;

// Stored heights right and within 2 at every node.
template <class Tag>
bool within_everywhere(const typename Vtree::Tree<Tag>::T& t, int& h) {
    if (!t) {
        h = 0;
        return true;
    }
    int hl, hr;
    if (!within_everywhere<Tag>(t->l, hl) || !within_everywhere<Tag>(t->r, hr)) return false;
    h = (hl > hr ? hl : hr) + 1;
    return h == t->h && hl - hr <= 2 && hr - hl <= 2;
}

// The tree written out node by node, heights and payloads included.
template <class Tag>
std::string written(const typename Vtree::Tree<Tag>::T& t) {
    if (!t) return "-";
    std::string p;
    if constexpr (std::is_same_v<typename Tag::Payload, int32_t>) p = "*" + std::to_string(t->p);
    return "(" + written<Tag>(t->l) + " " + std::to_string(t->k.as_int()) + p + "/" + std::to_string(t->h) + " " +
           written<Tag>(t->r) + ")";
}

// The occurrences of a node for the draws.
template <class Tag>
int64_t occurrences(const typename Vtree::Tree<Tag>::N& n) {
    if constexpr (Tag::weighted) return n.p;
    return 1;
}

// Whether every count that a node of t keeps for the draws is the number
// of nodes (weighted: of occurrences) of its subtree, counted afresh.
template <class Tag>
bool counts_right(const typename Vtree::Tree<Tag>::T& t, int64_t& n) {
    n = 0;
    if (!t) return true;
    int64_t l, r;
    if (!counts_right<Tag>(t->l, l) || !counts_right<Tag>(t->r, r)) return false;
    n = l + r + occurrences<Tag>(*t);
    return t->known_count() == Vtree::SubtreeCount::kUnknown || t->known_count() == n;
}
template <class Tag>
bool counts_right(const typename Vtree::Tree<Tag>::T& t) {
    int64_t n;
    return counts_right<Tag>(t, n);
}

// Whether the counts of t, asked now, are right, and the descent they
// steer finds the node of each rank that an ascending walk reaches (the
// first and last occurrence of each node, weighted).
template <class Tag>
bool draws_right(const typename Vtree::Tree<Tag>::T& t) {
    using Tree = Vtree::Tree<Tag>;
    int64_t rank = 0;
    bool found = true;
    Tree::iter(t, [&](const typename Tree::N& n) {
        int64_t here = occurrences<Tag>(n);
        found = found && Tree::ranked(t, rank) == &n && Tree::ranked(t, rank + here - 1) == &n;
        rank += here;
    });
    return counts_right<Tag>(t) && Tree::counted(t) == rank && found && !Tree::ranked(t, rank);
}

// A node on a random path of t (the root included), or null.
template <class T>
T some_node(const T& t, std::mt19937& rng) {
    T n = t;
    while (n && rng() % 3 != 0) {
        const T& next = rng() % 2 ? n->l : n->r;
        if (!next) break;
        n = next;
    }
    return n;
}

// A run of random steps on two trees, `here` changed in place and `copy`
// by the copying operations: insertions (often of keys already there),
// removals and unions, which leave nodes out of tolerance, and now and then
// a version of `here`, or a node of it, kept aside so that parts of the
// next paths are shared.  After every step the two trees are the same, and
// every version kept aside is as it was when kept.  Now and then the draws
// count `here`, so that the later steps change counted nodes: every count
// kept, in `here` or in a version aside, stays right.
template <class Tag, class Ops>
void run(Ops& ops, unsigned seed) {
    using T = typename Vtree::Tree<Tag>::T;
    std::mt19937 rng(seed);
    T here, copy;
    bool within = true;
    std::vector<std::pair<T, std::string>> kept;
    for (int step = 0; step < 4000; ++step) {
        unsigned what = rng() % 100;
        Value x = I(static_cast<int>(rng() % 200));
        if (what < 75) {
            if (within) {
                int h;
                ASSERT_TRUE(within_everywhere<Tag>(here, h)) << "step " << step;
            }
            ops.insert_here(x, here, within);
            copy = ops.insert_copy(x, copy);
        } else if (what < 88) {
            // Mostly a key that is there, so that merges reshape the tree.
            if (T n = some_node(here, rng); n && rng() % 4) x = n->k;
            here = ops.remove(x, here);
            copy = ops.remove(x, copy);
            within = false;
        } else if (what < 91) {
            // A union joins at its root only: the nodes below may be out of
            // tolerance by more than one.
            T other;
            for (int k = 0, n = static_cast<int>(rng() % 40); k < n; ++k)
                other = ops.insert_copy(I(static_cast<int>(rng() % 200)), other);
            here = ops.unite(here, other);
            copy = ops.unite(copy, other);
            within = false;
        } else if (what < 97) {
            T n = rng() % 2 ? here : some_node(here, rng);
            if (n) kept.emplace_back(n, written<Tag>(n));
        } else if (!kept.empty()) {
            kept.erase(kept.begin() + static_cast<long>(rng() % kept.size()));
        }
        ASSERT_EQ(Vtree::Tree<Tag>::structural_compare(here, copy), 0)
            << "step " << step << "\nin place: " << written<Tag>(here) << "\nby copy:  " << written<Tag>(copy);
        if (step % 16 == 0) {
            for (const auto& [t, text] : kept) ASSERT_EQ(written<Tag>(t), text) << "step " << step;
        }
        ASSERT_TRUE(counts_right<Tag>(here)) << "step " << step;
        if (rng() % 4 == 0) {
            ASSERT_TRUE(draws_right<Tag>(here)) << "step " << step;
        }
        if (step % 16 == 8) {
            for (const auto& kept_aside : kept) ASSERT_TRUE(counts_right<Tag>(kept_aside.first)) << "step " << step;
        }
        if (rng() % 400 == 0) {
            here = copy = T();
            within = true;
        }
    }
    for (const auto& [t, text] : kept) EXPECT_EQ(written<Tag>(t), text);
}

// The insertion of the trees themselves: a key already there is a hit that
// rebuilds the path as add does.
struct TreeOps {
    using Tree = Vtree::SetTree;
    using T = Tree::T;
    struct Keep {
        T hit(const T& n) { return n; }
        Tree::Step hit_here(T&) { return Tree::Step::Same; }
        bool voided() const { return false; }
    };
    void insert_here(const Value& x, T& t, bool within) {
        Keep keep;
        Tree::add_here(x, {}, t, keep, within);
    }
    T insert_copy(const Value& x, const T& t) {
        auto keep = [](const T& n) { return n; };
        return Tree::add(x, {}, t, keep);
    }
    T remove(const Value& x, const T& t) {
        auto drop = [](const T& n) { return Tree::drop(n); };
        return Tree::remove(x, t, drop);
    }
    T unite(const T& a, const T& b) { return Core_set::set_union(a, b); }
};

TEST_F(InPlaceTest, TreeInsertionInPlaceBuildsTheTreeOfInsertionByCopy) {
    for (unsigned seed : {1u, 2u, 3u, 4u}) {
        TreeOps ops;
        run<Vtree::SetTag>(ops, seed);
    }
}

// Bags: a hit adds to the multiplicity of the node.
struct BagOps {
    using T = Core_bag::T;
    void insert_here(const Value& x, T& t, bool within) { Core_bag::addn_here(x, 2, t, within); }
    T insert_copy(const Value& x, const T& t) { return Core_bag::addn_b(x, 2, t); }
    T remove(const Value& x, const T& t) { return Core_bag::remove_b(x, t); }
    T unite(const T& a, const T& b) { return Core_bag::union_b(a, b); }
};

TEST_F(InPlaceTest, BagInsertionInPlaceBuildsTheTreeOfInsertionByCopy) {
    for (unsigned seed : {5u, 6u, 7u, 8u}) {
        BagOps ops;
        run<Vtree::BagTag>(ops, seed);
    }
}

// Sets: the contents given up take the element in place, or are copied
// when something else holds them; an element already there leaves them as
// they are.  The cardinal and the membership index follow.
TEST_F(InPlaceTest, SetContentsGivenUpGrowInPlaceAndAsByCopy) {
    using Core_set::Contents;
    std::mt19937 rng(9);
    Contents here = Core_set::empty(), copy = Core_set::empty();
    std::vector<std::pair<Contents, std::vector<Value>>> kept;
    for (int step = 0; step < 6000; ++step) {
        unsigned what = rng() % 100;
        Value x = I(static_cast<int>(rng() % 1500));
        if (what < 85) {
            const Core_set::SetContents* before = here.get();
            bool alone = here->rc == 1;
            here = Core_set::add(x, std::move(here));
            copy = Core_set::add(x, copy);
            if (alone) {
                EXPECT_EQ(here.get(), before) << "contents given up alone are changed in place";
            }
        } else if (what < 92) {
            here = Core_set::remove(x, here);
            copy = Core_set::remove(x, copy);
        } else if (what < 97) {
            kept.emplace_back(here, Core_set::elements(*here));
        } else {
            // Membership asked often enough builds the index, which the
            // insertions in place then keep up to date.
            for (int k = 0; k < 40; ++k) {
                Value y = I(static_cast<int>(rng() % 1500));
                ASSERT_EQ(Core_set::mem(y, *here), Core_set::set_mem(y, here->tree())) << "step " << step;
            }
        }
        ASSERT_EQ(Core_set::compare(here, copy), 0) << "step " << step;
        ASSERT_EQ(Core_set::Tree::structural_compare(here->tree(), copy->tree()), 0) << "step " << step;
        ASSERT_EQ(here->cardinal, Core_set::set_cardinal(here->tree())) << "step " << step;
    }
    for (const auto& [c, elements] : kept) {
        std::vector<Value> now = Core_set::elements(*c);
        ASSERT_EQ(now.size(), elements.size());
        for (size_t k = 0; k < now.size(); ++k) EXPECT_EQ(Value_order::compare(now[k], elements[k]), 0);
    }
    // Every element the index answers for is in the tree, and only those.
    for (int y = -5; y < 1505; ++y) {
        ASSERT_EQ(Core_set::mem(I(y), *here), Core_set::set_mem(I(y), here->tree())) << y;
    }
    // A value that is not an int retires the index of contents it joins.
    here = Core_set::add(Value::string("s"), std::move(here));
    for (int y = 0; y < 1500; y += 7) {
        ASSERT_EQ(Core_set::mem(I(y), *here), Core_set::set_mem(I(y), here->tree()));
    }
    EXPECT_TRUE(Core_set::mem(Value::string("s"), *here));
}

// Ints that a large set of ints takes in place wait beside its tree, the
// index telling the new ones from those already there: membership is
// answered without the tree, and whatever reads the tree first puts them
// in, in the order they came, so that it is the tree the insertions by
// copy build.  Contents that something else holds, removals, elements of
// other kinds and trees out of tolerance (a union's) take the usual path.
TEST_F(InPlaceTest, IntsWaitingBesideTheTreeGoInAsTheInsertionsWouldPutThem) {
    using Core_set::Contents;
    std::mt19937 rng(11);
    for (int round = 0; round < 3; ++round) {
        Contents here = Core_set::empty(), copy = Core_set::empty();
        if (round == 2) {
            Contents a = Core_set::empty(), b = Core_set::empty();
            for (int k = 0; k < 700; ++k) a = Core_set::add(I(static_cast<int>(rng() % 3000)), a);
            for (int k = 0; k < 40; ++k) b = Core_set::add(I(static_cast<int>(rng() % 3000)), b);
            here = Core_set::union_(a, b);
            copy = Core_set::union_(a, b);
            ASSERT_FALSE(here->within_tolerance);
        }
        std::vector<std::pair<Contents, std::vector<Value>>> kept;
        size_t most_waiting = 0;
        for (int step = 0; step < 5000; ++step) {
            unsigned what = rng() % 1000;
            Value x = I(static_cast<int>(rng() % 8000));
            if (what < 940) {
                here = Core_set::add(x, std::move(here));
                copy = Core_set::add(x, copy);
            } else if (what < 960) {
                size_t waiting = here->pending();
                for (int k = 0; k < 20; ++k) {
                    Value y = I(static_cast<int>(rng() % 8200) - 100);
                    ASSERT_EQ(Core_set::mem(y, *here), Core_set::set_mem(y, copy->tree())) << "step " << step;
                }
                ASSERT_EQ(here->pending(), waiting) << "membership of ints leaves the waiting ones waiting";
            } else if (what < 975) {
                kept.emplace_back(here, Core_set::elements(*copy));
            } else if (what < 985 && round == 1) {
                here = Core_set::remove(x, here);
                copy = Core_set::remove(x, copy);
            } else {
                ASSERT_EQ(Core_set::Tree::structural_compare(here->tree(), copy->tree()), 0) << "step " << step;
                ASSERT_EQ(here->pending(), 0u);
            }
            most_waiting = std::max(most_waiting, here->pending());
            ASSERT_EQ(here->cardinal, copy->cardinal) << "step " << step;
        }
        EXPECT_GT(most_waiting, 50u) << "round " << round;
        // Fresh ints, so that some wait, then an int of the other kind that
        // equals one of them: it finds it, the tree read for the search.
        for (int k = 0; k < 300; ++k) {
            here = Core_set::add(I(9000 + 3 * k), std::move(here));
            copy = Core_set::add(I(9000 + 3 * k), copy);
        }
        ASSERT_GT(here->pending(), 0u);
        Value big = Value::bint(mpz_class(9000 + 3 * 17));
        ASSERT_TRUE(Core_set::mem(big, *here));
        int32_t before = here->cardinal;
        here = Core_set::add(big, std::move(here));
        EXPECT_EQ(here->cardinal, before);
        ASSERT_EQ(Core_set::Tree::structural_compare(here->tree(), copy->tree()), 0);
        if (round == 0) {
            ASSERT_TRUE(here->within_tolerance);
            int h;
            EXPECT_TRUE(within_everywhere<Vtree::SetTag>(here->tree(), h));
        }
        for (const auto& [c, elements] : kept) {
            std::vector<Value> now = Core_set::elements(*c);
            ASSERT_EQ(now.size(), elements.size());
            for (size_t k = 0; k < now.size(); ++k) ASSERT_EQ(Value_order::compare(now[k], elements[k]), 0);
        }
        // More waiting ints, then a string: the tree takes them all first.
        for (int k = 0; k < 50; ++k) {
            here = Core_set::add(I(20000 + k), std::move(here));
            copy = Core_set::add(I(20000 + k), copy);
        }
        ASSERT_GT(here->pending(), 0u);
        here = Core_set::add(Value::string("s"), std::move(here));
        copy = Core_set::add(Value::string("s"), copy);
        ASSERT_EQ(Core_set::Tree::structural_compare(here->tree(), copy->tree()), 0);
        for (int y = -5; y < 20100; y += 3)
            ASSERT_EQ(Core_set::mem(I(y), *here), Core_set::set_mem(I(y), copy->tree())) << y;
    }
}

// Filter and partition insert the accepted elements, in the source's
// pre-order, into trees of their own, in place: the trees are those the
// insertions by copy build, whatever the shape of the source (one built
// by insertions, a union's, a removal's) and the kinds of its elements.
// A predicate that throws leaves the source as it was.
TEST_F(InPlaceTest, FilterAndPartitionBuildTheTreesOfTheInsertionsByCopy) {
    using Core_set::Contents;
    std::mt19937 rng(13);
    auto by_copy = [](const Core_set::T& source, auto&& keep, int32_t& n) {
        Core_set::T acc;
        n = 0;
        Core_set::Tree::preorder(source, [&](const Core_set::N& e) {
            if (keep(e.k)) acc = Core_set::detail::add_counted(e.k, acc, n);
        });
        return acc;
    };
    for (int round = 0; round < 12; ++round) {
        Contents s = Core_set::empty();
        int size = 50 + static_cast<int>(rng() % 3000);
        for (int k = 0; k < size; ++k) {
            Value x = round % 3 == 2 && rng() % 4 == 0 ? Value::string(std::to_string(rng() % 500))
                                                        : I(static_cast<int>(rng() % 5000));
            s = Core_set::add(x, s);
        }
        if (round % 4 == 1) s = Core_set::union_(s, Core_set::add(I(9999), Core_set::add(I(-7), Core_set::empty())));
        if (round % 4 == 3)
            for (int k = 0; k < 200; ++k) s = Core_set::remove(I(static_cast<int>(rng() % 5000)), s);
        unsigned m = 2 + rng() % 5;
        auto keep = [m](const Value& x) { return !x.is_int() || x.as_int() % static_cast<int>(m) == 0; };
        auto other = [&](const Value& x) { return !keep(x); };
        int32_t n_in = 0, n_out = 0;
        Core_set::T want_in = by_copy(s->tree(), keep, n_in), want_out = by_copy(s->tree(), other, n_out);
        Contents f = Core_set::filter(keep, s);
        ASSERT_EQ(Core_set::Tree::structural_compare(f->tree(), want_in), 0) << "round " << round;
        ASSERT_EQ(f->cardinal, n_in);
        auto [in, out] = Core_set::partition(keep, s);
        ASSERT_EQ(Core_set::Tree::structural_compare(in->tree(), want_in), 0) << "round " << round;
        ASSERT_EQ(Core_set::Tree::structural_compare(out->tree(), want_out), 0) << "round " << round;
        ASSERT_EQ(in->cardinal + out->cardinal, s->cardinal);
        int h;
        EXPECT_TRUE(within_everywhere<Vtree::SetTag>(f->tree(), h));
        // A predicate that throws half-way.
        std::string before = written<Vtree::SetTag>(Core_set::filter([](const Value& x) { return x.is_int(); }, s)->tree());
        int calls = 0;
        EXPECT_THROW(Core_set::filter(
                         [&](const Value& x) {
                             if (++calls == s->cardinal / 2) throw Global::Erreur("stop");
                             return keep(x);
                         },
                         s),
                     Global::Erreur);
        EXPECT_EQ(written<Vtree::SetTag>(Core_set::filter([](const Value& x) { return x.is_int(); }, s)->tree()), before);
    }
}

// A union into a bag its holder gives up builds union_b's tree, shape,
// heights and the key kept included, whatever the two bags' shapes (built
// by insertions, reshaped by removals and unions, one much smaller than the
// other or taller), and the nodes it shares with kept versions, or with
// the other bag, stay as they were.  A multiplicity overflow half-way
// raises union_b's error.
TEST_F(InPlaceTest, BagUnionInPlaceBuildsTheTreeOfTheUnionByCopy) {
    using T = Core_bag::T;
    std::mt19937 rng(21);
    auto some_bag = [&](int n, int range) {
        T t;
        for (int k = 0; k < n; ++k) t = Core_bag::addn_b(I(static_cast<int>(rng() % range)), 1 + rng() % 3, t);
        if (rng() % 3 == 0)
            for (int k = 0; k < n / 3; ++k) t = Core_bag::remove_all_b(I(static_cast<int>(rng() % range)), t);
        // Unions join at their root only: nodes below out of tolerance.
        if (n > 4 && rng() % 3 == 0) {
            T part;
            int lo = static_cast<int>(rng() % range);
            for (int k = 0; k < n; ++k) part = Core_bag::addn_b(I(lo + static_cast<int>(rng() % 8)), 1, part);
            t = Core_bag::union_b(t, part);
        }
        return t;
    };
    for (int round = 0; round < 3000; ++round) {
        int range = 4 + static_cast<int>(rng() % 300);
        T here = some_bag(static_cast<int>(rng() % 60), range);
        T other = rng() % 4 == 0 ? some_bag(static_cast<int>(rng() % 60), range)
                                 : some_bag(static_cast<int>(rng() % 5), range);
        // Parts of here that something else holds, and an other bag made of
        // a part of here.
        std::vector<std::pair<T, std::string>> kept;
        for (int k = static_cast<int>(rng() % 3); k > 0; --k)
            if (T n = some_node(here, rng)) kept.emplace_back(n, written<Vtree::BagTag>(n));
        if (rng() % 8 == 0) other = some_node(here, rng);
        std::string other_text = written<Vtree::BagTag>(other);
        T want = Core_bag::union_b(other, here);
        // The tree given up: a copy that nothing else holds, or here itself,
        // whose kept parts are held twice.
        T given;
        if (rng() % 2) given = Core_bag::Tree::map_payload(here, [](const Core_bag::N& n) { return n.p; });
        else given = std::move(here);
        // Counted by draws before, or not.
        if (rng() % 2) Core_bag::Tree::counted(given);
        if (rng() % 2) Core_bag::Tree::counted(other);
        Core_bag::union_here(other, given);
        ASSERT_TRUE(counts_right<Vtree::BagTag>(given)) << "round " << round;
        ASSERT_TRUE(draws_right<Vtree::BagTag>(other)) << "round " << round;
        ASSERT_TRUE(draws_right<Vtree::BagTag>(given)) << "round " << round;
        for (const auto& kept_aside : kept) ASSERT_TRUE(counts_right<Vtree::BagTag>(kept_aside.first));
        ASSERT_EQ(Core_bag::Tree::structural_compare(given, want), 0)
            << "round " << round << "\nin place: " << written<Vtree::BagTag>(given)
            << "\nby copy:  " << written<Vtree::BagTag>(want);
        EXPECT_EQ(written<Vtree::BagTag>(other), other_text);
        for (const auto& [t, text] : kept) ASSERT_EQ(written<Vtree::BagTag>(t), text) << "round " << round;
    }
    T full = Core_bag::addn_b(I(3), static_cast<int32_t>(Core_bag::kMaxCount), Core_bag::addn_b(I(1), 1, Core_bag::singleton_b(I(2))));
    T more = Core_bag::addn_b(I(0), 1, Core_bag::addn_b(I(3), 1, Core_bag::singleton_b(I(4))));
    EXPECT_THROW(Core_bag::union_b(more, full), Global::Erreur);
    T slot = Core_bag::Tree::map_payload(full, [](const Core_bag::N& n) { return n.p; });
    EXPECT_EQ(Coll_tree_test::error_of([&] { Core_bag::union_here(more, slot); }),
              Coll_tree_test::error_of([&] { Core_bag::union_b(more, full); }));
}

}  // namespace
