// The builtin implementations of directed cells and chains (module Dchain).
//
// A dcell value is a uid and the complex that holds its record; a dchain
// value binds coefficients, any values, to cells of one complex
// (Core_dchain).  Nothing here changes a chain: every builtin that answers
// a chain answers a new one, of the argument's type (collection
// operations, the chain forms of the queries, the product by an int), of
// the common type of two arguments (add, sub), or of 'dchain (the chains
// made from one cell).  Cell creation makes a new complex and leaves the
// complexes of the given cells as they were.
//
// The incidence queries on cells answer sets of dcells of the queried
// cell's complex; given a chain in place of the first cell they answer a
// function that waits for the last argument and then gives the sub-chain of
// the cells the query selects.  In the chain algebra an undefined
// coefficient is a missing term, and a cell whose sum is undefined leaves
// the chain.
//
// Requests without an answer answer an undefined value with the reason:
// hd, last and tl of an empty chain ("hd on empty dchain" ...), take of a
// cell the chain does not hold ("dcell not in dchain").  Errors are
// Global::Erreur with the design's texts, nothing written first.
//
// The C++ names are the design's without the leading underscore
// (Dchain._faces_dcell is Dchain::faces_dcell).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "cells/core_dchain.h"
#include "core/type.h"
#include "core/valeur.h"

namespace Dchain {

using Core_dchain::Complex;
using Core_dchain::SId;
using Core_dchain::Uid;

// A chain value of type t ('dchain when null).
Value make(Core_dchain::Dchain c, Type::TypeDescriptor* t = nullptr);
// A new chain with no cell over a new empty complex, typed 'dchain.
Value empty();

// The set value of the dcells (u, k) of the uids of s, each added in
// increasing uid order to an empty set, typed 'set.
Value group_dcells(const Complex& k, const SId& s);
// The same set when every uid of s is a cell of k (a walk looked each one
// up): built without comparing the dcells.
Value group_reached_dcells(const Complex& k, const SId& s);
// a when the two complexes compare equal (one handle, or the same cells and
// relations); else "Dchain: check_common_dcomplex: working on two different
// complex".
const Complex& check_common_dcomplex(const Complex& a, const Complex& b);
// The dcell payload of a value of the incidence lists of new_dcell; any
// other kind is "Dchain: new_dcell: invalid dcell sequence in
// (r)(co)faces list/array".
const Core_dchain::Dcell& proj(const Value& v);

// ---- the coefficient algebra ----

// x + f(y), or nothing: the cell then leaves the chain.
std::optional<Value> add_vyrval(Value (*f)(const Value&), Uid u, const Value& x, const Value& y);
Value minus_vyrval(const Value& x);

// ---- cells ----

Value newDcell_int_any_any_any_any(int32_t d, const Value& faces, const Value& rfaces, const Value& cofaces,
                                   const Value& rcofaces);
Value newEdge_dcell_dcell(Payload* a, Payload* b);
Value dim_dcell(Payload* c);
Value intof_dcell(Payload* c);
Value compare_dcell(Payload* a, Payload* b);
// 'new_dvertex: a new vertex in a complex of its own, whatever the argument.
Value new_dvertex(const Value&);

// ---- chains as collections ----

Value size_dchain(CollRecord* ch);
Value empty_dchain(CollRecord* ch);
Value val2bool_dchain(CollRecord* ch);
Value dim_dchain(CollRecord* ch);
Value compareVyrVal_dchain_dchain(CollRecord* a, CollRecord* b);
Value count_any_dchain(const Value& v, CollRecord* ch);
Value member_dcell_dchain(Payload* c, CollRecord* ch);
Value hd_dchain(CollRecord* ch);
Value last_dchain(CollRecord* ch);
Value tl_dchain(CollRecord* ch);
Value take_dchain_dcell(CollRecord* ch, Payload* c);
Value take_dchain_int(CollRecord* ch, int32_t n);
Value bagify_dchain(CollRecord* ch);
Value sequify_dchain(CollRecord* ch);

Value map_funct_dchain(Funct* f, CollRecord* ch);
Value mapD_funct_dchain_int(Funct* f, CollRecord* ch, int32_t d);
Value mapindexed_funct_dchain(Funct* f, CollRecord* ch);
Value mapDindexed_funct_dchain_int(Funct* f, CollRecord* ch, int32_t d);
Value iter_funct_dchain(Funct* f, CollRecord* ch);
Value iterD_funct_dchain_int(Funct* f, CollRecord* ch, int32_t d);
Value iterindexed_funct_dchain(Funct* f, CollRecord* ch);
Value iterDindexed_funct_dchain_int(Funct* f, CollRecord* ch, int32_t d);
Value fold_funct_any_dchain(Funct* f, const Value& init, CollRecord* ch);
Value foldD_funct_any_dchain_int(Funct* f, const Value& init, CollRecord* ch, int32_t d);
Value foldindexed_funct_any_dchain(Funct* f, const Value& init, CollRecord* ch);
Value foldDindexed_funct_any_dchain_int(Funct* f, const Value& init, CollRecord* ch, int32_t d);
Value forall_funct_dchain(Funct* f, CollRecord* ch);
Value forallD_funct_dchain_int(Funct* f, CollRecord* ch, int32_t d);
Value exists_funct_dchain(Funct* f, CollRecord* ch);
Value existsD_funct_dchain_int(Funct* f, CollRecord* ch, int32_t d);
Value filter_funct_dchain(Funct* f, CollRecord* ch);
Value filterindexed_funct_dchain(Funct* f, CollRecord* ch);

// ---- the algebra ----

Value add_dchain_dchain(CollRecord* a, CollRecord* b);
Value sub_dchain_dchain(CollRecord* a, CollRecord* b);
Value mult_int_dchain(int32_t n, CollRecord* ch);
Value mult_undef_dcell(const std::string& reason, Payload* c);
Value mult_any_dcell(const Value& v, Payload* c);

// ---- incidence queries on cells: sets of dcells ----

Value faces_dcell(Payload* c);
Value rfaces_dcell(Payload* c);
Value cofaces_dcell(Payload* c);
Value rcofaces_dcell(Payload* c);
Value icells_dcell_int(Payload* c, int32_t d);
Value ricells_dcell_int(Payload* c, int32_t d);
Value pneighbors_dcell_int(Payload* c, int32_t d);
Value prneighbors_dcell_int(Payload* c, int32_t d);
Value closure_dcell(Payload* c);
Value rclosure_dcell(Payload* c);
Value star_dcell(Payload* c);
Value rstar_dcell(Payload* c);
Value commonfaces_dcell_dcell(Payload* a, Payload* b);
Value commonrfaces_dcell_dcell(Payload* a, Payload* b);
Value commoncofaces_dcell_dcell(Payload* a, Payload* b);
Value commonrcofaces_dcell_dcell(Payload* a, Payload* b);
Value commonicells_dcell_dcell_int(Payload* a, Payload* b, int32_t d);
Value commonricells_dcell_dcell_int(Payload* a, Payload* b, int32_t d);
Value commonpneighbors_dcell_dcell_int(Payload* a, Payload* b, int32_t d);
Value commonprneighbors_dcell_dcell_int(Payload* a, Payload* b, int32_t d);
Value commonclosure_dcell_dcell(Payload* a, Payload* b);
Value commonrclosure_dcell_dcell(Payload* a, Payload* b);
Value commonstar_dcell_dcell(Payload* a, Payload* b);
Value commonrstar_dcell_dcell(Payload* a, Payload* b);

// ---- the chain forms: functions waiting for the last argument ----

Value faces_dchain(CollRecord* ch);
Value rfaces_dchain(CollRecord* ch);
Value cofaces_dchain(CollRecord* ch);
Value rcofaces_dchain(CollRecord* ch);
Value closure_dchain(CollRecord* ch);
Value rclosure_dchain(CollRecord* ch);
Value star_dchain(CollRecord* ch);
Value rstar_dchain(CollRecord* ch);
Value icells_dchain_dcell(CollRecord* ch, Payload* c);
Value ricells_dchain_dcell(CollRecord* ch, Payload* c);
Value pneighbors_dchain_dcell(CollRecord* ch, Payload* c);
Value prneighbors_dchain_dcell(CollRecord* ch, Payload* c);
Value ccells_dchain_dcell(CollRecord* ch, Payload* c);
Value commonfaces_dchain_dcell(CollRecord* ch, Payload* a);
Value commonrfaces_dchain_dcell(CollRecord* ch, Payload* a);
Value commoncofaces_dchain_dcell(CollRecord* ch, Payload* a);
Value commonrcofaces_dchain_dcell(CollRecord* ch, Payload* a);
Value commonclosure_dchain_dcell(CollRecord* ch, Payload* a);
Value commonrclosure_dchain_dcell(CollRecord* ch, Payload* a);
Value commonstar_dchain_dcell(CollRecord* ch, Payload* a);
Value commonrstar_dchain_dcell(CollRecord* ch, Payload* a);
Value commonicells_dchain_dcell_dcell(CollRecord* ch, Payload* a, Payload* b);
Value commonricells_dchain_dcell_dcell(CollRecord* ch, Payload* a, Payload* b);
Value commonpneighbors_dchain_dcell_dcell(CollRecord* ch, Payload* a, Payload* b);
Value commonprneighbors_dchain_dcell_dcell(CollRecord* ch, Payload* a, Payload* b);

// Start-up: 'dchain's empty, and the registration of every implementation
// above under its name.
void init();

}  // namespace Dchain
