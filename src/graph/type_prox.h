// The types of proximity graphs: the built-in abstract type 'proximal and
// the types a program declares with "proximal Name = p".
#pragma once

#include <string>

#include "core/type.h"
#include "core/valeur.h"

namespace Type_prox {

// 'proximal, whose empty value is the empty proximity graph and whose
// converter is proxify.
Type::TypeDescriptor* proximal();

// Declares the proximity type name of predicate p: everything is checked
// before anything is registered (the name free, the definition new, p a
// function).  The new type's make fails with "extension_prox not yet
// implemented".
Type::TypeDescriptor* create_new_prox(const std::string& name, const Value& p);

// Start-up: 'proximal.
void init();

}  // namespace Type_prox
