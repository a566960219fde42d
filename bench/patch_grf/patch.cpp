// The patch of patch.vyr over a labelled graph of n nodes (argv[1], default
// 10000) applied reps times (argv[2], default 10), as a hand-written loop:
// the graph as sorted labels with one neighbour array, positions numbered
// edges first then nodes, one usage state per position, each rule
// searching again from its first position not yet consumed, the
// right-hand side called on each match, then the result built in one pass
// (a node keeps its first defined value, the edges go to their targets in
// label order).  Prints the size and the sum of the result's values.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

// Applies rewrite rules to a labelled graph and rebuilds it from what they matched. The outgoing
// edges of node i are targets[first[i]] up to but not including targets[first[i + 1]], and a
// target is an index into labels. One function makes the graph in label order; the other matches
// rule by rule, collects the results in a batch, then turns the batch into a new graph of the same
// form without touching its input.
struct Graph {
    std::vector<std::string> labels;
    std::vector<uint32_t> first;
    std::vector<int32_t> targets;
    std::vector<std::optional<long>> data;
};

Graph build(int n) {
    std::vector<std::string> names(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) names[static_cast<size_t>(i)] = "n" + std::to_string(i + 1);
    std::vector<int> order(static_cast<size_t>(n));
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](int a, int b) { return names[a] < names[b]; });
    std::vector<int32_t> rank(static_cast<size_t>(n));
    // Labels sort as text, so n10 comes before n2; for n = 10, the node created second (n2) has
    // rank 2. Edges are computed on creation numbers and must go through rank to become indices.
    for (int k = 0; k < n; ++k) rank[static_cast<size_t>(order[k])] = k;
    Graph g;
    g.first.push_back(0);
    for (int i : order) {
        g.labels.push_back(names[static_cast<size_t>(i)]);
        g.data.push_back(i);
        g.targets.push_back(rank[static_cast<size_t>((i + 1) % n)]);
        g.targets.push_back(rank[static_cast<size_t>((i * 7 + 3) % n)]);
        g.first.push_back(static_cast<uint32_t>(g.targets.size()));
    }
    return g;
}

// Filtered marks a position that a rule has matched, Used a node that a matched edge leads to.
// Neither can be matched afterwards, but the moving start of the search passes over Filtered ones
// only.
enum State : uint8_t { Free, Filtered, Used };

struct Rule {
    int dim;
    long (*rhs)(std::optional<long>);
};

Graph patch(const Graph& g, const std::vector<Rule>& rules) {
    int32_t n = static_cast<int32_t>(g.labels.size()), s = static_cast<int32_t>(g.targets.size());
    std::vector<State> state(static_cast<size_t>(n + s), Free);
    std::vector<std::pair<int32_t, std::optional<long>>> batch;
    for (const Rule& r : rules) {
        // With 10 nodes and 20 edges, a rule of dimension 0 searches positions 20 to 29 and any
        // other rule 0 to 19.
        int32_t lo = r.dim == 0 ? s : 0, hi = r.dim == 0 ? n + s : s, fresh = lo;
        for (;;) {
            while (fresh < hi && state[static_cast<size_t>(fresh)] == Filtered) ++fresh;
            int32_t found = -1;
            for (int32_t p = fresh; p < hi; ++p)
                if (state[static_cast<size_t>(p)] == Free) {
                    found = p;
                    break;
                }
            if (found < 0) break;
            state[static_cast<size_t>(found)] = Filtered;
            if (found < s) {
                size_t t = static_cast<size_t>(s + g.targets[static_cast<size_t>(found)]);
                // A node already matched stays Filtered; otherwise the edge reserves its target,
                // and later node rules pass it by.
                if (state[t] != Filtered) state[t] = Used;
            }
            std::optional<long> v;
            // An edge carries no value, so its rule is called with an empty optional.
            if (found >= s) v = g.data[static_cast<size_t>(found - s)];
            batch.emplace_back(found, r.rhs(v));
        }
    }
    // The arrays give only an edge's target; this inverts first to find its source.
    std::vector<int32_t> src(static_cast<size_t>(s));
    for (int32_t i = 0; i < n; ++i)
        for (uint32_t e = g.first[static_cast<size_t>(i)]; e < g.first[static_cast<size_t>(i) + 1]; ++e) src[e] = i;
    std::vector<std::optional<long>> values(static_cast<size_t>(n));
    std::vector<char> named(static_cast<size_t>(n), 0);
    std::vector<std::pair<int32_t, int32_t>> links;
    for (auto it = batch.rbegin(); it != batch.rend(); ++it) {
        int32_t p = it->first;
        if (p < s) {
            int32_t i = src[static_cast<size_t>(p)], j = g.targets[static_cast<size_t>(p)];
            // Both ends of a matched edge survive even if no rule matched them, in which case they
            // have no value. What the rule returned for the edge is dropped.
            named[static_cast<size_t>(i)] = named[static_cast<size_t>(j)] = 1;
            links.emplace_back(i, j);
            continue;
        }
        size_t i = static_cast<size_t>(p - s);
        named[i] = 1;
        if (!values[i]) values[i] = it->second;
        else if (it->second && *it->second != *values[i]) std::abort();
    }
    Graph r;
    // Surviving nodes are renumbered in ascending order, so the labels stay sorted; -1 marks a
    // dropped node. Links never meet a -1, since both of their ends were named above.
    std::vector<int32_t> rank(static_cast<size_t>(n), -1);
    for (int32_t i = 0; i < n; ++i)
        if (named[static_cast<size_t>(i)]) {
            rank[static_cast<size_t>(i)] = static_cast<int32_t>(r.labels.size());
            r.labels.push_back(g.labels[static_cast<size_t>(i)]);
            r.data.push_back(values[static_cast<size_t>(i)]);
        }
    std::vector<std::vector<int32_t>> adj(r.labels.size());
    for (auto [i, j] : links) adj[static_cast<size_t>(rank[static_cast<size_t>(i)])].push_back(rank[static_cast<size_t>(j)]);
    r.first.push_back(0);
    for (auto& l : adj) {
        // Index order is label order, so sorting the numbers is enough; parallel edges are kept.
        std::sort(l.begin(), l.end());
        r.targets.insert(r.targets.end(), l.begin(), l.end());
        r.first.push_back(static_cast<uint32_t>(r.targets.size()));
    }
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    int n = argc > 1 ? std::atoi(argv[1]) : 10000;
    int reps = argc > 2 ? std::atoi(argv[2]) : 10;
    Graph g = build(n);
    // The node rule has to run first. Every node is the target of some edge, so with the edge rule
    // in front all nodes would be Used and none would get a value.
    std::vector<Rule> rules = {{0, [](std::optional<long> x) -> long { return *x * 2; }},
                               {1, [](std::optional<long>) -> long { return 0; }}};
    Graph r = g;
    // Each round starts again from g, not from r, so values are doubled once however many rounds
    // run: for n = 10 the sum is 90. With no rounds, g itself is summed, giving 45.
    for (int k = 0; k < reps; ++k) r = patch(g, rules);
    long sum = 0;
    for (const auto& v : r.data)
        if (v) sum += *v;
    std::printf("%zu\n%ld\n", r.labels.size(), sum);
}
