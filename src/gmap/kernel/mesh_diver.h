// Mesh divers: positions of the vertices of regular 1-, 2- and 3-grids.
#pragma once

#include <vector>

#include "gmap/kernel/kernel_assert.h"
#include "gmap/kernel/vertex.h"

namespace GMap3d {

// Holds the grid size and the current index along x, and keeps two weights in step with that
// index. FKx1 is the fraction of the way along the axis and FKx0 is its complement. A caller sets
// the index, then asks computeCurrentVertex for the point. Before the first setIx both weights are
// 0.
class CMesh1Diver {
public:
  explicit CMesh1Diver(int ASx) : FSx(ASx) { GM_ASSERT(ASx>=0); }
  virtual ~CMesh1Diver() = default;
  virtual void setIx(int AIx) {
    GM_ASSERT(0<=AIx && AIx<=FSx);
    FIx = AIx;
    // With FSx = 4 and AIx = 1 the weights become 0.25 and 0.75. A grid of size 0 has one
    // position, index 0; the test avoids 0/0 and leaves both weights at 0, so their sum is then 0
    // and not 1.
    FKx1 = FSx == 0 ? 0 : static_cast<TCoordinate>(AIx) / static_cast<TCoordinate>(FSx);
    FKx0 = FSx == 0 ? 0 : 1 - FKx1;
  }
  virtual CVertex computeCurrentVertex() const = 0;
  int getSx() const { return FSx; }

protected:
  int FSx;
  int FIx = 0;
  TCoordinate FKx0 = 0, FKx1 = 0;
};

// Adds a y axis that moves independently of x: setIy touches only the y fields, so an inner loop
// can step one index while the other keeps its weights.
class CMesh2Diver : public CMesh1Diver {
public:
  CMesh2Diver(int ASx, int ASy) : CMesh1Diver(ASx), FSy(ASy) { GM_ASSERT(ASy>=0); }
  virtual void setIy(int AIy) {
    GM_ASSERT(0<=AIy && AIy<=FSy);
    FIy = AIy;
    FKy1 = FSy == 0 ? 0 : static_cast<TCoordinate>(AIy) / static_cast<TCoordinate>(FSy);
    FKy0 = FSy == 0 ? 0 : 1 - FKy1;
  }
  int getSy() const { return FSy; }

protected:
  int FSy;
  int FIy = 0;
  TCoordinate FKy0 = 0, FKy1 = 0;
};

class CMesh3Diver : public CMesh2Diver {
public:
  CMesh3Diver(int ASx, int ASy, int ASz) : CMesh2Diver(ASx, ASy), FSz(ASz) { GM_ASSERT(ASz>=0); }
  virtual void setIz(int AIz) {
    GM_ASSERT(0<=AIz && AIz<=FSz);
    FIz = AIz;
    FKz1 = FSz == 0 ? 0 : static_cast<TCoordinate>(AIz) / static_cast<TCoordinate>(FSz);
    FKz0 = FSz == 0 ? 0 : 1 - FKz1;
  }
  int getSz() const { return FSz; }

protected:
  int FSz;
  int FIz = 0;
  TCoordinate FKz0 = 0, FKz1 = 0;
};

class CMesh1BasicDiver : public CMesh1Diver {
public:
  CMesh1BasicDiver(int ASx, const CVertex& AOrigin, const CVertex& AVectorX)
      : CMesh1Diver(ASx), FOrigin(AOrigin), FVectorX(AVectorX) {}
  CVertex computeCurrentVertex() const override { return FOrigin + FKx1 * FVectorX; }

private:
  CVertex FOrigin, FVectorX;
};

class CMesh2BasicDiver : public CMesh2Diver {
public:
  CMesh2BasicDiver(int ASx, int ASy, const CVertex& AOrigin, const CVertex& AVectorX,
                   const CVertex& AVectorY)
      : CMesh2Diver(ASx, ASy), FOrigin(AOrigin), FVectorX(AVectorX), FVectorY(AVectorY) {}
  CVertex computeCurrentVertex() const override {
    // FKx1 = 0.5 and FKy1 = 1 give the origin plus half of FVectorX plus the whole of FVectorY.
    return (FOrigin + FKx1 * FVectorX) + FKy1 * FVectorY;
  }

private:
  CVertex FOrigin, FVectorX, FVectorY;
};

class CMesh3BasicDiver : public CMesh3Diver {
public:
  CMesh3BasicDiver(int ASx, int ASy, int ASz, const CVertex& AOrigin, const CVertex& AVectorX,
                   const CVertex& AVectorY, const CVertex& AVectorZ)
      : CMesh3Diver(ASx, ASy, ASz), FOrigin(AOrigin), FVectorX(AVectorX), FVectorY(AVectorY),
        FVectorZ(AVectorZ) {}
  CVertex computeCurrentVertex() const override {
    return ((FOrigin + FKx1 * FVectorX) + FKy1 * FVectorY) + FKz1 * FVectorZ;
  }

private:
  CVertex FOrigin, FVectorX, FVectorY, FVectorZ;
};

class CMesh1VectorDiver : public CMesh1Diver {
public:
  // The size is the last valid index, one less than the number of vertices: 5 vertices give
  // indices 0 to 4. An empty vector gives -1, which breaks the base constructor's precondition.
  explicit CMesh1VectorDiver(const std::vector<CVertex>& AVertices)
      : CMesh1Diver(static_cast<int>(AVertices.size()) - 1), FVertices(AVertices) {}
  CVertex computeCurrentVertex() const override {
    GM_ASSERT(FIx<=getSx());
    return FVertices[FIx];
  }

private:
  // An own copy, so the caller's vector may change or go away while the diver is in use.
  std::vector<CVertex> FVertices;
};

} // namespace GMap3d
