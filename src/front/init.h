// The start-up sequence of the interpreter's modules: the one table of the
// modules, in the order in which each follows those it uses.
//
// It lives in the top layer, beside main, because it names every module of
// every layer; no lower layer calls it.  A new module adds its row here, at
// the place its uses require.  A module whose layer gives the cases of a
// builtin family (Dispatch::add_family), the cases of its kinds
// (Dispatch::add_kind_cases) or registers implementations by name
// (Dispatch::register_impl) comes before the row of Dispatch, so that the
// dispatch compiles its cases with the others; the last row checks that
// every registered implementation name is used by some case (a misspelt name
// fails the start-up with Global::Failure).
#pragma once

namespace Init {

// What a row serves.
enum class Stage {
    Evaluator,  // the core, the evaluator and the builtins: what unit tests start from
    FrontEnd,   // the parser, keywords, line editor, lexer and loop
};

struct Module {
    const char* name;  // the module's name
    void (*init)();
    Stage stage;
};

// The rows, in start-up order.
const Module* modules_begin();
const Module* modules_end();

// Initialises every module once, in the order of the table.
void init_all();
// The rows of the Evaluator stage only: the same without the front end.
void init_core();

}  // namespace Init
