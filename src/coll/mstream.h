// The stream builtins: the members data and delay (take, set_pos), and the
// cases of run, stream, play, pause, stop and val2bool, registered under the
// names the builtins' case lists give them (size and the stream predicate
// are answered by their builtins).
//
// The members are named by the text of a symbol, exactly one of "DATA",
// "Data", "data" (the data) and "DELAY", "Delay", "delay" (the delay).  The
// member builtins raise Global::Erreur directly, never through the error
// handler; a delay that is not a float is the type error "float", raised
// before anything changes.
#pragma once

#include <string>

#include "coll/core_stream.h"

namespace Mstream {

Value setpos_stream_symbol_any(Payload* s, const std::string& member, const Value& v);
Value take_stream_symbol(Payload* s, const std::string& member);
Value val2bool_stream(Payload* s);
Value stream_funct_any(Funct* f, const Value& x);
Value run_funct_any(Funct* f, const Value& x);
Value stop_stream(Payload* s);
Value play_stream(Payload* s);
Value pause_stream(Payload* s);
// The value order of streams: by identity, in creation order.
Value compareVyrVal_stream_stream(Payload* a, Payload* b);

// Start-up: registers the implementations.
void init();

}  // namespace Mstream
