/*
 * Builds the descriptors that stand for the language's types, links and registers them, and
 * evaluates the constraint trees that give user-defined types their predicates. A descriptor is
 * filled in, then handed to create_type, which completes its links; fields that need the
 * registered descriptor, such as its converter, are set afterwards. common_type and make_xxxify
 * rely on father lists sorted by uid, so a father must get its uid before its sons. init must run
 * first, since it resets the counter and the registry and makes the root types. The last functions
 * build collections from (value, position) pairs and carry user exceptions to their handlers.
 */
#include "core/type.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "core/dispatch_sig.h"
#include "core/environnement.h"
#include "core/global.h"
#include "core/global_aux.h"

namespace Type {

namespace {

// Every descriptor ever made, kept reachable for the whole run.
std::vector<TypeDescriptor*>* arena = nullptr;

// Grows with each creation, so a type made after its father has the greater uid. Sorting by uid
// therefore puts ancestors before descendants.
int uid_counter = 0;

// The built-in roots are null until init has run; code that reads t_any or t_leibniz directly
// depends on that.
TypeDescriptor* t_any = nullptr;
TypeDescriptor* t_collection = nullptr;
TypeDescriptor* t_leibniz = nullptr;
TypeDescriptor* t_newton = nullptr;
TypeDescriptor* t_monoidal = nullptr;

// Module-level function values live as long as the program: make them
// immortal so that no count ever drops to zero during static destruction.
Value immortal(Value v) {
    // Only values backed by a counted object need this; the others pass through unchanged.
    if (RcObj* o = v.object()) o->make_immortal();
    return v;
}

void error_line(const std::string& msg) {
    std::fputs(msg.c_str(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

// Linear search by uid, not by address.
bool contains(const std::vector<TypeDescriptor*>& l, const TypeDescriptor* t) {
    for (const TypeDescriptor* x : l)
        if (same_type(x, t)) return true;
    return false;
}

// The registered descriptor of n as written, else of "'" + n.
TypeDescriptor* lookup_with_apostrophe(const std::string& n) {
    // The exact spelling wins: for "a", a type registered as "a" hides one registered as "'a".
    Valeur::TypeRegistry& reg = Valeur::type_registry();
    if (TypeDescriptor* const* t = reg.find_opt(n)) return *t;
    if (TypeDescriptor* const* t = reg.find_opt("'" + n)) return *t;
    return nullptr;
}

Value call_funct(const Value& f, const Value& x) {
    Value keep = f;  // the holder may be replaced while the function runs
    return Valeur::to_funct(keep)->call(x);
}

Value undef_empty(const std::string& reason) { return Value::undef(reason); }

// Makes and registers a type with no instances of its own: empty gives an undefined value that
// carries a reason, make and pospred throw, and the converter raises an error. A null father makes
// a root.
TypeDescriptor* make_builtin_abstract(const std::string& name, TypeDescriptor* father, bool leibniz, Value pred) {
    TypeDescriptor* t = new_descriptor();
    t->uid = get_new_uid();
    t->name = name;
    t->pred = std::move(pred);
    // The direct father is enough here; create_type adds the remaining ancestors.
    if (father) t->fathers.push_back(father);
    t->concrete = false;
    t->leibniz = leibniz;
    std::string reason = "dummy for empty field in type descriptor " + name;
    t->empty = [reason] { return undef_empty(reason); };
    t->make = make_dummy;
    t->pospred = pospred_placeholder();
    t->xxxify = xxxify_dummy(name);
    return create_type(t);
}

}  // namespace

// The arena holds the pointer and nothing here frees it, so closures and other descriptors may
// keep raw pointers to the result. The uid starts at -1 and must be set before the type is linked,
// because two descriptors still at -1 would count as the same type.
TypeDescriptor* new_descriptor() {
    if (!arena) arena = new std::vector<TypeDescriptor*>();
    TypeDescriptor* t = new TypeDescriptor{};
    t->uid = -1;
    arena->push_back(t);
    return t;
}

// ---- creation and hierarchy ----

int get_new_uid() { return uid_counter++; }

// Identity is the uid alone; neither the name nor the address is compared.
bool same_type(const TypeDescriptor* a, const TypeDescriptor* b) { return a->uid == b->uid; }

// Sorting brings equal uids together, so comparing with the last kept entry is enough to drop
// duplicates. Uids 2, 0, 2, 1 become 0, 1, 2.
std::vector<TypeDescriptor*> uniquify(std::vector<TypeDescriptor*> l) {
    std::stable_sort(l.begin(), l.end(), [](const TypeDescriptor* a, const TypeDescriptor* b) { return a->uid < b->uid; });
    std::vector<TypeDescriptor*> r;
    for (TypeDescriptor* t : l)
        if (r.empty() || !same_type(r.back(), t)) r.push_back(t);
    return r;
}

// Goes up one level only. That reaches every ancestor because a registered father's own list
// already holds all of its ancestors and itself.
std::vector<TypeDescriptor*> get_transitive_fathers(const std::vector<TypeDescriptor*>& l) {
    std::vector<TypeDescriptor*> all;
    for (TypeDescriptor* t : l) all.insert(all.end(), t->fathers.begin(), t->fathers.end());
    return uniquify(std::move(all));
}

// The sons lists are read one level deep too: create_type enters a new type in the sons of all its
// ancestors, not just of its direct father. Unlike fathers, a sons list does not contain its
// owner, so the types in l are not added on their own account.
std::vector<TypeDescriptor*> get_transitive_sons(const std::vector<TypeDescriptor*>& l) {
    std::vector<TypeDescriptor*> all;
    for (TypeDescriptor* t : l) all.insert(all.end(), t->sons.begin(), t->sons.end());
    return uniquify(std::move(all));
}

// Keeps the two directions of the link in step. Each side is tested separately, because a caller
// may have filled in one of them already, as when t->fathers is set before create_type.
void add_father1(TypeDescriptor* t, TypeDescriptor* f) {
    if (!contains(t->fathers, f)) t->fathers.insert(t->fathers.begin(), f);
    if (!contains(f->sons, t)) f->sons.insert(f->sons.begin(), t);
}

// The mirror of add_father1, for a link known from the father's side.
void add_son1(TypeDescriptor* t, TypeDescriptor* s) {
    if (!contains(t->sons, s)) t->sons.insert(t->sons.begin(), s);
    if (!contains(s->fathers, t)) s->fathers.insert(s->fathers.begin(), t);
}

void add_fathers(TypeDescriptor* t, const std::vector<TypeDescriptor*>& l) {
    for (TypeDescriptor* f : l) add_father1(t, f);
}

void add_sons(TypeDescriptor* t, const std::vector<TypeDescriptor*>& l) {
    for (TypeDescriptor* s : l) add_son1(t, s);
}

// Needs name, uid and the direct fathers set beforehand. For a type with uid 7 under 'leibniz (uid
// 2), the fathers start as 2, grow to 0, 1, 2, and end as 0, 1, 2, 7.
TypeDescriptor* create_type(TypeDescriptor* t) {
    Valeur::type_registry().add(t->name, t);
    add_sons(t, get_transitive_sons(t->sons));
    // Every registered type lists itself among its fathers, so this is the
    // direct father with all of its ancestors.
    add_fathers(t, get_transitive_fathers(t->fathers));
    // The type joins its own list only after the links are made; otherwise it would be picked up
    // as its own ancestor and entered in its own sons. The sort then restores the root-first order
    // that the insertions at the front have upset.
    t->fathers.insert(t->fathers.begin(), t);
    std::stable_sort(t->fathers.begin(), t->fathers.end(),
                     [](const TypeDescriptor* a, const TypeDescriptor* b) { return a->uid < b->uid; });
    return t;
}

// True when a is b itself or an ancestor of b: the first argument is the wider type, the second
// the narrower one.
bool is_subtype(const TypeDescriptor* a, const TypeDescriptor* b) { return contains(b->fathers, a); }

bool coll_type_pred(const TypeDescriptor* t) {
    // Before init there is no 'collection type, and the answer is false.
    return t_collection && (same_type(t, t_collection) || contains(t->fathers, t_collection));
}

// Decided by the flag in the descriptor, not by the father list. With is_newton it splits the
// collections in two: each one satisfies exactly one of the two tests.
bool is_leibniz(const Value& v) { return v.is_collection() && v.as_coll()->coll_type->leibniz; }

bool is_newton(const Value& v) { return v.is_collection() && !v.as_coll()->coll_type->leibniz; }

// Holds for collections whose type is t or descends from t; a value that is not a collection fails
// before its type is read.
bool coll_pred(const TypeDescriptor* t, const Value& v) {
    if (!v.is_collection()) return false;
    const TypeDescriptor* vt = v.as_coll()->coll_type;
    return same_type(vt, t) || contains(vt->fathers, t);
}

// Walks both root-first lists while they agree and keeps the last shared entry, the nearest common
// ancestor. 'leibniz (0, 1, 2) and 'newton (0, 1, 3) agree on 0 and 1, which gives 'collection.
// The result holds one type, or none when even the roots differ.
std::vector<TypeDescriptor*> common_type(TypeDescriptor* a, TypeDescriptor* b) {
    if (same_type(a, b)) return {a};
    const auto& fa = a->fathers;
    const auto& fb = b->fathers;
    TypeDescriptor* last = nullptr;
    for (size_t i = 0; i < fa.size() && i < fb.size() && same_type(fa[i], fb[i]); ++i) last = fa[i];
    if (!last) return {};
    return {last};
}

// Turns an empty common_type result into an exception, after reporting both types; the message
// goes to stderr, the two descriptions to stdout.
TypeDescriptor* commontype(TypeDescriptor* a, TypeDescriptor* b) {
    std::vector<TypeDescriptor*> c = common_type(a, b);
    if (!c.empty()) return c.front();
    std::string msg = "Error: " + a->name + " and " + b->name + " does not have a commonn ancestor !!!";
    error_line(msg);
    prtype(a);
    prtype(b);
    throw Global::Erreur(msg);
}

// Two types that meet only in an abstract ancestor are refused, although commontype would accept
// them.
TypeDescriptor* commonconcretetype(TypeDescriptor* a, TypeDescriptor* b) {
    TypeDescriptor* c = commontype(a, b);
    if (!c->concrete) throw Global::Erreur("Type: commonconcretetype: no common concrete ancestor");
    return c;
}

// ---- ready-made field values ----

Value wrap_pred(std::function<bool(const Value&)> p) {
    return Valeur::fun_1([p = std::move(p)](const Value& v) { return Valeur::of_bool(p(v)); });
}

// One shared function value, built at the first call and never destroyed. Calling it throws, so a
// descriptor can hold it until a real position predicate is set.
const Value& pospred_placeholder() {
    static const Value* v = new Value(immortal(Valeur::fun_1([](const Value&) -> Value {
        throw Global::Erreur("Internal error: pospred not defined in type descriptor");
    })));
    return *v;
}

Value make_dummy(const std::vector<Value>&) {
    throw Global::Erreur("Internal error: make not defined in type descriptor");
}

// The error is raised when the converter is called, not when it is built, so a type can be
// registered before its converter exists.
Value xxxify_dummy(const std::string& name) {
    std::string msg = "Error: function " + name + "ify not defined";
    return Valeur::fun_1([msg](const Value&) { return Valeur::raise_error(msg); });
}

namespace {
// Position predicates read their builtin's cell at each call, so they can
// be built before the builtins are installed.
Value* forward_pred(Value (*entry)(const Value&)) {
    // Allocated once per accessor below and never deleted, so the references they return stay
    // valid during static destruction.
    return new Value(immortal(Valeur::fun_1([entry](const Value& v) { return entry(v); })));
}
}  // namespace

const Value& int_pospred() { static Value* f = forward_pred(Dispatch_sig::intPredicate); return *f; }
const Value& string_pospred() { static Value* f = forward_pred(Dispatch_sig::stringPredicate); return *f; }
const Value& symbol_pospred() { static Value* f = forward_pred(Dispatch_sig::symbolPredicate); return *f; }
const Value& posgbf_pospred() { static Value* f = forward_pred(Dispatch_sig::posgbfPredicate); return *f; }
const Value& acell_pospred() { static Value* f = forward_pred(Dispatch_sig::acellPredicate); return *f; }
const Value& dcell_pospred() { static Value* f = forward_pred(Dispatch_sig::dcellPredicate); return *f; }
const Value& ncell_pospred() { static Value* f = forward_pred(Dispatch_sig::ncellPredicate); return *f; }

TypeDescriptor* type_any() { return t_any; }
TypeDescriptor* type_collection() { return t_collection; }
TypeDescriptor* type_leibniz() { return t_leibniz; }
TypeDescriptor* type_newton() { return t_newton; }
TypeDescriptor* type_monoidal() { return t_monoidal; }

// ---- conversions and lookups by name ----

void make_xxxify(TypeDescriptor* t) {
    // A root lists only itself and has no father to convert through, so 'any cannot be passed
    // here.
    if (t->fathers.size() < 2) throw Global::Erreur("Internal error: 'avant_dernier' in make_xxxfy");
    // In the uid-sorted list the type comes last and its father just before it: for 0, 1, 2, 7
    // this picks uid 2. It therefore has to run after create_type.
    TypeDescriptor* father = t->fathers[t->fathers.size() - 2];
    std::string fname = t->name + "ify";
    if (Environnement::is_defined_var(fname))
        error_line("Warning: type related function   " + fname + "  hiddes a function with same name");
    Value conv;
    if (t->concrete) {
        // The father's converter is read when the conversion runs, so that a
        // converter installed later in the father is followed.
        conv = Valeur::fun_1([father, t](const Value& x) {
            // Conversion climbs first: the father's converter handles x, possibly through its own
            // father, and only then is the result given type t.
            return Valeur::change_type(t, call_funct(father->xxxify, x));
        });
    } else {
        conv = Valeur::fun_1([fname, t](const Value& x) {
            return Valeur::raise_error("Error: " + fname + "cannot translate a " + Valeur::constructor_string(x) +
                                       " into the abstract type " + t->name);
        });
    }
    t->xxxify = conv;
    Environnement::addenv(fname, false, conv);
}

Value empty_from_type_name(const std::string& n) {
    Valeur::TypeRegistry& reg = Valeur::type_registry();
    TypeDescriptor* t = nullptr;
    // Being concrete is part of the search, not a check after it: an abstract type called n does
    // not stop the apostrophe spelling from being tried. lookup_with_apostrophe would settle for
    // the abstract one.
    if (TypeDescriptor* const* x = reg.find_opt(n); x && (*x)->concrete) t = *x;
    else if (TypeDescriptor* const* y = reg.find_opt("'" + n); y && (*y)->concrete) t = *y;
    if (!t) {
        std::string msg = "Error: identifier '" + n + "' is not a concrete type name";
        error_line(msg);
        throw Global::Erreur(msg);
    }
    return t->empty();
}

Value xxxify_from_type_name(const std::string& n) {
    // Abstract types are accepted here; their converter raises its error when it is called.
    TypeDescriptor* t = lookup_with_apostrophe(n);
    if (!t) throw Global::Erreur("Error: unknown type identifier " + n);
    return t->xxxify;
}

// ---- accessors ----

Value collection_name(const Value& v) { return Value::string(Valeur::collection_type(v)->name); }
Value pospredicate_from_coll(const Value& v) { return Valeur::collection_type(v)->pospred; }
Value empty_from_coll(const Value& v) { return Valeur::collection_type(v)->empty(); }
Value predicate_from_coll(const Value& v) { return Valeur::collection_type(v)->pred; }

// ---- listing and checks ----

int number_defined() { return Valeur::type_registry().size(); }

void prftype(FILE* oc, const TypeDescriptor* t) {
    std::string fathers;
    // The printed list ends with the type itself, since create_type puts it among its own fathers.
    for (const TypeDescriptor* f : t->fathers) {
        fathers += f->name;
        fathers += ' ';
    }
    std::fprintf(oc, "\t%s type  %s \tderives from %s\n", t->concrete ? "concrete" : "abstract",
                 Global::pad_right(8, t->name).c_str(), fathers.c_str());
}

void prtype(const TypeDescriptor* t) { prftype(stdout, t); }

void listing(FILE* oc) {
    std::vector<TypeDescriptor*> all;
    Valeur::type_registry().iter([&](const std::string&, TypeDescriptor* const& t) { all.push_back(t); });
    // Ordering by uid makes the listing follow creation order, whatever order the registry
    // iterates in.
    std::stable_sort(all.begin(), all.end(), [](const TypeDescriptor* a, const TypeDescriptor* b) { return a->uid < b->uid; });
    for (const TypeDescriptor* t : all) prftype(oc, t);
}

// Sorts a copy so that equal names become neighbours: b, a, b becomes a, b, b and gives false. An
// empty list gives true.
bool check_no_double(const std::vector<std::string>& names) {
    std::vector<std::string> s = names;
    std::sort(s.begin(), s.end());
    return std::adjacent_find(s.begin(), s.end()) == s.end();
}

// ---- derived collection types ----

TypeDescriptor* create_new_color(const std::string& name, const std::string& fathername) {
    // Only the exact name is tested, so "a" can be created while "'a" exists; lookups of "a" then
    // find the new type.
    if (TypeDescriptor* const* old = Valeur::type_registry().find_opt(name)) {
        std::string msg = "Error: type  " + name + "  already defined.";
        error_line(msg);
        prftype(stderr, *old);
        throw Global::Erreur(msg);
    }
    TypeDescriptor* father = lookup_with_apostrophe(fathername);
    if (!father) {
        std::string msg = "Error: type  " + fathername + "  is not a valid type to derive " + name;
        error_line(msg);
        throw Global::Erreur(msg);
    }
    // The father must be concrete because the new type borrows its empty, make and pospred, and
    // must be a collection because change_type gives the father's results the new type. When both
    // conditions fail, the message names the missing concreteness.
    if (!father->concrete || !coll_type_pred(father)) {
        std::string msg = std::string("Error: cannot derive type ") + name +
                          (father->concrete ? " from a non collection type " : " from a non concrete type ") +
                          father->name;
        error_line(msg);
        prftype(stderr, father);
        throw Global::Erreur(msg);
    }
    if (Environnement::is_defined_var(name))
        error_line("Warning: type predicate " + name + " hiddes a function with same name");

    TypeDescriptor* t = new_descriptor();
    t->uid = get_new_uid();
    t->name = name;
    // Borrowed for the time being; the predicate of the new type needs t itself and replaces this
    // one after registration.
    t->pred = father->pred;
    t->fathers = {father};
    t->concrete = true;
    t->leibniz = father->leibniz;
    std::string reason = "transient dummy in color type creation " + name;
    t->empty = [reason] { return undef_empty(reason); };
    t->make = father->make;
    t->pospred = father->pospred;
    t->xxxify = xxxify_dummy(name);
    create_type(t);

    // The father's empty is read at each call, so a later change in the father is followed. make
    // works the same way: the father builds the collection and change_type gives it the new type.
    t->empty = [father, t] { return Valeur::change_type(t, father->empty()); };
    // Narrower than the father's predicate: a collection of the father's own type does not pass,
    // one of a type derived from t does.
    t->pred = wrap_pred([t](const Value& v) { return coll_pred(t, v); });
    t->make = [father, t](const std::vector<Value>& pairs) { return Valeur::change_type(t, father->make(pairs)); };
    make_xxxify(t);
    Environnement::addenv(name, false, t->pred);
    return t;
}

// Gives a the type of b, provided their nearest common ancestor is concrete. Two types derived
// from the same concrete type can thus be exchanged, while types that meet only in something like
// 'collection are refused.
Value _setColor_any_any(const Value& a, const Value& b) {
    if (!a.is_collection() || !b.is_collection()) {
        std::string msg = "Type: set_color: waiting for two collections";
        error_line(msg);
        throw Global::Erreur(msg);
    }
    TypeDescriptor* tb = b.as_coll()->coll_type;
    TypeDescriptor* c = commontype(a.as_coll()->coll_type, tb);
    if (!c->concrete) {
        std::string msg = "Type: set_color: incompatible type";
        error_line(msg);
        throw Global::Erreur(msg);
    }
    return Valeur::change_type(tb, a);
}

// ---- constraint trees ----

TreeRef cst_leaf(EltRef e) { return std::make_shared<const CstrtTree>(CstrtTree{CstLeaf{std::move(e)}}); }
// Nodes are const and shared, so several trees can hold the same subtree and a rewrite builds new
// nodes instead of changing old ones.
TreeRef cst_not(TreeRef t) { return std::make_shared<const CstrtTree>(CstrtTree{CstNot{std::move(t)}}); }
TreeRef cst_and(TreeRef l, TreeRef r) {
    return std::make_shared<const CstrtTree>(CstrtTree{CstAnd{std::move(l), std::move(r)}});
}
TreeRef cst_or(TreeRef l, TreeRef r) {
    return std::make_shared<const CstrtTree>(CstrtTree{CstOr{std::move(l), std::move(r)}});
}
EltRef cst_value(Value v) { return std::make_shared<const CstrtElt>(CstrtElt{CstValue{std::move(v)}}); }
EltRef cst_pred(std::string name, Value f) {
    return std::make_shared<const CstrtElt>(CstrtElt{CstPred{std::move(name), std::move(f)}});
}
// Null contents put no condition on the elements, and an absent size accepts any number of them.
EltRef cst_coll(TypeDescriptor* t, TreeRef contents, std::optional<int> size) {
    return std::make_shared<const CstrtElt>(CstrtElt{CstColl{t, std::move(contents), size}});
}
EltRef cst_unknown(std::string name, TreeRef contents, std::optional<int> size) {
    return std::make_shared<const CstrtElt>(CstrtElt{CstUnknown{std::move(name), std::move(contents), size}});
}
EltRef cst_not_elt(EltRef e) { return std::make_shared<const CstrtElt>(CstrtElt{CstNotElt{std::move(e)}}); }
EltRef cst_tree(TreeRef t) { return std::make_shared<const CstrtElt>(CstrtElt{CstTree{std::move(t)}}); }

namespace {

// Joins several lambdas into one visitor, so std::visit picks the one that matches the node held.
// A node kind without a lambda does not compile.
template <class... F>
struct Overload : F... {
    using F::operator()...;
};
template <class... F>
Overload(F...) -> Overload<F...>;

bool known(const std::vector<std::string>& names, const std::string& n) {
    return std::find(names.begin(), names.end(), n) != names.end();
}

bool check_elt(const std::vector<std::string>& names, const CstrtElt& e);

// Looks only at names, so a negation changes nothing, and an "or" needs both sides to pass just as
// an "and" does.
bool check_tree(const std::vector<std::string>& names, const CstrtTree& t) {
    Global::check_stack();
    return std::visit(Overload{
                          [&](const CstLeaf& x) { return check_elt(names, *x.elt); },
                          [&](const CstNot& x) { return check_tree(names, *x.tree); },
                          [&](const CstAnd& x) { return check_tree(names, *x.left) && check_tree(names, *x.right); },
                          [&](const CstOr& x) { return check_tree(names, *x.left) && check_tree(names, *x.right); },
                      },
                      t.node);
}

bool check_opt_tree(const std::vector<std::string>& names, const TreeRef& t) { return !t || check_tree(names, *t); }

bool check_elt(const std::vector<std::string>& names, const CstrtElt& e) {
    Global::check_stack();
    return std::visit(Overload{
                          [&](const CstValue&) { return true; },
                          [&](const CstPred&) { return true; },
                          [&](const CstColl& x) { return check_opt_tree(names, x.contents); },
                          [&](const CstUnknown& x) { return known(names, x.name) && check_opt_tree(names, x.contents); },
                          [&](const CstNotElt& x) { return check_elt(names, *x.elt); },
                          [&](const CstTree& x) { return check_tree(names, *x.tree); },
                      },
                      e.node);
}

// The first entry wins if a name occurs twice. A missing name throws NotFound, so names should be
// checked with check_unknown_names_lcstrt beforehand.
TypeDescriptor* dico_find(const Dico& dico, const std::string& name) {
    for (const auto& [n, t] : dico)
        if (n == name) return t;
    throw Global::NotFound{};
}

EltRef replace_elt(const Dico& dico, const EltRef& e);

TreeRef replace_opt_tree(const Dico& dico, const TreeRef& t) {
    return t ? replaceDico_unknown_type_cstrt_tree(dico, t) : t;
}

EltRef replace_elt(const Dico& dico, const EltRef& e) {
    Global::check_stack();
    return std::visit(Overload{
                          [&](const CstValue&) { return e; },
                          [&](const CstPred&) { return e; },
                          [&](const CstColl& x) {
                              // Nothing below can hold an unknown name, so the existing node is
                              // shared.
                              if (!x.contents) return e;
                              return cst_coll(x.type, replace_opt_tree(dico, x.contents), x.size);
                          },
                          [&](const CstUnknown& x) {
                              TypeDescriptor* t = dico_find(dico, x.name);
                              // The unknown name becomes a collection constraint on the type
                              // found; its size is kept and its contents are resolved in turn.
                              return cst_coll(t, replace_opt_tree(dico, x.contents), x.size);
                          },
                          [&](const CstNotElt& x) { return cst_not_elt(replace_elt(dico, x.elt)); },
                          [&](const CstTree& x) { return cst_tree(replaceDico_unknown_type_cstrt_tree(dico, x.tree)); },
                      },
                      e->node);
}

// Predicates and folds run user code that may answer anything, so a result that is not a bool is
// reported through error_bad_type.
bool bool_result(const Value& r) {
    if (!r.is_bool()) Valeur::error_bad_type("bool", r);
    return r.as_bool();
}

bool eval_coll(const Value& v, const CstColl& c) {
    // The type test comes first, so size and fold are asked only of values the type accepts. The
    // predicate is read from the descriptor at each evaluation, which is how a constraint sees a
    // predicate installed after the tree was built.
    if (!bool_result(call_funct(c.type->pred, v))) return false;
    if (c.size) {
        Value n = Dispatch_sig::size(v);
        if (!n.is_int()) Valeur::error_bad_type("int", n);
        if (n.as_int() != *c.size) return false;
    }
    if (c.contents) {
        // A local copy of the pointer lets the closure share ownership of the tree instead of
        // referring to c.
        TreeRef contents = c.contents;
        Value step = Valeur::fun_2([contents](const Value& e, const Value& acc) -> Value {
            // Once an element has failed, the remaining ones are visited but no longer tested.
            if (!bool_result(acc)) return Valeur::vfalse;
            return Valeur::of_bool(build_constraint_pred_tree(e, contents));
        });
        return bool_result(Dispatch_sig::fold(step, Valeur::vtrue, v));
    }
    return true;
}

}  // namespace

bool check_unknown_names_lcstrt(const CstrtList& elements, const std::vector<std::string>& names) {
    for (const EltRef& e : elements)
        if (!check_elt(names, *e)) return false;
    return true;
}

bool check_unknown_names_cstrt_tree(const std::vector<std::string>& names, const TreeRef& tree) {
    return check_tree(names, *tree);
}

// Keeps the order of the elements, which is the order build_constraint_pred tries them in.
CstrtList replaceDico_unknown_type(const Dico& dico, const CstrtList& elements) {
    CstrtList r;
    r.reserve(elements.size());
    for (const EltRef& e : elements) r.push_back(replace_elt(dico, e));
    return r;
}

TreeRef replaceDico_unknown_type_cstrt_tree(const Dico& dico, const TreeRef& tree) {
    Global::check_stack();
    return std::visit(Overload{
                          [&](const CstLeaf& x) { return cst_leaf(replace_elt(dico, x.elt)); },
                          [&](const CstNot& x) { return cst_not(replaceDico_unknown_type_cstrt_tree(dico, x.tree)); },
                          [&](const CstAnd& x) {
                              return cst_and(replaceDico_unknown_type_cstrt_tree(dico, x.left),
                                             replaceDico_unknown_type_cstrt_tree(dico, x.right));
                          },
                          [&](const CstOr& x) {
                              return cst_or(replaceDico_unknown_type_cstrt_tree(dico, x.left),
                                            replaceDico_unknown_type_cstrt_tree(dico, x.right));
                          },
                      },
                      tree->node);
}

bool build_constraint_pred_elt(const Value& v, const CstrtElt& e) {
    Global::check_stack();
    return std::visit(Overload{
                          [&](const CstValue& x) { return Dispatch_sig::equal_vyr_value(v, x.v); },
                          [&](const CstPred& x) { return bool_result(call_funct(x.f, v)); },
                          [&](const CstColl& x) { return eval_coll(v, x); },
                          [&](const CstUnknown& x) -> bool {
                              // The return type is written out because a body that only throws
                              // would give void, and std::visit needs one type from all the
                              // lambdas.
                              throw Global::Erreur("Type: build_constraint: variable " + x.name + " undefined.");
                          },
                          [&](const CstNotElt& x) { return !build_constraint_pred_elt(v, *x.elt); },
                          [&](const CstTree& x) { return build_constraint_pred_tree(v, x.tree); },
                      },
                      e.node);
}

bool build_constraint_pred_tree(const Value& v, const TreeRef& tree) {
    Global::check_stack();
    return std::visit(Overload{
                          [&](const CstLeaf& x) { return build_constraint_pred_elt(v, *x.elt); },
                          [&](const CstNot& x) { return !build_constraint_pred_tree(v, x.tree); },
                          [&](const CstAnd& x) {
                              // The right side is evaluated only if the left one holds, so a user
                              // predicate there may count on the left test. In an "or" it runs
                              // only if the left one fails.
                              return build_constraint_pred_tree(v, x.left) && build_constraint_pred_tree(v, x.right);
                          },
                          [&](const CstOr& x) {
                              return build_constraint_pred_tree(v, x.left) || build_constraint_pred_tree(v, x.right);
                          },
                      },
                      tree->node);
}

// The elements are alternatives, tried in order until one holds. With the values 1 and 2, the
// input 2 fails the first and passes the second, while 3 gives false. An empty list accepts
// nothing.
Value build_constraint_pred(const CstrtList& elements) {
    return Valeur::fun_1([elements](const Value& v) {
        for (const EltRef& e : elements)
            if (build_constraint_pred_elt(v, *e)) return Valeur::vtrue;
        return Valeur::vfalse;
    });
}

// First of two steps: registers the name under 'any with a predicate that accepts everything, so
// that constraints can refer to the type before it is defined. update_new_cstrt_node then supplies
// the real predicate. Needs t_any, hence init.
TypeDescriptor* create_dummy_constraint(const std::string& name) {
    TypeDescriptor* t = new_descriptor();
    t->uid = get_new_uid();
    t->name = name;
    t->pred = t_any->pred;
    t->fathers = {t_any};
    t->concrete = false;
    t->leibniz = false;
    std::string reason = "transient dummy in type creation " + name;
    t->empty = [reason] { return undef_empty(reason); };
    t->make = t_any->make;
    t->pospred = t_any->pospred;
    t->xxxify = xxxify_dummy(name);
    return create_type(t);
}

TypeDescriptor* update_new_cstrt_node(const Dico& dico, TypeDescriptor* t, const std::string& name,
                                      const CstrtList& elements) {
    // Resolved before t is touched: if a name is missing from dico, the exception leaves the old
    // predicate in place. The descriptor itself is kept, so trees that already point to it see the
    // new predicate, and definitions can refer to themselves or to each other.
    CstrtList resolved = replaceDico_unknown_type(dico, elements);
    t->pred = build_constraint_pred(resolved);
    Environnement::addenv(name, false, t->pred);
    return t;
}

// ---- extension and user exceptions ----

void check_vplist(const std::string& kindname, const Value&, const std::vector<Value>& elements) {
    // Accepts only arrays of exactly two items; an empty list passes.
    for (const Value& e : elements) {
        if (e.is(Kind::Array) && Valeur::to_seqarr(e).size() == 2) continue;
        std::string msg = "Error: extension: the (value, position) sequence is incorrect for building a " + kindname;
        error_line(msg);
        throw Global::Erreur(msg);
    }
}

Value _extension_string_seq(const std::string& name, CollRecord* seq) {
    TypeDescriptor* t = lookup_with_apostrophe(name);
    if (!t) {
        std::string msg = "Error: 'extension: unknown collection type '" + name + "'";
        error_line(msg);
        throw Global::Erreur(msg);
    }
    Value pospred = t->pospred;
    if (!pospred.is_funct()) Valeur::error_bad_type("funct", pospred);
    // The cast is unchecked: the caller must pass a record whose contents are a ValueArray.
    const std::vector<Value> elements = static_cast<ValueArray*>(seq->contents.get())->elems.to_vector();
    check_vplist(name, pospred, elements);
    // For a built-in abstract type, make is make_dummy, which throws.
    return t->make(elements);
}

void _raiseFct_symbol_any(const std::string& name, const Value& v) { throw Valeur::VYRExn{name, v}; }

Value _tryFct_funct_funct(Funct* body, Funct* handler) {
    // Holds a reference to both functions for the whole call, since running user code may drop the
    // caller's.
    Rc<Funct> keep_body(body), keep_handler(handler);
    std::optional<Valeur::VYRExn> raised;
    try {
        // Only VYRExn is caught; other exceptions, Global::Erreur among them, pass straight
        // through.
        return body->call(Valeur::vundef);
    } catch (Valeur::VYRExn& e) {
        raised = std::move(e);
    }
    // The handler runs outside the catch: whatever it raises passes through.
    const Value& v = raised->v;
    std::vector<Value> spread;
    if (Valeur::is_seq(v)) spread = Valeur::to_seqarr(v).to_vector();
    else spread.push_back(v);
    // The handler is curried and gets the name, the number of items, the raised value and then
    // each item. A raised sequence (7, 8) gives name, 2, (7, 8), 7, 8; a plain 5 gives name, 1, 5,
    // 5. Each result but the last must therefore be a function.
    Value r = handler->call(Value::symbol(raised->name));
    r = call_funct(r, Value::of_int(static_cast<int32_t>(spread.size())));
    r = call_funct(r, v);
    for (const Value& x : spread) r = call_funct(r, x);
    return r;
}

// ---- start-up ----

void init() {
    Global::register_version("$RCSfile: type.cpp,v $", "$Revision: 1.1 $", "$Date: 2026-12-21 14:00:00 $");
    // Restarting at zero gives the types below the uids 0 to 4, in the order they are made. Each
    // father has to come before its sons.
    uid_counter = 0;
    Valeur::type_registry() = Valeur::TypeRegistry(37);

    t_any = make_builtin_abstract("'any", nullptr, false, wrap_pred([](const Value&) { return true; }));
    t_collection = make_builtin_abstract("'collection", t_any, false,
                                         wrap_pred([](const Value& v) { return Valeur::is_collection(v); }));
    t_leibniz = make_builtin_abstract("'leibniz", t_collection, true, wrap_pred(is_leibniz));
    t_newton = make_builtin_abstract("'newton", t_collection, false, wrap_pred(is_newton));
    // Starts with the predicate of 'leibniz, because its own one needs the descriptor that this
    // call returns.
    t_monoidal = make_builtin_abstract("'monoidal", t_leibniz, true, t_leibniz->pred);

    make_xxxify(t_leibniz);
    make_xxxify(t_newton);

    // A lambda cannot capture a namespace-level variable, so a local copy of the pointer is taken.
    TypeDescriptor* monoidal = t_monoidal;
    t_monoidal->pred = wrap_pred([monoidal](const Value& v) { return coll_pred(monoidal, v); });
}

}  // namespace Type
