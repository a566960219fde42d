// The map with coverages, embeddings by orbit and sewing.
#pragma once

#include <memory>

#include "gmap/kernel/coverage.h"
#include "gmap/kernel/gmap_basic.h"

namespace GMap3d {

// Adds work on whole orbits to the dart list, marks and raw links of CGMapBasic: coverages to
// visit an orbit, attributes looked up from a dart and an orbit code, and sewing for the
// dimensions 0 to 3. The base deletes its copy operations, so a map cannot be copied and has to be
// passed by reference.
class CGMap : public CGMapBasic {
public:
  CGMap() = default;
  ~CGMap() override = default;

  // Coverage factories: null for an orbit code they do not serve.
  std::unique_ptr<CCoverage> getDynamicCoverage(CDart* ADart, TOrbit AOrbit);
  // The caller owns the coverage and must test it before use, because an orbit that is not served
  // gives null.
  std::unique_ptr<CCoverage> getStaticCoverage(CDart* ADart, TOrbit AOrbit);
  // AMarkNumber should come from getNewMark or a CMarkGuard: isMarked and setMarkTo assert that
  // the mark they are given is in use.
  std::unique_ptr<CCoverage> getBasicDynamicCoverage(CDart* ADart, TOrbit AOrbit, int AMarkNumber);
  std::unique_ptr<CCoverage> getMultiDynamicCoverage(CDart* ADart, TOrbit AOrbit);

  bool isSameOrbit(CDart* ADart1, CDart* ADart2, TOrbit AOrbit);
  // AOwner: when the darts are in different orbits, the last dart owning an
  // embedding of ADart1's orbit that the orbit's dynamic coverage meets.
  bool isSameOrbit(CDart* ADart1, CDart* ADart2, TOrbit AOrbit, CDart*& AOwner);

  // Embeddings by orbit.
  CDart* getEmbeddingOwner(CDart* ADart, TOrbit AOrbit);
  CAttribute* getAttribute(CDart* ADart, TOrbit AOrbit, TAttributeId AAttributeType);
  void addAttribute(CDart* ADart, TOrbit AOrbit, CAttribute* AAttribute);
  // Hands the attribute pointer back, where deleteAttribute answers nothing; take this one when
  // the attribute is still needed afterwards.
  CAttribute* removeAttribute(CDart* ADart, TOrbit AOrbit, TAttributeId AAttributeType);
  void deleteAttribute(CDart* ADart, TOrbit AOrbit, TAttributeId AAttributeType);

  void groupAttributes(CDart* ADart1, CDart* ADart2, TMask16 AMask);
  void duplicateAttributes(CDart* ADart1, CDart* ADart2, TMask16 AMask);

  // Sewing.
  bool canSew(CDart* ADart1, CDart* ADart2, int ADimension);
  // The four shortcuts only fix the dimension, so a change to canSew reaches each of them.
  bool canSew0(CDart* ADart1, CDart* ADart2) { return canSew(ADart1, ADart2, 0); }
  bool canSew1(CDart* ADart1, CDart* ADart2) { return canSew(ADart1, ADart2, 1); }
  bool canSew2(CDart* ADart1, CDart* ADart2) { return canSew(ADart1, ADart2, 2); }
  bool canSew3(CDart* ADart1, CDart* ADart2) { return canSew(ADart1, ADart2, 3); }

  void dartSew(CDart* ADart1, CDart* ADart2, int ADimension);
  void dartSew0(CDart* ADart1, CDart* ADart2) { dartSew(ADart1, ADart2, 0); }
  void dartSew1(CDart* ADart1, CDart* ADart2) { dartSew(ADart1, ADart2, 1); }
  void dartSew2(CDart* ADart1, CDart* ADart2) { dartSew(ADart1, ADart2, 2); }
  void dartSew3(CDart* ADart1, CDart* ADart2) { dartSew(ADart1, ADart2, 3); }
  void dartUnsew(CDart* ADart, int ADimension);
  // Has no inline body, unlike dartSew0 to dartSew3, so look at its definition before assuming
  // that a change to dartUnsew reaches it.
  void dartUnsew0(CDart* ADart);
  void dartUnsew1(CDart* ADart);
  void dartUnsew2(CDart* ADart);
  void dartUnsew3(CDart* ADart);

  void topoSew(CDart* ADart1, CDart* ADart2, int ADimension);
  void topoSew0(CDart* ADart1, CDart* ADart2);
  void topoSew1(CDart* ADart1, CDart* ADart2);
  void topoSew2(CDart* ADart1, CDart* ADart2);
  void topoSew3(CDart* ADart1, CDart* ADart2);
  void topoUnsew(CDart* ADart, int ADimension);
  void topoUnsew0(CDart* ADart);
  void topoUnsew1(CDart* ADart);
  void topoUnsew2(CDart* ADart);
  void topoUnsew3(CDart* ADart);

  void sew(CDart* ADart1, CDart* ADart2, int ADimension);
  void sew0(CDart* ADart1, CDart* ADart2);
  void sew1(CDart* ADart1, CDart* ADart2);
  void sew2(CDart* ADart1, CDart* ADart2);
  void sew3(CDart* ADart1, CDart* ADart2);
  void unsew(CDart* ADart, int ADimension);
  void unsew0(CDart* ADart);
  void unsew1(CDart* ADart);
  void unsew2(CDart* ADart);
  void unsew3(CDart* ADart);

private:
  // Private, so derived maps such as CGMapGeneric cannot call it and go through the public
  // unsewing functions.
  void dartUnsewDim(CDart* ADart, int ADimension);
};

} // namespace GMap3d
