/*
 * Binds names to slots of var_env through two tables that mirror each other, name to binding and
 * slot to name, and hands out slots in increasing order. Lookups funnel through find_binding or an
 * exact search, and creation through create_binding, which keeps the tables, the counter and the
 * vector in step. Tracing swaps a slot's function for a wrapper that prints each call, and keeps
 * the original aside until it is put back. The handler functions swap the one current error
 * handler, which index_var also calls for an unknown name.
 */
#include "core/environnement.h"

#include <cstdio>
#include <cstdlib>

#include "core/global.h"

namespace Environnement {

namespace {

constexpr int kTableBuckets = 101;
constexpr int kInitialCapacity = 256;
constexpr int kGrowth = 512;
constexpr int kSavedChunk = 101;

NameTable* names = nullptr;
SlotTable* slots = nullptr;
int next_slot = 0;
// Equals the length of var_env, and next_slot stays below it between calls, so the next binding
// finds its slot already there.
int cap = 0;

// Tracing state: traced name to its entry of the saved functions.
struct Saved {
    Rc<Funct> f;
    bool impure;
};
// Maps a traced name to its index in saved, not to its slot in var_env.
Hash::Table<std::string, int>* traced = nullptr;
// Like var_env, these hold values and are never destroyed.
std::vector<std::optional<Saved>>& saved = *new std::vector<std::optional<Saved>>();
Value& default_handler = *new Value();

// Every entry point works on an initialised environment, even in a program
// (a unit test) that did not run the start-up sequence.
inline void ensure() {
    // The names pointer doubles as the initialised flag. Since init sets it before adding its own
    // bindings, their calls to ensure do not start init again.
    if (!names) init();
}

Value fresh_slot_value() { return Value::undef(Valeur::uninitialized_reason()); }

// Runs after each new binding rather than before one. With 256 slots, filling slot 255 brings the
// counter to 256, so the vector grows at once to 768. The resize may move the values, which ends
// any reference held into var_env.
void grow_if_full() {
    if (next_slot < cap) return;
    cap += kGrowth;
    var_env.resize(static_cast<size_t>(cap), fresh_slot_value());
}

// The caller must have checked that name is not bound. The value can be written before the growth
// step, because the slot handed out is below the current length.
int create_binding(const std::string& name, bool impure, Value v) {
    int slot = next_slot;
    names->add(name, Binding{slot, impure});
    slots->add(slot, name);
    var_env[static_cast<size_t>(slot)] = std::move(v);
    ++next_slot;
    grow_if_full();
    return slot;
}

int create_var(const std::string& name) {
    // The undefined value carries the variable's own name, so a read before the first assignment
    // can be told from a slot that was never bound.
    return create_binding(name, true, Value::undef("uninitialized var: " + name + " "));
}

// The handler step shared with the error path: the handler must be a
// function value.
Value apply_handler(const std::string& msg) {
    const Value& h = Valeur::current_error_handler;
    if (!h.is_funct()) Valeur::error_bad_type("funct", h);
    Value keep = h;  // the handler may replace itself while it runs
    return keep.as_funct()->call(Value::string(msg));
}

// A negative depth counts as 0, since its conversion to size_t would ask for an enormous string.
// At depth 2 the result is six blanks.
std::string indentation() { return std::string(static_cast<size_t>(trace_depth > 0 ? trace_depth : 0) * 3, ' '); }

// Printed values may hold any byte, NUL included.
void put_out(const std::string& s) { std::fwrite(s.data(), 1, s.size(), stdout); }
void put_err(const std::string& s) { std::fwrite(s.data(), 1, s.size(), stderr); }

struct TraceWrapper final : Funct {
    Rc<Funct> f;
    std::string label;
    TraceWrapper(Rc<Funct> g, std::string l) : f(std::move(g)), label(std::move(l)) {}
    Value call(const Value& x) override {
        // Wrappers can nest as deeply as the traced function recurses, so the stack is polled on
        // entry.
        Global::check_stack();
        std::string text = label + "(" + Valeur::forward_prsvalue(x) + ")";
        put_out(indentation() + text + " ->\n");
        ++trace_depth;
        // The traced function may untrace itself while it runs, which can release this wrapper.
        // The local reference keeps the target alive, and after the call only locals and globals
        // are read.
        Rc<Funct> keep = f;
        Value r = keep->call(x);
        --trace_depth;
        put_out(indentation() + text + " <- " + Valeur::forward_prsvalue(r) + "\n");
        // A function result is wrapped in turn, with the text so far as its label, so a curried
        // call stays traced to its last argument: f applied to 1 prints as f(1), and the function
        // it returns, applied to 2, as f(1)(2).
        if (r.is_funct()) return tracing_wrapper(Rc<Funct>(r.as_funct()), text);
        return r;
    }
};

Value beep(const Value& x) {
    std::fputs("\n########### BEEP #########\n", stdout);
    ++beep_counter;
    std::fputs("\n", stdout);
    std::fflush(stdout);
    // The argument comes back unchanged, so a beep can be put around an expression without
    // altering its result.
    return x;
}

Value beep_cpt(const Value&) { return Value::of_int(beep_counter); }

Value beep_cpt_reset(const Value&) {
    beep_counter = 0;
    return Value::of_int(0);
}

// Goes through get_var, so a string that names nothing takes the error path of index_var.
Value getvar(const Value& v) {
    if (!v.is_string()) Valeur::error_bad_type("string", v);
    return get_var(v.as_bytes());
}

}  // namespace

std::vector<Value>& var_env = *new std::vector<Value>();
int trace_depth = 0;
int beep_counter = 0;

const char* const copyright_text =
    "\n"
    "VYR: an interpreter for the VYR language of collections and transformations.\n"
    "\n"
    "Copyright (c) the VYR authors.\n"
    "\n"
    "This program is free software: you may use, copy, modify and distribute it\n"
    "under the terms of the licence that comes with it.\n"
    "\n"
    "This program is distributed in the hope that it will be useful, but WITHOUT\n"
    "ANY WARRANTY; without even the implied warranty of MERCHANTABILITY or FITNESS\n"
    "FOR A PARTICULAR PURPOSE.  See the licence for more details.\n";

NameTable& name_table() {
    ensure();
    return *names;
}
SlotTable& slot_table() {
    ensure();
    return *slots;
}
int counter() {
    ensure();
    return next_slot;
}
int capacity() {
    ensure();
    return cap;
}

// Returns a copy of the binding, which stays usable when the table changes afterwards. The
// apostrophe form is not tried.
std::optional<Binding> find_exact(const std::string& name) {
    ensure();
    if (const Binding* b = names->find_opt(name)) return *b;
    return std::nullopt;
}

std::optional<Binding> find_binding(const std::string& name) {
    ensure();
    if (const Binding* b = names->find_opt(name)) return *b;
    if (const Binding* b = names->find_opt("'" + name)) return *b;
    return std::nullopt;
}

// The handler is run for its effects and its result is dropped: an unknown name ends in an
// exception on both paths. With abort_on_error set, the handler is not called at all.
int index_var(const std::string& name) {
    if (std::optional<Binding> b = find_binding(name)) return b->slot;
    if (!Global::silent_error) {
        // Pending output goes out first, so that the message appears after what the program had
        // already printed.
        Global::flush_all();
        put_err("Error: unknown global variable: " + name + "\n");  // a name from 'getvar may hold any byte
    }
    std::string msg = "Unknown global variable: " + name;
    if (Global::abort_on_error) throw Global::Erreur(msg);
    apply_handler(msg);
    // No slot can stand for a name that is not bound, whatever the handler said.
    throw Global::Erreur(msg + " (irrecoverable error)");
}

int index_cte(const std::string& name) {
    ensure();
    if (const Binding* b = names->find_opt(name)) {
        if (b->impure) throw Global::Erreur("Error: identifier " + name + " is a impure, not a pure constant");
        return b->slot;
    }
    if (const Binding* b = names->find_opt("'" + name)) {
        if (b->impure) throw Global::Erreur("Error: identifier " + name + " is an impure variable, not a pure constant");
        return b->slot;
    }
    std::fprintf(stderr, "\nError: unknown constante: %s\n", name.c_str());
    std::fflush(stderr);
    throw Global::Erreur("Unknown cte: " + name);
}

bool is_defined_var(const std::string& name) { return find_binding(name).has_value(); }

bool is_pur(const std::string& name) {
    std::optional<Binding> b = find_binding(name);
    return b && !b->impure;
}

Value get_var(const std::string& name) { return var_env[static_cast<size_t>(index_var(name))]; }

std::string name_of_var(int slot) {
    // Tracing changes the binding of a name but not this table, so a traced slot still gives its
    // name.
    ensure();
    if (const std::string* n = slots->find_opt(slot)) return *n;
    return "?var?";
}

int find_or_create_var(const std::string& name) {
    if (std::optional<Binding> b = find_binding(name)) return b->slot;
    // Reached only when neither form is bound. A missing system name is an error here, because
    // such names come only from addenv or addenv_unique.
    if (!name.empty() && name[0] == '\'') throw Global::Erreur("Error: cannot create system var: " + name);
    return create_var(name);
}

int find_or_create_user_var(const std::string& name) {
    ensure();
    // Only the exact name counts, unlike in find_or_create_var. For an unbound beep, that function
    // returns the slot of 'beep, while this one makes a new variable and leaves the system binding
    // untouched.
    if (const Binding* b = names->find_opt(name)) return b->slot;
    if (!name.empty() && name[0] == '\'') throw Global::Erreur("Error: cannot create system variable: " + name);
    return create_var(name);
}

int addenv(const std::string& name, bool impure, Value v) {
    ensure();
    if (const Binding* b = names->find_opt(name)) {
        // The purity of the existing binding decides, not the argument: for a constant that is
        // already bound, the impure parameter is ignored.
        if (b->impure)
            throw Global::Erreur("Error: cannot add to env existing variable: " + name + " with pure mode");
        int slot = b->slot;
        var_env[static_cast<size_t>(slot)] = std::move(v);
        return slot;
    }
    return create_binding(name, impure, std::move(v));
}

int addenv_unique(const std::string& name, bool impure, Value v) {
    ensure();
    if (names->mem(name)) throw Global::Erreur("Internal error: addenv_unique: " + name + " already exists");
    return create_binding(name, impure, std::move(v));
}

// ---- tracing ----

Value tracing_wrapper(const Rc<Funct>& f, const std::string& label) {
    return Value::funct(new TraceWrapper(f, label));
}

bool is_traced(const std::string& name) {
    ensure();
    return traced->mem(name);
}

void trace_fct(const std::string& name) {
    ensure();
    // A second wrapper would print each call twice and save the first wrapper as if it were the
    // original, so a repeated request only warns.
    if (traced->mem(name)) {
        std::fprintf(stderr, "Warning: function %s already traced\n", name.c_str());
        std::fflush(stderr);
        return;
    }
    std::optional<Binding> b = find_binding(name);
    if (!b) {
        std::fprintf(stderr, "\nError: cannot trace unknown global variable: %s\n", name.c_str());
        throw Global::Erreur("Cannot trace unknown variable: " + name);
    }
    // This is a reference into var_env, so the function is taken into its own counted reference
    // below, before the slot is overwritten.
    const Value& current = var_env[static_cast<size_t>(b->slot)];
    if (!current.is_funct()) {
        std::string msg = "Error: cannot trace the non-fonctional value " + name;
        std::fprintf(stderr, "%s\n", msg.c_str());
        throw Global::Erreur(msg);
    }
    Rc<Funct> f(current.as_funct());
    // Takes the first free entry, so those released by untrace_fct are used again. When all 101
    // are taken, the vector grows by 101 and the new entry is number 101.
    size_t entry = 0;
    while (entry < saved.size() && saved[entry]) ++entry;
    if (entry == saved.size()) saved.resize(saved.size() + kSavedChunk);
    saved[entry] = Saved{f, b->impure};
    traced->replace(name, static_cast<int>(entry));
    // Compiled code must read the slot at every use to see the wrapper.
    names->replace(name, Binding{b->slot, true});
    // The slot number does not change, so code that reads the variable by number meets the wrapper
    // from its next read.
    var_env[static_cast<size_t>(b->slot)] = tracing_wrapper(f, name);
    std::fprintf(stderr, "Function %s is traced\n", name.c_str());
}

void untrace_fct(const std::string& name) {
    ensure();
    const int* e = traced->find_opt(name);
    if (!e) {
        std::fprintf(stderr, "Warning: function %s is not traced\n", name.c_str());
        return;
    }
    size_t entry = static_cast<size_t>(*e);
    // Resolved before anything is changed, so a failure here or in the check below leaves the
    // trace in place.
    int slot = index_var(name);
    if (entry >= saved.size() || !saved[entry])
        throw Global::Erreur("Erreur: internal error: " + name + " is both traced and not saved");
    Saved s = *saved[entry];
    names->replace(name, Binding{slot, s.impure});
    // Puts back the function saved when tracing began, whatever the slot holds by now, just as the
    // line above puts back the purity of that time.
    var_env[static_cast<size_t>(slot)] = Value::funct(s.f);
    traced->remove(name);
    // Frees the entry for the next trace and drops its reference to the function.
    saved[entry].reset();
    std::fprintf(stderr, "Function %s is untraced\n", name.c_str());
}

Value _traceFctCall_string(const std::string& s) {
    trace_fct(s);
    return Value::undef("'trace");
}

Value _untraceFctCall_string(const std::string& s) {
    untrace_fct(s);
    return Value::undef("'untrace");
}

// ---- error handler ----

Value default_error_handler(const Value& v) {
    if (v.is_string()) {
        std::string m = v.as_bytes();
        Global::flush_all();
        if (Global::exit_on_error) {
            put_err("\nErrors are fatal (" + m + ").\nAbort.\n");
            std::fflush(stderr);
            Global::exit_program(1);
        }
        if (!Global::silent_error) {
            std::fputs("Evaluation continue with an undef value.\n", stderr);
            std::fflush(stderr);
        }
        return Value::undef(m);
    }
    // The error path only passes texts, but the handler is a value a
    // program can call with anything: an error of the sentence, not the end
    // of the interpreter.
    throw Global::Erreur("Internal Error: bad argument type for the default error handler");
}

const Value& default_error_handler_value() {
    // Built on first use and then kept, even across a new call of init, so that handlers can be
    // compared by identity.
    if (!default_handler.is_funct()) default_handler = Valeur::fun_1(default_error_handler);
    return default_handler;
}

Value _setCurrentErrorHandler_funct(Funct* f) {
    // Copied before the assignment, so the caller gets the old handler and can install it again
    // later.
    Value previous = Valeur::current_error_handler;
    Valeur::current_error_handler = Value::funct(f);
    return previous;
}

Value resetCurrentErrorHandler(const Value&) {
    Value previous = Valeur::current_error_handler;
    Valeur::current_error_handler = default_error_handler_value();
    return previous;
}

void init() {
    Global::register_version("$RCSfile: environnement.cpp,v $", "$Revision: 1.1 $", "$Date: 2026-12-21 14:00:00 $");
    delete names;
    delete slots;
    delete traced;
    // The tables and the slots must exist before the bindings below, which write to all three.
    names = new NameTable(kTableBuckets);
    slots = new SlotTable(kTableBuckets);
    next_slot = 0;
    cap = kInitialCapacity;
    var_env.assign(static_cast<size_t>(cap), fresh_slot_value());

    addenv_unique("'copyright", false, Value::string(copyright_text));
    addenv_unique("'beep", true, Valeur::fun_1(beep));
    addenv_unique("'beep_cpt", true, Valeur::fun_1(beep_cpt));
    addenv_unique("'beep_cpt_reset", true, Valeur::fun_1(beep_cpt_reset));
    addenv_unique("'getvar", false, Valeur::fun_1(getvar));

    // The old table was deleted above and the pointer is stale until this line, so nothing in
    // between may ask whether a name is traced.
    traced = new Hash::Table<std::string, int>(kTableBuckets);
    saved.assign(kSavedChunk, std::nullopt);
    trace_depth = 0;
    beep_counter = 0;

    Valeur::current_error_handler = default_error_handler_value();
}

}  // namespace Environnement
