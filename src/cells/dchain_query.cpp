// The incidence queries of directed cells (sets of dcells) and of directed
// chains (functions that wait for the last argument, then give the
// sub-chain of the cells the query selects).
#include "cells/dchain_impl.h"
#include "coll/register.h"
#include "core/failure.h"

namespace Dchain {

using namespace Dchain_impl;
using Core_dchain::Dcomplex;

namespace {

// ---- cells ----

// The set of a query on one cell, in the cell's complex.
template <class Q>
Value one(Payload* c, Q&& q) {
    const Core_dchain::Dcell& x = cell(c);
    return group_dcells(x.cpx, q(*x.cpx, x.uid));
}

// The set of a query on two cells, which must come from one complex.
template <class Q>
Value two(Payload* a, Payload* b, Q&& q) {
    const Complex& k = check_common_dcomplex(cell(a).cpx, cell(b).cpx);
    return group_dcells(k, q(*k, cell(a).uid, cell(b).uid));
}

// ---- chains ----

// What the waiting function accepts as its argument, and its refusal.
enum class Want { Dcell, Int };

struct Waiting {
    Want want;
    const char* refusal;
};
constexpr Waiting kDispatch1{Want::Dcell, "Dchain: localDispatch1: expect a dcell for the second argument"};
constexpr Waiting kDispatch2{Want::Int, "Dchain: localDispatch2: expect an integer for the third argument"};
constexpr Waiting kDispatch3{Want::Dcell, "Dchain: localDispatch3: expect a dcell for the third argument"};
constexpr Waiting kDispatch4{Want::Int, "Dchain: localDispatch4: expect an integer for the fourth argument"};

// The function of a chain form: it holds the chain value, and applied to an
// argument of the kind it waits for, selects afresh from the chain; the
// uids of the builtin's own cells are looked up only then.
template <class Sel>
Value waiting(CollRecord* ch, Waiting w, Sel sel) {
    Value held = Value::coll(Kind::Dchain, ch);
    return Valeur::fun_1([held, w, sel](const Value& x) -> Value {
        bool ok = w.want == Want::Dcell ? Valeur::is_dcell(x) : x.is_int();
        if (!ok) throw Global::Erreur(w.refusal);
        CollRecord* r = held.as_coll();
        return like(r, sel(chain(r), x));
    });
}

Uid uid_of(const Value& x) { return Core_dchain::of_dcell(x).uid; }

}  // namespace

Value faces_dcell(Payload* c) { return one(c, Core_dchain::dcell_faces); }
Value rfaces_dcell(Payload* c) { return one(c, Core_dchain::dcell_rfaces); }
Value cofaces_dcell(Payload* c) { return one(c, Core_dchain::dcell_cofaces); }
Value rcofaces_dcell(Payload* c) { return one(c, Core_dchain::dcell_rcofaces); }

Value icells_dcell_int(Payload* c, int32_t d) {
    return one(c, [d](const Dcomplex& k, Uid u) { return Core_dchain::dcell_icells(false, k, u, d); });
}
Value ricells_dcell_int(Payload* c, int32_t d) {
    return one(c, [d](const Dcomplex& k, Uid u) { return Core_dchain::dcell_icells(true, k, u, d); });
}
Value pneighbors_dcell_int(Payload* c, int32_t d) {
    return one(c, [d](const Dcomplex& k, Uid u) { return Core_dchain::dcell_pneighbors(false, k, u, d); });
}
Value prneighbors_dcell_int(Payload* c, int32_t d) {
    return one(c, [d](const Dcomplex& k, Uid u) { return Core_dchain::dcell_pneighbors(true, k, u, d); });
}
Value closure_dcell(Payload* c) {
    return one(c, [](const Dcomplex& k, Uid u) { return Core_dchain::dcell_closure(false, k, u); });
}
Value rclosure_dcell(Payload* c) {
    return one(c, [](const Dcomplex& k, Uid u) { return Core_dchain::dcell_closure(true, k, u); });
}
Value star_dcell(Payload* c) {
    return one(c, [](const Dcomplex& k, Uid u) { return Core_dchain::dcell_star(false, k, u); });
}
Value rstar_dcell(Payload* c) {
    return one(c, [](const Dcomplex& k, Uid u) { return Core_dchain::dcell_star(true, k, u); });
}

Value commonfaces_dcell_dcell(Payload* a, Payload* b) { return two(a, b, Core_dchain::common_faces); }
Value commonrfaces_dcell_dcell(Payload* a, Payload* b) { return two(a, b, Core_dchain::common_rfaces); }
Value commoncofaces_dcell_dcell(Payload* a, Payload* b) { return two(a, b, Core_dchain::common_cofaces); }
Value commonrcofaces_dcell_dcell(Payload* a, Payload* b) { return two(a, b, Core_dchain::common_rcofaces); }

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
Value commonclosure_dcell_dcell(Payload* a, Payload* b) {
    return two(a, b, [](const Dcomplex& k, Uid x, Uid y) { return Core_dchain::common_closure(false, k, x, y); });
}
Value commonrclosure_dcell_dcell(Payload* a, Payload* b) {
    return two(a, b, [](const Dcomplex& k, Uid x, Uid y) { return Core_dchain::common_closure(true, k, x, y); });
}
Value commonstar_dcell_dcell(Payload* a, Payload* b) {
    return two(a, b, [](const Dcomplex& k, Uid x, Uid y) { return Core_dchain::common_star(false, k, x, y); });
}
Value commonrstar_dcell_dcell(Payload* a, Payload* b) {
    return two(a, b, [](const Dcomplex& k, Uid x, Uid y) { return Core_dchain::common_star(true, k, x, y); });
}

// ---- chains ----

using Core_dchain::Dchain;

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

Value icells_dchain_dcell(CollRecord* ch, Payload* p) {
    Uid u = cell(p).uid;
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

void register_queries() {
    using namespace Dchain;
    namespace P = Dispatch::P;
    VYR_REGISTER("Dchain._faces_dcell", faces_dcell, P::Dcell);
    VYR_REGISTER("Dchain._rfaces_dcell", rfaces_dcell, P::Dcell);
    VYR_REGISTER("Dchain._cofaces_dcell", cofaces_dcell, P::Dcell);
    VYR_REGISTER("Dchain._rcofaces_dcell", rcofaces_dcell, P::Dcell);
    VYR_REGISTER("Dchain._icells_dcell_int", icells_dcell_int, P::Dcell, P::Int);
    VYR_REGISTER("Dchain._ricells_dcell_int", ricells_dcell_int, P::Dcell, P::Int);
    VYR_REGISTER("Dchain._pneighbors_dcell_int", pneighbors_dcell_int, P::Dcell, P::Int);
    VYR_REGISTER("Dchain._prneighbors_dcell_int", prneighbors_dcell_int, P::Dcell, P::Int);
    VYR_REGISTER("Dchain._closure_dcell", closure_dcell, P::Dcell);
    VYR_REGISTER("Dchain._rclosure_dcell", rclosure_dcell, P::Dcell);
    VYR_REGISTER("Dchain._star_dcell", star_dcell, P::Dcell);
    VYR_REGISTER("Dchain._rstar_dcell", rstar_dcell, P::Dcell);
    VYR_REGISTER("Dchain._commonfaces_dcell_dcell", commonfaces_dcell_dcell, P::Dcell, P::Dcell);
    VYR_REGISTER("Dchain._commonrfaces_dcell_dcell", commonrfaces_dcell_dcell, P::Dcell, P::Dcell);
    VYR_REGISTER("Dchain._commoncofaces_dcell_dcell", commoncofaces_dcell_dcell, P::Dcell, P::Dcell);
    VYR_REGISTER("Dchain._commonrcofaces_dcell_dcell", commonrcofaces_dcell_dcell, P::Dcell, P::Dcell);
    VYR_REGISTER("Dchain._commonicells_dcell_dcell_int", commonicells_dcell_dcell_int, P::Dcell, P::Dcell, P::Int);
    VYR_REGISTER("Dchain._commonricells_dcell_dcell_int", commonricells_dcell_dcell_int, P::Dcell, P::Dcell, P::Int);
    VYR_REGISTER("Dchain._commonpneighbors_dcell_dcell_int", commonpneighbors_dcell_dcell_int, P::Dcell, P::Dcell,
                 P::Int);
    VYR_REGISTER("Dchain._commonprneighbors_dcell_dcell_int", commonprneighbors_dcell_dcell_int, P::Dcell, P::Dcell,
                 P::Int);
    VYR_REGISTER("Dchain._commonclosure_dcell_dcell", commonclosure_dcell_dcell, P::Dcell, P::Dcell);
    VYR_REGISTER("Dchain._commonrclosure_dcell_dcell", commonrclosure_dcell_dcell, P::Dcell, P::Dcell);
    VYR_REGISTER("Dchain._commonstar_dcell_dcell", commonstar_dcell_dcell, P::Dcell, P::Dcell);
    VYR_REGISTER("Dchain._commonrstar_dcell_dcell", commonrstar_dcell_dcell, P::Dcell, P::Dcell);

    VYR_REGISTER("Dchain._faces_dchain", faces_dchain, P::Dchain);
    VYR_REGISTER("Dchain._rfaces_dchain", rfaces_dchain, P::Dchain);
    VYR_REGISTER("Dchain._cofaces_dchain", cofaces_dchain, P::Dchain);
    VYR_REGISTER("Dchain._rcofaces_dchain", rcofaces_dchain, P::Dchain);
    VYR_REGISTER("Dchain._closure_dchain", closure_dchain, P::Dchain);
    VYR_REGISTER("Dchain._rclosure_dchain", rclosure_dchain, P::Dchain);
    VYR_REGISTER("Dchain._star_dchain", star_dchain, P::Dchain);
    VYR_REGISTER("Dchain._rstar_dchain", rstar_dchain, P::Dchain);
    VYR_REGISTER("Dchain._icells_dchain_dcell", icells_dchain_dcell, P::Dchain, P::Dcell);
    VYR_REGISTER("Dchain._ricells_dchain_dcell", ricells_dchain_dcell, P::Dchain, P::Dcell);
    VYR_REGISTER("Dchain._pneighbors_dchain_dcell", pneighbors_dchain_dcell, P::Dchain, P::Dcell);
    VYR_REGISTER("Dchain._prneighbors_dchain_dcell", prneighbors_dchain_dcell, P::Dchain, P::Dcell);
    VYR_REGISTER("Dchain._ccells_dchain_dcell", ccells_dchain_dcell, P::Dchain, P::Dcell);
    VYR_REGISTER("Dchain._commonfaces_dchain_dcell", commonfaces_dchain_dcell, P::Dchain, P::Dcell);
    VYR_REGISTER("Dchain._commonrfaces_dchain_dcell", commonrfaces_dchain_dcell, P::Dchain, P::Dcell);
    VYR_REGISTER("Dchain._commoncofaces_dchain_dcell", commoncofaces_dchain_dcell, P::Dchain, P::Dcell);
    VYR_REGISTER("Dchain._commonrcofaces_dchain_dcell", commonrcofaces_dchain_dcell, P::Dchain, P::Dcell);
    VYR_REGISTER("Dchain._commonclosure_dchain_dcell", commonclosure_dchain_dcell, P::Dchain, P::Dcell);
    VYR_REGISTER("Dchain._commonrclosure_dchain_dcell", commonrclosure_dchain_dcell, P::Dchain, P::Dcell);
    VYR_REGISTER("Dchain._commonstar_dchain_dcell", commonstar_dchain_dcell, P::Dchain, P::Dcell);
    VYR_REGISTER("Dchain._commonrstar_dchain_dcell", commonrstar_dchain_dcell, P::Dchain, P::Dcell);
    VYR_REGISTER("Dchain._commonicells_dchain_dcell_dcell", commonicells_dchain_dcell_dcell, P::Dchain, P::Dcell,
                 P::Dcell);
    VYR_REGISTER("Dchain._commonricells_dchain_dcell_dcell", commonricells_dchain_dcell_dcell, P::Dchain, P::Dcell,
                 P::Dcell);
    VYR_REGISTER("Dchain._commonpneighbors_dchain_dcell_dcell", commonpneighbors_dchain_dcell_dcell, P::Dchain,
                 P::Dcell, P::Dcell);
    VYR_REGISTER("Dchain._commonprneighbors_dchain_dcell_dcell", commonprneighbors_dchain_dcell_dcell, P::Dchain,
                 P::Dcell, P::Dcell);
}

}  // namespace Dchain_impl
