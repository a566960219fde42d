// The bubble sort of bubble.vyr as a hand-written loop: the same
// left-to-right application of the swap rule, repeated to a fixpoint.
#include <cstdio>
#include <random>
#include <vector>

static std::vector<int> bubble(const std::vector<int>& s) {
    std::vector<int> out;
    out.reserve(s.size());
    size_t i = 0, n = s.size();
    while (i < n) {
        if (i + 1 < n && s[i] > s[i + 1]) {
            out.push_back(s[i + 1]);
            out.push_back(s[i]);
            i += 2;
        } else {
            out.push_back(s[i]);
            i += 1;
        }
    }
    return out;
}

int main() {
    std::mt19937 g(std::random_device{}());
    std::vector<int> s(2000);
    for (int& x : s) x = static_cast<int>(g() % 100000);
    for (;;) {
        std::vector<int> t = bubble(s);
        if (t == s) break;
        s = std::move(t);
    }
    bool ok = true;
    for (size_t i = 0; i + 1 < s.size(); ++i) ok = ok && s[i] <= s[i + 1];
    std::printf("%s\n", ok ? "true" : "false");
}
