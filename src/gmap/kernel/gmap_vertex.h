// The map whose vertex orbits carry coordinates: the kernel's entry point.
//
// The G-map kernel (src/gmap/kernel, namespace GMap3d) is a library of its
// own below the interpreter: it includes and links nothing of it, and the
// interpreter reaches it only through its native layer (src/gmap).  It keeps
// its own style, unlike the rest of the code: classes and types CName and
// TName, parameters AName, fields FName, methods in camelCase, two-space
// indentation (its own .clang-format), and nullptr for every null pointer
// (its build refuses 0 as a null pointer).  Its failed assertions go to a
// handler the native layer may replace (kernel_assert.h).
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "gmap/kernel/gmap_generic.h"
#include "gmap/kernel/matrix.h"
#include "gmap/kernel/mesh_diver.h"
#include "gmap/kernel/streams.h"

namespace GMap3d {

// What reading the darts of a Moka stream gave (CGMapVertex::loadDarts).
struct CMokaLoad {
  enum TStatus { Loaded, UnknownFormat, BadHeader, BadDarts };
  TStatus FStatus = Loaded;
  // The darts added to the map, in record order (none unless Loaded).
  std::vector<CDart*> FDarts;
  // For BadDarts: what is wrong with the records, in English.
  std::string FReason;
};

class CGMapVertex : public CGMapGeneric {
public:
  enum TEmbedMethod { GMV_NO = 0, GMV_YES = 1, GMV_CHECK = 2 };

  CGMapVertex();
  ~CGMapVertex() override;

  // Slots 2 to 4.
  void empty() override;
  CDart* newDart() override;
  void delDart(CDart* ADart) override;
  bool isLiveDart(const CDart* ADart) const override { return FDartVertexPool.isLive(ADart); }

  // Typed reads of direct-information slots.
  CAttributeVertex* getDirectInfoAsAttributeVertex(CDart* ADart, int ADirectIndex) const {
    GM_ASSERT(ADart!=nullptr);
    return static_cast<CAttributeVertex*>(ADart->getDirectInfo(ADirectIndex));
  }
  CVertex* getDirectInfoAsVertex(CDart* ADart, int ADirectIndex) const {
    GM_ASSERT(ADart!=nullptr);
    return static_cast<CVertex*>(ADart->getDirectInfo(ADirectIndex));
  }
  TCoordinate* getDirectInfoAsCoord(CDart* ADart, int ADirectIndex) const {
    GM_ASSERT(ADart!=nullptr);
    return static_cast<TCoordinate*>(ADart->getDirectInfo(ADirectIndex));
  }

  // Vertices.
  CAttributeVertex* findVertex(CDart* ADart);
  CAttributeVertex* getVertex(CDart* ADart) const;
  void setVertex(CDart* ADart, const CVertex& AVertex);
  void setVertex(CDart* ADart, CAttributeVertex* AVertex);
  void updateVertex(CDart* ADart, const CVertex& AVertex);
  void delVertex(CDart* ADart);
  CAttributeVertex* removeVertex(CDart* ADart);
  using CGMapBasic::addMapDart;
  CDart* addMapDart(const CVertex& AVertex);

  // Burst.
  TCoordinate getBurstCoef(int ADim) const;
  void setBurstCoef(int ADim, TCoordinate ACoef);
  CVertex& getBurstVertex(CDart* ADart) const;
  CVertex computeBurstExtremity(CDart* ADart) const;

  // Slots 5 to 20 that the vertex map overrides: the new vertices get
  // positions. The path and revolution slots are not overridden (called
  // through the map they build the topology alone); the operations of the
  // same names with more parameters below place the vertices.
  void stopUp(CDart* ADart, int ADim) override;
  CDart* insertVertex(CDart* ADart) override;
  CDart* triangulateEdge(CDart* ADart) override;
  CDart* triangulateFace(CDart* ADart) override;
  CDart* triangulateVolume(CDart* ADart) override;
  CDart* quadrangulateFace(CDart* ADart, bool AInsertVertices) override;
  CDart* extrudeByNormal(CDart* ADart, int ADim, bool AExtrudeWithAdjacentSews,
                         TCoordinate ACoef, int AMarkToExtrude, int AMarkExtruded) override;
  void markCellsToBeExtrudedByNormal(int ADim, int AMarkNumberSrce, int AMarkNumberDest) override;

  // Geometric extrusion. Each layer of a path extrusion is the one below
  // moved along its path edge, turned at the corners by half the corner
  // angle (ARotateExtrudedCells), scaled to keep its width through the
  // corners (AScaleExtrudedCells) and scaled by the ratio of consecutive
  // weights, the y coordinates of the vertices of APonderationPath (an open
  // polyline, or null). The marked-cells forms may first bring the cells to
  // the start of the path, or the path to the cells (1 moves the cells, 2
  // the path, 0 nothing): a translation, and a rotation that orients the
  // cells' normal along the path.
  using CGMapGeneric::extrudeByPath;
  CDart* extrudeByPath(CDart* ADart, int ADim, CDart* APath, bool AExtrudeWithAdjacentSews,
                       bool ARotateExtrudedCells, bool AScaleExtrudedCells,
                       CDart* APonderationPath, int AMarkExtruded, int ADirectInfoAlpha);
  using CGMapGeneric::extrudeByPathMarkedCells;
  int extrudeByPathMarkedCells(int AMarkNumber, int ADim, CDart* APath,
                               bool AExtrudeWithAdjacentSews, int AInitialTranslateExtrudedCells,
                               int AInitialRotateExtrudedCells, bool ARotateExtrudedCells,
                               bool AScaleExtrudedCells, CDart* APonderationPath);
  // A path turning by AAngle degrees about the axis from AFirstVertex, in
  // ANbEdges steps; closed when AAngle is a whole number of turns.
  using CGMapGeneric::createRevolutionPath;
  CDart* createRevolutionPath(const CVertex& AAxeVertex, const CVertex& AAxeDirection,
                              const CVertex& AFirstVertex, TCoordinate AAngle, int ANbEdges);
  using CGMapGeneric::extrudeByRevolution;
  CDart* extrudeByRevolution(CDart* ADart, int ADim, const CVertex& AAxeVertex,
                             const CVertex& AAxeDirection, const CVertex& AFirstVertex,
                             TCoordinate AAngle, int ANbEdges, bool AExtrudeWithAdjacentSews,
                             bool ARotateExtrudedCells, bool AScaleExtrudedCells,
                             CDart* APonderationPath, int AMarkExtruded, int ADirectInfoAlpha);
  using CGMapGeneric::extrudeByRevolutionMarkedCells;
  int extrudeByRevolutionMarkedCells(int AMarkNumber, int ADim, const CVertex& AAxeVertex,
                                     const CVertex& AAxeDirection, TCoordinate AAngle,
                                     int ANbEdges, bool AExtrudeWithAdjacentSews,
                                     int AInitialTranslateExtrudedCells,
                                     int AInitialRotateExtrudedCells, bool ARotateExtrudedCells,
                                     bool AScaleExtrudedCells, CDart* APonderationPath);

  // Deformation of the selected vertices: those whose vertex orbit holds a
  // dart marked AMarkNumber, each moved once. A transformation starts from
  // the vertex itself, or from the CVertex that slot ADirectInfoVertex (>= 0)
  // of its owner dart points to, so that it can be redone with other
  // arguments; it is weighted by the parameter k, the TCoordinate that slot
  // ADirectInfoParam (>= 0) points to: k times the vector, the angle or the
  // factors. The function codes have the type int underneath, so that a code
  // outside the list is a value of the type and reaches the assertion.
  enum TFunctionType : int {
    FUNCTION_IDENTITY = 0,
    FUNCTION_SQUARE = 1,
    FUNCTION_EXP = 2,
    FUNCTION_LOG = 3,
    FUNCTION_SIN = 4,
    FUNCTION_COS = 5
  };
  void applyMatrix(const CTransformationMatrix& AMatrix, CDart* ADart, TOrbit AOrbit,
                   int ADirectInfoVertex = -1);
  void applyMatrix(const CTransformationMatrix& AMatrix, int AMarkNumber,
                   int ADirectInfoVertex = -1);
  void computeDistanceToVertex(int AMarkNumber, int ADirectInfoParam, const CVertex& AVertex);
  void computeDistanceToLine(int AMarkNumber, int ADirectInfoParam, const CVertex& ALineVertex,
                             const CVertex& ALineDirection);
  void computeDistanceToPlane(int AMarkNumber, int ADirectInfoParam, const CVertex& APlaneVertex,
                              const CVertex& APlaneNormal);
  void normalizeParameter(int AMarkNumber, int ADirectInfoParam, TCoordinate AMin,
                          TCoordinate AMax);
  void applyFunctionOnParameter(int AMarkNumber, int ADirectInfoParam, TFunctionType AFunction);
  void translate(int AMarkNumber, const CVertex& AVector, int ADirectInfoVertex = -1,
                 int ADirectInfoParam = -1);
  void rotate(int AMarkNumber, const CVertex& AAxeVertex, const CVertex& AAxeDirection,
              TCoordinate AAngle, int ADirectInfoVertex = -1, int ADirectInfoParam = -1);
  void scale(int AMarkNumber, const CVertex& ACenter, const CVertex& ACoef,
             int ADirectInfoVertex = -1, int ADirectInfoParam = -1);
  void scale(int AMarkNumber, const CVertex& ACenter, TCoordinate ACoef,
             int ADirectInfoVertex = -1, int ADirectInfoParam = -1);
  void axialScale(int AMarkNumber, const CVertex& AAxeVertex, const CVertex& AAxeDirection,
                  TCoordinate ACoef, int ADirectInfoVertex = -1, int ADirectInfoParam = -1);
  void planarScale(int AMarkNumber, const CVertex& APlaneVertex, const CVertex& APlaneNormal,
                   TCoordinate ACoef, int ADirectInfoVertex = -1, int ADirectInfoParam = -1);
  // Projects on the plane a x + b y + c z + d = 0 the vertex of every marked
  // dart (a vertex once per marked dart of its orbit).
  void orthoProjectOnPlane(int AMarkNumber, TCoordinate Aa, TCoordinate Ab, TCoordinate Ac,
                           TCoordinate Ad);

  // Slots 21 and 22: the Moka file format. save writes the whole map and
  // answers whether every record was written. load adds the darts of a
  // stream to the map; it answers false for an unknown format, a header
  // that does not match, or records that do not make a map (dart numbers
  // out of range, involutions that are not symmetric or do not commute,
  // two coordinates on one vertex), and then adds nothing.
  virtual bool save(std::ostream& AStream, TSaveFormat AFormat);
  virtual bool load(std::istream& AStream, TSaveFormat AFormat);
  // load, telling which darts were added or what was wrong.
  CMokaLoad loadDarts(std::istream& AStream, TSaveFormat AFormat);
  bool save(const std::string& AFilename, TSaveFormat AFormat);
  bool load(const std::string& AFilename, TSaveFormat AFormat);
  // Numbers the darts 0, 1, ... in list order, in the slot.
  void giveNumberToDarts(int ADirectIndex);
  // The first line of a file of that format, or null.
  static const char* getFileHeader(TSaveFormat AFormat);
  // The format whose header the file's first line is, binary tried first.
  static TSaveFormat getFileFormat(const std::string& AFilename);

  // Mesh divers and meshes with vertices.
  void diveMesh1(CDart* ADart, CMesh1Diver& ADiver, TEmbedMethod AEmbedMethod,
                 int AMeshDimension = 1);
  void diveMesh2(CDart* ADart, CMesh2Diver& ADiver, TEmbedMethod AEmbedMethod,
                 int AMeshDimension = 2);
  void diveMesh3(CDart* ADart, CMesh3Diver& ADiver, TEmbedMethod AEmbedMethod);
  void createMesh1(int ASx, CDart* AMesh1Corners[2], CMesh1Diver& ADiver);
  CDart* createMesh1(int ASx, CMesh1Diver& ADiver);
  CDart* createMesh1(int ASx);
  void createMesh2(int ASx, int ASy, CDart* AMesh2Corners[2][2], CMesh2Diver& ADiver);
  CDart* createMesh2(int ASx, int ASy, CMesh2Diver& ADiver);
  CDart* createMesh2(int ASx, int ASy);
  void createMesh3(int ASx, int ASy, int ASz, CDart* AMesh3Corners[2][2][2],
                   CMesh3Diver& ADiver);
  CDart* createMesh3(int ASx, int ASy, int ASz, CMesh3Diver& ADiver);
  CDart* createMesh3(int ASx, int ASy, int ASz);
  CDart* createPolyline(const std::vector<CVertex>& AVertices);

  // Geometric primitives.
  CDart* createPole(int An, const CVertex& APoleVertex);
  CDart* createOpenedPole(int An, const CVertex& APoleVertex);
  CDart* createRegularPolygon(int An);
  void createSphere(int AMeridians, int AParallels, CDart** ASouthPole, CDart** ANorthPole);
  CDart* createSphere(int AMeridians, int AParallels);
  void createCylinder(int AMeridians, int AParallels, CDart** ABorder1, CDart** ABorder2,
                      bool AClose1 = true, bool AClose2 = true);
  CDart* createCylinder(int AMeridians, int AParallels, bool AClose1 = true,
                        bool AClose2 = true);
  void createPyramid(int AMeridians, int AParallels, CDart** ABaseDart, CDart** APoleDart,
                     bool ACloseBase = true);
  CDart* createPyramid(int AMeridians, int AParallels, bool ACloseBase = true);
  void createTorus(int AMeridians, int AParallels, TCoordinate ARadiusProportion,
                   CDart** AEquator);
  CDart* createTorus(int AMeridians, int AParallels, TCoordinate ARadiusProportion);
  void createSquareIMeshed(int ASx, int ASy, int AMeshDimension, CDart* ASquareCorners[2][2]);
  CDart* createSquareIMeshed(int ASx, int ASy, int AMeshDimension);
  void createCubeIMeshed(int ASx, int ASy, int ASz, int AMeshDimension,
                         bool ACreatedFaces[3][2], CDart* AFacesCorners[3][2][2][2]);
  void createCubeIMeshed(int ASx, int ASy, int ASz, int AMeshDimension,
                         bool ACreatedFaces[3][2], CDart** ADart1, CDart** ADart2);

  // Geometry of cells.
  CVertex basicBarycenter(CDart* ADart, TOrbit AOrbit, int AOrbitMark, int ATreatedMark,
                          int ADirectInfoVertex = -1);
  CVertex barycenter(CDart* ADart, TOrbit AOrbit, int ADirectInfoVertex = -1);
  CVertex barycenter(int AMarkNumber);
  CVertex directInfoBarycenter(int ADirectInfo);
  void boundingBox(int AMarkNumber, CVertex& AMin, CVertex& AMax);
  CVertex centerOfBoundingBox(int AMarkNumber);
  void boundingBox(CDart* ADart, TOrbit AOrbit, CVertex& AMin, CVertex& AMax);
  CVertex centerOfBoundingBox(CDart* ADart, TOrbit AOrbit);
  TCoordinate orbitLength(CDart* ADart, TOrbit AOrbit);
  TCoordinate edgeLength(CDart* ADart);
  TCoordinate facePerimeter(CDart* ADart);
  TCoordinate border1Length(CDart* ADart);
  TCoordinate border2Length(CDart* ADart);
  CVertex orbitNormalVector(CDart* ADart, TOrbit AOrbit);
  CVertex edgeVector(CDart* ADart);
  CVertex edgeNormalVector(CDart* ADart);
  CVertex faceNormalVector(CDart* ADart);
  CVertex border2NormalVector(CDart* ADart);
  CVertex cellNormalVector(int ADim, CDart* ADart);
  CVertex regionNormalVector(CDart* ADart, int ADim);
  CVertex regionNormalVector(CDart* ADart, int ADim, int AMarkNumber);
  CVertex cellDimensionNormalVector(CDart* ADart, int ADim);

  // Polylines with vertices.
  using CGMapGeneric::prolongPolyline;
  CDart* prolongPolyline(CDart* ADart, const CVertex& AVertex);
  // A new isolated polyline of ANbVertices vertices, all at AVertex, made
  // as that many prolongations from nothing; the last one's dart, or null.
  CDart* createPolyline(int ANbVertices, const CVertex& AVertex);
  bool isPlanarPolyline(CDart* ADart);
  bool markNonPlanarPolylines(int AMarkNumber);

private:
  // The vertex of a dart, from a direct-information slot when one is given.
  const CVertex& vertexOf(CDart* ADart, int ADirectInfoVertex);

  // Runs ASubdivide, which answers a dart of the new vertex it makes, and
  // places that vertex at the barycentre that the orbit AOrbit of ADart had
  // before.
  template <class F>
  CDart* placeNewVertex(CDart* ADart, TOrbit AOrbit, F&& ASubdivide) {
    GM_ASSERT(ADart!=nullptr);
    const CVertex center = barycenter(ADart, AOrbit);
    CDart* result = ASubdivide();
    setVertex(result, center);
    return result;
  }

  // Extrusion along a path (gmv_extrusion.cpp). The matrix that takes a
  // layer onto the next along the path edge ending at AEdgeEnd; AIndex walks
  // the weights by AStep.
  CTransformationMatrix pathLayerMatrix(CDart* AEdgeEnd, bool ARotateExtrudedCells,
                                        bool AScaleExtrudedCells,
                                        const std::vector<TCoordinate>& AWeights, int& AIndex,
                                        int AStep);
  // The weights of APonderationPath resampled to ANbVertices path vertices;
  // AMark is free and left clear.
  std::vector<TCoordinate> pathWeights(CDart* APonderationPath, int ANbVertices, int AMark);
  // Marks AMarkCells on the half-cells of the darts marked AMarkNumber (one
  // orientation class of each with AHalfCells) and drops the cells that
  // cannot be extruded along APath, or by revolution when APath is null.
  void selectCellsToExtrude(int AMarkNumber, int ADim, bool AHalfCells, int AMarkCells,
                            CDart* APath, bool AClosed);
  // The barycentre of the vertices of the cells holding a dart marked AMarkCells.
  CVertex selectionBarycenter(int AMarkCells, int ADim);

  TCoordinate FBurstCoef[4];
  CDartPool<CDartVertex> FDartVertexPool;
};

} // namespace GMap3d
