// The labelled graph structure: building from specifications (label order,
// nodes only named, duplicates), merge, filter, remove, the graph order and
// the isomorphism test, with the two forms of the canonical labelling
// checked against each other on random digraphs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "coll/value_order.h"
#include "core/failure.h"
#include "core/format.h"
#include "front/init.h"
#include "graph/core_grf.h"
#include "graph/grf.h"
#include "graph/printer_grf.h"
#include "graph/stub_nauty.h"
#include "system_test_support.h"
#include "error_test_support.h"

namespace {

using Core_grf::Graph;
using Core_grf::Spec;
using Ints = std::vector<int32_t>;

class GrfTest : public ::testing::Test {
protected:
    // Runs before every TEST_F below; the StubNauty tests further down use plain TEST and do
    // without the started system.
    void SetUp() override { SystemTest::start_once(); }
};

Value I(int n) { return Value::of_int(n); }
// Leaving out nb declares a node without outgoing arcs; a label mentioned in some nb without its
// own S still becomes a node.
Spec S(std::string l, Value v, std::vector<std::string> nb = {}) {
    return Spec{std::move(l), std::move(v), std::move(nb)};
}
// The undefined value passed first is what a label only named as a neighbour ends up holding, as
// node c shows in the first test.
Rc<Graph> P(const std::vector<Spec>& specs) { return Core_grf::process(Value(), specs); }

std::vector<std::string> labels(const Graph& g) { return g.shape->labels; }
// Copies the row into a vector so that EXPECT_EQ compares content and order together; i is the
// node's place in label order, not in the specification.
Ints nb(const Graph& g, int32_t i) {
    auto s = g.neighbors(i);
    return Ints(s.begin(), s.end());
}
// Reads the value as an int, so it is meant for nodes declared with one; undefined() is the
// question to ask of the others.
int value(const Graph& g, int32_t i) { return g.data[static_cast<size_t>(i)].as_int(); }
bool undefined(const Graph& g, int32_t i) { return g.data[static_cast<size_t>(i)].is_undef(); }

using ErrorTest::error_of;

// Needs an int on both sides, so the merges that use it have no common label with an undefined
// value. MergeInterleavesTheListsOfACommonNode has one (b) and brings its own function.
Value add(const Value& a, const Value& b) { return I(a.as_int() + b.as_int()); }

// ---- process ----

TEST_F(GrfTest, ProcessNumbersTheLabelsInOrderAndCreatesTheNamedOnes) {
    // b is specified before a, and c is only named. Sorted, they become a = 0, b = 1, c = 2, so
    // a's list (c, c) turns into (2, 2): a repeated neighbour is kept.
    Rc<Graph> g = P({S("b", I(2), {"a"}), S("a", I(1), {"c", "c"})});
    EXPECT_EQ(labels(*g), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(value(*g, 0), 1);
    EXPECT_EQ(nb(*g, 0), (Ints{2, 2}));
    EXPECT_EQ(value(*g, 1), 2);
    EXPECT_EQ(nb(*g, 1), (Ints{0}));
    EXPECT_TRUE(undefined(*g, 2));
    EXPECT_TRUE(nb(*g, 2).empty());
    EXPECT_EQ(Core_grf::index_of_label(*g, "c"), 2);
    EXPECT_EQ(Core_grf::index_of_label(*g, "d"), std::nullopt);
    EXPECT_EQ(Core_grf::index_of_label(*g, ""), std::nullopt);
    EXPECT_EQ(P({})->size(), 0);
}

TEST_F(GrfTest, LabelOrderIsByteOrder) {
    // node10 sorts before node2 because '1' < '2' at the fifth byte; digits are not read as
    // numbers.
    Rc<Graph> g = P({S("node2", I(2)), S("node10", I(10)), S("b", I(0), {"a1", "a"}), S("\xE9", I(0))});
    // Bytes compare as unsigned: 0xE9 comes after every ASCII letter.
    EXPECT_EQ(labels(*g), (std::vector<std::string>{"a", "a1", "b", "node10", "node2", "\xE9"}));
    // b has index 2 and lists (a1, a), which are 1 and 0: the list keeps the order given and is
    // not sorted.
    EXPECT_EQ(nb(*g, 2), (Ints{1, 0}));
}

TEST_F(GrfTest, ADuplicateLabelIsTheFirstFoundInArrayOrder) {
    const std::string msg = "Core_grf: process: several nodes share the same label ";
    EXPECT_EQ(error_of([] { P({S("a", I(1)), S("a", I(2))}); }), msg + "a");
    // Both labels occur twice; the one reported is the one whose second occurrence comes first.
    // Here the second a stands at position 2 and the second b at position 3; in the next line the
    // second b comes first.
    EXPECT_EQ(error_of([] { P({S("b", I(1)), S("a", I(1)), S("a", I(1)), S("b", I(1))}); }), msg + "a");
    EXPECT_EQ(error_of([] { P({S("b", I(1)), S("a", I(1)), S("b", I(1)), S("a", I(1))}); }), msg + "b");
    // Named twice as a neighbour is no declaration.
    EXPECT_EQ(P({S("a", I(1), {"b", "b"}), S("b", I(2))})->size(), 2);
}

TEST_F(GrfTest, OfNodesSortsAndRenumbers) {
    // Numbered by the caller: proxNode10 is index 2, and after sorting it
    // comes first.
    std::vector<Core_grf::Node> nodes = {
        {"proxNode0", I(0), {2}}, {"proxNode2", I(2), {0, 2}}, {"proxNode10", I(10), {1}}};
    // Sorting sends the old indices 0, 1, 2 to 0, 2, 1, and each list is translated the same way:
    // proxNode2's (0, 2) becomes (0, 1) and moves to row 2, proxNode10's (1) becomes (2) and moves
    // to row 1.
    Rc<Graph> g = Core_grf::of_nodes(nodes);
    EXPECT_EQ(labels(*g), (std::vector<std::string>{"proxNode0", "proxNode10", "proxNode2"}));
    EXPECT_EQ(nb(*g, 0), (Ints{1}));
    EXPECT_EQ(nb(*g, 1), (Ints{2}));
    EXPECT_EQ(nb(*g, 2), (Ints{0, 1}));
    EXPECT_EQ(value(*g, 1), 10);
    EXPECT_NE(error_of([] { Core_grf::of_nodes({{"x", I(0), {}}, {"x", I(1), {}}}); }), "(no error)");
    // With one node the only valid index is 0, so neighbour 1 must be refused rather than stored.
    EXPECT_THROW(Core_grf::of_nodes({{"x", I(0), {1}}}), Global::Failure);
}

// ---- merge ----

TEST_F(GrfTest, MergeOfAGraphWithItselfDoublesEveryEntry) {
    Rc<Graph> g = P({S("a", I(1), {"b", "c"}), S("b", I(2), {"a"}), S("c", I(3))});
    Rc<Graph> m = Core_grf::merge(add, *g, *g);
    EXPECT_EQ(labels(*m), labels(*g));
    // Merging (1, 2) with (1, 2) removes nothing: the equal heads are both taken, giving 1, 1, 2,
    // 2.
    EXPECT_EQ(nb(*m, 0), (Ints{1, 1, 2, 2}));
    EXPECT_EQ(nb(*m, 1), (Ints{0, 0}));
    EXPECT_EQ(value(*m, 0), 2);
    EXPECT_EQ(value(*m, 2), 6);
}

TEST_F(GrfTest, MergeOfDisjointGraphsTranslatesTheNeighbours) {
    Rc<Graph> a = P({S("a", I(1), {"c"}), S("c", I(3))});
    Rc<Graph> b = P({S("b", I(2), {"d", "b"}), S("d", I(4))});
    // In its own graph b lists (d, b) as (1, 0); in the union b is 1 and d is 3, so the list
    // becomes (3, 1). Likewise a's neighbour c moves from 1 to 2.
    Rc<Graph> m = Core_grf::merge(add, *a, *b);
    EXPECT_EQ(labels(*m), (std::vector<std::string>{"a", "b", "c", "d"}));
    EXPECT_EQ(nb(*m, 0), (Ints{2}));
    EXPECT_EQ(nb(*m, 1), (Ints{3, 1}));
    EXPECT_EQ(value(*m, 3), 4);
}

TEST_F(GrfTest, MergeInterleavesTheListsOfACommonNode) {
    // a lists (z, b) in the first graph and (c, b) in the second; in the
    // union a, b, c, z they become (3, 1) and (2, 1).  Each step takes the
    // smaller head: 2, then 1 (3 > 1), and the rest of the first list.
    Rc<Graph> x = P({S("a", I(1), {"z", "b"})});
    Rc<Graph> y = P({S("a", I(2), {"c", "b"})});
    std::vector<std::string> calls;
    Rc<Graph> m = Core_grf::merge(
        [&](const Value& p, const Value& q) {
            // b is undefined in both graphs, and as_int is kept for pairs that hold ints. Labels c
            // and z belong to one graph each, so the function is not called for them.
            if (p.is_undef() && q.is_undef()) {
                calls.push_back("undef");
                return Value();
            }
            calls.push_back(std::to_string(p.as_int()) + std::to_string(q.as_int()));
            // Not symmetric on purpose of the check: 1 and 2 give 12, while swapped arguments
            // would give 21.
            return I(p.as_int() * 10 + q.as_int());
        },
        *x, *y);
    EXPECT_EQ(labels(*m), (std::vector<std::string>{"a", "b", "c", "z"}));
    EXPECT_EQ(nb(*m, 0), (Ints{2, 1, 3, 1}));
    EXPECT_EQ(value(*m, 0), 12);
    // f meets the labels of both graphs, in label order: a, then b, which
    // both name only as a neighbour.
    EXPECT_EQ(calls, (std::vector<std::string>{"12", "undef"}));
}

TEST_F(GrfTest, MergeOfTheEmptyGraph) {
    Rc<Graph> g = P({S("a", I(1), {"a"})});
    // The empty graph is neutral on either side, so both argument positions are tried; a result of
    // 0 covers labels, values and lists at once.
    EXPECT_EQ(Core_grf::compare(Value_order::compare, *Core_grf::merge(add, *g, *Core_grf::empty()), *g), 0);
    EXPECT_EQ(Core_grf::compare(Value_order::compare, *Core_grf::merge(add, *Core_grf::empty(), *g), *g), 0);
}

// ---- filter and remove ----

TEST_F(GrfTest, FilterKeepsDefaultsAndDropsEdgesToDroppedNodes) {
    Rc<Graph> g = P({S("a", I(1), {"b", "c", "b"}), S("b", I(2), {"c", "a"}), S("c", I(3), {"a"})});
    // The first predicate says whose value survives, the second which nodes do, both by index in
    // g. Node b is kept but takes the default 0; c goes, so a's (1, 2, 1) shrinks to (1, 1) and
    // b's (2, 0) to (0).
    Rc<Graph> f = Core_grf::filter(
        I(0), [](int32_t i) { return i == 0; }, [](int32_t i) { return i <= 1; }, *g);
    EXPECT_EQ(labels(*f), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(value(*f, 0), 1);
    EXPECT_EQ(value(*f, 1), 0);
    EXPECT_EQ(nb(*f, 0), (Ints{1, 1}));
    EXPECT_EQ(nb(*f, 1), (Ints{0}));
}

TEST_F(GrfTest, RemoveRenumbers) {
    Rc<Graph> g = P({S("a", I(1), {"b", "c"}), S("b", I(2), {"b"}), S("c", I(3), {"c", "b", "a"})});
    auto r = Core_grf::remove(*g, "b");
    ASSERT_TRUE(r);
    // r is an optional holding a counted pointer, hence the two dereferences; h refers to the
    // graph r owns and must not outlive it.
    const Graph& h = **r;
    EXPECT_EQ(labels(h), (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(nb(h, 0), (Ints{1}));
    // c moves from index 2 to 1, so its list (2, 1, 0) loses b's entry 1 and becomes (1, 0).
    EXPECT_EQ(nb(h, 1), (Ints{1, 0}));
    EXPECT_EQ(value(h, 1), 3);
    EXPECT_EQ(Core_grf::index_of_label(h, "c"), 1);
    // An unknown label gives an empty optional, not a failure and not a copy of the graph.
    EXPECT_FALSE(Core_grf::remove(*g, "d"));
}

TEST_F(GrfTest, NthNeighbour) {
    Rc<Graph> g = P({S("a", I(1), {"b", "a"})});
    // Positions count from 0 in a's list (1, 0). Past its end, in b's empty list or for a node
    // index of -1, the answer is nullopt and nothing is thrown.
    EXPECT_EQ(Core_grf::nth_neighbor_of(*g, 0, 1), 0);
    EXPECT_EQ(Core_grf::nth_neighbor_of(*g, 0, 2), std::nullopt);
    EXPECT_EQ(Core_grf::nth_neighbor_of(*g, 1, 0), std::nullopt);
    EXPECT_EQ(Core_grf::nth_neighbor_of(*g, -1, 0), std::nullopt);
}

// ---- orders ----

TEST_F(GrfTest, CompareDecidesAtTheFirstDifferingIndex) {
    auto cmp = [](const std::vector<Spec>& x, const std::vector<Spec>& y) {
        return Core_grf::compare(Value_order::compare, *P(x), *P(y));
    };
    EXPECT_EQ(cmp({S("a", I(1))}, {S("a", I(1)), S("b", I(1))}), -1);
    EXPECT_EQ(cmp({S("a", I(9)), S("c", I(1))}, {S("a", I(1)), S("b", I(1))}), 1);  // a's value loses to c > b
    EXPECT_EQ(cmp({S("a", I(1), {"a", "a"})}, {S("a", I(1), {"a"})}), 1);           // neighbour count
    // Equal labels and equal list lengths: a's lists (1) and (0) decide, entry by entry.
    EXPECT_EQ(cmp({S("a", I(1), {"b"}), S("b", I(1))}, {S("a", I(1), {"a"}), S("b", I(1))}), 1);
    // Labels and lists agree here, so the values 1 and 2 are left to decide.
    EXPECT_EQ(cmp({S("a", I(1))}, {S("a", I(2))}), -1);
    EXPECT_EQ(cmp({S("a", I(1), {"a"})}, {S("a", I(1), {"a"})}), 0);
}

// A graph of n nodes "v0" .. from the rows, its values all 0.
Rc<Graph> rows_graph(const std::vector<Ints>& rows) {
    std::vector<Core_grf::Node> nodes;
    // of_nodes sorts by label, so row i keeps index i only up to ten rows: "v10" sorts before
    // "v2". The isomorphism tests do not depend on the numbering.
    for (size_t i = 0; i < rows.size(); ++i) nodes.push_back({'v' + std::to_string(i), I(0), rows[i]});
    return Core_grf::of_nodes(nodes);
}
int iso(const std::vector<Ints>& a, const std::vector<Ints>& b) {
    return Core_grf::compare_iso(*rows_graph(a), *rows_graph(b));
}

TEST_F(GrfTest, CompareIso) {
    EXPECT_EQ(iso({}, {}), 0);
    EXPECT_EQ(iso({{}}, {{}, {}}), -1);
    EXPECT_EQ(iso({{}, {}}, {{}}), 1);
    // Labels, values and numbering play no part.
    Rc<Graph> x = P({S("a", I(1), {"b"}), S("b", I(2), {"c"}), S("c", I(3), {"a"})});
    // p -> r -> q -> p is also a 3-cycle, but it runs through the indices as 0, 2, 1 where x runs
    // 0, 1, 2.
    Rc<Graph> y = P({S("p", I(7), {"r"}), S("q", I(8), {"p"}), S("r", I(9), {"q"})});
    EXPECT_EQ(Core_grf::compare_iso(*x, *y), 0);
    // A 3-cycle and the path 0 -> 1 -> 2 with 2 -> 1; the sign flips.
    int c = iso({{1}, {2}, {0}}, {{1}, {2}, {1}});
    EXPECT_NE(c, 0);
    // Only the antisymmetry is fixed; which of the two graphs counts as smaller is left open.
    EXPECT_EQ(iso({{1}, {2}, {1}}, {{1}, {2}, {0}}), -c);
    // Orientation: the out-star is not the in-star; one arc is one arc.
    EXPECT_NE(iso({{1, 2}, {}, {}}, {{}, {0}, {0}}), 0);
    // Swapping the two vertices maps 0 -> 1 onto 1 -> 0.
    EXPECT_EQ(iso({{1}, {}}, {{}, {0}}), 0);
    // Loops count; repeated entries do not.
    EXPECT_NE(iso({{0}}, {{}}), 0);
    // Without repeats both sides are the same pair of arcs, 0 -> 1 and 1 -> 0.
    EXPECT_EQ(iso({{1, 1, 1}, {0}}, {{1}, {0, 0}}), 0);
    // Graphs whose canonical forms differ only in their last row.
    EXPECT_NE(iso({{1}, {2}, {}}, {{1}, {2}, {2}}), 0);
}

// ---- the two forms of the canonical labelling ----

using Rows = std::vector<Ints>;

Stub_nauty::Rows view(const Rows& r) {
    Stub_nauty::Rows v;
    // Hands over each row as a pointer and a length, so the source rows must outlive the use of
    // the result. In view(converse(h)) the temporary lasts until the full expression ends.
    for (const Ints& x : r) v.emplace_back(x.data(), x.size());
    return v;
}

// Endpoints are drawn independently, so loops and repeated arcs occur. n must be at least 1, or
// the range 0 to n - 1 is empty.
Rows random_digraph(std::mt19937& rng, int n, int arcs) {
    Rows r(static_cast<size_t>(n));
    std::uniform_int_distribution<int> pick(0, n - 1);
    for (int k = 0; k < arcs; ++k) r[static_cast<size_t>(pick(rng))].push_back(pick(rng));
    return r;
}

// Produces an isomorphic copy: vertex v becomes p[v] both as a row and as an entry. With p = (1,
// 0), the rows {{1}, {}} become {{}, {0}}.
Rows relabel(std::mt19937& rng, const Rows& g) {
    std::vector<int32_t> p(g.size());
    std::iota(p.begin(), p.end(), 0);
    std::shuffle(p.begin(), p.end(), rng);
    Rows h(g.size());
    for (size_t v = 0; v < g.size(); ++v) {
        for (int32_t w : g[v]) h[static_cast<size_t>(p[v])].push_back(p[static_cast<size_t>(w)]);
        // The order within a row is no part of the graph, so it is scrambled too; a comparison
        // that depended on it would fail.
        std::shuffle(h[static_cast<size_t>(p[v])].begin(), h[static_cast<size_t>(p[v])].end(), rng);
    }
    return h;
}

// Turns every arc round, so {{1, 2}, {}, {}} becomes {{}, {0}, {0}}. Repeats and loops are carried
// over.
Rows converse(const Rows& g) {
    Rows h(g.size());
    for (size_t v = 0; v < g.size(); ++v)
        for (int32_t w : g[v]) h[static_cast<size_t>(w)].push_back(static_cast<int32_t>(v));
    return h;
}

TEST(StubNauty, TheDenseAndSparseFormsAgree) {
    std::mt19937 rng(20);
    for (int round = 0; round < 300; ++round) {
        // Sizes run from 1 to 70 and each comes up at least four times in the 300 rounds; the next
        // line draws between 0 and 3n arcs.
        int n = 1 + round % 70;
        Rows g = random_digraph(rng, n, static_cast<int>(rng() % static_cast<unsigned>(3 * n + 1)));
        Rows same = relabel(rng, g);
        Rows changed = relabel(rng, g);
        // The extra arc may repeat one already present, and a converse may be isomorphic to its
        // graph. The loop therefore does not expect a difference for these two, only that both
        // forms give the same verdict.
        changed[rng() % static_cast<unsigned>(n)].push_back(static_cast<int32_t>(rng() % static_cast<unsigned>(n)));
        Rows other = converse(g);
        for (const Rows* h : {&same, &changed, &other}) {
            int d = Stub_nauty::dense_compare(n, view(g), view(*h));
            int s = Stub_nauty::sparse_compare(n, view(g), view(*h));
            // The forms need to agree on equality only; the signs of d and s may differ, as each
            // form has an order of its own.
            EXPECT_EQ(d == 0, s == 0) << "round " << round;
            EXPECT_EQ(Stub_nauty::dense_compare(n, view(*h), view(g)), -d);
            EXPECT_EQ(Stub_nauty::sparse_compare(n, view(*h), view(g)), -s);
        }
        // same is the one variant known to be isomorphic to g, so here the result itself is fixed
        // at 0.
        EXPECT_EQ(Stub_nauty::dense_compare(n, view(g), view(same)), 0);
        EXPECT_EQ(Stub_nauty::sparse_compare(n, view(g), view(same)), 0);
    }
}

// Refining by out-neighbours alone cannot tell the vertices without
// out-arcs apart, whatever their in-arcs: without the adjacency invariant
// the search on this graph and its relabelling ran for minutes.
TEST(StubNauty, ManyVerticesWithoutOutArcsAreQuick) {
    // Nine of the 31 vertices have one out-arc each, which leaves 22 without any.
    Rows g(31);
    for (auto [v, w] : std::vector<std::pair<int, int>>{
             {5, 1}, {8, 22}, {9, 4}, {10, 24}, {16, 22}, {17, 10}, {22, 20}, {27, 30}, {28, 14}})
        g[static_cast<size_t>(v)].push_back(w);
    std::mt19937 rng(3);
    Rows h = relabel(rng, g);
    EXPECT_EQ(Stub_nauty::dense_compare(31, view(g), view(h)), 0);
    EXPECT_EQ(Stub_nauty::sparse_compare(31, view(g), view(h)), 0);
    // In the converse, the image of vertex 22 has two out-arcs, from 8 -> 22 and 16 -> 22, while
    // no vertex of g has more than one; the two cannot be isomorphic.
    EXPECT_NE(Stub_nauty::dense_compare(31, view(g), view(converse(h))), 0);
}

TEST(StubNauty, TheFormFollowsTheDensity) {
    EXPECT_FALSE(Stub_nauty::dense_form(3000, 4 * 3000));
    EXPECT_TRUE(Stub_nauty::dense_form(300, 50 * 300));
    // Above the vertex cap the sparse form is chosen however many arcs there are.
    EXPECT_FALSE(Stub_nauty::dense_form(Stub_nauty::kDenseMaxVertices + 1, 1u << 30));
    std::mt19937 rng(7);
    // The same sizes as in the first two checks, one on each side of the choice of form.
    for (auto [n, per_vertex] : std::vector<std::pair<int, int>>{{3000, 4}, {300, 50}}) {
        Rows g = random_digraph(rng, n, per_vertex * n);
        Rows h = relabel(rng, g);
        EXPECT_EQ(Stub_nauty::nauty_compare(n, view(g), view(h)), 0);
        // The new arc has to be one that h[0] lacks, since a repeat would leave the graph
        // unchanged. The draw follows from the seed, so changing the seed or the sizes can change
        // this.
        h[0].push_back(static_cast<int32_t>(rng() % static_cast<unsigned>(n)));
        EXPECT_NE(Stub_nauty::nauty_compare(n, view(g), view(h)), 0);
    }
    // Repeats do not count as arcs.
    Rows a = {{1, 1}, {}}, b = {{1}, {}};
    EXPECT_EQ(Stub_nauty::nauty_compare(2, view(a), view(b)), 0);
}

TEST(StubNauty, TheStorageBound) {
    // The first argument names the form, followed by vertices and arcs. The dense form is accepted
    // right at its vertex cap.
    EXPECT_TRUE(Stub_nauty::within_limit(true, Stub_nauty::kDenseMaxVertices, size_t(1) << 24));
    EXPECT_TRUE(Stub_nauty::within_limit(false, 1000000, 10000000));
    EXPECT_FALSE(Stub_nauty::within_limit(false, 10000000, size_t(1) << 30));
}

TEST(StubNauty, BrokenRowsAreAnInternalFailure) {
    Rows g = {{1}, {5}};
    // Row 1 names vertex 5 of a graph with 2 vertices. Both sides are the same rows, so equality
    // must not be answered before the rows are checked.
    EXPECT_THROW(Stub_nauty::nauty_compare(2, view(g), view(g)), Global::Failure);
    // Here n = 3 also disagrees with the two rows given.
    EXPECT_THROW(Stub_nauty::nauty_compare(3, view(g), view(g)), Global::Failure);
}

}  // namespace

// ---- the printers' texts ----

namespace {

Value graph_value(const std::vector<Spec>& specs) { return Grf::make(P(specs)); }

std::string formatted(const std::function<void(Format::Formatter&)>& print) {
    std::string out;
    {
        // The formatter writes into out through a pointer; the inner block ends its life before
        // out is returned.
        Format::Formatter f(&out);
        print(f);
        f.flush();
    }
    return out;
}

}  // namespace

TEST_F(GrfTest, PrinterTexts) {
    Value g = graph_value({S("a", I(1), {"b"}), S("b", I(2))});
    std::string plain;
    // This form writes ":>" even after a node without neighbours, as for b; the formatted one
    // further down leaves it out.
    Printer_grf::uprbval_outBuffer_grf(plain, g.as_coll());
    EXPECT_EQ(plain, "[\ta := 1 :> b\n\tb := 2 :> \n\n] : 'grf\n");
    std::string none;
    Printer_grf::uprbval_outBuffer_grf(none, Grf::empty().as_coll());
    EXPECT_EQ(none, "[ ] : 'grf\n");
    // The formatted form ends with a cut, which the final flush breaks.
    EXPECT_EQ(formatted([&](Format::Formatter& f) { Printer_grf::pfbval_outBufferF_grf(f, g.as_coll()); }),
              "[ a := 1 :> b; b := 2 ] : 'grf\n");
    // An undefined value is not printed: the label stands alone, without ":=".
    Value h = graph_value({S("a", Value(), {})});
    EXPECT_EQ(formatted([&](Format::Formatter& f) { Printer_grf::pfbval_outBufferF_grf(f, h.as_coll()); }),
              "[ a ] : 'grf\n");
    // The text is the same as that of the plain buffer form above.
    EXPECT_EQ(formatted([&](Format::Formatter& f) { Printer_grf::formatted_print(f, g.as_coll()); }),
              "[\ta := 1 :> b\n\tb := 2 :> \n\n] : 'grf\n");
    // This printer shows just the function's result for each value, in label order: 1 and 2 become
    // 2 and 4, set between the given opening, separator and closing strings.
    Value twice = Valeur::fun_1([](const Value& v) { return I(v.as_int() * 2); });
    EXPECT_EQ(formatted([&](Format::Formatter& f) {
                  Printer_grf::pobval_outBufferF_int_string_string_string_funct_grf(f, 1, "<", ";", ">",
                                                                                    twice.as_funct(), g.as_coll());
              }),
              "<2;4 >\n");
}
