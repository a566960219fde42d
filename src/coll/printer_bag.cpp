/*
 * Writes a bag as text, either appended to a string or sent to a formatter. The two printers
 * without an element function walk pairs of count and value, while the two with one take the run
 * of occurrences and leave the layout to Printer_seq. plain_entries and formatted_entries see just
 * the pairs and a type name, so they depend on nothing particular to bags. init hands the four
 * printers to Dispatch, which selects among them by argument kinds.
 */
#include "coll/printer_bag.h"

#include <charconv>

#include "builtins/dispatch.h"
#include "coll/core_bag.h"
#include "coll/printer_seq.h"
#include "core/global.h"
#include "core/printer.h"
#include "core/type.h"

#define VYR_MODULE "Printer_bag"

namespace Printer_bag {

// The entries and occurrences are held for the print: an element function
// may drop the last reference to the bag.

void plain_entries(std::string& b, const Entries& e, const std::string& type_name) {
    // The point divides count from value and is no decimal mark: the pair (3, 5) comes out as
    // "3.5". With no entries the loop is skipped and "():" and the type name remain.
    b += '(';
    for (size_t i = 0; i < e.size(); ++i) {
        if (i) b += ", ";
        b += std::to_string(e[i].first);
        b += '.';
        Printer::uprbval2(b, e[i].second);
    }
    b += "):";
    b += type_name;
}

void formatted_entries(Format::Formatter& f, const Entries& e, const std::string& type_name) {
    f.print_string("(");
    f.open_box(Format::BoxKind::HOV, 0);
    for (size_t i = 0; i < e.size(); ++i) {
        char count[16];
        // One byte is kept back from to_chars so that the point has room. The longest int32_t,
        // -2147483648, takes 11 characters, so the point lands at index 11 and prefix is 12 long.
        // to_chars writes no terminating zero, hence the explicit length.
        auto r = std::to_chars(count, count + sizeof count - 1, e[i].first);
        *r.ptr++ = '.';
        std::string_view prefix(count, static_cast<size_t>(r.ptr - count));
        // prefix points into count, which lasts for this pass of the loop only, so the value has
        // to be printed before the pass ends.
        if (i) {
            Printer::pfbvalue_separated(f, ",", prefix, e[i].second);
        } else {
            f.print_string(prefix);
            Printer::pfbvalue2(f, e[i].second);
        }
    }
    f.close_box();
    f.print_string("):");
    f.print_string(type_name);
}

Value uprbval_outBuffer_bag(std::string& b, CollRecord* s) {
    plain_entries(b, Core_bag::elements_occ_b(Core_bag::of(s)), s->coll_type->name);
    return Value();
}

Value pfbval_outBufferF_bag(Format::Formatter& f, CollRecord* s) {
    formatted_entries(f, Core_bag::elements_occ_b(Core_bag::of(s)), s->coll_type->name);
    return Value();
}

Value upobval1_outBuffer_string_string_string_funct_bag(std::string& b, const std::string& open,
                                                        const std::string& sep, const std::string& close, Funct* g,
                                                        CollRecord* s) {
    // A value is passed to g once per occurrence: with 7 held three times, sep ";" and a g that
    // returns its argument, the middle part is " 7;7;7 ".
    Printer_seq::plain_with(b, open, sep, close, g, Core_bag::elements_b(Core_bag::of(s)));
    return Value();
}

Value pobval1_outBufferF_int_string_string_string_funct_bag(Format::Formatter& f, int32_t indent,
                                                            const std::string& open, const std::string& sep,
                                                            const std::string& close, Funct* g, CollRecord* s) {
    Printer_seq::formatted_with(f, indent, open, sep, close, g, Core_bag::elements_b(Core_bag::of(s)));
    return Value();
}

namespace {

// The printers of this module's kinds in the lists of the printing
// dispatchers.
std::vector<Dispatch::Def> kind_cases() {
    namespace P = Dispatch::P;
    // The number beside each name is the count of kinds in its cases, for instance 6 for Host,
    // three Strings, Funct and Bag. Change both together with the printer's signature.
    return {
        {"uprbval", 2, {VYR_MODULE_CASE(uprbval_outBuffer_bag, P::Host, P::Bag)}},
        {"pfbval", 2, {VYR_MODULE_CASE(pfbval_outBufferF_bag, P::Host, P::Bag)}},
        {"upobval1",
         6,
         {VYR_MODULE_CASE(upobval1_outBuffer_string_string_string_funct_bag, P::Host, P::String, P::String, P::String,
                          P::Funct, P::Bag)}},
        {"pobval1",
         7,
         {VYR_MODULE_CASE(pobval1_outBufferF_int_string_string_string_funct_bag, P::Host, P::Int, P::String, P::String,
                          P::String, P::Funct, P::Bag)}},
    };
}

}  // namespace

void init() {
    Global::register_version("$RCSfile: printer_bag.cpp,v $", "$Revision: 1.1 $", "$Date: 2026-12-26 16:00:00 $");
    Dispatch::add_kind_cases(kind_cases);
}

}  // namespace Printer_bag
