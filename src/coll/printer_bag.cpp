#include "coll/printer_bag.h"

#include "builtins/dispatch.h"
#include "coll/core_bag.h"
#include "coll/printer_seq.h"
#include "core/global.h"
#include "core/printer.h"
#include "core/type.h"

namespace Printer_bag {

// The entries and occurrences are held for the print: an element function
// may drop the last reference to the bag.

void plain_entries(std::string& b, const Entries& e, const std::string& type_name) {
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
        if (i) {
            f.print_string(",");
            f.print_space();
        }
        f.print_string(std::to_string(e[i].first) + ".");
        Printer::pfbvalue2(f, e[i].second);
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
    Printer_seq::plain_with(b, open, sep, close, g, Core_bag::elements_b(Core_bag::of(s)));
    return Value();
}

Value pobval1_outBufferF_int_string_string_string_funct_bag(Format::Formatter& f, int32_t indent,
                                                            const std::string& open, const std::string& sep,
                                                            const std::string& close, Funct* g, CollRecord* s) {
    Printer_seq::formatted_with(f, indent, open, sep, close, g, Core_bag::elements_b(Core_bag::of(s)));
    return Value();
}

void init() {
    Global::register_version("$RCSfile: printer_bag.cpp,v $", "$Revision: 1.1 $", "$Date: 2026-12-26 16:00:00 $");
    namespace P = Dispatch::P;
    VYR_REGISTER_AS("Printer_bag._uprbval_'outBuffer_bag", uprbval_outBuffer_bag, P::Host, P::Bag);
    VYR_REGISTER_AS("Printer_bag._pfbval_'outBufferF_bag", pfbval_outBufferF_bag, P::Host, P::Bag);
    VYR_REGISTER_AS("Printer_bag._upobval1_'outBuffer_string_string_string_funct_bag",
                    upobval1_outBuffer_string_string_string_funct_bag, P::Host, P::String, P::String, P::String,
                    P::Funct, P::Bag);
    VYR_REGISTER_AS("Printer_bag._pobval1_'outBufferF_int_string_string_string_funct_bag",
                    pobval1_outBufferF_int_string_string_string_funct_bag, P::Host, P::Int, P::String, P::String,
                    P::String, P::Funct, P::Bag);
}

}  // namespace Printer_bag
