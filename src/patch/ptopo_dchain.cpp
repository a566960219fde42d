/*
 * Numbers the cells that carry a coefficient in a chain, answers the matcher's questions about
 * them, and applies all recorded matches in one step. Cells keep their uids here; what changes is
 * the map of coefficients and, if needed, the complex. build_result first works out what is
 * deleted, then makes new cells in a separate complex, merges the complexes involved and only then
 * links the new cells. When nothing is created, deleted or taken from elsewhere, the argument's
 * complex is reused.
 */
#include "patch/ptopo_dchain.h"

#include <algorithm>
#include <unordered_map>

#include "cells/dchain.h"
#include "coll/seq.h"
#include "core/global.h"
#include "patch/ptopo_shuffle.h"

namespace Ptopo_dchain {

using Core_dchain::Complex;
using Core_dchain::SId;
using Core_dchain::Uids;
using Ptopology::RhsEntry;

namespace {

const Core_dchain::Dchain& chain_of(const Value& v) { return Core_dchain::of_chain(v.as_coll()); }

}  // namespace

// Positions follow the walk over the coefficients, which has to yield increasing uids because
// pos_of searches uids_ by bisection.
ptopo_dchain::ptopo_dchain(const Value& chain)
    : ptopology(chain, 0, 0), chain_(chain_of(chain)), type_(chain.as_coll()->coll_type), k_(chain_.cpx) {
    size_t n = static_cast<size_t>(Core_dchain::size(chain_));
    uids_.reserve(n);
    values_.reserve(n);
    chain_.coefs.iter([&](Uid u, const Value& v) {
        Pos p = static_cast<Pos>(uids_.size());
        uids_.push_back(u);
        values_.push_back(v);
        // A cell its complex lacks is in no dimension: its refusal by a
        // dimension guard raises NotFound like any look-up of it.
        if (const Core_dchain::Spec* s = k_->cells.find_opt(u); s && (*s)->dim >= 0) {
            size_t d = static_cast<size_t>((*s)->dim);
            if (by_dim_.size() <= d) by_dim_.resize(d + 1);
            by_dim_[d].push_back(p);
        }
    });
    fresh_.resize(by_dim_.size());
    states_.resize(n);
}

// With uids 4, 9, 11, looking up 9 gives position 1, while 10 stops at 11, differs from it and
// gives -1.
Pos ptopo_dchain::pos_of(Uid u) const {
    auto it = std::lower_bound(uids_.begin(), uids_.end(), u);
    if (it == uids_.end() || *it != u) return -1;
    return static_cast<Pos>(it - uids_.begin());
}

Value ptopo_dchain::vyr_value_from_pos(Pos p) { return Core_dchain::dcell_value(uid(p), k_); }

Pos ptopo_dchain::pos_from_vyr_value(const Value& v) {
    if (!Valeur::is_dcell(v)) throw Global::Erreur("Ptopo_dchain: pos_from_vyr_value: wait for a dcell");
    Pos p = pos_of(Core_dchain::of_dcell(v).uid);
    // A dcell without a coefficient is a proper value but no position, hence NotFound rather than
    // the Erreur for a value of the wrong kind.
    if (p < 0) throw Global::NotFound{};
    return p;
}

// ---- enumeration ----

bool ptopo_dchain::iter_set(const Visit& f, const SId& s) {
    // The whole set is shuffled; its members without a coefficient are
    // passed over while it is walked.
    std::vector<Uid> members = s.elements();
    if (Global::match_random >= 2) Ptopology::shuffle(members);
    for (Uid u : members)
        if (Pos p = pos_of(u); p >= 0 && f(p)) return true;
    return false;
}

bool ptopo_dchain::iter_all(const Visit& f) {
    size_t n = uids_.size();
    if (Global::match_random <= 0) {
        for (size_t i = 0; i < n; ++i)
            if (f(static_cast<Pos>(i))) return true;
        return false;
    }
    // Positions are shuffled in a local array, so uids_ keeps the order that pos_of depends on.
    std::vector<Pos> a(n);
    for (size_t i = 0; i < n; ++i) a[i] = static_cast<Pos>(i);
    Ptopology::shuffle(a);
    for (Pos p : a)
        if (f(p)) return true;
    return false;
}

bool ptopo_dchain::iter_all_fresh(const Visit& f, int dim) {
    // In random mode dim is ignored and every position is offered.
    if (Global::match_random > 0) return iter_all(f);
    auto is_filtered = [&](Pos p) { return filtered(p); };
    if (dim < 0)
        return fresh_all_.scan(
            uids_.size(), [](size_t k) { return static_cast<Pos>(k); }, is_filtered, f, kept_refusals());
    if (static_cast<size_t>(dim) >= by_dim_.size()) return false;
    // Scans the positions of one dimension; for a negative dim above, the index k is itself the
    // position.
    const std::vector<Pos>& l = by_dim_[static_cast<size_t>(dim)];
    return fresh_[static_cast<size_t>(dim)].scan(
        l.size(), [&](size_t k) { return l[k]; }, is_filtered, f, kept_refusals());
}

void ptopo_dchain::cone_to_use(Pos p, std::vector<Pos>& out) {
    Uid u = uid(p);
    size_t from = out.size();
    // Cells without a coefficient are skipped, and those not usable are listed without being
    // claimed. The four sets are not merged, so a cell found in two of them is appended twice.
    auto examine = [&](const SId& s) {
        s.iter([&](Uid x) {
            Pos q = pos_of(x);
            if (q < 0) return;
            if (usable(q)) use(p, q);
            out.push_back(q);
        });
    };
    examine(Core_dchain::dcell_closure(false, *k_, u));
    examine(Core_dchain::dcell_closure(true, *k_, u));
    examine(Core_dchain::dcell_star(false, *k_, u));
    examine(Core_dchain::dcell_star(true, *k_, u));
    // Each examined cell went in front of the cone.
    std::reverse(out.begin() + static_cast<std::ptrdiff_t>(from), out.end());
}

void ptopo_dchain::add_match(const Terme::RulePropertyP&, Ptopology::Match m, Value v) {
    batch_.push_back(Recorded{std::move(m), std::move(v)});
}

// ---- the result ----

namespace {

// An old cell of a right-hand side: a uid with the complex it was named in.
struct OldCell {
    Uid uid;
    Complex cpx;
};

// The new cells' neighbours, resolved: the uids of the dcells and of the
// symbols bound so far.
struct Resolver {
    // Held by reference: symbols grows between two calls and the resolver must see the new names,
    // while deleted must be complete before the first call.
    const SId& deleted;
    const std::unordered_map<std::string, Uid>& symbols;
    std::vector<Complex>& complexes;

    void note(const Complex& c) {
        // Each complex is entered once, in order of first appearance, so the argument's complex
        // stays at the front.
        if (std::find(complexes.begin(), complexes.end(), c) == complexes.end()) complexes.push_back(c);
    }

    Uids operator()(const std::vector<Value>& l) {
        Uids r;
        r.reserve(l.size());
        for (const Value& v : l) {
            if (Valeur::is_symbol(v)) {
                auto it = symbols.find(v.as_bytes());
                // An unbound symbol is left out; the cell made later under that name can list this
                // one and so supply the link.
                if (it != symbols.end()) r.push_back(it->second);
            } else if (Valeur::is_dcell(v)) {
                const Core_dchain::Dcell& c = Core_dchain::of_dcell(v);
                // deleted covers all matches, so this also catches a cell that one match names as
                // a neighbour and another removes.
                if (deleted.mem(c.uid))
                    throw Global::Erreur("Ptopo_dchain: build_result: inconsistent rule application: cell /" +
                                         std::to_string(c.uid) + "/ is used and deleted at the same time");
                r.push_back(c.uid);
                note(c.cpx);
            } else {
                throw Global::Erreur("Ptopo_dchain: build_new_cell: waiting for dcell constant in the rhs");
            }
        }
        return r;
    }
};

// A new cell resolved: its uid in the new-cells complex and its four lists.
struct NewCell {
    Uid uid;
    Uids faces, rfaces, cofaces, rcofaces;
};

}  // namespace

Value ptopo_dchain::build_result() {
    SId deleted;
    // Stays true as long as no right-hand side asks for a cell the argument's complex might not
    // hold.
    bool keep_complex = true;
    std::vector<OldCell> olds;
    // The pos of these entries is an index into olds, not a position of the topology, since a
    // right-hand side may name a cell that has no coefficient and so no position.
    auto old_entry = [&](Uid u, const Complex& c, Value v) {
        RhsEntry e;
        e.kind = RhsEntry::Kind::OldCell;
        e.pos = static_cast<Pos>(olds.size());
        e.value = std::move(v);
        olds.push_back(OldCell{u, c});
        return e;
    };
    auto pos_of_value = [&](const Value& v) -> Pos {
        if (!Valeur::is_dcell(v)) throw Global::Erreur("Ptopo_dchain: build_result: wait for a dcell");
        const Core_dchain::Dcell& c = Core_dchain::of_dcell(v);
        // A coefficient on a cell the argument's complex lacks needs the
        // complex that holds it.
        if (!Core_dchain::dcell_mem(*k_, c.uid)) keep_complex = false;
        olds.push_back(OldCell{c.uid, c.cpx});
        return static_cast<Pos>(olds.size() - 1);
    };
    auto value_at = [&](Pos i) {
        const OldCell& o = olds[static_cast<size_t>(i)];
        return Core_dchain::dcell_value(o.uid, o.cpx);
    };

    // The specifications, the most recent match first.
    std::vector<std::vector<RhsEntry>> specs;
    specs.reserve(batch_.size());
    for (auto it = batch_.rbegin(); it != batch_.rend(); ++it) {
        const Ptopology::Match& m = it->m;
        const Value& v = it->v;
        std::vector<RhsEntry> spec;
        if (Ptopology::is_rhs_spec(v)) {
            spec = Ptopology::trad(pos_of_value, value_at, Seq::elements(v.as_coll()));
        } else if (Valeur::is_dchain(v)) {
            const Core_dchain::Dchain& d = chain_of(v);
            // The cells of a chain over another complex may be unknown to k_, so the complexes
            // will have to be merged.
            if (d.cpx != k_) keep_complex = false;
            d.coefs.iter([&](Uid u, const Value& c) { spec.push_back(old_entry(u, d.cpx, c)); });
        } else if (v.is_undef()) {
        } else if (m.consumed.size() == 1) {
            spec.push_back(old_entry(uid(m.consumed.front()), k_, v));
        } else {
            throw Global::Erreur(
                "PTopo_dchain: add_one_instance: an elementary rhs is used for the specification of an non-elementary "
                "lhs");
        }
        // A consumed cell is deleted unless its own right-hand side names it. If 4 and 9 are
        // consumed and only 9 is named, 4 is deleted; an undefined value gives an empty
        // specification and both go.
        SId kept;
        for (const RhsEntry& e : spec) {
            if (e.kind == RhsEntry::Kind::OldCell) kept = kept.add(olds[static_cast<size_t>(e.pos)].uid);
            else keep_complex = false;
        }
        for (Pos p : m.consumed)
            if (!kept.mem(uid(p))) deleted = deleted.add(uid(p));
        specs.push_back(std::move(spec));
    }

    // The new cells, made in a complex of their own; the complexes the old
    // cells are named in, the argument's first.
    Complex fresh = Core_dchain::empty_dcomplex();
    std::vector<Complex> complexes{k_};
    std::vector<std::vector<NewCell>> made(specs.size());
    for (size_t i = 0; i < specs.size(); ++i) {
        std::unordered_map<std::string, Uid> symbols;
        Resolver resolve{deleted, symbols, complexes};
        for (const RhsEntry& e : specs[i]) {
            if (e.kind == RhsEntry::Kind::OldCell) {
                // Records the complex an old cell comes from, so that the union below contains the
                // cell.
                resolve.note(olds[static_cast<size_t>(e.pos)].cpx);
                continue;
            }
            NewCell c;
            c.faces = resolve(e.der.faces);
            c.rfaces = resolve(e.der.rfaces);
            c.cofaces = resolve(e.der.cofaces);
            c.rcofaces = resolve(e.der.rcofaces);
            // Made without neighbours, because those may live in other complexes; the call serves
            // to obtain the uid, and the lists are filled in after the union. The name is bound
            // after the cell's own lists are resolved, so they cannot refer to the cell itself.
            c.uid = Core_dchain::unsafe_add_dcell(*fresh, e.der.dim, {}, {}, {}, {});
            symbols[e.name] = c.uid;
            made[i].push_back(std::move(c));
        }
    }

    // Both conditions are needed: a match that only removes a cell leaves keep_complex true but
    // still requires another complex.
    const bool same_complex = keep_complex && deleted.is_empty();
    Complex working = k_;
    if (!same_complex) {
        std::vector<Complex> all{fresh};
        all.insert(all.end(), complexes.begin(), complexes.end());
        // The deletion follows the union because another complex may hold the same uid and would
        // bring the cell back.
        working = Core_dchain::diff_dcomplex(Core_dchain::union_dcomplex(all), deleted);
    }

    // The coefficients, and the new cells' incidences.
    Core_dchain::Coefs coefs = chain_.coefs;
    for (size_t i = 0; i < specs.size(); ++i) {
        // Counts only the new entries, in step with made[i]: for entries new, old, new the cells
        // taken are made[i][0] and made[i][1].
        size_t next_new = 0;
        for (const RhsEntry& e : specs[i]) {
            if (e.kind == RhsEntry::Kind::OldCell) {
                // An undefined value adds nothing, so the cell keeps the coefficient it had, if
                // any. Matches are handled from the most recent to the oldest, so the oldest
                // match's value is added last.
                if (!e.value.is_undef()) coefs = coefs.add(olds[static_cast<size_t>(e.pos)].uid, e.value);
                continue;
            }
            const NewCell& c = made[i][next_new++];
            // A new entry has set keep_complex to false, so working is the merged complex here and
            // not k_, and the update does not touch the argument.
            Core_dchain::update_dcell(*working, c.uid, c.faces, c.rfaces, c.cofaces, c.rcofaces);
            if (!e.value.is_undef()) coefs = coefs.add(c.uid, e.value);
        }
    }
    // Removal comes last, so a cell deleted by one match has no coefficient in the result even if
    // another match gave it one.
    deleted.iter([&](Uid u) { coefs = coefs.remove(u); });
    return Dchain::make(Core_dchain::Dchain{std::move(coefs), same_complex ? k_ : working}, type_);
}

void init() {
    Global::register_version("$RCSfile: ptopo_dchain.cpp,v $", "$Revision: 1.1 $", "$Date: 2026-12-26 19:45:00 $");
}

}  // namespace Ptopo_dchain
