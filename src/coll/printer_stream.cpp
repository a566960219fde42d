/*
 * Prints a stream as one of two fixed texts that tell whether it is running, without touching its
 * contents. One helper picks the text, the buffer and formatter printers write it, and the two
 * variants with an element function simply forward to them. init offers the four to the printing
 * dispatchers under the stream kind.
 */
#include "coll/printer_stream.h"

#include "builtins/dispatch.h"
#include "coll/core_stream.h"

#define VYR_MODULE "Printer_stream"

namespace Printer_stream {

namespace {
// The cast is unchecked, so s must be the payload of a stream; the P::Stream entries in kind_cases
// are what select these printers for that kind. Both results are string literals, so the pointer
// stays valid after the call.
const char* text(Payload* s) {
    return Core_stream::is_running(*static_cast<Core_stream::StreamRecord*>(s)) ? "<stream: Running>"
                                                                               : "<stream: Stopped>";
}
}  // namespace

Value uprbval_outBuffer_stream(std::string& b, Payload* s) {
    b += text(s);
    return Value();
}

Value pfbval_outBufferF_stream(Format::Formatter& f, Payload* s) {
    f.print_string(text(s));
    return Value();
}

// The unnamed parameters are there only to match the six-argument shape of upobval1; g is not
// called, so printing a stream this way consumes nothing from it.
Value upobval1_outBuffer_string_string_string_funct_stream(std::string& b, const std::string&, const std::string&,
                                                           const std::string&, Funct*, Payload* s) {
    return uprbval_outBuffer_stream(b, s);
}

Value pobval1_outBufferF_int_string_string_string_funct_stream(Format::Formatter& f, int32_t, const std::string&,
                                                               const std::string&, const std::string&, Funct*,
                                                               Payload* s) {
    return pfbval_outBufferF_stream(f, s);
}

namespace {

// The printers of this module's kinds in the lists of the printing
// dispatchers.
std::vector<Dispatch::Def> kind_cases() {
    namespace P = Dispatch::P;
    // The kinds must follow the parameter order of the function in the same entry, with the stream
    // last.
    return {
        {"uprbval", 2, {VYR_MODULE_CASE(uprbval_outBuffer_stream, P::Host, P::Stream)}},
        {"pfbval", 2, {VYR_MODULE_CASE(pfbval_outBufferF_stream, P::Host, P::Stream)}},
        {"upobval1",
         6,
         {VYR_MODULE_CASE(upobval1_outBuffer_string_string_string_funct_stream, P::Host, P::String, P::String,
                          P::String, P::Funct, P::Stream)}},
        {"pobval1",
         7,
         {VYR_MODULE_CASE(pobval1_outBufferF_int_string_string_string_funct_stream, P::Host, P::Int, P::String,
                          P::String, P::String, P::Funct, P::Stream)}},
    };
}

}  // namespace

void init() { Dispatch::add_kind_cases(kind_cases); }

}  // namespace Printer_stream
