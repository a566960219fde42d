// The random-number builtins.
#include "builtins/families.h"
#include "core/scalar.h"

namespace Dispatch {

// Builds the table of the random-number builtins. The random entry picks its function by the kind
// of its argument, while the rng and qrng entries each have a single case, so an argument of
// another kind finds no match in them.
#define C VYR_CASE

std::vector<Def> random_defs() {
    using namespace P;
    std::vector<Def> d;
    // The kind of the argument selects the generator, so passing 5 and passing 5.0 reach different
    // functions.
    d.push_back({"random", 1, {
        C(Scalar::random_int, Int),
        C(Scalar::random_bool, Bool),
        C(Scalar::random_float, Float),
        C(Scalar::random_string, String),
        VYR_KINDS,
    }});
    // This entry and the six after it declare Any, so they can be called with whatever value is at
    // hand.
    d.push_back({"rnguniform", 1, {C(Scalar::rnguniform_any, Any)}});
    d.push_back({"rnguniformpos", 1, {C(Scalar::rnguniformpos_any, Any)}});
    d.push_back({"rngname", 1, {C(Scalar::rngname_any, Any)}});
    d.push_back({"rngmin", 1, {C(Scalar::rngmin_any, Any)}});
    d.push_back({"rngmax", 1, {C(Scalar::rngmax_any, Any)}});
    d.push_back({"rngget", 1, {C(Scalar::rngget_any, Any)}});
    d.push_back({"rngdefaultseed", 1, {C(Scalar::rngdefaultseed_any, Any)}});
    d.push_back({"rngsetseed", 1, {C(Scalar::rngsetseed_int, Int)}});
    d.push_back({"rnguniformint", 1, {C(Scalar::rnguniformint_int, Int)}});
    d.push_back({"rnggaussian", 1, {C(Scalar::rnggaussian_float, Float)}});
    d.push_back({"rngexponential", 1, {C(Scalar::rngexponential_float, Float)}});
    d.push_back({"rngpoisson", 1, {C(Scalar::rngpoisson_float, Float)}});
    // The order matters: the float comes first and the int second.
    d.push_back({"rngbinomial", 2, {C(Scalar::rngbinomial_float_int, Float, Int)}});
    // Creation takes a string and an int; the five qrng builtins below take one int each.
    d.push_back({"qrngmake", 2, {C(Scalar::qrngmake_string_int, String, Int)}});
    d.push_back({"qrnginit", 1, {C(Scalar::qrnginit_int, Int)}});
    d.push_back({"qrngget", 1, {C(Scalar::qrngget_int, Int)}});
    d.push_back({"qrngsample", 1, {C(Scalar::qrngsample_int, Int)}});
    d.push_back({"qrngname", 1, {C(Scalar::qrngname_int, Int)}});
    d.push_back({"qrngdimension", 1, {C(Scalar::qrngdimension_int, Int)}});
    return d;
}

}  // namespace Dispatch
