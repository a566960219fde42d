// The pattern builder grown in place, as the searches of a chain's shape
// grow it: a pattern handed over at each step must come out as the one
// built from shared patterns, merges included, and a shared pattern must
// never be changed by the step that copies it.  Ids grow over the run, so
// patterns are compared with their ids renumbered in increasing order.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "core/valeur.h"
#include "front/init.h"
#include "patch/patch.h"
#include "patch/pattern_builder.h"
#include "system_test_support.h"

namespace {

using Patch::Connection;
using Patch::PeltSpec;
using Patch::PpatP;

struct Step {
    Connection k;
    std::vector<std::string> names;
    int dim = -1;  // none
};

PeltSpec spec(const Step& s) {
    PeltSpec e;
    e.value_part.first = s.names;
    if (s.dim >= 0) e.dimension_part.second = Terme::cte(Value::of_int(s.dim));
    return e;
}

// A text of the pattern independent of the id counter's start.
std::string shape(const Patch::Ppat& p) {
    std::map<int, int> rank;
    for (const auto& [id, c] : p.cells) rank.emplace(id, static_cast<int>(rank.size()));
    auto ids = [&](const Patch::IdSet& s) {
        std::string t = "{";
        for (int x : s) t += std::to_string(rank.at(x)) + " ";
        return t + "}";
    };
    std::string t = "last " + std::to_string(rank.at(p.last)) + "\n";
    for (const auto& [id, c] : p.cells) {
        t += std::to_string(rank.at(id)) + ":";
        for (const std::string& n : c->val_names) t += " " + n;
        t += c->dim ? " ^" + std::to_string(*c->dim) : " ^?";
        t += " f" + ids(c->faces) + " rf" + ids(c->rfaces) + " cf" + ids(c->cofaces) + " rcf" + ids(c->rcofaces) + "\n";
    }
    return t;
}

std::vector<int> ids_of(const Patch::Ppat& p) {
    std::vector<int> r;
    for (const auto& entry : p.cells) r.push_back(entry.first);
    return r;
}

std::string build(const std::vector<Step>& steps, bool in_place) {
    PpatP p = Patch::make_elt_pat(spec(steps.front()));
    // The builder shares its cell records and changes some of their
    // fields in place; what a copied step must leave is the cell map.
    std::vector<PpatP> kept;
    std::vector<std::vector<int>> before;
    for (size_t i = 1; i < steps.size(); ++i) {
        if (!in_place) {
            kept.push_back(p);
            before.push_back(ids_of(*p));
        }
        p = Patch::make_plus_pat(std::move(p), steps[i].k, spec(steps[i]));
    }
    for (size_t i = 0; i < kept.size(); ++i) EXPECT_EQ(ids_of(*kept[i]), before[i]);
    return shape(*p);
}

TEST(TransOfBuilder, APatternGrownInPlaceIsTheOneGrownFromCopies) {
    SystemTest::start_once();
    using C = Connection;
    const std::vector<std::vector<Step>> cases = {
        // a < e > b
        {{C::Plus, {"a"}, 0}, {C::Lt, {"e"}}, {C::Gt, {"b"}}},
        // an edge's walk: its face f < e > f, twice over the same names
        {{C::Plus, {"e"}, 1},
         {C::Plus, {"f"}},
         {C::Lt, {"e"}},
         {C::Gt, {"f"}},
         {C::Plus, {"g"}},
         {C::Lt, {"e"}},
         {C::Gt, {"g"}},
         {C::Plus, {"f"}, 0}},
        // two cells merged by one element naming both, then reached by the
        // name of the cell that was merged away
        {{C::Plus, {"x"}}, {C::Lt, {"y"}}, {C::Gt, {"z"}}, {C::Plus, {"x", "z"}}, {C::Lt, {"z"}, 1}, {C::Gt, {"w"}}},
        // a cell related to itself
        {{C::Plus, {"s"}}, {C::Lt, {"s"}}, {C::Gt, {"t"}}},
    };
    for (const auto& steps : cases) EXPECT_EQ(build(steps, true), build(steps, false));
    // The merge case worked out: x and z become one cell (x's id), y's rface
    // and, renamed, its face; z then finds it, gives it dimension 1 and a
    // loop; w is its face.
    EXPECT_EQ(build(cases[2], true),
              "last 2\n"
              "0: x z ^1 f{2 } rf{0 } cf{0 1 } rcf{1 }\n"
              "1: y ^? f{0 } rf{0 } cf{} rcf{}\n"
              "2: w ^? f{} rf{} cf{} rcf{0 }\n");
}

TEST(TransOfBuilder, ACopiedStepLeavesTheSharedPatternsCellMap) {
    SystemTest::start_once();
    PpatP a = Patch::make_elt_pat(spec({Connection::Plus, {"a"}, 0}));
    PpatP held = a;  // shared: the step copies
    PpatP b = Patch::make_plus_pat(std::move(a), Connection::Lt, spec({Connection::Lt, {"e"}}));
    ASSERT_TRUE(held);
    EXPECT_EQ(held->cells.size(), 1u);
    EXPECT_EQ(b->cells.size(), 2u);
    EXPECT_NE(held.get(), b.get());
    // Handed over alone, the record itself is the answer.
    Patch::Ppat* record = b.get();
    PpatP c = Patch::make_plus_pat(std::move(b), Connection::Gt, spec({Connection::Gt, {"a"}}));
    EXPECT_EQ(c.get(), record);
    EXPECT_EQ(c->cells.size(), 2u);
}

}  // namespace
