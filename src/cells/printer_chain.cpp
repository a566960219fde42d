/*
 * Holds the layout of a printed chain apart from how a chain is stored: the caller supplies a type
 * name, a count and a visit function, or a ready vector of coefficients for the forms with g, and
 * this code adds delimiters, separators and boxes.
 */
#include "cells/printer_chain.h"

#include "coll/printer_seq.h"
#include "core/depth_guard.h"
#include "core/printer.h"

namespace Printer_chain {

// count must equal the number of pairs visit delivers, since the separator depends on it: with 2,
// the first pair is followed by ", " and the second by " ".
void plain(std::string& b, const std::string& type, int count, const Visit& visit) {
    Depth_guard::Level level("print");
    b += type;
    b += ":{|";
    int left = count;
    visit([&](const Value& v, const Value& c) {
        Printer::uprbval2(b, v);
        b += " @ ";
        Printer::uprbval2(b, c);
        b += --left == 0 ? " " : ", ";
    });
    b += "|}";
}

void formatted(Format::Formatter& f, const std::string& type, int count, const Visit& visit) {
    Depth_guard::Level level("print");
    Format::fprintf(f, "%s:@[<hv>{| @[<hv>", type);
    int left = count;
    // Both values are captured by reference and belong to the visitor, so they are to be used only
    // while this callback runs.
    visit([&](const Value& v, const Value& c) {
        Format::fprintf(
            f, "%a @@ %a", [&v](Format::Formatter& g) { Printer::pfbvalue2(g, v); },
            [&c](Format::Formatter& g) { Printer::pfbvalue2(g, c); });
        if (--left != 0) Format::fprintf(f, ",@,");
    });
    Format::fprintf(f, " @]@,|}@]");
}

void plain_with(std::string& b, const std::string& open, const std::string& sep, const std::string& close, Funct* g,
                const std::vector<Value>& coefs) {
    Printer_seq::plain_with(b, open, sep, close, g, coefs);
}

// The box opened here is closed by the @] in the last format string. g is called once for each
// coefficient, in vector order, just before its image is printed.
void formatted_with(Format::Formatter& f, int32_t indent, const std::string& open, const std::string& sep,
                    const std::string& close, Funct* g, const std::vector<Value>& coefs) {
    Depth_guard::Level level("print");
    f.open_box(Format::BoxKind::B, indent);
    Format::fprintf(f, "%s ", open);
    for (size_t i = 0; i < coefs.size(); ++i) {
        if (i) Format::fprintf(f, "%s@,", sep);
        Value x = coefs[i];
        Printer::pfbvalue2(f, g->call(x));
    }
    Format::fprintf(f, " %s@]@,", close);
}

}  // namespace Printer_chain
