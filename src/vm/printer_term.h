// The text of terms, patterns and record filters as traces and messages
// show them, and the listing of the global environment.
#pragma once

#include <cstdio>
#include <string>

#include "vm/terme.h"

namespace Printer_term {

using Terme::PatternP;
using Terme::TermP;

void prbterm(std::string& buf, const TermP& t);
TermP prterm(const TermP& t);  // on standard output
TermP prfterm(FILE* ch, const TermP& t);
void prfterm2(FILE* ch, const TermP& t);
Value prsterm(const TermP& t);
std::string term_to_string(const TermP& t);

void prbpat(std::string& buf, const PatternP& p);
PatternP prpat(const PatternP& p);
PatternP prfpat(FILE* ch, const PatternP& p);
void prfpat2(FILE* ch, const PatternP& p);
Value prspat(const PatternP& p);
std::string pat_to_string(const PatternP& p);

void prbfilt(std::string& buf, const Terme::Filter& f);
std::string fieldspec_to_string(const std::string& name, const Terme::FieldSpec& spec);

// Names left out of the listing and of the name list.
bool hiden_variable(const std::string& name);
// The bindings of the environment, sorted by name, with their values.
void listing_bindings(FILE* ch);
// The global names as a sequence of strings.
Value list_var_in_seq();

void init();

}  // namespace Printer_term
