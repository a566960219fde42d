// The interpreter's own chained hash table.
//
// Its bucket layout, resize rule and iteration order are observable: sets of
// positions, group-based fields, chains and quasi-manifolds print their
// elements in table order.  Buckets are immutable shared chains (replace and
// remove rebuild the prefix they touch) and the bucket array lives behind a
// shared pointer, so a copy shares the chains and an iteration keeps the
// array it started with alive while the callback mutates the table.  The
// chains' nodes come from the node pools (core/node_pool.h).
#pragma once

#include <cstdint>
#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/failure.h"
#include "core/node_pool.h"
#include "core/rc.h"
#include "core/sort.h"

namespace Hash {

// The generic structural hash: a tree walk with a budget of 10 meaningful
// and 100 visited nodes, so that only the first nodes of a large key count.
// Callers visit the fields of a structure from the last to the first.
class StructuralHasher {
public:
    void int_leaf(int64_t n) {
        if (!enter()) return;
        --meaningful_;
        h_ = h_ * 65599u + static_cast<uint32_t>(n);
    }
    void bytes_leaf(std::string_view s) {
        if (!enter()) return;
        --meaningful_;
        for (unsigned char b : s) h_ = h_ * 19u + b;
    }
    void float_leaf(double d) {
        if (!enter()) return;
        --meaningful_;
        unsigned char bytes[sizeof d];
        std::memcpy(bytes, &d, sizeof d);  // little-endian: least significant first
        for (unsigned char b : bytes) h_ = h_ * 19u + b;
    }
    void float_array_leaf(const double* d, size_t n) {
        if (!enter()) return;
        --meaningful_;
        for (size_t i = 0; i < n; ++i) {
            unsigned char bytes[sizeof(double)];
            std::memcpy(bytes, &d[i], sizeof(double));
            for (unsigned char b : bytes) h_ = h_ * 19u + b;
        }
    }
    // A native handle with a hash of its own (a serial number, never an address).
    void handle_leaf(uint32_t hash) {
        if (!enter()) return;
        --meaningful_;
        h_ = h_ * 65599u + hash;
    }
    // A node with nothing to hash (the digits of a big integer, a closure):
    // it still consumes the total budget.
    void opaque() { enter(); }
    // An inner node: returns whether its fields are to be visited.
    bool block(uint32_t tag) {
        if (!enter()) return false;
        --meaningful_;
        h_ = h_ * 19u + tag;
        return true;
    }
    uint32_t result() const { return h_ & 0x3FFFFFFFu; }
    // Whether no further node can change the hash (both counters only go
    // down): a walk over a long structure may stop here instead of visiting
    // every remaining element for nothing.
    bool exhausted() const { return meaningful_ < 0 || total_ < 0; }

private:
    bool enter() {
        --total_;
        return meaningful_ >= 0 && total_ >= 0;
    }
    uint32_t h_ = 0;
    int meaningful_ = 10;
    int total_ = 100;
};

// Hash and key equality of a key type.  Specialised for the key types the
// interpreter uses; the value key lives with the value model.
template <class K>
struct KeyTraits;

template <>
struct KeyTraits<int> {
    static uint32_t hash(int k) { return static_cast<uint32_t>(k) & 0x3FFFFFFFu; }
    static bool equal(int a, int b) { return a == b; }
    static int compare(int a, int b) { return a < b ? -1 : a > b ? 1 : 0; }
};

template <>
struct KeyTraits<std::string> {
    static uint32_t hash(const std::string& k) {
        StructuralHasher h;
        h.bytes_leaf(k);
        return h.result();
    }
    static bool equal(const std::string& a, const std::string& b) { return a == b; }
    static int compare(const std::string& a, const std::string& b) {
        int c = a.compare(b);
        return c < 0 ? -1 : c > 0 ? 1 : 0;
    }
};

// The index of the bucket that the latest iter_from is visiting.
int last_iter_index();
void set_last_iter_index(int i);
// Draws the random start of iter_from_random_key (bound to the interpreter's
// generator once it exists; 0 until then).
extern int (*crandom_hook)(int);

inline constexpr int kMaxBuckets = (1 << 22) - 1;

template <class K, class D, class Traits = KeyTraits<K>>
class Table {
    struct Node : RcObj {
        K key;
        D data;
        Rc<Node> next;
        Node(K k, D d, Rc<Node> n) : key(std::move(k)), data(std::move(d)), next(std::move(n)) {}
        static void* operator new(size_t) { return Node_pool::Pool<sizeof(Node), alignof(Node)>::alloc(); }
        static void operator delete(void* q) noexcept { Node_pool::Pool<sizeof(Node), alignof(Node)>::release(q); }
    };
    using Buckets = std::vector<Rc<Node>>;

public:
    explicit Table(int n = 1) : size_(0), data_(std::make_shared<Buckets>(clamp(n))) {}
    // A plain C++ copy would share the bucket array but not the count, so
    // that mutating either table corrupts the other: copies go through copy().
    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;
    Table(Table&&) noexcept = default;
    Table& operator=(Table&&) noexcept = default;

    int nbuckets() const { return static_cast<int>(data_->size()); }
    int stored_size() const { return size_; }

    void add(K key, D data) {
        const size_t i = index(key, data_->size());
        add_at(i, std::move(key), std::move(data));
    }

    void replace(const K& key, D data) {
        Buckets& b = *data_;
        size_t i = index(key, b.size());
        if (Rc<Node> chain = replaced(b[i], key, data)) {
            b[i] = std::move(chain);
            return;
        }
        add_at(i, key, std::move(data));
    }

    void remove(const K& key) {
        Buckets& b = *data_;
        size_t i = index(key, b.size());
        bool found = false;
        Rc<Node> chain = removed(b[i], key, found);
        if (found) {
            b[i] = std::move(chain);
            --size_;
        }
    }

    // Throws Global::NotFound when the key is not bound.
    const D& find(const K& key) const {
        if (const D* d = find_opt(key)) return *d;
        throw Global::NotFound{};
    }
    const D* find_opt(const K& key) const {
        const Buckets& b = *data_;
        for (Node* n = b[index(key, b.size())].get(); n; n = n->next.get())
            if (Traits::equal(n->key, key)) return &n->data;
        return nullptr;
    }
    // The most recent binding whose key eq accepts, among the keys of hash
    // h: for a caller that can hash and compare a key it holds in another
    // form without building it.
    template <class Eq>
    const D* find_opt_hashed(uint32_t h, Eq&& eq) const {
        const Buckets& b = *data_;
        for (Node* n = b[h % static_cast<uint32_t>(b.size())].get(); n; n = n->next.get())
            if (eq(n->key)) return &n->data;
        return nullptr;
    }
    // Every binding of the key, most recent first.
    std::vector<D> find_all(const K& key) const {
        std::vector<D> r;
        const Buckets& b = *data_;
        for (Node* n = b[index(key, b.size())].get(); n; n = n->next.get())
            if (Traits::equal(n->key, key)) r.push_back(n->data);
        return r;
    }
    bool mem(const K& key) const { return find_opt(key) != nullptr; }

    // Calls f(key, data) in iteration order: buckets by index, each bucket
    // from the most recent binding to the oldest.
    template <class F>
    void iter(F&& f) const {
        std::shared_ptr<Buckets> arr = data_;
        for (size_t i = 0; i < arr->size(); ++i)
            for (Rc<Node> n = (*arr)[i]; n; n = n->next) f(n->key, n->data);
    }

    template <class Acc, class F>
    Acc fold(F&& f, Acc acc) const {
        iter([&](const K& k, const D& d) { acc = f(k, d, std::move(acc)); });
        return acc;
    }

    // The number of bindings, recounted; a disagreement with the stored
    // count is an internal inconsistency.
    int size() const {
        int n = 0;
        iter([&](const K&, const D&) { ++n; });
        if (n != size_) throw Global::Failure(Global::internal_error("Hash.size", "inconsistent table size"));
        return n;
    }

    Table copy() const {
        Table t(1);
        t.size_ = size_;
        t.data_ = std::make_shared<Buckets>(*data_);
        shares_nodes_ = t.shares_nodes_ = true;
        return t;
    }

    // A copy with nodes of its own, laid out as this table: dearer than
    // copy() by a node per binding, but a copy about to grow well past its
    // size then resizes by moving its nodes instead of copying them.
    Table copy_own() const {
        Table t(nbuckets());
        Buckets& to = *t.data_;
        const Buckets& from = *data_;
        for (size_t i = 0; i < from.size(); ++i) {
            Rc<Node>* tail = &to[i];
            for (const Node* n = from[i].get(); n; n = n->next.get()) {
                *tail = Rc<Node>(new Node(n->key, n->data, Rc<Node>()));
                tail = &(*tail)->next;
            }
        }
        t.size_ = size_;
        return t;
    }

    // Visits buckets i, i+1, ..., last, then 0, ..., i-1, recording each
    // bucket's index before visiting it.
    template <class F>
    void iter_from(int i, F&& f) const {
        std::shared_ptr<Buckets> arr = data_;
        int n = static_cast<int>(arr->size());
        if (i < 0 || i >= n) throw Global::Failure(Global::internal_error("Hash.iter_from", "bad bucket index"));
        for (int k = 0; k < n; ++k) {
            int j = (i + k) % n;
            set_last_iter_index(j);
            for (Rc<Node> c = (*arr)[j]; c; c = c->next) f(c->key, c->data);
        }
    }

    // Starts at a randomly drawn binding and wraps around until it meets a
    // binding whose key equals the start key again.
    template <class F>
    void iter_from_random_key(F&& f) const {
        std::shared_ptr<Buckets> arr = data_;
        size_t nb = arr->size();
        int countdown = crandom_hook(size_);
        // Find the start binding.
        size_t bi = 0;
        Rc<Node> cur;
        for (; bi < nb; ++bi) {
            for (cur = (*arr)[bi]; cur; cur = cur->next)
                if (--countdown <= 0) break;
            if (cur) break;
        }
        if (!cur) return;
        Rc<Node> start = cur;
        const size_t start_bucket = bi;
        bool back_at_start = false;
        f(cur->key, cur->data);
        for (;;) {
            cur = cur->next;
            while (!cur) {
                // Back in the start bucket the start key is always met, unless
                // the callback removed it: then one round is all there is,
                // instead of going round for ever.
                if (back_at_start) return;
                bi = (bi + 1) % nb;
                if (bi == start_bucket) back_at_start = true;
                cur = (*arr)[bi];
            }
            if (Traits::equal(cur->key, start->key)) return;
            f(cur->key, cur->data);
        }
    }

    // The binding at position i in iteration order.
    std::pair<K, D> nth(int i) const {
        if (i < 0) throw Global::Failure("internal error on nth in core_hashtbl");
        const Buckets& b = *data_;
        int k = 0;
        for (size_t j = 0; j < b.size(); ++j)
            for (Node* n = b[j].get(); n; n = n->next.get())
                if (k++ == i) return {n->key, n->data};
        throw Global::NotFound{};
    }

    // A copy without the binding at position 0.
    Table tl() const {
        std::pair<K, D> first = nth_or_notfound0();
        Table t = copy();
        t.remove(first.first);
        return t;
    }

    // The bindings in the reverse of the iteration order.
    std::vector<std::pair<K, D>> to_list() const {
        std::vector<std::pair<K, D>> r;
        iter([&](const K& k, const D& d) { r.emplace_back(k, d); });
        return {r.rbegin(), r.rend()};
    }

    // Like iter, these hold the array they started with: a predicate that
    // adds to the table may resize it and release the current array.
    template <class P>
    bool forall(P&& p) const {
        std::shared_ptr<Buckets> arr = data_;
        for (size_t j = 0; j < arr->size(); ++j)
            for (Rc<Node> n = (*arr)[j]; n; n = n->next)
                if (!p(n->key, n->data)) return false;
        return true;
    }
    template <class P>
    bool exists(P&& p) const {
        std::shared_ptr<Buckets> arr = data_;
        for (size_t j = 0; j < arr->size(); ++j)
            for (Rc<Node> n = (*arr)[j]; n; n = n->next)
                if (p(n->key, n->data)) return true;
        return false;
    }

    // A total order on tables: by size, then by the bindings sorted by key
    // (structural order) and data (cmp), compared position by position.
    template <class Cmp>
    static int compare(Cmp&& cmp, const Table& a, const Table& b) {
        if (a.size_ != b.size_) return a.size_ < b.size_ ? -1 : 1;
        if (a.size_ == 0) return 0;
        auto pair_cmp = [&](const std::pair<K, D>& x, const std::pair<K, D>& y) {
            int c = Traits::compare(x.first, y.first);
            return c != 0 ? c : cmp(x.second, y.second);
        };
        std::vector<std::pair<K, D>> xa = a.bindings(), xb = b.bindings();
        Sort::merge_sort(xa, pair_cmp);
        Sort::merge_sort(xb, pair_cmp);
        for (size_t i = 0; i < xa.size() && i < xb.size(); ++i)
            if (int c = pair_cmp(xa[i], xb[i])) return c;
        return 0;
    }

    std::vector<std::pair<K, D>> bindings() const {
        std::vector<std::pair<K, D>> r;
        r.reserve(size_);
        iter([&](const K& k, const D& d) { r.emplace_back(k, d); });
        return r;
    }

private:
    // add's work once the bucket is known.
    void add_at(size_t i, K key, D data) {
        Buckets& b = *data_;
        b[i] = Rc<Node>(new Node(std::move(key), std::move(data), b[i]));
        ++size_;
        if (size_ > 2 * static_cast<long>(b.size())) {
            // A resize that runs out of memory changes nothing: the binding
            // goes too, and the add fails whole.
            try {
                resize();
            } catch (const std::bad_alloc&) {
                Rc<Node> added = std::move(b[i]);
                b[i] = std::move(added->next);
                --size_;
                throw;
            }
        }
    }

    static int clamp(int n) { return n < 1 ? 1 : n > kMaxBuckets ? kMaxBuckets : n; }
    // Hashes and bucket counts fit 32 bits, whose division is the faster.
    static size_t index(const K& key, size_t nb) {
        return static_cast<uint32_t>(Traits::hash(key)) % static_cast<uint32_t>(nb);
    }

    std::pair<K, D> nth_or_notfound0() const { return nth(0); }

    void resize() {
        Buckets& old = *data_;
        long nsize = 2 * static_cast<long>(old.size()) + 1;
        if (nsize > kMaxBuckets) nsize = kMaxBuckets;
        if (nsize == static_cast<long>(old.size())) return;
        // Each chain goes to the new buckets from its last node to its
        // first, each node in front.  A node that nothing but this table
        // reaches -- the array is the table's alone, and so is every node
        // from the bucket down to it -- moves instead of being copied: a
        // table that only grows then allocates no node twice.
        //
        // Everything is allocated before the first node moves: a resize
        // that runs out of memory leaves the table as it was, only fuller.
        auto fresh = std::make_shared<Buckets>(nsize);
        const bool own = data_.use_count() == 1;
        if (own && !shares_nodes_) {
            // No iteration holds the array and no other table a node: every
            // node moves, each chain reversed in place, then each node put
            // in front of its new bucket.  Nothing is allocated.
            for (Rc<Node>& bucket : old) {
                Rc<Node> reversed, n = std::move(bucket);
                while (n) {
                    Rc<Node> next = std::move(n->next);
                    n->next = std::move(reversed);
                    reversed = std::move(n);
                    n = std::move(next);
                }
                while (reversed) {
                    Rc<Node> next = std::move(reversed->next);
                    Rc<Node>& head = (*fresh)[index(reversed->key, fresh->size())];
                    reversed->next = std::move(head);
                    head = std::move(reversed);
                    reversed = std::move(next);
                }
            }
            data_ = std::move(fresh);
            return;
        }
        auto moves = [own](const Node* n) { return own && n && n->rc == 1; };
        size_t longest = 0, shared = 0;
        for (const Rc<Node>& bucket : old) {
            const Node* n = bucket.get();
            size_t prefix = 0;
            for (; moves(n); n = n->next.get()) ++prefix;
            longest = std::max(longest, prefix);
            for (; n; n = n->next.get()) ++shared;
        }
        std::vector<Rc<Node>> moved;
        moved.reserve(longest);
        // The copies of the shared nodes, in the order they go in.
        std::vector<Rc<Node>> copies;
        copies.reserve(shared);
        std::vector<const Node*> chain;
        for (const Rc<Node>& bucket : old) {
            const Node* n = bucket.get();
            while (moves(n)) n = n->next.get();
            chain.clear();
            for (; n; n = n->next.get()) chain.push_back(n);
            for (auto it = chain.rbegin(); it != chain.rend(); ++it)
                copies.push_back(Rc<Node>(new Node((*it)->key, (*it)->data, Rc<Node>())));
        }
        size_t next_copy = 0;
        for (Rc<Node>& bucket : old) {
            moved.clear();
            Rc<Node> n = own ? std::move(bucket) : bucket;
            while (moves(n.get())) {
                Rc<Node> next = std::move(n->next);
                moved.push_back(std::move(n));
                n = std::move(next);
            }
            for (const Node* s = n.get(); s; s = s->next.get()) {
                Rc<Node>& c = copies[next_copy++];
                Rc<Node>& head = (*fresh)[index(c->key, fresh->size())];
                c->next = std::move(head);
                head = std::move(c);
            }
            for (auto it = moved.rbegin(); it != moved.rend(); ++it) {
                Rc<Node>& head = (*fresh)[index((*it)->key, fresh->size())];
                (*it)->next = std::move(head);
                head = std::move(*it);
            }
        }
        data_ = std::move(fresh);
    }

    // The chain with the most recent binding of key given data, or null when
    // the key is absent.  Only the prefix up to that binding is rebuilt.
    static Rc<Node> replaced(const Rc<Node>& chain, const K& key, D& data) {
        Node* n = chain.get();
        size_t depth = 0;
        for (; n && !Traits::equal(n->key, key); n = n->next.get()) ++depth;
        if (!n) return {};
        std::vector<Node*> prefix;
        prefix.reserve(depth);
        for (Node* m = chain.get(); m != n; m = m->next.get()) prefix.push_back(m);
        Rc<Node> r(new Node(n->key, std::move(data), n->next));
        for (auto it = prefix.rbegin(); it != prefix.rend(); ++it) r = Rc<Node>(new Node((*it)->key, (*it)->data, r));
        return r;
    }
    static Rc<Node> removed(const Rc<Node>& chain, const K& key, bool& found) {
        std::vector<Node*> prefix;
        Node* n = chain.get();
        for (; n && !Traits::equal(n->key, key); n = n->next.get()) prefix.push_back(n);
        if (!n) return chain;
        found = true;
        Rc<Node> r = n->next;
        for (auto it = prefix.rbegin(); it != prefix.rend(); ++it) r = Rc<Node>(new Node((*it)->key, (*it)->data, r));
        return r;
    }

    int size_;
    // Whether a copy of the table (or the table a copy was made of) may
    // still hold some of its nodes: only copy() shares them.
    mutable bool shares_nodes_ = false;
    std::shared_ptr<Buckets> data_;
};

}  // namespace Hash
