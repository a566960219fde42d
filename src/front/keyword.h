// The keyword and command tables: words (in any case) to tokens.
#pragma once

#include <string>
#include <vector>

#include "front/lexer.h"

namespace Keyword {

// The token of a keyword; "nil" is UNDEF with the empty text.  Throws
// Global::NotFound for other words.
Lexer::Tok get_keyword(const std::string& word);
// The same, null for other words.
const Lexer::Tok* find_keyword(const std::string& word);
// The token of a command word (after "!"); throws Global::NotFound.
Lexer::Tok get_commande(const std::string& word);

// The words of both tables in table order, for the completion word set.
std::vector<std::string> keywords();
std::vector<std::string> commands();

void init();

}  // namespace Keyword
