// Insertion of vertices, edges and faces.
#include <vector>

#include "gmap/kernel/coverage_dispatch.h"
#include "gmap/kernel/gmap_generic.h"

namespace GMap3d {

// Adds a vertex, an edge or a face to an existing map by creating darts and relinking the alphas
// around them. Each kind of insertion has a driver that walks the dart list, picks the marked
// places and counts the insertions made. A driver must leave its treated mark on every dart, new
// ones included, because negateMaskMark then turns the full mark into a clear one before freeMark.
// Inserting a face also needs a path: turnAroundVertex finds the next marked edge, canInsertFace
// checks the path with it, and insertFace repeats the walk while linking.
CDart* CGMapGeneric::insertVertex(CDart* ADart) {
  GM_ASSERT(ADart!=nullptr);
  const bool closed = !ADart->isFree0();
  const int m = getNewMark();
  // Only alpha2 and alpha3 are followed, and the old darts change in alpha0 alone, so the walk
  // stays intact. Mark m tells which darts already have their pair u1, u2; two neighbours are
  // joined when the later one is treated.
  for (CTemplateDynamicCoverage2b<2, 3> c(this, ADart); c.cont(); ++c) {
    CDart* d = *c;
    CDart* e = d->getAlpha0();
    CDart* u1 = addMapDart();
    CDart* u2 = addMapDart();
    linkAlpha0(d, u1);
    // An edge without a far end stays without one: u2 is then left 0-free.
    if (closed) linkAlpha0(e, u2);
    linkAlpha1(u1, u2);
    if (!d->isFree2() && isMarked(d->getAlpha2(), m)) {
      linkAlpha2(u1, alpha20(d));
      // u1 has just been sewn to the neighbour's u1, so alpha1 from there gives the neighbour's
      // u2.
      linkAlpha2(u2, alpha21(u1));
    }
    if (!d->isFree3() && isMarked(d->getAlpha3(), m)) {
      linkAlpha3(u1, alpha0(alpha3(d)));
      linkAlpha3(u2, alpha1(alpha3(u1)));
    }
    setMark(d, m);
  }
  unmarkOrbit(ADart, ORBIT_23, m);
  freeMark(m);
  return alpha0(ADart);
}

int CGMapGeneric::insertVertexOnMarkedEdges(int AMarkNumber) {
  const int treated = getNewMark();
  int count = 0;
  for (CDart* x = getFirstDart(); x != nullptr; x = x->getNext()) {
    if (isMarked(x, treated)) continue;
    if (isMarked(x, AMarkNumber)) {
      // The old darts are marked before the split, while one edge orbit still holds both halves;
      // the vertex orbit of v then covers the new darts.
      markOrbit(x, ORBIT_EDGE, treated);
      CDart* v = insertVertex(x);
      markOrbit(v, ORBIT_VERTEX, treated);
      ++count;
    } else
      setMark(x, treated);
  }
  negateMaskMark(treated);
  freeMark(treated);
  return count;
}

// Joins two darts of one face by a new edge and answers its dart at ADart1. The two must have
// opposite orientations, since u1 and u2 take their place between them in the alternation. A
// closed, 3-free square of 8 darts cut from corner to corner gains 4 darts and becomes two
// triangles of 6.
CDart* CGMapGeneric::insertEdge(CDart* ADart1, CDart* ADart2) {
  GM_ASSERT(ADart1!=nullptr && ADart2!=nullptr);
  CDart* u1 = addMapDart();
  CDart* u2 = addMapDart();
  linkAlpha0(u1, u2);
  // The old neighbours are saved first, because the links below replace them.
  CDart* o1 = ADart1->isFree1() ? nullptr : ADart1->getAlpha1();
  CDart* o2 = ADart2->isFree1() ? nullptr : ADart2->getAlpha1();
  linkAlpha1(ADart1, u1);
  linkAlpha1(ADart2, u2);
  CDart* c1 = nullptr;
  CDart* c2 = nullptr;
  // If both ends were 1-free, the edge only closes an open polyline and one side is enough.
  // Otherwise c1 and c2 make the second side, which continues from the old neighbours.
  if (o1 != nullptr || o2 != nullptr) {
    c1 = addMapDart();
    c2 = addMapDart();
    linkAlpha0(c1, c2);
    linkAlpha2(u1, c1);
    linkAlpha2(u2, c2);
    if (o1 != nullptr) linkAlpha1(o1, c1);
    if (o2 != nullptr) linkAlpha1(o2, c2);
  }
  if (!ADart1->isFree3()) {
    CDart* m1 = addMapDart();
    CDart* m2 = addMapDart();
    linkAlpha0(m1, m2);
    linkAlpha3(m1, alpha1(ADart1));
    linkAlpha3(m2, alpha1(ADart2));
    // Beyond alpha3 the face is still linked as before the cut, so the old alpha1 links are opened
    // before m1 and m2 take their place.
    if (o1 != nullptr) unlinkAlpha1(alpha3(ADart1));
    if (o2 != nullptr) unlinkAlpha1(alpha3(ADart2));
    linkAlpha1(m1, alpha3(ADart1));
    linkAlpha1(m2, alpha3(ADart2));
    if (o1 != nullptr || o2 != nullptr) {
      CDart* p1 = addMapDart();
      CDart* p2 = addMapDart();
      linkAlpha0(p1, p2);
      linkAlpha2(m1, p1);
      linkAlpha2(m2, p2);
      if (o1 != nullptr) {
        linkAlpha1(alpha3(o1), p1);
        linkAlpha3(c1, p1);
      }
      if (o2 != nullptr) {
        linkAlpha1(alpha3(o2), p2);
        linkAlpha3(c2, p2);
      }
    }
  }
  return alpha1(ADart1);
}

// Cuts a marked face only if it holds exactly two marked places: a place is a whole vertex of the
// face with AMarkedVertices, a single dart without it. With one place or three the face is left as
// it is.
int CGMapGeneric::insertEdgeOnMarkedFaces(int AMarkNumber, bool AMarkedVertices) {
  const int treated = getNewMark();
  const int seen = getNewMark();
  int count = 0;
  for (CDart* x = getFirstDart(); x != nullptr; x = x->getNext()) {
    if (isMarked(x, treated)) continue;
    if (!isMarked(x, AMarkNumber)) {
      setMark(x, treated);
      continue;
    }
    markOrbit(x, ORBIT_FACE, treated);
    CDart* first = nullptr;
    CDart* second = nullptr;
    bool ok = true;
    for (CTemplateDynamicCoverage3a<0, 1, 3> c(this, x); ok && c.cont(); ++c) {
      CDart* z = *c;
      if (!isMarked(z, AMarkNumber) || isMarked(z, seen)) continue;
      if (AMarkedVertices) markOrbit(z, ORBIT_13, seen);
      if (first == nullptr) first = z;
      else if (second == nullptr) second = z;
      else ok = false;
    }
    if (AMarkedVertices) unmarkOrbit(x, ORBIT_FACE, seen);
    ok = ok && second != nullptr;
    // The walk includes alpha3, so the second vertex may have been met on the other side of the
    // face; it is brought back to the side of the first.
    if (ok && AMarkedVertices && !isSameOrbit(first, second, ORBIT_01))
      second = alpha3(second);
    // alpha1 stays at the same vertex but flips the orientation, which gives insertEdge the
    // opposite darts it needs.
    if (ok && belongToSameOrientedOrbit(first, second, ORBIT_01)) second = alpha1(second);
    if (ok) {
      CDart* e = insertEdge(first, second);
      markOrbit(e, ORBIT_EDGE, treated);
      ++count;
    }
  }
  negateMaskMark(treated);
  freeMark(treated);
  freeMark(seen);
  return count;
}

bool CGMapGeneric::isMarkedEdge(CDart* x, int AMarkNumber, bool ANoCrossedVolume) {
  return isMarked(x, AMarkNumber) || isMarked(alpha0(x), AMarkNumber) ||
         (ANoCrossedVolume && !x->isFree2() &&
          (isMarked(alpha2(x), AMarkNumber) || isMarked(alpha20(x), AMarkNumber)));
}

// Looks around the vertex of ADart, inside its volume, for the one other marked edge. True with a
// null ANext means there is none. False means there are several or, without ANoCrossedVolume, that
// the edge found is marked on both of its faces. AEven has a meaning only when ANext is set.
bool CGMapGeneric::turnAroundVertex(CDart* ADart, bool ANoCrossedVolume, int AMarkNumber,
                                    CDart*& ANext, bool& AEven) {
  GM_ASSERT(ADart!=nullptr);
  GM_ASSERT_TEXT(isMarkedEdge(ADart, AMarkNumber, ANoCrossedVolume), "IS_MARKED_EDGE(ADart)");
  bool result = true;
  ANext = nullptr;
  bool beforeJump = true;
  for (CTemplateDynamicCoverage2b<1, 2> c(this, ADart); result && c.cont(); ++c) {
    CDart* d = *c;
    const TOperationState op = c.prevOperationType();
    if (op == OP_JUMP) beforeJump = false;
    bool candidate = isMarkedEdge(d, AMarkNumber, ANoCrossedVolume) && d != ADart &&
                     !(ANoCrossedVolume && d == alpha2(ADart));
    // ANext may have been moved to an alpha2 image that the walk has yet to meet; meeting it is
    // not a second edge.
    if (candidate && ANext != nullptr)
      candidate = d != ANext && !(ANoCrossedVolume && d == alpha2(ANext));
    if (!candidate) continue;
    if (ANext != nullptr)
      result = false;
    else if (!ANoCrossedVolume && !d->isFree2() &&
             (isMarked(alpha2(d), AMarkNumber) || isMarked(alpha02(d), AMarkNumber)))
      result = false;
    if (!result) {
      ANext = nullptr;
    } else {
      // Parity of the number of steps from ADart. Before the jump the walk starts with alpha1, so
      // alpha1 then alpha2 is two steps and ends on OP_ALPHAJ; after the jump it starts with
      // alpha2 and the roles are exchanged.
      AEven = beforeJump ? op == OP_ALPHAJ : op == OP_ALPHAI;
      // The other side of the edge is one step away, hence odd. An odd dart has the orientation
      // opposite to ADart, as the alpha1 links of the new face require.
      if (AEven && !d->isFree2() && isMarkedEdge(alpha2(d), AMarkNumber, ANoCrossedVolume)) {
        AEven = false;
        ANext = alpha2(d);
      } else
        ANext = d;
    }
  }
  return result;
}

bool CGMapGeneric::canInsertFace(CDart* ADart, int AMarkNumber, bool ANoCrossedVolume,
                                 bool ACheckNbEdges, bool ACheckFaceBorder) {
  GM_ASSERT(ADart!=nullptr);
  GM_ASSERT(isMarked(ADart, AMarkNumber));
  CDart* current = ADart;
  int count = 0;
  bool first = true;
  bool stop = false;
  bool ok = ANoCrossedVolume || ADart->isFree2() ||
            !(isMarked(alpha2(ADart), AMarkNumber) || isMarked(alpha02(ADart), AMarkNumber));
  bool s[2] = {true, true};
  while (ok && !stop) {
    ++count;
    CDart* next = nullptr;
    bool even = false;
    ok = turnAroundVertex(current, ANoCrossedVolume, AMarkNumber, next, even);
    if (next != nullptr) {
      s[0] = s[even ? 1 : 0] &&
             (alpha1(next) == current || alpha1(next) == alpha2(current));
      s[1] = s[even ? 0 : 1] &&
             (alpha21(next) == current || alpha21(next) == alpha2(current));
    }
    if (!ok) break;
    // The path ends here. The first time, the walk resumes from the other end of the starting
    // edge; the second time, both ends are known and it stops.
    if (next == nullptr || next->isFree0()) {
      stop = !first || ADart->isFree0();
      first = false;
      current = alpha0(ADart);
    } else {
      current = alpha0(next);
      stop = current == ADart || (ANoCrossedVolume && current == alpha2(ADart));
    }
  }
  bool result = ok;
  // count is the number of vertices turned around. A closed triangle gives 3; an open path made of
  // the single edge AB gives 2, once at A and once at B.
  if (result && ACheckNbEdges) result = first ? count >= 3 : count >= 2;
  if (result && ACheckFaceBorder) result = !s[0] && !s[1];
  return result;
}

// Each pass inserts u1 and u2 between current and its old alpha2 image, joined by alpha3 as the
// two sides of the new face. Passes alternate between turning around a vertex and following an
// edge by alpha0. A closed triangle takes 6 passes and 12 new darts, 6 on each side.
CDart* CGMapGeneric::insertFace(CDart* ADart, int AMarkNumber, bool ANoCrossedVolume) {
  GM_ASSERT(ADart!=nullptr);
  GM_ASSERT(canInsertFace(ADart, AMarkNumber, ANoCrossedVolume));
  bool first = true;
  bool stop = false;
  bool turnedAround = false;
  bool jumped = false;
  CDart* prev = nullptr;
  CDart* current = ADart;
  CDart* next = nullptr;
  while (!stop) {
    GM_ASSERT(!turnedAround || !jumped);
    bool even = false;
    if (turnedAround) {
      next = current->isFree0() ? nullptr : alpha0(current);
    } else {
      turnAroundVertex(current, ANoCrossedVolume, AMarkNumber, next, even);
      if (next != nullptr && even && ANoCrossedVolume) {
        GM_ASSERT(!isFree2(current));
        current = alpha2(current);
        if (prev != nullptr) {
          GM_ASSERT(!isFree2(prev));
          prev = alpha2(prev);
        }
      }
    }
    CDart* o = current->isFree2() ? nullptr : alpha2(current);
    CDart* u1 = addMapDart();
    CDart* u2 = addMapDart();
    if (o != nullptr) {
      unlinkAlpha2(current);
      linkAlpha2(o, u2);
    }
    linkAlpha3(u1, u2);
    linkAlpha2(current, u1);
    // prev lies on the previous edge at this same vertex, so the new darts of both meet by alpha1,
    // side by side.
    if (turnedAround) {
      linkAlpha1(alpha2(current), alpha2(prev));
      linkAlpha1(alpha23(current), alpha23(prev));
    }
    // The other end of this edge already has its new darts, so alpha2 from there finds one and
    // alpha3 the other.
    if (jumped) {
      linkAlpha0(u1, alpha02(current));
      linkAlpha0(u2, alpha023(current));
    }
    if (next != nullptr) {
      stop = next == ADart || (ANoCrossedVolume && next == alpha2(ADart));
      if (!stop) {
        prev = current;
        jumped = turnedAround;
        current = next;
        turnedAround = !turnedAround;
      }
    } else {
      stop = !first || ADart->isFree0();
      first = false;
      turnedAround = false;
      jumped = true;
      prev = ADart;
      current = alpha0(ADart);
    }
  }
  // first is still true only for a closed path. The loop stopped on reaching ADart again, so the
  // new darts at the two ends of its edge are joined here.
  if (first) {
    GM_ASSERT(!isFree2(next));
    linkAlpha0(alpha2(ADart), alpha02(ADart));
    linkAlpha0(alpha23(ADart), alpha023(ADart));
  }
  return alpha2(ADart);
}

int CGMapGeneric::insertFaceOnMarkedVolumes(int AMarkNumber, bool ANoCrossedVolume,
                                            bool ACheckNbEdges, bool ACheckFaceBorder) {
  const int treated = getNewMark();
  int count = 0;
  std::vector<CDart*> stack;
  for (CDart* x = getFirstDart(); x != nullptr; x = x->getNext()) {
    if (isMarked(x, treated)) continue;
    if (!isMarked(x, AMarkNumber)) {
      setMark(x, treated);
      continue;
    }
    // The treated mark spreads from vertex to vertex along marked edges. This comes before
    // insertFace, which cuts the alpha2 links that the spreading follows.
    stack.clear();
    stack.push_back(x);
    while (!stack.empty()) {
      CDart* y = stack.back();
      stack.pop_back();
      for (CTemplateDynamicCoverage2b<1, 2> c(this, y); c.cont(); ++c) {
        CDart* z = *c;
        if (isMarked(z, treated)) continue;
        if (!z->isFree0() && !isMarked(alpha0(z), treated) &&
            (isMarked(z, AMarkNumber) || isMarked(alpha0(z), AMarkNumber)))
          stack.push_back(alpha0(z));
        setMark(z, treated);
        setMark(alpha2(z), treated);
      }
    }
    if (canInsertFace(x, AMarkNumber, ANoCrossedVolume, ACheckNbEdges, ACheckFaceBorder)) {
      CDart* f = insertFace(x, AMarkNumber, ANoCrossedVolume);
      markOrbit(f, ORBIT_FACE, treated);
      ++count;
    }
  }
  negateMaskMark(treated);
  freeMark(treated);
  return count;
}

} // namespace GMap3d
