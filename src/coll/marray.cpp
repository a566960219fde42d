/*
 * Implements the array builtins over a counted record that points at a counted element store. Many
 * cases read the store through E::of and give a new vector to make, often through typed_as, which
 * carries over the array's type; algorithms shared with other runs come from Run_ops, tied to
 * arrays by Kind_array. set_pos and endcons_step write into an existing store, the first whoever
 * shares it, the second when nobody does. init must run before the shared empty array is used; it
 * also installs the type's functions and registers the cases with the dispatcher.
 */
#include "coll/marray.h"

#include "builtins/dispatch.h"
#include "coll/elem_array.h"
#include "coll/run_ops.h"
#include "coll/seq.h"
#include "coll/type_array.h"
#include "core/dispatch_sig.h"
#include "core/global.h"

#define VYR_MODULE "Marray"

namespace Marray {

namespace E = Elem_array;
using Vec = std::vector<Value>;

namespace {

Value* empty_array_value = nullptr;

// What the generic run algorithms need to know about arrays: how to read the elements, how to
// build a result of a given type, and the word for the kind.
struct Kind_array {
    static const ValueRun& elems(const CollRecord* a) { return E::of(a); }
    static Value make(Vec e, Type::TypeDescriptor* t) { return Marray::make(std::move(e), t); }
    static constexpr const char* word = "array";
};
using R = Run_ops::Run<Kind_array>;

// Keeps the type of a, so an operation on an array of a derived type answers with that derived
// type and not with plain 'array.
Value typed_as(const CollRecord* a, Vec e) { return make(std::move(e), a->coll_type); }
// A new array value over a's own store.
Value same_store(CollRecord* a) { return Value::coll(Kind::Array, new CollRecord(a->contents, a->coll_type)); }

// Shared by take and set_pos, so both report the same text.
[[noreturn]] void out_of_range() { throw Global::Erreur("marray: take: out of range"); }

}  // namespace

Value make(std::vector<Value> elems, Type::TypeDescriptor* t) {
    return Valeur::make_seqarr(Kind::Array, std::move(elems), t ? t : Type_array::array());
}

// Dereferences a pointer that is null until init has run, so it must not be called earlier in
// start-up.
const Value& empty() { return *empty_array_value; }

// The type's position predicate must be a function before the couples are looked at; the couples
// are then turned into an element vector and typed 'array.
Value extension_array(const std::vector<Value>& couples) {
    if (!Type_array::array()->pospred.is_funct()) Valeur::error_bad_type("funct", Type_array::array()->pospred);
    return make(E::from_couples(couples, "extension_array", "default value in array extension"));
}

// ---- the cases proper to arrays ----

Value setpos_array_int_any(CollRecord* a, int32_t i, const Value& v) {
    ValueRun& e = E::of(a);
    // The sign is tested before the cast, since a negative index cast to size_t would become a
    // huge number. With three elements, 0 to 2 pass.
    if (i < 0 || static_cast<size_t>(i) >= e.size()) out_of_range();
    // The old element may be the last hold on something that v needs:
    // replace first, release after.
    Value old = std::move(e[static_cast<size_t>(i)]);
    e[static_cast<size_t>(i)] = v;
    // The returned copy is made before old is destroyed at the end of the scope. When v refers to
    // a part of the element being replaced, old keeps that part alive until then.
    return v;
}

Value take_array_int(CollRecord* a, int32_t i) {
    const ValueRun& e = E::of(a);
    if (i < 0 || static_cast<size_t>(i) >= e.size()) out_of_range();
    return e[static_cast<size_t>(i)];
}

Value endcons_array_any(CollRecord* a, const Value& x) { return typed_as(a, E::snoc(E::of(a), x)); }
// Both counts must be 1 for the push in place. The record's count shows that acc alone holds this
// array value; the store's count rules out a second record over the same elements, as padding to
// the same length creates. Testing the record alone would let the push show through that other
// array.
void endcons_step(Value& acc, const Value& x) {
    if (Valeur::is_array(acc)) {
        CollRecord* a = acc.as_coll();
        if (a->rc == 1 && a->contents->rc == 1) {
            E::of(a).push_back(x);
            return;
        }
    }
    // A shared array is copied by the ordinary builtin. acc then holds the fresh copy, so later
    // steps of the same chain can push in place instead of copying again.
    acc = Dispatch::bi_endcons(acc, x);
}
Value copy_array(CollRecord* a) { return typed_as(a, E::of(a).to_vector()); }
// Also copies the elements, but unlike copy_array it drops a derived type: the result is typed
// 'array.
Value arrayify_array(CollRecord* a) { return make(E::of(a).to_vector()); }
Value arrayify_seq(CollRecord* s) { return make(E::of(s).to_vector()); }
Value arrayify_string(const std::string& s) { return make(E::chars(s)); }
// The fallback for values with no case of their own: the value becomes the single element of a new
// array, so 5 gives an array of length 1.
Value arrayify_any(const Value& x) { return make({x}); }
Value sequify_array(CollRecord* a) { return Seq::make(E::of(a).to_vector()); }
Value cons_any_array(const Value& x, CollRecord* a) { return typed_as(a, E::cons(x, E::of(a))); }

Value join_array_array(CollRecord* a, CollRecord* b) { return R::append(a, b); }
Value join_array_any(CollRecord* a, const Value& x) { return typed_as(a, E::snoc(E::of(a), x)); }
Value join_any_array(const Value& x, CollRecord* a) { return typed_as(a, E::cons(x, E::of(a))); }

// The returned function remembers the size and the type, not the array, so a later set_pos on a
// does not affect it and a is not kept alive. It takes a sequence of exactly n elements and copies
// them into a new array each time it is called.
Value shape_array(CollRecord* a) {
    size_t n = E::of(a).size();
    Type::TypeDescriptor* t = a->coll_type;
    return Valeur::fun_1([n, t](const Value& v) -> Value {
        if (!Valeur::is_seq(v)) throw Global::Erreur("shape (array) : a sequence as argument is required");
        const ValueRun& e = E::of(v.as_coll());
        if (e.size() != n) throw Global::Erreur("shape (array) : argument is not of the same size of the original");
        return make(e.to_vector(), t);
    });
}

// Removes one level of nesting: the elements 1, [2, [3]] become 1, 2, [3]. As inner arrays are
// copied and not entered again, an array that holds itself is flattened in finite time.
Value flatten_array(CollRecord* a) {
    Vec r;
    const ValueRun& e = E::of(a);
    for (size_t i = 0; i < e.size(); ++i) {
        // A counted copy, which the branch for plain elements can then move into the result.
        Value x = e[i];
        if (Valeur::is_array(x)) {
            const ValueRun& inner = E::of(x.as_coll());
            r.insert(r.end(), inner.begin(), inner.end());
        } else {
            r.push_back(std::move(x));
        }
    }
    return typed_as(a, std::move(r));
}

Value neighbors_array_int(CollRecord* a, int32_t i) { return R::neighbors(a, i); }

Value partition_int_array(int32_t k, CollRecord* a) {
    // Zero and negative sizes give an undef value, where iota below raises an error for its
    // negative argument.
    if (k <= 0) return Value::undef("partition: bad negative argument");
    return typed_as(a, R::parts(k, a));
}

// The groups come back in a sequence, while partition by size puts its parts in an array of a's
// type.
Value partition_funct_array(Funct* f, CollRecord* a) { return Seq::make(R::split(f, a)); }

Value sort_funct_array(Funct* cmp, CollRecord* a) { return R::sort(cmp, a); }

// A collection of another kind gives its elements, in its own order, to an
// array that is then sorted: sorting a set or a bag sorts what it holds.
// (Converting with arrayify would hold the collection as one element and
// never apply the comparison.)
Value sort_funct_any(Funct* cmp, const Value& x) {
    if (!x.is_collection()) throw Global::Erreur("sort: second argument must be a collection");
    // The conversion goes through the dispatcher, so each kind decides its own element order. The
    // result is checked, because the next step reads it as a run of elements.
    Value s = Dispatch_sig::sequify(x);
    if (!Valeur::is_seq(s)) Valeur::error_bad_type("seq", s);
    // arr owns the copied elements while the sort works through a raw record pointer and calls the
    // user's comparison.
    Value arr = make(E::of(s.as_coll()).to_vector());
    return sort_funct_array(cmp, arr.as_coll());
}

// ---- the cases computed as for sequences ----

Value append_array_array(CollRecord* a, CollRecord* b) { return join_array_array(a, b); }

// The k generated numbers come first and the elements of a follow, so k = 3 on an array of two
// gives five elements. Zero is accepted and gives a plain copy.
Value iota_int_array(int32_t k, CollRecord* a) {
    if (k < 0) throw Global::Erreur("iota_array with a negative argument");
    Vec e = E::iota(k);
    const ValueRun& tail = E::of(a);
    e.insert(e.end(), tail.begin(), tail.end());
    return typed_as(a, std::move(e));
}

Value val2bool_array(CollRecord* a) { return R::val2bool(a); }
Value size_array(CollRecord* a) { return R::size(a); }
Value empty_array(CollRecord* a) { return R::empty(a); }
Value count_any_array(const Value& x, CollRecord* a) { return R::count(x, a); }
Value member_any_array(const Value& x, CollRecord* a) { return R::member(x, a); }

// The answer is an integer ordering result, not a boolean, and both types are handed to the
// comparison along with the elements.
Value compareVyrVal_array_array(CollRecord* a, CollRecord* b) {
    return Value::of_int(E::compare(a->coll_type, E::of(a), b->coll_type, E::of(b)));
}

Value random_array(CollRecord* a) { return R::random(a); }
Value hd_array(CollRecord* a) { return R::hd(a); }
Value tl_array(CollRecord* a) { return R::tl(a); }

Value last_array(CollRecord* a) {
    const ValueRun& e = E::of(a);
    // The empty test must come first, since back on an empty run has no element to return.
    return e.empty() ? Value::undef("last array") : e.back();
}

Value left_array_int(CollRecord* a, int32_t i) { return R::left(a, i); }
Value right_array_int(CollRecord* a, int32_t i) { return R::right(a, i); }
Value leftq_array_int(CollRecord* a, int32_t i) { return R::leftq(a, i); }
Value rightq_array_int(CollRecord* a, int32_t i) { return R::rightq(a, i); }
Value map_funct_array(Funct* f, CollRecord* a) { return R::map(f, a); }
Value mapindexed_funct_array(Funct* f, CollRecord* a) { return R::mapi(f, a); }
Value filter_funct_array(Funct* f, CollRecord* a) { return R::filter(f, a); }
Value iter_funct_array(Funct* f, CollRecord* a) { return R::iter(f, a); }
Value iterindexed_funct_array(Funct* f, CollRecord* a) { return R::iteri(f, a); }
Value fold_funct_any_array(Funct* f, const Value& z, CollRecord* a) { return R::fold(f, z, a); }
Value foldindexed_funct_any_array(Funct* f, const Value& z, CollRecord* a) { return R::foldi(f, z, a); }
Value forall_funct_array(Funct* f, CollRecord* a) { return R::forall(f, a); }
Value exists_funct_array(Funct* f, CollRecord* a) { return R::exists(f, a); }
Value reverse_array(CollRecord* a) { return R::reverse(a); }
Value rotateleft_array(CollRecord* a) { return typed_as(a, E::rotate_left(E::of(a))); }
Value rotateright_array(CollRecord* a) { return typed_as(a, E::rotate_right(E::of(a))); }
// The flag chooses the side. same_store is passed for the case where m is already the array's
// length: the result is then a new record over the same store, and a set_pos through either one is
// seen by both.
Value padLeft_array_int_any(CollRecord* a, int32_t m, const Value& x) { return R::pad(true, a, m, x, same_store); }
Value padRight_array_int_any(CollRecord* a, int32_t m, const Value& x) { return R::pad(false, a, m, x, same_store); }

// ---- start-up ----

namespace {

// The cases of this module's kinds in the lists of the builtins every kind
// may serve.
std::vector<Dispatch::Def> kind_cases() {
    namespace P = Dispatch::P;
    // These builtins keep one list for all kinds, so their cases are handed over through
    // add_kind_cases and not by the registrations below.
    return {
        {"val2bool", 1, {VYR_MODULE_CASE(val2bool_array, P::Array)}},
        {"compareVyrVal", 2, {VYR_MODULE_CASE(compareVyrVal_array_array, P::Array, P::Array)}},
        {"random", 1, {VYR_MODULE_CASE(random_array, P::Array)}},
    };
}

void register_implementations() {
    namespace P = Dispatch::P;
    // The patterns after each name must follow the C++ parameters in order and type: Array for a
    // record, Int for int32_t, Funct for a function, Any for a Value.
    VYR_REGISTER(setpos_array_int_any, P::Array, P::Int, P::Any);
    VYR_REGISTER(take_array_int, P::Array, P::Int);
    VYR_REGISTER(endcons_array_any, P::Array, P::Any);
    VYR_REGISTER(copy_array, P::Array);
    VYR_REGISTER(arrayify_array, P::Array);
    VYR_REGISTER(arrayify_seq, P::Seq);
    VYR_REGISTER(arrayify_string, P::String);
    VYR_REGISTER(arrayify_any, P::Any);
    VYR_REGISTER(sequify_array, P::Array);
    VYR_REGISTER(cons_any_array, P::Any, P::Array);
    VYR_REGISTER(join_array_array, P::Array, P::Array);
    VYR_REGISTER(join_array_any, P::Array, P::Any);
    VYR_REGISTER(join_any_array, P::Any, P::Array);
    VYR_REGISTER(shape_array, P::Array);
    VYR_REGISTER(flatten_array, P::Array);
    VYR_REGISTER(neighbors_array_int, P::Array, P::Int);
    VYR_REGISTER(partition_int_array, P::Int, P::Array);
    VYR_REGISTER(partition_funct_array, P::Funct, P::Array);
    VYR_REGISTER(sort_funct_array, P::Funct, P::Array);
    VYR_REGISTER(sort_funct_any, P::Funct, P::Any);
    VYR_REGISTER(append_array_array, P::Array, P::Array);
    VYR_REGISTER(iota_int_array, P::Int, P::Array);
    VYR_REGISTER(size_array, P::Array);
    VYR_REGISTER(empty_array, P::Array);
    VYR_REGISTER(count_any_array, P::Any, P::Array);
    VYR_REGISTER(member_any_array, P::Any, P::Array);
    VYR_REGISTER(hd_array, P::Array);
    VYR_REGISTER(tl_array, P::Array);
    VYR_REGISTER(last_array, P::Array);
    VYR_REGISTER(left_array_int, P::Array, P::Int);
    VYR_REGISTER(right_array_int, P::Array, P::Int);
    VYR_REGISTER(leftq_array_int, P::Array, P::Int);
    VYR_REGISTER(rightq_array_int, P::Array, P::Int);
    VYR_REGISTER(map_funct_array, P::Funct, P::Array);
    VYR_REGISTER(mapindexed_funct_array, P::Funct, P::Array);
    VYR_REGISTER(filter_funct_array, P::Funct, P::Array);
    VYR_REGISTER(iter_funct_array, P::Funct, P::Array);
    VYR_REGISTER(iterindexed_funct_array, P::Funct, P::Array);
    VYR_REGISTER(fold_funct_any_array, P::Funct, P::Any, P::Array);
    VYR_REGISTER(foldindexed_funct_any_array, P::Funct, P::Any, P::Array);
    VYR_REGISTER(forall_funct_array, P::Funct, P::Array);
    VYR_REGISTER(exists_funct_array, P::Funct, P::Array);
    VYR_REGISTER(reverse_array, P::Array);
    VYR_REGISTER(rotateleft_array, P::Array);
    VYR_REGISTER(rotateright_array, P::Array);
    VYR_REGISTER(padLeft_array_int_any, P::Array, P::Int, P::Any);
    VYR_REGISTER(padRight_array_int_any, P::Array, P::Int, P::Any);

    Dispatch::add_kind_cases(kind_cases);
}

}  // namespace

void init() {
    Global::register_version("$RCSfile: marray.cpp,v $", "$Revision: 1.1 $", "$Date: 2026-12-26 15:00:00 $");
    // Allocated once and never deleted, so the value and its record outlast every user of the
    // empty array. It must exist before the type's empty function below can be called.
    empty_array_value = new Value(make({}));
    empty_array_value->as_coll()->make_immortal();
    Type::TypeDescriptor* t = Type_array::array();
    t->empty = [] { return empty(); };
    t->make = extension_array;
    // Goes through the dispatcher and not straight to a case here, so the type's conversion
    // accepts whatever arrayify accepts.
    t->xxxify = Valeur::fun_1([](const Value& v) { return Dispatch_sig::arrayify(v); });
    register_implementations();
}

}  // namespace Marray
