/*
 * Recognises a few builtins by what they would dispatch to, and computes their results directly
 * over the values of a neighbourhood. The direct code of rules receives three functions from init:
 * producer and consumer classify function values, and consume does the computation. The number
 * consumer answers is what consume expects as which, together with the same leading arguments.
 */
#include "coll/neighbour_consumers.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

#include "builtins/dispatch.h"
#include "coll/value_order.h"
#include "core/auxfct.h"
#include "core/scalar.h"

namespace Neighbour_consumers {

namespace {

// Whether b, given arguments of these kinds, runs the implementation impl,
// whatever the kind at position any (when it is not -1).
bool selects(const Dispatch::Builtin& b, std::initializer_list<Kind> kinds, int any, const char* impl) {
    // Checked first because ks holds three kinds; a longer list would overrun it in the copy.
    if (static_cast<size_t>(b.arity) != kinds.size() || kinds.size() > 3) return false;
    Kind ks[3];
    std::copy(kinds.begin(), kinds.end(), ks);
    // With a free position, each kind is tried there and a single one that selects another case
    // refuses the builtin. The kind listed at that position is a mere placeholder, overwritten
    // before use.
    for (int k = 0; k < kKindCount; ++k) {
        if (any >= 0) ks[any] = static_cast<Kind>(k);
        const int c = Dispatch::select_case(b, ks);
        if (c < 0) return false;
        const Dispatch::Case& cs = b.cases[static_cast<size_t>(c)];
        if (!cs.act || !cs.impl || std::strcmp(cs.impl, impl) != 0) return false;
        // Without a free position the kinds never change, so one pass settles it.
        if (any < 0) break;
    }
    return true;
}

}  // namespace

// nlead counts the arguments before the sequence, hence 2 for fold and 0 for size. The answer -1
// means no consumer.
int consumer(const Value& f, size_t nlead) {
    const Dispatch::Builtin* b = Dispatch::builtin_of(f);
    if (!b) return -1;
    using K = Kind;
    if (nlead == 2 && b->name == "fold" && selects(*b, {K::Funct, K::Int, K::Seq}, 1, "Seq._fold_funct_any_seq"))
        return Fold;
    if (nlead == 1 && b->name == "count" && selects(*b, {K::Int, K::Seq}, 0, "Seq._count_any_seq")) return Count;
    if (nlead == 1 && b->name == "member" && selects(*b, {K::Int, K::Seq}, 0, "Seq._member_any_seq")) return Member;
    if (nlead == 0 && b->name == "size" && selects(*b, {K::Seq}, -1, "Seq._size_seq")) return Size;
    return -1;
}

bool producer(const Value& f) {
    const Dispatch::Builtin* b = Dispatch::builtin_of(f);
    return b && b->name == "neighbors" && selects(*b, {Kind::Gbf, Kind::Posgbf}, -1, "Gbf._neighbors_gbf_posgbf");
}

// False means nothing was computed and out is untouched. The number of leading values is not
// checked: Fold reads two, Count and Member one, Size none.
bool consume(int which, const Value* lead, const Rule_code::Neighbourhood& values, Value& out) {
    const size_t n = values.size();
    switch (which) {
        case Fold: {
            // The any of (funct, any, seq) is every kind but funct's own
            // first place.
            if (!lead[0].is_funct()) return false;
            Funct* f = lead[0].as_funct();
            // When this stays null, every step goes through app_2.
            const IntBinary int_int = f->inert_prefix(1) ? f->on_two_ints() : nullptr;
            Value acc = lead[1];
            size_t i = n;
            if (int_int == &Scalar::add_int_int && acc.is_int()) {
                // A sum of ints wraps once as it would at every step.
                int64_t sum = acc.as_int();
                // Stops at the first non-int from the end, and the general loop resumes there.
                // With acc 10 and values 1, "x", 3, the sum is 13 and i is 2, so "x" comes next.
                for (; i > 0 && values[i - 1].is_int(); --i) sum += values[i - 1].as_int();
                acc = Scalar::int_value(sum);
            }
            // Runs from the last element to the first; with no elements the result is lead[1]
            // itself.
            while (i-- > 0) {
                const Value& e = values[i];
                // The accumulator's kind is tested at each step because app_2 may have returned
                // something other than an int.
                if (int_int && e.is_int() && acc.is_int()) acc = int_int(e.as_int(), acc.as_int());
                else acc = Valeur::app_2(f, e, acc);
            }
            out = std::move(acc);
            return true;
        }
        case Count: {
            int32_t k = 0;
            for (size_t i = 0; i < n; ++i)
                if (Value_order::compare(values[i], lead[0]) == 0) ++k;
            out = Value::of_int(k);
            return true;
        }
        case Member: {
            bool found = false;
            // The search ends at the first equal element, whereas Count must visit them all.
            for (size_t i = 0; i < n && !found; ++i) found = Value_order::compare(values[i], lead[0]) == 0;
            out = Valeur::of_bool(found);
            return true;
        }
        case Size: out = Value::of_int(static_cast<int32_t>(n)); return true;
        default: return false;
    }
}

void init() { Rule_code::set_neighbour_consumers({&consumer, &producer, &consume}); }

}  // namespace Neighbour_consumers
