// The mathematical builtins.
#include "builtins/families.h"
#include "core/scalar.h"

namespace Dispatch {

// Builds the table of the mathematical builtins. Functions that take an int, a bint or a float
// come from a shared list through one macro; those with a different set of cases are written out
// after it.
#define C VYR_CASE

std::vector<Def> math_defs() {
    using namespace P;
    std::vector<Def> d;
// The list is included inside this function, so its uses of the macro push onto the local d. Each
// name used needs _int, _bint and _float functions in Scalar.
#define VYR_MATH1(name)                         \
    d.push_back({#name, 1, {                    \
        C(Scalar::name##_int, Int),             \
        C(Scalar::name##_bint, Bint),           \
        C(Scalar::name##_float, Float),         \
    }});
#include "core/math_list.def"
    // This entry and the next two have no bint case, so VYR_MATH1 does not fit them.
    d.push_back({"acos", 1, {C(Scalar::acos_int, Int), C(Scalar::acos_float, Float)}});
    d.push_back({"sfgamma", 1, {C(Scalar::sfgamma_int, Int), C(Scalar::sfgamma_float, Float)}});
    d.push_back({"sfgammainv", 1, {C(Scalar::sfgammainv_int, Int), C(Scalar::sfgammainv_float, Float)}});
    // Seven of the nine number pairs: int with bint is absent in both orders.
    d.push_back({"atan2", 2, {
        C(Scalar::atan2_int_int, Int, Int),
        C(Scalar::atan2_int_float, Int, Float),
        C(Scalar::atan2_bint_bint, Bint, Bint),
        C(Scalar::atan2_bint_float, Bint, Float),
        C(Scalar::atan2_float_int, Float, Int),
        C(Scalar::atan2_float_bint, Float, Bint),
        C(Scalar::atan2_float_float, Float, Float),
    }});
    d.push_back({"sfgammainc", 2, {
        C(Scalar::sfgammainc_int_int, Int, Int),
        C(Scalar::sfgammainc_int_float, Int, Float),
        C(Scalar::sfgammainc_float_int, Float, Int),
        C(Scalar::sfgammainc_float_float, Float, Float),
    }});
    return d;
}

}  // namespace Dispatch
