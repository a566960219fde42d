/*
 * Walks a border depth first with a stack, starting at a dart free in the border dimension. Darts
 * are marked when pushed, so none is queued twice.
 */
#include "gmap/kernel/coverage.h"

namespace GMap3d {

CBasicBorderCoverage::CBasicBorderCoverage(CGMapBasic* AMap, CDart* ADart1, int AMarkNumber,
                                           int ADimension)
    : CCursorCoverage(AMap, ADart1), FMarkNumber(AMarkNumber), FBorderDim(ADimension) {
  GM_ASSERT(FMap->isFree(ADart1, ADimension));
  FMap->setMark(ADart1, AMarkNumber);
}

void CBasicBorderCoverage::operator++() {
  GM_ASSERT(cont());
  CDart* c = FDartCurrent;
  const int b = FBorderDim;
  FPrevOp = OP_JUMP;
  if (b >= 1) {
    CDart* n = c;
    do {
      n = n->getAlpha(b - 1)->getAlpha(b);
    } while (!n->isFree(b) && !n->isFree(b - 1) && n != c);
    if (!FMap->isMarked(n, FMarkNumber) && n->isFree(b)) {
      push(n);
      FPrevOp = OP_TURN_AROUND;
    }
  }
  for (int i = 3; i >= 0; --i) {
    // With b = 2 only alpha0 is followed; with b = 3, alpha1 and then alpha0.
    if (i == b - 1 || i == b || i == b + 1) continue;
    CDart* n = c->getAlpha(i);
    if (!FMap->isMarked(n, FMarkNumber)) {
      push(n);
      FPrevOp = static_cast<TOperationState>(OP_ALPHA0 + i);
    }
  }
  if (FToTreat.empty()) {
    FPrevOp = OP_END;
    FDartCurrent = nullptr;
  } else {
    // The last dart pushed is popped first, so FPrevOp names its step; without a push it stays
    // OP_JUMP.
    FDartCurrent = FToTreat.back();
    FToTreat.pop_back();
  }
}

} // namespace GMap3d
