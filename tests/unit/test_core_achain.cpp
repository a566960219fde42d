// The core of abstract cells and chains: creation and its refusals,
// freezing, chain tables, the incidence queries, filtration, the product,
// the conversions and the flag construction.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "cells/core_achain.h"
#include "coll/core_rec.h"
#include "coll/rec.h"
#include "core/failure.h"
#include "core/global.h"
#include "gmap/native/stub_gmap.h"
#include "gmap/native/stub_gmap_ml.h"
#include "system_test_support.h"

namespace {

using namespace Core_achain;
namespace Ml = Stub_gmap_ml;

// The fixture resets the global modifiable_acell on both sides of a test. It is shared by the
// whole process, so a test that sets it to true and then stops at a failed ASSERT would otherwise
// let later tests create cells that should be refused.
class CoreAchain : public ::testing::Test {
protected:
    static void SetUpTestSuite() { SystemTest::start_once(); }
    void SetUp() override { Core_achain::modifiable_acell = false; }
    void TearDown() override { Core_achain::modifiable_acell = false; }
};

// Turns a refusal into its message so that it can be compared as text. A call that goes through
// gives "(accepted)", which then shows up as a plain mismatch. Only Global::Erreur is handled
// here, so lookups that throw Global::NotFound are tested with EXPECT_THROW instead.
std::string refusal(const std::function<void()>& f) {
    try {
        f();
    } catch (const Global::Erreur& e) {
        return e.msg;
    }
    return "(accepted)";
}

// Keeps the order and the repeats of the list, so comparing two results also checks the order in
// which cells are linked.
std::vector<int32_t> uids(const Cells& cells) {
    std::vector<int32_t> r;
    for (const Acell* c : cells) r.push_back(c->uid);
    return r;
}
std::vector<int32_t> uids(const CellList& l) { return uids(l.to_vector()); }
std::vector<int32_t> uids(const std::vector<Binding>& bs) {
    std::vector<int32_t> r;
    for (const Binding& b : bs) r.push_back(b.cell->uid);
    return r;
}

// A closed triangle: vertices a b c, edges ab bc ca, face t.
struct Triangle {
    Acell *a, *b, *c, *ab, *bc, *ca, *t;
    // The order of creation matters: uids come from one counter, so a, b, c, ab, bc, ca, t get
    // seven consecutive uids, and the expected lists in ascending uid order below rely on this. It
    // also fixes the coface lists, where the edge made last stands first.
    Triangle() {
        a = new_vertex();
        b = new_vertex();
        c = new_vertex();
        ab = new_edge(a, b);
        bc = new_edge(b, c);
        ca = new_edge(c, a);
        t = new_face(ab, bc, ca);
    }
    Cells all() const { return {a, b, c, ab, bc, ca, t}; }
};

// coefs must hold at least as many values as there are cells, since it is indexed without a check.
// Bindings go in through add_acell, so a cell named twice would end with one binding.
Table chain_of_cells(const Cells& cells, const std::vector<Value>& coefs) {
    Table t(11);
    for (size_t i = 0; i < cells.size(); ++i) add_acell(t, cells[i], coefs[i]);
    return t;
}

TEST_F(CoreAchain, CreationLinksBothWaysAndKeepsTheListsGiven) {
    Triangle tr;
    EXPECT_EQ(tr.b->uid, tr.a->uid + 1);
    EXPECT_EQ(uids(tr.t->faces), (std::vector<int32_t>{tr.ab->uid, tr.bc->uid, tr.ca->uid}));
    // Later links in front.
    EXPECT_EQ(uids(tr.a->cofaces), (std::vector<int32_t>{tr.ca->uid, tr.ab->uid}));
    EXPECT_EQ(string_of_acell(tr.ab), "/" + std::to_string(tr.ab->uid) + "/:[dim=1; face=/" +
                                          std::to_string(tr.a->uid) + "/" + std::to_string(tr.b->uid) + "/; coface=/" +
                                          std::to_string(tr.t->uid) + "/]");
    EXPECT_EQ(string_of_intlist(CellList()), "");
    // A repeated face stays repeated; the face lists the new cell once.
    Acell* v = new_vertex();
    Acell* loop = new_edge(v, v);
    EXPECT_EQ(uids(loop->faces), (std::vector<int32_t>{v->uid, v->uid}));
    EXPECT_EQ(uids(v->cofaces), (std::vector<int32_t>{loop->uid}));
    // Cofaces given at creation link back too.
    Acell* w = new_acell(0, {}, {loop});
    // loop already listed v twice, and the new face goes in front of both.
    EXPECT_EQ(uids(loop->faces).front(), w->uid);
    EXPECT_EQ(get_acell_from_uid(w->uid), w);
    // w is the newest cell, so no larger uid has been given out yet.
    EXPECT_THROW(get_acell_from_uid(w->uid + 1000), Global::NotFound);
}

TEST_F(CoreAchain, RefusedCreationsNameTheCellAndTakeNoUid) {
    Triangle tr;
    // A refused creation must not use up a uid, so the counter is read before the refusals and
    // compared after them.
    int32_t before = created_cells();
    // The first face, a vertex, fits a cell of dimension 1. The second is itself of dimension 1,
    // so the message has to name ab and not simply the head of the list.
    EXPECT_EQ(refusal([&] {
                  new_acell(1, {tr.a, tr.ab}, {});
              }),
              "Error: cannot create acell of dimension 1 with " + string_of_acell(tr.ab) +
                  " as face: dimensions mismatch.\n");
    EXPECT_EQ(refusal([&] { new_acell(0, {}, {tr.t}); }), "Error: cannot create acell of dimension 0 with " +
                                                              string_of_acell(tr.t) +
                                                              " as coface: dimensions mismatch.\n");
    EXPECT_EQ(created_cells(), before);
    // Three separate edges, the middle one in a chain.
    auto edge = [] { return new_edge(new_vertex(), new_vertex()); };
    // Each edge gets two vertices of its own, so the three form separate components and freezing
    // x2 cannot reach x1 or x3.
    Acell *x1 = edge(), *x2 = edge(), *x3 = edge();
    Table ch(11);
    add(ch, x2, Value::of_int(1));
    // Read again because the nine cells just made (three edges with two vertices each) moved the
    // counter.
    before = created_cells();
    EXPECT_EQ(refusal([&] { new_face(x1, x2, x3); }),
              "Error: cannot create acell of dimension 2 with " + string_of_acell(x2) +
                  " as face: forbidden topological modification.\n");
    EXPECT_EQ(refusal([&] { new_acell(0, {}, {x2}); }),
              "Error: cannot create acell of dimension 0 with " + string_of_acell(x2) +
                  " as coface: forbidden topological modification.\n");
    EXPECT_EQ(created_cells(), before);
    // x1 stands before the frozen x2 in the refused list and would have been a valid face; it must
    // come out of the refusal unchanged.
    EXPECT_TRUE(x1->modifiable);
    // Under force the face is made, frozen at once with its component.
    Acell* f = new_acell_force(2, {x1, x2, x3}, {});
    EXPECT_FALSE(f->modifiable);
    EXPECT_FALSE(x3->modifiable);
    EXPECT_FALSE(x3->faces.to_vector()[0]->modifiable);
    // The parameter gives the force to every creation.
    Core_achain::modifiable_acell = true;
    std::vector<Acell*> ends = x2->faces.to_vector();
    EXPECT_FALSE(new_edge(ends[0], ends[1])->modifiable);
    EXPECT_TRUE(new_edge(tr.a, tr.b)->modifiable);
}

TEST_F(CoreAchain, FreezingWalksTheComponentWithoutRecursion) {
    // A path long enough to overflow a recursive walk.
    const int n = 300000;
    std::vector<Acell*> v{new_vertex()};
    for (int i = 1; i < n; ++i) {
        v.push_back(new_vertex());
        new_edge(v[static_cast<size_t>(i)], v[static_cast<size_t>(i - 1)]);
    }
    Acell* island = new_vertex();
    Table ch(11);
    // Adding the vertex at one end must freeze the one at the other end, while the island, linked
    // to nothing, stays as it was.
    add(ch, v.back(), Value());
    EXPECT_FALSE(v.front()->modifiable);
    EXPECT_TRUE(island->modifiable);
    // A frozen cell stops the walk.
    Acell* x = new_vertex();
    Acell* y = new_vertex();
    Acell* xy = new_edge(x, y);
    // This leaves xy frozen without touching its neighbours. The walk from x then meets a frozen
    // cell at once and never gets to y; had xy still been modifiable, y would have been frozen
    // too.
    set_modifiable_of_acell(xy);
    freeze_acell(x);
    EXPECT_FALSE(x->modifiable);
    EXPECT_TRUE(y->modifiable);
}

TEST_F(CoreAchain, IncidenceDeletionWarnsOnlyForFrozenCells) {
    Triangle tr;
    testing::internal::CaptureStdout();
    // Cuts bc off on both sides: it loses its own faces, and it disappears from the faces of t and
    // from the cofaces of b.
    delete_incidence_acell(tr.bc);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_TRUE(tr.bc->faces.empty());
    EXPECT_EQ(uids(tr.t->faces), (std::vector<int32_t>{tr.ab->uid, tr.ca->uid}));
    EXPECT_EQ(uids(tr.b->cofaces), (std::vector<int32_t>{tr.ab->uid}));
    Table ch(11);
    // Putting ab in a chain is what freezes it, and so brings the warning on the second deletion.
    add(ch, tr.ab, Value());
    testing::internal::CaptureStdout();
    delete_incidence_acell(tr.ab);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "WARNING: incidence deletion of an acell that belongs to one or more achains.\n");
    // Deletion removes links, not the cell: ab is still bound in the chain and still found by its
    // uid.
    EXPECT_TRUE(mem(ch, tr.ab));
    EXPECT_EQ(get_acell_from_uid(tr.ab->uid), tr.ab);
}

TEST_F(CoreAchain, ChainTablesStackAddsAndReplaceTheNewest) {
    Triangle tr;
    Table t(11);
    // add pushes a binding on top of an older one for the same cell. Size and iteration count
    // both, while find sees the newest; replace then overwrites that newest one, so the size stays
    // 2.
    add(t, tr.a, Value::of_int(1));
    add(t, tr.a, Value::of_int(2));
    EXPECT_EQ(size(t), 2);
    EXPECT_EQ(find(t, tr.a).as_int(), 2);
    int visits = 0;
    iter([&](Acell*, const Value&) { ++visits; }, t);
    EXPECT_EQ(visits, 2);
    replace(t, tr.a, Value::of_int(3));
    EXPECT_EQ(size(t), 2);
    EXPECT_EQ(find(t, tr.a).as_int(), 3);
    Table u(11);
    // Unlike add, add_acell keeps one binding per cell and takes the new value. add_one_acell also
    // keeps one, but leaves a value that is already there, hence 5 and not 9 below.
    add_acell(u, tr.b, Value::of_int(1));
    add_acell(u, tr.b, Value::of_int(5));
    EXPECT_EQ(size(u), 1);
    add_one_acell(u, tr.b, Value::of_int(9));
    EXPECT_EQ(find(u, tr.b).as_int(), 5);
    // The function gets the old value first and the new one second: 5 * 10 + 7 = 57. Swapped
    // arguments would give 75.
    update_achain(
        u, [](const Value& w, const Value& y) { return Value::of_int(w.as_int() * 10 + y.as_int()); }, Value::of_int(7),
        tr.b);
    EXPECT_EQ(find(u, tr.b).as_int(), 57);
    EXPECT_THROW(find(u, tr.c), Global::NotFound);

    Table empty(11);
    EXPECT_EQ(get_dim_from_achain(empty), -1);
    EXPECT_TRUE(skelette(empty).empty());
    EXPECT_THROW(hd(empty), Global::NotFound);
    EXPECT_THROW(tl(empty), Global::NotFound);

    Table ch = chain_of_cells(tr.all(), {Value::of_int(1), Value::of_int(2), Value::of_int(3), Value::of_int(4),
                                         Value::of_int(5), Value::of_int(6), Value::of_int(7)});
    EXPECT_EQ(get_dim_from_achain(ch), 2);
    EXPECT_EQ(size_d(1, ch), 3);
    // The visiting order changes with the uids, so the expected order is recorded from iter itself
    // rather than written out. to_list gives the same bindings backwards.
    std::vector<Binding> in_order;
    iter([&](Acell* c, const Value& v) { in_order.push_back({c, v}); }, ch);
    std::vector<Binding> reversed(in_order.rbegin(), in_order.rend());
    EXPECT_EQ(uids(to_list(ch)), uids(reversed));
    // A dimension's cells: in the skeleton in the reverse of the visiting
    // order, counted by nth_d in that order (which depends on the uids the
    // cells were given).
    std::vector<Binding> visited_edges;
    for (const Binding& b : in_order)
        if (b.cell->dim == 1) visited_edges.push_back(b);
    ASSERT_EQ(visited_edges.size(), 3u);
    std::vector<std::vector<Binding>> sk = skelette(ch);
    ASSERT_EQ(sk.size(), 3u);
    EXPECT_EQ(uids(sk[1]), uids(std::vector<Binding>(visited_edges.rbegin(), visited_edges.rend())));
    // Sorting removes the dependence on the visiting order and checks just that the three edges
    // are the ones present.
    std::vector<int32_t> sorted = uids(sk[1]);
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<int32_t>{tr.ab->uid, tr.bc->uid, tr.ca->uid}));
    EXPECT_EQ(nth_d(1, 0, ch).cell, visited_edges[0].cell);
    EXPECT_EQ(nth_d(1, 2, ch).cell, visited_edges[2].cell);
    EXPECT_THROW(nth_d(1, 3, ch), Global::NotFound);
    EXPECT_EQ(last(ch).cell, in_order.back().cell);
    // The structural equality: a big integer is not the machine integer.
    replace(ch, tr.c, Value::bint(2));
    EXPECT_EQ(get_uid_from_val_in_achain(ch, Value::of_int(2)), (std::vector<int32_t>{tr.b->uid}));
    // map leaves out what f drops; map_d never copies other dimensions.
    Table none = map([](Acell*, const Value&) -> std::optional<Value> { return std::nullopt; }, ch);
    EXPECT_EQ(size(none), 0);
    // Of the seven cells, the three edges are handed to the function and kept; the vertices and
    // the face are left out even though the function drops nothing.
    Table edges = map_d(
        1, [](Acell*, const Value& v) -> std::optional<Value> { return v; }, ch);
    EXPECT_EQ(size(edges), 3);
}

TEST_F(CoreAchain, QueriesOfATriangle) {
    Triangle tr;
    // Incident cells come back in ascending uid order. Asking for the cell's own dimension gives
    // the cell itself, and a dimension where nothing exists gives an empty result, not an error.
    EXPECT_EQ(uids(icells_sacell(tr.t, 0)), (std::vector<int32_t>{tr.a->uid, tr.b->uid, tr.c->uid}));
    EXPECT_EQ(uids(icells_sacell(tr.t, 2)), (std::vector<int32_t>{tr.t->uid}));
    EXPECT_TRUE(icells_sacell(tr.a, -1).empty());
    // Neighbours of the same dimension through a shared cell of the given one: ab meets bc at b
    // and ca at a, and meets both again through the face t. The cell itself is left out, and its
    // own dimension connects it to nothing.
    EXPECT_EQ(uids(ccells_sacell(tr.ab, 0)), (std::vector<int32_t>{tr.bc->uid, tr.ca->uid}));
    EXPECT_EQ(uids(ccells_sacell(tr.ab, 2)), (std::vector<int32_t>{tr.bc->uid, tr.ca->uid}));
    EXPECT_TRUE(ccells_sacell(tr.ab, 1).empty());
    EXPECT_EQ(uids(ccells_sacell(tr.a, 1)), (std::vector<int32_t>{tr.b->uid, tr.c->uid}));
    EXPECT_EQ(uids(transitive_faces_sacell(tr.t)),
              (std::vector<int32_t>{tr.a->uid, tr.b->uid, tr.c->uid, tr.ab->uid, tr.bc->uid, tr.ca->uid}));
    EXPECT_EQ(uids(transitive_cofaces_sacell(tr.a)), (std::vector<int32_t>{tr.ab->uid, tr.ca->uid, tr.t->uid}));
    EXPECT_TRUE(transitive_faces_sacell(tr.a).empty());
    EXPECT_EQ(uids(common_faces_sacell(tr.ab, tr.bc)), (std::vector<int32_t>{tr.b->uid}));
    EXPECT_EQ(uids(common_icells_sacell(tr.a, tr.b, 1)), (std::vector<int32_t>{tr.ab->uid}));
    Acell* v = new_vertex();
    Acell* loop = new_edge(v, v);
    // loop lists v twice, but the common faces form a set, so v appears once.
    EXPECT_EQ(uids(common_faces_sacell(loop, loop)), (std::vector<int32_t>{v->uid}));
}

TEST_F(CoreAchain, ChainFormsKeepTheHeldCellsAndRefuseOthers) {
    Triangle tr;
    // The vertex b and the edges bc and ca are deliberately left out, so the results below show
    // which cells are filtered away.
    Table ch = chain_of_cells({tr.ab, tr.a, tr.t}, {Value::of_int(1), Value::of_int(2), Value::of_int(3)});
    EXPECT_EQ(uids(faces_achain(ch, tr.ab)), (std::vector<int32_t>{tr.a->uid}));
    // Through cells outside the chain.
    EXPECT_EQ(uids(transitive_faces_achain(ch, tr.t)), (std::vector<int32_t>{tr.a->uid, tr.ab->uid}));
    // The refusal is also printed on stderr with a newline added, while the message carried by the
    // exception has none. Capturing it checks both forms.
    testing::internal::CaptureStderr();
    EXPECT_EQ(refusal([&] { faces_achain(ch, tr.bc); }), "Error: Core_achain.faces_achain: acell not in achain");
    EXPECT_EQ(refusal([&] { common_faces_achain(ch, tr.ab, tr.bc); }),
              "Error: Core_achain.common_faces_achain: acell not in achain");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Error: Core_achain.faces_achain: acell not in achain\n"
              "Error: Core_achain.common_faces_achain: acell not in achain\n");
}

// Orders by subtraction: negative, zero or positive. That is enough for the small integers used
// here, but it could overflow for values far apart.
int by_value(int32_t, const Value& x, const Value& y) { return x.as_int() - y.as_int(); }

TEST_F(CoreAchain, FiltrationPlacesEveryCellAfterItsFaces) {
    Triangle tr;
    Table ch = chain_of_cells(tr.all(), {Value::of_int(1), Value::of_int(2), Value::of_int(3), Value::of_int(4),
                                         Value::of_int(5), Value::of_int(6), Value::of_int(7)});
    // A cell is placed as soon as its last face is in, even before cells of smaller value: once a
    // and b are placed, ab (value 4) goes ahead of c (value 3). Placing c then releases bc and ca,
    // and ca releases t.
    EXPECT_EQ(uids(filtration(ch, by_value)),
              (std::vector<int32_t>{tr.a->uid, tr.b->uid, tr.ab->uid, tr.c->uid, tr.bc->uid, tr.ca->uid, tr.t->uid}));
    EXPECT_TRUE(filtration(Table(11), by_value).empty());
    // An undefined vertex takes no part: its edges wait for their other vertex.
    Triangle u;
    // With a left out, ab waits for b alone and comes right after it, giving six cells instead of
    // seven.
    Table open = chain_of_cells(u.all(), {Value(), Value::of_int(2), Value::of_int(3), Value::of_int(4),
                                          Value::of_int(5), Value::of_int(6), Value::of_int(7)});
    EXPECT_EQ(uids(filtration(open, by_value)),
              (std::vector<int32_t>{u.b->uid, u.ab->uid, u.c->uid, u.bc->uid, u.ca->uid, u.t->uid}));
    // A face listed twice counts once.
    Acell* v = new_vertex();
    Acell* loop = new_edge(v, v);
    Table l = chain_of_cells({v, loop}, {Value::of_int(1), Value::of_int(2)});
    EXPECT_EQ(uids(filtration(l, by_value)), (std::vector<int32_t>{v->uid, loop->uid}));
}

TEST_F(CoreAchain, FiltrationRefusesAChainWithoutTheCofacesOfItsCells) {
    Acell* a = new_vertex();
    Acell* b = new_vertex();
    Acell* ab = new_edge(a, b);
    Table ch(11);
    // add_no_freeze is needed here: a plain add would freeze both vertices and the final checks
    // could not tell whether filtration had done so.
    add_no_freeze(ch, a, Value::of_int(1));
    add_no_freeze(ch, b, Value::of_int(2));
    EXPECT_EQ(refusal([&] { filtration(ch, by_value); }),
              "Error: Core_achain.filtration: the coface " + string_of_acell(ab) +
                  " of a placed acell is not in the achain with a defined value");
    // Refused before anything was frozen.
    EXPECT_TRUE(a->modifiable);
    EXPECT_TRUE(b->modifiable);
}

// Puts the first operand in the tens and the second in the units, so the result shows which cells
// were combined and in which order: 2 and 3 give 23, never 32.
Value pair_of(const Value& x, const Value& y) { return Value::of_int(x.as_int() * 10 + y.as_int()); }

TEST_F(CoreAchain, ProductOfAVertexAndAnEdge) {
    Acell* v = new_vertex();
    Acell* p = new_vertex();
    Acell* q = new_vertex();
    Acell* e = new_edge(p, q);
    Table a = chain_of_cells({v}, {Value::of_int(2)});
    Table b = chain_of_cells({e, p, q}, {Value::of_int(3), Value::of_int(4), Value::of_int(5)});
    // Dimensions add up: v with e gives the one cell of dimension 1, v with p and v with q give
    // its two vertices, three cells in all.
    Table r = cartesian_prod(pair_of, a, b);
    ASSERT_EQ(size(r), 3);
    Acell* ve = nullptr;
    iter(
        [&](Acell* c, const Value& w) {
            if (c->dim == 1) {
                ve = c;
                EXPECT_EQ(w.as_int(), 23);
            }
            EXPECT_TRUE(c->modifiable);
        },
        r);
    ASSERT_NE(ve, nullptr);
    // The products with q, then with p: each face put in front.
    std::vector<Acell*> f = ve->faces.to_vector();
    ASSERT_EQ(f.size(), 2u);
    // 25 is v (2) with q (5), and 24 is v (2) with p (4).
    EXPECT_EQ(find(r, f[0]).as_int(), 25);
    EXPECT_EQ(find(r, f[1]).as_int(), 24);
    EXPECT_EQ(uids(f[0]->cofaces), (std::vector<int32_t>{ve->uid}));
    // The product cells are modifiable: a new cell is made on them.
    EXPECT_NO_THROW(new_acell(2, {ve}, {}));
}

TEST_F(CoreAchain, ProductOfTwoEdgesAndItsRefusals) {
    auto edge_chain = [] {
        Acell* p = new_vertex();
        Acell* q = new_vertex();
        return chain_of_cells({new_edge(p, q), p, q}, {Value::of_int(1), Value::of_int(2), Value::of_int(3)});
    };
    Table a = edge_chain(), b = edge_chain();
    Table r = cartesian_prod(pair_of, a, b);
    // Three cells by three: four vertices, four edges and one square, whose four faces are those
    // edges.
    EXPECT_EQ(size(r), 9);
    int squares = 0;
    iter(
        [&](Acell* c, const Value&) {
            if (c->dim == 2) {
                ++squares;
                EXPECT_EQ(c->faces.size(), 4u);
            }
        },
        r);
    EXPECT_EQ(squares, 1);
    int32_t before = created_cells();
    EXPECT_EQ(size(cartesian_prod(pair_of, a, Table(11))), 0);
    EXPECT_EQ(created_cells(), before);
    // An edge without its vertices: refused before any cell is made.
    Acell* p = new_vertex();
    Acell* e = new_edge(p, new_vertex());
    Table lone = chain_of_cells({e}, {Value::of_int(1)});
    before = created_cells();
    EXPECT_EQ(refusal([&] { cartesian_prod(pair_of, lone, a); }), "Error in chain cartesian-product\n");
    EXPECT_EQ(refusal([&] { cartesian_prod(pair_of, a, lone); }), "Error in chain cartesian-product\n");
    EXPECT_EQ(created_cells(), before);
}

TEST_F(CoreAchain, ChainOfASequence) {
    // Keeps the record passed for an edge as that edge's value, so its fields can be read back
    // from the chain.
    auto edge = [](const Core_rec::T& r) { return Rec::make(r); };
    EXPECT_EQ(size(from_seq(Value(), edge, {})), 0);
    EXPECT_EQ(size(from_seq(Value(), edge, {Value::of_int(7)})), 1);
    // The uid the next cell will get. A sequence of n values makes n vertices and n - 1 edges,
    // here 5 cells with uids first to first + 4.
    int32_t first = created_cells() + 1;
    Table t = from_seq(Value(), edge, {Value::of_int(1), Value::of_int(2), Value::of_int(3)});
    ASSERT_EQ(size(t), 5);
    // vertex 0, vertex 1, edge 0-1, vertex 2, edge 1-2.
    Acell* e12 = get_acell_from_uid(first + 4);
    EXPECT_EQ(e12->dim, 1);
    // The later vertex is the first face: vertex 2 (first + 3), then vertex 1 (first + 1).
    EXPECT_EQ(uids(e12->faces), (std::vector<int32_t>{first + 3, first + 1}));
    const Value& rec = find(t, e12);
    ASSERT_TRUE(Valeur::is_rec(rec));
    const Core_rec::N* vi = Core_rec::find(Value::symbol("vi"), Core_rec::of(rec.as_coll()));
    const Core_rec::N* vj = Core_rec::find(Value::symbol("vj"), Core_rec::of(rec.as_coll()));
    ASSERT_TRUE(vi && vj);
    EXPECT_EQ(of(vi->p)->uid, first + 1);
    EXPECT_EQ(of(vj->p)->uid, first + 3);
    EXPECT_FALSE(of(vi->p)->modifiable);
}

TEST_F(CoreAchain, ChainOfADelaunayGraph) {
    // Each point carries its value, its position and the indices of its neighbours. The six
    // neighbour entries name each of the three edges from both ends, yet each edge is made once: 3
    // vertices and 3 edges.
    std::vector<DelPoint> pts = {
        {Value::of_int(10), {0, 0}, {1, 2}}, {Value::of_int(11), {1, 0}, {0, 2}}, {Value::of_int(12), {0, 1}, {0, 1}}};
    Table t = from_delaunay_gen(Value(), pts);
    EXPECT_EQ(size(t), 6);
    EXPECT_EQ(size_d(1, t), 3);
    iter(
        [](Acell* c, const Value& v) {
            if (c->dim == 1) {
                EXPECT_EQ(v.as_bytes(), "Achainify from delaunay dummy value");
            }
        },
        t);
}

TEST_F(CoreAchain, VoronoiComplexOfOneTriangle) {
    std::vector<DelPoint> pts = {
        {Value::of_int(10), {0, 0}, {1, 2}}, {Value::of_int(11), {2, 0}, {0, 2}}, {Value::of_int(12), {0, 2}, {0, 1}}};
    // The point (1, 1) is at equal distance from the three sites (0, 0), (2, 0) and (0, 2), whose
    // indices follow it.
    std::vector<VoronoiVertex> vor = {{1.0, 1.0, {0, 1, 2}}};
    // Encodes the position in one number so that the test can read it back: x = 1 and y = 1 give
    // 101.
    auto f = [](Acell*, double x, double y) { return Value::of_float(x * 100 + y); };
    VoronoiChains v = from_delaunay_dim2true(Value::of_int(0), f, pts, vor);
    // One Voronoi vertex, three regions, three unbounded edges each with a
    // far vertex.
    EXPECT_EQ(size_d(0, v.voronoi), 4);
    EXPECT_EQ(size_d(1, v.voronoi), 3);
    EXPECT_EQ(size_d(2, v.voronoi), 3);
    iter(
        [](Acell* c, const Value&) {
            if (c->dim == 1) {
                EXPECT_EQ(c->faces.size(), 2u);
                EXPECT_EQ(c->cofaces.size(), 2u);
            }
        },
        v.voronoi);
    // Positions: the Voronoi vertex only (no bounded edge).
    ASSERT_EQ(size(v.positions), 1);
    EXPECT_DOUBLE_EQ(hd(v.positions).coef.as_float(), 101.0);
    // Centres: the regions, the centroid, the Delaunay edges' midpoints.
    EXPECT_EQ(size(v.centres), 7);
}

TEST_F(CoreAchain, ChainOfAQuasiManifoldView) {
    Ml::SGMapVertex* g = Ml::ml_create_gmap();
    Ml::Ncell e = Ml::ml_new_ncell(g, 1);
    Ml::ml_norm(g);
    // The two ends of the edge are reached from its dart and from the image of that dart by alpha
    // 0. The visited cells are given in normal form, while the face function below names them by
    // plain darts.
    Ml::Ncell v0 = Ml::ml_normal_form(Ml::Ncell{g, e.dart, 0});
    Ml::Ncell v1 = Ml::ml_normal_form(Ml::Ncell{g, Ml::ml_alpha(g, e.dart, 0), 0});
    Ml::Ncell en = Ml::ml_normal_form(e);
    // Captured by reference, so clearing it later makes the same view stop listing its vertices
    // while the edge still names them as faces.
    bool with_vertices = true;
    QmfView q{1,
              [&](int d, const std::function<void(const Ml::Ncell&, const Value&)>& f) {
                  if (d == 0 && with_vertices) {
                      f(v0, Value::of_int(1));
                      f(v1, Value::of_int(2));
                  }
                  if (d == 1) f(en, Value::of_int(3));
              },
              [&](const Ml::Ncell& c) {
                  return c.dim == 1 ? std::vector<Ml::Ncell>{Ml::Ncell{g, e.dart, 0},
                                                             Ml::Ncell{g, Ml::ml_alpha(g, e.dart, 0), 0}}
                                    : std::vector<Ml::Ncell>{};
              }};
    Table t = from_qmf(Value(), q);
    ASSERT_EQ(size(t), 3);
    Acell* edge = nth_d(1, 0, t).cell;
    EXPECT_EQ(edge->faces.size(), 2u);
    with_vertices = false;
    EXPECT_EQ(refusal([&] { from_qmf(Value(), q); }), "gloups ");
}

std::array<double, 3> origin(const Value&) { return {0, 0, 0}; }

// Counts the darts by one full pass over the map; the coverage is deleted explicitly before
// returning.
int darts_of(Ml::SGMapVertex* g) {
    int n = 0;
    std::unique_ptr<Ml::Coverage> c = Ml::ml_all_coverage(g);
    for (; Ml::ml_cont_coverage(*c); Ml::ml_next_dart(*c)) ++n;
    Ml::ml_delete_coverage(c);
    return n;
}

TEST_F(CoreAchain, FlagsOfTrianglesAndTheirLimits) {
    Triangle tr;
    // The chain holds the face alone. The edges and vertices needed for the flags are reached
    // through its links.
    Table one = chain_of_cells({tr.t}, {Value()});
    Ml::SGMapVertex* g = Ml::ml_create_gmap();
    FlagDarts fd = flag_darts(origin, one, g);
    EXPECT_EQ(fd.dim, 2);
    // One dart for each vertex, edge and face that are mutually incident: three edges with two
    // ends each give 6.
    EXPECT_EQ(darts_of(g), 6);
    ASSERT_NE(fd.dart_of_uid.find(tr.t->uid), nullptr);
    Ml::Dart d = *fd.dart_of_uid.find(tr.t->uid);
    EXPECT_FALSE(Ml::ml_is_free(g, d, 0));
    EXPECT_FALSE(Ml::ml_is_free(g, d, 1));
    // Alpha 0 and alpha 1 stay inside the triangle; alpha 2 would lead to a neighbouring face, and
    // there is none yet.
    EXPECT_TRUE(Ml::ml_is_free(g, d, 2));

    // A second triangle on the edge bc: twelve darts, four sewn by alpha 2.
    Core_achain::modifiable_acell = true;
    Acell* x = new_vertex();
    Acell* bx = new_edge(tr.b, x);
    Acell* xc = new_edge(x, tr.c);
    Acell* s = new_face(tr.bc, bx, xc);
    Table two = chain_of_cells({tr.t, s}, {Value(), Value()});
    Ml::SGMapVertex* h = Ml::ml_create_gmap();
    flag_darts(origin, two, h);
    EXPECT_EQ(darts_of(h), 12);
    int sewn2 = 0;
    std::unique_ptr<Ml::Coverage> c = Ml::ml_all_coverage(h);
    for (; Ml::ml_cont_coverage(*c); Ml::ml_next_dart(*c)) sewn2 += !Ml::ml_is_free(h, Ml::ml_get_current_dart(*c), 2);
    Ml::ml_delete_coverage(c);
    // The shared edge bc has two darts in each triangle, and all four are sewn; the remaining
    // eight lie on border edges.
    EXPECT_EQ(sewn2, 4);

    // A third triangle on bc: not representable, and the map is untouched.
    Acell* z = new_vertex();
    // The new face is not put in the chain, yet the chain is refused: bc now lists three cofaces,
    // while alpha 2 can pair a dart with just one other.
    new_face(tr.bc, new_edge(tr.b, z), new_edge(z, tr.c));
    Ml::SGMapVertex* k = Ml::ml_create_gmap();
    EXPECT_EQ(refusal([&] { flag_darts(origin, two, k); }),
              "Error: Core_achain: toQmf: achain not representable within a G-map");
    EXPECT_EQ(darts_of(k), 0);
}

TEST_F(CoreAchain, FlagsOfTooManyDimensions) {
    Acell* c = new_vertex();
    // Stacks one cell on another up to dimension 4, one above the limit of 3.
    for (int d = 1; d <= 4; ++d) c = new_acell(d, {c}, {});
    Table t = chain_of_cells({c}, {Value()});
    Ml::SGMapVertex* g = Ml::ml_create_gmap();
    EXPECT_EQ(refusal([&] { flag_darts(origin, t, g); }),
              "Error: Core_achain: toQmf: cannot convert achain with dimension greater than 3");
}

TEST_F(CoreAchain, SurfaceNameOfATetrahedron) {
    Acell* v[4];
    for (Acell*& x : v) x = new_vertex();
    // Filled for i < j only; the faces below are built from i < j < k, so no null entry is read.
    Acell* e[4][4] = {};
    for (int i = 0; i < 4; ++i)
        for (int j = i + 1; j < 4; ++j) e[i][j] = new_edge(v[i], v[j]);
    Cells faces;
    for (int i = 0; i < 4; ++i)
        for (int j = i + 1; j < 4; ++j)
            for (int k = j + 1; k < 4; ++k) faces.push_back(new_face(e[i][j], e[j][k], e[i][k]));
    Acell* vol = new_acell(3, faces, {});
    // The map the name is read on is the call's own.
    const long maps = Stub_gmap::live_maps();
    EXPECT_EQ(get_surface_name(vol), "S(0,0,0): Sph\xE8re");
    EXPECT_EQ(get_surface_name(vol), "S(0,0,0): Sph\xE8re");
    // A volume without faces makes the conversion fail after a map may have been made, so the live
    // map count that follows covers the failing path as well as the successful ones.
    EXPECT_EQ(refusal([&] { get_surface_name(new_acell(3, {}, {})); }),
              "Error: Core_achain: toQmf: no vertex below the achain");
    EXPECT_EQ(Stub_gmap::live_maps(), maps);
    EXPECT_TRUE(vol->modifiable);
    EXPECT_EQ(refusal([&] { get_surface_name(faces[0]); }),
              "Error: get_surface_name: only works on an acell of dimension 3");
}

TEST_F(CoreAchain, IncidenceDeletionTakesEveryEntryOfALoop) {
    // A loop edge lists its vertex twice among its faces, the vertex lists
    // the edge once: cut out from either side, neither keeps the other.
    Acell* v = new_vertex();
    Acell* e = new_edge(v, v);
    ASSERT_EQ(uids(e->faces), (std::vector<int32_t>{v->uid, v->uid}));
    internal_delete_incidence_acell(v);
    EXPECT_TRUE(e->faces.empty());
    EXPECT_TRUE(v->cofaces.empty());
    Acell* w = new_vertex();
    Acell* l = new_edge(w, w);
    Acell* x = new_vertex();
    // A second edge on w shows that cutting out the loop leaves the other incidences of w in
    // place.
    Acell* wx = new_edge(w, x);
    internal_delete_incidence_acell(l);
    EXPECT_EQ(uids(w->cofaces), (std::vector<int32_t>{wx->uid}));
    internal_delete_incidence_acell(w);
    EXPECT_EQ(uids(wx->faces), (std::vector<int32_t>{x->uid}));
}


TEST_F(CoreAchain, FlagsRefuseAnIncidenceListedOnOneSideOnly) {
    // Each case breaks one incidence of a triangle on one side; the chain
    // holds the face alone or one vertex with the face's edge.
    struct Case {
        const char* what;
        // Both helpers take the cell to remove first and the cell whose list is changed second,
        // and they leave the opposite list alone, which is how a one-sided incidence is made.
        std::function<void(Triangle&)> break_it;
        // Chooses where the reading starts: from the face downwards, or from the vertex a upwards,
        // where a still lists ab although ab no longer lists a.
        bool vertex_held;
    };
    const Case cases[] = {
        {"the face no longer lists an edge", [](Triangle& t) { internal_remove_face(t.ab, t.t); }, false},
        {"an edge no longer lists the face", [](Triangle& t) { internal_remove_coface(t.t, t.ab); }, false},
        {"an edge no longer lists a vertex", [](Triangle& t) { internal_remove_face(t.b, t.bc); }, false},
        {"a vertex no longer lists an edge", [](Triangle& t) { internal_remove_coface(t.bc, t.c); }, false},
        {"read up from a held vertex", [](Triangle& t) { internal_remove_face(t.a, t.ab); }, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // A fresh triangle for each case, so that one broken link does not carry over into the
        // next.
        Triangle tr;
        k.break_it(tr);
        Table ch = k.vertex_held ? chain_of_cells({tr.a}, {Value()}) : chain_of_cells({tr.t}, {Value()});
        Ml::SGMapVertex* g = Ml::ml_create_gmap();
        EXPECT_EQ(refusal([&] { flag_darts(origin, ch, g); }),
                  "Error: Core_achain: toQmf: a cell and one of its faces do not list each other");
        // The refusal must come before any dart is added to the caller's map.
        EXPECT_EQ(darts_of(g), 0);
    }
}


}  // namespace
