// The value model: the one run-time value type of the language.
//
// A Value is 16 bytes: a kind tag and a payload word.  int, bool and float
// are immediate, and so is the plain undefined value (a null reason); every
// other payload is a counted heap object.  The kind numbers fix the order of
// kinds everywhere: cross-kind comparison, dispatch and type listings.
//
// Calling a function value: the protocol for host code.
//
// Collections, transformations, patches and builtins call the user's
// functions (map and fold callbacks, guards and right-hand sides of rules,
// comparison functions, stream steps) through these entries, and nothing
// else:
//   f->call(x)                 one argument.
//   Valeur::app_2(f, x, y)     two: (f x) y.  When f x is not a function,
//                              Global::Erreur "function of two arguments is
//                              required", nothing printed.
//   f->call_then(x, y)         the same, with the type error "funct"
//                              (Valeur::error_bad_type) instead: for code
//                              that reports like a combinator.
//   Valeur::app_3(f, x, y, z)  three: ((f x) y) z, "function of three
//                              arguments is required".
// Arguments go by const reference: the callee copies what it keeps (a
// partial application keeps its arguments), the caller keeps its values
// alive for the call.  Hold the Value of f, not only its Funct*, across a
// call that may drop the last other reference (a slot the call reassigns).
//
// Arguments given up.  A caller that reads an argument no more after the
// call (a fold's accumulator, a value computed for the call alone) may give
// it up through the _owned twins of the entries (call_owned, call_then_owned,
// call_full_owned, apply_n_owned; Valeur::app_2_owned, app_3_owned).  The
// callee may then take it over: move it on, or, where its reference is the
// only one (the count of the value's object, and of everything inside that
// it changes, is one), change it in place instead of copying it, which is
// what makes `x :: acc` in a fold add to the accumulator's tree where it
// stands.  What the callee does not take stays the caller's to destroy.  A
// value given up is never one that anything reads again without holding
// its own counted reference: the twins hand on an argument only at its
// last use, after every other use of it has been made, and a borrowed
// argument (a const reference) is never given up.  The twins default to
// the borrowing entries; the evaluator's application nodes, the
// combinators that pass an argument through and the builtins' function
// values override them.
//
// Saturated calls build no partial application.  A function that takes
// both arguments at once without anything observable in between says so
// with inert_on(x): applying it to x alone prints, writes, reads and raises
// nothing and gives a function.  Such functions (builtins of two or more
// arguments, partial applications of combinators, compiled user functions
// of two parameters whose first application only builds a function)
// override call_then to compute (f x) y directly, and app_2 and app_3 use
// it; any other function is applied one argument at a time, in order, as
// the language defines.  The same predicate lets the evaluator compute a
// second argument before applying a function to the first.  arity() and
// call_full() give the count of arguments a function takes before its code
// runs and the entry that takes them all: builtins and combinators of two
// or three arguments, the evaluator's conditionals of level L.
//
// A value in function position that is not a funct (a string naming a
// global, an error to report under a label) is the evaluator's business:
// Kombinator::to_fn and Printer::pf.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gmpxx.h>

#include "core/failure.h"
#include "core/hash.h"
#include "core/rc.h"
#include "core/value_run.h"

namespace Type {
struct TypeDescriptor;
}

// The kinds, in the language's fixed order (core/kind_list.def).
enum class Kind : uint8_t {
#define VYR_KIND(id, name, cls) id,
#include "core/kind_list.def"
};
inline constexpr int kKindCount = 0
#define VYR_KIND(id, name, cls) +1
#include "core/kind_list.def"
    ;
inline constexpr int kind_index(Kind k) { return static_cast<int>(k); }

namespace kind_detail {
enum class KindClass : uint8_t { Scalar, Object, Coll };
inline constexpr KindClass kClass[kKindCount] = {
#define VYR_KIND(id, name, cls) KindClass::cls,
#include "core/kind_list.def"
};
// The collection kinds are the last rows, so that being one is a comparison.
constexpr int first_collection() {
    int k = kKindCount;
    while (k > 0 && kClass[k - 1] == KindClass::Coll) --k;
    for (int i = 0; i < k; ++i)
        if (kClass[i] == KindClass::Coll) return -1;
    return k;
}
}  // namespace kind_detail
static_assert(kind_detail::first_collection() == kind_index(Kind::Rec), "the collection kinds must come last");
inline constexpr bool is_collection_kind(Kind k) { return k >= Kind::Rec; }
// The kinds whose values a program changes in place, and so can make hold
// themselves: arrays, fields and abstract chains by set_pos, streams by
// their data.  Every other value is made from values that exist before it,
// so a cycle of values always passes through one of these (core/depth_guard.h).
inline constexpr bool can_hold_itself(Kind k) {
    return k == Kind::Array || k == Kind::Gbf || k == Kind::Achain || k == Kind::Stream;
}

class Value;

// Byte strings: the payload of strings, symbols and undefined values.
//
// A string that nothing else holds may grow at its front (put_in_front):
// the text put there waits, reversed, in a buffer of its own until the
// bytes are next read, so that a loop growing a string from its front
// costs what it adds rather than a copy of the string per step.  Every
// read goes through text(), which moves that text in place first; s alone
// is the end of the text, which may still grow in place.
struct Bytes final : RcObj {
    // 1 + the index of the waiting text's buffer (valeur.cpp), 0 for none:
    // in the room the count leaves, so that a string is no larger.
    mutable uint32_t front = 0;
    mutable std::string s;
    explicit Bytes(std::string t) : s(std::move(t)) {}
    ~Bytes() override {
        if (front) drop_front();
    }
    const std::string& text() const {
        if (front) [[unlikely]]
            settle();
        return s;
    }
    // The text becomes t followed by the text.
    void put_in_front(std::string_view t);
    // The text followed by t.
    void append(std::string_view t);
    // After s was grown in place by other means: keeps the room that
    // settling the front needs.
    void keep_room();

private:
    void reserve_whole(size_t waiting);
    void settle() const noexcept;
    void drop_front() const noexcept;
};

// Arbitrary-precision integers.  Never copied by value: the identity of the
// object is observable through the structural order's "same object" rule.
struct BigInt final : RcObj {
    mpz_class z;
    explicit BigInt(mpz_class v) : z(std::move(v)) {}
};

// The payload of every kind that is neither a scalar nor a function:
// gbf positions, cells, maps, streams and the contents of collections.
// Each kind exposes itself to the structural order and hash by emulating
// the layout that its own module describes.
struct Payload : RcObj {
    // Structural order against a payload of the same kind; may throw
    // Valeur::CompareFailure.  The default cannot order distinct objects.
    virtual int structural_compare(const Payload& other) const;
    // Visits the payload's nodes (fields last to first).
    virtual void structural_hash(Hash::StructuralHasher& h) const;
};

// Host functions of two machine integers and of two byte strings.
using IntBinary = Value (*)(int32_t, int32_t);
using StrBinary = Value (*)(const std::string&, const std::string&);
// A host function of one bool.
using BoolUnary = Value (*)(bool);
// What a builtin of two arguments does with two values of given kinds: the
// action of the case they select (over pointers to the arguments), or,
// where that case takes given-up arguments over, that action (over the two
// values themselves).
struct PairCase {
    Value (*act)(const Value* const* args, void* host) = nullptr;
    Value (*owned)(Value* args) = nullptr;
    explicit operator bool() const { return act || owned; }
    Value operator()(Value* args) const;
};

// How a function of two arguments is applied to xs[0] and then xs[1],
// both given up: one host function over a context the function keeps,
// which gives what Valeur::app_2_owned gives and raises what it raises
// (see Funct::pair_entry).
struct PairEntry {
    Value (*run)(const void* ctx, Value* xs) = nullptr;
    const void* ctx = nullptr;
    explicit operator bool() const { return run != nullptr; }
};

// A function from one value to one value; functions of several arguments
// are curried (the call protocol is at the top of this file).  arity() is
// how many arguments the function still takes before its host code runs,
// and call_full() applies it to exactly that many at once.

struct Funct : RcObj {
    virtual Value call(const Value& x) = 0;
    virtual int arity() const { return 1; }
    virtual Value call_full(const Value* args);
    // (f x) y for a caller that applies the result to y at once and needs it
    // to be a function (the type error "funct" otherwise).  Functions that
    // can do so without building the intermediate function override it;
    // the default uses call_full when arity() is 2.
    virtual Value call_then(const Value& x, const Value& y);
    // (f x) (g x), f x first and required to be a function (the type error
    // "funct" otherwise): the step of the S combinator.  A function whose
    // application to x only applies a function that gathers arguments
    // (S (K h) g' x is h (g' x)) overrides it to give that function all its
    // arguments at once, with the same calls observed in the same order.
    virtual Value call_with(const Value& x, Funct* g);
    // For a function of two arguments that has received none and whose
    // result on two ints is a host function of the two integers (a
    // builtin's case for two ints): that function, which gives exactly what
    // applying this one to the two ints gives.  Null otherwise.
    virtual IntBinary on_two_ints() const { return nullptr; }
    // The same for two strings.
    virtual StrBinary on_two_strings() const { return nullptr; }
    // The same for a function of one argument applied to a bool.
    virtual BoolUnary on_bool() const { return nullptr; }
    // For a function of two arguments that has received the first, an int
    // (a builtin applied to one int), when its result on a second int is a
    // host function of the two: that function, first set to the int it
    // holds.  Null otherwise.
    virtual IntBinary on_int_after(int32_t& first) const {
        (void)first;
        return nullptr;
    }
    // For a function of two arguments that has received the first (a
    // builtin applied to one value): that value, op set to the function of
    // two it was before it received it.  Null otherwise.
    virtual const Value* held_first(Value& op) const {
        (void)op;
        return nullptr;
    }
    // For a function of two arguments that has received none: what
    // call_then_owned(x, y) does with an x of kind a and a y of kind b, as
    // the two values themselves given up, when it only selects a case by
    // the kinds and runs it; empty otherwise (no case, or a function that
    // does anything else).
    virtual PairCase on_pair(Kind a, Kind b) const {
        (void)a;
        (void)b;
        return {};
    }
    // For a function of one argument that has received none: what
    // call_owned(x) does with an x of kind a, as on_pair tells it for two.
    virtual PairCase on_one(Kind a) const {
        (void)a;
        return {};
    }
    // For a function that takes two arguments at once whatever the first
    // (inert_on of every x): an entry that applies it to both as
    // call_then_owned does, without the entries in between, valid while the
    // function lives.  Empty where there is none, or none yet (a function
    // may learn its code from its first applications): a caller applying it
    // again and again (a fold) asks after the first ones.
    virtual PairEntry pair_entry() const { return {}; }
    // Whether applying this function to x alone is unobservable: nothing is
    // written, printed or read from the environment, no error can follow,
    // and the result is a function.  A caller that has x may then compute
    // the next argument y before applying, and apply both with call_then.
    virtual bool inert_on(const Value& x) const {
        (void)x;
        return false;
    }
    // Whether applying this function to any k arguments, one at a time, is
    // unobservable whatever they are: nothing written, printed or read, no
    // error, and each of the k results a function.  Always true of k = 0;
    // true of k implies true of every smaller k.
    virtual bool inert_prefix(int k) const { return k == 0; }
    // ((f xs[0]) xs[1]) ... xs[n-1] for n >= 1, when inert_prefix(n - 1):
    // what applying the arguments one at a time gives, computed without
    // the intermediate functions where the function knows how.
    virtual Value apply_n(const Value* xs, int n);

    // The entries for arguments the caller gives up (see the top of this
    // file): what the entries above give, the callee free to take over
    // x, y and xs[0 .. n - 1] (call_then_owned only y: what is given up is
    // the last argument, a fold's accumulator).
    virtual Value call_owned(Value&& x);
    virtual Value call_then_owned(const Value& x, Value&& y);
    virtual Value call_full_owned(Value* args);
    virtual Value apply_n_owned(Value* xs, int n);
};

// The payload of collections: the kind's own structure and its type.
struct CollRecord final : RcObj {
    Rc<Payload> contents;
    Type::TypeDescriptor* coll_type;
    CollRecord(Rc<Payload> c, Type::TypeDescriptor* t) : contents(std::move(c)), coll_type(t) {}
};

class Value {
public:
    // The plain undefined value.
    Value() noexcept : kind_(Kind::Undef), raw_(0) {}
    Value(const Value& o) noexcept : kind_(o.kind_), raw_(o.raw_) { if (o.counted()) rc_inc(o.p_); }
    Value(Value&& o) noexcept : kind_(o.kind_), raw_(o.raw_) { o.kind_ = Kind::Undef; o.raw_ = 0; }
    ~Value() { if (counted()) rc_dec(p_); }
    Value& operator=(const Value& o) noexcept {
        Value t(o);
        swap(t);
        return *this;
    }
    Value& operator=(Value&& o) noexcept {
        Value t(std::move(o));
        swap(t);
        return *this;
    }
    void swap(Value& o) noexcept {
        std::swap(kind_, o.kind_);
        std::swap(raw_, o.raw_);
    }

    // Constructors by kind.  of_int expects a normalised 31-bit integer.
    static Value of_int(int32_t i) noexcept { Value v; v.kind_ = Kind::Int; v.raw_ = 0; v.i_ = i; return v; }
    static Value of_bool(bool b) noexcept { Value v; v.kind_ = Kind::Bool; v.raw_ = 0; v.b_ = b; return v; }
    static Value of_float(double f) noexcept { Value v; v.kind_ = Kind::Float; v.f_ = f; return v; }
    static Value undef(std::string reason);
    static Value undef(Bytes* shared_reason) { return heap(Kind::Undef, shared_reason); }
    static Value string(std::string s) { return heap(Kind::String, new Bytes(std::move(s))); }
    static Value symbol(std::string s) { return heap(Kind::Symbol, new Bytes(std::move(s))); }
    static Value bint(mpz_class z) { return heap(Kind::Bint, new BigInt(std::move(z))); }
    static Value funct(Funct* f) { return heap(Kind::Funct, f); }
    static Value funct(const Rc<Funct>& f) { return heap(Kind::Funct, f.get()); }
    static Value payload(Kind k, Payload* p) { return heap(k, p); }
    static Value coll(Kind k, CollRecord* c) { return heap(k, c); }

    Kind kind() const noexcept { return kind_; }
    bool is(Kind k) const noexcept { return kind_ == k; }
    bool is_int() const noexcept { return kind_ == Kind::Int; }
    bool is_bool() const noexcept { return kind_ == Kind::Bool; }
    bool is_float() const noexcept { return kind_ == Kind::Float; }
    bool is_funct() const noexcept { return kind_ == Kind::Funct; }
    bool is_undef() const noexcept { return kind_ == Kind::Undef; }
    bool is_string() const noexcept { return kind_ == Kind::String; }
    bool is_collection() const noexcept { return is_collection_kind(kind_); }

    // Unchecked accessors: the caller has tested the kind.
    int32_t as_int() const noexcept { return i_; }
    bool as_bool() const noexcept { return b_; }
    double as_float() const noexcept { return f_; }
    const std::string& as_bytes() const noexcept {  // string, symbol, undef reason
        return p_ ? static_cast<Bytes*>(p_)->text() : no_bytes;
    }
    const mpz_class& as_bint() const noexcept { return static_cast<BigInt*>(p_)->z; }
    BigInt* bint_obj() const noexcept { return static_cast<BigInt*>(p_); }
    Bytes* bytes_obj() const noexcept { return static_cast<Bytes*>(p_); }  // string, symbol
    Funct* as_funct() const noexcept { return static_cast<Funct*>(p_); }
    Payload* as_payload() const noexcept { return static_cast<Payload*>(p_); }
    CollRecord* as_coll() const noexcept { return static_cast<CollRecord*>(p_); }
    RcObj* object() const noexcept { return counted() ? p_ : nullptr; }

    // Same kind and same payload word: the very same object for heap kinds.
    bool identical(const Value& o) const noexcept { return kind_ == o.kind_ && raw_ == o.raw_; }

private:
    // The reason of the plain undefined value.
    static const std::string no_bytes;
    static Value heap(Kind k, RcObj* p) {
        Value v;
        v.kind_ = k;
        v.p_ = p;
        rc_inc(p);
        return v;
    }
    bool counted() const noexcept {
        return kind_ != Kind::Int && kind_ != Kind::Bool && kind_ != Kind::Float && p_ != nullptr;
    }

    Kind kind_;
    union {
        int32_t i_;
        bool b_;
        double f_;
        RcObj* p_;
        uint64_t raw_;
    };
};
static_assert(sizeof(Value) == 16);

using ValueRun = BasicValueRun<Value>;

inline Value PairCase::operator()(Value* args) const {
    if (owned) return owned(args);
    const Value* ptrs[2] = {&args[0], &args[1]};
    return act(ptrs, nullptr);
}

// The elements of a sequence or an array.
struct ValueArray final : Payload {
    ValueRun elems;
    ValueArray() = default;
    explicit ValueArray(std::vector<Value> e) : elems(std::move(e)) {}
    int structural_compare(const Payload& other) const override;
    void structural_hash(Hash::StructuralHasher& h) const override;
};

namespace Valeur {

// Raised by the language's return statement: ends the application of a
// transformation or patch with the carried value.
struct BreakTransformation {
    Value v;
    const char* describe() const { return "Valeur.BreakTransformation(_)"; }
};

// The language's user-level exception: a name (a symbol's text) and a value.
struct VYRExn {
    std::string name;
    Value v;
    std::string describe() const { return "Valeur.VYRExn(\"" + name + "\", _)"; }
};

// A structural comparison that cannot be carried out.
struct CompareFailure {
    std::string text;
};

// The 29 kind names, in kind order.
const char* kind_name(Kind k);
inline const char* constructor_string(const Value& v) { return kind_name(v.kind()); }

// Shared constants.
extern Value vfalse, vtrue, vzero, vone, vundef;
inline const Value& of_bool(bool b) { return b ? vtrue : vfalse; }
// The shared reason of fresh slots, "uninitialized var".
Bytes* uninitialized_reason();

// Kind tests, one a kind of the kind list: is_int, is_seq, is_qmf, ...
#define VYR_KIND(id, name, cls) \
    inline bool is_##name(const Value& v) { return v.is(Kind::id); }
#include "core/kind_list.def"

inline bool is_collection(const Value& v) { return v.is_collection(); }
inline bool true_coll(const Value& v) { return v.is_collection() && !v.is(Kind::Rec) && !v.is(Kind::Gab); }
inline bool is_same_kind(const Value& a, const Value& b) { return a.kind() == b.kind(); }
inline bool is_same_coll_kind(const Value& a, const Value& b) {
    return a.is_collection() && a.kind() == b.kind();
}

// The type error: always written on standard error and raised as
// Global::Erreur, whatever the error parameters say.
[[noreturn]] void error_bad_type(const std::string& kind, const Value& v);

// Checked extractions: the payload of kinds 0 to 13, the contents of a
// collection's record for kinds 14 to 28.
inline int32_t to_int(const Value& v) { if (!v.is_int()) error_bad_type("int", v); return v.as_int(); }
inline bool to_bool(const Value& v) { if (!v.is_bool()) error_bad_type("bool", v); return v.as_bool(); }
inline double to_float(const Value& v) { if (!v.is_float()) error_bad_type("float", v); return v.as_float(); }
inline const mpz_class& to_bint(const Value& v) { if (!is_bint(v)) error_bad_type("bint", v); return v.as_bint(); }
inline const std::string& to_string(const Value& v) { if (!is_string(v)) error_bad_type("string", v); return v.as_bytes(); }
inline const std::string& to_symbol(const Value& v) { if (!is_symbol(v)) error_bad_type("symbol", v); return v.as_bytes(); }
inline const std::string& to_undef(const Value& v) { if (!is_undef(v)) error_bad_type("undef", v); return v.as_bytes(); }
inline Funct* to_funct(const Value& v) { if (!is_funct(v)) error_bad_type("funct", v); return v.as_funct(); }
Payload* to_payload(Kind k, const Value& v);
// The extractions of the payload kinds, one a row of the kind list whose
// class is not Scalar: to_posgbf, to_seq, to_qmf, ...
#define VYR_KIND_TO_Scalar(id, name)
#define VYR_KIND_TO_Object(id, name) \
    inline Payload* to_##name(const Value& v) { return to_payload(Kind::id, v); }
#define VYR_KIND_TO_Coll VYR_KIND_TO_Object
#define VYR_KIND(id, name, cls) VYR_KIND_TO_##cls(id, name)
#include "core/kind_list.def"
#undef VYR_KIND_TO_Scalar
#undef VYR_KIND_TO_Object
#undef VYR_KIND_TO_Coll
// The elements of a seq or an array ("seq/array" is the expected kind).
ValueRun& to_seqarr(const Value& v);

// A new sequence or array value of the given type.
Value make_seqarr(Kind k, std::vector<Value> elems, Type::TypeDescriptor* t);

// Collection types.
Type::TypeDescriptor* collection_type(const Value& v);
Value change_type(Type::TypeDescriptor* t, const Value& v);
int compare_type(const Type::TypeDescriptor* a, const Type::TypeDescriptor* b);

// The structural order: -1, 0 or 1; throws CompareFailure.
int structural_compare(const Value& a, const Value& b);
bool structural_equal(const Value& a, const Value& b);
void structural_hash(const Value& v, Hash::StructuralHasher& h);
uint32_t structural_hash(const Value& v);
Value pequal(const Value& a, const Value& b);
Value pnotequal(const Value& a, const Value& b);
Value _compareVyrVal_undef_undef(const Value& a, const Value& b);
Value _compareVyrVal_funct_funct(Funct* f, Funct* g);
Value _compareVyrVal_any_any(const Value& a, const Value& b);

// Host functions as curried function values.
template <class F> Value fun_0(F f);
template <class F> Value fun_1(F f);
template <class F> Value fun_2(F f);
// fun_2 whose result on two ints is on_ints of the two (Funct::on_two_ints).
template <class F> Value fun_2(F f, IntBinary on_ints);
template <class F> Value fun_3(F f);
template <class F> Value fun_4(F f);
template <class F> Value fun_5(F f);
template <class F> Value fun_6(F f);
Value app_2(Funct* h, const Value& a, const Value& b);
Value app_3(Funct* h, const Value& a, const Value& b, const Value& c);
// The same applications giving up the last argument (a fold's accumulator).
Value app_2_owned(Funct* h, const Value& a, Value&& b);
// app_2_owned(h, xs[0], xs[1]) for the steps of one traversal, h the same
// at every step, both arguments given up: once h has a pair entry (after a
// few steps at most), the steps take it.
class PairSteps {
public:
    explicit PairSteps(Funct* h) : h_(h) {}
    Value operator()(Value* xs) {
        if (entry_) [[likely]]
            return entry_.run(entry_.ctx, xs);
        return learn(xs);
    }
    // The step on x, held elsewhere, and y (the accumulator) given up.
    Value operator()(const Value& x, Value&& y) {
        Value xs[2] = {x, std::move(y)};
        return (*this)(xs);
    }
    // app_2(h, x, y), for traversals that keep no accumulator.
    Value operator()(const Value& x, const Value& y) {
        Value xs[2] = {x, y};
        return (*this)(xs);
    }

private:
    Value learn(Value* xs);
    Funct* h_;
    PairEntry entry_;
    int asked_ = 0;
};
Value app_3_owned(Funct* h, const Value& a, const Value& b, Value&& c);

// The error path: reports msg and raises Global::Erreur, or hands it to
// the current error handler and returns the handler's result.
Value raise_error(const std::string& msg);
// 'abort: raises Global::Erreur with the text of a string, silently.
[[noreturn]] void abort_evaluation(const Value& v);

// Module cells.
// The forward value printer (plain style); replaced by the printing module.
extern std::string (*forward_prsvalue)(const Value&);
// The current error handler, a funct value.
extern Value current_error_handler;
// The user top-level function, or null for the loop's own reading.
extern Value top_level;  // a funct value, or the plain undefined value
Value set_top_level(const Value& v);

// The type registry: type name to descriptor, 37 buckets, duplicates kept.
using TypeRegistry = Hash::Table<std::string, Type::TypeDescriptor*>;
TypeRegistry& type_registry();
Type::TypeDescriptor* find_type_from_name(const std::string& name);
// The same for a caller that cannot go on without the type: a name not
// registered (a kind whose module is not there yet) is an error of the
// sentence, "internal error: WHO: the type NAME is not registered", so the
// loop goes on instead of meeting the bare not-found condition.
Type::TypeDescriptor* required_type(const std::string& name, const char* who);

// Start-up of the module; installs the provisional error handler.
void init();

// ---- implementation of the curried function values ----

namespace detail {

struct HostN : RcObj {
    int n;
    IntBinary on_ints = nullptr;  // for two arguments: see Funct::on_two_ints
    explicit HostN(int k) : n(k) {}
    virtual Value invoke(const Value* args) = 0;
};

template <int N, class F>
struct HostImpl final : HostN {
    F f;
    explicit HostImpl(F g) : HostN(N), f(std::move(g)) {}
    Value invoke(const Value* a) override {
        if constexpr (N == 2) return f(a[0], a[1]);
        else if constexpr (N == 3) return f(a[0], a[1], a[2]);
        else if constexpr (N == 4) return f(a[0], a[1], a[2], a[3]);
        else if constexpr (N == 5) return f(a[0], a[1], a[2], a[3], a[4]);
        else return f(a[0], a[1], a[2], a[3], a[4], a[5]);
    }
};

// A curried host function that has received `have` of its n arguments.
struct Curried final : Funct {
    Rc<HostN> host;
    int have;
    Value args[5];
    Curried(Rc<HostN> h, int k) : host(std::move(h)), have(k) {}
    int arity() const override { return host->n - have; }
    Value call(const Value& x) override;
    Value call_full(const Value* rest) override;
    bool inert_on(const Value&) const override { return have + 1 < host->n; }
    bool inert_prefix(int k) const override { return have + k < host->n; }
    Value apply_n(const Value* xs, int n) override;
    IntBinary on_two_ints() const override { return have == 0 && host->n == 2 ? host->on_ints : nullptr; }
};

// The function values of a host function of one value, or of none (given
// a value it does not look at): they take one argument.
struct HostOne : Funct {};

template <class F>
struct Fun1 final : HostOne {
    F f;
    explicit Fun1(F g) : f(std::move(g)) {}
    Value call(const Value& x) override { return f(x); }
};

template <class F>
struct Fun0 final : HostOne {
    F f;
    explicit Fun0(F g) : f(std::move(g)) {}
    Value call(const Value&) override { return f(); }
};

template <int N, class F>
Value curried(F f) {
    return Value::funct(new Curried(Rc<HostN>(new HostImpl<N, F>(std::move(f))), 0));
}

}  // namespace detail

template <class F> Value fun_0(F f) { return Value::funct(new detail::Fun0<F>(std::move(f))); }
template <class F> Value fun_1(F f) { return Value::funct(new detail::Fun1<F>(std::move(f))); }
template <class F> Value fun_2(F f) { return detail::curried<2>(std::move(f)); }
template <class F> Value fun_2(F f, IntBinary on_ints) {
    auto* h = new detail::HostImpl<2, F>(std::move(f));
    h->on_ints = on_ints;
    return Value::funct(new detail::Curried(Rc<detail::HostN>(h), 0));
}
template <class F> Value fun_3(F f) { return detail::curried<3>(std::move(f)); }
template <class F> Value fun_4(F f) { return detail::curried<4>(std::move(f)); }
template <class F> Value fun_5(F f) { return detail::curried<5>(std::move(f)); }
template <class F> Value fun_6(F f) { return detail::curried<6>(std::move(f)); }

}  // namespace Valeur

namespace Hash {
// Values as keys: structural hash and structural equality.
template <>
struct KeyTraits<Value> {
    static uint32_t hash(const Value& v) { return Valeur::structural_hash(v); }
    static bool equal(const Value& a, const Value& b) { return Valeur::structural_equal(a, b); }
    static int compare(const Value& a, const Value& b) { return Valeur::structural_compare(a, b); }
};
}  // namespace Hash
