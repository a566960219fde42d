// The cell builtins and the chain builtins that treat a chain as a
// collection: access, in-place edits, traversals, conversions of the
// coefficients, order; and 'achain's make.
#include "cells/achain.h"

#include <cstdio>

#include "cells/achain_impl.h"
#include "cells/type_achain.h"
#include "coll/bag.h"
#include "coll/core_bag.h"
#include "coll/seq.h"
#include "core/auxfct.h"
#include "core/depth_guard.h"
#include "core/dispatch_sig.h"
#include "core/printer.h"

namespace Achain {

using namespace Achain_impl;

// Only the record is new. The table is the one handed in, so two values made from the same
// contents see each other's in-place edits.
Value make(Rc<Chain> contents, Type::TypeDescriptor* t) {
    return Value::coll(Kind::Achain, new CollRecord(std::move(contents), t ? t : Type_achain::achain()));
}

// The table moves into a fresh chain, so the result shares its contents with no earlier value.
Value make(Table t, Type::TypeDescriptor* type) { return make(Core_achain::chain_of(std::move(t)), type); }

Value empty() { return make(Core_achain::new_achain()); }

namespace Achain_impl {

// A second owner of ch's table, not a copy: a value built on it follows every later in-place edit
// made through ch. The cast relies on ch being a chain record.
Rc<Chain> shared(CollRecord* ch) { return Rc<Chain>(static_cast<Chain*>(ch->contents.get())); }

// Carries ch's own type over to the result, so a chain of a user type stays of that type instead
// of becoming a plain 'achain.
Value like(CollRecord* ch, Table t) { return make(std::move(t), ch->coll_type); }

// Keeps the order of the list, and a cell listed twice appears twice.
Value seq_of_cells(const Cells& cells) {
    std::vector<Value> v;
    v.reserve(cells.size());
    for (Acell* c : cells) v.push_back(Core_achain::value_of(c));
    return Seq::make(std::move(v));
}

}  // namespace Achain_impl

// ---- 'achain's make ----

void add_elem(Table& t, const Value& couple) {
    // A couple may be a seq or an array, and only its first two elements are read: (c, 3, 9) binds
    // c to 3, while (c) alone binds c to an undefined coefficient. An empty couple is reported as
    // a bad type with an undefined value, since it has no first element to show.
    if (!Valeur::is_seq(couple) && !Valeur::is_array(couple))
        throw Global::Erreur("Internal Error: extension: add_elem in extension_achain");
    const ValueRun& e = Valeur::to_seqarr(couple);
    if (e.empty() || !Valeur::is_acell(e[0])) Valeur::error_bad_type("acell", e.empty() ? Value() : e[0]);
    Core_achain::add_acell(t, Core_achain::of(e[0]), e.size() > 1 ? e[1] : Value());
}

// The check against the type's predicate gets the raw couples, before add_elem has verified that
// each is a seq or array headed by a cell. The table is local until the end, so an error on a late
// couple yields no partial chain.
Value extension_achain(Type::TypeDescriptor* d, const std::vector<Value>& couples) {
    if (!d->pospred.is_funct()) Valeur::error_bad_type("funct", d->pospred);
    Type::check_vplist(d->name, d->pospred, couples);
    Table t(11);
    for (const Value& c : couples) add_elem(t, c);
    return make(std::move(t), d);
}

// ---- cells ----

namespace {

// The cells of a face or coface argument: an acell alone or a seq of them.
// A wrong kind is written with the value on standard output, then raised
// alone.
[[noreturn]] void argument_error(const char* msg, const Value& v) {
    std::fputs(msg, stdout);
    std::fputs(": ", stdout);
    Printer::pffvalue(stdout, v);
    std::fputs("\n", stdout);
    throw Global::Erreur(msg);
}

// An empty seq is accepted and gives no elements, which is how a cell without faces or cofaces is
// requested. The elements of a seq are not checked here; check_cells does that.
std::vector<Value> elements_of(const Value& v, const char* msg) {
    if (Valeur::is_acell(v)) return {v};
    if (Valeur::is_seq(v)) return Seq::elements(v.as_coll()).to_vector();
    argument_error(msg, v);
}

// Unwraps without testing, so check_cells must have passed on the same elements first.
Cells cells_of(const std::vector<Value>& elems) {
    Cells c;
    c.reserve(elems.size());
    for (const Value& e : elems) c.push_back(Core_achain::of(e));
    return c;
}

// Stops at the first element that is not a cell and reports that one, with the same text for faces
// and cofaces.
void check_cells(const std::vector<Value>& elems) {
    for (const Value& e : elems)
        if (!Valeur::is_acell(e)) argument_error("Error: new_acell: invalid acell sequence in face/coface list", e);
}

[[noreturn]] void written_error(const char* msg) {
    std::fprintf(stderr, "%s\n", msg);
    throw Global::Erreur(msg);
}

}  // namespace

// The tests run from the outside in: the dimension, the kind of each argument, then the elements
// of both lists. new_acell is reached only when all of them pass, so a refused request creates no
// cell.
Value newAcell_int_any_any(int32_t d, const Value& faces, const Value& cofaces) {
    if (d < 0) throw Global::Erreur("Error: new_acell: invalid negative dimension");
    std::vector<Value> f = elements_of(
        faces, "Error: new_acell: invalid value type in 2nd argument, waited for a acell or a seq of acells but got");
    std::vector<Value> c = elements_of(
        cofaces, "Error: new_acell: invalid value type in 3rd argument, waited for a acell or a seq of acells but got");
    check_cells(f);
    check_cells(c);
    return Core_achain::value_of(Core_achain::new_acell(d, cells_of(f), cells_of(c)));
}

// Both ends are tested before new_edge is called, so one vertex and one edge (dimensions 0 and 1)
// raise the error without creating anything.
Value newEdge_acell_acell(Payload* a, Payload* b) {
    if (cell(a)->dim != 0 || cell(b)->dim != 0) written_error("Error: new_edge: faces of a vertex must be of dim 0");
    return Core_achain::value_of(Core_achain::new_edge(cell(a), cell(b)));
}

Value newFace_acell_acell_acell(Payload* a, Payload* b, Payload* c) {
    if (cell(a)->dim != 1 || cell(b)->dim != 1 || cell(c)->dim != 1)
        written_error("Error: new_face: faces of a 'face' (acell of dim. 2) must be of dim 1");
    return Core_achain::value_of(Core_achain::new_face(cell(a), cell(b), cell(c)));
}

Value deleteIncidence_acell(Payload* c) {
    Core_achain::delete_incidence_acell(cell(c));
    return Value();
}

// Calls the internal deletion directly, the one div_achain_acell also uses, rather than the entry
// point behind deleteIncidence_acell.
Value deleteIncidenceForce_acell(Payload* c) {
    Core_achain::internal_delete_incidence_acell(cell(c));
    return Value();
}

Value intof_acell(Payload* c) { return Value::of_int(cell(c)->uid); }

// Goes back from the number intof_acell gives to the cell. A failed lookup is not an error: uid 42
// without a cell answers an undefined value whose text ends in "uid 42".
Value acellof_int(int32_t uid) {
    if (Acell* c = Core_achain::find_acell(uid)) return Core_achain::value_of(c);
    return Value::undef("acellof: no acell of uid " + std::to_string(uid));
}

Value val2bool_acell(Payload* c) { return Valeur::of_bool(cell(c)->dim == -1); }

Value compareVyrVal_acell_acell(Payload* a, Payload* b) {
    return Value::of_int(Core_achain::compare_acell(cell(a), cell(b)));
}

Value dim_acell(Payload* c) { return Value::of_int(cell(c)->dim); }

Value getSurfaceName_acell(Payload* c) { return Value::string(Core_achain::get_surface_name(cell(c))); }

// ---- chains as collections ----

Value size_achain(CollRecord* ch) { return Value::of_int(Core_achain::size(tab(ch))); }
Value empty_achain(CollRecord* ch) { return Valeur::of_bool(Core_achain::size(tab(ch)) == 0); }
Value val2bool_achain(CollRecord* ch) { return empty_achain(ch); }
Value dim_achain(CollRecord* ch) { return Value::of_int(Core_achain::get_dim_from_achain(tab(ch))); }

Value member_acell_achain(Payload* c, CollRecord* ch) { return Valeur::of_bool(Core_achain::mem(tab(ch), cell(c))); }

// Two values are equal when the dispatched comparison gives 0, and each such test adds 1:
// coefficients 2, 5, 2 with x = 2 count 2.
Value count_any_achain(const Value& x, CollRecord* ch) {
    int n = 0;
    Core_achain::iter([&](Acell*, const Value& y) { n += Dispatch_sig::compare_vyr_value(y, x) == 0; }, tab(ch));
    return Value::of_int(n);
}

// Answers the coefficient, not the cell. The size test comes first so that Core_achain::hd is
// asked only about a table that has a first binding.
Value hd_achain(CollRecord* ch) {
    if (Core_achain::size(tab(ch)) == 0) return Value::undef("hd on empty achain");
    return Core_achain::hd(tab(ch)).coef;
}

Value last_achain(CollRecord* ch) {
    if (Core_achain::size(tab(ch)) == 0) return Value::undef("last on empty achain");
    return Core_achain::last(tab(ch)).coef;
}

Value tl_achain(CollRecord* ch) {
    if (Core_achain::size(tab(ch)) == 0) return Value::undef("tl on empty achain");
    return like(ch, Core_achain::tl(tab(ch)));
}

// A cell bound to an undefined coefficient also answers an undefined value, so member_acell_achain
// is the way to tell it from an absent cell.
Value take_achain_acell(CollRecord* ch, Payload* c) {
    if (const Value* v = Core_achain::find_opt(tab(ch), cell(c))) return *v;
    return Value::undef("acell not in achain");
}

// Works on the table itself, so every value sharing it sees the change. The old binding goes
// before the new one is added, which keeps one binding per cell. The answer is x, not the chain.
Value setpos_achain_acell_any(CollRecord* ch, Payload* c, const Value& x) {
    Table& t = tab(ch);
    Core_achain::remove(t, cell(c));
    Core_achain::add_no_freeze(t, cell(c), x);
    return x;
}

// The result is a new record on the same table, so ch loses the cell too. The faces and cofaces
// lists belong to the cell, not to the chain, so deleting its incidence can also change the
// boundary of other chains.
Value div_achain_acell(CollRecord* ch, Payload* c) {
    Core_achain::remove(tab(ch), cell(c));
    Core_achain::internal_delete_incidence_acell(cell(c));
    return make(shared(ch), ch->coll_type);
}

// The type decides before the contents: a chain whose type has uid 3 comes before one whose type
// has uid 7, whatever their cells. Only chains of the same type have their tables compared.
Value compareVyrVal_achain_achain(CollRecord* a, CollRecord* b) {
    int ua = a->coll_type->uid, ub = b->coll_type->uid;
    if (ua != ub) return Value::of_int(ua < ub ? -1 : 1);
    // A coefficient may itself be a chain, so this comparison can re-enter itself; the level stays
    // held until the return.
    Depth_guard::Level level("compare");
    return Value::of_int(Core_achain::compare(Dispatch_sig::compare_vyr_value, tab(a), tab(b)));
}

Value sequify_achain(CollRecord* ch) {
    std::vector<Value> v;
    v.reserve(static_cast<size_t>(Core_achain::size(tab(ch))));
    Core_achain::iter([&](Acell*, const Value& x) { v.push_back(x); }, tab(ch));
    // The seq holds the coefficients in the reverse of the traversal order: visited as 1, 2, 3,
    // they come out as 3, 2, 1.
    std::reverse(v.begin(), v.end());
    return Seq::make(std::move(v));
}

Value bagify_achain(CollRecord* ch) {
    Core_bag::T b;
    // add_b answers the grown bag, so b has to be reassigned at each step.
    Core_achain::iter([&](Acell*, const Value& x) { b = Core_bag::add_b(x, b); }, tab(ch));
    return Bag::make(b);
}

// ---- traversals ----

namespace {

// The coefficient of a map, or nothing for an undefined one (the cell
// leaves the result).
std::optional<Value> kept(Value y) {
    if (y.is_undef()) return std::nullopt;
    return y;
}

}  // namespace

// The answer of f becomes the new coefficient, and an undefined answer drops the cell, so the
// result can be smaller than ch. ch's own table is not written.
Value map_funct_achain(Funct* f, CollRecord* ch) {
    return like(ch, Core_achain::map([&](Acell*, const Value& v) { return kept(f->call(v)); }, tab(ch)));
}

// f takes the cell first and the coefficient second, the order shared by all the indexed forms.
Value mapindexed_funct_achain(Funct* f, CollRecord* ch) {
    return like(ch, Core_achain::map(
                        [&](Acell* c, const Value& v) { return kept(Valeur::app_2(f, Core_achain::value_of(c), v)); },
                        tab(ch)));
}

// As map_funct_achain, with d handed to map_d to select by dimension; an undefined answer is again
// turned into no coefficient.
Value mapD_funct_achain_int(Funct* f, CollRecord* ch, int32_t d) {
    return like(ch, Core_achain::map_d(
                        d, [&](Acell*, const Value& v) { return kept(f->call(v)); }, tab(ch)));
}

Value mapDindexed_funct_achain_int(Funct* f, CollRecord* ch, int32_t d) {
    return like(
        ch,
        Core_achain::map_d(
            d, [&](Acell* c, const Value& v) { return kept(Valeur::app_2(f, Core_achain::value_of(c), v)); }, tab(ch)));
}

// f is called for its effects alone: its answers are discarded, and the result is an undefined
// value naming the operation.
Value iter_funct_achain(Funct* f, CollRecord* ch) {
    Core_achain::iter([&](Acell*, const Value& v) { f->call(v); }, tab(ch));
    return Value::undef("iter");
}

Value iterindexed_funct_achain(Funct* f, CollRecord* ch) {
    Core_achain::iter([&](Acell* c, const Value& v) { Valeur::app_2(f, Core_achain::value_of(c), v); }, tab(ch));
    return Value::undef("iter");
}

Value iterD_funct_achain_int(Funct* f, CollRecord* ch, int32_t d) {
    Core_achain::iter_d(
        d, [&](Acell*, const Value& v) { f->call(v); }, tab(ch));
    return Value::undef("iterD");
}

Value iterDindexed_funct_achain_int(Funct* f, CollRecord* ch, int32_t d) {
    Core_achain::iter_d(
        d, [&](Acell* c, const Value& v) { Valeur::app_2(f, Core_achain::value_of(c), v); }, tab(ch));
    return Value::undef("iterD");
}

// f takes the coefficient first and the accumulator second. With f(v, acc) = v - acc, z = 10 and
// coefficients visited as 1 then 5, the steps are 1 - 10 = -9, then 5 - (-9) = 14.
Value fold_funct_any_achain(Funct* f, const Value& z, CollRecord* ch) {
    return Core_achain::fold([&](Acell*, const Value& v, const Value& acc) { return Valeur::app_2(f, v, acc); },
                             tab(ch), z);
}

// The cell comes in front, so f is applied to cell, coefficient and accumulator, in that order.
Value foldindexed_funct_any_achain(Funct* f, const Value& z, CollRecord* ch) {
    return Core_achain::fold(
        [&](Acell* c, const Value& v, const Value& acc) { return Valeur::app_3(f, Core_achain::value_of(c), v, acc); },
        tab(ch), z);
}

Value foldD_funct_any_achain_int(Funct* f, const Value& z, CollRecord* ch, int32_t d) {
    return Core_achain::fold_d(
        d, [&](Acell*, const Value& v, const Value& acc) { return Valeur::app_2(f, v, acc); }, tab(ch), z);
}

Value foldDindexed_funct_any_achain_int(Funct* f, const Value& z, CollRecord* ch, int32_t d) {
    return Core_achain::fold_d(
        d,
        [&](Acell* c, const Value& v, const Value& acc) { return Valeur::app_3(f, Core_achain::value_of(c), v, acc); },
        tab(ch), z);
}

// The answer of f is a language value, so bool_from_val turns it into a C++ bool before the
// traversal can use it; the other predicate forms do the same.
Value forall_funct_achain(Funct* f, CollRecord* ch) {
    return Valeur::of_bool(
        Core_achain::forall([&](Acell*, const Value& v) { return Auxfct::bool_from_val(f->call(v)); }, tab(ch)));
}

Value exists_funct_achain(Funct* f, CollRecord* ch) {
    return Valeur::of_bool(
        Core_achain::exists([&](Acell*, const Value& v) { return Auxfct::bool_from_val(f->call(v)); }, tab(ch)));
}

Value forallD_funct_achain_int(Funct* f, CollRecord* ch, int32_t d) {
    return Valeur::of_bool(Core_achain::forall_d(
        d, [&](Acell*, const Value& v) { return Auxfct::bool_from_val(f->call(v)); }, tab(ch)));
}

Value existsD_funct_achain_int(Funct* f, CollRecord* ch, int32_t d) {
    return Valeur::of_bool(Core_achain::exists_d(
        d, [&](Acell*, const Value& v) { return Auxfct::bool_from_val(f->call(v)); }, tab(ch)));
}

// f only decides whether a cell stays, and its answer is never stored. Unlike in map, an undefined
// answer is not a removal signal of its own: it goes through bool_from_val like any other.
Value filter_funct_achain(Funct* f, CollRecord* ch) {
    return like(
        ch, Core_achain::filter([&](Acell*, const Value& v) { return Auxfct::bool_from_val(f->call(v)); }, tab(ch)));
}

// Lets the predicate depend on the cell as well, for example on its dimension, which
// filter_funct_achain does not pass to f.
Value filterindexed_funct_achain(Funct* f, CollRecord* ch) {
    return like(ch, Core_achain::filter(
                        [&](Acell* c, const Value& v) {
                            return Auxfct::bool_from_val(Valeur::app_2(f, Core_achain::value_of(c), v));
                        },
                        tab(ch)));
}

}  // namespace Achain
