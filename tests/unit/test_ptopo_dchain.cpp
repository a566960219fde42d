// The patch topology of directed chains where scripts cannot look: which
// complex handle a result holds, and that the argument's complex keeps its
// cells and incidences whatever the application removes or creates.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "cells/core_dchain.h"
#include "cells/dchain.h"
#include "coll/seq.h"
#include "coll/type_seq.h"
#include "core/global.h"
#include "front/init.h"
#include "patch/patch.h"
#include "vm/terme.h"
#include "system_test_support.h"

namespace {

using Core_dchain::DcellP;
using Patch::Motif;
using Patch::MotifElt;
using Patch::MotifGuard;

Value I(int i) { return Value::of_int(i); }

// One consumed element x with a guard, rewritten to rhs.
Patch::PatchRules rule(MotifGuard g, Value rhs) {
    Motif m;
    m.elements = {MotifElt{"x", true, {std::move(g)}, false}};
    return {Patch::PatchRule{std::nullopt, Patch::reordonne(m), Terme::emtpy_rule_property(), Terme::cte(rhs),
                             Terme::cte(Value::of_bool(true))}};
}

// The edge e from a to b; the chain holds 1 on a, 2 on b and 10 on e.
struct Edge {
    DcellP a = Core_dchain::new_vertex(), b = Core_dchain::new_vertex();
    DcellP e = Core_dchain::new_dcell(1, {b.get()}, {a.get()}, {}, {});
    Core_dchain::Complex k = e->cpx;
    Value chain = Dchain::make(
        Core_dchain::Dchain{Core_dchain::Coefs().add(a->uid, I(1)).add(b->uid, I(2)).add(e->uid, I(10)), k});
};

const Core_dchain::Dchain& of(const Value& v) { return Core_dchain::of_chain(v.as_coll()); }

struct HandleCase {
    const char* what;
    MotifGuard guard;
    std::function<Value(const Edge&)> rhs;
    bool same_complex;
};

TEST(PtopoDchain, TheResultSharesTheComplexOnlyWhenNothingIsRemovedOrCreated) {
    SystemTest::start_once();
    DcellP outside = Core_dchain::new_vertex();
    Value no_geometry = Seq::make({I(0), Seq::empty(), Seq::empty(), Seq::empty(), Seq::empty()});
    auto value = [](Value v) { return [v](const Edge&) { return v; }; };
    // The vertex a kept with its coefficient, and the cell given 5.
    auto with_a = [&](Value cell) {
        return [&, cell](const Edge& g) {
            return Seq::make({cell, I(5), no_geometry, Core_dchain::dcell_value(g.a->uid, g.k),
                              Value::symbol("PatchUndefVal"), no_geometry},
                             Type_seq::pRhsSpec());
        };
    };
    const HandleCase cases[] = {
        {"no match", MotifGuard::chr("dim", Terme::cte(I(3))), value(I(0)), true},
        {"a plain value", MotifGuard::chr("dim", Terme::cte(I(0))), value(I(7)), true},
        {"a removal", MotifGuard::chr("val", Terme::cte(I(2))), value(Value::undef(std::string())), false},
        {"a new cell", MotifGuard::chr("val", Terme::cte(I(1))), with_a(Value::symbol("n")), false},
        // A coefficient given to a cell of another complex needs that cell.
        {"a cell outside the complex", MotifGuard::chr("val", Terme::cte(I(1))),
         with_a(Core_dchain::dcell_value(outside->uid, outside->cpx)), false},
    };
    for (const HandleCase& c : cases) {
        SCOPED_TRACE(c.what);
        Edge g;
        Core_dchain::Cells before = g.k->cells;
        Value r = Patch::patch(rule(c.guard, c.rhs(g)))(g.chain);
        const Core_dchain::Dchain& d = of(r);
        EXPECT_EQ(d.cpx == g.k, c.same_complex);
        // Every bound cell lies in the result's complex.
        d.coefs.iter([&](Core_dchain::Uid u, const Value&) { EXPECT_TRUE(Core_dchain::dcell_mem(*d.cpx, u)); });
        // The argument's complex keeps its map: same cells, same records.
        EXPECT_EQ(Core_dchain::compare_dcomplex(g.k, Core_dchain::Complex(new Core_dchain::Dcomplex(before))), 0);
        EXPECT_EQ(g.k->cells.cardinal(), 3);
        EXPECT_TRUE(Core_dchain::dcell_faces(*g.k, g.e->uid).mem(g.b->uid));
        EXPECT_EQ(Core_dchain::size(of(g.chain)), 3);
    }
}

}  // namespace
