// The type descriptors of the geometric graph kinds ('delaunay, 'proximal,
// 'geoprox and the types a program declares under them), built one way.
#pragma once

#include <functional>
#include <string>

#include "core/type.h"

namespace Graph_types {

// A built-in abstract kind type under 'leibniz: integer positions, the
// membership predicate of itself and its descendants, the empty collection
// and the converter given.
Type::TypeDescriptor* abstract_kind(const char* name, std::function<Value()> empty, Value xxxify);

// "Error: type  NAME  already defined." on standard error, the existing
// type's line after it, and Global::Erreur with the first line, when the
// registry holds name.
void check_name_free(const std::string& name);

// A declared type under father (checked beforehand): concrete, its empty
// collection the father's re-typed, its make the failure
// Global::Erreur(make_failure), the converter of Type::make_xxxify, and
// name bound as a constant to its membership predicate.
Type::TypeDescriptor* declare(const std::string& name, Type::TypeDescriptor* father, const std::string& make_failure);

}  // namespace Graph_types
