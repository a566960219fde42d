/*
 * Turns a geometric proximity declaration into a type descriptor plus an element creator stored
 * under the type's name. The norm value is first reduced to a norm kind, and the position function
 * is wrapped so that it yields plain doubles. Later lookups go by name through one shared table,
 * which only a declaration that passed every check can extend. init must run first, since declared
 * types take its descriptor as parent.
 */
#include "graph/type_geoprox.h"

#include <cmath>
#include <limits>
#include <unordered_map>

#include "core/dispatch_sig.h"
#include "core/global.h"
#include "graph/graph_types.h"

namespace Type_geoprox {

namespace {

Type::TypeDescriptor* t_geoprox = nullptr;

// Built on first use. Inserting into an unordered_map leaves references to its elements valid, so
// a creator handed out earlier survives later declarations.
std::unordered_map<std::string, Core_geoprox::Spec>& specs() {
    static std::unordered_map<std::string, Core_geoprox::Spec> s;
    return s;
}

std::string named(const std::string& name) { return "Core_geoprox: add_spec: geoprox specification named '" + name + "'"; }

// The coordinates that f gives for an element: a seq or an array of
// numbers.
Core_geoprox::Coordinates to_coord(const Value& f) {
    // f is captured by value because the creator keeps this function after the declaration
    // returns.
    return [f](const Value& v, std::vector<double>& out) {
        std::vector<Value> e = Valeur::to_seqarr(f.as_funct()->call(v)).to_vector();
        for (const Value& x : e) out.push_back(float_of_coord(x));
    };
}

}  // namespace

Type::TypeDescriptor* geoprox() { return t_geoprox; }

double float_of_coord(const Value& v) {
    if (v.is_int()) return v.as_int();
    if (v.is_float()) return v.as_float();
    Valeur::error_bad_type("float", v);
}

const Core_geoprox::Spec& get_spec_from_name(const std::string& name) {
    auto it = specs().find(name);
    if (it == specs().end()) throw Global::Erreur(name + " does not correspond to any geoprox specification");
    return it->second;
}

std::optional<Core_geoprox::Norm> norm_of(const Value& v) {
    using Core_geoprox::NormKind;
    Core_geoprox::Norm n;
    if (v.is_int()) {
        int64_t p = v.as_int();
        if (p <= 0) return std::nullopt;
        n.kind = p == 1 ? NormKind::One : p == 2 ? NormKind::Two : NormKind::WholePower;
        // Clamped before narrowing: 3 stays 3, while 5000000000 becomes 2147483647 instead of
        // wrapping.
        n.whole = static_cast<int32_t>(std::min<int64_t>(p, std::numeric_limits<int32_t>::max()));
        return n;
    }
    if (!v.is_float()) return std::nullopt;
    double p = v.as_float();
    // Infinity is tested before p > 0.0, which it would also satisfy. NaN fails every comparison
    // and gives no norm. The float 3.0 becomes a RealPower, whereas the int 3 is a WholePower.
    if (p == 1.0) n.kind = NormKind::One;
    else if (p == 2.0) n.kind = NormKind::Two;
    else if (p == std::numeric_limits<double>::infinity()) n.kind = NormKind::Inf;
    else if (p > 0.0) {
        n.kind = NormKind::RealPower;
        n.real = p;
    } else
        return std::nullopt;
    return n;
}

Type::TypeDescriptor* create_new_geoprox(const std::string& name, const std::vector<int32_t>& dims, bool listed,
                                         double radius, const Value& norm, const Value& f) {
    Graph_types::check_name_free(name);
    if (!f.is_funct()) Valeur::error_bad_type("funct", f);
    std::optional<Core_geoprox::Norm> n = norm_of(norm);
    if (!n)
        throw Global::Erreur("Type_geoprox: create_new_geoprox: illegal norm dimension in definition of geoprox '" +
                             name + "'; allowed values for norm are: not zero positive integers and inf");
    if (specs().count(name))
        throw Global::Erreur("Core_geoprox: add_spec: a geoprox specification named \"" + name + "\" already exits ");
    if (dims.empty() || (!listed && dims.front() <= 0)) throw Global::Erreur(named(name) + " with negative dimension");
    // Written as a negated comparison so that a NaN radius is refused along with zero and negative
    // ones.
    if (!(radius > 0.0)) throw Global::Erreur(named(name) + " with negative radius");
    Type::TypeDescriptor* t = Graph_types::declare(name, t_geoprox, "extension_geoprox not yet implemented");
    specs().emplace(name, Core_geoprox::make_creator(dims, listed, *n, radius, to_coord(f)));
    return t;
}

void init() {
    t_geoprox = Graph_types::abstract_kind(
        "'geoprox", [] { return Core_geoprox::make(Core_geoprox::empty_contents(), t_geoprox); },
        Valeur::fun_1([](const Value& x) { return Dispatch_sig::geoproxify(x); }));
}

}  // namespace Type_geoprox
