#include "vm/optimise_combinateur.h"

#include <cstdio>

#include "core/environnement.h"
#include "vm/runs.h"

namespace Optimise_combinateur {

using Combinatorise::CodeKind;
using Combinatorise::CuplOp;
namespace C = Combinatorise;

namespace {

void trace(const char* line) {
    if (Global::trace_opt) std::fputs(line, stdout);
}

// The trace parameters print the combinator code: under them only the
// rules that always ran apply, so that every trace reads as it did.
bool new_rules() { return !Global::trace_opt && !Global::trace_input; }

bool is(const CodeP& c, CodeKind k) { return c->kind == k; }
bool is_app_of(const CodeP& c, CodeKind k) { return is(c, CodeKind::CApp) && is(c->f, k); }

// The name is not bound as written, and its apostrophe form is a constant.
bool denotes_builtin(const std::string& name) {
    if (Environnement::find_exact(name)) return false;
    auto b = Environnement::find_exact("'" + name);
    return b && !b->impure;
}

bool is_fby_of_level(const CodeP& c, int level) {
    return is(c, CodeKind::Cupl) && c->op == CuplOp::FBY && c->level == level;
}

}  // namespace

bool is_tup_in_list(int level, const std::vector<CodeP>& args) {
    for (const CodeP& a : args)
        if (is_fby_of_level(a, level)) return true;
    return false;
}

// The statements of nested sequences of one level, in order, however deep
// the nest: what flatify gives at its fixed point, in one pass.
std::vector<CodeP> flatify_all(int level, const std::vector<CodeP>& args) {
    std::vector<CodeP> out;
    // The operand lists still open, each with the index of its next operand.
    std::vector<std::pair<const std::vector<CodeP>*, size_t>> open{{&args, 0}};
    while (!open.empty()) {
        auto& [list, i] = open.back();
        if (i == list->size()) {
            open.pop_back();
            continue;
        }
        const CodeP& a = (*list)[i++];
        if (is_fby_of_level(a, level)) open.emplace_back(&a->args, 0);
        else out.push_back(a);
    }
    return out;
}

std::vector<CodeP> flatify(int level, const std::vector<CodeP>& args) {
    std::vector<CodeP> out;
    for (const CodeP& a : args) {
        if (is_fby_of_level(a, level))
            out.insert(out.end(), a->args.begin(), a->args.end());
        else
            out.push_back(a);
    }
    return out;
}

// A run of applications of one variable, each node rewritten as opt1 and
// optimise rewrite it (its operands to their fixed points, nothing at the
// node itself), in one loop.
CodeP optimise_run(const CodeP& c) {
    return Runs::map_run<CodeP>(
        c, [](const CodeP& n) { return n->optimal ? -1 : C::run_operand(n); }, [](const CodeP&) {},
        [](const CodeP& a) { return optimise(a); },
        [](const CodeP& n, std::span<CodeP> args) {
            CodeP r = n;
            for (size_t i = 0; i < args.size(); ++i)
                if (args[i] != n->args[i]) {
                    r = C::cupl(n->op, n->level, Runs::taken(args), n->slot);
                    break;
                }
            r->optimal = true;
            return r;
        });
}

namespace {

// A part of c for a rewriting of c: taken out of c when the rewriting holds
// c alone, so that it is freed as soon as it is rewritten; shared otherwise.
CodeP part(const CodeP& c, CodeP& p) { return c->rc == 1 ? std::move(p) : p; }

}  // namespace

CodeP optimise(CodeP c) {
    if (c->optimal) return c;
    Global::check_stack();
    // A nest of sequences is merged by opt1 instead.
    if (C::run_operand(c) >= 0 && c->op == CuplOp::Var) return optimise_run(c);
    const int8_t lambda_args = c->lambda_args;
    CodeP cur = std::move(c);
    for (;;) {
        bool changed = false;
        CodeP next = opt1(std::move(cur), changed);
        if (!changed) {
            next->optimal = true;
            if (lambda_args && next->kind == CodeKind::CApp && !next->lambda_args) next->lambda_args = lambda_args;
            return next;
        }
        cur = std::move(next);
    }
}

CodeP opt1(CodeP c, bool& changed) {
    changed = false;
    if (c->optimal) return c;
    if (is(c, CodeKind::Cupl)) {
        // 1. a sequence that holds a sequence of its own level is merged
        if (c->op == CuplOp::FBY && is_tup_in_list(c->level, c->args)) {
            changed = true;
            // Merged a level at a time, a nest of n sequences would be
            // copied n times; the trace has a line for each level.
            if (!Global::trace_opt) return C::cupl(CuplOp::FBY, c->level, flatify_all(c->level, c->args), c->slot);
            trace("--- opt9:  flatify fby\n");
            return C::cupl(CuplOp::FBY, c->level, flatify(c->level, c->args), c->slot);
        }
        // 2. (a node whose operands come back as they were is kept, its
        // operands put back where they were taken from)
        std::vector<CodeP> args;
        args.reserve(c->args.size());
        for (CodeP& a : c->args) {
            const C::Code* const was = a.get();
            args.push_back(optimise(part(c, a)));
            if (args.back().get() != was) changed = true;
        }
        if (!changed) {
            if (c->rc == 1) c->args = std::move(args);
            return c;
        }
        CodeP r = C::cupl(c->op, c->level, std::move(args), c->slot);
        r->constants = c->constants;
        return r;
    }
    if (!is(c, CodeKind::CApp)) return c;  // 14.

    const CodeP& f = c->f;
    const CodeP& a = c->a;
    // 3. B K = B_K
    if (is(f, CodeKind::B) && is(a, CodeKind::K)) {
        changed = true;
        return C::builtin_name(C::Builtin::B_K);
    }
    if (is_app_of(f, CodeKind::B)) {
        const CodeP& p = f->a;
        // 4. B p I = p
        if (is(a, CodeKind::I)) {
            trace("--- opt6:  B p I  ==  p\n");
            changed = true;
            return optimise(p);
        }
        // 5. B p (K q) = K (p q)
        if (is_app_of(a, CodeKind::K)) {
            trace("--- opt4:  B p (K q)  ==  K (p q)\n");
            changed = true;
            return optimise(C::capp(C::K(), C::capp(p, a->a)));
        }
        // 5b. B (S q) K = C q: \x y. q y x abstracted over y leaves S q
        // (K x) inside the abstraction over x, out of 11.'s reach.  Both
        // apply q to y, then to x; C q takes both at once, and so passes
        // on an x given up to it (a string grown at its front by a call).
        if (is(a, CodeKind::K) && is_app_of(p, CodeKind::S) && new_rules()) {
            changed = true;
            return optimise(C::capp(C::C(), p->a));
        }
    }
    if (is_app_of(f, CodeKind::C)) {
        const CodeP& p = f->a;
        // 6. C op a = op a for the two operators known to commute, as long
        // as the name still denotes the builtin: a user's own "plus" need not
        // commute.
        if (is(p, CodeKind::GlobalName) && p->builtin == C::Builtin::None && (p->name == "plus" || p->name == "equal") &&
            denotes_builtin(p->name)) {
            std::string line = "--- opt7:  commutativite " + p->name + ": C op a  ==  op p\n";
            trace(line.c_str());
            changed = true;
            return C::capp(p, a);
        }
        // 7. C (K p) q = K (p q)
        if (is_app_of(p, CodeKind::K)) {
            trace("--- opt5:  C (K p) q  ==  K (p q)\n");
            changed = true;
            return optimise(C::capp(C::K(), C::capp(p->a, a)));
        }
    }
    if (is_app_of(f, CodeKind::S)) {
        const CodeP& p = f->a;
        if (is_app_of(p, CodeKind::K)) {
            // 8. S (K p) (K q) = K (p q)
            if (is_app_of(a, CodeKind::K)) {
                trace("--- opt1: S (K p) (K q)  =  K (p q)\n");
                changed = true;
                return optimise(C::capp(C::K(), C::capp(p->a, a->a)));
            }
            // 9. S (K p) q = B p q
            trace("--- opt2: S (K p) q == B p q\n");
            changed = true;
            return optimise(C::capp(C::capp(C::B(), p->a), a));
        }
        // 10. S (B p q) r = S4 p q r
        if (is(p, CodeKind::CApp) && is_app_of(p->f, CodeKind::B)) {
            trace("--- opt8: S (B p q) r == S4 p q r\n");
            changed = true;
            return optimise(C::capp(C::capp(C::capp(C::S4(), p->f->a), p->a), a));
        }
        // 11. S p (K q) = C p q
        if (is_app_of(a, CodeKind::K)) {
            trace("--- opt3: S p (K q) == C p q\n");
            changed = true;
            return optimise(C::capp(C::capp(C::C(), p), a->a));
        }
    }
    // 12. S4 S x y = S4_S x y
    if (is(f, CodeKind::CApp) && is(f->f, CodeKind::CApp) && is(f->f->f, CodeKind::S4) && is(f->f->a, CodeKind::S)) {
        changed = true;
        return C::capp(C::capp(C::builtin_name(C::Builtin::S4_S), f->a), a);
    }
    // 13. (kept as it is when its parts come back as they were)
    const C::Code* const a0 = a.get();
    const C::Code* const f0 = f.get();
    CodeP na = optimise(part(c, c->a));
    CodeP nf = optimise(part(c, c->f));
    if (na.get() == a0 && nf.get() == f0) {
        if (c->rc == 1) {
            c->a = std::move(na);
            c->f = std::move(nf);
        }
        return c;
    }
    changed = true;
    return C::capp(std::move(nf), std::move(na));
}

void init() {
    Global::register_version("$RCSfile: optimise_combinateur.cpp,v $", "$Revision: 1.9 $",
                             "$Date: 2014-02-27 09:21:01 $");
}

}  // namespace Optimise_combinateur
