// The system names: channels, tracing, the error handler, exit, sleep,
// the while loop, parse and the assertion.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "builtins/channels.h"
#include "builtins/dispatch.h"
#include "builtins/registration.h"
#include "core/auxfct.h"
#include "core/environnement.h"
#include "core/gil.h"
#include "core/global.h"
#include "core/global_aux.h"
#include "core/printer.h"
#include "vm/printer_term.h"

namespace Kernel_system {

using Registration::Binding;
using Registration::fn;

namespace {

// fprintcollrec takes the last two arguments swapped.
Value print_coll2() {
    return Valeur::fun_3(
        [](const Value& a, const Value& b, const Value& c) { return Dispatch::bi_fprintcollrec(a, c, b); });
}

// Ends the process: every channel is flushed and closed first, as at the
// normal end, so that no buffered output is lost and piped programs are
// waited for.
Value exit_fn(const Value& v) {
    int status = v.is_int() ? v.as_int() : 2;
    std::fflush(stdout);
    std::fflush(stderr);
    Input_output::iter_channel_names();
    std::fflush(stdout);
    std::fflush(stderr);
    Global::exit_program(status);
}

// A count of zero or less does not sleep.
Value sleep_fn(const Value& v) {
    if (!v.is_int()) throw Global::Erreur("KERNEL_SYSTEM: sleep requires an integer argument");
    int n = v.as_int();
    if (n > 0) {
        Gil::Unlocked unlocked;
        ::sleep(static_cast<unsigned>(n));
    }
    static const Value done = [] {
        Bytes* b = new Bytes("'sleep");
        b->make_immortal();
        return Value::undef(b);
    }();
    return done;
}

Value abort_fn(const Value& v) { Valeur::abort_evaluation(v); }

Value listvar_fn(const Value&) { return Printer_term::list_var_in_seq(); }

Value print_fn(const Value& v) { return Printer::pfvalue(v); }

// Executes the sentences of a text, each under the loop's own error
// reporting, until the end of the text.
Value parse_fn(const Value& v) {
    Value text = Printer::pfsvalue(v);
    if (!text.is_string()) Valeur::error_bad_type("string", text);
    Global::parse_hook(Global::string_of_STRING(text.as_bytes()));
    return Value::undef("parse");
}

Value assertion_fn() {
    return Valeur::fun_2([](const Value& label, const Value& v) { return Auxfct::assertion(label, v); });
}

}  // namespace

std::vector<Binding> bindings() {
    using namespace Dispatch;
    return {
        fn("'<<", false, &bi_out),
        fn("'<<<", false, &bi_forceout),
        fn("'close", false, &bi_close),
        fn("'read_line", false, &bi_readline),
        fn("'open", false, &bi_openio),
        fn("'is_opened", false, &bi_isopened),
        fn("'time", false, &bi_time),
        fn("'fold_io", false, &bi_foldio),
        fn("'print_coll", false, &bi_printcoll),
        fn("'uprint_coll", false, &bi_uprintcoll),
        Binding{"'print_coll2", false, print_coll2},
        fn("'trace", false, &bi_traceFctCall),
        fn("'untrace", false, &bi_untraceFctCall),
        fn("'set_error_handler", false, &bi_setCurrentErrorHandler),
        fn("'reset_default_error_handler", false, &Environnement::resetCurrentErrorHandler),
        fn("'exit", false, &exit_fn),
        fn("'sleep", false, &sleep_fn),
        fn("'abort", false, &abort_fn),
        fn("'top_level", false, &Valeur::set_top_level),
        fn("'while", false, &Dispatch_sig::whilevyr),
        fn("'listvar", false, &listvar_fn),
        fn("'?", false, &print_fn),
        fn("'parse", false, &parse_fn),
        fn("'system", false, &bi_system),
        Binding{"'!!", false, assertion_fn},
    };
}

void init() {
    Global::register_version("$RCSfile: kernel_system.cpp,v $", "$Revision: 1.7 $", "$Date: 2007-09-20 13:55:59 $");
    Registration::run_block("SYSTEM", bindings());
}

}  // namespace Kernel_system
