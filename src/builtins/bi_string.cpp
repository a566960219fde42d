// The string, symbol and undefined-value builtins and the kind predicates.
#include "builtins/families.h"
#include "core/scalar.h"

namespace Dispatch {

// Builds the table of the string, symbol and undefined-value builtins, then one predicate for each
// of fourteen kinds. The string functions have one case apiece and work on the kinds shown. The
// predicates compute nothing: choosing the case already answers the question, and the chosen
// function returns a constant.
#define C VYR_CASE

namespace {
// The argument is ignored, since the match on its kind has already settled the answer.
Value yes(const Value&) { return Valeur::vtrue; }
Value no(const Value&) { return Valeur::vfalse; }
}  // namespace

std::vector<Def> string_defs() {
    using namespace P;
    std::vector<Def> d;
    d.push_back({"stringlength", 1, {C(Scalar::stringlength_string, String)}});
    d.push_back({"stringget", 2, {C(Scalar::stringget_string_int, String, Int)}});
    d.push_back({"stringmake", 2, {C(Scalar::stringmake_int_string, Int, String)}});
    d.push_back({"stringsub", 3, {C(Scalar::stringsub_string_int_int, String, Int, Int)}});
    d.push_back({"stringindex", 2, {C(Scalar::stringindex_string_string, String, String)}});
    d.push_back({"stringrindex", 2, {C(Scalar::stringrindex_string_string, String, String)}});
    // The start position sits between the two strings here and in the other builtins whose names
    // end in "from".
    d.push_back({"stringindexfrom", 3, {C(Scalar::stringindexfrom_string_int_string, String, Int, String)}});
    d.push_back({"stringrindexfrom", 3, {C(Scalar::stringrindexfrom_string_int_string, String, Int, String)}});
    d.push_back({"stringcontains", 2, {C(Scalar::stringcontains_string_string, String, String)}});
    d.push_back({"stringcontainsfrom", 3, {C(Scalar::stringcontainsfrom_string_int_string, String, Int, String)}});
    d.push_back({"stringrcontainsfrom", 3, {C(Scalar::stringrcontainsfrom_string_int_string, String, Int, String)}});
    d.push_back({"split", 1, {C(Scalar::split_symbol, Symbol)}});
    // A string and a symbol both work as argument, each with its own function.
    d.push_back({"gensym", 1, {C(Scalar::gensym_string, String), C(Scalar::gensym_symbol, Symbol)}});
    d.push_back({"undef2string", 1, {C(Scalar::undef2string_undef, Undef)}});
    d.push_back({"string2undef", 1, {C(Scalar::string2undef_string, String)}});
// VYR_PRED(int, Int) defines "intPredicate" with two cases: Int goes to yes under the name
// "Scalar::intPredicate_int", and Any goes to no under "Scalar::intPredicate_any". The names are
// spelled out because yes and no are shared by all the predicates.
#define VYR_PRED(name, K)                                                                                \
    d.push_back({#name "Predicate", 1, {                                                                 \
        ::Dispatch::make_case_v<yes, K>("Scalar::" #name "Predicate_" #name),                            \
        ::Dispatch::make_case_v<no, Any>("Scalar::" #name "Predicate_any"),                              \
    }});
    // A new kind needs one more line here, with its lower-case name first and its tag from P
    // second.
    VYR_PRED(undef, Undef)
    VYR_PRED(int, Int)
    VYR_PRED(bint, Bint)
    VYR_PRED(bool, Bool)
    VYR_PRED(float, Float)
    VYR_PRED(string, String)
    VYR_PRED(symbol, Symbol)
    VYR_PRED(posgbf, Posgbf)
    VYR_PRED(acell, Acell)
    VYR_PRED(dcell, Dcell)
    VYR_PRED(gmap, Gmap)
    VYR_PRED(ncell, Ncell)
    VYR_PRED(funct, Funct)
    VYR_PRED(stream, Stream)
#undef VYR_PRED
    return d;
}

}  // namespace Dispatch
