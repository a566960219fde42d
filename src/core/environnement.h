// The global environment: every global name (builtins, operators, system
// variables, user definitions) is bound to a numbered slot of one growing
// vector of values, var_env.  The compiler resolves names to slots once and
// the evaluator reads and writes slots by number.
//
// A binding is pure (a constant, read once by the compiler) or impure (a
// variable, read at every use); it is stored as the boolean `impure`.
// Names that begin with an apostrophe are system names; a lookup tries the
// name as written, then with an apostrophe in front, so that a user binding
// of a plain name hides the builtin of the same name.
//
// var_env is extended by 512 slots as soon as the counter of used slots
// reaches its length: never keep a reference or an iterator into it across
// anything that can create a binding (an evaluation, a compilation); access
// it by slot number.
//
// The module also traces global functions and owns the default error
// handler and the handler builtins.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/hash.h"
#include "core/valeur.h"

namespace Environnement {

struct Binding {
    int slot;
    bool impure;
};

using NameTable = Hash::Table<std::string, Binding>;
using SlotTable = Hash::Table<int, std::string>;

// Name to (slot, purity); read directly by the loop, the listings, the
// completion module, the parser and the type declarations.
NameTable& name_table();
// Slot number to name.
SlotTable& slot_table();

// The slot values.  Slots never given a value hold an undefined value.
// (The vector itself is never destroyed: values must not be released after
// the deferred-destruction machinery has gone at program exit.)
extern std::vector<Value>& var_env;
// The next free slot number (slots are never reused) and the current
// length of var_env.
int counter();
int capacity();

// ---- lookup ----

// The slot of name, else of "'" + name; reports an unknown name through
// the error handler and then raises Global::Erreur in any case.
int index_var(const std::string& name);
// The slot of a pure binding (the compiler's constant references).
int index_cte(const std::string& name);
// Whether name or "'" + name is bound.
bool is_defined_var(const std::string& name);
// Whether the binding found for name (else "'" + name) is pure; false when
// neither is bound.
bool is_pur(const std::string& name);
// The binding of name exactly as written, if any.
std::optional<Binding> find_exact(const std::string& name);
// The binding of name, else of "'" + name, if any.
std::optional<Binding> find_binding(const std::string& name);
// The value of index_var(name).
Value get_var(const std::string& name);
inline const Value& get_varidx(int slot) { return var_env[static_cast<size_t>(slot)]; }
inline void set_varidx(int slot, Value v) { var_env[static_cast<size_t>(slot)] = std::move(v); }
// The name bound to slot, or "?var?".
std::string name_of_var(int slot);

// ---- creation ----

// The slot of name, else of "'" + name; creates an impure binding for a
// plain name that is not bound (system names cannot be created).
int find_or_create_var(const std::string& name);
// The slot of name exactly; creates an impure binding when it is not bound,
// which then hides a builtin of the same name.
int find_or_create_user_var(const std::string& name);
// Binds name to v: a new name gets a new slot with the given purity; an
// existing constant has its value replaced (its slot and purity kept); an
// existing variable is refused.  Returns the slot.
int addenv(const std::string& name, bool impure, Value v);
// Binds a name that must not be bound yet; returns the new slot.
int addenv_unique(const std::string& name, bool impure, Value v);

// ---- tracing ----

// Current depth of traced calls (three blanks of indentation per unit); the
// loop resets it to 0 before each sentence.  A traced call that raises
// leaves it increased.
extern int trace_depth;
void trace_fct(const std::string& name);
void untrace_fct(const std::string& name);
bool is_traced(const std::string& name);
// The builtins 'trace and 'untrace on a string.
Value _traceFctCall_string(const std::string& s);
Value _untraceFctCall_string(const std::string& s);
// A function value that traces each application of f under label.
Value tracing_wrapper(const Rc<Funct>& f, const std::string& label);

// ---- error handler ----

// The default error handler (a host function; its value is installed at
// start-up as the current error handler).
Value default_error_handler(const Value& v);
// The default handler as a function value (always the same object).
const Value& default_error_handler_value();
// 'set_error_handler on a function: installs f, returns the previous handler.
Value _setCurrentErrorHandler_funct(Funct* f);
// 'reset_default_error_handler: reinstalls the default, returns the previous
// handler; x is ignored.
Value resetCurrentErrorHandler(const Value& x);

// ---- system bindings ----

// The beep counter read by 'beep_cpt.
extern int beep_counter;
// The legal notice bound to 'copyright.
extern const char* const copyright_text;

// Start-up: the tables, the 256 first slots, the five system bindings
// 'copyright, 'beep, 'beep_cpt, 'beep_cpt_reset, 'getvar (slots 0 to 4),
// the tracing state, and the default error handler made current.  Calling
// it again starts from an empty environment.
void init();

}  // namespace Environnement
