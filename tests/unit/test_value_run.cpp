// The run of values that grows at both ends: its elements and their order
// after every mix of growth at the front and at the back, insertions and
// erasures at either end, and the conversions from and to vectors, which
// hand the storage over without copying while there is no room in front.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/valeur.h"

namespace {

Value I(int32_t i) { return Value::of_int(i); }

// The elements as "a b c", through indexing, and checked against the
// iterators, front, back and data.
std::string written(const ValueRun& r) {
    std::string s;
    size_t k = 0;
    for (const Value& v : r) {
        EXPECT_EQ(&v, &r[k]);
        EXPECT_EQ(&v, r.data() + k);
        if (k++) s += ' ';
        s += std::to_string(v.as_int());
    }
    EXPECT_EQ(k, r.size());
    EXPECT_EQ(r.empty(), k == 0);
    if (k) {
        EXPECT_EQ(&r.front(), &r[0]);
        EXPECT_EQ(&r.back(), &r[k - 1]);
    }
    return s;
}

TEST(ValueRunTest, NoRoomInFrontUntilTheFirstPushFront) {
    ValueRun r;
    for (int i = 0; i < 100; ++i) r.push_back(I(i));
    EXPECT_EQ(r.front_room(), 0u);
    r.push_front(I(-1));
    EXPECT_GE(r.front_room(), 99u);  // as large as the run
    EXPECT_EQ(r[0].as_int(), -1);
    EXPECT_EQ(r[100].as_int(), 99);
    EXPECT_EQ(r.size(), 101u);
}

TEST(ValueRunTest, PushFrontRepeatedMovesTheElementsLogarithmicallyOften) {
    ValueRun r;
    const Value* storage = nullptr;
    int moves = 0;
    for (int i = 0; i < 4096; ++i) {
        r.push_front(I(i));
        if (r.data() + 1 != storage && i > 0) ++moves;
        storage = r.data();
    }
    EXPECT_LE(moves, 12);
    EXPECT_EQ(r.size(), 4096u);
    for (int i = 0; i < 4096; ++i) ASSERT_EQ(r[static_cast<size_t>(i)].as_int(), 4095 - i);
}

TEST(ValueRunTest, BothEndsMixed) {
    ValueRun r;
    std::vector<int> model;
    for (int i = 0; i < 300; ++i) {
        if (i % 3 == 0) {
            r.push_back(I(i));
            model.push_back(i);
        } else {
            r.push_front(I(i));
            model.insert(model.begin(), i);
        }
    }
    ASSERT_EQ(r.size(), model.size());
    for (size_t k = 0; k < model.size(); ++k) ASSERT_EQ(r[k].as_int(), model[k]);
}

TEST(ValueRunTest, InsertAndEraseAtBothEnds) {
    // Each case: the insertions and erasures made on the run 1 2 3, with
    // and without room in front, and what remains.
    struct Case {
        const char* name;
        void (*act)(ValueRun&);
        const char* expected;
    };
    const Case cases[] = {
        {"insert at the front", [](ValueRun& r) { r.insert(r.begin(), I(0)); }, "0 1 2 3"},
        {"insert at the back", [](ValueRun& r) { r.insert(r.end(), I(4)); }, "1 2 3 4"},
        {"insert inside", [](ValueRun& r) { r.insert(r.begin() + 1, I(9)); }, "1 9 2 3"},
        {"insert a range at the front",
         [](ValueRun& r) {
             std::vector<Value> xs{I(7), I(8)};
             r.insert(r.begin(), xs.begin(), xs.end());
         },
         "7 8 1 2 3"},
        {"insert copies at the back", [](ValueRun& r) { r.insert(r.end(), 2, I(5)); }, "1 2 3 5 5"},
        {"erase the first", [](ValueRun& r) { r.erase(r.begin()); }, "2 3"},
        {"erase the last", [](ValueRun& r) { r.erase(r.end() - 1); }, "1 2"},
        {"erase inside", [](ValueRun& r) { r.erase(r.begin() + 1); }, "1 3"},
        {"erase the first two", [](ValueRun& r) { r.erase(r.begin(), r.begin() + 2); }, "3"},
        {"erase all", [](ValueRun& r) { r.erase(r.begin(), r.end()); }, ""},
        {"erase nothing", [](ValueRun& r) { r.erase(r.begin(), r.begin()); }, "1 2 3"},
        {"pop at both ends",
         [](ValueRun& r) {
             r.pop_front();
             r.pop_back();
         },
         "2"},
        {"erase the first, then put two in front",
         [](ValueRun& r) {
             r.erase(r.begin());
             r.push_front(I(5));
             r.insert(r.begin(), I(6));
         },
         "6 5 2 3"},
        {"resize longer", [](ValueRun& r) { r.resize(5, I(0)); }, "1 2 3 0 0"},
        {"resize shorter", [](ValueRun& r) { r.resize(1); }, "1"},
        {"clear, then push back", [](ValueRun& r) { r.clear(); r.push_back(I(4)); }, "4"},
    };
    for (bool room : {false, true}) {
        for (const Case& c : cases) {
            ValueRun r;
            if (room) {
                r.push_front(I(3));
                r.push_front(I(2));
                r.push_front(I(1));
            } else {
                r = std::vector<Value>{I(1), I(2), I(3)};
            }
            c.act(r);
            EXPECT_EQ(written(r), c.expected) << c.name << (room ? ", with room in front" : "");
        }
    }
}

TEST(ValueRunTest, ErasedAtTheFrontBecomesRoom) {
    ValueRun r = std::vector<Value>{I(1), I(2), I(3)};
    const Value* third = &r[2];
    r.erase(r.begin());
    EXPECT_EQ(r.front_room(), 1u);
    EXPECT_EQ(&r[1], third);  // nothing moved
    r.push_front(I(0));
    EXPECT_EQ(r.front_room(), 0u);
    EXPECT_EQ(&r[2], third);
    EXPECT_EQ(written(r), "0 2 3");
}

TEST(ValueRunTest, FromAndToVectorsWithoutCopying) {
    std::vector<Value> v{I(1), I(2), I(3)};
    const Value* storage = v.data();
    ValueRun r(std::move(v));
    EXPECT_EQ(r.data(), storage);
    r.push_back(I(4));
    storage = r.data();
    std::vector<Value> back = std::move(r).release();
    EXPECT_EQ(back.data(), storage);
    EXPECT_TRUE(r.empty());
    ASSERT_EQ(back.size(), 4u);
    EXPECT_EQ(back[3].as_int(), 4);

    // Room in front: the elements are moved down, in their storage.
    ValueRun f(std::move(back));
    f.push_front(I(0));
    storage = f.data() - f.front_room();
    std::vector<Value> down = std::move(f).release();
    EXPECT_EQ(down.data(), storage);
    ASSERT_EQ(down.size(), 5u);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(down[static_cast<size_t>(i)].as_int(), i);
}

TEST(ValueRunTest, CopiesKeepNoRoomAndShareNothing) {
    ValueRun r;
    r.push_front(I(2));
    r.push_front(I(1));
    ValueRun c(r);
    EXPECT_EQ(c.front_room(), 0u);
    EXPECT_EQ(written(c), "1 2");
    c.push_front(I(0));
    EXPECT_EQ(written(r), "1 2");
    ValueRun a;
    a = r;
    EXPECT_EQ(a.front_room(), 0u);
    EXPECT_EQ(written(a), "1 2");
    std::vector<Value> v = r.to_vector();
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[0].as_int(), 1);
    ValueRun m(std::move(r));
    EXPECT_EQ(written(m), "1 2");
    EXPECT_TRUE(r.empty());
    EXPECT_EQ(r.front_room(), 0u);
}

TEST(ValueRunTest, CountedElementsAreHeldOnceAndReleased) {
    Value s = Value::string("x");
    const RcObj* p = s.object();
    const uint32_t before = p->rc;
    {
        ValueRun r;
        for (int i = 0; i < 50; ++i) r.push_front(s);
        r.push_back(s);
        r.erase(r.begin(), r.begin() + 10);
        r.push_front(s);  // a value of the run itself
        r.push_front(r[0]);
        EXPECT_EQ(p->rc, before + 43);
        ValueRun c(r);
        EXPECT_EQ(p->rc, before + 86);
    }
    EXPECT_EQ(p->rc, before);
}

// A run taking elements at its back and giving them up at its front, as a
// queue, and one given up at its front to the end: the room left in front
// never outgrows the elements by much, the storage stays in proportion to
// the length, and the elements are those a queue holds.
TEST(ValueRunTest, PopFrontKeepsTheStorageInProportion) {
    struct Case {
        const char* name;
        int length;  // before the pops
        int pushes;  // one push at the back before each pop
    };
    const Case cases[] = {{"queue of 1", 1, 10000}, {"queue of 100", 100, 10000}, {"drained", 5000, 0}};
    for (const Case& c : cases) {
        ValueRun r;
        int first = 0, next = 0;
        while (next < c.length) r.push_back(I(next++));
        for (int k = 0; k < c.pushes + c.length; ++k) {
            if (k < c.pushes) r.push_back(I(next++));
            r.pop_front();
            ++first;
            ASSERT_FALSE(r.empty() && first != next) << c.name;
            ASSERT_LE(r.front_room(), std::max<size_t>(r.size(), 4)) << c.name << " at " << k;
            ASSERT_LE(r.capacity(), 4 * r.size() + 8) << c.name << " at " << k;
            if (!r.empty()) {
                ASSERT_EQ(r.front().as_int(), first) << c.name;
                ASSERT_EQ(r.back().as_int(), next - 1) << c.name;
            }
        }
        EXPECT_TRUE(r.empty()) << c.name;
    }
    // Room made again in front after the elements moved down.
    ValueRun r = std::vector<Value>{I(1), I(2), I(3), I(4), I(5), I(6), I(7), I(8), I(9), I(10)};
    for (int i = 0; i < 6; ++i) r.pop_front();
    EXPECT_EQ(r.front_room(), 0u);
    EXPECT_EQ(r.capacity(), 4u);
    r.push_front(I(6));
    r.push_front(I(5));
    EXPECT_EQ(written(r), "5 6 7 8 9 10");
}

TEST(ValueRunTest, ReverseIterationAndEmptyRuns) {
    ValueRun r;
    EXPECT_TRUE(r.empty());
    EXPECT_EQ(r.begin(), r.end());
    EXPECT_EQ(r.rbegin(), r.rend());
    r.push_front(I(2));
    r.push_front(I(1));
    r.push_back(I(3));
    std::string s;
    for (auto it = r.rbegin(); it != r.rend(); ++it) s += std::to_string(it->as_int());
    EXPECT_EQ(s, "321");
    std::vector<Value> v(r.rbegin(), r.rend());
    EXPECT_EQ(v.size(), 3u);
}

}  // namespace
