/*
 * Implements records as operations on a keyed tree, and colour arithmetic on top of them. A
 * typical builtin takes the tree out of its CollRecord, reads it or builds a new one, and wraps
 * the result with the type of its argument. Builtins that call a user function hold that function,
 * and often the tree too, in a local for the length of the walk. Colours are ordinary records
 * built by one helper that clamps the components. init fills in the operations of the 'record type
 * and registers the implementations with the dispatcher.
 */
#include "coll/rec.h"

#include <cmath>

#include "builtins/dispatch.h"
#include "coll/seq.h"
#include "coll/type_rec.h"
#include "coll/value_order.h"
#include "core/auxfct.h"
#include "core/dispatch_sig.h"
#include "core/global.h"
#include "core/printer.h"

#define VYR_MODULE "Rec"

namespace Rec {

namespace {

using Core_rec::Field;
using Core_rec::N;
using Core_rec::T;
using Core_rec::Tree;

const T& tree(const CollRecord* r) { return Core_rec::of(r); }
Value typed_as(const CollRecord* r, T t) { return Core_rec::make(std::move(t), r->coll_type); }

// For messages that do not depend on the arguments: the callers keep the result in a static and
// hand out the same value each time, hence the immortal mark.
Value shared_undef(const char* reason) {
    Bytes* b = new Bytes(reason);
    b->make_immortal();
    return Value::undef(b);
}

bool truth(const Value& v) { return Auxfct::bool_from_val(v); }

// The tree of the same shape with each value replaced by f(node), f called
// from the greatest key down.
template <class F>
T map_descending(const T& t, F& f) {
    if (!t) return t;
    // Right subtree, node, left subtree: this order is what makes f see the greatest key first, so
    // it must not be changed while f may have effects. Keys and the stored height are reused as
    // they are, so no key is compared and nothing is rebalanced.
    T r = map_descending(t->r, f);
    Value v = f(*t);
    T l = map_descending(t->l, f);
    return Tree::node(l, t->k, v, r, t->h);
}

// ---- colours ----

const Value& key_b() {
    // Built on the first call and shared from then on, so looking up a component does not create a
    // new symbol each time. The other two keys work the same way.
    static const Value v = [] {
        Value s = Value::symbol("b");
        s.object()->make_immortal();
        return s;
    }();
    return v;
}
const Value& key_g() {
    static const Value v = [] {
        Value s = Value::symbol("g");
        s.object()->make_immortal();
        return s;
    }();
    return v;
}
const Value& key_r() {
    static const Value v = [] {
        Value s = Value::symbol("r");
        s.object()->make_immortal();
        return s;
    }();
    return v;
}

// min(1.0, x), then max with 0.0, in the generic order of floats (where
// NaN is below every number): NaN gives 0.0.
double clamp(double x) {
    // 1.5 is not below 1.0 and becomes 1.0; -0.2 passes this line and becomes 0.0 on the next. The
    // isnan test is needed because NaN < 1.0 is false, which would turn NaN into 1.0.
    double m = std::isnan(x) || x < 1.0 ? x : 1.0;
    return std::isnan(m) || m < 0.0 ? 0.0 : m;
}

// Clamping happens here, so the arithmetic builtins may pass raw results outside [0, 1].
Value colour(double r, double g, double b) {
    T t = Core_rec::add(key_b(), Value::of_float(clamp(b)), T());
    t = Core_rec::add(key_g(), Value::of_float(clamp(g)), t);
    t = Core_rec::add(key_r(), Value::of_float(clamp(r)), t);
    return make(std::move(t));
}

// The component of c, or none.
bool component(const CollRecord* c, const Value& key, double& out) {
    const N* n = Core_rec::find(key, tree(c));
    if (!n) return false;
    out = Valeur::to_float(n->p);
    return true;
}

// The colour op(a_i, b_i) over the components b, g, r, each read from the
// second colour first; a missing one gives the undefined value `missing`.
template <class Op>
Value combine(const CollRecord* a, const CollRecord* b, const Value& missing, Op op) {
    double out[3];
    const Value* keys[3] = {&key_b(), &key_g(), &key_r()};
    for (int i = 0; i < 3; ++i) {
        double x, y;
        // The short circuit guarantees that x and y are both set when op runs. Reading b before a
        // also decides which operand's type error is raised when both hold a component that is not
        // a float.
        if (!component(b, *keys[i], y) || !component(a, *keys[i], x)) return missing;
        out[i] = op(x, y);
    }
    // out follows the order of keys, so index 0 is b and index 2 is r, while colour takes r first;
    // hence the reversed indices.
    return colour(out[2], out[1], out[0]);
}

const Value& mult_missing() {
    static const Value v = shared_undef("Rec: multColor: invalid argument, waiting for a color");
    return v;
}
const Value& add_missing() {
    static const Value v = shared_undef("Rec: addColor: invalid argument, waiting for a color");
    return v;
}
const Value& sub_missing() {
    static const Value v = shared_undef("Rec: subColor: invalid argument, waiting for a color");
    return v;
}

}  // namespace

Value make(T t) { return Core_rec::make(std::move(t), Type_rec::record()); }

Value empty_record() {
    // The value is held through a pointer that is never deleted, so no destructor runs for it at
    // program exit and the shared empty record stays usable until the end.
    static const Value* v = [] {
        Value e = make(T());
        e.object()->make_immortal();
        return new Value(e);
    }();
    return *v;
}

Value extension_record_generic(Type::TypeDescriptor* d, const std::vector<Value>& couples) {
    // pospred is read at each call, not when the type is set up, and must be a function before the
    // couples are checked against it.
    if (!d->pospred.is_funct()) Valeur::error_bad_type("funct", d->pospred);
    Type::check_vplist(d->name, d->pospred, couples);
    // Couples sorted by key, one way or the other, are a run whose
    // insertions build a known tree.
    size_t n = couples.size();
    auto field = [&](size_t i) {
        const ValueRun& kv = Valeur::to_seqarr(couples[i]);
        return Field{kv[0], kv[1]};
    };
    if (Tree::ascending_total(n, [&](size_t i) -> const Value& { return field(i).k; }))
        return Core_rec::make(Tree::inserted_upwards(n, field), d);
    // field(n - 1 - i) reads the couples backwards: with three couples, i = 0 reads the last one.
    // Keys given as c, b, a are therefore seen as a, b, c and pass the ascending test.
    if (Tree::ascending_total(n, [&](size_t i) -> const Value& { return field(n - 1 - i).k; }))
        return Core_rec::make(Tree::inserted_downwards(n, [&](size_t i) { return field(n - 1 - i); }), d);
    // Keys in mixed order are inserted one by one in the order given, which is what lets a later
    // couple override an earlier one with an equal key.
    T t;
    for (const Value& c : couples) {
        const ValueRun& kv = Valeur::to_seqarr(c);
        t = Core_rec::add(kv[0], kv[1], t);
    }
    return Core_rec::make(std::move(t), d);
}

Value empty_rec(CollRecord* r) { return Valeur::of_bool(!tree(r)); }
Value val2bool_rec(CollRecord* r) { return Valeur::of_bool(static_cast<bool>(tree(r))); }
Value size_rec(CollRecord* r) { return Value::of_int(Core_rec::size(tree(r))); }

Value hd_rec(CollRecord* r) {
    static const Value empty = shared_undef("hd on empty rec");
    // The first field's value is returned, not its key; the size test comes first so that an empty
    // record gives the undefined value instead of reaching Core_rec::hd.
    if (Core_rec::size(tree(r)) == 0) return empty;
    return Core_rec::hd(tree(r)).second;
}

Value tl_rec(CollRecord* r) {
    static const Value empty = shared_undef("tl on empty rec");
    if (Core_rec::size(tree(r)) == 0) return empty;
    return typed_as(r, Core_rec::tl(tree(r)));
}

Value take_rec_any(CollRecord* r, const Value& k) {
    if (const N* n = Core_rec::find(k, tree(r))) return n->p;
    // Built afresh for each miss, unlike the shared undefined values above, because the text
    // contains the key.
    return Value::undef("take: unknown field '" + Valeur::to_string(Printer::uprsvalue(k)) + "' in record");
}

Value setfield_rec_any_any(CollRecord* r, const Value& k, const Value& v) {
    return typed_as(r, Core_rec::add(k, v, tree(r)));
}

Value removeField_any_rec(const Value& k, CollRecord* r) {
    // Keys are matched by the generic order, not by identity. An absent key is no error: every
    // node passes the test and the result has the same fields.
    return typed_as(r, Core_rec::rebuilt_keeping(tree(r), [&](const N& n) { return Value_order::compare(n.k, k) != 0; }));
}

Value add_rec_rec(CollRecord* a, CollRecord* b) {
    Type::TypeDescriptor* t = Type::commontype(a->coll_type, b->coll_type);
    // The fields of b are added onto the tree of a, so b wins where both have a key: {x: 1, y: 2}
    // plus {y: 3, z: 4} gives {x: 1, y: 3, z: 4}. The result's type is the common type, not that
    // of a.
    T merged = Tree::fold(tree(b), tree(a), [](const N& n, T acc) { return Core_rec::add(n.k, n.p, acc); });
    return Core_rec::make(std::move(merged), t);
}

Value equal_rec_rec(CollRecord* a, CollRecord* b) {
    return Valeur::of_bool(Core_rec::equal(Dispatch_sig::equal_vyr_value, tree(a), tree(b)));
}

// The older type first; then the fields.
Value compareVyrVal_rec_rec(CollRecord* a, CollRecord* b) {
    // A nonzero type comparison settles the order, so fields are compared only between records
    // whose types compare equal.
    if (int c = Valeur::compare_type(a->coll_type, b->coll_type)) return Value::of_int(c);
    return Value::of_int(Core_rec::compare(tree(a), tree(b)));
}

Value sequify_rec(CollRecord* r) {
    std::vector<Value> values;
    Tree::iter(tree(r), [&](const N& n) { values.push_back(n.p); });
    return Seq::make(std::move(values));
}

Value shape_rec(CollRecord* r) {
    std::vector<Value> keys = Tree::elements(tree(r));
    // Computed before the keys are moved into the closure and kept there, so each later call can
    // choose the way of building without comparing the keys again.
    bool run = Tree::ascending_total(keys.size(), [&](size_t i) -> const Value& { return keys[i]; });
    Type::TypeDescriptor* type = r->coll_type;
    // The closure keeps the keys and the type but not the record, so the old field values are not
    // held. Element i of the sequence becomes the value of keys[i].
    return Valeur::fun_1([keys = std::move(keys), run, type](const Value& s) -> Value {
        if (!Valeur::is_seq(s)) return Valeur::raise_error("shape (record) : a sequence as argument is required");
        const ValueRun& e = Valeur::to_seqarr(s);
        if (e.size() != keys.size())
            return Valeur::raise_error("shape (record) : argument is not of the same size of the original");
        T t;
        if (run) {
            t = Tree::inserted_upwards(keys.size(), [&](size_t i) { return Field{keys[i], e[i]}; });
        } else {
            for (size_t i = 0; i < keys.size(); ++i) t = Core_rec::add(keys[i], e[i], t);
        }
        return Core_rec::make(std::move(t), type);
    });
}

Value map_funct_rec(Funct* f, CollRecord* r) {
    // Holds f for the whole walk, since the code it runs might drop the last other reference to
    // it. The other builtins with a function argument do the same.
    Rc<Funct> keep(f);
    auto g = [&](const N& n) { return f->call(n.p); };
    return typed_as(r, map_descending(tree(r), g));
}

Value mapindexed_funct_rec(Funct* f, CollRecord* r) {
    Rc<Funct> keep(f);
    Valeur::PairSteps step(f);
    auto g = [&](const N& n) { return step(n.k, n.p); };
    return typed_as(r, map_descending(tree(r), g));
}

Value iter_funct_rec(Funct* f, CollRecord* r) {
    static const Value done = shared_undef("iter rec");
    Rc<Funct> keep(f);
    // The walk runs on a local handle to the tree, so it does not depend on r staying alive while
    // f runs.
    T t = tree(r);
    Tree::iter(t, [&](const N& n) { f->call(n.p); });
    return done;
}

Value iterindexed_funct_rec(Funct* f, CollRecord* r) {
    static const Value done = shared_undef("iterindexed rc");
    Rc<Funct> keep(f);
    T t = tree(r);
    Valeur::PairSteps step(f);
    Tree::iter(t, [&](const N& n) { step(n.k, n.p); });
    return done;
}

Value fold_funct_any_rec(Funct* f, const Value& z, CollRecord* r) {
    Rc<Funct> keep(f);
    T t = tree(r);
    Valeur::PairSteps step(f);
    // f receives the value first and the accumulator second. With values 1, 2, 3 in ascending key
    // order the calls are f(3, z), then f(2, that result), then f(1, that result).
    return Tree::fold(t, z, [&](const N& n, Value acc) { return step(n.p, std::move(acc)); });
}

Value foldindexed_funct_any_rec(Funct* f, const Value& z, CollRecord* r) {
    Rc<Funct> keep(f);
    T t = tree(r);
    // Here f takes three arguments: key, value, accumulator.
    return Tree::fold(t, z, [&](const N& n, Value acc) { return Valeur::app_3_owned(f, n.k, n.p, std::move(acc)); });
}

Value forall_funct_rec(Funct* f, CollRecord* r) {
    Rc<Funct> keep(f);
    T t = tree(r);
    return Valeur::of_bool(Core_rec::descending_while(t, [&](const N& n) { return truth(f->call(n.p)); }));
}

Value exists_funct_rec(Funct* f, CollRecord* r) {
    Rc<Funct> keep(f);
    T t = tree(r);
    // The walk of forall with both the test and the result negated: it goes on while f answers
    // false, so a field that satisfies f ends it and makes the answer true.
    return Valeur::of_bool(!Core_rec::descending_while(t, [&](const N& n) { return !truth(f->call(n.p)); }));
}

Value filter_funct_rec(Funct* f, CollRecord* r) {
    Rc<Funct> keep(f);
    T t = tree(r);
    return typed_as(r, Core_rec::rebuilt_keeping(t, [&](const N& n) { return truth(f->call(n.p)); }));
}

// ---- colours ----

Value color_float_float_float(double r, double g, double b) { return colour(r, g, b); }

// The divisor is a double, so no integer division occurs: 51 gives 0.2 and 255 gives 1.0, while
// 300 gives about 1.18 and is clamped to 1.0.
Value color_int_int_int(int32_t r, int32_t g, int32_t b) { return colour(r / 255.0, g / 255.0, b / 255.0); }

Value multColor_rec_rec(CollRecord* a, CollRecord* b) {
    return combine(a, b, mult_missing(), [](double x, double y) { return x * y; });
}

Value multColor_float_rec(double x, CollRecord* c) {
    // The colour is passed as both operands and the second component is ignored, which reuses the
    // checks of combine. A factor of 2 on 0.8 gives 1.6, stored as 1.0.
    return combine(c, c, mult_missing(), [x](double v, double) { return v * x; });
}

Value addColor_rec_rec(CollRecord* a, CollRecord* b) {
    return combine(a, b, add_missing(), [](double x, double y) { return x + y; });
}

Value subColor_rec_rec(CollRecord* a, CollRecord* b) {
    // The order of the operands matters here: x comes from a and y from b. 0.2 - 0.5 is negative
    // and is stored as 0.0.
    return combine(a, b, sub_missing(), [](double x, double y) { return x - y; });
}

namespace {

// The cases of this module's kinds in the lists of the builtins every kind
// may serve.
std::vector<Dispatch::Def> kind_cases() {
    namespace P = Dispatch::P;
    return {
        {"val2bool", 1, {VYR_MODULE_CASE(val2bool_rec, P::Rec)}},
        {"add", 2, {VYR_MODULE_CASE(add_rec_rec, P::Rec, P::Rec)}},
        {"compareVyrVal", 2, {VYR_MODULE_CASE(compareVyrVal_rec_rec, P::Rec, P::Rec)}},
    };
}

}  // namespace

void init() {
    Global::register_version("$RCSfile: rec.cpp,v $", "$Revision: 1.1 $", "$Date: 2026-12-26 16:00:00 $");
    Type::TypeDescriptor* t = Type_rec::record();
    // The three closures capture or look up the type itself, so the predicate and make work on the
    // same descriptor that they are installed in.
    t->pred = Type::wrap_pred([t](const Value& v) { return Type::coll_pred(t, v); });
    t->empty = [] { return empty_record(); };
    t->make = [t](const std::vector<Value>& couples) { return extension_record_generic(t, couples); };

    namespace P = Dispatch::P;
    VYR_REGISTER(empty_rec, P::Rec);
    VYR_REGISTER(size_rec, P::Rec);
    VYR_REGISTER(hd_rec, P::Rec);
    VYR_REGISTER(tl_rec, P::Rec);
    VYR_REGISTER(take_rec_any, P::Rec, P::Any);
    VYR_REGISTER(sequify_rec, P::Rec);
    VYR_REGISTER(shape_rec, P::Rec);
    VYR_REGISTER(map_funct_rec, P::Funct, P::Rec);
    VYR_REGISTER(mapindexed_funct_rec, P::Funct, P::Rec);
    VYR_REGISTER(iter_funct_rec, P::Funct, P::Rec);
    VYR_REGISTER(iterindexed_funct_rec, P::Funct, P::Rec);
    VYR_REGISTER(fold_funct_any_rec, P::Funct, P::Any, P::Rec);
    VYR_REGISTER(foldindexed_funct_any_rec, P::Funct, P::Any, P::Rec);
    VYR_REGISTER(forall_funct_rec, P::Funct, P::Rec);
    VYR_REGISTER(exists_funct_rec, P::Funct, P::Rec);
    VYR_REGISTER(filter_funct_rec, P::Funct, P::Rec);

    Dispatch::add_kind_cases(kind_cases);
}

}  // namespace Rec
