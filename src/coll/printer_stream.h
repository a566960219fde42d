// The four printers of streams: "<stream: Running>" while the stream has a
// thread (playing or paused), "<stream: Stopped>" otherwise; the texts and
// element function of the collection printers are not used.
#pragma once

#include <cstdint>
#include <string>

#include "core/format.h"
#include "core/valeur.h"

namespace Printer_stream {

Value uprbval_outBuffer_stream(std::string& b, Payload* s);
Value pfbval_outBufferF_stream(Format::Formatter& f, Payload* s);
Value upobval1_outBuffer_string_string_string_funct_stream(std::string& b, const std::string& open,
                                                           const std::string& sep, const std::string& close,
                                                           Funct* g, Payload* s);
Value pobval1_outBufferF_int_string_string_string_funct_stream(Format::Formatter& f, int32_t indent,
                                                               const std::string& open, const std::string& sep,
                                                               const std::string& close, Funct* g, Payload* s);

// Start-up: registers the four printers.
void init();

}  // namespace Printer_stream
