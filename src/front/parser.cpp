#include "front/parser.h"

#include <cstdarg>
#include <cstdio>
#include <new>

#include "cells/core_achain.h"
#include "core/global.h"
#include "front/eval.h"
#include "grammar.hh"

namespace Parser {

namespace {

std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    va_list again;
    va_copy(again, ap);
    int n = std::vsnprintf(nullptr, 0, fmt, ap);
    va_end(ap);
    std::string s(n > 0 ? static_cast<size_t>(n) : 0, '\0');
    if (n > 0) std::vsnprintf(s.data(), s.size() + 1, fmt, again);
    va_end(again);
    return s;
}

Value no_acell(int32_t) { throw Global::NotFound{}; }

// The rest of a broken sentence, up to and including its ";;".  Whatever
// the lexer refuses on the way is part of the broken sentence too.  The end
// of the input ends the skip, or the input itself when the caller says so.
void skip_rest(Context& ctx, bool end_ends_input = false) {
    if (ctx.terminator_read) return;
    for (;;) {
        try {
            if (Lexer::token(ctx.buf).tok == Lexer::Tok::TERMINATOR) return;
        } catch (const Lexer::Eof&) {
            if (end_ends_input) throw;
            return;
        } catch (const Lexer::Unknown_character&) {
        } catch (const Global::Erreur&) {
        }
    }
}

}  // namespace

Value (*get_acell_from_uid)(int32_t uid) = no_acell;

void parse_error(const Context& ctx, const std::string& msg) {
    const std::string& src = ctx.buf.name();
    if (src.empty()) throw Global::Erreur("Parser: parse_error: parsing failure: " + msg + "\n");
    const Lexer::Position& p = ctx.last_start;
    throw Global::Erreur(format("Parser: parse_error: parsing failure in file '%s' from line %i(%i)\n", src.c_str(),
                                p.line, static_cast<int>(p.column())));
}

std::string call_prefix(const Context& ctx, const Loc& loc) {
    const std::string& src = ctx.buf.name();
    if (src.empty()) return std::string();
    return format("Parser: parser_call: parsing failure in file '%s' from %i(%i) to %i(%i):\n\t", src.c_str(),
                  loc.begin.line, static_cast<int>(loc.begin.column()), loc.end.line,
                  static_cast<int>(loc.end.column()));
}

Lexer::Token counted_token(Context& ctx) {
    if (++ctx.depth > kMaxDepth) throw Global::Erreur("Parser: the sentence is nested too deeply");
    Lexer::Token t = Lexer::token(ctx.buf);
    if (t.tok == Lexer::Tok::TERMINATOR) ctx.terminator_read = true;
    return t;
}

namespace {

bool plain_literal(Lexer::Tok t) {
    switch (t) {
        case Lexer::Tok::INT:
        case Lexer::Tok::REAL:
        case Lexer::Tok::STRING:
        case Lexer::Tok::TRUE:
        case Lexer::Tok::FALSE:
        case Lexer::Tok::BQID:
        case Lexer::Tok::UNDEF: return true;
        default: return false;
    }
}

}  // namespace

bool literal_run_step(Context& ctx, Lexer::Tok sep, Lexer::Token& lit) {
    if (ctx.last_tok != sep || ctx.pending_count > 0) return false;
    Lexer::Token t = counted_token(ctx);
    if (!plain_literal(t.tok)) {
        ctx.pending[ctx.pending_count++] = std::move(t);
        return false;
    }
    // The literal's own reductions, before the parser reads past it.
    ctx.last_start = t.start;
    Lexer::Token next = counted_token(ctx);
    if (next.tok != sep) {
        ctx.pending[ctx.pending_count++] = std::move(t);
        ctx.pending[ctx.pending_count++] = std::move(next);
        return false;
    }
    // The step of the run: three symbols become one.
    ctx.depth -= 2;
    lit = std::move(t);
    return true;
}

// More than the parser's first stack of 200 states takes.
constexpr size_t kParserRoom = size_t(200) * 512;

Eval::Sentence reader(Lexer::Buffer& buf) {
    Context ctx(buf);
    Eval::Sentence result;
    // The parser allocates its stack in a constructor that may not throw:
    // out of memory, that ends the process.  The room is tried first, so
    // that a sentence read while memory is exhausted is skipped and fails
    // as the others do, and the end of the input still ends the input.
    if (!Global::can_allocate(kParserRoom) &&
        !(Global::give_back_memory_reserve() && Global::can_allocate(kParserRoom))) {
        skip_rest(ctx, true);
        throw std::bad_alloc();
    }
    Grammar::parser p(ctx, result);
    try {
        if (p.parse() != 0) throw Global::Erreur("Parser: parse_error: parsing failure: memory exhausted\n");
    } catch (const Global::Erreur&) {
        skip_rest(ctx);
        throw;
    } catch (const Lexer::Unknown_character&) {
        skip_rest(ctx);
        throw;
    }
    return result;
}

void init() {
    Global::register_version("$RCSfile: parser.yy,v $", "$Revision: 1.81 $", "$Date: 2014-09-08 23:37:37 $");
    Eval::parse_sentence = reader;
    get_acell_from_uid = [](int32_t uid) { return Core_achain::value_of(Core_achain::get_acell_from_uid(uid)); };
}

}  // namespace Parser

namespace Grammar {

// The lexer adapter.  Right after ";;" it reports the end without reading:
// the parser accepts the sentence there, and the next sentence's first
// token stays in the buffer.
parser::symbol_type yylex(Parser::Context& ctx) {
    Lexer::Token t;
    if (ctx.pending_count > 0) {
        t = std::move(ctx.pending[0]);
        if (--ctx.pending_count > 0) ctx.pending[0] = std::move(ctx.pending[1]);
    } else {
        if (ctx.terminator_read) {
            Lexer::Position here = ctx.buf.position();
            return parser::make_YYEOF(Parser::Loc{here, here});
        }
        t = Parser::counted_token(ctx);
    }
    ctx.last_tok = t.tok;
    Parser::Loc l{t.start, t.end};
    switch (t.tok) {
#define VYR_MAKE_PLAIN(name) \
    case Lexer::Tok::name: return parser::make_##name(l);
        VYR_PLAIN_TOKENS(VYR_MAKE_PLAIN)
#undef VYR_MAKE_PLAIN
        case Lexer::Tok::INT: return parser::make_INT(t.ival, l);
        case Lexer::Tok::ACELL: return parser::make_ACELL(t.ival, l);
        case Lexer::Tok::ID: return parser::make_ID(std::move(t.sval), l);
        case Lexer::Tok::STRING: return parser::make_STRING(std::move(t.sval), l);
        case Lexer::Tok::IDENT_ARROW: return parser::make_IDENT_ARROW(std::move(t.sval), l);
        case Lexer::Tok::GENID: return parser::make_GENID(std::move(t.sval), l);
        case Lexer::Tok::GENID_INV: return parser::make_GENID_INV(std::move(t.sval), l);
        case Lexer::Tok::GENDIR: return parser::make_GENDIR(std::move(t.sval), l);
        case Lexer::Tok::QID: return parser::make_QID(std::move(t.sval), l);
        case Lexer::Tok::BQID: return parser::make_BQID(std::move(t.sval), l);
        case Lexer::Tok::UNDEF: return parser::make_UNDEF(std::move(t.sval), l);
        case Lexer::Tok::REAL: return parser::make_REAL(t.fval, l);
    }
    throw Global::Failure(Global::internal_error("the parser got a token of no kind"));
}

}  // namespace Grammar
