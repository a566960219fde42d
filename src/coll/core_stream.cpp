#include "coll/core_stream.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "core/failure.h"
#include "core/gil.h"
#include "core/interrupt.h"

namespace Core_stream {

namespace {

using Clock = std::chrono::steady_clock;

#if defined(__SANITIZE_ADDRESS__)
constexpr std::size_t kStreamStack = std::size_t(32) << 20;
#else
constexpr std::size_t kStreamStack = std::size_t(64) << 20;
#endif

// Every channel's messages and the flags of their offers, under one mutex;
// one condition wakes every waiter (there are few).  Never destroyed: a
// thread may still wait on them while the process exits.
std::mutex& cm = *new std::mutex;
std::condition_variable& ccv = *new std::condition_variable;

// Under the interpreter lock: the streams whose thread runs, and the
// threads that have ended and wait to be joined.
std::vector<StreamRecord*>& live = *new std::vector<StreamRecord*>;
std::vector<pthread_t>& finished = *new std::vector<pthread_t>;

// The stream whose thread this is.
thread_local StreamRecord* own = nullptr;

// Set under the interpreter lock while stop_all runs, and for good once
// the interpreter ends: no thread starts meanwhile, from whatever step.
bool closing = false;

// A sender's wait is cut into slices so that the loop notices Ctrl-C.
constexpr auto kSlice = std::chrono::milliseconds(50);

Offer* poll(StreamRecord& s) {
    std::lock_guard<std::mutex> l(cm);
    if (s.waiting.empty()) return nullptr;
    Offer* o = s.waiting.front();
    s.waiting.pop_front();
    return o;
}

void complete(Offer* o) {
    {
        std::lock_guard<std::mutex> l(cm);
        o->taken = true;
    }
    ccv.notify_all();
}

// Whether o was still waiting (it is then gone from the channel).
bool withdraw(StreamRecord& s, Offer& o) {
    auto it = std::find(s.waiting.begin(), s.waiting.end(), &o);
    if (it == s.waiting.end()) return false;
    s.waiting.erase(it);
    return true;
}

// Serves, in a stream's own thread during its step, the messages sent to
// it meanwhile: the members at once, a stop or a pause after the step.
void serve_during_step(StreamRecord& s) {
    while (Offer* o = poll(s)) {
        switch (o->cmd) {
            case Command::Stop: s.stop_after_step = true; break;
            case Command::Pause: s.pause_after_step = true; break;
            case Command::Play: s.pause_after_step = false; break;
            case Command::SetDelay: s.delay = o->delay; break;
            case Command::SetData: s.data() = o->data; break;
            case Command::GetDelay: o->delay = s.delay; break;
            case Command::GetData: o->data = s.data(); break;
        }
        complete(o);
    }
}

// Sends o to the running stream s and waits for the rendezvous: true when
// the thread took it, false when the thread ended first.
bool deliver(StreamRecord& s, Offer& o) {
    {
        std::lock_guard<std::mutex> l(cm);
        if (!s.running) return false;
        s.waiting.push_back(&o);
    }
    ccv.notify_all();
    const bool loop = Gil::on_loop_thread();
    for (;;) {
        bool serve_own = false, stop_me = false, interrupted = false;
        {
            Gil::Unlocked unlocked;
            std::unique_lock<std::mutex> l(cm);
            for (;;) {
                if (o.taken || o.refused) break;
                if (own && !own->waiting.empty()) {
                    serve_own = true;
                    break;
                }
                // A message already taken is answered at once: the sender
                // waits for it whatever comes.
                if (Gil::stop_requested() && withdraw(s, o)) {
                    stop_me = true;
                    break;
                }
                if (loop && Global::interrupt_requested && withdraw(s, o)) {
                    interrupted = true;
                    break;
                }
                ccv.wait_for(l, kSlice);
            }
        }
        if (o.taken) return true;
        if (o.refused) return false;
        if (stop_me) throw Gil::Stopped{};
        if (interrupted) Global::raise_interrupt();
        if (serve_own) serve_during_step(*own);
    }
}

// The stream thread's blocking receive (the paused state).
Offer* wait_offer(StreamRecord& s) {
    for (;;) {
        if (Offer* o = poll(s)) return o;
        {
            Gil::Unlocked unlocked;
            std::unique_lock<std::mutex> l(cm);
            ccv.wait(l, [&] { return !s.waiting.empty() || Gil::stop_requested(); });
        }
        if (Gil::stop_requested()) throw Gil::Stopped{};
    }
}

// Sleeps until the deadline (seconds on the monotonic clock) unless asked
// to stop.  Messages wait for the next command check.
void sleep_until(double deadline) {
    {
        Gil::Unlocked unlocked;
        std::unique_lock<std::mutex> l(cm);
        for (;;) {
            if (Gil::stop_requested()) break;
            double left = deadline - std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
            if (!(left > 0.0)) break;
            ccv.wait_for(l, std::chrono::duration<double>(std::min(left, 3600.0)));
        }
    }
    if (Gil::stop_requested()) throw Gil::Stopped{};
}

double now() { return std::chrono::duration<double>(Clock::now().time_since_epoch()).count(); }

enum class Next { Step, End };

// The command check: the waiting messages are served one after the other;
// a pause waits for the next message; Play resumes and serves what waits.
Next serve(StreamRecord& s, bool paused) {
    for (;;) {
        Offer* o = paused ? wait_offer(s) : poll(s);
        if (!o) return Next::Step;
        switch (o->cmd) {
            case Command::Stop: complete(o); return Next::End;
            case Command::Play: paused = false; break;
            case Command::Pause: paused = true; break;
            case Command::SetDelay: s.delay = o->delay; break;
            case Command::SetData: s.data() = o->data; break;
            case Command::GetDelay: o->delay = s.delay; break;
            case Command::GetData: o->data = s.data(); break;
        }
        complete(o);
    }
}

// The first step follows the start at once: the thread's first command
// check comes before anybody could send it anything, so it is skipped, and
// a message sent right after the start is taken after the first step.
void stream_loop(StreamRecord& s) {
    bool paused = false, first = true;
    for (;;) {
        double t0 = now();
        if (!first && serve(s, paused) == Next::End) return;
        first = paused = false;
        Value current = s.data();
        Value next = s.step->call(current);
        s.data() = std::move(next);
        if (s.stop_after_step) return;
        if (s.pause_after_step) {
            s.pause_after_step = false;
            paused = true;
            continue;
        }
        double delay = std::isnan(s.delay) ? 0.0 : s.delay;
        sleep_until(t0 + delay);
    }
}

// The thread's end: the thread field cleared, every waiting sender refused.
void end(StreamRecord& s) {
    s.running = false;
    s.stop_after_step = s.pause_after_step = false;
    Gil::stop_honoured(s.stop_request);
    {
        std::lock_guard<std::mutex> l(cm);
        for (Offer* o : s.waiting) o->refused = true;
        s.waiting.clear();
    }
    ccv.notify_all();
    // The spare room of the list keeps no pointer to the record: the leak
    // check at exit would otherwise take a lost record for a live one, or
    // not, depending on which thread ended last.
    auto gone = std::remove(live.begin(), live.end(), &s);
    std::fill(gone, live.end(), nullptr);
    live.erase(gone, live.end());
    finished.push_back(pthread_self());
}

// The body of a stream's thread; it holds the lock, and a reference to its
// record given by start.
void body(void* arg) {
    Rc<StreamRecord> s(static_cast<StreamRecord*>(arg));
    rc_dec(s.get());  // the reference start took for the thread
    own = s.get();
    Gil::watch_stop_flag(&s->stop_request);
    // Whatever ends the loop ends the thread, silently: the error path has
    // already printed what the step's failure had to say.
    try {
        stream_loop(*s);
    } catch (const Gil::Stopped&) {
    } catch (const Global::Erreur&) {
    } catch (const Global::Failure&) {
    } catch (const Global::NotFound&) {
    } catch (const Global::DivisionByZero&) {
    } catch (const Global::BreakLoop&) {
    } catch (const Global::VyrAssertionFailed&) {
    } catch (const Global::Interrupt&) {
    } catch (const Valeur::BreakTransformation&) {
    } catch (const Valeur::VYRExn&) {
    } catch (const Valeur::CompareFailure&) {
    } catch (const std::exception&) {
    }
    Gil::watch_stop_flag(nullptr);
    own = nullptr;
    end(*s);
}

void reap() {
    std::vector<pthread_t> done;
    done.swap(finished);
    for (pthread_t t : done) Gil::join(t);
}

void start(StreamRecord& s) {
    // The joins give the lock up: meanwhile another party may have started
    // the stream (it plays then, as asked) or the interpreter begun to end.
    reap();
    if (s.running) return;
    // A step that plays a stream while the interpreter ends is itself
    // being stopped, and stops here.
    if (closing) {
        if (Gil::stop_requested()) throw Gil::Stopped{};
        throw Global::Erreur("Stream: play: no thread could be started");
    }
    s.running = true;
    s.stop_after_step = s.pause_after_step = false;
    rc_inc(&s);
    if (!Gil::spawn(&s.thread, body, &s, kStreamStack)) {
        s.running = false;
        rc_dec(&s);
        throw Global::Erreur("Stream: play: no thread could be started");
    }
    live.push_back(&s);
}

// An operation on a running stream other than the caller's own: true when
// the thread took the message.
bool send(StreamRecord& s, Offer& o) { return &s != own && s.running && deliver(s, o); }

}  // namespace

int StreamRecord::structural_compare(const Payload& other) const {
    if (this == &other) return 0;
    const auto& o = static_cast<const StreamRecord&>(other);
    if (int c = Valeur::structural_compare(data(), o.data())) return c;
    // The record's next field is the step function.
    if (step.get() != o.step.get()) throw Valeur::CompareFailure{"equal: functional value"};
    if (delay != o.delay) return delay < o.delay ? -1 : 1;
    throw Valeur::CompareFailure{"equal: abstract value"};
}

// The record's fields last to first: the channel and the thread (no hash
// of their own), the delay, the step function, the data.
void StreamRecord::structural_hash(Hash::StructuralHasher& h) const {
    if (!h.block(0)) return;
    h.opaque();
    h.opaque();
    h.float_leaf(delay);
    h.opaque();
    Valeur::structural_hash(data(), h);
}

Value stream(Funct* f, const Value& x) {
    // Streams are made under the interpreter lock.
    static uint64_t created = 0;
    auto* s = new StreamRecord;
    s->serial = ++created;
    s->data() = x;
    s->step = Rc<Funct>(f);
    return Value::payload(Kind::Stream, s);
}

Value run(Funct* f, const Value& x) {
    Value v = stream(f, x);
    play(record_of(v));
    return v;
}

void play(StreamRecord& s) {
    if (&s == own) {
        s.pause_after_step = false;
        return;
    }
    Offer o{Command::Play};
    if (send(s, o)) return;
    if (!s.running) start(s);
}

void pause(StreamRecord& s) {
    if (&s == own) {
        s.pause_after_step = true;
        return;
    }
    Offer o{Command::Pause};
    send(s, o);
}

void stop(StreamRecord& s) {
    if (&s == own) {
        s.stop_after_step = true;
        return;
    }
    Offer o{Command::Stop};
    send(s, o);
}

void set_delay(StreamRecord& s, double d) {
    Offer o{Command::SetDelay};
    o.delay = d;
    if (!send(s, o)) s.delay = d;
}

void set_data(StreamRecord& s, const Value& v) {
    Offer o{Command::SetData};
    o.data = v;
    if (!send(s, o)) s.data() = v;
}

double get_delay(StreamRecord& s) {
    Offer o{Command::GetDelay};
    if (send(s, o)) return o.delay;
    return s.delay;
}

Value get_data(StreamRecord& s) {
    Offer o{Command::GetData};
    if (send(s, o)) return o.data;
    return s.data();
}

bool is_running(const StreamRecord& s) { return s.running; }

void cancel(StreamRecord& s) {
    if (!s.running || &s == own) return;
    {
        std::lock_guard<std::mutex> l(cm);
        Gil::request_stop(s.stop_request);
    }
    ccv.notify_all();
}

int running_count() { return static_cast<int>(live.size()); }

void stop_all() {
    const bool was_held = Gil::held();
    if (!was_held) Gil::acquire();
    const bool was_closing = closing;
    closing = true;
    // Every running thread is asked again at each turn: a stream that ended
    // and was played again before closing was set has a new thread.  A
    // thread blocked outside the interpreter (a read, the sleep builtin)
    // cannot see the request: after a while it is left behind.  It can take
    // the lock again only to stop at its first safe point, and the ending
    // thread keeps the lock through the exit handlers.
    auto deadline = Clock::now() + std::chrono::seconds(2);
    auto others = [] { return std::count_if(live.begin(), live.end(), [](StreamRecord* s) { return s != own; }); };
    for (;;) {
        std::vector<StreamRecord*> running = live;
        for (StreamRecord* s : running) cancel(*s);
        if (others() == 0 || Clock::now() >= deadline) break;
        Gil::Unlocked unlocked;
        std::unique_lock<std::mutex> l(cm);
        ccv.wait_for(l, std::chrono::milliseconds(5));
    }
    std::vector<pthread_t> done;
    done.swap(finished);
    for (pthread_t t : done)
        if (!pthread_equal(t, pthread_self())) Gil::join(t);
    closing = was_closing;
    if (!was_held) Gil::release();
}

void refuse_new_threads() {
    const bool was_held = Gil::held();
    if (!was_held) Gil::acquire();
    closing = true;
    if (!was_held) Gil::release();
}

}  // namespace Core_stream
