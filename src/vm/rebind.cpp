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

TermP Rewriter::rewrite(const Index& index, const TermP& t) const {
    if (keep_unbound_) {
        index_names_.clear();
        for (const auto& e : index) index_names_.push_back(Terme::name_hash(e.first));
    }
    return walk(index, t, 0);
}

bool Rewriter::leaves(const Term& t) const {
    if (!keep_unbound_ || t.has_run) return false;
    for (size_t h : index_names_)
        if (Terme::may_be_free(t.free_names, h)) return false;
    return true;
}

TermP Rewriter::write(const Term& update, TermP e, int) const {
    return Terme::update(update.name, std::move(e), annotation(update));
}

TermP Rewriter::whole(const Index&, const Term&) const { return nullptr; }

TermP Rewriter::closure(TermP abs) const { return abs; }

TermP Rewriter::walk_run(const Index& index, const TermP& t) const {
    // A node of the run that the notation takes over whole ends the run; its
    // rewriting, asked for when the run reached it, is the run's last operand.
    const Term* asked = t.get();
    int asked_next = Terme::run_operand(t);
    TermP taken;
    auto next = [&](const TermP& n) {
        if (n.get() != asked) {
            asked = n.get();
            asked_next = Terme::run_operand(n);
            taken = asked_next >= 0 ? whole(index, *n) : nullptr;
            if (taken) asked_next = -1;
        }
        return asked_next;
    };
    return Runs::map_run<TermP>(
        t, next, [](const TermP&) {},
        [&](const TermP& x) {
            if (taken && x.get() == asked) return std::move(taken);
            return walk(index, x, 0);
        },
        [&](const TermP& n, std::span<TermP> args) {
            return Terme::app(walk(index, n->head(), n->args.size()), Runs::taken(args), annotation(*n));
        });
}

TermP Rewriter::walk(const Index& index, const TermP& t, size_t applied) const {
    Global::check_stack();
    // An inner index lacks the names that parameters hide: the names of the
    // outer one cover it.
    if (leaves(*t)) return t;
    switch (t->kind) {
        case TermKind::Nyi:
        case TermKind::CNil:
        case TermKind::Cte: return t;
        case TermKind::Run: return walk(index, Terme::expand_run(*t), applied);
        case TermKind::Id: {
            std::optional<int> n = lookup(index, t->name);
            return n ? read(*t, *n) : t;
        }
        case TermKind::Update: {
            TermP e = walk(index, t->expr(), 0);
            std::optional<int> n = lookup(index, t->name);
            if (n) return write(*t, std::move(e), *n);
            return Terme::update(t->name, std::move(e), annotation(*t));
        }
        case TermKind::Abs: {
            size_t inner_applied = applied > 0 ? applied - 1 : 0;
            TermP body;
            if (!lookup(index, t->name)) {
                body = walk(index, t->body(), inner_applied);
            } else {
                Index inner;
                inner.reserve(index.size());
                bool hidden = false;
                for (const auto& e : index) {
                    if (e.first == t->name && !(hiding_ == Hiding::FirstPair && hidden)) {
                        hidden = true;
                        continue;
                    }
                    inner.push_back(e);
                }
                body = walk(inner, t->body(), inner_applied);
            }
            TermP a = Terme::abs(t->name, std::move(body), annotation(*t));
            return applied == 0 ? closure(std::move(a)) : a;
        }
        case TermKind::App: {
            if (TermP w = whole(index, *t)) return w;
            if (Terme::run_operand(t) >= 0) return walk_run(index, t);
            std::vector<TermP> args;
            args.reserve(t->args.size());
            for (const TermP& a : t->args) args.push_back(walk(index, a, 0));
            return Terme::app(walk(index, t->head(), t->args.size()), std::move(args), annotation(*t));
        }
        case TermKind::Cond:
            return Terme::cond(walk(index, t->cond(), 0), walk(index, t->then_branch(), 0),
                               walk(index, t->else_branch(), 0), annotation(*t));
        case TermKind::Fby: {
            // A nest of sequences is as deep as it has statements: they are
            // rewritten in order in a loop, then nested again.
            std::vector<const Term*> nest{t.get()};
            std::vector<TermP> firsts;
            for (;;) {
                firsts.push_back(walk(index, nest.back()->first(), 0));
                if (nest.back()->second()->kind != TermKind::Fby) break;
                nest.push_back(nest.back()->second().get());
            }
            TermP b = walk(index, nest.back()->second(), 0);
            for (size_t i = nest.size(); i-- > 0;) b = Terme::fby(std::move(firsts[i]), std::move(b), annotation(*nest[i]));
            return b;
        }
    }
    return t;
}

}  // namespace Rebind
