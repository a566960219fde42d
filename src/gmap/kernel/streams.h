// The field readers and writers of the Moka file format.
//
// One process-wide flag selects the variant: ascii (decimal numbers and
// separators) or binary (bytes as held in memory, no separators). It starts
// in the binary setting; every save and load sets it first. Readers never
// throw: a field that cannot be read sets the stream's failbit and answers 0.
#pragma once

#include <iosfwd>

#include "gmap/kernel/vertex.h"

namespace GMap3d {

enum TSaveFormat { UnknownFormat = -1, AsciiFormat = 0, BinaryFormat = 1 };

void setAsciiMode();
void setBinaryMode();
bool isAsciiMode();

// Ascii: decimal text; binary: the byte, or the 4 bytes of the value.
void writeChar(std::ostream& AStream, unsigned char AValue);
void writeInt(std::ostream& AStream, unsigned int AValue);
void writeBool(std::ostream& AStream, bool AValue);
// Ascii: the shortest text that reads back as the same float.
void writeCoord(std::ostream& AStream, TCoordinate AValue);
// Separators, ascii only. writeRet ends a line without flushing: the stream
// is flushed once, by its owner, when the whole file is written.
void writeTab(std::ostream& AStream);
void writeSpc(std::ostream& AStream);
void writeRet(std::ostream& AStream);

// Ascii readers skip white space first. readChar keeps the low byte of the
// decimal number it reads; readInt reads an unsigned 32-bit number.
unsigned char readChar(std::istream& AStream);
unsigned int readInt(std::istream& AStream);
bool readBool(std::istream& AStream);
TCoordinate readCoord(std::istream& AStream);

// Bit j of the byte is flag j.
unsigned char bool2char(const bool AFlags[8]);
void char2bool(unsigned char AByte, bool AFlags[8]);

} // namespace GMap3d
