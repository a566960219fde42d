// The Moka file format: the exact bytes written, round trips, and files
// that are damaged in every way a reader can meet, each leaving the map as
// it was.
#include <algorithm>
#include <cstring>
#include <sstream>

#include "test_support.h"

using namespace GMap3d;
using namespace GMapTest;

namespace {

// Passes maps through save and loadDarts using string streams, so that written text can be
// compared byte for byte and damaged input can be spelled out in place. Loading yields a status, a
// reason and the new darts in record order. Since new darts go to the front of the map's list, one
// round trip reverses the order and two restore it, and several tests rely on that. Snapshots
// taken before and after show whether a map changed. The last two tests cover the lookup that
// tells from a pointer alone whether it names a live dart of a given map.
std::string saved(CGMapVertex& AMap, TSaveFormat AFormat = AsciiFormat) {
  std::ostringstream s;
  EXPECT_TRUE(AMap.save(s, AFormat));
  return s.str();
}

// The result is returned unchecked, because many callers expect the load to fail.
CMokaLoad loaded(CGMapVertex& AMap, const std::string& AText, TSaveFormat AFormat = AsciiFormat) {
  std::istringstream s(AText);
  return AMap.loadDarts(s, AFormat);
}

// A map with a sphere and a polygon: closed and open cells, every involution.
void fillShapes(CGMapVertex& AMap) {
  AMap.createSphere(4, 2, nullptr, nullptr);
  AMap.createRegularPolygon(5);
  // These coordinates need care as text: 0.1 has no exact binary form, and 1234567 has more than
  // six significant digits. The partner b gets no vertex, so records with and without coordinates
  // both occur.
  CDart* a = AMap.addMapDart(CVertex(0.1f, -2.5f, 1234567.0f));
  CDart* b = AMap.addMapDart();
  AMap.linkAlpha3(a, b);
}

// The blank after the eighth number is part of the format that save writes.
const char* const kHeader = "Moka file [ascii]\n0 0 0 0 0 0 0 0 \n";

} // namespace

TEST(Moka, ByteLayoutOfOneDart) {
  CGMapVertex m;
  m.addMapDart(CVertex(0, 0, 0));
  // A record is four neighbour numbers, four mark words, a vertex flag and, if the flag is 1,
  // three coordinates. A free dart names itself, so the only dart, number 0, has four zeros.
  EXPECT_EQ(saved(m), std::string(kHeader) + "0\t0\t0\t0\t0\t0\t0\t0\t1\t0\t0\t0\n");
}

TEST(Moka, ByteLayoutOfLinksMarksAndMasks) {
  CGMapVertex m;
  CDart* a = m.addMapDart(CVertex(1, 2.5f, -3));
  CDart* b = m.addMapDart();  // no vertex of its own: it joins a's vertex
  m.linkAlpha0(a, b);
  const int m0 = m.getNewMark();   // 0
  const int m1 = m.getNewMark();   // 1
  m.negateMaskMark(m1);            // every dart carries mark 1
  m.setMark(b, m0);
  // b is dart 0 (newest first), a is dart 1. Stored bits are marks XOR mask.
  EXPECT_EQ(saved(m), "Moka file [ascii]\n2 3 0 0 0 0 0 0 \n"
                      "1\t0\t0\t0\t1\t0\t0\t0\t0\n"
                      "0\t1\t1\t1\t0\t0\t0\t0\t1\t1\t2.5\t-3\n");
  m.unsetMark(b, m0);
  m.negateMaskMark(m1);
  m.freeMark(m1);
  m.freeMark(m0);
}

TEST(Moka, EmptyMapIsTheTwoFirstLines) {
  CGMapVertex m;
  EXPECT_EQ(saved(m), kHeader);
  CGMapVertex n;
  EXPECT_EQ(loaded(n, kHeader).FStatus, CMokaLoad::Loaded);
  EXPECT_EQ(n.getNbDarts(), 0);
}

TEST(Moka, CoordinatesReadBackExactly) {
  // The values include a negative zero, the largest float, the smallest normal one, and 16777217,
  // which as a float rounds to 16777216.
  const float values[] = {0.1f, 1234567.0f, -0.0f, 1e-8f, 3.4028235e38f, 1.17549435e-38f,
                          0.333333343f, 16777217.0f, -2.75f};
  for (float v : values) {
    CGMapVertex m;
    m.addMapDart(CVertex(v, v, v));
    const std::string text = saved(m);
    CGMapVertex n;
    ASSERT_EQ(loaded(n, text).FStatus, CMokaLoad::Loaded) << text;
    const CVertex got = *n.findVertex(n.getFirstDart());
    // Bytes are compared because == would accept 0 in place of -0.
    EXPECT_EQ(std::memcmp(&got, &static_cast<const CVertex&>(CVertex(v, v, v)), sizeof got), 0) << text;
  }
  CGMapVertex m;
  m.addMapDart(CVertex(0.1f, 1234567.0f, 0.5f));
  // The shortest text that reads back exactly is written: 0.1 rather than 0.100000001, and 1234567
  // without an exponent.
  EXPECT_EQ(saved(m), std::string(kHeader) + "0\t0\t0\t0\t0\t0\t0\t0\t1\t0.1\t1234567\t0.5\n");
}

TEST(Moka, ShortFloatTextsOfOtherWritersAreRead) {
  CGMapVertex m;
  // Blanks in place of tabs, an exponent, a leading plus and a missing zero before the point must
  // all be accepted.
  const auto r = loaded(m, std::string(kHeader) + "0 0 0 0 0 0 0 0 1 1.23457e+06 +2 -.5\n");
  ASSERT_EQ(r.FStatus, CMokaLoad::Loaded);
  const CVertex v = *m.findVertex(m.getFirstDart());
  EXPECT_EQ(v.getX(), 1.23457e+06f);
  EXPECT_EQ(v.getY(), 2.0f);
  EXPECT_EQ(v.getZ(), -0.5f);
}

TEST(Moka, LoadingReversesTheListAndASecondRoundTripIsExact) {
  CGMapVertex m;
  fillShapes(m);
  const std::string f1 = saved(m);
  CGMapVertex n;
  const auto r = loaded(n, f1);
  ASSERT_EQ(r.FStatus, CMokaLoad::Loaded);
  ASSERT_EQ(static_cast<int>(r.FDarts.size()), m.getNbDarts());
  // Record k is the k-th dart of m's list; n's list is in reverse order.
  std::vector<CDart*> mList, nList;
  for (CDart* d = m.getFirstDart(); d; d = d->getNext()) mList.push_back(d);
  for (CDart* d = n.getFirstDart(); d; d = d->getNext()) nList.push_back(d);
  const std::size_t N = mList.size();
  for (std::size_t k = 0; k < N; ++k) {
    // FDarts follows the file, so record k is the dart at position N - 1 - k of the new list.
    EXPECT_EQ(r.FDarts[k], nList[N - 1 - k]);
    for (int i = 0; i < 4; ++i) {
      // Turns a neighbour into its position in m's list, which is also its record number. A free
      // dart finds its own position, so free links are compared as well.
      const auto mi = std::find(mList.begin(), mList.end(), mList[k]->getAlpha(i)) - mList.begin();
      EXPECT_EQ(r.FDarts[k]->getAlpha(i), r.FDarts[static_cast<std::size_t>(mi)]);
    }
    const CAttributeVertex* mv = m.getVertex(mList[k]);
    const CAttributeVertex* nv = n.getVertex(r.FDarts[k]);
    // Both sides must agree on holding a vertex before nv is dereferenced below.
    ASSERT_EQ(mv == nullptr, nv == nullptr);
    if (mv) {
      EXPECT_TRUE(*static_cast<const CVertex*>(mv) == *static_cast<const CVertex*>(nv));
    }
  }
  EXPECT_TRUE(n.checkTopology());
  const std::string f2 = saved(n);
  CGMapVertex p;
  ASSERT_EQ(loaded(p, f2).FStatus, CMokaLoad::Loaded);
  // f2 lists the darts in reverse order and cannot be compared with f1 directly; loading it
  // reverses them again.
  EXPECT_EQ(saved(p), f1);
  EXPECT_TRUE(allFreeMarksClear(n));
}

TEST(Moka, BinaryRoundTrip) {
  CGMapVertex m;
  fillShapes(m);
  const std::string b = saved(m, BinaryFormat);
  // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
  EXPECT_EQ(b.rfind("Moka file [binary]\n", 0), 0u);
  CGMapVertex n;
  ASSERT_EQ(loaded(n, b, BinaryFormat).FStatus, CMokaLoad::Loaded);
  CGMapVertex p;
  ASSERT_EQ(loaded(p, saved(n, BinaryFormat), BinaryFormat).FStatus, CMokaLoad::Loaded);
  // The comparison uses the text form, after two binary loads have brought the darts back to m's
  // order.
  EXPECT_EQ(saved(p), saved(m));
}

TEST(Moka, LoadingAddsToTheDartsAlreadyThere) {
  CGMapVertex m;
  m.createRegularPolygon(3);
  const auto before = snapshot(m);
  CGMapVertex src;
  src.createRegularPolygon(4);
  const auto r = loaded(m, saved(src));
  ASSERT_EQ(r.FStatus, CMokaLoad::Loaded);
  // A polygon has two darts per side: 6 for the triangle already there and 8 for the loaded
  // square.
  EXPECT_EQ(m.getNbDarts(), 6 + 8);
  // The old darts are untouched and last in the list.
  std::vector<std::uint64_t> after = snapshot(m);
  // New darts come first in the list, so dropping 56 numbers leaves the part that belongs to the
  // old ones.
  after.erase(after.begin(), after.begin() + 7 * 8);  // 7 numbers per new dart
  EXPECT_EQ(after, before);
}

TEST(Moka, MarksOfTheFile) {
  // Mark 5 used in the file, set on the first dart.
  const std::string text = "Moka file [ascii]\n0 32 0 0 0 0 0 0 \n0\t0\t0\t0\t32\t0\t0\t0\t0\n";
  testing::internal::CaptureStderr();
  CGMapVertex m;
  ASSERT_EQ(loaded(m, text).FStatus, CMokaLoad::Loaded);
  // The message is in Latin-1. The literal is split because a hex escape takes in every hex digit
  // that follows, here the 5 and the e.
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "CGMapVertex::load: Marque n\xB0" "5 ignor\xE9" "e lors du chargement.\n");
  EXPECT_EQ(m.getFirstDart()->getMarks(), 0u);

  // A mark reserved in the map while loading is kept, against the map's mask.
  CGMapVertex n;
  int marks[6];
  for (int& k : marks) k = n.getNewMark();
  // The flip comes before loading. The file has mask 0 and a stored bit of 1, meaning marked;
  // against this map's flipped mask the dart must still read as marked, so the raw bit cannot
  // simply be copied.
  n.negateMaskMark(5);
  testing::internal::CaptureStderr();
  const auto r = loaded(n, text);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  ASSERT_EQ(r.FStatus, CMokaLoad::Loaded);
  EXPECT_TRUE(n.isMarked(r.FDarts[0], 5));
  n.unsetMark(r.FDarts[0], 5);
  n.negateMaskMark(5);
  for (int k = 5; k >= 0; --k) n.freeMark(marks[k]);
}

TEST(Moka, EndMarkerAndUnreadableRecordEndTheReading) {
  // Isolated darts without vertex, as records 0 and 1.
  const std::string one = "0\t0\t0\t0\t0\t0\t0\t0\t0\n";
  // Naming itself four times makes record 1 an isolated dart, just as zeros do for record 0.
  const std::string two = "1\t1\t1\t1\t0\t0\t0\t0\t0\n";
  struct Case {
    const char* what;
    std::string tail;
    // The number of complete records before the first unreadable one. They are kept and the status
    // is still Loaded, even if readable records follow.
    int darts;
  } cases[] = {
      {"end marker", one + "999999999\n" + one, 1},
      {"a word", one + "zero\t0\t0\n" + one, 1},
      {"a negative number", one + "-1\t0\t0\t0\t0\t0\t0\t0\t0\n", 1},
      {"a number above 32 bits", one + "4294967296\t0\t0\t0\t0\t0\t0\t0\t0\n", 1},
      {"a record cut short", one + two + "2\t2\t2", 2},
      {"a bad coordinate", one + "1\t1\t1\t1\t0\t0\t0\t0\t1\t0\t1e99\t0\n", 1},
  };
  for (const Case& c : cases) {
    CGMapVertex m;
    const auto r = loaded(m, std::string(kHeader) + c.tail);
    EXPECT_EQ(r.FStatus, CMokaLoad::Loaded) << c.what;
    EXPECT_EQ(m.getNbDarts(), c.darts) << c.what;
  }
}

TEST(Moka, BadFilesChangeNothing) {
  // In the truncated case the cut record is dropped first, as at a normal end of reading. The load
  // then fails because record 0 names dart 1, which no longer exists.
  struct Case {
    const char* what;
    std::string text;
    CMokaLoad::TStatus status;
    // Compared exactly, and empty for a bad header. Record numbers in the text count from 0.
    const char* reason;
  } cases[] = {
      {"empty file", "", CMokaLoad::BadHeader, ""},
      {"other text", "hello\n", CMokaLoad::BadHeader, ""},
      {"header with a blank", "Moka file [ascii] \n0 0 0 0 0 0 0 0 \n", CMokaLoad::BadHeader, ""},
      {"header with a CR", "Moka file [ascii]\r\n0 0 0 0 0 0 0 0 \n", CMokaLoad::BadHeader, ""},
      {"binary header", "Moka file [binary]\n", CMokaLoad::BadHeader, ""},
      {"long first line", std::string(300, 'M') + "\n", CMokaLoad::BadHeader, ""},
      {"no mark line", "Moka file [ascii]\n", CMokaLoad::BadDarts,
       "the line of marks is missing or damaged"},
      {"number out of range", std::string(kHeader) + "0\t1\t0\t0\t0\t0\t0\t0\t0\n",
       CMokaLoad::BadDarts, "record 0: alpha1 names dart 1, but the file has 1 darts"},
      {"truncated file", std::string(kHeader) + "1\t0\t0\t0\t0\t0\t0\t0\t0\n1\t1",
       CMokaLoad::BadDarts, "record 0: alpha0 names dart 1, but the file has 1 darts"},
      {"asymmetric involution",
       std::string(kHeader) + "1\t0\t0\t0\t0\t0\t0\t0\t0\n2\t1\t1\t1\t0\t0\t0\t0\t0\n"
                              "2\t2\t2\t2\t0\t0\t0\t0\t0\n",
       CMokaLoad::BadDarts, "record 0: alpha0 names dart 1, which does not name it back"},
      {"involutions that do not commute",
       // 0 -0- 1, 0 -2- 2, but 1 is 2-free: alpha2(alpha0(0)) != alpha0(alpha2(0)).
       std::string(kHeader) + "1\t0\t2\t0\t0\t0\t0\t0\t0\n0\t1\t1\t1\t0\t0\t0\t0\t0\n"
                              "2\t2\t0\t2\t0\t0\t0\t0\t0\n",
       CMokaLoad::BadDarts, "record 0: alpha0 and alpha2 do not commute"},
      {"two coordinates on one vertex",
       std::string(kHeader) + "0\t1\t0\t0\t0\t0\t0\t0\t1\t0\t0\t0\n1\t0\t1\t1\t0\t0\t0\t0\t1\t1\t1\t1\n",
       CMokaLoad::BadDarts, "record 1 and record 0 both hold the coordinates of one vertex"},
  };
  for (const Case& c : cases) {
    CGMapVertex m;
    // The map must not be empty, or a load that cleared it or relinked its darts would go
    // unnoticed.
    m.createRegularPolygon(3);
    const auto before = snapshot(m);
    const auto r = loaded(m, c.text);
    EXPECT_EQ(r.FStatus, c.status) << c.what;
    EXPECT_EQ(r.FReason, c.reason) << c.what;
    EXPECT_TRUE(r.FDarts.empty()) << c.what;
    EXPECT_EQ(snapshot(m), before) << c.what;
    EXPECT_TRUE(allFreeMarksClear(m)) << c.what;
  }
}

TEST(Moka, UnknownFormat) {
  CGMapVertex m;
  // The stream holds a valid empty file, so only the format argument can cause the refusal.
  std::istringstream s(kHeader);
  testing::internal::CaptureStderr();
  EXPECT_EQ(m.loadDarts(s, UnknownFormat).FStatus, CMokaLoad::UnknownFormat);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "CGMapVertex.load: Format inconnu!!!\n");
  std::ostringstream o;
  // save is called directly here, because the helper expects success.
  EXPECT_FALSE(m.save(o, UnknownFormat));
  EXPECT_EQ(o.str(), "");
}

TEST(Moka, SavingLeavesTheMapAsItWas) {
  CGMapVertex m;
  fillShapes(m);
  const auto before = snapshot(m);
  saved(m);
  EXPECT_EQ(snapshot(m), before);
  // Checks that saving kept no direct information slot.
  EXPECT_EQ(m.getNbUsedDirectInfos(), 0);
}

// The block last found is asked first: answers that jump between blocks,
// and pointers into that block that name no live dart, are those of the
// search.
TEST(DartPool, TheBlockLastFoundAnswersAsTheSearch) {
  CGMapVertex m;
  std::vector<CDart*> darts;
  // Enough darts, probed alternately from both ends of the list, to make successive answers come
  // from distant places.
  for (int i = 0; i < 500; ++i) darts.push_back(m.addMapDart());
  for (int k = 0; k < 3; ++k)
    for (size_t i = 0; i < darts.size(); i += 37) {
      EXPECT_TRUE(m.isLiveDart(darts[i]));
      EXPECT_TRUE(m.isLiveDart(darts[darts.size() - 1 - i]));
    }
  CDart* last = darts.back();
  EXPECT_TRUE(m.isLiveDart(last));
  // Inside the cached block: a pointer into a dart, and a slot not used yet.
  EXPECT_FALSE(m.isLiveDart(reinterpret_cast<const CDart*>(reinterpret_cast<const char*>(last) + 8)));
  EXPECT_TRUE(m.isLiveDart(last));
  // The distance between the last two darts created gives the size of a slot. One such step past
  // the last dart reaches the slot that no dart occupies yet.
  const std::ptrdiff_t stride = reinterpret_cast<const char*>(last) - reinterpret_cast<const char*>(darts[498]);
  EXPECT_FALSE(m.isLiveDart(reinterpret_cast<const CDart*>(reinterpret_cast<const char*>(last) + stride)));
  EXPECT_TRUE(m.isLiveDart(darts[0]));
  // The serial is read before the deletion, as the dart must not be read afterwards.
  const std::uint64_t s = darts[0]->getSerial();
  m.delMapDart(darts[0]);
  EXPECT_FALSE(m.isDart(darts[0], s));
  EXPECT_TRUE(m.isLiveDart(darts[1]));
  CGMapVertex other;
  other.addMapDart();
  // Liveness is relative to a map: a live dart of one map is unknown to another, in both
  // directions.
  EXPECT_FALSE(other.isLiveDart(darts[1]));
  EXPECT_FALSE(m.isLiveDart(other.getFirstDart()));
}

TEST(DartPool, LivenessFollowsCreationAndDeletion) {
  CGMapVertex m;
  std::vector<CDart*> darts;
  for (int i = 0; i < 300; ++i) darts.push_back(m.addMapDart());
  for (CDart* d : darts) EXPECT_TRUE(m.isLiveDart(d));
  const std::uint64_t s = darts[10]->getSerial();
  EXPECT_TRUE(m.isDart(darts[10], s));
  m.delMapDart(darts[10]);
  EXPECT_FALSE(m.isLiveDart(darts[10]));
  EXPECT_FALSE(m.isDart(darts[10], s));
  // A new dart may take the freed place: the serial tells it apart.
  CDart* again = m.addMapDart();
  // Reusing the freed place is allowed but not required, so the pointer is checked only when it
  // happens. The old serial must fail in both cases.
  if (again == darts[10]) {
    EXPECT_TRUE(m.isLiveDart(darts[10]));
  }
  EXPECT_FALSE(m.isDart(darts[10], s));
  CGMapVertex other;
  EXPECT_FALSE(other.isLiveDart(darts[0]));
  // A pointer inside a dart is no dart.
  EXPECT_FALSE(m.isLiveDart(reinterpret_cast<const CDart*>(reinterpret_cast<const char*>(darts[1]) + 8)));
  int local = 0;
  EXPECT_FALSE(m.isLiveDart(reinterpret_cast<const CDart*>(&local)));
}
