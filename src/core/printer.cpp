#include "core/printer.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <unordered_set>

#include "core/dispatch_sig.h"
#include "core/environnement.h"
#include "core/global.h"
#include "core/global_aux.h"
#include "core/interrupt.h"
#include "core/scalar.h"

namespace Printer {

namespace {

std::string unquoted(const std::string& s) { return Global::string_of_STRING(s); }

// ---- The scalar printer installed until the builtins take over ----------

// The text of a scalar; value style writes a symbol with its backquote,
// element style the bare name.  Values of the other kinds show their kind.
void scalar_text(std::string& out, const Value& v, bool value_style) {
    switch (v.kind()) {
        case Kind::Undef:
            if (v.as_bytes().empty()) out += "<undef>";
            else out += "<undef: " + v.as_bytes() + ">";
            break;
        case Kind::Int: out += std::to_string(v.as_int()); break;
        case Kind::Bint: out += v.as_bint().get_str(); break;
        case Kind::Bool: out += v.as_bool() ? "true" : "false"; break;
        case Kind::Float: out += float_text(v.as_float()); break;
        case Kind::String: out += v.as_bytes(); break;
        case Kind::Symbol:
            if (value_style) out += '`';
            out += v.as_bytes();
            break;
        case Kind::Funct: out += "[funct]"; break;
        default:
            out += '[';
            out += Valeur::constructor_string(v);
            out += ']';
    }
}

Value early_uprbval(OutBuffer& b, const Value& v) {
    scalar_text(b, v, true);
    return Value();
}

Value early_pfbval(Formatter& f, const Value& v) {
    std::string t;
    scalar_text(t, v, true);
    f.print_string(t);
    return Value();
}

Value early_upobval1(OutBuffer& b, const Value&, const Value&, const Value&, const Value&, const Value& v) {
    scalar_text(b, v, false);
    return Value();
}

Value early_pobval1(Formatter& f, const Value&, const Value&, const Value&, const Value&, const Value&,
                    const Value& v) {
    std::string t;
    scalar_text(t, v, false);
    f.print_string(t);
    return Value();
}

Rc<Funct> pf_of(const Value& f) { return Rc<Funct>(f.as_funct()); }

}  // namespace

std::string float_text(double x) { return Scalar::string_of_float(x); }

// ---- Plain style ----------------------------------------------------------

// Every value laid out, element by element, passes here or through
// pfbvalue2: a huge collection's print answers Ctrl-C.  The text is laid
// out in a buffer before it is written (a formatted print on a stream
// holds a bounded part of it, pffvalue), so an interrupted print writes
// nothing of the value, or only the start of a huge one.
void uprbval2(OutBuffer& b, const Value& v) {
    Global::check_stack();
    Global::poll_interrupt();
    Dispatch_sig::uprbval(b, v);
}

std::string plain_text(const Value& v) {
    OutBuffer b;
    b.reserve(64);
    uprbval2(b, v);
    return b;
}

Value uprsvalue(const Value& v) { return Value::string(plain_text(v)); }

std::string upof_text(const Value& open, const Value& sep, const Value& close, const Value& elt,
                      const Value& coll) {
    std::string o = unquoted(plain_text(open));
    std::string c = unquoted(plain_text(close));
    std::string s = unquoted(plain_text(sep));
    OutBuffer b;
    Global::check_stack();
    Dispatch_sig::upobval1(b, Value::string(std::move(o)), Value::string(std::move(s)), Value::string(std::move(c)),
                           elt, coll);
    b += '\n';
    return b;
}

Value upofvalue(FILE* ch, const Value& open, const Value& sep, const Value& close, const Value& elt,
                const Value& coll) {
    std::string t = upof_text(open, sep, close, elt, coll);
    std::fwrite(t.data(), 1, t.size(), ch);
    return coll;
}

// ---- Formatted style ------------------------------------------------------

void pfbvalue2(Formatter& fmt, const Value& v) {
    Global::check_stack();
    Global::poll_interrupt();
    // The commonest element goes straight to the formatter, as its printer
    // would put it.
    if (v.is_int()) {
        fmt.print_int(v.as_int());
        return;
    }
    Dispatch_sig::pfbval(fmt, v);
}

void pfbvalue_separated(Formatter& fmt, std::string_view sep, std::string_view prefix, const Value& v) {
    if (v.is_int() && prefix.size() <= 24) {
        // The separator, the hint and the int's text go in one step.
        Global::check_stack();
        Global::poll_interrupt();
        char text[40];
        prefix.copy(text, prefix.size());
        auto r = std::to_chars(text + prefix.size(), text + sizeof text, v.as_int());
        fmt.print_separated(sep, std::string_view(text, static_cast<size_t>(r.ptr - text)));
        return;
    }
    fmt.print_string(sep);
    fmt.print_space();
    if (!prefix.empty()) fmt.print_string(prefix);
    pfbvalue2(fmt, v);
}

namespace {

std::string formatted(const Value& v) {
    std::string sink;
    Formatter f(&sink);
    pfbvalue2(f, v);
    f.flush();
    return sink;
}

// What a print on a stream holds back before it writes anything: more than
// a value that holds itself prints before the nesting guard stops it
// (about a thousand bytes a level), far less than a huge value's text.
constexpr size_t kHeldText = size_t(32) << 20;

}  // namespace

Value pfvalue(const Value& v) { return pffvalue(stdout, v); }

// The text of a print is held back while it is short, so that a print that
// fails writes nothing of the value before the loop reports the error.
// Once it outgrows kHeldText it goes out as the formatter decides it: a
// huge value prints in memory bounded by its layout, not by its text.
Value pffvalue(FILE* ch, const Value& v) {
    std::string held;
    bool streaming = false;
    {
        Formatter f([&](const char* p, size_t n) {
            if (!streaming && held.size() + n <= kHeldText) {
                held.append(p, n);
                return;
            }
            if (!streaming) {
                streaming = true;
                std::fwrite(held.data(), 1, held.size(), ch);
                std::string().swap(held);
            }
            std::fwrite(p, 1, n, ch);
        });
        pfbvalue2(f, v);
        f.flush();
    }
    std::fwrite(held.data(), 1, held.size(), ch);
    return v;
}

Value pfsvalue(const Value& v) { return Value::string(formatted(v)); }

std::string prsvalue2(const Value& v) { return formatted(v); }

void pobval2(Formatter& fmt, const Value& open, const Value& sep, const Value& close, const Value& elt,
             const Value& coll) {
    std::string o = unquoted(formatted(open));
    std::string c = unquoted(formatted(close));
    std::string s = unquoted(formatted(sep));
    Global::check_stack();
    Dispatch_sig::pobval1(fmt, Value::of_int(static_cast<int32_t>(o.size())), Value::string(o), Value::string(s),
                          Value::string(c), elt, coll);
}

// ---- Applying function values ---------------------------------------------

Value erreur_pf(const std::string& label, const Value& v) {
    std::string msg = "Error: " + label + ": expect a function, got\n\t" + formatted(v) + "\n";
    if (!Global::silent_error) {
        Global::flush_all();
        std::fwrite(msg.data(), 1, msg.size(), stderr);  // printed values may hold NUL bytes
    }
    if (Global::abort_on_error) throw Global::Erreur(msg);
    const Value handler = Valeur::current_error_handler;
    if (!handler.is_funct()) Valeur::error_bad_type("funct", handler);
    return handler.as_funct()->call(Value::string(msg));
}

Rc<Funct> pf(const std::string& label, const Value& v) {
    if (v.is_funct()) return pf_of(v);
    // The names followed so far: a name met again ends the chain, which
    // would otherwise go round for ever (x := "x").
    std::unordered_set<std::string> followed;
    Value cur = v;
    bool looped = false;
    for (;;) {
        while (cur.is_string() && !looped) {
            if (!followed.insert(cur.as_bytes()).second) {
                looped = true;
                break;
            }
            cur = Environnement::get_var(cur.as_bytes());
        }
        if (cur.is_funct()) return pf_of(cur);
        Value r = erreur_pf(label, cur);
        if (r.is_funct()) return pf_of(r);
        // After a loop the handler must give a function outright: a name it
        // gives could lead round the same loop again.
        if (!r.is_string() || looped)
            throw Global::Erreur(label + "\n(irrecoverable error: the error handler does not return a function)");
        cur = r;
    }
}

Rc<Funct> pf_apply(const Value& v) { return pf("apply", v); }

// ---- Start-up ---------------------------------------------------------------

void install_scalar_printers() {
    Dispatch_sig::cells.uprbval = early_uprbval;
    Dispatch_sig::cells.pfbval = early_pfbval;
    Dispatch_sig::cells.upobval1 = early_upobval1;
    Dispatch_sig::cells.pobval1 = early_pobval1;
}

void init() {
    Global::register_version("$RCSfile: printer.cpp,v $", "$Revision: 1.1 $", "$Date: 2026-12-21 14:00:00 $");
    Valeur::forward_prsvalue = plain_text;
    install_scalar_printers();
}

}  // namespace Printer
