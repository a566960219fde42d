// The tree of records: a balanced map from field key to value (the rec_map
// instance of coll/vtree.h), keys ordered by the value order.
//
// A record holds one field per key (keys that compare equal are one field);
// its field order, for every walk and for the printers, is the ascending
// order of the keys.  Trees are immutable and shared; every operation
// returns a new tree.  Walks "from the greatest key down" are those of the
// builtins that fold (fold, map, filter, forall, exists).
#pragma once

#include <utility>
#include <vector>

#include "coll/vtree.h"
#include "core/type.h"
#include "core/valeur.h"

namespace Core_rec {

using Tree = Vtree::RecTree;
using T = Tree::T;
using N = Tree::N;
using Contents = Vtree::TreeContents<Vtree::RecTag>;

// A field by its key and value, as the builds of sorted runs take them
// (Tree::inserted_downwards and inserted_upwards).
struct Field {
    const Value& k;
    const Value& p;
};

// The tree of a record value's record.
inline const T& of(const CollRecord* r) { return static_cast<const Contents&>(*r->contents).tree(); }
// A record value over the tree, of type t.
Value make(T tree, Type::TypeDescriptor* t);

// The field k bound to v, added or replaced (the new key is kept).
T add(const Value& k, const Value& v, const T& t);
// The field k removed; an absent key changes nothing.
T remove(const Value& k, const T& t);
inline const N* find(const Value& k, const T& t) { return Tree::find(k, t); }

// The field of the smallest key (Global::Failure "hd" on Empty).
std::pair<Value, Value> hd(const T& t);
// Every field but the one of the greatest key, inserted from the greatest
// key down into a new tree.
T tl(const T& t);
// The fields for which keep(node) holds, keep asked from the greatest key
// down, inserted in that order into a new tree.
template <class Keep>
T rebuilt_keeping(const T& t, Keep&& keep);
// The lexicographic order of the two ascending field sequences, key before
// value; the first non-zero comparison is returned unchanged, a proper
// prefix is smaller.
int compare(const T& a, const T& b);
// The same number of fields, and every field (k, v) of a has a field
// (k, w) in b with eq(v, w).
template <class Eq>
bool equal(Eq&& eq, const T& a, const T& b);
// The number of fields, counted.
inline int size(const T& t) { return Tree::cardinal(t); }

// f(node) from the greatest key down while it answers true; whether every
// answer was true.
template <class F>
bool descending_while(const T& t, F&& f) {
    for (const N* n = t.get(); n; n = n->l.get()) {
        if (!descending_while(n->r, f)) return false;
        if (!f(*n)) return false;
    }
    return true;
}

// The kept fields are one sorted run: when their keys are of the kinds
// totally ordered (as nearly every record's are), the tree the insertions
// build is known from their number and built outright.  Other keys are
// inserted one by one, each comparison made as it comes.
template <class Keep>
T rebuilt_keeping(const T& t, Keep&& keep) {
    std::vector<const N*> fields;
    Tree::iter(t, [&](const N& n) { fields.push_back(&n); });
    if (!Tree::ascending_total(fields.size(), [&](size_t i) -> const Value& { return fields[i]->k; }))
        return Tree::fold(t, T(), [&](const N& n, T acc) { return keep(n) ? add(n.k, n.p, acc) : acc; });
    size_t first = fields.size();
    for (size_t i = fields.size(); i-- > 0;)
        if (keep(*fields[i])) fields[--first] = fields[i];
    return Tree::inserted_downwards(fields.size() - first, [&](size_t i) -> const N& { return *fields[first + i]; });
}

template <class Eq>
bool equal(Eq&& eq, const T& a, const T& b) {
    if (size(a) != size(b)) return false;
    bool ok = true;
    Tree::iter(a, [&](const N& n) {
        if (!ok) return;
        const N* m = find(n.k, b);
        ok = m && eq(n.p, m->p);
    });
    return ok;
}

}  // namespace Core_rec
