// Topological meshes: grids of edges, squares and cubes built dart by dart.
#include <vector>

#include "gmap/kernel/gmap_generic.h"

namespace GMap3d {

// Builds a path of ASx edges, repeated once for each dart found around AMeshDart by alpha2 and
// alpha3. The copies are linked to one another like those darts, but not to AMeshDart itself. With
// no AMeshDart there is one copy, and ASx 0 gives a single dart per copy.
void CGMapGeneric::createTopoMesh1(int ASx, CDart* AMesh1Corners[2], CDart* AMeshDart) {
  GM_ASSERT(ASx>=0);
  GM_ASSERT(AMesh1Corners!=nullptr);
  int i = 0, j = 0;
  bool closed = false;
  if (AMeshDart != nullptr) {
    bool jumped = false;
    CDart* last = AMeshDart;
    CTemplateDynamicCoverage2b<2, 3> c(this, AMeshDart);
    for (++c; c.cont(); ++c) {
      // A jump means the walk has gone back to the start to leave on the other side. Thus i counts
      // copies before AMeshDart's own, j those after it.
      if (c.prevOperationType() == OP_JUMP) jumped = true;
      if (jumped) ++j;
      else ++i;
      last = *c;
    }
    // If the last dart is free in neither dimension, the walk came round to the start and the
    // copies form a ring.
    closed = last != AMeshDart && !last->isFree2() && !last->isFree3();
  }
  const int n = i + j + 1;
  // A path has two darts per edge: ASx 2 gives 4 darts, linked alpha0, alpha1, alpha0.
  const int P = ASx > 0 ? 2 * ASx : 1;
  std::vector<CDart*> D(static_cast<std::size_t>(P) * n);
  auto at = [&](int p, int k) -> CDart*& { return D[static_cast<std::size_t>(p) * n + k]; };
  for (int p = 0; p < P; ++p)
    for (int k = 0; k < n; ++k) at(p, k) = addMapDart();
  for (int k = 0; k < n; ++k)
    for (int p = 1; p < P; p += 2) {
      linkAlpha0(at(p - 1, k), at(p, k));
      if (p < P - 1) linkAlpha1(at(p, k), at(p + 1, k));
    }
  bool by2 = true;
  // Copy i stands for AMeshDart. Going down from it the links alternate from alpha2, going up from
  // alpha3. A full ring of four darts gives i = 3 and links 3-2, 2-1 and 1-0 by alpha2, alpha3,
  // alpha2; the closing alpha3 joins 0 and 3.
  for (int m = i; m >= 1; --m, by2 = !by2)
    for (int p = 0; p < P; ++p) linkAlpha(at(p, m), at(p, m - 1), by2 ? 2 : 3);
  bool by3 = true;
  for (int m = i; m <= n - 2; ++m, by3 = !by3)
    for (int p = 0; p < P; ++p) linkAlpha(at(p, m), at(p, m + 1), by3 ? 3 : 2);
  if (closed)
    for (int p = 0; p < P; ++p) linkAlpha3(at(p, 0), at(p, n - 1));
  AMesh1Corners[0] = at(0, i);
  AMesh1Corners[1] = at(P - 1, i);
}

CDart* CGMapGeneric::createTopoMesh1(int ASx, CDart* AMeshDart) {
  GM_ASSERT(ASx>=0);
  CDart* corners[2];
  createTopoMesh1(ASx, corners, AMeshDart);
  return corners[0];
}

// Builds ASx by ASy squares of 8 darts. The corner darts lie on the sides running along x, so
// alpha1 of a corner moves to the side running along y; createTopoTube relies on this.
void CGMapGeneric::createTopoMesh2(int ASx, int ASy, CDart* AMesh2Corners[2][2], bool A3Sewed) {
  GM_ASSERT(ASx>0);
  GM_ASSERT(ASy>0);
  GM_ASSERT(AMesh2Corners!=nullptr);
  const std::size_t nbSquares = static_cast<std::size_t>(ASx) * ASy;
  std::vector<CDart*> S(nbSquares * 8);
  // Squares are stored with j running fastest: with ASy 2, square (2, 1) starts at (2*2+1)*8 = 40.
  auto sq = [&](int i, int j) { return &S[(static_cast<std::size_t>(i) * ASy + j) * 8]; };
  for (int i = 0; i < ASx; ++i)
    for (int j = 0; j < ASy; ++j)
      for (int k = 0; k < 8; ++k) sq(i, j)[k] = addMapDart();
  auto linkSquares = [&](auto&& dartOf) {
    for (int i = 0; i < ASx; ++i)
      for (int j = 0; j < ASy; ++j) {
        CDart* s[8];
        for (int k = 0; k < 8; ++k) s[k] = dartOf(sq(i, j)[k]);
        linkAlpha0(s[0], s[1]);
        linkAlpha0(s[2], s[3]);
        linkAlpha0(s[4], s[5]);
        linkAlpha0(s[6], s[7]);
        linkAlpha1(s[1], s[2]);
        linkAlpha1(s[3], s[4]);
        linkAlpha1(s[5], s[6]);
        linkAlpha1(s[7], s[0]);
        // Sewing comes after the alpha0 links of the square, and only towards lower i or j, where
        // the neighbour is already linked.
        if (i > 0) topoSew2(s[7], dartOf(sq(i - 1, j)[2]));
        if (j > 0) topoSew2(s[0], dartOf(sq(i, j - 1)[5]));
      }
  };
  linkSquares([](CDart* d) { return d; });
  if (A3Sewed) {
    for (int i = 0; i < ASx; ++i)
      for (int j = 0; j < ASy; ++j)
        for (int k = 0; k < 8; ++k) linkAlpha3(sq(i, j)[k], addMapDart());
    // The second layer repeats the same links on the alpha3 partners, so both sides of the mesh
    // match.
    linkSquares([](CDart* d) { return d->getAlpha3(); });
  }
  AMesh2Corners[0][0] = sq(0, 0)[0];
  AMesh2Corners[1][0] = sq(ASx - 1, 0)[1];
  AMesh2Corners[0][1] = sq(0, ASy - 1)[5];
  AMesh2Corners[1][1] = sq(ASx - 1, ASy - 1)[4];
}

CDart* CGMapGeneric::createTopoMesh2(int ASx, int ASy, bool A3Sewed) {
  GM_ASSERT(ASx>0);
  GM_ASSERT(ASy>0);
  CDart* corners[2][2];
  createTopoMesh2(ASx, ASy, corners, A3Sewed);
  return corners[0][0];
}

namespace {
// Pairs of darts joined by alpha2 within one cube. Alpha0 partners go to alpha0 partners, as 0 and
// 1 go to 39 and 38, so the two involutions commute.
constexpr int CUBE_ALPHA2[24][2] = {
    {0, 39},  {1, 38},  {2, 31},  {3, 30},  {4, 46},  {5, 47},  {6, 22},  {7, 23},
    {8, 34},  {9, 35},  {10, 26}, {11, 27}, {12, 43}, {13, 42}, {14, 19}, {15, 18},
    {16, 32}, {17, 33}, {20, 41}, {21, 40}, {24, 37}, {25, 36}, {28, 44}, {29, 45}};
}

// Builds cubes of 48 darts, six faces of 8, and sews each to its lower neighbours in i, j and k.
void CGMapGeneric::createTopoMesh3(int ASx, int ASy, int ASz, CDart* AMesh3Corners[2][2][2]) {
  GM_ASSERT(ASx>0);
  GM_ASSERT(ASy>0);
  GM_ASSERT(ASz>0);
  GM_ASSERT(AMesh3Corners!=nullptr);
  std::vector<CDart*> C(static_cast<std::size_t>(ASx) * ASy * ASz * 48);
  auto cube = [&](int i, int j, int k) {
    return &C[((static_cast<std::size_t>(i) * ASy + j) * ASz + k) * 48];
  };
  for (int i = 0; i < ASx; ++i)
    for (int j = 0; j < ASy; ++j)
      for (int k = 0; k < ASz; ++k)
        for (int c = 0; c < 48; ++c) cube(i, j, k)[c] = addMapDart();
  for (int i = 0; i < ASx; ++i)
    for (int j = 0; j < ASy; ++j)
      for (int k = 0; k < ASz; ++k) {
        CDart** c = cube(i, j, k);
        for (int a = 0; a < 48; a += 2) linkAlpha0(c[a], c[a + 1]);
        // Closes the face's four edges into a cycle; the face starting at b owns darts b to b+7.
        for (int f = 0; f < 6; ++f) {
          const int b = 8 * f;
          linkAlpha1(c[b], c[b + 7]);
          linkAlpha1(c[b + 2], c[b + 1]);
          linkAlpha1(c[b + 4], c[b + 3]);
          linkAlpha1(c[b + 6], c[b + 5]);
        }
        for (const auto& pair : CUBE_ALPHA2) linkAlpha2(c[pair[0]], c[pair[1]]);
        // A 3-sewing covers a whole face, so the alpha0 and alpha1 links of both faces must be in
        // place. The loop order has finished the lower cubes.
        if (i > 0) topoSew3(c[0], cube(i - 1, j, k)[8]);
        if (j > 0) topoSew3(c[16], cube(i, j - 1, k)[24]);
        if (k > 0) topoSew3(c[32], cube(i, j, k - 1)[40]);
      }
  const int X = ASx - 1, Y = ASy - 1, Z = ASz - 1;
  // Corners at low z are taken on the face starting at 32, those at high z on the face starting at
  // 40.
  AMesh3Corners[0][0][0] = cube(0, 0, 0)[32];
  AMesh3Corners[1][0][0] = cube(X, 0, 0)[33];
  AMesh3Corners[0][1][0] = cube(0, Y, 0)[37];
  AMesh3Corners[1][1][0] = cube(X, Y, 0)[36];
  AMesh3Corners[0][0][1] = cube(0, 0, Z)[40];
  AMesh3Corners[1][0][1] = cube(X, 0, Z)[41];
  AMesh3Corners[0][1][1] = cube(0, Y, Z)[45];
  AMesh3Corners[1][1][1] = cube(X, Y, Z)[44];
}

CDart* CGMapGeneric::createTopoMesh3(int ASx, int ASy, int ASz) {
  GM_ASSERT(ASx>0);
  GM_ASSERT(ASy>0);
  GM_ASSERT(ASz>0);
  CDart* corners[2][2][2];
  createTopoMesh3(ASx, ASy, ASz, corners);
  return corners[0][0][0];
}

} // namespace GMap3d
