#include "builtins/channels.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "builtins/dispatch.h"
#include "core/auxfct.h"
#include "core/environnement.h"
#include "core/failure.h"
#include "core/gil.h"
#include "core/global.h"
#include "core/global_aux.h"
#include "core/hash.h"
#include "core/printer.h"

#define VYR_MODULE "Input_output"

namespace Input_output {

namespace {

using ChannelTable = Hash::Table<std::string, Channel>;

ChannelTable* table_ = nullptr;
int counter_ = 0;

ChannelTable& table() {
    if (!table_) table_ = new ChannelTable(7);
    return *table_;
}

std::string sys_message(int err) { return std::strerror(err); }

[[noreturn]] void open_failure(int err) { throw Global::Erreur("open_or_pipe : " + sys_message(err)); }

Channel standard(bool output, FILE* f) {
    auto c = std::make_shared<ChannelDescriptor>();
    c->kind = ChannelKind::Standard;
    c->output = output;
    c->out_channel = output ? f : stdout;
    c->in_channel = output ? stdin : f;
    return c;
}

// Waits for a child, retrying when a signal interrupts the wait.
int wait_child(pid_t pid) {
    Gil::Unlocked unlocked;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    return status;
}

// Makes fd the descriptor `target` of the child.  dup2 onto itself would
// keep the close-on-exec flag, so that case clears it instead.
// Runs between fork and exec: async-signal-safe calls only.
bool install_fd(int fd, int target) {
    if (fd == target) {
        int flags = fcntl(fd, F_GETFD);
        return flags >= 0 && fcntl(fd, F_SETFD, flags & ~FD_CLOEXEC) == 0;
    }
    return dup2(fd, target) >= 0;
}

// The child's share of starting a program: the interpreter ignores SIGPIPE,
// and an ignored signal stays ignored across exec, so the program gets the
// default action back.
void reset_child_signals() {
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = SIG_DFL;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGPIPE, &sa, nullptr);
}

// Starts the program at path with no arguments, its standard input (for
// output) or standard output (for input) on a pipe to the interpreter.
// The exec failure of the child comes back through a close-on-exec status
// pipe, so that a program that cannot run is an opening failure and not a
// silent empty channel.
Channel start_program(const std::string& path, bool output) {
    int io[2];
    if (pipe2(io, O_CLOEXEC) != 0) open_failure(errno);
    int status[2];
    if (pipe2(status, O_CLOEXEC) != 0) {
        int e = errno;
        close(io[0]);
        close(io[1]);
        open_failure(e);
    }
    const int child_end = output ? io[0] : io[1];
    const int our_end = output ? io[1] : io[0];
    const int child_target = output ? STDIN_FILENO : STDOUT_FILENO;
    char* const argv[] = {const_cast<char*>(path.c_str()), nullptr};
    char* const sh_argv[] = {const_cast<char*>("sh"), const_cast<char*>("--"), const_cast<char*>(path.c_str()), nullptr};

    Global::flush_all();
    pid_t pid = fork();
    if (pid < 0) {
        int e = errno;
        close(io[0]);
        close(io[1]);
        close(status[0]);
        close(status[1]);
        open_failure(e);
    }
    if (pid == 0) {
        reset_child_signals();
        int e = 0;
        if (!install_fd(child_end, child_target)) e = errno;
        else {
            execv(path.c_str(), argv);
            e = errno;
            // A script without an interpreter line is a program too: the
            // shell runs the file (the path is its operand, never parsed as
            // a command).
            if (e == ENOEXEC) {
                execv("/bin/sh", sh_argv);
                e = errno;
            }
        }
        ssize_t w = write(status[1], &e, sizeof e);
        (void)w;
        _exit(127);
    }
    close(status[1]);
    close(child_end);
    int child_errno = 0;
    ssize_t got;
    do {
        got = read(status[0], &child_errno, sizeof child_errno);
    } while (got < 0 && errno == EINTR);
    close(status[0]);
    if (got == static_cast<ssize_t>(sizeof child_errno)) {
        close(our_end);
        wait_child(pid);
        open_failure(child_errno);
    }
    FILE* f = fdopen(our_end, output ? "w" : "r");
    if (!f) {
        int e = errno;
        close(our_end);
        wait_child(pid);
        open_failure(e);
    }
    auto c = std::make_shared<ChannelDescriptor>();
    c->kind = ChannelKind::Pipe;
    c->output = output;
    c->out_channel = output ? f : stdout;
    c->in_channel = output ? stdin : f;
    c->pid = pid;
    return c;
}

Channel open_file(const std::string& name, bool output) {
    int fd = output ? open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666)
                    : open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) open_failure(errno);
    if (!output) {
        // A directory opens for reading but cannot be read line by line.
        struct stat st;
        if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
            close(fd);
            open_failure(EISDIR);
        }
    }
    FILE* f = fdopen(fd, output ? "w" : "r");
    if (!f) {
        int e = errno;
        close(fd);
        open_failure(e);
    }
    auto c = std::make_shared<ChannelDescriptor>();
    c->kind = ChannelKind::File;
    c->output = output;
    c->out_channel = output ? f : stdout;
    c->in_channel = output ? stdin : f;
    return c;
}

[[noreturn]] void wrong_mode(const std::string& name, bool has, bool wanted) {
    throw Global::Erreur("trying to use " + name + " that was opened in " + string_of_in_out(has) + " mode for a " +
                         string_of_in_out(wanted) + " action ");
}

[[noreturn]] void read_failure(const std::string& name, int err) {
    throw Global::Erreur("Error: read failed on channel " + name + ": " + sys_message(err));
}

// The "stdin" channel shares descriptor 0 with the interpreter's own reader
// of sentences and with the processes started by system, so a line read on
// it must leave the bytes after the line where they were.  With -gui the
// interpreter reads its sentences through the stdin stream instead, and the
// channel shares that stream's buffer.
bool reads_descriptor_0(const Channel& ch) { return ch->kind == ChannelKind::Standard && Global::line_editing; }

bool is_regular_file(int fd) {
    struct stat st;
    return fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

// Reads the next line of descriptor 0 into line, its "\n" kept.  A regular
// file is read in blocks and its offset set back to the end of the line; a
// pipe or a terminal is read a byte at a time, for what it has handed over
// cannot be given back.  As with getline, an end of input or a failure after
// some bytes still delivers them; false at the end of the input, and a
// failure before any byte raises.
bool read_standard_line(const std::string& name, std::string& line) {
    line.clear();
    // Lines are mostly short: a file's first block is small, and blocks
    // grow while one line goes on.
    constexpr size_t kFirstBlock = 256, kLargestBlock = 64 * 1024;
    const bool seekable = is_regular_file(0);
    size_t want = seekable ? kFirstBlock : 1;
    int failure = 0;
    {
        Gil::Unlocked unlocked;
        for (;;) {
            const size_t at = line.size();
            line.resize(at + want);
            const ssize_t n = read(0, line.data() + at, want);
            if (n <= 0) {
                line.resize(at);
                if (n < 0) failure = errno;
                break;
            }
            const size_t got = static_cast<size_t>(n);
            const char* end = static_cast<const char*>(std::memchr(line.data() + at, '\n', got));
            const size_t used = end ? static_cast<size_t>(end - (line.data() + at)) + 1 : got;
            line.resize(at + used);
            if (!end) {
                if (seekable) want = std::min(want * 2, kLargestBlock);
                continue;
            }
            if (used < got) lseek(0, -static_cast<off_t>(got - used), SEEK_CUR);
            break;
        }
    }
    if (failure != 0 && line.empty()) read_failure(name, failure);
    return !line.empty();
}

// Reads what is left of descriptor 0 up to its end: nothing is left after
// it for anyone, so a pipe too is read in blocks.
std::string read_standard_rest(const std::string& name) {
    std::string rest;
    std::vector<char> block(64 * 1024);
    int failure = 0;
    {
        Gil::Unlocked unlocked;
        for (;;) {
            ssize_t n = read(0, block.data(), block.size());
            if (n <= 0) {
                if (n < 0) failure = errno;
                break;
            }
            rest.append(block.data(), static_cast<size_t>(n));
        }
    }
    if (failure != 0) read_failure(name, failure);
    return rest;
}

// Reads the next line of an input channel into line, without its "\n".
// False at the end of the input; a read failure raises.
bool read_one_line(const std::string& name, const Channel& ch, std::string& line) {
    if (ch->closed) throw Global::Erreur("Error: channel " + name + " was closed while it was being read");
    if (reads_descriptor_0(ch)) {
        if (!read_standard_line(name, line)) return false;
        if (line.back() == '\n') line.pop_back();
        return true;
    }
    FILE* f = ch->in_channel;
    // The end of a file is not final: a file that grows can be read on.
    clearerr(f);
    char* buf = nullptr;
    size_t cap = 0;
    errno = 0;
    ssize_t n;
    ++ch->readers;
    {
        Gil::Unlocked unlocked;
        n = getline(&buf, &cap, f);
    }
    --ch->readers;
    if (ch->closed) {
        std::free(buf);
        if (ch->readers == 0 && ch->close_deferred) {
            ch->close_deferred = false;
            std::fclose(f);
            if (ch->kind == ChannelKind::Pipe) wait_child(ch->pid);
        }
        throw Global::Erreur("Error: channel " + name + " was closed while it was being read");
    }
    if (n < 0) {
        int e = errno;
        bool failed = ferror(f) != 0;
        std::free(buf);
        clearerr(f);
        if (failed) read_failure(name, e);
        return false;
    }
    size_t len = static_cast<size_t>(n);
    if (len > 0 && buf[len - 1] == '\n') --len;
    line.assign(buf, len);
    std::free(buf);
    return true;
}

Value close_reason() {
    static Bytes* reason = [] {
        auto* b = new Bytes("close");
        b->make_immortal();
        return b;
    }();
    return Value::undef(reason);
}

}  // namespace

const char* string_of_in_out(bool output) { return output ? "output" : "input"; }

bool is_program(const std::string& name) {
    struct stat st;
    if (stat(name.c_str(), &st) != 0) {
        if (errno == ENOENT) return false;
        open_failure(errno);
    }
    if (!S_ISREG(st.st_mode)) return false;
    const mode_t m = st.st_mode;
    if (st.st_uid == getuid() && (m & S_IRUSR) && (m & S_IXUSR)) return true;
    if (st.st_gid == getgid() && (m & S_IRGRP) && (m & S_IXGRP)) return true;
    return (m & S_IROTH) && (m & S_IXOTH);
}

Channel open_or_pipe(const std::string& name, bool output) {
    if (is_program(name)) return start_program(name, output);
    return open_file(name, output);
}

std::pair<std::string, Channel> get_channel(bool fresh, bool output, const std::string& name) {
    if (fresh) {
        Channel c = open_or_pipe(name, output);
        ++counter_;
        std::string fresh_name = name + "`" + std::to_string(counter_);
        table().add(fresh_name, c);
        return {fresh_name, c};
    }
    if (const Channel* c = table().find_opt(name)) {
        if ((*c)->output != output) wrong_mode(name, (*c)->output, output);
        return {name, *c};
    }
    Channel c = open_or_pipe(name, output);
    table().add(name, c);
    return {name, c};
}

void close_channel(const std::string& name) {
    const Channel* found = table().find_opt(name);
    if (!found) throw Global::Erreur("while closing, descriptor for " + name + " not found.");
    Channel c = *found;
    table().remove(name);
    if (c->kind == ChannelKind::Standard) return;
    FILE* f = c->output ? c->out_channel : c->in_channel;
    c->closed = true;
    if (c->readers > 0) {
        c->close_deferred = true;
        return;
    }
    c->out_channel = nullptr;
    c->in_channel = nullptr;
    errno = 0;
    int rc = std::fclose(f);
    int e = errno;
    if (c->kind == ChannelKind::Pipe) wait_child(c->pid);
    if (rc != 0 && c->output)
        throw Global::Erreur("Error: write failed on channel " + name + ": " + sys_message(e));
}

std::vector<std::string> channel_names() {
    std::vector<std::string> names;
    table().iter([&](const std::string& k, const Channel&) { names.push_back(k); });
    return names;
}

int fresh_counter() { return counter_; }

void iter_channel_names() {
    for (const std::string& name : channel_names()) {
        try {
            close_channel(name);
        } catch (const Global::Erreur& e) {
            std::fprintf(stderr, "%s\n", e.msg.c_str());
        }
    }
    std::fflush(stderr);
}

void flush_channels() {
    std::fflush(stdout);
    std::fflush(stderr);
    if (!table_) return;
    table_->iter([](const std::string&, const Channel& c) {
        if (c->output && !c->closed && c->kind != ChannelKind::Standard) std::fflush(c->out_channel);
    });
}

void write_text(const std::string& name, const Channel& ch, const std::string& text, bool flush) {
    if (ch->closed) throw Global::Erreur("Error: channel " + name + " was closed while it was being written");
    FILE* f = ch->out_channel;
    clearerr(f);
    errno = 0;
    bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    if (ok && flush) ok = std::fflush(f) == 0;
    if (!ok) {
        int e = errno;
        clearerr(f);
        throw Global::Erreur("Error: write failed on channel " + name + ": " + sys_message(e));
    }
}

std::string text_of_value(const Value& v) {
    Value s = Printer::pfsvalue(v);
    return Global::string_of_STRING(Valeur::to_string(s));
}

// ---- builtins ----

Value close_string(const std::string& name) {
    close_channel(name);
    return close_reason();
}

Value foldio_funct_any_string(Funct* f, const Value& z, const std::string& name) {
    auto [n, ch] = get_channel(false, false, name);
    // Every line is read before f first runs, and the fold is a loop from
    // the last line, so that a long file does not grow the stack.
    std::vector<Value> lines;
    if (reads_descriptor_0(ch)) {
        const std::string rest = read_standard_rest(n);
        for (size_t at = 0; at < rest.size();) {
            size_t end = rest.find('\n', at);
            if (end == std::string::npos) end = rest.size();
            lines.push_back(Value::string(rest.substr(at, end - at)));
            at = end + 1;
        }
    } else {
        std::string line;
        while (read_one_line(n, ch, line)) lines.push_back(Value::string(line));
    }
    Value acc = z;
    for (size_t i = lines.size(); i-- > 0;) acc = Valeur::app_2(f, lines[i], acc);
    return acc;
}

Value forceout_any_any(const Value&, const Value&) {
    throw Global::Erreur("<<< : only possible with a string as left-hand side");
}

Value forceout_string_any(const std::string& name, const Value& v) {
    auto [n, ch] = get_channel(true, true, name);
    write_text(n, ch, text_of_value(v), true);
    return Value::string(n);
}

Value isopened_string(const std::string& name) { return Valeur::of_bool(table().mem(name)); }

Value openio_string_int(const std::string& name, int32_t mode) {
    auto [n, ch] = get_channel(true, mode != 0, name);
    return Value::string(n);
}

Value out_any_any(const Value& a, const Value&) {
    static const char* const msg = "Error: << takes a string at left-hand side";
    Global::flush_all();
    std::string shown = Printer::prsvalue2(a);
    std::fprintf(stderr, "%s\ngot:\t%s\n", msg, shown.c_str());
    std::fflush(stderr);
    throw Global::Erreur(msg);
}

Value out_string_any(const std::string& name, const Value& v) {
    auto [n, ch] = get_channel(false, true, name);
    write_text(n, ch, text_of_value(v), true);
    return Value::string(n);
}

Value readline_string(const std::string& name) {
    auto [n, ch] = get_channel(false, false, name);
    std::string line;
    if (!read_one_line(n, ch, line)) throw Global::Erreur("EOF encountered while reading on " + n);
    return Value::string(line);
}

Value system_string(const std::string& command) {
    std::string cmd = Global::string_of_STRING(command);
    Global::flush_all();
    pid_t pid = fork();
    if (pid < 0) throw Global::Erreur("Error: system: " + sys_message(errno));
    if (pid == 0) {
        reset_child_signals();
        execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = wait_child(pid);
    if (status >= 0 && WIFSIGNALED(status))
        return Value::undef("...hum, killed by signal " + std::to_string(WTERMSIG(status)));
    if (status >= 0 && WIFSTOPPED(status))
        return Value::undef("...hum, stopped by signal " + std::to_string(WSTOPSIG(status)));
    return Value::undef("...ok exited");
}

Value time_any(const Value&) {
    struct rusage ru;
    if (getrusage(RUSAGE_SELF, &ru) != 0) return Value::of_float(0.0);
    return Value::of_float(static_cast<double>(ru.ru_utime.tv_sec) + static_cast<double>(ru.ru_utime.tv_usec) / 1e6);
}

namespace {

const char* const kNotACollection = "printcoll : defined on collections only";

// The formatted printers lay the collection out in a buffer of their own,
// which is then written on the channel: user code run by an element printer
// may use or close the channel in the meantime without the layout writing
// through a closed stream.
template <class Print>
Value print_formatted(const std::string& name, const Value& c, const char* not_collection, Print&& print) {
    if (!c.is_collection()) throw Global::Erreur(not_collection);
    auto [n, ch] = get_channel(false, true, name);
    std::string text;
    {
        Format::Formatter fmt(&text);
        print(fmt);
        fmt.print_newline();
    }
    write_text(n, ch, text, true);
    return Value::string(n);
}

}  // namespace

Value printcoll_string_any_funct_any_any_any(const std::string& name, const Value& c, Funct* elt, const Value& open,
                                             const Value& sep, const Value& close) {
    Value f = Value::funct(elt);
    return print_formatted(name, c, kNotACollection,
                           [&](Format::Formatter& fmt) { Printer::pobval2(fmt, open, sep, close, f, c); });
}

Value uprintcoll_string_any_funct_any_any_any(const std::string& name, const Value& c, Funct* elt, const Value& open,
                                              const Value& sep, const Value& close) {
    if (!c.is_collection()) throw Global::Erreur("uprintcoll : defined on collections only");
    auto [n, ch] = get_channel(false, true, name);
    Value f = Value::funct(elt);
    // The plain text ends with its own line feed; one more follows.
    std::string text = Printer::upof_text(open, sep, close, f, c);
    text += '\n';
    write_text(n, ch, text, false);
    return Value::string(n);
}

Value fprintcollrec_string_any_seq(const std::string& name, const Value& c, CollRecord* rules) {
    return print_formatted(name, c, kNotACollection,
                           [&](Format::Formatter& fmt) { fprintcollrecpar_outBufferF_any_seq(fmt, c, rules); });
}

Value fprintcollrecpar_outBufferF_any_seq(Format::Formatter& fmt, const Value& c, CollRecord* rules) {
    // The rules are copied: a predicate may change nothing of them, but the
    // sequence must outlive the walk whatever the user code does.
    std::vector<Value> rs = static_cast<ValueArray*>(rules->contents.get())->elems.to_vector();
    for (const Value& r : rs) {
        if (!Valeur::is_seq(r)) continue;
        const std::vector<Value> rule = Valeur::to_seqarr(r).to_vector();
        if (rule.size() < 5)
            throw Global::Erreur(
                "printcoll : a printing rule is a sequence (predicate, element printer, open, separator, close)");
        Funct* p = Valeur::to_funct(rule[0]);
        if (Auxfct::bool_from_val(p->call(c))) {
            Printer::pobval2(fmt, rule[2], rule[3], rule[4], rule[1], c);
            return Value();
        }
    }
    Printer::pfbvalue2(fmt, c);
    return Value();
}

void register_implementations() {
    namespace P = Dispatch::P;
    VYR_REGISTER(printcoll_string_any_funct_any_any_any, P::String, P::Any, P::Funct, P::Any, P::Any, P::Any);
    VYR_REGISTER(uprintcoll_string_any_funct_any_any_any, P::String, P::Any, P::Funct, P::Any, P::Any, P::Any);
    VYR_REGISTER(fprintcollrec_string_any_seq, P::String, P::Any, P::Seq);
    VYR_REGISTER_AS("Input_output._fprintcollrecpar_'outBufferF_any_seq", fprintcollrecpar_outBufferF_any_seq, P::Host,
                    P::Any, P::Seq);
}

// ---- start-up ----

void init() {
    Global::register_version("$RCSfile: channels.cpp,v $", "$Revision: 1.1 $", "$Date: 2026-12-21 14:00:00 $");
    // A pipe whose reader has gone must end the write with an error, not
    // the interpreter.
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = SIG_IGN;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGPIPE, &sa, nullptr);

    std::fputs("(* registering file descriptors...", stdout);
    std::fflush(stdout);
    Environnement::addenv_unique("'stdin", true, Value::string("stdin"));
    Environnement::addenv_unique("'stdout", true, Value::string("stdout"));
    Environnement::addenv_unique("'stderr", true, Value::string("stderr"));
    struct stat st;
    if (stat("/dev/null", &st) == 0) Environnement::addenv_unique("'null", true, Value::string("/dev/null"));

    delete table_;
    table_ = new ChannelTable(7);
    counter_ = 0;
    table_->add("stdout", standard(true, stdout));
    table_->add("stderr", standard(true, stderr));
    table_->add("stdin", standard(false, stdin));
    Global::flush_all_hook = flush_channels;
    register_implementations();

    std::fputs(" done *)\n", stdout);
    std::fflush(stdout);
}

}  // namespace Input_output
