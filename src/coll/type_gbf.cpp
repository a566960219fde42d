/*
 * Declares group-based field types and turns generator combinations into positions and fields.
 * init has to run first, because it creates the tables and the two base descriptors that the other
 * functions dereference. A declaration goes through process, which builds the presentation and
 * enters it in the three tables, and then gets a descriptor whose functions capture that
 * presentation or its uid. Building a position goes from generator names to type names to a
 * presentation; building a field goes from the descriptor to the presentation and accepts only
 * positions with the same uid.
 */
#include "coll/type_gbf.h"

#include <algorithm>

#include "core/environnement.h"
#include "core/global.h"
#include "core/scalar.h"
#include "core/type_scalar.h"

namespace Type_gbf {

namespace {

// The dictionary maps a generator name to its index. The same pointer is held by the by_uid entry,
// and neither table deletes it.
struct Named {
    const Core_gbf::Presentation* p;
    GenDico* dico;  // permanent
};
struct ByUid {
    std::string name;
    GenDico* dico;
};

// The three tables are null until init, and process fills them together, so a type found in one is
// in the others under its own keys.
Hash::Table<std::string, Named>* by_name = nullptr;
Hash::Table<int, ByUid>* by_uid = nullptr;
Hash::Table<std::string, std::vector<std::string>>* by_generator = nullptr;

Type::TypeDescriptor* t_posgbf = nullptr;
Type::TypeDescriptor* t_gbf = nullptr;

// The text is made immortal because the value built on it is kept in descriptors and handed out
// again at each call of their empty functions.
Value shared_undef(const std::string& reason) {
    Bytes* b = new Bytes(reason);
    b->make_immortal();
    return Value::undef(b);
}

// Keeps the list ascending and free of duplicates. The binary search in posgbf_from_expr relies on
// this order.
void insert_sorted(std::vector<std::string>& names, const std::string& n) {
    auto it = std::lower_bound(names.begin(), names.end(), n);
    if (it == names.end() || *it != n) names.insert(it, n);
}

// The steps that can reject a declaration come before the first table is touched, so an unknown
// generator in a relation leaves the tables as they were.
const Core_gbf::Presentation* process(const std::string& name, const std::vector<std::string>& gens,
                                      const std::vector<Combination>& rels) {
    auto* dico = new GenDico(static_cast<int>(gens.size()));
    // Holds the pointer by reference and deletes what it points to at exit. After dico is set to
    // null below, the delete does nothing.
    struct Drop {
        GenDico*& d;
        ~Drop() { delete d; }
    } drop{dico};
    std::vector<std::string> order;
    // A repeated generator name is ignored and the others are numbered by first appearance: a, b,
    // a gives a = 0, b = 1 and n = 2.
    for (const std::string& g : gens)
        if (!dico->mem(g)) {
            dico->add(g, static_cast<int>(order.size()));
            order.push_back(g);
        }
    const int n = static_cast<int>(order.size());
    std::vector<std::vector<int32_t>> relations;
    for (const Combination& r : rels) {
        // A relation becomes a dense row with one coefficient per generator: over a, b, c the
        // relation a - 2b is (1, -2, 0).
        std::vector<int32_t> row(static_cast<size_t>(n), 0);
        for (const auto& [g, c] : r) {
            const int* i = dico->find_opt(g);
            if (!i) throw Global::Erreur("Type_gbf: create_new_gbf: unknown generator " + g);
            row[static_cast<size_t>(*i)] = c;
        }
        relations.push_back(std::move(row));
    }
    const Core_gbf::Presentation* p = Core_gbf::create_presentation(n, relations);
    GenDico* kept = dico;
    // From here on the dictionary belongs to the tables, so the guard must no longer free it.
    dico = nullptr;
    by_name->add(name, {p, kept});
    by_uid->add(p->uid, {name, kept});
    for (const std::string& g : order) {
        std::vector<std::string> types;
        // The list found is read-only, so it is copied, extended and put back: a generator known
        // to T1 ends up with T1 and T2 once T2 declares it too.
        if (const std::vector<std::string>* old = by_generator->find_opt(g)) types = *old;
        insert_sorted(types, name);
        by_generator->replace(g, std::move(types));
    }
    return p;
}

// The kind is tested first, because position_of may only be applied to a posgbf value.
bool is_position_of(const Value& v, int uid) {
    return Valeur::is_posgbf(v) && Core_gbf::position_of(v).p->uid == uid;
}

}  // namespace

// ---- combinations ----

Combination gen(const std::string& g) { return {{g, 1}}; }
Combination mgen(const std::string& g) { return {{g, -1}}; }

Combination mul(int32_t k, const Combination& w) {
    if (k == 0 || w.empty()) return {};
    Combination r;
    // The product is formed in 64 bits and then wrapped. A coefficient that wraps to zero is
    // dropped, which keeps combinations free of zeros.
    for (const auto& [g, c] : w)
        if (int32_t m = Scalar::wrap31(int64_t(c) * k)) r.emplace_back(g, m);
    return r;
}

Combination neg(const Combination& w) { return mul(-1, w); }

namespace {
// The merge by name of a and sign times b.
Combination merge(const Combination& a, const Combination& b, int sign) {
    // Both inputs must be in ascending name order. With sign -1, a + 2c and 3b + 2c give a, then
    // -3b, and the c terms cancel and are left out, so the result is a - 3b.
    Combination r;
    size_t i = 0, j = 0;
    while (i < a.size() || j < b.size()) {
        if (j == b.size() || (i < a.size() && a[i].first < b[j].first)) {
            r.push_back(a[i++]);
        } else if (i == a.size() || b[j].first < a[i].first) {
            r.emplace_back(b[j].first, Scalar::wrap31(int64_t(sign) * b[j].second));
            ++j;
        } else {
            int32_t c = Scalar::wrap31(int64_t(a[i].second) + int64_t(sign) * b[j].second);
            if (c != 0) r.emplace_back(a[i].first, c);
            ++i;
            ++j;
        }
    }
    return r;
}
}  // namespace

Combination add(const Combination& a, const Combination& b) { return merge(a, b, 1); }
Combination sub(const Combination& a, const Combination& b) {
    if (a.empty()) return neg(b);
    return merge(a, b, -1);
}

// ---- types ----

Type::TypeDescriptor* posgbf() { return t_posgbf; }
Type::TypeDescriptor* gbf() { return t_gbf; }

Type::TypeDescriptor* create_new_gbf(const std::string& name, const std::vector<std::string>& gens,
                                     const std::vector<Combination>& rels) {
    // Tested before process runs, so a refused name leaves no trace in the tables.
    if (Valeur::type_registry().mem(name) || by_name->mem(name))
        throw Global::Erreur("Type_gbf: create_new_gbf: type name " + name + " already defined");
    const Core_gbf::Presentation* p = process(name, gens, rels);
    Type::TypeDescriptor* t = Type::new_descriptor();
    t->uid = Type::get_new_uid();
    t->name = name;
    t->fathers.push_back(t_gbf);
    t->concrete = true;
    t->leibniz = false;
    // Borrowed from 'gbf so that the descriptor is filled in when create_type receives it. The
    // predicates and make tied to t itself are set afterwards.
    t->pred = t_gbf->pred;
    t->make = Type::make_dummy;
    t->pospred = t_gbf->pospred;
    Type::create_type(t);
    t->empty = [t, p] { return field_value(Core_gbf::empty_field(), p, t); };
    t->pred = Type::wrap_pred([t](const Value& v) { return Type::coll_pred(t, v); });
    const int uid = p->uid;
    // Narrower than the predicate of 'gbf, which accepts a position of any group: only positions
    // of this type's own presentation pass.
    t->pospred = Type::wrap_pred([uid](const Value& v) { return is_position_of(v, uid); });
    t->make = [t](const std::vector<Value>& couples) { return extension_gbf(t, couples); };
    Type::make_xxxify(t);
    // Has to follow the assignment of the final predicate; any earlier, the name would be bound to
    // the one borrowed from 'gbf.
    Environnement::addenv(name, false, t->pred);
    return t;
}

const Core_gbf::Presentation* presentation_from_name(const std::string& name) {
    const Named* n = by_name->find_opt(name);
    return n ? n->p : nullptr;
}

const GenDico* gendico_from_name(const std::string& name) {
    const Named* n = by_name->find_opt(name);
    return n ? n->dico : nullptr;
}

// Expects a presentation that process has entered; unlike the lookups by name, there is no null
// answer.
const std::string& name_from_presentation(const Core_gbf::Presentation& p) { return by_uid->find(p.uid).name; }
const GenDico& gendico_from_presentation(const Core_gbf::Presentation& p) { return *by_uid->find(p.uid).dico; }

const Core_gbf::Presentation* presentation_from_desc(const Type::TypeDescriptor* d) {
    if (const Core_gbf::Presentation* p = presentation_from_name(d->name)) return p;
    // The fathers are tried from the last to the first, so the last one that names a declared GBF
    // type decides.
    for (auto it = d->fathers.rbegin(); it != d->fathers.rend(); ++it)
        if (const Core_gbf::Presentation* p = presentation_from_name((*it)->name)) return p;
    throw Global::Erreur("Type_gbf: presentation_from_desc: unknown type " + d->name + " as a GBF");
}

Value posgbf_from_expr(const std::optional<std::string>& type_name, bool angle, const Combination& terms) {
    // Collects the types that have at least one of the generators, not those that have them all.
    // If T1 has a and b, and T2 has b and c, then a + b yields both names, and the type has to be
    // given.
    std::vector<std::string> candidates;
    for (const auto& term : terms) {
        const std::vector<std::string>* types = by_generator->find_opt(term.first);
        if (!types) throw Global::Erreur("Type_gbf: gbf_from_expr: not defined generator '" + term.first + "'");
        for (const std::string& t : *types) insert_sorted(candidates, t);
    }
    std::string name;
    if (type_name) {
        // A given name must be among the candidates. With no terms there are none, and it is
        // enough that the type exists.
        bool among = std::binary_search(candidates.begin(), candidates.end(), *type_name);
        if ((!candidates.empty() && !among) || !by_name->mem(*type_name))
            throw Global::Erreur("Type_gbf: posgbf_from_expr: not appropriate or not defined GBF name '" +
                                 *type_name + "'");
        name = *type_name;
    } else {
        // An empty combination without a type name also ends here, as it has zero candidates.
        if (candidates.size() != 1)
            throw Global::Erreur("Type_gbf: posgbf_from_expr: ambiguities detected for building a GBF position");
        name = candidates.front();
    }
    const Named& named = by_name->find(name);
    const Core_gbf::Presentation& p = *named.p;
    // Being a candidate proves only that one generator matches, so each name is looked up again in
    // the dictionary of the chosen type.
    auto index = [&](const std::string& g) {
        const int* i = named.dico->find_opt(g);
        if (!i)
            throw Global::Erreur("Type_gbf: posgbf_from_expr: '" + g + "' is not a generator of the GBF type '" +
                                 name + "'");
        return *i;
    };
    Core_gbf::Vec v;
    if (terms.empty()) {
        v = Core_gbf::zero(p);
    } else if (terms.size() == 1 && terms[0].second == 1) {
        if (!angle) return Core_gbf::generator_position(p, index(terms[0].first));
        v = Core_gbf::generator(p, index(terms[0].first));
    } else {
        v = Core_gbf::zero(p);
        // Adds c times each generator to a vector that starts at zero: 2a - b adds the generator a
        // twice, then b with factor -1.
        for (const auto& [g, c] : terms) Core_gbf::imp_addn_normalized(p, v, c, Core_gbf::generator(p, index(g)));
    }
    if (angle) Core_gbf::to_point(p, v);
    return Core_gbf::position_value(std::move(v), &p);
}

Value extension_gbf(Type::TypeDescriptor* d, const std::vector<Value>& couples) {
    const Core_gbf::Presentation* p = presentation_from_desc(d);
    Core_gbf::Cells table = Core_gbf::Cells::expecting(p, static_cast<int>(couples.size()));
    for (const Value& c : couples) {
        // The order of the tests matters: the kind is checked before the couple is read as a
        // sequence, and its size before element 0 is used.
        if (!(Valeur::is_seq(c) || Valeur::is_array(c)) || Valeur::to_seqarr(c).size() != 2 ||
            !Valeur::is_posgbf(Valeur::to_seqarr(c)[0]))
            throw Global::Erreur("Type_gbf: extension_gbf: waiting for posgbf position only");
        const ValueRun& pv = Valeur::to_seqarr(c);
        const Core_gbf::Position& pos = Core_gbf::position_of(pv[0]);
        if (pos.p->uid != p->uid)
            throw Global::Erreur("Type_gbf: extension_gbf: incompatible posgbf, waiting for " + d->name + " positions");
        // The vector is copied because to_point changes its argument in place, and the position
        // value must stay as it was.
        Core_gbf::Vec key = pos.v;
        table.replace(Core_gbf::to_point(*p, key), pv[1]);
    }
    // Called once, after the last couple is stored and before the field takes the table over.
    table.settle();
    return field_value(std::move(table), p, d);
}

Value field_value(Core_gbf::Cells table, const Core_gbf::Presentation* p, Type::TypeDescriptor* t) {
    return Value::coll(Kind::Gbf, new CollRecord(Rc<Payload>(new Core_gbf::Field(std::move(table), p)), t));
}

Value field_value(Core_gbf::Table table, const Core_gbf::Presentation* p, Type::TypeDescriptor* t) {
    return field_value(Core_gbf::Cells(std::move(table), p), p, t);
}

void init() {
    // The pointers are null at the first call, where these deletes do nothing; a repeated init
    // starts from empty tables.
    delete by_name;
    delete by_uid;
    delete by_generator;
    by_name = new Hash::Table<std::string, Named>(17);
    by_uid = new Hash::Table<int, ByUid>(17);
    by_generator = new Hash::Table<std::string, std::vector<std::string>>(17);

    // The scalar type must already exist, since its make and position predicate are copied into
    // 'posgbf below.
    Type::TypeDescriptor* scalar = Type_scalar::scalar_type();
    Type::TypeDescriptor* pos = Type::new_descriptor();
    pos->uid = Type::get_new_uid();
    pos->name = "'posgbf";
    pos->pred = Type::wrap_pred([](const Value& v) { return Valeur::is_posgbf(v); });
    pos->fathers.push_back(scalar);
    pos->concrete = true;
    pos->leibniz = false;
    Value pos_empty = shared_undef("dummy for default value field in type descriptor 'posgbf");
    pos->empty = [pos_empty] { return pos_empty; };
    pos->make = scalar->make;
    pos->pospred = scalar->pospred;
    pos->xxxify = shared_undef("Type_gbf: undef_desc: not yet implemented on posgbf");
    Type::create_type(pos);
    t_posgbf = pos;

    Type::TypeDescriptor* g = Type::new_descriptor();
    g->uid = Type::get_new_uid();
    g->name = "'gbf";
    g->pred = Type::wrap_pred([](const Value& v) { return Type::is_newton(v); });
    g->fathers.push_back(Type::type_newton());
    g->concrete = false;
    g->leibniz = false;
    Value gbf_empty = shared_undef("dummy for empty field in type descriptor 'gbf");
    g->empty = [gbf_empty] { return gbf_empty; };
    // The base type has no presentation of its own, so calling this make directly ends in the
    // unknown type error of presentation_from_desc.
    g->make = [g](const std::vector<Value>& couples) { return extension_gbf(g, couples); };
    g->pospred = Type::wrap_pred([](const Value& v) { return Valeur::is_posgbf(v); });
    g->xxxify = Type::xxxify_dummy("'gbf");
    Type::create_type(g);
    // Replaces the temporary newton test once the type is registered, as the final predicate asks
    // about membership in g itself.
    g->pred = Type::wrap_pred([g](const Value& v) { return Type::coll_pred(g, v); });
    t_gbf = g;
}

}  // namespace Type_gbf
