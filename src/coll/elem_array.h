// The algorithms shared by the collections whose contents are a run of
// values indexed from 0: sequences, arrays and rings.
//
// Each works on the element run alone and answers a new vector (or a
// value); the kind's module wraps the answer in a value of its kind and
// type, so one algorithm serves the three kinds.  User functions are called
// in index order unless said otherwise, and the element handed to them is a
// copy held for the call: an array may be changed in place by the very
// function that is mapped over it, and the element it replaces must outlive
// the call.  Arrays never change length, so the loops may keep the length
// they started with.
//
// The truth of a predicate's answer is taken with the builtin val2bool
// (Auxfct::bool_from_val); functions of two and three arguments are applied
// with Valeur::app_2 and app_3, whose errors they raise.  The folds give
// their accumulator up to each call (app_2_owned, app_3_owned): it is read
// no more, and a collection that nothing else holds may grow in place.
#pragma once

#include <span>
#include <string>
#include <utility>
#include <vector>

#include "coll/value_order.h"
#include "core/dispatch_sig.h"
#include "core/valeur.h"

namespace Elem_array {

// The algorithms read the elements of a run where they are, and answer a
// vector that the kind's value takes over.
using Vec = std::vector<Value>;

// The elements of a sequence or array record, or of any ValueArray.
inline ValueRun& of(const CollRecord* r) { return static_cast<ValueArray*>(r->contents.get())->elems; }

// The value order (Value_order::compare: what the builtin compareVyrVal
// answers, the common kinds decided without the dispatch).
inline int compare_values(const Value& a, const Value& b) { return Value_order::compare(a, b); }

// The order of two runs of the same kind: the type uids, then the lengths
// (-1 or 1), then the first element comparison that is not 0, unchanged.
int compare(const Type::TypeDescriptor* ta, const ValueRun& a, const Type::TypeDescriptor* tb, const ValueRun& b);

// Number of elements equal to x (compare_values(e, x) = 0); whether one is.
int count(const Value& x, const ValueRun& a);
bool member(const Value& x, const ValueRun& a);

// ---- traversals ----

Vec map(Funct* f, const ValueRun& a);
Vec mapi(Funct* f, const ValueRun& a);  // f(i, e), the index as an int first
void iter(Funct* f, const ValueRun& a);
void iteri(Funct* f, const ValueRun& a);
// f(a0, f(a1, ... f(an-1, z))): the last element first.
Value fold(Funct* f, const Value& z, const ValueRun& a);
// The run that the fold of an array or a ring value goes over; null for a
// value of any other kind.
const ValueRun* folded_run(const Value& x);
// f(0, a0, f(1, a1, ... f(n-1, an-1, z))): indices from n - 1 down to 0.
Value foldi(Funct* f, const Value& z, const ValueRun& a);
// Stop at the first answer that decides.
bool forall(Funct* f, const ValueRun& a);
bool exists(Funct* f, const ValueRun& a);
Vec filter(Funct* f, const ValueRun& a);
// (kept, rejected), both in order, in one pass.
std::pair<Vec, Vec> partition(Funct* f, const ValueRun& a);

// ---- restructuring ----

Vec concat(const ValueRun& a, const ValueRun& b);
Vec cons(const Value& x, const ValueRun& a);
Vec snoc(const ValueRun& a, const Value& x);
Vec slice(const ValueRun& a, size_t from, size_t to);  // [from, to)
Vec reverse(const ValueRun& a);
Vec rotate_left(const ValueRun& a);
Vec rotate_right(const ValueRun& a);
// m > n: m - n copies of x before (pad_left) or after (pad_right) the
// elements; m < n: the last (first) m elements.  m >= 0, m != n.
Vec pad_left(const ValueRun& a, int m, const Value& x);
Vec pad_right(const ValueRun& a, int m, const Value& x);
// The runs of k >= 1 consecutive elements, the last one shorter:
// (n - 1) / k + 1 runs, truncated toward zero, so the empty run of elements
// gives no run for k = 1 and one empty run for k >= 2.
std::vector<Vec> chunks(int k, const ValueRun& a);
// The ints 0 .. k-1 (k >= 0).
Vec iota(int k);
// One one-character string per byte of s.
Vec chars(const std::string& s);

// The elements sorted by the user's comparison cmp (applied to a, which must
// give a function, and that to b): an int answer orders by its sign, a float
// one by its sign with 0.0 and NaN as equal; any other answer is the 'sort
// error, written on standard error and raised.
Vec sorted(Funct* cmp, const ValueRun& a);

// The elements built from (position, value) couples, each a sequence or an
// array whose element 0 is an int position and element 1 the value: as many
// elements as the greatest position (from 0) plus one, each first the
// undefined value default_reason, later couples overwriting earlier ones.
// kind names the caller in the internal messages ("extension_seq").  A
// negative position is Global::Erreur "extension: negative position".
Vec from_couples(std::span<const Value> couples, const std::string& kind, const std::string& default_reason);

// Guards a size computed from user input (iota, pad, extension): an
// allocation that cannot be made is Global::Erreur naming the operation.
[[noreturn]] void too_large(const char* what);

}  // namespace Elem_array
