// The flag construction of the complex around a chain, into a G-map, and
// the surface name of a volume cell that it gives.
#include <algorithm>
#include <unordered_set>

#include "cells/core_achain.h"
#include "core/sort.h"

namespace Core_achain {

namespace {

namespace Ml = Stub_gmap_ml;

const char* const kTooDeep = "Error: Core_achain: toQmf: cannot convert achain with dimension greater than 3";
const char* const kNotRepresentable = "Error: Core_achain: toQmf: achain not representable within a G-map";
const char* const kLopsided = "Error: Core_achain: toQmf: a cell and one of its faces do not list each other";

// A flag: its cells from the top cell down to the vertex.
using Flag = std::vector<Acell*>;

// The flags that start at the vertices, depth first: from a partial list
// whose top cell has cofaces, one list per coface in stored order.  A
// list longer than a volume's is refused at once, before the walk can
// grow with the dimension.
std::vector<Flag> flags_from(const Sacell& vertices) {
    std::vector<Flag> done;
    std::vector<Flag> stack;  // partial lists, bottom up
    for (Acell* w : vertices) {
        stack.push_back({w});
        while (!stack.empty()) {
            Flag partial = std::move(stack.back());
            stack.pop_back();
            Acell* top = partial.back();
            if (top->cofaces.empty()) {
                done.emplace_back(partial.rbegin(), partial.rend());
                continue;
            }
            if (partial.size() >= 4) throw Global::Erreur(kTooDeep);
            for (auto it = top->cofaces.end(); it != top->cofaces.begin();) {
                Flag next = partial;
                next.push_back(*--it);
                stack.push_back(std::move(next));
            }
        }
    }
    return done;
}

// The construction reads the complex from both sides: down the faces from
// the chain's cells to their vertices, then up the cofaces from those
// vertices along the flags.  An incidence listed on one side only would
// put a cell on no flag, or on a flag its own lists deny, so every
// incidence read is checked from the other side first.
void refuse_lopsided(const Table& ac, const Sacell& vertices) {
    std::unordered_set<int32_t> down, up;
    Cells todo;
    ac.iter([&](int32_t, const Binding& b) {
        if (down.insert(b.cell->uid).second) todo.push_back(b.cell);
    });
    while (!todo.empty()) {
        Acell* c = todo.back();
        todo.pop_back();
        for (Acell* f : c->faces) {
            if (!f->cofaces.contains(c->uid)) throw Global::Erreur(kLopsided);
            if (down.insert(f->uid).second) todo.push_back(f);
        }
    }
    for (Acell* w : vertices)
        if (up.insert(w->uid).second) todo.push_back(w);
    while (!todo.empty()) {
        Acell* c = todo.back();
        todo.pop_back();
        for (Acell* g : c->cofaces) {
            if (!g->faces.contains(c->uid)) throw Global::Erreur(kLopsided);
            if (up.insert(g->uid).second) todo.push_back(g);
        }
    }
}

}  // namespace

FlagDarts flag_darts(const std::function<std::array<double, 3>(const Value&)>& position, const Table& ac,
                     Ml::SGMapVertex* g) {
    // The vertices of the chain and those below its other cells.
    Cells below;
    ac.iter([&](int32_t, const Binding& b) {
        if (b.cell->dim == 0) below.push_back(b.cell);
        else
            for (Acell* v : icells_sacell(b.cell, 0)) below.push_back(v);
    });
    Sacell vertices = sacell_of(std::move(below));
    refuse_lopsided(ac, vertices);
    std::vector<Flag> flags = flags_from(vertices);
    if (flags.empty()) throw Global::Erreur("Error: Core_achain: toQmf: no vertex below the achain");
    const size_t n = flags[0].size();
    for (const Flag& f : flags)
        if (f.size() != n) throw Global::Erreur("Error: Core_achain: toQmf: the complex around the achain is not pure");
    const int dim = static_cast<int>(n) - 1;

    // The pairs to sew, dimension by dimension: after the exchanges of
    // positions D and D - i (which accumulate), position D holds the
    // i-cell, and two flags equal elsewhere are linked by alpha i.  They
    // are found before any dart is made, so a refused chain leaves the map
    // as it was.
    std::vector<size_t> order(flags.size());
    for (size_t k = 0; k < order.size(); ++k) order[k] = k;
    std::vector<Flag> arrays = flags;
    struct Sew {
        size_t a, b;
        int i;
    };
    std::vector<Sew> sews;
    const size_t top = static_cast<size_t>(dim);
    auto cmp = [&](size_t x, size_t y) {
        const Flag& fx = arrays[x];
        const Flag& fy = arrays[y];
        for (size_t p = 0; p < top; ++p)
            if (fx[p]->uid != fy[p]->uid) return fx[p]->uid < fy[p]->uid ? -1 : 1;
        return 0;
    };
    for (int i = 0; i <= dim; ++i) {
        for (Flag& f : arrays) std::swap(f[top], f[top - static_cast<size_t>(i)]);
        Sort::merge_sort(order, cmp);
        for (size_t k = 0; k + 1 < order.size();) {
            if (cmp(order[k], order[k + 1]) != 0) {
                ++k;
                continue;
            }
            if (k + 2 < order.size() && cmp(order[k + 1], order[k + 2]) == 0) throw Global::Erreur(kNotRepresentable);
            sews.push_back({order[k], order[k + 1], i});
            k += 2;
        }
    }

    FlagDarts r;
    r.dim = dim;
    std::vector<Ml::Dart> darts;
    darts.reserve(flags.size());
    for (const Flag& f : flags) {
        const Value* v = find_opt(ac, f.back());
        std::array<double, 3> at = v ? position(*v) : std::array<double, 3>{0.0, 0.0, 0.0};
        Ml::Dart d = Ml::ml_new_dart(g, at[0], at[1], at[2]);
        darts.push_back(d);
        for (const Acell* c : f) r.dart_of_uid[c->uid] = d;
    }
    for (const Sew& s : sews) Ml::ml_sew(g, darts[s.a], darts[s.b], s.i);
    return r;
}

std::string get_surface_name(Acell* c) {
    if (c->dim != 3) throw Global::Erreur("Error: get_surface_name: only works on an acell of dimension 3");
    Table t(11);
    add_no_freeze(t, c, Value());
    // A frozen map, as a quasi-manifold made on it would leave it.
    Ml::SGMapVertex* g = Ml::ml_create_gmap();
    Ml::ml_qmfy(g);
    FlagDarts darts = flag_darts([](const Value&) { return std::array<double, 3>{0.0, 0.0, 0.0}; }, t, g);
    // A dart of a flag through c: the surface is c's own, also when c
    // shares its vertices with other volumes.
    auto own = darts.dart_of_uid.find(c->uid);
    if (own == darts.dart_of_uid.end())
        throw Global::Failure(Global::internal_error("Core_achain.get_surface_name", "the volume has no dart"));
    return Ml::ml_get_surface_name(Ml::Ncell{g, own->second, 3});
}

}  // namespace Core_achain
