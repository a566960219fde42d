// The builtins and their dispatch by argument kinds.
//
// Naming rule: the builtin written `__add` in the design is Dispatch::bi_add
// here (a leading double underscore is reserved in C++); implementations
// keep their module and drop the leading underscore (`Scalar._add_int_bint`
// is Scalar::add_int_bint), and the host target words of the printers'
// names are written without the apostrophe (`_uprbval_'outBuffer_int` is
// uprbval_outBuffer_int).
//
// A builtin is an ordered list of cases.  A case is a pattern, one entry per
// argument position (a kind, or any), and an action.  The first case whose
// pattern matches the kinds of the arguments is taken; no argument is
// converted before the selection.  Each case list is compiled into a
// decision tree over the kinds (one 29-entry table per tested position and
// branch), so that selecting costs one table read per argument whatever the
// number of cases, and allocates nothing.  The start-up links the cases to
// their implementations and checks them, but leaves each tree to the first
// selection of its builtin: most programs call few of the builtins.  When no
// case matches, the builtin performs the dispatch failure
// (dispatch_failure).
//
// Host positions: the output buffer of uprbval and upobval1, the formatter
// of pfbval, pobval, pobval1 and fprintcollrecpar and the host truth value
// of test are not values.  They are passed to the actions as the `host`
// pointer, are never inspected by the selection, and show in the failure
// message as "'outBuffer", "'outBufferF" and "'bool", with no argument line.
//
// Families given by higher layers.  The case lists of a builtin family come
// from the family's module: this layer's own families (families.h), or a
// module of a higher layer (src/coll, topo, graph, gmap, cells, patch) whose
// cases compute inline over its kinds' internals.  Such a module calls
// add_family(family, defs) from its start-up row, before the row of
// Dispatch: init then compiles those lists with its own.  A family may be
// given in parts by several modules (each Def is one builtin's whole list);
// every Def must name a builtin of that family in the index, with the
// index's arity, and a builtin given twice fails with Global::Failure.
// Given after init, the builtins are linked at once.
//
// The kinds' cases.  A builtin of this layer that every kind may serve
// (the arithmetic, the truth value, the value order, random, the printers)
// keeps a place in its list (VYR_KINDS) for the cases of the kinds' own
// modules, which give them from their start-up rows (add_kind_cases), so
// that a new kind brings its cases from its own folder.  The cases given
// for one place are taken in this order, which does not depend on the
// order of the modules: a case that tests an earlier argument comes before
// one that accepts any value there ((int, any) before (any, acell), both
// after (int, achain)).  Two given cases that test the same arguments and
// can both match leave the order open, and fail the start-up with
// Global::Failure, as does a case given for a builtin with no place.
//
// Implementations registered by name.  A case whose implementation belongs
// to a module that registers it (ext_case, VYR_EXT) names it
// ("Seq._map_funct_seq"); the module registers the function under that name
// with the kinds it reads (VYR_REGISTER, below), before or after init.
// Until some module does, taking the case raises Global::Erreur naming the
// builtin, the case and the missing implementation: never a silent result,
// and the loop goes on.
// Registration is loud: check_registrations, the start-up's last row of
// the evaluator, fails with Global::Failure naming every registered name
// that no case uses (a misspelt name), and after it register_impl fails at
// once for such a name.  While a family is still to come, a name that
// designates one of its builtins ("Seq._cons_any_seq": cons, which has no
// case list yet) waits for it instead; every other unused name fails.
// A case and the implementation it names meet only here, so the kinds are
// compared here too: when a case admits, at some argument, a kind whose
// payload the implementation does not read (a set given to a function of
// sequences, a value at the printer's buffer, another number of
// arguments), giving the case its action fails with Global::Failure naming
// the builtin, the case and the kind: at start-up, never at a call.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/dispatch_sig.h"
#include "core/valeur.h"

namespace Dispatch {

// ---- Patterns ---------------------------------------------------------------

using KMask = uint32_t;
inline constexpr KMask kAnyMask = (1u << kKindCount) - 1;
constexpr KMask mask_of(Kind k) { return 1u << kind_index(k); }

// Pattern entries: the 29 kinds in kind order, then any and a host position.
namespace P {
enum : int {
#define VYR_KIND(id, name, cls) id,
#include "core/kind_list.def"
    Any, Host,
};
static_assert(Any == kKindCount);
}

// The fixed words of the host positions in the failure message.
enum class HostWord : uint8_t { None, OutBuffer, OutBufferF, Bool };

inline constexpr int kMaxArity = 7;

// An action receives the arguments (pointers to the values; the entry of a
// host position points to a dummy value) and the host object, if any.
using Action = Value (*)(const Value* const* args, void* host);
// The action of a case for arguments the caller gives up (Funct::
// call_owned and its twins): the arguments themselves, the action's to
// take over, for a builtin of value arguments only.  It answers what the
// case's action answers.
using OwnedAction = Value (*)(Value* args);

// An implementation on two machine integers: what the case for two ints
// calls once the tags are checked, without the argument array.
using IntInt = IntBinary;

struct Case {
    std::array<KMask, kMaxArity> pat{};
    Action act = nullptr;
    // The implementation's name: for a case served by a module that
    // registers it later, and for messages.
    const char* impl = nullptr;
    bool external = false;
    // For an (int, int) or a (string, string) case whose implementation
    // takes the two payloads, or a (bool) case taking the bool: that
    // implementation, as act calls it.
    IntInt int_int = nullptr;
    StrBinary str_str = nullptr;
    BoolUnary bool_fn = nullptr;
    // The place of the kinds' cases in a list of this layer (no pattern, so
    // it matches nothing).
    bool place = false;
    // The action for given-up arguments, registered with the implementation
    // of an external case that can use them (a collection changed in place).
    OwnedAction owned = nullptr;
};

// ---- Payload adapters ----------------------------------------------------------

// The host object, converted to the reference type the implementation takes.
struct HostArg {
    void* p;
    template <class T>
    operator T&() const {
        return *static_cast<T*>(p);
    }
};

template <int K>
struct Get {
    static decltype(auto) get(const Value& v, void*) {
        if constexpr (K == P::Any) return static_cast<const Value&>(v);
        else if constexpr (K == P::Int) return v.as_int();
        else if constexpr (K == P::Bint) return static_cast<const mpz_class&>(v.as_bint());
        else if constexpr (K == P::Bool) return v.as_bool();
        else if constexpr (K == P::Float) return v.as_float();
        else if constexpr (K == P::String || K == P::Symbol || K == P::Undef)
            return static_cast<const std::string&>(v.as_bytes());
        else if constexpr (K == P::Funct) return v.as_funct();
        else if constexpr (K >= P::Rec && K <= P::Qmf) return v.as_coll();
        else return v.as_payload();
    }
};
template <>
struct Get<P::Host> {
    static HostArg get(const Value&, void* h) { return HostArg{h}; }
};

// Adapts an implementation that takes payloads to an Action.
template <auto F, int... Ks>
struct Adapt {
    template <size_t... I>
    static Value go(const Value* const* a, void* h, std::index_sequence<I...>) {
        return F(Get<Ks>::get(*a[I], h)...);
    }
    static Value act(const Value* const* a, void* h) { return go(a, h, std::make_index_sequence<sizeof...(Ks)>{}); }
};

template <int... Ks>
constexpr std::array<KMask, kMaxArity> pattern() {
    std::array<KMask, kMaxArity> p{};
    int ks[] = {Ks...};
    for (size_t i = 0; i < sizeof...(Ks); ++i) p[i] = ks[i] >= P::Any ? kAnyMask : (1u << ks[i]);
    return p;
}

// A case computed here: F takes the payloads of the pattern's kinds.
template <auto F, int... Ks>
Case make_case(const char* impl) {
    Case c{pattern<Ks...>(), &Adapt<F, Ks...>::act, impl, false};
    constexpr int ks[] = {Ks...};
    if constexpr (sizeof...(Ks) == 2 && std::is_convertible_v<decltype(F), IntInt>) {
        if (ks[0] == P::Int && ks[1] == P::Int) c.int_int = F;
    }
    if constexpr (sizeof...(Ks) == 2 && std::is_convertible_v<decltype(F), StrBinary>) {
        if (ks[0] == P::String && ks[1] == P::String) c.str_str = F;
    }
    if constexpr (sizeof...(Ks) == 1 && std::is_convertible_v<decltype(F), BoolUnary>) {
        if (ks[0] == P::Bool) c.bool_fn = F;
    }
    return c;
}
// A case computed here by F taking the whole values (the kinds of the
// pattern only select it).
template <auto F, size_t N>
struct AdaptV {
    template <size_t... I>
    static Value go(const Value* const* a, std::index_sequence<I...>) {
        return F(*a[I]...);
    }
    static Value act(const Value* const* a, void*) { return go(a, std::make_index_sequence<N>{}); }
};
template <auto F, int... Ks>
Case make_case_v(const char* impl) {
    return Case{pattern<Ks...>(), &AdaptV<F, sizeof...(Ks)>::act, impl, false};
}
// A case served by a module that registers its implementation.
template <int... Ks>
Case ext_case(const char* impl) {
    return Case{pattern<Ks...>(), nullptr, impl, true};
}

// Whether a function is written by its own name alone, which the rule turns
// into the registered name; a qualified one is registered under its name.
consteval bool plain_name(const char* f) {
    for (; *f; ++f)
        if (*f == ':') return false;
    return true;
}

// The place of the kinds' cases (see the header comment).
inline Case kinds_place() {
    Case c;
    c.place = true;
    c.impl = "the kinds' cases";
    return c;
}

#define VYR_CASE(F, ...) ::Dispatch::make_case<F, __VA_ARGS__>(#F)
#define VYR_CASEV(F, ...) ::Dispatch::make_case_v<F, __VA_ARGS__>(#F)
#define VYR_EXT(NAME, ...) ::Dispatch::ext_case<__VA_ARGS__>(NAME)
#define VYR_KINDS ::Dispatch::kinds_place()
// A case computed by a function of a kind's module, named as its
// registration would name it (VYR_MODULE "._" F, see VYR_REGISTER).
#define VYR_MODULE_CASE(F, ...) VYR_MODULE_CASE_AS_(VYR_MODULE "._" #F, F, __VA_ARGS__)
#define VYR_MODULE_CASE_IN(MODULE, F, ...) VYR_MODULE_CASE_AS_(#MODULE "._" #F, F, __VA_ARGS__)
#define VYR_MODULE_CASE_AS(NAME, F, ...) ::Dispatch::make_case<F, __VA_ARGS__>(NAME)
#define VYR_MODULE_CASE_AS_(NAME, F, ...)                                                        \
    ([] {                                                                                        \
        static_assert(::Dispatch::plain_name(#F), "the name of " #F " is not made by the rule"); \
        return ::Dispatch::make_case<F, __VA_ARGS__>(NAME);                                      \
    }())

// ---- Builtins ------------------------------------------------------------------

struct Builtin {
    int id = -1;  // the index in the builtin table (0 .. 301)
    std::string name;
    int arity = 0;
    std::array<HostWord, kMaxArity> host{};
    bool can_fail = true;  // what the index says
    std::vector<Case> cases;
    // The compiled decision tree: entries with kLeaf set are case indexes
    // (kFail when no case matches), the others node indexes.  A root of
    // kLeaf | kNotCompiled stands for the tree that the first selection
    // makes; it is made whole, and stays.
    struct Node {
        uint8_t pos;
        std::array<uint16_t, kKindCount> next;
    };
    std::vector<Node> nodes;
    uint16_t root = 0;
    // Made with the tree.
    std::string prefix;   // "Error: dispatch function " + name + ", case: "
    Value failure_value;  // the string "dispatch function " + name + " failed"
    // Two ints are the commonest arguments of the builtins of two values:
    // the case that they select, found when the cases are linked (the first
    // case that admits them, as the tree would select), and its payload
    // implementation when it has one.  Calls check the two tags and
    // take that case directly, so the same case runs.
    int16_t case_int_int = -1;
    IntInt int_int = nullptr;
    // The payload implementation of the case that two strings select, when
    // it has one (for the evaluator's nodes, through Funct::on_two_strings).
    StrBinary str_str = nullptr;
    // For a builtin of one value, the payload implementation of the case
    // that a bool selects (Funct::on_bool).
    BoolUnary bool_fn = nullptr;
    // Whether some case has an action for given-up arguments.
    bool takes_owned = false;
    // For a builtin of two arguments, the case selected for each pair of
    // kinds (first kind * kKindCount + second), as the decision tree's leaf
    // gives it, each entry found the first time a call meets the pair: one
    // read instead of the walk.  Made again whenever the tree is compiled.
    mutable std::unique_ptr<uint16_t[]> pairs;
};
inline constexpr uint16_t kLeaf = 0x8000;
inline constexpr uint16_t kFail = 0x7FFF;
// The root of a builtin whose family has not given its cases yet.
inline constexpr uint16_t kNoCases = 0x7FFE;
// An entry of Builtin::pairs not looked up yet.
inline constexpr uint16_t kUnknownPair = 0x7FFD;
// The root of a builtin whose tree its first selection makes.
inline constexpr uint16_t kNotCompiled = 0x7FFC;

// Compiles the decision tree of b from its cases.
void compile(Builtin& b);
// What compile does, but the tree, the failure's texts and the pairs are
// made by the first selection (b.root is kLeaf | kNotCompiled until then).
void compile_later(Builtin& b);
// The tree of a builtin compiled later, made now; nothing for any other.
void make_tree(const Builtin& b);
// selected() for a builtin whose tree is not made yet.
const Case* selected_first(const Builtin& b, const Value* const* args);
// The index of the case selected for these argument kinds, or -1.
int select_case(const Builtin& b, const Kind* kinds);
// Whether some combination of kinds reaches the dispatch failure.
bool can_reach_failure(const Builtin& b);

[[noreturn]] void missing_impl(const Builtin& b, const Case& c, const Value* const* args);
[[noreturn]] void missing_cases(const Builtin& b);

// The dispatch failure: the message with the kinds of the arguments, the
// argument lines, then Global::Erreur or the error handler's result.
Value dispatch_failure(const Builtin& b, const Value* const* args);
// The message alone (for tests and messages).
std::string failure_message(const Builtin& b, const Value* const* args);

// The case selected for the kinds of the arguments; null when none is.
inline const Case* selected(const Builtin& b, const Value* const* args) {
    uint16_t e = b.root;
    while (!(e & kLeaf)) {
        const Builtin::Node& n = b.nodes[e];
        e = n.next[static_cast<size_t>(kind_index(args[n.pos]->kind()))];
    }
    uint16_t idx = e & ~kLeaf;
    if (idx >= kNotCompiled) [[unlikely]] {
        if (idx == kFail) return nullptr;
        if (idx == kNotCompiled) return selected_first(b, args);
        missing_cases(b);
    }
    return &b.cases[idx];
}

// selected() for a builtin of two arguments, through b.pairs.
const Case* selected_pair_slow(const Builtin& b, const Value* const* args);
inline const Case* selected_pair(const Builtin& b, const Value* const* args) {
    if (b.pairs) [[likely]] {
        uint16_t idx = b.pairs[static_cast<size_t>(kind_index(args[0]->kind()) * kKindCount +
                                                   kind_index(args[1]->kind()))];
        if (idx < kUnknownPair) [[likely]]
            return &b.cases[idx];
    }
    return selected_pair_slow(b, args);
}

inline Value call(const Builtin& b, const Value* const* args, void* host) {
    const Case* c = selected(b, args);
    if (!c) [[unlikely]]
        return dispatch_failure(b, args);
    if (!c->act) missing_impl(b, *c, args);
    return c->act(args, host);
}

// call() for a builtin of two arguments: two ints take their case at once.
inline Value call_pair(const Builtin& b, const Value* const* args, void* host) {
    if (b.case_int_int >= 0 && args[0]->is_int() && args[1]->is_int()) {
        if (b.int_int) return b.int_int(args[0]->as_int(), args[1]->as_int());
        return b.cases[static_cast<size_t>(b.case_int_int)].act(args, host);
    }
    const Case* c = selected_pair(b, args);
    if (!c) [[unlikely]]
        return dispatch_failure(b, args);
    if (!c->act) missing_impl(b, *c, args);
    return c->act(args, host);
}

// call() for the b.arity arguments of a builtin of value arguments, given
// up by the caller: the case selected takes them over when it has an
// action for them.
inline Value call_owned(const Builtin& b, Value* args) {
    const Value* ptrs[kMaxArity];
    for (int i = 0; i < b.arity; ++i) ptrs[i] = &args[i];
    const Case* c = b.arity == 2 ? selected_pair(b, ptrs) : selected(b, ptrs);
    if (!c) [[unlikely]]
        return dispatch_failure(b, ptrs);
    if (c->owned) return c->owned(args);
    if (!c->act) missing_impl(b, *c, ptrs);
    return c->act(ptrs, nullptr);
}

// A builtin as a function value: curried over its arguments like
// Valeur::fun_2 .. fun_6 (each partial application a fresh value), but the
// application that brings the last argument enters the selection directly.
Value function_value(const Builtin& b);
// The function value of an entry Dispatch::bi_NAME given as a function
// pointer, after init; the plain undefined value for any other function.
Value function_of_entry(void (*entry)());
// The builtin whose function value v is, before any argument is given to
// it; null for any other value (what a user name is bound to, for the
// reference of the builtins).
const Builtin* builtin_of(const Value& v);

// The formatted rendering of an argument line (Printer::prsvalue2; a cell so
// that tests can replace it).
extern std::string (*render_argument)(const Value& v);

// The case list of one builtin, as a family file defines it.
struct Def {
    const char* name;
    int arity;
    std::vector<Case> cases;
    std::array<HostWord, kMaxArity> host{};
};

// What an implementation reads at each argument: the entries of its
// adapter (a kind, whose payload it takes; Any, the whole value; Host, the
// host object).  An arity of -1 stands for an action written by hand over
// the whole values, which reads nothing unchecked.
struct Reads {
    int arity = -1;
    std::array<int, kMaxArity> kinds{};
};
template <int... Ks>
constexpr Reads reads() {
    return Reads{sizeof...(Ks), {Ks...}};
}

// Registers the implementation of the external cases named `impl`, before
// or after the builtins are initialised (see the header comment).
void register_impl(const std::string& impl, Action act, const Reads& r, OwnedAction owned = nullptr);
void register_impl(const std::string& impl, Action act);
// F, taking the payloads of the kinds Ks, as the implementation `impl`;
// owned, when given, is its action for given-up arguments.
template <auto F, int... Ks>
void register_fn(const std::string& impl, OwnedAction owned = nullptr) {
    register_impl(impl, &Adapt<F, Ks...>::act, reads<Ks...>(), owned);
}

// The registration rows of a module.  The name of an implementation is its
// module, "._" and the function's own name (Bag._cons_any_bag is the
// function cons_any_bag of module Bag), and the kinds after the function are
// those of its parameters, in order, as the kinds in its name say.  A file
// of registrations names its module once, before its rows:
//     #define VYR_MODULE "Bag"
//     VYR_REGISTER(cons_any_bag, P::Any, P::Bag);
// VYR_REGISTER_IN names another module for one row; VYR_REGISTER_AS gives
// a name the rule does not make (the printers' names keep the apostrophe of
// their host words: "Printer_seq._uprbval_'outBuffer_seq").
#define VYR_REGISTER(F, ...) VYR_REGISTER_IN_(VYR_MODULE "._" #F, F, __VA_ARGS__)
#define VYR_REGISTER_IN(MODULE, F, ...) VYR_REGISTER_IN_(#MODULE "._" #F, F, __VA_ARGS__)
#define VYR_REGISTER_AS(NAME, F, ...) ::Dispatch::register_fn<F, __VA_ARGS__>(NAME)
#define VYR_REGISTER_IN_(NAME, F, ...)                                                           \
    do {                                                                                         \
        static_assert(::Dispatch::plain_name(#F), "the name of " #F " is not made by the rule"); \
        ::Dispatch::register_fn<F, __VA_ARGS__>(NAME);                                           \
    } while (0)
// VYR_REGISTER with OWNED, an OwnedAction, as F's action for given-up
// arguments.
#define VYR_REGISTER_OWNED(F, OWNED, ...)                                                        \
    do {                                                                                         \
        static_assert(::Dispatch::plain_name(#F), "the name of " #F " is not made by the rule"); \
        ::Dispatch::register_fn<F, __VA_ARGS__>(VYR_MODULE "._" #F, OWNED);                      \
    } while (0)
// Fails with Global::Failure naming every registered implementation that no
// case uses (see the header comment); from then on register_impl checks
// each name at once.
void check_registrations();
// The registered names that wait for the case list of their builtin.
std::vector<std::string> waiting_registrations();

// Gives the case lists of (part of) a family from a higher layer (see the
// header comment).
using Family = Dispatch_sig::Family;
void add_family(Family family, std::vector<Def> (*defs)());
// Gives a kind's cases for the places of this layer's lists: each Def names
// a builtin that keeps a place, and its cases go there (see the header
// comment).  A module started again gives them again, in vain.
void add_kind_cases(std::vector<Def> (*defs)());

// ---- The builtin table -------------------------------------------------------

// The builtins, one host function per row of the index: Dispatch::bi_NAME.
#define VYR_BUILTIN(id, name, ar, fails, fam, ...) Value bi_##id(VYR_DS_PARAMS_##ar(__VA_ARGS__));
#include "core/builtin_list.def"
// The identity filler of the table's entry 0, bound to no name.
Value bi_dummyDispatchFct(const Value& v);

// Row id of the table (0 .. 301), after init.
const Builtin& builtin(int id);
const Builtin* find_builtin(const std::string& name);

// Every family's definitions: this layer's families in family order, each
// place filled with the kinds' cases given so far, then those given by
// add_family in the order given (for the index checks).
std::vector<Def> all_defs();

// Start-up: compiles the case lists, fills every cell of the forward table
// and prints "(* dispatch functions initialized *)".
void init();

}  // namespace Dispatch
