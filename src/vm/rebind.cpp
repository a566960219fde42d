/*
 * Rewrites terms by one recursive walk that looks names up in a hashed table of the index. Table
 * links the pairs of equal names by position, and a Shadow moves the start of such a chain while
 * the walk is inside an abstraction's body. The walk rebuilds the ordinary forms itself and calls
 * the virtual hooks where a notation decides the result. rewrite must run before walk when
 * keep_unbound_ is set, because it fills the hashes that leaves reads.
 */
#include "vm/rebind.h"

#include "core/global.h"
#include "vm/runs.h"

namespace Rebind {

using Terme::TermKind;

std::optional<int> lookup(const Index& index, std::string_view name) {
    for (const auto& [n, i] : index)
        if (n == name) return i;
    return std::nullopt;
}

// For the pairs (x,5), (y,2), (x,1), the entry of x has first_shown 0 and last 2, and next_[0] is
// 2, so find gives 5 for x. The keys are views of the index's own strings, so the index must not
// be altered while the table is in use.
Table::Table(const Index& index) : index_(&index), next_(index.size(), kNone) {
    entries_.reserve(index.size());
    for (uint32_t i = 0; i < index.size(); ++i) {
        auto [it, added] = entries_.try_emplace(index[i].first, Entry{i, i});
        if (!added) {
            next_[it->second.last] = i;
            it->second.last = i;
        }
    }
}

std::optional<int> Table::find(std::string_view name) const {
    auto it = entries_.find(name);
    // A name whose pairs are all hidden is treated like a name the index never had.
    if (it == entries_.end() || it->second.first_shown == kNone) return std::nullopt;
    return (*index_)[it->second.first_shown].second;
}

Table::Shadow::Shadow(Table& table, std::string_view name, Hiding hiding) {
    auto it = table.entries_.find(name);
    if (it == table.entries_.end() || it->second.first_shown == kNone) return;
    entry_ = &it->second;
    shown_ = entry_->first_shown;
    // With x at positions 0 and 2, FirstPair moves the start to 2 and a nested shadow of x then
    // moves it to kNone; EveryPair goes to kNone at once.
    entry_->first_shown = hiding == Hiding::EveryPair ? kNone : table.next_[shown_];
}

Table::Shadow::~Shadow() {
    // Shadows of the same name must end in the reverse of their order of creation, since each puts
    // back the position it found. Being a destructor, this also runs when the walk fails with an
    // exception.
    if (entry_) entry_->first_shown = shown_;
}

TermP Rewriter::rewrite(const Index& index, const TermP& t) const {
    Table table(index);
    return rewrite(table, t);
}

TermP Rewriter::rewrite(Table& table, const TermP& t) const {
    if (keep_unbound_) {
        index_names_.clear();
        for (const auto& e : table.index()) index_names_.push_back(Terme::name_hash(e.first));
    }
    return walk(table, t, 0);
}

bool Rewriter::leaves(const Term& t) const {
    if (!keep_unbound_ || t.has_run) return false;
    // A match only means that the term has to be walked, so a chance equality of hashes costs time
    // but does not change the result.
    for (size_t h : index_names_)
        if (Terme::may_be_free(t.free_names, h)) return false;
    return true;
}

TermP Rewriter::write(const Term& update, TermP e, int) const {
    return Terme::update(update.name, std::move(e), annotation(update));
}

TermP Rewriter::whole(Table&, const Term&) const { return nullptr; }

TermP Rewriter::closure(TermP abs) const { return abs; }

TermP Rewriter::walk_run(Table& table, const TermP& t) const {
    // A node of the run that the notation takes over whole ends the run; its
    // rewriting, asked for when the run reached it, is the run's last operand.
    const Term* asked = t.get();
    // whole is not asked for t itself, because walk has already done so and got null before coming
    // here.
    int asked_next = Terme::run_operand(t);
    TermP taken;
    auto next = [&](const TermP& n) {
        // The answer for the latest node is remembered, so asking again about the same node does
        // not call whole a second time or lose the rewriting held in taken.
        if (n.get() != asked) {
            asked = n.get();
            asked_next = Terme::run_operand(n);
            taken = asked_next >= 0 ? whole(table, *n) : nullptr;
            if (taken) asked_next = -1;
        }
        return asked_next;
    };
    return Runs::map_run<TermP>(
        t, next, [](const TermP&) {},
        [&](const TermP& x) {
            // The node was already rewritten by whole, so that result is used instead of walking
            // it again.
            if (taken && x.get() == asked) return std::move(taken);
            return walk(table, x, 0);
        },
        [&](const TermP& n, std::span<TermP> args) {
            return Terme::app(walk(table, n->head(), n->args.size()), Runs::taken(args), annotation(*n));
        });
}

TermP Rewriter::walk(Table& table, const TermP& t, size_t applied) const {
    Global::check_stack();
    // Inside an abstraction the table hides the names its parameter hides:
    // the names of the whole index cover those it shows.
    if (leaves(*t)) return t;
    switch (t->kind) {
        case TermKind::Nyi:
        case TermKind::CNil:
        case TermKind::Cte: return t;
        case TermKind::Run: return walk(table, Terme::expand_run(*t), applied);
        case TermKind::Id: {
            std::optional<int> n = table.find(t->name);
            return n ? read(*t, *n) : t;
        }
        case TermKind::Update: {
            TermP e = walk(table, t->expr(), 0);
            std::optional<int> n = table.find(t->name);
            if (n) return write(*t, std::move(e), *n);
            return Terme::update(t->name, std::move(e), annotation(*t));
        }
        case TermKind::Abs: {
            TermP body;
            {
                // The inner block ends the shadow as soon as the body is rewritten. Each
                // abstraction uses up one argument: for \x.\y.\z.b applied to two, x sees 2, y
                // sees 1 and z sees 0, so only z is passed to closure.
                Table::Shadow hidden(table, t->name, hiding_);
                body = walk(table, t->body(), applied > 0 ? applied - 1 : 0);
            }
            TermP a = Terme::abs(t->name, std::move(body), annotation(*t));
            return applied == 0 ? closure(std::move(a)) : a;
        }
        case TermKind::App: {
            // whole comes first, so a notation sees the application with its head and arguments
            // not yet rewritten.
            if (TermP w = whole(table, *t)) return w;
            if (Terme::run_operand(t) >= 0) return walk_run(table, t);
            std::vector<TermP> args;
            args.reserve(t->args.size());
            for (const TermP& a : t->args) args.push_back(walk(table, a, 0));
            return Terme::app(walk(table, t->head(), t->args.size()), std::move(args), annotation(*t));
        }
        case TermKind::Cond:
            return Terme::cond(walk(table, t->cond(), 0), walk(table, t->then_branch(), 0),
                               walk(table, t->else_branch(), 0), annotation(*t));
        case TermKind::Fby: {
            // A nest of sequences is as deep as it has statements: they are
            // rewritten in order in a loop, then nested again.
            std::vector<const Term*> nest{t.get()};
            std::vector<TermP> firsts;
            for (;;) {
                firsts.push_back(walk(table, nest.back()->first(), 0));
                if (nest.back()->second()->kind != TermKind::Fby) break;
                nest.push_back(nest.back()->second().get());
            }
            TermP b = walk(table, nest.back()->second(), 0);
            // Rebuilds from the innermost sequence outwards: for a; b; c the rewritten c is joined
            // to b first, then a to the result. Each level takes the annotation of its own
            // original node.
            for (size_t i = nest.size(); i-- > 0;) b = Terme::fby(std::move(firsts[i]), std::move(b), annotation(*nest[i]));
            return b;
        }
    }
    return t;
}

}  // namespace Rebind
