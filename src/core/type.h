// Run-time type descriptors of collections and the type hierarchy.
//
// Descriptors are permanent objects: they are never freed, and values and
// other descriptors refer to them by plain pointers.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/valeur.h"

namespace Type {

struct TypeDescriptor {
    int uid;
    std::string name;
    Value pred;                            // membership predicate (a funct)
    std::vector<TypeDescriptor*> fathers;  // every ancestor and itself, by increasing uid
    std::vector<TypeDescriptor*> sons;     // every descendant, newest first
    bool concrete = false;
    bool leibniz = false;
    std::function<Value()> empty;
    std::function<Value(const std::vector<Value>&)> make;  // from (value, position) pairs
    Value pospred;                         // position predicate (a funct)
    Value xxxify;                          // conversion into this type (a funct)
};

}  // namespace Type
