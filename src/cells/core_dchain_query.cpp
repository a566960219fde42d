// Incidence queries over directed cells and chains, and the chain
// operations that need more than the tree's own walks.
#include <algorithm>
#include <string>
#include <unordered_set>
#include <vector>

#include "cells/core_dchain.h"
#include "core/failure.h"
#include "core/interrupt.h"

namespace Core_dchain {

namespace {

enum class Dir { Down, Up };

// The relation one step follows: faces or cofaces, rfaces or rcofaces.
const SId& step_relation(const DcellSpec& s, bool r, Dir dir) {
    if (dir == Dir::Down) return r ? s.rfaces : s.faces;
    return r ? s.rcofaces : s.cofaces;
}

// The union of the relation over the members of s.
SId step(bool r, Dir dir, const Dcomplex& k, const SId& s) {
    SId out;
    s.iter([&](Uid u) { out = out.union_(step_relation(spec(k, u), r, dir)); });
    return out;
}

// The walk of closure and star, breadth first: every cell reached is
// looked up once (an absent one is NotFound) and its relation followed.
// The cells seen are a vector, scanned while it is short, with a hash set
// beside it once it is not: most answers are a few cells, and a persistent
// set per step cost more than the walk.
SId walk(bool r, Dir dir, const Dcomplex& k, Uid u) {
    constexpr size_t kScanned = 32;
    std::vector<Uid> seen{u};
    std::unordered_set<Uid> known;
    for (size_t i = 0; i < seen.size(); ++i) {
        if (i % 1024 == 0) Global::poll_interrupt();
        step_relation(spec(k, seen[i]), r, dir).iter([&](Uid y) {
            if (known.empty() ? std::find(seen.begin(), seen.end(), y) != seen.end() : known.count(y) != 0) return;
            seen.push_back(y);
            if (!known.empty()) known.insert(y);
            else if (seen.size() > kScanned) known.insert(seen.begin(), seen.end());
        });
    }
    std::sort(seen.begin(), seen.end());
    return SId::of_range(seen.begin(), seen.end());
}

// A plain query of a chain form, its NotFound turned into the operation's
// message.
template <class Q>
SId in_chain(const char* op, Q&& q) {
    try {
        return q();
    } catch (const Global::NotFound&) {
        throw Global::Erreur(std::string("Core_dchain: ") + op + ": dcell not in dchain");
    }
}

}  // namespace

// ---- single relations ----

const SId& dcell_faces(const Dcomplex& k, Uid u) { return spec(k, u).faces; }
const SId& dcell_rfaces(const Dcomplex& k, Uid u) { return spec(k, u).rfaces; }
const SId& dcell_cofaces(const Dcomplex& k, Uid u) { return spec(k, u).cofaces; }
const SId& dcell_rcofaces(const Dcomplex& k, Uid u) { return spec(k, u).rcofaces; }

// ---- derived queries ----

SId dcell_icells(bool r, const Dcomplex& k, Uid u, int32_t d) {
    int32_t e = dcell_dim(k, u);
    Dir dir = d > e ? Dir::Up : Dir::Down;
    int64_t steps = d > e ? int64_t{d} - e : int64_t{e} - d;
    SId s = SId::singleton(u);
    // Every step changes the dimension by one, so the set is empty once it
    // has passed the lowest or the highest dimension of the complex.
    for (int64_t i = 0; i < steps && !s.is_empty(); ++i) {
        Global::poll_interrupt();
        s = step(r, dir, k, s);
    }
    return s;
}

SId dcell_pneighbors(bool r, const Dcomplex& k, Uid u, int32_t d) {
    int32_t e = dcell_dim(k, u);
    SId out;
    dcell_icells(r, k, u, d).iter([&](Uid x) { out = out.union_(dcell_icells(r, k, x, e)); });
    return out.remove(u);
}

SId dcell_closure(bool r, const Dcomplex& k, Uid u) { return walk(r, Dir::Down, k, u); }
SId dcell_star(bool r, const Dcomplex& k, Uid u) { return walk(r, Dir::Up, k, u); }

// ---- common queries ----

SId common_faces(const Dcomplex& k, Uid u1, Uid u2) {
    const SId& b = dcell_faces(k, u2);
    return dcell_faces(k, u1).inter(b);
}
SId common_rfaces(const Dcomplex& k, Uid u1, Uid u2) {
    const SId& b = dcell_rfaces(k, u2);
    return dcell_rfaces(k, u1).inter(b);
}
SId common_cofaces(const Dcomplex& k, Uid u1, Uid u2) {
    const SId& b = dcell_cofaces(k, u2);
    return dcell_cofaces(k, u1).inter(b);
}
SId common_rcofaces(const Dcomplex& k, Uid u1, Uid u2) {
    const SId& b = dcell_rcofaces(k, u2);
    return dcell_rcofaces(k, u1).inter(b);
}
SId common_icells(bool r, const Dcomplex& k, Uid u1, Uid u2, int32_t d) {
    SId b = dcell_icells(r, k, u2, d);
    return dcell_icells(r, k, u1, d).inter(b);
}
SId common_pneighbors(bool r, const Dcomplex& k, Uid u1, Uid u2, int32_t d) {
    SId b = dcell_pneighbors(r, k, u2, d);
    return dcell_pneighbors(r, k, u1, d).inter(b);
}
SId common_closure(bool r, const Dcomplex& k, Uid u1, Uid u2) {
    SId b = dcell_closure(r, k, u2);
    return dcell_closure(r, k, u1).inter(b);
}
SId common_star(bool r, const Dcomplex& k, Uid u1, Uid u2) {
    SId b = dcell_star(r, k, u2);
    return dcell_star(r, k, u1).inter(b);
}

// ---- chain forms ----

Dchain restrict(const Dchain& c, const SId& s) {
    // The set is usually far smaller than the chain: one lookup per member.
    Bindings out;
    s.iter([&](Uid u) {
        if (const Value* v = c.coefs.find_opt(u)) out.emplace_back(u, *v);
    });
    return Dchain{Coefs::of_ascending_adds(std::move(out)), c.cpx};
}

Dchain faces_dchain(const Dchain& c, Uid u) {
    return restrict(c, in_chain("faces_dchain", [&] { return dcell_faces(*c.cpx, u); }));
}
Dchain rfaces_dchain(const Dchain& c, Uid u) {
    return restrict(c, in_chain("rfaces_dchain", [&] { return dcell_rfaces(*c.cpx, u); }));
}
Dchain cofaces_dchain(const Dchain& c, Uid u) {
    return restrict(c, in_chain("cofaces_dchain", [&] { return dcell_cofaces(*c.cpx, u); }));
}
Dchain rcofaces_dchain(const Dchain& c, Uid u) {
    return restrict(c, in_chain("rcofaces_dchain", [&] { return dcell_rcofaces(*c.cpx, u); }));
}
Dchain icells_dchain(bool r, const Dchain& c, Uid u, int32_t d) {
    return restrict(c, in_chain("icells_dchain", [&] { return dcell_icells(r, *c.cpx, u, d); }));
}
Dchain pneighbors_dchain(bool r, const Dchain& c, Uid u, int32_t d) {
    return restrict(c, in_chain("pneighbors_dchain", [&] { return dcell_pneighbors(r, *c.cpx, u, d); }));
}
Dchain closure_dchain(bool r, const Dchain& c, Uid u) {
    return restrict(c, in_chain("closure_dchain", [&] { return dcell_closure(r, *c.cpx, u); }));
}
Dchain star_dchain(bool r, const Dchain& c, Uid u) {
    return restrict(c, in_chain("star_dchain", [&] { return dcell_star(r, *c.cpx, u); }));
}
Dchain common_faces_dchain(const Dchain& c, Uid u1, Uid u2) {
    return restrict(c, in_chain("common_faces_dchain", [&] { return common_faces(*c.cpx, u1, u2); }));
}
Dchain common_rfaces_dchain(const Dchain& c, Uid u1, Uid u2) {
    return restrict(c, in_chain("common_rfaces_dchain", [&] { return common_rfaces(*c.cpx, u1, u2); }));
}
Dchain common_cofaces_dchain(const Dchain& c, Uid u1, Uid u2) {
    return restrict(c, in_chain("common_cofaces_dchain", [&] { return common_cofaces(*c.cpx, u1, u2); }));
}
Dchain common_rcofaces_dchain(const Dchain& c, Uid u1, Uid u2) {
    return restrict(c, in_chain("common_rcofaces_dchain", [&] { return common_rcofaces(*c.cpx, u1, u2); }));
}
Dchain common_icells_dchain(bool r, const Dchain& c, Uid u1, Uid u2, int32_t d) {
    return restrict(c, in_chain("common_icells_dchain", [&] { return common_icells(r, *c.cpx, u1, u2, d); }));
}
Dchain common_pneighbors_dchain(bool r, const Dchain& c, Uid u1, Uid u2, int32_t d) {
    return restrict(c, in_chain("common_pneighbors_dchain", [&] { return common_pneighbors(r, *c.cpx, u1, u2, d); }));
}
Dchain common_closure_dchain(bool r, const Dchain& c, Uid u1, Uid u2) {
    return restrict(c, in_chain("common_closure_dchain", [&] { return common_closure(r, *c.cpx, u1, u2); }));
}
Dchain common_star_dchain(bool r, const Dchain& c, Uid u1, Uid u2) {
    return restrict(c, in_chain("common_star_dchain", [&] { return common_star(r, *c.cpx, u1, u2); }));
}

// ---- chain operations ----

namespace {

// The early exit of the ascending walk that stops at a position.
struct Found {
    Uid u;
};

// The uid at position n among the bound cells that keep(u) admits.
template <class K>
Uid nth_of(int n, const Dchain& c, K&& keep) {
    if (n < 0) throw Global::NotFound();
    int seen = 0;
    try {
        c.coefs.iter([&](Uid u, const Value&) {
            if (keep(u) && seen++ == n) throw Found{u};
        });
    } catch (const Found& f) {
        return f.u;
    }
    throw Global::NotFound();
}

}  // namespace

Dchain new_dchain() { return Dchain{Coefs(), empty_dcomplex()}; }

Dchain tl(const Dchain& c) {
    Uid first = c.coefs.min_binding().first;
    return Dchain{c.coefs.remove(first), c.cpx};
}

int32_t dimension_dchain(const Dchain& c) {
    return fold([&](Uid u, const Value&, int32_t acc) { return std::max(dcell_dim(*c.cpx, u), acc); }, c, int32_t{-1});
}

std::vector<std::vector<std::pair<Uid, Value>>> skeletons(const Dchain& c) {
    std::vector<std::vector<std::pair<Uid, Value>>> out(static_cast<size_t>(dimension_dchain(c) + 1));
    // Each binding goes to the front of its list, so the lists end
    // descending: appended ascending, then reversed.
    iter(
        [&](Uid u, const Value& v) {
            int32_t d = dcell_dim(*c.cpx, u);
            if (d >= 0) out[static_cast<size_t>(d)].emplace_back(u, v);
        },
        c);
    for (auto& l : out) std::reverse(l.begin(), l.end());
    return out;
}

Uid nth(int n, const Dchain& c) {
    return nth_of(n, c, [](Uid) { return true; });
}

Uid nth_d(int32_t d, int n, const Dchain& c) {
    return nth_of(n, c, [&](Uid u) { return dcell_dim(*c.cpx, u) == d; });
}

int size_d(int32_t d, const Dchain& c) {
    return fold_d(
        d, [](Uid, const Value&, int acc) { return acc + 1; }, c, 0);
}

}  // namespace Core_dchain
