/*
 * Builds a pattern of the second notation as a graph of cells and prepares it for ordering.
 * make_elt_pat starts the graph and each make_plus_pat adds an element through extend, which fuses
 * cells that share a value name and then joins the result to the element before it. finalize_pat
 * must come after the last element and guard: it fills the name maps, works out which cells each
 * guard needs and runs dimension_inference. bind_pattern_names reads those maps to rewrite terms
 * over element names alone. Cell and guard ids come from two counters shared by all patterns.
 */
#include "patch/pattern_builder.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <utility>

#include "core/dispatch_sig.h"
#include "core/failure.h"
#include "core/global.h"
#include "core/global_aux.h"

namespace Patch {

using Terme::TermKind;
using Terme::TermP;

const Pelt& Ppat::cell(int id) const {
    auto it = cells.find(id);
    if (it == cells.end())
        throw Global::Erreur(Global::internal_error("Patch.Ppat.cell", "no cell " + std::to_string(id)));
    return *it->second;
}

namespace {

// The two counters never reset: the first id of a run is 1.
int next_id(int& counter, const char* what) {
    // The limit is tested before the increment, since overflowing a signed int is undefined.
    if (counter == std::numeric_limits<int>::max())
        throw Global::Erreur(Global::internal_error("Patch.next_id", std::string("too many ") + what));
    return ++counter;
}
// Ids start at 1, which leaves 0 free as the cell of guards that belong to no cell, as in
// add_guard.
int cell_counter = 0;
int guard_counter = 0;
int new_cell_id() { return next_id(cell_counter, "pattern cells"); }
int new_guard_id() { return next_id(guard_counter, "pattern guards"); }

// An element's dimension: known, or a term to test, or neither.
struct DimAttribute {
    // At most one of the two is set: an integer constant goes to known, a term that is not a
    // constant goes to term and later becomes a Dim guard.
    std::optional<int> known;
    TermP term;
};

DimAttribute dim_attribute(const PeltSpec& e, const char* refusal) {
    const TermP& t = e.dimension_part.second;
    if (!t) return {};
    if (t->kind != TermKind::Cte) return {std::nullopt, t};
    // A constant can be judged at once, so a non-integer one is refused here with the caller's
    // text; other terms have to wait for the match.
    if (!t->value.is_int()) throw Global::Erreur(refusal);
    return {static_cast<int>(t->value.as_int()), nullptr};
}

// The element's three name sets; an element without a value name ("_" or a
// literal) gets a fresh one that no user name can equal.
struct ElementNames {
    NameSet val, pos, dim;
};

ElementNames element_names(const PeltSpec& e) {
    ElementNames n;
    n.val.insert(e.value_part.first.begin(), e.value_part.first.end());
    // The value names are therefore never empty, and two anonymous elements get different names,
    // so extend does not fuse them.
    if (n.val.empty()) n.val.insert(Global::fresh_name("$ppatid"));
    n.pos.insert(e.position_part.first.begin(), e.position_part.first.end());
    n.dim.insert(e.dimension_part.first.begin(), e.dimension_part.first.end());
    return n;
}

bool meet(const NameSet& a, const NameSet& b) {
    // Walking the smaller set and searching the larger keeps the test cheap when one new element
    // is compared with a long pattern.
    const NameSet& small = a.size() <= b.size() ? a : b;
    const NameSet& large = a.size() <= b.size() ? b : a;
    for (const std::string& n : small)
        if (large.count(n)) return true;
    return false;
}

void unite(NameSet& into, const NameSet& from) { into.insert(from.begin(), from.end()); }
void unite(IdSet& into, const IdSet& from) { into.insert(from.begin(), from.end()); }

PeltP new_cell(int id, ElementNames names, const PeltSpec& e, const DimAttribute& d) {
    // Relations and guards start empty. A dimension given as a term is not recorded here; the
    // caller makes a guard of it.
    auto c = std::make_shared<Pelt>();
    c->id = id;
    c->val_names = std::move(names.val);
    c->pos_names = std::move(names.pos);
    c->dim_names = std::move(names.dim);
    c->value = e.value_part.second;
    c->position = e.position_part.second;
    c->dim = d.known;
    c->consumed = e.consumed;
    return c;
}

PguardP new_guard(Pguard::Kind kind, int cell, TermP term, std::string type_name = {}) {
    auto g = std::make_shared<Pguard>();
    g->id = new_guard_id();
    g->kind = kind;
    g->cell = cell;
    g->term = std::move(term);
    g->type_name = std::move(type_name);
    return g;
}

// The attributes of from merged into c, the dimension first, so that a
// dimension conflict is reported before a position one and that before a
// value one.
void merge_attributes(Pelt& c, const std::optional<int>& dim, const std::optional<Value>& position,
                      const std::optional<Value>& value) {
    c.dim = merge_option("dimensions", c.dim, dim);
    c.position = merge_option("positions", c.position, position);
    c.value = merge_option("values", c.value, value);
}

void rename_ids(IdSet& s, const IdSet& from, int to) {
    bool hit = false;
    // Every id of from has to be erased, so the loop does not stop at the first hit. With from {5,
    // 7} and to 2, {3, 5, 7} becomes {2, 3}, while {3} is left alone.
    for (int x : from) hit |= s.erase(x) > 0;
    if (hit) s.insert(to);
}

// A joins B: "<" makes A an rface of B, ">" makes B a face of A.
void connect(Pelt& a, Pelt& b, Connection k) {
    // Each incidence is written into both cells, so inference meets it from either end. When a and
    // b are the same cell, it ends up among its own neighbours.
    switch (k) {
        case Connection::Plus: return;
        case Connection::Lt:
            a.cofaces.insert(b.id);
            b.rfaces.insert(a.id);
            return;
        case Connection::Gt:
            a.faces.insert(b.id);
            b.rcofaces.insert(a.id);
            return;
    }
}

}  // namespace

std::optional<Value> merge_option(const char* attribute, const std::optional<Value>& a, const std::optional<Value>& b) {
    // An absent attribute gives way to a present one, and two present ones must compare equal.
    if (!a) return b;
    if (!b || Dispatch_sig::compare_vyr_value(*a, *b) == 0) return a;
    throw Global::Erreur(std::string("Patch: merge_cell: inconsistent cell definition (incompatible ") + attribute +
                         ")");
}

std::optional<int> merge_option(const char* attribute, std::optional<int> a, std::optional<int> b) {
    // For example none with 2 gives 2, 2 with 2 gives 2, and 2 with 3 is refused.
    if (!a) return b;
    if (!b || *a == *b) return a;
    throw Global::Erreur(std::string("Patch: merge_cell: inconsistent cell definition (incompatible ") + attribute +
                         ")");
}

PpatP make_elt_pat(const PeltSpec& e) {
    DimAttribute d = dim_attribute(e, "Patch: make_elt: non integer dimension");
    ElementNames names = element_names(e);
    if (meet(names.val, names.pos))
        throw Global::Erreur(
            "Patch: make_elt: inconsistent cell definition (there exist some common val identifiers and pos "
            "identifiers)");
    auto p = std::make_shared<Ppat>();
    // These copies must be taken before new_cell, which moves the name sets away.
    p->val_names = names.val;
    p->pos_names = names.pos;
    p->dim_names = names.dim;
    PeltP c = new_cell(new_cell_id(), std::move(names), e, d);
    p->last = c->id;
    p->cells.emplace(c->id, c);
    for (const std::string& n : c->val_names) p->cell_of_val_name[n] = c->id;
    // The cell's own dimension stays unknown in this case, so inference may still find it from the
    // neighbours while the guard keeps the written term.
    if (d.term) {
        PguardP g = new_guard(Pguard::Kind::Dim, c->id, d.term);
        p->guards.emplace(g->id, g);
    }
    return p;
}

namespace {

// The element joined to the pattern r, which is already the answer: a copy
// of the argument, or the argument itself when its caller handed over its
// only reference.
PpatP extend(PpatP r, Connection k, const PeltSpec& e) {
    DimAttribute d = dim_attribute(e, "Patch: make_plus_pat: non integer dimension");
    ElementNames names = element_names(e);
    // These three are set by finalize_pat and would no longer match the pattern once an element is
    // added.
    r->rule_guard = nullptr;
    r->name_map.clear();
    r->dim_map.clear();
    // The new names join the pattern's sets before the tests, so a clash is found inside the new
    // element as well as with earlier ones: x as a value name in the first element and as a
    // position name in the third is refused.
    unite(r->val_names, names.val);
    unite(r->pos_names, names.pos);
    unite(r->dim_names, names.dim);
    if (meet(r->val_names, r->pos_names))
        throw Global::Erreur(
            "Patch: make_plus_pat: inconsistent pattern definition (there exist some common val. identifiers and "
            "pos. identifiers)");
    if (meet(r->val_names, r->dim_names))
        throw Global::Erreur(
            "Patch: make_plus_pat: inconsistent pattern definition (there exist some common val. identifiers and "
            "dim. identifiers)");
    if (meet(r->dim_names, r->pos_names))
        throw Global::Erreur(
            "Patch: make_plus_pat: inconsistent pattern definition (there exist some common dim. identifiers and "
            "pos. identifiers)");

    // Only value names identify a cell; the cells' value names never meet,
    // so each name leads to at most one cell.
    IdSet met;
    // With names x and y, where x belongs to cell 3 and y to cell 5, met becomes {3, 5} and the
    // new element fuses both cells.
    for (const std::string& n : names.val)
        if (auto it = r->cell_of_val_name.find(n); it != r->cell_of_val_name.end()) met.insert(it->second);
    std::vector<int> merged(met.begin(), met.end());
    int previous = r->last;
    PeltP target;
    if (merged.empty()) {
        target = new_cell(new_cell_id(), std::move(names), e, d);
    } else if (merged.size() == 1) {
        const Pelt& c = *r->cells.at(merged.front());
        // The copy keeps the cell's id, so the relations of other cells and the guards that refer
        // to it remain valid.
        target = std::make_shared<Pelt>(c);
        unite(target->val_names, names.val);
        unite(target->pos_names, names.pos);
        unite(target->dim_names, names.dim);
        merge_attributes(*target, d.known, e.position_part.second, e.value_part.second);
        target->consumed = c.consumed || e.consumed;
    } else {
        // merged is in increasing id order: its first is the id kept.
        int m0 = merged.front();
        // The fused cell starts from the new element's attributes and takes in the old cells one
        // by one, so a conflict between any two of them is refused.
        target = new_cell(m0, std::move(names), e, d);
        for (int id : merged) {
            const Pelt& c = *r->cells.at(id);
            unite(target->faces, c.faces);
            unite(target->rfaces, c.rfaces);
            unite(target->cofaces, c.cofaces);
            unite(target->rcofaces, c.rcofaces);
            target->consumed = target->consumed || c.consumed;
            merge_attributes(*target, c.dim, c.position, c.value);
            unite(target->val_names, c.val_names);
            unite(target->pos_names, c.pos_names);
            unite(target->dim_names, c.dim_names);
        }
        // Cells 3, 5 and 8 leave 3 as the survivor and {5, 8} as the ids that must disappear from
        // every cell, guard and relation.
        IdSet gone(merged.begin() + 1, merged.end());
        for (int id : gone) r->cells.erase(id);
        // Guards of kind Term are skipped because their cell is only the placeholder 0.
        for (auto& [id, g] : r->guards)
            if (g->kind != Pguard::Kind::Term && gone.count(g->cell)) g->cell = m0;
        // The fused cell has to be in the map before the renaming, since the relations it gathered
        // may name the vanished ids too. If 3 and 5 were neighbours, it becomes its own neighbour
        // here.
        r->cells[m0] = target;
        for (auto& [id, c] : r->cells) {
            rename_ids(c->faces, gone, m0);
            rename_ids(c->rfaces, gone, m0);
            rename_ids(c->cofaces, gone, m0);
            rename_ids(c->rcofaces, gone, m0);
        }
        // The element to join may itself have been fused away; its old id would no longer be found
        // below.
        if (gone.count(previous)) previous = m0;
    }
    r->cells[target->id] = target;
    // Names taken over from vanished cells must lead to the survivor, or a later element using one
    // would look up an erased id.
    for (const std::string& n : target->val_names) r->cell_of_val_name[n] = target->id;
    if (d.term) {
        PguardP g = new_guard(Pguard::Kind::Dim, target->id, d.term);
        r->guards.emplace(g->id, g);
    }
    r->last = target->id;
    // The previous cell is looked up only now, after the target is stored, so that when both are
    // the same cell the relation goes into the stored one.
    connect(*r->cells.at(previous), *target, k);
    return r;
}

}  // namespace

PpatP make_plus_pat(const PpatP& p, Connection k, const PeltSpec& e) {
    return extend(std::make_shared<Ppat>(*p), k, e);
}

PpatP make_plus_pat(PpatP&& p, Connection k, const PeltSpec& e) {
    // The pattern is changed in place only when this is its sole reference; otherwise another
    // holder would see the new element, so a copy is extended instead.
    if (p.use_count() != 1) return make_plus_pat(std::as_const(p), k, e);
    return extend(std::move(p), k, e);
}

PpatP make_plus_pat(const PpatP& p, int kind, const PeltSpec& e) {
    switch (kind) {
        case 0: return make_plus_pat(p, Connection::Plus, e);
        case 1: return make_plus_pat(p, Connection::Lt, e);
        case 2: return make_plus_pat(p, Connection::Gt, e);
        default:
            throw Global::Erreur(
                Global::internal_error("Patch.make_plus_pat", "no connection of kind " + std::to_string(kind)));
    }
}

PpatP add_guard(const PpatP& p, const TermP& t) {
    auto r = std::make_shared<Ppat>(*p);
    // Which cells the term needs is not known yet; finalize_pat fills that in once all names are
    // there.
    PguardP g = new_guard(Pguard::Kind::Term, 0, t);
    r->guards.emplace(g->id, g);
    return r;
}

PpatP add_type(const PpatP& p, const std::string& type_name) {
    auto r = std::make_shared<Ppat>(*p);
    // The type applies to the element added or fused last, so the call has to come before the next
    // make_plus_pat.
    PguardP g = new_guard(Pguard::Kind::Type, p->last, nullptr, type_name);
    r->guards.emplace(g->id, g);
    return r;
}

IdSet get_guard_dependencies(const Ppat& p, const Pguard& g) {
    IdSet deps;
    if (g.kind != Pguard::Kind::Term) deps.insert(g.cell);
    // A type guard has no term, so it must leave before the free variables are read.
    if (g.kind == Pguard::Kind::Type) return deps;
    // A Dim guard on cell 4 whose term reads n, a dimension name of cell 2, depends on {2, 4}.
    // Value and position names are tried before dimension names, as in bind_pattern_names, and a
    // name in neither map adds nothing.
    for (const std::string& v : Terme::free_vars(g.term)) {
        auto it = p.name_map.find(v);
        if (it != p.name_map.end()) {
            deps.insert(it->second);
            continue;
        }
        auto d = p.dim_map.find(v);
        if (d != p.dim_map.end()) deps.insert(d->second);
    }
    return deps;
}

PpatP finalize_pat(const PpatP& p, const TermP& guard) {
    auto r = std::make_shared<Ppat>(*p);
    r->rule_guard = guard;
    r->name_map.clear();
    r->dim_map.clear();
    // Cells in increasing id order: a later binding replaces an earlier one.
    for (const auto& [id, c] : r->cells) {
        for (const std::string& n : c->val_names) r->name_map[n] = id;
        for (const std::string& n : c->pos_names) r->name_map[n] = id;
        for (const std::string& n : c->dim_names) r->dim_map[n] = id;
    }
    // Both maps must be complete by now, because the dependencies are looked up in them. The link
    // is stored both ways, in the guard and in each cell it needs. The rule's own guard is only
    // kept, not entered here.
    for (const auto& [gid, g] : r->guards) {
        g->deps = get_guard_dependencies(*r, *g);
        for (int c : g->deps) r->cells.at(c)->guards.insert(gid);
    }
    return dimension_inference(r);
}

// ---- dimension inference ----

namespace {

enum class Side : uint8_t { Face, Coface };

struct Neighbour {
    int id;
    Side side;
};

// The four relation sets in scan order, each in increasing id order.
std::vector<Neighbour> neighbours(const Pelt& c) {
    std::vector<Neighbour> r;
    for (int y : c.faces) r.push_back({y, Side::Face});
    for (int y : c.rfaces) r.push_back({y, Side::Face});
    for (int y : c.cofaces) r.push_back({y, Side::Coface});
    for (int y : c.rcofaces) r.push_back({y, Side::Coface});
    return r;
}

[[noreturn]] void own_relation(const Pelt& c, Side s) {
    throw Global::Erreur("Patch: dimension_inference: " + c.name() + " is in its own " +
                         (s == Side::Face ? "(r)faces" : "(r)cofaces"));
}

// What to add to a cell's dimension to get its neighbour's: a cell of dimension 2 has faces of 1
// and cofaces of 3.
int offset(Side s) { return s == Side::Face ? -1 : 1; }

}  // namespace

const PpatP& dimension_inference(const PpatP& p) {
    // A work list starts with every cell in id order. A cell whose dimension is known checks its
    // neighbours and fills in the unknown ones; one without tries to derive its own from them. For
    // x < y with y of dimension 2, x finds the proposal 2 - 1 = 1, and y then checks that 1 fits.
    std::vector<int> work;
    for (const auto& [id, c] : p->cells) work.push_back(id);
    IdSet done;
    size_t head = 0;
    while (head < work.size()) {
        int x = work[head];
        if (done.count(x)) {
            ++head;
            continue;
        }
        Pelt& c = *p->cells.at(x);
        std::vector<Neighbour> pending;
        if (c.dim) {
            int n = *c.dim;
            for (const Neighbour& y : neighbours(c)) {
                if (y.id == x) own_relation(c, y.side);
                const Pelt& cy = *p->cells.at(y.id);
                if (!cy.dim) {
                    pending.push_back(y);
                    // Unknown neighbours are only noted here and filled in after the scan, so a
                    // mismatch with a known one is reported first.
                    continue;
                }
                if (*cy.dim != n + offset(y.side))
                    throw Global::Erreur("Patch: dimension_inference: dimensions mismatch in " + cy.name() + "^" +
                                         std::to_string(*cy.dim) +
                                         (y.side == Side::Face ? " (r)face of " : " (r)coface of ") + c.name() + "^" +
                                         std::to_string(n));
            }
        } else {
            std::optional<int> candidate;
            std::optional<Side> self;
            for (const Neighbour& y : neighbours(c)) {
                // A cell among its own neighbours is refused once its
                // dimension is known, as for a written one.
                if (y.id == x) {
                    if (!self) self = y.side;
                    continue;
                }
                const Pelt& cy = *p->cells.at(y.id);
                if (!cy.dim) {
                    pending.push_back(y);
                    continue;
                }
                // This is the offset taken backwards: a coface of dimension 3 proposes 2, and so
                // does a face of dimension 1. All known neighbours must agree.
                int proposal = *cy.dim - offset(y.side);
                if (!candidate) candidate = proposal;
                else if (*candidate != proposal)
                    throw Global::Erreur("Patch: dimension_inference: too many possibilities for " + c.name() +
                                         " dimension: " + std::to_string(*candidate) + ", " + std::to_string(proposal) +
                                         ", ...");
            }
            if (!candidate) {
                // Nothing can be derived yet, so the cell is set aside. If a neighbour's dimension
                // becomes known later, that neighbour fills this one in and puts it back to work.
                // A cell connected to no known dimension ends without one.
                done.insert(x);
                ++head;
                continue;
            }
            if (self) own_relation(c, *self);
            c.dim = candidate;
        }
        int n = *c.dim;
        IdSet settled;
        for (const Neighbour& y : pending) {
            p->cells.at(y.id)->dim = n + offset(y.side);
            settled.insert(y.id);
        }
        // Cells just filled in go to the front, so their own neighbours are checked and filled
        // before the rest of the list.
        std::vector<int> next(settled.begin(), settled.end());
        for (size_t i = head + 1; i < work.size(); ++i)
            if (work[i] != x) next.push_back(work[i]);
        work = std::move(next);
        head = 0;
        // A cell leaves done only when it has just received a dimension, which happens at most
        // once per cell, so the loop ends.
        for (int y : settled) done.erase(y);
        done.insert(x);
    }
    return p;
}

// ---- names in guards and right-hand sides ----

TermP dimension_read(const std::string& x) {
    return Terme::op_apply1({}, "'dimension", Terme::op_apply1({}, "'pos", Terme::id(x)));
}

TermP bind_pattern_names(const PpatP& p, const TermP& t) {
    if (!t) return t;
    // What each name reads, in terms of its cell's element name; the
    // element names themselves are the rule's variables.  A name that is
    // both a value or position name and a dimension name reads the former.
    std::map<std::string, TermP> reads;
    for (const auto& [n, id] : p->name_map) {
        const Pelt& c = p->cell(id);
        // An element name stands for itself and gets no entry, so the replacements, which mention
        // element names only, are not replaced again.
        if (n == c.name()) continue;
        TermP x = Terme::id(c.name());
        // For a cell named x with the further value name y and the position name p, y reads x and
        // p reads 'pos of x.
        reads[n] = c.val_names.count(n) ? x : Terme::op_apply1({}, "'pos", x);
    }
    for (const auto& [n, id] : p->dim_map)
        if (!p->name_map.count(n)) reads[n] = dimension_read(p->cell(id).name());
    std::vector<std::string> names;
    for (const auto& [n, read] : reads) names.push_back(n);
    TermP r = t;
    // Only names that occur in the term are substituted; the others would cost a walk through it
    // for nothing.
    for (const std::string& n : Terme::appear_list(names, t)) r = Terme::subst_term(n, reads.at(n), r);
    return r;
}

}  // namespace Patch
