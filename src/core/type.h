// Run-time type descriptors of collections and the type hierarchy.
//
// Descriptors are permanent objects: they are never freed, and values and
// other descriptors refer to them by plain pointers.  Two descriptors are
// the same type exactly when their uids are equal; every list of
// descriptors is searched by that equality.
//
// The hierarchy is kept explicit in every descriptor: `fathers` holds every
// ancestor and the type itself in increasing uid (so it is the path from
// 'any down to the type), `sons` every descendant, newest first.  The uid
// counter is shared by every module that builds descriptors, so uids follow
// creation order over the whole run.
//
// The module also holds derived collection types ("collection S = set"),
// constraint types with their constraint trees, the extension builtin and
// the user-level exceptions raiseFct / tryFct.
#pragma once

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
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
    bool leibniz = false;                  // the type's own flag, never inherited
    std::function<Value()> empty;
    std::function<Value(const std::vector<Value>&)> make;  // from (value, position) pairs
    Value pospred;                         // position predicate (a funct)
    Value xxxify;                          // conversion into this type (a funct)
};

// A new descriptor, owned by the module for the rest of the run.  Fields
// are left for the caller to fill before create_type.
TypeDescriptor* new_descriptor();

// ---- creation and hierarchy ----

// The next uid of the counter shared by every creator of descriptors.
int get_new_uid();

// Registers a filled descriptor (fathers: its direct father only, or none
// for a root; sons: empty) and links it into the hierarchy.
TypeDescriptor* create_type(TypeDescriptor* t);

bool same_type(const TypeDescriptor* a, const TypeDescriptor* b);
// Removes duplicates (same uid) and sorts by increasing uid.
std::vector<TypeDescriptor*> uniquify(std::vector<TypeDescriptor*> l);
std::vector<TypeDescriptor*> get_transitive_fathers(const std::vector<TypeDescriptor*>& l);
std::vector<TypeDescriptor*> get_transitive_sons(const std::vector<TypeDescriptor*>& l);
void add_father1(TypeDescriptor* t, TypeDescriptor* f);
void add_son1(TypeDescriptor* t, TypeDescriptor* s);
void add_fathers(TypeDescriptor* t, const std::vector<TypeDescriptor*>& l);
void add_sons(TypeDescriptor* t, const std::vector<TypeDescriptor*>& l);

// a is among b's fathers: b is a subtype of a (every type of itself).
bool is_subtype(const TypeDescriptor* a, const TypeDescriptor* b);
// t is 'collection or descends from it.
bool coll_type_pred(const TypeDescriptor* t);
// A collection whose type's own leibniz flag is true (resp. false).
bool is_leibniz(const Value& v);
bool is_newton(const Value& v);
// A collection whose type is t or descends from t.
bool coll_pred(const TypeDescriptor* t, const Value& v);

// The deepest type of the common prefix of the two root paths: a list of
// at most one descriptor.
std::vector<TypeDescriptor*> common_type(TypeDescriptor* a, TypeDescriptor* b);
TypeDescriptor* commontype(TypeDescriptor* a, TypeDescriptor* b);
TypeDescriptor* commonconcretetype(TypeDescriptor* a, TypeDescriptor* b);

// ---- ready-made field values ----

// A funct value returning the bool value of p applied to its argument.
Value wrap_pred(std::function<bool(const Value&)> p);
// The position predicate of the built-in abstract types: fails.
const Value& pospred_placeholder();
// A make that fails.
Value make_dummy(const std::vector<Value>& pairs);
// A converter that reports that name + "ify" is not defined.
Value xxxify_dummy(const std::string& name);

// The position predicates of the kinds, over the forward entries of the
// kind-test builtins: int (seq, array, ring, set, bag, del, prox, geoprox),
// string (rec), symbol (grf), posgbf (gbf), acell (achain), dcell
// (dchain), ncell (qmf).  Each is one shared function value.
const Value& int_pospred();
const Value& string_pospred();
const Value& symbol_pospred();
const Value& posgbf_pospred();
const Value& acell_pospred();
const Value& dcell_pospred();
const Value& ncell_pospred();

// The five built-in abstract types (uids 0 to 4).
TypeDescriptor* type_any();
TypeDescriptor* type_collection();
TypeDescriptor* type_leibniz();
TypeDescriptor* type_newton();
TypeDescriptor* type_monoidal();

// ---- conversions and lookups by name ----

// Builds t's converter, stores it in t->xxxify and binds it as a constant
// under t's name followed by "ify".
void make_xxxify(TypeDescriptor* t);
// The empty collection of the concrete type named n (or "'" + n).
Value empty_from_type_name(const std::string& n);
// The converter of the type named n (or "'" + n).
Value xxxify_from_type_name(const std::string& n);

// ---- accessors on a collection value ----

Value collection_name(const Value& v);
Value pospredicate_from_coll(const Value& v);
Value empty_from_coll(const Value& v);
Value predicate_from_coll(const Value& v);

// ---- listing and checks ----

int number_defined();
void listing(FILE* oc);
void prftype(FILE* oc, const TypeDescriptor* t);
void prtype(const TypeDescriptor* t);
bool check_no_double(const std::vector<std::string>& names);

// ---- derived collection types ----

// "collection name = fathername": a concrete son of a concrete collection
// type, with the father's structure and an identity of its own.
TypeDescriptor* create_new_color(const std::string& name, const std::string& fathername);
// setColor: a re-typed with b's type, when their closest common type is concrete.
Value _setColor_any_any(const Value& a, const Value& b);

// ---- constraint trees ----
//
// Built by the parser, completed once (replaceDico) and shared immutable
// afterwards.

struct CstrtTree;
struct CstrtElt;
using TreeRef = std::shared_ptr<const CstrtTree>;
using EltRef = std::shared_ptr<const CstrtElt>;
using CstrtList = std::vector<EltRef>;

// Tree nodes.
struct CstLeaf { EltRef elt; };
struct CstNot { TreeRef tree; };
struct CstAnd { TreeRef left, right; };
struct CstOr { TreeRef left, right; };

// Elements.
struct CstValue { Value v; };                      // equal under the value order
struct CstPred { std::string name; Value f; };     // a predicate bound at parse time
struct CstColl {                                   // a registered type
    TypeDescriptor* type;
    TreeRef contents;                              // null: no constraint on the elements
    std::optional<int> size;
};
struct CstUnknown {                                // a type name still to be resolved
    std::string name;
    TreeRef contents;
    std::optional<int> size;
};
struct CstNotElt { EltRef elt; };
struct CstTree { TreeRef tree; };

struct CstrtTree {
    std::variant<CstLeaf, CstNot, CstAnd, CstOr> node;
};
struct CstrtElt {
    std::variant<CstValue, CstPred, CstColl, CstUnknown, CstNotElt, CstTree> node;
};

// Builders.
TreeRef cst_leaf(EltRef e);
TreeRef cst_not(TreeRef t);
TreeRef cst_and(TreeRef l, TreeRef r);
TreeRef cst_or(TreeRef l, TreeRef r);
EltRef cst_value(Value v);
EltRef cst_pred(std::string name, Value f);
EltRef cst_coll(TypeDescriptor* t, TreeRef contents = nullptr, std::optional<int> size = std::nullopt);
EltRef cst_unknown(std::string name, TreeRef contents = nullptr, std::optional<int> size = std::nullopt);
EltRef cst_not_elt(EltRef e);
EltRef cst_tree(TreeRef t);

// Association list from a declared name to its new descriptor.
using Dico = std::vector<std::pair<std::string, TypeDescriptor*>>;

// Every CstUnknown name met is one of names.
bool check_unknown_names_lcstrt(const CstrtList& elements, const std::vector<std::string>& names);
bool check_unknown_names_cstrt_tree(const std::vector<std::string>& names, const TreeRef& tree);
// Rebuilds, with every CstUnknown replaced by the CstColl of dico's
// descriptor; a name missing from dico throws Global::NotFound.
CstrtList replaceDico_unknown_type(const Dico& dico, const CstrtList& elements);
TreeRef replaceDico_unknown_type_cstrt_tree(const Dico& dico, const TreeRef& tree);

// The predicate of a list of alternatives: a funct value returning a bool.
Value build_constraint_pred(const CstrtList& elements);
bool build_constraint_pred_tree(const Value& v, const TreeRef& tree);
bool build_constraint_pred_elt(const Value& v, const CstrtElt& e);

// A constraint type in its first state, registered under name.
TypeDescriptor* create_dummy_constraint(const std::string& name);
// Completes a constraint type of a declaration group and binds name to its
// predicate.
TypeDescriptor* update_new_cstrt_node(const Dico& dico, TypeDescriptor* t, const std::string& name,
                                      const CstrtList& elements);

// ---- extension and user exceptions ----

Value _extension_string_seq(const std::string& name, CollRecord* seq);
// Every element is an array of exactly two values (value, position).
void check_vplist(const std::string& kindname, const Value& pospred, const std::vector<Value>& elements);
[[noreturn]] void _raiseFct_symbol_any(const std::string& name, const Value& v);
Value _tryFct_funct_funct(Funct* body, Funct* handler);

// Start-up: the five built-in abstract types, 'leibnizify and 'newtonify.
// Calling it again starts from an empty registry and uid 0.
void init();

}  // namespace Type
