// The builtins of quasi-manifold collections: union, counting, lookup,
// traversals, order, conversions and shape.
#include "cells/qmf.h"

#include "coll/bag.h"
#include "coll/core_bag.h"
#include "coll/seq.h"
#include "core/auxfct.h"
#include "core/dispatch_sig.h"

namespace Qmf {

using Core_qmf::Ncell;
using Core_qmf::SGMapVertex;

namespace {

const Core_qmf::Qmf& qmf_of(CollRecord* q) { return Core_qmf::of(q); }
// Gives the result q's own collection type, so mapping over a quasi-manifold or taking its tail
// keeps the type.
Value typed_as(CollRecord* q, Core_qmf::Qmf x) { return Core_qmf::make_value(std::move(x), q->coll_type); }
Value cell_value(const Ncell& c) { return Stub_gmap_ml::build_ncell(c); }

// Undefined values with a reason, shared by every answer.
Value shared_reason(const char* text) {
    Bytes* b = new Bytes(text);
    // One text serves every answer that returns the constant, for as long as the program runs, so
    // it must not be released with any single value.
    b->make_immortal();
    return Value::undef(b);
}
const Value kRecombination = shared_reason("Recombination value");
// The normal answer of both iter forms, so an undefined value with this reason does not signal a
// failure.
const Value kIter = shared_reason("iter");
const Value kHdEmpty = shared_reason("hd on empty qmf");
const Value kLastEmpty = shared_reason("last on empty qmf");
const Value kTlEmpty = shared_reason("tl on empty qmf");

// Plain means undefined with no reason text; combine_vyrval treats an undefined value that carries
// a reason differently.
bool is_plain_undefined(const Value& v) { return v.is_undef() && v.as_bytes().empty(); }

// The value of a cell in the union: p's value u and q's value w.
Value combine_vyrval(const Value& u, const Value& w) {
    // Values are added only when both are defined: 2 and 3 go to add, while an undefined value and
    // 3 give 3. A defined value thus wins over an undefined one, whatever the reason.
    if (!u.is_undef() && !w.is_undef()) return Dispatch_sig::add(u, w);
    if (!u.is_undef()) return u;
    if (!w.is_undef()) return w;
    // Both are undefined from here on. Two plain ones stay plain; if either carries a reason, that
    // reason is replaced by the recombination one, even when both reasons are the same.
    if (is_plain_undefined(u) && is_plain_undefined(w)) return Value();
    return kRecombination;
}

bool truth(Funct* f, const Value& v) { return Auxfct::bool_from_val(f->call(v)); }

}  // namespace

// The cells of q go into a copy of p one by one; a cell above p's
// dimension raises the copy's, so the union keeps it.
Value add_qmf_qmf(CollRecord* p, CollRecord* q) {
    Type::TypeDescriptor* t = Type::commontype(p->coll_type, q->coll_type);
    // The updates below work on this copy, which keeps p as it was for its other users.
    Core_qmf::Qmf r = Core_qmf::copy(qmf_of(p));
    // update_qmf returns the quasi-manifold to go on with, so its result has to replace r before
    // the next cell is added.
    Core_qmf::iter([&](const Ncell& c, const Value& w) { r = Core_qmf::update_qmf(r, combine_vyrval, w, c); },
                   qmf_of(q));
    return Core_qmf::make_value(std::move(r), t);
}

Value count_any_qmf(const Value& v, CollRecord* q) {
    int n = 0;
    Core_qmf::iter(
        [&](const Ncell&, const Value& w) {
            // Only values are compared, so cells with equal values each count: looking for 4 among
            // 4, 7, 4 gives 2.
            if (Dispatch_sig::compare_vyr_value(w, v) == 0) ++n;
        },
        qmf_of(q));
    return Value::of_int(n);
}

Value take_qmf_ncell(CollRecord* q, Payload* c) {
    // A cell held with an undefined value is found and answers that value; only a cell that is
    // absent goes on to the error.
    if (const Value* v = Core_qmf::find_opt(qmf_of(q), Stub_gmap_ml::get_ncell(c))) return *v;
    Core_qmf::raise_written("Error: 'take: ncell not in qmf");
}

Value member_ncell_qmf(Payload* c, CollRecord* q) {
    return Valeur::of_bool(Core_qmf::mem(qmf_of(q), Stub_gmap_ml::get_ncell(c)));
}

// ---- traversals ----

Value map_funct_qmf(Funct* f, CollRecord* q) {
    // Holds a reference to f until the walk ends, since running f may drop the others. The
    // traversals below do the same.
    Rc<Funct> keep(f);
    return typed_as(q, Core_qmf::map([f](const Ncell&, const Value& v) { return f->call(v); }, qmf_of(q)));
}

Value mapindexed_funct_qmf(Funct* f, CollRecord* q) {
    Rc<Funct> keep(f);
    // f receives the cell first and then its value, and its answer becomes the new value of that
    // cell.
    return typed_as(q, Core_qmf::map([f](const Ncell& c, const Value& v) { return Valeur::app_2(f, cell_value(c), v); },
                                     qmf_of(q)));
}

Value iter_funct_qmf(Funct* f, CollRecord* q) {
    Rc<Funct> keep(f);
    Core_qmf::iter([f](const Ncell&, const Value& v) { f->call(v); }, qmf_of(q));
    return kIter;
}

Value iterindexed_funct_qmf(Funct* f, CollRecord* q) {
    Rc<Funct> keep(f);
    Core_qmf::iter([f](const Ncell& c, const Value& v) { Valeur::app_2(f, cell_value(c), v); }, qmf_of(q));
    return kIter;
}

Value fold_funct_any_qmf(Funct* f, const Value& a, CollRecord* q) {
    Rc<Funct> keep(f);
    // f takes the value first and the accumulator second, which matters when it is not symmetric.
    // With f(v, acc) = v - acc, a = 10 and values visited as 1 then 2, the steps are 1 - 10 = -9
    // and 2 - (-9) = 11.
    return Core_qmf::fold([f](const Ncell&, const Value& v, Value acc) { return Valeur::app_2(f, v, acc); }, qmf_of(q),
                          a);
}

Value foldindexed_funct_any_qmf(Funct* f, const Value& a, CollRecord* q) {
    Rc<Funct> keep(f);
    return Core_qmf::fold(
        [f](const Ncell& c, const Value& v, Value acc) { return Valeur::app_3(f, cell_value(c), v, acc); }, qmf_of(q),
        a);
}

Value foldD_funct_any_qmf_int(Funct* f, const Value& a, CollRecord* q, int32_t d) {
    Rc<Funct> keep(f);
    // Here d selects the dimension whose cells are folded. It is passed on without a range check.
    return Core_qmf::fold_d(
        d, [f](const Ncell&, const Value& v, Value acc) { return Valeur::app_2(f, v, acc); }, qmf_of(q), a);
}

Value forall_funct_qmf(Funct* f, CollRecord* q) {
    Rc<Funct> keep(f);
    return Valeur::of_bool(Core_qmf::forall([f](const Ncell&, const Value& v) { return truth(f, v); }, qmf_of(q)));
}

Value exists_funct_qmf(Funct* f, CollRecord* q) {
    Rc<Funct> keep(f);
    return Valeur::of_bool(Core_qmf::exists([f](const Ncell&, const Value& v) { return truth(f, v); }, qmf_of(q)));
}

// ---- queries ----

Value dim_qmf(CollRecord* q) { return Value::of_int(qmf_of(q).dim); }

// The types first (their uids), then the contents.
Value compareVyrVal_qmf_qmf(CollRecord* p, CollRecord* q) {
    int a = p->coll_type->uid, b = q->coll_type->uid;
    // Types with uids 3 and 8 answer -1 whatever they hold, so equal contents under different
    // types do not compare as equal.
    if (a != b) return Value::of_int(a < b ? -1 : 1);
    return Value::of_int(Core_qmf::compare(Dispatch_sig::compare_vyr_value, qmf_of(p), qmf_of(q)));
}

Value getGmapFrom_qmf(CollRecord* q) { return Stub_gmap_ml::build_gmap(qmf_of(q).g); }
Value size_qmf(CollRecord* q) { return Value::of_int(Core_qmf::size(qmf_of(q))); }
Value empty_qmf(CollRecord* q) { return Valeur::of_bool(Core_qmf::size(qmf_of(q)) == 0); }
// The truth value is emptiness itself: no cells gives true, one or more gives false.
Value val2bool_qmf(CollRecord* q) { return empty_qmf(q); }

Value hd_qmf(CollRecord* q) {
    // The test comes before hd so that an empty quasi-manifold answers an undefined value with a
    // reason; last and tl guard themselves the same way.
    if (Core_qmf::size(qmf_of(q)) == 0) return kHdEmpty;
    return Core_qmf::hd(qmf_of(q)).second;
}

Value last_qmf(CollRecord* q) {
    if (Core_qmf::size(qmf_of(q)) == 0) return kLastEmpty;
    return Core_qmf::last(qmf_of(q)).second;
}

Value tl_qmf(CollRecord* q) {
    if (Core_qmf::size(qmf_of(q)) == 0) return kTlEmpty;
    return typed_as(q, Core_qmf::tl(qmf_of(q)));
}

Value sequify_qmf(CollRecord* q) {
    std::vector<Value> e;
    for (auto& b : Core_qmf::to_list(qmf_of(q))) e.push_back(std::move(b.second));
    return Seq::make(std::move(e));
}

Value bagify_qmf(CollRecord* q) {
    // Cells are dropped and only their values enter the bag, with t replaced by the result of
    // add_b at each step.
    Core_bag::T t;
    Core_qmf::iter([&](const Ncell&, const Value& v) { t = Core_bag::add_b(v, t); }, qmf_of(q));
    return Bag::make(t);
}

// Slot i holds the cell whose value is element i of sequify: the cells in
// visiting order from the last slot backwards.
Value shape_qmf(CollRecord* q) {
    const Core_qmf::Qmf& x = qmf_of(q);
    const size_t n = static_cast<size_t>(Core_qmf::size(x));
    std::vector<Ncell> slots(n, Stub_gmap_ml::null_cell(x.g));
    size_t i = n;
    // The index is lowered before each store: with n = 3, the first cell visited lands in slot 2
    // and the last in slot 0. This relies on iter visiting exactly n cells, as one more would take
    // i below zero.
    Core_qmf::iter([&](const Ncell& c, const Value&) { slots[--i] = c; }, x);
    SGMapVertex* g = x.g;
    int dim = x.dim;
    Type::TypeDescriptor* t = q->coll_type;
    // The function captures the map, dimension, type and cells but not q, so it does not depend on
    // q's later contents. The map and the type are bare pointers and must outlive it.
    return Valeur::fun_1([g, dim, t, slots = std::move(slots)](const Value& s) {
        if (!s.is(Kind::Seq)) throw Global::Erreur("Error: shape (qmf): a sequence as argument is required");
        const ValueRun& e = Seq::elements(s.as_coll());
        // The sizes must agree before the loop, which indexes slots by the position in the
        // sequence.
        if (e.size() != slots.size())
            throw Global::Erreur("shape (qmf) : argument is not of the same size of the original");
        // A new quasi-manifold is created on the same map at each call, so results of separate
        // calls do not share bindings made here.
        Core_qmf::Qmf r = Core_qmf::create_qmf(g, dim);
        for (size_t k = 0; k < e.size(); ++k) Core_qmf::add(r, slots[k], e[k]);
        return Core_qmf::make_value(std::move(r), t);
    });
}

}  // namespace Qmf
