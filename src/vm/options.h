// Application options and declared optional arguments (module Options).
//
// An application may carry an option part between its head and its
// arguments: f[3](x) iterates f three times, f[*](x) to a fixpoint, and
// f[iter = n, prelude = p, interlude = q, postlude = r, strategy = s](x)
// combines an iteration with functions run before, between and after the
// applications and with the rule-application strategy of the call.  The
// front end hands the head, the option part and the arguments of every
// parenthesised application to make_application, at parse time, and gets
// back an ordinary term; the run-time work is done by three function values
// (the runners) that the term holds as constants.
//
// A function, transformation or patch may also declare options of its own
// with defaults (fun f[a = 1, b](x) = ...).  Inside its body a declared
// name reads the option's current cell and an assignment writes it; a call
// f[a = 5](x) stores 5 before applying f, and the value persists.
//
// The module owns the globals 'iteration, 'strategy and 'tau.  A runner
// sets them for the time of its call and always puts them back when the
// call ends, normally or by any exception: an iterated call that fails must
// not leave the next transformation running under its strategy.
//
// Lists that come from the front end (options, arguments, declarations)
// are in the reverse of the order of writing, newest first.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/valeur.h"
#include "vm/rebind.h"
#include "vm/terme.h"

namespace Options {

using Terme::TermP;

// ---- application options ----

enum class AppOptKind : uint8_t { OptionList, FixPoint, Iter, GuardedFixPoint, NoIteration };

// A named option: its name and its term (a bare name o stands for
// o = the constant undefined value with the empty reason).
using NamedOption = std::pair<std::string, TermP>;

struct ApplicationOptions {
    AppOptKind kind = AppOptKind::OptionList;
    std::vector<NamedOption> list;  // OptionList, newest first
    TermP term;                     // Iter (the count), GuardedFixPoint (the test)

    static ApplicationOptions options(std::vector<NamedOption> l) {
        return {AppOptKind::OptionList, std::move(l), {}};
    }
    static ApplicationOptions none() { return options({}); }
    static ApplicationOptions fixpoint() { return {AppOptKind::FixPoint, {}, {}}; }
    static ApplicationOptions iter(TermP n) { return {AppOptKind::Iter, {}, std::move(n)}; }
    static ApplicationOptions guarded(TermP t) { return {AppOptKind::GuardedFixPoint, {}, std::move(t)}; }
    static ApplicationOptions no_iteration() { return {AppOptKind::NoIteration, {}, {}}; }
};

// The entry point of the front end: the term of head applied to the
// arguments (newest first) with the option part.  A head that is a global
// name not yet bound gets a slot (a later definition fills it).
TermP make_application(const TermP& head, const ApplicationOptions& opts, const std::vector<TermP>& args_rev);
// The translation of the built-in options alone.
TermP make_real_apply(const TermP& head, const std::vector<TermP>& args_rev, const ApplicationOptions& opts);
// Refuses an option list naming anything but the built-in options.
void check_no_option(const TermP& head, const ApplicationOptions& opts);

ApplicationOptions search_iteration(const ApplicationOptions& opts);
Value search_strategy(const ApplicationOptions& opts);
TermP search_prelude(const ApplicationOptions& opts);
TermP search_interlude(const ApplicationOptions& opts);
TermP search_postlude(const ApplicationOptions& opts);

// An iteration or lude name; a lude name; a strategy name (each with or
// without its apostrophe).
bool iteration_name(const std::string& s);
bool wrap_iterfct(const std::string& s);
bool strategy_name(const std::string& s);

// The host function of a lude or of a fixpoint test, or the error.
Funct* check_lude(const Value& v);
Funct* check_predicate(const Value& v);

// Sets a global slot and returns its previous value; puts a value back.
Value push_X(int slot, Value v);
void pop_X(int slot, Value v);
Value get_tau();
void set_tau(Value v);
int iteration_slot();
int strategy_slot();
int tau_slot();

[[noreturn]] void err_too_much_arg_for_iteration(const TermP& head);

// The constants that generated terms hold.
const TermP& default_lude();
const TermP& default_fixpoint_test();
const Value& strategy_runner();  // (head, strategy, argument)
const Value& iter_runner();      // (prelude, interlude, postlude, count, function, strategy, argument)
const Value& fixpoint_runner();  // (prelude, interlude, postlude, test, function, strategy, argument)

// ---- declared optional arguments ----

// A declaration: the option's name and its default term (null, or the
// constant plain undefined value, for a bare name).
using Declaration = std::pair<std::string, TermP>;
// Option name to cell number, newest declaration first.
using OptionIndex = Rebind::Index;
using OptionCells = std::shared_ptr<std::vector<Value>>;

struct OptionEntry {
    OptionCells values;
    OptionIndex index;
};

// Called by the front end before any definition of a function,
// transformation or patch by name: warns about a redefinition and forgets
// the options of the previous definition.  Never fails.
void check_new_fct_name_before_definition(const std::string& name);

// Registers the options declared under name and returns the body rewritten
// to read and assign them.  The defaults are evaluated first, in list
// order; when one fails, nothing is registered.
TermP process_option_fct(const std::string& name, const std::vector<Declaration>& decls, const TermP& body);
std::vector<Terme::TransRule> process_option_trans(const std::string& name, const std::vector<Declaration>& decls,
                                                   const std::vector<Terme::TransRule>& rules);

// The rewriting of one term of a body for the options of one definition.
struct OptionEnv {
    OptionIndex index;
    TermP getter;
    TermP setter;
};
using TermRewriter = std::function<TermP(const TermP&)>;

// The hook for patches, whose rules the patch engine defines: registers
// the options and calls rewrite_rule on each rule with the rewriter of the
// rule's terms (guards, right-hand side, the guards of the pattern's
// elements), collecting the rewritten rules in the same order.
template <class Rule, class RewriteRule>
std::vector<Rule> process_option_patch(const std::string& name, const std::vector<Declaration>& decls,
                                       const std::vector<Rule>& rules, RewriteRule&& rewrite_rule);

OptionEnv make_option_env(const std::string& name, const std::vector<Declaration>& decls);
TermP make_body_fct(const TermP& getter, const TermP& setter, const OptionIndex& index, const TermP& t);
TermRewriter body_rewriter(const OptionEnv& env);
Terme::PatternP make_body_pat(const TermRewriter& rw, const Terme::PatternP& p);
Terme::TransRule make_body_rule(const TermRewriter& rw, const Terme::TransRule& r);

bool fct_with_option(const std::string& name);
const OptionEntry* find_option_entry(const std::string& name);
// What the getter and setter terms call.
Value get_option(const OptionCells& values, const Value& i);
Value set_option(const OptionCells& values, const Value& i);

TermP wrap_option(const std::string& name, const ApplicationOptions& opts, const std::vector<TermP>& args_rev);
std::vector<TermP> update_options(const std::string& name, const OptionEntry& entry,
                                  const std::vector<NamedOption>& list);

// Start-up: binds 'iteration (1), 'strategy (0) and 'tau (0.0), keeps their
// slots, builds the runners and empties the table of declared options.
void init();

// ---- template implementation ----

template <class Rule, class RewriteRule>
std::vector<Rule> process_option_patch(const std::string& name, const std::vector<Declaration>& decls,
                                       const std::vector<Rule>& rules, RewriteRule&& rewrite_rule) {
    OptionEnv env = make_option_env(name, decls);
    TermRewriter rw = body_rewriter(env);
    std::vector<Rule> out;
    out.reserve(rules.size());
    for (const Rule& r : rules) out.push_back(rewrite_rule(rw, r));
    return out;
}

}  // namespace Options
