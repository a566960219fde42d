/*
 * Implements rings on top of an element array held by RingContents. Whole-run operations such as
 * map, fold, filter and append go to the shared Run_ops code through a small adaptor, while
 * neighbour access goes through Core_ring::get. cons and tl also have owned variants that try to
 * change the ring in place and fall back to the copying version. init must run before empty() is
 * used, because it creates the shared empty ring; it also completes the ring type and registers
 * the implementations.
 */
#include "coll/ring.h"

#include "builtins/dispatch.h"
#include "coll/core_ring.h"
#include "coll/elem_array.h"
#include "coll/run_ops.h"
#include "coll/seq.h"
#include "coll/type_ring.h"
#include "coll/type_seq.h"
#include "core/dispatch_sig.h"
#include "core/global.h"

#define VYR_MODULE "Ring"

namespace Ring {

namespace E = Elem_array;
using Core_ring::RingContents;
using Vec = std::vector<Value>;

namespace {

// Null until init sets it; empty() dereferences it without a test.
Value* empty_ring_value = nullptr;

const RingContents& contents(const CollRecord* r) { return Core_ring::of(r); }
const ValueRun& elems(const CollRecord* r) { return contents(r).elems(); }
Value wrap(Rc<RingContents> c, Type::TypeDescriptor* t) { return Value::coll(Kind::Ring, new CollRecord(std::move(c), t)); }
Value typed_as(const CollRecord* r, Vec e) { return make(std::move(e), r->coll_type); }
// Wraps the same record again, for operations that leave the ring as it is; no elements are
// copied.
Value itself(CollRecord* r) { return Value::coll(Kind::Ring, r); }

// What Run_ops::Run needs to know about a ring: how to read its elements, how to build one, and
// the word for it. Ring::make is qualified on purpose, since a plain make would find this struct's
// own member and call itself without end.
struct Kind_ring {
    static const ValueRun& elems(const CollRecord* r) { return Core_ring::of(r).elems(); }
    static Value make(Vec e, Type::TypeDescriptor* t) { return Ring::make(std::move(e), t); }
    static constexpr const char* word = "ring";
};
using R = Run_ops::Run<Kind_ring>;
// The cast is unchecked: s must be a sequence whose contents are a ValueArray. The handle shares
// that array with s, so nothing is copied.
Rc<ValueArray> array_of(const CollRecord* s) { return Rc<ValueArray>(static_cast<ValueArray*>(s->contents.get())); }

}  // namespace

Value make(std::vector<Value> elems, Type::TypeDescriptor* t) {
    // A null type means the plain ring type; typed_as passes the type of its argument instead, so
    // derived rings keep theirs.
    return wrap(Core_ring::ring_of_vector(std::move(elems)), t ? t : Type_ring::ring());
}

const Value& empty() { return *empty_ring_value; }

Value extension_ring(const std::vector<Value>& couples) {
    if (!Type_ring::ring()->pospred.is_funct()) Valeur::error_bad_type("funct", Type_ring::ring()->pospred);
    return make(E::from_couples(couples, "extension_ring", "default value in ring extension"));
}

// ---- construction and conversion ----

Value ringify_seq(CollRecord* s) { return wrap(Core_ring::ring_of_array(array_of(s)), Type_ring::ring()); }

Value sequify_ring(CollRecord* r) {
    // The new sequence uses the ring's own element payload, so the conversion does not depend on
    // the size. The result has the plain sequence type whatever the ring's type was.
    return Value::coll(Kind::Seq, new CollRecord(Rc<Payload>(contents(r).elements), Type_seq::seq()));
}

Value cons_any_ring(const Value& x, CollRecord* r) { return typed_as(r, E::cons(x, elems(r))); }
// Adding an undefined value leaves the ring unchanged; the string parameter is ignored.
Value cons_undef_ring(const std::string&, CollRecord* r) { return itself(r); }

// Returns true only if x was put at the front of r itself. held_alone is asked before anything is
// touched, since a change in place would show through other references, and push_front_here may
// still decline. An undefined x is refused and left to the copying path.
bool cons_in_place(const Value& x, CollRecord* r) {
    if (x.is_undef()) return false;
    return Core_ring::held_alone(r) && Core_ring::push_front_here(Core_ring::here(r), x);
}

// a is the argument array, element first and ring second. On success the ring is moved out of
// a[1], so that slot must not be used afterwards; on failure both arguments are still intact for
// cons_any_ring.
Value cons_any_ring_owned(Value* a) {
    CollRecord* r = a[1].as_coll();
    if (!cons_in_place(a[0], r)) return cons_any_ring(a[0], r);
    return std::move(a[1]);
}

Value append_ring_ring(CollRecord* a, CollRecord* b) { return R::append(a, b); }

Value iota_int_ring(int32_t k, CollRecord* r) {
    // Zero is refused along with negative counts, and before any element is copied.
    if (k <= 0) throw Global::Erreur("iota_ring with a negative argument");
    Vec e = elems(r).to_vector();
    Vec tail = E::iota(k);
    e.insert(e.end(), tail.begin(), tail.end());
    return typed_as(r, std::move(e));
}

Value reverse_ring(CollRecord* r) { return R::reverse(r); }
// Both rotations return the ring itself, with the stored order unchanged, so hd gives the same
// element before and after.
Value rotateleft_ring(CollRecord* r) { return itself(r); }
Value rotateright_ring(CollRecord* r) { return itself(r); }
// The flag chooses the side, true for left. itself is passed along so that the shared code has a
// way to hand back r as it is.
Value padLeft_ring_int_any(CollRecord* r, int32_t k, const Value& x) { return R::pad(true, r, k, x, itself); }
Value padRight_ring_int_any(CollRecord* r, int32_t k, const Value& x) { return R::pad(false, r, k, x, itself); }

Value flatten_ring(CollRecord* r) {
    Vec out;
    for (const Value& e : elems(r)) {
        // Only one level is opened, and only for rings: the elements 1, ring(2, ring(3)), 4 become
        // 1, 2, ring(3), 4. Other collections are kept as single elements.
        if (Valeur::is_ring(e)) {
            const ValueRun& inner = elems(e.as_coll());
            out.insert(out.end(), inner.begin(), inner.end());
        } else {
            out.push_back(e);
        }
    }
    return typed_as(r, std::move(out));
}

Value shape_ring(CollRecord* r) {
    // Only the length and the type are captured, so the returned function does not keep the old
    // elements alive.
    int32_t n = contents(r).length;
    Type::TypeDescriptor* t = r->coll_type;
    return Valeur::fun_1([n, t](const Value& v) -> Value {
        if (!Valeur::is_seq(v)) throw Global::Erreur("shape (ring) : a sequence as argument is required");
        if (E::of(v.as_coll()).size() != static_cast<size_t>(n))
            throw Global::Erreur("shape (ring) : argument is not of the same size of the original");
        // The result shares the array of the given sequence; the elements are not copied.
        return wrap(Core_ring::ring_of_array(array_of(v.as_coll())), t);
    });
}

// ---- queries ----

Value size_ring(CollRecord* r) { return R::size(r); }
Value empty_ring(CollRecord* r) { return R::empty(r); }
Value take_ring_int(CollRecord* r, int32_t i) { return Core_ring::get(contents(r), i); }
Value val2bool_ring(CollRecord* r) { return R::val2bool(r); }
Value hd_ring(CollRecord* r) { return R::hd(r); }

Value last_ring(CollRecord* r) {
    // back() needs at least one element, so the empty ring is answered first.
    if (contents(r).length == 0) return Value::undef("last on empty ring");
    return elems(r).back();
}

Value tl_ring(CollRecord* r) { return R::tl(r); }

bool tl_in_place(CollRecord* r) { return Core_ring::held_alone(r) && Core_ring::pop_front_here(Core_ring::here(r)); }

// The same scheme as cons_any_ring_owned: when the front element can be dropped in place the
// argument is moved out and returned, otherwise tl_ring does the work, which also covers the cases
// that pop_front_here declines.
Value tl_ring_owned(Value* a) {
    CollRecord* r = a[0].as_coll();
    if (!tl_in_place(r)) return tl_ring(r);
    return std::move(a[0]);
}

Value left_ring_int(CollRecord* r, int32_t i) {
    if (contents(r).length == 0) return Value::undef("ring: left: empty ring");
    // Widened to 64 bits before the subtraction, because i - 1 would overflow an int32_t at its
    // smallest value; right_ring_int needs the same for i + 1 at the largest. For i = 0 the
    // position passed is -1, which Core_ring::get has to resolve.
    return Core_ring::get(contents(r), static_cast<int64_t>(i) - 1);
}

Value right_ring_int(CollRecord* r, int32_t i) {
    if (contents(r).length == 0) return Value::undef("ring: right: empty ring");
    return Core_ring::get(contents(r), static_cast<int64_t>(i) + 1);
}

Value neighbors_ring_int(CollRecord* r, int32_t i) {
    const RingContents& c = contents(r);
    if (c.length == 0) return Value::undef("ring: neighbors: empty ring");
    // The left neighbour comes first. The pair is a sequence, not a ring.
    return Seq::make({Core_ring::get(c, static_cast<int64_t>(i) - 1), Core_ring::get(c, static_cast<int64_t>(i) + 1)});
}

Value random_ring(CollRecord* r) { return R::random(r); }
Value member_any_ring(const Value& x, CollRecord* r) { return R::member(x, r); }
Value count_any_ring(const Value& x, CollRecord* r) { return R::count(x, r); }

Value compareVyrVal_ring_ring(CollRecord* a, CollRecord* b) {
    // Types are compared first; the contents count only when that comparison gives 0.
    if (int c = Valeur::compare_type(a->coll_type, b->coll_type)) return Value::of_int(c);
    return Value::of_int(Core_ring::compare(contents(a), contents(b)));
}

// ---- functions over a ring ----

Value map_funct_ring(Funct* f, CollRecord* r) { return R::map(f, r); }
Value mapindexed_funct_ring(Funct* f, CollRecord* r) { return R::mapi(f, r); }
Value iter_funct_ring(Funct* f, CollRecord* r) { return R::iter(f, r); }
Value iterindexed_funct_ring(Funct* f, CollRecord* r) { return R::iteri(f, r); }
Value fold_funct_any_ring(Funct* f, const Value& z, CollRecord* r) { return R::fold(f, z, r); }
Value foldindexed_funct_any_ring(Funct* f, const Value& z, CollRecord* r) { return R::foldi(f, z, r); }
Value forall_funct_ring(Funct* f, CollRecord* r) { return R::forall(f, r); }
Value exists_funct_ring(Funct* f, CollRecord* r) { return R::exists(f, r); }
Value filter_funct_ring(Funct* f, CollRecord* r) { return R::filter(f, r); }
Value partition_funct_ring(Funct* f, CollRecord* r) { return Seq::make(R::split(f, r)); }

Value partition_int_ring(int32_t k, CollRecord* r) {
    // A bad count gives an undefined value here, whereas iota_int_ring throws for the same
    // condition.
    if (k <= 0) return Value::undef("partition: bad negative argument");
    return Seq::make(R::parts(k, r));
}

// ---- start-up ----

namespace {

// The cases of this module's kinds in the lists of the builtins every kind
// may serve.
std::vector<Dispatch::Def> kind_cases() {
    namespace P = Dispatch::P;
    return {
        {"val2bool", 1, {VYR_MODULE_CASE(val2bool_ring, P::Ring)}},
        {"random", 1, {VYR_MODULE_CASE(random_ring, P::Ring)}},
        {"compareVyrVal", 2, {VYR_MODULE_CASE(compareVyrVal_ring_ring, P::Ring, P::Ring)}},
    };
}

void register_implementations() {
    namespace P = Dispatch::P;
    VYR_REGISTER(ringify_seq, P::Seq);
    VYR_REGISTER(sequify_ring, P::Ring);
    // Registered with two functions, the ordinary one and the one that may reuse its arguments.
    // They must give equal results, since they serve the same builtin case.
    VYR_REGISTER_OWNED(cons_any_ring, cons_any_ring_owned, P::Any, P::Ring);
    VYR_REGISTER(cons_undef_ring, P::Undef, P::Ring);
    VYR_REGISTER(append_ring_ring, P::Ring, P::Ring);
    VYR_REGISTER(iota_int_ring, P::Int, P::Ring);
    VYR_REGISTER(reverse_ring, P::Ring);
    VYR_REGISTER(rotateleft_ring, P::Ring);
    VYR_REGISTER(rotateright_ring, P::Ring);
    VYR_REGISTER(padLeft_ring_int_any, P::Ring, P::Int, P::Any);
    VYR_REGISTER(padRight_ring_int_any, P::Ring, P::Int, P::Any);
    VYR_REGISTER(flatten_ring, P::Ring);
    VYR_REGISTER(shape_ring, P::Ring);
    VYR_REGISTER(size_ring, P::Ring);
    VYR_REGISTER(empty_ring, P::Ring);
    VYR_REGISTER(take_ring_int, P::Ring, P::Int);
    VYR_REGISTER(hd_ring, P::Ring);
    VYR_REGISTER(last_ring, P::Ring);
    VYR_REGISTER_OWNED(tl_ring, tl_ring_owned, P::Ring);
    VYR_REGISTER(left_ring_int, P::Ring, P::Int);
    VYR_REGISTER(right_ring_int, P::Ring, P::Int);
    VYR_REGISTER(neighbors_ring_int, P::Ring, P::Int);
    VYR_REGISTER(member_any_ring, P::Any, P::Ring);
    VYR_REGISTER(count_any_ring, P::Any, P::Ring);
    VYR_REGISTER(map_funct_ring, P::Funct, P::Ring);
    VYR_REGISTER(mapindexed_funct_ring, P::Funct, P::Ring);
    VYR_REGISTER(iter_funct_ring, P::Funct, P::Ring);
    VYR_REGISTER(iterindexed_funct_ring, P::Funct, P::Ring);
    VYR_REGISTER(fold_funct_any_ring, P::Funct, P::Any, P::Ring);
    VYR_REGISTER(foldindexed_funct_any_ring, P::Funct, P::Any, P::Ring);
    VYR_REGISTER(forall_funct_ring, P::Funct, P::Ring);
    VYR_REGISTER(exists_funct_ring, P::Funct, P::Ring);
    VYR_REGISTER(filter_funct_ring, P::Funct, P::Ring);
    VYR_REGISTER(partition_funct_ring, P::Funct, P::Ring);
    VYR_REGISTER(partition_int_ring, P::Int, P::Ring);

    Dispatch::add_kind_cases(kind_cases);
}

}  // namespace

void init() {
    Global::register_version("$RCSfile: ring.cpp,v $", "$Revision: 1.1 $", "$Date: 2026-12-26 15:00:00 $");
    // Created before the type's empty operation is installed, because that operation reads it.
    empty_ring_value = new Value(wrap(Core_ring::empty_contents(), Type_ring::ring()));
    Type::TypeDescriptor* t = Type_ring::ring();
    t->empty = [] { return empty(); };
    t->make = extension_ring;
    // Conversion goes through the ringify dispatcher and not straight to ringify_seq, so the
    // argument need not be a sequence as far as this function is concerned.
    t->xxxify = Valeur::fun_1([](const Value& v) { return Dispatch_sig::ringify(v); });
    register_implementations();
}

}  // namespace Ring
