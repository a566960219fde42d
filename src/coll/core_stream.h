// Timed value streams: a cell of data that a step function of the language
// replaces by step(data) every delay seconds while the stream plays.
//
// A playing (or paused) stream runs in a thread of its own, started with
// Gil::spawn, and so shares the interpreter, one thread at a time, with
// the loop and the other streams.  Everybody else talks to a running
// stream through its command channel, a rendezvous: a send completes when
// the stream's thread takes the message, which it does between two steps
// (at once while it is paused).  A sender waits without the interpreter
// lock, and a stream's thread waiting to send to another stream serves its
// own channel meanwhile, so that two streams sending to each other do not
// wait for ever.
//
// The stream's own thread acts directly on its stream: a command or member
// operation made from its own step does not wait on its own channel (a
// stop or a pause then takes effect when the step returns).
//
// The running flag (the design's thread field) is set before the thread
// starts and cleared by the thread itself when it ends, which also refuses
// every message still waiting, so that no sender waits for a thread that
// has gone: a refused operation is carried out on the stopped stream.
//
// The period is kept on the monotonic clock: the time of the command
// check and of the step is taken from the delay.  Any exception that
// reaches the stream loop ends the thread as a stop does, silently.
//
// Ctrl-C belongs to the loop's thread; while the loop waits for a
// rendezvous an interrupt withdraws its message and raises the interrupt.
//
// Before the interpreter ends, stop_all stops every stream thread (at its
// next safe point, sleep or wait) and waits for them; from then on no
// thread starts (refuse_new_threads), and a step that plays a stream
// stops its own.
//
// The value order knows a stream by its identity: streams come in the
// order of their creation, and a stream equals only itself.  The record is
// shared, never copied, and changes in place while it plays, so its data
// cannot order it: a set or a sorted sequence of streams would go out of
// order under the tree as the data moved, and two streams that happen to
// hold the same data are still two streams.  (The structural order, which
// compares the data and cannot order the step functions, is left to '===.)
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>

#include <pthread.h>

#include "core/valeur.h"

namespace Core_stream {

enum class Command : uint8_t { Stop, Play, Pause, SetDelay, SetData, GetDelay, GetData };

// A message waiting on a channel: it lives with its sender, who waits until
// it is taken (and answered) or refused.
struct Offer {
    Command cmd;
    double delay = 0.0;  // SetDelay; the answer of GetDelay
    Value data{};        // SetData; the answer of GetData
    bool taken = false;
    bool refused = false;
};

struct StreamRecord final : Payload {
    // The creation number: the stream's place in the value order.
    uint64_t serial = 0;
    // The data lives in a cell of its own, so that a stream whose data is
    // the stream itself is a cycle of two objects: the leak check at exit
    // does not count an object's pointer to itself, and would report such a
    // stream as a record lost alone, as if a count had gone wrong.
    std::unique_ptr<Value> cell = std::make_unique<Value>();
    Value& data() { return *cell; }
    const Value& data() const { return *cell; }
    Rc<Funct> step;
    double delay = 0.1;
    // The thread field: true from play until the thread itself ends.
    bool running = false;
    pthread_t thread{};
    // The channel: the messages waiting to be taken, oldest first.
    std::deque<Offer*> waiting;
    // Asked by stop_all or cancel to end at once.
    std::atomic<bool> stop_request{false};
    // A stop or pause sent by the stream's own step, applied after it.
    bool stop_after_step = false;
    bool pause_after_step = false;

    int structural_compare(const Payload& other) const override;
    void structural_hash(Hash::StructuralHasher& h) const override;
};

inline StreamRecord& record_of(const Value& v) { return *static_cast<StreamRecord*>(v.as_payload()); }

// The value order of two streams: by creation, -1, 0 or 1.
inline int compare(const StreamRecord& a, const StreamRecord& b) { return (a.serial > b.serial) - (a.serial < b.serial); }

// A new stopped stream, delay 0.1.
Value stream(Funct* f, const Value& x);
// A new stream, playing.
Value run(Funct* f, const Value& x);
void play(StreamRecord& s);
void pause(StreamRecord& s);
void stop(StreamRecord& s);
void set_delay(StreamRecord& s, double d);
void set_data(StreamRecord& s, const Value& v);
double get_delay(StreamRecord& s);
Value get_data(StreamRecord& s);
bool is_running(const StreamRecord& s);

// Asks a running stream to end at once, without waiting for it (a probe
// stream made by the record default search).
void cancel(StreamRecord& s);
// Stops every stream thread and waits for them (the calling thread, if it
// is one, excepted); no thread starts while it runs.  Called before the
// interpreter shuts down.
void stop_all();
// From now on no stream thread starts: the interpreter is ending.
void refuse_new_threads();
// The number of stream threads that have not ended.
int running_count();

}  // namespace Core_stream
