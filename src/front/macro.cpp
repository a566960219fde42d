#include "front/macro.h"

#include <cstdio>

#include "coll/type_array.h"
#include "coll/type_seq.h"
#include "core/environnement.h"
#include "core/failure.h"
#include "core/global.h"
#include "core/global_aux.h"
#include "core/scalar.h"
#include "vm/combinatorise.h"
#include "vm/compile.h"
#include "vm/kombinator.h"
#include "vm/let_env.h"
#include "vm/rebind.h"

namespace Macro {

using namespace Terme;

namespace {

const char* const kRaiseBreak = "'\xA7raise_BreakTransformation";

TermP op1(const std::string& n, TermP a) { return op_apply1({}, n, std::move(a)); }
TermP op2(const std::string& n, TermP a, TermP b) { return op_apply2({}, n, std::move(a), std::move(b)); }
TermP int_cte(int32_t i) { return cte(Value::of_int(i)); }
TermP bool_cte(bool b) { return cte(Valeur::of_bool(b)); }

// The check run before the body for one typed parameter.
Value arg_check(const std::string& fname, const std::string& param) {
    return Valeur::fun_1([fname, param](const Value& r) -> Value {
        if (!r.is_bool()) Valeur::error_bad_type("bool", r);
        if (r.as_bool()) return Value();
        char buf[512];
        std::snprintf(buf, sizeof buf, "Function %s: type error on argment %s", fname.c_str(), param.c_str());
        throw Global::Erreur(buf);
    });
}

// Nests abstractions over names given last first, the first name outermost.
TermP nest_abs(const TermP& body, const std::vector<std::string>& names_rev) {
    TermP t = body;
    for (const std::string& n : names_rev) t = abs(n, t);
    return t;
}

// x := f(x, e) for the let variable x of slot k of the environment env,
// given env, k, f, x and e, read and computed in this order, as the
// assignment of the application reads and computes them.  When f is a
// builtin that takes e over x in place (its step, or the concatenation of
// two strings) and the slot and x are all that hold x's value, the slot
// lets go of it, so that a loop growing x takes time linear in its length
// instead of copying x at every turn.  With Front, x := f(e, x), given
// env, k, f, e and x: f's front step, the same way.  With N = 4, x :=
// f(x), given env, k, f and x: f's update in place (Compile::InPlace),
// made when the slot lets go of x, so that a loop doing x := tl(x) takes
// time linear in x's length too.
template <int N, bool Front = false>
struct SelfUpdate final : Funct {
    static_assert(N == 4 || N == 5);
    static_assert(N == 5 || !Front);
    int arity() const override { return N; }
    bool inert_on(const Value&) const override { return true; }
    bool inert_prefix(int k) const override { return k < N; }
    Value call(const Value& x) override { return curried().as_funct()->call(x); }
    Value call_full(const Value* xs) override {
        Value own[N];
        for (int i = 0; i < N; ++i) own[i] = xs[i];
        return run(own);
    }
    Value call_full_owned(Value* xs) override { return run(xs); }
    Value apply_n(const Value* xs, int n) override { return n == N ? call_full(xs) : Funct::apply_n(xs, n); }
    Value apply_n_owned(Value* xs, int n) override { return n == N ? run(xs) : Funct::apply_n(xs, n); }

    // The update applied one argument at a time.
    static const Value& curried() {
        static const Value& f = *new Value([] {
            if constexpr (N == 5)
                return Valeur::fun_5([](const Value& env, const Value& k, const Value& g, const Value& x, const Value& e) {
                    Value own[5] = {env, k, g, x, e};
                    return run(own);
                });
            else
                return Valeur::fun_4([](const Value& env, const Value& k, const Value& g, const Value& x) {
                    Value own[4] = {env, k, g, x};
                    return run(own);
                });
        }());
        return f;
    }
    static Value run(Value* xs) {
        Value& held = slot_of(xs[0], xs[1]);
        const Value& f = xs[2];
        if constexpr (Front) {
            Value y = std::move(xs[3]);
            Value a = std::move(xs[4]);
            if (const Compile::FrontStep front = Compile::front_step_of(f)) Compile::step_held(held, a, y, front);
            else a = Kombinator::to_fn(f, "gcode:apply:7").as_funct()->call_then_owned(y, std::move(a));
            held = a;
            return a;
        }
        Value a = std::move(xs[3]);
        if constexpr (N == 4) {
            a = updated(held, f, std::move(a));
        } else {
            Value y = std::move(xs[4]);
            if (const Compile::LeftStep step = Compile::left_step_of(f)) {
                Compile::step_held(held, a, y, step);
            } else if (appends_in_place(f, a, y, held)) {
                held = Value();
                Scalar::append_text(*a.bytes_obj(), y);
            } else {
                // f is a builtin, which the assignment applies to x and e
                // at once.
                a = Kombinator::to_fn(f, "gcode:apply:7").as_funct()->call_then_owned(a, std::move(y));
            }
        }
        held = a;
        return a;
    }
    // f(a), a read from held: in place when f has an update and held and a
    // are all that hold a's value, the slot holding it again if not.
    static Value updated(Value& held, const Value& f, Value a) {
        if (const Compile::InPlace update = Compile::in_place_of(f); update && a.object() && held.object() == a.object()) {
            held = Value();
            const bool done = update(a);
            held = a;
            if (done) return a;
        }
        return Kombinator::to_fn(f, "gcode:apply:5").as_funct()->call_owned(std::move(a));
    }
    // Slot k of the environment env.
    static Value& slot_of(const Value& env, const Value& k) {
        std::vector<Value>& slots = Let_env::slots_of(env);
        if (!k.is_int()) throw Global::Failure(Global::internal_error("mkenv"));
        if (k.as_int() < 1 || static_cast<size_t>(k.as_int()) >= slots.size())
            throw Global::Failure(Global::internal_error("mkenv", "slot out of range"));
        return slots[static_cast<size_t>(k.as_int())];
    }
    // f concatenates a string and y's text, and the string a is held only
    // by the slot, holding it still, and a.
    static bool appends_in_place(const Value& f, const Value& a, const Value& y, const Value& held) {
        return a.is_string() && Scalar::adds_as_text(y) && held.is_string() && held.bytes_obj() == a.bytes_obj() &&
               a.bytes_obj()->rc == 2 && f.is_funct() && f.as_funct()->on_two_strings() == &Scalar::add_string_string;
    }
};

}  // namespace

// ---- functions ----

TermP make_abs_tmp(const TermP& body, const std::vector<std::string>& names_rev) {
    if (names_rev.empty()) throw Global::Erreur(Global::internal_error("make_abs", "0 args"));
    return nest_abs(body, names_rev);
}

TermP make_abs_body(const std::string& fname, const TermP& body, const Params& params) {
    std::vector<TermP> checks;
    for (const Param& p : params) {
        if (!p.constraint) continue;
        Value pred = Type::build_constraint_pred(*p.constraint);
        checks.push_back(app(cte(arg_check(fname, p.name)), {app(cte(pred), {id(p.name)})}));
    }
    TermP t = body;
    for (size_t i = checks.size(); i-- > 0;) t = fby(checks[i], t);
    return t;
}

TermP make_abs(const std::string& fname, const TermP& body, const Params& params) {
    TermP b = Global::check_arg_type ? make_abs_body(fname, body, params) : body;
    std::vector<std::string> names;
    names.reserve(params.size());
    for (const Param& p : params) names.push_back(p.name);
    return make_abs_tmp(b, names);
}

// ---- let ----

LetBindings make_subenv(const LetBindings& bindings) {
    LetBindings out;
    for (const LetBinding& b : bindings) {
        const LetTarget& t = b.first;
        if (!t.tuple) continue;
        for (size_t i = 0; i < t.components.size(); ++i)
            out.emplace_back(t.components[i], op2("'take", id(t.name), int_cte(static_cast<int32_t>(i))));
    }
    return out;
}

SlotTable indexation(const LetBindings& bindings) {
    // The k-th target of the list (the last binding first) gets slot k; the
    // table lists the first binding of the source first.
    SlotTable table;
    int n = static_cast<int>(bindings.size());
    for (int k = n; k >= 1; --k) table.emplace_back(bindings[static_cast<size_t>(k - 1)].first.name, k);
    return table;
}

namespace {

// A let name reads its slot of the environment env through '$delay, and an
// assignment to it writes the slot; a parameter hides every let name it
// shares.
class LetRewriter final : public Rebind::Rewriter {
public:
    LetRewriter(const std::string& env, const std::vector<bool>& strings, std::vector<bool>* assigned)
        : Rewriter(Rebind::Hiding::EveryPair, true), env_(env), strings_(strings), assigned_(assigned) {
        keep_unbound();
    }

private:
    TermP read(const Term&, int k) const override { return wrap_delay(app(id(env_), {int_cte(k)})); }
    TermP write(const Term&, TermP e, int k) const override {
        if (assigned_ && static_cast<size_t>(k) < assigned_->size()) (*assigned_)[static_cast<size_t>(k)] = true;
        if (TermP u = self_update(e, k)) return u;
        return wrap_delay(app(id(env_), {int_cte(-k), std::move(e)}));
    }
    // x := f(x, e) for the name x of slot k and f the name of a builtin
    // that may take e over x in place (a step's, or + with e a string or
    // with x bound to a string):
    // '$delay (update, env, k, f, x, e),
    // which computes its arguments in the order of the assignment and
    // gives them to the update at once; x := f(e, x), for f one with a
    // front step (front_in_place), the same with e before x; x := f(x),
    // for f one with an update in place, the same without e.  The
    // compiler's trace shows the assignment as written.  A name bound to a
    // number is most often a counter or a sum, which the update would only
    // slow down; under trace_input, which prints the combinator form, a
    // name bound to a string keeps the plain assignment too.  Where the
    // let's names have nodes of their own (outside the trace parameters),
    // those join through a variable's step and append texts in place
    // themselves, from the plain assignment.
    TermP self_update(const TermP& e, int k) const {
        if (Global::trace_opt || e->kind != TermKind::App || e->args.empty() || e->args.size() > 2 ||
            e->head()->kind != TermKind::Id)
            return nullptr;
        const std::string& f = e->head()->name;
        if (!reads_slot(e->args[0], k)) {
            if (e->args.size() != 2 || !reads_slot(e->args[1], k) || !front_in_place(f) || by_node(f, e->args[0]))
                return nullptr;
            static const Value& update = *new Value(Value::funct(new SelfUpdate<5, true>));
            return app(id("'$delay"), {cte(update), id(env_), int_cte(k), e->head(), e->args[0], e->args[1]});
        }
        if (e->args.size() == 1) {
            if (!Compile::has_update_in_place(f) || by_node(f, e->args[0])) return nullptr;
            static const Value& update = *new Value(Value::funct(new SelfUpdate<4>));
            return app(id("'$delay"), {cte(update), id(env_), int_cte(k), e->head(), e->args[0]});
        }
        const TermP& y = e->args[1];
        const bool text = f == "'+" && ((y->kind == TermKind::Cte && y->value.is_string()) ||
                                        (bound_to_string(k) && !Global::trace_input));
        if (!text && (!Compile::has_left_step(f) || by_node(f, y))) return nullptr;
        // The let's assignment node appends a text in place itself.
        if (text && Combinatorise::let_nodes()) return nullptr;
        static const Value& update = *new Value(Value::funct(new SelfUpdate<5>));
        return app(id("'$delay"), {cte(update), id(env_), int_cte(k), e->head(), e->args[0], e->args[1]});
    }
    // The let's assignment node joins x and y through f's step, or updates
    // x through f's update in place, itself, f being a variable that the
    // node reads, when y is no chain of f (which the translation would make
    // one node).
    static bool by_node(const std::string& f, const TermP& y) {
        const bool chain = (y->kind == TermKind::App || y->kind == TermKind::Run) && y->head()->kind == TermKind::Id &&
                           y->head()->name == f;
        return !chain && Combinatorise::let_nodes() && !Environnement::is_pur(f);
    }
    // f has a front step and no case for two ints: a loop adding ints in
    // front of x (x := n + x) runs faster as the plain assignment.
    static bool front_in_place(const std::string& f) {
        if (!Compile::has_front_step(f)) return false;
        const Value g = Environnement::get_var(f);
        return g.is_funct() && !g.as_funct()->on_two_ints();
    }
    // t is the read of slot k of this environment.
    bool reads_slot(const TermP& t, int k) const {
        if (t->kind != TermKind::App || t->args.size() != 1 || t->head()->kind != TermKind::Id ||
            t->head()->name != "'$delay")
            return false;
        const TermP& r = t->args[0];
        return r->kind == TermKind::App && r->args.size() == 1 && r->head()->kind == TermKind::Id &&
               r->head()->name == env_ && r->args[0]->kind == TermKind::Cte && r->args[0]->value.is_int() &&
               r->args[0]->value.as_int() == k;
    }
    bool bound_to_string(int k) const { return static_cast<size_t>(k) < strings_.size() && strings_[static_cast<size_t>(k)]; }
    const std::string& env_;
    const std::vector<bool>& strings_;
    std::vector<bool>* assigned_;
};

}  // namespace

TermP bind_letvar(const std::string& env, const SlotTable& table, const TermP& t, const std::vector<bool>& strings,
                  std::vector<bool>* assigned) {
    return LetRewriter(env, strings, assigned).rewrite(table, t);
}

Value makeletenv(int size, const SlotTable& table, std::vector<bool> assigned) {
    return Let_env::maker(size, table, std::move(assigned));
}

TermP make_let(const TermP& body, const LetBindings& bindings) {
    Global::check_stack();
    std::string env = Global::fresh_name("$letenv");
    SlotTable table = indexation(bindings);
    LetBindings sub = make_subenv(bindings);
    TermP inner = sub.empty() ? body : make_let(body, sub);
    std::vector<bool> strings(bindings.size() + 1);
    for (size_t k = 1; k <= bindings.size(); ++k) {
        const TermP& v = bindings[k - 1].second;
        strings[k] = v->kind == TermKind::Cte && v->value.is_string();
    }
    std::vector<bool> assigned(bindings.size() + 1);
    TermP rewritten = bind_letvar(env, table, inner, strings, &assigned);
    std::vector<TermP> values;
    values.reserve(bindings.size());
    for (size_t i = bindings.size(); i-- > 0;) values.push_back(bindings[i].second);
    // The environment function is reached through '$delay, a variable, so
    // that its application is made at each evaluation of the let, never once
    // for all when the code is built: with closed bound terms, a let inside
    // a function would otherwise share one array between all the calls.
    Value envfun = makeletenv(static_cast<int>(bindings.size()) + 1, table, std::move(assigned));
    return app(abs(env, rewritten), {app(wrap_delay(cte(envfun)), std::move(values))});
}

// ---- switch ----

TermP make_switch(const TermP& e, const SwitchCases& cases) {
    std::string x = Global::fresh_name("\xA7id_switch");
    TermP acc = cte(Value::undef("macro: make_switch: switch default case"));
    for (const auto& [c, r] : cases) {
        switch (c.kind) {
            case SwitchCase::Default: acc = r; break;
            case SwitchCase::Single: acc = cond(op2("'==", id(x), c.terms[0]), r, acc); break;
            case SwitchCase::Tuple: {
                TermP test = cond(op2("'==", c.terms.back(),
                                      op2("'take", id(x), int_cte(static_cast<int32_t>(c.terms.size() - 1)))),
                                  bool_cte(true), bool_cte(false));
                for (size_t i = c.terms.size() - 1; i-- > 0;)
                    test = cond(op2("'==", c.terms[i], op2("'take", id(x), int_cte(static_cast<int32_t>(i)))), test,
                                bool_cte(false));
                acc = cond(op1("'seq", id(x)), cond(test, r, acc), acc);
                break;
            }
        }
    }
    return make_let(acc, {{LetTarget::simple(x), e}});
}

// ---- try ----

TermP make_try(const TermP& e, const TryHandlers& handlers) {
    std::string cons = Global::fresh_name("\xA7try_catched_cons");
    std::string args = Global::fresh_name("\xA7try_catched_args");
    std::string lgth = Global::fresh_name("\xA7try_catched_lgth");
    TermP acc = op2("'raise", id(cons), id(args));
    for (const TryHandler& h : handlers) {
        TermP test = cond(op2("'==", cte(Value::symbol(h.symbol)), id(cons)),
                          op2("'==", int_cte(static_cast<int32_t>(h.params.size())), id(lgth)), bool_cte(false));
        acc = cond(test, nest_abs(h.body, h.params), acc);
    }
    std::string d = Global::fresh_name("\xA7" "dummy_arg_for_try_lambda1");
    return op2("'try", abs(d, e), abs(cons, abs(lgth, abs(args, acc))));
}

// ---- loops and return ----

TermP make_for(const std::string& x, const TermP& a, const TermP& b, const TermP& body) {
    std::string e1 = Global::fresh_name("$fore1");
    std::string e2 = Global::fresh_name("$fore2");
    std::string m = Global::fresh_name("$formax");
    std::string i = Global::fresh_name("$forvar");
    TermP up = abs(i, make_let(body, {{LetTarget::simple(x), op2("'+", id(e1), id(i))}}));
    TermP down = abs(i, make_let(body, {{LetTarget::simple(x), op2("'-", id(e1), id(i))}}));
    TermP loop = op2("'iter", cond(op2("'>", id(m), int_cte(0)), up, down),
                     op2("'+", int_cte(1), op1("'abs", id(m))));
    TermP with_max = make_let(loop, {{LetTarget::simple(m), op2("'-", id(e2), id(e1))}});
    TermP bounds = make_let(with_max, {{LetTarget::simple(e2), b}, {LetTarget::simple(e1), a}});
    return fby(bounds, cte(Value::undef("for")));
}

TermP make_foreach(const std::string& x, const std::string& p, const TermP& c, const TermP& body) {
    return fby(op2("'iter_indexed", abs(p, abs(x, body)), c), cte(Value::undef("foreach")));
}

TermP wrap_return(const TermP& e) { return app(id(kRaiseBreak), {e}); }

void raise_BreakTransformation(const Value& v) { throw Valeur::BreakTransformation{v}; }

// ---- collections ----

TermP make_valposlist(const std::vector<TermPair>& couples) {
    // Each couple is consed as [a, b] in front of the rest: the first couple
    // of the list ends up first.
    TermP t = cte(Type_seq::seq()->empty());
    for (auto it = couples.rbegin(); it != couples.rend(); ++it) {
        TermP array = op2("'::", it->first, op2("'::", it->second, cte(Type_array::array()->empty())));
        t = op2("'::", std::move(array), std::move(t));
    }
    return t;
}

// ---- options ----

std::vector<std::pair<std::string, Value>> eval_option_list(const std::vector<Options::NamedOption>& l) {
    std::vector<std::pair<std::string, Value>> out;
    out.reserve(l.size());
    for (const auto& [name, t] : l) out.emplace_back(name, Compile::eval(t));
    return out;
}

void init() {
    Global::register_version("$RCSfile: macro.cpp,v $", "$Revision: 1.25 $", "$Date: 2014-06-19 22:08:42 $");
    Value f = Valeur::fun_1([](const Value& v) -> Value { raise_BreakTransformation(v); });
    // A variable, not a constant: the compiler evaluates an application of
    // constants to constants once, when the enclosing function is built, and
    // "return(0)" would then end the definition instead of the application.
    if (auto b = Environnement::find_exact(kRaiseBreak))
        Environnement::set_varidx(b->slot, f);
    else
        Environnement::addenv_unique(kRaiseBreak, true, f);
}

}  // namespace Macro
