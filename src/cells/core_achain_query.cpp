// The incidence queries over abstract cells: set, list and chain forms.
#include <algorithm>
#include <cstdio>
#include <unordered_set>

#include "cells/core_achain.h"

namespace Core_achain {

namespace {

// Answers incidence questions by walking the face and coface links of the cells themselves. Sets
// are plain vectors kept sorted by uid without duplicates, which is what lets unions and
// intersections run as linear merges. The chain forms first check that the given cells are in the
// chain, then run the matching query and keep the results the chain holds. The walk itself ignores
// the chain, so it passes through cells that the chain lacks.
bool by_uid(const Acell* a, const Acell* b) { return a->uid < b->uid; }

Sacell set_of(const CellList& l) { return sacell_of(l.to_vector()); }

// Every cell reached from c by one or more steps through `next` (faces or
// cofaces); a cell already collected is not walked again.
template <class Next>
Sacell transitive(const Acell* c, Next next) {
    std::unordered_set<int32_t> seen;
    Cells found, stack;
    // The walk starts from the neighbours of c, so c itself is collected only if some path leads
    // back to it.
    for (Acell* x : next(c)) stack.push_back(x);
    while (!stack.empty()) {
        Acell* x = stack.back();
        stack.pop_back();
        // A cell can wait on the stack several times, once for each cell that lists it, so the
        // test is made when it is taken off.
        if (!seen.insert(x->uid).second) continue;
        found.push_back(x);
        for (Acell* y : next(x)) stack.push_back(y);
    }
    std::sort(found.begin(), found.end(), by_uid);
    return found;
}

const CellList& faces_of(const Acell* c) { return c->faces; }
const CellList& cofaces_of(const Acell* c) { return c->cofaces; }

// The chain form: the required cells checked in order, then the cells of
// the list that ac holds, with their newest coefficients.
[[noreturn]] void not_in_achain(const char* name) {
    std::string msg = std::string("Error: Core_achain.") + name + ": acell not in achain";
    // The message is printed before the throw, so it appears on stderr even when a caller catches
    // the error.
    std::fprintf(stderr, "%s\n", msg.c_str());
    throw Global::Erreur(msg);
}

void require(const Table& ac, const Acell* c, const char* name) {
    if (!ac.mem(c->uid)) not_in_achain(name);
}

// Keeps the order of the given cells and silently drops those without a binding; a cell given
// twice yields two bindings.
std::vector<Binding> held(const Table& ac, const Cells& cells) {
    std::vector<Binding> r;
    for (Acell* c : cells)
        if (const Binding* b = ac.find_opt(c->uid)) r.push_back(*b);
    return r;
}

}  // namespace

// Sorting must come first, because unique removes only adjacent repeats: uids 7, 3, 7 become 3, 7,
// 7 and then 3, 7.
Sacell sacell_of(Cells cells) {
    std::sort(cells.begin(), cells.end(), by_uid);
    cells.erase(
        std::unique(cells.begin(), cells.end(), [](const Acell* a, const Acell* b) { return a->uid == b->uid; }),
        cells.end());
    return cells;
}

// Both inputs must already be sorted by uid. A cell in both is taken once.
Sacell sacell_union(const Sacell& a, const Sacell& b) {
    Sacell r;
    r.reserve(a.size() + b.size());
    std::set_union(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(r), by_uid);
    return r;
}

// Needs the same sorted inputs: uids 1, 4, 6 and 4, 6, 9 give 4, 6.
Sacell sacell_inter(const Sacell& a, const Sacell& b) {
    Sacell r;
    std::set_intersection(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(r), by_uid);
    return r;
}

Sacell faces_sacell(const Acell* c) { return set_of(c->faces); }
Sacell cofaces_sacell(const Acell* c) { return set_of(c->cofaces); }
Sacell transitive_faces_sacell(const Acell* c) { return transitive(c, faces_of); }
Sacell transitive_cofaces_sacell(const Acell* c) { return transitive(c, cofaces_of); }

Sacell icells_sacell(Acell* c, int32_t d) {
    bool down = d <= c->dim;
    // Counted in 64 bits, as the difference of two 32-bit dimensions can overflow. From dimension
    // 3 to 1 takes two steps down; an equal dimension takes none and gives c alone.
    int64_t n = down ? static_cast<int64_t>(c->dim) - d : static_cast<int64_t>(d) - c->dim;
    Sacell s{c};
    // Each step moves one dimension: past the cells' dimensions the set is
    // empty and stays so.
    for (int64_t i = 0; i < n && !s.empty(); ++i) {
        Cells next;
        for (const Acell* x : s)
            for (Acell* y : down ? x->faces : x->cofaces) next.push_back(y);
        // Uniting after each step keeps shared cells from multiplying: the six squares of a cube
        // list 24 edges, but only 12 go on.
        s = sacell_of(std::move(next));
    }
    return s;
}

// Goes from c to its cells of dimension d and back to the dimension of c. For an edge and d = 0
// this gives the other edges at its two ends. With d equal to the dimension of c the result is
// empty, since only c is reached.
Sacell ccells_sacell(Acell* c, int32_t d) {
    Cells u;
    for (Acell* y : icells_sacell(c, d))
        for (Acell* z : icells_sacell(y, c->dim))
            if (z->uid != c->uid) u.push_back(z);
    return sacell_of(std::move(u));
}

Sacell common_faces_sacell(const Acell* a, const Acell* b) { return sacell_inter(faces_sacell(a), faces_sacell(b)); }
Sacell common_cofaces_sacell(const Acell* a, const Acell* b) {
    return sacell_inter(cofaces_sacell(a), cofaces_sacell(b));
}
Sacell common_icells_sacell(Acell* a, Acell* b, int32_t d) {
    return sacell_inter(icells_sacell(a, d), icells_sacell(b, d));
}
// Neither a nor b can appear, because each is left out of its own set.
Sacell common_ccells_sacell(Acell* a, Acell* b, int32_t d) {
    return sacell_inter(ccells_sacell(a, d), ccells_sacell(b, d));
}
Sacell common_transitive_faces_sacell(const Acell* a, const Acell* b) {
    return sacell_inter(transitive_faces_sacell(a), transitive_faces_sacell(b));
}
Sacell common_transitive_cofaces_sacell(const Acell* a, const Acell* b) {
    return sacell_inter(transitive_cofaces_sacell(a), transitive_cofaces_sacell(b));
}

// Uses the list form, so the result follows the order of faces(c), not uid order as in the
// transitive forms.
std::vector<Binding> faces_achain(const Table& ac, Acell* c) {
    require(ac, c, "faces_achain");
    return held(ac, faces(c));
}
std::vector<Binding> cofaces_achain(const Table& ac, Acell* c) {
    require(ac, c, "cofaces_achain");
    return held(ac, cofaces(c));
}
std::vector<Binding> transitive_faces_achain(const Table& ac, Acell* c) {
    require(ac, c, "transitive_faces_achain");
    return held(ac, transitive_faces_sacell(c));
}
std::vector<Binding> transitive_cofaces_achain(const Table& ac, Acell* c) {
    require(ac, c, "transitive_cofaces_achain");
    return held(ac, transitive_cofaces_sacell(c));
}
// When d is the dimension of c, the result is the binding of c itself.
std::vector<Binding> icells_achain(const Table& ac, Acell* c, int32_t d) {
    require(ac, c, "icells_achain");
    return held(ac, icells_sacell(c, d));
}
std::vector<Binding> ccells_achain(const Table& ac, Acell* c, int32_t d) {
    require(ac, c, "ccells_achain");
    return held(ac, ccells_sacell(c, d));
}
// Both cells are checked before any walk, so one missing cell raises an error even if the
// intersection would be empty.
std::vector<Binding> common_faces_achain(const Table& ac, Acell* a, Acell* b) {
    require(ac, a, "common_faces_achain");
    require(ac, b, "common_faces_achain");
    return held(ac, common_faces_sacell(a, b));
}
std::vector<Binding> common_cofaces_achain(const Table& ac, Acell* a, Acell* b) {
    require(ac, a, "common_cofaces_achain");
    require(ac, b, "common_cofaces_achain");
    return held(ac, common_cofaces_sacell(a, b));
}
std::vector<Binding> common_transitive_faces_achain(const Table& ac, Acell* a, Acell* b) {
    require(ac, a, "common_transitive_faces_achain");
    require(ac, b, "common_transitive_faces_achain");
    return held(ac, common_transitive_faces_sacell(a, b));
}
// A common coface is found even when the cells between it and a or b are not in ac; only the
// result itself must be held.
std::vector<Binding> common_transitive_cofaces_achain(const Table& ac, Acell* a, Acell* b) {
    require(ac, a, "common_transitive_cofaces_achain");
    require(ac, b, "common_transitive_cofaces_achain");
    return held(ac, common_transitive_cofaces_sacell(a, b));
}

}  // namespace Core_achain
