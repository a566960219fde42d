/*
 * Turns an application with its option part into a plain term and supplies the function values
 * that carry out strategies and iterations at run time. make_application sends a head with
 * declared options through wrap_option, which prefixes cell updates to what make_real_apply
 * builds; other heads pass check_no_option first. Definitions go the other way: make_option_env
 * evaluates the defaults, registers the cells and yields getter and setter terms, and the
 * rewriters put these into the body. Cells are shared between the table entry and those terms, so
 * an update made by a call is what the body reads. init must run before any of this, since it sets
 * the slots, the runners and the default terms.
 */
#include "vm/options.h"

#include <cstdio>
#include <string_view>

#include "core/auxfct.h"
#include "core/dispatch_sig.h"
#include "core/environnement.h"
#include "core/failure.h"
#include "core/global.h"
#include "core/hash.h"
#include "core/interrupt.h"
#include "core/printer.h"
#include "vm/compile.h"
#include "vm/printer_term.h"
#include "vm/rebind.h"

namespace Options {

using Terme::PatKind;
using Terme::PatternP;
using Terme::TermKind;

namespace {

// The slots stay -1 until init binds the three globals; no runner may be called before that.
int iteration_slot_ = -1;
int strategy_slot_ = -1;
int tau_slot_ = -1;

Value strategy_runner_;
Value iter_runner_;
Value fixpoint_runner_;
TermP default_lude_;
TermP default_fixpoint_test_;

using OptionTable = Hash::Table<std::string, OptionEntry>;
// Created on first use if init has not run yet. init replaces the whole table, so a pointer from
// find_option_entry must not be kept across it.
OptionTable* option_table_ = nullptr;

OptionTable& option_table() {
    if (!option_table_) option_table_ = new OptionTable(101);
    return *option_table_;
}

// The formatted text of a value, as the "%a" of the messages shows it.
std::string shown(const Value& v) { return Printer::prsvalue2(v); }

// A value in function position of a user call ("apply").
Rc<Funct> apply_fn(const Value& v) { return Printer::pf_apply(v); }

// Writes by size rather than as a C string, so a text containing a zero byte still comes out
// whole.
void to_stderr(const std::string& text) {
    Global::flush_all();
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

bool is(const std::string& s, std::string_view name) {
    // name is written with its apostrophe; s may lack it.
    return s == name || s == name.substr(1);
}

bool is_fixpoint_name(const std::string& s) { return is(s, "'fixpoint"); }
bool is_iter_name(const std::string& s) { return is(s, "'iter"); }
bool is_fixrule_name(const std::string& s) { return is(s, "'fixrule"); }
bool is_iteration_only(const std::string& s) {
    return is_fixpoint_name(s) || is_iter_name(s) || is_fixrule_name(s);
}

// Turns a newest-first list into the order of writing: {b, a} becomes {a, b}.
std::vector<TermP> reversed(const std::vector<TermP>& v) { return std::vector<TermP>(v.rbegin(), v.rend()); }

// Stands in as the argument of a call written with none. The reason is built once and made
// immortal, because the values returned here all share it.
Value dummy_unit() {
    static Bytes* reason = [] {
        auto* b = new Bytes("dummy unit");
        b->make_immortal();
        return b;
    }();
    return Value::undef(reason);
}

// ---- saving and restoring the three globals ----

// Puts back what a runner changed when its call ends, whichever way it
// ends, in the order 'iteration, 'strategy, 'tau.
class GlobalsGuard {
public:
    // Members are initialised in the order of their declaration, so the old 'iteration is read
    // first, then push_X saves the old strategy and installs the new one in a single step, then
    // 'tau is read. Reordering the fields below would reorder these effects.
    GlobalsGuard(bool iteration, const Value& strategy)
        : has_iteration_(iteration),
          saved_iteration_(iteration ? Environnement::get_varidx(iteration_slot_) : Value()),
          saved_strategy_(push_X(strategy_slot_, strategy)),
          saved_tau_(get_tau()) {}
    ~GlobalsGuard() {
        // Without an iteration the saved value is just an empty Value; writing it back would wipe
        // out the 'iteration of an enclosing loop.
        if (has_iteration_) pop_X(iteration_slot_, std::move(saved_iteration_));
        pop_X(strategy_slot_, std::move(saved_strategy_));
        set_tau(std::move(saved_tau_));
    }
    GlobalsGuard(const GlobalsGuard&) = delete;
    GlobalsGuard& operator=(const GlobalsGuard&) = delete;

private:
    bool has_iteration_;
    Value saved_iteration_;
    Value saved_strategy_;
    Value saved_tau_;
};

void set_iteration(int32_t i) { Environnement::set_varidx(iteration_slot_, Value::of_int(i)); }

// ---- the runners ----

Value run_strategy(const Value& h, const Value& s, const Value& x) {
    // Set up before the head is converted, so a failure in apply_fn also restores the strategy.
    // The result is computed before the guard's destructor runs: the call sees s, its caller sees
    // the old strategy again.
    GlobalsGuard guard(false, s);
    Rc<Funct> f = apply_fn(h);
    return f->call(x);
}

enum class Loop : uint8_t { Count, Fixpoint };

// The iteration and fixpoint runners: curried by hand over seven
// arguments, because the ludes are checked as soon as the third argument
// arrives (and a fixpoint test with the fourth), before the others are
// given, and the work starts with the seventh.
struct LoopRunner final : Funct {
    Loop loop;
    // Number of arguments received so far; args[0] to args[have - 1] are filled.
    int have = 0;
    Value args[7];
    explicit LoopRunner(Loop l) : loop(l) {}

    Value call(const Value& x) override {
        // Builds a new runner instead of filling this one, because a partial application may be
        // applied several times and the permanent runners start every iteration from have = 0. The
        // seven calls thus go through copies with have = 1, 2, ... 7.
        auto* next = new LoopRunner(loop);
        // Holds the copy while the checks below may throw, and keeps its args alive during the
        // loop, which refers to them by reference.
        Value keep = Value::funct(next);
        next->have = have + 1;
        for (int i = 0; i < have; ++i) next->args[i] = args[i];
        next->args[have] = x;
        // Compared with == so that the ludes are checked once, all three together: a bad prelude
        // is reported when the postlude arrives, and the fourth to seventh arguments do not repeat
        // the test.
        if (next->have == 3)
            for (int i = 0; i < 3; ++i) check_lude(next->args[i]);
        // A count has no check at this point; iterate_n_times tests it once the seventh argument
        // is in.
        if (next->have == 4 && loop == Loop::Fixpoint) check_predicate(next->args[3]);
        if (next->have < 7) return keep;
        return loop == Loop::Count ? next->iterate_n_times() : next->iterate_to_fixpoint();
    }

    // For n = 3 the result is post(g(inter(g(inter(g(pre(x))))))): the interlude runs n - 1 times,
    // between applications. 'iteration is 0 during the prelude and i during application i; an
    // interlude still sees the number of the application before it, and the postlude sees n.
    Value iterate_n_times() const {
        const Value& prelude = args[0];
        const Value& interlude = args[1];
        const Value& postlude = args[2];
        const Value& count = args[3];
        const Value& x = args[6];
        if (!count.is_int()) {
            static const char* const msg = "Error: iteration argument must be an integer";
            to_stderr(std::string(msg) + ". Got\n\t" + shown(count));
            throw Global::Erreur(msg);
        }
        int32_t n = count.as_int();
        // A count of zero gives x back untouched: no lude runs, the function is not even
        // converted, and the globals are left alone. A negative count yields an undefined value
        // instead of an exception.
        if (n == 0) return x;
        if (n < 0) return Value::undef("negative iteration");
        Rc<Funct> g = apply_fn(args[4]);
        GlobalsGuard guard(true, args[5]);
        set_iteration(0);
        Value v = prelude.as_funct()->call(x);
        for (int32_t i = 1; i <= n; ++i) {
            // A count of 2^30 applications of a function that evaluates
            // nothing interruptible must still answer Ctrl-C.
            Global::poll_interrupt();
            // Each result is read by the next call alone.
            if (i > 1) v = interlude.as_funct()->call_owned(std::move(v));
            // Comes after the interlude and before g, so that g reads its own number, counted from
            // 1.
            set_iteration(i);
            v = g->call_owned(std::move(v));
        }
        // Still under the guard, so the postlude runs with the strategy of the call.
        return postlude.as_funct()->call_owned(std::move(v));
    }

    // Applies g at least once and stops when test(v)(next) holds, where next = g(v). With the
    // default ludes and test, a g that halves integers, started on 4, gives 2, 1, 0, 0: the fourth
    // application returns its own input, so the result is 0 with 'iteration at 4.
    Value iterate_to_fixpoint() const {
        const Value& prelude = args[0];
        const Value& interlude = args[1];
        const Value& postlude = args[2];
        const Value& test = args[3];
        const Value& x = args[6];
        Rc<Funct> g = apply_fn(args[4]);
        GlobalsGuard guard(true, args[5]);
        set_iteration(0);
        Value v = prelude.as_funct()->call(x);
        for (int32_t i = 1;; ++i) {
            // A function that never reaches its fixpoint loops until the
            // user interrupts it.
            Global::poll_interrupt();
            set_iteration(i);
            // A plain call, not call_owned as in the counted loop, because v is read again by the
            // test.
            Value next = g->call(v);
            // The test is curried: it takes the value before the application, and what it returns
            // is then applied to the value after it.
            Rc<Funct> t = apply_fn(test.as_funct()->call(v));
            if (Auxfct::bool_from_val(t->call(next))) return postlude.as_funct()->call(next);
            // The next round starts from the interlude's result, so with an interlude of its own
            // the test compares that result with g's, not two successive results of g.
            v = interlude.as_funct()->call(next);
        }
    }
};

Value permanent(Funct* f) {
    f->make_immortal();
    return Value::funct(f);
}

// ---- the lude search ----

TermP search_lude(const ApplicationOptions& opts, std::string_view key) {
    // A form such as a bare count carries no named options, hence the default. In a list, the
    // spelling with the apostrophe is looked for first and wins wherever it stands: {prelude = p,
    // 'prelude = q} gives q. Within one spelling the first entry wins, which is the last one
    // written.
    if (opts.kind != AppOptKind::OptionList) return default_lude_;
    for (const NamedOption& o : opts.list)
        if (o.first == key) return o.second;
    for (const NamedOption& o : opts.list)
        if (o.first == key.substr(1)) return o.second;
    return default_lude_;
}

struct StrategyCode {
    const char* name;
    int code;
};
// Codes start at 1 because search_strategy returns 0 for "no strategy given", which
// make_real_apply translates without a runner.
constexpr StrategyCode kStrategies[] = {
    {"gillespie", 1}, {"multiStochastic", 2}, {"singleStochastic", 3}, {"stochastic", 4},
    {"asynchronous", 5}, {"default", 6}, {"sooner", 7}, {"relation", 8},
};

// An unknown name is skipped, as if the option were not there; the warning
// is written when the application is translated, once per sentence read,
// so that a misspelt name does not go unnoticed.
void warn_unknown_strategy(const std::string& name) {
    std::string known;
    for (const StrategyCode& s : kStrategies) known += std::string(known.empty() ? "" : ", ") + s.name;
    to_stderr("Warning: unknown strategy `" + name + " ignored in function application (the strategies are " +
              known + ")\n");
}

// ---- declared options ----

int find_cell(const OptionIndex& index, const std::string& name) { return Rebind::lookup(index, name).value_or(-1); }

// The closure holds the cells by shared pointer, so a body already translated keeps working on
// them after its table entry is removed or replaced.
TermP getter_term(const OptionCells& values) {
    return Terme::wrap_delay(Terme::cte(Valeur::fun_1([values](const Value& i) { return get_option(values, i); })));
}

// set_option takes the cell number and returns a function awaiting the value, so the term is
// applied to two arguments.
TermP setter_term(const OptionCells& values) {
    return Terme::wrap_delay(Terme::cte(Valeur::fun_1([values](const Value& i) { return set_option(values, i); })));
}

bool is_bare(const TermP& t) { return !t; }

// A declared name reads its option's cell and an assignment to it writes
// the cell; a parameter hides every option of its name inside its body.
class OptionRewriter final : public Rebind::Rewriter {
public:
    explicit OptionRewriter(const OptionEnv& env) : Rewriter(Rebind::Hiding::EveryPair, true), env_(env) {}

private:
    // A read of the option in cell 2 becomes getter(2).
    TermP read(const Terme::Term& id, int i) const override {
        return Terme::app(env_.getter, {Terme::cte(Value::of_int(i))}, id.annot);
    }
    // An assignment of e to the option in cell 2 becomes setter(2, e), whose value is that of e,
    // since set_option's function returns what it stores.
    TermP write(const Terme::Term& update, TermP e, int i) const override {
        return Terme::app(env_.setter, {Terme::cte(Value::of_int(i)), std::move(e)}, update.annot);
    }
    // A reference, so the environment must outlive the rewriter; rewrite keeps to this by using a
    // temporary within one expression.
    const OptionEnv& env_;
};

TermP rewrite(const OptionEnv& env, const OptionIndex& index, const TermP& t) {
    return OptionRewriter(env).rewrite(index, t);
}

}  // namespace

// ---- names ----

bool wrap_iterfct(const std::string& s) { return is(s, "'prelude") || is(s, "'interlude") || is(s, "'postlude"); }
bool iteration_name(const std::string& s) { return is_iteration_only(s) || wrap_iterfct(s); }
bool strategy_name(const std::string& s) { return is(s, "'strategy"); }

// ---- globals ----

Value push_X(int slot, Value v) {
    // The old value has to be read before the slot is overwritten, as it is what the caller will
    // later hand to pop_X.
    Value old = Environnement::get_varidx(slot);
    Environnement::set_varidx(slot, std::move(v));
    return old;
}
void pop_X(int slot, Value v) { Environnement::set_varidx(slot, std::move(v)); }
Value get_tau() { return Environnement::get_varidx(tau_slot_); }
void set_tau(Value v) { Environnement::set_varidx(tau_slot_, std::move(v)); }
int iteration_slot() { return iteration_slot_; }
int strategy_slot() { return strategy_slot_; }
int tau_slot() { return tau_slot_; }

const TermP& default_lude() { return default_lude_; }
const TermP& default_fixpoint_test() { return default_fixpoint_test_; }
const Value& strategy_runner() { return strategy_runner_; }
const Value& iter_runner() { return iter_runner_; }
const Value& fixpoint_runner() { return fixpoint_runner_; }

// ---- checks ----

Funct* check_lude(const Value& v) {
    if (v.is_funct()) return v.as_funct();
    // The exception carries this fixed text alone; the offending value is shown on stderr.
    static const char* const msg = "Error: bad argument. A function is expected for pre/inter/post-lude.";
    to_stderr(std::string(msg) + "\nGot:\t" + shown(v) + "\n");
    throw Global::Erreur(msg);
}

Funct* check_predicate(const Value& v) {
    if (v.is_funct()) return v.as_funct();
    static const char* const msg = "Error: bad argument. A function is expected for the predicate in guarded fixpoint.";
    to_stderr(std::string(msg) + "\nGot:\t" + shown(v) + "\n");
    throw Global::Erreur(msg);
}

void err_too_much_arg_for_iteration(const TermP& head) {
    std::string msg = "Error: iteration of function " + Printer_term::term_to_string(head) + " takes only one argument";
    to_stderr(msg + "\n");
    throw Global::Erreur(msg);
}

void check_no_option(const TermP& head, const ApplicationOptions& opts) {
    // The other kinds carry no names, so there is nothing to refuse.
    if (opts.kind != AppOptKind::OptionList) return;
    for (size_t k = 0; k < opts.list.size(); ++k) {
        const std::string& name = opts.list[k].first;
        if (iteration_name(name) || strategy_name(name)) continue;
        static const char* const msg = "Error: cannot use optionnal argument with an expression as a function head";
        std::string text = std::string(msg) + "\nGot\thead:" + Printer_term::term_to_string(head) + "\n";
        // Lists the refused option and whatever follows it in the list, built-in names included;
        // entries before it have passed the test and are left out.
        for (size_t j = k; j < opts.list.size(); ++j)
            text += "\targ: " + opts.list[j].first + " = " + Printer_term::term_to_string(opts.list[j].second) + "\n";
        to_stderr(text);
        throw Global::Erreur(msg);
    }
}

// ---- searches ----

ApplicationOptions search_iteration(const ApplicationOptions& opts) {
    // A kind other than a list already says which iteration is wanted and goes through unchanged.
    if (opts.kind != AppOptKind::OptionList) return opts;
    // A copy, because a 'fixrule entry is renamed in it.
    std::vector<NamedOption> list = opts.list;
    for (size_t k = 0; k < list.size();) {
        const std::string& name = list[k].first;
        if (is_fixrule_name(name)) {
            to_stderr("Warning: fixrule not yet implemented. Use of 'fixpoint instead\n");
            list[k].first = "'fixpoint";
            // k is not advanced: the renamed entry is examined again, now as 'fixpoint, with its
            // term kept.
            continue;
        }
        ApplicationOptions found;
        if (is_fixpoint_name(name)) {
            const TermP& t = list[k].second;
            // A name without a value arrives as an undefined constant and means a plain fixpoint
            // with the default test; any other term becomes the test itself.
            bool bare = t->kind == TermKind::Cte && t->value.is_undef();
            found = bare ? ApplicationOptions::fixpoint() : ApplicationOptions::guarded(t);
        } else if (is_iter_name(name)) {
            found = ApplicationOptions::iter(list[k].second);
        } else {
            ++k;
            continue;
        }
        // The first iteration entry in the list wins. For f[iter = 3, fixpoint](x) the list is
        // {fixpoint, iter}, so the fixpoint is used and the count dropped with a warning. Scanning
        // from k + 1 is enough, as the entries before k were not iterations; the break limits this
        // to one warning.
        for (size_t j = k + 1; j < list.size(); ++j)
            if (is_iteration_only(list[j].first)) {
                to_stderr("Warning: contradictory iteration specification in function application\n");
                break;
            }
        return found;
    }
    return ApplicationOptions::no_iteration();
}

Value search_strategy(const ApplicationOptions& opts) {
    if (opts.kind == AppOptKind::OptionList)
        for (const NamedOption& o : opts.list) {
            // The strategy is fixed at translation, so an entry whose term is not a constant is
            // passed over and the search goes on.
            if (!strategy_name(o.first) || o.second->kind != TermKind::Cte) continue;
            const Value& v = o.second->value;
            // An integer is taken as the code itself, without a look at the table of names.
            if (v.is_int()) return v;
            if (Valeur::is_symbol(v)) {
                for (const StrategyCode& s : kStrategies)
                    if (v.as_bytes() == s.name) return Value::of_int(s.code);
                warn_unknown_strategy(v.as_bytes());
            }
        }
    // Also the value of an explicit strategy = 0, so the two cannot be told apart afterwards.
    return Value::of_int(0);
}

TermP search_prelude(const ApplicationOptions& opts) { return search_lude(opts, "'prelude"); }
TermP search_interlude(const ApplicationOptions& opts) { return search_lude(opts, "'interlude"); }
TermP search_postlude(const ApplicationOptions& opts) { return search_lude(opts, "'postlude"); }

// ---- translation ----

TermP make_real_apply(const TermP& head, const std::vector<TermP>& args_rev, const ApplicationOptions& opts) {
    TermP prelude = search_prelude(opts);
    TermP interlude = search_interlude(opts);
    TermP postlude = search_postlude(opts);
    Value s = search_strategy(opts);
    TermP S = Terme::cte(s);
    ApplicationOptions k = search_iteration(opts);
    if (k.kind == AppOptKind::NoIteration || k.kind == AppOptKind::OptionList) {
        std::vector<TermP> args = reversed(args_rev);
        // An application needs an argument, so f() is translated as f applied to the dummy value.
        if (args.empty()) args.push_back(Terme::cte(dummy_unit()));
        // With neither iteration nor strategy the term is a direct application, so an ordinary
        // call pays nothing for the option machinery.
        if (s.is_int() && s.as_int() == 0) return Terme::app(head, std::move(args));
        // Head and strategy come first, matching the parameters of run_strategy.
        std::vector<TermP> all = {head, S};
        all.insert(all.end(), args.begin(), args.end());
        return Terme::app(Terme::cte(strategy_runner_), std::move(all));
    }
    // The loop feeds a value back into the function, so it needs one to start from.
    if (args_rev.empty()) err_too_much_arg_for_iteration(head);
    // The front of the list is the last argument written, and that is the one iterated; the
    // earlier ones are applied once beforehand. f[3](a, b) arrives as {b, a}, giving x = b and F =
    // f(a), so f(a) is applied three times starting from b.
    const TermP& x = args_rev.front();
    TermP F = head;
    if (args_rev.size() > 1) F = Terme::app(head, reversed(std::vector<TermP>(args_rev.begin() + 1, args_rev.end())));
    Value runner;
    TermP fourth;
    switch (k.kind) {
        case AppOptKind::FixPoint:
            runner = fixpoint_runner_;
            fourth = default_fixpoint_test_;
            break;
        case AppOptKind::GuardedFixPoint:
            runner = fixpoint_runner_;
            fourth = k.term;
            break;
        // Iter is the one kind left here: NoIteration and OptionList have returned above.
        default:
            runner = iter_runner_;
            fourth = k.term;
            break;
    }
    // The order must match args[0] to args[6] of LoopRunner, which reads them by position.
    return Terme::app(Terme::cte(runner), {prelude, interlude, postlude, fourth, F, S, x});
}

TermP make_application(const TermP& head, const ApplicationOptions& opts, const std::vector<TermP>& args_rev) {
    if (head->kind == TermKind::Id) {
        // Skips check_no_option, since names beyond the built-in ones are legal for this head;
        // update_options refuses those that were not declared.
        if (fct_with_option(head->name)) return wrap_option(head->name, opts, args_rev);
        Environnement::find_or_create_var(head->name);
    }
    check_no_option(head, opts);
    return make_real_apply(head, args_rev, opts);
}

// ---- declared options ----

bool fct_with_option(const std::string& name) { return option_table().mem(name); }

const OptionEntry* find_option_entry(const std::string& name) { return option_table().find_opt(name); }

Value get_option(const OptionCells& values, const Value& i) {
    int32_t k = Valeur::to_int(i);
    // The sign is tested before the cast, which would turn a negative number into a huge index.
    // With two cells, 0 and 1 are accepted.
    if (k < 0 || static_cast<size_t>(k) >= values->size())
        throw Global::Erreur("Error: internal: option cell " + std::to_string(k) + " out of range");
    return (*values)[static_cast<size_t>(k)];
}

Value set_option(const OptionCells& values, const Value& i) {
    int32_t k = Valeur::to_int(i);
    // Checked when the cell number arrives, so the function returned below can index without
    // testing again.
    if (k < 0 || static_cast<size_t>(k) >= values->size())
        throw Global::Erreur("Error: internal: option cell " + std::to_string(k) + " out of range");
    return Valeur::fun_1([values, k](const Value& v) {
        (*values)[static_cast<size_t>(k)] = v;
        return v;
    });
}

void check_new_fct_name_before_definition(const std::string& name) {
    // A name not yet bound has no earlier definition to warn about.
    if (!Environnement::is_defined_var(name)) return;
    Value v = Environnement::get_var(name);
    if (!v.is_undef()) to_stderr("Warning: redefining " + name + " as a function\n");
    if (fct_with_option(name)) {
        to_stderr("Warning: redefining '" + name + "' a function with option may cause troubles\n" +
                  "in the handling of the optional argument of the previous definition\n");
        // Without this, calls to the new definition would still be handled as calls to a function
        // with options. Terms already built keep their cells through their own shared pointer.
        option_table().remove(name);
    }
}

OptionEnv make_option_env(const std::string& name, const std::vector<Declaration>& decls) {
    const size_t n = decls.size();
    OptionIndex index;
    index.reserve(n);
    // A cell's number is the position of its declaration in decls, so the newest declaration has
    // cell 0.
    for (size_t i = 0; i < n; ++i) index.emplace_back(decls[i].first, static_cast<int>(i));
    // The defaults are evaluated before anything is registered, so that a
    // default that fails leaves no half-made entry behind.
    std::vector<Value> defaults;
    defaults.reserve(n);
    for (const Declaration& d : decls) defaults.push_back(is_bare(d.second) ? Value() : Compile::eval(d.second));
    auto values = std::make_shared<std::vector<Value>>(n, Value::undef("initial value for an option"));
    // Goes through find_cell instead of using i directly, so a default lands in the cell its name
    // resolves to. When a name is declared twice, both defaults go to that same cell and the one
    // later in decls remains.
    for (size_t i = 0; i < n; ++i) (*values)[static_cast<size_t>(find_cell(index, decls[i].first))] = defaults[i];
    OptionEnv env{index, getter_term(values), setter_term(values)};
    // The entry shares its cells with the getter and setter terms just made; a separate copy would
    // cut the body off from the values that calls store.
    option_table().replace(name, OptionEntry{values, index});
    return env;
}

TermP make_body_fct(const TermP& getter, const TermP& setter, const OptionIndex& index, const TermP& t) {
    OptionEnv env{index, getter, setter};
    return rewrite(env, index, t);
}

TermRewriter body_rewriter(const OptionEnv& env) {
    // Captures env by value, so the rewriter can outlive the environment it was made from.
    return [env](const TermP& t) { return rewrite(env, env.index, t); };
}

PatternP make_body_pat(const TermRewriter& rw, const PatternP& p) {
    // The recursion is as deep as the pattern is nested.
    Global::check_stack();
    switch (p->kind) {
        // Guards are the terms rewritten within a pattern; the other cases rebuild their node
        // around rewritten children, with names, iterators and relations carried over.
        case PatKind::GuardedPat: return Terme::guardedpat(make_body_pat(rw, p->left), rw(p->guard));
        case PatKind::AsPat: return Terme::aspat(p->name, make_body_pat(rw, p->left));
        case PatKind::IterPat: return Terme::iterpat(p->iter, make_body_pat(rw, p->left));
        case PatKind::CommaPat:
            return Terme::commapat(p->relation, p->as_name, make_body_pat(rw, p->left), make_body_pat(rw, p->right));
        case PatKind::OrPat: return Terme::orpat(make_body_pat(rw, p->left), make_body_pat(rw, p->right));
        // Other kinds are returned as they are, shared with the original pattern.
        default: return p;
    }
}

Terme::TransRule make_body_rule(const TermRewriter& rw, const Terme::TransRule& r) {
    Terme::TransRule out = r;
    out.rhs = rw(r.rhs);
    // The rule's properties are completed in place, as the compiler of the
    // rule does later.
    if (r.props) {
        // The copy in out points to the same properties as r, so the caller's rule sees the
        // rewritten rate and probability too, while its right-hand side and pattern stay as they
        // were.
        Terme::RuleProperty& rp = *r.props;
        // With rate_kind 0 the rate term is left alone, even if there is one.
        if (rp.rate_kind != 0 && rp.rate_term) rp.rate_term = rw(rp.rate_term);
        if (rp.probability && rp.probability->kind == Terme::Probability::PExp && rp.probability->t)
            rp.probability->t = rw(rp.probability->t);
    }
    out.pattern = make_body_pat(rw, r.pattern);
    return out;
}

TermP process_option_fct(const std::string& name, const std::vector<Declaration>& decls, const TermP& body) {
    OptionEnv env = make_option_env(name, decls);
    return rewrite(env, env.index, body);
}

std::vector<Terme::TransRule> process_option_trans(const std::string& name, const std::vector<Declaration>& decls,
                                                   const std::vector<Terme::TransRule>& rules) {
    OptionEnv env = make_option_env(name, decls);
    // One rewriter serves the whole list, so the rules of a transformation share the same option
    // cells.
    TermRewriter rw = body_rewriter(env);
    std::vector<Terme::TransRule> out;
    out.reserve(rules.size());
    for (const Terme::TransRule& r : rules) out.push_back(make_body_rule(rw, r));
    return out;
}

std::vector<TermP> update_options(const std::string& name, const OptionEntry& entry,
                                  const std::vector<NamedOption>& list) {
    // Built on the entry's own cells, the ones the body's getter reads.
    TermP setter = setter_term(entry.values);
    std::vector<TermP> updates;
    for (const NamedOption& o : list) {
        // Built-in names were consumed by make_real_apply. They are skipped before the lookup, so
        // an option declared under such a name is not updated here.
        if (iteration_name(o.first) || strategy_name(o.first)) continue;
        int i = find_cell(entry.index, o.first);
        if (i < 0) throw Global::Erreur("Error: function " + name + " does not have optional argument: " + o.first);
        // For an option in cell 1 called with 5, this is setter(1, 5).
        updates.push_back(Terme::app(setter, {Terme::cte(Value::of_int(i)), o.second}));
    }
    return updates;
}

TermP wrap_option(const std::string& name, const ApplicationOptions& opts, const std::vector<TermP>& args_rev) {
    // Built from the whole option list, since iteration and strategy apply to this head as to any
    // other; the declared names are ignored there.
    TermP a = make_real_apply(Terme::id(name), args_rev, opts);
    if (opts.kind != AppOptKind::OptionList || opts.list.empty()) return a;
    const OptionEntry* entry = find_option_entry(name);
    if (!entry) return a;
    std::vector<TermP> updates = update_options(name, *entry, opts.list);
    // Wraps from the last update to the first, which leaves updates[0] outermost: u0 and u1 around
    // the application a give fby(u0, fby(u1, a)).
    for (size_t k = updates.size(); k-- > 0;) a = Terme::fby(updates[k], a);
    return a;
}

// ---- start-up ----

void init() {
    Global::register_version("$RCSfile: options.cpp,v $", "$Revision: 1.1 $", "$Date: 2026-12-21 14:00:00 $");
    iteration_slot_ = Environnement::addenv_unique("'iteration", true, Value::of_int(1));
    strategy_slot_ = Environnement::addenv_unique("'strategy", true, Value::of_int(0));
    tau_slot_ = Environnement::addenv_unique("'tau", true, Value::of_float(0.0));
    // Runners and default terms are made on the first call and kept on later ones, because terms
    // already generated hold them as constants. A repeated init still rebinds the globals and
    // empties the option table.
    if (!strategy_runner_.is_funct()) {
        strategy_runner_ = Valeur::fun_3(run_strategy);
        strategy_runner_.as_funct()->make_immortal();
        iter_runner_ = permanent(new LoopRunner(Loop::Count));
        fixpoint_runner_ = permanent(new LoopRunner(Loop::Fixpoint));
        default_lude_ = Terme::cte(Valeur::fun_1([](const Value& x) { return x; }));
        // Takes two arguments one after the other, which is how iterate_to_fixpoint calls its
        // test.
        default_fixpoint_test_ = Terme::cte(
            Valeur::fun_2([](const Value& a, const Value& b) { return Dispatch_sig::equalVyrVal(a, b); }));
    }
    delete option_table_;
    option_table_ = new OptionTable(101);
}

}  // namespace Options
