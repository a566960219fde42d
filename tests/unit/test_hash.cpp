// The hash table's layout and order are observable in printed collections,
// so these tests pin buckets, resize order, iteration order and hashes.
#include <gtest/gtest.h>

#include <algorithm>
#include <new>
#include <string>
#include <vector>

#include "core/hash.h"
#include "core/type.h"
#include "core/valeur.h"

using Hash::Table;
using StrTable = Table<std::string, int>;
using IntTable = Table<int, int>;

namespace {

Type::TypeDescriptor seq_type{15, "'seq", {}, {}, {}, true, true, {}, {}, {}, {}};

template <class T>
std::vector<std::pair<typename std::decay_t<decltype(std::declval<T>().nth(0).first)>, int>> order(const T& t) {
    std::vector<std::pair<typename std::decay_t<decltype(std::declval<T>().nth(0).first)>, int>> r;
    t.iter([&](const auto& k, int d) { r.emplace_back(k, d); });
    return r;
}

}  // namespace

TEST(HashTable, CreateClampsAndResizesOnTheThirdBinding) {
    StrTable t(0);
    EXPECT_EQ(t.nbuckets(), 1);
    t.add("a", 1);
    t.add("b", 2);
    EXPECT_EQ(t.nbuckets(), 1);
    t.add("c", 3);
    EXPECT_EQ(t.nbuckets(), 3);
    EXPECT_EQ(t.size(), 3);
    EXPECT_EQ(IntTable(1 << 23).nbuckets(), (1 << 22) - 1);
}

TEST(HashTable, MultipleBindingsHideAndReappear) {
    StrTable t(7);
    t.add("a", 1);
    t.add("a", 2);
    EXPECT_EQ(t.find("a"), 2);
    t.replace("a", 20);
    EXPECT_EQ(t.find("a"), 20);
    t.remove("a");
    EXPECT_EQ(t.find("a"), 1);
    t.remove("a");
    EXPECT_THROW(t.find("a"), Global::NotFound);
    EXPECT_FALSE(t.mem("a"));
    t.remove("a");  // absent: nothing happens
    EXPECT_EQ(t.size(), 0);
    t.replace("z", 5);  // absent: added
    EXPECT_EQ(t.find("z"), 5);
    EXPECT_EQ(t.size(), 1);
}

TEST(HashTable, IterationOrderIsBucketThenNewestFirst) {
    IntTable t(3);
    for (int k : {0, 3, 1, 6, 4}) t.add(k, k * 10);
    // Buckets mod 3: 0 -> [6, 3, 0], 1 -> [4, 1].
    std::vector<std::pair<int, int>> expect = {{6, 60}, {3, 30}, {0, 0}, {4, 40}, {1, 10}};
    EXPECT_EQ(order(t), expect);
    EXPECT_EQ(t.nth(0), (std::pair<int, int>{6, 60}));
    EXPECT_EQ(t.nth(4), (std::pair<int, int>{1, 10}));
    EXPECT_THROW(t.nth(5), Global::NotFound);
    try {
        t.nth(-1);
        FAIL();
    } catch (const Global::Failure& f) {
        EXPECT_EQ(f.text, "internal error on nth in core_hashtbl");
    }
    auto list = t.to_list();  // reverse of iteration order
    EXPECT_EQ(list.front(), (std::pair<int, int>{1, 10}));
    EXPECT_EQ(list.back(), (std::pair<int, int>{6, 60}));
    IntTable rest = t.tl();
    EXPECT_EQ(rest.size(), 4);
    EXPECT_FALSE(rest.mem(6));
    EXPECT_TRUE(t.mem(6));  // tl copies
    EXPECT_THROW(IntTable(1).tl(), Global::NotFound);
}

TEST(HashTable, ResizeKeepsRelativeOrderOfBindingsSharingABucket) {
    IntTable t(1);
    t.add(1, 0);
    t.add(4, 0);
    t.add(7, 0);  // resize to 3 buckets: all land in bucket 1
    EXPECT_EQ(t.nbuckets(), 3);
    std::vector<std::pair<int, int>> expect = {{7, 0}, {4, 0}, {1, 0}};
    EXPECT_EQ(order(t), expect);
    // The seventh binding exceeds twice 3 buckets: 7 buckets.
    for (int k = 10; k < 17; ++k) t.add(k, 0);
    EXPECT_EQ(t.nbuckets(), 7);
}

// Growing moves the nodes that only the growing table reaches and copies
// the others: a copy, or the part of a chain that a replace left shared
// with it, must come out of the original's growth unchanged, and the
// grown table must be laid out as if its nodes had been copied.
TEST(HashTable, GrowingLeavesTheChainsItSharesUntouched) {
    IntTable direct(1), grown(1);
    for (int k = 0; k < 6; ++k) {
        direct.add(k, k);
        grown.add(k, k);
    }
    IntTable before = grown.copy();
    auto copied = order(before);
    grown.replace(3, 30);  // a new prefix in front of a chain still shared
    direct.replace(3, 30);
    for (int k = 6; k < 200; ++k) {
        direct.add(k, k);
        grown.add(k, k);
    }
    EXPECT_EQ(order(before), copied);
    EXPECT_EQ(before.size(), 6);
    EXPECT_EQ(order(grown), order(direct));
    EXPECT_EQ(grown.find(3), 30);
    EXPECT_EQ(before.find(3), 3);
}

// The layout the growth rule gives, kept by hand: each bucket most recent
// binding first; a resize re-inserts every old bucket in index order, each
// from its oldest binding to its most recent, in front of its new bucket.
class ModelTable {
public:
    explicit ModelTable(int n) : buckets_(static_cast<size_t>(n)) {}
    void add(int k, int d) {
        front(buckets_, k).insert(front(buckets_, k).begin(), {k, d});
        if (++size_ <= 2 * static_cast<long>(buckets_.size())) return;
        size_t n = std::min(2 * buckets_.size() + 1, static_cast<size_t>(Hash::kMaxBuckets));
        if (n == buckets_.size()) return;
        std::vector<std::vector<std::pair<int, int>>> fresh(n);
        for (const auto& bucket : buckets_)
            for (auto it = bucket.rbegin(); it != bucket.rend(); ++it) {
                auto& b = front(fresh, it->first);
                b.insert(b.begin(), *it);
            }
        buckets_ = std::move(fresh);
    }
    void replace(int k, int d) {
        for (auto& e : front(buckets_, k))
            if (e.first == k) {
                e.second = d;
                return;
            }
        add(k, d);
    }
    void remove(int k) {
        auto& b = front(buckets_, k);
        for (auto it = b.begin(); it != b.end(); ++it)
            if (it->first == k) {
                b.erase(it);
                --size_;
                return;
            }
    }
    std::vector<std::pair<int, int>> order() const {
        std::vector<std::pair<int, int>> r;
        for (const auto& b : buckets_) r.insert(r.end(), b.begin(), b.end());
        return r;
    }
    int nbuckets() const { return static_cast<int>(buckets_.size()); }

private:
    static std::vector<std::pair<int, int>>& front(std::vector<std::vector<std::pair<int, int>>>& b, int k) {
        return b[static_cast<size_t>(k) % b.size()];
    }
    std::vector<std::vector<std::pair<int, int>>> buckets_;
    long size_ = 0;
};

// Whatever path a resize takes -- every node relinked in a table never
// copied, shared nodes copied in one that was, the array kept for an
// iteration in progress, or a table that is a copy with nodes of its own
// -- the table is laid out as the growth rule says, through many resizes
// of chains that hold colliding keys bound more than once.
TEST(HashTable, EveryResizePathGivesTheLayoutOfTheGrowthRule) {
    enum Path { kNeverCopied, kCopied, kCopyDropped, kIterating, kCopiedOwn };
    for (Path path : {kNeverCopied, kCopied, kCopyDropped, kIterating, kCopiedOwn}) {
        SCOPED_TRACE(path);
        IntTable t(1);
        ModelTable m(1);
        std::vector<IntTable> copies;
        std::vector<std::vector<std::pair<int, int>>> copied_orders;
        uint32_t seed = 12345;
        auto draw = [&seed](uint32_t n) {
            seed = seed * 1103515245u + 12345u;
            return (seed >> 8) % n;
        };
        for (int step = 0; step < 3000; ++step) {
            if ((path == kCopied || path == kCopyDropped) && step % 500 == 0) {
                copies.push_back(t.copy());
                copied_orders.push_back(order(copies.back()));
                if (path == kCopyDropped) {
                    copies.clear();
                    copied_orders.clear();
                }
            }
            if (path == kCopiedOwn && step % 500 == 250) {
                IntTable own = t.copy_own();
                ASSERT_EQ(own.nbuckets(), t.nbuckets());
                ASSERT_EQ(order(own), order(t));
                t = std::move(own);
            }
            int k = static_cast<int>(draw(400)), d = step;
            uint32_t op = draw(10);
            auto apply = [&] {
                if (op < 6) {
                    t.add(k, d);
                    m.add(k, d);
                } else if (op < 8) {
                    t.replace(k, d);
                    m.replace(k, d);
                } else {
                    t.remove(k);
                    m.remove(k);
                }
            };
            if (path == kIterating && step % 7 == 0) {
                bool once = false;
                t.iter([&](int, int) {
                    if (!once) apply();
                    once = true;
                });
                if (!once) apply();
            } else {
                apply();
            }
        }
        ASSERT_EQ(t.nbuckets(), m.nbuckets());
        EXPECT_EQ(order(t), m.order());
        for (size_t i = 0; i < copies.size(); ++i) EXPECT_EQ(order(copies[i]), copied_orders[i]);
    }
}

// Data whose copies run out of memory on demand.
struct Fragile {
    int v;
    static inline int copies_left = -1;  // -1: never fails
    explicit Fragile(int x) : v(x) {}
    Fragile(const Fragile& o) : v(o.v) {
        if (copies_left == 0) throw std::bad_alloc();
        if (copies_left > 0) --copies_left;
    }
    Fragile(Fragile&&) noexcept = default;
    Fragile& operator=(const Fragile&) = default;
};

// A resize copies the nodes it shares with another table; one that runs
// out of memory half-way leaves the table as it was before the add that
// needed it, the shared table untouched, and the next resize lays it out
// as usual.
TEST(HashTable, AResizeThatRunsOutOfMemoryLeavesTheTableWhole) {
    using FragileTable = Table<int, Fragile>;
    auto values = [](const FragileTable& t) {
        std::vector<std::pair<int, int>> r;
        t.iter([&](int k, const Fragile& d) { r.emplace_back(k, d.v); });
        return r;
    };
    for (int fail_at = 0; fail_at < 3; ++fail_at) {
        SCOPED_TRACE(fail_at);
        FragileTable t(1), direct(1);
        for (int k = 0; k < 6; ++k) {
            t.add(k, Fragile(k));
            direct.add(k, Fragile(k));
        }
        FragileTable shared = t.copy();
        auto shared_before = values(shared);
        t.replace(3, Fragile(30));  // a node of t's own in front of shared ones
        direct.replace(3, Fragile(30));
        int k = 6;
        const int buckets = t.nbuckets();
        Fragile::copies_left = fail_at;
        bool failed = false;
        try {
            for (; t.nbuckets() == buckets; ++k) {
                t.add(k, Fragile(k));
                direct.add(k, Fragile(k));
            }
        } catch (const std::bad_alloc&) {
            failed = true;
        }
        Fragile::copies_left = -1;
        ASSERT_TRUE(failed);
        // The add that needed the resize failed whole.
        EXPECT_EQ(t.size(), direct.size());
        EXPECT_EQ(t.find_opt(k), nullptr);
        for (int j = 0; j < k; ++j) EXPECT_EQ(t.find(j).v, j == 3 ? 30 : j);
        EXPECT_EQ(values(shared), shared_before);
        for (int j = k; j < 200; ++j) {
            t.add(j, Fragile(j));
            direct.add(j, Fragile(j));
        }
        EXPECT_EQ(values(t), values(direct));
    }
}

TEST(HashTable, IterFromWrapsAndRecordsTheBucket) {
    IntTable t(5);
    for (int k : {1, 2, 4, 5}) t.add(k, k);
    std::vector<int> seen;
    t.iter_from(4, [&](int k, int) { seen.push_back(k); });
    EXPECT_EQ(seen, (std::vector<int>{4, 5, 1, 2}));
    EXPECT_EQ(Hash::last_iter_index(), 3);
    EXPECT_THROW(t.iter_from(5, [](int, int) {}), Global::Failure);
}

TEST(HashTable, RandomStartFollowsIterationOrderWhenDrawIsZero) {
    IntTable t(5);
    for (int k : {1, 2, 4, 5, 6}) t.add(k, k);
    std::vector<int> a, b;
    t.iter([&](int k, int) { a.push_back(k); });
    t.iter_from_random_key([&](int k, int) { b.push_back(k); });
    EXPECT_EQ(a, b);

    // A draw of r starts at position r-1 and wraps around.
    auto saved = Hash::crandom_hook;
    Hash::crandom_hook = [](int) { return 3; };
    std::vector<int> c;
    t.iter_from_random_key([&](int k, int) { c.push_back(k); });
    Hash::crandom_hook = saved;
    ASSERT_EQ(c.size(), a.size());
    EXPECT_EQ(c[0], a[2]);
    EXPECT_EQ(c.back(), a[1]);
    IntTable empty(3);
    empty.iter_from_random_key([&](int, int) { FAIL(); });
}

TEST(HashTable, CompareIgnoresInsertionOrder) {
    auto cmp = [](int a, int b) { return a < b ? -1 : a > b; };
    StrTable a(3), b(11);
    for (const char* k : {"x", "y", "z"}) a.add(k, 1);
    for (const char* k : {"z", "x", "y"}) b.add(k, 1);
    EXPECT_EQ(StrTable::compare(cmp, a, b), 0);
    b.replace("y", 2);
    EXPECT_LT(StrTable::compare(cmp, a, b), 0);
    b.add("w", 0);
    EXPECT_LT(StrTable::compare(cmp, a, b), 0);  // smaller table first
    EXPECT_EQ(StrTable::compare(cmp, StrTable(1), StrTable(9)), 0);
}

TEST(HashTable, CopyWithNodesOfItsOwnIsIndependent) {
    IntTable a(3);
    for (int k : {1, 4, 7, 2}) a.add(k, k);
    a.add(4, 40);  // a hidden binding is copied too
    IntTable b = a.copy_own();
    EXPECT_EQ(order(b), order(a));
    b.remove(4);
    b.replace(1, 10);
    for (int k = 10; k < 40; ++k) b.add(k, k);
    EXPECT_EQ(a.size(), 5);
    EXPECT_EQ(a.find(4), 40);
    EXPECT_EQ(a.find(1), 1);
    EXPECT_EQ(b.find(4), 4);
    EXPECT_EQ(b.size(), 34);
}

TEST(HashTable, CopySharesNothingObservable) {
    StrTable a(3);
    a.add("k", 1);
    StrTable b = a.copy();
    b.replace("k", 2);
    b.add("m", 3);
    EXPECT_EQ(a.find("k"), 1);
    EXPECT_FALSE(a.mem("m"));
    EXPECT_EQ(b.size(), 2);
}

TEST(HashTable, MutationDuringIterationIsSafe) {
    IntTable t(3);
    for (int k = 0; k < 6; ++k) t.add(k, k);
    int visited = 0;
    t.iter([&](int k, int) {
        ++visited;
        t.remove(k);
        t.add(k + 100, 0);  // may resize under the iteration
    });
    EXPECT_GE(visited, 6);
    EXPECT_EQ(t.size(), 6);
}

struct HashCase {
    const char* what;
    uint32_t got;
    uint32_t expected;
};

TEST(StructuralHash, ExactValues) {
    Hash::StructuralHasher floats;
    floats.float_leaf(1.0);  // bytes 00 .. 00 F0 3F, least significant first
    uint32_t fh = 0;
    for (unsigned b : {0, 0, 0, 0, 0, 0, 0xF0, 0x3F}) fh = fh * 19u + b;

    std::vector<Value> elems;
    for (int i = 0; i < 200; ++i) elems.push_back(Value::of_int(i));
    Value big = Valeur::make_seqarr(Kind::Seq, elems, &seq_type);

    const HashCase cases[] = {
        {"int key", Hash::KeyTraits<int>::hash(5), 5u},
        {"negative int key", Hash::KeyTraits<int>::hash(-1), 0x3FFFFFFFu},
        {"string key", Hash::KeyTraits<std::string>::hash("abc"), (97u * 19u + 98u) * 19u + 99u},
        {"empty string", Hash::KeyTraits<std::string>::hash(""), 0u},
        {"int value", Valeur::structural_hash(Value::of_int(5)), 1u * 65599u + 5u},
        {"bool value", Valeur::structural_hash(Value::of_bool(true)), 3u * 65599u + 1u},
        {"string value", Valeur::structural_hash(Value::string("a")), 5u * 19u + 97u},
        {"plain undef", Valeur::structural_hash(Value()), 0u},
        {"float", floats.result(), fh & 0x3FFFFFFFu},
        // A bint is the structure (sign, digits): the digits leave h unchanged.
        {"positive bint", Valeur::structural_hash(Value::bint(mpz_class(12345))), (2u * 19u + 0u) * 65599u + 1u},
        {"negative bint", Valeur::structural_hash(Value::bint(mpz_class("-100000000000000000000"))),
         (2u * 19u + 0u) * 65599u - 1u},
        {"zero bint", Valeur::structural_hash(Value::bint(mpz_class(0))), (2u * 19u + 0u) * 65599u},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.expected) << c.what;

    // Fields are visited from the last, and only the first nodes visited
    // count: a difference in the last element shows, one in the first does not.
    elems.back() = Value::of_int(-7);
    Value big2 = Valeur::make_seqarr(Kind::Seq, elems, &seq_type);
    EXPECT_NE(Valeur::structural_hash(big), Valeur::structural_hash(big2));
    elems.back() = Value::of_int(199);
    elems.front() = Value::of_int(-7);
    Value big3 = Valeur::make_seqarr(Kind::Seq, elems, &seq_type);
    EXPECT_EQ(Valeur::structural_hash(big), Valeur::structural_hash(big3));
}

TEST(HashTable, IntKeyFiveLivesInBucketFive) {
    IntTable t(101);
    t.add(5, 1);
    t.iter_from(5, [](int, int) {});
    std::vector<int> first;
    t.iter_from(5, [&](int k, int) {
        if (Hash::last_iter_index() == 5) first.push_back(k);
    });
    EXPECT_EQ(first, std::vector<int>{5});
}

TEST(HashTable, ValueKeysUseTheStructuralOrder) {
    Table<Value, int> t(7);
    t.add(Value::string("k"), 1);
    t.add(Value::bint(mpz_class("100000000000000000000")), 2);
    EXPECT_EQ(t.find(Value::string("k")), 1);
    EXPECT_EQ(t.find(Value::bint(mpz_class("100000000000000000000"))), 2);
    EXPECT_FALSE(t.mem(Value::symbol("k")));
}

// A node is ignored once a counter is negative after the total one was
// decreased: so 11 meaningful nodes count, and 100 visited ones in all.
TEST(StructuralHash, CounterLimits) {
    auto leaves = [](int opaque, int ints) {
        Hash::StructuralHasher h;
        for (int i = 0; i < opaque; ++i) h.opaque();
        for (int i = 0; i < ints; ++i) h.int_leaf(1);
        return h.result();
    };
    struct Case {
        const char* what;
        uint32_t a, b;
        bool equal;
    } cases[] = {
        {"the 11th meaningful node counts", leaves(0, 10), leaves(0, 11), false},
        {"the 12th does not", leaves(0, 11), leaves(0, 12), true},
        {"the 100th visited node counts", leaves(99, 0), leaves(99, 1), false},
        {"the 101st does not", leaves(100, 0), leaves(100, 1), true},
    };
    for (const auto& c : cases) EXPECT_EQ(c.a == c.b, c.equal) << c.what;
}

TEST(HashTable, CallbacksMayResizeOrEmptyTheTable) {
    // A predicate that grows the table past a resize: the traversal goes on
    // over the array it started with.
    IntTable t(1);
    t.add(1, 1);
    t.add(2, 2);
    int visited = 0, next = 100;
    EXPECT_TRUE(t.forall([&](int, int) {
        ++visited;
        for (int i = 0; i < 10; ++i) t.add(next++, 0);
        return true;
    }));
    EXPECT_EQ(visited, 2);
    EXPECT_FALSE(t.exists([&](int, int) {
        for (int i = 0; i < 10; ++i) t.add(next++, 0);
        return false;
    }));

    // A random-start walk whose callback removes every key it is given,
    // the start key included, still ends after one round.
    IntTable u(5);
    for (int k : {1, 2, 4, 5, 6, 11}) u.add(k, k);
    std::vector<int> seen;
    u.iter_from_random_key([&](int k, int) {
        seen.push_back(k);
        u.remove(k);
    });
    EXPECT_EQ(seen.size(), 6u);
    EXPECT_EQ(u.size(), 0);
}
