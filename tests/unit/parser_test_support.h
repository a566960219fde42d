// Shared set-up of the parser's and the macro layer's unit tests: the
// interpreter's modules up to the lexer and the parser's own.
#pragma once

#include <gtest/gtest.h>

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
#include "system_test_support.h"

namespace ParserTest {

// Every module the parser reaches: the system, once per test suite, and
// the parser's own modules.
inline void setup() {
    SystemTest::start_once();
    Keyword::init();
    Lexer::init();
    Parser::init();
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
