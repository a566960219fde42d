// The cartesian product of two abstract chains.
#include <unordered_map>

#include "cells/core_achain.h"
#include "core/global.h"

namespace Core_achain {

namespace {

const char* const kProductError = "Error in chain cartesian-product\n";

// The distinct cells of a chain, in iteration order, and their ranks.
struct Factor {
    std::vector<Binding> bindings;  // every binding, in iteration order
    std::unordered_map<int32_t, int> rank;
    int32_t max_dim = -1;
};

// Every face of every cell must be bound in the chain: the product cell of
// a face is looked up while the product is linked.
Factor factor(const Table& t) {
    Factor f;
    f.bindings.reserve(static_cast<size_t>(size(t)));
    t.iter([&](int32_t uid, const Binding& b) {
        f.bindings.push_back(b);
        f.rank.emplace(uid, static_cast<int>(f.rank.size()));
        f.max_dim = std::max(f.max_dim, b.cell->dim);
    });
    for (const Binding& b : f.bindings)
        for (const Acell* x : b.cell->faces)
            if (!f.rank.count(x->uid)) throw Global::Erreur(kProductError);
    return f;
}

}  // namespace

Table cartesian_prod(const std::function<Value(const Value&, const Value&)>& f, const Table& a, const Table& b) {
    Factor fa = factor(a), fb = factor(b);
    if (static_cast<int64_t>(fa.max_dim) + fb.max_dim > (1 << 30) - 1) throw Global::Erreur(kProductError);
    const size_t na = fa.rank.size(), nb = fb.rank.size();
    // A chain's size is a machine integer of the language.
    if (static_cast<uint64_t>(na) * nb > (1u << 30))
        throw Global::Erreur("Error: cartesian_prod: too many product cells");

    // The coefficients first, pair by pair in the chains' orders, so that a
    // failing f leaves no cell behind; a pair met again replaces its entry.
    struct Entry {
        Acell* ca;
        Acell* cb;
        Acell* p;
        Value w;
    };
    std::vector<Entry> entries;
    std::vector<int64_t> entry_of(na * nb, -1);
    auto slot = [&](const Acell* x, const Acell* y) -> int64_t& {
        return entry_of[static_cast<size_t>(fa.rank.at(x->uid)) * nb + static_cast<size_t>(fb.rank.at(y->uid))];
    };
    for (const Binding& x : fa.bindings)
        for (const Binding& y : fb.bindings) {
            Value w = f(x.coef, y.coef);
            int64_t& e = slot(x.cell, y.cell);
            if (e < 0) {
                e = static_cast<int64_t>(entries.size());
                entries.push_back({x.cell, y.cell, nullptr, std::move(w)});
            } else {
                entries[static_cast<size_t>(e)].w = std::move(w);
            }
        }
    for (Entry& e : entries) e.p = internal_new_acell(modifiable_acell, e.ca->dim + e.cb->dim, {}, {});

    // The faces of p x q: the products of the faces of p with q, then of p
    // with the faces of q, each put in front; the cofaces grow in the
    // entries' order.
    auto link = [](Acell* p, Acell* q) {
        p->faces.push_front(q);
        q->cofaces.push_front(p);
    };
    for (Entry& e : entries) {
        for (const Acell* x : e.ca->faces) link(e.p, entries[static_cast<size_t>(slot(x, e.cb))].p);
        for (const Acell* z : e.cb->faces) link(e.p, entries[static_cast<size_t>(slot(e.ca, z))].p);
    }

    int64_t n = static_cast<int64_t>(na) * static_cast<int64_t>(nb);
    Table r(static_cast<int>(std::clamp<int64_t>(n, 1, Hash::kMaxBuckets)));
    for (Entry& e : entries) replace(r, e.p, std::move(e.w));
    return r;
}

}  // namespace Core_achain
