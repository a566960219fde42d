// Coverages: iterators over the darts of an orbit, of a border or of a map.
//
// Dynamic coverages follow the links while walking; static ones record the
// walk at construction; basic ones walk with a mark owned by the caller and
// leave it set on every dart they reached.
#pragma once

#include <optional>
#include <type_traits>
#include <list>
#include <vector>

#include "gmap/kernel/gmap_basic.h"
#include "gmap/kernel/kernel_assert.h"
#include "gmap/kernel/orbits.h"

namespace GMap3d {

// A first-in first-out queue of darts that allocates nothing until the first
// push (std::deque allocates when constructed).
class CDartQueue {
public:
  bool empty() const { return FHead == FDarts.size(); }
  void push(CDart* ADart) { FDarts.push_back(ADart); }
  CDart* pop() { return FDarts[FHead++]; }
  // Every dart ever pushed, popped or not.
  const std::vector<CDart*>& pushed() const { return FDarts; }

private:
  std::vector<CDart*> FDarts;
  std::size_t FHead = 0;
};

// Type ids answered by CCoverage::type.
inline constexpr int COVERAGE_SELF = 0;
inline constexpr int COVERAGE_1 = 1;
inline constexpr int COVERAGE_2A = 2;
inline constexpr int COVERAGE_2B = 3;
inline constexpr int COVERAGE_3A = 4;
inline constexpr int COVERAGE_3B = 5;
inline constexpr int COVERAGE_4 = 6;
inline constexpr int COVERAGE_BORDER = 7;
inline constexpr int COVERAGE_ALL = 8;

class CCoverage {
public:
  explicit CCoverage(CGMapBasic* AMap) : FMap(AMap) { GM_ASSERT(AMap != nullptr); }
  CCoverage(const CCoverage&) = delete;
  CCoverage& operator=(const CCoverage&) = delete;
  virtual ~CCoverage() = default;

  virtual void reinit() = 0;
  virtual void operator++() = 0;
  // The current dart, then one step.
  CDart* operator++(int) {
    CDart* d = **this;
    ++*this;
    return d;
  }
  virtual bool cont() = 0;
  virtual CDart* operator*() = 0;
  virtual TOperationState prevOperationType() { return OP_UNKNOWN; }
  virtual int type() const = 0;

  CGMapBasic* getMap() const { return FMap; }

protected:
  CGMapBasic* FMap;
};

// List-based static coverages.  Their tests are cont()'s, written out: a
// call in a base would be a virtual one.
class CGenericStaticCoverage : public CCoverage {
public:
  explicit CGenericStaticCoverage(CGMapBasic* AMap) : CCoverage(AMap) {}
  void reinit() override { FIt = 0; }
  void operator++() override {
    GM_ASSERT_TEXT(FIt < FAllDarts.size(), "cont()");
    ++FIt;
  }
  bool cont() override { return FIt < FAllDarts.size(); }
  CDart* operator*() override {
    GM_ASSERT_TEXT(FIt < FAllDarts.size(), "cont()");
    return FAllDarts[FIt];
  }

protected:
  std::vector<CDart*> FAllDarts;
  std::size_t FIt = 0;
};

// Walks that keep their current dart and the step that led to it; the step
// OP_END ends them.  The test of operator* is cont()'s, written out.
class CCursorCoverage : public CCoverage {
public:
  bool cont() override { return FPrevOp != OP_END; }
  CDart* operator*() override {
    GM_ASSERT_TEXT(FPrevOp != OP_END, "cont()");
    return FDartCurrent;
  }
  TOperationState prevOperationType() override { return FPrevOp; }

protected:
  CCursorCoverage(CGMapBasic* AMap, CDart* ADart) : CCoverage(AMap), FDartCurrent(ADart) {}

  CDart* FDartCurrent;
  TOperationState FPrevOp = OP_NONE;
};

// ORBIT_SELF ----------------------------------------------------------------
class CTemplateDynamicCoverage0 final : public CCoverage {
public:
  CTemplateDynamicCoverage0(CGMapBasic* AMap, CDart* ADart) : CCoverage(AMap), FSelf(ADart) {}
  void reinit() override { FDoContinue = true; }
  void operator++() override {
    GM_ASSERT(cont());
    FDoContinue = false;
  }
  bool cont() override { return FDoContinue; }
  CDart* operator*() override {
    GM_ASSERT(cont());
    return FSelf;
  }
  TOperationState prevOperationType() override { return FDoContinue ? OP_NONE : OP_END; }
  int type() const override { return COVERAGE_SELF; }

private:
  CDart* FSelf;
  bool FDoContinue = true;
};

// One involution ------------------------------------------------------------
template <int Ai>
class CTemplateDynamicCoverage1 final : public CCoverage {
public:
  CTemplateDynamicCoverage1(CGMapBasic* AMap, CDart* ADart) : CCoverage(AMap), FDart1(ADart) {}
  void reinit() override { FAtStart = FContinue = true; }
  void operator++() override {
    GM_ASSERT(cont());
    if (!FAtStart || FDart1->isFree(Ai)) FContinue = false;
    FAtStart = false;
  }
  bool cont() override { return FContinue; }
  CDart* operator*() override {
    GM_ASSERT(cont());
    return FAtStart ? FDart1 : FDart1->getAlpha(Ai);
  }
  TOperationState prevOperationType() override {
    return !FContinue ? OP_END : (FAtStart ? OP_NONE : OP_ALPHAI);
  }
  int type() const override { return COVERAGE_1; }

private:
  CDart* FDart1;
  bool FAtStart = true;
  bool FContinue = true;
};

template <int Ai>
class CTemplateStaticCoverage1 final : public CCoverage {
public:
  CTemplateStaticCoverage1(CGMapBasic* AMap, CDart* ADart)
      : CCoverage(AMap), FDart1(ADart), FImage(ADart->isFree(Ai) ? nullptr : ADart->getAlpha(Ai)) {}
  void reinit() override { FAtStart = FContinue = true; }
  void operator++() override {
    GM_ASSERT(cont());
    if (!FAtStart || FDart1->isFree(Ai) || FImage == nullptr) FContinue = false;
    FAtStart = false;
  }
  bool cont() override { return FContinue; }
  CDart* operator*() override {
    GM_ASSERT(cont());
    return FAtStart ? FDart1 : FImage;
  }
  int type() const override { return COVERAGE_1; }

private:
  CDart* FDart1;
  CDart* FImage;
  bool FAtStart = true;
  bool FContinue = true;
};

// Two commuting involutions ---------------------------------------------------
template <int Ai, int Aj>
class CTemplateDynamicCoverage2a final : public CCursorCoverage {
public:
  CTemplateDynamicCoverage2a(CGMapBasic* AMap, CDart* ADart)
      : CCursorCoverage(AMap, ADart), FDart1(ADart) {}
  void reinit() override {
    FDartCurrent = FDart1;
    FNextTryAi = true;
    FPrevOp = OP_NONE;
  }
  void operator++() override {
    GM_ASSERT(cont());
    if (FNextTryAi) {
      if (FDartCurrent->isFree(Ai)) {
        if (FDartCurrent->isFree(Aj)) FPrevOp = OP_END;
        else {
          FDartCurrent = FDartCurrent->getAlpha(Aj);
          FPrevOp = OP_ALPHAJ;
        }
      } else {
        FDartCurrent = FDartCurrent->getAlpha(Ai);
        FPrevOp = OP_ALPHAI;
      }
    } else {
      if (FDartCurrent->getAlpha(Ai) == FDart1 && !FDartCurrent->isFree(Aj)) {
        FDartCurrent = FDartCurrent->getAlpha(Aj);
        FPrevOp = OP_ALPHAJ;
      } else
        FPrevOp = OP_END;
    }
    FNextTryAi = !FNextTryAi;
  }
  int type() const override { return COVERAGE_2A; }

private:
  CDart* FDart1;
  bool FNextTryAi = true;
};

template <int Ai, int Aj>
class CTemplateStaticCoverage2a final : public CCoverage {
public:
  CTemplateStaticCoverage2a(CGMapBasic* AMap, CDart* ADart) : CCoverage(AMap) {
    CTemplateDynamicCoverage2a<Ai, Aj> it(AMap, ADart);
    int n = 0;
    for (; it.cont() && n < 4; ++it) FDarts[n++] = *it;
    for (; n < 4; ++n) FDarts[n] = nullptr;
  }
  void reinit() override { FIndex = 0; }
  void operator++() override {
    GM_ASSERT(cont());
    ++FIndex;
  }
  bool cont() override { return FIndex <= 3 && FDarts[FIndex] != nullptr; }
  CDart* operator*() override {
    GM_ASSERT(cont());
    return FDarts[FIndex];
  }
  int type() const override { return COVERAGE_2A; }

private:
  CDart* FDarts[4];
  int FIndex = 0;
};

// Two consecutive involutions (a chain or a cycle) -----------------------------
template <int Ai, int Aj>
class CTemplateDynamicCoverage2b final : public CCursorCoverage {
public:
  CTemplateDynamicCoverage2b(CGMapBasic* AMap, CDart* ADart)
      : CCursorCoverage(AMap, ADart), FDart1(ADart) {}
  void reinit() override {
    FDartCurrent = FDart1;
    FFirstDirection = true;
    FNextTryAi = true;
    FPrevOp = OP_NONE;
  }
  void operator++() override {
    GM_ASSERT(cont());
    if (FFirstDirection) {
      if (FNextTryAi) {
        if (!FDartCurrent->isFree(Ai)) {
          FDartCurrent = FDartCurrent->getAlpha(Ai);
          FPrevOp = OP_ALPHAI;
          FNextTryAi = false;
        } else
          jump();
      } else {
        if (FDartCurrent->isFree(Aj))
          jump();
        else {
          FDartCurrent = FDartCurrent->getAlpha(Aj);
          if (FDartCurrent == FDart1)
            FPrevOp = OP_END;
          else {
            FPrevOp = OP_ALPHAJ;
            FNextTryAi = true;
          }
        }
      }
    } else {
      if (FNextTryAi) {
        if (FDartCurrent->isFree(Ai)) FPrevOp = OP_END;
        else {
          FDartCurrent = FDartCurrent->getAlpha(Ai);
          FPrevOp = OP_ALPHAI;
          FNextTryAi = false;
        }
      } else {
        if (FDartCurrent->isFree(Aj)) FPrevOp = OP_END;
        else {
          FDartCurrent = FDartCurrent->getAlpha(Aj);
          FPrevOp = OP_ALPHAJ;
          FNextTryAi = true;
        }
      }
    }
  }
  int type() const override { return COVERAGE_2B; }

private:
  void jump() {
    FFirstDirection = false;
    if (!FDart1->isFree(Aj)) {
      FDartCurrent = FDart1->getAlpha(Aj);
      FPrevOp = OP_JUMP;
      FNextTryAi = true;
    } else
      FPrevOp = OP_END;
  }

  CDart* FDart1;
  bool FFirstDirection = true;
  bool FNextTryAi = true;
};

template <int Ai, int Aj>
class CTemplateStaticCoverage2b final : public CGenericStaticCoverage {
public:
  CTemplateStaticCoverage2b(CGMapBasic* AMap, CDart* ADart) : CGenericStaticCoverage(AMap) {
    for (CTemplateDynamicCoverage2b<Ai, Aj> it(AMap, ADart); it.cont(); ++it)
      FAllDarts.push_back(*it);
    reinit();
  }
  int type() const override { return COVERAGE_2B; }
};

// Faces and edges: a 2b walk doubled by an involution that commutes with both --
template <int Ai, int Aj, int Ak>
class CTemplateDynamicCoverage3a final : public CCoverage {
public:
  CTemplateDynamicCoverage3a(CGMapBasic* AMap, CDart* ADart)
      : CCoverage(AMap), FIt(AMap, ADart), FDart1KLinked(!ADart->isFree(Ak)) {}
  void reinit() override {
    FIt.reinit();
    FInnerSide = true;
    FLastAlphaK = false;
  }
  void operator++() override {
    GM_ASSERT(cont());
    if (!FDart1KLinked || FLastAlphaK) {
      ++FIt;
      if (FIt.cont() && FIt.prevOperationType() == OP_JUMP) FInnerSide = true;
      FLastAlphaK = false;
    } else {
      FLastAlphaK = true;
      FInnerSide = !FInnerSide;
    }
  }
  bool cont() override { return FIt.cont(); }
  CDart* operator*() override {
    GM_ASSERT(cont());
    return FInnerSide ? *FIt : (*FIt)->getAlpha(Ak);
  }
  TOperationState prevOperationType() override {
    return FLastAlphaK ? OP_ALPHAK : FIt.prevOperationType();
  }
  int type() const override { return COVERAGE_3A; }

private:
  CTemplateDynamicCoverage2b<Ai, Aj> FIt;
  bool FDart1KLinked;
  bool FInnerSide = true;
  bool FLastAlphaK = false;
};

template <int Ai, int Aj, int Ak>
class CTemplateStaticCoverage3a final : public CGenericStaticCoverage {
public:
  CTemplateStaticCoverage3a(CGMapBasic* AMap, CDart* ADart) : CGenericStaticCoverage(AMap) {
    for (CTemplateDynamicCoverage3a<Ai, Aj, Ak> it(AMap, ADart); it.cont(); ++it)
      FAllDarts.push_back(*it);
    reinit();
  }
  int type() const override { return COVERAGE_3A; }
};

// Walks over a general graph with a mark owned by the caller: every dart
// they reach is marked, the start at construction, and the darts met but
// not yet moved onto wait in a queue.
//
// The darts the walk moved onto, its start first, are kept when the owner of
// the mark asks for them (keepMoves, before the first step). With the queue,
// which keeps every dart it was given, they are all the darts the walk
// marked, so that the marks are taken back without walking again.
class CMarkingCoverage : public CCursorCoverage {
public:
  void reinit() override {}
  void keepMoves(std::vector<CDart*>* AMoves) {
    FMoves = AMoves;
    logMove(FDartCurrent);
  }
  void unmarkWalked() const {
    GM_ASSERT(FMoves != nullptr);
    for (CDart* d : *FMoves) FMap->unsetMark(d, FMarkNumber);
    for (CDart* d : FToTreat.pushed()) FMap->unsetMark(d, FMarkNumber);
  }

protected:
  CMarkingCoverage(CGMapBasic* AMap, CDart* ADart, int AMarkNumber)
      : CCursorCoverage(AMap, ADart), FMarkNumber(AMarkNumber) {
    AMap->setMark(ADart, AMarkNumber);
  }
  bool isMarked(CDart* ADart) const { return FMap->isMarked(ADart, FMarkNumber); }
  void moveTo(CDart* ADart) {
    FMap->setMark(ADart, FMarkNumber);
    FDartCurrent = ADart;
    logMove(ADart);
  }
  void enqueue(CDart* ADart) {
    if (!isMarked(ADart)) {
      FMap->setMark(ADart, FMarkNumber);
      FToTreat.push(ADart);
    }
  }
  // Goes on from the oldest waiting dart, the step being AJump; with none
  // waiting, the walk ends.
  void jumpOrEnd(TOperationState AJump) {
    if (!FToTreat.empty()) {
      FDartCurrent = FToTreat.pop();
      FPrevOp = AJump;
    } else {
      FDartCurrent = nullptr;
      FPrevOp = OP_END;
    }
  }

private:
  void logMove(CDart* ADart) {
    if (FMoves != nullptr) FMoves->push_back(ADart);
  }

  int FMarkNumber;
  CDartQueue FToTreat;
  std::vector<CDart*>* FMoves = nullptr;
};

// Volumes and vertices: a general graph walked with a mark -------------------
template <int Ai, int Aj, int Ak>
class CTemplateBasicDynamicCoverage3b final : public CMarkingCoverage {
public:
  CTemplateBasicDynamicCoverage3b(CGMapBasic* AMap, CDart* ADart, int AMarkNumber)
      : CMarkingCoverage(AMap, ADart, AMarkNumber) {}
  void operator++() override {
    GM_ASSERT(cont());
    CDart* c = FDartCurrent;
    CDart* n;
    if (!isMarked(n = c->getAlpha(Ai))) {
      moveTo(n);
      FPrevOp = OP_ALPHAI;
      enqueue(c->getAlpha(Aj));
      enqueue(c->getAlpha(Ak));
    } else if (!isMarked(n = c->getAlpha(Aj))) {
      moveTo(n);
      FPrevOp = OP_ALPHAJ;
      enqueue(c->getAlpha(Ak));
    } else if (!isMarked(n = c->getAlpha(Ak))) {
      moveTo(n);
      FPrevOp = OP_ALPHAK;
    } else
      jumpOrEnd(OP_JUMP);
  }
  int type() const override { return COVERAGE_3B; }
};

// Connected components --------------------------------------------------------
class CTemplateBasicDynamicCoverage4 final : public CMarkingCoverage {
public:
  CTemplateBasicDynamicCoverage4(CGMapBasic* AMap, CDart* ADart, int AMarkNumber)
      : CMarkingCoverage(AMap, ADart, AMarkNumber) {}
  void operator++() override {
    GM_ASSERT(cont());
    CDart* c = FDartCurrent;
    int i = 0;
    while (i < 4 && isMarked(c->getAlpha(i))) ++i;
    if (i == 4) {
      jumpOrEnd(OP_UNKNOWN);
      return;
    }
    moveTo(c->getAlpha(i));
    FPrevOp = static_cast<TOperationState>(OP_ALPHA0 + i);
    for (int j = i + 1; j < 4; ++j) enqueue(c->getAlpha(j));
  }
  int type() const override { return COVERAGE_4; }
};

// Borders -------------------------------------------------------------------
class CBasicBorderCoverage final : public CCursorCoverage {
public:
  CBasicBorderCoverage(CGMapBasic* AMap, CDart* ADart1, int AMarkNumber, int ADimension);
  void reinit() override {}
  void operator++() override;
  int type() const override { return COVERAGE_BORDER; }

private:
  void push(CDart* ADart) {
    FMap->setMark(ADart, FMarkNumber);
    FToTreat.push_back(ADart);
  }
  int FMarkNumber;
  int FBorderDim;
  std::vector<CDart*> FToTreat;
};
// Walks that own a mark for their lifetime ------------------------------------
// TBasic is the basic walk; TExtra is the border dimension (or unused).
template <class TBasic, bool ARunToEndFirst>
class CTemplateOwnMarkCoverage : public CCoverage {
public:
  CTemplateOwnMarkCoverage(CGMapBasic* AMap, CDart* ADart, int ADim, int AType)
      : CCoverage(AMap), FDart1(ADart), FBorderDim(ADim), FType(AType) {
    FMarkNumber = AMap->getNewMark();
    // A throwing assertion handler must not leave the mark taken: until the
    // walk is built, the mark goes back on every way out.
    struct CGiveBack {
      CGMapBasic* FMap;
      int FMark;
      ~CGiveBack() {
        if (FMap != nullptr) FMap->freeMark(FMark);
      }
    } giveBack{AMap, FMarkNumber};
    makeBasic(FIt);
    giveBack.FMap = nullptr;  // from now on the destructor gives it back
  }
  ~CTemplateOwnMarkCoverage() override {
    erase();
    FMap->freeMark(FMarkNumber);
  }
  void reinit() override {
    erase();
    makeBasic(FIt);
  }
  void operator++() override { ++*FIt; }
  bool cont() override { return FIt->cont(); }
  CDart* operator*() override { return **FIt; }
  TOperationState prevOperationType() override { return FIt->prevOperationType(); }
  int type() const override { return FType; }

private:
  static constexpr bool KEEPS_MOVES = requires(TBasic& b) { b.unmarkWalked(); };

  void makeBasic(std::optional<TBasic>& AIt) {
    if constexpr (std::is_same_v<TBasic, CBasicBorderCoverage>)
      AIt.emplace(FMap, FDart1, FMarkNumber, FBorderDim);
    else
      AIt.emplace(FMap, FDart1, FMarkNumber);
    if constexpr (KEEPS_MOVES) {
      FMoves.clear();
      AIt->keepMoves(&FMoves);
    }
  }
  // Unmarks the darts the walk marked: from the walk's own record of them
  // when it keeps one; otherwise, under the flipped mask they read as the
  // only unmarked ones, so a new walk from the start reaches exactly them
  // and marks them back to the unmarked state.
  void erase() {
    if (!FIt) return;
    if constexpr (KEEPS_MOVES) {
      FIt->unmarkWalked();
      FIt.reset();
    } else {
      if constexpr (ARunToEndFirst)
        while (FIt->cont()) ++*FIt;
      FIt.reset();
      FMap->negateMaskMark(FMarkNumber);
      {
        std::optional<TBasic> it;
        makeBasic(it);
        while (it->cont()) ++*it;
      }
      FMap->negateMaskMark(FMarkNumber);
    }
  }

  CDart* FDart1;
  int FMarkNumber;
  int FBorderDim;
  int FType;
  std::optional<TBasic> FIt;
  std::vector<CDart*> FMoves;
};

template <int Ai, int Aj, int Ak>
class CTemplateDynamicCoverage3b final
    : public CTemplateOwnMarkCoverage<CTemplateBasicDynamicCoverage3b<Ai, Aj, Ak>, false> {
public:
  CTemplateDynamicCoverage3b(CGMapBasic* AMap, CDart* ADart)
      : CTemplateOwnMarkCoverage<CTemplateBasicDynamicCoverage3b<Ai, Aj, Ak>, false>(
            AMap, ADart, 0, COVERAGE_3B) {}
};

class CTemplateDynamicCoverage4 final
    : public CTemplateOwnMarkCoverage<CTemplateBasicDynamicCoverage4, false> {
public:
  CTemplateDynamicCoverage4(CGMapBasic* AMap, CDart* ADart)
      : CTemplateOwnMarkCoverage<CTemplateBasicDynamicCoverage4, false>(AMap, ADart, 0,
                                                                        COVERAGE_4) {}
};

class CDynamicBorderCoverage final
    : public CTemplateOwnMarkCoverage<CBasicBorderCoverage, true> {
public:
  CDynamicBorderCoverage(CGMapBasic* AMap, CDart* ADart, int ADimension)
      : CTemplateOwnMarkCoverage<CBasicBorderCoverage, true>(AMap, ADart, ADimension,
                                                             COVERAGE_BORDER) {}
};

// Static walks that hold a mark only while they are built ---------------------
template <class TBasic>
class CTemplateStaticMarkCoverage : public CGenericStaticCoverage {
public:
  CTemplateStaticMarkCoverage(CGMapBasic* AMap, CDart* ADart, int ADim, int AType)
      : CGenericStaticCoverage(AMap), FType(AType) {
    {
      // Given back on every way out, a throwing assertion handler included.
      CMarkGuard mark(*AMap);
      {
        std::optional<TBasic> it;
        if constexpr (std::is_same_v<TBasic, CBasicBorderCoverage>)
          it.emplace(AMap, ADart, mark, ADim);
        else
          it.emplace(AMap, ADart, mark);
        for (; it->cont(); ++*it) FAllDarts.push_back(**it);
      }
      for (CDart* d : FAllDarts) AMap->unsetMark(d, mark);
    }
    reinit();
  }
  int type() const override { return FType; }

private:
  int FType;
};

template <int Ai, int Aj, int Ak>
class CTemplateStaticCoverage3b final
    : public CTemplateStaticMarkCoverage<CTemplateBasicDynamicCoverage3b<Ai, Aj, Ak>> {
public:
  CTemplateStaticCoverage3b(CGMapBasic* AMap, CDart* ADart)
      : CTemplateStaticMarkCoverage<CTemplateBasicDynamicCoverage3b<Ai, Aj, Ak>>(AMap, ADart, 0,
                                                                                COVERAGE_3B) {}
};

class CTemplateStaticCoverage4 final
    : public CTemplateStaticMarkCoverage<CTemplateBasicDynamicCoverage4> {
public:
  CTemplateStaticCoverage4(CGMapBasic* AMap, CDart* ADart)
      : CTemplateStaticMarkCoverage<CTemplateBasicDynamicCoverage4>(AMap, ADart, 0, COVERAGE_4) {}
};

class CStaticBorderCoverage final : public CTemplateStaticMarkCoverage<CBasicBorderCoverage> {
public:
  CStaticBorderCoverage(CGMapBasic* AMap, CDart* ADart, int ADimension)
      : CTemplateStaticMarkCoverage<CBasicBorderCoverage>(AMap, ADart, ADimension,
                                                          COVERAGE_BORDER) {}
};

// Multi walks: a dynamic first pass, then replays of the recorded darts -------
template <class TBasic>
class CTemplateMultiCoverage : public CCoverage {
public:
  CTemplateMultiCoverage(CGMapBasic* AMap, CDart* ADart, int AType)
      : CCoverage(AMap), FType(AType) {
    FMarkNumber = AMap->getNewMark();
    FIt1 = new TBasic(AMap, ADart, FMarkNumber);
    FAllCoverDarts.push_back(ADart);
  }
  ~CTemplateMultiCoverage() override {
    finishFirstPass();
    for (CDart* d : FAllCoverDarts) FMap->unsetMark(d, FMarkNumber);
    FMap->freeMark(FMarkNumber);
  }
  void reinit() override {
    finishFirstPass();
    FIt2 = 0;
  }
  void operator++() override {
    if (FIt1 != nullptr) {
      ++*FIt1;
      if (FIt1->cont()) FAllCoverDarts.push_back(**FIt1);
    } else {
      GM_ASSERT(cont());
      ++FIt2;
    }
  }
  bool cont() override { return FIt1 != nullptr ? FIt1->cont() : FIt2 < FAllCoverDarts.size(); }
  CDart* operator*() override {
    if (FIt1 != nullptr) return **FIt1;
    GM_ASSERT(cont());
    return FAllCoverDarts[FIt2];
  }
  TOperationState prevOperationType() override {
    return FIt1 != nullptr ? FIt1->prevOperationType() : OP_UNKNOWN;
  }
  int type() const override { return FType; }

private:
  // Ends an interrupted first pass, so that every dart the walk marked is
  // recorded and unmarked at destruction.
  void finishFirstPass() {
    if (FIt1 == nullptr) return;
    while (FIt1->cont()) {
      ++*FIt1;
      if (FIt1->cont()) FAllCoverDarts.push_back(**FIt1);
    }
    delete FIt1;
    FIt1 = nullptr;
  }

  int FMarkNumber;
  TBasic* FIt1 = nullptr;
  std::vector<CDart*> FAllCoverDarts;
  std::size_t FIt2 = 0;
  int FType;
};

template <int Ai, int Aj, int Ak>
class CTemplateMultiDynamicCoverage3b final
    : public CTemplateMultiCoverage<CTemplateBasicDynamicCoverage3b<Ai, Aj, Ak>> {
public:
  CTemplateMultiDynamicCoverage3b(CGMapBasic* AMap, CDart* ADart)
      : CTemplateMultiCoverage<CTemplateBasicDynamicCoverage3b<Ai, Aj, Ak>>(AMap, ADart,
                                                                           COVERAGE_3B) {}
};

class CTemplateMultiDynamicCoverage4 final
    : public CTemplateMultiCoverage<CTemplateBasicDynamicCoverage4> {
public:
  CTemplateMultiDynamicCoverage4(CGMapBasic* AMap, CDart* ADart)
      : CTemplateMultiCoverage<CTemplateBasicDynamicCoverage4>(AMap, ADart, COVERAGE_4) {}
};

// Every dart of the map, newest first ------------------------------------------
class CDynamicCoverageAll final : public CCoverage {
public:
  explicit CDynamicCoverageAll(CGMapBasic* AMap) : CCoverage(AMap), FCurrent(AMap->getFirstDart()) {}
  void reinit() override { FCurrent = FMap->getFirstDart(); }
  void operator++() override {
    GM_ASSERT(cont());
    FCurrent = FCurrent->getNext();
  }
  bool cont() override { return FCurrent != nullptr; }
  CDart* operator*() override {
    GM_ASSERT(cont());
    return FCurrent;
  }
  int type() const override { return COVERAGE_ALL; }

private:
  CDart* FCurrent;
};

class CStaticCoverageAll final : public CGenericStaticCoverage {
public:
  explicit CStaticCoverageAll(CGMapBasic* AMap) : CGenericStaticCoverage(AMap) {
    for (CDart* d = AMap->getFirstDart(); d != nullptr; d = d->getNext()) FAllDarts.push_back(d);
    reinit();
  }
  int type() const override { return COVERAGE_ALL; }
};

} // namespace GMap3d
