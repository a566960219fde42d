// The Moka file format: a header line, the map's mark mask and used marks,
// then one record per dart in list order (its four involutions as dart
// numbers, its stored marks, and its vertex when it holds one).
//
// Loading reads every record before it changes anything, and adds the darts
// only when the records make a map: every dart number names a record, every
// involution is symmetric, alpha_i and alpha_j commute where both are
// defined (|i - j| >= 2), and no vertex orbit holds two coordinates. A bad
// file therefore leaves the map as it was.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <istream>
#include <numeric>
#include <ostream>
#include <string>
#include <vector>

#include "gmap/kernel/gmap_vertex.h"

namespace GMap3d {

namespace {

constexpr unsigned END_MARKER = 999999999;

// One dart as read, before anything is added to the map.
struct CMokaRecord {
  unsigned FAlpha[4];
  unsigned char FMarks[4];
  bool FHasVertex;
  TCoordinate FCoord[3];

  // Reads a record; false at the end marker or when a field cannot be read.
  bool read(std::istream& AStream) {
    FAlpha[0] = readInt(AStream);
    if (!AStream || FAlpha[0] == END_MARKER) return false;
    for (int i = 1; i < 4; ++i) FAlpha[i] = readInt(AStream);
    for (unsigned char& m : FMarks) m = readChar(AStream);
    FHasVertex = readBool(AStream);
    if (FHasVertex)
      for (TCoordinate& c : FCoord) c = readCoord(AStream);
    return static_cast<bool>(AStream);
  }

  TMarks marks() const {
    TMarks m = 0;
    for (int k = 0; k < 4; ++k) m |= TMarks(FMarks[k]) << (8 * k);
    return m;
  }
};

// The first line of the stream, at most 255 characters; false when it is
// longer or the stream ends before any character.
bool readHeaderLine(std::istream& AStream, std::string& ALine) {
  ALine.clear();
  std::streambuf* b = AStream.rdbuf();
  for (;;) {
    const int c = b->sbumpc();
    if (c == EOF) return !ALine.empty();
    if (c == '\n') return true;
    if (ALine.size() == 255) return false;
    ALine.push_back(static_cast<char>(c));
  }
}

std::string recordText(std::size_t AIndex) { return "record " + std::to_string(AIndex); }

// Why the records do not make a map, or "" when they do.
std::string checkRecords(const std::vector<CMokaRecord>& ARecords) {
  const std::size_t n = ARecords.size();
  for (std::size_t k = 0; k < n; ++k)
    for (int j = 0; j < 4; ++j) {
      const unsigned g = ARecords[k].FAlpha[j];
      if (g >= n)
        return recordText(k) + ": alpha" + std::to_string(j) + " names dart " + std::to_string(g) +
               ", but the file has " + std::to_string(n) + " darts";
      if (ARecords[g].FAlpha[j] != k)
        return recordText(k) + ": alpha" + std::to_string(j) + " names dart " + std::to_string(g) +
               ", which does not name it back";
    }
  static const int pairs[3][2] = {{0, 2}, {0, 3}, {1, 3}};
  for (std::size_t k = 0; k < n; ++k)
    for (const auto& p : pairs) {
      const unsigned ai = ARecords[k].FAlpha[p[0]], aj = ARecords[k].FAlpha[p[1]];
      if (ai == k || aj == k) continue;
      if (ARecords[ai].FAlpha[p[1]] != ARecords[aj].FAlpha[p[0]])
        return recordText(k) + ": alpha" + std::to_string(p[0]) + " and alpha" +
               std::to_string(p[1]) + " do not commute";
    }
  // Vertex orbits (alpha1, alpha2, alpha3) by union-find.
  std::vector<std::size_t> parent(n);
  std::iota(parent.begin(), parent.end(), std::size_t(0));
  auto find = [&](std::size_t x) {
    while (parent[x] != x) x = parent[x] = parent[parent[x]];
    return x;
  };
  for (std::size_t k = 0; k < n; ++k)
    for (int j = 1; j < 4; ++j) {
      const std::size_t a = find(k), b = find(ARecords[k].FAlpha[j]);
      if (a != b) parent[a < b ? b : a] = a < b ? a : b;
    }
  std::vector<std::size_t> owner(n, n);
  for (std::size_t k = 0; k < n; ++k) {
    if (!ARecords[k].FHasVertex) continue;
    std::size_t& o = owner[find(k)];
    if (o != n)
      return recordText(k) + " and " + recordText(o) + " both hold the coordinates of one vertex";
    o = k;
  }
  return "";
}

} // namespace

const char* CGMapVertex::getFileHeader(TSaveFormat AFormat) {
  switch (AFormat) {
  case AsciiFormat: return "Moka file [ascii]";
  case BinaryFormat: return "Moka file [binary]";
  default: return nullptr;
  }
}

TSaveFormat CGMapVertex::getFileFormat(const std::string& AFilename) {
  std::ifstream f(AFilename, std::ios::binary);
  std::string line;
  if (!f || !readHeaderLine(f, line)) return UnknownFormat;
  if (line == getFileHeader(BinaryFormat)) return BinaryFormat;
  if (line == getFileHeader(AsciiFormat)) return AsciiFormat;
  return UnknownFormat;
}

void CGMapVertex::giveNumberToDarts(int ADirectIndex) {
  std::uintptr_t n = 0;
  for (CDart* d = getFirstDart(); d != nullptr; d = d->getNext())
    setDirectInfo(d, ADirectIndex, reinterpret_cast<void*>(n++));
}

bool CDartVertex::save(std::ostream& AStream, TSaveFormat, int ADirectIndex) const {
  for (int i = 0; i < 4; ++i) {
    writeInt(AStream, static_cast<unsigned>(
                          reinterpret_cast<std::uintptr_t>(getAlpha(i)->getDirectInfo(ADirectIndex))));
    writeTab(AStream);
  }
  const TMarks marks = getMarks();
  for (int k = 0; k < 4; ++k) {
    writeChar(AStream, static_cast<unsigned char>(marks >> (8 * k)));
    writeTab(AStream);
  }
  const auto* v = static_cast<const CAttributeVertex*>(getAttribute(ORBIT_VERTEX, ATTRIBUTE_VERTEX));
  writeBool(AStream, v != nullptr);
  if (v != nullptr)
    for (int i = 0; i < 3; ++i) {
      writeTab(AStream);
      writeCoord(AStream, v->getCoord(i));
    }
  writeRet(AStream);
  return AStream.good();
}

bool CGMapVertex::save(std::ostream& AStream, TSaveFormat AFormat) {
  const char* header = getFileHeader(AFormat);
  if (header == nullptr) return false;
  CDirectInfoGuard slot(*this);
  giveNumberToDarts(slot);
  if (AFormat == AsciiFormat) setAsciiMode();
  else setBinaryMode();
  AStream << header << '\n';
  const TMarks mask = getMaskMarks(), used = getUsedMarks();
  for (int k = 0; k < 4; ++k) {
    writeChar(AStream, static_cast<unsigned char>(mask >> (8 * k)));
    writeSpc(AStream);
    writeChar(AStream, static_cast<unsigned char>(used >> (8 * k)));
    writeSpc(AStream);
  }
  writeRet(AStream);
  bool ok = AStream.good();
  for (CDart* d = getFirstDart(); ok && d != nullptr; d = d->getNext())
    ok = static_cast<CDartVertex*>(d)->save(AStream, AFormat, slot);
  AStream.flush();
  return ok && AStream.good();
}

CMokaLoad CGMapVertex::loadDarts(std::istream& AStream, TSaveFormat AFormat) {
  CMokaLoad result;
  const char* header = getFileHeader(AFormat);
  if (header == nullptr) {
    std::fputs("CGMapVertex.load: Format inconnu!!!\n", stderr);
    result.FStatus = CMokaLoad::UnknownFormat;
    return result;
  }
  if (AFormat == AsciiFormat) setAsciiMode();
  else setBinaryMode();
  std::string line;
  if (!readHeaderLine(AStream, line) || line != header) {
    result.FStatus = CMokaLoad::BadHeader;
    return result;
  }

  TMarks fileMask = 0, fileUsed = 0;
  for (int k = 0; k < 4; ++k) {
    fileMask |= TMarks(readChar(AStream)) << (8 * k);
    fileUsed |= TMarks(readChar(AStream)) << (8 * k);
  }
  if (!AStream) {
    result.FStatus = CMokaLoad::BadDarts;
    result.FReason = "the line of marks is missing or damaged";
    return result;
  }
  for (int i = 0; i < NB_MARKS; ++i)
    if (((fileUsed >> i) & 1u) && !isUsedMark(i))
      std::fprintf(stderr, "CGMapVertex::load: Marque n\xB0%d ignor\xE9" "e lors du chargement.\n", i);
  const TMarks kept = fileUsed & getUsedMarks();

  // Every record up to the end marker or the first one that cannot be read.
  std::vector<CMokaRecord> records;
  for (CMokaRecord r; r.read(AStream);) records.push_back(r);
  if (records.size() > 0x7FFFFFFFu) {
    result.FStatus = CMokaLoad::BadDarts;
    result.FReason = "too many darts";
    return result;
  }
  result.FReason = checkRecords(records);
  if (!result.FReason.empty()) {
    result.FStatus = CMokaLoad::BadDarts;
    return result;
  }

  // Each record becomes a dart at the head of the list, so the map's list
  // ends up in the reverse of the reading order.
  result.FDarts.reserve(records.size());
  for (const CMokaRecord& r : records) {
    CDart* d = addMapDart();
    setMarks(d, (r.marks() ^ fileMask) & kept);
    if (r.FHasVertex)
      d->addAttribute(ORBIT_VERTEX, new CAttributeVertex(r.FCoord[0], r.FCoord[1], r.FCoord[2]));
    result.FDarts.push_back(d);
  }
  for (std::size_t k = 0; k < records.size(); ++k)
    for (int j = 0; j < 4; ++j) {
      const unsigned g = records[k].FAlpha[j];
      if (g < k) linkAlpha(result.FDarts[k], result.FDarts[g], j);
    }
  return result;
}

bool CGMapVertex::load(std::istream& AStream, TSaveFormat AFormat) {
  return loadDarts(AStream, AFormat).FStatus == CMokaLoad::Loaded;
}

bool CGMapVertex::save(const std::string& AFilename, TSaveFormat AFormat) {
  std::ofstream f(AFilename, std::ios::out | std::ios::trunc |
                                 (AFormat == BinaryFormat ? std::ios::binary : std::ios::openmode()));
  return save(f, AFormat);
}

bool CGMapVertex::load(const std::string& AFilename, TSaveFormat AFormat) {
  std::ifstream f(AFilename, AFormat == BinaryFormat ? std::ios::binary : std::ios::in);
  return load(f, AFormat);
}

} // namespace GMap3d
