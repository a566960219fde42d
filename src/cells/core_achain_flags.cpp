// The flag construction of the complex around a chain, into a G-map, and
// the surface name of a volume cell that it gives.
#include <algorithm>
#include <memory>

#include "cells/achain_uid_map.h"
#include "cells/core_achain.h"

namespace Core_achain {

namespace {

namespace Ml = Stub_gmap_ml;

const char* const kTooDeep = "Error: Core_achain: toQmf: cannot convert achain with dimension greater than 3";
const char* const kNotRepresentable = "Error: Core_achain: toQmf: achain not representable within a G-map";
const char* const kLopsided = "Error: Core_achain: toQmf: a cell and one of its faces do not list each other";

// A flag: its cells from the top cell down to the vertex; a volume's is
// the longest there is.
struct Flag {
    std::array<Acell*, 4> cells{};
    size_t n = 0;
};

// The flags that start at the vertices, depth first: from a partial list
// whose top cell has cofaces, one list per coface in stored order.  A
// list longer than a volume's is refused at once, before the walk can
// grow with the dimension.
std::vector<Flag> flags_from(const Sacell& vertices) {
    std::vector<Flag> done;
    std::vector<Flag> stack;  // partial lists, bottom up
    for (Acell* w : vertices) {
        Flag start;
        start.cells[0] = w;
        start.n = 1;
        stack.push_back(start);
        while (!stack.empty()) {
            Flag partial = stack.back();
            stack.pop_back();
            Acell* top = partial.cells[partial.n - 1];
            if (top->cofaces.empty()) {
                Flag f;
                f.n = partial.n;
                for (size_t k = 0; k < partial.n; ++k) f.cells[k] = partial.cells[partial.n - 1 - k];
                done.push_back(f);
                continue;
            }
            if (partial.n >= 4) throw Global::Erreur(kTooDeep);
            for (auto it = top->cofaces.end(); it != top->cofaces.begin();) {
                Flag next = partial;
                next.cells[next.n++] = *--it;
                stack.push_back(next);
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
    UidSet down(static_cast<size_t>(ac.stored_size())), up(4 * vertices.size());
    Cells todo;
    ac.iter([&](int32_t, const Binding& b) {
        if (down.insert(b.cell->uid)) todo.push_back(b.cell);
    });
    while (!todo.empty()) {
        Acell* c = todo.back();
        todo.pop_back();
        for (Acell* f : c->faces) {
            if (!f->cofaces.contains(c->uid)) throw Global::Erreur(kLopsided);
            if (down.insert(f->uid)) todo.push_back(f);
        }
    }
    for (Acell* w : vertices)
        if (up.insert(w->uid)) todo.push_back(w);
    while (!todo.empty()) {
        Acell* c = todo.back();
        todo.pop_back();
        for (Acell* g : c->cofaces) {
            if (!g->faces.contains(c->uid)) throw Global::Erreur(kLopsided);
            if (up.insert(g->uid)) todo.push_back(g);
        }
    }
}

// The vertices below the chain's cells: each cell's own icells of
// dimension 0, united.  The cells still that many steps down their faces
// from some cell of the chain are walked together, level by level, so a
// face shared by many cells is read once.
Sacell vertices_below(const Table& ac) {
    std::array<Cells, 4> level;  // by the steps left
    Cells below;
    ac.iter([&](int32_t, const Binding& b) {
        Acell* c = b.cell;
        if (c->dim >= 0 && c->dim <= 3) level[static_cast<size_t>(c->dim)].push_back(c);
        else
            for (Acell* v : icells_sacell(c, 0)) below.push_back(v);
    });
    for (size_t k = 3; k > 0; --k) {
        UidSet seen(level[k].size());
        for (Acell* c : level[k])
            if (seen.insert(c->uid))
                for (Acell* f : c->faces) level[k - 1].push_back(f);
    }
    UidSet seen(level[0].size());
    for (Acell* v : level[0])
        if (seen.insert(v->uid)) below.push_back(v);
    return sacell_of(std::move(below));
}

// The uids of a flag's cells, in its order.
using FlagKey = std::array<int32_t, 4>;

// Sorts the flag numbers in `order` by the uids of their first `top`
// positions, stably: least significant position first, sixteen bits at a
// time, a pass being left out when all its digits agree.
void sort_by_prefix(std::vector<uint32_t>& order, const std::vector<FlagKey>& keys, size_t top) {
    std::vector<uint32_t> tmp(order.size());
    std::vector<uint32_t> count(1u << 16);
    for (size_t p = top; p-- > 0;) {
        for (unsigned shift : {0u, 16u}) {
            auto digit = [&](uint32_t x) {
                return ((static_cast<uint32_t>(keys[x][p]) ^ 0x80000000u) >> shift) & 0xFFFFu;
            };
            const uint32_t first = digit(order[0]);
            bool same = true;
            for (uint32_t x : order)
                if (digit(x) != first) {
                    same = false;
                    break;
                }
            if (same) continue;
            std::fill(count.begin(), count.end(), 0u);
            for (uint32_t x : order) ++count[digit(x)];
            uint32_t sum = 0;
            for (uint32_t& c : count) {
                uint32_t here = c;
                c = sum;
                sum += here;
            }
            for (uint32_t x : order) tmp[count[digit(x)]++] = x;
            order.swap(tmp);
        }
    }
}

}  // namespace

FlagDarts flag_darts(const std::function<std::array<double, 3>(const Value&)>& position, const Table& ac,
                     Ml::SGMapVertex* g) {
    Sacell vertices = vertices_below(ac);
    refuse_lopsided(ac, vertices);
    std::vector<Flag> flags = flags_from(vertices);
    if (flags.empty()) throw Global::Erreur("Error: Core_achain: toQmf: no vertex below the achain");
    const size_t n = flags[0].n;
    for (const Flag& f : flags)
        if (f.n != n) throw Global::Erreur("Error: Core_achain: toQmf: the complex around the achain is not pure");
    const int dim = static_cast<int>(n) - 1;

    // The pairs to sew, dimension by dimension: after the exchanges of
    // positions D and D - i (which accumulate), position D holds the
    // i-cell, and two flags equal elsewhere are linked by alpha i.  They
    // are found before any dart is made, so a refused chain leaves the map
    // as it was.
    std::vector<uint32_t> order(flags.size());
    for (size_t k = 0; k < order.size(); ++k) order[k] = static_cast<uint32_t>(k);
    std::vector<FlagKey> keys(flags.size());
    for (size_t k = 0; k < flags.size(); ++k)
        for (size_t p = 0; p < n; ++p) keys[k][p] = flags[k].cells[p]->uid;
    std::vector<Ml::MadeLink> sews;
    const size_t top = static_cast<size_t>(dim);
    auto same = [&](uint32_t x, uint32_t y) {
        for (size_t p = 0; p < top; ++p)
            if (keys[x][p] != keys[y][p]) return false;
        return true;
    };
    for (int i = 0; i <= dim; ++i) {
        for (FlagKey& k : keys) std::swap(k[top], k[top - static_cast<size_t>(i)]);
        sort_by_prefix(order, keys, top);
        for (size_t k = 0; k + 1 < order.size();) {
            if (!same(order[k], order[k + 1])) {
                ++k;
                continue;
            }
            if (k + 2 < order.size() && same(order[k + 1], order[k + 2])) throw Global::Erreur(kNotRepresentable);
            sews.push_back({order[k], order[k + 1], i});
            k += 2;
        }
    }

    FlagDarts r;
    r.dim = dim;
    std::vector<Ml::Dart>& darts = r.made;
    darts.reserve(flags.size());
    const bool valid_before = g->norms_valid;
    const uint64_t changes_before = g->changes;
    // Without a position function nothing can read the map before the
    // darts are sewn: they get their vertices then, one an orbit.
    const bool bare = !position;
    for (const Flag& f : flags) {
        Ml::Dart d;
        if (bare) {
            d = Ml::ml_new_bare_dart(g);
        } else {
            const Value* v = find_opt(ac, f.cells[f.n - 1]);
            std::array<double, 3> at = v ? position(*v) : std::array<double, 3>{0.0, 0.0, 0.0};
            d = Ml::ml_new_dart(g, at[0], at[1], at[2]);
        }
        darts.push_back(d);
        for (size_t k = 0; k < f.n; ++k) r.dart_of_uid[f.cells[k]->uid] = d;
    }
    r.alone = valid_before && g->changes == changes_before + flags.size();
    // Position functions run above, but the map is frozen or new to this
    // construction: the darts just made are still there.
    r.links = Ml::ml_sew_all_made(g, darts, sews, bare);
    return r;
}

std::string get_surface_name(Acell* c) {
    if (c->dim != 3) throw Global::Erreur("Error: get_surface_name: only works on an acell of dimension 3");
    Table t(11);
    add_no_freeze(t, c, Value());
    // A frozen map, as a quasi-manifold made on it would leave it; only the
    // name outlives it.
    std::unique_ptr<Ml::SGMapVertex, void (*)(Ml::SGMapVertex*)> map(Ml::ml_create_gmap(), Ml::ml_delete_gmap);
    Ml::SGMapVertex* g = map.get();
    Ml::ml_qmfy(g);
    FlagDarts darts = flag_darts({}, t, g);
    // A dart of a flag through c: the surface is c's own, also when c
    // shares its vertices with other volumes.
    const Ml::Dart* own = darts.dart_of_uid.find(c->uid);
    if (!own)
        throw Global::Failure(Global::internal_error("Core_achain.get_surface_name", "the volume has no dart"));
    return Ml::ml_get_surface_name(Ml::Ncell{g, *own, 3});
}

}  // namespace Core_achain
