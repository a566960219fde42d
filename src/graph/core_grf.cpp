/*
 * Builds labelled directed graphs and looks up, compares, merges and prunes them. The functions
 * process, of_nodes, merge, remove and filter follow one path: they settle the nodes in label
 * order, keep a table from old node numbers to new indices, then write the edges through
 * ShapeBuilder. That builder needs its calls in a fixed order: every count, then allocate, then
 * exactly as many pushes per node as were counted, then done. Lookup by label is a binary search,
 * so it depends on the label order these functions establish. The comparisons walk two graphs
 * index by index, or hand their bare neighbour lists to Stub_nauty.
 */
#include "graph/core_grf.h"

#include <algorithm>
#include <numeric>
#include <unordered_map>

#include "core/failure.h"
#include "graph/stub_nauty.h"

namespace Core_grf {

namespace {

// Reduces a comparison result to -1, 0 or 1, because std::string::compare promises only the sign
// of its answer.
int sign(int c) { return (c > 0) - (c < 0); }

// Byte order: std::string compares its bytes as unsigned char.
int compare_labels(const std::string& a, const std::string& b) { return sign(a.compare(b)); }

// Builds a shape from per-node neighbour lists given as a count per node and
// a callback filling node i's entries.
class ShapeBuilder {
public:
    // Takes the labels already in final order: node i of every later call is the label at position
    // i.
    explicit ShapeBuilder(std::vector<std::string> labels) : shape_(new Shape) {
        shape_->labels = std::move(labels);
        // One slot more than there are nodes. Node i's count goes into slot i + 1, so slot 0 stays
        // 0 and the running sum in allocate turns counts into offsets in place.
        shape_->first.assign(shape_->labels.size() + 1, 0);
    }
    // First pass: the number of entries of node i.
    void count(size_t i, size_t k) { shape_->first[i + 1] += static_cast<uint32_t>(k); }
    // Between the passes.
    void allocate() {
        // Counts 2, 0, 3 stand here as 0, 2, 0, 3 and become the offsets 0, 2, 2, 5: node 1 gets
        // an empty range and targets gets 5 entries.
        std::vector<uint32_t>& f = shape_->first;
        for (size_t i = 1; i < f.size(); ++i) {
            // Tested before adding, since an unsigned sum would wrap silently and leave offsets
            // that no longer increase.
            if (f[i] > UINT32_MAX - f[i - 1]) throw Global::Erreur("Core_grf: too many edges in one graph");
            f[i] += f[i - 1];
        }
        shape_->targets.resize(f.back());
        // Each node's write position begins at its own start offset. The last offset is the total
        // and starts no node, so it is left out; with no nodes first still holds one 0 and the
        // copy is empty.
        fill_ = std::vector<uint32_t>(f.begin(), f.end() - 1);
    }
    // Second pass: the next entry of node i.
    void push(size_t i, int32_t j) { shape_->targets[fill_[i]++] = j; }
    Rc<const Shape> done() { return Rc<const Shape>(shape_.get()); }

private:
    // Kept mutable while building; done hands the same object out as const, so no push may follow
    // it.
    Rc<Shape> shape_;
    // The slot of targets that node i's next push writes. Nothing checks it against first[i + 1],
    // so pushing more than was counted would run into the next node's range.
    std::vector<uint32_t> fill_;
};

}  // namespace

void duplicate_label(const std::string& l) {
    throw Global::Erreur("Core_grf: process: several nodes share the same label " + l);
}

// ---- building ----

Rc<Graph> process(const Value& dflt, const std::vector<Spec>& specs) {
    // Every label gets a number in order of appearance, the declared ones
    // first; ranks in byte order come from sorting the distinct labels
    // alone, so each occurrence costs one hash lookup.
    size_t named = 0;
    // Counts entries, not distinct labels, so it is the exact size of targets but only an upper
    // bound on new labels. The reserve below caps it: 10 specifications with 1000 entries reserve
    // 20 buckets' worth, not 1010.
    for (const Spec& s : specs) named += s.neighbors.size();
    // The keys, like the entries of labels, are views into the strings of specs, which must stay
    // in place until sorted has its own copies.
    std::unordered_map<std::string_view, int32_t> number;
    number.reserve(specs.size() + std::min(named, specs.size()));
    std::vector<std::string_view> labels;
    auto number_of = [&](std::string_view l) {
        // The number offered is the position the label will take in labels, so labels[number]
        // leads back to the text. A known label keeps its first number.
        auto [it, fresh] = number.try_emplace(l, static_cast<int32_t>(labels.size()));
        if (fresh) labels.push_back(l);
        return it->second;
    };
    // 1. The declared labels in array order; one already declared fails.
    for (const Spec& s : specs)
        if (!number.try_emplace(s.label, static_cast<int32_t>(labels.size())).second) duplicate_label(s.label);
        else labels.push_back(s.label);
    // 2. The labels only named, and every neighbour's number.
    std::vector<int32_t> targets;
    targets.reserve(named);
    // One flat list, specification by specification; the filling loop further down reads it back
    // in the same order with a single running position.
    for (const Spec& s : specs)
        for (const std::string& l : s.neighbors) targets.push_back(number_of(l));

    // 3. The nodes in increasing order of their labels.
    std::vector<int32_t> by_label(labels.size());
    std::iota(by_label.begin(), by_label.end(), 0);
    // string_view compares bytes as unsigned, the same order as compare_labels and index_of_label
    // use. The labels are distinct here, so an unstable sort gives one possible result.
    std::sort(by_label.begin(), by_label.end(), [&](int32_t a, int32_t b) {
        return labels[static_cast<size_t>(a)] < labels[static_cast<size_t>(b)];
    });
    // The inverse of by_label. A single specification b with neighbours c, a numbers b 0, c 1, a
    // 2; by_label is 2, 0, 1 and rank is 1, 2, 0, so b becomes node 1 with neighbours 2, 0.
    std::vector<int32_t> rank(labels.size());
    std::vector<std::string> sorted(labels.size());
    for (size_t r = 0; r < by_label.size(); ++r) {
        rank[static_cast<size_t>(by_label[r])] = static_cast<int32_t>(r);
        sorted[r] = labels[static_cast<size_t>(by_label[r])];
    }

    // 4-5. Each declared node's value and neighbours; spec k is number k.
    std::vector<Value> data(labels.size(), dflt);
    ShapeBuilder b(std::move(sorted));
    // rank[k] is the node of specification k because declared labels were numbered first, without
    // gaps. Labels only named are not counted, which leaves them an empty range.
    for (size_t k = 0; k < specs.size(); ++k) b.count(static_cast<size_t>(rank[k]), specs[k].neighbors.size());
    b.allocate();
    size_t t = 0;
    for (size_t k = 0; k < specs.size(); ++k) {
        size_t i = static_cast<size_t>(rank[k]);
        data[i] = specs[k].value;
        for (size_t e = 0; e < specs[k].neighbors.size(); ++e) b.push(i, rank[static_cast<size_t>(targets[t++])]);
    }
    return Rc<Graph>(new Graph(b.done(), std::move(data)));
}

// Takes the nodes by value so that labels and data can be moved out. Indices are checked first,
// since they are later used to subscript rank unchecked.
Rc<Graph> of_nodes(std::vector<Node> nodes) {
    size_t n = nodes.size();
    for (const Node& x : nodes)
        for (int32_t j : x.neighbors)
            if (j < 0 || static_cast<size_t>(j) >= n)
                throw Global::Failure(Global::internal_error("Core_grf.of_nodes", "a neighbour out of range"));
    // rank[old index] = new index.
    std::vector<size_t> order(n);
    std::iota(order.begin(), order.end(), size_t(0));
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return nodes[a].label < nodes[b].label; });
    // Equal labels are neighbours after sorting, so comparing adjacent pairs finds them. The one
    // reported is the smallest in byte order: for b, b, a, a this names a, where process names b.
    for (size_t k = 1; k < n; ++k)
        if (nodes[order[k]].label == nodes[order[k - 1]].label) duplicate_label(nodes[order[k]].label);
    // For labels c, a, b, order is 1, 2, 0 and rank is 2, 0, 1: an edge to old index 0 (c) becomes
    // an edge to 2.
    std::vector<int32_t> rank(n);
    for (size_t k = 0; k < n; ++k) rank[order[k]] = static_cast<int32_t>(k);

    std::vector<std::string> labels(n);
    std::vector<Value> data(n);
    for (size_t k = 0; k < n; ++k) {
        // Moving empties the node's label, so this has to follow the sort and the duplicate test.
        // From here on only the neighbour lists of nodes are read.
        labels[k] = std::move(nodes[order[k]].label);
        data[k] = std::move(nodes[order[k]].data);
    }
    ShapeBuilder b(std::move(labels));
    for (size_t k = 0; k < n; ++k) b.count(k, nodes[order[k]].neighbors.size());
    b.allocate();
    for (size_t k = 0; k < n; ++k)
        for (int32_t j : nodes[order[k]].neighbors) b.push(k, rank[static_cast<size_t>(j)]);
    return Rc<Graph>(new Graph(b.done(), std::move(data)));
}

const Rc<Graph>& empty() {
    // A static pointer that is never deleted, so the graph is not destroyed at program exit and
    // stays usable by destructors that run then.
    static const Rc<Graph>* shared = [] {
        auto* g = new Rc<Graph>(process(Value(), {}));
        (*g)->make_immortal();
        return g;
    }();
    return *shared;
}

// Shares g's shape instead of copying it, so only the values cost anything. The size test keeps
// data and labels the same length, which label and neighbors rely on.
Rc<Graph> with_data(const Graph& g, std::vector<Value> data) {
    if (data.size() != g.data.size())
        throw Global::Failure(Global::internal_error("Core_grf.with_data", "the values do not fit the shape"));
    return Rc<Graph>(new Graph(g.shape, std::move(data)));
}

// ---- lookups ----

std::optional<int32_t> index_of_label(const Graph& g, std::string_view l) {
    const std::vector<std::string>& labels = g.shape->labels;
    // Finds the first label not less than l, which is l itself or the place it would have: among
    // a, b, node10, node2 a search for node1 stops at node10 and answers nothing. The end is
    // tested before the label is read.
    auto it = std::lower_bound(labels.begin(), labels.end(), l,
                               [](const std::string& a, std::string_view b) { return std::string_view(a) < b; });
    if (it == labels.end() || *it != l) return std::nullopt;
    return static_cast<int32_t>(it - labels.begin());
}

// Both arguments are tested at 64 bits before being narrowed, so a huge position cannot wrap round
// to a valid one.
std::optional<int32_t> nth_neighbor_of(const Graph& g, int64_t i, int64_t k) {
    if (!g.has(i)) return std::nullopt;
    std::span<const int32_t> nb = g.neighbors(static_cast<int32_t>(i));
    if (k < 0 || k >= static_cast<int64_t>(nb.size())) return std::nullopt;
    return nb[static_cast<size_t>(k)];
}

// ---- orders ----

int compare(Compare cmp, const Graph& a, const Graph& b) {
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    for (int32_t i = 0; i < a.size(); ++i) {
        if (int c = compare_labels(a.label(i), b.label(i))) return c;
        std::span<const int32_t> x = a.neighbors(i), y = b.neighbors(i);
        // Length decides before content, so the list [5] comes before [0, 1].
        if (x.size() != y.size()) return x.size() < y.size() ? -1 : 1;
        for (size_t k = 0; k < x.size(); ++k)
            if (x[k] != y[k]) return x[k] < y[k] ? -1 : 1;
        // The answer of cmp is returned as it is, so the result may be something other than -1, 0
        // or 1.
        if (int c = cmp(a.data[static_cast<size_t>(i)], b.data[static_cast<size_t>(i)])) return c;
    }
    return 0;
}

int compare_iso(const Graph& a, const Graph& b) {
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    // The rows are views into the graph's own edge array, not copies; a and b keep them alive
    // during the call.
    auto rows = [](const Graph& g) {
        Stub_nauty::Rows r(static_cast<size_t>(g.size()));
        for (int32_t i = 0; i < g.size(); ++i) r[static_cast<size_t>(i)] = g.neighbors(i);
        return r;
    };
    return Stub_nauty::nauty_compare(a.size(), rows(a), rows(b));
}

// ---- operations on whole graphs ----

Rc<Graph> merge(const Combine& f, const Graph& a, const Graph& b) {
    // 1-3. The nodes of both, by label: a sorted merge of the two node
    // arrays (both are in label order), ta and tb mapping old indices to new.
    size_t sa = a.data.size(), sb = b.data.size();
    std::vector<int32_t> ta(sa), tb(sb);
    std::vector<std::string> labels;
    std::vector<Value> data;
    labels.reserve(sa + sb);
    data.reserve(sa + sb);
    size_t i = 0, j = 0;
    auto take_a = [&] {
        ta[i] = static_cast<int32_t>(labels.size());
        labels.push_back(a.shape->labels[i]);
        data.push_back(a.data[i]);
        ++i;
    };
    auto take_b = [&] {
        tb[j] = static_cast<int32_t>(labels.size());
        labels.push_back(b.shape->labels[j]);
        data.push_back(b.data[j]);
        ++j;
    };
    while (i < sa && j < sb) {
        int c = compare_labels(a.shape->labels[i], b.shape->labels[j]);
        if (c == 0) {
            // f runs before this label is added to the arrays; if it throws, only local vectors
            // are dropped and a and b are untouched.
            Value v = f(a.data[i], b.data[j]);
            ta[i] = tb[j] = static_cast<int32_t>(labels.size());
            labels.push_back(a.shape->labels[i]);
            data.push_back(std::move(v));
            ++i;
            ++j;
        } else if (c < 0) {
            take_a();
        } else {
            take_b();
        }
    }
    while (i < sa) take_a();
    while (j < sb) take_b();

    // 4. Neighbours: a node's list from a, translated, merged with its list
    // from b, translated.  The nodes of a map to distinct new nodes, so each
    // starts from a's list alone.
    size_t n = labels.size();
    // The inverses of ta and tb, with -1 for a new node that the graph does not have.
    std::vector<int32_t> old_a(n, -1), old_b(n, -1);
    for (size_t k = 0; k < sa; ++k) old_a[static_cast<size_t>(ta[k])] = static_cast<int32_t>(k);
    for (size_t k = 0; k < sb; ++k) old_b[static_cast<size_t>(tb[k])] = static_cast<int32_t>(k);
    ShapeBuilder sh(std::move(labels));
    for (size_t k = 0; k < n; ++k) {
        size_t c = 0;
        if (old_a[k] >= 0) c += a.neighbors(old_a[k]).size();
        if (old_b[k] >= 0) c += b.neighbors(old_b[k]).size();
        sh.count(k, c);
    }
    sh.allocate();
    for (size_t k = 0; k < n; ++k) {
        std::span<const int32_t> x, y;
        if (old_a[k] >= 0) x = a.neighbors(old_a[k]);
        if (old_b[k] >= 0) y = b.neighbors(old_b[k]);
        size_t p = 0, q = 0;
        while (p < x.size() && q < y.size()) {
            // Heads are compared by new index, and the lists themselves need not be sorted. With
            // a's list translated to 3, 1 and b's to 2, the result is 2, 3, 1.
            int32_t u = ta[static_cast<size_t>(x[p])], w = tb[static_cast<size_t>(y[q])];
            if (u <= w) {
                sh.push(k, u);
                ++p;
            } else {
                sh.push(k, w);
                ++q;
            }
        }
        for (; p < x.size(); ++p) sh.push(k, ta[static_cast<size_t>(x[p])]);
        for (; q < y.size(); ++q) sh.push(k, tb[static_cast<size_t>(y[q])]);
    }
    return Rc<Graph>(new Graph(sh.done(), std::move(data)));
}

std::optional<Rc<Graph>> remove(const Graph& g, std::string_view l) {
    std::optional<int32_t> found = index_of_label(g, l);
    if (!found) return std::nullopt;
    int32_t k = *found;
    int32_t n = g.size();
    std::vector<std::string> labels;
    std::vector<Value> data;
    // A label was found, so n is at least 1 and the subtraction cannot wrap.
    labels.reserve(static_cast<size_t>(n) - 1);
    data.reserve(static_cast<size_t>(n) - 1);
    for (int32_t i = 0; i < n; ++i)
        if (i != k) {
            labels.push_back(g.label(i));
            data.push_back(g.data[static_cast<size_t>(i)]);
        }
    ShapeBuilder b(std::move(labels));
    // From a new index to the old one: with k = 2 the new indices 0, 1, 2 are the old 0, 1, 3.
    auto kept = [&](int32_t i) { return i < k ? i : i + 1; };
    for (int32_t i = 0; i + 1 < n; ++i) {
        std::span<const int32_t> nb = g.neighbors(kept(i));
        // Subtracts every occurrence of k, repeated edges included, to match what the filling loop
        // skips. With k = 1 the list 0, 1, 2, 1 counts 2 entries and becomes 0, 1.
        b.count(static_cast<size_t>(i), static_cast<size_t>(nb.size() - std::count(nb.begin(), nb.end(), k)));
    }
    b.allocate();
    for (int32_t i = 0; i + 1 < n; ++i)
        for (int32_t j : g.neighbors(kept(i)))
            if (j != k) b.push(static_cast<size_t>(i), j > k ? j - 1 : j);
    return Rc<Graph>(new Graph(b.done(), std::move(data)));
}

Rc<Graph> filter(const Value& dflt, const Keep& keep, const Keep& keep_as_default, const Graph& g) {
    // The surviving nodes keep their relative (label) order, so numbering
    // them in index order is what process would do with their
    // specifications.
    int32_t n = g.size();
    // New index of each old node, -1 when dropped. It must be complete before any edge is counted,
    // because a neighbour may have a higher index than the node naming it.
    std::vector<int32_t> renum(static_cast<size_t>(n), -1);
    std::vector<std::string> labels;
    std::vector<Value> data;
    for (int32_t i = 0; i < n; ++i) {
        // keep is asked once per node, in index order, and keep_as_default only about nodes that
        // keep refused.
        bool k = keep(i);
        if (!k && !keep_as_default(i)) continue;
        renum[static_cast<size_t>(i)] = static_cast<int32_t>(labels.size());
        labels.push_back(g.label(i));
        data.push_back(k ? g.data[static_cast<size_t>(i)] : dflt);
    }
    ShapeBuilder b(std::move(labels));
    for (int32_t i = 0; i < n; ++i) {
        int32_t r = renum[static_cast<size_t>(i)];
        if (r < 0) continue;
        size_t c = 0;
        // The same test as in the filling loop below, so counts and pushes agree. A node kept as
        // default still keeps its own edges to surviving nodes; only its value is replaced.
        for (int32_t j : g.neighbors(i)) c += renum[static_cast<size_t>(j)] >= 0;
        b.count(static_cast<size_t>(r), c);
    }
    b.allocate();
    for (int32_t i = 0; i < n; ++i) {
        int32_t r = renum[static_cast<size_t>(i)];
        if (r < 0) continue;
        for (int32_t j : g.neighbors(i))
            if (renum[static_cast<size_t>(j)] >= 0) b.push(static_cast<size_t>(r), renum[static_cast<size_t>(j)]);
    }
    return Rc<Graph>(new Graph(b.done(), std::move(data)));
}

// ---- the structural order and hash ----

int Graph::structural_compare(const Payload& other) const {
    // The cast is unchecked: other must be a graph of this kind. The order is that of compare,
    // with the structural order in place of cmp.
    const Graph& o = static_cast<const Graph&>(other);
    if (size() != o.size()) return size() < o.size() ? -1 : 1;
    for (int32_t i = 0; i < size(); ++i) {
        if (int c = compare_labels(label(i), o.label(i))) return c;
        std::span<const int32_t> x = neighbors(i), y = o.neighbors(i);
        if (x.size() != y.size()) return x.size() < y.size() ? -1 : 1;
        for (size_t k = 0; k < x.size(); ++k)
            if (x[k] != y[k]) return x[k] < y[k] ? -1 : 1;
        if (int c = Valeur::structural_compare(data[static_cast<size_t>(i)], o.data[static_cast<size_t>(i)])) return c;
    }
    return 0;
}

void Graph::structural_hash(Hash::StructuralHasher& h) const {
    if (!h.block(0)) return;
    h.int_leaf(size());
    // Goes from the last node to the first and stops once the hasher is exhausted, so in a large
    // graph the first nodes may not count. Edges are left out: graphs differing only in edges hash
    // alike, while graphs that compare equal feed the same labels and sizes.
    for (int32_t i = size(); i-- > 0 && !h.exhausted();) {
        if (!h.block(0)) continue;
        h.bytes_leaf(label(i));
        Valeur::structural_hash(data[static_cast<size_t>(i)], h);
    }
}

}  // namespace Core_grf
