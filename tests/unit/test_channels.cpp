// Named channels: files, pipes to and from programs, the standard names,
// the table's naming and mode rules, and the failures of each operation.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "builtins/channels.h"
#include "core/dispatch_sig.h"
#include "core/environnement.h"
#include "core/printer.h"
#include "core/global.h"
#include "core/valeur.h"
#include "error_test_support.h"

namespace io = Input_output;

namespace {

// A file that cannot be opened gives the same empty string as an empty file, so a check against ""
// does not prove that the file exists.
std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The inner block closes the stream before the mode is set, so the text is complete by then.
// Setting the mode by chmod also makes it exact, whatever the umask, and allows modes such as 0050
// that would refuse the owner's own writing.
void spit(const std::string& path, const std::string& text, mode_t mode = 0644) {
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << text;
    }
    chmod(path.c_str(), mode);
}

using ErrorTest::error_of;

// Also used on undefined values, whose bytes carry a reason such as "close".
std::string str(const Value& v) { return v.as_bytes(); }

// The element texts of a collection printed with delimiters: what the
// collection printers of the kinds do, reduced to sequences whose element
// printer answers a string.
std::string delimited(const std::string& open, const std::string& sep, const std::string& close, const Value& elt,
                      const Value& coll) {
    // For open "[", separator "; ", close "]" and elements 1 and 2 printed by angle, the result is
    // "[<1>; <2>]". An empty collection gives the two delimiters side by side, without calling the
    // element printer.
    std::string r = open;
    bool first = true;
    for (const Value& x : Valeur::to_seqarr(coll)) {
        if (!first) r += sep;
        first = false;
        r += elt.as_funct()->call(x).as_bytes();
    }
    return r + close;
}

Value seq_of_ints(std::vector<int> xs) {
    std::vector<Value> v;
    for (int x : xs) v.push_back(Value::of_int(x));
    return Valeur::make_seqarr(Kind::Seq, std::move(v), nullptr);
}

Value seq_of(std::vector<Value> v) { return Valeur::make_seqarr(Kind::Seq, std::move(v), nullptr); }

// <x> for an element x.
Value angle = Value();

// Each test gets freshly initialised tables and a directory of its own. The dispatch cells are
// global state, so they are copied before being overridden and put back afterwards.
class Channels : public ::testing::Test {
protected:
    void SetUp() override {
        Valeur::init();
        Environnement::init();
        Printer::init();
        io::init();
        saved_cells = Dispatch_sig::cells;
        // Both printing cells go through delimited, so formatted and plain printing yield the same
        // element text. This one sends it to a formatter, the next appends it to a string. The
        // first Value argument is ignored.
        Dispatch_sig::cells.pobval1 = [](Format::Formatter& fmt, const Value&, const Value& o, const Value& s,
                                         const Value& c, const Value& elt, const Value& coll) {
            fmt.print_string(delimited(o.as_bytes(), s.as_bytes(), c.as_bytes(), elt, coll));
            return Value();
        };
        Dispatch_sig::cells.upobval1 = [](std::string& b, const Value& o, const Value& s, const Value& c,
                                          const Value& elt, const Value& coll) {
            b += delimited(o.as_bytes(), s.as_bytes(), c.as_bytes(), elt, coll);
            return Value();
        };
        // Probes the cell with a value that is not a boolean. If that raises Global::Failure, a
        // simple conversion is installed: booleans pass through and every other value counts as
        // false. Otherwise the existing cell stays.
        try {
            Dispatch_sig::val2bool(Value::of_int(1));
        } catch (const Global::Failure&) {
            Dispatch_sig::cells.val2bool = [](const Value& v) { return v.is_bool() ? v : Valeur::vfalse; };
        }
        // Assigned here and not where it is declared, because a namespace-scope initialiser would
        // run before Valeur::init.
        angle = Valeur::fun_1([](const Value& x) { return Value::string("<" + std::to_string(x.as_int()) + ">"); });
        // mkdtemp replaces the X characters in place, so the template has to be a writable array
        // and not a pointer to a literal.
        char tmpl[] = "/tmp/vyr-chan-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override {
        Dispatch_sig::cells = saved_cells;
        // Closes whatever a test left open before the directory goes away, so that no buffered
        // text or piped program is still writing below it. It must also accept the empty table
        // left by the test that makes this call itself.
        io::iter_channel_names();
        std::string cmd = "rm -rf '" + dir + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
    }
    std::string path(const std::string& leaf) const { return dir + "/" + leaf; }
    // A small program that the channel layer runs through a pipe.
    std::string script(const std::string& leaf, const std::string& body) const {
        std::string p = path(leaf);
        // Mode 0755 gives the owner both read and execute, which is_program requires. With spit's
        // default of 0644 the name would count as an ordinary file.
        spit(p, "#!/bin/sh\n" + body + "\n", 0755);
        return p;
    }
    std::string dir;
    Dispatch_sig::Cells saved_cells;
};

TEST_F(Channels, StartUpTableAndBindings) {
    for (const char* n : {"stdin", "stdout", "stderr"}) {
        EXPECT_TRUE(io::isopened_string(n).as_bool()) << n;
        // The variable's name is the channel's name with a quote in front, as in 'stdin, while its
        // value is the bare name.
        Value v = Environnement::get_var(std::string("'") + n);
        ASSERT_TRUE(v.is_string());
        EXPECT_EQ(str(v), n);
    }
    EXPECT_EQ(str(Environnement::get_var("'null")), "/dev/null");
    EXPECT_EQ(io::channel_names().size(), 3u);
    // Tests that expect the suffix `1 depend on this count being 0 after SetUp.
    EXPECT_EQ(io::fresh_counter(), 0);
    EXPECT_FALSE(io::isopened_string("stdout`1").as_bool());
}

TEST_F(Channels, WritingTwiceContinuesTheSameChannel) {
    const std::string f = path("out.txt");
    spit(f, "old contents\n");
    // The first use of the name opens the file and truncates the old contents. The result is the
    // channel's name, so it can serve as the left-hand side of a further write.
    EXPECT_EQ(str(io::out_string_any(f, Value::string("ab"))), f);
    // An integer is written as its decimal text. Had this call opened the file again, the result
    // would be "12" and not "ab12".
    EXPECT_EQ(str(io::out_string_any(f, Value::of_int(12))), f);
    // Every write is flushed at once.
    EXPECT_EQ(slurp(f), "ab12");
    EXPECT_TRUE(io::isopened_string(f).as_bool());
}

TEST_F(Channels, FreshNamesCountAcrossNames) {
    const std::string f = path("out.txt");
    spit(f, "old");
    // A forced opening truncates the file and registers the channel under the path followed by a
    // backquote and the counter's new value.
    Value n1 = io::forceout_string_any(f, Value::string("x"));
    EXPECT_EQ(str(n1), f + "`1");
    EXPECT_EQ(slurp(f), "x");
    // The fresh name is a channel of its own, continued by later writes;
    // the plain name is not registered by a fresh opening.
    io::out_string_any(str(n1), Value::string("y"));
    EXPECT_EQ(slurp(f), "xy");
    EXPECT_FALSE(io::isopened_string(f).as_bool());
    // The file does not exist, and opening an absent file for input fails, so 7 must select output
    // just as 1 does elsewhere. The suffix is `2 although this path is new: one counter serves all
    // names.
    Value n2 = io::openio_string_int(path("other.txt"), 7);
    EXPECT_EQ(str(n2), path("other.txt") + "`2");
    EXPECT_EQ(io::fresh_counter(), 2);
}

TEST_F(Channels, IndependentReadersOfOneFile) {
    const std::string f = path("data.txt");
    spit(f, "l1\nl2\nl3\n");
    // Mode 0 opens for input. The channel under the fresh name has its own read position, so reads
    // through it do not move the one that the plain name opens on its first read below.
    std::string fresh = str(io::openio_string_int(f, 0));
    EXPECT_EQ(fresh, f + "`1");
    EXPECT_EQ(str(io::readline_string(fresh)), "l1");
    EXPECT_EQ(str(io::readline_string(f)), "l1");
    EXPECT_EQ(str(io::readline_string(fresh)), "l2");
    EXPECT_EQ(str(io::readline_string(f)), "l2");
}

TEST_F(Channels, LinesKeepEverythingButTheNewline) {
    const std::string f = path("lines.txt");
    spit(f, "a\r\n\n  b \nno end");
    // Only the newline is removed: the carriage return and the blanks stay, an empty line gives
    // "", and the unterminated last piece still counts as a line.
    std::vector<std::string> want = {"a\r", "", "  b ", "no end"};
    for (const auto& w : want) EXPECT_EQ(str(io::readline_string(f)), w);
    // The end is reported as an error and not as an empty string, which would look like a blank
    // line.
    EXPECT_EQ(error_of([&] { io::readline_string(f); }), "EOF encountered while reading on " + f);
    // Reading past the end leaves the channel open, and a file that grows
    // can be read on.
    EXPECT_TRUE(io::isopened_string(f).as_bool());
    {
        std::ofstream out(f, std::ios::app);
        out << "more\n";
    }
    EXPECT_EQ(str(io::readline_string(f)), "more");
}

TEST_F(Channels, WrongModeIsRefused) {
    const std::string f = path("m.txt");
    io::out_string_any(f, Value::string("x"));
    // The expected text is compared byte for byte, including "a input" and the trailing blank.
    EXPECT_EQ(error_of([&] { io::readline_string(f); }),
              "trying to use " + f + " that was opened in output mode for a input action ");
    EXPECT_EQ(error_of([&] { io::out_string_any("stdin", Value::string("x")); }),
              "trying to use stdin that was opened in input mode for a output action ");
    // The channel stays as it was.
    io::out_string_any(f, Value::string("y"));
    // A refused read that had closed the channel would make the next write reopen and truncate the
    // file, leaving "y".
    EXPECT_EQ(slurp(f), "xy");
}

TEST_F(Channels, FoldKeepsFileOrderAndNeedsNoStack) {
    const std::string f = path("abc.txt");
    spit(f, "a\nb\nc\n");
    // f(line, acc) = line ^ "," ^ acc, from "": the first line ends up first.
    Value join = Valeur::fun_2([](const Value& l, const Value& acc) {
        return Value::string(l.as_bytes() + "," + acc.as_bytes());
    });
    // The lines are combined from the last to the first: c with "" gives "c,", then b gives
    // "b,c,", then a gives "a,b,c,". Reading goes forwards, so the lines must be held until the
    // end is reached.
    EXPECT_EQ(str(io::foldio_funct_any_string(join.as_funct(), Value::string(""), f)), "a,b,c,");
    // At its end the channel gives the initial value alone.
    Value z = Value::string("z");
    // The previous fold left the channel open at its end, so no line remains and the very value
    // passed in comes back without a call to the function.
    EXPECT_TRUE(io::foldio_funct_any_string(join.as_funct(), z, f).identical(z));

    const std::string big = path("big.txt");
    {
        std::ofstream out(big);
        // One nested call per line would need 300000 frames here. The function ignores the line
        // and adds one, so the result is the number of lines folded.
        for (int i = 0; i < 300000; ++i) out << i << '\n';
    }
    Value count = Valeur::fun_2([](const Value&, const Value& acc) { return Value::of_int(acc.as_int() + 1); });
    EXPECT_EQ(io::foldio_funct_any_string(count.as_funct(), Value::of_int(0), big).as_int(), 300000);
}

TEST_F(Channels, ClosingAndTheStandardNames) {
    const std::string f = path("c.txt");
    io::out_string_any(f, Value::string("x"));
    // The result is an undefined value whose reason is "close". The name leaves the table, so
    // closing it a second time is an error and not a silent success.
    Value r = io::close_string(f);
    ASSERT_TRUE(r.is_undef());
    EXPECT_EQ(str(r), "close");
    EXPECT_FALSE(io::isopened_string(f).as_bool());
    EXPECT_EQ(error_of([&] { io::close_string(f); }), "while closing, descriptor for " + f + " not found.");

    // Closing stdout only forgets the name: a later use opens a file of
    // that name in the current directory.
    char cwd[4096];
    // The name stdout is relative once it is no longer a standard channel, so the test moves into
    // its own directory to catch the file there. The working directory belongs to the whole
    // process and has to be restored.
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(chdir(dir.c_str()), 0);
    io::close_string("stdout");
    EXPECT_FALSE(io::isopened_string("stdout").as_bool());
    io::out_string_any("stdout", Value::string("to a file"));
    io::close_string("stdout");
    ASSERT_EQ(chdir(cwd), 0);
    EXPECT_EQ(slurp(path("stdout")), "to a file");
    EXPECT_GE(std::fputs("", stdout), 0);  // the standard stream itself is still open
}

TEST_F(Channels, OpeningFailuresRegisterNothing) {
    struct Case {
        std::string name;
        bool output;
        std::string message;
    };
    // A regular file used as a directory makes plain/x fail, and the two links point at each
    // other, so that resolving either one never ends.
    spit(path("plain"), "x");
    symlink(path("loop2").c_str(), path("loop1").c_str());
    symlink(path("loop1").c_str(), path("loop2").c_str());
    mkdir(path("sub").c_str(), 0755);
    // Opening a directory read-only succeeds at system level on Linux, so refusing sub for input
    // takes more than a successful open call.
    std::vector<Case> cases = {
        {path("missing/x"), true, "open_or_pipe : No such file or directory"},
        {path("absent"), false, "open_or_pipe : No such file or directory"},
        {path("plain/x"), false, "open_or_pipe : Not a directory"},
        {path("loop1"), true, "open_or_pipe : Too many levels of symbolic links"},
        {path("sub"), false, "open_or_pipe : Is a directory"},
        {path("sub"), true, "open_or_pipe : Is a directory"},
    };
    for (const auto& c : cases) {
        // Each name is tried twice, first by an explicit fresh opening and then by a use that
        // opens it implicitly. Both paths must report the same message.
        EXPECT_EQ(error_of([&] { io::openio_string_int(c.name, c.output ? 1 : 0); }), c.message) << c.name;
        EXPECT_EQ(error_of([&] {
                      if (c.output) io::out_string_any(c.name, Value::string("x"));
                      else io::readline_string(c.name);
                  }),
                  c.message)
            << c.name;
        EXPECT_FALSE(io::isopened_string(c.name).as_bool());
    }
    // A failed opening consumes no number, so the next successful one would still get the suffix
    // `1.
    EXPECT_EQ(io::fresh_counter(), 0);
    EXPECT_EQ(io::channel_names().size(), 3u);
}

TEST_F(Channels, WhichFilesRunAsPrograms) {
    struct Case {
        mode_t mode;
        bool program;
    };
    // The owner, group and others tests are tried in turn; a failing one
    // passes on to the next.  The files belong to this process's user and
    // group.
    std::vector<Case> cases = {
        {0700, true}, {0500, true}, {0600, false}, {0100, false}, {0644, false},
        {0050, true}, {0040, false}, {0005, true}, {0001, false}, {0755, true},
    };
    // Read and execute must both be set within one class: 0500 passes while 0600 and 0100 fail.
    // With 0050 the owner test fails and the group test succeeds, although the system itself would
    // apply only the owner's bits to the owner.
    for (const auto& c : cases) {
        std::string p = path("prog");
        spit(p, "#!/bin/sh\n", c.mode);
        EXPECT_EQ(io::is_program(p), c.program) << std::oct << c.mode;
        // The next round rewrites the same path, which an ordinary user could not open for writing
        // after a mode such as 0500. Removing the file avoids that.
        unlink(p.c_str());
    }
    // A directory with mode 0755 has the read and execute bits too, so the file type has to be
    // checked as well as the mode.
    mkdir(path("dir").c_str(), 0755);
    EXPECT_FALSE(io::is_program(path("dir")));
    EXPECT_FALSE(io::is_program(path("nothing")));
}

TEST_F(Channels, OutputPipeFeedsTheProgram) {
    const std::string got = path("got.txt");
    std::string prog = script("sink", "cat > '" + got + "'");
    EXPECT_EQ(str(io::out_string_any(prog, Value::string("hello "))), prog);
    // This write must reach the program already running. A second start would truncate the target
    // through the shell's redirection and leave only "world".
    io::out_string_any(prog, Value::string("world"));
    // Closing waits for the program, so its output is complete afterwards.
    io::close_string(prog);
    EXPECT_EQ(slurp(got), "hello world");
}

TEST_F(Channels, InputPipeReadsTheProgram) {
    // The doubled backslashes leave \n in the script, where the shell's printf turns them into
    // newlines.
    std::string prog = script("source", "printf 'one\\ntwo\\nthree\\n'");
    EXPECT_EQ(str(io::readline_string(prog)), "one");
    Value join = Valeur::fun_2([](const Value& l, const Value& acc) {
        return Value::string(l.as_bytes() + "|" + acc.as_bytes());
    });
    // The fold takes up where readline stopped: "one" is consumed, and whatever was buffered along
    // with it is not lost.
    EXPECT_EQ(str(io::foldio_funct_any_string(join.as_funct(), Value::string(""), prog)), "two|three|");
    io::close_string(prog);
}

TEST_F(Channels, ChannelDescriptorsAreCloseOnExec) {
    std::string prog = script("sink2", "cat > /dev/null");
    // get_channel hands back the name and the channel object, which gives direct access to the
    // stream and, for a program, to its process id.
    auto [n1, file] = io::get_channel(false, true, path("f.txt"));
    auto [n2, pipe] = io::get_channel(false, true, prog);
    for (FILE* f : {file->out_channel, pipe->out_channel}) {
        int flags = fcntl(fileno(f), F_GETFD);
        EXPECT_TRUE(flags & FD_CLOEXEC);
    }
    // A second program must not hold the first pipe open: closing the
    // first then ends (its program sees the end of its input).
    const std::string a = path("a.txt"), b = path("b.txt");
    std::string pa = script("pa", "cat > '" + a + "'");
    std::string pb = script("pb", "cat > '" + b + "'");
    io::out_string_any(pa, Value::string("A"));
    io::out_string_any(pb, Value::string("B"));
    // The second program was started while the first pipe's write end was open here. If it had
    // inherited that descriptor, the first cat would never see the end of its input, and this
    // close, which waits for the program, would hang.
    io::close_string(pa);
    EXPECT_EQ(slurp(a), "A");
    io::close_string(pb);
    EXPECT_EQ(slurp(b), "B");
}

TEST_F(Channels, WritingToAFinishedProgramIsAnError) {
    std::string prog = script("quits", "exit 0");
    auto [n, ch] = io::get_channel(false, true, prog);
    // Wait for the program to end without reaping it.
    siginfo_t info;
    // WNOWAIT leaves the ended child as a zombie, so its process id stays valid and closing the
    // channel can still reap it. Waiting also makes the outcome certain: the pipe has no reader
    // left when the write comes.
    ASSERT_EQ(waitid(P_PID, static_cast<id_t>(ch->pid), &info, WEXITED | WNOWAIT), 0);
    std::string msg = error_of([&] { io::out_string_any(prog, Value::string("lost")); });
    // By default writing to a pipe without a reader kills the process with SIGPIPE. Getting an
    // error message here requires that signal to be ignored or handled.
    EXPECT_EQ(msg, "Error: write failed on channel " + prog + ": Broken pipe");
    // Closing still removes the channel and reaps the program.
    error_of([&] { io::close_string(prog); });
    EXPECT_FALSE(io::isopened_string(prog).as_bool());
    // waitpid gives -1 because no such child remains. A zombie that had not been reaped would give
    // its process id.
    EXPECT_EQ(waitpid(ch->pid, nullptr, WNOHANG), -1);
}

TEST_F(Channels, ProgramThatCannotRunIsAnOpeningFailure) {
    std::string p = path("no-interpreter");
    // The file has the read and execute bits, so it counts as a program, and the failure appears
    // only when it is executed. That failure has to reach the caller as an opening error, before a
    // name is registered or a number taken.
    spit(p, "#!/nonexistent/interpreter\n", 0755);
    EXPECT_EQ(error_of([&] { io::openio_string_int(p, 1); }), "open_or_pipe : No such file or directory");
    EXPECT_EQ(error_of([&] { io::readline_string(p); }), "open_or_pipe : No such file or directory");
    EXPECT_FALSE(io::isopened_string(p).as_bool());
    EXPECT_EQ(io::fresh_counter(), 0);
}

TEST_F(Channels, NamesAreNeverSeenByAShell) {
    // A name with shell syntax in it names one file, literally.
    const std::string odd = path("a;touch pwned;b");
    const std::string got = path("odd-got");
    spit(odd, "#!/bin/sh\ncat > '" + got + "'\n", 0755);
    // A shell would split this name at its semicolons and run touch in the current directory. The
    // checks below therefore look for pwned there as well as in the test's directory.
    io::out_string_any(odd, Value::string("safe"));
    io::close_string(odd);
    EXPECT_EQ(slurp(got), "safe");
    EXPECT_NE(access(path("pwned").c_str(), F_OK), 0);
    EXPECT_NE(access("pwned", F_OK), 0);
}

TEST_F(Channels, SystemReportsHowTheCommandEnded) {
    struct Case {
        std::string command;
        std::string reason;
    };
    // Only the manner of ending is reported, not the status: 3 still gives "ok exited". The quoted
    // "exit 0" is looked up as one command name and not found, yet the shell exits normally. In
    // the last two, $$ is the shell's own process id, so the shell itself dies by the signal.
    std::vector<Case> cases = {
        {"exit 3", "...ok exited"},
        {"\"exit 0\"", "...ok exited"},
        {"kill -9 $$", "...hum, killed by signal 9"},
        {"kill -15 $$", "...hum, killed by signal 15"},
    };
    for (const auto& c : cases) {
        Value r = io::system_string(c.command);
        ASSERT_TRUE(r.is_undef());
        EXPECT_EQ(str(r), c.reason) << c.command;
    }
    // Buffered channel output is flushed before the command starts.
    const std::string f = path("pending.txt");
    auto [n, ch] = io::get_channel(false, true, f);
    // With false as the last argument the text stays in the stream's buffer. cp reads the file
    // from disk, so its copy would be empty if system_string did not flush first.
    io::write_text(n, ch, "pending", false);
    io::system_string("cp '" + f + "' '" + path("copy.txt") + "'");
    EXPECT_EQ(slurp(path("copy.txt")), "pending");
}

TEST_F(Channels, TimeIsAMonotoneFloat) {
    Value t1 = io::time_any(Value());
    // The volatile variable keeps the compiler from dropping the loop, so some time passes between
    // the calls. The comparison still allows equal times, since the clock may be coarse.
    volatile double sink = 0;
    for (int i = 0; i < 2000000; ++i) sink = sink + i;
    Value t2 = io::time_any(Value::of_int(3));
    ASSERT_TRUE(t1.is_float());
    ASSERT_TRUE(t2.is_float());
    EXPECT_GE(t1.as_float(), 0.0);
    EXPECT_GE(t2.as_float(), t1.as_float());
}

TEST_F(Channels, MisusedLeftHandSides) {
    EXPECT_EQ(error_of([] { io::out_any_any(Value::of_int(1), Value::string("x")); }),
              "Error: << takes a string at left-hand side");
    EXPECT_EQ(error_of([] { io::forceout_any_any(Value::of_int(1), Value::string("x")); }),
              "<<< : only possible with a string as left-hand side");
    // The left-hand side is checked before anything is opened, so the refused <<< has not taken a
    // number.
    EXPECT_EQ(io::fresh_counter(), 0);
}

TEST_F(Channels, EndOfProgramClosesEverything) {
    const std::string got = path("end.txt");
    std::string prog = script("end", "cat > '" + got + "'");
    const std::string f = path("e.txt");
    auto [n, ch] = io::get_channel(false, true, f);
    io::write_text(n, ch, "unflushed", false);
    io::out_string_any(prog, Value::string("piped"));
    // Ends both kinds of channel: the buffered text reaches its file, and the program is waited
    // for, so its output is complete when read below. The standard names leave the table too.
    io::iter_channel_names();
    EXPECT_TRUE(io::channel_names().empty());
    EXPECT_EQ(slurp(f), "unflushed");
    EXPECT_EQ(slurp(got), "piped");
}

TEST_F(Channels, FlushAllReachesOpenChannels) {
    const std::string f = path("fl.txt");
    auto [n, ch] = io::get_channel(false, true, f);
    io::write_text(n, ch, "buffered", false);
    // Shows that the text is still in the buffer, without which the check after flush_all would
    // prove nothing.
    EXPECT_EQ(slurp(f), "");
    Global::flush_all();
    EXPECT_EQ(slurp(f), "buffered");
}

TEST_F(Channels, CollectionsPrintedWithDelimiters) {
    const std::string f = path("coll.txt");
    Value c = seq_of_ints({1, 2, 3});
    Value open = Value::string("["), sep = Value::string("; "), close = Value::string("]");
    EXPECT_EQ(str(io::printcoll_string_any_funct_any_any_any(f, c, angle.as_funct(), open, sep, close)), f);
    // Formatted, then a newline, flushed at once.
    EXPECT_EQ(slurp(f), "[<1>; <2>; <3>]\n");

    // The plain form adds a line feed to the collection's own and does not
    // flush.
    const std::string g = path("ucoll.txt");
    io::uprintcoll_string_any_funct_any_any_any(g, c, angle.as_funct(), open, sep, close);
    // Still empty because the plain form leaves its text in the buffer until flush_all.
    EXPECT_EQ(slurp(g), "");
    Global::flush_all();
    EXPECT_EQ(slurp(g), "[<1>; <2>; <3>]\n\n");
}

TEST_F(Channels, CollectionPrintersRefuseOtherValuesBeforeOpening) {
    const std::string f = path("never.txt");
    Value x = Value::of_int(3), s = Value::string(",");
    EXPECT_EQ(error_of([&] { io::printcoll_string_any_funct_any_any_any(f, x, angle.as_funct(), s, s, s); }),
              "printcoll : defined on collections only");
    EXPECT_EQ(error_of([&] { io::uprintcoll_string_any_funct_any_any_any(f, x, angle.as_funct(), s, s, s); }),
              "uprintcoll : defined on collections only");
    // Even with no rules at all, the integer is refused before the channel is looked up.
    Value rules = seq_of({});
    EXPECT_EQ(error_of([&] { io::fprintcollrec_string_any_seq(f, x, rules.as_coll()); }),
              "printcoll : defined on collections only");
    EXPECT_FALSE(io::isopened_string(f).as_bool());
    // The file must not exist either: an opening for output would have created it.
    EXPECT_NE(access(f.c_str(), F_OK), 0);
}

TEST_F(Channels, PrintingWithRules) {
    const std::string f = path("rules.txt");
    Value c = seq_of_ints({1, 2});
    Value no = Valeur::fun_1([](const Value&) { return Valeur::vfalse; });
    Value yes = Valeur::fun_1([](const Value&) { return Valeur::vtrue; });
    // Builds a rule in its fixed order: predicate, element printer, opening text, separator,
    // closing text.
    auto rule = [&](const Value& p, const char* o) {
        return seq_of({p, angle, Value::string(o), Value::string("|"), Value::string(")")});
    };
    // Elements that are not sequences are skipped; the first rule that
    // holds prints.
    Value rules = seq_of({Value::of_int(5), rule(no, "A("), rule(yes, "B("), rule(yes, "C(")});
    io::fprintcollrec_string_any_seq(f, c, rules.as_coll());
    EXPECT_EQ(slurp(f), "B(<1>|<2>)\n");
    // No rule holds: the collection's own formatted text.
    Value none = seq_of({rule(no, "A(")});
    io::fprintcollrec_string_any_seq(f, c, none.as_coll());
    EXPECT_EQ(slurp(f), "B(<1>|<2>)\n[seq]\n");

    // The predicate's place holds the integer 1, and the error quotes that value on a line of its
    // own.
    Value bad_pred = seq_of({rule(Value::of_int(1), "A(")});
    EXPECT_EQ(error_of([&] { io::fprintcollrec_string_any_seq(f, c, bad_pred.as_coll()); }),
              "Error: expect a funct and got :\n\t1\n");
    // Two elements in place of five: an element that is a sequence must be a full rule, unlike the
    // integer skipped above.
    Value short_rule = seq_of({seq_of({yes, angle})});
    EXPECT_EQ(error_of([&] { io::fprintcollrec_string_any_seq(f, c, short_rule.as_coll()); }),
              "printcoll : a printing rule is a sequence (predicate, element printer, open, separator, close)");
}

TEST_F(Channels, ElementPrinterClosingItsChannel) {
    // Static storage lets the lambda use the name without capturing it.
    static std::string target;
    target = path("closing.txt");
    Value closer = Valeur::fun_1([](const Value& x) {
        io::close_string(target);
        return Value::string("x");
    });
    Value s = Value::string(",");
    // The channel is open when printing starts and gone once the element printer returns. The
    // write has to notice this and raise an error naming the channel, not use the closed stream.
    EXPECT_EQ(error_of([&] {
                  io::printcoll_string_any_funct_any_any_any(target, seq_of_ints({1}), closer.as_funct(), s, s, s);
              }),
              "Error: channel " + target + " was closed while it was being written");
    EXPECT_FALSE(io::isopened_string(target).as_bool());
}

}  // namespace
