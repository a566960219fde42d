// Records and colours: the builtin implementations of the rec kind, the
// operations of 'record, and the colour arithmetic.
//
// A record is a finite map from field keys (any values; symbols in
// practice) to values, immutable: every builtin that changes a field
// returns a new record sharing the rest.  "Typed as r" results keep the
// type of their record argument.  Walks follow the design: iter and the
// printers in ascending key order, fold, map, filter, forall and exists
// from the greatest key down.
//
// A colour is a record with the float fields b, g and r in [0, 1]; the
// colour builtins accept any record that has them (ignoring other fields)
// and build 'record values.  A missing component gives an undefined value
// with the builtin's message; a component that is not a float is the type
// error "float".
//
// The C++ names are the design's without the leading underscore
// (Rec._take_rec_any is Rec::take_rec_any).
#pragma once

#include <string>
#include <vector>

#include "coll/core_rec.h"
#include "core/type.h"
#include "core/valeur.h"

namespace Rec {

// A record of type 'record (the empty one for no fields).
Value make(Core_rec::T tree);
Value empty_record();
// 'record's make: a record from couples, a later equal key replacing an
// earlier one.
Value extension_record_generic(Type::TypeDescriptor* d, const std::vector<Value>& couples);

Value empty_rec(CollRecord* r);
Value val2bool_rec(CollRecord* r);
Value size_rec(CollRecord* r);
Value hd_rec(CollRecord* r);
Value tl_rec(CollRecord* r);
Value take_rec_any(CollRecord* r, const Value& k);
Value setfield_rec_any_any(CollRecord* r, const Value& k, const Value& v);
Value removeField_any_rec(const Value& k, CollRecord* r);
Value add_rec_rec(CollRecord* a, CollRecord* b);
Value equal_rec_rec(CollRecord* a, CollRecord* b);
Value compareVyrVal_rec_rec(CollRecord* a, CollRecord* b);
Value sequify_rec(CollRecord* r);
Value shape_rec(CollRecord* r);
Value map_funct_rec(Funct* f, CollRecord* r);
Value mapindexed_funct_rec(Funct* f, CollRecord* r);
Value iter_funct_rec(Funct* f, CollRecord* r);
Value iterindexed_funct_rec(Funct* f, CollRecord* r);
Value fold_funct_any_rec(Funct* f, const Value& z, CollRecord* r);
Value foldindexed_funct_any_rec(Funct* f, const Value& z, CollRecord* r);
Value forall_funct_rec(Funct* f, CollRecord* r);
Value exists_funct_rec(Funct* f, CollRecord* r);
Value filter_funct_rec(Funct* f, CollRecord* r);

// ---- colours ----

Value color_float_float_float(double r, double g, double b);
Value color_int_int_int(int32_t r, int32_t g, int32_t b);
Value multColor_rec_rec(CollRecord* a, CollRecord* b);
Value multColor_float_rec(double x, CollRecord* c);
Value addColor_rec_rec(CollRecord* a, CollRecord* b);
Value subColor_rec_rec(CollRecord* a, CollRecord* b);

// Start-up: installs 'record's predicate, empty and make, and registers
// the implementations.
void init();

}  // namespace Rec
