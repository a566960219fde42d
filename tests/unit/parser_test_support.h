// Shared set-up of the parser's and the macro layer's unit tests: the
// interpreter's modules up to the lexer, the parser's own, and a few
// control builtins bound when their kinds' modules have not bound them.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "builtins/channels.h"
#include "builtins/dispatch.h"
#include "builtins/registration.h"
#include "core/auxfct.h"
#include "core/def_dchain.h"
#include "core/def_geoprox.h"
#include "core/def_grf.h"
#include "core/dispatch_sig.h"
#include "core/environnement.h"
#include "core/global.h"
#include "core/global_aux.h"
#include "core/gsl_random.h"
#include "core/number.h"
#include "core/printer.h"
#include "core/random.h"
#include "core/scalar.h"
#include "core/type.h"
#include "core/type_scalar.h"
#include "core/valeur.h"
#include "front/init.h"
#include "front/keyword.h"
#include "front/lexer.h"
#include "front/macro.h"
#include "front/parser.h"
#include "vm/byte_code.h"
#include "vm/combinatorise.h"
#include "vm/compile.h"
#include "vm/kombinator.h"
#include "vm/optimise_combinateur.h"
#include "vm/options.h"
#include "vm/printer_code.h"
#include "vm/printer_term.h"
#include "vm/terme.h"

namespace ParserTest {

// Stand-ins with the builtins' semantics for the values these tests use:
// 'take of a function applies it to the position; 'iter applies a function
// to 0 .. n-1; 'raise and 'try as the language's exceptions (a value that
// is not a sequence has one component).
inline Value test_take(const Value& c, const Value& k) { return Valeur::to_funct(c)->call(k); }
inline Value test_iter(const Value& f, const Value& n) {
    Funct* g = Valeur::to_funct(f);
    for (int32_t i = 0; i < Valeur::to_int(n); ++i) g->call(Value::of_int(i));
    return Value();
}
inline Value test_raise(const Value& s, const Value& v) { throw Valeur::VYRExn{Valeur::to_symbol(s), v}; }
inline Value test_try(const Value& body, const Value& handler) {
    try {
        return Valeur::to_funct(body)->call(Value());
    } catch (const Valeur::VYRExn& e) {
        Value h = Valeur::app_3(Valeur::to_funct(handler), Value::symbol(e.name), Value::of_int(1), e.v);
        return Valeur::to_funct(h)->call(e.v);
    }
}

// Whether 'take is the stand-in above (the tests of tuples need it).
inline bool own_take = false;

inline bool bind_if_absent(const char* name, Value v) {
    if (Environnement::find_exact(name)) return false;
    Environnement::addenv_unique(name, true, std::move(v));  // impure, as the system's control builtins
    return true;
}

// Every module the parser reaches, once per process (or again when another
// suite started the environment afresh).
inline void setup() {
    if (Environnement::find_exact("'\xA7raise_BreakTransformation") && Environnement::find_exact("'+")) return;
    std::fflush(stdout);
    testing::internal::CaptureStdout();  // the start-up's progress comments
    Init::init_core();
    testing::internal::GetCapturedStdout();
    Keyword::init();
    Lexer::init();
    Parser::init();
    own_take = bind_if_absent("'take", Valeur::fun_2(test_take));
    bind_if_absent("'iter", Valeur::fun_2(test_iter));
    bind_if_absent("'raise", Valeur::fun_2(test_raise));
    bind_if_absent("'try", Valeur::fun_2(test_try));
}

// The sentences of a text, read one after the other as the loop reads
// them; name is the source name ("" for interactive input).
struct Reader {
    Lexer::Buffer buf;
    explicit Reader(const std::string& text, const std::string& name = "")
        : buf(Lexer::Buffer::of_string(text, name)) {}
    Eval::Sentence next() { return Parser::reader(buf); }
    // The message of the Global::Erreur the next sentence raises, or "".
    std::string next_error() {
        try {
            next();
        } catch (const Global::Erreur& e) {
            return e.msg;
        }
        return "";
    }
};

inline std::string term_text(const Terme::TermP& t) { return Printer_term::term_to_string(t); }

// The printed term of an expression sentence; the fresh-name counter is
// reset first so that generated names are predictable.
inline std::string parse_term(const std::string& text) {
    Global::init_aux();
    Reader r(text);
    Eval::Sentence s = r.next();
    if (s.kind != Eval::SentenceKind::Ceval) return "<not an expression>";
    return term_text(s.term);
}

inline std::string parse_error_of(const std::string& text, const std::string& name = "") {
    Reader r(text, name);
    return r.next_error();
}

}  // namespace ParserTest
