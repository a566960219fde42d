// The incidence queries on abstract cells and chains.  On cells they list
// cells of the whole complex; on a chain they answer a function value that
// takes the last argument, checks its kind, and lists what the chain holds
// at the related cells: their coefficients, or, in the pos forms, the
// cells.  The function keeps the chain's table itself, so changes made in
// place before it is applied are seen.
#include <cstdio>

#include "cells/achain_impl.h"
#include "coll/seq.h"

namespace Achain {

using namespace Achain_impl;
using Core_achain::Sacell;

// ---- cell forms ----

Value faces_acell(Payload* c) { return seq_of_cells(Core_achain::faces(cell(c))); }
Value cofaces_acell(Payload* c) { return seq_of_cells(Core_achain::cofaces(cell(c))); }
Value icells_acell_int(Payload* c, int32_t d) { return seq_of_cells(Core_achain::icells_sacell(cell(c), d)); }
Value ccells_acell_int(Payload* c, int32_t d) { return seq_of_cells(Core_achain::ccells_sacell(cell(c), d)); }
Value transitivefaces_acell(Payload* c) { return seq_of_cells(Core_achain::transitive_faces_sacell(cell(c))); }
Value transitivecofaces_acell(Payload* c) { return seq_of_cells(Core_achain::transitive_cofaces_sacell(cell(c))); }
Value commonfaces_acell_acell(Payload* a, Payload* b) {
    return seq_of_cells(Core_achain::common_faces_sacell(cell(a), cell(b)));
}
Value commoncofaces_acell_acell(Payload* a, Payload* b) {
    return seq_of_cells(Core_achain::common_cofaces_sacell(cell(a), cell(b)));
}
Value commonicells_acell_acell_int(Payload* a, Payload* b, int32_t d) {
    return seq_of_cells(Core_achain::common_icells_sacell(cell(a), cell(b), d));
}
Value commonccells_acell_acell_int(Payload* a, Payload* b, int32_t d) {
    return seq_of_cells(Core_achain::common_ccells_sacell(cell(a), cell(b), d));
}
Value commontransitivefaces_acell_acell(Payload* a, Payload* b) {
    return seq_of_cells(Core_achain::common_transitive_faces_sacell(cell(a), cell(b)));
}
Value commontransitivecofaces_acell_acell(Payload* a, Payload* b) {
    return seq_of_cells(Core_achain::common_transitive_cofaces_sacell(cell(a), cell(b)));
}

// ---- chain forms ----

namespace {

// What the function answers: the coefficients (dispatchers 1 to 3) or the
// cells (4 to 6).
enum class Answer { Values, Positions };

// The dispatchers' kind check of the function's argument, written on
// standard error and raised.
[[noreturn]] void wrong_kind(int dispatcher) {
    const char* want = dispatcher % 3 == 0 ? "int" : "acell";
    const char* place = dispatcher % 3 == 1 ? "second" : "third";
    std::string msg = "Error: Achain: localDispatch" + std::to_string(dispatcher) + ": expect a " + want + " for the " +
                      place + " argument";
    std::fprintf(stderr, "%s\n", msg.c_str());
    throw Global::Erreur(msg);
}

int dispatcher_of(int group, Answer a) { return a == Answer::Values ? group : group + 3; }

// The pairs the query kept, without the cells whose coefficient is
// undefined, as the answer's seq.
Value answer(const Table& t, const std::vector<Binding>& pairs, Answer a) {
    std::vector<Value> r;
    for (const Binding& b : pairs) {
        const Value* v = Core_achain::find_opt(t, b.cell);
        if (!v || v->is_undef()) continue;
        r.push_back(a == Answer::Values ? *v : Core_achain::value_of(b.cell));
    }
    return Seq::make(std::move(r));
}

Acell* cell_argument(const Value& x, int dispatcher) {
    if (!Valeur::is_acell(x)) wrong_kind(dispatcher);
    return Core_achain::of(x);
}

using OneCell = std::vector<Binding> (*)(const Table&, Acell*);
using TwoCells = std::vector<Binding> (*)(const Table&, Acell*, Acell*);
using CellDim = std::vector<Binding> (*)(const Table&, Acell*, int32_t);

// Group 1: the chain, then a cell.
Value of_cell(CollRecord* ch, OneCell q, Answer a) {
    Rc<Chain> t = shared(ch);
    return Valeur::fun_1([t, q, a](const Value& x) {
        Acell* c = cell_argument(x, dispatcher_of(1, a));
        return answer(t->t, q(t->t, c), a);
    });
}

// Group 2: the chain and a cell, then a second cell.
Value of_two_cells(CollRecord* ch, Payload* first, TwoCells q, Answer a) {
    Rc<Chain> t = shared(ch);
    Acell* ca = cell(first);
    return Valeur::fun_1([t, ca, q, a](const Value& x) {
        Acell* cb = cell_argument(x, dispatcher_of(2, a));
        return answer(t->t, q(t->t, ca, cb), a);
    });
}

// Group 3: the chain and a cell, then a dimension.
Value of_cell_dim(CollRecord* ch, Payload* c, CellDim q, Answer a) {
    Rc<Chain> t = shared(ch);
    Acell* cc = cell(c);
    return Valeur::fun_1([t, cc, q, a](const Value& x) {
        if (!x.is_int()) wrong_kind(dispatcher_of(3, a));
        return answer(t->t, q(t->t, cc, x.as_int()), a);
    });
}

constexpr Answer V = Answer::Values;
constexpr Answer P = Answer::Positions;

}  // namespace

Value faces_achain(CollRecord* ch) { return of_cell(ch, Core_achain::faces_achain, V); }
Value cofaces_achain(CollRecord* ch) { return of_cell(ch, Core_achain::cofaces_achain, V); }
Value transitivefaces_achain(CollRecord* ch) { return of_cell(ch, Core_achain::transitive_faces_achain, V); }
Value transitivecofaces_achain(CollRecord* ch) { return of_cell(ch, Core_achain::transitive_cofaces_achain, V); }
Value facespos_achain(CollRecord* ch) { return of_cell(ch, Core_achain::faces_achain, P); }
Value cofacespos_achain(CollRecord* ch) { return of_cell(ch, Core_achain::cofaces_achain, P); }
Value transitivefacespos_achain(CollRecord* ch) { return of_cell(ch, Core_achain::transitive_faces_achain, P); }
Value transitivecofacespos_achain(CollRecord* ch) { return of_cell(ch, Core_achain::transitive_cofaces_achain, P); }

Value commonfaces_achain_acell(CollRecord* ch, Payload* a) {
    return of_two_cells(ch, a, Core_achain::common_faces_achain, V);
}
Value commoncofaces_achain_acell(CollRecord* ch, Payload* a) {
    return of_two_cells(ch, a, Core_achain::common_cofaces_achain, V);
}
Value commontransitivefaces_achain_acell(CollRecord* ch, Payload* a) {
    return of_two_cells(ch, a, Core_achain::common_transitive_faces_achain, V);
}
Value commontransitivecofaces_achain_acell(CollRecord* ch, Payload* a) {
    return of_two_cells(ch, a, Core_achain::common_transitive_cofaces_achain, V);
}
Value commonfacespos_achain_acell(CollRecord* ch, Payload* a) {
    return of_two_cells(ch, a, Core_achain::common_faces_achain, P);
}
Value commoncofacespos_achain_acell(CollRecord* ch, Payload* a) {
    return of_two_cells(ch, a, Core_achain::common_cofaces_achain, P);
}
Value commontransitivefacespos_achain_acell(CollRecord* ch, Payload* a) {
    return of_two_cells(ch, a, Core_achain::common_transitive_faces_achain, P);
}
Value commontransitivecofacespos_achain_acell(CollRecord* ch, Payload* a) {
    return of_two_cells(ch, a, Core_achain::common_transitive_cofaces_achain, P);
}

Value icells_achain_acell(CollRecord* ch, Payload* c) { return of_cell_dim(ch, c, Core_achain::icells_achain, V); }
Value ccells_achain_acell(CollRecord* ch, Payload* c) { return of_cell_dim(ch, c, Core_achain::ccells_achain, V); }
Value icellspos_achain_acell(CollRecord* ch, Payload* c) { return of_cell_dim(ch, c, Core_achain::icells_achain, P); }
Value ccellspos_achain_acell(CollRecord* ch, Payload* c) { return of_cell_dim(ch, c, Core_achain::ccells_achain, P); }

}  // namespace Achain
