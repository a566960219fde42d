#include "gmap/native/stub_gmap.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <istream>
#include <iterator>
#include <sstream>
#include <string>
#include <ostream>

#include "core/gil.h"
#include "gmap/kernel/coverage_dispatch.h"
#include "gmap/native/fd_stream.h"

namespace Stub_gmap {

using namespace GMap3d;

void fail(std::string text) { throw LayerError(std::move(text)); }

TOrbit cell_orbit(int dim) { return dim >= 0 && dim <= 4 ? ORBIT_CELL[dim] : ORBIT_SELF; }

namespace {

std::uint64_t last_map_serial = 0;
long maps_alive = 0;

// A mark of the map for one function, freed on every path. The function
// leaves it clear on every dart before it returns normally; a refusal is
// raised before anything is marked.
using Mark = CMarkGuard;

template <class F>
void for_each_dart(CGMapVertex& m, CDart* d, TOrbit orbit, F&& f) {
    forEachDartOfOrbit(&m, d, orbit, std::forward<F>(f));
}

// The first dart of the orbit for which p holds, or null.
template <class P>
CDart* find_in_orbit(CGMapVertex& m, CDart* d, TOrbit orbit, P&& p) {
    CDart* found = nullptr;
    withDynamicCoverage(&m, d, orbit, [&](auto& c) {
        for (; found == nullptr && c.cont(); ++c)
            if (p(*c)) found = *c;
    });
    return found;
}

bool older(const CDart* a, const CDart* b) { return CDartSerialLess()(a, b); }

[[noreturn]] void fatal(const char* function, const std::string& reason) {
    fail(std::string("Stub_gmap: ") + function + ": fatal error: " + reason);
}

}  // namespace

// ---- Maps ----------------------------------------------------------------------

SGMapVertex* createGmap() {
    auto* g = new SGMapVertex;
    g->gmap = std::make_unique<CGMapVertex>();
    for (int& slot : g->DI_Norm) slot = g->gmap->getNewDirectInfo();
    g->serial = ++last_map_serial;
    // An empty map's (absent) normal forms are all known.
    g->norms_valid = true;
    ++maps_alive;
    return g;
}

void deleteGmap(SGMapVertex* g) {
    delete g;
    --maps_alive;
}

long live_maps() { return maps_alive; }

SGMapVertex* copyGmap(SGMapVertex& s) {
    SGMapVertex* t = createGmap();
    CGMapVertex& S = s.map();
    CGMapVertex& T = t->map();
    CDirectInfoGuard k(S);
    auto copy_of = [&](CDart* x) { return static_cast<CDart*>(S.getDirectInfo(x, k)); };
    for (CDart* x = S.getFirstDart(); x != nullptr; x = x->getNext()) S.setDirectInfo(x, k, T.addMapDart());
    for (CDart* x = S.getFirstDart(); x != nullptr; x = x->getNext())
        for (int i = 0; i < 4; ++i)
            if (!x->isFree(i) && copy_of(x)->isFree(i)) T.linkAlpha(copy_of(x), copy_of(x->getAlpha(i)), i);
    // Each orbit's embedding goes to the copy of the orbit's first dart in
    // the source's list order; an orbit without embedding gets none.
    for (int o = 1; o < 16; ++o) {
        const TOrbit orbit = static_cast<TOrbit>(o);
        if (!S.isOrbitUsed(orbit)) continue;
        T.setOrbitUsed(orbit);
        Mark treated(S);
        for (CDart* b = S.getFirstDart(); b != nullptr; b = b->getNext()) {
            if (S.isMarked(b, treated)) continue;
            if (CDart* owner = S.getEmbeddingOwner(b, orbit))
                copy_of(b)->addEmbedding(owner->getEmbedding(orbit)->copy());
            S.markOrbit(b, orbit, treated);
        }
        S.negateMaskMark(treated);  // every dart is marked: clear them all at once
    }
    t->norms_valid = T.getFirstDart() == nullptr;
    return t;
}

int copy_notmarked_dart(SGMapVertex& s, SGMapVertex& d, int m) {
    CGMapVertex& S = s.map();
    CGMapVertex& D = d.map();
    const int k = S.getNewDirectInfo();
    d.grew();
    for (CDart* x = S.getFirstDart(); x != nullptr; x = x->getNext())
        if (!S.isMarked(x, m)) S.setDirectInfo(x, k, D.addMapDart());
    auto copy_of = [&](CDart* x) { return static_cast<CDart*>(S.getDirectInfo(x, k)); };
    for (CDart* a = S.getFirstDart(); a != nullptr; a = a->getNext()) {
        if (S.isMarked(a, m)) continue;
        for (int i = 0; i < 4; ++i)
            if (!a->isFree(i) && copy_of(a)->isFree(i) && !S.isMarked(a->getAlpha(i), m))
                D.linkAlpha(copy_of(a), copy_of(a->getAlpha(i)), i);
    }
    // Each vertex orbit of the copy gets one vertex (0, 0, 0), held by the
    // copy of its first dart in the source's order: the kernel's sewing and
    // the Moka files know one holder per orbit.
    for (CDart* x = S.getFirstDart(); x != nullptr; x = x->getNext())
        if (!S.isMarked(x, m)) D.updateVertex(copy_of(x), CVertex(0, 0, 0));
    return k;
}

// ---- Normal forms and freezing -------------------------------------------------

CDart* minDart(const CGMapVertex& map, CDart* d, int dim) {
    CDart* best = d;
    for_each_dart(const_cast<CGMapVertex&>(map), d, cell_orbit(dim), [&](CDart* x) {
        if (older(x, best)) best = x;
    });
    return best;
}

void normDart(SGMapVertex& g, CDart* d, int dim, int mark) {
    CGMapVertex& m = g.map();
    auto norm = [&](CDart* x) {
        m.setDirectInfo(x, g.DI_Norm[dim], d);
        m.setMark(x, mark);
    };
    // A vertex or a volume is walked with a mark; no dart of an orbit not
    // yet normed carries this one, and every dart must end up with it, so
    // the walk can mark with it and leave it for the caller.
    const TOrbit orbit = cell_orbit(dim);
    if (orbit == ORBIT_123) {
        CTemplateBasicDynamicCoverage3b<1, 2, 3> c(&m, d, mark);
        for (; c.cont(); ++c) norm(*c);
    } else if (orbit == ORBIT_012) {
        CTemplateBasicDynamicCoverage3b<0, 1, 2> c(&m, d, mark);
        for (; c.cont(); ++c) norm(*c);
    } else {
        for_each_dart(m, d, orbit, norm);
    }
}

void normAll(SGMapVertex& g) {
    CGMapVertex& m = g.map();
    Mark m0(m), m1(m), m2(m), m3(m);
    const int marks[4] = {m0, m1, m2, m3};
    // A new dart goes in front of the list: when the list runs from the
    // newest dart to the oldest, as darts made one after the other leave it,
    // a walk from its end meets each cell first through the cell's oldest
    // dart, and no walk is needed to find it. The slots and marks come out
    // the same in either order.
    bool newest_first = true;
    CDart* last = m.getFirstDart();
    for (; newest_first && last != nullptr && last->getNext() != nullptr; last = last->getNext())
        newest_first = older(last->getNext(), last);
    if (newest_first) {
        for (CDart* x = last; x != nullptr; x = x->getPrev())
            for (int d = 0; d < 4; ++d)
                if (!m.isMarked(x, marks[d])) normDart(g, x, d, marks[d]);
    } else {
        for (CDart* x = m.getFirstDart(); x != nullptr; x = x->getNext())
            for (int d = 0; d < 4; ++d)
                if (!m.isMarked(x, marks[d])) normDart(g, minDart(m, x, d), d, marks[d]);
    }
    // Every dart is marked four times: clear them all at once.
    for (int mark : marks) m.negateMaskMark(mark);
    g.norms_valid = true;
}

std::optional<std::vector<MadeLink>> sewMade(SGMapVertex& g, const std::vector<CDart*>& made,
                                             const std::vector<MadeLink>& links, const CVertex* bare_at) {
    CGMapVertex& m = g.map();
    // The walks of dartSew take marks: without four free ones it must fail
    // as it would.
    if (m.getUsedOrbits() != (1u << ORBIT_VERTEX) || m.getNbUsedMarks() > NB_MARKS - 4) return std::nullopt;
    for (CDart* x : made) {
        CEmbedding* e = x->getFirstEmbedding();
        const bool as_said = bare_at != nullptr ? e == nullptr && x->getUsedOrbits() == 0
                                                : e != nullptr && e->getNext() == nullptr &&
                                                      e->getOrbit() == ORBIT_VERTEX &&
                                                      x->getUsedOrbits() == (1u << ORBIT_VERTEX);
        if (!as_said) return std::nullopt;
    }
    for (const MadeLink& l : links)
        if (l.a >= made.size() || l.b >= made.size() || l.a == l.b || l.i < 0 || l.i > 3) return std::nullopt;
    // The vertex orbits as they grow, each named by the dart that owns its
    // vertex; a link by alpha 0 joins none.
    std::vector<std::uint32_t> parent(made.size());
    for (std::uint32_t x = 0; x < parent.size(); ++x) parent[x] = x;
    auto find = [&](std::uint32_t x) {
        while (parent[x] != x) {
            parent[x] = parent[parent[x]];
            x = parent[x];
        }
        return x;
    };
    std::vector<MadeLink> done;
    done.reserve(links.size());
    for (const MadeLink& l : links) {
        CDart* a = made[l.a];
        CDart* b = made[l.b];
        if (!a->isFree(l.i) || !b->isFree(l.i)) continue;
        g.grew();
        if (l.i != 0) {
            const std::uint32_t ra = find(l.a), rb = find(l.b);
            if (ra != rb) parent[ra] = rb;
        }
        m.linkAlpha(a, b, l.i);
        done.push_back(l);
    }
    for (std::uint32_t x = 0; x < made.size(); ++x) {
        if (bare_at != nullptr) {
            if (find(x) == x) made[x]->addAttribute(ORBIT_VERTEX, new CAttributeVertex(*bare_at));
        } else if (find(x) != x) {
            made[x]->deleteEmbedding(ORBIT_VERTEX);
        }
    }
    return done;
}

void normMade(SGMapVertex& g, const std::vector<CDart*>& made, const std::vector<MadeLink>& links) {
    CGMapVertex& m = g.map();
    // The joins below hold only when the links listed are the darts' only
    // links; and normAll, which takes marks, must fail as it would.
    size_t sewn = 0;
    for (CDart* x : made)
        for (int i = 0; i < 4; ++i)
            if (!x->isFree(i)) ++sewn;
    bool alone = m.getNbUsedMarks() <= NB_MARKS - 4 && sewn == 2 * links.size();
    for (size_t k = 0; alone && k < links.size(); ++k) {
        const MadeLink& l = links[k];
        alone = l.a < made.size() && l.b < made.size() && l.a != l.b && l.i >= 0 && l.i < 4 &&
                made[l.a]->getAlpha(l.i) == made[l.b];
    }
    // The walks of edges and faces take the involutions that are two apart
    // to commute; where they do not, a walk over the links may see more.
    for (size_t k = 0; alone && k < made.size(); ++k) {
        CDart* x = made[k];
        alone = x->getAlpha(0)->getAlpha(2) == x->getAlpha(2)->getAlpha(0) &&
                x->getAlpha(0)->getAlpha(3) == x->getAlpha(3)->getAlpha(0) &&
                x->getAlpha(1)->getAlpha(3) == x->getAlpha(3)->getAlpha(1);
    }
    if (!alone) {
        normAll(g);
        return;
    }
    // Per dimension, each cell is walked from its first dart in the list,
    // the oldest, as normAll names it; the slot, cleared first, tells the
    // darts already walked.
    std::vector<CDart*> todo;
    for (int dim = 0; dim < 4; ++dim) {
        const int slot = g.DI_Norm[dim];
        for (CDart* x : made) x->setDirectInfo(slot, nullptr);
        for (CDart* first : made) {
            if (first->getDirectInfo(slot) != nullptr) continue;
            first->setDirectInfo(slot, first);
            todo.push_back(first);
            while (!todo.empty()) {
                CDart* x = todo.back();
                todo.pop_back();
                for (int i = 0; i < 4; ++i) {
                    if (i == dim) continue;
                    CDart* y = x->getAlpha(i);
                    if (y->getDirectInfo(slot) != nullptr) continue;
                    y->setDirectInfo(slot, first);
                    todo.push_back(y);
                }
            }
        }
    }
    g.norms_valid = true;
}

void normOrbit(SGMapVertex& g, CDart* d, TOrbit orbit) {
    CGMapVertex& m = g.map();
    Mark m0(m), m1(m), m2(m), m3(m);
    const int marks[4] = {m0, m1, m2, m3};
    auto cover = m.getStaticCoverage(d, orbit);
    for (; cover->cont(); ++*cover)
        for (int k = 0; k < 4; ++k)
            if (!m.isMarked(**cover, marks[k])) normDart(g, minDart(m, **cover, k), k, marks[k]);
    for (cover->reinit(); cover->cont(); ++*cover)
        for (int k = 0; k < 4; ++k)
            if (m.isMarked(**cover, marks[k])) m.unmarkOrbit(**cover, cell_orbit(k), marks[k]);
}

CDart* normalForm(SGMapVertex& g, CDart* d, int dim) {
    if (g.norms_valid) {
        if (auto* n = static_cast<CDart*>(d->getDirectInfo(g.DI_Norm[dim]))) return n;
    }
    return minDart(g.map(), d, dim);
}

void qmfy(SGMapVertex& g) {
    g.qmfied = true;
    normAll(g);
}

int isFrozen(const SGMapVertex& g) { return g.qmfied ? 1 : 0; }

int compareNcells(SGMapVertex& g, CDart* c1, CDart* c2, int dim) {
    if (c1 == c2) return 0;
    if (c1 != nullptr && c2 != nullptr) {
        if (dim >= 0 && dim <= 3 && g.norms_valid) {
            if (normalForm(g, c1, dim) == normalForm(g, c2, dim)) return 0;
        } else if (dim >= 0 && dim <= 4) {
            if (find_in_orbit(g.map(), c1, cell_orbit(dim), [&](CDart* x) { return x == c2; })) return 0;
        }
    }
    return older(c1, c2) ? -1 : 1;
}

// ---- Darts, cells and shapes ----------------------------------------------------

CDart* newDart(SGMapVertex& g, float x, float y, float z) {
    g.grew();
    return g.map().addMapDart(CVertex(x, y, z));
}

CDart* copyDart(SGMapVertex& g, CDart* d) {
    CGMapVertex& m = g.map();
    const CAttributeVertex* v = m.findVertex(d);
    g.grew();
    return v != nullptr ? m.addMapDart(CVertex(*v)) : m.addMapDart();
}

namespace {

// A tetrahedron from four triangles, each edge shared by two of them. A
// triangle's darts t0 .. t5 run t0 -0- t1 -1- t2 -0- t3 -1- t4 -0- t5 -1- t0,
// so its corners are {t5, t0}, {t1, t2} and {t3, t4}.
CDart* new_tetrahedron(CGMapVertex& m) {
    static const int labels[4][3] = {{0, 1, 2}, {0, 1, 3}, {0, 2, 3}, {1, 2, 3}};
    CDart* t[4][6];
    for (auto& tri : t) {
        CDart* d = m.createTopoTriangle();
        for (int k = 0; k < 6; ++k) {
            tri[k] = d;
            d = k % 2 == 0 ? d->getAlpha0() : d->getAlpha1();
        }
        m.setVertex(tri[0], CVertex(0, 0, 0));
        m.setVertex(tri[2], CVertex(0, 0, 0));
        m.setVertex(tri[4], CVertex(0, 0, 0));
    }
    // The dart of triangle f on its edge between corners x and y, at x
    // (corner i of a triangle is labels[f][i]).
    auto dart = [&](int f, int x, int y) -> CDart* {
        int i = 0, j = 0;
        for (int k = 0; k < 3; ++k) {
            if (labels[f][k] == x) i = k;
            if (labels[f][k] == y) j = k;
        }
        // Edges: corners (0,1) by t0 at 0, t1 at 1; (1,2) by t2, t3; (2,0) by t4, t5.
        if ((i == 0 && j == 1) || (i == 1 && j == 0)) return t[f][i == 0 ? 0 : 1];
        if ((i == 1 && j == 2) || (i == 2 && j == 1)) return t[f][i == 1 ? 2 : 3];
        return t[f][i == 2 ? 4 : 5];
    };
    for (int x = 0; x < 4; ++x)
        for (int y = x + 1; y < 4; ++y) {
            int faces[2] = {}, n = 0;
            for (int f = 0; f < 4; ++f)
                if ((labels[f][0] == x || labels[f][1] == x || labels[f][2] == x) &&
                    (labels[f][0] == y || labels[f][1] == y || labels[f][2] == y))
                    faces[n++] = f;
            m.dartSew2(dart(faces[0], x, y), dart(faces[1], x, y));
            m.dartSew2(dart(faces[0], y, x), dart(faces[1], y, x));
        }
    return t[0][0];
}

}  // namespace

CDart* new_ncell(SGMapVertex& g, int dim) {
    CGMapVertex& m = g.map();
    const CVertex origin(0, 0, 0);
    switch (dim) {
        case 0: g.grew(); return m.addMapDart(origin);
        case 1: {
            g.grew();
            CDart* a = m.addMapDart(origin);
            CDart* b = m.addMapDart(origin);
            m.sew0(a, b);
            return a;
        }
        case 2: {
            g.grew();
            CDart* d = m.createTopoTriangle();
            m.setVertex(d, origin);
            m.setVertex(m.alpha01(d), origin);
            m.setVertex(m.alpha10(d), origin);
            return d;
        }
        case 3: g.grew(); return new_tetrahedron(m);
        default: return nullptr;
    }
}

CDart* new_ncell_polygon(SGMapVertex& g, int n) {
    g.grew();
    return g.map().createRegularPolygon(n);
}

CDart* new_ncell_square(SGMapVertex& g, int ax, int ay, int mesh_dim) {
    g.grew();
    return g.map().createSquareIMeshed(ax, ay, mesh_dim);
}

void new_ncell_sphere(SGMapVertex& g, int meridians, int parallels, CDart** south, CDart** north) {
    g.grew();
    g.map().createSphere(meridians, parallels, south, north);
}

CDart* new_ncell_polyline(SGMapVertex& g, int n) {
    if (n > 0) g.grew();
    return g.map().createPolyline(n, CVertex(0, 0, 0));
}

void glue2FacesBy4Verteces(SGMapVertex& g, CDart* c1, CDart* c2, CDart* p1, CDart* p2, CDart* q1, CDart* q2) {
    CGMapVertex& m = g.map();
    CDart* at_p[2] = {nullptr, nullptr};
    CDart* at_q[2] = {nullptr, nullptr};
    {
        Mark mp(m), mq(m);
        for (CDart* p : {p1, p2}) m.markOrbit(p, ORBIT_VERTEX, mp);
        for (CDart* q : {q1, q2}) m.markOrbit(q, ORBIT_VERTEX, mq);
        // In each face, the first dart of an edge from P to Q (a loop at one
        // dart, an edge that is 0-free, joins nothing).
        CDart* faces[2] = {c1, c2};
        for (int f = 0; f < 2; ++f)
            find_in_orbit(m, faces[f], ORBIT_FACE, [&](CDart* d) {
                if (d->isFree0()) return false;
                if (m.isMarked(d, mp) && m.isMarked(d->getAlpha0(), mq)) {
                    at_p[f] = d;
                    at_q[f] = d->getAlpha0();
                    return true;
                }
                if (m.isMarked(d, mq) && m.isMarked(d->getAlpha0(), mp)) {
                    at_p[f] = d->getAlpha0();
                    at_q[f] = d;
                    return true;
                }
                return false;
            });
        for (CDart* p : {p1, p2}) m.unmarkOrbit(p, ORBIT_VERTEX, mp);
        for (CDart* q : {q1, q2}) m.unmarkOrbit(q, ORBIT_VERTEX, mq);
    }
    if (!at_p[0] || !at_p[1]) fatal("glue2FacesBy4Verteces", "the faces must both have an edge between the two vertices");
    for (CDart* d : {at_p[0], at_p[1], at_q[0], at_q[1]})
        if (!d->isFree2()) fatal("glue2FacesBy4Verteces", "some darts are already sewn");
    g.changed();
    m.dartSew2(at_p[0], at_p[1]);
    m.dartSew2(at_q[0], at_q[1]);
}

std::string getSurfaceName(SGMapVertex& g, CDart* d) {
    int b2 = 0, orient = 0, genus = 0;
    g.map().getSurfaceCharacteristics(d, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &b2, nullptr,
                                      nullptr, &orient, &genus);
    if (b2 < 0 || orient < 0 || orient > 2 || genus < 0) return "No idea";
    return g.map().getSurfaceName(b2, orient, genus);
}

// ---- Insertion, creation and removal -----------------------------------------------

CDart* insert_vertex(SGMapVertex& g, CDart* e, CDart** e1, CDart** e2) {
    CGMapVertex& m = g.map();
    if (e->isFree0()) {
        std::fflush(stdout);
        std::fputs("Stub_gmap: insertVertex: warning: e is 0-free !!! strange... but why not\n", stderr);
        std::fflush(stderr);
        *e2 = nullptr;
    } else {
        *e2 = e->getAlpha0();
    }
    *e1 = e;
    // The vertex map places the new vertex at the middle of the edge, which
    // needs the coordinates of both ends; an end without coordinates (a map
    // loaded from a file that gives none) leaves the middle of those known.
    const CAttributeVertex* ends[2] = {m.findVertex(e), e->isFree0() ? nullptr : m.findVertex(e->getAlpha0())};
    g.changed();
    if (ends[0] && (e->isFree0() || ends[1])) return m.insertVertex(e);
    CVertex sum(0, 0, 0);
    int n = 0;
    for (const CAttributeVertex* v : ends)
        if (v) {
            sum += *v;
            ++n;
        }
    CDart* v = m.CGMapGeneric::insertVertex(e);
    m.setVertex(v, n == 0 ? sum : sum / static_cast<TCoordinate>(n));
    return v;
}

bool commonPCellOf2NCells(SGMapVertex& g, int n, int p, CDart* c1, CDart* c2, CDart** cp1, CDart** cp2) {
    CGMapVertex& m = g.map();
    const TOrbit on = cell_orbit(n), op = cell_orbit(p);
    Mark mark(m);
    for_each_dart(m, c1, on, [&](CDart* x) {
        if (!m.isMarked(x, mark)) m.markOrbit(x, op, mark);
    });
    CDart* found = find_in_orbit(m, c2, on, [&](CDart* x) { return m.isMarked(x, mark); });
    if (found == nullptr) {
        for_each_dart(m, c1, on, [&](CDart* x) {
            if (m.isMarked(x, mark)) m.unmarkOrbit(x, op, mark);
        });
        return false;
    }
    *cp2 = found;
    Mark mark2(m);
    m.markOrbit(found, op, mark2);
    for_each_dart(m, c1, on, [&](CDart* x) {
        if (m.isMarked(x, mark)) m.unmarkOrbit(x, op, mark);
        if (m.isMarked(x, mark2)) {
            m.unmarkOrbit(x, op, mark2);
            *cp1 = x;
        }
    });
    return true;
}

CDart* insert_edge(SGMapVertex& g, CDart* vv1, CDart* vv2, CDart** f1, CDart** f2) {
    CGMapVertex& m = g.map();
    if (m.isSameOrbit(vv1, vv2, ORBIT_VERTEX)) fatal("insertEdge", "vv1 and vv2 must be two different vertices");
    CDart *x = nullptr, *y = nullptr;
    if (!commonPCellOf2NCells(g, 0, 2, vv1, vv2, &x, &y)) fatal("insertEdge", "vv1 and vv2 must belong to the same face");
    // A face sewn to another volume has two sides; the edge goes on the side
    // of x, where alpha3 of y lies when y is on the other side.
    if (!m.isSameOrbit(x, y, ORBIT_01)) y = y->getAlpha3();
    // y in the same orientation as x: the new edge takes the other dart of
    // y's corner.
    CDart* t = m.alpha01(x);
    while (t != y && m.alpha01(t) != x) t = m.alpha01(t);
    if (t == y) y = y->getAlpha1();
    if (!m.isSameOrbit(x, y, ORBIT_01) || x->isFree3() != y->isFree3() ||
        (!x->isFree3() && x->isFree1() != y->isFree1()))
        fatal("insertEdge", "in a face sewn by alpha3, vv1 and vv2 must both be 1-free or both be 1-sewn");
    *f1 = x;
    *f2 = x->isFree1() ? nullptr : x->getAlpha1();
    g.changed();
    return m.insertEdge(x, y);
}

CDart* sharedDart(SGMapVertex& g, CDart* vol, int p, CDart* ed, int n) {
    CGMapVertex& m = g.map();
    Mark mark(m);
    m.markOrbit(vol, cell_orbit(p), mark);
    CDart* found = find_in_orbit(m, ed, cell_orbit(n), [&](CDart* x) { return m.isMarked(x, mark); });
    m.unmarkOrbit(vol, cell_orbit(p), mark);
    return found;
}

CDart* insert_face(SGMapVertex& g, CDart* vol, std::vector<CDart*>& et, CDart** rv1, CDart** rv2) {
    CGMapVertex& m = g.map();
    if (et.size() <= 1) fatal("insertFace", "nb_e must be greater than 1");
    for (CDart*& e : et)
        if (compareNcells(g, vol, e, 3) != 0) {
            CDart* s = sharedDart(g, vol, 3, e, 1);
            if (s == nullptr) fatal("insertFace", "all vt must belong to the same volume");
            e = s;
        }
    Mark mark(m);
    for (CDart* e : et) m.setMark(e, mark);
    if (!m.canInsertFace(et[0], mark, true)) {
        for (CDart* e : et) m.unsetMark(e, mark);
        fatal("insertFace", "the edges must make one path along which a face can be inserted");
    }
    g.changed();
    CDart* face = m.insertFace(et[0], mark, true);
    for (CDart* e : et) m.unsetMark(e, mark);
    // The side of the new face that touches no other face hangs free: it goes.
    CDart* other = face->getAlpha3();
    if (!find_in_orbit(m, other, ORBIT_01, [](CDart* x) { return !x->isFree2(); })) {
        m.unsew3(other);
        m.markOrbit(other, ORBIT_FACE, mark);
        m.deleteMarkedDarts(mark);
        other = nullptr;
    }
    *rv1 = face;
    *rv2 = other;
    return face;
}

CDart* create_edge(SGMapVertex& g, CDart* x, CDart* y) {
    CGMapVertex& m = g.map();
    for (CDart* d : {x, y})
        if (!d->isFree1() || !d->isFree2() || !d->isFree3())
            fatal("create_edge", "the both darts must be alpha 1,2 and 3 free");
    if (x == y) fatal("create_edge", "the two vertices must be different");
    g.changed();
    if (x->isFree0() && y->isFree0()) {
        m.sew0(x, y);
        return x;
    }
    if (x->isFree0() != y->isFree0()) {
        CDart* free0 = x->isFree0() ? x : y;
        CDart* other = x->isFree0() ? y : x;
        CDart* u = m.addMapDart();
        m.sew0(free0, u);
        m.sew1(other, u);
        return u;
    }
    CDart* u = m.addMapDart();
    CDart* w = m.addMapDart();
    m.sew1(x, u);
    m.sew1(y, w);
    m.sew0(u, w);
    return u;
}

namespace {

// Pairs i and j of a face to be made: b of i and a of j must be the two
// ends of an existing edge that bounds no face on that side.
void can_create_face(SGMapVertex& g, std::vector<VertexPair>& pairs, std::size_t i, std::size_t j) {
    CDart *t1 = nullptr, *t2 = nullptr;
    if (!commonPCellOf2NCells(g, 0, 1, pairs[i].b, pairs[j].a, &t1, &t2) || t1 == t2)
        fatal("create_face", "some edge doesn't exist");
    if (!t1->isFree2() || !t1->isFree3() || !t2->isFree2() || !t2->isFree3())
        fatal("create_face", "the both darts must be alpha 2 and 3 free");
    pairs[i].b = t1;
    pairs[j].a = t2;
}

// The two darts the new face uses along the side from d1 to d2: the edge's
// own darts when they bound nothing yet, else a parallel edge 2-sewn to it.
void double_edge(CGMapVertex& m, CDart*& d1, CDart*& d2) {
    if (d1->isFree1() && d2->isFree1()) return;
    CDart* u = m.addMapDart();
    CDart* w = m.addMapDart();
    m.dartSew2(u, d1);
    m.dartSew2(w, d2);
    m.dartSew0(u, w);
    d1 = u;
    d2 = w;
}

}  // namespace

CDart* create_face(SGMapVertex& g, std::vector<VertexPair>& pairs) {
    CGMapVertex& m = g.map();
    const std::size_t k = pairs.size();
    if (k < 2) fatal("create_face", "v_nb must be greater than 1");
    for (std::size_t j = 0; j < k; ++j) can_create_face(g, pairs, j, (j + 1) % k);
    // Each side's darts are sewn once: a side or a corner given twice would
    // sew a dart twice.
    {
        Mark seen(m);
        bool twice = false;
        for (const VertexPair& p : pairs)
            for (CDart* d : {p.a, p.b}) {
                if (m.isMarked(d, seen)) twice = true;
                m.setMark(d, seen);
            }
        for (const VertexPair& p : pairs) {
            m.unsetMark(p.a, seen);
            m.unsetMark(p.b, seen);
        }
        if (twice) fatal("create_face", "an edge or a vertex is used twice");
    }
    g.changed();
    for (std::size_t j = 0; j < k; ++j) double_edge(m, pairs[j].b, pairs[(j + 1) % k].a);
    for (VertexPair& p : pairs) m.dartSew1(p.a, p.b);
    return pairs[0].a;
}

CDart* double_face(SGMapVertex& g, CDart* f) {
    CGMapVertex& m = g.map();
    g.changed();
    CDirectInfoGuard slot(m);
    auto face = m.getStaticCoverage(f, ORBIT_FACE);
    for (; face->cont(); ++*face) m.setDirectInfo(**face, slot, m.addMapDart());
    auto copy_of = [&](CDart* x) { return static_cast<CDart*>(m.getDirectInfo(x, slot)); };
    for (face->reinit(); face->cont(); ++*face) {
        CDart* x = **face;
        for (int i : {0, 1, 3})
            if (!x->isFree(i) && copy_of(x)->isFree(i) && copy_of(x->getAlpha(i)) != copy_of(x))
                m.dartSew(copy_of(x), copy_of(x->getAlpha(i)), i);
    }
    for (face->reinit(); face->cont(); ++*face) m.dartSew3(**face, copy_of(**face));
    return copy_of(f);
}

CDart* create_volume(SGMapVertex& g, std::vector<CDart*>& faces, const std::vector<std::vector<CDart*>>& groups) {
    CGMapVertex& m = g.map();
    if (groups.size() < 2) fatal("volume_face", "v_nb must be greater than 1");
    for (CDart* f : faces)
        if (!m.isIFreeOrbit(f, 3, ORBIT_FACE)) fatal("volume_face", "all faces must be 3-free");
    for (CDart*& f : faces) {
        if (!f->isFree3()) f = f->getAlpha3();  // a face given twice is doubled once
        else if (find_in_orbit(m, f, ORBIT_FACE, [](CDart* x) { return !x->isFree2(); })) f = double_face(g, f);
    }
    return nullptr;
}

CDart* basic_remove(SGMapVertex& g, CDart* c, int dim) {
    CGMapVertex& m = g.map();
    if (dim < 0 || dim > 2) fatal("basic_remove", "dim must be 0, 1 or 2.");
    int counts[4] = {0, 0, 0, 0};
    int* out[4] = {nullptr, nullptr, nullptr, nullptr};
    out[dim + 1] = &counts[dim + 1];
    m.countCells(c, cell_orbit(dim), out[0], out[1], out[2], out[3], nullptr);
    if (counts[dim + 1] != 2) fatal("basic_remove", "c must exactly have two cofaces.");
    CDart* cf = c->getAlpha(dim + 1);
    // Both sides of the cell must be distinct darts for the merge to remove
    // each of them once.
    const TOrbit side = static_cast<TOrbit>(ORBIT_0123 & ~ORBIT_I_IP1[dim]);
    if (cf == c || m.isSameOrbit(c, cf, side) || !m.canMerge(c, cf, dim + 1))
        fatal("basic_remove", "cannot merge c and cf_c.");
    CDart* survivor = nullptr;
    {
        Mark mark(m);
        m.markOrbit(c, cell_orbit(dim), mark);
        survivor = find_in_orbit(m, c, cell_orbit(dim + 1), [&](CDart* x) { return !m.isMarked(x, mark); });
        m.unmarkOrbit(c, cell_orbit(dim), mark);
    }
    g.changed();
    m.merge(c, cf, dim + 1, true);
    return survivor;
}

std::vector<CDart*> basic_delete(SGMapVertex& g, CDart* c, int dim) {
    CGMapVertex& m = g.map();
    if (dim < 1 || dim > 3) fatal("basic_delete", "dim must be 1, 2 or 3.");
    int faces = 0, n = 0, cofaces = 1;
    switch (dim) {
        case 1: m.countCells(c, ORBIT_EDGE, &n, nullptr, &faces, nullptr, nullptr); cofaces = faces; break;
        case 2: m.countCells(c, ORBIT_FACE, nullptr, &n, nullptr, &cofaces, nullptr); break;
        default: m.countCells(c, ORBIT_VOLUME, nullptr, nullptr, &n, nullptr, nullptr); break;
    }
    if (cofaces != 1) fatal("basic_delete", "c must exactly have 1 coface (closed or not !!!).");
    // A dart and its serial number, to tell after the deletion whether it
    // is still there (in an unusual map a side may also belong to the cell).
    struct Held {
        CDart* d;
        std::uint64_t serial;
    };
    std::vector<Held> handed_back, staying;
    handed_back.reserve(static_cast<std::size_t>(n));
    const TOrbit sub = cell_orbit(dim - 1);
    g.changed();
    Mark gone(m), stays(m);
    auto cell = m.getStaticCoverage(c, cell_orbit(dim));
    for (; cell->cont(); ++*cell) {
        CDart* d = **cell;
        if (m.isMarked(d, gone)) continue;
        if (!d->isFree(dim)) {
            CDart* neighbour = d->getAlpha(dim);
            handed_back.push_back({neighbour, neighbour->getSerial()});
            m.unsew(d, dim);
            m.markOrbit(d, sub, gone);
        } else if (!m.isWholeCellMarked(d, sub, stays)) {
            for_each_dart(m, d, sub, [&](CDart* x) {
                m.setMark(x, stays);
                staying.push_back({x, x->getSerial()});
            });
            handed_back.push_back({d, d->getSerial()});
        }
    }
    for (cell->reinit(); cell->cont(); ++*cell)
        if (!(**cell)->isFree(dim - 1)) m.unsew(**cell, dim - 1);
    m.deleteMarkedDarts(gone);
    for (const Held& h : staying)
        if (m.isDart(h.d, h.serial)) m.unsetMark(h.d, stays);
    std::vector<CDart*> kept;
    for (const Held& h : handed_back)
        if (m.isDart(h.d, h.serial)) kept.push_back(h.d);
    return kept;
}

// ---- Moka files -------------------------------------------------------------------

namespace {

std::string sys_reason(int err) { return std::strerror(err != 0 ? err : EIO); }

// Where the file's new contents go: the file itself when it is not a
// regular file (a device, a pipe), else a new file beside it, renamed over
// it once complete. A symbolic link is followed, so that the file it
// designates is the one replaced.
struct SaveTarget {
    std::string final_path;
    std::string temp_path;  // empty: write in place
    int fd = -1;
};

SaveTarget open_save_target(const std::string& file) {
    SaveTarget t;
    t.final_path = file;
    struct stat st;
    bool exists = ::stat(file.c_str(), &st) == 0;
    if (exists) {
        struct stat lst;
        if (::lstat(file.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode)) {
            if (char* real = ::realpath(file.c_str(), nullptr)) {
                t.final_path = real;
                std::free(real);
            }
        }
        if (!S_ISREG(st.st_mode)) {
            t.fd = ::open(t.final_path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
            return t;
        }
    }
    static unsigned counter = 0;
    for (int attempt = 0; attempt < 100 && t.fd < 0; ++attempt) {
        t.temp_path = t.final_path + ".vyr-save-" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
        t.fd = ::open(t.temp_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (t.fd < 0 && errno != EEXIST) break;
    }
    if (t.fd >= 0 && exists) (void)::fchmod(t.fd, st.st_mode & 07777);
    return t;
}

}  // namespace

void saveMoka(SGMapVertex& g, const std::string& file) {
    const std::string who = "Stub_gmap_ml: ml_save_moka: ";
    SaveTarget t = open_save_target(file);
    if (t.fd < 0) fail(who + "cannot open file " + file + ": " + sys_reason(errno));
    bool ok;
    int err = 0;
    {
        Fd_stream::OutBuf buf(t.fd);
        std::ostream out(&buf);
        ok = g.map().save(out, AsciiFormat);
        out.flush();
        ok = ok && out.good() && buf.error() == 0;
        err = buf.error();
    }
    if (::close(t.fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (ok && !t.temp_path.empty() && ::rename(t.temp_path.c_str(), t.final_path.c_str()) != 0) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        if (!t.temp_path.empty()) ::unlink(t.temp_path.c_str());
        fail(who + "write failed on file " + file + ": " + sys_reason(err));
    }
}

std::string readMoka(const std::string& file) {
    const std::string who = "Stub_gmap_ml: ml_load_moka: ";
    std::string text;
    int open_error = 0, err = 0;
    {
        Gil::Unlocked unlocked;
        const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            open_error = errno;
        } else {
            Fd_stream::InBuf buf(fd);
            text.assign(std::istreambuf_iterator<char>(&buf), std::istreambuf_iterator<char>());
            err = buf.error();
            ::close(fd);
        }
    }
    if (open_error != 0) fail(who + "cannot open file " + file + ": " + sys_reason(open_error));
    if (err != 0) fail(who + "read failed on file " + file + ": " + sys_reason(err));
    return text;
}

std::vector<CDart*> loadMoka(SGMapVertex& g, const std::string& file) { return loadMokaText(g, file, readMoka(file)); }

std::vector<CDart*> loadMokaText(SGMapVertex& g, const std::string& file, std::string text) {
    const std::string who = "Stub_gmap_ml: ml_load_moka: ";
    CGMapVertex& m = g.map();
    CMokaLoad r;
    {
        std::istringstream in(std::move(text), std::ios::in | std::ios::binary);
        r = m.loadDarts(in, AsciiFormat);
    }
    switch (r.FStatus) {
        case CMokaLoad::Loaded: break;
        case CMokaLoad::BadDarts: fail(who + file + " is damaged: " + r.FReason);
        default: fail(who + file + " is not an ascii Moka file");
    }
    std::vector<CDart*> volumes;
    if (r.FDarts.empty()) return volumes;
    g.grew();
    // The new darts are at the head of the list, the last record first; each
    // new volume is reported through the first of its darts met there.
    Mark seen(m);
    for (auto it = r.FDarts.rbegin(); it != r.FDarts.rend(); ++it)
        if (!m.isMarked(*it, seen)) {
            m.markOrbit(*it, ORBIT_VOLUME, seen);
            volumes.push_back(*it);
        }
    for (CDart* d : r.FDarts) m.unsetMark(d, seen);
    return volumes;
}

// ---- Start-up -------------------------------------------------------------------------

namespace {
[[noreturn]] void kernel_assertion(const char* expression, const char* file, int line, const char*) {
    throw Global::Erreur(Global::internal_error("G-map kernel", std::string("assertion `") + expression + "' failed (" +
                                                                    file + ":" + std::to_string(line) + ")"));
}
}  // namespace

void init() { GMap3d::setAssertionHandler(&kernel_assertion); }

}  // namespace Stub_gmap
