/*
 * Builds the descriptors of declared record types and tests records against their specifications.
 * A declaration runs in two steps: create_dummy_record makes a placeholder son of 'record, then
 * update_new_rec_node turns constraints into predicates, merges the items into one field list,
 * derives a default record from it and replaces the placeholder's operations. The merged list goes
 * into a shared table, where later declarations look up their parents, so a parent must be
 * completed before a type that includes it. A membership test walks that list and asks get_field
 * about one field at a time. init must come first: it creates both the table and 'record.
 */
#include "coll/type_rec.h"

#include <algorithm>

#include "coll/core_stream.h"
#include "core/dispatch_sig.h"
#include "core/environnement.h"
#include "core/global.h"
#include "core/global_aux.h"
#include "core/hash.h"
#include "core/printer.h"

namespace Type_rec {

namespace {

Type::TypeDescriptor* t_record = nullptr;

using SpecTable = Hash::Table<std::string, Fields>;
// Maps a declared name to its merged field list. Null until init, and used without a null test.
SpecTable* table = nullptr;

Value immortal(Value v) {
    if (RcObj* o = v.object()) o->make_immortal();
    return v;
}

// One undefined value, built at the first call and shared by the fields that are merely required
// to be present.
const Value& default_field_value() {
    static const Value v = immortal(Value::undef("default field value"));
    return v;
}

// Serves as the position predicate of declared types. It refuses no key, so extension_record
// itself has to pass over the keys that the default record lacks.
const Value& always_true() {
    static const Value v = immortal(Valeur::fun_1([](const Value&) { return Valeur::vtrue; }));
    return v;
}

void error_line(const std::string& msg) {
    std::fputs(msg.c_str(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

std::string plain(const Value& v) {
    Value s = Printer::uprsvalue(v);
    return Valeur::to_string(s);
}

// The truth of a predicate's answer: its value under val2bool, a bool.
bool holds(const Value& p, const Value& x) {
    // The local copy holds the function value for the whole call, whatever the call does to the
    // caller's variable.
    Value keep = p;
    Value r = Valeur::to_funct(keep)->call(x);
    Value b = Dispatch_sig::val2bool(r);
    return Valeur::to_bool(b);
}

Value pred_value(std::function<bool(const Value&)> f) { return Type::wrap_pred(std::move(f)); }

// The combined predicates of the merge table.
Value both(const Value& p, const Value& q) {
    // p and q are captured by value because the predicate outlives the merge. q is not run on a
    // value that p refuses.
    return pred_value([p, q](const Value& x) { return holds(p, x) && holds(q, x); });
}
Value differs_and(const Value& w, const Value& p) {
    return pred_value([w, p](const Value& x) { return Dispatch_sig::notequal_vyr_value(x, w) && holds(p, x); });
}
Value differs_twice(const Value& w1, const Value& w2) {
    return pred_value([w1, w2](const Value& x) {
        return Dispatch_sig::notequal_vyr_value(x, w1) && Dispatch_sig::notequal_vyr_value(x, w2);
    });
}

// Both specifications are printed in argument order, so the caller's order decides which one the
// message names first. merge_rec_spec catches the exception and adds the "Error: field " prefix.
[[noreturn]] void merge_fails(const std::string& n, const FieldSpec& first, const FieldSpec& second) {
    throw MergeError{n + " has two incompatible field types: " + fieldspec_to_string(n, first) + " and " +
                     fieldspec_to_string(n, second)};
}

// Folds couples into acc, keeping one entry per name and putting each field it handles at the
// front. A list is therefore reversed on its way in: { x, y } arrives from the parser as [y, x]
// and leaves an empty acc as [x, y]. With acc [x, y] and couples [z, y] the result is [y, z, x],
// where y holds the merged specification.
void merge_rec_spec(Fields& acc, const Fields& couples) {
    for (const Field& c : couples) {
        auto it = std::find_if(acc.begin(), acc.end(), [&](const Field& f) { return f.first == c.first; });
        Field merged = c;
        if (it != acc.end()) {
            try {
                merged.second = merge_field_spec(c.first, c.second, it->second);
            } catch (const MergeError& e) {
                std::string msg = "Error: field " + e.msg;
                error_line(msg);
                throw Global::Erreur(msg);
            }
            // The old entry goes only after the merge has read it, and before the insertion, which
            // would invalidate the iterator.
            acc.erase(it);
        }
        acc.insert(acc.begin(), std::move(merged));
    }
}

const char* const kWarning =
    "WARNING: %s\n         %s\n         %s\n\n\n";

void warn_no_default() {
    // 39 is the length of "Type_rec: warning_default_field_value: ", so the continuation lines
    // start under "can't create".
    const std::string blanks(39, ' ');
    std::fprintf(stderr, kWarning,
                 "Type_rec: warning_default_field_value: can't create a default value for this record specification.",
                 (blanks + "If xxx is the name of the new record specification, the").c_str(),
                 (blanks + "behavior of xxx(xxx:()) is unknown.").c_str());
    std::fflush(stderr);
}

// A probe of the default search that is not kept must not go on playing.
void drop_probe(const Value& v) {
    if (Valeur::is_stream(v)) Core_stream::cancel(Core_stream::record_of(v));
}

// d's make: the default record with the couples' fields replaced.
Value extension_record(Type::TypeDescriptor* d, const Core_rec::T& dflt, const std::vector<Value>& couples) {
    if (!d->pospred.is_funct()) Valeur::error_bad_type("funct", d->pospred);
    Type::check_vplist(d->name, d->pospred, couples);
    Core_rec::T t = dflt;
    for (const Value& c : couples) {
        const ValueRun& kv = Valeur::to_seqarr(c);
        // A key that the default record lacks is skipped, which keeps the set of fields fixed.
        // With a default holding x and n, the couples (x, 1), (z, 2), (x, 3) give x = 3, leave n
        // as it was and add no z.
        if (Core_rec::find(kv[0], t)) t = Core_rec::add(kv[0], kv[1], t);
    }
    return Core_rec::make(std::move(t), d);
}

}  // namespace

Type::TypeDescriptor* record() { return t_record; }

Value s2field(const std::string& name) { return Value::symbol(Global::strip_backquote(name)); }

std::string fieldspec_to_string(const std::string& name, const FieldSpec& s) {
    switch (s.kind) {
        case FieldSpec::Kind::Present: return name;
        case FieldSpec::Kind::Absent: return "~" + name;
        case FieldSpec::Kind::Typed: return name + " : " + plain(s.v);
        case FieldSpec::Kind::Constraint:
            throw Global::Erreur("Type_rec: fieldspec_to_string: not yet implemented on constraint");
        case FieldSpec::Kind::Equal: return name + " = " + plain(s.v);
        case FieldSpec::Kind::Differ: return name + " ~= " + plain(s.v);
    }
    return name;
}

// ---- declarations ----

Type::TypeDescriptor* create_dummy_record(const std::string& name) {
    // The placeholder lets other declarations refer to the name before its specification is
    // complete. update_new_rec_node later replaces empty, make, pred and the converter; uid, name,
    // fathers and pospred stay as set here.
    Type::TypeDescriptor* t = Type::new_descriptor();
    t->uid = Type::get_new_uid();
    t->name = name;
    // The predicate is copied now, so it is the one 'record has at this moment, whereas the empty
    // function below looks up 'record's at each call.
    t->pred = t_record->pred;
    t->fathers.push_back(t_record);
    t->concrete = true;
    t->leibniz = false;
    t->empty = [] { return t_record->empty(); };
    t->make = Type::make_dummy;
    t->pospred = always_true();
    t->xxxify = Type::xxxify_dummy(name);
    return Type::create_type(t);
}

bool check_unknown_names_record_type_specification(const std::vector<std::string>& names, const SpecItem& item) {
    if (item.parent) {
        Valeur::TypeRegistry& reg = Valeur::type_registry();
        // Built-in types carry a leading quote in their names, so a parent written record is also
        // looked up as 'record. Passing this test does not make the parent a record type;
        // normalise_rec_spec checks that against the table.
        return reg.mem(item.name) || reg.mem("'" + item.name) ||
               std::find(names.begin(), names.end(), item.name) != names.end();
    }
    for (const Field& f : item.fields) {
        switch (f.second.kind) {
            case FieldSpec::Kind::Typed: return false;
            case FieldSpec::Kind::Constraint:
                if (!Type::check_unknown_names_cstrt_tree(names, f.second.constraint)) return false;
                break;
            default: break;
        }
    }
    return true;
}

// Type names inside field constraints are not collected, and a parent named twice appears twice.
std::vector<std::string> get_all_dependances(const Spec& items) {
    std::vector<std::string> names;
    for (auto it = items.rbegin(); it != items.rend(); ++it)
        if (it->parent) names.push_back(it->name);
    return names;
}

// The steps that can reject the specification, merging and computing the default, come before the
// table and d are changed, so a declaration refused there leaves both as they were.
Type::TypeDescriptor* update_new_rec_node(const Type::Dico& dico, Type::TypeDescriptor* d, const std::string& name,
                                          const Spec& items) {
    // A constraint becomes a predicate that resolves the constraint's type
    // names anew at each test.
    Spec resolved = items;
    for (SpecItem& item : resolved)
        for (Field& f : item.fields)
            if (f.second.kind == FieldSpec::Kind::Constraint) {
                // The new predicate needs its own hold on the tree, since the assignment replaces
                // f.second. dico is captured by value too, because the predicate is run long after
                // this call.
                Type::TreeRef c = f.second.constraint;
                f.second = FieldSpec::typed(pred_value([dico, c](const Value& v) {
                    return Type::build_constraint_pred_tree(v, Type::replaceDico_unknown_type_cstrt_tree(dico, c));
                }));
            }
    // Must follow the loop above: neither the merge nor default_value accepts a constraint.
    Fields spec = normalise_rec_spec(resolved);
    Core_rec::T dflt = default_value(spec);

    table->add(name, spec);
    // The default fields are computed once and wrapped in a record at each call. The closure keeps
    // d as a plain pointer, so the descriptor must live as long as its functions are used.
    d->empty = [dflt, d] { return Core_rec::make(dflt, d); };
    d->make = [dflt, d](const std::vector<Value>& couples) { return extension_record(d, dflt, couples); };
    d->pred = pred_value([spec](const Value& v) { return check_record(spec, v); });
    Type::make_xxxify(d);
    // Comes after pred is set, so that the name is bound to the final predicate and not to the
    // placeholder's.
    Environnement::addenv(name, false, d->pred);
    return d;
}

// ---- specifications ----

Fields normalise_rec_spec(const Spec& items) {
    // Items are merged from left to right, each as the newer side. Since every merge reverses its
    // list, a parent stored as [x, y] followed by { z } gives [z, y, x].
    Fields acc;
    for (const SpecItem& item : items) {
        if (!item.parent) {
            merge_rec_spec(acc, item.fields);
            continue;
        }
        // The parent's list was merged when that type was declared, so its own parents need no
        // further lookup.
        const Fields* parent = table->find_opt(item.name);
        if (!parent) {
            std::string msg = "Error: identifier " + item.name + " does not refer to a record type";
            error_line(msg);
            throw Global::Erreur(msg);
        }
        merge_rec_spec(acc, *parent);
    }
    return acc;
}

// Combines two demands on one field into a specification that asks for both, or fails when they
// contradict. The swapped call matches neither swap condition again, so the recursion is one level
// deep. For example, a new "n = 3" against an old "n : int" is swapped, int is run on 3, and "n =
// 3" is kept.
FieldSpec merge_field_spec(const std::string& n, const FieldSpec& nw, const FieldSpec& old) {
    using K = FieldSpec::Kind;
    // These cells are the merge in the other order: a failure there names
    // the two specifications swapped.
    if ((nw.kind == K::Differ && old.kind != K::Differ) || (nw.kind == K::Equal && old.kind == K::Typed))
        return merge_field_spec(n, old, nw);
    if (nw.kind == K::Constraint || old.kind == K::Constraint) merge_fails(n, nw, old);
    switch (nw.kind) {
        case K::Present:
            if (old.kind == K::Absent) merge_fails(n, nw, old);
            // Any other specification that reaches this point already demands the field or is
            // itself Present, so the old one loses nothing.
            return old;
        case K::Absent:
            if (old.kind != K::Absent) merge_fails(n, nw, old);
            return nw;
        case K::Typed:
            switch (old.kind) {
                case K::Present: return nw;
                // No check is made that some value satisfies both predicates. A contradictory pair
                // is accepted here and shows up as the warning of the default search.
                case K::Typed: return FieldSpec::typed(both(nw.v, old.v));
                case K::Equal:
                    // A fixed value says more than its type, so once the predicate accepts the
                    // value, the equality alone is kept.
                    if (holds(nw.v, old.v)) return old;
                    merge_fails(n, nw, old);
                // "n : int" with "n ~= 0" becomes a predicate that first refuses 0 and then asks
                // int.
                case K::Differ: return FieldSpec::typed(differs_and(old.v, nw.v));
                default: merge_fails(n, nw, old);
            }
        case K::Equal:
            switch (old.kind) {
                case K::Present: return nw;
                case K::Equal:
                    if (Dispatch_sig::equal_vyr_value(nw.v, old.v)) return nw;
                    merge_fails(n, nw, old);
                case K::Differ:
                    // "n = 1" with "n ~= 2" stays "n = 1", since the equality already excludes 2;
                    // with "n ~= 1" nothing could match, so the merge fails.
                    if (Dispatch_sig::equal_vyr_value(nw.v, old.v)) merge_fails(n, nw, old);
                    return nw;
                default: merge_fails(n, nw, old);
            }
        case K::Differ:  // against Differ only, the other cells swapped above
            // A specification has room for one value, so two exclusions become a predicate. The
            // result is Typed, and default_value then searches without the same-kind condition it
            // applies to a single Differ.
            return FieldSpec::typed(differs_twice(nw.v, old.v));
        case K::Constraint: break;
    }
    merge_fails(n, nw, old);
}

Value make_default_value_from_pred(const Value& p) {
    if (!p.is_funct()) Valeur::error_bad_type("funct", p);
    std::vector<Type::TypeDescriptor*> types;
    // The descriptors are collected first, so that the empty functions and the predicate run after
    // the iteration over the registry has ended.
    Valeur::type_registry().iter([&](const std::string&, Type::TypeDescriptor* const& t) { types.push_back(t); });
    for (Type::TypeDescriptor* t : types) {
        // The destructor also runs when the predicate throws, so a stream made as a probe is
        // cancelled on every way out of the loop body.
        struct Probe {
            Value v;
            ~Probe() { drop_probe(v); }
        } probe{t->empty()};
        // A second empty value is made for the caller, because the probe is cancelled on leaving
        // the scope if it is a stream.
        if (holds(p, probe.v)) return t->empty();
    }
    warn_no_default();
    // Finding no default is not an error: the declaration goes on with an undefined value in this
    // field.
    return Value::undef("Type_rec: make_default_value_from_pred: default value");
}

// Expects a merged list. { x, ~y, z : int, n = 1 } gives x the shared undefined value, z the empty
// value of the first type that int accepts, n the value 1, and no entry for y.
Core_rec::T default_value(const Fields& spec) {
    Core_rec::T t;
    for (auto it = spec.rbegin(); it != spec.rend(); ++it) {
        Value key = s2field(it->first);
        const FieldSpec& s = it->second;
        switch (s.kind) {
            case FieldSpec::Kind::Present: t = Core_rec::add(key, default_field_value(), t); break;
            case FieldSpec::Kind::Absent: break;
            case FieldSpec::Kind::Typed: t = Core_rec::add(key, make_default_value_from_pred(s.v), t); break;
            case FieldSpec::Kind::Equal: t = Core_rec::add(key, s.v, t); break;
            case FieldSpec::Kind::Differ: {
                Value w = s.v;
                // Without the same-kind condition, "n ~= 1" would take the first empty value of
                // any kind, since nearly everything differs from 1.
                Value differs = pred_value(
                    [w](const Value& x) { return Valeur::is_same_kind(x, w) && Dispatch_sig::notequal_vyr_value(x, w); });
                t = Core_rec::add(key, make_default_value_from_pred(differs), t);
                break;
            }
            case FieldSpec::Kind::Constraint:
                throw Global::Erreur("Type_rec: default value: internal error: this case shouldn't happen");
        }
    }
    return t;
}

// ---- membership ----

FieldCheck get_field(const Value& key, const Core_rec::T& m, const FieldSpec& s) {
    using K = FieldCheck::Kind;
    // Null when the record lacks the field. The cases below test f before they read its value.
    const Core_rec::N* f = Core_rec::find(key, m);
    switch (s.kind) {
        case FieldSpec::Kind::Present: return f ? FieldCheck{K::FieldValue, f->p} : FieldCheck{K::Unsatisfied, {}};
        case FieldSpec::Kind::Absent: return {f ? K::Unsatisfied : K::Satisfied, {}};
        case FieldSpec::Kind::Typed:
            if (!s.v.is_funct()) Valeur::error_bad_type("funct", s.v);
            if (f && holds(s.v, f->p)) return {K::FieldValue, f->p};
            return {K::Unsatisfied, {}};
        case FieldSpec::Kind::Equal:
            // Returns the specification's value, not the record's equal one.
            if (f && Dispatch_sig::equal_vyr_value(s.v, f->p)) return {K::FieldValue, s.v};
            return {K::Unsatisfied, {}};
        case FieldSpec::Kind::Differ:
            // A missing field fails, so "n ~= 1" also demands that n be present.
            if (f && !Dispatch_sig::equal_vyr_value(s.v, f->p)) return {K::FieldValue, f->p};
            return {K::Unsatisfied, {}};
        case FieldSpec::Kind::Constraint: break;
    }
    throw Global::Erreur("Type_rec: get_field_aux: internal error: this case shouldn't happen");
}

bool check_field(const std::string& name, const Core_rec::T& m, const FieldSpec& s) {
    // Satisfied, the answer for a field that is rightly absent, and FieldValue both count as
    // success.
    return get_field(s2field(name), m, s).kind != FieldCheck::Kind::Unsatisfied;
}

bool check_record(const Fields& spec, const Value& v) {
    if (!Valeur::is_rec(v)) return false;
    const Core_rec::T& m = Core_rec::of(v.as_coll());
    // Stops at the first field that fails, so the predicates of later fields are not run. An empty
    // specification accepts every record.
    for (const Field& f : spec)
        if (!check_field(f.first, m, f.second)) return false;
    return true;
}

// ---- the table ----

int number_declared() { return table->size(); }

void listing(FILE* oc) {
    std::vector<std::pair<std::string, Fields>> all;
    table->iter([&](const std::string& n, const Fields& f) { all.emplace_back(n, f); });
    // The table is walked in its own order, so the entries are copied out and sorted by name; the
    // fields keep their merged order.
    std::stable_sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [name, spec] : all) {
        std::string fields;
        for (size_t i = 0; i < spec.size(); ++i) {
            if (i) fields += ", ";
            fields += fieldspec_to_string(spec[i].first, spec[i].second);
        }
        std::fprintf(oc, "record %s = { %s }\n", name.c_str(), fields.c_str());
    }
}

void init() {
    Global::register_version("$RCSfile: type_rec.cpp,v $", "$Revision: 1.1 $", "$Date: 2026-12-26 16:00:00 $");
    // A repeated init starts with an empty table and loses the earlier declarations.
    delete table;
    table = new SpecTable(101);
    Type::TypeDescriptor* t = Type::new_descriptor();
    t->uid = Type::get_new_uid();
    t->name = "'record";
    t->fathers.push_back(Type::type_newton());
    t->concrete = true;
    t->leibniz = false;
    // Provisional until Rec starts.
    t->pred = Type::wrap_pred([t](const Value& v) { return Type::coll_pred(t, v); });
    t->empty = [] { return Value::undef("Type_rec: the empty record is not installed yet"); };
    t->make = Type::make_dummy;
    t->pospred = Type::string_pospred();
    t->xxxify = Type::xxxify_dummy("'rec");
    Type::create_type(t);
    // Set last, once the descriptor is filled in and registered; create_dummy_record dereferences
    // it without a null test.
    t_record = t;
}

}  // namespace Type_rec
