// The macro layer's records, generator combinations and type declarations.
#include <algorithm>
#include <cstdio>

#include "cells/type_qmf.h"
#include "coll/core_rec.h"
#include "core/environnement.h"
#include "core/global.h"
#include "core/global_aux.h"
#include "front/macro.h"
#include "graph/type_del.h"
#include "graph/type_geoprox.h"
#include "graph/type_prox.h"

namespace Macro {

namespace {

using Terme::TermP;

// The builder of one record literal: a curried function of the literal's
// field values, the i-th application inserting the i-th key of the list.
// Every application chain builds a record of its own, so that a field
// value that evaluates the same literal again does not disturb it.
struct RecordBuilder final : Funct {
    // Shared by all the stages of one chain and not written once the builder exists, so a stage
    // costs no copy of the key list.
    std::shared_ptr<const std::vector<Value>> keys;
    Type::TypeDescriptor* type;
    // Index of the key that the next value goes to. It stays below keys->size(): make_record
    // builds no builder for an empty literal, and call yields the record itself at the last key.
    size_t next;
    // The fields inserted so far, for the keys before next.
    Core_rec::T tree;

    RecordBuilder(std::shared_ptr<const std::vector<Value>> k, Type::TypeDescriptor* t, size_t i, Core_rec::T tr)
        : keys(std::move(k)), type(t), next(i), tree(std::move(tr)) {}

    // The values still awaited: 3 for a fresh three-field literal, 2 after one application.
    int arity() const override { return static_cast<int>(keys->size() - next); }

    // With keys [c, b, a], the first application inserts c and yields a builder at index 1, the
    // second inserts b, and the third finds next + 1 == 3 and yields the finished record.
    Value call(const Value& x) override {
        // The extended tree goes into a local, not back into the member: this stage may be applied
        // again, and must then start from the same fields.
        Core_rec::T t = Core_rec::add((*keys)[next], x, tree);
        if (next + 1 == keys->size()) return Core_rec::make(std::move(t), type);
        return Value::funct(new RecordBuilder(keys, type, next + 1, std::move(t)));
    }

    // All the remaining values at once.
    Value call_full(const Value* args) override {
        Core_rec::T t = tree;
        // The arguments count from the first missing key: with next = 1 and three keys, args[0]
        // goes with key 1 and args[1] with key 2. The insertion order must match that of call, or
        // a key written twice would give different records by the two paths.
        for (size_t i = next; i < keys->size(); ++i) t = Core_rec::add((*keys)[i], args[i - next], t);
        return Core_rec::make(std::move(t), type);
    }
};

// True when a generator of the combination is itself a local name, whatever its coefficient.
bool mentions(const Combination& c, const GbfLocals& locals) {
    for (const auto& [g, k] : c)
        for (const auto& [name, def] : locals)
            if (g == name) return true;
    return false;
}

void error_line(const std::string& s) {
    std::fputs(s.c_str(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

// A name is accepted when it is registered, registered under its quoted form, or declared in the
// same group, before or after its use.
bool known(const std::string& n, const std::vector<std::string>& ids) {
    Valeur::TypeRegistry& reg = Valeur::type_registry();
    return reg.mem(n) || reg.mem("'" + n) || std::find(ids.begin(), ids.end(), n) != ids.end();
}

bool passes_check(const RecTypeDef& d, const std::vector<std::string>& ids) {
    switch (d.kind) {
        case RecTypeDef::Kind::Collection: return known(d.father, ids);
        case RecTypeDef::Kind::Record:
            return std::all_of(d.body.begin(), d.body.end(), [&](const Type_rec::SpecItem& item) {
                return Type_rec::check_unknown_names_record_type_specification(ids, item);
            });
        case RecTypeDef::Kind::Constraint: return Type::check_unknown_names_lcstrt(d.constraint, ids);
        default: return true;
    }
}

// Records and constraints get only a placeholder here; make_rec_type_declarations fills it once
// the whole group has descriptors.
Type::TypeDescriptor* create(const RecTypeDef& d) {
    switch (d.kind) {
        case RecTypeDef::Kind::Collection: return Type::create_new_color(d.name, d.father);
        case RecTypeDef::Kind::Gbf: return Type_gbf::create_new_gbf(d.name, d.gens, d.rels);
        case RecTypeDef::Kind::Record: return Type_rec::create_dummy_record(d.name);
        case RecTypeDef::Kind::Constraint: return Type::create_dummy_constraint(d.name);
        case RecTypeDef::Kind::Qmf: return Type_qmf::create_new_qmf(d.name, Stub_gmap_ml::get_gmap(d.value));
        case RecTypeDef::Kind::Delaunay: return Type_del::create_new_del(d.name, d.dim, d.value, d.flag);
        case RecTypeDef::Kind::Proximal: return Type_prox::create_new_prox(d.name, d.value);
        case RecTypeDef::Kind::Geoprox:
            return Type_geoprox::create_new_geoprox(d.name, d.dims, d.dims_listed, d.radius, d.second, d.value);
    }
    throw Global::Failure(Global::internal_error("Macro.make_rec_type_declarations", "a declaration of no kind"));
}

}  // namespace

TermP make_record(const RecordFields& fields, Type::TypeDescriptor* d) {
    // With no field there would be no argument to apply a builder to, so the record is made at
    // once.
    if (fields.empty()) return Terme::cte(Core_rec::make(Core_rec::T(), d));
    auto keys = std::make_shared<std::vector<Value>>();
    std::vector<TermP> terms;
    for (const auto& [k, t] : fields) {
        keys->push_back(k);
        terms.push_back(t);
    }
    // A fresh global for each literal, so that two literals with different keys or types never
    // share a builder.
    std::string name = Global::fresh_name("$mkrecord");
    Environnement::addenv_unique(name, false, Value::funct(new RecordBuilder(keys, d, 0, Core_rec::T())));
    return Terme::app(Terme::id(name), std::move(terms));
}

std::vector<Combination> make_gbflet(const std::vector<Combination>& relations, const GbfLocals& locals) {
    // The substitution below takes the first definition it finds, so a second one for the same
    // name would be silently ignored.
    for (size_t i = 0; i < locals.size(); ++i)
        for (size_t j = i + 1; j < locals.size(); ++j)
            if (locals[i].first == locals[j].first)
                throw Global::Erreur("Macro: make_gbflet: some local generator variables are defined more than once");
    // Stricter than a search for cycles: with a := 2b and b := c, the definition of a is refused
    // because b is local. A single substitution is therefore enough.
    for (const auto& [name, def] : locals)
        if (mentions(def, locals))
            throw Global::Erreur(
                "Macro: make_gbflet: illegal recursive definition detected between local generator variables");
    std::vector<Combination> out;
    for (const Combination& r : relations) {
        Combination sum;
        // With the local a := c - b, the relation 2a + 3b becomes (2c - 2b) + 3b = 2c + b; a
        // generator that is not local passes through with its own coefficient.
        for (const auto& [g, c] : r) {
            auto def = std::find_if(locals.begin(), locals.end(), [&](const auto& l) { return l.first == g; });
            sum = gbf_add(sum, def != locals.end() ? gbf_mul(c, def->second) : Combination{{g, c}});
        }
        out.push_back(std::move(sum));
    }
    return out;
}

std::vector<Type::TypeDescriptor*> make_rec_type_declarations(const std::vector<RecTypeDef>& defs) {
    std::vector<std::string> ids;
    for (const RecTypeDef& d : defs) ids.push_back(d.name);

    // Duplicates, then names already taken, then unknown names: nothing is
    // registered before these checks pass.
    if (!Type::check_no_double(ids))
        throw Global::Erreur("Macro: rec_type_declarations: some variables are defined several times.");
    Valeur::TypeRegistry& reg = Valeur::type_registry();
    for (const std::string& x : ids) {
        if (Type::TypeDescriptor* const* t = reg.find_opt(x)) {
            std::string msg = "Error: type  " + x + "  already defined.";
            error_line(msg);
            Type::prftype(stderr, *t);
            std::fflush(stderr);
            throw Global::Erreur(msg);
        }
        if (reg.mem("'" + x)) {
            std::fprintf(stderr,
                         "Warning: type %s corresponds to the predifined quoted type '%s\n         Without quote "
                         "notation is going to be replaced\n",
                         x.c_str(), x.c_str());
            std::fflush(stderr);
        }
        if (Environnement::name_table().mem(x)) error_line("Warning: type predicate  " + x + "  hiddes a function with same name");
    }
    // All names of the group count as known here, so a type that is its own father passes this
    // test and is caught by the ordering below.
    for (const RecTypeDef& d : defs)
        if (!passes_check(d, ids))
            throw Global::Erreur("Parser: rec_type_declarations: some variables are not defined in these types declarations.");

    // Passes: each places, in their order, the declarations whose parents
    // are registered or already placed.
    std::vector<const RecTypeDef*> placed, pending;
    for (const RecTypeDef& d : defs) pending.push_back(&d);
    // Reads placed by reference, so its answer changes from one pass to the next.
    auto ready_name = [&](const std::string& n) {
        if (reg.mem(n) || reg.mem("'" + n)) return true;
        return std::any_of(placed.begin(), placed.end(), [&](const RecTypeDef* p) { return p->name == n; });
    };
    while (!pending.empty()) {
        std::vector<const RecTypeDef*> ready, rest;
        // For A, B with father A and C with father B, defs is [C, B, A]: the passes place A, then
        // B, then C. Declarations found ready in the same pass do not count for each other until
        // it ends.
        for (const RecTypeDef* d : pending) {
            bool ok = true;
            if (d->kind == RecTypeDef::Kind::Collection) ok = ready_name(d->father);
            else if (d->kind == RecTypeDef::Kind::Record) ok = std::all_of(d->deps.begin(), d->deps.end(), ready_name);
            (ok ? ready : rest).push_back(d);
        }
        // A pass that places nothing would repeat forever. What remains depends on itself,
        // directly or through others; no descriptor has been created yet.
        if (ready.empty())
            throw Global::Erreur(
                "Parser: rec_type_declarations: circular dependence(s) between type decalarations (inheritance)");
        placed.insert(placed.end(), ready.begin(), ready.end());
        pending = std::move(rest);
    }

    std::vector<Type::TypeDescriptor*> types;
    Type::Dico dico;
    for (const RecTypeDef* d : placed) {
        types.push_back(create(*d));
        dico.emplace_back(d->name, types.back());
    }
    // Bodies are filled only now because they may refer to any type of the group through dico.
    // types[i] belongs to placed[i], as both were built in the same order.
    for (size_t i = 0; i < placed.size(); ++i) {
        const RecTypeDef& d = *placed[i];
        if (d.kind == RecTypeDef::Kind::Record) Type_rec::update_new_rec_node(dico, types[i], d.name, d.body);
        else if (d.kind == RecTypeDef::Kind::Constraint) Type::update_new_cstrt_node(dico, types[i], d.name, d.constraint);
    }
    return types;
}

}  // namespace Macro
