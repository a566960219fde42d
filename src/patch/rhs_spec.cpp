/*
 * Turns the elements of a right-hand-side specification into a list of cell entries, then fills in
 * the relations between its new cells. trad drives both steps: read_into takes the elements left
 * to right, calling trad again on a nested specification, and complete_fcf_relation then works on
 * the whole list. Entries are gathered in a vector that holds the list reversed, so completion
 * must wait for the final reversal: it depends on the order of the entries.
 */
#include "patch/rhs_spec.h"

#include <algorithm>

#include "coll/seq.h"
#include "coll/type_seq.h"
#include "core/global.h"
#include "core/hash.h"

namespace Ptopology {

namespace {

// reason must be one of the two marker texts: its character at index 5, 'D' or 'U', picks the
// string. Both strings are built once, made immortal and shared by later results.
Value undef_because(const char* reason) {
    static Bytes* default_val = [] {
        auto* r = new Bytes("PatchDefaultVal");
        r->make_immortal();
        return r;
    }();
    static Bytes* undef_val = [] {
        auto* r = new Bytes("PatchUndefVal");
        r->make_immortal();
        return r;
    }();
    return Value::undef(reason[5] == 'D' ? default_val : undef_val);
}

bool is_marker(const Value& v, const char* text) { return Valeur::is_symbol(v) && v.as_bytes() == text; }

// A sequence's elements, any other value the list of it alone.
std::vector<Value> as_list(const Value& v) {
    if (Valeur::is_seq(v)) return Seq::elements(v.as_coll()).to_vector();
    return {v};
}

}  // namespace

bool is_rhs_spec(const Value& v) { return Valeur::is_seq(v) && v.as_coll()->coll_type == Type_seq::pRhsSpec(); }

Derivation trad_der(const Value& d) {
    if (!Valeur::is_seq(d)) throw Global::Erreur("je crois qu il y a un pb");
    const ValueRun& e = Seq::elements(d.as_coll());
    if (e.size() != 5 || !e[0].is_int()) throw Global::Erreur("je crois qu il y a un pb");
    Derivation r;
    r.dim = e[0].as_int();
    r.faces = as_list(e[1]);
    r.rfaces = as_list(e[2]);
    r.cofaces = as_list(e[3]);
    r.rcofaces = as_list(e[4]);
    return r;
}

namespace {

// The entries of elems appended to acc, which holds the list reversed (its
// back is the list's front).
void read_into(const std::function<Pos(const Value&)>& pos_of, const std::function<Value(Pos)>& value_of,
               const ValueRun& elems, std::vector<RhsEntry>& acc) {
    size_t n = elems.size();
    size_t i = 0;
    while (i < n) {
        Global::check_stack();
        const Value& e = elems[i];
        // Tested before the group length, since a nested specification takes up one element, not
        // three, and may stand last.
        if (is_rhs_spec(e)) {
            // Its whole result, completed on its own, goes in front.
            std::vector<RhsEntry> sub = trad(pos_of, value_of, Seq::elements(e.as_coll()));
            // Pushed from last to first so that sub[0] ends at the back. With acc = [A] and sub =
            // [C, B], acc becomes [A, B, C], which trad reverses to [C, B, A], as if B and C had
            // been read inline.
            for (size_t k = sub.size(); k-- > 0;) acc.push_back(std::move(sub[k]));
            i += 1;
            continue;
        }
        if (i + 2 >= n) throw Global::Erreur("trad: incomplete cell specification");
        const Value& v = elems[i + 1];
        RhsEntry entry;
        if (Valeur::is_symbol(e)) {
            entry.kind = RhsEntry::Kind::NewCell;
            entry.name = e.as_bytes();
            entry.der = trad_der(elems[i + 2]);
            entry.value = is_marker(v, "PatchDefaultVal") ? undef_because("PatchDefaultVal")
                          : is_marker(v, "PatchUndefVal") ? undef_because("PatchUndefVal")
                                                          : v;
        } else {
            entry.kind = RhsEntry::Kind::OldCell;
            // The group's third element must be present but is not read for an old cell. The
            // position comes first because value_of needs it.
            entry.pos = pos_of(e);
            entry.value = is_marker(v, "PatchDefaultVal") ? value_of(entry.pos)
                          : is_marker(v, "PatchUndefVal") ? undef_because("PatchUndefVal")
                                                          : v;
        }
        acc.push_back(std::move(entry));
        i += 3;
    }
}

}  // namespace

std::vector<RhsEntry> trad(const std::function<Pos(const Value&)>& pos_of, const std::function<Value(Pos)>& value_of,
                           const ValueRun& elems) {
    std::vector<RhsEntry> acc;
    read_into(pos_of, value_of, elems, acc);
    std::reverse(acc.begin(), acc.end());
    // Entries of nested specifications, already completed among themselves, go through again to be
    // linked with the outer ones. The element count serves only to size the hash table.
    complete_fcf_relation(elems.size(), acc);
    return acc;
}

void complete_fcf_relation(size_t table_size, std::vector<RhsEntry>& l) {
    // Registrations under a cell: faces, rfaces, cofaces, rcofaces, each
    // list most recent first.
    struct Regs {
        std::vector<Value> l[4];
    };
    Hash::Table<Value, Regs> table(static_cast<int>(std::min<size_t>(table_size, Hash::kMaxBuckets)));
    auto register_under = [&](const Value& key, int which, const Value& name) {
        Regs r;
        if (const Regs* old = table.find_opt(key)) r = *old;
        r.l[which].insert(r.l[which].begin(), name);
        table.replace(key, std::move(r));
    };
    enum { F = 0, RF = 1, CF = 2, RCF = 3 };
    // With l = [B, A] and A among B's faces, B is registered under A, so A's rcofaces begin with
    // B. If A alone declares the relation, B has already been passed and gains nothing.
    for (RhsEntry& e : l) {
        if (e.kind != RhsEntry::Kind::NewCell) continue;
        Value name = Value::symbol(e.name);
        // x a face of e: e is an rcoface of x, and so on.
        for (const Value& x : e.der.faces) register_under(x, RCF, name);
        for (const Value& x : e.der.rfaces) register_under(x, CF, name);
        for (const Value& x : e.der.cofaces) register_under(x, RF, name);
        for (const Value& x : e.der.rcofaces) register_under(x, F, name);
        // Looked up after e's own registrations, so a new cell listing itself as a face also
        // becomes its own rcoface. The table is not changed while this pointer is in use.
        const Regs* mine = table.find_opt(name);
        std::vector<Value>* own[4] = {&e.der.faces, &e.der.rfaces, &e.der.cofaces, &e.der.rcofaces};
        for (int k = 0; k < 4; ++k) {
            // The registered names, then the entry's own list, each element
            // once (its first occurrence kept).
            std::vector<Value> merged;
            auto add = [&](const Value& v) {
                for (const Value& w : merged)
                    if (Valeur::structural_equal(w, v)) return;
                merged.push_back(v);
            };
            if (mine)
                for (const Value& v : mine->l[k]) add(v);
            for (const Value& v : *own[k]) add(v);
            *own[k] = std::move(merged);
        }
    }
}

}  // namespace Ptopology
