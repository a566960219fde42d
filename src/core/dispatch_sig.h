// The forward table of builtins (module Dispatch_sig).
//
// The builtins are defined late, after the value model, the types, the
// collections and the printers, because they call all of those; yet those
// early modules need builtins too (the value order, the print dispatchers,
// the truth test, size, fold, the kind predicates...).  This table breaks
// the cycle: for every builtin it holds a replaceable cell and a forward
// entry that calls whatever the cell holds at the moment of the call.  The
// cells start with a stub that fails; the initialiser of the builtins
// stores the real functions into them, once.
//
// Everything here is expanded from the one builtin index,
// core/builtin_list.def, which also gives the dispatch table its rows.
//
// What the module offers, per builtin NAME of the index:
//   Dispatch_sig::NAME(args...)   the forward entry: reads the cell at each
//                                 call and calls its content with the same
//                                 arguments, adding no check and no state.
//                                 Code may hold it (or a funct over it) from
//                                 the start: it reaches the real builtin as
//                                 soon as the cell is filled.
//   Dispatch_sig::cells.NAME      the cell, a typed function pointer
//                                 (Dispatch_sig::sig::NAME); written only by
//                                 the initialiser of the builtins.
//   Dispatch_sig::Builtin::NAME   the builtin's row in the index;
//   Dispatch_sig::builtin_index   the index itself (name, arity, failure
//                                 flag, family, what each position holds).
// Arguments are `const Value&`, except the host positions: the plain-style
// output buffer (std::string&), the formatter (Format::Formatter&) and the
// host truth value (bool), as the index marks them.  Every entry returns a
// Value.
//
// Naming rule: the C++ identifier of a builtin is its internal name, exactly
// (Dispatch_sig::add, Dispatch_sig::compareVyrVal, Dispatch_sig::whilevyr).
// A name that is a C++ keyword, an alternative token (and, not, ...), a
// standard macro or a reserved identifier (a leading or a double underscore,
// as the builtin module's own __add) is written with one trailing underscore
// instead (and_, not_); the index carries both the identifier and the name,
// so the rule lives in one place.  No current builtin needs it.
//
// The value order and equality (over the cell of compareVyrVal):
//   compare_vyr_value(a, b)   the int result as a host int;
//   equal_vyr_value, notequal_vyr_value   host bools;
//   equalVyrVal, notequalVyrVal           the shared bool values.
// A result that is not an int fails with Global::Failure; a stub still in
// the cell fails with the stub's own text.
#pragma once

#include <array>
#include <cstdint>
#include <iterator>
#include <string>

#include "core/failure.h"
#include "core/valeur.h"

namespace Format {
class Formatter;
}

namespace Dispatch_sig {

// ---- what an argument position holds ----

// The host objects of host positions.
using OutBuffer = std::string;
using OutBufferF = Format::Formatter;

// The position tags of the index.
struct V;     // a value
struct Buf;   // the plain-style output buffer
struct Fmt;   // the pretty-printing formatter
struct Bool;  // a host truth value

enum class PosKind : uint8_t { Value, OutBuffer, OutBufferF, HostBool };

template <class Tag> struct Param;
template <> struct Param<V> {
    using type = const ::Value&;
    static constexpr PosKind kind = PosKind::Value;
};
template <> struct Param<Buf> {
    using type = OutBuffer&;
    static constexpr PosKind kind = PosKind::OutBuffer;
};
template <> struct Param<Fmt> {
    using type = OutBufferF&;
    static constexpr PosKind kind = PosKind::OutBufferF;
};
template <> struct Param<Bool> {
    using type = bool;
    static constexpr PosKind kind = PosKind::HostBool;
};
template <class Tag> using Param_t = typename Param<Tag>::type;

// The word that stands for a host position in the dispatch failure message;
// null for a value position (its kind name is shown instead).
constexpr const char* host_word(PosKind k) {
    switch (k) {
    case PosKind::OutBuffer: return "'outBuffer";
    case PosKind::OutBufferF: return "'outBufferF";
    case PosKind::HostBool: return "'bool";
    default: return nullptr;
    }
}

// Parameter lists by arity, for expanding the index into signatures:
// VYR_DS_TYPES_n(tags) the types, VYR_DS_PARAMS_n(tags) the types with the
// names x1..xn, VYR_DS_ARGS_n those names.
#define VYR_DS_T(t) ::Dispatch_sig::Param_t<::Dispatch_sig::t>
#define VYR_DS_TYPES_1(a) VYR_DS_T(a)
#define VYR_DS_TYPES_2(a, b) VYR_DS_T(a), VYR_DS_T(b)
#define VYR_DS_TYPES_3(a, b, c) VYR_DS_T(a), VYR_DS_T(b), VYR_DS_T(c)
#define VYR_DS_TYPES_4(a, b, c, d) VYR_DS_T(a), VYR_DS_T(b), VYR_DS_T(c), VYR_DS_T(d)
#define VYR_DS_TYPES_5(a, b, c, d, e) VYR_DS_T(a), VYR_DS_T(b), VYR_DS_T(c), VYR_DS_T(d), VYR_DS_T(e)
#define VYR_DS_TYPES_6(a, b, c, d, e, f) \
    VYR_DS_T(a), VYR_DS_T(b), VYR_DS_T(c), VYR_DS_T(d), VYR_DS_T(e), VYR_DS_T(f)
#define VYR_DS_TYPES_7(a, b, c, d, e, f, g) \
    VYR_DS_T(a), VYR_DS_T(b), VYR_DS_T(c), VYR_DS_T(d), VYR_DS_T(e), VYR_DS_T(f), VYR_DS_T(g)
#define VYR_DS_PARAMS_1(a) VYR_DS_T(a) x1
#define VYR_DS_PARAMS_2(a, b) VYR_DS_T(a) x1, VYR_DS_T(b) x2
#define VYR_DS_PARAMS_3(a, b, c) VYR_DS_T(a) x1, VYR_DS_T(b) x2, VYR_DS_T(c) x3
#define VYR_DS_PARAMS_4(a, b, c, d) VYR_DS_T(a) x1, VYR_DS_T(b) x2, VYR_DS_T(c) x3, VYR_DS_T(d) x4
#define VYR_DS_PARAMS_5(a, b, c, d, e) \
    VYR_DS_T(a) x1, VYR_DS_T(b) x2, VYR_DS_T(c) x3, VYR_DS_T(d) x4, VYR_DS_T(e) x5
#define VYR_DS_PARAMS_6(a, b, c, d, e, f) \
    VYR_DS_T(a) x1, VYR_DS_T(b) x2, VYR_DS_T(c) x3, VYR_DS_T(d) x4, VYR_DS_T(e) x5, VYR_DS_T(f) x6
#define VYR_DS_PARAMS_7(a, b, c, d, e, f, g)                                                         \
    VYR_DS_T(a) x1, VYR_DS_T(b) x2, VYR_DS_T(c) x3, VYR_DS_T(d) x4, VYR_DS_T(e) x5, VYR_DS_T(f) x6, \
        VYR_DS_T(g) x7
#define VYR_DS_ARGS_1 x1
#define VYR_DS_ARGS_2 x1, x2
#define VYR_DS_ARGS_3 x1, x2, x3
#define VYR_DS_ARGS_4 x1, x2, x3, x4
#define VYR_DS_ARGS_5 x1, x2, x3, x4, x5
#define VYR_DS_ARGS_6 x1, x2, x3, x4, x5, x6
#define VYR_DS_ARGS_7 x1, x2, x3, x4, x5, x6, x7

// ---- the index ----

// The family module that gives a builtin's cases (the FAMILY column of the
// index), in family order.
#define VYR_FAMILIES(X)                                                             \
    X(Arith) X(Math) X(Text) X(Random) X(Io) X(Control) X(Traversal) X(Access) \
        X(Conversion) X(Record) X(Cells) X(Chain) X(Gmap)
enum class Family : uint8_t {
#define VYR_FAMILY_ID(f) f,
    VYR_FAMILIES(VYR_FAMILY_ID)
#undef VYR_FAMILY_ID
};
inline constexpr int kFamilyCount = 0
#define VYR_FAMILY_ONE(f) +1
    VYR_FAMILIES(VYR_FAMILY_ONE)
#undef VYR_FAMILY_ONE
    ;
// The family's name as the index writes it ("Arith").
constexpr const char* family_name(Family f) {
    constexpr const char* names[kFamilyCount] = {
#define VYR_FAMILY_NAME(f) #f,
        VYR_FAMILIES(VYR_FAMILY_NAME)
#undef VYR_FAMILY_NAME
    };
    return names[static_cast<int>(f)];
}

struct BuiltinInfo {
    const char* name;  // the internal name
    int arity;         // host positions included
    bool can_fail;     // may reach the dispatch failure
    Family family;
    std::array<PosKind, 7> positions;  // the first `arity` are meaningful
};

template <class... Tags>
constexpr std::array<PosKind, 7> pos_kinds() {
    static_assert(sizeof...(Tags) >= 1 && sizeof...(Tags) <= 7);
    return {{Param<Tags>::kind...}};
}

// Builtin::NAME is the builtin's row (0 to 301).
enum class Builtin : int {
#define VYR_BUILTIN(id, ...) id,
#include "core/builtin_list.def"
};

inline constexpr BuiltinInfo builtin_index[] = {
#define VYR_BUILTIN(id, name, ar, fails, fam, ...) {name, ar, fails, Family::fam, pos_kinds<__VA_ARGS__>()},
#include "core/builtin_list.def"
};
inline constexpr int kBuiltinCount = static_cast<int>(std::size(builtin_index));
static_assert(kBuiltinCount == 302, "the builtin index has 302 rows");

inline constexpr const BuiltinInfo& info(Builtin b) { return builtin_index[static_cast<int>(b)]; }

// ---- the cells ----

// sig::NAME: the type of the cell of NAME.
namespace sig {
#define VYR_BUILTIN(id, name, ar, fails, fam, ...) using id = ::Value (*)(VYR_DS_TYPES_##ar(__VA_ARGS__));
#include "core/builtin_list.def"
}  // namespace sig

struct Cells {
#define VYR_BUILTIN(id, ...) sig::id id;
#include "core/builtin_list.def"
};
extern Cells cells;

// ---- the forward entries ----

#define VYR_BUILTIN(id, name, ar, fails, fam, ...) \
    inline ::Value id(VYR_DS_PARAMS_##ar(__VA_ARGS__)) { return cells.id(VYR_DS_ARGS_##ar); }
#include "core/builtin_list.def"

// ---- the value order and equality ----

// Raises the failure of a compareVyrVal result that is not an int, naming
// the function that received it.
[[noreturn]] void not_an_integer(const char* function);

inline int32_t compare_result(const ::Value& a, const ::Value& b, const char* function) {
    ::Value r = cells.compareVyrVal(a, b);
    if (!r.is_int()) [[unlikely]]
        not_an_integer(function);
    return r.as_int();
}

// The value order of every ordered container of values.
inline int compare_vyr_value(const ::Value& a, const ::Value& b) {
    return compare_result(a, b, "compare_vyr_value");
}
inline bool equal_vyr_value(const ::Value& a, const ::Value& b) {
    return compare_result(a, b, "equal_vyr_value") == 0;
}
inline bool notequal_vyr_value(const ::Value& a, const ::Value& b) {
    return compare_result(a, b, "equal_vyr_value") != 0;
}
inline ::Value equalVyrVal(const ::Value& a, const ::Value& b) {
    return Valeur::of_bool(compare_result(a, b, "equal_vyr_value") == 0);
}
inline ::Value notequalVyrVal(const ::Value& a, const ::Value& b) {
    return Valeur::of_bool(compare_result(a, b, "equal_vyr_value") != 0);
}

// Start-up: puts every cell back to its stub.  Prints nothing, registers
// no revision.
void init();

}  // namespace Dispatch_sig
