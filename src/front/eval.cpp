#include "front/eval.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <new>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "builtins/channels.h"
#include "coll/core_stream.h"
#include "coll/seq.h"
#include "coll/type_rec.h"
#include "core/auxfct.h"
#include "core/environnement.h"
#include "core/failure.h"
#include "core/gil.h"
#include "core/global.h"
#include "core/global_aux.h"
#include "core/interrupt.h"
#include "core/printer.h"
#include "core/type.h"
#include "core/valeur.h"
#include "front/completion.h"
#include "front/cursor.h"
#include "front/ledit.h"
#include "vm/compile.h"
#include "vm/printer_term.h"

namespace Eval {

namespace {

Sentence no_parser(Lexer::Buffer&) { throw Global::Failure(Global::internal_error("the parser is not installed")); }

// ---- output helpers ----

void out(const char* s) { std::fputs(s, stdout); }
void err(const char* s) { std::fputs(s, stderr); }
void err(const std::string& s) { std::fwrite(s.data(), 1, s.size(), stderr); }

// Every way the program ends comes through here, before any exit handler
// (Global::exit_program runs it, std::exit too as a last resort): the
// stream threads are stopped, the output is flushed, every channel closed
// and its piped program waited for, and the terminal given back as it was.
void shut_down() {
    static bool done = false;
    if (done) return;
    done = true;
    // Stream threads share the interpreter: none may run while it ends.
    Core_stream::refuse_new_threads();
    Core_stream::stop_all();
    Global::flush_all();
    Input_output::iter_channel_names();
    Ledit::unset_edit();
    std::fflush(stdout);
    std::fflush(stderr);
}

[[noreturn]] void finish(int status) { Global::exit_program(status); }

// ---- exceptions that the loop does not handle ----

// Internal failures, library errors and control flow that escaped its
// construct: no loop handles them, so they travel to the boundary of the
// interpreter's thread (main), which reports them and ends the process.
// Runs action; such an exception is described to report and passed on.
template <class Action, class Report>
bool passing_internal(const Action& action, const Report& report) {
    try {
        return action();
    } catch (const Global::Failure& f) {
        report("Failure(\"" + f.text + "\")");
        throw;
    } catch (const Global::NotFound& e) {
        report(e.describe());
        throw;
    } catch (const Global::DivisionByZero& e) {
        report(e.describe());
        throw;
    } catch (const Global::BreakLoop&) {
        report("Global.BreakLoop");
        throw;
    } catch (const Valeur::CompareFailure& f) {
        report("Failure(\"" + f.text + "\")");
        throw;
    } catch (const Ledit::EndOfFile&) {
        report("End_of_file");
        throw;
    } catch (const Cursor::Failure&) {
        report("Cursor.Failure");
        throw;
    } catch (const std::bad_alloc&) {
        report("Out_of_memory");
        throw;
    } catch (const std::exception& e) {
        report(std::string("Failure(\"") + e.what() + "\")");
        throw;
    }
}

// An allocation that the sentence asked for and that could not be made
// ends the sentence as an error does.  When the handler runs, the frames
// that held the sentence's values are gone, and most of the memory with
// them; the shared tables keep all they held (their growth allocates
// before it changes anything).
bool memory_as_error(const std::function<bool()>& action) {
    try {
        return action();
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    Global::give_back_memory_reserve();
    throw Global::Erreur("not enough memory to finish the sentence");
}

// The exception being handled, described; only the thread's boundary
// handles every exception, so only it calls this.
std::string describe_current() {
    std::string d = "an unknown exception";
    try {
        passing_internal([]() -> bool { throw; }, [&](const std::string& text) { d = text; });
    } catch (...) {
        // The thread's boundary: described above, or of no type we describe.
    }
    return d;
}

// ---- the interactive input ----

// Fills the main lexing buffer with the next line of the interactive input.
bool read_a_line(std::string& out_text) {
    if (Global::line_editing) return Ledit::read_line(out_text);
    Gil::Unlocked unlocked;
    std::string line;
    for (;;) {
        int c = std::fgetc(stdin);
        if (c == EOF) {
            // Ctrl-C while waiting ends the input and drops the unfinished
            // line; at a plain end of input an unfinished last line (no
            // final newline) is still delivered.
            bool interrupted = Global::interrupt_requested;
            std::clearerr(stdin);
            Global::interrupt_requested = 0;
            if (interrupted || line.empty()) return false;
            out_text += line;
            return true;
        }
        line += static_cast<char>(c);
        if (c == '\n') break;
    }
    out_text += line;
    return true;
}

Lexer::Buffer* main_buffer = nullptr;

void on_interrupt(int) { Global::interrupt_requested = 1; }

// ---- listings through the pager ----

// Writes a listing into a fresh temporary file, shows it with the pager
// and removes the file.  The pager runs without a shell, the file name
// passed as one argument.  Without a terminal on both sides the listing goes
// straight to standard output: the pager would copy to its output whatever
// piped input the loop has not read yet, and those sentences would be lost.
void page(const std::function<void(FILE*)>& write, bool) {
    if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO)) {
        write(stdout);
        std::fflush(stdout);
        return;
    }
    char name[] = "/tmp/tempXXXXXX";
    int fd = ::mkstemp(name);
    if (fd < 0) throw Global::Erreur("stub_unix : mkstemp error on mkstemp call");
    struct Remover {
        const char* name;
        ~Remover() { ::unlink(name); }
    } remover{name};
    FILE* f = ::fdopen(fd, "w");
    if (!f) {
        ::close(fd);
        throw Global::Erreur("stub_unix : mkstemp error on mkstemp call");
    }
    struct Closer {
        FILE*& f;
        ~Closer() {
            if (f) std::fclose(f);
        }
    } closer{f};
    write(f);
    std::fclose(f);
    f = nullptr;
    Global::flush_all();
    pid_t pid = ::fork();
    if (pid == 0) {
        char* argv[] = {const_cast<char*>("/bin/more"), const_cast<char*>("-d"), const_cast<char*>("-c"), name,
                        nullptr};
        ::execv("/bin/more", argv);
        ::_exit(127);
    }
    if (pid > 0) {
        Gil::Unlocked unlocked;
        int status;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
}

void list_bindings(FILE* f) { Printer_term::listing_bindings(f); }

const char* const kHelpText =
    "\n\n"
    "==========================================================================\n"
    "                                  HELP\n"
    "--------------------------------------------------------------------------\n"
    "\n"
    "The reference manual distributed with VYR gives more complete information\n"
    "about all functions.\n"
    "\n"
    "The prompt of the interpreter accepts emacs-like line-editing command \n"
    "  ^A for the begining of line, \n"
    "  ^E to go to the end of line,\n"
    "  ^P for the previous line in the history\n"
    "  ^N for the next in the history, \n"
    "  esc+tab for the completion of the current word, \n"
    "etc.\n"
    "\n"
    "Three kinds of sentences are possible at top-level:\n"
    "  a command between ! and ;;\n"
    "  a type definition\n"
    "  an expression\n"
    "--------------------------------------------------------------------------\n"
    "Commands: (begin with an exclamation mark and end with a double semicolon)\n"
    "  include ident or \"file\"   include a file\n"
    "  help                      this help\n"
    "  legal                     legal disclaimer and copyright notice\n"
    "  quit, exit                command to quit vyr\n"
    "  list                      lists the environment (named functions and variables)\n"
    "  type                      lists all collections definitions \n"
    "  trace ident ...           trace the named functions\n"
    "  untrace ident ...         untrace the named functions\n"
    "  gc                        prints the current gc status and forces a new cycle\n"
    "  version                   lists the name and the version of the implementation\n"
    "                            files of this vyr interpreter\n"
    "  set                       set an interpreter parameter. Currently you can set:\n"
    "\n"
    "    [name]            [default]     [purpose]\n"
    "    opt_ac            true          associative-commutative matching\n"
    "    opt_bag_matching  true          optimised matching of bags\n"
    "    static_graph      true          graphs are not changed while matched\n"
    "    trace_opt         false         trace the compiler and the matchers\n"
    "    trace_input       false         print each input, its code and its result\n"
    "    top_level         none          a function replacing the top level\n"
    "    silent_error      false         do not print the error messages\n"
    "    exit_on_error     true          an error ends the interpreter\n"
    "    abort_on_error    true          an error aborts the evaluation\n"
    "    match_random      0             0: deterministic matching,\n"
    "                                    1: random starting points,\n"
    "                                    2: random starting points and neighbours\n"
    "    modifiable_achain false         abstract cells can be modified\n"
    "    pcriterion        \"-E+B-A\"      order of the pattern elements of patches\n"
    "    psucc             \"faces\"       successors of the pattern elements\n"
    "    pcover            \"profondeur\"  covering of the patch patterns\n"
    "--------------------------------------------------------------------------\n"
    "\n";

// ---- the set command ----

// A value of the wrong kind for a lenient parameter: the message, then the
// fallback.
template <class T>
void lenient(const Global::Parameter& p, const Global::Parameter::Cell<T>& c, const char* expected,
             const Value& v) {
    err(std::string("\nError: parameter ") + p.shown + " expects " + expected + ", got:\n\t");
    err(Printer::formatted_text(v));
    err(std::string("\n") + p.shown + " is now set to " + c.fallback_words + "\n");
    *c.cell = *c.fallback;
}

// Writes the value into the parameter's cell, converted by the cell's type.
struct Writer {
    const Global::Parameter& p;
    const Value& v;
    void operator()(const Global::Parameter::Cell<bool>& c) const { *c.cell = Auxfct::bool_from_val(v); }
    void operator()(const Global::Parameter::Cell<int>& c) const {
        if (v.is_int()) *c.cell = v.as_int();
        else if (c.fallback) lenient(p, c, "an int", v);
        else Valeur::error_bad_type("int", v);
    }
    void operator()(const Global::Parameter::Cell<std::string>& c) const {
        if (v.is_string()) *c.cell = v.as_bytes();
        else if (c.fallback) lenient(p, c, "a string", v);
        else Valeur::error_bad_type("string", v);
    }
    void operator()(const Global::Parameter::Cell<Value>& c) const {
        if (!v.is_funct()) Valeur::error_bad_type("funct", v);
        *c.cell = v;
    }
};

void set_parameter(const std::string& name, const Terme::TermP& t) {
    const Global::Parameter* p = Global::find_parameter(name);
    if (!p) {
        std::fprintf(stderr, "Error: commande !set: parameter %s not recognized\n", name.c_str());
        return;
    }
    Value v = Compile::eval(t);
    if (p->setter) p->setter(v);
    else std::visit(Writer{*p, v}, p->cell);
}

// ---- the program's start ----

bool stop_flag = false;
bool args_flag = false;
const char* program_name = "vyr";

const char* const kUsage[][2] = {
    {"-stop", "\t to exit top level after options evaluation"},
    {"-f", "\t to evaluate a file (equivalent to -stop -i)"},
    {"-i", "\t to include a file"},
    {"-v", "\t current version of vyr"},
    {"-gui", "\t running with GUI"},
    {"-args", " giving the vyr value args some optional value"},
    {"-help", " Display this list of options"},
    {"--help", " Display this list of options"},
};

void usage(FILE* f) {
    std::fputs("Available options: \n", f);
    for (const auto& u : kUsage) std::fprintf(f, "  %s %s\n", u[0], u[1]);
}

[[noreturn]] void bad_option(const char* fmt, const char* word) {
    std::fprintf(stderr, fmt, program_name, word);
    usage(stderr);
    finish(2);
}

void bind_args(const std::string& s) {
    std::vector<Value> words;
    std::string padded = s + " ";
    size_t start = 0;
    for (size_t i = 0; i < padded.size(); ++i)
        if (padded[i] == ' ') {
            words.push_back(Value::string(padded.substr(start, i - start)));
            start = i + 1;
        }
    Environnement::addenv_unique("'args", false, Seq::make(std::move(words)));
}

void process_command_line(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        std::string w = argv[i];
        auto argument = [&]() -> std::string {
            if (i + 1 >= argc) bad_option("%s: option `%s' needs an argument.\n", argv[i]);
            return argv[++i];
        };
        if (w == "-stop") {
            stop_flag = true;
        } else if (w == "-f") {
            // The file is the whole program: one that cannot be opened ends
            // the run as a plain file argument does, so that a misspelt
            // name is not taken for success.
            std::string f = argument();
            stop_flag = true;
            eval_a_file(f);
        } else if (w == "-i") {
            eval_optional_file(argument());
        } else if (w == "-v") {
            const auto* r = Global::versions().find_opt("valeur.cpp");
            if (!r) {
                err("\nInternal error on requesting version of vyr\n");
                finish(255);
            }
            std::printf("%s\n", r->first.c_str());
            finish(0);
        } else if (w == "-gui") {
            Global::line_editing = false;
        } else if (w == "-args") {
            bind_args(argument());
            args_flag = true;
        } else if (w == "-help" || w == "--help") {
            usage(stdout);
            finish(0);
        } else if (!w.empty() && w[0] == '-') {
            bad_option("%s: unknown option `%s'.\n", argv[i]);
        } else {
            eval_a_file(w);
        }
    }
}

// The first start-up file that can be read; the second is tried when the
// first cannot be opened or breaks off.
void run_startup_file() {
    if (!eval_optional_file(".vyr")) eval_optional_file("/etc/vyrrc");
}

// The builtin parse: the sentences of a text, as the loop reads a file.
void parse_text(const std::string& text) {
    Lexer::Buffer buf = Lexer::Buffer::of_string(text, "parse");
    while (!analyse_et_exec(false, buf)) {
    }
}

}  // namespace

Sentence (*parse_sentence)(Lexer::Buffer&) = no_parser;

bool trap_error(const std::string& msg) {
    Global::flush_all();
    if (Global::exit_on_error) {
        err("\nErrors are fatal (" + msg + ").\nAbort.\n");
        finish(1);
    }
    if (!Global::silent_error) err("\nError:\n\t" + msg + "\nis ignored. Jump at top-level.\n\n");
    return false;
}

bool top_level_exception_handler(bool interactive, const std::function<bool()>& action) {
    auto report = [](const std::string& d) {
        std::fprintf(stderr, "\nInternal error (?):\n\tException not catched: %s\n", d.c_str());
        std::fflush(stdout);
    };
    Global::take_memory_reserve();
    try {
        return passing_internal([&] { return memory_as_error(action); }, report);
    } catch (const Lexer::Eof&) {
        if (interactive) err("Good bye.\n\n");
        return true;
    } catch (const Lexer::Unknown_character&) {
        err("Unknown character \n\n");
        return false;
    } catch (const Global::Interrupt&) {
        Global::interrupt_requested = 0;
        err("\n\nRestart.\n\n");
        return false;
    } catch (const Global::Erreur& e) {
        return trap_error(e.msg);
    } catch (const Valeur::BreakTransformation&) {
        return trap_error("return not catched (do you have used a return statment outside a transformation ?)");
    } catch (const Global::VyrAssertionFailed&) {
        err("\nAssertion failed.\nAbort.\n");
        finish(1);
    } catch (const Valeur::VYRExn& x) {
        return trap_error("VYR exception not catched: " + x.name + " " + Printer::formatted_text(x.v) + "\n");
    }
}

bool default_toplevel(Lexer::Buffer& buf) {
    Sentence s = parse_sentence(buf);
    affiche_from_parse(std::move(s));
    out("\n");
    std::fflush(stdout);
    Global::flush_all();
    return false;
}

bool analyse_et_exec(bool interactive, Lexer::Buffer& buf) {
    return top_level_exception_handler(interactive, [&] { return default_toplevel(buf); });
}

void affiche_from_parse(Sentence s) {
    switch (s.kind) {
        case SentenceKind::Cquit: throw Lexer::Eof{};
        case SentenceKind::Cnothing: out("!! commande Cnothing nyi\n"); break;
        case SentenceKind::Chelp: show_help(); break;
        case SentenceKind::Clegal: Printer::pfvalue(Environnement::get_var("'copyright")); break;
        case SentenceKind::Clist:
            page(
                [](FILE* f) {
                    std::fprintf(f, "\n(** --- %d Bindings --- *)\n\n", Environnement::name_table().size());
                    list_bindings(f);
                },
                false);
            break;
        case SentenceKind::CVersion: throw Global::Erreur("Error: internal eroor: eval: 'CVersion' not defined");
        case SentenceKind::Cpositionprinter: out("!! commande Cpositionprinter nyi\n"); break;
        case SentenceKind::Cgc:
            err("\n");
            err("Memory is managed by reference counting: there is no collector to report on.\n");
            err("\nForce gc.");
            std::fflush(stderr);
            err("\n");
            break;
        case SentenceKind::Carrowdef: out("!! commande Carrowdef nyi\n"); break;
        case SentenceKind::Ctypedecl:
        case SentenceKind::Ctypedecls:
            for (const Type::TypeDescriptor* t : s.types) {
                Type::prtype(t);
                out("\n");
            }
            break;
        case SentenceKind::Ctype:
            if (s.number == 1 || s.number == 2) {
                page(
                    [](FILE* f) {
                        std::fprintf(f, "\n(** --- %d Collection Types --- *)\n\n", Type::number_defined());
                        Type::listing(f);
                    },
                    false);
            } else if (s.number == 3) {
                page(
                    [](FILE* f) {
                        std::fprintf(f, "\n(** --- %d Record Types --- *)\n\n", Type_rec::number_declared());
                        Type_rec::listing(f);
                    },
                    false);
            } else {
                throw Global::Erreur("Error: internal eroor: eval: 'Ctype " + std::to_string(s.number) +
                                     "' not defined");
            }
            break;
        case SentenceKind::Ccompil: out("!! commande Ccompil nyi\n"); break;
        case SentenceKind::Cset: set_parameter(s.name, s.term); break;
        case SentenceKind::Cclear: out("!! commande Cclear nyi\n"); break;
        case SentenceKind::Ceval:
            Environnement::trace_depth = 0;
            Compile::traduit_evalue(std::move(s.term));
            break;
        case SentenceKind::Ctrace:
            for (const std::string& n : s.names) Environnement::trace_fct(n);
            break;
        case SentenceKind::Cuntrace:
            for (const std::string& n : s.names) Environnement::untrace_fct(n);
            break;
        case SentenceKind::Cinclude: eval_a_file(s.text); break;
        case SentenceKind::Cexp: out("!! commande Cexp nyi\n"); break;
        case SentenceKind::Coutput: out("!! commande Coutput nyi\n"); break;
    }
}

namespace {
// Files evaluated inside one another (include, the start-up file, the
// command line); bounded so that a file including itself is an error.
int file_depth = 0;
constexpr int kMaxFileDepth = 64;

Global::Erreur cannot_open(const std::string& name, int error) {
    return Global::Erreur("file " + name + " cannot be opened for input: " + std::strerror(error));
}

FILE* open_input(const std::string& name) {
    if (file_depth >= kMaxFileDepth)
        throw Global::Erreur("file " + name + " cannot be opened for input: files are nested more than " +
                             std::to_string(kMaxFileDepth) + " deep");
    FILE* f = std::fopen(name.c_str(), "r");
    if (!f) throw cannot_open(name, errno);
    // A directory opens for reading but every read fails, which would end
    // the file silently as if it were empty.
    struct stat st;
    if (::fstat(::fileno(f), &st) == 0 && S_ISDIR(st.st_mode)) {
        std::fclose(f);
        throw cannot_open(name, EISDIR);
    }
    return f;
}

void eval_input(FILE* f, const std::string& name) {
    struct Closer {
        FILE* f;
        ~Closer() {
            std::fclose(f);
            --file_depth;
        }
    } closer{f};
    ++file_depth;
    Lexer::Buffer buf = Lexer::Buffer::of_file(f, name);
    eval_source(name, buf);
}

}  // namespace

void eval_source(const std::string& name, Lexer::Buffer& buf) {
    try {
        while (!analyse_et_exec(false, buf)) {
        }
    } catch (const Lexer::ReadError& e) {
        // The rest of the file was not read: that is no end of file.
        throw cannot_open(name, e.error);
    }
}

void eval_a_file(const std::string& name) { eval_input(open_input(name), name); }

bool eval_optional_file(const std::string& name) {
    FILE* f;
    try {
        f = open_input(name);
    } catch (const Global::Erreur&) {
        return false;
    }
    try {
        eval_input(f, name);
    } catch (const Global::Erreur& e) {
        trap_error(e.msg);
        return false;
    }
    return true;
}

void show_help() {
    page(
        [](FILE* f) {
            std::fputs(kHelpText, f);
            std::fputs("\n(** ----- List of current bindings ----- *)\n\n", f);
            list_bindings(f);
            std::fputs("\n\n", f);
            for (int i = 0; i < 74; ++i) std::fputc('-', f);
            std::fputs("\nCopyright and legal notice\n\n", f);
            Printer::pffvalue(f, Environnement::get_var("'copyright"));
            std::fputs("\n\n\n", f);
            for (int i = 0; i < 74; ++i) std::fputc('=', f);
            std::fputs("\n\n\n", f);
        },
        true);
}

void banner() {
    const std::string rule(68, '-');
    std::printf("\n(*%s\n", rule.c_str());
    out(" * VYR: a functional language of topological collections\n");
    out(" * interpreter version 1.0, 2026\n");
    out(" * built on GMP, GSL, qhull and nauty\n");
    out(" * the reference manual comes with the distribution\n");
    out(" * (Type   esc+tab  to have the completion of the current word.)\n");
    std::printf(" *%s\n*)\n", rule.c_str());
}

void main(int argc, char** argv) {
    if (argc > 0 && argv[0]) program_name = argv[0];
    try {
        banner();
        process_command_line(argc, argv);
        if (stop_flag) finish(0);
        if (!args_flag) Environnement::addenv_unique("'args", false, Value::undef("args"));
        if (Global::line_editing) {
            Ledit::editor().set_prompt("vyr> ");
            Ledit::set_edit();
            Ledit::editor().set_max_len(132);
            Completion::start_completion();
            Ledit::editor().set_completer(Completion::cherche_completion);
        }
        main_buffer = new Lexer::Buffer("", read_a_line);
        run_startup_file();
        bool finished = false;
        while (!finished) {
            Value f = Valeur::top_level;
            if (f.is_funct()) {
                finished = top_level_exception_handler(true, [&] {
                    // A failing user top level would fail again at every
                    // turn: whatever it raises, it is removed and the
                    // default loop takes over.
                    struct RemoveOnFailure {
                        bool done = false;
                        ~RemoveOnFailure() {
                            if (!done) Valeur::set_top_level(Value());
                        }
                    } guard;
                    bool r = Auxfct::bool_from_val(f.as_funct()->call(Value()));
                    guard.done = true;
                    return r;
                });
            } else {
                finished = analyse_et_exec(true, *main_buffer);
            }
        }
        finish(0);
    } catch (const Global::Erreur& e) {
        std::fprintf(stderr, "Uncaught exception: Global.Erreur(\"%s\")\n", e.msg.c_str());
    } catch (...) {
        // The outermost frame of the interpreter's thread: whatever escaped
        // the loop ends the process here.
        std::string d = describe_current();
        std::fprintf(stderr, "Uncaught exception: %s\n", d.c_str());
    }
    finish(2);
}

void init() {
    Global::register_version("$RCSfile: eval.cpp,v $", "$Revision: 1.1 $", "$Date: 2026-12-21 14:00:00 $");
    Global::parse_hook = parse_text;
    Global::shut_down_hook = shut_down;
    // Also when the process ends some other way (main returns).
    std::atexit(shut_down);
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = on_interrupt;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;  // no restart: Ctrl-C while waiting for input ends the input
    sigaction(SIGINT, &sa, nullptr);
}

}  // namespace Eval
