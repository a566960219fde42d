// The start-up sequence of the interpreter's modules.
#pragma once

namespace Init {

// Initialises every module once, in the fixed order in which each module
// follows those it uses.
void init_all();
// The same without the front end (keywords, line editor, lexer, loop):
// what unit tests of the evaluator and the builtins start from.
void init_core();

}  // namespace Init
