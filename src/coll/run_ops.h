// The builtin implementations that sequences, arrays and rings share: one
// definition each, over the kind's element run and its constructor.
//
// K, the kind, supplies
//   static const ValueRun& elems(const CollRecord*);
//   static Value make(std::vector<Value>, Type::TypeDescriptor*);
//   static constexpr const char* word;   // "seq", "array", "ring"
// and the operations below answer what the three kinds' tables give alike:
// the results typed as the argument, the undefined values with the kind's
// word in their reasons ("hd on empty seq", "iter array").  What differs
// between the kinds stays in each kind's module.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "coll/elem_array.h"
#include "core/random.h"
#include "core/type.h"

namespace Run_ops {

template <class K>
struct Run {
    using Vec = std::vector<Value>;

    static Value typed_as(const CollRecord* r, Vec e) { return K::make(std::move(e), r->coll_type); }
    static Value undef(const char* what) { return Value::undef(std::string(what) + K::word); }

    // ---- queries ----

    static Value val2bool(CollRecord* r) { return Valeur::of_bool(!K::elems(r).empty()); }
    static Value size(CollRecord* r) { return Value::of_int(static_cast<int32_t>(K::elems(r).size())); }
    static Value empty(CollRecord* r) { return Valeur::of_bool(K::elems(r).empty()); }
    static Value count(const Value& x, CollRecord* r) { return Value::of_int(Elem_array::count(x, K::elems(r))); }
    static Value member(const Value& x, CollRecord* r) { return Valeur::of_bool(Elem_array::member(x, K::elems(r))); }

    static Value random(CollRecord* r) {
        const ValueRun& e = K::elems(r);
        if (e.empty()) return undef("random: bad argument: empty ");
        return e[static_cast<size_t>(Random::int_(static_cast<int32_t>(e.size())))];
    }

    static Value hd(CollRecord* r) {
        const ValueRun& e = K::elems(r);
        return e.empty() ? undef("hd on empty ") : e.front();
    }

    static Value tl(CollRecord* r) {
        const ValueRun& e = K::elems(r);
        if (e.empty()) return undef("tl on empty ");
        return typed_as(r, Elem_array::slice(e, 1, e.size()));
    }

    // ---- the positions of sequences and arrays, defined for 0 <= i < n;
    // outside, no element is read ----

    static Value left(CollRecord* r, int32_t i) {
        const ValueRun& e = K::elems(r);
        if (i <= 0 || static_cast<size_t>(i) >= e.size()) return Value::undef("left out of bound");
        return e[static_cast<size_t>(i) - 1];
    }

    static Value right(CollRecord* r, int32_t i) {
        const ValueRun& e = K::elems(r);
        if (i < 0 || static_cast<size_t>(i) + 1 >= e.size()) return Value::undef("right out of bound");
        return e[static_cast<size_t>(i) + 1];
    }

    static Value leftq(CollRecord*, int32_t i) { return Valeur::of_bool(i > 0); }

    static Value rightq(CollRecord* r, int32_t i) {
        return Valeur::of_bool(static_cast<int64_t>(i) < static_cast<int64_t>(K::elems(r).size()) - 1);
    }

    // The existing neighbours, the left one first, in a plain collection of
    // the kind.
    static Value neighbors(CollRecord* r, int32_t i) {
        const ValueRun& e = K::elems(r);
        size_t n = e.size();
        if (i < 0 || static_cast<size_t>(i) >= n) return Value::undef("neighbors out of bound");
        size_t k = static_cast<size_t>(i);
        Vec out;
        if (k > 0) out.push_back(e[k - 1]);
        if (k + 1 < n) out.push_back(e[k + 1]);
        return K::make(std::move(out), nullptr);
    }

    // ---- traversals ----

    static Value map(Funct* f, CollRecord* r) { return typed_as(r, Elem_array::map(f, K::elems(r))); }
    static Value mapi(Funct* f, CollRecord* r) { return typed_as(r, Elem_array::mapi(f, K::elems(r))); }

    static Value iter(Funct* f, CollRecord* r) {
        Elem_array::iter(f, K::elems(r));
        return undef("iter ");
    }

    static Value iteri(Funct* f, CollRecord* r) {
        Elem_array::iteri(f, K::elems(r));
        return Value::undef("iter");
    }

    static Value fold(Funct* f, const Value& z, CollRecord* r) { return Elem_array::fold(f, z, K::elems(r)); }
    static Value foldi(Funct* f, const Value& z, CollRecord* r) { return Elem_array::foldi(f, z, K::elems(r)); }
    static Value forall(Funct* f, CollRecord* r) { return Valeur::of_bool(Elem_array::forall(f, K::elems(r))); }
    static Value exists(Funct* f, CollRecord* r) { return Valeur::of_bool(Elem_array::exists(f, K::elems(r))); }
    static Value filter(Funct* f, CollRecord* r) { return typed_as(r, Elem_array::filter(f, K::elems(r))); }

    // ---- reordering and restructuring ----

    static Value sort(Funct* cmp, CollRecord* r) { return typed_as(r, Elem_array::sorted(cmp, K::elems(r))); }
    static Value reverse(CollRecord* r) { return typed_as(r, Elem_array::reverse(K::elems(r))); }

    static Value append(CollRecord* a, CollRecord* b) {
        Type::TypeDescriptor* t = Type::commontype(a->coll_type, b->coll_type);
        return K::make(Elem_array::concat(K::elems(a), K::elems(b)), t);
    }

    // pad_left and pad_right to another length than n; `same` answers the
    // length n itself.
    template <class Same>
    static Value pad(bool left, CollRecord* r, int32_t m, const Value& x, Same&& same) {
        if (m < 0) throw Global::Erreur(left ? "pad_left: negative length" : "pad_right: negative length");
        const ValueRun& e = K::elems(r);
        if (static_cast<size_t>(m) == e.size()) return same(r);
        return typed_as(r, left ? Elem_array::pad_left(e, m, x) : Elem_array::pad_right(e, m, x));
    }

    // The runs of k elements, each typed as r, for the kind's own outer
    // collection; k <= 0 gives no vector (the undefined value's case).
    static Vec parts(int32_t k, CollRecord* r) {
        std::vector<Vec> runs = Elem_array::chunks(k, K::elems(r));
        Vec out;
        out.reserve(runs.size());
        for (Vec& run : runs) out.push_back(typed_as(r, std::move(run)));
        return out;
    }

    // (kept, rejected), each typed as r.
    static Vec split(Funct* f, CollRecord* r) {
        auto [kept, rejected] = Elem_array::partition(f, K::elems(r));
        Vec out;
        out.reserve(2);
        out.push_back(typed_as(r, std::move(kept)));
        out.push_back(typed_as(r, std::move(rejected)));
        return out;
    }
};

}  // namespace Run_ops
