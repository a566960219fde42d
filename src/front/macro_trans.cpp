/*
 * Wraps what the transformation engine builds from rules as constant terms; both builders go
 * through one shared engine, which callers can reach by reference and change.
 */
#include "front/macro.h"
#include "topo/transformation.h"

namespace Macro {

TransformationEngine& transformation_engine() {
    static TransformationEngine engine{&Transformation::transform, &Transformation::transform2};
    return engine;
}

TermP make_transformation(const TransRules& rules) {
    return Terme::cte(Transformation::function_value(transformation_engine().transform(rules)));
}

TermP make_transformation2(int a, int b, const TransRules& rules) {
    return Terme::cte(Valeur::fun_1(transformation_engine().transform2(a, b, rules)));
}

}  // namespace Macro
