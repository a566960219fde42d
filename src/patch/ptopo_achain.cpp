/*
 * Serves the cells of an abstract chain to the matcher as small integer positions, then turns the
 * whole batch of matches into one new chain. The constructor fills the position tables, and the
 * neighbour iterators translate the cells' own lists through pos_of. add_match only queues;
 * build_result marks cells with a status, copies the surviving ones and adds the right-hand sides.
 * All marking has to come before the first copy, because a copy links whatever neighbours are not
 * marked deleted at that moment.
 */
#include "patch/ptopo_achain.h"

#include <algorithm>

#include "cells/achain.h"
#include "coll/seq.h"
#include "core/global.h"
#include "core/global_aux.h"
#include "patch/ptopo_shuffle.h"

namespace Ptopo_achain {

using Core_achain::Table;

namespace {

const Table& table_of(const Value& c) { return Core_achain::table(c.as_coll()); }

const char* kNotConsumed =
    "PTopo_achain: add_one_instance: an old cell of a right-hand side must be a cell its match consumes";

using Ptopology::shuffle;

}  // namespace

// Walks the chain twice, first for the range of uids and then to number the cells. For uids met in
// the order 12, 10, 15, base_ is 10 and pos_of_uid_ has six slots: slot 2 holds position 0, slot 0
// holds 1, slot 5 holds 2, and the others stay -1.
ptopo_achain::ptopo_achain(const Value& chain)
    : ptopology(chain, 0, 0), chain_(table_of(chain)), type_(chain.as_coll()->coll_type) {
    int n = Core_achain::size(chain_);
    int32_t lo = 0, hi = -1;
    Core_achain::iter(
        [&](Acell* c, const Value&) {
            // The range starts out empty (hi below lo), so the first cell sets both bounds;
            // without this the initial 0 would count as a uid.
            if (hi < lo) lo = hi = c->uid;
            lo = std::min(lo, c->uid);
            hi = std::max(hi, c->uid);
        },
        chain_);
    base_ = lo;
    // An empty chain gets a table of size zero, and pos_of then answers -1 for every cell.
    pos_of_uid_.assign(hi >= lo ? static_cast<size_t>(hi - lo) + 1 : 0, -1);
    order_.reserve(static_cast<size_t>(n));
    Core_achain::iter(
        [&](Acell* c, const Value&) {
            Pos& p = pos_of_uid_[static_cast<size_t>(c->uid - base_)];
            // Only the first binding met for a uid creates a position. A repeated one just adds
            // the same position to order_, which is why order_ can be longer than cells_.
            if (p < 0) {
                p = static_cast<Pos>(cells_.size());
                cells_.push_back(c);
                coefs_.push_back(Core_achain::find(chain_, c));
                // A cell of negative dimension enters no by_dim_ list; it is reached through
                // order_ only.
                if (c->dim >= 0) {
                    if (by_dim_.size() <= static_cast<size_t>(c->dim)) by_dim_.resize(static_cast<size_t>(c->dim) + 1);
                    by_dim_[static_cast<size_t>(c->dim)].push_back(p);
                }
            }
            order_.push_back(p);
        },
        chain_);
    fresh_.resize(by_dim_.size());
    states_.resize(cells_.size());
    // The initial cursor: the cell of binding number crandom(n).
    if (n > 0) goto_(pos_of(Core_achain::nth(Global::crandom(n), chain_).cell));
    // A second draw, which nothing reads: the later draws of a seeded run
    // (random matching, the random builtins) are placed after it.
    Global::crandom(n);
    // Indexed by uid - base_ like pos_of_uid_, with every cell starting as Unmarked.
    dense_status_.resize(pos_of_uid_.size());
}

// The subtraction is done in 64 bits so that a uid far from base_ cannot overflow. Both a uid
// outside the range and a gap inside it give -1.
Pos ptopo_achain::pos_of(const Acell* c) const {
    int64_t i = static_cast<int64_t>(c->uid) - base_;
    if (i < 0 || i >= static_cast<int64_t>(pos_of_uid_.size())) return -1;
    return pos_of_uid_[static_cast<size_t>(i)];
}

Pos ptopo_achain::pos_from_vyr_value(const Value& v) {
    if (!Valeur::is_acell(v)) throw Global::Erreur("ptopoACHAIN: pos_from_vyr_value: wait for a acell");
    Pos p = pos_of(Core_achain::of(v));
    // A cell the chain does not bind is no position, so no match consumed it.
    if (p < 0) throw Global::Erreur(kNotConsumed);
    return p;
}

// ---- neighbours ----

bool ptopo_achain::iter_list(const Visit& f, const Core_achain::CellList& l) {
    // Up to level 1 the cell's list is walked in place. From level 2 a copy is shuffled, since the
    // list belongs to the cell and its order must stay. In both cases the walk ends at the first
    // position the visitor accepts.
    if (Global::match_random <= 1) {
        for (Acell* c : l) {
            Pos p = pos_of(c);
            if (p >= 0 && f(p)) return true;
        }
        return false;
    }
    std::vector<Acell*> a(l.begin(), l.end());
    shuffle(a);
    for (Acell* c : a) {
        Pos p = pos_of(c);
        if (p >= 0 && f(p)) return true;
    }
    return false;
}

bool ptopo_achain::iter_faces(const Visit& f, Pos p) { return iter_list(f, cells_[static_cast<size_t>(p)]->faces); }

bool ptopo_achain::iter_cofaces(const Visit& f, Pos p) { return iter_list(f, cells_[static_cast<size_t>(p)]->cofaces); }

bool ptopo_achain::iter_all(const Visit& f) {
    size_t n = order_.size();
    if (n == 0) return false;
    // The random order is a rotation, not a shuffle: with n = 5 and start = 3 the entries visited
    // are 3, 4, 0, 1, 2.
    size_t start = Global::match_random > 0 ? static_cast<size_t>(Global::crandom(static_cast<int>(n))) : 0;
    for (size_t k = 0; k < n; ++k)
        if (f(order_[(start + k) % n])) return true;
    return false;
}

bool ptopo_achain::iter_all_fresh(const Visit& f, int dim) {
    // A random start cannot use the scans, which work on fixed lists. This path ignores dim, so
    // the visitor may be offered positions of other dimensions.
    if (Global::match_random > 0) return iter_all(f);
    auto scan = [&](const std::vector<Pos>& l, Ptopology::FreshScan& fresh) {
        return fresh.scan(
            l.size(), [&](size_t k) { return l[k]; }, [&](Pos p) { return Ptopology::pos_filtered(state(p)); }, f,
            kept_refusals());
    };
    // A negative dim means all dimensions. Each list has its own FreshScan, because the index k a
    // scan works with has a meaning only within that list.
    if (dim < 0) return scan(order_, fresh_all_);
    if (static_cast<size_t>(dim) >= by_dim_.size()) return false;
    return scan(by_dim_[static_cast<size_t>(dim)], fresh_[static_cast<size_t>(dim)]);
}

std::optional<bool> ptopo_achain::iter_all_near(const Visit& f, Pos w) {
    // A cell bound twice is offered twice by the scan; otherwise the
    // positions are numbered in the scan's order.
    if (order_.size() != cells_.size()) return std::nullopt;
    // Every list of faces or cofaces has its counterpart in the other cell
    // (cells are made and unlinked on both sides at once), so the cells in
    // some incidence with a cell are those of its own two lists.
    auto each_incident = [&](Pos p, auto&& g) {
        const Acell* c = cells_[static_cast<size_t>(p)];
        for (const Core_achain::CellList* l : {&c->faces, &c->cofaces})
            for (Acell* x : *l)
                if (Pos q = pos_of(x); q >= 0) g(q);
    };
    // Collects w and the cells two incidence steps away through a bound cell. If w is an edge with
    // bound vertices a and b, the bound edges at a or b are among them. The second step leads back
    // to w and can reach a cell by several ways, so sorting and removing duplicates restores the
    // scan's order with one offer per cell.
    std::vector<Pos> near{w};
    each_incident(w, [&](Pos y) { each_incident(y, [&](Pos x) { near.push_back(x); }); });
    std::sort(near.begin(), near.end());
    near.erase(std::unique(near.begin(), near.end()), near.end());
    for (Pos p : near)
        if (f(p)) return true;
    return false;
}

bool ptopo_achain::isFaceOf(Pos p, Pos q) {
    // The question is put to q: p is a face of q when q's own list of faces holds p's uid.
    return cells_[static_cast<size_t>(q)]->faces.contains(cells_[static_cast<size_t>(p)]->uid);
}

bool ptopo_achain::isCoFaceOf(Pos p, Pos q) {
    return cells_[static_cast<size_t>(q)]->cofaces.contains(cells_[static_cast<size_t>(p)]->uid);
}

void ptopo_achain::cone_to_use(Pos p, std::vector<Pos>& out) {
    Acell* c = cells_[static_cast<size_t>(p)];
    // Entries already in out belong to the caller, so only the part from here on is reversed at
    // the end.
    size_t from = out.size();
    auto examine = [&](const Core_achain::Sacell& l) {
        for (Acell* x : l) {
            Pos q = pos_of(x);
            if (q < 0) continue;
            // A cell that is not usable is not claimed for p, yet it still appears in the cone.
            if (usable(q)) use(p, q);
            out.push_back(q);
        }
    };
    examine(Core_achain::transitive_faces_sacell(c));
    examine(Core_achain::transitive_cofaces_sacell(c));
    // Each examined cell went in front of the cone.
    std::reverse(out.begin() + static_cast<std::ptrdiff_t>(from), out.end());
}

void ptopo_achain::add_match(const Terme::RulePropertyP&, Ptopology::Match m, Value v) {
    // Nothing is marked or checked here; an unsuitable right-hand side raises its error in
    // build_result.
    batch_.push_back(Recorded{std::move(m), std::move(v)});
}

// ---- the rewriting bookkeeping ----

ptopo_achain::Status ptopo_achain::get_status(const Acell* c) const {
    int64_t i = static_cast<int64_t>(c->uid) - base_;
    if (i >= 0 && i < static_cast<int64_t>(dense_status_.size())) return dense_status_[static_cast<size_t>(i)].s;
    // Looks up without inserting, unlike status(), so that asking about a cell outside the range
    // adds no entry; a missing entry counts as Unmarked.
    auto it = status_.find(c->uid);
    return it == status_.end() ? Status::Unmarked : it->second.s;
}

void ptopo_achain::mark_to_be_copied(std::vector<Acell*> stack) {
    // Which cells the marking reaches does not depend on the order of the
    // walk: an explicit stack stands for the recursion over the component.
    while (!stack.empty()) {
        Acell* c = stack.back();
        stack.pop_back();
        // A cell can be pushed by several neighbours, so the test is made when it is popped. It
        // ends the walk on cycles and makes marked cells a barrier: the walk does not pass through
        // a ToBeDeleted cell.
        if (get_status(c) != Status::Unmarked) continue;
        status(c) = CellStatus{Status::ToBeCopied, nullptr};
        for (Acell* x : c->faces) stack.push_back(x);
        for (Acell* x : c->cofaces) stack.push_back(x);
    }
}

// Replaces whatever mark an earlier match left. The neighbours are marked from here because the
// deleted cell stops the walk: if b lies between a and c and is consumed, a and c must each be a
// starting point.
void ptopo_achain::to_be_deleted(Acell* c) {
    status(c) = CellStatus{Status::ToBeDeleted, nullptr};
    std::vector<Acell*> next(c->faces.begin(), c->faces.end());
    next.insert(next.end(), c->cofaces.begin(), c->cofaces.end());
    mark_to_be_copied(std::move(next));
}

// Sets the status directly, since mark_to_be_copied passes over a cell already marked ToBeDeleted.
// This is how a consumed cell survives when its right-hand side rewrites it.
void ptopo_achain::to_be_copied_even_if_deleted(Acell* c) {
    status(c) = CellStatus{Status::ToBeCopied, nullptr};
    std::vector<Acell*> next(c->faces.begin(), c->faces.end());
    next.insert(next.end(), c->cofaces.begin(), c->cofaces.end());
    mark_to_be_copied(std::move(next));
}

// Has no effect on a cell already marked, so a used cell that another match consumes stays
// deleted.
void ptopo_achain::to_be_copied(Acell* c) { mark_to_be_copied({c}); }

// Each old cell gets one copy, kept in its status, so every link and binding in the result that
// refers to the cell meets the same copy.
Acell* ptopo_achain::get_copy_of(Acell* c) {
    CellStatus& s = status(c);
    switch (s.s) {
        case Status::ToBeCopied:
            if (s.copy) return s.copy;
            return effective_copy_of(c);
        case Status::Unmarked: to_be_copied(c); return effective_copy_of(c);
        case Status::ToBeDeleted:
            throw Global::Erreur(
                "PTopo_achain: get_copy_of: try to copy a deleted (ie. filtered and not rewritten) cell");
        // effective_copy_of turns each BeingCopied cell into ToBeCopied before it returns and does
        // not call this method, so this state is not expected here.
        case Status::BeingCopied: break;
    }
    throw Global::Erreur("PTopo_achain: get_copy_of: internal error");
}

Acell* ptopo_achain::effective_copy_of(Acell* root) {
    // The copy of a cell needs the copies of its cofaces (from the last of
    // the list to the first), then of its faces, made first; each frame of
    // the stack is a cell whose copy is under way.
    struct Frame {
        Acell* c;
        std::vector<Acell*> list;               // the cofaces, then the faces
        int stage = 0;                          // 0: cofaces, 1: faces
        size_t left;                            // entries of list still to look at
        std::vector<Acell*> cof_rev, face_rev;  // the copies, last entry first
    };
    auto start = [&](Acell* c) {
        // The mark tells deeper frames that this cell is already on the stack; without it two
        // incident cells would start each other endlessly.
        status(c) = CellStatus{Status::BeingCopied, nullptr};
        Frame f{c, c->cofaces.to_vector(), 0, 0, {}, {}};
        f.left = f.list.size();
        return f;
    };
    std::vector<Frame> stack;
    stack.push_back(start(root));
    Acell* made = nullptr;
    for (;;) {
        Frame& f = stack.back();
        std::vector<Acell*>& into = f.stage == 0 ? f.cof_rev : f.face_rev;
        // A finished copy is handed from the popped frame to the one below. That frame's stage has
        // not changed meanwhile, so the copy lands in the list its cell came from.
        if (made) {
            into.push_back(made);
            made = nullptr;
        }
        if (f.left > 0) {
            Acell* x = f.list[--f.left];
            CellStatus& s = status(x);
            // Skipping a cell under way loses no link: its frame is lower on the stack, will find
            // the present copy in its own list, and makes the link when it is created.
            if (s.s == Status::ToBeDeleted || s.s == Status::BeingCopied) continue;
            if (s.s == Status::ToBeCopied && s.copy) {
                into.push_back(s.copy);
                continue;
            }
            if (s.s == Status::Unmarked) to_be_copied(x);
            // The push may move the frames in memory, which leaves f and into dangling, so the
            // loop must turn at once and take them anew.
            stack.push_back(start(x));
            continue;
        }
        if (f.stage == 0) {
            f.stage = 1;
            f.list = f.c->faces.to_vector();
            f.left = f.list.size();
            continue;
        }
        // Lists are consumed from the back, so the copies are reversed to regain the original
        // order: cofaces x, y, z are copied as z, y, x and passed on as x, y, z.
        std::vector<Acell*> cofaces(f.cof_rev.rbegin(), f.cof_rev.rend());
        std::vector<Acell*> faces(f.face_rev.rbegin(), f.face_rev.rend());
        Acell* copy = Core_achain::internal_new_acell(true, f.c->dim, faces, cofaces);
        status(f.c) = CellStatus{Status::ToBeCopied, copy};
        Core_achain::set_modifiable_of_acell(copy);
        stack.pop_back();
        if (stack.empty()) return copy;
        made = copy;
    }
}

Acell* ptopo_achain::build_new_cell(std::unordered_map<std::string, Acell*>& symbols, const Ptopology::RhsEntry& e) {
    // A symbol names a cell made earlier in the same right-hand side, or
    // nothing yet; an acell value is an old cell, whose copy is linked.
    auto cells_of = [&](const std::vector<Value>& a, const std::vector<Value>& b, const char* error) {
        std::vector<Value> all(a);
        all.insert(all.end(), b.begin(), b.end());
        std::vector<Acell*> rev;
        // Goes from last to first, as effective_copy_of does, and the result is turned round again
        // below.
        for (size_t i = all.size(); i-- > 0;) {
            const Value& v = all[i];
            if (Valeur::is_symbol(v)) {
                auto it = symbols.find(v.as_bytes());
                // A symbol not yet bound is passed over. The link can still arise later, when the
                // cell of that name is made and lists this one.
                if (it != symbols.end()) rev.push_back(it->second);
            } else if (Valeur::is_acell(v)) {
                // Naming a consumed cell that no right-hand side rewrites makes get_copy_of throw,
                // so a new cell is not attached to a deleted one.
                rev.push_back(get_copy_of(Core_achain::of(v)));
            } else {
                throw Global::Erreur(error);
            }
        }
        return std::vector<Acell*>(rev.rbegin(), rev.rend());
    };
    std::vector<Acell*> faces = cells_of(e.der.faces, e.der.rfaces, "PTopo_achain: build_new_cell: internal error (1)");
    std::vector<Acell*> cofaces =
        cells_of(e.der.cofaces, e.der.rcofaces, "PTopo_achain: build_new_cell: internal error (2)");
    Acell* c = Core_achain::internal_new_acell(true, e.der.dim, faces, cofaces);
    Core_achain::set_modifiable_of_acell(c);
    // Bound only after creation, so a cell's own name in its lists is not yet visible to it.
    symbols[e.name] = c;
    return c;
}

Value ptopo_achain::build_result() {
    using Ptopology::RhsEntry;
    Table result(Core_achain::size(chain_));
    // Marking, the most recent match first.
    std::vector<std::vector<RhsEntry>> specs;
    specs.reserve(batch_.size());
    auto pos_of_value = [this](const Value& v) { return pos_from_vyr_value(v); };
    auto value_at = [this](Pos p) { return get_value_from_pos(p); };
    for (auto it = batch_.rbegin(); it != batch_.rend(); ++it) {
        const Ptopology::Match& m = it->m;
        std::vector<RhsEntry> spec;
        if (Ptopology::is_rhs_spec(it->v)) {
            spec = Ptopology::trad(pos_of_value, value_at, Seq::elements(it->v.as_coll()));
        } else if (m.consumed.size() == 1) {
            // A plain value stands for the single consumed cell with a new coefficient: a match
            // consuming only position 3 with value 5 becomes the entry OldCell, pos 3, value 5.
            RhsEntry e;
            e.kind = RhsEntry::Kind::OldCell;
            e.pos = m.consumed.front();
            e.value = it->v;
            spec.push_back(std::move(e));
        } else {
            throw Global::Erreur(
                "PTopo_achain: add_one_instance: an elementary rhs is used for the specification of an non-elementary "
                "lhs");
        }
        // The order matters: consumed cells are deleted first, used ones are then marked if still
        // free, and rewritten ones finally override the deletion. These marks also clear the copy
        // pointer, so marking after copying had begun would give a cell a second copy.
        for (Pos p : m.consumed) to_be_deleted(cells_[static_cast<size_t>(p)]);
        for (Pos p : m.used) to_be_copied(cells_[static_cast<size_t>(p)]);
        for (const RhsEntry& e : spec) {
            if (e.kind != RhsEntry::Kind::OldCell) continue;
            if (std::find(m.consumed.begin(), m.consumed.end(), e.pos) == m.consumed.end())
                throw Global::Erreur(kNotConsumed);
            to_be_copied_even_if_deleted(cells_[static_cast<size_t>(e.pos)]);
        }
        specs.push_back(std::move(spec));
    }
    // The kept cells, copied.
    Core_achain::iter(
        [&](Acell* c, const Value& v) {
            // A rewritten cell is ToBeCopied by now, so it passes here with its old coefficient;
            // its right-hand side binds the same copy again below.
            if (get_status(c) == Status::ToBeDeleted) return;
            Core_achain::replace(result, get_copy_of(c), v);
        },
        chain_);
    // The right-hand sides.
    for (const std::vector<RhsEntry>& spec : specs) {
        // Symbols are local to one match: the same name in two right-hand sides makes two cells.
        std::unordered_map<std::string, Acell*> symbols;
        for (const RhsEntry& e : spec) {
            if (e.kind == RhsEntry::Kind::OldCell)
                Core_achain::replace(result, get_copy_of(cells_[static_cast<size_t>(e.pos)]), e.value);
            else Core_achain::replace(result, build_new_cell(symbols, e), e.value);
        }
    }
    return Achain::make(std::move(result), type_);
}

void init() {
    Global::register_version("$RCSfile: ptopo_achain.cpp,v $", "$Revision: 1.19 $", "$Date: 2026-12-26 18:00:00 $");
}

}  // namespace Ptopo_achain
