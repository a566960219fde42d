// The filtration of an abstract chain: its cells ordered so that every
// cell comes after its faces.
#include <algorithm>
#include <map>
#include <unordered_map>

#include "cells/core_achain.h"
#include "core/sort.h"

namespace Core_achain {

namespace {

struct Counter {
    int needed = 0;   // the distinct faces that take part
    int emitted = 0;  // those already placed
};

bool takes_part(const Table& ac, const Acell* c) {
    const Binding* b = ac.find_opt(c->uid);
    return b && !b->coef.is_undef();
}

[[noreturn]] void not_closed(const Acell* coface) {
    throw Global::Erreur("Error: Core_achain.filtration: the coface " + string_of_acell(coface) +
                         " of a placed acell is not in the achain with a defined value");
}

}  // namespace

Cells filtration(const Table& ac, const std::function<int(int32_t, const Value&, const Value&)>& cmp) {
    // One queue per dimension that the chain holds, in increasing order of
    // dimension (a dimension without cells has an empty queue, which the
    // scan below passes over, so only the dimensions present are kept: a
    // single cell of a huge dimension costs one queue): the cells that take
    // part, each dimension in the reverse of the chain's order, then sorted
    // stably.
    std::map<int32_t, std::vector<Binding>> by_dim;
    ac.iter([&](int32_t, const Binding& b) {
        if (b.cell->dim >= 0 && !b.coef.is_undef()) by_dim[b.cell->dim].push_back(b);
    });
    std::vector<std::vector<Binding>> queues;
    queues.reserve(by_dim.size());
    for (auto& [dim, q] : by_dim) {
        std::reverse(q.begin(), q.end());
        Sort::merge_sort(q, [&, d = dim](const Binding& x, const Binding& y) { return cmp(d, x.coef, y.coef); });
        queues.push_back(std::move(q));
    }

    // A face listed twice counts once: the reverse link is made once, so
    // such a cell would otherwise wait for ever.
    std::unordered_map<int32_t, Counter> counters;
    for (const auto& q : queues)
        for (const Binding& b : q) {
            Counter k;
            Sacell distinct = faces_sacell(b.cell);
            for (const Acell* f : distinct) k.needed += takes_part(ac, f);
            counters[b.cell->uid] = k;
        }

    // Repeatedly the head of the highest queue whose head is ready.  The
    // order is found before anything is frozen, so that a chain that does
    // not hold the cofaces of its cells is refused unchanged.
    Cells placed;
    std::vector<size_t> head(queues.size(), 0);
    for (;;) {
        int ready = -1;
        for (int d = static_cast<int>(queues.size()) - 1; d >= 0 && ready < 0; --d) {
            const std::vector<Binding>& q = queues[static_cast<size_t>(d)];
            size_t h = head[static_cast<size_t>(d)];
            if (h < q.size()) {
                const Counter& k = counters[q[h].cell->uid];
                if (k.emitted == k.needed) ready = d;
            }
        }
        if (ready < 0) break;
        Acell* h = queues[static_cast<size_t>(ready)][head[static_cast<size_t>(ready)]++].cell;
        for (Acell* g : h->cofaces) {
            auto it = counters.find(g->uid);
            if (it == counters.end()) not_closed(g);
            ++it->second.emitted;
        }
        placed.push_back(h);
    }

    // Every cell that took part is frozen, as entering it in a chain does.
    for (const auto& q : queues)
        for (const Binding& b : q) freeze_acell(b.cell);
    return placed;
}

}  // namespace Core_achain
