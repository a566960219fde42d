#include "vm/combinatorise.h"

#include <algorithm>
#include <cstdio>
#include <deque>
#include <new>
#include <unordered_set>

#include "core/environnement.h"
#include "vm/let_env.h"
#include "vm/printer_code.h"
#include "vm/runs.h"

namespace Combinatorise {

namespace {

CodeP immortal(CodeKind k) {
    Code* c = new Code(k);
    c->make_immortal();
    return CodeP(c);
}

// One line of the bracket-abstraction trace: the rule's message and a code.
void trace_rule(const std::string& msg, const CodeP& c) {
    if (!Global::trace_opt) return;
    std::fputs(msg.c_str(), stdout);
    std::fputs(": ", stdout);
    Printer_code::prcode(c);
    std::fputc('\n', stdout);
}

[[noreturn]] void sorry(const char* text) {
    std::fputs(text, stdout);
    std::fputc('\n', stdout);
    throw Global::Erreur(text);
}

bool is_local(const Locals& locals, const std::string& x) { return locals.has(x); }

long warnings = 0;

}  // namespace

long warnings_printed() { return warnings; }

// A node keeps to the allocator's 112-byte class, a class of its own: the
// nodes a pass builds go one after the other into fresh memory, in the
// order the next pass walks them, rather than into the places that freed
// terms leave all over the heap.
static_assert(sizeof(Code) <= 112);

Code::Code(CodeKind k)
    : kind(k), no_cupl(k != CodeKind::Cupl), no_abs(k != CodeKind::CAbs), no_param(k != CodeKind::Param) {
    switch (k) {
        case CodeKind::CAbs:
        case CodeKind::Param:
        case CodeKind::GlobalName: new (&name) std::string(); break;
        case CodeKind::Const: new (&value) Value(); break;
        case CodeKind::Cupl: new (&args) std::vector<CodeP>(); break;
        default: break;
    }
}

Code::~Code() {
    switch (kind) {
        case CodeKind::CAbs:
        case CodeKind::Param:
        case CodeKind::GlobalName: name.~basic_string(); break;
        case CodeKind::Const: value.~Value(); break;
        case CodeKind::Cupl: args.~vector(); break;
        default: break;
    }
}

const CodeP& comb(CodeKind k) {
    static const CodeP all[6] = {immortal(CodeKind::I), immortal(CodeKind::K), immortal(CodeKind::B),
                                 immortal(CodeKind::C), immortal(CodeKind::S), immortal(CodeKind::S4)};
    return all[static_cast<int>(k)];
}

namespace {

// What c has nowhere inside, part's own included.
void note_part(Code& c, const Code& part) {
    c.no_cupl = c.no_cupl && part.no_cupl;
    c.no_abs = c.no_abs && part.no_abs;
    c.no_param = c.no_param && part.no_param;
}

}  // namespace

CodeP capp(CodeP f, CodeP a) {
    CodeP c(new Code(CodeKind::CApp));
    note_part(*c, *f);
    note_part(*c, *a);
    c->f = std::move(f);
    c->a = std::move(a);
    return c;
}

CodeP cabs(std::string x, CodeP body) {
    CodeP c(new Code(CodeKind::CAbs));
    c->name = std::move(x);
    note_part(*c, *body);
    c->f = std::move(body);
    return c;
}

CodeP param(std::string x) {
    CodeP c(new Code(CodeKind::Param));
    c->name = std::move(x);
    return c;
}

CodeP global_name(std::string x) {
    CodeP c(new Code(CodeKind::GlobalName));
    c->name = std::move(x);
    return c;
}

CodeP builtin_name(Builtin b) {
    CodeP c = global_name(b == Builtin::B_K ? "B_K" : "S4_S");
    c->builtin = b;
    return c;
}

CodeP cst(Value v) {
    CodeP c(new Code(CodeKind::Const));
    c->value = std::move(v);
    return c;
}

CodeP cupl(CuplOp op, int level, std::vector<CodeP> args, int slot) {
    CodeP c(new Code(CodeKind::Cupl));
    c->op = op;
    c->level = level;
    c->slot = slot;
    for (const CodeP& x : args) note_part(*c, *x);
    c->args = std::move(args);
    return c;
}

int run_operand(const CodeP& c) {
    if (c->kind != CodeKind::Cupl || c->args.size() < 2) return -1;
    if (c->op == CuplOp::FBY) {
        const CodeP& b = c->args.back();
        const bool nested = b->kind == CodeKind::Cupl && b->op == CuplOp::FBY && b->level == c->level &&
                            b->args.size() == c->args.size();
        return nested ? static_cast<int>(c->args.size()) - 1 : -1;
    }
    if (c->op != CuplOp::Var) return -1;
    auto same = [&](const CodeP& x) {
        return x->kind == CodeKind::Cupl && x->op == CuplOp::Var && x->slot == c->slot && x->level == c->level &&
               x->args.size() == c->args.size();
    };
    if (same(c->args.back())) return static_cast<int>(c->args.size()) - 1;
    if (same(c->args.front())) return 0;
    return -1;
}

// ------------------------------------------------------------ properties

namespace {

using FreeVars = std::shared_ptr<const Terme::StringSet>;

// Most nodes have the free variables of one of their parts, or none: those
// share that part's set, so a large code does not hold a copy per node.
FreeVars union_of(const FreeVars& x, const FreeVars& y) {
    if (y->empty() || x == y) return x;
    if (x->empty()) return y;
    auto s = std::make_shared<Terme::StringSet>(*x);
    s->insert(y->begin(), y->end());
    if (s->size() == x->size()) return x;
    if (s->size() == y->size()) return y;
    return s;
}

const FreeVars& no_free_vars() {
    static const FreeVars none = std::make_shared<const Terme::StringSet>();
    return none;
}

const FreeVars& free_vars_of(const CodeP& c);

// The sets of a run, from its innermost node out.
void free_vars_of_run(const CodeP& c) {
    Runs::map_run<bool>(
        c, [](const CodeP& n) { return n->fv_cache ? -1 : run_operand(n); }, [](const CodeP&) {},
        [](const CodeP& x) {
            free_vars_of(x);
            return true;
        },
        [](const CodeP& n, auto) {
            FreeVars s = no_free_vars();
            for (const CodeP& x : n->args) s = union_of(s, x->fv_cache);
            n->fv_cache = std::move(s);
            return true;
        });
}

const FreeVars& free_vars_of(const CodeP& c) {
    if (c->fv_cache) return c->fv_cache;
    Global::check_stack();
    if (run_operand(c) >= 0) {
        free_vars_of_run(c);
        return c->fv_cache;
    }
    FreeVars s = no_free_vars();
    switch (c->kind) {
        case CodeKind::Param: s = std::make_shared<const Terme::StringSet>(Terme::StringSet{c->name}); break;
        case CodeKind::CApp: {
            const FreeVars& fa = free_vars_of(c->a);
            s = union_of(free_vars_of(c->f), fa);
            break;
        }
        case CodeKind::CAbs: {
            s = free_vars_of(c->f);
            if (s->count(c->name)) {
                auto t = std::make_shared<Terme::StringSet>(*s);
                t->erase(c->name);
                s = std::move(t);
            }
            break;
        }
        case CodeKind::Cupl:
            for (const CodeP& x : c->args) s = union_of(s, free_vars_of(x));
            break;
        default: break;
    }
    c->fv_cache = std::move(s);
    return c->fv_cache;
}

}  // namespace

const Terme::StringSet& code_free_vars(const CodeP& c) { return *free_vars_of(c); }

bool is_free_in(const std::string& x, const CodeP& c) { return code_free_vars(c).count(x) != 0; }

CodeP chain_nested(const Code& c) {
    std::vector<CodeP> held;
    if (c.constants) {
        held = c.args;
        for (const Value& v : c.constants->elems) held.push_back(cst(v));
    }
    const std::vector<CodeP>& xs = c.constants ? held : c.args;
    if (c.op == CuplOp::ChainRight) {
        CodeP acc = xs.back();
        for (size_t i = xs.size() - 1; i-- > 0;) acc = cupl(CuplOp::Var, c.level, {xs[i], std::move(acc)}, c.slot);
        return acc;
    }
    CodeP acc = xs.front();
    for (size_t i = 1; i < xs.size(); ++i) acc = cupl(CuplOp::Var, c.level, {std::move(acc), xs[i]}, c.slot);
    return acc;
}

std::string Locals::copy_name(const std::string& env, int k) {
    std::string name = env;
    name += '#';
    name += std::to_string(k);
    return name;
}

CodeP make_app(CodeP head, const std::vector<CodeP>& args) {
    if (args.empty()) throw Global::Erreur(Global::internal_error("make_abs", "0 args"));
    for (const CodeP& a : args) head = capp(std::move(head), a);
    return head;
}

// ----------------------------------------------------------- translation

namespace {

// x is an application of head's name to two arguments: a node of its run.
bool run_node(const Terme::TermP& x, const Terme::TermP& head) {
    return x->kind == Terme::TermKind::App && x->args.size() == 2 && x->a->kind == Terme::TermKind::Id &&
           (x->a == head || x->a->name == head->name);
}

// x is a Run of head's name, from either side.
bool any_run(const Terme::TermP& x, const Terme::TermP& head) {
    return x->kind == Terme::TermKind::Run && (x->a == head || x->a->name == head->name);
}

// x is a Run of head's name from the right: the constants that end a run
// of it.
bool run_tail(const Terme::TermP& x, const Terme::TermP& head) { return any_run(x, head) && !x->b; }

// t with a Run that could continue its run in place of its first or last
// operand replaced by the applications it stands for.
Terme::TermP runs_expanded(const Terme::TermP& t) {
    std::vector<Terme::TermP> args = t->args;
    for (Terme::TermP& x : args)
        if (any_run(x, t->a)) x = Terme::expand_run(*x);
    return Terme::app(t->a, std::move(args), t->annot);
}

// A run of two-argument applications of the variable in slot s as one
// chain node, each node of the run adding one operand instead of a node of
// its own: on the right while the last operand continues the run, else on
// the left while the first does, as the evaluator follows them.  The
// operands are translated from the first to the last, the order in which
// the nested translation meets them.  The optimiser's trace shows every
// node, so it keeps the nested nodes.
CodeP translate_chain(int level, Locals& locals, const Terme::TermP& t, int s) {
    if (Global::trace_opt) return nullptr;
    const Terme::TermP& head = t->a;
    CuplOp op;
    std::vector<const Terme::TermP*> operands;
    // The constants of a Run that ends the run, after the operands.
    const ValueRun* tail = nullptr;
    // Runs met inside the run, expanded, kept while their operands are read.
    std::deque<Terme::TermP> expanded;
    // The operands of a left run below *x, and its spine.
    auto left_spine = [&](const Terme::TermP* x) {
        std::vector<const Terme::Term*> spine;
        for (;;) {
            if (any_run(*x, head)) {
                expanded.push_back(Terme::expand_run(**x));
                x = &expanded.back();
            }
            if (!run_node(*x, head)) break;
            spine.push_back(x->get());
            x = &spine.back()->args[0];
        }
        operands.push_back(x);
        for (size_t i = spine.size(); i-- > 0;) operands.push_back(&spine[i]->args[1]);
    };
    if (t->kind == Terme::TermKind::Run && t->b) {
        op = CuplOp::ChainLeft;
        tail = &t->values->elems;
        left_spine(&t->b);
    } else if (t->kind == Terme::TermKind::Run) {
        op = CuplOp::ChainRight;
        tail = &t->values->elems;
    } else if (t->args.size() != 2) {
        return nullptr;
    } else if (run_node(t->args[1], head) || run_tail(t->args[1], head)) {
        op = CuplOp::ChainRight;
        const Terme::Term* n = t.get();
        for (;;) {
            operands.push_back(&n->args[0]);
            const Terme::TermP* next = &n->args[1];
            if (run_tail(*next, head)) {
                tail = &(*next)->values->elems;
                break;
            }
            if (any_run(*next, head)) {
                expanded.push_back(Terme::expand_run(**next));
                next = &expanded.back();
            }
            if (!run_node(*next, head)) {
                operands.push_back(next);
                break;
            }
            n = next->get();
        }
    } else if (run_node(t->args[0], head)) {
        op = CuplOp::ChainLeft;
        left_spine(&t->args[0]);
        operands.push_back(&t->args[1]);
    } else {
        return nullptr;
    }
    // At level 0 the constants that end the run are kept as values; every
    // other operand is translated, in order.
    size_t k = operands.size();
    if (level == 0)
        while (k > 0 && (*operands[k - 1])->kind == Terme::TermKind::Cte) --k;
    std::vector<CodeP> xs;
    xs.reserve(k + (level == 0 || !tail ? 0 : tail->size()));
    for (size_t i = 0; i < k; ++i) {
        const Terme::TermP& x = *operands[i];
        xs.push_back(x->kind == Terme::TermKind::Cte ? cst(x->value) : translate(level, locals, x));
    }
    if (tail && level > 0)
        for (const Value& v : *tail) xs.push_back(cst(v));
    CodeP c = cupl(op, level, std::move(xs), s);
    if (level == 0 && operands.empty()) {
        c->constants = t->values;
    } else if (k < operands.size() || (level == 0 && tail)) {
        Rc<ValueArray> vs(new ValueArray);
        vs->elems.reserve(operands.size() - k + (tail ? tail->size() : 0));
        for (size_t i = k; i < operands.size(); ++i) vs->elems.push_back((*operands[i])->value);
        if (tail) vs->elems.insert(vs->elems.end(), tail->begin(), tail->end());
        c->constants = std::move(vs);
    }
    // A run of constants is already as the optimiser leaves it (and has no
    // abstraction inside): neither pass needs to visit its operands.
    if (std::all_of(operands.begin(), operands.end(),
                    [](const Terme::TermP* x) { return (*x)->kind == Terme::TermKind::Cte; }))
        c->optimal = true;
    return c;
}

// ---- lets

// A let, as the macro layer writes it, is an abstraction over its
// environment applied to the environment function's application to the
// bound values.  Each let nested in the body of another then adds one
// abstraction around everything below it, and bracket abstraction gives a
// nest of n lets code of size n^3.  A let in the tail of another's body (the
// body itself, the last statement of a sequence that is, or a branch of a
// conditional that is) is made at most once per evaluation of the outer let
// and lives as long as it: its names can as well take slots of the outer
// let's array, filled by a statement in place of the abstraction, and a
// nest of lets becomes one abstraction.  But a closure made in the outer
// let's scope may hold its array, and the array holding the closure would
// then never be freed: once such a closure may have been made there (in a
// statement before the let, the let's own values, or any abstraction in a
// condition), the let keeps an abstraction of its own, and the lets in its
// tail its array.  Most closures copy what they read instead (see
// closure_of_copies) and hold no array.

const char* const kDelay = "'$delay";

// The trace parameters print the combinator code: under them a let keeps
// its abstraction, so that every trace reads as it always has.
bool merges_lets() { return !Global::trace_opt && !Global::trace_input && !Environnement::is_pur(kDelay); }

// The environment function of t when t is a let, or null.
const Let_env::Maker* let_maker(const Terme::Term& t) {
    using Terme::TermKind;
    if (t.kind != TermKind::App || t.args.size() != 1) return nullptr;
    const Terme::TermP& h = t.head();
    if (h->kind != TermKind::Abs || !h->name.starts_with("$letenv")) return nullptr;
    const Terme::TermP& a = t.args[0];
    if (a->kind != TermKind::App || a->args.empty()) return nullptr;
    const Terme::TermP& d = a->head();
    if (d->kind != TermKind::App || d->args.size() != 1 || d->head()->kind != TermKind::Id ||
        d->head()->name != kDelay || d->args[0]->kind != TermKind::Cte)
        return nullptr;
    const Let_env::Maker* m = Let_env::maker_of(d->args[0]->value);
    const bool fits = m && m->table()->size() == a->args.size() && static_cast<size_t>(m->size()) == a->args.size() + 1;
    return fits ? m : nullptr;
}

// The array of the let being translated: its environment's name and its
// size so far.
struct Frame {
    std::string env;
    int size;
};

int32_t shifted(const Locals::Alias& a, int32_t k) { return k > 0 ? k + a.offset : k - a.offset; }

// The operands of an application in order.  The name of an environment
// kept in an enclosing array, and the slot number that follows it (or, with
// head, the first operand, a slot of head's environment) become the
// enclosing environment and its slot.
std::vector<CodeP> translate_args(int level, Locals& locals, const std::vector<Terme::TermP>& xs,
                                  const Locals::Alias* head) {
    std::vector<CodeP> out;
    out.reserve(xs.size());
    const Locals::Alias* pending = head;
    for (const Terme::TermP& x : xs) {
        if (pending && x->kind == Terme::TermKind::Cte && x->value.is_int()) {
            out.push_back(cst(Value::of_int(shifted(*pending, x->value.as_int()))));
            pending = nullptr;
            continue;
        }
        pending = nullptr;
        if (x->kind == Terme::TermKind::Id) {
            if (const Locals::Alias* a = locals.alias_of(x->name)) {
                out.push_back(param(a->env));
                pending = a;
                continue;
            }
        }
        out.push_back(translate(level, locals, x));
    }
    return out;
}

// ---- closures in a let's scope

// A closure made in a let's scope holds every parameter around it, the
// let's environment among them (a Cupl node takes the arguments of all the
// abstractions around it before it acts), and with it the let's array: a
// closure kept in the array it holds, which a nest of lets in one array
// would do at every let bound to a function, is never freed.  A closure
// that reads only slots that no assignment writes, filled before it is
// made, can as well copy them then: it is translated apart, as a function
// of those copies and of the parameters it reads, and applied to them
// where it stood, so that it holds them and nothing else.  One that would
// copy nothing takes a read of '$delay instead, so that each evaluation
// makes a function of its own, as it did holding the environment.

// What a closure copies: the parameters free in it and the slots it reads
// (an environment and a slot number), each once, in the order met.
struct Copies {
    std::vector<std::string> params;
    std::vector<std::pair<std::string, int>> slots;
    // The environments whose slots it reads from copies an enclosing
    // closure made.
    std::vector<std::string> recopied;
    std::unordered_set<std::string> seen;
};

// '$delay (env k), a let's read of slot k: "env k", or null.
const Terme::Term* slot_read(const Terme::Term& x) {
    using Terme::TermKind;
    if (x.kind != TermKind::App || x.args.size() != 1 || x.head()->kind != TermKind::Id || x.head()->name != kDelay)
        return nullptr;
    const Terme::Term& r = *x.args[0];
    if (r.kind != TermKind::App || r.args.size() != 1 || r.head()->kind != TermKind::Id ||
        r.args[0]->kind != TermKind::Cte || !r.args[0]->value.is_int())
        return nullptr;
    return &r;
}

// Whether the closure t may copy all it reads of the lets in scope, with
// what it would copy.  An assignment to a parameter prints a warning that
// the translation apart would not, and keeps the closure as it is.  The
// walk keeps its own stack: a closure may be as deep as a program is long.
bool copies_of(const Locals& locals, const Terme::TermP& t, Copies& out) {
    using Terme::TermKind;
    std::unordered_map<std::string, int> bound;
    std::vector<const std::string*> params;
    // Null ends the innermost abstraction being walked.
    std::vector<const Terme::Term*> todo{t.get()};
    auto is_free = [&](const std::string& x) { return bound.find(x) == bound.end(); };
    auto take = [&](const std::string& x) {
        if (out.seen.insert(x).second) out.params.push_back(x);
    };
    while (!todo.empty()) {
        const Terme::Term* x = todo.back();
        todo.pop_back();
        if (!x) {
            auto it = bound.find(*params.back());
            if (--it->second == 0) bound.erase(it);
            params.pop_back();
            continue;
        }
        switch (x->kind) {
            case TermKind::Id:
                if (!is_free(x->name)) break;
                if (locals.let_of(x->name) || locals.alias_of(x->name) || locals.copies_from(x->name)) return false;
                if (locals.has(x->name)) take(x->name);
                break;
            case TermKind::Update:
                if (is_free(x->name) && locals.has(x->name)) return false;
                todo.push_back(x->expr().get());
                break;
            case TermKind::App: {
                const Terme::Term* r = slot_read(*x);
                if (r && is_free(kDelay) && is_free(r->head()->name)) {
                    const std::string& env = r->head()->name;
                    const int k = r->args[0]->value.as_int();
                    if (const Let_env::Maker* m = locals.let_of(env)) {
                        if (k < 1 || k >= m->size() || m->assigned(k)) return false;
                        if (out.seen.insert(Locals::copy_name(env, k)).second) out.slots.emplace_back(env, k);
                        break;
                    }
                    if (locals.copies_from(env)) {
                        std::string copy = Locals::copy_name(env, k);
                        if (!locals.has(copy)) return false;
                        if (out.seen.insert(env).second) out.recopied.push_back(env);
                        take(copy);
                        break;
                    }
                }
                for (const Terme::TermP& a : x->args) todo.push_back(a.get());
                todo.push_back(x->head().get());
                break;
            }
            case TermKind::Abs:
                ++bound[x->name];
                params.push_back(&x->name);
                todo.push_back(nullptr);
                todo.push_back(x->body().get());
                break;
            case TermKind::Cond:
            case TermKind::Fby:
            case TermKind::Run:
                for (const Terme::TermP* p : {&x->a, &x->b, &x->c})
                    if (*p) todo.push_back(p->get());
                break;
            default: break;
        }
    }
    return true;
}

// The closure t, made where locals are, translated apart and applied to the
// copies it reads, when it may copy them; else null.
CodeP closure_of_copies(int level, Locals& locals, const Terme::TermP& t) {
    Copies copies;
    if (!copies_of(locals, t, copies)) return nullptr;
    Locals own;
    std::vector<std::string> names = copies.params;
    std::vector<CodeP> args;
    args.reserve(names.size() + copies.slots.size() + 1);
    for (const std::string& p : copies.params) args.push_back(param(p));
    for (const std::string& env : copies.recopied) own.copy_from(env);
    for (const auto& [env, k] : copies.slots) {
        names.push_back(Locals::copy_name(env, k));
        Terme::TermP read = Terme::wrap_delay(Terme::app(Terme::id(env), {Terme::cte(Value::of_int(k))}));
        args.push_back(translate(level, locals, read));
        own.copy_from(env);
    }
    if (names.empty()) {
        names.emplace_back("$fresh");
        args.push_back(translate(level, locals, Terme::wrap_delay(Terme::cte(Value()))));
    }
    Terme::TermP f = t;
    for (size_t i = names.size(); i-- > 0;) f = Terme::abs(names[i], std::move(f));
    CodeP c = propage(translate(0, own, f));
    if (!simple(c)) c->closed = true;
    return make_app(std::move(c), args);
}

// "env k" in a closure translated apart, env's slots copied.
CodeP copied_slot(const Locals& locals, const Terme::Term& t) {
    if (t.args.size() == 1 && t.args[0]->kind == Terme::TermKind::Cte && t.args[0]->value.is_int()) {
        std::string copy = Locals::copy_name(t.head()->name, t.args[0]->value.as_int());
        if (locals.has(copy)) return param(std::move(copy));
    }
    throw Global::Failure(Global::internal_error("mkenv", "slot not copied"));
}

CodeP translate_tail(int level, Locals& locals, const Terme::TermP& t, Frame& frame, bool held);

// A nest of sequences, as deep as it has statements: its statements
// translated in order, in a loop, then nested as the sequences are; the
// last one, with frame, in the tail of frame's let (held: a closure may
// hold the array already).  first, when given, is a statement already
// translated before them.
CodeP translate_fby(int level, Locals& locals, CodeP first, const Terme::TermP& t, Frame* frame, bool held) {
    std::vector<CodeP> firsts;
    if (first) firsts.push_back(std::move(first));
    const Terme::Term* n = t.get();
    const Terme::TermP* last = &t;
    for (; n->kind == Terme::TermKind::Fby; last = &n->second(), n = last->get()) {
        const size_t holders = locals.holders();
        firsts.push_back(translate(level, locals, n->first()));
        held = held || locals.holders() != holders;
    }
    CodeP b = frame ? translate_tail(level, locals, *last, *frame, held) : translate(level, locals, *last);
    for (size_t i = firsts.size(); i-- > 0;) b = cupl(CuplOp::FBY, level, {std::move(firsts[i]), std::move(b)});
    return b;
}

CodeP translate_let(int level, Locals& locals, const Terme::TermP& t, const Let_env::Maker& m,
                    std::vector<CodeP> values);

// The values bound by the let t, translated in order, as its application
// would translate them.
std::vector<CodeP> let_values(int level, Locals& locals, const Terme::TermP& t) {
    std::vector<CodeP> values;
    values.reserve(t->args[0]->args.size());
    for (const Terme::TermP& v : t->args[0]->args) values.push_back(translate(level, locals, v));
    return values;
}

// t in the tail of frame's let: a let there fills its slots of the array,
// then is its body, unless a closure may hold the array (held, or made by
// the let's values).
CodeP translate_tail(int level, Locals& locals, const Terme::TermP& t, Frame& frame, bool held) {
    using Terme::TermKind;
    Global::check_stack();
    if (const Let_env::Maker* m = held ? nullptr : let_maker(*t)) {
        const size_t holders = locals.holders();
        std::vector<CodeP> values = let_values(level, locals, t);
        if (locals.holders() != holders) return translate_let(level, locals, t, *m, std::move(values));
        const Terme::TermP& abs = t->head();
        const Locals::Alias alias{frame.env, frame.size - 1};
        frame.size += m->size() - 1;
        CodeP filler = translate(
            level, locals,
            Terme::wrap_delay(Terme::app(Terme::cte(Let_env::filler(*m, alias.offset)), {Terme::id(frame.env)})));
        // The let's values and environment function are translated: when
        // the translation alone holds the let, their terms go now, and the
        // rest of the nest takes their memory.  The environment function
        // lives on while the body is translated.
        const Rc<const Let_env::Maker> maker(m);
        if (locals.owns(t.get())) t->args.clear();
        locals.alias(abs->name, alias);
        locals.enter_let(abs->name, m);
        CodeP c = translate_fby(level, locals, make_app(std::move(filler), values), abs->body(), &frame, held);
        locals.leave_let(abs->name);
        locals.unalias(abs->name);
        return c;
    }
    switch (t->kind) {
        case TermKind::Fby: return translate_fby(level, locals, nullptr, t, &frame, held);
        case TermKind::Cond: {
            held = held || t->cond()->has_abs;
            CodeP e = translate_tail(level, locals, t->else_branch(), frame, held);
            CodeP th = translate_tail(level, locals, t->then_branch(), frame, held);
            CodeP c = translate(level, locals, t->cond());
            return cupl(CuplOp::IF, level, {std::move(c), std::move(th), std::move(e)});
        }
        default: return translate(level, locals, t);
    }
}

// ('$delay maker) v1 ... vn translated, with another environment function.
CodeP with_maker(const CodeP& c, Value maker) {
    if (c->kind == CodeKind::CApp) return capp(with_maker(c->f, std::move(maker)), c->a);
    if (c->kind != CodeKind::Cupl || c->args.size() != 1 || c->args[0]->kind != CodeKind::Const)
        throw Global::Failure(Global::internal_error("mkenv", "not a let"));
    return cupl(c->op, c->level, {cst(std::move(maker))}, c->slot);
}

// A let with the lets in the tail of its body in its array, its values
// translated.
CodeP translate_let(int level, Locals& locals, const Terme::TermP& t, const Let_env::Maker& m,
                    std::vector<CodeP> values) {
    const Terme::TermP& abs = t->head();
    CodeP arg = make_app(translate(level, locals, t->args[0]->head()), values);
    Frame frame{abs->name, m.size()};
    locals.enter(abs->name);
    locals.enter_let(abs->name, &m);
    CodeP body = translate_tail(level + 1, locals, abs->body(), frame, false);
    locals.leave_let(abs->name);
    locals.leave(abs->name);
    if (frame.size != m.size()) arg = with_maker(arg, Let_env::maker(frame.size, *m.table()));
    return capp(cabs(abs->name, std::move(body)), std::move(arg));
}

}  // namespace

// A let's body reads slot k of its array as '$delay (env k) and assigns it
// as '$delay (env (-k) e): '$delay is read, the accessor called, and the
// identity applied to the slot's value, or the slot's setter made and
// applied.  One node for each reaches the array itself.  The trace
// parameters print the combinator code, so under them the body keeps the
// form it was written in, and every trace reads as it always has.
bool let_nodes() { return !Global::trace_opt && !Global::trace_input && !Environnement::is_pur(kDelay); }

namespace {

// t as the read or the assignment of a let's slot, or null.
CodeP let_access(int level, Locals& locals, const Terme::TermP& t) {
    using Terme::TermKind;
    if (t->head()->kind != TermKind::Id || t->head()->name != kDelay || t->args.size() != 1 || !let_nodes())
        return nullptr;
    const Terme::TermP& a = t->args[0];
    if (a->kind != TermKind::App || a->args.empty() || a->args.size() > 2 || a->head()->kind != TermKind::Id ||
        !a->head()->name.starts_with("$letenv") || a->args[0]->kind != TermKind::Cte || !a->args[0]->value.is_int())
        return nullptr;
    const std::string& env = a->head()->name;
    const Locals::Alias* alias = locals.alias_of(env);
    if (!alias && !is_local(locals, env)) return nullptr;
    const bool write = a->args.size() == 2;
    const int64_t k = write ? -int64_t{a->args[0]->value.as_int()} : a->args[0]->value.as_int();
    if (k < 1) return nullptr;
    const int slot = static_cast<int>(k) + (alias ? alias->offset : 0);
    CodeP e = param(alias ? alias->env : env);
    if (!write) return cupl(CuplOp::LetRead, level, {std::move(e)}, slot);
    return cupl(CuplOp::LetAssign, level, {std::move(e), translate(level, locals, a->args[1])}, slot);
}

}  // namespace

CodeP translate(int level, Locals& locals, const Terme::TermP& t) {
    using Terme::TermKind;
    Global::check_stack();
    switch (t->kind) {
        case TermKind::Nyi: sorry("Sorry: translate: term not yet implemented");
        case TermKind::CNil: sorry("Sorry: translate: Cnil term encountered");
        case TermKind::Cte: return cst(t->value);
        case TermKind::Run: {
            // Two constants on the right are one application, and no
            // chain; on the left, two are two applications.
            const Terme::TermP& h = t->a;
            if ((t->b || t->values->elems.size() > 2) && !is_local(locals, h->name) && !Environnement::is_pur(h->name)) {
                int s = Environnement::find_or_create_var(h->name);
                if (CodeP chain = translate_chain(level, locals, t, s)) return chain;
            }
            return translate(level, locals, Terme::expand_run(*t));
        }
        case TermKind::Id: {
            const std::string& x = t->name;
            if (is_local(locals, x)) return param(x);
            if (locals.alias_of(x)) throw Global::Failure(Global::internal_error("mkenv", "environment without slot"));
            if (Environnement::is_pur(x)) return global_name(x);
            return cupl(CuplOp::Var, level, {}, Environnement::index_var(x));
        }
        case TermKind::App: {
            const Terme::TermP& h = t->head();
            if (h->kind == TermKind::Abs && merges_lets())
                if (const Let_env::Maker* m = let_maker(*t))
                    return translate_let(level, locals, t, *m, let_values(level, locals, t));
            if (CodeP c = let_access(level, locals, t)) return c;
            if (h->kind == TermKind::Id) {
                if (locals.copies_from(h->name)) return copied_slot(locals, *t);
                if (const Locals::Alias* a = locals.alias_of(h->name))
                    return make_app(param(a->env), translate_args(level, locals, t->args, a));
            }
            if (h->kind == TermKind::Id && t->args.size() == 2 &&
                (any_run(t->args[0], h) || any_run(t->args[1], h))) {
                // Only a Run that ends a chain is read as it is.
                if (Global::trace_opt || !run_tail(t->args[1], h) || is_local(locals, h->name) ||
                    Environnement::is_pur(h->name))
                    return translate(level, locals, runs_expanded(t));
            }
            if (h->kind == TermKind::Id && !is_local(locals, h->name) && !Environnement::is_pur(h->name)) {
                int s = Environnement::find_or_create_var(h->name);
                if (Terme::run_operand(t) >= 0 || (t->args.size() == 2 && run_tail(t->args[1], h))) {
                    if (CodeP chain = translate_chain(level, locals, t, s)) return chain;
                }
                if (Terme::run_operand(t) >= 0) {
                    return Runs::map_run<CodeP>(
                        t, [](const Terme::TermP& n) { return Terme::run_operand(n); }, [](const Terme::TermP&) {},
                        [&](const Terme::TermP& x) { return translate(level, locals, x); },
                        [&](const Terme::TermP&, std::span<CodeP> args) {
                            return cupl(CuplOp::Var, level, Runs::taken(args), s);
                        });
                }
                return cupl(CuplOp::Var, level, translate_args(level, locals, t->args, nullptr), s);
            }
            std::vector<CodeP> args;
            args.reserve(t->args.size());
            for (const auto& a : t->args) args.push_back(translate(level, locals, a));
            CodeP head = translate(level, locals, h);
            return make_app(std::move(head), args);
        }
        case TermKind::Abs: {
            if (locals.in_let_scope()) {
                if (CodeP c = closure_of_copies(level, locals, t)) return c;
                locals.note_holder();
            }
            // A failed translation is dropped whole, with its locals.
            locals.enter(t->name);
            CodeP body = translate(level + 1, locals, t->body());
            locals.leave(t->name);
            return cabs(t->name, std::move(body));
        }
        case TermKind::Cond: {
            CodeP e = translate(level, locals, t->else_branch());
            CodeP th = translate(level, locals, t->then_branch());
            CodeP c = translate(level, locals, t->cond());
            return cupl(CuplOp::IF, level, {std::move(c), std::move(th), std::move(e)});
        }
        case TermKind::Fby: return translate_fby(level, locals, nullptr, t, nullptr, false);
        case TermKind::Update: {
            const std::string& x = t->name;
            if (is_local(locals, x)) {
                std::string w = "Warning: local variable " + x +
                                " cannot be set. This affectation refers to the global variable.\n";
                std::fputs(w.c_str(), stdout);
                ++warnings;
            }
            int s = Environnement::find_or_create_user_var(x);
            CodeP e = translate(level, locals, t->expr());
            return cupl(CuplOp::Assign, level, {std::move(e)}, s);
        }
    }
    sorry("Sorry: translate: term not yet implemented");
}

namespace {

// A part of c for a pass that rebuilds c: taken out of c when the pass holds
// c alone, so that it is freed as soon as it is rebuilt; shared otherwise.
CodeP part(const CodeP& c, CodeP& p) { return c->rc == 1 ? std::move(p) : p; }

}  // namespace

CodeP propage(CodeP c) {
    Global::check_stack();
    // Bracket abstraction hands its results, already free of abstractions,
    // back to propage at every enclosing level (rules 2 and 4): without this
    // shortcut nested lets walk the same code again at each level, in about
    // N^4 for N lets.
    if (abs_free(c)) return c;
    if (run_operand(c) >= 0)
        return Runs::map_run<CodeP>(
            c, [](const CodeP& n) { return abs_free(n) ? -1 : run_operand(n); }, [](const CodeP&) {},
            [](const CodeP& x) { return propage(x); },
            [](const CodeP& n, std::span<CodeP> args) {
                for (size_t i = 0; i < args.size(); ++i)
                    if (args[i] != n->args[i]) return cupl(n->op, n->level, Runs::taken(args), n->slot);
                return n;
            });
    // A node whose parts come back as they were is kept, its parts put back
    // where they were taken from.
    switch (c->kind) {
        case CodeKind::CApp: {
            const Code* const a0 = c->a.get();
            const Code* const f0 = c->f.get();
            CodeP a = propage(part(c, c->a));
            CodeP f = propage(part(c, c->f));
            if (a.get() != a0 || f.get() != f0) return capp(std::move(f), std::move(a));
            if (c->rc == 1) {
                c->a = std::move(a);
                c->f = std::move(f);
            }
            return c;
        }
        case CodeKind::CAbs: {
            int n = 0;
            for (const Code* x = c.get(); x->kind == CodeKind::CAbs && n < 100; x = x->f.get()) ++n;
            CodeP r = fonctorise(c->name, part(c, c->f));
            if (r->kind == CodeKind::CApp && r->lambda_args == 0) r->lambda_args = static_cast<int8_t>(n);
            return r;
        }
        case CodeKind::Cupl: {
            std::vector<const Code*> was;
            was.reserve(c->args.size());
            std::vector<CodeP> args;
            args.reserve(c->args.size());
            bool same = true;
            for (CodeP& x : c->args) {
                was.push_back(x.get());
                args.push_back(propage(part(c, x)));
                same = same && args.back().get() == was.back();
            }
            if (same) {
                if (c->rc == 1) c->args = std::move(args);
                return c;
            }
            CodeP r = cupl(c->op, c->level, std::move(args), c->slot);
            r->constants = c->constants;
            return r;
        }
        default: return c;
    }
}

CodeP fonctorise(const std::string& x, CodeP c) {
    Global::check_stack();
    // 1. [x]x = I
    if (c->kind == CodeKind::Param && c->name == x) {
        trace_rule("-- rule arg " + x, c);
        return I();
    }
    // 2. x not free in a code without Cupl (or closed): K, evaluated once
    // when built.
    if ((simple(c) || c->closed) && !is_free_in(x, c)) {
        trace_rule("-- rule \\x.t = K t si x pas libre dans t", c);
        return capp(K(), propage(std::move(c)));
    }
    // 3. (never reached after 2, kept for the record of the rule set)
    if (c->is_combinator()) {
        trace_rule("-- rule default", c);
        return capp(K(), std::move(c));
    }
    if (c->kind == CodeKind::CApp) {
        // 4. eta: [x](a x) = a
        if (c->a->kind == CodeKind::Param && c->a->name == x && simple(c->f) && !is_free_in(x, c->f)) {
            trace_rule("-- rule eta2", c);
            return propage(part(c, c->f));
        }
        // 5. [x](a b) = S [x]a [x]b
        trace_rule("-- rule apply general", c);
        CodeP b = fonctorise(x, part(c, c->a));
        CodeP a = fonctorise(x, part(c, c->f));
        return capp(capp(S(), std::move(a)), std::move(b));
    }
    if (c->kind == CodeKind::CAbs) {
        const std::string& y = c->name;
        const CodeP& body = c->f;
        // 6. eta inside the abstraction: [x][y](d y) = [x]d
        if (body->kind == CodeKind::CApp && body->a->kind == CodeKind::Param && body->a->name == y &&
            simple(body->f) && !is_free_in(y, body->f)) {
            trace_rule("-- rule eta", c);
            CodeP app = part(c, c->f);
            return fonctorise(x, part(app, app->f));
        }
        // 7. [x][y]body, the inner abstraction first
        trace_rule("-- rule Abs", c);
        CodeP inner = fonctorise(y, part(c, c->f));
        trace_rule("-- rule Abs: retour du body", inner);
        CodeP r = fonctorise(x, std::move(inner));
        trace_rule("-- rule Abs: retour du (" + x + ")[body]", r);
        return r;
    }
    if (c->kind == CodeKind::Cupl) {
        // 8. the node keeps its level; each argument becomes a function of x
        if (run_operand(c) >= 0) {
            // The nodes of the run down to the one entered last are held by
            // this call alone while owned is true: their operands are taken.
            bool owned = true;
            return Runs::map_run<CodeP>(
                c, [](const CodeP& n) { return run_operand(n); },
                [&](const CodeP& n) {
                    owned = owned && n->rc == 1;
                    trace_rule("-- rule Cupl generique", n);
                },
                [&](CodeP& a) { return fonctorise(x, owned ? std::move(a) : a); },
                [](const CodeP& n, std::span<CodeP> args) {
                    return cupl(n->op, n->level, Runs::taken(args), n->slot);
                });
        }
        trace_rule("-- rule Cupl generique", c);
        std::vector<CodeP> args;
        args.reserve(c->args.size());
        for (CodeP& a : c->args) args.push_back(fonctorise(x, part(c, a)));
        return cupl(c->op, c->level, std::move(args), c->slot);
    }
    // 9.
    trace_rule("-- rule default", c);
    return capp(K(), std::move(c));
}

namespace {

// t has the shape of a let, an abstraction over an environment applied to
// one argument.  The walk below reads no more: the term was built long
// before, and a let's parts are in as many places of memory, which its
// translation reads and checks in full.
bool let_shaped(const Terme::Term& t) {
    using Terme::TermKind;
    return t.kind == TermKind::App && t.args.size() == 1 && t.head()->kind == TermKind::Abs &&
           t.head()->name.starts_with("$letenv");
}

// The lets in the tail of t (through assignments, sequences and the bodies
// of lets) that t alone holds, every node on the way there held once: their
// translation may free their parts as it goes.  Anything of a let's shape
// is followed: what the translation does not take for a let it never asks
// about, and every node on the way is held once all the same.
void own_tail_lets(const Terme::Term* n, Locals& locals) {
    using Terme::TermKind;
    std::vector<const Terme::Term*> lets;
    while (n->rc == 1) {
        if (n->kind == TermKind::Update) {
            n = n->expr().get();
        } else if (n->kind == TermKind::Fby) {
            n = n->second().get();
        } else if (let_shaped(*n) && n->head()->rc == 1) {
            lets.push_back(n);
            n = n->head()->body().get();
        } else {
            break;
        }
    }
    locals.own(std::move(lets));
}

}  // namespace

CodeP term2bytecode(Terme::TermP t) {
    Locals none;
    // Held by this call alone, t is the caller's no more.
    if (merges_lets() && t->rc == 1) own_tail_lets(t.get(), none);
    CodeP c = translate(0, none, t);
    t = {};
    return propage(std::move(c));
}

void init() {
    Global::register_version("$RCSfile: combinatorise.cpp,v $", "$Revision: 1.21 $", "$Date: 2014-02-27 09:21:01 $");
}

}  // namespace Combinatorise
