// The text of combinator code, as the traces and the compiler's error
// messages show it.
#pragma once

#include <cstdio>
#include <string>

#include "vm/combinatorise.h"

namespace Printer_code {

using Combinatorise::CodeP;

void prbcode(std::string& buf, const CodeP& c);
// Writes the text on standard output and returns the code.
CodeP prcode(const CodeP& c);
CodeP prfcode(FILE* ch, const CodeP& c);
void prfcode2(FILE* ch, const CodeP& c);
Value prscode(const CodeP& c);
std::string code_to_string(const CodeP& c);
// "\nError: " + the code + "\n" on standard output.
void error_c(const CodeP& c);

void init();

}  // namespace Printer_code
