// The incidence queries of directed cells (sets of dcells) and of directed
// chains (functions that wait for the last argument, then give the
// sub-chain of the cells the query selects).
#include "builtins/dispatch.h"
#include "cells/dchain_impl.h"
#include "core/failure.h"

// Turns the uid-level queries of Core_dchain into builtins. A query on cells unwraps its payloads
// to a complex and uids, runs the core query at once and wraps the resulting uids as a set,
// through one of four small templates picked by the number of cells and by how the answer was
// found. A query on a chain goes through waiting, which returns a closure, and the core selection
// runs each time that closure is applied. Nothing is kept between calls beyond what such a closure
// captured. register_queries hands both families to the dispatch.
#define VYR_MODULE "Dchain"

namespace Dchain {

using namespace Dchain_impl;
using Core_dchain::Dcomplex;

namespace {

// ---- cells ----

// The set of a query on one cell, in the cell's complex.
template <class Q>
Value one(Payload* c, Q&& q) {
    // The uid has meaning within its complex, so the query and the wrapping of its answer both use
    // the complex of this same cell.
    const Core_dchain::Dcell& x = cell(c);
    return group_dcells(x.cpx, q(*x.cpx, x.uid));
}

// The set of a query on two cells, which must come from one complex.
template <class Q>
Value two(Payload* a, Payload* b, Q&& q) {
    // The check comes before the query because q receives a single complex: the uid of b may be
    // looked up in k once the two complexes are known to compare equal. Two handles on equal
    // complexes pass; differing complexes raise the error and q never runs.
    const Complex& k = check_common_dcomplex(cell(a).cpx, cell(b).cpx);
    // With a of uid 3 and b of uid 8, q(*k, 3, 8) gives the selected uids, and each becomes a
    // dcell bound to k. An empty answer gives an empty set.
    return group_dcells(k, q(*k, cell(a).uid, cell(b).uid));
}

// The same for the queries that walk the complex (closure, star and their
// common forms): every cell of the answer was looked up in it.
template <class Q>
Value one_reached(Payload* c, Q&& q) {
    // The quicker grouping skips comparing the dcells, so q must return no uid that is not a cell
    // of x.cpx. A query that can return a uid it has not looked up belongs with one instead.
    const Core_dchain::Dcell& x = cell(c);
    return group_reached_dcells(x.cpx, q(*x.cpx, x.uid));
}
template <class Q>
Value two_reached(Payload* a, Payload* b, Q&& q) {
    // Joins the rules of two and one_reached: the complexes must compare equal before q runs, and
    // q may return only uids it found in k, since the grouping does not compare the cells.
    const Complex& k = check_common_dcomplex(cell(a).cpx, cell(b).cpx);
    return group_reached_dcells(k, q(*k, cell(a).uid, cell(b).uid));
}

// ---- chains ----

// What the waiting function accepts as its argument, and its refusal.
enum class Want { Dcell, Int };

// Pairs the kind test with its message, so that a chain form names one constant and cannot combine
// the test of one form with the text of another.
struct Waiting {
    Want want;
    // Points to a string literal, which lives as long as the program, so a closure can copy this
    // struct and use the text at a much later call.
    const char* refusal;
};
// The position in each text counts the arguments the builtin has already taken. faces takes the
// chain, so the awaited cell is the second argument.
constexpr Waiting kDispatch1{Want::Dcell, "Dchain: localDispatch1: expect a dcell for the second argument"};
// For the forms that took a chain and one cell and still need an int: the awaited argument is the
// third.
constexpr Waiting kDispatch2{Want::Int, "Dchain: localDispatch2: expect an integer for the third argument"};
// Also the third argument, but a cell: the common forms that took a chain and the first of their
// two cells.
constexpr Waiting kDispatch3{Want::Dcell, "Dchain: localDispatch3: expect a dcell for the third argument"};
// For the forms that took a chain and both cells, which leaves the int as the fourth argument.
constexpr Waiting kDispatch4{Want::Int, "Dchain: localDispatch4: expect an integer for the fourth argument"};

// The function of a chain form: it holds the chain value, and applied to an
// argument of the kind it waits for, selects afresh from the chain; the
// uids of the builtin's own cells are looked up only then.
template <class Sel>
Value waiting(CollRecord* ch, Waiting w, Sel sel) {
    // The closure outlives this call, so it captures a Value made from the record rather than the
    // bare pointer ch.
    Value held = Value::coll(Kind::Dchain, ch);
    // Everything is captured by value, sel with its uids included, so no reference to a local of
    // this call remains. As the chain is never changed, the function can be applied many times,
    // each application starting again from the whole chain.
    return Valeur::fun_1([held, w, sel](const Value& x) -> Value {
        // The test has to precede sel, because the selectors read x with uid_of or as_int and do
        // not test its kind themselves. A function waiting for an int refuses the float 2.0 as
        // well, since there is no conversion.
        bool ok = w.want == Want::Dcell ? Valeur::is_dcell(x) : x.is_int();
        if (!ok) throw Global::Erreur(w.refusal);
        CollRecord* r = held.as_coll();
        // The answer takes its type from the held chain, so a chain of a user's type gives a
        // sub-chain of that same type.
        return like(r, sel(chain(r), x));
    });
}

// Precondition: x is a dcell. The selectors call this after waiting has tested the kind.
Uid uid_of(const Value& x) { return Core_dchain::of_dcell(x).uid; }

}  // namespace

// The core function already has the shape one expects, a complex and a uid, so it is passed
// directly. Queries with a further int or a direction flag need a lambda to fix those first.
Value faces_dcell(Payload* c) { return one(c, Core_dchain::dcell_faces); }
Value rfaces_dcell(Payload* c) { return one(c, Core_dchain::dcell_rfaces); }
Value cofaces_dcell(Payload* c) { return one(c, Core_dchain::dcell_cofaces); }
Value rcofaces_dcell(Payload* c) { return one(c, Core_dchain::dcell_rcofaces); }

// The first argument of the core query picks the direction: false here, true for the builtin with
// the r prefix. The same convention holds for the pneighbors, closure and star queries and their
// common forms, so swapping the flag silently swaps the two builtins.
Value icells_dcell_int(Payload* c, int32_t d) {
    return one(c, [d](const Dcomplex& k, Uid u) { return Core_dchain::dcell_icells(false, k, u, d); });
}
Value ricells_dcell_int(Payload* c, int32_t d) {
    return one(c, [d](const Dcomplex& k, Uid u) { return Core_dchain::dcell_icells(true, k, u, d); });
}
// Uses one, not one_reached: the plain grouping does not depend on each uid having been looked up
// in the complex.
Value pneighbors_dcell_int(Payload* c, int32_t d) {
    return one(c, [d](const Dcomplex& k, Uid u) { return Core_dchain::dcell_pneighbors(false, k, u, d); });
}
Value prneighbors_dcell_int(Payload* c, int32_t d) {
    return one(c, [d](const Dcomplex& k, Uid u) { return Core_dchain::dcell_pneighbors(true, k, u, d); });
}
// The answer comes from a walk that looked up each cell, which is what allows the quicker grouping
// of one_reached.
Value closure_dcell(Payload* c) {
    return one_reached(c, [](const Dcomplex& k, Uid u) { return Core_dchain::dcell_closure(false, k, u); });
}
Value rclosure_dcell(Payload* c) {
    return one_reached(c, [](const Dcomplex& k, Uid u) { return Core_dchain::dcell_closure(true, k, u); });
}
Value star_dcell(Payload* c) {
    return one_reached(c, [](const Dcomplex& k, Uid u) { return Core_dchain::dcell_star(false, k, u); });
}
Value rstar_dcell(Payload* c) {
    return one_reached(c, [](const Dcomplex& k, Uid u) { return Core_dchain::dcell_star(true, k, u); });
}

// The four common face queries take a complex and two uids, the shape two calls, so they too are
// passed without a lambda.
Value commonfaces_dcell_dcell(Payload* a, Payload* b) { return two(a, b, Core_dchain::common_faces); }
Value commonrfaces_dcell_dcell(Payload* a, Payload* b) { return two(a, b, Core_dchain::common_rfaces); }
Value commoncofaces_dcell_dcell(Payload* a, Payload* b) { return two(a, b, Core_dchain::common_cofaces); }
Value commonrcofaces_dcell_dcell(Payload* a, Payload* b) { return two(a, b, Core_dchain::common_rcofaces); }

// d is captured by value and reaches the core query unchanged; the two uids come from two, after
// the check on the complexes.
Value commonicells_dcell_dcell_int(Payload* a, Payload* b, int32_t d) {
    return two(a, b, [d](const Dcomplex& k, Uid x, Uid y) { return Core_dchain::common_icells(false, k, x, y, d); });
}
Value commonricells_dcell_dcell_int(Payload* a, Payload* b, int32_t d) {
    return two(a, b, [d](const Dcomplex& k, Uid x, Uid y) { return Core_dchain::common_icells(true, k, x, y, d); });
}
Value commonpneighbors_dcell_dcell_int(Payload* a, Payload* b, int32_t d) {
    return two(a, b,
               [d](const Dcomplex& k, Uid x, Uid y) { return Core_dchain::common_pneighbors(false, k, x, y, d); });
}
Value commonprneighbors_dcell_dcell_int(Payload* a, Payload* b, int32_t d) {
    return two(a, b, [d](const Dcomplex& k, Uid x, Uid y) { return Core_dchain::common_pneighbors(true, k, x, y, d); });
}
// Goes through two_reached for the same reason closure_dcell goes through one_reached: the cells
// of the answer were found by walking the complex.
Value commonclosure_dcell_dcell(Payload* a, Payload* b) {
    return two_reached(a, b, [](const Dcomplex& k, Uid x, Uid y) { return Core_dchain::common_closure(false, k, x, y); });
}
Value commonrclosure_dcell_dcell(Payload* a, Payload* b) {
    return two_reached(a, b, [](const Dcomplex& k, Uid x, Uid y) { return Core_dchain::common_closure(true, k, x, y); });
}
Value commonstar_dcell_dcell(Payload* a, Payload* b) {
    return two_reached(a, b, [](const Dcomplex& k, Uid x, Uid y) { return Core_dchain::common_star(false, k, x, y); });
}
Value commonrstar_dcell_dcell(Payload* a, Payload* b) {
    return two_reached(a, b, [](const Dcomplex& k, Uid x, Uid y) { return Core_dchain::common_star(true, k, x, y); });
}

// ---- chains ----

using Core_dchain::Dchain;

// In the selector, Dchain is the core chain type brought in by the using declaration above, not
// the enclosing namespace. The selector captures nothing, as the awaited cell is the sole operand
// besides the chain.
Value faces_dchain(CollRecord* ch) {
    return waiting(ch, kDispatch1,
                   [](const Dchain& c, const Value& x) { return Core_dchain::faces_dchain(c, uid_of(x)); });
}
Value rfaces_dchain(CollRecord* ch) {
    return waiting(ch, kDispatch1,
                   [](const Dchain& c, const Value& x) { return Core_dchain::rfaces_dchain(c, uid_of(x)); });
}
Value cofaces_dchain(CollRecord* ch) {
    return waiting(ch, kDispatch1,
                   [](const Dchain& c, const Value& x) { return Core_dchain::cofaces_dchain(c, uid_of(x)); });
}
Value rcofaces_dchain(CollRecord* ch) {
    return waiting(ch, kDispatch1,
                   [](const Dchain& c, const Value& x) { return Core_dchain::rcofaces_dchain(c, uid_of(x)); });
}
// The direction flag sits before the chain here, while the face queries have a separate core
// function for each direction.
Value closure_dchain(CollRecord* ch) {
    return waiting(ch, kDispatch1,
                   [](const Dchain& c, const Value& x) { return Core_dchain::closure_dchain(false, c, uid_of(x)); });
}
Value rclosure_dchain(CollRecord* ch) {
    return waiting(ch, kDispatch1,
                   [](const Dchain& c, const Value& x) { return Core_dchain::closure_dchain(true, c, uid_of(x)); });
}
Value star_dchain(CollRecord* ch) {
    return waiting(ch, kDispatch1,
                   [](const Dchain& c, const Value& x) { return Core_dchain::star_dchain(false, c, uid_of(x)); });
}
Value rstar_dchain(CollRecord* ch) {
    return waiting(ch, kDispatch1,
                   [](const Dchain& c, const Value& x) { return Core_dchain::star_dchain(true, c, uid_of(x)); });
}

// The uid is copied out now, so the closure does not depend on the payload p after this call. For
// a cell of uid 4, applying the result to 1 runs icells_dchain(false, c, 4, 1).
Value icells_dchain_dcell(CollRecord* ch, Payload* p) {
    Uid u = cell(p).uid;
    // d.as_int() relies on kDispatch2, whose Want::Int makes waiting refuse any other kind first.
    // A selector that reads an int must not be paired with a constant that wants a dcell.
    return waiting(ch, kDispatch2, [u](const Dchain& c, const Value& d) {
        return Core_dchain::icells_dchain(false, c, u, d.as_int());
    });
}
Value ricells_dchain_dcell(CollRecord* ch, Payload* p) {
    Uid u = cell(p).uid;
    return waiting(ch, kDispatch2,
                   [u](const Dchain& c, const Value& d) { return Core_dchain::icells_dchain(true, c, u, d.as_int()); });
}
Value pneighbors_dchain_dcell(CollRecord* ch, Payload* p) {
    Uid u = cell(p).uid;
    return waiting(ch, kDispatch2, [u](const Dchain& c, const Value& d) {
        return Core_dchain::pneighbors_dchain(false, c, u, d.as_int());
    });
}
Value prneighbors_dchain_dcell(CollRecord* ch, Payload* p) {
    Uid u = cell(p).uid;
    return waiting(ch, kDispatch2, [u](const Dchain& c, const Value& d) {
        return Core_dchain::pneighbors_dchain(true, c, u, d.as_int());
    });
}
// ccells of a chain is pneighbors under another name.
Value ccells_dchain_dcell(CollRecord* ch, Payload* p) { return pneighbors_dchain_dcell(ch, p); }

// Here a cell is fixed and a second one awaited, so the constant is kDispatch3 and not kDispatch2:
// both speak of the third argument, but they test for different kinds.
Value commonfaces_dchain_dcell(CollRecord* ch, Payload* p) {
    Uid a = cell(p).uid;
    return waiting(ch, kDispatch3,
                   [a](const Dchain& c, const Value& b) { return Core_dchain::common_faces_dchain(c, a, uid_of(b)); });
}
Value commonrfaces_dchain_dcell(CollRecord* ch, Payload* p) {
    Uid a = cell(p).uid;
    return waiting(ch, kDispatch3,
                   [a](const Dchain& c, const Value& b) { return Core_dchain::common_rfaces_dchain(c, a, uid_of(b)); });
}
Value commoncofaces_dchain_dcell(CollRecord* ch, Payload* p) {
    Uid a = cell(p).uid;
    return waiting(ch, kDispatch3, [a](const Dchain& c, const Value& b) {
        return Core_dchain::common_cofaces_dchain(c, a, uid_of(b));
    });
}
Value commonrcofaces_dchain_dcell(CollRecord* ch, Payload* p) {
    Uid a = cell(p).uid;
    return waiting(ch, kDispatch3, [a](const Dchain& c, const Value& b) {
        return Core_dchain::common_rcofaces_dchain(c, a, uid_of(b));
    });
}
// The fixed cell goes in as the first uid and the awaited one as the second, the order in which
// the arguments were given.
Value commonclosure_dchain_dcell(CollRecord* ch, Payload* p) {
    Uid a = cell(p).uid;
    return waiting(ch, kDispatch3, [a](const Dchain& c, const Value& b) {
        return Core_dchain::common_closure_dchain(false, c, a, uid_of(b));
    });
}
Value commonrclosure_dchain_dcell(CollRecord* ch, Payload* p) {
    Uid a = cell(p).uid;
    return waiting(ch, kDispatch3, [a](const Dchain& c, const Value& b) {
        return Core_dchain::common_closure_dchain(true, c, a, uid_of(b));
    });
}
Value commonstar_dchain_dcell(CollRecord* ch, Payload* p) {
    Uid a = cell(p).uid;
    return waiting(ch, kDispatch3, [a](const Dchain& c, const Value& b) {
        return Core_dchain::common_star_dchain(false, c, a, uid_of(b));
    });
}
Value commonrstar_dchain_dcell(CollRecord* ch, Payload* p) {
    Uid a = cell(p).uid;
    return waiting(ch, kDispatch3, [a](const Dchain& c, const Value& b) {
        return Core_dchain::common_star_dchain(true, c, a, uid_of(b));
    });
}

// Both cells are fixed and the int is awaited. With uids 2 and 5, applying the result to 1 runs
// common_icells_dchain(false, c, 2, 5, 1).
Value commonicells_dchain_dcell_dcell(CollRecord* ch, Payload* p, Payload* q) {
    Uid a = cell(p).uid, b = cell(q).uid;
    return waiting(ch, kDispatch4, [a, b](const Dchain& c, const Value& d) {
        return Core_dchain::common_icells_dchain(false, c, a, b, d.as_int());
    });
}
Value commonricells_dchain_dcell_dcell(CollRecord* ch, Payload* p, Payload* q) {
    Uid a = cell(p).uid, b = cell(q).uid;
    return waiting(ch, kDispatch4, [a, b](const Dchain& c, const Value& d) {
        return Core_dchain::common_icells_dchain(true, c, a, b, d.as_int());
    });
}
Value commonpneighbors_dchain_dcell_dcell(CollRecord* ch, Payload* p, Payload* q) {
    Uid a = cell(p).uid, b = cell(q).uid;
    return waiting(ch, kDispatch4, [a, b](const Dchain& c, const Value& d) {
        return Core_dchain::common_pneighbors_dchain(false, c, a, b, d.as_int());
    });
}
Value commonprneighbors_dchain_dcell_dcell(CollRecord* ch, Payload* p, Payload* q) {
    Uid a = cell(p).uid, b = cell(q).uid;
    return waiting(ch, kDispatch4, [a, b](const Dchain& c, const Value& d) {
        return Core_dchain::common_pneighbors_dchain(true, c, a, b, d.as_int());
    });
}

}  // namespace Dchain

namespace Dchain_impl {

// The kinds listed after each name must follow that function's parameters in order: P::Dcell for a
// Payload*, P::Int for an int32_t, P::Dchain for a CollRecord*. A new query needs a line here as
// well as its declaration in the header.
void register_queries() {
    using namespace Dchain;
    namespace P = Dispatch::P;
    VYR_REGISTER(faces_dcell, P::Dcell);
    VYR_REGISTER(rfaces_dcell, P::Dcell);
    VYR_REGISTER(cofaces_dcell, P::Dcell);
    VYR_REGISTER(rcofaces_dcell, P::Dcell);
    VYR_REGISTER(icells_dcell_int, P::Dcell, P::Int);
    VYR_REGISTER(ricells_dcell_int, P::Dcell, P::Int);
    VYR_REGISTER(pneighbors_dcell_int, P::Dcell, P::Int);
    VYR_REGISTER(prneighbors_dcell_int, P::Dcell, P::Int);
    VYR_REGISTER(closure_dcell, P::Dcell);
    VYR_REGISTER(rclosure_dcell, P::Dcell);
    VYR_REGISTER(star_dcell, P::Dcell);
    VYR_REGISTER(rstar_dcell, P::Dcell);
    VYR_REGISTER(commonfaces_dcell_dcell, P::Dcell, P::Dcell);
    VYR_REGISTER(commonrfaces_dcell_dcell, P::Dcell, P::Dcell);
    VYR_REGISTER(commoncofaces_dcell_dcell, P::Dcell, P::Dcell);
    VYR_REGISTER(commonrcofaces_dcell_dcell, P::Dcell, P::Dcell);
    VYR_REGISTER(commonicells_dcell_dcell_int, P::Dcell, P::Dcell, P::Int);
    VYR_REGISTER(commonricells_dcell_dcell_int, P::Dcell, P::Dcell, P::Int);
    VYR_REGISTER(commonpneighbors_dcell_dcell_int, P::Dcell, P::Dcell, P::Int);
    VYR_REGISTER(commonprneighbors_dcell_dcell_int, P::Dcell, P::Dcell, P::Int);
    VYR_REGISTER(commonclosure_dcell_dcell, P::Dcell, P::Dcell);
    VYR_REGISTER(commonrclosure_dcell_dcell, P::Dcell, P::Dcell);
    VYR_REGISTER(commonstar_dcell_dcell, P::Dcell, P::Dcell);
    VYR_REGISTER(commonrstar_dcell_dcell, P::Dcell, P::Dcell);

    // The chain forms list the arguments they take at once and leave out the awaited one, whose
    // kind is tested by waiting. So faces_dchain has one kind here although its query needs two
    // operands.
    VYR_REGISTER(faces_dchain, P::Dchain);
    VYR_REGISTER(rfaces_dchain, P::Dchain);
    VYR_REGISTER(cofaces_dchain, P::Dchain);
    VYR_REGISTER(rcofaces_dchain, P::Dchain);
    VYR_REGISTER(closure_dchain, P::Dchain);
    VYR_REGISTER(rclosure_dchain, P::Dchain);
    VYR_REGISTER(star_dchain, P::Dchain);
    VYR_REGISTER(rstar_dchain, P::Dchain);
    VYR_REGISTER(icells_dchain_dcell, P::Dchain, P::Dcell);
    VYR_REGISTER(ricells_dchain_dcell, P::Dchain, P::Dcell);
    VYR_REGISTER(pneighbors_dchain_dcell, P::Dchain, P::Dcell);
    VYR_REGISTER(prneighbors_dchain_dcell, P::Dchain, P::Dcell);
    VYR_REGISTER(ccells_dchain_dcell, P::Dchain, P::Dcell);
    VYR_REGISTER(commonfaces_dchain_dcell, P::Dchain, P::Dcell);
    VYR_REGISTER(commonrfaces_dchain_dcell, P::Dchain, P::Dcell);
    VYR_REGISTER(commoncofaces_dchain_dcell, P::Dchain, P::Dcell);
    VYR_REGISTER(commonrcofaces_dchain_dcell, P::Dchain, P::Dcell);
    VYR_REGISTER(commonclosure_dchain_dcell, P::Dchain, P::Dcell);
    VYR_REGISTER(commonrclosure_dchain_dcell, P::Dchain, P::Dcell);
    VYR_REGISTER(commonstar_dchain_dcell, P::Dchain, P::Dcell);
    VYR_REGISTER(commonrstar_dchain_dcell, P::Dchain, P::Dcell);
    // Three kinds for a query of four operands: the closing int is given to the returned function.
    VYR_REGISTER(commonicells_dchain_dcell_dcell, P::Dchain, P::Dcell, P::Dcell);
    VYR_REGISTER(commonricells_dchain_dcell_dcell, P::Dchain, P::Dcell, P::Dcell);
    VYR_REGISTER(commonpneighbors_dchain_dcell_dcell, P::Dchain, P::Dcell, P::Dcell);
    VYR_REGISTER(commonprneighbors_dchain_dcell_dcell, P::Dchain, P::Dcell, P::Dcell);
}

}  // namespace Dchain_impl
