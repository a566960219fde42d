/*
 * Holds the vertex helpers that are not inline: the product of two signs, a determinant, and a
 * tab-separated text form for streams.
 */
#include "gmap/kernel/vertex.h"

#include <ostream>

namespace GMap3d {

int combineSigns(int ASign1, int ASign2) {
  GM_ASSERT(-1 <= ASign1 && ASign1 <= +1);
  GM_ASSERT(-1 <= ASign2 && ASign2 <= +1);
  if (ASign1 == 0 || ASign2 == 0) return 0;
  return ASign1 == ASign2 ? 1 : -1;
}

// Expanded along P. It is 0 for coplanar vectors, 1 for OX, OY, OZ, and changes sign when two
// arguments are swapped.
TCoordinate det(const CVertex& P, const CVertex& Q, const CVertex& R) {
  return P.getX() * (Q.getY() * R.getZ() - Q.getZ() * R.getY()) -
         P.getY() * (Q.getX() * R.getZ() - Q.getZ() * R.getX()) +
         P.getZ() * (Q.getX() * R.getY() - Q.getY() * R.getX());
}

std::ostream& operator<<(std::ostream& AStream, const CVertex& AVertex) {
  AStream << "(x=" << AVertex.getX() << "\t,y=" << AVertex.getY() << "\t,z=" << AVertex.getZ()
          << "\t)";
  return AStream;
}

} // namespace GMap3d
