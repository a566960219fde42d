/*
 * Builds, fills and reads per-dimension tables that bind cells of one map to values. Storing and
 * lookup share one path: check that the cell fits the record, reduce it to its normal form, then
 * use the table of its dimension; replace_force alone skips the reduction. Records are small
 * handles on shared tables, so a store through a const record is visible through the others that
 * share the table. Operations that may need a higher dimension return a record, and the caller
 * must go on with that one. Whole-record operations such as copy, map and tl work on fresh tables
 * and leave their argument as it was.
 */
#include "cells/core_qmf.h"

#include <cstdio>

#include "core/global.h"

namespace Core_qmf {

namespace Ml = Stub_gmap_ml;

namespace {

TableP new_table() { return std::make_shared<Table>(kTableSize); }

// Each slot gets a table of its own. For n of zero or less the array is empty, which is what
// create_qmf needs for dimension -1.
std::shared_ptr<Tables> new_tables(int n) {
    auto t = std::make_shared<Tables>();
    for (int i = 0; i < n; ++i) t->push_back(new_table());
    return t;
}

// The checks of the storing operations, before any change.  A cell of
// another map would be a key that no lookup reaches, on a map that nothing
// keeps from changing under its normal form.
void check_map(const char* op, const Qmf& q, const Ncell& c) {
    // Maps are compared by handle, so two maps with equal contents still count as different.
    if (c.g != q.g) throw Global::Erreur(std::string("Core_qmf.") + op + ": qmf and ncell are not in the same gmap");
}

// Only the upper bound is tested here. A negative dimension passes and has to be refused later, by
// the normal form or, in replace_force, by an explicit test.
void check_dim(const char* op, const Qmf& q, const Ncell& c) {
    check_map(op, q, c);
    if (c.dim > q.dim)
        throw Global::Erreur(std::string("Core_qmf.") + op +
                             ": the dimension of the qmf is lower than the dimension of the ncell");
}

// Does no range check: d must lie between 0 and the last slot of the array. The table is mutable
// although q is const, because the record only points to it.
Table& table_of(const Qmf& q, int d) { return *(*q.tables)[static_cast<size_t>(d)]; }

// Whether c can be a key of q: a cell of q's map with a dart, of a
// dimension q has a table for.  The normal form itself checks the dart.
bool may_hold(const Qmf& q, const Ncell& c) { return c.g == q.g && c.dim >= 0 && c.dim <= q.dim && c.dim <= 3; }

int sign(int c) { return c < 0 ? -1 : c > 0 ? 1 : 0; }

}  // namespace

// ---- values ----

int Contents::structural_compare(const Payload& other) const {
    // The cast is unchecked, so the caller must compare payloads of the same kind.
    const Qmf& b = static_cast<const Contents&>(other).q;
    return compare([](const Value& x, const Value& y) { return Valeur::structural_compare(x, y); }, q, b);
}

void Contents::structural_hash(Hash::StructuralHasher& h) const {
    // The tables change in place: only what never changes is hashed.
    if (!h.block(28)) return;
    // Two records on one map with the same dimension hash alike whatever they hold;
    // structural_compare is what tells them apart.
    h.int_leaf(q.dim);
    h.handle_leaf(static_cast<uint32_t>(q.g->serial));
}

// The new value shares the tables of q, so later stores through another record on those tables
// show up in it.
Value make_value(Qmf q, Type::TypeDescriptor* t) {
    return Value::coll(Kind::Qmf, new CollRecord(Rc<Payload>(new Contents(std::move(q))), t));
}

const Qmf& of(const CollRecord* r) { return static_cast<const Contents&>(*r->contents).q; }

// ---- n-cells ----

Ncell build_ncell(SGMapVertex* g, Ml::Dart d, int dim) { return nf(Ncell{g, d, dim}); }

Ncell new_vertex(SGMapVertex* g) { return Ml::ml_new_ncell(g, 0); }
Ncell new_edge(SGMapVertex* g) { return Ml::ml_new_ncell(g, 1); }
Ncell new_face(SGMapVertex* g) { return Ml::ml_new_ncell(g, 2); }
Ncell new_volume(SGMapVertex* g) { return Ml::ml_new_ncell(g, 3); }

std::string string_of_gmap(SGMapVertex* g) {
    Hash::StructuralHasher h;
    h.handle_leaf(static_cast<uint32_t>(g->serial));
    return std::to_string(h.result());
}

std::string string_of_ncell(const Ncell& c) {
    auto hash_of = [](uint64_t serial) {
        Hash::StructuralHasher h;
        h.handle_leaf(static_cast<uint32_t>(serial));
        return std::to_string(h.result());
    };
    // A printed cell may be the null cell or one whose dart is gone: it
    // shows what it can without asking the map for the rest.
    bool live = c.dim >= 0 && c.dim <= 3 && c.g->map().isDart(c.dart.p, c.dart.serial);
    // The guard covers all three calls, so neither the normal form nor the incidence queries are
    // asked about a cell that is not live.
    uint64_t nf_serial = live ? nf(c).dart.serial : 0;
    size_t f = live ? faces(c).size() : 0;
    size_t cof = live ? cofaces(c).size() : 0;
    return "Ncell:(" + string_of_gmap(c.g) + "," + hash_of(c.dart.serial) + "," + std::to_string(c.dim) +
           ",NF=" + hash_of(nf_serial) + ",f=" + std::to_string(f) + ",cof=" + std::to_string(cof) + ")";
}

// ---- creation ----

Qmf new_qmf(SGMapVertex* g) { return create_qmf(g, 3); }

// The map is prepared before the record exists, since every key stored later is a normal form
// computed on that map.
Qmf create_qmf(SGMapVertex* g, int d) {
    Ml::ml_qmfy(g);
    return Qmf{g, new_tables(d + 1), d};
}

Qmf empty_on(SGMapVertex* g) { return Qmf{g, new_tables(4), 3}; }

Qmf extends_to_dim(const Qmf& q, int d) {
    if (d <= q.dim) return q;
    if (static_cast<int>(q.tables->size()) > d) return Qmf{q.g, q.tables, d};
    // Copies the pointers, not the tables. Extending a record with two tables to dimension 3 gives
    // four slots: 0 and 1 are shared with q, 2 and 3 are new and unknown to q.
    auto t = std::make_shared<Tables>(*q.tables);
    while (static_cast<int>(t->size()) < d + 1) t->push_back(new_table());
    return Qmf{q.g, std::move(t), d};
}

// ---- storing ----

void add(const Qmf& q, const Ncell& c, Value v) {
    check_dim("add", q, c);
    add_force_one_ncell(q, c, std::move(v));
}

// Has the same effect as add, an existing binding being overwritten; only the name in the message
// differs.
void replace(const Qmf& q, const Ncell& c, Value v) {
    check_dim("replace", q, c);
    add_force_one_ncell(q, c, std::move(v));
}

void replace_force(const Qmf& q, const Ncell& c, Value v) {
    check_dim("replace_force", q, c);
    // No normal form is computed here to refuse a negative dimension, so it must be stopped before
    // it becomes a huge unsigned index in table_of.
    if (c.dim < 0) throw Global::Erreur("Core_qmf.replace_force: the dimension of the ncell must be 0, 1, 2 or 3");
    table_of(q, c.dim).replace(c, std::move(v));
}

void add_one_ncell(const Qmf& q, const Ncell& c, Value v) {
    check_map("add_one_ncell", q, c);
    Ncell k = nf(c);
    Table& t = table_of(q, k.dim);
    // An existing binding is kept. add_ncell depends on this: adding a cell must not wipe the
    // values its faces already have.
    if (!t.mem(k)) t.replace(k, std::move(v));
}

void add_force_one_ncell(const Qmf& q, const Ncell& c, Value v) {
    check_map("add_force_one_ncell", q, c);
    Ncell k = nf(c);
    table_of(q, k.dim).replace(k, std::move(v));
}

Qmf add_ncell(const Qmf& q, const Ncell& c, Value v) {
    // The cell's normal form first: it refuses a cell that has none, before
    // anything is extended or stored.
    check_map("add_ncell", q, c);
    Ncell k = nf(c);
    // Suppose q has dimension 1 and c has dimension 2. Faces of dimension 0 and 1 go into tables
    // shared with q, while c goes into table 2, which only q2 has. A caller that drops the result
    // therefore loses c but not those faces.
    Qmf q2 = extends_to_dim(q, k.dim);
    for (const Ncell& f : transitive_faces(k)) add_one_ncell(q2, f, Value());
    add_force_one_ncell(q2, k, std::move(v));
    return q2;
}

Qmf update_qmf(const Qmf& q, const std::function<Value(const Value&, const Value&)>& f, const Value& x,
               const Ncell& c) {
    if (c.g != q.g) throw Global::Erreur("Core_qmf.update_qmf: qmf and ncell are not in the same gmap");
    Ncell k = nf(c);
    // The dimension is tested first because q may have no table for k; such a cell falls through
    // to add_ncell, which extends.
    if (k.dim <= q.dim) {
        Table& t = table_of(q, k.dim);
        if (const Value* w = t.find_opt(k)) {
            // The result is complete before the table changes, so f reads the old value intact,
            // and if f throws the old binding stays.
            Value r = f(*w, x);
            t.replace(k, std::move(r));
            return q;
        }
    }
    return add_ncell(q, k, x);
}

void remove(const Qmf& q, const Ncell& c) {
    // A cell that cannot be a key is silently ignored, where the storing operations raise an
    // error. The test must precede table_of, which does not check its index.
    if (!may_hold(q, c)) return;
    Ncell k = nf(c);
    table_of(q, k.dim).remove(k);
}

// Replaces a slot of the array, not the contents of a table. Records sharing the array see the new
// table, but one to which extends_to_dim gave a longer array keeps the old one.
void set_ncells_of_dim_in_qmf(int d, const Qmf& q, TableP t) {
    if (d > q.dim) throw Global::Erreur("core_qmf: set_ncells_of_dim: dimension is too big...");
    if (d < 0) throw Global::Erreur("core_qmf: set_ncells_of_dim: dimension is negative");
    (*q.tables)[static_cast<size_t>(d)] = std::move(t);
}

// ---- reading ----

const Value* find_opt(const Qmf& q, const Ncell& c) {
    // Another map or an unsuitable dimension counts as absent, not as an error; find, mem and
    // get_ncell inherit this. The pointer returned comes from the table itself, so do not hold it
    // across a change to that table.
    if (!may_hold(q, c)) return nullptr;
    Ncell k = nf(c);
    return table_of(q, k.dim).find_opt(k);
}

const Value& find(const Qmf& q, const Ncell& c) {
    if (const Value* v = find_opt(q, c)) return *v;
    throw Global::NotFound{};
}

Ncell get_ncell(const Qmf& q, const Ncell& c) {
    if (!find_opt(q, c)) throw Global::NotFound{};
    // Answers the key form of the cell, which may name a different dart than c does.
    return nf(c);
}

bool mem(const Qmf& q, const Ncell& c) { return find_opt(q, c) != nullptr; }

const TableP& get_ncells_of_dim_in_qmf(int d, const Qmf& q) {
    if (d > q.dim) throw Global::Erreur("core_qmf: get_ncells_of_dim: dimension is too big...");
    if (d < 0) throw Global::Erreur("core_qmf: get_ncells_of_dim: dimension is negative");
    return (*q.tables)[static_cast<size_t>(d)];
}

// ---- iteration ----

int size(const Qmf& q) {
    int n = 0;
    for (int d = 0; d <= q.dim; ++d) n += table(q, d).stored_size();
    return n;
}

int size_d(int d, const Qmf& q) { return d >= 0 && d <= q.dim ? table(q, d).stored_size() : 0; }

std::pair<Ncell, Value> nth(int n, const Qmf& q) {
    if (n < 0) throw Global::NotFound{};
    for (int d = 0; d <= q.dim; ++d) {
        int s = table(q, d).stored_size();
        // n is the rank left after skipping the earlier tables. With sizes 4, 6 and 3, rank 7
        // fails 7 < 4, becomes 3, and selects rank 3 of table 1.
        if (n < s) return table(q, d).nth(n);
        n -= s;
    }
    throw Global::NotFound{};
}

std::pair<Ncell, Value> nth_d(int d, int n, const Qmf& q) {
    if (d > q.dim) throw Global::Erreur("core_qmf: nth_d: dimension is too big...");
    if (d < 0 || n < 0) throw Global::NotFound{};
    return table(q, d).nth(n);
}

Qmf copy(const Qmf& q) {
    auto t = std::make_shared<Tables>();
    for (const TableP& x : *q.tables) t->push_back(std::make_shared<Table>(x->copy()));
    return Qmf{q.g, std::move(t), q.dim};
}

Qmf tl(const Qmf& q) {
    Qmf r = copy(q);
    // The first binding is read from the copy, so its key belongs to the very table it is removed
    // from and needs no normal form. On an empty record hd raises NotFound.
    Ncell first = hd(r).first;
    table_of(r, first.dim).remove(first);
    return r;
}

Qmf map(const std::function<Value(const Ncell&, const Value&)>& f, const Qmf& q) {
    auto t = std::make_shared<Tables>();
    for (const TableP& x : *q.tables) {
        auto y = std::make_shared<Table>(x->copy());
        // The walk goes over x while the writes go to y, so the table being iterated does not
        // change. Each write hits a key the copy already has.
        x->iter([&](const Ncell& c, const Value& v) { y->replace(c, f(c, v)); });
        t->push_back(std::move(y));
    }
    return Qmf{q.g, std::move(t), q.dim};
}

std::vector<std::pair<Ncell, Value>> to_list(const Qmf& q) {
    std::vector<std::pair<Ncell, Value>> r;
    r.reserve(static_cast<size_t>(size(q)));
    iter([&](const Ncell& c, const Value& v) { r.emplace_back(c, v); }, q);
    return {r.rbegin(), r.rend()};
}

// The tables are reached only when map and dimension agree, so both records have each table the
// loop asks for. On one map, a record of dimension 2 sorts before one of dimension 3 whatever they
// hold.
int compare(const std::function<int(const Value&, const Value&)>& cmp, const Qmf& q1, const Qmf& q2) {
    if (q1.g != q2.g) return q1.g->serial < q2.g->serial ? -1 : 1;
    if (q1.dim != q2.dim) return q1.dim < q2.dim ? -1 : 1;
    for (int d = 0; d <= q1.dim; ++d)
        if (int c = Table::compare(cmp, table(q1, d), table(q2, d))) return sign(c);
    return 0;
}

std::vector<std::vector<std::pair<Ncell, Value>>> skelette(const Qmf& q) {
    std::vector<std::vector<std::pair<Ncell, Value>>> r;
    // Each list keeps the order that the table's own to_list gives, independently of the reversal
    // done by to_list above.
    for (const TableP& t : *q.tables) r.push_back(t->to_list());
    return r;
}

// ---- messages ----

void write_line(const std::string& msg) {
    Global::flush_all();
    std::fprintf(stderr, "%s\n", msg.c_str());
    std::fflush(stderr);
}

// For errors that must appear on standard error as well; the line is flushed before the throw, so
// it is out even if a caller catches the exception.
void raise_written(const std::string& msg) {
    write_line(msg);
    throw Global::Erreur(msg);
}

void init() {
    Global::register_version("$RCSfile: core_qmf.cpp,v $", "$Revision: 1.31 $", "$Date: 2013-11-18 10:16:12 $");
}

}  // namespace Core_qmf
