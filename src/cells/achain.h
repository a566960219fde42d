// The builtin implementations of abstract cells and chains (module Achain).
//
// A chain value's contents is a Core_achain chain table, shared by every
// value that holds it: set_pos and the division by a cell change it in
// place, mult by 1 answers the same table, and the functions that the
// chain forms of the incidence queries answer read it when they are
// applied.  Every other builtin answers a new table: of the argument's type
// (collection operations, algebra), of the common type of two arguments
// (add, sub, cartesian_prod), of 'achain (the chains built from cells and
// conversions).  Lists of cells and of coefficients are answered as 'seq
// values.
//
// In the chain algebra an undefined coefficient is a missing term, and a
// cell whose sum is undefined or an empty formal combination leaves the
// chain.
//
// Requests without an answer answer an undefined value with the reason:
// hd, last and tl of an empty chain ("hd on empty achain" ...), take of a
// cell the chain does not hold ("acell not in achain"), acellof of a uid no
// cell has.  Errors are Global::Erreur with the design's texts; some are
// first written on standard output (new_acell's argument errors) or on
// standard error (new_edge, new_face, the chain forms of the queries).
//
// The C++ names are the design's without the leading underscore
// (Achain._faces_acell is Achain::faces_acell).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cells/core_achain.h"
#include "core/type.h"
#include "core/valeur.h"

namespace Achain {

// A chain value of type t (the 'achain type when null) on the table.
Value make(Rc<Core_achain::Chain> contents, Type::TypeDescriptor* t = nullptr);
Value make(Core_achain::Table t, Type::TypeDescriptor* type = nullptr);
// A new empty chain of type 'achain.
Value empty();

// 'achain's make: a chain of type d from (cell, coefficient) couples, each
// added with Core_achain::add_acell (a later couple of a cell replaces an
// earlier one).
Value extension_achain(Type::TypeDescriptor* d, const std::vector<Value>& couples);
void add_elem(Core_achain::Table& t, const Value& couple);

// ---- the coefficient algebra ----

Value add_vyrval(const Value& p, const Value& q);
Value minus_vyrval(const Value& p);

// ---- cells ----

Value newAcell_int_any_any(int32_t d, const Value& faces, const Value& cofaces);
Value newEdge_acell_acell(Payload* a, Payload* b);
Value newFace_acell_acell_acell(Payload* a, Payload* b, Payload* c);
Value deleteIncidence_acell(Payload* c);
Value deleteIncidenceForce_acell(Payload* c);
Value intof_acell(Payload* c);
Value acellof_int(int32_t uid);
Value val2bool_acell(Payload* c);
Value compareVyrVal_acell_acell(Payload* a, Payload* b);
Value dim_acell(Payload* c);
Value getSurfaceName_acell(Payload* c);

// ---- chains as collections ----

Value size_achain(CollRecord* ch);
Value empty_achain(CollRecord* ch);
Value val2bool_achain(CollRecord* ch);
Value dim_achain(CollRecord* ch);
Value member_acell_achain(Payload* c, CollRecord* ch);
Value count_any_achain(const Value& x, CollRecord* ch);
Value hd_achain(CollRecord* ch);
Value last_achain(CollRecord* ch);
Value tl_achain(CollRecord* ch);
Value take_achain_acell(CollRecord* ch, Payload* c);
Value setpos_achain_acell_any(CollRecord* ch, Payload* c, const Value& x);
Value div_achain_acell(CollRecord* ch, Payload* c);
Value compareVyrVal_achain_achain(CollRecord* a, CollRecord* b);
Value sequify_achain(CollRecord* ch);
Value bagify_achain(CollRecord* ch);

Value map_funct_achain(Funct* f, CollRecord* ch);
Value mapindexed_funct_achain(Funct* f, CollRecord* ch);
Value mapD_funct_achain_int(Funct* f, CollRecord* ch, int32_t d);
Value mapDindexed_funct_achain_int(Funct* f, CollRecord* ch, int32_t d);
Value iter_funct_achain(Funct* f, CollRecord* ch);
Value iterindexed_funct_achain(Funct* f, CollRecord* ch);
Value iterD_funct_achain_int(Funct* f, CollRecord* ch, int32_t d);
Value iterDindexed_funct_achain_int(Funct* f, CollRecord* ch, int32_t d);
Value fold_funct_any_achain(Funct* f, const Value& z, CollRecord* ch);
Value foldindexed_funct_any_achain(Funct* f, const Value& z, CollRecord* ch);
Value foldD_funct_any_achain_int(Funct* f, const Value& z, CollRecord* ch, int32_t d);
Value foldDindexed_funct_any_achain_int(Funct* f, const Value& z, CollRecord* ch, int32_t d);
Value forall_funct_achain(Funct* f, CollRecord* ch);
Value exists_funct_achain(Funct* f, CollRecord* ch);
Value forallD_funct_achain_int(Funct* f, CollRecord* ch, int32_t d);
Value existsD_funct_achain_int(Funct* f, CollRecord* ch, int32_t d);
Value filter_funct_achain(Funct* f, CollRecord* ch);
Value filterindexed_funct_achain(Funct* f, CollRecord* ch);

// ---- the algebra ----

Value add_achain_achain(CollRecord* a, CollRecord* b);
// acc := x + acc, for the assignment ch := c + ch: when acc is a chain that
// nothing else holds, record and table, and x a chain, x's cells go into
// acc's table in place, which is how the sum lays them out; anything else
// is the sum of any two values.
void add_front_step(Value& acc, const Value& x);
Value sub_achain_achain(CollRecord* a, CollRecord* b);
Value mult_any_acell(const Value& x, Payload* c);
Value mult_int_achain(int32_t n, CollRecord* ch);
Value mult_float_achain(double y, CollRecord* ch);
Value mult_gab_achain(CollRecord* g, CollRecord* ch);
Value modulo_achain_int(CollRecord* ch, int32_t n);
Value boundary_acell(Payload* c);
Value boundary_achain(CollRecord* ch);
Value coboundary_acell(Payload* c);
Value coboundary_achain(CollRecord* ch);
Value purge_achain(CollRecord* ch);

// ---- incidence queries ----

Value faces_acell(Payload* c);
Value cofaces_acell(Payload* c);
Value icells_acell_int(Payload* c, int32_t d);
Value ccells_acell_int(Payload* c, int32_t d);
Value transitivefaces_acell(Payload* c);
Value transitivecofaces_acell(Payload* c);
Value commonfaces_acell_acell(Payload* a, Payload* b);
Value commoncofaces_acell_acell(Payload* a, Payload* b);
Value commonicells_acell_acell_int(Payload* a, Payload* b, int32_t d);
Value commonccells_acell_acell_int(Payload* a, Payload* b, int32_t d);
Value commontransitivefaces_acell_acell(Payload* a, Payload* b);
Value commontransitivecofaces_acell_acell(Payload* a, Payload* b);

// The chain forms: a function value waiting for the last argument.
Value faces_achain(CollRecord* ch);
Value cofaces_achain(CollRecord* ch);
Value transitivefaces_achain(CollRecord* ch);
Value transitivecofaces_achain(CollRecord* ch);
Value facespos_achain(CollRecord* ch);
Value cofacespos_achain(CollRecord* ch);
Value transitivefacespos_achain(CollRecord* ch);
Value transitivecofacespos_achain(CollRecord* ch);
Value commonfaces_achain_acell(CollRecord* ch, Payload* a);
Value commoncofaces_achain_acell(CollRecord* ch, Payload* a);
Value commontransitivefaces_achain_acell(CollRecord* ch, Payload* a);
Value commontransitivecofaces_achain_acell(CollRecord* ch, Payload* a);
Value commonfacespos_achain_acell(CollRecord* ch, Payload* a);
Value commoncofacespos_achain_acell(CollRecord* ch, Payload* a);
Value commontransitivefacespos_achain_acell(CollRecord* ch, Payload* a);
Value commontransitivecofacespos_achain_acell(CollRecord* ch, Payload* a);
Value icells_achain_acell(CollRecord* ch, Payload* c);
Value ccells_achain_acell(CollRecord* ch, Payload* c);
Value icellspos_achain_acell(CollRecord* ch, Payload* c);
Value ccellspos_achain_acell(CollRecord* ch, Payload* c);

// ---- construction, conversion and ordering ----

Value achainify_seq(CollRecord* s);
// achainify of a Delaunay graph from its contents: one chain of type
// 'achain, or, given the Voronoi vertices of a planar type, the 'seq of the
// Voronoi chain and of its vertex-position and centre chains (records
// {x, y}).  The Delaunay module serves Achain._achainify_del with it.
Value achainify_delaunay(const std::vector<Core_achain::DelPoint>& points,
                         const std::vector<Core_achain::VoronoiVertex>* voronoi);
// achainify of a quasi-manifold through its view; the quasi-manifold
// module serves Achain._achainify_qmf with it.
Value achainify_qmf_view(const Core_achain::QmfView& q);
// The record {x = x, y = y} of two floats, typed 'record.
Value make_record2(double x, double y);
Value cartesianProd_funct_achain_achain(Funct* f, CollRecord* a, CollRecord* b);
Value filtration_funct_achain(Funct* f, CollRecord* ch);

// Start-up: 'achain's empty, make and conversion, and the registration of
// every implementation above under its name.
void init();
// achainify of a Delaunay graph, and the chain reader of the Delaunay and
// proximity joins.
void init_del();

}  // namespace Achain
