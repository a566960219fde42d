// Geometric primitives of unit size centred at the origin.
#include "gmap/kernel/gmap_vertex.h"
#include "gmap/kernel/matrix.h"

namespace GMap3d {

namespace {
// One step of a full turn, in degrees: 4 steps give 90. ANbSteps must not be zero; the callers
// here assert at least 3.
CTransformationMatrix rotation(const CVertex& AAxis, int ANbSteps) {
  CTransformationMatrix m(CTransformationMatrix::IdentityMatrix);
  m.rotate(AAxis, static_cast<TCoordinate>(360.0 / ANbSteps));
  return m;
}
} // namespace

// Only the vertex of the returned dart is embedded here; placing the others is left to the caller.
CDart* CGMapVertex::createPole(int An, const CVertex& APoleVertex) {
  GM_ASSERT(An>0);
  CDart* d = createTopoPole(An);
  setVertex(d, APoleVertex);
  return d;
}

CDart* CGMapVertex::createOpenedPole(int An, const CVertex& APoleVertex) {
  GM_ASSERT(An>0);
  CDart* d = createTopoOpenedPole(An);
  setVertex(d, APoleVertex);
  return d;
}

// The corners lie on a circle of radius 1/2 in the plane z = 0, starting on the x axis. For An = 4
// they are (0.5,0), (0,0.5), (-0.5,0) and (0,-0.5). An steps of alpha01 go once round the closed
// polygon, so the dart returned is the one the walk began with.
CDart* CGMapVertex::createRegularPolygon(int An) {
  GM_ASSERT(An>=3);
  const CTransformationMatrix R = rotation(OZ, An);
  CVertex v = OX / 2;
  CDart* d = createTopoPolygon(An);
  for (int k = 0; k < An; ++k) {
    setVertex(d, v);
    R.applyOn(v);
    d = alpha01(d);
  }
  return d;
}

// AParallels counts the rings of vertices between the two poles, which are embedded separately.
// Either output pointer may be null.
void CGMapVertex::createSphere(int AMeridians, int AParallels, CDart** ASouthPole,
                               CDart** ANorthPole) {
  GM_ASSERT(AMeridians>=3);
  GM_ASSERT(AParallels>=1);
  CDart *p1, *p2;
  createTopoSphere(AMeridians, AParallels, &p1, &p2);
  const CTransformationMatrix R = rotation(OZ, AMeridians);
  setVertex(p1, -OZ / 2);
  setVertex(p2, OZ / 2);
  CDart* ring = alpha0121(p1);
  for (int i = 0; i < AParallels; ++i) {
    // The rings split the 180 degrees between the poles evenly: 3 parallels give -45, 0 and 45.
    // Using i + 1 keeps a ring from falling on a pole.
    const TCoordinate latitude =
        static_cast<TCoordinate>((i + 1) * 180.0 / (AParallels + 1) - 90.0);
    CVertex v(dCos(latitude) / 2, 0, dSin(latitude) / 2);
    CDart* d = alpha1(ring);
    // One full turn visits each vertex of the ring once, which setVertex needs because it asserts
    // that no embedding exists.
    for (int k = 0; k < AMeridians; ++k) {
      setVertex(d, v);
      R.applyOn(v);
      d = alpha0121(d);
    }
    // Moves one edge up the meridian, to the dart from which the next ring is reached.
    ring = alpha0121(ring);
  }
  if (ASouthPole != nullptr) *ASouthPole = p1;
  if (ANorthPole != nullptr) *ANorthPole = p2;
}

CDart* CGMapVertex::createSphere(int AMeridians, int AParallels) {
  CDart* p1;
  createSphere(AMeridians, AParallels, &p1, nullptr);
  return p1;
}

// The cylinder has radius 1/2 and runs from z = -0.5 to z = 0.5. AParallels counts the bands of
// faces, so a column holds AParallels + 1 vertices. The closing flags affect only the topology,
// since closing faces add no vertex to place.
void CGMapVertex::createCylinder(int AMeridians, int AParallels, CDart** ABorder1,
                                 CDart** ABorder2, bool AClose1, bool AClose2) {
  GM_ASSERT(AMeridians>=3);
  GM_ASSERT(AParallels>=1);
  CDart *b, *t;
  createTopoCylinder(AMeridians, AParallels, &b, &t, AClose1, AClose2);
  const CTransformationMatrix R = rotation(OZ, AMeridians);
  CVertex v = (OX - OZ) / 2;
  const CVertex up = OZ / static_cast<TCoordinate>(AParallels);
  CDart* col = b;
  for (int k = 0; k < AMeridians; ++k) {
    CDart* d = alpha1(col);
    for (int j = 0; j <= AParallels; ++j) {
      setVertex(d, v);
      // The last vertex adds no step, so v has climbed exactly one unit and subtracting OZ brings
      // it back to the base. With 2 parallels z goes -0.5, 0, 0.5 and then returns to -0.5.
      if (j < AParallels) v += up;
      d = alpha0121(d);
    }
    v -= OZ;
    R.applyOn(v);
    col = alpha0121(col);
  }
  if (ABorder1 != nullptr) *ABorder1 = b;
  if (ABorder2 != nullptr) *ABorder2 = t;
}

CDart* CGMapVertex::createCylinder(int AMeridians, int AParallels, bool AClose1, bool AClose2) {
  CDart* b;
  createCylinder(AMeridians, AParallels, &b, nullptr, AClose1, AClose2);
  return b;
}

// The apex sits at z = 0.5 and the base ring at z = -0.5 with radius 1/2. The apex is embedded on
// its own, so the loop places only the AParallels rings below it.
void CGMapVertex::createPyramid(int AMeridians, int AParallels, CDart** ABaseDart,
                                CDart** APoleDart, bool ACloseBase) {
  GM_ASSERT(AMeridians>=3);
  GM_ASSERT(AParallels>=1);
  CDart *base, *apex;
  createTopoPyramid(AMeridians, AParallels, &base, &apex, ACloseBase);
  setVertex(apex, OZ / 2);
  const CTransformationMatrix R = rotation(OZ, AMeridians);
  CDart* ring = alpha1(base);
  for (int i = 0; i < AParallels; ++i) {
    // Radius and height both change linearly, which keeps the sides straight. With 2 parallels the
    // rings are radius 0.5 at z = -0.5 and radius 0.25 at z = 0.
    CVertex v(static_cast<TCoordinate>((AParallels - i) * 0.5 / AParallels), 0,
              static_cast<TCoordinate>(static_cast<double>(i) / AParallels - 0.5));
    CDart* d = alpha1(ring);
    for (int k = 0; k < AMeridians; ++k) {
      setVertex(d, v);
      R.applyOn(v);
      d = alpha0121(d);
    }
    ring = alpha0121(ring);
  }
  if (ABaseDart != nullptr) *ABaseDart = base;
  if (APoleDart != nullptr) *APoleDart = apex;
}

CDart* CGMapVertex::createPyramid(int AMeridians, int AParallels, bool ACloseBase) {
  CDart* base;
  createPyramid(AMeridians, AParallels, &base, nullptr, ACloseBase);
  return base;
}

// ARadiusProportion is the tube radius divided by the radius of the circle the tube follows. It
// must not be -1, which would divide by zero.
void CGMapVertex::createTorus(int AMeridians, int AParallels, TCoordinate ARadiusProportion,
                              CDart** AEquator) {
  GM_ASSERT(AMeridians>=3);
  GM_ASSERT(AParallels>=3);
  CDart* d0;
  createTopoTorus(AMeridians, AParallels, &d0);
  // r is the radius of the circle followed and rho that of the tube. They add up to 0.5, so the
  // torus keeps a unit outer diameter: a proportion of 1 gives 0.25 and 0.25.
  const TCoordinate r = 0.5f / (ARadiusProportion + 1);
  const TCoordinate rho = 0.5f - r;
  const CTransformationMatrix A = rotation(OY, AParallels);
  CTransformationMatrix B(CTransformationMatrix::IdentityMatrix);
  B.translate(r * OX);
  const CTransformationMatrix C = rotation(OZ, AMeridians);
  // v stays centred on the origin so that A can turn it round the tube section; B shifts only the
  // copy w. The first ring is the outermost one, starting at (0.5, 0, 0).
  CVertex v = rho * OX;
  CDart* ring = alpha1(d0);
  for (int i = 0; i < AParallels; ++i) {
    CVertex w;
    B.applyOn(v, w);
    CDart* d = alpha1(ring);
    for (int k = 0; k < AMeridians; ++k) {
      setVertex(d, w);
      C.applyOn(w);
      d = alpha0121(d);
    }
    A.applyOn(v);
    ring = alpha0121(ring);
  }
  if (AEquator != nullptr) *AEquator = d0;
}

CDart* CGMapVertex::createTorus(int AMeridians, int AParallels, TCoordinate ARadiusProportion) {
  CDart* d;
  createTorus(AMeridians, AParallels, ARadiusProportion, &d);
  return d;
}

// Corners are indexed [x side][y side]. A mesh dimension of 0 ignores the requested sizes and
// makes a single undivided square. Dimension 2 places the whole grid in one pass, while lower
// dimensions have vertices only on the border.
void CGMapVertex::createSquareIMeshed(int ASx, int ASy, int AMeshDimension,
                                      CDart* ASquareCorners[2][2]) {
  GM_ASSERT(ASx>0);
  GM_ASSERT(ASy>0);
  GM_ASSERT(AMeshDimension>=0 && AMeshDimension<=2);
  GM_ASSERT(ASquareCorners!=nullptr);
  if (AMeshDimension == 0) ASx = ASy = 1;
  createTopoSquareIMeshed(ASx, ASy, AMeshDimension, ASquareCorners);
  if (AMeshDimension == 2) {
    CMesh2BasicDiver diver(ASx, ASy, CVertex(-0.5f, -0.5f, 0), OX, OY);
    diveMesh2(ASquareCorners[0][0], diver, GMV_YES, 2);
    return;
  }
  CMesh1BasicDiver bottom(ASx, CVertex(-0.5f, -0.5f, 0), OX);
  CMesh1BasicDiver top(ASx, CVertex(-0.5f, 0.5f, 0), OX);
  CMesh1BasicDiver left(ASy, CVertex(-0.5f, -0.5f, 0), OY);
  CMesh1BasicDiver right(ASy, CVertex(0.5f, -0.5f, 0), OY);
  diveMesh1(ASquareCorners[0][0], bottom, GMV_YES, 1);
  diveMesh1(ASquareCorners[0][1], top, GMV_YES, 1);
  // The bottom and top rows have already placed the four corners, so the two sides are dived with
  // GMV_NO. alpha1 turns from the row's edge to the side's edge at the same corner.
  diveMesh1(alpha1(ASquareCorners[0][0]), left, GMV_NO, 1);
  diveMesh1(alpha1(ASquareCorners[1][0]), right, GMV_NO, 1);
}

CDart* CGMapVertex::createSquareIMeshed(int ASx, int ASy, int AMeshDimension) {
  CDart* corners[2][2];
  createSquareIMeshed(ASx, ASy, AMeshDimension, corners);
  return corners[0][0];
}

// Vertices are placed in the order corners, edges, faces, and the later passes use GMV_NO because
// their borders are already embedded. AFacesCorners[p][s] is the face on side s of axis p; its
// last two indices are the sides along axes p+1 and p+2, modulo 3.
void CGMapVertex::createCubeIMeshed(int ASx, int ASy, int ASz, int AMeshDimension,
                                    bool ACreatedFaces[3][2],
                                    CDart* AFacesCorners[3][2][2][2]) {
  GM_ASSERT(ASx>0);
  GM_ASSERT(ASy>0);
  GM_ASSERT(ASz>0);
  GM_ASSERT(AMeshDimension>=0 && AMeshDimension<=2);
  GM_ASSERT(AFacesCorners!=nullptr);
  createTopoCubeIMeshed(ASx, ASy, ASz, AMeshDimension, ACreatedFaces, AFacesCorners);
  int S[3] = {ASx, ASy, ASz};
  if (AMeshDimension == 0) S[0] = S[1] = S[2] = 1;
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 2; ++j)
      for (int k = 0; k < 2; ++k) {
        // Up to three created faces meet at a corner, and a dart of one is enough to embed it. The
        // index order follows the cyclic axes, as in [1][j][k][i] for a y face. If none of the
        // three exists, there is no vertex to place.
        CDart* d = nullptr;
        if (ACreatedFaces[0][i]) d = AFacesCorners[0][i][j][k];
        else if (ACreatedFaces[1][j]) d = AFacesCorners[1][j][k][i];
        else if (ACreatedFaces[2][k]) d = AFacesCorners[2][k][i][j];
        if (d != nullptr) setVertex(d, CVertex(i - 0.5f, j - 0.5f, k - 0.5f));
      }
  if (AMeshDimension > 0) {
    for (int p = 0; p < 3; ++p) {
      const int q = (p + 1) % 3, r = (p + 2) % 3;
      for (int s = 0; s < 2; ++s)
        for (int t = 0; t < 2; ++t) {
          // The cube edge along p at sides s and t is shared by face (q, s) and face (r, t), and
          // exists if either was created.
          if (!ACreatedFaces[q][s] && !ACreatedFaces[r][t]) continue;
          // A corner dart runs along its face's first axis. That axis is p for a face of r; for a
          // face of q it is r, so alpha1 is needed to turn onto p.
          CDart* d = ACreatedFaces[r][t] ? AFacesCorners[r][t][0][s]
                                         : alpha1(AFacesCorners[q][s][t][0]);
          CMesh1BasicDiver diver(S[p],
                                 (s - 0.5f) * BASE[q] + (t - 0.5f) * BASE[r] - BASE[p] / 2,
                                 BASE[p]);
          diveMesh1(d, diver, GMV_NO, AMeshDimension);
        }
    }
  }
  if (AMeshDimension == 2) {
    for (int p = 0; p < 3; ++p) {
      const int q = (p + 1) % 3, r = (p + 2) % 3;
      for (int s = 0; s < 2; ++s) {
        if (!ACreatedFaces[p][s]) continue;
        CMesh2BasicDiver diver(S[q], S[r], (s - 0.5f) * BASE[p] - (BASE[q] + BASE[r]) / 2,
                               BASE[q], BASE[r]);
        diveMesh2(AFacesCorners[p][s][0][0], diver, GMV_NO, 2);
      }
    }
  }
}

// Two opposite faces alone form two separate pieces, and a dart of each is returned. Any other
// choice of faces is joined together, so ADart1 is enough and ADart2 becomes null. At least one
// face must be requested, or the final assertion fails.
void CGMapVertex::createCubeIMeshed(int ASx, int ASy, int ASz, int AMeshDimension,
                                    bool ACreatedFaces[3][2], CDart** ADart1, CDart** ADart2) {
  GM_ASSERT(ADart1!=nullptr);
  GM_ASSERT(ADart2!=nullptr);
  CDart* corners[3][2][2][2];
  createCubeIMeshed(ASx, ASy, ASz, AMeshDimension, ACreatedFaces, corners);
  for (int a = 0; a < 3; ++a) {
    bool others = false;
    for (int p = 0; p < 3; ++p)
      if (p != a && (ACreatedFaces[p][0] || ACreatedFaces[p][1])) others = true;
    if (ACreatedFaces[a][0] && ACreatedFaces[a][1] && !others) {
      *ADart1 = corners[a][0][0][0];
      *ADart2 = corners[a][1][0][0];
      return;
    }
  }
  *ADart2 = nullptr;
  for (int p = 0; p < 3; ++p)
    for (int s = 0; s < 2; ++s)
      if (ACreatedFaces[p][s]) {
        *ADart1 = corners[p][s][0][0];
        return;
      }
  GM_ASSERT(false);
}

} // namespace GMap3d
