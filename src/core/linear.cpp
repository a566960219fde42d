#include "core/linear.h"

namespace Linear {

template struct Make<RationalCoef>;
template struct Make<IntCoef>;
template struct Make<FloatCoef>;

Int::matrix to_int_matrix(const Rational::matrix& m) {
    return Array2D::map(
        [](const mpq_class& x) {
            if (!Number::is_integer_num(x)) throw Global::Failure("Linear: to_int_matrix: not an integer");
            const mpz_class& z = x.get_num();
            if (!z.fits_slong_p() || z.get_si() < IntCoef::kMin || z.get_si() > IntCoef::kMax)
                throw Global::Failure("Linear: to_int_matrix: " + z.get_str() + " does not fit a machine integer");
            return static_cast<IntCoef::t>(z.get_si());
        },
        m);
}

Array2D::Array<mpz_class> to_big_int_matrix(const Rational::matrix& m) {
    return Array2D::map(
        [](const mpq_class& x) {
            if (!Number::is_integer_num(x)) throw Global::Failure("Linear: to_big_int_matrix: not an integer");
            return mpz_class(x.get_num());
        },
        m);
}

Rational::matrix of_int_matrix(const Int::matrix& m) {
    return Array2D::map([](IntCoef::t x) { return Number::num_of_int(x); }, m);
}

Rational::matrix of_big_int_matrix(const Array2D::Array<mpz_class>& m) {
    return Array2D::map([](const mpz_class& x) { return mpq_class(x); }, m);
}

}  // namespace Linear
