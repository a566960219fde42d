// Global flags and shared cells: the interpreter parameters that many
// modules read, the version registry, the hooks through which early modules
// reach late ones, and the guard against unbounded recursion.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "core/failure.h"
#include "core/hash.h"
#include "core/valeur.h"

namespace Global {

// Interpreter parameters.  Those that the set command writes have a row in
// the parameter table below, which also gives their defaults; the
// parameters of the graph, cell and patch engines are theirs and register
// their rows from their modules' start-up.
inline bool trace_opt = false;
inline bool trace_input = false;
inline int match_random = 0;
inline bool abort_on_error = true;
inline bool silent_error = false;
inline bool exit_on_error = false;
inline int random_string_length = 11;
inline bool check_arg_type = true;
inline bool line_editing = true;
// Parameters of the transformation engine, written by the set command and
// read by the engine.
inline bool opt_ac = true;
inline bool opt_bag_matching = true;
// The collision function of group-based field construction: a function
// value of two arguments, or undefined for the default (two equal values
// give that value, two different ones fail).
inline Value gbf_collision;

// The parameter table: one row a parameter of the set command, in the order
// of their names.  The set command finds the row by name and writes the cell
// after converting the value by the cell's type: a truth value for bool, an
// int, a string, a function for Value (or, with a setter, whatever the
// setter accepts).  A value of another kind raises the type error, unless
// the row is lenient: then a message names the parameter by its shown name
// and the cell takes the fallback.  Global::init writes every default, and
// the line editor completes the shown names of the rows marked completed.
// The rows of this module are there from the start; a module of a higher
// layer adds the rows of its own parameters at its start-up (add_parameter).
struct Parameter {
    template <class T>
    struct Cell {
        T* cell;
        T initial;
        // A lenient row: the value a wrong kind leaves, and its words in the
        // message ("is now set to WORDS").
        const T* fallback = nullptr;
        const char* fallback_words = nullptr;
    };
    const char* name;
    std::variant<Cell<bool>, Cell<int>, Cell<std::string>, Cell<Value>> cell;
    const char* shown;  // the name in messages and completion
    bool completed;
    // Writes the cell in the module's own way, messages included.
    Value (*setter)(const Value&) = nullptr;

    // A row whose shown name is its name, without fallback or setter.
    template <class T>
    static Parameter plain(const char* name, T& cell, T initial, bool completed = false) {
        return Parameter{name, Cell<T>{&cell, std::move(initial)}, name, completed};
    }
};
const std::vector<Parameter>& parameters();
const Parameter* find_parameter(const std::string& name);
// Adds a module's row in name order and writes its default.  A module
// started again gives its rows again: a row of the same name and cell
// replaces the old one; another cell under a taken name fails with Failure.
void add_parameter(const Parameter& row);
// Writes every parameter's default.
void reset_parameters();

// The commands that page and remove the loop's temporary listing files.
// They are run without a shell: the file name is passed as one argument.
inline constexpr const char* pager_command = "/bin/more -d -c ";
inline constexpr const char* rm_command = "/bin/rm ";

// Reads and executes every sentence of a text, each under the loop's own
// error reporting, until the end of the text; installed by the loop.
extern void (*parse_hook)(const std::string& text);
// Adds a word to the completion set; installed by the completion module.
extern void (*add_word_hook)(const std::string&);
// Flushes standard output, standard error and every open channel; the
// channel table replaces it.
extern void (*flush_all_hook)();
inline void flush_all() { flush_all_hook(); }

// The version registry: source file name to (revision, date).
using VersionTable = Hash::Table<std::string, std::pair<std::string, std::string>>;
void register_version(const std::string& rcsfile, const std::string& revision, const std::string& date);
const VersionTable& versions();

// Deep recursion (printing, comparison, evaluation of a deeply recursive
// program) must end in a clear error, not a crashed process.  The
// interpreter runs on a large stack whose bounds are recorded here; check_stack() raises Global::Erreur when the stack is nearly used up.
// The bounds are per thread: a thread (a playing stream) whose limits were
// never recorded is unguarded rather than measured against another stack.
void set_stack_limits(const void* base, size_t size);
// The bounds of the calling thread's own stack.
void record_current_stack();
void stack_overflow();
inline thread_local const char* stack_floor = nullptr;
inline void check_stack() {
    char here;
    if (&here < stack_floor) stack_overflow();
}

// Runs fn on a large stack (recording its bounds for check_stack) and
// returns fn's result once it ends: a stack of its own on the calling
// thread, or when none can be had (or under a sanitizer) a thread's.
int run_with_large_stack(int (*fn)(void*), void* arg);

// Ends the process with the status.  The shut-down routine that the front
// end sets (it stops every other thread of the interpreter and closes the
// channels) runs first, before the exit handlers free what such a thread
// would still use.
[[noreturn]] void exit_program(int status);
inline void (*shut_down_hook)() = nullptr;

// Whether n bytes can be allocated now.
bool can_allocate(size_t n);
// Memory set aside while sentences run and given back when an allocation
// fails, so that the sentences after the failure can still be read and run
// (one that frees what the failed sentence filled, say).  The loop takes it
// before each sentence, when twice as much can be had.
void take_memory_reserve();
// Whether there was a reserve to give back.
bool give_back_memory_reserve();

// Start-up: the first module initialised.
void init();

}  // namespace Global
