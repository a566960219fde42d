/*
 * Decides the order of simple values directly and leaves the rest to the builtin comparison. The
 * inline compare settles two ints first and sends other pairs here.
 */
#include "coll/value_order.h"

#include <cmath>
#include <cstring>
#include <string>

namespace Value_order {

namespace {

// The order of two floats: NaN equals NaN and comes before every other float.
int floats(double x, double y) {
    bool nx = std::isnan(x), ny = std::isnan(y);
    if (nx || ny) return nx && ny ? 0 : nx ? -1 : 1;
    // Gives -1, 0 or 1 without a subtraction of floats; 0.0 and -0.0 compare equal.
    return (x > y) - (x < y);
}

}  // namespace

namespace detail {

int compare_other(const Value& a, const Value& b) {
    Kind ka = a.kind(), kb = b.kind();
    if (ka != kb) {
        bool integers = (ka == Kind::Int && kb == Kind::Bint) || (ka == Kind::Bint && kb == Kind::Int);
        // An int and a bint skip this return and reach the builtin, which orders them by value.
        if (!integers) return kind_index(ka) < kind_index(kb) ? -1 : 1;
    } else {
        switch (ka) {
            case Kind::Int: return (a.as_int() > b.as_int()) - (a.as_int() < b.as_int());
            case Kind::Undef: return 0;
            case Kind::Bool: return static_cast<int>(a.as_bool()) - static_cast<int>(b.as_bool());
            case Kind::Float: return floats(a.as_float(), b.as_float());
            case Kind::String:
            case Kind::Symbol:
                // One shared object needs no byte comparison.
                if (a.identical(b)) return 0;
                {
                    const std::string& x = a.as_bytes();
                    return bytes(x.data(), x.size(), b.as_bytes());
                }
            // Distinct functions have no order, so both directions answer 1.
            case Kind::Funct: return a.identical(b) ? 0 : 1;
            default: break;
        }
    }
    return Dispatch_sig::compare_vyr_value(a, b);
}

}  // namespace detail

}  // namespace Value_order
