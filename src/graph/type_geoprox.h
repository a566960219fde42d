// The types of geometric proximity collections: the built-in abstract type
// 'geoprox and the types a program declares with
// "geoprox Name (dims, radius[, norm]) = f", with the table of their
// element creators by type name.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/type.h"
#include "core/valeur.h"
#include "graph/core_geoprox.h"

namespace Type_geoprox {

// 'geoprox, whose empty value is the empty collection and whose converter
// is geoproxify.  It has no element creator.
Type::TypeDescriptor* geoprox();

// An int converted, a float as is; the type error "float" otherwise.
double float_of_coord(const Value& v);

// The element creator of type name: name + " does not correspond to any
// geoprox specification" when it has none.
const Core_geoprox::Spec& get_spec_from_name(const std::string& name);

// The norm of a declaration's norm value: the ints 1, 2 and n >= 3 (whole
// powers), the floats 1.0, 2.0, infinity and any other positive p (real
// powers); empty for anything else.
std::optional<Core_geoprox::Norm> norm_of(const Value& v);

// Declares the geometric proximity type name: dims is a dimension (one
// integer) or, when listed, the extents of the dimensions (0 open, n a
// ring of n cells); f gives an element's coordinates as a seq or array of
// numbers.  Everything is checked before anything is registered, in this
// order: the name free, f a function, the norm ("Type_geoprox:
// create_new_geoprox: illegal norm dimension in definition of geoprox
// 'NAME'; ..."), the specification new ("... already exits "), the
// dimension and the radius ("... with negative dimension", "... with
// negative radius").  The new type's make fails with "extension_geoprox
// not yet implemented".
Type::TypeDescriptor* create_new_geoprox(const std::string& name, const std::vector<int32_t>& dims, bool listed,
                                         double radius, const Value& norm, const Value& f);

// Start-up: 'geoprox.
void init();

}  // namespace Type_geoprox
