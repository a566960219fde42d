// Word completion of the line editor: keywords, command words, the global
// names bound when the editor starts, and the parameter names.
#pragma once

#include <string>
#include <vector>

namespace Completion {

// Adds a word, and the word without its leading apostrophes.
void add_word(const std::string& w);
// Fills the word set; once, before the start-up file runs.
void start_completion();
// The candidates for a prefix, in byte order.
std::vector<std::string> cherche_completion(const std::string& prefix);
// The longest common prefix of the words ("" for none).
std::string common_prefixe(const std::vector<std::string>& words);

}  // namespace Completion
