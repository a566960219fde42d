// The map with the generic topological operations: composed involutions,
// selections, borders, characteristics, degrees, merging, meshes,
// primitives, insertion and polylines.
#pragma once

#include <string>

#include "gmap/kernel/gmap.h"
#include "gmap/kernel/vertex.h"

namespace GMap3d {

// Builds topological operations on the links, marks and sewing of CGMap. The composed involutions
// below are the steps for moving from dart to dart; most other operations take a starting dart
// with a dimension or an orbit code, or a mark that holds a selection. Operations taking a mark
// number work with marks reserved from the base class, and functions that create shapes answer a
// dart from which the rest can be reached.
class CGMapGeneric : public CGMap {
public:
  CGMapGeneric() = default;
  ~CGMapGeneric() override = default;

  // Composed involutions, applied from left to right.
  CDart* alpha01(CDart* ADart) const { return ADart->getAlpha0()->getAlpha1(); }
  // Each link is followed without a test, so ADart must not be null and every step must give a
  // dart, also where a dart is free. A name that reads the same both ways is its own inverse:
  // applying alpha010 twice cancels pair by pair and returns to ADart.
  CDart* alpha010(CDart* ADart) const { return ADart->getAlpha0()->getAlpha1()->getAlpha0(); }
  // Two steps of alpha01, which goes to the other end of the edge and then to the next edge of the
  // face. In a closed square, two calls of alpha0101 make four steps and come back to the starting
  // dart.
  CDart* alpha0101(CDart* ADart) const { return ADart->getAlpha0()->getAlpha1()->getAlpha0()->getAlpha1(); }
  CDart* alpha01010(CDart* ADart) const { return ADart->getAlpha0()->getAlpha1()->getAlpha0()->getAlpha1()->getAlpha0(); }
  CDart* alpha0101210(CDart* ADart) const { return ADart->getAlpha0()->getAlpha1()->getAlpha0()->getAlpha1()->getAlpha2()->getAlpha1()->getAlpha0(); }
  CDart* alpha01021(CDart* ADart) const { return ADart->getAlpha0()->getAlpha1()->getAlpha0()->getAlpha2()->getAlpha1(); }
  CDart* alpha0102101(CDart* ADart) const { return ADart->getAlpha0()->getAlpha1()->getAlpha0()->getAlpha2()->getAlpha1()->getAlpha0()->getAlpha1(); }
  CDart* alpha010212(CDart* ADart) const { return ADart->getAlpha0()->getAlpha1()->getAlpha0()->getAlpha2()->getAlpha1()->getAlpha2(); }
  // Its inverse is the name read backwards, alpha210, because each alpha undoes itself:
  // alpha210(alpha012(d)) is d wherever the links are symmetric.
  CDart* alpha012(CDart* ADart) const { return ADart->getAlpha0()->getAlpha1()->getAlpha2(); }
  CDart* alpha0121(CDart* ADart) const { return ADart->getAlpha0()->getAlpha1()->getAlpha2()->getAlpha1(); }
  CDart* alpha0123(CDart* ADart) const { return ADart->getAlpha0()->getAlpha1()->getAlpha2()->getAlpha3(); }
  CDart* alpha012321(CDart* ADart) const { return ADart->getAlpha0()->getAlpha1()->getAlpha2()->getAlpha3()->getAlpha2()->getAlpha1(); }
  // In a valid generalized map alpha0 followed by alpha2 is itself an involution, so alpha02 and
  // alpha20 give the same dart. This may not hold yet while links are being set one dart at a
  // time.
  CDart* alpha02(CDart* ADart) const { return ADart->getAlpha0()->getAlpha2(); }
  // Equals alpha2 in a valid map, because alpha0 and alpha2 commute. The longer path matters when
  // the link of ADart itself is not set yet but that of its alpha0 image is.
  CDart* alpha020(CDart* ADart) const { return ADart->getAlpha0()->getAlpha2()->getAlpha0(); }
  CDart* alpha021(CDart* ADart) const { return ADart->getAlpha0()->getAlpha2()->getAlpha1(); }
  CDart* alpha0210(CDart* ADart) const { return ADart->getAlpha0()->getAlpha2()->getAlpha1()->getAlpha0(); }
  CDart* alpha02101(CDart* ADart) const { return ADart->getAlpha0()->getAlpha2()->getAlpha1()->getAlpha0()->getAlpha1(); }
  CDart* alpha02121(CDart* ADart) const { return ADart->getAlpha0()->getAlpha2()->getAlpha1()->getAlpha2()->getAlpha1(); }
  CDart* alpha023(CDart* ADart) const { return ADart->getAlpha0()->getAlpha2()->getAlpha3(); }
  CDart* alpha03(CDart* ADart) const { return ADart->getAlpha0()->getAlpha3(); }
  // Equals alpha3 in a valid map for the same reason as alpha020, since alpha0 and alpha3 commute.
  CDart* alpha030(CDart* ADart) const { return ADart->getAlpha0()->getAlpha3()->getAlpha0(); }
  // The inverse of alpha01: it walks a face the other way round.
  CDart* alpha10(CDart* ADart) const { return ADart->getAlpha1()->getAlpha0(); }
  CDart* alpha101(CDart* ADart) const { return ADart->getAlpha1()->getAlpha0()->getAlpha1(); }
  CDart* alpha1010(CDart* ADart) const { return ADart->getAlpha1()->getAlpha0()->getAlpha1()->getAlpha0(); }
  CDart* alpha10101(CDart* ADart) const { return ADart->getAlpha1()->getAlpha0()->getAlpha1()->getAlpha0()->getAlpha1(); }
  CDart* alpha1010101(CDart* ADart) const { return ADart->getAlpha1()->getAlpha0()->getAlpha1()->getAlpha0()->getAlpha1()->getAlpha0()->getAlpha1(); }
  CDart* alpha1012(CDart* ADart) const { return ADart->getAlpha1()->getAlpha0()->getAlpha1()->getAlpha2(); }
  CDart* alpha10121(CDart* ADart) const { return ADart->getAlpha1()->getAlpha0()->getAlpha1()->getAlpha2()->getAlpha1(); }
  CDart* alpha101201(CDart* ADart) const { return ADart->getAlpha1()->getAlpha0()->getAlpha1()->getAlpha2()->getAlpha0()->getAlpha1(); }
  CDart* alpha1012101(CDart* ADart) const { return ADart->getAlpha1()->getAlpha0()->getAlpha1()->getAlpha2()->getAlpha1()->getAlpha0()->getAlpha1(); }
  CDart* alpha101232(CDart* ADart) const { return ADart->getAlpha1()->getAlpha0()->getAlpha1()->getAlpha2()->getAlpha3()->getAlpha2(); }
  CDart* alpha102(CDart* ADart) const { return ADart->getAlpha1()->getAlpha0()->getAlpha2(); }
  CDart* alpha1021(CDart* ADart) const { return ADart->getAlpha1()->getAlpha0()->getAlpha2()->getAlpha1(); }
  // Turns around the vertex within one volume, first to the other edge of the face and then to the
  // adjacent face. alpha21 turns the opposite way.
  CDart* alpha12(CDart* ADart) const { return ADart->getAlpha1()->getAlpha2(); }
  CDart* alpha121(CDart* ADart) const { return ADart->getAlpha1()->getAlpha2()->getAlpha1(); }
  CDart* alpha1210(CDart* ADart) const { return ADart->getAlpha1()->getAlpha2()->getAlpha1()->getAlpha0(); }
  CDart* alpha12101(CDart* ADart) const { return ADart->getAlpha1()->getAlpha2()->getAlpha1()->getAlpha0()->getAlpha1(); }
  CDart* alpha1212(CDart* ADart) const { return ADart->getAlpha1()->getAlpha2()->getAlpha1()->getAlpha2(); }
  CDart* alpha123(CDart* ADart) const { return ADart->getAlpha1()->getAlpha2()->getAlpha3(); }
  CDart* alpha1232(CDart* ADart) const { return ADart->getAlpha1()->getAlpha2()->getAlpha3()->getAlpha2(); }
  CDart* alpha12321(CDart* ADart) const { return ADart->getAlpha1()->getAlpha2()->getAlpha3()->getAlpha2()->getAlpha1(); }
  CDart* alpha123210(CDart* ADart) const { return ADart->getAlpha1()->getAlpha2()->getAlpha3()->getAlpha2()->getAlpha1()->getAlpha0(); }
  // In a valid map alpha1 and alpha3 commute, so alpha13 and alpha31 lead to the same dart.
  CDart* alpha13(CDart* ADart) const { return ADart->getAlpha1()->getAlpha3(); }
  CDart* alpha20(CDart* ADart) const { return ADart->getAlpha2()->getAlpha0(); }
  CDart* alpha201(CDart* ADart) const { return ADart->getAlpha2()->getAlpha0()->getAlpha1(); }
  CDart* alpha21(CDart* ADart) const { return ADart->getAlpha2()->getAlpha1(); }
  CDart* alpha210(CDart* ADart) const { return ADart->getAlpha2()->getAlpha1()->getAlpha0(); }
  CDart* alpha2101(CDart* ADart) const { return ADart->getAlpha2()->getAlpha1()->getAlpha0()->getAlpha1(); }
  CDart* alpha21012(CDart* ADart) const { return ADart->getAlpha2()->getAlpha1()->getAlpha0()->getAlpha1()->getAlpha2(); }
  CDart* alpha210123(CDart* ADart) const { return ADart->getAlpha2()->getAlpha1()->getAlpha0()->getAlpha1()->getAlpha2()->getAlpha3(); }
  CDart* alpha212(CDart* ADart) const { return ADart->getAlpha2()->getAlpha1()->getAlpha2(); }
  CDart* alpha2121(CDart* ADart) const { return ADart->getAlpha2()->getAlpha1()->getAlpha2()->getAlpha1(); }
  // Turns around the edge, first to the adjacent face of the volume and then to the volume across
  // it. alpha32 turns the opposite way.
  CDart* alpha23(CDart* ADart) const { return ADart->getAlpha2()->getAlpha3(); }
  CDart* alpha231(CDart* ADart) const { return ADart->getAlpha2()->getAlpha3()->getAlpha1(); }
  CDart* alpha2310(CDart* ADart) const { return ADart->getAlpha2()->getAlpha3()->getAlpha1()->getAlpha0(); }
  CDart* alpha2321(CDart* ADart) const { return ADart->getAlpha2()->getAlpha3()->getAlpha2()->getAlpha1(); }
  CDart* alpha232101(CDart* ADart) const { return ADart->getAlpha2()->getAlpha3()->getAlpha2()->getAlpha1()->getAlpha0()->getAlpha1(); }
  CDart* alpha30(CDart* ADart) const { return ADart->getAlpha3()->getAlpha0(); }
  CDart* alpha3012(CDart* ADart) const { return ADart->getAlpha3()->getAlpha0()->getAlpha1()->getAlpha2(); }
  CDart* alpha30120(CDart* ADart) const { return ADart->getAlpha3()->getAlpha0()->getAlpha1()->getAlpha2()->getAlpha0(); }
  CDart* alpha302(CDart* ADart) const { return ADart->getAlpha3()->getAlpha0()->getAlpha2(); }
  CDart* alpha31(CDart* ADart) const { return ADart->getAlpha3()->getAlpha1(); }
  CDart* alpha32(CDart* ADart) const { return ADart->getAlpha3()->getAlpha2(); }
  CDart* alpha3201(CDart* ADart) const { return ADart->getAlpha3()->getAlpha2()->getAlpha0()->getAlpha1(); }
  CDart* alpha321(CDart* ADart) const { return ADart->getAlpha3()->getAlpha2()->getAlpha1(); }
  CDart* alpha321012(CDart* ADart) const { return ADart->getAlpha3()->getAlpha2()->getAlpha1()->getAlpha0()->getAlpha1()->getAlpha2(); }
  CDart* alpha323(CDart* ADart) const { return ADart->getAlpha3()->getAlpha2()->getAlpha3(); }

  // Reads the dart directly, without the in-use assertion that getDirectInfo makes on the slot.
  // The cast is valid only if the slot was filled with a CDart pointer, so a slot must not mix
  // darts with other data, and a slot never written must not be read.
  CDart* getDirectInfoAsDart(CDart* ADart, int ADirectIndex) const {
    GM_ASSERT(ADart!=nullptr);
    return static_cast<CDart*>(ADart->getDirectInfo(ADirectIndex));
  }

  // Virtual slots 5 to 20.
  virtual void stopUp(CDart* ADart, int ADim);
  virtual CDart* insertVertex(CDart* ADart);
  virtual CDart* insertEdge(CDart* ADart1, CDart* ADart2);
  // canInsertFace takes the same mark and crossing flag. Give both calls the same values, and note
  // that its flag defaults to true while this one has to be spelled out.
  virtual CDart* insertFace(CDart* ADart, int AMarkNumber, bool ANoCrossedVolume);
  virtual CDart* triangulateEdge(CDart* ADart);
  virtual CDart* triangulateFace(CDart* ADart);
  virtual CDart* triangulateVolume(CDart* ADart);
  virtual CDart* quadrangulateFace(CDart* ADart, bool AInsertVertices);
  // Virtual, unlike topoExtrude, so a derived map can replace it. Both mark arguments are mark
  // numbers rather than flags, and an int converts silently to bool, so the compiler does not
  // catch arguments given in the wrong order.
  virtual CDart* extrudeByNormal(CDart* ADart, int ADim, bool AExtrudeWithAdjacentSews,
                                 TCoordinate ACoef, int AMarkToExtrude, int AMarkExtruded);
  // APath is a dart of the polyline to follow, not a list of positions. canExtrudeByPath takes the
  // same dart, dimension and path, and can be asked first.
  virtual CDart* extrudeByPath(CDart* ADart, int ADim, CDart* APath,
                               bool AExtrudeWithAdjacentSews, int AMarkExtruded,
                               int ADirectInfoAlpha);
  virtual int extrudeByPathMarkedCells(int AMarkNumber, int ADim, CDart* APath,
                                       bool AExtrudeWithAdjacentSews);
  virtual CDart* createRevolutionPath(bool AClosed, int ANbEdges);
  // Takes the closing flag and the edge count that createRevolutionPath also takes, in the same
  // order; canExtrudeByRevolution needs only the flag.
  virtual CDart* extrudeByRevolution(CDart* ADart, int ADim, bool AClosed, int ANbEdges,
                                     bool AExtrudeWithAdjacentSews, int AMarkExtruded,
                                     int ADirectInfoAlpha);
  virtual int extrudeByRevolutionMarkedCells(int AMarkNumber, int ADim, bool AClosed,
                                             int ANbEdges, bool AExtrudeWithAdjacentSews);
  virtual void markCellsToBeExtrudedByNormal(int ADim, int AMarkNumberSrce,
                                             int AMarkNumberDest);
  // The two slots must be distinct and reserved, for instance by two CDirectInfoGuard objects that
  // live until the call returns.
  virtual int thickenMarkedDarts(int AMarkNumber, int ADirectInfo1, int ADirectInfo2);

  // Topological extrusion. A half-cell of dimension ADim is ORBIT_INF[ADim]
  // (the orbit of alpha3 for a vertex when it is copied); it can be extruded
  // directly when it is free for alpha_ADim, or when its alpha_ADim images
  // carry AMarkNumber (>= 0).
  bool canExtrudeHalfCell(CDart* ADart, int ADim, int AMarkNumber = -1);
  bool canExtrudeCell(CDart* ADart, int ADim);
  // The smallest dimension that can be extruded at ADart, 3 for none.
  int getExtrusionDimension(CDart* ADart);
  // Extrudes the cell once and answers a dart of the new top cell. A cell
  // whose half-cell cannot be extruded directly is first copied across
  // alpha_(ADim+1). With AExtrudeWithAdjacentSews the new cell is sewn to
  // the cells extruded before it (those carrying AMarkExtruded); slot
  // ADirectInfoAlpha, when >= 0, holds the alpha_ADim images of before any
  // extrusion.
  CDart* topoExtrude(CDart* ADart, int ADim, bool AExtrudeWithAdjacentSews, int AMarkExtruded,
                     int ADirectInfoAlpha);
  // Told apart from the overload below by its four arguments against five. A mark given third in a
  // four-argument call would silently become the bool: -1 turns into true.
  int extrudeByNormalMarkedCells(int AMarkNumber, int ADim, bool AExtrudeWithAdjacentSews,
                                 TCoordinate ACoef);
  // The selection extrusion: AMarkTreatedCells (or -1) records the cells
  // already extruded by the earlier dimensions of an intuitive extrusion.
  int extrudeByNormalMarkedCells(int AMarkNumber, int ADim, int AMarkTreatedCells,
                                 bool AExtrudeWithAdjacentSews, TCoordinate ACoef);
  // Takes no dimension, unlike extrudeByNormalMarkedCells, so the caller does not say which kind
  // of cell the marked darts stand for.
  int intuitiveExtrudeByNormalMarkedCells(int AMarkNumber, bool AExtrudeWithAdjacentSews,
                                          TCoordinate ACoef);
  // Whether the polyline of APath ends at its vertex (APath, or its alpha1
  // image, is free for alpha0, or APath is free for alpha1).
  bool isPathOpenAt(CDart* APath) const;
  bool canExtrudeByPath(CDart* ADart, int ADim, CDart* APath);
  bool canExtrudeByRevolution(CDart* ADart, int ADim, bool AClosed);
  // Counterpart of createRevolutionPath, to be given a dart of the path that it made.
  void destroyRevolutionPath(CDart* ADart);

  // Triangulation and quadrangulation.
  CDart* triangulate(CDart* ADart, int ADim);
  // Works on a selection where triangulate works on the cell of one dart. The selection is only a
  // mark, so the caller keeps the duty of clearing and freeing it.
  int triangulateMarkedCells(int AMarkNumber, int ADim);
  bool canQuadrangulateFace(CDart* ADart, bool AInsertVertices);
  int quadrangulateMarkedFaces(int AMarkNumber, bool AInsertVertices);

  // Marks, selections and orientation.
  void markOrbit(CDart* ADart, TOrbit AOrbit, int AMarkNumber);
  // Undoes markOrbit only while the orbit has not changed. If a link is cut in between, the darts
  // on the far side are no longer in the orbit of ADart and keep their mark; if cells are sewn,
  // the orbit grows and takes in darts marked by others.
  void unmarkOrbit(CDart* ADart, TOrbit AOrbit, int AMarkNumber);
  // A mark has to be clear on every dart before freeMark, because getNewMark lends the number
  // again without clearing it.
  void unmarkAll(int AMarkNumber);
  bool isWholeCellMarked(CDart* ADart, TOrbit AOrbit, int AMarkNumber);
  // Keeps the selection and the result in two marks, so the selection can still be used
  // afterwards; the overload below has one mark for both.
  int markIncidentCells(TOrbit AOrbit, int AMarkNumberSrce, int AMarkNumberDest);
  int markIncidentCells(TOrbit AOrbit, int AMarkNumber);
  void halfMarkOrbit(CDart* ADart, TOrbit AOrbit, int AMarkNumber);
  void halfUnmarkOrbit(CDart* ADart, TOrbit AOrbit, int AMarkNumber);
  void halfMarkIncidentCells(TOrbit AOrbit, int AMarkNumberSrce, int AMarkNumberDest);
  void halfMarkIncidentCells(TOrbit AOrbit, int AMarkNumber);
  // An orbit is orientable when its darts can be split into two classes so that every link between
  // distinct darts joins one class to the other. A loop made of an odd number of such links rules
  // this out: going round it would put a dart in both classes.
  bool isOrientable(CDart* ADart, TOrbit AOrbit);
  // Two darts have the same orientation when an even number of links leads from one to the other.
  // For example alpha01(d) is on the side of d, and alpha0(d) on the other side if the orbit is
  // orientable. In an orbit that is not orientable the two sides merge.
  bool belongToSameOrientedOrbit(CDart* ADart1, CDart* ADart2, TOrbit AOrbit);
  void markInterior(CDart* ADart, int ADimension, int AMarkBorder, int AMarkInterior = -1);
  void markIntersection(int AMarkNumber1, int AMarkNumber2, TOrbit AOrbit1, TOrbit AOrbit2,
                        int AMarkResult, bool AExtendFirst);
  // The dart pointers are optional and default to null. There is room for three darts only, so use
  // the returned number, not these pointers, to tell how large the selection is.
  int getMarkedCells(TOrbit AOrbit, int AMarkNumber, CDart* ALastMarked = nullptr,
                     CDart** ADart1 = nullptr, CDart** ADart2 = nullptr,
                     CDart** ADart3 = nullptr);
  // In each of these pairs the source mark comes first and the destination second. Both are plain
  // ints, so swapped arguments compile and change the wrong mark.
  void markCopy(int AMarkNumberFrom, int AMarkNumberTo);
  // Limited to the orbit of ADart, where the overload with two arguments concerns the whole map.
  // Both marks must be in use, as the base class asserts whenever it tests or sets one.
  void markCopy(int AMarkNumberFrom, int AMarkNumberTo, CDart* ADart, TOrbit AOrbit);
  void markAdd(int AMarkNumberFrom, int AMarkNumberTo);
  void markAdd(int AMarkNumberFrom, int AMarkNumberTo, CDart* ADart, TOrbit AOrbit);
  void markAnd(int AMarkNumberFrom, int AMarkNumberTo);
  void markAnd(int AMarkNumberFrom, int AMarkNumberTo, CDart* ADart, TOrbit AOrbit);
  void markSub(int AMarkNumberFrom, int AMarkNumberTo);
  void markSub(int AMarkNumberFrom, int AMarkNumberTo, CDart* ADart, TOrbit AOrbit);
  void markMove(int AMarkNumberFrom, int AMarkNumberTo);
  void markMove(int AMarkNumberFrom, int AMarkNumberTo, CDart* ADart, TOrbit AOrbit);

  // Borders, border sewing and closing.
  int getBorderDimension(CDart* ADart);
  bool markBorders(int AMarkNumber, int ADim);
  bool markBorders(int AMarkNumber);
  // Takes the same arguments as borderTopoSew and borderSew. Pass the same values to the test and
  // to the sewing, including the last one, which is easily forgotten because it has a default.
  bool canSewBorders(CDart* ADart1, CDart* ADart2, int ADim, int An = 0);
  void borderTopoSew(CDart* ADart1, CDart* ADart2, int ADim, int An = 0);
  void borderSew(CDart* ADart1, CDart* ADart2, int ADim, int An = 0);
  void border2TopoSew(CDart* ADart1, CDart* ADart2, int An = 0);
  void border2Sew(CDart* ADart1, CDart* ADart2, int An = 0);
  // Takes no dimension and answers a bool, whereas borderSew answers nothing; test the result
  // before relying on the darts being sewn.
  bool intuitiveBorderSew(CDart* ADart1, CDart* ADart2, int An = 0);
  int stopUpMarkedBorders(int AMarkNumber, int ADim);
  int intuitiveStopUpMarkedBorders(int AMarkNumber);

  // Characteristics, surface names and integrity checks.
  void countCells(CDart* ADart, TOrbit AOrbit, int* ANbVertices, int* ANbEdges, int* ANbFaces,
                  int* ANbVolumes, int* ANbCC, int* ANbDarts = nullptr);
  void countBorders(CDart* ADart, TOrbit AOrbit, int* ANb0Borders, int* ANb1Borders,
                    int* ANb2Borders, int* ANb3Borders);
  // The selection is given by a mark instead of a dart and an orbit. Only ANbDarts has a default;
  // the other counters must be written out at each call, and as they all have the same type, their
  // order is not checked by the compiler.
  void countCells(int AMarkNumber, int* ANbVertices, int* ANbEdges, int* ANbFaces,
                  int* ANbVolumes, int* ANbCC, int* ANbDarts = nullptr);
  void countBorders(int AMarkNumber, int* ANb0Borders, int* ANb1Borders, int* ANb2Borders,
                    int* ANb3Borders);
  void getGlobalCharacteristics(int* ANbDarts, int* ANbVertices, int* ANbEdges, int* ANbFaces,
                                int* ANbVolumes, int* ANbCC, int* ANb0Borders, int* ANb1Borders,
                                int* ANb2Borders, int* ANb3Borders);
  // The Euler characteristic of a closed surface is its vertices minus its edges plus its faces.
  // The surface of a cube gives 8 - 12 + 6 = 2, and a torus cut into 4 by 3 squares gives 12 - 24
  // + 12 = 0.
  void getSurfaceCharacteristics(CDart* ADart, int* ANbDarts, int* ANbVertices, int* ANbEdges,
                                 int* ANbFaces, int* ANb0Borders, int* ANb1Borders,
                                 int* ANb2Borders, int* ANb2BordersWhenClosed, int* AEuler,
                                 int* AOrient, int* AGenus);
  // Latin-1 text.
  std::string getSurfaceName(int AB2, int AQ, int AG);
  bool isConnex();
  // A valid generalized map of dimension 3 needs each alpha to be an involution, and alpha02,
  // alpha03 and alpha13 to be involutions as well. linkAlpha keeps the first rule only for darts
  // that were free, and does nothing for the second, so code that links darts by hand has to link
  // the whole cell.
  bool checkTopology();
  bool checkEmbeddings(TOrbit AOrbit, TAttributeId AAttributeType, bool AMustBeEmbedded = true);
  bool isIClosedOrbit(CDart* ADart, int ADimension, TOrbit AOrbit);
  bool isIFreeOrbit(CDart* ADart, int ADimension, TOrbit AOrbit);

  // Degrees.
  int degree(CDart* ADart, int ACellDim, int ABoundingCell = 4);
  bool isLocalDegreeTwoSup(CDart* ADart, int ACellDim);
  bool isLocalDegreeTwoInf(CDart* ADart, int ACellDim);

  // Merging, isolating and deleting.
  int getMergeDimension(CDart* ADart);
  // Ask this with the same darts and dimension before merge, which answers nothing and so cannot
  // report a refusal to its caller.
  bool canMerge(CDart* ADart1, CDart* ADart2, int ADim);
  // When ADeleteDarts is true, treat pointers into the merged cells as possibly dangling, ADart1
  // and ADart2 included. To find out whether a dart survived, note its serial number beforehand
  // and ask isDart, which does not dereference a dead pointer.
  void merge(CDart* ADart1, CDart* ADart2, int ADim, bool ADeleteDarts);
  int isolateMarkedCells(int AMarkNumber, int ADim, bool ADeleteDarts, bool AVerify,
                         int AMarkTreated);
  // The short form leaves out AVerify and AMarkTreated. Both forms take the marked cells of one
  // dimension, while intuitiveIsolateMarkedCells takes none.
  int isolateMarkedCells(int AMarkNumber, int ADim, bool ADeleteDarts);
  int intuitiveIsolateMarkedCells(int AMarkNumber, bool ADeleteDarts);
  void markCellsToBeIsolated(int AMarkNumberSrce, int ADim, int AMarkNumberDest,
                             int AMarkTreated);
  int mergeMarkedCells(int AMarkNumber, int ADim, bool ADeleteDarts);
  int intuitiveMergeMarkedCells(int AMarkNumber, bool ADeleteDarts);
  // Darts kept by the caller may be gone afterwards. A walk of the list must not continue from
  // such a dart, and the first dart has to be asked for again.
  int deleteMarkedDarts(int AMarkNumber);

  // Topological meshes.
  void createTopoMesh1(int ASx, CDart* AMesh1Corners[2], CDart* AMeshDart = nullptr);
  // Answers one dart instead of filling corners. A call with a literal nullptr as second argument
  // is ambiguous, since it fits both the corner array and AMeshDart; leave the argument out
  // instead.
  CDart* createTopoMesh1(int ASx, CDart* AMeshDart = nullptr);
  // The caller provides the corner array, four dart pointers here. An array parameter is passed as
  // a pointer, so the compiler checks the inner size of 2 but not the outer one.
  void createTopoMesh2(int ASx, int ASy, CDart* AMesh2Corners[2][2], bool A3Sewed = false);
  CDart* createTopoMesh2(int ASx, int ASy, bool A3Sewed = false);
  // The corner array holds 2 x 2 x 2 = 8 dart pointers, one for each corner of the block.
  void createTopoMesh3(int ASx, int ASy, int ASz, CDart* AMesh3Corners[2][2][2]);
  CDart* createTopoMesh3(int ASx, int ASy, int ASz);

  // Topological primitives.
  CDart* createTopoTriangle();
  // In a generalized map a closed polygon has two darts for each edge, one at each end: 6 for a
  // triangle and 8 for a square. A closed cube therefore has 6 x 8 = 48.
  CDart* createTopoSquare();
  CDart* createTopoPolygon(int An);
  CDart* createTopoOpenedPole(int An);
  CDart* createTopoPole(int An);
  // Gives back a dart through each of the two border pointers, for callers that go on to work at
  // both ends; the overload below answers a single dart.
  void createTopoTube(int AMeridians, int AParallels, CDart** ABorder1, CDart** ABorder2);
  CDart* createTopoTube(int AMeridians, int AParallels);
  void createTopoSphere(int AMeridians, int AParallels, CDart** ASouthPole, CDart** ANorthPole);
  CDart* createTopoSphere(int AMeridians, int AParallels);
  void createTopoCylinder(int AMeridians, int AParallels, CDart** ABorder1, CDart** ABorder2,
                          bool AClose1 = true, bool AClose2 = true);
  // To leave the first end open only, pass false and then true; giving one flag sets AClose1 and
  // keeps AClose2 at true.
  CDart* createTopoCylinder(int AMeridians, int AParallels, bool AClose1 = true,
                            bool AClose2 = true);
  void createTopoPyramid(int AMeridians, int AParallels, CDart** ABaseDart, CDart** APoleDart,
                         bool ACloseBase = true);
  // A call with a single dart pointer after the sizes lands here, not in the overload above, which
  // needs both: the pointer converts to true for ACloseBase and is not filled in.
  CDart* createTopoPyramid(int AMeridians, int AParallels, bool ACloseBase = true);
  void createTopoTorus(int AMeridians, int AParallels, CDart** AEquator);
  CDart* createTopoTorus(int AMeridians, int AParallels);
  void createTopoSquareIMeshed(int ASx, int ASy, int AMeshDimension,
                               CDart* ASquareCorners[2][2]);
  // Both arrays are indexed first by three directions and then by two sides, which makes six
  // faces. AFacesCorners adds 2 x 2 corners for each face, so it holds 24 dart pointers.
  void createTopoCubeIMeshed(int ASx, int ASy, int ASz, int AMeshDimension,
                             bool ACreatedFaces[3][2], CDart* AFacesCorners[3][2][2][2]);

  // Insertion.
  int insertVertexOnMarkedEdges(int AMarkNumber);
  int insertEdgeOnMarkedFaces(int AMarkNumber, bool AMarkedVertices);
  int insertFaceOnMarkedVolumes(int AMarkNumber, bool ANoCrossedVolume, bool ACheckNbEdges,
                                bool ACheckFaceBorder);
  // Besides its bool, it returns results through the references ANext and AEven, so both arguments
  // must be variables of the caller.
  bool turnAroundVertex(CDart* ADart, bool ANoCrossedVolume, int AMarkNumber, CDart*& ANext,
                        bool& AEven);
  // The defaults are the mild ones for the two last checks, which are off unless asked for.
  // insertFaceOnMarkedVolumes takes the same two flags without defaults, so pass equal values when
  // the answers have to agree.
  bool canInsertFace(CDart* ADart, int AMarkNumber, bool ANoCrossedVolume = true,
                     bool ACheckNbEdges = false, bool ACheckFaceBorder = false);

  // Polylines.
  bool isIsolatedPolyline(CDart* ADart);
  bool isClosedPolyline(CDart* ADart);
  // An open polyline has one vertex more than it has edges, a closed one as many: three edges give
  // 4 vertices when open and 3 when closed.
  int getNbPolylineVertices(CDart* ADart);
  int getNbPolylineEdges(CDart* ADart, bool ACountHalfEdges = false);
  // Checks that the polyline is isolated at each call, by a walk of it all. Building 1000 edges
  // one at a time this way would visit about 500,000 edges in total, which is why code in this
  // class hierarchy that makes a polyline uses prolongIsolatedPolyline.
  CDart* prolongPolyline(CDart* ADart);
  CDart* shortenPolyline(CDart* ADart);
  CDart* closePolyline(CDart* ADart);

protected:
  // prolongPolyline without checking that the polyline is isolated, for a
  // polyline being made, which is by construction (checking walks it all).
  CDart* prolongIsolatedPolyline(CDart* ADart);

private:
  // A template whose body is not in the class, so it must be defined wherever it is instantiated.
  // Being private, it is called only by members of this class, and the definition can stay in the
  // one source file that uses it.
  template <class F>
  void markCombine(int AMarkNumberFrom, int AMarkNumberTo, F&& AOperation);
  template <class F>
  void markCombine(int AMarkNumberFrom, int AMarkNumberTo, CDart* ADart, TOrbit AOrbit,
                   F&& AOperation);
  bool isMarkedEdge(CDart* ADart, int AMarkNumber, bool ANoCrossedVolume);
};

} // namespace GMap3d
