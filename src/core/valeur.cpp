/*
 * Carries out the operations of the value model that are too large for its header: byte strings
 * that grow at the front, function application, the structural order and hash, and the error path.
 * Comparison and hashing start from a Value, switch on its kind and recurse through the virtual
 * methods of its payload; a comparison that meets distinct functions throws CompareFailure, which
 * the language-level equality tests turn into an undefined value. The application helpers prefer
 * entries that take all arguments at once and otherwise apply one argument at a time. The printer,
 * error handler and top level are replaceable cells that start-up sets to provisional values.
 */
#include "core/valeur.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "core/depth_guard.h"
#include "core/global.h"
#include "core/type.h"

namespace {

Bytes* immortal_bytes(const char* s) {
    Bytes* b = new Bytes(s);
    b->make_immortal();
    return b;
}

Valeur::TypeRegistry* registry = nullptr;

std::string dummy_forward_prsvalue(const Value&) { return "dummy_forward_prsvalue"; }

// Ends the process, so an error handed to the handler before a real one is installed never returns
// to its caller.
Value provisional_error_handler(const Value&) {
    std::fputs("pre-init current_error_handler", stderr);
    std::fflush(stderr);
    std::exit(1);
}

int sign(int c) { return c < 0 ? -1 : c > 0 ? 1 : 0; }

// Messages carry printed values, which may hold any byte, NUL included.
void put_err(const std::string& s) { std::fwrite(s.data(), 1, s.size(), stderr); }

}  // namespace

Value Value::undef(std::string reason) {
    // An empty reason gives the null payload, so such a value is identical to the default Value
    // and needs no heap object.
    if (reason.empty()) return Value();
    return heap(Kind::Undef, new Bytes(std::move(reason)));
}

const std::string Value::no_bytes;

static_assert(sizeof(Bytes) == sizeof(RcObj) + sizeof(std::string), "the front's index takes no room of its own");

namespace {
// The texts waiting in front of strings (Bytes::front), reversed, and the
// buffers free for another.
struct Fronts {
    std::vector<std::string> texts;
    std::vector<uint32_t> free;
};
Fronts& fronts() {
    // Allocated once and never destroyed, so a string that dies while the program exits can still
    // give its buffer back.
    static auto* f = new Fronts;
    return *f;
}
}  // namespace

// Settling runs inside reads that cannot fail, so it must not allocate:
// whatever changes the text keeps s's capacity at least the whole text's
// length and the free list able to take every buffer back.
void Bytes::put_in_front(std::string_view t) {
    // Text is stored backwards so that growing the front is an append. With s holding "c", putting
    // "ab" leaves "ba" waiting; putting "x" next leaves "bax", which settles as "xab" before "c".
    Fronts& f = fronts();
    if (!front) {
        if (f.free.empty()) {
            f.texts.emplace_back();
            // The free list gets room for every buffer ever made at the moment one is made, so
            // drop_front can push without allocating.
            f.free.reserve(f.texts.size());
            front = static_cast<uint32_t>(f.texts.size());
        } else {
            front = f.free.back() + 1;
            f.free.pop_back();
        }
    }
    std::string& waiting = f.texts[front - 1];
    reserve_whole(waiting.size() + t.size());
    waiting.append(t.rbegin(), t.rend());
}

void Bytes::append(std::string_view t) {
    // Growing the end uses up room kept for the front, so the reservation covers the waiting text
    // and t together before s changes.
    if (front) reserve_whole(fronts().texts[front - 1].size() + t.size());
    s += t;
}

void Bytes::keep_room() {
    if (front) reserve_whole(fronts().texts[front - 1].size());
}

// Room in s for a front of `waiting` bytes; doubling keeps a loop growing
// the text at either end linear.
void Bytes::reserve_whole(size_t waiting) {
    const size_t need = s.size() + waiting;
    // With 10 bytes in s, 7 waiting and a capacity of 15, the need is 17 and the reservation asks
    // for 30.
    if (s.capacity() < need) s.reserve(std::max(need, 2 * s.capacity()));
}

// Callers must have checked that front is not 0. With "cd" in s and "ba" waiting, s is widened to
// 4 bytes, "cd" moves to offset 2 and the reversed buffer fills the start, giving "abcd". The move
// may overlap itself, hence memmove.
void Bytes::settle() const noexcept {
    std::string& waiting = fronts().texts[front - 1];
    const size_t n = s.size(), k = waiting.size();
    s.resize(n + k);  // within the capacity kept for it
    std::memmove(s.data() + k, s.data(), n);
    std::reverse_copy(waiting.begin(), waiting.end(), s.begin());
    drop_front();
}

void Bytes::drop_front() const noexcept {
    Fronts& f = fronts();
    // Swapping with a temporary releases the buffer's memory, where clearing it could keep the
    // capacity for as long as the slot exists.
    std::string().swap(f.texts[front - 1]);
    f.free.push_back(front - 1);  // reserved when the buffer was made
    front = 0;
}

int Payload::structural_compare(const Payload& other) const {
    if (this == &other) return 0;
    throw Valeur::CompareFailure{"equal: abstract value"};
}

void Payload::structural_hash(Hash::StructuralHasher& h) const { h.opaque(); }

Value Funct::call_full(const Value* args) { return call(args[0]); }

Value Funct::apply_n(const Value* xs, int n) {
    Value r = call(xs[0]);
    // The intermediate results are not checked: the caller must know that inert_prefix(n - 1)
    // holds, which promises that each of them is a function.
    for (int i = 1; i < n; ++i) r = r.as_funct()->call(xs[i]);
    return r;
}

Value Funct::call_then(const Value& x, const Value& y) {
    if (arity() == 2) {
        Value a[2] = {x, y};
        return call_full(a);
    }
    // r keeps the intermediate function alive while it runs on y.
    Value r = call(x);
    if (!r.is_funct()) Valeur::error_bad_type("funct", r);
    return r.as_funct()->call(y);
}

Value Funct::call_with(const Value& x, Funct* g) {
    Value fx = call(x);
    // Checked before g runs, so when f x is not a function the error comes before anything g would
    // do.
    if (!fx.is_funct()) Valeur::error_bad_type("funct", fx);
    Value gx = g->call(x);
    return fx.as_funct()->call(gx);
}

// The callee borrows what it is given up; the caller destroys it after.
Value Funct::call_owned(Value&& x) { return call(x); }
Value Funct::call_then_owned(const Value& x, Value&& y) { return call_then(x, y); }
Value Funct::call_full_owned(Value* args) { return call_full(args); }
Value Funct::apply_n_owned(Value* xs, int n) { return apply_n(xs, n); }

// Length decides first, so [5] comes before [1, 2]; elements are compared left to right only
// between equal lengths. The cast relies on the caller having found both kinds equal.
int ValueArray::structural_compare(const Payload& other) const {
    const auto& a = elems;
    const auto& b = static_cast<const ValueArray&>(other).elems;
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    for (size_t i = 0; i < a.size(); ++i)
        if (int c = Valeur::structural_compare(a[i], b[i])) return c;
    return 0;
}

void ValueArray::structural_hash(Hash::StructuralHasher& h) const {
    if (!h.block(0)) return;
    // Goes from the last element to the first and stops once the hasher is exhausted, so long
    // arrays can agree in hash while differing near the front.
    for (size_t i = elems.size(); i-- > 0 && !h.exhausted();) Valeur::structural_hash(elems[i], h);
}

namespace Valeur {

Value vfalse = Value::of_bool(false);
Value vtrue = Value::of_bool(true);
Value vzero = Value::of_int(0);
Value vone = Value::of_int(1);
Value vundef;

std::string (*forward_prsvalue)(const Value&) = dummy_forward_prsvalue;
Value current_error_handler;
Value top_level;

Bytes* uninitialized_reason() {
    static Bytes* r = immortal_bytes("uninitialized var");
    return r;
}

const char* kind_name(Kind k) {
    // Expanded from the same list as the Kind enumeration, so a kind's number is also the index of
    // its name.
    static const char* const names[kKindCount] = {
#define VYR_KIND(id, name, cls) #name,
#include "core/kind_list.def"
    };
    return names[kind_index(k)];
}

void error_bad_type(const std::string& kind, const Value& v) {
    std::string msg = "Error: expect a " + kind + " and got :\n\t" + forward_prsvalue(v) + "\n";
    put_err(msg);
    throw Global::Erreur(msg);
}

Payload* to_payload(Kind k, const Value& v) {
    if (!v.is(k)) error_bad_type(kind_name(k), v);
    // A collection keeps its payload one level down, inside a record that also carries the type;
    // the other heap kinds hold it directly.
    return is_collection_kind(k) ? v.as_coll()->contents.get() : v.as_payload();
}

// The reference is to the stored elements themselves, so a change made through it shows in every
// value that shares the contents, including those made by change_type.
ValueRun& to_seqarr(const Value& v) {
    if (!is_seq(v) && !is_array(v)) error_bad_type("seq/array", v);
    return static_cast<ValueArray*>(v.as_coll()->contents.get())->elems;
}

Value make_seqarr(Kind k, std::vector<Value> elems, Type::TypeDescriptor* t) {
    return Value::coll(k, new CollRecord(Rc<Payload>(new ValueArray(std::move(elems))), t));
}

Type::TypeDescriptor* collection_type(const Value& v) {
    if (!v.is_collection()) {
        std::string msg = std::string("Error: internal: collection_type: value of type ") + constructor_string(v) +
                          " is not a collection";
        std::fputs(msg.c_str(), stderr);
        std::fputc('\n', stderr);
        std::fflush(stderr);
        throw Global::Erreur(msg);
    }
    return v.as_coll()->coll_type;
}

Value change_type(Type::TypeDescriptor* t, const Value& v) {
    if (!v.is_collection()) {
        std::string msg = "Error: collection " + t->name + ": cannot be subtyped (change_type)\n";
        std::fputs(msg.c_str(), stderr);
        std::fputc('\n', stderr);
        std::fflush(stderr);
        throw Global::Erreur(msg);
    }
    // Only the record is new: the contents are shared with v, and the kind stays the same whatever
    // t is.
    return Value::coll(v.kind(), new CollRecord(v.as_coll()->contents, t));
}

int compare_type(const Type::TypeDescriptor* a, const Type::TypeDescriptor* b) {
    return a->uid < b->uid ? -1 : a->uid > b->uid ? 1 : 0;
}

namespace {

// NaN compares equal to NaN and below every other number, infinities included, which keeps the
// order total; plain < and > would make NaN tie with everything.
int compare_floats(double x, double y) {
    bool nx = std::isnan(x), ny = std::isnan(y);
    if (nx || ny) return nx && ny ? 0 : nx ? -1 : 1;
    return x < y ? -1 : x > y ? 1 : 0;
}

int compare_collections(const CollRecord* a, const CollRecord* b) {
    // Records that share contents skip the comparison, so a collection of functions can still be
    // compared with a re-typed copy of itself. The type's uid only breaks ties: equal contents
    // with uids 7 and 9 give -1.
    if (a->contents.get() != b->contents.get())
        if (int c = a->contents->structural_compare(*b->contents)) return c;
    if (a->coll_type == b->coll_type) return 0;
    return compare_type(a->coll_type, b->coll_type);
}

}  // namespace

int structural_compare(const Value& a, const Value& b) {
    // Values of different kinds are ordered by kind number alone and never throw, even when one is
    // a function.
    if (a.kind() != b.kind()) return kind_index(a.kind()) < kind_index(b.kind()) ? -1 : 1;
    // Must come before the switch: it makes a function equal to itself, where two distinct
    // functions throw.
    if (a.identical(b)) return 0;
    Global::check_stack();
    switch (a.kind()) {
        case Kind::Int: return a.as_int() < b.as_int() ? -1 : a.as_int() > b.as_int() ? 1 : 0;
        case Kind::Bool: return a.as_bool() == b.as_bool() ? 0 : a.as_bool() ? 1 : -1;
        case Kind::Float: return compare_floats(a.as_float(), b.as_float());
        case Kind::Undef:
        case Kind::String:
        // std::string::compare may return any magnitude, and _compareVyrVal_any_any hands the
        // result to the language, so it is reduced to -1, 0 or 1.
        case Kind::Symbol: return sign(a.as_bytes().compare(b.as_bytes()));
        case Kind::Bint: return sign(cmp(a.as_bint(), b.as_bint()));
        case Kind::Funct: throw CompareFailure{"equal: functional value"};
        default: {
            // The level is opened only for kinds that can contain themselves, as a cycle must pass
            // through one of them, and it lasts until this call returns or throws.
            std::optional<Depth_guard::Level> level;
            if (can_hold_itself(a.kind())) level.emplace("compare");
            if (a.is_collection()) return compare_collections(a.as_coll(), b.as_coll());
            return a.as_payload()->structural_compare(*b.as_payload());
        }
    }
}

bool structural_equal(const Value& a, const Value& b) { return structural_compare(a, b) == 0; }

// Values that compare equal must feed the hasher the same sequence, so a change to the structural
// order may need a matching change here. Parts that give no hash of their own are marked opaque
// and are told apart only by equality.
void structural_hash(const Value& v, Hash::StructuralHasher& h) {
    if (!h.block(static_cast<uint32_t>(kind_index(v.kind())))) return;
    switch (v.kind()) {
        case Kind::Int: h.int_leaf(v.as_int()); break;
        case Kind::Bool: h.int_leaf(v.as_bool() ? 1 : 0); break;
        case Kind::Float: h.float_leaf(v.as_float()); break;
        case Kind::Undef:
        case Kind::String:
        case Kind::Symbol: h.bytes_leaf(v.as_bytes()); break;
        case Kind::Bint:
            // A big integer is the structure (sign, digits), the layout its
            // sign-first order reflects: visited last to first, the digits
            // (no hash of their own) and then the sign -1, 0 or 1.
            if (!h.block(0)) return;
            // The digits add nothing, so two positive big integers feed the hasher exactly the
            // same things.
            h.opaque();
            h.int_leaf(sgn(v.as_bint()));
            break;
        case Kind::Funct: h.opaque(); break;
        default:
            if (v.is_collection()) {
                // The record's fields, last to first: the type, then the contents.
                if (!h.block(0)) return;
                // The uid takes part because compare_collections tells types apart: equal contents
                // under two types are different keys.
                h.int_leaf(v.as_coll()->coll_type->uid);
                v.as_coll()->contents->structural_hash(h);
            } else {
                v.as_payload()->structural_hash(h);
            }
    }
}

uint32_t structural_hash(const Value& v) {
    Hash::StructuralHasher h;
    structural_hash(v, h);
    return h.result();
}

// A failed comparison is neither true nor false but an undefined value whose reason quotes the
// failure, as in "funct comparaison 'equal: functional value'". Other exceptions pass through.
// pnotequal fails the same way, so it is the negation of this only when the comparison succeeds.
Value pequal(const Value& a, const Value& b) {
    try {
        return of_bool(structural_compare(a, b) == 0);
    } catch (const CompareFailure& f) {
        return Value::undef("funct comparaison '" + f.text + "'");
    }
}

Value pnotequal(const Value& a, const Value& b) {
    try {
        return of_bool(structural_compare(a, b) != 0);
    } catch (const CompareFailure& f) {
        return Value::undef("funct comparaison '" + f.text + "'");
    }
}

// Any two undefined values count as equal here whatever their reasons, while structural_compare
// orders them by reason.
Value _compareVyrVal_undef_undef(const Value&, const Value&) { return vzero; }

// The result only tells same from different: swapping two distinct functions still gives 1, so it
// cannot be used for sorting.
Value _compareVyrVal_funct_funct(Funct* f, Funct* g) { return f == g ? vzero : vone; }

Value _compareVyrVal_any_any(const Value& a, const Value& b) { return Value::of_int(structural_compare(a, b)); }

// The first application must happen, and be checked, before b is used, unless inert_on says that
// skipping the intermediate function cannot be noticed.
Value app_2(Funct* h, const Value& a, const Value& b) {
    // h a is a function that nothing can tell from its absence.
    if (h->inert_on(a)) return h->call_then(a, b);
    Value r = h->call(a);
    if (!r.is_funct()) throw Global::Erreur("function of two arguments is required");
    return r.as_funct()->call(b);
}

Value app_3(Funct* h, const Value& a, const Value& b, const Value& c) {
    if (h->arity() == 3) {
        Value args[3] = {a, b, c};
        return h->call_full(args);
    }
    // Without a three-argument entry the work falls to app_2, so a function that gives a
    // non-function after one argument is reported with the two-argument message.
    Value r = app_2(h, a, b);
    if (!r.is_funct()) throw Global::Erreur("function of three arguments is required");
    return r.as_funct()->call(c);
}

Value app_2_owned(Funct* h, const Value& a, Value&& b) {
    if (h->inert_on(a)) return h->call_then_owned(a, std::move(b));
    Value r = h->call(a);
    if (!r.is_funct()) throw Global::Erreur("function of two arguments is required");
    return r.as_funct()->call_owned(std::move(b));
}

// Applies the step first and asks for an entry afterwards, since a function may only have one
// after it has run. The entry serves from the next step on. For 100 steps over a function that
// never offers one, the first 8 ask and the other 92 only apply.
Value PairSteps::learn(Value* xs) {
    Value r = app_2_owned(h_, xs[0], std::move(xs[1]));
    // A function that has no entry after a few applications will not learn one.
    constexpr int kAsks = 8;
    if (asked_ < kAsks) {
        ++asked_;
        entry_ = h_->pair_entry();
    }
    return r;
}

Value app_3_owned(Funct* h, const Value& a, const Value& b, Value&& c) {
    if (h->arity() == 3) {
        // b is copied because it is only borrowed, while c is moved so that the callee may hold
        // its only reference.
        Value args[3] = {a, b, std::move(c)};
        return h->call_full_owned(args);
    }
    Value r = app_2(h, a, b);
    if (!r.is_funct()) throw Global::Erreur("function of three arguments is required");
    return r.as_funct()->call_owned(std::move(c));
}

namespace detail {

// Runs the host code once the last argument arrives, and otherwise returns a new node with one
// more argument. This node is never changed, so a partial application can be reused. With n = 3
// and one argument held, the first call gives a node holding two and the next call invokes the
// host.
Value Curried::call(const Value& x) {
    int n = host->n;
    if (have + 1 == n) {
        // Six slots cover fun_6, the widest wrapper; a node itself holds at most five, since the
        // sixth argument triggers the call.
        Value all[6];
        for (int i = 0; i < have; ++i) all[i] = args[i];
        all[have] = x;
        return host->invoke(all);
    }
    Curried* next = new Curried(host, have + 1);
    for (int i = 0; i < have; ++i) next->args[i] = args[i];
    next->args[have] = x;
    return Value::funct(next);
}

// Requires have + n to be at most host->n, which inert_prefix(n - 1) guarantees. Exactly enough
// arguments run the host at once; fewer build a single node instead of one per argument.
Value Curried::apply_n(const Value* xs, int n) {
    if (have + n == host->n) return call_full(xs);
    auto* next = new Curried(host, have + n);
    for (int i = 0; i < have; ++i) next->args[i] = args[i];
    for (int i = 0; i < n; ++i) next->args[have + i] = xs[i];
    return Value::funct(next);
}

// rest must hold arity() values. With n = 3 and one argument held, rest[0] and rest[1] become the
// second and third. When none is held, rest is passed on without copying.
Value Curried::call_full(const Value* rest) {
    if (have == 0) return host->invoke(rest);
    Value all[6];
    for (int i = 0; i < have; ++i) all[i] = args[i];
    for (int i = have; i < host->n; ++i) all[i] = rest[i - have];
    return host->invoke(all);
}

}  // namespace detail

// Two independent switches act here: silent_error only suppresses the message, and abort_on_error
// chooses between throwing and calling the handler. Since the handler's result is returned,
// callers must be ready to go on with it as their own result.
Value raise_error(const std::string& msg) {
    if (!Global::silent_error) {
        Global::flush_all();
        put_err("Error: " + msg + "\n");
    }
    if (Global::abort_on_error) throw Global::Erreur(msg);
    // Held here: a handler may replace itself while it runs.
    Value handler = current_error_handler;
    if (!handler.is_funct()) error_bad_type("funct", handler);
    return handler.as_funct()->call(Value::string(msg));
}

void abort_evaluation(const Value& v) {
    if (v.is_string()) throw Global::Erreur(v.as_bytes());
    throw Global::Erreur("User aborted evaluation");
}

Value set_top_level(const Value& v) {
    // Taken before the cell is overwritten. When no function was set, the caller gets an undefined
    // value with a reason instead.
    Value previous = top_level.is_funct() ? top_level : Value::undef("default top level");
    if (v.is_funct()) {
        top_level = v;
    } else {
        // A value that is not a function clears the cell and prints a warning but raises nothing,
        // so the previous setting is lost either way.
        top_level = Value();
        std::fputs("\nError: parameter top_level expects a function\nThe top_level is now set to the default top_level\n",
                   stderr);
    }
    return previous;
}

TypeRegistry& type_registry() {
    // Made on first use, so types can be registered before init runs, and a later init keeps the
    // table as it is.
    if (!registry) registry = new TypeRegistry(37);
    return *registry;
}

Type::TypeDescriptor* find_type_from_name(const std::string& name) { return type_registry().find(name); }

Type::TypeDescriptor* required_type(const std::string& name, const char* who) {
    // find_opt gives a null pointer for an absent name, which lets the error name both the caller
    // and the type.
    if (Type::TypeDescriptor* const* t = type_registry().find_opt(name)) return *t;
    throw Global::Erreur(Global::internal_error(who, "the type " + name + " is not registered"));
}

// Puts the placeholder printer and the provisional handler back each time, so modules that install
// their own must do so after this call.
void init() {
    Global::register_version("$RCSfile: valeur.cpp,v $", "$Revision: 1.1 $", "$Date: 2026-12-21 14:00:00 $");
    type_registry();
    forward_prsvalue = dummy_forward_prsvalue;
    current_error_handler = fun_1(provisional_error_handler);
    top_level = Value();
}

}  // namespace Valeur
