/*
 * Builds one table of record and colour names and hands it to the start-up binding, after the
 * version record. The named colours are computed while the table is built, so each call of
 * bindings makes them afresh.
 */
#include "coll/kernel_rec.h"

#include <string>

#include "builtins/dispatch.h"
#include "coll/rec.h"
#include "core/global.h"

namespace Kernel_rec {

using Registration::Binding;
using Registration::constant;
using Registration::fn;

namespace {

// The colours are built once, at start-up, as the builtin color builds them.
Binding colour(const char* name, double r, double g, double b) {
    return constant(name, Rec::color_float_float_float(r, g, b));
}

}  // namespace

std::vector<Binding> bindings() {
    using namespace Dispatch;
    std::vector<Binding> t = {
        fn("'set_field", false, &bi_setfield),
        fn("'remove_field", false, &bi_removeField),
        colour("'RED", 1.0, 0.0, 0.0),
        colour("'GREEN", 0.0, 1.0, 0.0),
        colour("'BLUE", 0.0, 0.0, 1.0),
        colour("'MAGENTA", 1.0, 0.0, 1.0),
        colour("'CYAN", 0.0, 1.0, 1.0),
        colour("'YELLOW", 1.0, 1.0, 0.0),
        colour("'BLACK", 0.0, 0.0, 0.0),
    };
    static const char* const grays[] = {"'GRAY1", "'GRAY2", "'GRAY3", "'GRAY4", "'GRAY5",
                                        "'GRAY6", "'GRAY7", "'GRAY8", "'GRAY9"};
    // The names count from 1 and the array from 0, hence i - 1: 'GRAY3 is grays[2] with 0.3 in
    // each channel. Dividing by 10.0 keeps the fraction that an integer division would drop.
    for (int i = 1; i <= 9; ++i) t.push_back(colour(grays[i - 1], i / 10.0, i / 10.0, i / 10.0));
    t.push_back(colour("'WHITE", 1.0, 1.0, 1.0));
    // The colour functions are bound as constants, unlike 'set_field and 'remove_field above,
    // which are variables.
    t.push_back(fn("'GRAY", true, &bi_gray));
    t.push_back(fn("'mult_color", true, &bi_multColor));
    t.push_back(fn("'add_color", true, &bi_addColor));
    t.push_back(fn("'sub_color", true, &bi_subColor));
    t.push_back(fn("'color", true, &bi_color));
    return t;
}

void init() {
    Global::register_version("$RCSfile: kernel_rec.cpp,v $", "$Revision: 1.5 $", "$Date: 2013-02-01 23:33:58 $");
    Registration::run_block("REC", bindings());
}

}  // namespace Kernel_rec
