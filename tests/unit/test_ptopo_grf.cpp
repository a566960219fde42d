// The patch topology of labelled graphs where scripts cannot look: the edge
// numbering and its two forms, the incidences, the enumerations under
// match_random, and the result builder checked against the union of
// one-instance graphs that it stands for; and the scan of the heads over
// the positions consumed for good, which every patch topology shares.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "coll/seq.h"
#include "core/dispatch_sig.h"
#include "core/failure.h"
#include "core/global.h"
#include "front/init.h"
#include "graph/core_grf.h"
#include "graph/grf.h"
#include "patch/ptopo_grf.h"
#include "vm_test_support.h"
#include "system_test_support.h"

namespace {

using Core_grf::Graph;
using Core_grf::Spec;
using Ptopo_grf::ptopo_grf;
using Ptopology::Pos;
using Poss = std::vector<Pos>;
using VmTest::capture_stdout;
using VmTest::error_of;

class PtopoGrf : public ::testing::Test {
protected:
    void SetUp() override { SystemTest::start_once(); }
    void TearDown() override { Global::match_random = 0; }
};

Value I(int n) { return Value::of_int(n); }

// a (0) :> b, c ; b (1) ; c (2) :> a: edges 0 = a -> b, 1 = a -> c, 2 = c -> a.
Value three() {
    return Grf::make(
        Core_grf::process(Value(), {Spec{"a", I(10), {"b", "c"}}, Spec{"b", I(11), {}}, Spec{"c", I(12), {"a"}}}));
}

bool not_found(const std::function<void()>& f) {
    try {
        f();
    } catch (const Global::NotFound&) {
        return true;
    }
    return false;
}

// What an enumeration visits, in order.
template <class Iter>
Poss visited(Iter&& iter) {
    Poss r;
    auto f = [&](Pos p) {
        r.push_back(p);
        return false;
    };
    Ptopology::Visit v(f);
    iter(v);
    return r;
}

Value link(int i, int k) { return Seq::make({I(i), I(k)}); }

TEST_F(PtopoGrf, TheEdgeNumberingAndItsTwoForms) {
    Value g = three();
    ptopo_grf t(g);
    EXPECT_EQ(t.nodes(), 3);
    EXPECT_EQ(t.edges(), 3);
    EXPECT_EQ(t.local_to_global(2, 0), 2);
    EXPECT_EQ(t.global_to_local(1), std::make_pair(0, 1));
    EXPECT_EQ(t.global_to_local(2), std::make_pair(2, 0));
    EXPECT_TRUE(not_found([&] { t.global_to_local(3); }));
    EXPECT_TRUE(not_found([&] { t.global_to_local(-1); }));
    // Edges first in their numbering, then the nodes.
    EXPECT_EQ(visited([&](auto& v) { t.iter_all(v); }), (Poss{0, 1, 2, 3, 4, 5}));
    for (Pos p : {0, 1, 2}) EXPECT_EQ(t.dimension(p), 1);
    for (Pos p : {3, 4, 5}) EXPECT_EQ(t.dimension(p), 0);
    EXPECT_EQ(t.prpos(3), "a");
    EXPECT_EQ(t.prpos(1), "a -> c");
    EXPECT_EQ(t.prpos(2), "c -> a");
    EXPECT_EQ(t.pos_from_vyr_value(link(0, 1)), 1);

    // The value forms: a node's label, an edge's number minus S; the pair
    // (i, k) reads back as the same edge.
    EXPECT_TRUE(Dispatch_sig::equal_vyr_value(t.vyr_value_from_pos(3), Value::symbol("a")));
    EXPECT_TRUE(Dispatch_sig::equal_vyr_value(t.vyr_value_from_pos(2), I(-1)));
    EXPECT_EQ(t.pos_from_vyr_value(I(-1)), 2);
    EXPECT_EQ(t.pos_from_vyr_value(I(-3)), 0);
    EXPECT_EQ(t.pos_from_vyr_value(I(2)), 5);
    EXPECT_EQ(t.pos_from_vyr_value(link(2, 0)), 2);
    EXPECT_EQ(t.get_value_from_pos(4).as_int(), 11);
    EXPECT_TRUE(t.get_value_from_pos(0).is_undef());
    EXPECT_EQ(t.get_value_from_pos(0).as_bytes(), "");
}

TEST_F(PtopoGrf, PositionsOutsideTheGraphAreNotFound) {
    Value g = three();
    ptopo_grf t(g);
    // Node 1 has no edge, node 0 two, node 3 does not exist.
    const std::vector<Value> outside = {I(3), I(-4), link(1, 0), link(0, 2), link(3, 0), link(-1, 0), link(0, -1)};
    for (const Value& v : outside) EXPECT_TRUE(not_found([&] { t.pos_from_vyr_value(v); }));
    const std::string bad = "Ptopo_grf: pos_from_vyr_value: incorrect type of value for a grf position";
    EXPECT_EQ(error_of([&] { t.pos_from_vyr_value(Value::symbol("a")); }), bad + "`a");
    EXPECT_EQ(error_of([&] { t.pos_from_vyr_value(Seq::make({I(0), I(1), I(2)})); }).substr(0, bad.size()), bad);
    EXPECT_EQ(error_of([&] {
                  t.pos_from_vyr_value(Seq::make({Value::symbol("a"), I(0)}));
              }).substr(0, bad.size()),
              bad);
}

TEST_F(PtopoGrf, IncidencesFollowTheEdges) {
    Value g = three();
    ptopo_grf t(g);
    const Pos a = 3, b = 4, c = 5;
    EXPECT_TRUE(t.isRFaceOf(a, 1));
    EXPECT_TRUE(t.isRCoFaceOf(2, a));
    EXPECT_TRUE(t.isFaceOf(c, 1));
    EXPECT_TRUE(t.isCoFaceOf(1, a));
    EXPECT_FALSE(t.isFaceOf(a, 1));
    EXPECT_FALSE(t.isCoFaceOf(2, a));
    EXPECT_FALSE(t.isRFaceOf(c, 1));
    EXPECT_FALSE(t.isRCoFaceOf(0, a));
    EXPECT_FALSE(t.isFaceOf(0, 1));
    EXPECT_EQ(visited([&](auto& v) { t.iter_faces(v, 1); }), Poss{c});
    EXPECT_EQ(visited([&](auto& v) { t.iter_cofaces(v, a); }), (Poss{0, 1}));
    EXPECT_EQ(visited([&](auto& v) { t.iter_cofaces(v, b); }), Poss{});
    EXPECT_EQ(visited([&](auto& v) { t.iter_faces(v, a); }), Poss{});
    EXPECT_EQ(visited([&](auto& v) { t.iter_cofaces(v, 0); }), Poss{});
    EXPECT_EQ(visited([&](auto& v) { t.iter_rfaces(v, 2); }), Poss{c});
    EXPECT_EQ(visited([&](auto& v) { t.iter_rfaces(v, a); }), Poss{});
    EXPECT_EQ(visited([&](auto& v) { t.iter_rcofaces(v, a); }), Poss{2});
    EXPECT_EQ(visited([&](auto& v) { t.iter_rcofaces(v, c); }), Poss{1});
    EXPECT_EQ(visited([&](auto& v) { t.iter_rcofaces(v, 0); }), Poss{});
    // A consumed edge uses its target.
    Poss cone;
    t.cone_to_use(1, cone);
    EXPECT_EQ(cone, Poss{c});
    EXPECT_TRUE(t.used(c));
    cone.clear();
    t.cone_to_use(a, cone);
    EXPECT_EQ(cone, Poss{});
}

TEST_F(PtopoGrf, AnEdgeHasOneStateWhateverItsForm) {
    Value g = three();
    ptopo_grf t(g);
    Pos as_link = t.pos_from_vyr_value(link(2, 0)), as_number = t.pos_from_vyr_value(I(-1));
    t.use(as_link, 3);
    t.filter(as_number);
    EXPECT_FALSE(t.filterable(as_link));
    // The user recorded under one form is removed under the other.
    t.unuse(as_number, 3);
    EXPECT_EQ(t.state(3), Ptopology::Usage::PosFree);
}

TEST_F(PtopoGrf, RandomEnumerationsVisitEveryCandidateOnce) {
    // a :> b, c, d, e (edges 0 to 3) and the four others.
    Value g = Grf::make(Core_grf::process(Value(), {Spec{"a", I(0), {"b", "c", "d", "e"}}}));
    for (int mr : {1, 2}) {
        Global::match_random = mr;
        for (int round = 0; round < 20; ++round) {
            ptopo_grf t(g);
            Poss all = visited([&](auto& v) { t.iter_all(v); });
            // A rotation of the whole order.
            auto first = std::find(all.begin(), all.end(), 0);
            ASSERT_NE(first, all.end());
            std::rotate(all.begin(), first, all.end());
            EXPECT_EQ(all, (Poss{0, 1, 2, 3, 4, 5, 6, 7, 8}));
            Poss cof = visited([&](auto& v) { t.iter_cofaces(v, 4); });
            std::sort(cof.begin(), cof.end());
            EXPECT_EQ(cof, (Poss{0, 1, 2, 3}));
        }
    }
}

TEST_F(PtopoGrf, TheEmptyGraph) {
    Value g = Grf::empty();
    ptopo_grf t(g);
    EXPECT_EQ(visited([&](auto& v) { t.iter_all(v); }), Poss{});
    Value r;
    EXPECT_EQ(capture_stdout([&] { r = t.build_result(); }), "Number of matched subcollections: 0\n");
    EXPECT_EQ(Core_grf::of(r.as_coll()).size(), 0);
}

// ---- the result ----

Ptopology::Match consuming(Pos p) {
    Ptopology::Match m;
    m.consumed.push_back(p);
    return m;
}

// The result as the union of one-instance graphs, newest instance first.
Value cmp_v1(const Value& old_value, const Value& new_value) {
    if (old_value.is_undef()) return new_value;
    if (new_value.is_undef()) return old_value;
    if (Dispatch_sig::compare_vyr_value(old_value, new_value) == 0) return old_value;
    Ptopo_grf::inconsistent_values(old_value, new_value);
}

Rc<Graph> by_merges(const Graph& g, const std::vector<std::pair<Pos, Value>>& batch) {
    int32_t s = static_cast<int32_t>(g.shape->targets.size());
    Rc<Graph> built = Core_grf::process(Value(), {});
    for (auto it = batch.rbegin(); it != batch.rend(); ++it) {
        Pos p = it->first;
        Spec spec;
        if (p < s) {
            int32_t i = 0;
            while (g.shape->first[static_cast<size_t>(i) + 1] <= static_cast<uint32_t>(p)) ++i;
            spec = Spec{g.label(i), Value(), {g.label(g.shape->targets[static_cast<size_t>(p)])}};
        } else {
            spec = Spec{g.label(p - s), it->second, {}};
        }
        built = Core_grf::merge(cmp_v1, *built, *Core_grf::process(Value(), {spec}));
    }
    return built;
}

TEST_F(PtopoGrf, TheResultIsTheUnionOfTheInstances) {
    std::mt19937 rng(26);
    const std::vector<std::string> names = {"a", "b", "c", "d", "e"};
    const std::vector<Value> values = {Value(), I(1), I(2), Value::undef("why")};
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        // A random graph, loops and repeated edges included.
        std::vector<Spec> specs;
        for (const std::string& l : names) {
            Spec x{l, I(static_cast<int>(rng() % 9)), {}};
            for (unsigned k = rng() % 4; k > 0; --k) x.neighbors.push_back(names[rng() % names.size()]);
            specs.push_back(std::move(x));
        }
        Value gv = Grf::make(Core_grf::process(Value(), specs));
        const Graph& g = Core_grf::of(gv.as_coll());
        ptopo_grf t(gv);
        int32_t positions = t.nodes() + t.edges();
        // Instances over any positions, a node possibly twice: the builder
        // must agree with the union even where the engine would not go.
        std::vector<std::pair<Pos, Value>> batch;
        for (unsigned k = rng() % 10; k > 0; --k) {
            Pos p = static_cast<Pos>(rng() % static_cast<unsigned>(positions));
            Value v = values[rng() % values.size()];
            batch.emplace_back(p, v);
            t.add_match(nullptr, consuming(p), v);
        }
        std::string expected_error = "(no error)", error;
        Rc<Graph> expected;
        try {
            expected = by_merges(g, batch);
        } catch (const Global::Erreur& e) {
            expected_error = e.msg;
        }
        Value r;
        EXPECT_EQ(capture_stdout([&] { error = error_of([&] { r = t.build_result(); }); }),
                  "Number of matched subcollections: " + std::to_string(batch.size()) + "\n");
        EXPECT_EQ(error, expected_error);
        if (expected_error != "(no error)") continue;
        const Graph& got = Core_grf::of(r.as_coll());
        EXPECT_EQ(Core_grf::compare(Dispatch_sig::compare_vyr_value, got, *expected), 0);
        EXPECT_EQ(got.shape->labels, expected->shape->labels);
        // The order of values does not tell undefined values apart: their
        // reasons must agree too.
        for (int32_t i = 0; i < got.size() && i < expected->size(); ++i) {
            const Value &x = got.data[static_cast<size_t>(i)], &y = expected->data[static_cast<size_t>(i)];
            EXPECT_EQ(x.is_undef(), y.is_undef());
            if (x.is_undef() && y.is_undef()) {
                EXPECT_EQ(x.as_bytes(), y.as_bytes()) << "node " << got.label(i);
            }
        }
    }
}

TEST_F(PtopoGrf, TwoValuesForOneNodeNameTheNewestInstanceFirst) {
    Value g = three();
    ptopo_grf t(g);
    t.add_match(nullptr, consuming(3), I(1));
    t.add_match(nullptr, consuming(0), I(7));  // an edge's value is not used
    t.add_match(nullptr, consuming(3), I(2));
    std::string e;
    capture_stdout([&] { e = error_of([&] { t.build_result(); }); });
    EXPECT_EQ(e,
              "Ptopo_grf: build (dynamic): cmp_v1: inconsistent specification: two differents values ('2' and "
              "'1')on the same node");
}

TEST_F(PtopoGrf, AnInstanceMustConsumeOnePosition) {
    for (size_t n : {0, 2}) {
        Value g = three();
        ptopo_grf t(g);
        Ptopology::Match m;
        for (size_t k = 0; k < n; ++k) m.consumed.push_back(static_cast<Pos>(k));
        t.add_match(nullptr, m, I(0));
        std::string e;
        capture_stdout([&] { e = error_of([&] { t.build_result(); }); });
        EXPECT_EQ(e,
                  "PTopo_grf: add_one_instance: an elementary rhs is used for the specification of an "
                  "non-elementary lhs");
    }
}

// The scan of the heads passes over the positions it found filtered
// before, wherever they lie, and offers the others in the list's order.
TEST(FreshScan, PassesOverWhatItFoundFilteredAndKeepsTheOrder) {
    const Poss list = {7, 3, 9, 4, 0, 8, 5};
    std::vector<bool> filtered(10, false);
    Ptopology::FreshScan fresh;
    Poss offered;
    Pos accept = -1;
    auto step = [&](Pos p) {
        offered.push_back(p);
        return p == accept;
    };
    Ptopology::Visit f(step);
    int reads = 0;
    auto scan = [&] {
        offered.clear();
        reads = 0;
        return fresh.scan(
            list.size(), [&](size_t k) { return list[k]; },
            [&](Pos p) {
                ++reads;
                return static_cast<bool>(filtered[static_cast<size_t>(p)]);
            },
            f, nullptr);
    };
    filtered[3] = filtered[0] = true;
    EXPECT_FALSE(scan());
    EXPECT_EQ(offered, (Poss{7, 9, 4, 8, 5}));
    EXPECT_EQ(reads, 7);
    // Filtered for good from now on, in the middle and at both ends.
    filtered[7] = filtered[4] = filtered[5] = true;
    EXPECT_FALSE(scan());
    EXPECT_EQ(offered, (Poss{9, 8}));
    EXPECT_EQ(reads, 5);
    // 3 and 0 are not read again, nor are the three found just now.
    accept = 8;
    EXPECT_TRUE(scan());
    EXPECT_EQ(offered, (Poss{9, 8}));
    EXPECT_EQ(reads, 2);
    Ptopology::FreshScan none;
    EXPECT_FALSE(none.scan(
        0, [&](size_t k) { return list[k]; }, [](Pos) { return false; }, f, nullptr));
}

// The searches of an application, one a row: the positions filtered by
// then, the one the head accepts (-1: none), what the scan offers and how
// many positions it reads.  The leading filtered ones are read once, as
// are the ones after a refusal, and a cell refused before and filtered
// since joins the leading run; a list of another length starts afresh.
TEST(FreshScan, ReadsEachFilteredPositionOnceWhereverItLies) {
    struct Search {
        Poss filtered_now;
        Pos accept;
        Poss offered;
        int reads;
        size_t n = 10;
    };
    const Search searches[] = {
        {{}, 0, {0}, 1},
        {{0}, 1, {1}, 2},
        {{1}, 3, {2, 3}, 3},
        {{3}, 4, {2, 4}, 3},
        {{4, 2}, 6, {5, 6}, 4},
        {{6}, -1, {5, 7, 8, 9}, 5},
        {{}, -1, {5, 7, 8, 9}, 4},
        {{}, -1, {}, 5, 5},
        {{}, -1, {}, 0, 5},
    };
    std::vector<bool> filtered(10, false);
    Ptopology::FreshScan fresh;
    for (size_t i = 0; i < std::size(searches); ++i) {
        const Search& s = searches[i];
        SCOPED_TRACE(i);
        for (Pos p : s.filtered_now) filtered[static_cast<size_t>(p)] = true;
        Poss offered;
        auto step = [&](Pos p) {
            offered.push_back(p);
            return p == s.accept;
        };
        Ptopology::Visit f(step);
        int reads = 0;
        bool found = fresh.scan(
            s.n, [](size_t k) { return static_cast<Pos>(k); },
            [&](Pos p) {
                ++reads;
                return static_cast<bool>(filtered[static_cast<size_t>(p)]);
            },
            f, nullptr);
        EXPECT_EQ(found, s.accept >= 0);
        EXPECT_EQ(offered, s.offered);
        EXPECT_EQ(reads, s.reads);
    }
}

// Given a rule's refusals, the scan also passes over the candidates that
// rule refused for good, and only those: a refusal the search did not
// settle is asked again, another rule asks every refused candidate again,
// and what was found filtered stays passed over by every rule.
TEST(FreshScan, PassesOverTheRefusalsOfTheRuleApplying) {
    const Poss list = {7, 3, 9, 4, 0, 8, 5};
    std::vector<bool> filtered(10, false), settles(10, false);
    Ptopology::FreshScan fresh;
    Ptopology::HeadRefusals kept{1, false};
    Poss offered;
    Pos accept = -1;
    bool keeping = false;
    auto step = [&](Pos p) {
        offered.push_back(p);
        // The scan offers each candidate settled.
        EXPECT_TRUE(!keeping || kept.settled);
        kept.settled = settles[static_cast<size_t>(p)];
        return p == accept;
    };
    Ptopology::Visit f(step);
    auto scan = [&](Ptopology::HeadRefusals* k) {
        offered.clear();
        keeping = k != nullptr;
        return fresh.scan(
            list.size(), [&](size_t i) { return list[i]; },
            [&](Pos p) { return static_cast<bool>(filtered[static_cast<size_t>(p)]); }, f, k);
    };
    settles[7] = settles[4] = settles[0] = settles[5] = true;
    filtered[9] = true;
    EXPECT_FALSE(scan(&kept));
    EXPECT_EQ(offered, (Poss{7, 3, 4, 0, 8, 5}));
    // 3 and 8 were refused unsettled; the accepted candidate is offered
    // again, whatever its search settled.
    settles[8] = true;
    accept = 8;
    EXPECT_TRUE(scan(&kept));
    EXPECT_EQ(offered, (Poss{3, 8}));
    EXPECT_TRUE(scan(&kept));
    EXPECT_EQ(offered, (Poss{3, 8}));
    // Without refusals, or under the next rule, only the filtered are
    // passed over.
    accept = -1;
    EXPECT_FALSE(scan(nullptr));
    EXPECT_EQ(offered, (Poss{7, 3, 4, 0, 8, 5}));
    kept.rule = 2;
    filtered[4] = true;
    std::fill(settles.begin(), settles.end(), false);
    EXPECT_FALSE(scan(&kept));
    EXPECT_EQ(offered, (Poss{7, 3, 0, 8, 5}));
    settles[3] = settles[8] = true;
    EXPECT_FALSE(scan(&kept));
    EXPECT_EQ(offered, (Poss{7, 3, 0, 8, 5}));
    EXPECT_FALSE(scan(&kept));
    EXPECT_EQ(offered, (Poss{7, 0, 5}));
}

}  // namespace
