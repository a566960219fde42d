// Named channels: files, pipes to and from programs and the standard
// streams, known by their names (module Input_output).
//
// A channel is opened by the first builtin that uses its name and stays in
// the channel table until 'close or the end of the program.  A name that is
// an executable regular file opens a pipe to (output) or from (input) the
// program in that file; any other name opens a plain file.
//
// Safety rules of the module:
//   - a program is started with fork/exec on the path that was examined,
//     with no arguments and no shell command line, so that the name is
//     never re-parsed (a script without an interpreter line is handed to
//     /bin/sh as a file operand, as execvp does);
//   - every descriptor the module opens is close-on-exec, so that a later
//     child never inherits another channel's pipe (which would keep that
//     pipe's reader from ever seeing its end);
//   - SIGPIPE is ignored; a write to a pipe whose reader is gone is reported
//     as Global::Erreur instead of killing the interpreter;
//   - stdout, stderr and every open output channel are flushed before any
//     child process starts (Global::flush_all).
//
// Naming rule: the member written `_out_string_any` in the design is
// Input_output::out_string_any here (the leading underscore dropped, as in
// every module); the host formatter written 'outBufferF in an
// implementation's name is written outBufferF.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/format.h"
#include "core/valeur.h"

namespace Input_output {

enum class ChannelKind { Standard, File, Pipe };

// One open channel.  The table holds it through a shared pointer, so that
// an operation that runs user code while it writes (a collection printer
// with an element function) keeps a live object even if that code closes
// the channel; `closed` then tells it so.
struct ChannelDescriptor {
    ChannelKind kind = ChannelKind::File;
    bool output = false;
    FILE* out_channel = nullptr;  // for an input channel: stdout, never used
    FILE* in_channel = nullptr;   // for an output channel: stdin, never used
    pid_t pid = -1;               // the program of a pipe
    bool closed = false;
    // Reads blocked without the interpreter lock (a playing stream may close
    // the channel meanwhile): the last of them completes a close that came
    // during the read.
    int readers = 0;
    bool close_deferred = false;
};
using Channel = std::shared_ptr<ChannelDescriptor>;

// ---- internal operations ----

// The channel to use for name (see the table's rules): a fresh channel
// under a new name "name`k", or the registered one (checking its mode), or
// a new one registered under name itself.
std::pair<std::string, Channel> get_channel(bool fresh, bool output, const std::string& name);
// Opens name as a program or a file; does not register it.
Channel open_or_pipe(const std::string& name, bool output);
// Closes the channel registered under name and forgets it.  A pipe's
// program is waited for.  Data that could not be written at closing is
// reported (after the channel is closed and forgotten).
void close_channel(const std::string& name);
// Closes every channel of the table; the end of the program calls it (the
// builtin exit included).  A failure on one channel is written on standard
// error and the others are closed all the same.
void iter_channel_names();
// "output" or "input".
const char* string_of_in_out(bool output);
// Whether the name is an executable file for this process (the three
// permission tests: owner, group, others); false for a missing file.
// Raises Global::Erreur when the file status cannot be read for another
// reason than the file's absence.
bool is_program(const std::string& name);
// Flushes standard output, standard error and every open output channel;
// installed as Global::flush_all_hook.  Write failures are ignored here:
// they are reported by the operation that writes.
void flush_channels();

// Writes text on the channel registered as (name, ch) and flushes it when
// asked; a write failure raises Global::Erreur naming the channel.
void write_text(const std::string& name, const Channel& ch, const std::string& text, bool flush);
// The value written as text: its formatted rendering, one pair of
// enclosing double quotes removed.
std::string text_of_value(const Value& v);

// The names in the table, in table order (for tests and listings).
std::vector<std::string> channel_names();
// The counter of fresh channels.
int fresh_counter();

// ---- builtin implementations ----

Value close_string(const std::string& name);
Value foldio_funct_any_string(Funct* f, const Value& z, const std::string& name);
Value forceout_any_any(const Value& a, const Value& v);
Value forceout_string_any(const std::string& name, const Value& v);
Value isopened_string(const std::string& name);
Value openio_string_int(const std::string& name, int32_t mode);
Value out_any_any(const Value& a, const Value& v);
Value out_string_any(const std::string& name, const Value& v);
Value readline_string(const std::string& name);
Value system_string(const std::string& command);
Value time_any(const Value& ignored);
// The collection printers: c (whole) must be a collection; elt prints an
// element; open, sep and close are the delimiters.
Value printcoll_string_any_funct_any_any_any(const std::string& name, const Value& c, Funct* elt, const Value& open,
                                             const Value& sep, const Value& close);
Value uprintcoll_string_any_funct_any_any_any(const std::string& name, const Value& c, Funct* elt, const Value& open,
                                              const Value& sep, const Value& close);
// Prints c with the first rule of the sequence rules whose predicate holds
// for it; a rule is a sequence (predicate, element printer, open, separator,
// close), an element of rules that is not a sequence is skipped.
Value fprintcollrec_string_any_seq(const std::string& name, const Value& c, CollRecord* rules);
Value fprintcollrecpar_outBufferF_any_seq(Format::Formatter& fmt, const Value& c, CollRecord* rules);

// Registers the implementations that the dispatch reaches by name (the
// collection printers); init() calls it.
void register_implementations();

// Start-up: ignores SIGPIPE, installs flush_channels as the flush hook,
// binds 'stdin, 'stdout, 'stderr (and 'null when /dev/null exists) and
// fills the table with the three standard channels, between the lines
// "(* registering file descriptors..." and " done *)\n".  The names must not
// be bound yet (a fresh environment); calling it again forgets the table
// without closing anything.
void init();

}  // namespace Input_output
