/*
 * Plays scripted keystrokes into the line editor and checks the line it returns, the bytes it
 * writes and the row it believes it shows. A script goes in through ScriptIo, which also keeps the
 * output; edit() wraps one call for tests that need little more than the line. The display tests
 * set two independent models against the editor: one draws the row from the returned line, the
 * other replays the written bytes like a terminal. Bracket matching is likewise held against a
 * plain backward scan. The history and completion tests rely on an editor keeping its accepted
 * lines from one call to the next.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <deque>
#include <random>
#include <string>
#include <vector>

#include "core/failure.h"
#include "front/ledit.h"

namespace {

// Keystrokes in, terminal bytes out.
class ScriptIo : public Ledit::Io {
public:
    explicit ScriptIo(std::string keys) : keys_(keys.begin(), keys.end()) {}
    // Gives -1 once the script is used up. The unsigned cast keeps a scripted 0xFF at 255, so it
    // can't be taken for the end of input. At the end `last` keeps the final real byte, which the
    // random test relies on.
    int read_byte() override {
        if (keys_.empty()) return -1;
        unsigned char c = static_cast<unsigned char>(keys_.front());
        keys_.pop_front();
        last = c;
        return c;
    }
    // Never sleeps: it counts the call and answers at once whether a key is left, so a test can
    // tell that the editor paused without spending any time.
    bool wait_input(double) override {
        ++waits;
        return !keys_.empty();
    }
    void write(std::string_view b) override { out.append(b); }
    void flush() override {}
    // Counts over all the output gathered so far, so on an io used for several lines the bells of
    // every line add up.
    int bells() const { return static_cast<int>(std::count(out.begin(), out.end(), '\a')); }

    std::string out;
    int waits = 0;
    int last = -1;  // the last byte read

private:
    std::deque<char> keys_;
};

// Keeps the low five bits, as a terminal does for a control key: 'A' is 0x41 and gives 1, 'U' is
// 0x55 and gives 0x15.
constexpr char ctrl(char c) { return static_cast<char>(c & 0x1F); }
const std::string kEnter = "\n";
const std::string kEsc = "\x1B";

// Edits one line on a fresh ScriptIo. The io is copied over `io_out` afterwards, so the caller
// sees the output, waits and bells of this call alone, whatever `io_out` held before. When
// edit_line throws, `io_out` is left as it was.
std::string edit(Ledit::Editor& e, const std::string& keys, ScriptIo* io_out = nullptr) {
    ScriptIo io(keys);
    std::string line = e.edit_line(io);
    if (io_out) *io_out = io;
    return line;
}

}  // namespace

// Each case runs on a new editor, so no kill buffer or history leaks into the next. In the
// seventh, M-b goes back before "two", Ctrl-K takes it, and Ctrl-Y puts it back at the start:
// "twoone ". A Meta key can come as Esc and a letter or as one byte with the high bit set: 0xE6 is
// 'f' (0x66) plus 0x80.
TEST(LineEditor, EditingCommands) {
    struct Case {
        std::string keys;
        std::string line;
    } cases[] = {
        {std::string("abc") + ctrl('A') + "x" + kEnter, "xabc"},
        {std::string("abc") + ctrl('B') + ctrl('B') + ctrl('D') + kEnter, "ac"},
        {std::string("abc") + ctrl('H') + kEnter, "ab"},
        {std::string("abc") + ctrl('A') + ctrl('C') + kEnter, "abc"},  // Ctrl-C at the start: nothing
        {std::string("abc") + ctrl('C') + "d" + kEnter, "d"},
        {std::string("abc") + ctrl('U') + kEnter, ""},
        {std::string("one two") + kEsc + "b" + ctrl('K') + ctrl('A') + ctrl('Y') + kEnter, "twoone "},
        {std::string("one two") + ctrl('A') + kEsc + "d" + kEnter, " two"},
        {std::string("one two") + kEsc + "\x7F" + kEnter, "one "},
        {std::string("one two") + ctrl('A') + "\xE6" + "X" + kEnter, "oneX two"},  // M-f moves
        {std::string("ab") + kEsc + "[D" + kEsc + "[D" + kEsc + "[C" + "X" + kEnter, "aXb"},
        {std::string("a") + ctrl('Q') + ctrl('A') + kEnter, "a\x01"},
        {std::string("a\tb") + kEnter, "a\tb"},
    };
    for (const Case& c : cases) {
        Ledit::Editor e;
        EXPECT_EQ(edit(e, c.keys), c.line) << c.keys;
    }
}

// Ctrl-E puts the cursor past the last byte, so Ctrl-K has nothing to take; the line must come
// back untouched as well.
TEST(LineEditor, KillAtTheEndLeavesTheKillBufferEmpty) {
    Ledit::Editor e;
    EXPECT_EQ(edit(e, std::string("abc") + ctrl('E') + ctrl('K') + kEnter), "abc");
    EXPECT_EQ(e.kill_buffer(), "");
}

// One editor serves all three calls, so it must stay usable after throwing. Ctrl-D on an empty
// line counts as the end of input, just like a script with no keys at all.
TEST(LineEditor, EndOfFile) {
    Ledit::Editor e;
    EXPECT_THROW(edit(e, std::string(1, ctrl('D'))), Ledit::EndOfFile);
    EXPECT_EQ(edit(e, "abc"), "abc");  // the input ends mid-line: the line is delivered
    EXPECT_THROW(edit(e, ""), Ledit::EndOfFile);
}

TEST(LineEditor, DisplayOfSpecialBytes) {
    Ledit::Editor e;
    ScriptIo io(std::string("\t") + "\xE9" + ctrl('A'));
    try {
        e.edit_line(io);
    } catch (const Ledit::EndOfFile&) {
    }
    // The tab fills columns 0 to 7. Without eight-bit display the byte 0xE9 is written as a
    // backslash and its decimal value, 233, not octal or hexadecimal.
    EXPECT_EQ(e.shown_text(), "        \\233");
    Ledit::Editor latin;
    latin.set_eight_bit(true);
    ScriptIo io2(std::string("\xE9\x95") + ctrl('Q') + "\x7F");
    try {
        latin.edit_line(io2);
    } catch (const Ledit::EndOfFile&) {
    }
    // With eight-bit display 0xE9 goes out raw, while 0x95 (149) lies below 160 and becomes M-^
    // followed by 149 - 64 = 85, 'U'. Ctrl-Q lets the delete byte into the line instead of
    // erasing, and it shows as ^?.
    EXPECT_EQ(latin.shown_text(), "\xE9M-^U^?");
}

TEST(LineEditor, HorizontalScrolling) {
    Ledit::Editor e;
    e.set_max_len(132);
    std::string keys(200, 'x');
    keys += ctrl('A');
    ScriptIo io(keys);
    try {
        e.edit_line(io);
    } catch (const Ledit::EndOfFile&) {
    }
    // The mark of hidden text to the right takes two of the 132 columns, a blank and '>', which
    // leaves 130 for the line itself.
    EXPECT_EQ(e.shown_text(), std::string(130, 'x') + " >");
    ScriptIo io2(std::string(200, 'y'));
    try {
        e.edit_line(io2);
    } catch (const Ledit::EndOfFile&) {
    }
    // With the cursor at the end of the 200 bytes it is the start that is hidden: the row is still
    // exactly full, and its mark is now '<' in the last column.
    ASSERT_EQ(e.shown_text().size(), 132u);
    EXPECT_EQ(e.shown_text().back(), '<');
    EXPECT_THROW(e.set_max_len(3), Global::Erreur);
}

TEST(LineEditor, RedrawUsesOnlyBackspacesAndRewrites) {
    Ledit::Editor e;
    ScriptIo io(std::string("abc") + ctrl('A') + "x" + kEnter);
    e.edit_line(io);
    // "a", "b", "c"; three backspaces; "xabc" rewritten; then the accept.
    EXPECT_EQ(io.out, "abc\b\b\bxabc\b\b\b\n");
}

namespace {

// The picture of a line on the row, worked out afresh from the whole line.
std::string picture(const std::string& line, bool eight_bit) {
    std::string t;
    for (unsigned char c : line) {
        if (c == '\t') {
            // The tab stop is counted from the columns already drawn, not from the bytes of the
            // line. In "ab\tc" two columns are taken, so six blanks follow and 'c' lands in column
            // 8; a byte drawn as four characters shifts the next tab by four.
            t.append(8 - t.size() % 8, ' ');
        } else if (c >= 32 && c < 127) {
            t += static_cast<char>(c);
        } else if (c < 32 || c == 127) {
            t += '^';
            // Byte 1 gives 65, 'A'. The modulo serves byte 127 alone: 191 wraps to 63, '?'.
            t += static_cast<char>((c + 64) % 128);
        } else if (!eight_bit) {
            char b[8];
            std::snprintf(b, sizeof b, "\\%03u", c);
            t += b;
        } else if (c < 160) {
            t += "M-^";
            t += static_cast<char>(c - 64);
        } else {
            t += static_cast<char>(c);
        }
    }
    return t;
}

// What a terminal shows on the row when the bytes written up to their last
// line feed have been played on it, and where its cursor stands.
struct Row {
    std::string cells;
    // The column the next byte goes to; it may stand anywhere from 0 to the size of `cells`.
    size_t at = 0;
};
// For "abc\b\b\bxabc\b\b\b\n" the cursor returns to column 0, "xabc" overwrites and extends the
// cells, and three backspaces leave it at 1. The result is the row as it stood at the last line
// feed; bytes after that are dropped, and output with no line feed gives an empty row.
Row replay(const std::string& out) {
    Row row, last;
    for (char c : out) {
        if (c == '\n') {
            last = row;
            row = Row{};
        } else if (c == '\b') {
            if (row.at > 0) --row.at;
        } else if (c != '\a') {
            if (row.at == row.cells.size()) row.cells += c;
            else row.cells[row.at] = c;
            ++row.at;
        }
    }
    return last;
}

// The row the bytes leave must be the one the editor believes it shows
// (beyond it, only the blanks that erased a longer row).
void expect_row_shown(const Ledit::Editor& e, const std::string& out, const std::string& what) {
    Row row = replay(out);
    const std::string& shown = e.shown_text();
    // On a row that is too short the assertion leaves only this helper; the calling test goes on
    // with its next case.
    ASSERT_GE(row.cells.size(), shown.size()) << what;
    EXPECT_EQ(row.cells.substr(0, shown.size()), shown) << what;
    // Starting the search at the length of the shown text skips what was just compared; npos means
    // that only blanks follow, or nothing at all.
    EXPECT_EQ(row.cells.find_first_not_of(' ', shown.size()), std::string::npos) << what;
    EXPECT_EQ(row.at, static_cast<size_t>(e.shown_cursor())) << what;
}

}  // namespace

// The display keeps the picture of the start of the line that an edit left
// alone; every edit elsewhere than at the end must still redo the rest.
TEST(LineEditor, DisplayFollowsEditsAnywhereInTheLine) {
    const char A = ctrl('A'), B = ctrl('B'), E = ctrl('E'), F = ctrl('F'), H = ctrl('H'), D = ctrl('D');
    struct Case {
        std::string keys;
        int width;
        bool eight_bit;
    } cases[] = {
        {"abcdefghijklmnopqrstuvwxyz0123456789", 10, false},                        // beyond the row
        {std::string(30, 'x') + A + F + F + F + "y" + H + D + D + E + "z", 12, false},  // in the middle
        {std::string("ab\tc") + B + B + B + H + E + "d", 132, false},  // a tab after a deleted byte
        {std::string("a\tb\tc") + A + "xy" + E + "\t", 132, false},     // tabs after inserted bytes
        {std::string("\xC3\xA9\xE2\x86\x92x") + B + H + E + "\xC3\xA0", 8, false},  // UTF-8, cut in the middle
        {std::string("\xC3\xA9\x85\xA0\xFF") + B + B + H, 132, true},               // latin-1 shown as is
        {std::string("hello world") + kEsc + "b" + ctrl('K') + A + ctrl('Y') + E + "!", 132, false},
        {std::string("abc") + ctrl('U') + "de", 132, false},
        {std::string("abc") + ctrl('C') + "\t" + "de", 132, false},
        {std::string("ab") + ctrl('Q') + ctrl('A') + "c" + B + B + "\x7F" + E + "d", 132, false},
        {std::string(50, 'q') + A + std::string(20, 'w') + ctrl('L') + E + std::string(5, 'e'), 20, false},
        {std::string(40, 'r') + ctrl('K') + A + ctrl('K') + "s" + kEsc + "d" + "t", 16, false},
        {std::string("one two three") + kEsc + "\x7F" + kEsc + "b" + kEsc + "d" + "4", 6, false},
    };
    for (const Case& c : cases) {
        Ledit::Editor e;
        e.set_max_len(c.width);
        e.set_eight_bit(c.eight_bit);
        ScriptIo io(c.keys + kEnter);
        std::string line = e.edit_line(io);
        // The whole picture is expected even where the row is narrow: the first case types 36
        // characters on a width of 10, and accepting the line shows it in full.
        EXPECT_EQ(e.shown_text(), picture(line, c.eight_bit)) << c.keys;
        expect_row_shown(e, io.out, c.keys);
    }
}

TEST(LineEditor, DisplayAfterHistorySearchAndExpansion) {
    // The four scripts share this editor, so each accepted line joins the history that the later
    // scripts walk and search. Reordering them changes what Ctrl-P and Ctrl-R find.
    Ledit::Editor e;
    e.set_max_len(10);
    for (const char* l : {"let first = 1", "\tsecond\ttab", "third"}) edit(e, std::string(l) + kEnter);
    const std::string keys[] = {
        std::string(1, ctrl('P')) + ctrl('P') + ctrl('A') + "x" + ctrl('E') + "y",
        std::string("zz") + ctrl('R') + "fir" + ctrl('F') + "q",
        std::string("zz") + ctrl('R') + "sec" + ctrl('G') + "w",
        std::string("th") + kEsc + "/" + "!" + ctrl('P') + ctrl('N') + "\t",
    };
    for (const std::string& k : keys) {
        ScriptIo io(k + kEnter);
        std::string line = e.edit_line(io);
        EXPECT_EQ(e.shown_text(), picture(line, false)) << k;
        expect_row_shown(e, io.out, k);
    }
}

// Random keystrokes on narrow and wide rows: after each line the bytes
// written leave on the row what the editor believes it shows, and an
// accepted line is shown whole.
TEST(LineEditor, RandomEditingKeepsTheRowRight) {
    const std::vector<std::string> keys = {
        "a", "b", "x", " ", "(", ")", "[", "]", "\"", "\t", "\xC3\xA9", "\xE2\x86\x92", "\x85", "\xFF",
        std::string(1, ctrl('A')), std::string(1, ctrl('E')), std::string(1, ctrl('B')), std::string(1, ctrl('F')),
        std::string(1, ctrl('H')), "\x7F", std::string(1, ctrl('D')), std::string(1, ctrl('K')),
        std::string(1, ctrl('Y')), std::string(1, ctrl('U')), std::string(1, ctrl('C')), std::string(1, ctrl('P')),
        std::string(1, ctrl('N')), std::string(1, ctrl('L')), kEsc + "b", kEsc + "f", kEsc + "d", kEsc + "\x7F",
        kEsc + "[C", kEsc + "[D", kEsc + "/", "\n", std::string(20, 'm'), std::string(3, ctrl('B')),
    };
    // The fixed seed gives the same streams on every run, so the stream number in a failure
    // message is enough to find the case again. Adding or removing a key above changes all of
    // them.
    std::mt19937 rng(20261228);
    for (int stream = 0; stream < 400; ++stream) {
        const int widths[] = {5, 6, 9, 16, 33, 132};
        const int width = widths[stream % 6];
        // These are streams 3, 7, 11 and so on. As they are odd, the widths they meet are 6, 16
        // and 132.
        const bool eight_bit = stream % 4 == 3;
        std::string typed;
        const int n = static_cast<int>(rng() % 120);
        for (int k = 0; k < n; ++k) typed += keys[rng() % keys.size()];
        Ledit::Editor e;
        e.set_max_len(width);
        e.set_eight_bit(eight_bit);
        ScriptIo io(typed);
        // One stream holds several lines, as "\n" is among the keys. The loop ends when the input
        // runs out on an empty line, or earlier when Ctrl-D comes on one.
        for (;;) {
            // The io gathers the output of the whole stream, so the mark cuts off what earlier
            // lines wrote.
            const size_t mark = io.out.size();
            std::string line;
            try {
                line = e.edit_line(io);
            } catch (const Ledit::EndOfFile&) {
                break;
            } catch (const std::exception& x) {
                ADD_FAILURE() << stream << ": " << x.what() << " on " << ::testing::PrintToString(typed);
                break;
            }
            const std::string what = std::to_string(stream) + ": " + typed;
            expect_row_shown(e, io.out.substr(mark), what);
            // A line can also be delivered because the input ran out, and then it need not be
            // shown whole. `last` tells the two apart, since reading past the end doesn't change
            // it.
            if (io.last == '\n') {
                EXPECT_EQ(e.shown_text(), picture(line, eight_bit)) << what;
            }
        }
    }
}

TEST(LineEditor, MatchingBracketIsShownUntilTheNextKey) {
    Ledit::Editor e;
    ScriptIo io(std::string("(a)") + kEnter);
    EXPECT_EQ(e.edit_line(io), "(a)");
    // The editor pauses once to show the opener. In the second script '[' does not pair with ')',
    // so it must not pause at all.
    EXPECT_EQ(io.waits, 1);
    ScriptIo io2(std::string("[a)") + kEnter);  // a different opener: no wait
    Ledit::Editor e2;
    e2.edit_line(io2);
    EXPECT_EQ(io2.waits, 0);
}

namespace {

// Where a closer typed at `at` finds its opener, scanning back one byte at a
// time; npos when it finds none.
size_t opener_by_scan(const std::string& line, size_t at) {
    const char c0 = line[at];
    const char opener = c0 == ')' ? '(' : c0 == ']' ? '[' : '{';
    // Openers still owed to closers passed on the way, innermost last. For "(a[b])" and the last
    // ')', the ']' pushes '[', the '[' pops it, and the '(' then meets an empty list and is the
    // answer, 0.
    std::string pending;
    for (size_t j = at; j-- > 0;) {
        char c = line[j];
        if (c == '"') {
            // Jumps over a quoted string to its other quote, so brackets inside it don't count.
            // When no such quote exists the scan stops at byte 0 and the search fails.
            while (j > 0 && line[--j] != '"') {
            }
            if (line[j] != '"') return std::string::npos;
        } else if (c == ')' || c == ']' || c == '}') {
            pending += c == ')' ? '(' : c == ']' ? '[' : '{';
        } else if (c == '(' || c == '[' || c == '{') {
            if (pending.empty()) return c == opener ? j : std::string::npos;
            if (pending.back() != c) return std::string::npos;
            pending.pop_back();
        }
    }
    return std::string::npos;
}

// Records, for each closer typed, the row and where the cursor showed the
// opener (npos when it showed none).
class BracketIo : public ScriptIo {
public:
    // Keeps a reference to the editor, so the editor must be made before this io and outlive it.
    BracketIo(std::string keys, const Ledit::Editor& e) : ScriptIo(std::move(keys)), e_(e) {}
    int read_byte() override {
        // A new read means that the editor is done with the previous key, pause included, so the
        // result for that key is checked before the next one is taken.
        settle();
        const int c = ScriptIo::read_byte();
        // The closer is not in the line yet; the cursor stands on the column it will take. By the
        // time settle() runs, it is in the shown text at that index.
        if (c == ')' || c == ']' || c == '}') closer_at_ = static_cast<size_t>(e_.shown_cursor());
        return c;
    }
    bool wait_input(double s) override {
        // During the pause the cursor sits on the opener, and this is the only moment when it can
        // be seen there.
        shown_at_ = static_cast<size_t>(e_.shown_cursor());
        return ScriptIo::wait_input(s);
    }
    // Called after the last key too.
    void settle() {
        if (closer_at_ != std::string::npos) {
            EXPECT_EQ(shown_at_, opener_by_scan(e_.shown_text(), closer_at_))
                << e_.shown_text() << " closer at " << closer_at_;
            ++closers;
        }
        // Clearing both makes a second call do nothing, so the extra one after the last key can't
        // count a closer twice.
        closer_at_ = shown_at_ = std::string::npos;
    }
    int closers = 0;

private:
    const Ledit::Editor& e_;
    size_t closer_at_ = std::string::npos, shown_at_ = std::string::npos;
};

}  // namespace

// Typing the closers of a deep nest reuses the openers found for the inner
// ones; every edit before a closer must forget what was found for it.
TEST(LineEditor, MatchingBracketAfterEditsAnywhere) {
    const std::vector<std::string> keys = {"(", ")", "[", "]", "{", "}", "\"", "a", "((((", "))))",
                                           std::string(1, ctrl('B')), std::string(1, ctrl('F')),
                                           std::string(1, ctrl('A')), std::string(1, ctrl('E')),
                                           std::string(1, ctrl('H')), std::string(1, ctrl('D')),
                                           std::string(1, ctrl('K')), std::string(1, ctrl('Y'))};
    std::mt19937 rng(20261228);
    int closers = 0;
    for (int stream = 0; stream < 300; ++stream) {
        std::string typed;
        const int n = static_cast<int>(rng() % 200);
        for (int k = 0; k < n; ++k) typed += keys[rng() % keys.size()];
        Ledit::Editor e;
        e.set_max_len(1000);  // no scrolling: the cursor's column is its byte
        BracketIo io(typed, e);
        try {
            e.edit_line(io);
        } catch (const Ledit::EndOfFile&) {
        }
        io.settle();
        closers += io.closers;
    }
    // Guards against a key mix that would hardly type any closers and so pass without checking
    // much.
    EXPECT_GT(closers, 1000);
}

TEST(History, StoringAndMoving) {
    auto editor_with_history = [] {
        Ledit::Editor e;
        for (const char* l : {"a", "b", "b", "", "c"}) edit(e, std::string(l) + kEnter);
        return e;
    };
    // The newest entry comes first. The repeated "b" is stored once and the empty line not at all.
    EXPECT_EQ(editor_with_history().history().get_all(), (std::vector<std::string>{"c", "b", "a"}));
    const char P = ctrl('P'), N = ctrl('N');
    // `bells` counts moves that find no entry: Ctrl-N on a new line, or the fourth Ctrl-P over
    // three entries, which stays on "a". The braces in std::string{P, P} list characters; with
    // parentheses the first would be taken as a length.
    struct Case {
        std::string keys;
        std::string line;
        int bells;
    } cases[] = {
        {std::string(1, P) + kEnter, "c", 0},
        {std::string{P, P} + kEnter, "b", 0},
        {std::string{P, P, N} + kEnter, "c", 0},
        {std::string{P, P, N, N} + kEnter, "c", 0},  // peek steps back from the end
        {std::string{N} + kEnter, "", 1},
        {std::string{P, P, P, P} + kEnter, "a", 1},
    };
    for (const Case& c : cases) {
        // A new editor for each case, because accepting a line adds to the history the next case
        // would walk.
        Ledit::Editor e = editor_with_history();
        ScriptIo io("");
        EXPECT_EQ(edit(e, c.keys, &io), c.line) << c.keys.size();
        EXPECT_EQ(io.bells(), c.bells) << c.keys.size();
    }
}

TEST(History, ReverseSearch) {
    auto editor_with_history = [] {
        Ledit::Editor e;
        for (const char* l : {"let x = aaab", "other", "third"}) edit(e, std::string(l) + kEnter);
        return e;
    };
    const char R = ctrl('R');
    Ledit::Editor e = editor_with_history();
    // "aab" begins at the second 'a' of "aaab", so a search that gave up its partial match at the
    // third 'a' would miss it. The first Enter only leaves the search; the second accepts the
    // line.
    EXPECT_EQ(edit(e, std::string(1, R) + "aab" + kEnter + kEnter), "let x = aaab");
    // Ctrl-G cancels and restores the line being edited.
    e = editor_with_history();
    EXPECT_EQ(edit(e, std::string("xyz") + R + "oth" + ctrl('G') + kEnter), "xyz");
    // The search looks at the line being edited first.
    e = editor_with_history();
    EXPECT_EQ(edit(e, std::string("mine") + R + "in" + kEnter + kEnter), "mine");
    // Ctrl-R again goes on to older entries; a failed search keeps its state.
    e = editor_with_history();
    ScriptIo io("");
    // "t" finds "third", Ctrl-R goes on to the older "other", and neither 'z' finds anything, so
    // "other" stays.
    EXPECT_EQ(edit(e, std::string(1, R) + "t" + R + "zz" + kEnter + kEnter, &io), "other");
    EXPECT_EQ(io.bells(), 2);  // one per character that finds nothing
    // Ctrl-X accepts the found entry and the next line starts with the one after it.
    e = editor_with_history();
    EXPECT_EQ(edit(e, std::string(1, R) + "aab" + kEnter + ctrl('X')), "let x = aaab");
    EXPECT_EQ(edit(e, kEnter), "other");
}

TEST(History, AbbreviationExpansion) {
    Ledit::Editor e;
    edit(e, std::string("set mark match_random") + kEnter);
    ScriptIo io("");
    EXPECT_EQ(edit(e, std::string("ma") + kEsc + "/" + kEnter, &io), "match_random");
    // Words are offered from the newest back. The previous call stored "match_random" as a line of
    // its own, yet the second M-/ gives "mark", so a word already offered is skipped.
    EXPECT_EQ(edit(e, std::string("ma") + kEsc + "/" + kEsc + "/" + kEnter), "mark");
    // After the two distinct words a third M-/ rings and brings back the typed "ma".
    EXPECT_EQ(edit(e, std::string("ma") + kEsc + "/" + kEsc + "/" + kEsc + "/" + kEnter, &io), "ma");
    EXPECT_EQ(io.bells(), 1);
    Ledit::Editor fresh;
    // A history with just this line, without the entries that the calls above added.
    edit(fresh, std::string("set mark match_random") + kEnter);
    EXPECT_EQ(edit(fresh, std::string("ma") + "\xAF\xAF" + kEnter), "mark");  // M-/ as one byte
}

TEST(Completion, Columns) {
    // Word i is one letter repeated, 'a' for the first, so the output shows in which order the
    // words were laid out.
    auto listing = [](int n, int width) {
        std::vector<std::string> words;
        for (int i = 0; i < n; ++i) words.push_back(std::string(static_cast<size_t>(width), static_cast<char>('a' + i % 26)));
        ScriptIo io("");
        Ledit::affiche_colone(io, words);
        return io.out;
    };
    EXPECT_EQ(listing(2, 3), "\taaa\n\tbbb\n");
    std::string ten = listing(10, 6);  // 3 columns on 4 rows
    EXPECT_EQ(std::count(ten.begin(), ten.end(), '\n'), 4);
    // The words run along the rows, not down the columns. Ten words in three columns need four
    // rows, the last with one word.
    EXPECT_EQ(ten.substr(0, ten.find('\n')), "  aaaaaa  bbbbbb  cccccc");
    std::string two = listing(25, 30);  // falls back to 2 columns
    // 25 words in two columns make 13 rows, the last holding one word.
    EXPECT_EQ(std::count(two.begin(), two.end(), '\n'), 13);
    std::string wide = listing(25, 40);  // too wide even for 2: one per line
    EXPECT_EQ(std::count(wide.begin(), wide.end(), '\n'), 25);
    EXPECT_EQ(wide.substr(0, 42), "\t" + std::string(40, 'a') + "\n");
}

namespace {
// Stands in for the real completer: keeps the words that start with `p`, in list order. An empty
// `p` keeps them all.
std::vector<std::string> fake_words(const std::string& p) {
    std::vector<std::string> all = {"match_random", "map", "mapi", "setify"}, r;
    for (const std::string& w : all)
        if (w.compare(0, p.size(), p) == 0) r.push_back(w);
    return r;
}
}  // namespace

TEST(Completion, InsertsTheOnlyCandidateOrTheCommonPrefix) {
    Ledit::Editor e;
    e.set_completer(fake_words);
    // The completer is asked about the word before the cursor, "se", not the whole line, which
    // would match nothing. A sole candidate is inserted with a blank after it.
    EXPECT_EQ(edit(e, std::string("x := se") + kEsc + "\t" + kEnter), "x := setify ");
    ScriptIo io("");
    // Three candidates share "ma", so only the 'a' is added, with no blank, and the candidates are
    // listed.
    EXPECT_EQ(edit(e, std::string("m") + kEsc + "\t" + kEnter, &io), "ma");
    EXPECT_NE(io.out.find("\tmatch_random\n\tmap\n\tmapi\n"), std::string::npos);
    EXPECT_EQ(edit(e, std::string("zz") + kEsc + "\t" + kEnter, &io), "zz");
    EXPECT_EQ(io.bells(), 1);
}

#include "core/environnement.h"
#include "front/completion.h"
#include "front/keyword.h"

TEST(Completion, WordSetAndFilters) {
    Environnement::init();
    Keyword::init();
    // These must be bound before start_completion(), which fixes the set of words on offer. Among
    // them are names to be left out: '$' or the byte 0xA7 after the apostrophe, a leading digit,
    // and an apostrophe alone.
    for (const char* n : {"'setify", "userfun", "'$delay", "'\xA7raise", "2nd", "'", "''", "'user2"})
        Environnement::addenv(n, false, Valeur::vzero);
    Completion::start_completion();
    auto has = [](const std::vector<std::string>& ws, const std::string& w) {
        return std::find(ws.begin(), ws.end(), w) != ws.end();
    };
    std::vector<std::string> all = Completion::cherche_completion("");
    EXPECT_TRUE(has(all, "'setify"));
    EXPECT_FALSE(has(all, "setify"));  // offered once, with the apostrophe
    EXPECT_TRUE(has(all, "userfun"));
    EXPECT_TRUE(has(all, "while"));
    EXPECT_TRUE(has(all, "untrace"));
    EXPECT_TRUE(has(all, "match_random"));
    EXPECT_FALSE(has(all, "'$delay"));
    EXPECT_FALSE(has(all, "'\xA7raise"));
    EXPECT_FALSE(has(all, "2nd"));
    EXPECT_FALSE(has(all, "'"));
    // A prefix typed without the apostrophe still finds the name, and the answer then comes
    // without it too, so it fits what was typed.
    EXPECT_EQ(Completion::cherche_completion("seti"), std::vector<std::string>{"setify"});
    EXPECT_EQ(Completion::common_prefixe({"mapi", "map", "match"}), "ma");
    EXPECT_EQ(Completion::common_prefixe({}), "");
    // Names bound later are never offered.
    Environnement::addenv("latecomer", false, Valeur::vzero);
    EXPECT_TRUE(Completion::cherche_completion("late").empty());
}
