/*
 * Writes and reads single numbers, flags and coordinates, as text or as raw memory bytes according
 * to one shared flag. Each public writer has a reader that must follow the same branch, so the
 * flag has to hold the same setting for a file's loading as for its saving. Text readers work
 * directly on the stream buffer through peekAfterSpaces, which is why they set the stream's state
 * bits themselves. A text number ends at the first character that cannot belong to it, and that
 * character stays in the stream for the next reader.
 */
#include "gmap/kernel/streams.h"

#include <cctype>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <istream>
#include <ostream>

namespace GMap3d {

namespace {

// Shared by all streams in the process, without a lock; changing it in the middle of a file
// changes how the following fields are taken.
bool gAscii = false;

void writeText(std::ostream& AStream, const char* ABegin, const char* AEnd) {
  AStream.write(ABegin, AEnd - ABegin);
}

template <class T>
void writeRaw(std::ostream& AStream, const T& AValue) {
  // Copies the object's bytes in the host's byte order and size, so a binary file depends on the
  // machine that wrote it.
  AStream.write(reinterpret_cast<const char*>(&AValue), sizeof AValue);
}

template <class T>
T readRaw(std::istream& AStream) {
  T value{};
  // A short read sets failbit inside read(); the zero answer then hides the bytes that did arrive.
  if (!AStream.read(reinterpret_cast<char*>(&value), sizeof value)) return T{};
  return value;
}

// Skips white space and answers the next character without taking it, or
// EOF (with the stream marked failed) when there is none.
int peekAfterSpaces(std::istream& AStream) {
  // A stream that has already failed or ended is not touched further, so one bad field makes the
  // later text fields fail too.
  if (!AStream.good()) {
    AStream.setstate(std::ios::failbit);
    return EOF;
  }
  std::streambuf* b = AStream.rdbuf();
  int c = b->sgetc();
  while (c != EOF && std::isspace(static_cast<unsigned char>(c))) {
    b->sbumpc();
    c = b->sgetc();
  }
  if (c == EOF) AStream.setstate(std::ios::eofbit | std::ios::failbit);
  return c;
}

unsigned int readDecimal(std::istream& AStream) {
  int c = peekAfterSpaces(AStream);
  if (c == EOF) return 0;
  if (!std::isdigit(static_cast<unsigned char>(c))) {
    AStream.setstate(std::ios::failbit);
    return 0;
  }
  std::streambuf* b = AStream.rdbuf();
  std::uint64_t n = 0;
  while (c != EOF && std::isdigit(static_cast<unsigned char>(c))) {
    n = n * 10 + static_cast<unsigned>(c - '0');
    // Tested after each digit, so n never exceeds 32 bits before the next multiplication and the
    // 64-bit product cannot wrap. 4294967295 passes; 4294967296 fails at its last digit.
    if (n > 0xFFFFFFFFu) {
      AStream.setstate(std::ios::failbit);
      return 0;
    }
    b->sbumpc();
    c = b->sgetc();
  }
  return static_cast<unsigned int>(n);
}

} // namespace

void setAsciiMode() { gAscii = true; }
void setBinaryMode() { gAscii = false; }
bool isAsciiMode() { return gAscii; }

void writeInt(std::ostream& AStream, unsigned int AValue) {
  if (!gAscii) return writeRaw(AStream, static_cast<std::uint32_t>(AValue));
  char buf[16];
  // The largest 32-bit value has 10 digits, so 16 characters are enough. to_chars adds no
  // terminator; r.ptr marks the end.
  const auto r = std::to_chars(buf, buf + sizeof buf, AValue);
  writeText(AStream, buf, r.ptr);
}

void writeChar(std::ostream& AStream, unsigned char AValue) {
  if (!gAscii) return writeRaw(AStream, AValue);
  writeInt(AStream, AValue);
}

void writeBool(std::ostream& AStream, bool AValue) {
  if (gAscii) writeInt(AStream, AValue ? 1 : 0);
  else writeChar(AStream, AValue ? 1 : 0);
}

void writeCoord(std::ostream& AStream, TCoordinate AValue) {
  if (!gAscii) return writeRaw(AStream, AValue);
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, AValue);
  writeText(AStream, buf, r.ptr);
}

void writeTab(std::ostream& AStream) {
  if (gAscii) AStream.put('\t');
}
void writeSpc(std::ostream& AStream) {
  if (gAscii) AStream.put(' ');
}
void writeRet(std::ostream& AStream) {
  if (gAscii) AStream.put('\n');
}

unsigned char readChar(std::istream& AStream) {
  if (!gAscii) return readRaw<unsigned char>(AStream);
  // Text such as 300 gives 44, its low 8 bits, without an error.
  return static_cast<unsigned char>(readDecimal(AStream) & 0xFF);
}

unsigned int readInt(std::istream& AStream) {
  if (!gAscii) return readRaw<std::uint32_t>(AStream);
  return readDecimal(AStream);
}

bool readBool(std::istream& AStream) {
  if (gAscii) return readInt(AStream) != 0;
  return readChar(AStream) != 0;
}

TCoordinate readCoord(std::istream& AStream) {
  if (!gAscii) return readRaw<TCoordinate>(AStream);
  int c = peekAfterSpaces(AStream);
  if (c == EOF) return 0;
  // The characters a float text can hold; from_chars then decides.
  std::streambuf* b = AStream.rdbuf();
  char buf[64];
  std::size_t n = 0;
  // Stops at 64 characters. A token that fills the buffer may have been cut, so it is refused
  // below.
  while (c != EOF && n < sizeof buf &&
         (std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '+' || c == '-')) {
    buf[n++] = static_cast<char>(c);
    b->sbumpc();
    c = b->sgetc();
  }
  const char* first = buf;
  // from_chars does not accept a leading plus, so it is skipped. In "+-5" it is kept, which makes
  // from_chars refuse the text.
  if (n > 1 && buf[0] == '+' && buf[1] != '-') ++first;
  TCoordinate value = 0;
  const auto r = std::from_chars(first, buf + n, value);
  // The whole token must be used: "1.5abc" parses as 1.5 but leaves r.ptr before the end, and
  // fails.
  if (n == 0 || n == sizeof buf || r.ec != std::errc() || r.ptr != buf + n) {
    AStream.setstate(std::ios::failbit);
    return 0;
  }
  return value;
}

// Flags 0 and 3 alone give 1 + 8 = 9; char2bool turns 9 back into the same flags.
unsigned char bool2char(const bool AFlags[8]) {
  unsigned char byte = 0;
  for (int j = 0; j < 8; ++j)
    if (AFlags[j]) byte = static_cast<unsigned char>(byte | (1u << j));
  return byte;
}

void char2bool(unsigned char AByte, bool AFlags[8]) {
  for (int j = 0; j < 8; ++j) AFlags[j] = (AByte >> j) & 1u;
}

} // namespace GMap3d
