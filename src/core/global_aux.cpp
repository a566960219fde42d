#include "core/global_aux.h"

#include "core/global.h"
#include "core/random.h"

namespace Global {

namespace {

int fresh_counter = 0;

}  // namespace

std::string fresh_name(const std::string& s) {
    ++fresh_counter;
    return s + "_" + std::to_string(fresh_counter);
}

std::string pad_right(int width, const std::string& s) {
    if (width < 0 || s.size() >= static_cast<size_t>(width)) return s;
    return s + std::string(static_cast<size_t>(width) - s.size(), ' ');
}

std::string strip_backquote(const std::string& s) {
    if (!s.empty() && s[0] == '`') return s.substr(1);
    return s;
}

std::string string_of_STRING(const std::string& s) {
    if (s.size() >= 2 && s.front() == '"' && s.back() == '"') return s.substr(1, s.size() - 2);
    return s;
}

int crandom(int n) {
    // The generator is shared with the random builtins: one stream of draws
    // for the whole interpreter, reproducible under one seed.
    if (n <= 0 || match_random <= 0) return 0;
    return Random::crandom(n);
}

void init_aux() {
    fresh_counter = 0;
    Hash::crandom_hook = crandom;
}

}  // namespace Global
