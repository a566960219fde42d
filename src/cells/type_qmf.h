// The run-time types of the G-map kinds and of quasi-manifolds (module
// Type_qmf): 'ncell and 'gmap, concrete sons of 'scalar, and 'qmf, the
// abstract son of 'leibniz above every quasi-manifold type.
//
// A declared quasi-manifold type ("qmf T on g", or "qmf T" on a new map)
// owns one map: its empty value and every value built by its extension
// have their cells on that map, which the declaration freezes.  The type's
// name becomes its membership predicate, and "Tify" its converter.
#pragma once

#include <string>
#include <vector>

#include "cells/core_qmf.h"
#include "core/type.h"

namespace Type_qmf {

Type::TypeDescriptor* ncell();
Type::TypeDescriptor* gmap();
Type::TypeDescriptor* qmf();

// Declares the type: "Error: type  NAME  already defined." (written on
// standard error with the existing type's line, then raised) for a name the
// registry holds; the environment's error for a name bound as a variable
// (or whose converter's name is), before anything is registered or frozen;
// a warning on standard error when the name hides a constant.
Type::TypeDescriptor* create_new_qmf(const std::string& name, Core_qmf::SGMapVertex* g);

// The collection of type t on g made of the (position, value) pairs: each
// pair an array of two (Type::check_vplist), its position an ncell (the
// type error "ncell" otherwise); each cell comes with its faces (add_ncell),
// a cell given twice keeps the later value.  Starts from new_qmf g.
Value extension_qmf(Core_qmf::SGMapVertex* g, Type::TypeDescriptor* t, const std::vector<Value>& pairs);
Core_qmf::Qmf add_elem(const Core_qmf::Qmf& q, const Value& pair);

// Start-up: the three descriptors, in the order 'ncell, 'gmap, 'qmf.
void init();

}  // namespace Type_qmf
