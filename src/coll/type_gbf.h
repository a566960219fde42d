// Group-based field types: "gbf T = < gens ; rels >" declares a finitely
// presented abelian group (Core_gbf) and the collection type T of the
// fields over it, a son of 'gbf.
//
// The module keeps three tables, only ever added to: by type name (the
// presentation and the generator dictionary), by presentation uid (the
// name and the dictionary) and by generator name (the names of the types
// that have a generator of that name, ascending).  A position is written as
// a linear combination of generator names; the position builder infers the
// type from the generators when none is named.  A declaration either
// completes or changes nothing.
//
// Also here: 'posgbf and 'gbf (created at start-up, 'posgbf first), and the
// arithmetic of generator combinations that positions and relations are
// written in (the macro layer's gbf_gen, gbf_add ... are these).
//
// Failures: Global::Erreur with the texts of the design.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "coll/core_gbf.h"
#include "core/hash.h"
#include "core/type.h"
#include "core/valeur.h"

namespace Type_gbf {

// A combination of generators: (name, coefficient) pairs in strictly
// ascending byte order of the names, no zero coefficient; empty is zero.
using Combination = std::vector<std::pair<std::string, int32_t>>;

Combination gen(const std::string& g);
Combination mgen(const std::string& g);
Combination mul(int32_t k, const Combination& w);
Combination neg(const Combination& w);
Combination add(const Combination& a, const Combination& b);
Combination sub(const Combination& a, const Combination& b);

using GenDico = Hash::Table<std::string, int>;

Type::TypeDescriptor* posgbf();
Type::TypeDescriptor* gbf();

// Declares the type name over the generators and relations (each
// relation a combination standing for combination = 0).
Type::TypeDescriptor* create_new_gbf(const std::string& name, const std::vector<std::string>& gens,
                                     const std::vector<Combination>& rels);

// Lookups; null when absent.
const Core_gbf::Presentation* presentation_from_name(const std::string& name);
const GenDico* gendico_from_name(const std::string& name);
const std::string& name_from_presentation(const Core_gbf::Presentation& p);
const GenDico& gendico_from_presentation(const Core_gbf::Presentation& p);
// The presentation of d, or of its nearest ancestor that is a GBF type.
const Core_gbf::Presentation* presentation_from_desc(const Type::TypeDescriptor* d);

// The position of a combination (a posgbf value): a vector, or with the
// angle flag the point it reaches from the origin.
Value posgbf_from_expr(const std::optional<std::string>& type_name, bool angle, const Combination& terms);

// The make of d: a field from (position, value) couples.
Value extension_gbf(Type::TypeDescriptor* d, const std::vector<Value>& couples);

// A field value over the table, of type t.
Value field_value(Core_gbf::Cells table, const Core_gbf::Presentation* p, Type::TypeDescriptor* t);
Value field_value(Core_gbf::Table table, const Core_gbf::Presentation* p, Type::TypeDescriptor* t);

// Start-up: 'posgbf, 'gbf and the tables.
void init();

}  // namespace Type_gbf
