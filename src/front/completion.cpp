/*
 * Keeps one sorted set of words and answers prefix queries from it. start_completion fills the set
 * through add_word, then installs a hook through which later words can arrive. cherche_completion
 * filters the matches, and common_prefixe reduces a word list to its shared start.
 */
#include "front/completion.h"

#include <set>

#include "core/environnement.h"
#include "core/global.h"
#include "front/keyword.h"

namespace Completion {

namespace {

std::set<std::string>& words() {
    static std::set<std::string>* w = new std::set<std::string>;
    return *w;
}

bool only_apostrophes(const std::string& w) { return w.find_first_not_of('\'') == std::string::npos; }

void hook(const std::string& w) { add_word(w); }

}  // namespace

void add_word(const std::string& w) {
    // A name made only of apostrophes would strip down to nothing.
    if (w.empty() || only_apostrophes(w)) return;
    std::string word = w;
    words().insert(word);
    // Stops at a non-apostrophe, which the guard above ensures: ''ab stores ''ab, 'ab and ab.
    while (word[0] == '\'') {
        word.erase(0, 1);
        words().insert(word);
    }
}

void start_completion() {
    for (const std::string& k : Keyword::keywords()) add_word(k);
    for (const std::string& c : Keyword::commands()) add_word(c);
    Environnement::name_table().iter([](const std::string& name, const Environnement::Binding&) { add_word(name); });
    for (const Global::Parameter& p : Global::parameters())
        if (p.completed) add_word(p.shown);
    Global::add_word_hook = hook;
}

std::vector<std::string> cherche_completion(const std::string& prefix) {
    std::vector<std::string> r;
    // Words sharing a prefix are adjacent in the sorted set, so the first mismatch ends the scan.
    for (auto it = words().lower_bound(prefix); it != words().end() && it->compare(0, prefix.size(), prefix) == 0;
         ++it) {
        const std::string& w = *it;
        // Unsigned, since a negative char would never equal 0xA7.
        unsigned char c0 = static_cast<unsigned char>(w[0]);
        if ((c0 >= '0' && c0 <= '9') || c0 == '$' || c0 == 0xA7) continue;
        if (c0 == '\'' && w.size() > 1 && (w[1] == '$' || static_cast<unsigned char>(w[1]) == 0xA7)) continue;
        // For an empty prefix, ab is dropped when 'ab is bound.
        if (prefix.empty() && c0 != '\'' && Environnement::find_exact("'" + w)) continue;
        r.push_back(w);
    }
    return r;
}

std::string common_prefixe(const std::vector<std::string>& ws) {
    if (ws.empty()) return "";
    std::string p = ws[0];
    for (const std::string& w : ws) {
        size_t i = 0;
        while (i < p.size() && i < w.size() && p[i] == w[i]) ++i;
        // p only shrinks: abc, then abd, leaves ab.
        p.resize(i);
    }
    return p;
}

}  // namespace Completion
