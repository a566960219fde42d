// The types of Delaunay graphs: the built-in abstract type 'delaunay and the
// types a program declares with "delaunay (d[, voronoi]) Name = f".
#pragma once

#include <cstdint>
#include <string>

#include "core/type.h"
#include "core/valeur.h"

namespace Type_del {

// 'delaunay, whose empty value is the empty Delaunay graph and whose
// converter is delaunayfy.
Type::TypeDescriptor* delaunay();

// Declares the Delaunay type name of dimension d, position function f and
// Voronoi flag: everything is checked before anything is registered (the
// name free, the definition new, f a function, d at least 1); a global
// already bound to name gets a warning.  The new type's make fails with
// "extension_del not yet implemented".
Type::TypeDescriptor* create_new_del(const std::string& name, int32_t d, const Value& f, bool has_voronoi);

// Start-up: 'delaunay.
void init();

}  // namespace Type_del
