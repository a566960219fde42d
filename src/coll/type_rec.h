// Record types: named, structural types of records, declared with
// "record p = { x, ~y, z : int, n = 1 } + q".
//
// A specification says field by field what a member must satisfy (a field
// spec); specifications summed with "+" are merged into one normalised
// specification (at most one spec per field name, no constraint left),
// whose order is the order in which membership tests the fields and the
// listing prints them.  A declared record type is a son of 'record: its
// predicate accepts any record, of any record type, that satisfies the
// specification (fields it does not mention are allowed), its empty value
// is a default record computed once from the specification, and its make
// changes the fields of that default record (never adds or removes one).
// The type's name is bound, pure, to its predicate.
//
// The module also owns 'record (created at start-up before any collection
// module; Rec installs its operations) and the table of declared
// specifications that the command !record lists.
//
// Failures: Global::Erreur with the messages of the declarations (after
// writing them as one line on standard error where the design says so),
// and the type errors of Valeur::error_bad_type.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "coll/core_rec.h"
#include "core/type.h"
#include "core/valeur.h"

namespace Type_rec {

// The specification of one field.
struct FieldSpec {
    enum class Kind : uint8_t { Present, Absent, Typed, Constraint, Equal, Differ };
    Kind kind = Kind::Present;
    Value v;                    // Typed: the predicate; Equal, Differ: the value
    Type::TreeRef constraint;   // Constraint: the tree, resolved when the declaration completes

    static FieldSpec present() { return {Kind::Present, {}, nullptr}; }
    static FieldSpec absent() { return {Kind::Absent, {}, nullptr}; }
    static FieldSpec typed(Value p) { return {Kind::Typed, std::move(p), nullptr}; }
    static FieldSpec of_constraint(Type::TreeRef t) { return {Kind::Constraint, {}, std::move(t)}; }
    static FieldSpec equal(Value w) { return {Kind::Equal, std::move(w), nullptr}; }
    static FieldSpec differ(Value w) { return {Kind::Differ, std::move(w), nullptr}; }
};

using Field = std::pair<std::string, FieldSpec>;
using Fields = std::vector<Field>;

// One item of a specification: a field list (newest first, as the parser
// keeps it) or the name of a record type whose fields are included.
struct SpecItem {
    bool parent = false;
    std::string name;  // ParentItem
    Fields fields;     // FieldsItem
    static SpecItem of_fields(Fields f) { return {false, {}, std::move(f)}; }
    static SpecItem of_parent(std::string n) { return {true, std::move(n), {}}; }
};
using Spec = std::vector<SpecItem>;

// The answer of a field test.
struct FieldCheck {
    enum class Kind : uint8_t { Satisfied, Unsatisfied, FieldValue };
    Kind kind;
    Value v;  // FieldValue
};

// The failure of a merge, with its message.
struct MergeError {
    std::string msg;
};

// 'record.
Type::TypeDescriptor* record();

// The field's key: the symbol of the name without a leading backquote.
Value s2field(const std::string& name);
// "n", "~n", "n : p", "n = w", "n ~= w".
std::string fieldspec_to_string(const std::string& name, const FieldSpec& s);

// ---- declarations ----

Type::TypeDescriptor* create_dummy_record(const std::string& name);
bool check_unknown_names_record_type_specification(const std::vector<std::string>& names, const SpecItem& item);
// The names of the ParentItems, the last one first.
std::vector<std::string> get_all_dependances(const Spec& items);
// Completes the placeholder d of the declaration of name: its predicate,
// empty and make, its converter, the table entry and the binding of name.
Type::TypeDescriptor* update_new_rec_node(const Type::Dico& dico, Type::TypeDescriptor* d, const std::string& name,
                                          const Spec& items);

// ---- specifications ----

Fields normalise_rec_spec(const Spec& items);
// Throws MergeError.
FieldSpec merge_field_spec(const std::string& n, const FieldSpec& nw, const FieldSpec& old);
Core_rec::T default_value(const Fields& spec);
// A default for the predicate p: the empty value of the first registered
// type (in the registry's order) that p accepts.
Value make_default_value_from_pred(const Value& p);

// ---- membership and the field tests of record patterns ----

FieldCheck get_field(const Value& key, const Core_rec::T& m, const FieldSpec& s);
bool check_field(const std::string& name, const Core_rec::T& m, const FieldSpec& s);
bool check_record(const Fields& spec, const Value& v);

// ---- the table of declared specifications ----

int number_declared();
// "record NAME = { FIELDS }" per declared type, by name.
void listing(FILE* oc);

// Start-up, before the collection modules: 'record and the table.
void init();

}  // namespace Type_rec
