/*
 * Turns a scalar into text along two routes that share one set of per-kind converters. Callers
 * holding a Value go through a switch on its kind, which unwraps the payload and picks the
 * converter; callers already holding the payload use members stamped out by a macro, which append
 * the converter's result to a string or hand it to a formatter. As both routes end in the same
 * converters, changing one changes both. No state is kept between calls.
 */
#include "core/printer_scalar.h"

#include "core/scalar.h"

namespace Printer_scalar {

namespace {


// Goes through the header's declaration of text_undef, whose body comes further down, outside the
// unnamed namespace because it is exported.
std::string t_undef(const std::string& r) { return text_undef(r); }
std::string t_int(int32_t n) { return std::to_string(n); }
std::string t_bint(const mpz_class& z) { return z.get_str(10); }
std::string t_bool(bool b) { return b ? "true" : "false"; }
std::string t_float(double x) { return Scalar::string_of_float(x); }
// No quotes or escapes are added, so a string and a symbol in element style with the same bytes
// print alike.
std::string t_string(const std::string& s) { return s; }
// The pointer is never dereferenced: every function prints the same.
std::string t_funct(Funct*) { return "[funct]"; }
std::string t_symbol_value(const std::string& s) { return "`" + s; }
std::string t_symbol_element(const std::string& s) { return s; }

}  // namespace

// An empty reason drops the colon too: "" gives "<undef>", while "x" gives "<undef: x>".
std::string text_undef(const std::string& reason) {
    return reason.empty() ? std::string("<undef>") : "<undef: " + reason + ">";
}

namespace {
// The element flag matters for symbols only: foo gives "foo" when it is true and "`foo" when it is
// false.
std::string scalar_text(const Value& v, bool element) {
    switch (v.kind()) {
        case Kind::Undef: return t_undef(v.as_bytes());
        case Kind::Int: return t_int(v.as_int());
        case Kind::Bint: return t_bint(v.as_bint());
        case Kind::Bool: return t_bool(v.as_bool());
        case Kind::Float: return t_float(v.as_float());
        case Kind::String: return t_string(v.as_bytes());
        case Kind::Symbol: return element ? t_symbol_element(v.as_bytes()) : t_symbol_value(v.as_bytes());
        case Kind::Funct: return t_funct(v.as_funct());
        // Angle brackets here, whereas the start-up printer in printer.cpp puts the kind name in
        // square ones.
        default: return std::string("<") + Valeur::constructor_string(v) + ">";
    }
}
}  // namespace

std::string text_value(const Value& v) { return scalar_text(v, false); }
std::string text_element(const Value& v) { return scalar_text(v, true); }

// The header undefines its macro of this name, which frees it for this longer form. T must match
// the header's type for the kind exactly: another type would define a new overload and leave the
// declared member without a body.
#define VYR_PRINTER_SCALAR_MEMBERS(kind, T, value_text, element_text)                                        \
    Value uprbval_outBuffer_##kind(std::string& b, T x) {                                                    \
        b += value_text(x);                                                                                  \
        return Value();                                                                                      \
    }                                                                                                        \
    Value pfbval_outBufferF_##kind(Format::Formatter& f, T x) {                                              \
        f.print_string(value_text(x));                                                                       \
        return Value();                                                                                      \
    }                                                                                                        \
    Value upobval1_outBuffer_string_string_string_funct_##kind(std::string& b, const std::string&,           \
                                                               const std::string&, const std::string&,       \
                                                               Funct*, T x) {                                \
        b += element_text(x);                                                                                \
        return Value();                                                                                      \
    }                                                                                                        \
    Value pobval1_outBufferF_int_string_string_string_funct_##kind(Format::Formatter& f, int32_t,            \
                                                                   const std::string&, const std::string&,   \
                                                                   const std::string&, Funct*, T x) {        \
        f.print_string(element_text(x));                                                                     \
        return Value();                                                                                      \
    }
// Each row names the value converter, then the element converter; they differ only for symbol.
VYR_PRINTER_SCALAR_MEMBERS(undef, const std::string&, t_undef, t_undef)
VYR_PRINTER_SCALAR_MEMBERS(int, int32_t, t_int, t_int)
VYR_PRINTER_SCALAR_MEMBERS(bint, const mpz_class&, t_bint, t_bint)
VYR_PRINTER_SCALAR_MEMBERS(bool, bool, t_bool, t_bool)
VYR_PRINTER_SCALAR_MEMBERS(float, double, t_float, t_float)
VYR_PRINTER_SCALAR_MEMBERS(string, const std::string&, t_string, t_string)
VYR_PRINTER_SCALAR_MEMBERS(symbol, const std::string&, t_symbol_value, t_symbol_element)
VYR_PRINTER_SCALAR_MEMBERS(funct, Funct*, t_funct, t_funct)
#undef VYR_PRINTER_SCALAR_MEMBERS

}  // namespace Printer_scalar
