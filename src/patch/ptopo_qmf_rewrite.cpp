// The rewriting of a quasi-manifold after the last rule: the result map is
// made of the copies of the darts no instance deletes and of one new dart
// per flag of each instance's table that is not a copied one.
#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <unordered_set>

#include "coll/seq.h"
#include "core/global.h"
#include "patch/ptopo_qmf.h"

namespace Ptopo_qmf {

namespace Ml = Stub_gmap_ml;
using GMap3d::CDart;
using Ptopology::RhsEntry;

namespace {

const char* kNotConsumed =
    "Ptopo_qmf: add_one_instance: an old cell of a right-hand side must be a cell its match consumes";
const char* kOtherMap = "Ptopo_qmf: add_one_instance: an old cell of a right-hand side must be a cell of the map";

// ---- the rewrite table of one instance ----

struct TCell {
    bool is_new = true;
    std::string name;  // a new cell
    Ncell cell;        // an old cell, in normal form
    std::vector<int> faces, cofaces;
    int index = 0;
    Value value;  // a new cell
};

void add_without_double(std::vector<int>& l, int x) {
    if (std::find(l.begin(), l.end(), x) == l.end()) l.push_back(x);
}

struct Table {
    std::vector<TCell> slot[4];

    int include_new(int k, const std::string& name) {
        std::vector<TCell>& s = slot[k];
        for (const TCell& c : s)
            if (c.is_new && c.name == name) return c.index;
        TCell c;
        c.name = name;
        c.index = static_cast<int>(s.size());
        s.push_back(std::move(c));
        return s.back().index;
    }
    int find_old(int k, uint64_t key) const {
        for (const TCell& c : slot[k])
            if (!c.is_new && key_of(c.cell) == key) return c.index;
        return -1;
    }
    int include_old(int k, const Ncell& c) {
        Ncell n = Core_qmf::nf(c);
        if (int i = find_old(k, key_of(n)); i >= 0) return i;
        TCell t;
        t.is_new = false;
        t.cell = n;
        t.index = static_cast<int>(slot[k].size());
        slot[k].push_back(std::move(t));
        return slot[k].back().index;
    }
    // The cell a of slot k a face of the cell b of slot k + 1.
    void link(int k, int a, int b) {
        add_without_double(slot[k][static_cast<size_t>(a)].cofaces, b);
        add_without_double(slot[k + 1][static_cast<size_t>(b)].faces, a);
    }
    const TCell& at(int k, int i) const { return slot[k][static_cast<size_t>(i)]; }

    void print() const {
        for (int k = 0; k < 4; ++k) {
            std::printf("Dim %i: %i elt(s)\n", k, static_cast<int>(slot[k].size()));
            // Newest first: each cell was put in front of its slot.
            for (auto it = slot[k].rbegin(); it != slot[k].rend(); ++it) {
                const TCell& c = *it;
                if (c.is_new) std::printf("\tNew: %s, [ ", c.name.c_str());
                else std::printf("\tOld: %s, [ ", Core_qmf::string_of_ncell(c.cell).c_str());
                for (int f : c.faces) std::printf("%i ", f);
                std::printf("], [ ");
                for (int f : c.cofaces) std::printf("%i ", f);
                std::printf("] @ %i\n", c.index);
            }
        }
        std::printf("\n\n");
        std::fflush(stdout);
    }
};

using Chain = std::array<int, 4>;

struct Placed {
    Chain chain;
    Ml::Dart d;
};

// The darts of one instance's flags: new ones, and copies of the argument's.
struct Placements {
    std::vector<Placed> news, olds;
};

// The three old cells of a flag with one new cell, by increasing dimension.
using Triple = std::array<uint64_t, 3>;

bool eligible(const TCell& c, int k) {
    if (c.is_new) return true;
    switch (k) {
        case 0: return !c.cofaces.empty();
        case 3: return !c.faces.empty();
        default: return !c.faces.empty() && !c.cofaces.empty();
    }
}

}  // namespace

// The state of one rewriting; what it reserves on the argument's map is
// given back when it ends, however it ends.
struct ptopo_qmf::Rewrite {
    ptopo_qmf& t;
    SGMapVertex* g;  // the argument's map
    SGMapVertex* g2 = nullptr;
    Core_qmf::Qmf q2;
    int mark_f = -1;
    int copie_di = -1;
    std::vector<Ncell> marked;  // the deleted cells, marked with mark_f
    // Per position: 0 untouched, 1 deleted, 2 kept by its right-hand side
    // with the value kept_value.
    std::vector<int8_t> fate;
    std::vector<Value> kept_value;
    // The darts instances left open, under the three old cells of their flags.
    std::map<Triple, std::vector<Ml::Dart>> assoc;
    // The marks of the cells of dimension 0 to 2 an instance binds values
    // to, on the result's map, while it holds them, and the cells they are
    // set on.
    std::array<int, 3> value_marks{-1, -1, -1};
    std::vector<Ncell> value_marked;

    Rewrite(ptopo_qmf& owner) : t(owner), g(owner.g_), fate(owner.cells_.size(), 0) {
        kept_value.resize(owner.cells_.size());
    }
    Rewrite(const Rewrite&) = delete;
    Rewrite& operator=(const Rewrite&) = delete;
    ~Rewrite() {
        // The cells are live cells of the argument's map, which the rewriting
        // does not change, or cells of the result's map that a failed
        // instance marked, from which no dart has gone since, so the layer
        // accepts them.
        try {
            if (mark_f >= 0) {
                for (const Ncell& c : marked) Ml::ml_unmark_ncell(c, mark_f);
                Ml::ml_free_mark(g, mark_f);
            }
            if (copie_di >= 0) Ml::ml_free_directinfo(g, copie_di);
            give_back_value_marks();
        } catch (const Global::Erreur&) {}
    }

    Pos pos_of_key(const Ncell& nf) const {
        auto it = t.pos_of_key_.find(key_of(nf));
        return it == t.pos_of_key_.end() ? -1 : it->second;
    }
    bool deleted(const Ncell& nf) const {
        Pos p = pos_of_key(nf);
        return p >= 0 && fate[static_cast<size_t>(p)] == 1;
    }

    // An old cell a right-hand side names: a cell of the argument's map.
    Ncell old_cell(const Value& v) const {
        if (!Valeur::is_ncell(v)) throw Global::Erreur("ptopoQMF: pos_from_vyr_value: wait for a ncell");
        const Ncell& c = Ml::get_ncell(v);
        if (c.g != g || c.dim < 0 || c.dim > 3 || c.dart.is_null()) throw Global::Erreur(kOtherMap);
        return Core_qmf::nf(c);
    }
    // The value the result gives an old cell: the value its right-hand side
    // keeps it with, else its value in the argument.
    Value value_of_old(const Ncell& nf) const {
        Pos p = pos_of_key(nf);
        if (p < 0)
            throw Global::Erreur("Ptopo_qmf: add_one_instance: the old cell " + Core_qmf::string_of_ncell(nf) +
                                 " is not an element of the quasi-manifold");
        if (fate[static_cast<size_t>(p)] == 2) return kept_value[static_cast<size_t>(p)];
        return t.values_[static_cast<size_t>(p)];
    }

    // ---- the table ----

    void include_with_fcf(Table& tab, int k, const Ncell& c, int e) {
        if (k < 3)
            for (const Ncell& y : icells(c, k + 1))
                if (int i = tab.find_old(k + 1, key_of(Core_qmf::nf(y))); i >= 0) tab.link(k, e, i);
        if (k == 3) {
            // The faces of a volume among the old faces of the table: each
            // walk is a face's, never the volume's, which may be a whole
            // surface.
            for (const TCell& z : tab.slot[2])
                if (!z.is_new && share_a_dart(z.cell, c)) tab.link(2, z.index, e);
        } else if (k > 0) {
            for (const Ncell& z : icells(c, k - 1))
                if (int i = tab.find_old(k - 1, key_of(Core_qmf::nf(z))); i >= 0) tab.link(k - 1, i, e);
        }
    }

    void include_with_ic(Table& tab, int k, const Ncell& c) {
        for (const Ncell& x : icells(c, k)) {
            Ncell n = Core_qmf::nf(x);
            if (deleted(n)) continue;
            int e = tab.include_old(k, n);
            include_with_fcf(tab, k, n, e);
        }
    }

    // The old cell c in slot k, with the cells that are not deleted and
    // share a dart with it.  A volume brings itself only: its other cells
    // reach the table through the cells of lower dimension the
    // specification names (the only ones a new cell can be sewn along), and
    // a volume may be a whole surface.
    int include_old_with_aic(Table& tab, int k, const Ncell& c) {
        int e = tab.include_old(k, c);
        for (int j = 0; j <= 3; ++j)
            if (c.dim < 3 || j == 3) include_with_ic(tab, j, c);
        return e;
    }

    // The copy of the argument's dart lying in the four old cells, null when
    // none is left.
    Ml::Dart find_dart(const TCell& v, const TCell& e, const TCell& f, const TCell& w) const {
        Ml::Dart found;
        const uint64_t ke = key_of(e.cell), kf = key_of(f.cell), kw = key_of(w.cell);
        Ml::ml_walk(v.cell, [&](CDart* x) {
            if (g->map().isMarked(x, mark_f)) return false;
            if (key_of(normal_form(g, x, 1)) == ke && key_of(normal_form(g, x, 2)) == kf &&
                key_of(normal_form(g, x, 3)) == kw) {
                found = Ml::ml_get_directinfo(g, Ml::dart_of(x), copie_di, g2);
                return true;
            }
            return false;
        });
        return found;
    }

    void cmp_dart(const Placed& a, const Placed& b) {
        for (int i = 0; i < 4; ++i) {
            if (a.chain[i] == b.chain[i]) continue;
            if (!std::equal(a.chain.begin() + i + 1, a.chain.end(), b.chain.begin() + i + 1)) return;
            if (!Ml::ml_is_free(g2, a.d, i) || !Ml::ml_is_free(g2, b.d, i))
                throw Global::Erreur("Ptopo_qmf: cmp_dart: not a gmap");
            Ml::ml_sew(g2, a.d, b.d, i);
            return;
        }
        throw Global::Erreur("Ptopo_qmf: cmp_dart: equal darts ?!?");
    }

    void sew_across(Ml::Dart x, Ml::Dart y, int i) {
        if (Global::trace_opt) {
            std::printf("alpha: dart %u dimension %i\n", hash_of_dart(x.serial), i);
            std::fflush(stdout);
        }
        Ml::ml_sew(g2, x, y, i);
    }

    void give_back_value_marks() {
        for (const Ncell& c : value_marked) Ml::ml_unmark_ncell(c, value_marks[static_cast<size_t>(c.dim)]);
        value_marked.clear();
        for (int& mk : value_marks)
            if (mk >= 0) {
                Ml::ml_free_mark(g2, mk);
                mk = -1;
            }
    }

    // The phases of one instance, in order.
    Table table_of(const std::vector<RhsEntry>& spec);
    std::vector<std::vector<int>> flags_of(const Table& tab) const;
    Placements make_darts(const Table& tab, const std::vector<std::vector<int>>& flags);
    void sew_flags(const Placements& darts);
    void sew_to_other_instances(const Table& tab, const std::vector<Placed>& news);
    void bind_values(const Table& tab, const Placements& darts);
    void add_one_instance(const std::vector<RhsEntry>& spec);
};

// The table: the new cells the specification names, in its order, each
// linked to the cells it names as neighbours, and the old cells among those
// with the cells that are not deleted and share a dart with them.
Table ptopo_qmf::Rewrite::table_of(const std::vector<RhsEntry>& spec) {
    Table tab;
    auto relation = [&](int k, const Value& x) -> int {
        if (Valeur::is_symbol(x)) return tab.include_new(k, x.as_bytes());
        if (Valeur::is_ncell(x)) return include_old_with_aic(tab, k, old_cell(x));
        return -1;
    };
    for (const RhsEntry& e : spec) {
        if (e.kind != RhsEntry::Kind::NewCell) continue;
        const int k = e.der.dim;
        if (k < 0 || k > 3)
            throw Global::Erreur("Ptopo_qmf: add_one_instance: the dimension of a new cell must be 0, 1, 2 or 3");
        const int a = tab.include_new(k, e.name);
        tab.slot[k][static_cast<size_t>(a)].value = e.value;
        if (k != 0)
            for (const std::vector<Value>* l : {&e.der.faces, &e.der.rfaces})
                for (const Value& x : *l)
                    if (int y = relation(k - 1, x); y >= 0) tab.link(k - 1, y, a);
        if (k != 3)
            for (const std::vector<Value>* l : {&e.der.cofaces, &e.der.rcofaces})
                for (const Value& z : *l)
                    if (int y = relation(k + 1, z); y >= 0) tab.link(k, a, y);
    }
    if (Global::trace_opt) tab.print();
    return tab;
}

// The flags of the table as chains of slot indices (vertex, edge, face,
// volume), each eligible vertex's in the order they are listed.  The walk
// goes from the volumes down: a cell's chains are those of its cofaces
// prefixed with it, so the cofaces' must be known first; within a cell the
// last found comes first.
std::vector<std::vector<int>> ptopo_qmf::Rewrite::flags_of(const Table& tab) const {
    std::vector<std::vector<std::vector<int>>> chains_of[4];
    std::vector<char> has[4];
    std::vector<int> order0;  // the eligible vertices, as listed
    for (int k = 3; k >= 0; --k) {
        const std::vector<TCell>& s = tab.slot[k];
        chains_of[k].resize(s.size());
        has[k].assign(s.size(), 0);
        std::vector<int> listed;
        for (const TCell& c : s) {
            if (!eligible(c, k)) continue;
            std::vector<std::vector<int>> found;
            if (c.cofaces.empty()) {
                found.push_back({c.index});
            } else {
                for (int j : c.cofaces) {
                    if (k == 3 || !has[k + 1][static_cast<size_t>(j)]) continue;
                    for (const std::vector<int>& ch : chains_of[k + 1][static_cast<size_t>(j)]) {
                        std::vector<int> x{c.index};
                        x.insert(x.end(), ch.begin(), ch.end());
                        found.push_back(std::move(x));
                    }
                }
                std::reverse(found.begin(), found.end());
            }
            has[k][static_cast<size_t>(c.index)] = 1;
            chains_of[k][static_cast<size_t>(c.index)] = std::move(found);
            listed.push_back(c.index);
        }
        std::reverse(listed.begin(), listed.end());
        if (Global::trace_opt) {
            for (int i : listed) {
                std::printf("chem(%i,%i)= ", i, k);
                for (const std::vector<int>& ch : chains_of[k][static_cast<size_t>(i)]) {
                    std::printf("[ ");
                    for (int x : ch) std::printf("%i ", x);
                    std::printf("]  ");
                }
                std::printf("\n");
            }
            std::fflush(stdout);
        }
        if (k == 0) order0 = std::move(listed);
    }
    std::vector<std::vector<int>> flags;
    for (int i : order0)
        for (std::vector<int>& ch : chains_of[0][static_cast<size_t>(i)]) flags.push_back(std::move(ch));
    return flags;
}

// A dart per flag: the copy of the flag's dart when its four cells are old
// and the argument's map has one, else a new dart at its old vertex's place.
Placements ptopo_qmf::Rewrite::make_darts(const Table& tab, const std::vector<std::vector<int>>& flags) {
    Placements r;
    for (const std::vector<int>& ch : flags) {
        if (ch.size() != 4) throw Global::Erreur("Ptopo_qmf: add_one_instance: chem length <> 4");
        Chain p{ch[0], ch[1], ch[2], ch[3]};
        const TCell& e0 = tab.at(0, p[0]);
        const TCell& e1 = tab.at(1, p[1]);
        const TCell& e2 = tab.at(2, p[2]);
        const TCell& e3 = tab.at(3, p[3]);
        if (!e0.is_new && !e1.is_new && !e2.is_new && !e3.is_new) {
            Ml::Dart d = find_dart(e0, e1, e2, e3);
            if (!d.is_null()) {
                r.olds.push_back(Placed{p, d});
                continue;
            }
            Global::flush_all();
            std::printf("Ptopo_qmf: add_one_instance: no dart left for an old flag, a new one is made\n");
            std::fflush(stdout);
        }
        GMap3d::CVertex at(0, 0, 0);
        if (!e0.is_new && e0.cell.dim == 0)
            if (const GMap3d::CAttributeVertex* v = g->map().findVertex(e0.cell.dart.p)) at = *v;
        r.news.push_back(Placed{p, Ml::ml_new_dart(g2, at.getX(), at.getY(), at.getZ())});
    }
    // Both lists were built by putting pairs in front.
    std::reverse(r.news.begin(), r.news.end());
    std::reverse(r.olds.begin(), r.olds.end());
    return r;
}

// Sewing where two flags differ in one cell: each new dart with the new
// darts after it, then with the copies.
void ptopo_qmf::Rewrite::sew_flags(const Placements& darts) {
    for (size_t i = 0; i < darts.news.size(); ++i) {
        for (size_t j = i + 1; j < darts.news.size(); ++j) cmp_dart(darts.news[i], darts.news[j]);
        for (const Placed& o : darts.olds) cmp_dart(darts.news[i], o);
    }
}

// Sewing across instances: a flag with one new cell, of dimension i, meets
// the dart an earlier instance left open on its three old cells.  The darts
// this instance leaves open are remembered only after all its flags were
// looked at, so that two of its own flags never meet here.
void ptopo_qmf::Rewrite::sew_to_other_instances(const Table& tab, const std::vector<Placed>& news) {
    struct Open {
        Triple tr;
        std::array<Ncell, 3> cells;
        Ml::Dart d;
    };
    std::vector<Open> open;
    for (const Placed& n : news) {
        int fresh = -1, count = 0;
        Triple tr{};
        std::array<Ncell, 3> cells;
        int m = 0;
        for (int k = 0; k < 4; ++k) {
            const TCell& c = tab.at(k, n.chain[k]);
            if (c.is_new) {
                fresh = k;
                ++count;
            } else if (m < 3) {
                cells[static_cast<size_t>(m)] = c.cell;
                tr[static_cast<size_t>(m++)] = key_of(c.cell);
            }
        }
        if (count != 1) continue;
        std::vector<Ml::Dart>& l = assoc[tr];
        if (l.empty()) {
            open.push_back(Open{tr, cells, n.d});
            if (Global::trace_opt) {
                std::printf("\xe0 ajouter %u\n", hash_of_dart(n.d.serial));
                std::fflush(stdout);
            }
        } else if (l.size() == 1) {
            if (!Ml::ml_is_free(g2, l[0], fresh) || !Ml::ml_is_free(g2, n.d, fresh))
                throw Global::Erreur("Ptopo_qmf: add_one_instance: not a gmap. alpha is not an involution (1)");
            sew_across(l[0], n.d, fresh);
            // Sewn, it lies in the cells of the dart it met, as a dart of
            // those cells that a third instance would find beside it.
            l.push_back(n.d);
        } else if (l.size() == 2) {
            throw Global::Erreur("Ptopo_qmf: add_one_instance: not a gmap. alpha is not an involution (2)");
        } else {
            throw Global::Erreur("Ptopo_qmf: add_one_instance: not a gmap. alpha is not an involution (3)");
        }
    }
    // The darts left open, in the order they were remembered in front.
    for (auto it = open.rbegin(); it != open.rend(); ++it) {
        if (Global::trace_opt) {
            for (const Ncell& c : it->cells)
                std::printf("################### add_assoce: %u %s\n", hash_of_dart(it->d.serial),
                            Core_qmf::string_of_ncell(c).c_str());
            std::fflush(stdout);
        }
        assoc[it->tr].push_back(it->d);
    }
}

// The values: each cell of the new and copied darts once, through the first
// of its darts met (the new darts, then the copies, each in the order they
// were made), bound to its table cell's value.  Volumes are told apart by
// their table cells instead of marks: the orbit of a volume may be a whole
// surface.  The marks are the Rewrite's while the phase holds them, so that
// a failure leaves them to its destructor; a phase that ends gives them back
// itself, as the next instance must take the same ones: which marks a map's
// algorithms took shows in the Moka file of the result.
void ptopo_qmf::Rewrite::bind_values(const Table& tab, const Placements& darts) {
    for (int& mk : value_marks) mk = Ml::ml_get_new_mark(g2);
    std::vector<char> volume_done(tab.slot[3].size(), 0);
    auto value_at = [&](int k, int i) {
        const TCell& c = tab.at(k, i);
        return c.is_new ? c.value : value_of_old(c.cell);
    };
    for (const std::vector<Placed>* l : {&darts.news, &darts.olds})
        for (const Placed& x : *l) {
            if (Global::trace_opt) {
                std::printf("%u\n", hash_of_dart(x.d.serial));
                std::fflush(stdout);
            }
            for (int k = 0; k < 3; ++k) {
                Ncell c{g2, x.d, k};
                const int mk = value_marks[static_cast<size_t>(k)];
                if (Ml::ml_is_marked_ncell(c, mk)) continue;
                Ml::ml_mark_ncell(c, mk);
                value_marked.push_back(c);
                Core_qmf::replace_force(q2, c, value_at(k, x.chain[k]));
            }
            if (!volume_done[static_cast<size_t>(x.chain[3])]) {
                volume_done[static_cast<size_t>(x.chain[3])] = 1;
                Core_qmf::replace_force(q2, Ncell{g2, x.d, 3}, value_at(3, x.chain[3]));
            }
        }
    give_back_value_marks();
}

void ptopo_qmf::Rewrite::add_one_instance(const std::vector<RhsEntry>& spec) {
    const Table tab = table_of(spec);
    const Placements darts = make_darts(tab, flags_of(tab));
    sew_flags(darts);
    sew_to_other_instances(tab, darts.news);
    bind_values(tab, darts);
}

Value ptopo_qmf::build_result() {
    Rewrite w(*this);
    // The specifications, the most recent match first; the old cells they
    // name are read as cells of the argument's map.
    std::vector<Ncell> olds;
    auto pos_of_value = [&](const Value& v) -> Pos {
        olds.push_back(w.old_cell(v));
        return static_cast<Pos>(olds.size() - 1);
    };
    auto value_at = [&](Pos i) { return w.value_of_old(olds[static_cast<size_t>(i)]); };
    std::vector<std::vector<RhsEntry>> specs;
    specs.reserve(batch_.size());
    bool creates = false;
    for (auto it = batch_.rbegin(); it != batch_.rend(); ++it) {
        const Ptopology::Match& m = it->m;
        std::vector<RhsEntry> spec;
        if (Ptopology::is_rhs_spec(it->v)) {
            spec = Ptopology::trad(pos_of_value, value_at, Seq::elements(it->v.as_coll()));
        } else if (m.consumed.size() == 1) {
            // A plain value keeps the one consumed cell with that value.
            RhsEntry e;
            e.kind = RhsEntry::Kind::OldCell;
            e.pos = static_cast<Pos>(olds.size());
            e.value = it->v;
            olds.push_back(cell(m.consumed.front()));
            spec.push_back(std::move(e));
        } else {
            throw Global::Erreur(
                "Ptopo_qmf: add_one_instance: an elementary rhs is used for the specification of an non-elementary "
                "lhs");
        }
        for (const RhsEntry& e : spec) {
            if (e.kind == RhsEntry::Kind::NewCell) {
                creates = true;
                continue;
            }
            Pos p = pos_of(olds[static_cast<size_t>(e.pos)]);
            if (p < 0 || std::find(m.consumed.begin(), m.consumed.end(), p) == m.consumed.end())
                throw Global::Erreur(kNotConsumed);
            w.fate[static_cast<size_t>(p)] = 2;
            w.kept_value[static_cast<size_t>(p)] = e.value;
        }
        specs.push_back(std::move(spec));
    }
    bool deletes = false;
    for (const Recorded& r : batch_)
        for (Pos p : r.m.consumed)
            if (w.fate[static_cast<size_t>(p)] != 2) {
                w.fate[static_cast<size_t>(p)] = 1;
                deletes = true;
            }

    // Nothing deleted or created: the same map, the kept cells' new values.
    if (!deletes && !creates) {
        Core_qmf::Qmf r = Core_qmf::copy(input_);
        for (size_t p = 0; p < cells_.size(); ++p)
            if (w.fate[p] == 2) Core_qmf::replace(r, cells_[p], w.kept_value[p]);
        return Core_qmf::make_value(std::move(r), type_);
    }

    w.g2 = Ml::ml_create_gmap();
    w.q2 = Core_qmf::create_qmf(w.g2, 3);
    w.mark_f = Ml::ml_get_new_mark(g_);
    for (auto it = batch_.rbegin(); it != batch_.rend(); ++it)
        for (Pos p : it->m.consumed)
            if (w.fate[static_cast<size_t>(p)] == 1) {
                Ml::ml_mark_ncell(cell(p), w.mark_f);
                w.marked.push_back(cell(p));
            }
    w.copie_di = Ml::ml_copy_notmarked_dart(g_, w.g2, w.mark_f);
    // The copies keep their vertices' places.
    std::vector<std::pair<CDart*, CDart*>> copies;
    for (CDart* x = g_->map().getFirstDart(); x != nullptr; x = x->getNext()) {
        if (g_->map().isMarked(x, w.mark_f)) continue;
        auto* y = static_cast<CDart*>(g_->map().getDirectInfo(x, w.copie_di));
        if (const GMap3d::CAttributeVertex* v = g_->map().findVertex(x)) w.g2->map().updateVertex(y, *v);
        copies.emplace_back(x, y);
    }
    // What each match's right-hand side said is read: only its instance
    // needs it from here on.
    batch_.clear();
    batch_.shrink_to_fit();
    for (std::vector<RhsEntry>& spec : specs) {
        w.add_one_instance(spec);
        std::vector<RhsEntry>().swap(spec);
    }
    Ml::ml_qmfy(w.g2);

    // The values: of the cells that are not deleted through their copied
    // darts, then those the instances wrote.
    Core_qmf::Qmf q3 = Core_qmf::empty_on(w.g2);
    for (const auto& [x, y] : copies)
        for (int k = 0; k < 4; ++k) {
            Pos p = w.pos_of_key(normal_form(g_, x, k));
            if (p < 0 || w.fate[static_cast<size_t>(p)] == 1) continue;
            const Value& v = w.fate[static_cast<size_t>(p)] == 2 ? w.kept_value[static_cast<size_t>(p)]
                                                                 : values_[static_cast<size_t>(p)];
            Core_qmf::replace(q3, Ncell{w.g2, Ml::dart_of(y), k}, v);
        }
    Core_qmf::iter([&](const Ncell& c, const Value& v) { Core_qmf::replace(q3, c, v); }, w.q2);
    return Core_qmf::make_value(std::move(q3), type_);
}

}  // namespace Ptopo_qmf
