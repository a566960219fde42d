// The algebra of abstract chains: the sum and negation of coefficients,
// sums and differences of chains, products by coefficients, reduction
// modulo an integer, boundaries and purge.
#include "cells/achain_impl.h"
#include "cells/type_achain.h"
#include "coll/core_gab.h"
#include "coll/gab.h"
#include "coll/type_gab.h"
#include "core/dispatch_sig.h"
#include "core/scalar.h"

namespace Achain {

using namespace Achain_impl;

namespace {

bool empty_gab(const Value& v) { return Valeur::is_gab(v) && Core_gab::is_empty_g(Core_gab::of(v.as_coll())); }

// The formal combination holding x n times, typed 'gab.
Value gab_of(const Value& x, int64_t n) { return Gab::make(Core_gab::addn_g(x, n, Core_gab::T()), Type_gab::gab()); }

// t after the cells of `from` were added in: sums replace, a sum that is
// undefined or an empty combination removes the cell, a cell t lacks is
// added (and frozen) whatever its coefficient.
void add_into(Table& t, const Table& from) {
    Core_achain::iter(
        [&](Acell* c, const Value& x) {
            if (const Value* y = Core_achain::find_opt(t, c)) {
                Value r = add_vyrval(x, *y);
                if (r.is_undef() || empty_gab(r)) Core_achain::remove(t, c);
                else Core_achain::replace(t, c, std::move(r));
            } else {
                Core_achain::add(t, c, x);
            }
        },
        from);
}

// add_into, every sum of a cell of both tables made before t changes: a
// sum that fails leaves t as it was, and the cells met before it frozen,
// as add_into leaves them.  The cells of a table are distinct, so no
// change made before a sum could have changed what it sums.
void add_into_whole(Table& t, const Table& from) {
    struct Change {
        Acell* cell;
        Value coef;
        bool held;  // whether t holds the cell
    };
    std::vector<Change> changes;
    changes.reserve(static_cast<size_t>(Core_achain::size(from)));
    Core_achain::iter(
        [&](Acell* c, const Value& x) {
            if (const Value* y = Core_achain::find_opt(t, c)) {
                changes.push_back({c, add_vyrval(x, *y), true});
            } else {
                Core_achain::freeze_acell(c);
                changes.push_back({c, x, false});
            }
        },
        from);
    for (Change& d : changes) {
        if (!d.held) Core_achain::add(t, d.cell, std::move(d.coef));
        else if (d.coef.is_undef() || empty_gab(d.coef)) Core_achain::remove(t, d.cell);
        else Core_achain::replace(t, d.cell, std::move(d.coef));
    }
}

// A copy of b, laid out as b, that a's bindings are to grow.  When a is
// the larger (a chain grown a cell at a time), a copy with nodes of its
// own resizes by moving its nodes, not copying them; a larger b is cheaper
// shared.
Table copy_to_grow(const Table& b, const Table& a) {
    return Core_achain::size(a) > Core_achain::size(b) ? b.copy_own() : Core_achain::copy(b);
}

}  // namespace

Value add_vyrval(const Value& p, const Value& q) {
    if (Valeur::is_gab(p) && Valeur::is_gab(q)) return Gab::add_gab_gab(p.as_coll(), q.as_coll());
    if (Valeur::is_achain(p) && Valeur::is_achain(q)) return add_achain_achain(p.as_coll(), q.as_coll());
    if (p.is_int() && q.is_int()) return Scalar::int_value(int64_t{p.as_int()} + q.as_int());
    if (p.is_float() && q.is_float()) return Value::of_float(p.as_float() + q.as_float());
    if (!p.is_undef() && q.is_undef()) return p;
    if (p.is_undef() && !q.is_undef()) return q;
    if (p.is_undef() && q.is_undef()) {
        if (p.as_bytes().empty() && q.as_bytes().empty()) return Value();
        return Value::undef("Recombination value");
    }
    Value gp = Dispatch_sig::gabify(p);
    Value gq = Dispatch_sig::gabify(q);
    return Dispatch_sig::add(gp, gq);
}

Value minus_vyrval(const Value& p) {
    if (p.is_int()) return Scalar::int_value(-int64_t{p.as_int()});
    if (p.is_float()) return Value::of_float(-p.as_float());
    if (Valeur::is_gab(p)) return Gab::mult_int_gab(-1, p.as_coll());
    if (Valeur::is_achain(p)) return mult_int_achain(-1, p.as_coll());
    if (p.is_undef()) return Value::undef(p.as_bytes());
    return gab_of(p, -1);
}

Value add_achain_achain(CollRecord* a, CollRecord* b) {
    Type::TypeDescriptor* type = Type::commontype(a->coll_type, b->coll_type);
    Table t = copy_to_grow(tab(b), tab(a));
    add_into(t, tab(a));
    return make(std::move(t), type);
}

void add_front_step(Value& acc, const Value& x) {
    if (Valeur::is_achain(acc) && Valeur::is_achain(x)) {
        CollRecord* b = acc.as_coll();
        if (b->rc == 1 && b->contents->rc == 1) {
            // The sum is b's table grown by x's cells: b's own, when
            // nothing else can see it change.
            Type::TypeDescriptor* type = Type::commontype(x.as_coll()->coll_type, b->coll_type);
            add_into_whole(tab(b), tab(x.as_coll()));
            b->coll_type = type;
            return;
        }
    }
    acc = Dispatch_sig::add(x, acc);
}

Value sub_achain_achain(CollRecord* a, CollRecord* b) {
    Type::TypeDescriptor* type = Type::commontype(a->coll_type, b->coll_type);
    // The copy keeps b's layout; each coefficient is replaced in place.
    Table t = copy_to_grow(tab(b), tab(a));
    Core_achain::iter([&](Acell* c, const Value& y) { Core_achain::replace(t, c, minus_vyrval(y)); }, tab(b));
    add_into(t, tab(a));
    return make(std::move(t), type);
}

Value mult_any_acell(const Value& x, Payload* c) {
    Table t(11);
    Core_achain::add_acell(t, cell(c), x);
    return make(std::move(t));
}

Value mult_int_achain(int32_t n, CollRecord* ch) {
    if (n == 0) return make(Core_achain::new_achain(), ch->coll_type);
    if (n == 1) return make(shared(ch), ch->coll_type);
    return like(ch, Core_achain::map(
                        [n](Acell*, const Value& v) -> std::optional<Value> {
                            if (Valeur::is_gab(v))
                                return Gab::make(Core_gab::mult_g(n, Core_gab::of(v.as_coll())),
                                                 v.as_coll()->coll_type);
                            if (v.is_int()) return Scalar::int_value(int64_t{v.as_int()} * n);
                            if (v.is_float()) return Value::of_float(n * v.as_float());
                            if (v.is_undef()) return v;
                            return gab_of(v, n);
                        },
                        tab(ch)));
}

Value mult_float_achain(double y, CollRecord* ch) {
    return like(ch, Core_achain::map(
                        [y](Acell*, const Value& v) -> std::optional<Value> {
                            if (v.is_undef()) return v;
                            if (v.is_int()) return Value::of_float(v.as_int() * y);
                            if (v.is_float()) return Value::of_float(v.as_float() * y);
                            throw Global::Erreur("Achain: _mult_float_achain: don't know how to multiply that a float");
                        },
                        tab(ch)));
}

Value mult_gab_achain(CollRecord* g, CollRecord* ch) {
    return like(ch, Core_achain::map(
                        [g](Acell*, const Value& v) -> std::optional<Value> {
                            if (!v.is_int())
                                throw Global::Erreur("Achain: _mult_gab_achain: only works on [int]achain");
                            return Gab::make(Core_gab::mult_g(v.as_int(), Core_gab::of(g)), g->coll_type);
                        },
                        tab(ch)));
}

Value modulo_achain_int(CollRecord* ch, int32_t n) {
    const Value m = Value::of_int(n);
    return like(ch, Core_achain::map(
                        [&m](Acell*, const Value& v) -> std::optional<Value> {
                            if (!Valeur::is_gab(v)) return v;
                            Value r = Dispatch_sig::modulo(v, m);
                            if (empty_gab(r)) return Value();
                            return r;
                        },
                        tab(ch)));
}

namespace {

// Each cell of the list bound to 1, a repeated one once; type 'achain.
Value ones(const Core_achain::CellList& cells) {
    Table t(11);
    for (Acell* f : cells) Core_achain::add_acell(t, f, Value::of_int(1));
    return make(std::move(t));
}

// The coefficients of the cells of the chain collected on the cells of
// their lists (faces or cofaces): a single one as it is, several as a
// formal combination.
Value collected(CollRecord* ch, const Core_achain::CellList& (*list)(const Acell*)) {
    Table u(11);
    Core_achain::iter(
        [&](Acell* c, const Value& x) {
            for (Acell* f : list(c)) {
                const Value* found = Core_achain::find_opt(u, f);
                if (!found) {
                    // add_acell of an absent cell: it freezes and adds.
                    Core_achain::add(u, f, x);
                    continue;
                }
                Value y = *found;
                Value r;
                if (Valeur::is_gab(x)) r = Dispatch_sig::join(y, x);
                else if (Valeur::is_gab(y))
                    r = Gab::make(Core_gab::add_g(x, Core_gab::of(y.as_coll())), y.as_coll()->coll_type);
                else if (y.is_undef()) r = x;
                else r = Gab::make(Core_gab::add_g(x, Core_gab::add_g(y, Core_gab::T())), Type_gab::gab());
                Core_achain::add_acell(u, f, std::move(r));
            }
        },
        tab(ch));
    return like(ch, std::move(u));
}

const Core_achain::CellList& faces_list(const Acell* c) { return c->faces; }
const Core_achain::CellList& cofaces_list(const Acell* c) { return c->cofaces; }

}  // namespace

Value boundary_acell(Payload* c) { return ones(cell(c)->faces); }
Value coboundary_acell(Payload* c) { return ones(cell(c)->cofaces); }
Value boundary_achain(CollRecord* ch) { return collected(ch, faces_list); }
Value coboundary_achain(CollRecord* ch) { return collected(ch, cofaces_list); }

Value purge_achain(CollRecord* ch) {
    Table t = Core_achain::copy(tab(ch));
    Core_achain::iter(
        [&](Acell* c, const Value& v) {
            if (v.is_undef()) Core_achain::remove(t, c);
        },
        tab(ch));
    return like(ch, std::move(t));
}

}  // namespace Achain
