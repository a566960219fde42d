#include "coll/value_order.h"

#include <cmath>
#include <cstring>
#include <string>

namespace Value_order {

namespace {

int sign(int c) { return (c > 0) - (c < 0); }

// The order of two floats: NaN equals NaN and comes before every other float.
int floats(double x, double y) {
    bool nx = std::isnan(x), ny = std::isnan(y);
    if (nx || ny) return nx && ny ? 0 : nx ? -1 : 1;
    return (x > y) - (x < y);
}

// The order of std::string::compare (bytes as unsigned chars, then the
// length) without a call to memcmp for the short texts most keys are.
int bytes(const std::string& x, const std::string& y) {
    size_t n = x.size() < y.size() ? x.size() : y.size();
    const auto* p = reinterpret_cast<const unsigned char*>(x.data());
    const auto* q = reinterpret_cast<const unsigned char*>(y.data());
    if (n > 16) {
        if (int c = std::memcmp(p, q, n)) return sign(c);
    } else {
        for (size_t i = 0; i < n; ++i)
            if (p[i] != q[i]) return p[i] < q[i] ? -1 : 1;
    }
    return (x.size() > y.size()) - (x.size() < y.size());
}

}  // namespace

namespace detail {

int compare_other(const Value& a, const Value& b) {
    Kind ka = a.kind(), kb = b.kind();
    if (ka != kb) {
        bool integers = (ka == Kind::Int && kb == Kind::Bint) || (ka == Kind::Bint && kb == Kind::Int);
        if (!integers) return kind_index(ka) < kind_index(kb) ? -1 : 1;
    } else {
        switch (ka) {
            case Kind::Int: return (a.as_int() > b.as_int()) - (a.as_int() < b.as_int());
            case Kind::Undef: return 0;
            case Kind::Bool: return static_cast<int>(a.as_bool()) - static_cast<int>(b.as_bool());
            case Kind::Float: return floats(a.as_float(), b.as_float());
            case Kind::String:
            case Kind::Symbol:
                if (a.identical(b)) return 0;
                return bytes(a.as_bytes(), b.as_bytes());
            case Kind::Funct: return a.identical(b) ? 0 : 1;
            default: break;
        }
    }
    return Dispatch_sig::compare_vyr_value(a, b);
}

}  // namespace detail

}  // namespace Value_order
