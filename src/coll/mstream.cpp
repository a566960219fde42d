/*
 * Adapts the stream operations of Core_stream to the form builtins call. Each function turns its
 * payload into a stream record, lets Core_stream do the work and wraps the outcome as a Value. At
 * start-up init publishes them by two routes: the two member functions are registered directly,
 * while the others reach the dispatcher through case lists.
 */
#include "coll/mstream.h"

#include "builtins/dispatch.h"
#include "core/global.h"

#define VYR_MODULE "Mstream"

namespace Mstream {

namespace {

// The cast is unchecked, so the payload must belong to a stream. The patterns registered below ask
// for P::Stream wherever a payload is taken.
Core_stream::StreamRecord& rec(Payload* s) { return *static_cast<Core_stream::StreamRecord*>(s); }

enum class Member { Data, Delay, Unknown };

// Only these exact spellings match: "dATA" gives Unknown, which both callers turn into an error.
Member member_of(const std::string& m) {
    if (m == "DATA" || m == "Data" || m == "data") return Member::Data;
    if (m == "DELAY" || m == "Delay" || m == "delay") return Member::Delay;
    return Member::Unknown;
}

// The reason is made immortal because the statics below hold the value for the rest of the run and
// hand it out again on every call.
Value shared_reason(const char* r) {
    Bytes* b = new Bytes(r);
    b->make_immortal();
    return Value::undef(b);
}

// Built on the first call and shared afterwards, so stopping streams repeatedly allocates one
// reason only. The two functions below work the same way.
const Value& u_stop() {
    static const Value v = shared_reason("stop");
    return v;
}
const Value& u_play() {
    static const Value v = shared_reason("play");
    return v;
}
const Value& u_pause() {
    static const Value v = shared_reason("pause");
    return v;
}

}  // namespace

Value setpos_stream_symbol_any(Payload* s, const std::string& member, const Value& v) {
    switch (member_of(member)) {
        case Member::Data: Core_stream::set_data(rec(s), v); return v;
        // The conversion runs before set_delay is entered, so a value it rejects leaves the old
        // delay in place. The answer is v as given, not the converted float.
        case Member::Delay: Core_stream::set_delay(rec(s), Valeur::to_float(v)); return v;
        case Member::Unknown: break;
    }
    throw Global::Erreur("Stream: setpos: unknown member \"" + member + "\"");
}

Value take_stream_symbol(Payload* s, const std::string& member) {
    switch (member_of(member)) {
        case Member::Data: return Core_stream::get_data(rec(s));
        case Member::Delay: return Value::of_float(Core_stream::get_delay(rec(s)));
        case Member::Unknown: break;
    }
    throw Global::Erreur("Stream: take: unknown member \"" + member + "\"");
}

Value val2bool_stream(Payload* s) { return Valeur::of_bool(Core_stream::is_running(rec(s))); }
Value stream_funct_any(Funct* f, const Value& x) { return Core_stream::stream(f, x); }
Value run_funct_any(Funct* f, const Value& x) { return Core_stream::run(f, x); }

// Answers the undefined value with reason "stop", not the stream. If Core_stream::stop throws, no
// answer is produced.
Value stop_stream(Payload* s) {
    Core_stream::stop(rec(s));
    return u_stop();
}
Value play_stream(Payload* s) {
    Core_stream::play(rec(s));
    return u_play();
}
Value pause_stream(Payload* s) {
    Core_stream::pause(rec(s));
    return u_pause();
}

Value compareVyrVal_stream_stream(Payload* a, Payload* b) {
    return Value::of_int(Core_stream::compare(rec(a), rec(b)));
}

namespace {

// The cases of this module's kinds in the lists of the builtins every kind
// may serve.
std::vector<Dispatch::Def> kind_cases() {
    namespace P = Dispatch::P;
    return {
        {"val2bool", 1, {VYR_MODULE_CASE_IN(Core_stream, val2bool_stream, P::Stream)}},
        {"compareVyrVal", 2, {VYR_MODULE_CASE(compareVyrVal_stream_stream, P::Stream, P::Stream)}},
    };
}

// The stream builtins of the control family.
std::vector<Dispatch::Def> stream_defs() {
    namespace P = Dispatch::P;
    // The number is the argument count, and the patterns after each function stand for its
    // arguments in order.
    return {
        {"stream", 2, {VYR_MODULE_CASE_IN(Core_stream, stream_funct_any, P::Funct, P::Any)}},
        {"run", 2, {VYR_MODULE_CASE_IN(Core_stream, run_funct_any, P::Funct, P::Any)}},
        {"stop", 1, {VYR_MODULE_CASE_IN(Core_stream, stop_stream, P::Stream)}},
        {"play", 1, {VYR_MODULE_CASE_IN(Core_stream, play_stream, P::Stream)}},
        {"pause", 1, {VYR_MODULE_CASE_IN(Core_stream, pause_stream, P::Stream)}},
    };
}

}  // namespace

void init() {
    namespace P = Dispatch::P;
    VYR_REGISTER(setpos_stream_symbol_any, P::Stream, P::Symbol, P::Any);
    VYR_REGISTER(take_stream_symbol, P::Stream, P::Symbol);
    // The dispatcher's own cases of the stream builtins (size and the stream
    // predicate are answered by their builtins themselves).
    Dispatch::add_kind_cases(kind_cases);
    // The list builder is passed uncalled, so Dispatch decides when the list is made.
    Dispatch::add_family(Dispatch::Family::Control, stream_defs);
}

}  // namespace Mstream
