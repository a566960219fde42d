// The read-eval-print loop: reading a sentence, executing it, surviving
// whatever goes wrong in it; the top-level commands and parameters; the
// evaluation of files; the program's start and end.
#pragma once

#include <functional>
#include <string>

#include "front/lexer.h"
#include "front/sentence.h"

namespace Eval {

// The parser's entry: one sentence from a lexing buffer.  Installed by the
// parser module; until then it fails with an internal error.
extern Sentence (*parse_sentence)(Lexer::Buffer&);

// Runs the action under the loop's reporting of failures; true means the
// end of the input was reached.  An allocation that failed is reported as
// an error and the loop goes on.
bool top_level_exception_handler(bool interactive, const std::function<bool()>& action);
// The common report of an error at top level; returns false.
bool trap_error(const std::string& msg);
// Parses and executes one sentence, then ends the output line.
bool default_toplevel(Lexer::Buffer& buf);
bool analyse_et_exec(bool interactive, Lexer::Buffer& buf);
// Takes the sentence, so that its term is freed as soon as it is compiled.
void affiche_from_parse(Sentence s);
// Evaluates every sentence of a file; Global::Erreur when it cannot be
// opened, or when a read fails before its end.
void eval_a_file(const std::string& name);
// The same for a file that may be missing (the -i option, the start-up
// files): one that cannot be opened is skipped silently, a read that fails
// is reported as the loop reports errors; false in both cases.
bool eval_optional_file(const std::string& name);
// Evaluates every sentence of a source read through buf; a read that fails
// becomes Global::Erreur naming the source.
void eval_source(const std::string& name, Lexer::Buffer& buf);
void show_help();
void banner();

// The program: start-up, command line, start-up file, the loop, shut-down.
// Never returns: it ends the process.
[[noreturn]] void main(int argc, char** argv);

// The initialisation of the loop module, last of all modules.
void init();

}  // namespace Eval
