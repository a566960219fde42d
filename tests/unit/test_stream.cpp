// Streams driven from the loop's side: the rendezvous with a playing or
// paused stream, failing steps, the stream's own step acting on itself, two
// streams sending to each other, and the stop of every thread at the end.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "coll/core_stream.h"
#include "coll/mstream.h"
#include "core/gil.h"
#include "core/global.h"
#include "system_test_support.h"

namespace {

using namespace Core_stream;

class StreamTest : public ::testing::Test {
protected:
    void SetUp() override {
        SystemTest::start_once();
        if (!Gil::held()) Gil::acquire();
    }
    void TearDown() override {
        stop_all();
        if (Gil::held()) Gil::release();
    }
};

// Lets the streams run for a while (the lock released, as a blocking call
// of the loop would).
void wait_ms(int ms) {
    Gil::Unlocked u;
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

Value inc_fn() {
    return Valeur::fun_1([](const Value& x) { return Value::of_int(x.as_int() + 1); });
}

TEST_F(StreamTest, PlaysFromTheFirstStepAndAnswersItsMembers) {
    Value v = run(inc_fn().as_funct(), Value::of_int(0));
    StreamRecord& s = record_of(v);
    EXPECT_TRUE(is_running(s));
    // The first step follows the start at once.
    EXPECT_EQ(get_data(s).as_int(), 1);
    EXPECT_DOUBLE_EQ(get_delay(s), 0.1);
    set_delay(s, 0.01);
    EXPECT_DOUBLE_EQ(get_delay(s), 0.01);
    wait_ms(300);
    int grown = get_data(s).as_int();
    EXPECT_GT(grown, 5);
    stop(s);
    EXPECT_FALSE(is_running(s));
    // Stopped: the members are the fields.
    set_data(s, Value::of_int(100));
    EXPECT_EQ(get_data(s).as_int(), 100);
    wait_ms(50);
    EXPECT_EQ(get_data(s).as_int(), 100);
    // stop and pause on a stopped stream do nothing.
    stop(s);
    pause(s);
    EXPECT_FALSE(is_running(s));
    // play starts it again from the current data.
    play(s);
    EXPECT_TRUE(is_running(s));
    EXPECT_EQ(get_data(s).as_int(), 101);
}

TEST_F(StreamTest, PausedStreamsKeepTheirDataAndAnswerAtOnce) {
    Value v = run(inc_fn().as_funct(), Value::of_int(0));
    StreamRecord& s = record_of(v);
    set_delay(s, 0.001);
    pause(s);
    EXPECT_TRUE(is_running(s));
    Value a = get_data(s);
    wait_ms(50);
    EXPECT_EQ(get_data(s).as_int(), a.as_int());
    // Members are served at once while paused, even with a long delay.
    set_delay(s, 1000.0);
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_DOUBLE_EQ(get_delay(s), 1000.0);
    set_data(s, Value::of_int(7));
    // A minute tells "at once" from the delay of 1000 s even on a loaded
    // machine under the sanitizers.
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(60));
    // After play a step follows at once: the time paused counts in the
    // period of the pause.
    set_delay(s, 0.04);
    play(s);
    EXPECT_GE(get_data(s).as_int(), 8);
}

TEST_F(StreamTest, AFailingStepStopsTheStreamSilentlyWithItsLastData) {
    Value f = Valeur::fun_1([](const Value& x) -> Value {
        if (x.as_int() >= 3) throw Global::Erreur("step failed");
        return Value::of_int(x.as_int() + 1);
    });
    Value v = run(f.as_funct(), Value::of_int(0));
    StreamRecord& s = record_of(v);
    set_delay(s, 0.0);
    for (int i = 0; i < 200 && is_running(s); ++i) wait_ms(5);
    EXPECT_FALSE(is_running(s));
    EXPECT_EQ(get_data(s).as_int(), 3);
    set_data(s, Value::of_int(-5));
    play(s);
    EXPECT_TRUE(is_running(s));
    for (int i = 0; i < 200 && is_running(s); ++i) wait_ms(5);
    EXPECT_EQ(get_data(s).as_int(), 3);
}

TEST_F(StreamTest, AStepActsDirectlyOnItsOwnStream) {
    // The step reads its own data and delay, changes its delay, and stops
    // its stream once the data reaches 5: nothing waits on its own channel.
    static StreamRecord* self = nullptr;
    Value f = Valeur::fun_1([](const Value& x) -> Value {
        int n = get_data(*self).as_int() + 1;
        set_delay(*self, get_delay(*self) / 2);
        if (n == 5) stop(*self);
        return Value::of_int(n);
    });
    Value v = stream(f.as_funct(), Value::of_int(0));
    self = &record_of(v);
    set_delay(*self, 0.02);
    play(*self);
    for (int i = 0; i < 400 && is_running(*self); ++i) wait_ms(5);
    EXPECT_FALSE(is_running(*self));
    EXPECT_EQ(get_data(*self).as_int(), 5);
    EXPECT_DOUBLE_EQ(get_delay(*self), 0.02 / 32);
}

TEST_F(StreamTest, TwoStreamsReadingEachOtherDoNotWaitForEver) {
    static StreamRecord* a = nullptr;
    static StreamRecord* b = nullptr;
    Value fa = Valeur::fun_1([](const Value& x) { return Value::of_int(get_data(*b).as_int() + 1); });
    Value fb = Valeur::fun_1([](const Value& x) { return Value::of_int(get_data(*a).as_int() + 1); });
    Value va = stream(fa.as_funct(), Value::of_int(0));
    Value vb = stream(fb.as_funct(), Value::of_int(0));
    a = &record_of(va);
    b = &record_of(vb);
    set_delay(*a, 0.001);
    set_delay(*b, 0.001);
    play(*a);
    play(*b);
    wait_ms(200);
    EXPECT_GT(get_data(*a).as_int(), 10);
    EXPECT_GT(get_data(*b).as_int(), 10);
    stop_all();  // while the steps' raw pointers are still good
}

TEST_F(StreamTest, StopAllEndsEveryThreadEvenInAnEndlessStep) {
    Value endless = Valeur::fun_1([](const Value& x) -> Value {
        for (;;) Gil::safe_point();
    });
    Value v1 = run(endless.as_funct(), Value());
    Value v2 = run(inc_fn().as_funct(), Value::of_int(0));
    pause(record_of(v2));
    Value v3 = run(inc_fn().as_funct(), Value::of_int(0));
    set_delay(record_of(v3), 3600.0);
    wait_ms(20);
    auto t0 = std::chrono::steady_clock::now();
    stop_all();
    // Far below the hour of v3's delay, whatever the machine's load.
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(60));
    EXPECT_FALSE(is_running(record_of(v1)));
    EXPECT_FALSE(is_running(record_of(v2)));
    EXPECT_FALSE(is_running(record_of(v3)));
}

// Steps that stop and play another stream again and again start new
// threads while stop_all runs: those end too, and streams play again once
// it has returned.
TEST_F(StreamTest, StopAllAlsoEndsTheThreadsThatStepsStart) {
    Value target = run(inc_fn().as_funct(), Value::of_int(0));
    StreamRecord* t = &record_of(target);
    Value kick = Valeur::fun_1([t](const Value& x) {
        stop(*t);
        play(*t);
        pause(*t);
        play(*t);
        return Value::of_int(x.as_int() + 1);
    });
    Value k1 = run(kick.as_funct(), Value::of_int(0));
    Value k2 = run(kick.as_funct(), Value::of_int(0));
    set_delay(*t, 0.0);
    set_delay(record_of(k1), 0.0);
    set_delay(record_of(k2), 0.0);
    wait_ms(100);
    stop_all();
    EXPECT_EQ(running_count(), 0);
    EXPECT_FALSE(is_running(*t));
    play(*t);
    EXPECT_TRUE(is_running(*t));
    stop_all();
}

TEST_F(StreamTest, MembersByName) {
    Value v = stream(inc_fn().as_funct(), Value::of_int(0));
    Payload* p = v.as_payload();
    EXPECT_EQ(Mstream::take_stream_symbol(p, "delay").as_float(), 0.1);
    EXPECT_EQ(Mstream::setpos_stream_symbol_any(p, "Delay", Value::of_float(0.5)).as_float(), 0.5);
    EXPECT_EQ(Mstream::take_stream_symbol(p, "DELAY").as_float(), 0.5);
    EXPECT_EQ(Mstream::setpos_stream_symbol_any(p, "Data", Value::of_int(4)).as_int(), 4);
    EXPECT_EQ(Mstream::take_stream_symbol(p, "data").as_int(), 4);
    auto error = [](auto&& f) -> std::string {
        try {
            f();
        } catch (const Global::Erreur& e) {
            return e.msg;
        }
        return "";
    };
    EXPECT_EQ(error([&] { Mstream::take_stream_symbol(p, "speed"); }), "Stream: take: unknown member \"speed\"");
    EXPECT_EQ(error([&] { Mstream::take_stream_symbol(p, "DaTa"); }), "Stream: take: unknown member \"DaTa\"");
    EXPECT_EQ(error([&] { Mstream::setpos_stream_symbol_any(p, "x", Value()); }),
              "Stream: setpos: unknown member \"x\"");
    // A delay that is not a float leaves the delay as it was.
    EXPECT_NE(error([&] { Mstream::setpos_stream_symbol_any(p, "delay", Value::of_int(1)); }), "");
    EXPECT_EQ(Mstream::take_stream_symbol(p, "delay").as_float(), 0.5);
}

}  // namespace

#include "coll/type_rec.h"
#include "core/type.h"
#include "system_test_support.h"

namespace {

// The default search calls the empty function of every registered type,
// 'stream's among them, which starts a playing stream: the probes that are
// not kept must not go on playing.
TEST_F(StreamTest, TheDefaultSearchStopsItsProbeStreams) {
    ASSERT_EQ(Core_stream::running_count(), 0);
    Value is_int = Type::wrap_pred([](const Value& v) { return v.is_int(); });
    EXPECT_EQ(Type_rec::make_default_value_from_pred(is_int).as_int(), 0);
    for (int i = 0; i < 400 && Core_stream::running_count() > 0; ++i) wait_ms(5);
    EXPECT_EQ(Core_stream::running_count(), 0);
    // A stream that is the default is kept, playing.
    Value is_stream = Type::wrap_pred([](const Value& v) { return Valeur::is_stream(v); });
    Value kept = Type_rec::make_default_value_from_pred(is_stream);
    ASSERT_TRUE(Valeur::is_stream(kept));
    wait_ms(50);
    EXPECT_TRUE(Core_stream::is_running(Core_stream::record_of(kept)));
    EXPECT_EQ(Core_stream::running_count(), 1);
}

}  // namespace
