// Abstract cells: the global table, creation, freezing, incidence editing;
// and the chain tables with their basic operations.
#include "cells/core_achain.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <new>

#include "core/global.h"

namespace Core_achain {

namespace {

using CellTable = Hash::Table<int32_t, Acell*>;
CellTable* acell_table = nullptr;
int32_t uid_counter = 0;
// A uid is answered as a machine integer of the language (31 bits).
constexpr int32_t kLastUid = (1 << 30) - 1;

const char* const kTooMany = "Error: internal error: too much acells !!!";

std::string refusal(int32_t dim, const Acell* c, const char* as, const char* why) {
    return "Error: cannot create acell of dimension " + std::to_string(dim) + " with " + string_of_acell(c) + " as " +
           as + ": " + why + ".\n";
}

// The checks of one list of neighbours of a new cell of dimension dim:
// each must have dimension dim + step and, unless force, be modifiable.
// Answers whether every one is modifiable.
bool check_neighbours(bool force, int32_t dim, const Cells& cells, int64_t step, const char* as) {
    bool ok = true;
    for (const Acell* c : cells) {
        if (static_cast<int64_t>(c->dim) != static_cast<int64_t>(dim) + step)
            throw Global::Erreur(refusal(dim, c, as, "dimensions mismatch"));
        if (!c->modifiable) {
            if (!force) throw Global::Erreur(refusal(dim, c, as, "forbidden topological modification"));
            ok = false;
        }
    }
    return ok;
}

}  // namespace

// ---- cell lists ----

bool CellList::contains(int32_t uid) const {
    for (const Acell* c : rev_)
        if (c->uid == uid) return true;
    return false;
}

void CellList::remove_first(int32_t uid) {
    for (auto it = rev_.rbegin(); it != rev_.rend(); ++it)
        if ((*it)->uid == uid) {
            rev_.erase(std::next(it).base());
            return;
        }
}

void CellList::remove_all(int32_t uid) {
    rev_.erase(std::remove_if(rev_.begin(), rev_.end(), [uid](const Acell* c) { return c->uid == uid; }), rev_.end());
}

// ---- cells ----

int Acell::structural_compare(const Payload& other) const {
    return compare_acell(this, static_cast<const Acell*>(&other));
}

void Acell::structural_hash(Hash::StructuralHasher& h) const { h.int_leaf(uid); }

Value value_of(Acell* c) { return Value::payload(Kind::Acell, c); }

Acell* dummy_acell() {
    static Acell* d = [] {
        Acell* a = new Acell(0, -1);
        a->make_immortal();
        return a;
    }();
    return d;
}

int32_t new_uid() {
    if (uid_counter >= kLastUid) throw Global::Erreur(kTooMany);
    return ++uid_counter;
}

int32_t created_cells() { return uid_counter; }

Acell* internal_new_acell(bool force, int32_t dim, const Cells& faces, const Cells& cofaces) {
    bool ok = check_neighbours(force, dim, faces, -1, "face");
    ok = check_neighbours(force, dim, cofaces, 1, "coface") && ok;
    Acell* c = new Acell(new_uid(), dim);
    c->make_immortal();
    c->faces = CellList(faces);
    c->cofaces = CellList(cofaces);
    // Whatever can run out of memory comes before the first link: a cell
    // that could not be made is reachable from nowhere.
    for (Acell* g : cofaces) g->faces.reserve_one_more();
    for (Acell* f : faces) f->cofaces.reserve_one_more();
    acell_table->add(c->uid, c);
    for (Acell* g : cofaces) g->faces.push_front_new(c);
    for (Acell* f : faces) f->cofaces.push_front_new(c);
    if (!ok) freeze_acell(c);
    return c;
}

Acell* new_acell_force(int32_t dim, const Cells& faces, const Cells& cofaces) {
    return internal_new_acell(true, dim, faces, cofaces);
}

Acell* new_acell(int32_t dim, const Cells& faces, const Cells& cofaces) {
    return internal_new_acell(modifiable_acell, dim, faces, cofaces);
}

Acell* new_vertex() { return new_acell(0, {}, {}); }
Acell* new_edge(Acell* a, Acell* b) { return new_acell(1, {a, b}, {}); }
Acell* new_face(Acell* a, Acell* b, Acell* c) { return new_acell(2, {a, b, c}, {}); }

Acell* get_acell_from_uid(int32_t uid) { return acell_table->find(uid); }

Acell* find_acell(int32_t uid) {
    Acell* const* c = acell_table->find_opt(uid);
    return c ? *c : nullptr;
}

void freeze_acell(Acell* c) {
    // Entering a chain mostly meets frozen cells.
    if (!c->modifiable) return;
    // Breadth first: a cell is frozen once it is in the list of the cells
    // frozen by this walk, so that a walk that runs out of memory thaws
    // them again and leaves no component frozen in part.  The walk calls
    // nothing that could walk again, so one list serves every walk.
    static std::vector<Acell*> frozen;
    frozen.clear();
    try {
        frozen.push_back(c);
        c->modifiable = false;
        for (size_t i = 0; i < frozen.size(); ++i) {
            Acell* x = frozen[i];
            for (CellList* l : {&x->faces, &x->cofaces})
                for (Acell* y : *l)
                    if (y->modifiable) {
                        frozen.push_back(y);
                        y->modifiable = false;
                    }
        }
    } catch (const std::bad_alloc&) {
        for (Acell* x : frozen) x->modifiable = true;
        throw;
    }
}

namespace {

char* write_int(char* out, int32_t n) { return std::to_chars(out, out + 11, n).ptr; }

char* write_literal(char* out, std::string_view t) {
    std::memcpy(out, t.data(), t.size());
    return out + t.size();
}

char* write_intlist(char* out, const CellList& l) {
    if (l.empty()) return out;
    *out++ = '/';
    for (const Acell* c : l) {
        out = write_int(out, c->uid);
        *out++ = '/';
    }
    return out;
}

}  // namespace

// Printing a chain or a sequence of cells writes one of these per cell:
// into the text's own buffer when the cell's incidences are few, as they
// usually are, so that printing allocates nothing.
AcellText::AcellText(const Acell* c) {
    // An int takes at most 11 characters, and each is followed by '/'.
    const size_t bound = 64 + 12 * (c->faces.size() + c->cofaces.size());
    char* out = local_;
    if (bound > sizeof local_) {
        heap_.resize(bound);
        out = heap_.data();
    }
    char* const start = out;
    *out++ = '/';
    out = write_int(out, c->uid);
    out = write_literal(out, "/:[dim=");
    out = write_int(out, c->dim);
    out = write_literal(out, "; face=");
    out = write_intlist(out, c->faces);
    out = write_literal(out, "; coface=");
    out = write_intlist(out, c->cofaces);
    *out++ = ']';
    text_ = std::string_view(start, static_cast<size_t>(out - start));
}

std::string string_of_acell(const Acell* c) { return std::string(AcellText(c).view()); }

std::string string_of_intlist(const CellList& l) {
    std::string s(1 + 12 * l.size(), '\0');
    s.resize(static_cast<size_t>(write_intlist(s.data(), l) - s.data()));
    return s;
}

void internal_add_face(Acell* a, Acell* c) {
    if (!c->faces.contains(a->uid)) c->faces.push_front(a);
}

void internal_add_coface(Acell* a, Acell* c) {
    if (!c->cofaces.contains(a->uid)) c->cofaces.push_front(a);
}

void internal_remove_face(Acell* a, Acell* c) { c->faces.remove_first(a->uid); }
void internal_remove_coface(Acell* a, Acell* c) { c->cofaces.remove_first(a->uid); }

void internal_delete_incidence_acell(Acell* c) {
    // Every entry goes, not only the first: the faces of a loop edge list
    // its vertex twice, and one left behind would name a cell that no
    // longer lists the edge.
    for (Acell* g : c->cofaces) g->faces.remove_all(c->uid);
    for (Acell* f : c->faces) f->cofaces.remove_all(c->uid);
    c->faces.clear();
    c->cofaces.clear();
}

void delete_incidence_acell(Acell* c) {
    if (!c->modifiable) {
        std::fputs("WARNING: incidence deletion of an acell that belongs to one or more achains.\n", stdout);
    }
    internal_delete_incidence_acell(c);
}

// ---- chains ----

int Chain::structural_compare(const Payload& other) const {
    return Table::compare([](const Binding& x, const Binding& y) { return Valeur::structural_compare(x.coef, y.coef); },
                          t, static_cast<const Chain&>(other).t);
}

void Chain::structural_hash(Hash::StructuralHasher& h) const {
    if (!h.block(0)) return;
    t.forall([&](int32_t uid, const Binding& b) {
        h.int_leaf(uid);
        Valeur::structural_hash(b.coef, h);
        return !h.exhausted();
    });
}

Rc<Chain> new_achain() { return Rc<Chain>(new Chain(11)); }
Rc<Chain> create_achain(int n) { return Rc<Chain>(new Chain(n)); }
Rc<Chain> chain_of(Table t) { return Rc<Chain>(new Chain(std::move(t))); }

void add(Table& t, Acell* c, Value v) {
    freeze_acell(c);
    t.add(c->uid, Binding{c, std::move(v)});
}

void add_no_freeze(Table& t, Acell* c, Value v) { t.add(c->uid, Binding{c, std::move(v)}); }

void replace(Table& t, Acell* c, Value v) { t.replace(c->uid, Binding{c, std::move(v)}); }

void add_force_one_acell(Table& t, Acell* c, Value v) {
    freeze_acell(c);
    replace(t, c, std::move(v));
}

void add_one_acell(Table& t, Acell* c, Value v) {
    if (!t.mem(c->uid)) add_acell(t, c, std::move(v));
}

void update_achain(Table& t, const std::function<Value(const Value&, const Value&)>& f, const Value& y, Acell* c) {
    if (const Binding* b = t.find_opt(c->uid)) {
        // Held: f may change the table.
        Value w = b->coef;
        replace(t, c, f(w, y));
    } else {
        add_acell(t, c, y);
    }
}

const Value& find(const Table& t, const Acell* c) { return t.find(c->uid).coef; }

const Value* find_opt(const Table& t, const Acell* c) {
    const Binding* b = t.find_opt(c->uid);
    return b ? &b->coef : nullptr;
}

Acell* get_acell_from_uid_in_achain(const Table& t, int32_t uid) { return t.find(uid).cell; }
const Value& get_value_from_uid_in_achain(const Table& t, int32_t uid) { return t.find(uid).coef; }

std::vector<int32_t> get_uid_from_val_in_achain(const Table& t, const Value& v) {
    std::vector<int32_t> r;
    t.iter([&](int32_t uid, const Binding& b) {
        if (Valeur::structural_equal(b.coef, v)) r.push_back(uid);
    });
    std::reverse(r.begin(), r.end());
    return r;
}

Cells get_acell_from_val_in_achain(const Table& t, const Value& v) {
    Cells r;
    t.iter([&](int32_t, const Binding& b) {
        if (Valeur::structural_equal(b.coef, v)) r.push_back(b.cell);
    });
    std::reverse(r.begin(), r.end());
    return r;
}

int size_d(int32_t d, const Table& t) {
    int n = 0;
    t.iter([&](int32_t, const Binding& b) { n += b.cell->dim == d; });
    return n;
}

Binding nth(int n, const Table& t) { return t.nth(n).second; }

Binding nth_d(int32_t d, int n, const Table& t) {
    std::optional<Binding> found;
    t.exists([&](int32_t, const Binding& b) {
        if (b.cell->dim != d) return false;
        if (n == 0) {
            found = b;
            return true;
        }
        --n;
        return false;
    });
    if (!found) throw Global::NotFound{};
    return *found;
}

Binding hd(const Table& t) { return nth(0, t); }
Binding last(const Table& t) { return nth(size(t) - 1, t); }

Table tl(const Table& t) { return t.tl(); }

std::vector<Binding> to_list(const Table& t) {
    std::vector<Binding> r;
    r.reserve(static_cast<size_t>(size(t)));
    t.iter([&](int32_t, const Binding& b) { r.push_back(b); });
    std::reverse(r.begin(), r.end());
    return r;
}

int32_t get_dim_from_achain(const Table& t) {
    int32_t d = -1;
    t.iter([&](int32_t, const Binding& b) { d = std::max(d, b.cell->dim); });
    return d;
}

Table get_acells_of_dim_in_achain(int32_t d, const Table& t) {
    Table r(11);
    t.iter([&](int32_t uid, const Binding& b) {
        if (b.cell->dim == d) r.add(uid, b);
    });
    return r;
}

std::vector<std::vector<Binding>> skelette(const Table& t) {
    std::vector<std::vector<Binding>> sk(static_cast<size_t>(get_dim_from_achain(t) + 1));
    // Cells of a negative dimension (the placeholder's) have no list.
    t.iter([&](int32_t, const Binding& b) {
        if (b.cell->dim >= 0) sk[static_cast<size_t>(b.cell->dim)].push_back(b);
    });
    for (auto& l : sk) std::reverse(l.begin(), l.end());
    return sk;
}

int compare(const std::function<int(const Value&, const Value&)>& f, const Table& a, const Table& b) {
    return Table::compare([&](const Binding& x, const Binding& y) { return f(x.coef, y.coef); }, a, b);
}

void init() {
    Global::register_version("$RCSfile: core_achain.cpp,v $", "$Revision: 1.1 $", "$Date: 2027-01-04 10:00:00 $");
    Global::add_parameter(Global::Parameter::plain("modifiable_acell", modifiable_acell, false));
    // Cells are immortal: a second start-up forgets the old ones without
    // freeing them, since values may still hold them.
    delete acell_table;
    acell_table = new CellTable(1223);
    uid_counter = 0;
    dummy_acell();
}

}  // namespace Core_achain
