// The builtins of directed cells and of directed chains as collections:
// cell creation, the cell's own facts, size, order, access, conversions and
// the traversals with their one-dimension and indexed forms.
#include "cells/dchain.h"

#include <vector>

#include "builtins/dispatch.h"
#include "cells/dchain_impl.h"
#include "cells/type_dchain.h"
#include "coll/bag.h"
#include "coll/core_bag.h"
#include "coll/core_set.h"
#include "coll/mset.h"
#include "coll/seq.h"
#include "coll/type_bag.h"
#include "core/auxfct.h"
#include "core/dispatch_sig.h"
#include "core/global.h"
#include "core/scalar.h"

// Exposes directed cells and chains to the language as builtins over Core_dchain. A builtin
// unwraps its payload or record with cell or chain, hands the work to Core_dchain, and wraps the
// answer as a Value, through cell_value for a new cell and like for a chain derived from another.
// A chain binds uids to coefficients within one complex, so the forms that show a position to the
// user's function rebuild the dcell from the uid and that complex. Reading what a chain does not
// hold answers an undefined value, while bad arguments to cell creation raise Global::Erreur. init
// ties the functions to their argument kinds and has to run before they can be dispatched.
#define VYR_MODULE "Dchain"

namespace Dchain {

using namespace Dchain_impl;
using Core_dchain::Dcell;

// ---- values ----

Value make(Core_dchain::Dchain c, Type::TypeDescriptor* t) {
    // The chain is taken by value and moved into its payload, so a caller that passes a temporary
    // pays for no copy. A null t selects the plain dchain type.
    return Value::coll(Kind::Dchain, new CollRecord(Rc<Payload>(new Core_dchain::DchainContents(std::move(c))),
                                                    t ? t : Type_dchain::dchain()));
}

Value empty() { return make(Core_dchain::new_dchain()); }

// Goes through the general set_add, so it asks nothing of the order of the uids;
// group_reached_dcells is the cheaper form when the order is known.
Value group_dcells(const Complex& k, const SId& s) {
    Core_set::T tree;
    int32_t n = 0;
    s.iter([&](Uid u) {
        // The tree is replaced at each step, as set_add answers a new tree rather than changing
        // the one it is given.
        tree = Core_set::set_add(Core_dchain::dcell_value(u, k), tree);
        ++n;
    });
    // The size comes from n, counted per uid visited and not read from the tree, so it is right
    // only when each uid adds a distinct dcell.
    return Mset::make(Core_set::make(n, std::move(tree)));
}

namespace {

// set_add of x into t when x is greater than every element of t: the
// search goes right at every node, and each node on the way is rebuilt
// over its new right subtree.
Core_set::T add_greatest(const Value& x, const Core_set::T& t) {
    // The empty spot at the end of the right branch is where x belongs; the set's nodes carry an
    // empty payload.
    if (!t) return Core_set::Tree::singleton(x, {});
    // No comparison is made here, so an x that is not the greatest would silently break the order
    // of the set. bal is applied on the way back up, since adding on the right only would
    // otherwise turn the tree into a list.
    return Core_set::Tree::bal(t->l, t->k, t->p, add_greatest(x, t->r));
}

}  // namespace

// Answers the set group_dcells would, without comparing dcells. The caller must make sure that
// every uid of s is in k: the order argument below rests on it.
Value group_reached_dcells(const Complex& k, const SId& s) {
    // Two dcells of one complex, both in it, compare by uid (the complex
    // first, the same handle; then the records, whose uids differ), so the
    // dcells come in increasing order, each greater than those before.
    Core_set::T tree;
    int32_t n = 0;
    s.iter([&](Uid u) {
        // With uids 3, 7 and 9, the dcell of 7 is placed to the right of 3 and that of 9 to the
        // right of 7, with no search.
        tree = add_greatest(Core_dchain::dcell_value(u, k), tree);
        ++n;
    });
    return Mset::make(Core_set::make(n, std::move(tree)));
}

// Answers its first argument by reference, so the check can stand where the complex is needed; the
// reference lives no longer than a does.
const Complex& check_common_dcomplex(const Complex& a, const Complex& b) {
    if (Core_dchain::compare_dcomplex(a, b) != 0)
        throw Global::Erreur("Dchain: check_common_dcomplex: working on two different complex");
    return a;
}

// Checks one element of a list given to newDcell. The reference is to the dcell v holds, not to a
// copy.
const Dcell& proj(const Value& v) {
    if (!Valeur::is_dcell(v))
        throw Global::Erreur("Dchain: new_dcell: invalid dcell sequence in (r)(co)faces list/array");
    return Core_dchain::of_dcell(v);
}

// ---- cells ----

Value newDcell_int_any_any_any_any(int32_t d, const Value& faces, const Value& rfaces, const Value& cofaces,
                                   const Value& rcofaces) {
    // The dimension is tested first, so a negative one is reported even when the lists are wrong
    // too.
    if (d < 0) throw Global::Erreur("Dchain: new_dcell: invalid negative dimension");
    // Every argument's kind is checked before any element is looked at.
    const Value* lists[4] = {&faces, &rfaces, &cofaces, &rcofaces};
    for (const Value* l : lists)
        if (!Valeur::is_dcell(*l) && !Valeur::is_seq(*l) && !Valeur::is_array(*l))
            throw Global::Erreur("Dchain: new_dcell: invalid type, waiting for a dcell or a seq/array of dcells");
    // cells[i] gathers what lists[i] names, and new_dcell takes the four in that same order:
    // faces, rfaces, cofaces, rcofaces. They are pointers to dcells held by the arguments, which
    // must stay alive until new_dcell returns.
    std::vector<const Dcell*> cells[4];
    for (int i = 0; i < 4; ++i) {
        const Value& l = *lists[i];
        // A lone dcell stands for a list of one, so a cell with a single face needs no sequence
        // around it.
        if (Valeur::is_dcell(l)) {
            cells[i].push_back(&Core_dchain::of_dcell(l));
            continue;
        }
        // An empty sequence leaves the list empty. An element that is not a dcell raises from
        // proj, before new_dcell is reached, so no cell is created from a partly valid list.
        for (const Value& e : Valeur::to_seqarr(l)) cells[i].push_back(&proj(e));
    }
    return cell_value(Core_dchain::new_dcell(d, cells[0], cells[1], cells[2], cells[3]));
}

// The edge runs from a to b: b goes in the faces and a in the rfaces. Swapping the two arguments
// reverses the edge.
Value newEdge_dcell_dcell(Payload* a, Payload* b) {
    return cell_value(Core_dchain::new_dcell(1, {&cell(b)}, {&cell(a)}, {}, {}));
}

Value dim_dcell(Payload* c) { return Value::of_int(Core_dchain::dcell_dim(*cell(c).cpx, cell(c).uid)); }

// The integer is the uid, the same number that take_dchain_int looks up.
Value intof_dcell(Payload* c) { return Scalar::int_value(cell(c).uid); }
// A dcell counts as true whatever it is, so the payload is not read.
Value val2bool_dcell(Payload*) { return Valeur::vtrue; }

Value compare_dcell(Payload* a, Payload* b) { return Value::of_int(Core_dchain::compare_dcell(cell(a), cell(b))); }

// The argument is ignored: it is there only to give the builtin one parameter.
Value new_dvertex(const Value&) { return cell_value(Core_dchain::new_vertex()); }

// ---- chains as collections ----

Value size_dchain(CollRecord* ch) { return Value::of_int(Core_dchain::size(chain(ch))); }

Value empty_dchain(CollRecord* ch) { return Valeur::of_bool(chain(ch).coefs.is_empty()); }

Value val2bool_dchain(CollRecord* ch) { return empty_dchain(ch); }

Value dim_dchain(CollRecord* ch) { return Value::of_int(Core_dchain::dimension_dchain(chain(ch))); }

// Chains of different types are ordered by the uid of their type alone, so they never compare
// equal, even with the same coefficients. With type uids 5 and 9 the answer is -1 and the chains
// are not looked at.
Value compareVyrVal_dchain_dchain(CollRecord* a, CollRecord* b) {
    int ta = a->coll_type->uid, tb = b->coll_type->uid;
    if (ta != tb) return Value::of_int(ta < tb ? -1 : 1);
    return Value::of_int(Core_dchain::compare(Dispatch_sig::compare_vyr_value, chain(a), chain(b)));
}

// Equality is that of compare_vyr_value, not identity. For coefficients 4, 7, 4 and v 4 the count
// goes 1, 1, 2.
Value count_any_dchain(const Value& v, CollRecord* ch) {
    int32_t n = Core_dchain::fold(
        [&](Uid, const Value& c, int32_t acc) { return Dispatch_sig::compare_vyr_value(c, v) == 0 ? acc + 1 : acc; },
        chain(ch), int32_t{0});
    return Value::of_int(n);
}

// Only the uid of c is looked up; its complex takes no part in the test.
Value member_dcell_dchain(Payload* c, CollRecord* ch) {
    return Valeur::of_bool(Core_dchain::mem(chain(ch), cell(c).uid));
}

// The empty case is answered here, before Core_dchain::hd is called. Only the coefficient is
// returned; the uid paired with it is dropped.
Value hd_dchain(CollRecord* ch) {
    if (chain(ch).coefs.is_empty()) return Value::undef("hd on empty dchain");
    return Core_dchain::hd(chain(ch)).second;
}

Value last_dchain(CollRecord* ch) {
    if (chain(ch).coefs.is_empty()) return Value::undef("last on empty dchain");
    return Core_dchain::last(chain(ch)).second;
}

Value tl_dchain(CollRecord* ch) {
    if (chain(ch).coefs.is_empty()) return Value::undef("tl on empty dchain");
    return like(ch, Core_dchain::tl(chain(ch)));
}

namespace {

// Shared by both take forms. An unbound uid, or an integer that is no cell's uid, answers an
// undefined value and raises nothing.
Value take_uid(CollRecord* ch, Uid u) {
    if (const Value* v = chain(ch).coefs.find_opt(u)) return *v;
    return Value::undef("dcell not in dchain");
}

}  // namespace

Value take_dchain_dcell(CollRecord* ch, Payload* c) { return take_uid(ch, cell(c).uid); }

// n is a uid and not a rank: 5 reads the coefficient of the cell with uid 5, not the fifth one.
Value take_dchain_int(CollRecord* ch, int32_t n) { return take_uid(ch, n); }

// Only the coefficients go into the bag; the cells they were bound to are lost.
Value bagify_dchain(CollRecord* ch) {
    Core_bag::T t;
    Core_dchain::iter([&](Uid, const Value& v) { t = Core_bag::add_b(v, t); }, chain(ch));
    return Bag::make(t, Type_bag::bag());
}

Value sequify_dchain(CollRecord* ch) {
    std::vector<Value> v;
    Core_dchain::iter([&](Uid, const Value& x) { v.push_back(x); }, chain(ch));
    // The vector handed to Seq::make is in the reverse of the iteration order: coefficients met as
    // a, b, c are passed as c, b, a.
    return Seq::make(std::vector<Value>(v.rbegin(), v.rend()));
}

// ---- traversals ----
//
// The plain forms apply f to the coefficient, the indexed forms to the
// position (the dcell of the chain's complex) and then the coefficient.

namespace {

// The new coefficient of a map, or nothing for an undefined result.
std::optional<Value> kept(Value w) {
    // Undefined is turned into nothing here so that the map leaves the cell unbound, rather than
    // binding it to an undefined coefficient.
    if (w.is_undef()) return std::nullopt;
    return w;
}

}  // namespace

// A function that answers undefined for some coefficients thins the chain as it maps it, so the
// result can bind fewer cells than ch.
Value map_funct_dchain(Funct* f, CollRecord* ch) {
    return like(ch, Core_dchain::map([f](Uid, const Value& v) { return kept(f->call(v)); }, chain(ch)));
}

Value mapD_funct_dchain_int(Funct* f, CollRecord* ch, int32_t d) {
    return like(ch, Core_dchain::map_d(
                        d, [f](Uid, const Value& v) { return kept(f->call(v)); }, chain(ch)));
}

Value mapindexed_funct_dchain(Funct* f, CollRecord* ch) {
    // A reference into the chain of ch, valid while ch is alive; the lambda uses it to turn each
    // uid back into a dcell.
    const Complex& k = chain(ch).cpx;
    return like(ch,
                Core_dchain::map(
                    [&](Uid u, const Value& v) { return kept(Valeur::app_2(f, Core_dchain::dcell_value(u, k), v)); },
                    chain(ch)));
}

Value mapDindexed_funct_dchain_int(Funct* f, CollRecord* ch, int32_t d) {
    const Complex& k = chain(ch).cpx;
    return like(ch,
                Core_dchain::map_d(
                    d, [&](Uid u, const Value& v) { return kept(Valeur::app_2(f, Core_dchain::dcell_value(u, k), v)); },
                    chain(ch)));
}

// Run for the effects of f alone: what f answers is discarded, and the builtin answers an
// undefined value.
Value iter_funct_dchain(Funct* f, CollRecord* ch) {
    Core_dchain::iter([f](Uid, const Value& v) { f->call(v); }, chain(ch));
    return Value::undef("iter");
}

Value iterD_funct_dchain_int(Funct* f, CollRecord* ch, int32_t d) {
    Core_dchain::iter_d(
        d, [f](Uid, const Value& v) { f->call(v); }, chain(ch));
    return Value::undef("iterD");
}

Value iterindexed_funct_dchain(Funct* f, CollRecord* ch) {
    const Complex& k = chain(ch).cpx;
    Core_dchain::iter([&](Uid u, const Value& v) { Valeur::app_2(f, Core_dchain::dcell_value(u, k), v); }, chain(ch));
    return Value::undef("iter");
}

Value iterDindexed_funct_dchain_int(Funct* f, CollRecord* ch, int32_t d) {
    const Complex& k = chain(ch).cpx;
    Core_dchain::iter_d(
        d, [&](Uid u, const Value& v) { Valeur::app_2(f, Core_dchain::dcell_value(u, k), v); }, chain(ch));
    return Value::undef("iterD");
}

// f takes the coefficient first and the accumulator second, and its answer is the next
// accumulator. With init 10, coefficients 2 then 5 and f a sum, it goes 10, 12, 17. An empty chain
// gives init back.
Value fold_funct_any_dchain(Funct* f, const Value& init, CollRecord* ch) {
    return Core_dchain::fold([f](Uid, const Value& v, Value acc) { return Valeur::app_2(f, v, acc); }, chain(ch), init);
}

Value foldD_funct_any_dchain_int(Funct* f, const Value& init, CollRecord* ch, int32_t d) {
    return Core_dchain::fold_d(
        d, [f](Uid, const Value& v, Value acc) { return Valeur::app_2(f, v, acc); }, chain(ch), init);
}

// Here f takes three arguments: the dcell, its coefficient, then the accumulator.
Value foldindexed_funct_any_dchain(Funct* f, const Value& init, CollRecord* ch) {
    const Complex& k = chain(ch).cpx;
    return Core_dchain::fold(
        [&](Uid u, const Value& v, Value acc) { return Valeur::app_3(f, Core_dchain::dcell_value(u, k), v, acc); },
        chain(ch), init);
}

Value foldDindexed_funct_any_dchain_int(Funct* f, const Value& init, CollRecord* ch, int32_t d) {
    const Complex& k = chain(ch).cpx;
    return Core_dchain::fold_d(
        d, [&](Uid u, const Value& v, Value acc) { return Valeur::app_3(f, Core_dchain::dcell_value(u, k), v, acc); },
        chain(ch), init);
}

namespace {

// The test shared by the forall, exists and filter forms that look at the coefficient only;
// bool_from_val turns whatever f answers into a bool.
bool holds(Funct* f, const Value& v) { return Auxfct::bool_from_val(f->call(v)); }

}  // namespace

Value forall_funct_dchain(Funct* f, CollRecord* ch) {
    return Valeur::of_bool(Core_dchain::forall([f](Uid, const Value& v) { return holds(f, v); }, chain(ch)));
}

Value forallD_funct_dchain_int(Funct* f, CollRecord* ch, int32_t d) {
    return Valeur::of_bool(Core_dchain::forall_d(
        d, [f](Uid, const Value& v) { return holds(f, v); }, chain(ch)));
}

Value exists_funct_dchain(Funct* f, CollRecord* ch) {
    return Valeur::of_bool(Core_dchain::exists([f](Uid, const Value& v) { return holds(f, v); }, chain(ch)));
}

Value existsD_funct_dchain_int(Funct* f, CollRecord* ch, int32_t d) {
    return Valeur::of_bool(Core_dchain::exists_d(
        d, [f](Uid, const Value& v) { return holds(f, v); }, chain(ch)));
}

// The answer of f only decides whether a cell stays. Unlike in a map, the coefficient is kept as
// it was.
Value filter_funct_dchain(Funct* f, CollRecord* ch) {
    return like(ch, Core_dchain::filter([f](Uid, const Value& v) { return holds(f, v); }, chain(ch)));
}

Value filterindexed_funct_dchain(Funct* f, CollRecord* ch) {
    const Complex& k = chain(ch).cpx;
    return like(ch, Core_dchain::filter(
                        [&](Uid u, const Value& v) {
                            // The conversion is written out because holds calls f with one
                            // argument, and this form passes two.
                            return Auxfct::bool_from_val(Valeur::app_2(f, Core_dchain::dcell_value(u, k), v));
                        },
                        chain(ch)));
}

// ---- start-up ----

}  // namespace Dchain

namespace Dchain_impl {

namespace {

// The cases of this module's kinds in the lists of the builtins every kind
// may serve.
std::vector<Dispatch::Def> kind_cases() {
    using namespace Dchain;
    namespace P = Dispatch::P;
    // Each entry gives a builtin's name, its number of arguments and the cases this module adds.
    // No case here mixes a dcell with a dchain.
    return {
        {"intof", 1, {VYR_MODULE_CASE(intof_dcell, P::Dcell)}},
        {"compareVyrVal",
         2,
         {VYR_MODULE_CASE_AS("Core_dchain.compare_dcell", compare_dcell, P::Dcell, P::Dcell),
          VYR_MODULE_CASE(compareVyrVal_dchain_dchain, P::Dchain, P::Dchain)}},
        {"val2bool", 1, {VYR_MODULE_CASE(val2bool_dcell, P::Dcell), VYR_MODULE_CASE(val2bool_dchain, P::Dchain)}},
    };
}

}  // namespace

void register_cells() {
    using namespace Dchain;
    namespace P = Dispatch::P;
    VYR_REGISTER(newDcell_int_any_any_any_any, P::Int, P::Any, P::Any, P::Any, P::Any);
    VYR_REGISTER(newEdge_dcell_dcell, P::Dcell, P::Dcell);
    VYR_REGISTER(dim_dcell, P::Dcell);

    // The function itself is handed over, not the list it builds.
    Dispatch::add_kind_cases(kind_cases);
}

// The kinds after each name must follow the order of the C++ parameters, as in P::Any then
// P::Dchain for count_any_dchain. The closing P::Int of the D forms is the dimension.
void register_collection() {
    using namespace Dchain;
    namespace P = Dispatch::P;
    VYR_REGISTER(size_dchain, P::Dchain);
    VYR_REGISTER(empty_dchain, P::Dchain);
    VYR_REGISTER(dim_dchain, P::Dchain);
    VYR_REGISTER(count_any_dchain, P::Any, P::Dchain);
    VYR_REGISTER(member_dcell_dchain, P::Dcell, P::Dchain);
    VYR_REGISTER(hd_dchain, P::Dchain);
    VYR_REGISTER(last_dchain, P::Dchain);
    VYR_REGISTER(tl_dchain, P::Dchain);
    VYR_REGISTER(take_dchain_dcell, P::Dchain, P::Dcell);
    VYR_REGISTER(take_dchain_int, P::Dchain, P::Int);
    VYR_REGISTER(bagify_dchain, P::Dchain);
    VYR_REGISTER(sequify_dchain, P::Dchain);
    VYR_REGISTER(map_funct_dchain, P::Funct, P::Dchain);
    VYR_REGISTER(mapD_funct_dchain_int, P::Funct, P::Dchain, P::Int);
    VYR_REGISTER(mapindexed_funct_dchain, P::Funct, P::Dchain);
    VYR_REGISTER(mapDindexed_funct_dchain_int, P::Funct, P::Dchain, P::Int);
    VYR_REGISTER(iter_funct_dchain, P::Funct, P::Dchain);
    VYR_REGISTER(iterD_funct_dchain_int, P::Funct, P::Dchain, P::Int);
    VYR_REGISTER(iterindexed_funct_dchain, P::Funct, P::Dchain);
    VYR_REGISTER(iterDindexed_funct_dchain_int, P::Funct, P::Dchain, P::Int);
    VYR_REGISTER(fold_funct_any_dchain, P::Funct, P::Any, P::Dchain);
    VYR_REGISTER(foldD_funct_any_dchain_int, P::Funct, P::Any, P::Dchain, P::Int);
    VYR_REGISTER(foldindexed_funct_any_dchain, P::Funct, P::Any, P::Dchain);
    VYR_REGISTER(foldDindexed_funct_any_dchain_int, P::Funct, P::Any, P::Dchain, P::Int);
    VYR_REGISTER(forall_funct_dchain, P::Funct, P::Dchain);
    VYR_REGISTER(forallD_funct_dchain_int, P::Funct, P::Dchain, P::Int);
    VYR_REGISTER(exists_funct_dchain, P::Funct, P::Dchain);
    VYR_REGISTER(existsD_funct_dchain_int, P::Funct, P::Dchain, P::Int);
    VYR_REGISTER(filter_funct_dchain, P::Funct, P::Dchain);
    VYR_REGISTER(filterindexed_funct_dchain, P::Funct, P::Dchain);
}

}  // namespace Dchain_impl

namespace Dchain {

void init() {
    Global::register_version("$RCSfile: dchain.cpp,v $", "$Revision: 1.3 $", "$Date: 2013-11-25 00:59:30 $");
    // A function is stored and not one ready-made chain, so each request for the type's empty
    // value builds its own.
    Type_dchain::dchain()->empty = [] { return empty(); };
    register_cells();
    register_collection();
    register_algebra();
    register_queries();
}

}  // namespace Dchain
