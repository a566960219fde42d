// The printing front: the entry points through which host code prints values
// and applies function values.
//
// Values print in two styles, both produced by print builtins that dispatch
// on the value's kind and are reached through the forward table (the
// builtins are initialised after this module):
//   - the plain style (uprbval, and upobval1 for collections with
//     delimiters) appends text to an output buffer; error messages, traces,
//     assertions and channel output use it;
//   - the formatted style (pfbval, and pobval1 with delimiters) prints on a
//     pretty-printing formatter; the loop prints results in it.
// Every wrapper prints into a buffer of its own, so that a print made while
// another is under way (an element printer that converts values, an error
// reported during a print) cannot disturb the outer text.  A formatted
// print on a stream (pffvalue) holds back a bounded part only: past it,
// its text goes out as it is laid out.
//
// Until the builtins fill the forward table, init() installs a scalar
// printer in the four print cells, so that messages and traces can show
// values from start-up on.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "core/format.h"
#include "core/valeur.h"

namespace Printer {

// The plain-style target: a growable text buffer.
using OutBuffer = std::string;
// The formatted-style target: the pretty-printing formatter.
using Formatter = Format::Formatter;

// ---- Plain style ----------------------------------------------------------

// Appends the plain text of v to b.
void uprbval2(OutBuffer& b, const Value& v);
// The plain text of v, as a host string and as a string value.
std::string plain_text(const Value& v);
Value uprsvalue(const Value& v);
// Prints the collection coll on ch between the texts of open and close, with
// the text of sep between elements (each delimiter printed plain, one pair of
// surrounding double quotes removed), through the element printer elt, then
// a newline; returns coll.
Value upofvalue(FILE* ch, const Value& open, const Value& sep, const Value& close, const Value& elt,
                const Value& coll);
// The text that upofvalue writes, newline included.
std::string upof_text(const Value& open, const Value& sep, const Value& close, const Value& elt,
                      const Value& coll);

// ---- Formatted style ------------------------------------------------------

// Prints v on fmt.
void pfbvalue2(Formatter& fmt, const Value& v);
// print_string(sep), print_space(), print_string(prefix) (when not empty),
// then pfbvalue2(fmt, v).
void pfbvalue_separated(Formatter& fmt, std::string_view sep, std::string_view prefix, const Value& v);
// Prints v on standard output (not flushed, no newline); returns v.
Value pfvalue(const Value& v);
// Prints v on ch (not flushed); returns v.  Nothing is written when the
// print fails, unless its text had grown past what it holds back (32 MB).
Value pffvalue(FILE* ch, const Value& v);
// The formatted text of v, as a string value and as a host string (the
// printer of the "%a" conversions of messages).
Value pfsvalue(const Value& v);
std::string prsvalue2(const Value& v);
inline std::string formatted_text(const Value& v) { return prsvalue2(v); }
// Prints the collection coll on fmt with delimiters (their formatted texts,
// one pair of surrounding double quotes removed), indenting continuation
// lines by the length of the opening text.
void pobval2(Formatter& fmt, const Value& open, const Value& sep, const Value& close, const Value& elt,
             const Value& coll);

// ---- Applying function values ---------------------------------------------

// The function that v stands for: v itself when it is a function value; the
// global that a string value names, followed as long as it is a string;
// otherwise the function-expected error, whose handler may answer with a
// function or with the name of one.  A chain of names that comes back to a
// name already followed is reported as not being a function.
Rc<Funct> pf(const std::string& label, const Value& v);
// pf under the label "apply", for the engines that call user functions.
Rc<Funct> pf_apply(const Value& v);

// The function-expected error: reports that v is not a function; raises
// Global::Erreur, or returns the error handler's answer.
Value erreur_pf(const std::string& label, const Value& v);

// ---- Scalar text forms ----------------------------------------------------

// The "%F" text of a float: twelve significant digits, a point appended when
// there is neither point nor exponent, "infinity", "neg_infinity", "nan".
std::string float_text(double x);

// Puts the scalar printer into the four print cells of the forward table
// (uprbval, pfbval, upobval1, pobval1): scalars print in their two text
// forms, a value of another kind as its kind name in brackets ("[seq]").
void install_scalar_printers();

// Start-up: installs the plain-style printer as the forward value printer
// and the scalar printer in the print cells of the forward table.
void init();

}  // namespace Printer
