#include "patch/trans_of.h"

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "cells/achain.h"
#include "cells/dchain.h"
#include "coll/marray.h"
#include "core/environnement.h"
#include "core/global.h"
#include "patch/compile.h"
#include "patch/pattern_builder.h"
#include "patch/ppattern.h"
#include "patch/ptopo_achain.h"
#include "patch/ptopo_dchain.h"
#include "patch/schedule.h"

namespace {

using Patch::Connection;
using Patch::PeltSpec;
using Patch::PpatP;
using Ptopology::ptopology;

// ---- the pattern of a template ----

std::string cell_name(int64_t uid) { return "n_" + std::to_string(uid); }

// A cell the template binds: its dimension always, its coefficient when
// coefficients are matched and it is defined.
PeltSpec chain_cell(int64_t uid, int dim, bool with_values, const Value& coef) {
    PeltSpec e;
    e.value_part.first = {cell_name(uid)};
    if (with_values && !coef.is_undef()) e.value_part.second = coef;
    e.dimension_part.second = Terme::cte(Value::of_int(dim));
    return e;
}

// A cell met through incidences: its name only.
PeltSpec plain_cell(int64_t uid) {
    PeltSpec e;
    e.value_part.first = {cell_name(uid)};
    return e;
}

// The pattern grown one element at a time: the first element starts it.
class Builder {
public:
    // The pattern is handed over at each step, so it grows in place.
    void add(Connection k, const PeltSpec& e) {
        p_ = p_ ? Patch::make_plus_pat(std::move(p_), k, e) : Patch::make_elt_pat(e);
    }
    void add(Connection k, int64_t uid) { add(k, plain_cell(uid)); }
    bool empty() const { return !p_; }
    PpatP take() { return std::move(p_); }

private:
    PpatP p_;
};

// The walk from one cell in depth-first pre-order with an explicit stack:
// popping a cell already visited is the recursive walk's early return, so
// the cells are visited, and their elements added, in the order the
// recursion would take.  relate(u) adds u's incidences to the cells not yet
// visited and answers u's neighbours in walk order; visited holds the cells
// whose neighbours are in the pattern.
template <class Cell, class Visited, class Relate>
void walk(Cell start, Visited& visited, Relate&& relate) {
    std::vector<Cell> stack{start};
    while (!stack.empty()) {
        Cell u = stack.back();
        stack.pop_back();
        if (visited.count(u)) continue;
        std::vector<Cell> next = relate(u);
        visited.insert(u);
        stack.insert(stack.end(), next.rbegin(), next.rend());
    }
}

// ---- the compiled search ----

// The pattern in matching order, its variables and their slots.
struct Ordered {
    Patch::SortedMotif motif;
    Patch::VarIndex index;
    std::unordered_map<std::string, int> slots;

    int slot(int64_t uid) const {
        auto it = slots.find(cell_name(uid));
        if (it == slots.end())
            throw Global::Erreur(Global::internal_error("Trans_of", "no pattern variable for " + cell_name(uid)));
        return it->second;
    }
};

Ordered order(PpatP p) {
    PpatP f = Patch::finalize_pat(p, nullptr);
    Ordered o;
    o.motif = Patch::convert_for_compatibility(Patch::schedule(f), f);
    o.index = Patch::indexation(Patch::pattern_var(o.motif));
    for (const auto& [name, slot] : o.index) o.slots.emplace(name, slot);
    return o;
}

// The head of the chain of pattern elements, ended by a processing element
// that records each complete match and refuses it, so that one search goes
// through every occurrence and undoes each.  The occurrences go to the
// list of the call in progress, so a call made while another runs keeps
// its own.
struct Search {
    Ptopology::PpatternP head;
    int nvars = 0;
    std::vector<Value>* found = nullptr;
};
using SearchP = std::shared_ptr<Search>;

SearchP compile(const Ordered& o, std::function<Value(ptopology&)> occurrence) {
    auto s = std::make_shared<Search>();
    s->nvars = static_cast<int>(o.motif.size());
    // The head belongs to the search: the predicate refers to it plainly.
    Search* self = s.get();
    auto record = [self, occurrence = std::move(occurrence)](ptopology& t) {
        self->found->push_back(occurrence(t));
        return false;
    };
    const Patch::RuleIndex index(o.index);
    s->head = Patch::instancie_ppattern(0, index, std::make_shared<Ptopology::processing_end_ppattern>(record), o.motif);
    return s;
}

// Every occurrence of the search's pattern in v, the last found first.
template <class Topology>
Value run(Search& s, const Value& v) {
    std::vector<Value> found;
    struct Restore {
        Search& s;
        std::vector<Value>* outer;
        ~Restore() { s.found = outer; }
    } restore{s, s.found};
    s.found = &found;
    Topology t(v);
    t.trans_of(s.nvars, *s.head);
    std::reverse(found.begin(), found.end());
    return Marray::make(std::move(found));
}

[[noreturn]] void bad_argument(const char* module, const Value& v) {
    throw Global::Erreur(std::string(module) + ": trans_of: bad argument type " + Valeur::constructor_string(v));
}

}  // namespace

// ---- abstract chains ----

namespace Trans_achain {

using Core_achain::Acell;

Terme::HostFn transOf(bool b, const Core_achain::Table& table) {
    Builder p;
    // The cells whose neighbours are in the pattern, in uid order.
    std::map<int32_t, Acell*> visited;
    struct Visited {
        std::map<int32_t, Acell*>& m;
        size_t count(const Acell* c) const { return m.count(c->uid); }
        void insert(Acell* c) { m.emplace(c->uid, c); }
    } r{visited};
    // Abstract cells have no orientation: a face f of u is one of its
    // rfaces too (f < u > f), a coface one of its rcofaces (f > u < f).
    auto relate = [&](Acell* u) {
        Core_achain::Sacell faces = Core_achain::faces_sacell(u);
        Core_achain::Sacell cofaces = Core_achain::cofaces_sacell(u);
        PeltSpec e = plain_cell(u->uid);
        for (Acell* f : faces) {
            if (r.count(f)) continue;
            p.add(Connection::Plus, f->uid);
            p.add(Connection::Lt, e);
            p.add(Connection::Gt, f->uid);
        }
        for (Acell* f : cofaces) {
            if (r.count(f)) continue;
            p.add(Connection::Plus, f->uid);
            p.add(Connection::Gt, e);
            p.add(Connection::Lt, f->uid);
        }
        faces.insert(faces.end(), cofaces.begin(), cofaces.end());
        return faces;
    };
    Core_achain::iter(
        [&](Acell* x, const Value& v) {
            p.add(Connection::Plus, chain_cell(x->uid, x->dim, b, v));
            walk(x, r, relate);
        },
        table);
    if (p.empty()) throw Global::Erreur("Trans_achain: trans_of: do not work on an empty achain");

    Ordered o = order(p.take());
    // Each visited cell to the slot of its variable.
    auto slots = std::make_shared<Core_achain::Table>(11);
    for (const auto& [uid, c] : visited) Core_achain::add(*slots, c, Value::of_int(o.slot(uid)));
    SearchP s = compile(o, [slots](ptopology& t) {
        return Achain::make(Core_achain::map(
            [&](Acell*, const Value& slot) -> std::optional<Value> {
                return Ptopology::get_pos_of_pattern_variable(t, slot.as_int());
            },
            *slots));
    });
    return [s](const Value& v) {
        if (v.kind() != Kind::Achain) bad_argument("Trans_achain", v);
        return run<Ptopo_achain::ptopo_achain>(*s, v);
    };
}

}  // namespace Trans_achain

// ---- directed chains ----

namespace Trans_dchain {

using Core_dchain::Uid;

Terme::HostFn transOf(bool b, const Core_dchain::Dchain& chain) {
    const Core_dchain::Complex& k = chain.cpx;
    // A uid that the complex lacks cannot be read: refused, where a look-up
    // would end the interpreter.
    auto spec = [&](Uid u) -> const Core_dchain::DcellSpec& {
        if (!Core_dchain::dcell_mem(*k, u))
            throw Global::Erreur("Trans_dchain: trans_of: dcell " + std::to_string(u) + " not in the complex");
        return Core_dchain::spec(*k, u);
    };
    Builder p;
    std::map<Uid, bool> visited;
    struct Visited {
        std::map<Uid, bool>& m;
        size_t count(Uid u) const { return m.count(u); }
        void insert(Uid u) { m.emplace(u, true); }
    } r{visited};
    auto relate = [&](Uid u) {
        const Core_dchain::DcellSpec& d = spec(u);
        PeltSpec e = plain_cell(u);
        // u > v for a face v, v < u for an rface, u < v for a coface, v > u
        // for an rcoface.
        d.faces.iter([&](Uid v) {
            if (r.count(v)) return;
            p.add(Connection::Plus, e);
            p.add(Connection::Gt, v);
        });
        d.rfaces.iter([&](Uid v) {
            if (r.count(v)) return;
            p.add(Connection::Plus, v);
            p.add(Connection::Lt, e);
        });
        d.cofaces.iter([&](Uid v) {
            if (r.count(v)) return;
            p.add(Connection::Plus, e);
            p.add(Connection::Lt, v);
        });
        d.rcofaces.iter([&](Uid v) {
            if (r.count(v)) return;
            p.add(Connection::Plus, v);
            p.add(Connection::Gt, e);
        });
        std::vector<Uid> next;
        for (const Core_dchain::SId* s : {&d.faces, &d.rfaces, &d.cofaces, &d.rcofaces})
            s->iter([&](Uid v) { next.push_back(v); });
        return next;
    };
    chain.coefs.iter([&](Uid x, const Value& v) {
        p.add(Connection::Plus, chain_cell(x, spec(x).dim, b, v));
        walk(x, r, relate);
    });
    if (p.empty()) throw Global::Erreur("Trans_dchain: trans_of: do not work on an empty dchain");

    Ordered o = order(p.take());
    auto slots = std::make_shared<std::vector<std::pair<Uid, int>>>();
    for (const auto& entry : visited) slots->emplace_back(entry.first, o.slot(entry.first));
    SearchP s = compile(o, [slots, k](ptopology& t) {
        std::vector<std::pair<Uid, Value>> coefs;
        coefs.reserve(slots->size());
        for (const auto& [u, slot] : *slots) coefs.emplace_back(u, Ptopology::get_pos_of_pattern_variable(t, slot));
        return Dchain::make(Core_dchain::Dchain{Core_dchain::Coefs::of_sorted(coefs), k});
    });
    return [s](const Value& v) {
        if (v.kind() != Kind::Dchain) bad_argument("Trans_dchain", v);
        return run<Ptopo_dchain::ptopo_dchain>(*s, v);
    };
}

}  // namespace Trans_dchain

// ---- the builtin ----

namespace Trans_of {

namespace {

Value search_of(bool b, const Value& c) {
    switch (c.kind()) {
        case Kind::Achain: return Valeur::fun_1(Trans_achain::transOf(b, Core_achain::table(c.as_coll())));
        case Kind::Dchain: return Valeur::fun_1(Trans_dchain::transOf(b, Core_dchain::of_chain(c.as_coll())));
        default: return Value::undef("trans_of: NYI on this type of value");
    }
}

}  // namespace

Value trans_of(const Value& x) {
    if (x.is_bool()) {
        bool b = x.as_bool();
        return Valeur::fun_1([b](const Value& c) { return search_of(b, c); });
    }
    return search_of(false, x);
}

void init() {
    Global::register_version("$RCSfile: trans_of.cpp,v $", "$Revision: 1.1 $", "$Date: 2026-12-26 21:00:00 $");
    Environnement::addenv_unique("'trans_of", false, Valeur::fun_1([](const Value& x) { return trans_of(x); }));
}

}  // namespace Trans_of
