// The two forms of a field's table against the hash table itself: random
// sequences of operations over groups finite and infinite, keys inside and
// outside the points that have a number, copies changed on either side,
// and iterations that change the table under them.  After every operation
// the table must answer as the hash table does: same buckets, same
// bindings in the same order, same lookups, same comparisons.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "coll/core_gbf.h"

namespace {

using Core_gbf::Cells;
using Core_gbf::Presentation;
using Core_gbf::Table;
using Core_gbf::Vec;

struct Group {
    const char* name;
    int n;
    std::vector<std::vector<int32_t>> relations;
};

// Finite groups small and large (a field of the largest thins out enough
// to go back to the hash form), one of rank 4, one of more slots than a
// key's hash reads, a torus with the diagonal directions of the Game of
// Life, and two infinite groups.
std::vector<std::vector<int32_t>> doubled(int n) {
    std::vector<std::vector<int32_t>> r(static_cast<size_t>(n), std::vector<int32_t>(static_cast<size_t>(n), 0));
    for (int i = 0; i < n; ++i) r[static_cast<size_t>(i)][static_cast<size_t>(i)] = 2;
    return r;
}

const std::vector<Group>& groups() {
    static const std::vector<Group> g = {
        {"Z5", 1, {{5}}},
        {"Z4xZ6", 2, {{4, 0}, {0, 6}}},
        {"Z2xZ4xZ3", 3, {{2, 0, 0}, {0, 4, 0}, {0, 0, 3}}},
        {"Z2^11", 11, doubled(11)},
        {"torus16", 4, {{16, 0, 0, 0}, {0, 16, 0, 0}, {1, 1, -1, 0}, {-1, 1, 0, -1}}},
        {"Z40xZ40", 2, {{40, 0}, {0, 40}}},
        {"Z3xZ", 2, {{3, 0}}},
        {"NEWS", 4, {{1, 0, 1, 0}, {0, 1, 0, 1}}},
    };
    return g;
}

std::vector<std::pair<Vec, int>> bindings_of(const Table& t) {
    std::vector<std::pair<Vec, int>> r;
    t.iter([&](const Vec& k, const Value& v) { r.emplace_back(k, v.as_int()); });
    return r;
}

std::vector<std::pair<Vec, int>> bindings_of(const Cells& c) {
    std::vector<std::pair<Vec, int>> r;
    c.iter([&](const Vec& k, const Value& v) { r.emplace_back(k, v.as_int()); });
    return r;
}

int int_order(const Value& a, const Value& b) { return a.as_int() < b.as_int() ? -1 : a.as_int() > b.as_int() ? 1 : 0; }
int sign(int c) { return c < 0 ? -1 : c > 0 ? 1 : 0; }

void expect_same(const Table& ref, const Cells& c) {
    ASSERT_EQ(c.nbuckets(), ref.nbuckets());
    ASSERT_EQ(c.stored_size(), ref.stored_size());
    ASSERT_EQ(c.size(), ref.size());
    ASSERT_EQ(bindings_of(c), bindings_of(ref));
}

class Keys {
public:
    Keys(const Presentation& p, std::mt19937& gen) : p_(p), gen_(gen) {}
    // Points of weight 1 in normal form; with odd, now and then a vector, a
    // point of weight 2 or a slot out of its range.
    Vec draw(bool odd) {
        Vec v(static_cast<size_t>(p_.rank));
        const size_t k = p_.torsions.size();
        for (size_t i = 0; i + 1 < v.size(); ++i)
            v[i] = i < k ? static_cast<int32_t>(gen_() % static_cast<uint32_t>(p_.torsions[i]))
                         : static_cast<int32_t>(gen_() % 9) - 4;
        v.back() = 1;
        if (!odd) return v;
        switch (gen_() % 10) {
            case 0: v.back() = 0; break;
            case 1: v.back() = 2; break;
            case 2:
                if (k > 0) v[0] += p_.torsions[0];
                break;
            default: break;
        }
        return v;
    }

private:
    const Presentation& p_;
    std::mt19937& gen_;
};

TEST(CoreGbfCells, BothFormsAnswerAsTheHashTable) {
    for (const Group& g : groups()) {
        SCOPED_TRACE(g.name);
        const Presentation* p = Core_gbf::create_presentation(g.n, g.relations);
        const bool finite = Core_gbf::dense_group(*p);
        std::mt19937 gen(17);
        Keys keys(*p, gen);
        Table ref = Core_gbf::empty_field();
        Cells cells(p);
        Table old_ref = ref.copy();
        Cells old_cells = cells.copy();
        bool was_dense = false, back_to_hash = false;
        const int steps = finite && p->order > 1000 ? 8000 : 3000;
        for (int step = 0; step < steps; ++step) {
            // Phases of a thousand steps: growing, thinning (down to a few
            // points), growing with odd keys, thinning.
            const int phase = (step / 1000) % 4;
            const bool thinning = phase % 2 == 1;
            Vec k = keys.draw(phase == 2);
            Value v = Value::of_int(static_cast<int32_t>(gen() % 1000));
            const unsigned op = gen() % 100;
            if (thinning ? op < 10 : op < 40) {
                // add is only ever given a key that is not bound.
                if (!ref.mem(k)) {
                    ref.add(k, v);
                    cells.add(k, v);
                }
            } else if (thinning ? op < 20 : op < 75) {
                ref.replace(k, v);
                cells.replace(k, v);
            } else if (op < 95) {
                for (int r = 0; r < (thinning ? 3 : 1); ++r) {
                    if (thinning && ref.stored_size() > 0)
                        k = ref.nth(static_cast<int>(gen() % static_cast<uint32_t>(ref.stored_size()))).first;
                    ref.remove(k);
                    cells.remove(k);
                }
            } else {
                // Change one side of a copy: the other keeps its bindings.
                Table ref_copy = ref.copy();
                Cells cells_copy = cells.copy();
                ref_copy.replace(k, v);
                cells_copy.replace(k, v);
                expect_same(ref_copy, cells_copy);
                old_ref = std::move(ref_copy);
                old_cells = std::move(cells_copy);
            }
            ASSERT_NO_FATAL_FAILURE(expect_same(ref, cells)) << "step " << step;
            const Value* a = ref.find_opt(k);
            const Value* b = cells.find_opt(k);
            ASSERT_EQ(a == nullptr, b == nullptr);
            if (a) {
                EXPECT_EQ(a->as_int(), b->as_int());
            }
            EXPECT_EQ(cells.exists([&](const Vec&, const Value& x) { return x.as_int() == v.as_int(); }),
                      ref.exists([&](const Vec&, const Value& x) { return x.as_int() == v.as_int(); }));
            EXPECT_EQ(cells.forall([&](const Vec&, const Value& x) { return x.as_int() != 7; }),
                      ref.forall([&](const Vec&, const Value& x) { return x.as_int() != 7; }));
            if (step % 25 == 0) {
                EXPECT_EQ(sign(Cells::compare(int_order, cells, old_cells)), sign(Table::compare(int_order, ref, old_ref)));
                EXPECT_EQ(sign(Cells::compare(int_order, old_cells, cells)), sign(Table::compare(int_order, old_ref, ref)));
                Cells same = cells.copy();
                EXPECT_EQ(Cells::compare(int_order, cells, same), 0);
            }
            if (cells.dense()) was_dense = true;
            else if (was_dense && thinning && ref.stored_size() * 16 < p->order) back_to_hash = true;
        }
        expect_same(old_ref, old_cells);
        // The finite groups did reach the dense form, and the largest left
        // it again when it thinned out.
        EXPECT_EQ(was_dense, finite);
        if (finite && p->order > 1000) {
            EXPECT_TRUE(back_to_hash);
        }
    }
}

// A table filled in one go goes dense, and an iteration that adds to it
// and replaces in it sees what the hash table's iteration sees.
TEST(CoreGbfCells, IterationsThatChangeTheTable) {
    const Presentation* p = Core_gbf::create_presentation(2, {{8, 0}, {0, 8}});
    Table ref = Core_gbf::empty_field();
    Cells cells(p);
    Vec k;
    for (int n = 0; n < p->order; n += 2) {
        Core_gbf::dense_point(*p, n, k);
        ref.add(k, Value::of_int(n));
        cells.add(k, Value::of_int(n));
    }
    ASSERT_NE(cells.dense(), nullptr);
    auto change = [](auto& t, std::vector<std::pair<Vec, int>>& seen, const Presentation& q) {
        int calls = 0;
        return [&t, &seen, &q, calls](const Vec& key, const Value& v) mutable {
            seen.emplace_back(key, v.as_int());
            Vec other;
            Core_gbf::dense_point(q, (v.as_int() * 7 + 1) % q.order, other);
            if (++calls % 2) t.replace(other, Value::of_int(-calls));
            else t.remove(other);
        };
    };
    std::vector<std::pair<Vec, int>> seen_ref, seen_cells;
    ref.iter(change(ref, seen_ref, *p));
    cells.iter_changing(change(cells, seen_cells, *p));
    EXPECT_EQ(seen_cells, seen_ref);
    expect_same(ref, cells);
}

// Two points in one bucket before and after a resize keep their order in
// both forms (a table that starts dense).
TEST(CoreGbfCells, ChainsKeepTheirOrderThroughAResize) {
    const Presentation* p = Core_gbf::create_presentation(2, {{40, 0}, {0, 40}});
    Vec a, b;
    int first = -1, second = -1;
    for (int i = 0; i < p->order && second < 0; ++i)
        for (int j = i + 1; j < p->order; ++j) {
            Core_gbf::dense_point(*p, i, a);
            Core_gbf::dense_point(*p, j, b);
            if (Core_gbf::VecTraits::hash(a) % 595 == Core_gbf::VecTraits::hash(b) % 595) {
                first = i;
                second = j;
                break;
            }
        }
    ASSERT_GE(second, 0);
    Table ref = Core_gbf::empty_field();
    Cells cells = Cells::expecting(p, p->order);
    ASSERT_NE(cells.dense(), nullptr);
    Vec k;
    for (int n : {first, second}) {
        Core_gbf::dense_point(*p, n, k);
        ref.add(k, Value::of_int(n));
        cells.add(k, Value::of_int(n));
    }
    for (int n = 0; ref.nbuckets() < 100; ++n) {
        if (n == first || n == second) continue;
        Core_gbf::dense_point(*p, n, k);
        ref.add(k, Value::of_int(n));
        cells.add(k, Value::of_int(n));
        ASSERT_NO_FATAL_FAILURE(expect_same(ref, cells));
    }
    ASSERT_NE(cells.dense(), nullptr);
}

// A result bound in the iteration order of the field it came from, the
// last rank first, gets exactly the chains that linking the numbers one by
// one gives; once a relink has rebuilt a field's own chains, its results
// share them, and a change on either side leaves the other as it was.  A
// board that goes leaves a next one of its size with nothing bound.
TEST(CoreGbfCells, RelinkedResultsAnswerAsLinkedOnes) {
    for (int side : {40, 80}) {
        SCOPED_TRACE(side);
        const Presentation* p = Core_gbf::create_presentation(2, {{side, 0}, {0, side}});
        auto generation = [&](const Cells& from, int step, bool relink) {
            std::shared_ptr<const Core_gbf::TableRanks> r = Core_gbf::ranks_of(*from.dense()->chains);
            Cells next = Cells::expecting(p, p->order);
            for (int32_t n : r->order) next.unbound_slot(n) = Value::of_int(n * 3 + step);
            if (relink) next.relink(*from.dense(), *r);
            else
                for (size_t k = r->order.size(); k-- > 0;) next.link_number(r->order[k]);
            return next;
        };
        Cells board = Cells::expecting(p, p->order);
        for (int n = 0; n < p->order; ++n) board.add_number((n * 7) % p->order, Value::of_int(n));
        bool shared = false;
        for (int step = 0; step < 5; ++step) {
            Cells linked = generation(board, step, false);
            Cells relinked = generation(board, step, true);
            ASSERT_NE(relinked.dense(), nullptr);
            EXPECT_EQ(relinked.nbuckets(), linked.nbuckets());
            EXPECT_EQ(bindings_of(relinked), bindings_of(linked)) << "step " << step;
            if (relinked.dense()->chains == board.dense()->chains) shared = true;
            board = std::move(relinked);
        }
        EXPECT_TRUE(shared);
        // Changes after sharing: the other field keeps its bindings, and its
        // results are still the linked ones.
        Cells other = generation(board, 9, true);
        ASSERT_EQ(other.dense()->chains, board.dense()->chains);
        const std::vector<std::pair<Vec, int>> before = bindings_of(board);
        Vec k;
        Core_gbf::dense_point(*p, 5, k);
        other.remove(k);
        Core_gbf::dense_point(*p, 6, k);
        other.replace(k, Value::of_int(-1));
        EXPECT_EQ(bindings_of(board), before);
        EXPECT_EQ(other.stored_size(), p->order - 1);
        Cells linked = generation(other, 10, false);
        EXPECT_EQ(bindings_of(generation(other, 10, true)), bindings_of(linked));
        EXPECT_EQ(bindings_of(generation(board, 10, true)), bindings_of(generation(board, 10, false)));
        // A board that goes, then a fresh one of its size: nothing bound,
        // every slot undefined.
        board = Cells(p);
        other = Cells(p);
        linked = Cells(p);
        Cells fresh = Cells::expecting(p, p->order);
        ASSERT_NE(fresh.dense(), nullptr);
        EXPECT_EQ(fresh.stored_size(), 0);
        for (int n = 0; n < p->order; ++n) {
            EXPECT_FALSE(fresh.dense()->bound(n));
            EXPECT_TRUE(fresh.dense()->values[static_cast<size_t>(n)].is_undef());
        }
    }
}

// Numbers and points answer each other, the key order meets every number
// once in the order of vectors, and the neighbours by number are the
// group's own sums.
TEST(CoreGbfCells, NumbersAndNeighbours) {
    for (const Group& g : groups()) {
        SCOPED_TRACE(g.name);
        const Presentation* p = Core_gbf::create_presentation(g.n, g.relations);
        if (!Core_gbf::dense_group(*p)) continue;
        Vec prev, v;
        std::vector<int32_t> ids(p->directions.size());
        std::vector<bool> met(static_cast<size_t>(p->order), false);
        Core_gbf::DenseKeyOrder in_order(*p);
        for (int k = 0; k < p->order; ++k, in_order.advance()) {
            const int n = in_order.number();
            ASSERT_GE(n, 0);
            ASSERT_LT(n, p->order);
            ASSERT_FALSE(met[static_cast<size_t>(n)]);
            met[static_cast<size_t>(n)] = true;
            Core_gbf::dense_point(*p, n, v);
            ASSERT_EQ(Core_gbf::dense_number(*p, v), n);
            if (k > 0) {
                ASSERT_LT(Core_gbf::compare_vec(prev, v), 0);
            }
            prev = v;
            Core_gbf::dense_neighbours(*p, n, ids.data());
            std::vector<Vec> sums = Core_gbf::neighbors(*p, v);
            for (size_t d = 0; d < sums.size(); ++d) {
                ASSERT_EQ(Core_gbf::dense_number(*p, sums[d]), ids[d]);
            }
        }
        v.back() = 2;
        EXPECT_EQ(Core_gbf::dense_number(*p, v), -1);
        v.back() = 0;
        EXPECT_EQ(Core_gbf::dense_number(*p, v), -1);
    }
}

}  // namespace
