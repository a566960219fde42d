#include "coll/printer_stream.h"

#include "builtins/dispatch.h"
#include "coll/core_stream.h"

namespace Printer_stream {

namespace {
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

Value upobval1_outBuffer_string_string_string_funct_stream(std::string& b, const std::string&, const std::string&,
                                                           const std::string&, Funct*, Payload* s) {
    return uprbval_outBuffer_stream(b, s);
}

Value pobval1_outBufferF_int_string_string_string_funct_stream(Format::Formatter& f, int32_t, const std::string&,
                                                               const std::string&, const std::string&, Funct*,
                                                               Payload* s) {
    return pfbval_outBufferF_stream(f, s);
}

void init() {
    namespace P = Dispatch::P;
    VYR_REGISTER_AS("Printer_stream._uprbval_'outBuffer_stream", uprbval_outBuffer_stream, P::Host, P::Stream);
    VYR_REGISTER_AS("Printer_stream._pfbval_'outBufferF_stream", pfbval_outBufferF_stream, P::Host, P::Stream);
    VYR_REGISTER_AS("Printer_stream._upobval1_'outBuffer_string_string_string_funct_stream",
                    upobval1_outBuffer_string_string_string_funct_stream, P::Host, P::String, P::String, P::String,
                    P::Funct, P::Stream);
    VYR_REGISTER_AS("Printer_stream._pobval1_'outBufferF_int_string_string_string_funct_stream",
                    pobval1_outBufferF_int_string_string_string_funct_stream, P::Host, P::Int, P::String, P::String,
                    P::String, P::Funct, P::Stream);
}

}  // namespace Printer_stream
