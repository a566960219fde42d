/*
 * Edits one line of input on the terminal, with history, search, abbreviation and completion.
 * read_line builds a TerminalIo, switches the terminal to byte-wise input and runs edit_line,
 * which maps each byte through one of three key maps to a command and hands it to execute.
 * Commands change the line and the cursor, then redraw: build lays out the wanted row in next_,
 * and only its difference from shown_ is written. Changes to the line's bytes must go through
 * changed_from, which cuts the cached layout. init has to run first, as it saves the settings that
 * unset_edit puts back.
 */
#include "front/ledit.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/ioctl.h>
#include <sys/select.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include "core/failure.h"
#include "core/gil.h"
#include "front/completion.h"

namespace Ledit {

namespace {

// The values must fit in an unsigned char: the constructor fills the key maps with memset and
// stores each binding cast to that type.
enum Cmd {
    kBell = 0, kAccept = 1, kBackward = 2, kBackDelete = 3, kBackDeleteWord = 4, kBackwardWord = 5,
    kFirstHistory = 6, kLineStart = 7, kDeleteOrEof = 8, kLastHistory = 9, kLineEnd = 10, kAbbrev = 11,
    kForward = 12, kForwardWord = 13, kInterrupt = 14, kKill = 15, kDeleteWord = 16, kComplete = 17,
    kNextHistory = 18, kAcceptNext = 19, kPreviousHistory = 20, kQuit = 21, kQuote = 22, kRefresh = 23,
    kReverseSearch = 24, kInsert = 25, kEscapeBracket = 26, kEscape = 27, kSuspend = 28, kEraseLine = 29,
    kYank = 30,
};

// A key with the high bit set: meta('b') is 128 + 98 = 226.
constexpr int meta(int c) { return 128 + c; }
// Keeps the low five bits: 'A' is 65, so ctrl('A') is 1, and ctrl('\\') is 92 & 31 = 28.
constexpr int ctrl(int c) { return c & 0x1F; }

// The quote belongs to words, so x' is one word. Bytes from 128 to 159 do not, and end a word
// wherever they occur.
bool is_word_char(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '\'' ||
           c >= 160;
}

}  // namespace

// Each map gets a default before its bindings: an unbound plain byte is inserted as text, while an
// unbound byte after ESC or ESC [ only rings the bell.
Editor::Editor() {
    std::memset(plain_, kInsert, sizeof plain_);
    std::memset(escape_, kBell, sizeof escape_);
    std::memset(escape_bracket_, kBell, sizeof escape_bracket_);
    // Tab has no row here, so a plain Tab goes into the line as text; completion is bound to ESC
    // Tab in the next map.
    const struct { int key; int cmd; } plain[] = {
        {ctrl('G'), kBell}, {ctrl('J'), kAccept}, {ctrl('B'), kBackward}, {ctrl('H'), kBackDelete}, {127, kBackDelete},
        {meta(ctrl('H')), kBackDeleteWord}, {meta(127), kBackDeleteWord}, {meta('b'), kBackwardWord},
        {meta('<'), kFirstHistory}, {ctrl('A'), kLineStart}, {ctrl('D'), kDeleteOrEof}, {meta('>'), kLastHistory},
        {ctrl('E'), kLineEnd}, {meta('/'), kAbbrev}, {ctrl('F'), kForward}, {meta('f'), kForwardWord},
        {ctrl('C'), kInterrupt}, {ctrl('K'), kKill}, {meta('d'), kDeleteWord}, {ctrl('N'), kNextHistory},
        {ctrl('X'), kAcceptNext}, {ctrl('P'), kPreviousHistory}, {ctrl('\\'), kQuit}, {ctrl('Q'), kQuote},
        {ctrl('L'), kRefresh}, {ctrl('R'), kReverseSearch}, {27, kEscape}, {ctrl('Z'), kSuspend},
        {ctrl('U'), kEraseLine}, {ctrl('Y'), kYank},
    };
    for (auto [k, c] : plain) plain_[k] = static_cast<unsigned char>(c);
    const struct { int key; int cmd; } escape[] = {
        {ctrl('H'), kBackDeleteWord}, {127, kBackDeleteWord}, {'b', kBackwardWord}, {'<', kFirstHistory},
        {'>', kLastHistory}, {'/', kAbbrev}, {'f', kForwardWord}, {'d', kDeleteWord}, {'\t', kComplete},
        {'[', kEscapeBracket},
    };
    for (auto [k, c] : escape) escape_[k] = static_cast<unsigned char>(c);
    // The arrow keys of common terminals send ESC [ A to D, for up, down, right and left.
    escape_bracket_['D'] = kBackward;
    escape_bracket_['C'] = kForward;
    escape_bracket_['B'] = kNextHistory;
    escape_bracket_['A'] = kPreviousHistory;
}

void Editor::set_max_len(int n) {
    // build gives max_len_ - 2 columns of a long line to text and the last two to a blank and a
    // mark, so the smallest width, 4, still shows two columns of text.
    if (n <= 3) throw Global::Erreur("set_max_len");
    max_len_ = n;
}

// ---- the line ----

void Editor::insert(unsigned char c) {
    changed_from(cur_);
    // line_ may be longer than len_, because kKill and kEraseLine lower only the length. The stale
    // tail is cut before the new byte goes in.
    line_.resize(len_);
    line_.insert(line_.begin() + static_cast<long>(cur_), static_cast<char>(c));
    ++len_;
    ++cur_;
}

void Editor::insert_text(const std::string& s) {
    for (unsigned char c : s) insert(c);
}

// Removes the bytes from from up to but not including to, and leaves cur_ alone. A caller that
// deletes text before the cursor must move the cursor itself, as kBackDelete and kBackDeleteWord
// do.
void Editor::erase(size_t from, size_t to) {
    changed_from(from);
    line_.resize(len_);
    line_.erase(from, to - from);
    len_ -= to - from;
}

// Skips separators first, then the word: in "let foo  " from 9 it passes the two blanks and
// returns 4, the start of foo.
size_t Editor::prev_word_start(size_t from) const {
    size_t i = from;
    while (i > 0 && !is_word_char(static_cast<unsigned char>(line_[i - 1]))) --i;
    while (i > 0 && is_word_char(static_cast<unsigned char>(line_[i - 1]))) --i;
    return i;
}

// The mirror of prev_word_start: in "let foo" from 3 it passes the blank and returns 7.
size_t Editor::next_word_end(size_t from) const {
    size_t i = from;
    while (i < len_ && !is_word_char(static_cast<unsigned char>(line_[i]))) ++i;
    while (i < len_ && is_word_char(static_cast<unsigned char>(line_[i]))) ++i;
    return i;
}

void Editor::load(const std::string& s) {
    changed_from(0);
    line_ = s;
    len_ = cur_ = s.size();
}

void Editor::bell(Io& io) {
    io.write("\a");
    io.flush();
}

// ---- display ----

namespace {

// The first index in [i, n) where a and b differ, or n.
size_t first_difference(const char* a, const char* b, size_t i, size_t n) {
    // Compares eight bytes at a time, through memcpy because the addresses need not be aligned. A
    // block that differs is left to the byte loop below, which finds the exact place.
    for (; i + 8 <= n; i += 8) {
        std::uint64_t x, y;
        std::memcpy(&x, a + i, 8);
        std::memcpy(&y, b + i, 8);
        if (x != y) break;
    }
    while (i < n && a[i] == b[i]) ++i;
    return i;
}

}  // namespace

// Drops what is cached for the bytes from pos on. column_[i] is the column where byte i starts,
// and it depends only on the bytes before it, so the layout before pos stays good: in "a", Tab,
// "b", a change at 2 keeps the first 8 columns. A matched bracket likewise depends only on bytes
// up to its closer. pos must be the lowest index that changed, or old text stays on the screen.
void Editor::changed_from(size_t pos) {
    if (pos < opener_of_.size()) opener_of_.resize(pos);
    if (pos >= column_.size()) return;
    rendered_.resize(static_cast<size_t>(column_[pos]));
    column_.resize(pos);
}

void Editor::build(size_t cursor) {
    // The line may have been cut short (kill, erase line) since the last one.
    changed_from(len_);
    std::string& text = rendered_;
    for (size_t i = column_.size(); i < len_; ++i) {
        column_.push_back(static_cast<int>(text.size()));
        unsigned char c = static_cast<unsigned char>(line_[i]);
        if (c == '\t') {
            // Fills up to the next multiple of 8: from column 3 it adds 5 blanks, from column 8 a
            // full 8.
            text.append(8 - text.size() % 8, ' ');
        } else if (c >= 32 && c < 127) {
            text += static_cast<char>(c);
        } else if (c < 32 || c == 127) {
            text += '^';
            // Byte 1 shows as ^A, since 1 + 64 is 65; byte 127 gives 191 % 128 = 63 and shows as
            // ^?.
            text += static_cast<char>((c + 64) % 128);
        } else if (!eight_bit_) {
            char buf[8];
            // Three decimal digits, so byte 233 shows as \233 and takes four columns.
            std::snprintf(buf, sizeof buf, "\\%03u", c);
            text += buf;
        } else if (c < 160) {
            text += "M-^";
            text += static_cast<char>(c - 64);
        } else {
            text += static_cast<char>(c);
        }
    }
    // column_ has no entry for the place after the last byte, so a cursor there takes the length
    // of the whole layout.
    const int col = cursor < len_ ? column_[cursor] : static_cast<int>(text.size());

    const int w = max_len_;
    const int length = static_cast<int>(text.size());
    Display& next = next_;
    if (length <= w) {
        shift_ = 0;
        next.text.assign(text);
        next.cur = col;
        return;
    }
    // The window stays put while the cursor is inside it, so that typing does not shift the row at
    // each key. With w = 80 and shift_ = 0, column 77 still fits; at column 78 shift_ becomes 78 -
    // 40 = 38 and the cursor lands at 40 in the row. A cursor back in the first columns returns
    // the window to 0.
    if (!(col - shift_ >= 0 && col - shift_ <= w - 3)) shift_ = col < w - 3 ? 0 : col - w / 2;
    std::string& row = next.text;
    row.assign(text, static_cast<size_t>(shift_), static_cast<size_t>(w - 2));
    // Pads the row when the text ends inside the window, so that the mark stays in the last
    // column.
    row.resize(static_cast<size_t>(w - 2), ' ');
    row += ' ';
    // The mark tells where text is hidden: > to the right only, < to the left with the end in
    // view, * otherwise. A text of 100 columns shifted by 38 has 62 left, under 78, and gets <.
    row += shift_ == 0 ? '>' : (length - shift_ < w - 2 ? '<' : '*');
    next.cur = col - shift_;
}

// Brings the screen from shown_ to the new layout with plain characters and backspaces, no
// terminal control sequences. shown_ must match what is really on the screen; a caller that prints
// something else resets it to an empty Display, which makes the whole row be written again.
void Editor::redraw_at(Io& io, size_t cursor) {
    build(cursor);
    const Display& next = next_;
    std::string& out = out_;
    out.clear();
    int at = shown_.cur;
    // Goes left by backspaces and right by printing again the characters it passes. That changes
    // nothing on the screen, because the columns it crosses already hold the text of the new row.
    auto move_to = [&](int target) {
        if (target < at) out.append(static_cast<size_t>(at - target), '\b');
        else out.append(next.text, static_cast<size_t>(at), static_cast<size_t>(target - at));
        at = target;
    };
    const int old_len = static_cast<int>(shown_.text.size()), new_len = static_cast<int>(next.text.size());
    const int common = std::min(old_len, new_len);
    for (int i = 0; i < new_len; ++i) {
        if (i < common) {
            i = static_cast<int>(first_difference(shown_.text.data(), next.text.data(), static_cast<size_t>(i),
                                                  static_cast<size_t>(common)));
            if (i == new_len) break;
        }
        move_to(i);
        out += next.text[static_cast<size_t>(i)];
        ++at;
    }
    // The old row was longer: its leftover is covered with blanks, and as many backspaces bring
    // the cursor back to the end of the new row.
    if (old_len > new_len) {
        move_to(new_len);
        out.append(static_cast<size_t>(old_len - new_len), ' ');
        out.append(static_cast<size_t>(old_len - new_len), '\b');
    }
    move_to(next.cur);
    io.write(out);
    io.flush();
    // The swap makes the new row the shown one and leaves the old buffers for build to fill next
    // time.
    std::swap(shown_, next_);
}

// Scans left from the closer just typed, stacking the openers that inner closers need and passing
// over quoted strings. Each match found is kept in opener_of_, so later scans jump across it: in
// "f(g(x))" the closer at 5 was matched with 3, so the scan from 6 goes straight from 5 to 3 and
// then finds the opener at 1. A mismatch or an unclosed string ends the scan without any display.
void Editor::show_matching_bracket(Io& io, unsigned char closer) {
    const char opener = closer == ')' ? '(' : closer == ']' ? '[' : '{';
    const size_t at = cur_ - 1;
    std::string pending;  // closers met, innermost last
    for (size_t j = at; j-- > 0;) {
        char c = line_[j];
        if (c == '"') {
            while (j > 0 && line_[--j] != '"') {
            }
            if (line_[j] != '"') return;
            continue;
        }
        if (j < opener_of_.size() && opener_of_[j] != kNoOpener) {
            // The scan from this closer took the same steps down to its
            // opener, with nothing pending below it.
            j = opener_of_[j];
        } else if (c == ')' || c == ']' || c == '}') {
            pending += c == ')' ? '(' : c == ']' ? '[' : '{';
        } else if (c == '(' || c == '[' || c == '{') {
            if (!pending.empty()) {
                if (pending.back() != c) return;
                pending.pop_back();
            } else {
                if (c != opener) return;
                // The cursor rests on the opener for at most one second; input that arrives sooner
                // ends the wait.
                if (opener_of_.size() <= at) opener_of_.resize(at + 1, kNoOpener);
                opener_of_[at] = j;
                redraw_at(io, j);
                io.wait_input(1.0);
                redraw(io);
                return;
            }
        }
    }
}

// ---- history ----

void Editor::save_history(const std::string& line) {
    // Neither an empty line nor a repeat of the newest entry is stored. With no history yet,
    // peek_last throws, last stays empty, and the line differs from it, so it goes in.
    if (line.empty()) return;
    std::string last;
    try {
        last = history_.peek_last();
    } catch (const Cursor::Failure&) {
    }
    if (line != last) history_.insert_last(line);
}

void Editor::history_move(Io& io, int cmd) {
    try {
        switch (cmd) {
            case kPreviousHistory: history_.before(); break;
            case kNextHistory: history_.after(); break;
            case kFirstHistory: history_.goto_first(); break;
            case kLastHistory: history_.goto_last(); break;
            default: break;
        }
        // load replaces the whole line, so text typed but not accepted is lost here. A move past
        // either end throws before this point, and the line stays as it was.
        load(history_.peek());
        redraw(io);
    } catch (const Cursor::Failure&) {
        bell(io);
    }
}

// Runs its own loop over the plain key map until the search ends. n counts the steps taken back in
// the history, so that a failed search or a cancel can return to the starting entry; found is the
// text shown, which at first is the line being edited.
void Editor::reverse_search(Io& io) {
    static const std::string kLabel = "(reverse-i-search)'";
    const std::string current = text();
    int n = 0;
    std::string found = current, pattern;

    // Searches backwards from (n, found) for an entry holding the pattern;
    // when none is left the state before the search is kept.
    auto search = [&] {
        // The present text is tested before any step, so a longer pattern that still fits keeps
        // the same entry.
        if (found.find(pattern) != std::string::npos) return;
        int n0 = n;
        std::string found0 = found;
        for (;;) {
            try {
                history_.before();
            } catch (const Cursor::Failure&) {
                for (; n > n0; --n) history_.after();
                found = found0;
                bell(io);
                return;
            }
            ++n;
            found = history_.peek();
            if (found.find(pattern) != std::string::npos) return;
        }
    };
    auto forward_n = [&] {
        for (; n > 0; --n) try {
                history_.after();
            } catch (const Cursor::Failure&) {
            }
    };

    for (;;) {
        load(kLabel + pattern + "': " + found);
        cur_ = kLabel.size() + pattern.size();
        redraw(io);
        int b = io.read_byte();
        if (b < 0) throw EndOfFile{};
        int cmd = plain_[b];
        if (cmd == kInsert) {
            pattern += static_cast<char>(b);
            search();
        } else if (cmd == kBackDelete) {
            if (pattern.empty()) continue;
            pattern.pop_back();
            // A shorter pattern may match a nearer entry, so the search starts over from the
            // original line.
            forward_n();
            found = current;
            search();
        } else if (cmd == kReverseSearch) {
            try {
                // Repeating the search key must leave the entry already found, so it takes one
                // step back before it tests again.
                history_.before();
                ++n;
                found = history_.peek();
                search();
            } catch (const Cursor::Failure&) {
                bell(io);
            }
        } else if (cmd == kBell) {
            forward_n();
            bell(io);
            load(current);
            redraw(io);
            return;
        } else {
            // Any other key takes the text found and is itself used up: a line feed here only ends
            // the search, and a second one accepts the line.
            load(found);
            redraw(io);
            return;
        }
    }
}

// Replaces the word before the cursor by a word that begins with it, and offers another at each
// further call. Candidates come from the line before the word, the history entries and then the
// rest of the line, each text read from right to left. abbrev_ holds the place reached between
// calls; edit_line clears it at nearly any other command, so exp_len always describes the text
// just before the cursor.
void Editor::expand_abbrev(Io& io) {
    if (!abbrev_.active) {
        size_t s = cur_;
        while (s > 0 && is_word_char(static_cast<unsigned char>(line_[s - 1]))) --s;
        abbrev_ = Abbrev{};
        abbrev_.active = true;
        abbrev_.abbrev = line_.substr(s, cur_ - s);
        abbrev_.texts.push_back(line_.substr(0, s));
        for (const std::string& h : history_.before_list()) abbrev_.texts.push_back(h);
        const auto& after = history_.after_list();
        for (auto it = after.rbegin(); it != after.rend(); ++it) abbrev_.texts.push_back(*it);
        abbrev_.texts.push_back(line_.substr(cur_, len_ - cur_));
        abbrev_.text = 0;
        abbrev_.pos = abbrev_.texts[0].size();
        abbrev_.exp_len = abbrev_.abbrev.size();
        // The abbreviation counts as offered already, so it does not come up as its own expansion.
        abbrev_.offered.push_back(abbrev_.abbrev);
    }
    // Takes out the previous offer, or at the first call the abbreviation itself.
    erase(cur_ - abbrev_.exp_len, cur_);
    cur_ -= abbrev_.exp_len;
    for (; abbrev_.text < abbrev_.texts.size(); ++abbrev_.text, abbrev_.pos = abbrev_.text < abbrev_.texts.size()
                                                                                  ? abbrev_.texts[abbrev_.text].size()
                                                                                  : 0) {
        const std::string& t = abbrev_.texts[abbrev_.text];
        while (abbrev_.pos > 0) {
            size_t i = abbrev_.pos;
            while (i > 0 && !is_word_char(static_cast<unsigned char>(t[i - 1]))) --i;
            size_t end = i;
            while (i > 0 && is_word_char(static_cast<unsigned char>(t[i - 1]))) --i;
            abbrev_.pos = i;
            std::string word = t.substr(i, end - i);
            if (word.empty() || word.compare(0, abbrev_.abbrev.size(), abbrev_.abbrev) != 0) continue;
            bool seen = false;
            for (const std::string& o : abbrev_.offered) seen = seen || o == word;
            if (seen) continue;
            insert_text(word);
            abbrev_.exp_len = word.size();
            abbrev_.offered.push_back(word);
            redraw(io);
            return;
        }
    }
    // With no candidate left the abbreviation is put back and the state cleared, so the next call
    // starts the round again.
    insert_text(abbrev_.abbrev);
    redraw(io);
    bell(io);
    abbrev_ = Abbrev{};
}

// ---- completion ----

void affiche_colone(Io& io, const std::vector<std::string>& words) {
    const size_t n = words.size();
    if (n == 0) return;
    std::string out;
    auto one_per_line = [&] {
        for (const std::string& w : words) out += "\t" + w + "\n";
    };
    if (n <= 3) {
        one_per_line();
        io.write(out);
        return;
    }
    // The first guess at the number of columns: 10 words get 3 columns and so 4 rows, since (10 +
    // 2) / 3 is 4.
    int c = n <= 8 ? 2 : n <= 12 ? 3 : n <= 16 ? 4 : n <= 20 ? 5 : n <= 24 ? 6 : 10;
    for (; c >= 2; --c) {
        size_t rows = (n + static_cast<size_t>(c) - 1) / static_cast<size_t>(c);
        std::vector<size_t> width(static_cast<size_t>(c), 0);
        for (size_t k = 0; k < n; ++k) {
            size_t col = k % static_cast<size_t>(c);
            width[col] = std::max(width[col], words[k].size());
        }
        size_t total = 0;
        for (size_t wd : width) total += wd + 2;
        // Each column takes its widest word and two blanks. A row of 80 or more is tried again
        // with one column less, and when even two columns are too wide the words go one to a line.
        if (total >= 80) continue;
        for (size_t r = 0; r < rows; ++r) {
            for (size_t col = 0; col < static_cast<size_t>(c); ++col) {
                size_t k = r * static_cast<size_t>(c) + col;
                std::string cell = k < n ? words[k] : "";
                cell.resize(width[col], ' ');
                out += "  " + cell;
            }
            out += "\n";
        }
        io.write(out);
        return;
    }
    one_per_line();
    io.write(out);
}

void Editor::complete(Io& io) {
    size_t s = prev_word_start(cur_);
    std::string prefix = line_.substr(s, cur_ - s);
    std::vector<std::string> candidates = completer_ ? completer_(prefix) : std::vector<std::string>{};
    if (candidates.empty()) {
        bell(io);
        return;
    }
    if (candidates.size() == 1) {
        // Only the missing end is inserted. A candidate must therefore begin with the prefix;
        // substr throws for one shorter than it.
        insert_text(candidates[0].substr(prefix.size()) + " ");
        redraw(io);
        return;
    }
    io.write("\n");
    // The list leaves the cursor on a fresh line, so the row has to be written again in full.
    shown_ = Display{};
    affiche_colone(io, candidates);
    insert_text(Completion::common_prefixe(candidates).substr(prefix.size()));
    redraw(io);
}

// ---- the editing loop ----

void Editor::execute(Io& io, int cmd, unsigned char byte) {
    // kAccept and kAcceptNext are dealt with in edit_line and do not come here.
    switch (cmd) {
        case kBell: bell(io); break;
        case kBackward:
            if (cur_ > 0) --cur_, redraw(io);
            break;
        case kBackDelete:
            if (cur_ > 0) --cur_, erase(cur_, cur_ + 1), redraw(io);
            break;
        case kBackDeleteWord:
            if (cur_ > 0) {
                size_t s = prev_word_start(cur_);
                erase(s, cur_);
                cur_ = s;
                redraw(io);
            }
            break;
        case kBackwardWord:
            if (cur_ > 0) cur_ = prev_word_start(cur_), redraw(io);
            break;
        case kFirstHistory:
        case kLastHistory:
        case kNextHistory:
        case kPreviousHistory: history_move(io, cmd); break;
        case kLineStart:
            if (cur_ > 0) cur_ = 0, redraw(io);
            break;
        case kDeleteOrEof:
            // On an empty line this key means the end of the input; otherwise it deletes the byte
            // under the cursor.
            if (len_ == 0) throw EndOfFile{};
            if (cur_ < len_) erase(cur_, cur_ + 1), redraw(io);
            break;
        case kLineEnd:
            if (cur_ < len_) cur_ = len_, redraw(io);
            break;
        case kAbbrev: expand_abbrev(io); break;
        case kForward:
            if (cur_ < len_) ++cur_, redraw(io);
            break;
        case kForwardWord:
            if (cur_ < len_) cur_ = next_word_end(cur_), redraw(io);
            break;
        case kInterrupt:
            if (cur_ > 0) cur_ = len_ = 0, redraw(io);
            // The test on son_ matters: kill with pid 0 would signal the program's own process
            // group.
            if (son_) io.signal_child(son_, SIGINT);
            break;
        case kKill:
            kill_ = line_.substr(cur_, len_ - cur_);
            // Lowering len_ is enough, since build cuts the cached layout to the new length.
            if (len_ > cur_) len_ = cur_, redraw(io);
            break;
        case kDeleteWord:
            if (cur_ < len_) erase(cur_, next_word_end(cur_)), redraw(io);
            break;
        case kComplete: complete(io); break;
        case kQuit:
            if (son_) io.signal_child(son_, SIGQUIT);
            break;
        case kQuote: prefix_ = Prefix::Quote; break;
        case kRefresh:
            io.write("\n");
            shown_ = Display{};
            redraw(io);
            break;
        case kReverseSearch: reverse_search(io); break;
        case kInsert:
            insert(byte);
            redraw(io);
            if (byte == ')' || byte == ']' || byte == '}') show_matching_bracket(io, byte);
            break;
        case kEscapeBracket: prefix_ = Prefix::EscapeBracket; break;
        case kEscape: prefix_ = Prefix::Escape; break;
        case kSuspend:
            io.suspend();
            // Other programs may have written to the screen during the stop, so nothing drawn
            // before it is relied on.
            shown_ = Display{};
            redraw(io);
            break;
        case kEraseLine:
            if (cur_ > 0) cur_ = len_ = 0, redraw(io);
            break;
        case kYank:
            if (!kill_.empty()) insert_text(kill_), redraw(io);
            break;
        default: break;
    }
}

std::string Editor::edit_line(Io& io) {
    shown_ = Display{};
    changed_from(0);
    line_.clear();
    cur_ = len_ = 0;
    shift_ = 0;
    // The last line was accepted with Ctrl-X, so this one starts from the history entry that
    // follows it. When there is none the line stays empty.
    if (after_ctrl_x_) {
        after_ctrl_x_ = false;
        try {
            history_.after();
            load(history_.peek());
            redraw(io);
        } catch (const Cursor::Failure&) {
        }
    } else {
        history_.goto_last();
    }
    for (;;) {
        int b = io.read_byte();
        if (b < 0) {
            // An input that ends without a final line feed still delivers
            // its last line; the end is seen at the next line.
            if (len_ == 0) throw EndOfFile{};
            io.write("\n");
            io.flush();
            std::string line = text();
            save_history(line);
            return line;
        }
        int cmd;
        switch (prefix_) {
            case Prefix::Quote: cmd = kInsert; break;
            case Prefix::Escape: cmd = escape_[b]; break;
            case Prefix::EscapeBracket: cmd = escape_bracket_[b]; break;
            default: cmd = plain_[b]; break;
        }
        // Reset before execute runs, because kEscape, kEscapeBracket and kQuote set it there for
        // the next byte.
        prefix_ = Prefix::Normal;
        last_cmd_ = cmd;
        if (cmd == kAccept || cmd == kAcceptNext) {
            int saved = max_len_;
            // An accepted line stays on the screen, so it is drawn once more with a width that
            // shows lines up to 10000 columns whole instead of a window on them.
            max_len_ = 10000;
            redraw(io);
            max_len_ = saved;
            io.write("\n");
            io.flush();
            abbrev_ = Abbrev{};
            std::string line = text();
            save_history(line);
            after_ctrl_x_ = cmd == kAcceptNext;
            return line;
        }
        // Escape and Escape-[ only select the next key's map: ESC / must
        // cycle through expansions exactly as M-/ does.
        if (cmd != kAbbrev && cmd != kComplete && cmd != kEscape && cmd != kEscapeBracket) abbrev_ = Abbrev{};
        execute(io, cmd, static_cast<unsigned char>(b));
    }
}

// ---- the terminal layer ----

namespace {

Editor* the_editor = nullptr;
struct termios saved_attributes;
bool have_attributes = false;
// Read by the signal handler, hence the type that the language lets a handler share with the
// program.
volatile sig_atomic_t in_edit = 0;

// Standard input is read a byte at a time, so that what follows a line is
// still there for the program's own readers: the "stdin" channel, or a
// process started by `system`, which shares the descriptor.  A regular file
// is the exception: a block is read at once and the file's offset is set
// back to the end of the line when the line is done, which leaves the same
// bytes for two calls a line instead of one a byte.
//
// What the editor writes is held until it is about to wait (a read of the
// terminal or of a pipe with nothing waiting in it, a timed wait, a stop, a
// signal to the child) or the line is done: the sink gets the same bytes in
// the same order, in a call a line when the input is already there.
class TerminalIo final : public Io {
public:
    TerminalIo() : seekable_(is_regular_file(0)) {}
    ~TerminalIo() override {
        send();
        give_back_unread();
    }
    TerminalIo(const TerminalIo&) = delete;
    TerminalIo& operator=(const TerminalIo&) = delete;

    int read_byte() override {
        // Only a regular file leaves bytes here; other inputs are read one at a time.
        if (next_ < read_.size()) return static_cast<unsigned char>(read_[next_++]);
        // Bytes already waiting in a pipe or the terminal are read without
        // a wait, so the echo can stay held while they last.
        if (waiting_ == 0 && !seekable_) {
            int n = 0;
            if (::ioctl(0, FIONREAD, &n) == 0 && n > 0) waiting_ = static_cast<size_t>(n);
        }
        // The next read may block, so the user must see the echo first.
        if (waiting_ == 0) send();
        Gil::Unlocked unlocked;
        const size_t want = seekable_ ? block_ : 1;
        // Blocks go 256, 512, 1024 and on to 65536 bytes while one line lasts; each line has its
        // own TerminalIo and starts again at 256.
        block_ = std::min(block_ * 2, kLargestBlock);
        read_.resize(want);
        next_ = 0;
        for (;;) {
            ssize_t n = ::read(0, read_.data(), want);
            if (n > 0) {
                read_.resize(static_cast<size_t>(n));
                waiting_ -= std::min(waiting_, read_.size());
                return static_cast<unsigned char>(read_[next_++]);
            }
            read_.clear();
            // A signal that interrupts the read does not end the input. Any other error is
            // reported like the end of the file.
            if (n < 0 && errno == EINTR) continue;
            return -1;
        }
    }
    bool wait_input(double seconds) override {
        if (next_ < read_.size() || waiting_ > 0) return true;
        send();
        Gil::Unlocked unlocked;
        fd_set set;
        FD_ZERO(&set);
        FD_SET(0, &set);
        struct timeval tv;
        tv.tv_sec = static_cast<long>(seconds);
        tv.tv_usec = static_cast<long>((seconds - static_cast<double>(tv.tv_sec)) * 1e6);
        return ::select(1, &set, nullptr, nullptr, &tv) > 0;
    }
    void write(std::string_view bytes) override { pending_.append(bytes); }
    // Held bytes leave before the next wait; see above.
    void flush() override {}
    // Writes what is held, now.
    void send() {
        if (pending_.empty()) return;
        std::fwrite(pending_.data(), 1, pending_.size(), stderr);
        std::fflush(stderr);
        pending_.clear();
    }
    void suspend() override {
        send();
        // The shell must find the terminal in its usual state while the program is stopped. kill
        // returns once the program is continued, and editing mode is set again.
        unset_edit();
        ::kill(::getpid(), SIGTSTP);
        set_edit();
    }
    void signal_child(int pid, int sig) override {
        send();
        ::kill(pid, sig);
    }

private:
    static bool is_regular_file(int fd) {
        struct stat st;
        return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    }
    void give_back_unread() {
        // After a block of 256 bytes of which the line took 40, the offset goes back by 216, to
        // the first byte of the next line.
        if (next_ < read_.size()) ::lseek(0, -static_cast<off_t>(read_.size() - next_), SEEK_CUR);
        read_.clear();
        next_ = 0;
    }

    // A line's first block is small, for lines are mostly short; blocks
    // grow while one line goes on.
    static constexpr size_t kFirstBlock = 256, kLargestBlock = 64 * 1024;
    const bool seekable_;
    size_t block_ = kFirstBlock;
    std::string read_;
    size_t next_ = 0;
    size_t waiting_ = 0;  // bytes known to be readable without a wait
    std::string pending_;
};

void report_terminal_failure(const char* where, const char* call) {
    std::fprintf(stderr, "ledit: %s: initialisation of terminal aborted: tcgetattr error - %s args=%s\n%s\n", where,
                 call, "0", std::strerror(errno));
}

// The terminal must be left as it was on every way the program can end.
void restore_on_signal(int sig) {
    if (in_edit && have_attributes) tcsetattr(0, TCSANOW, &saved_attributes);
    // With the default action back, raising the signal again ends the process by that signal, and
    // the parent sees the true cause.
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

void restore_at_exit() {
    // Needed for a call of exit during editing, which does not unwind the stack and so skips the
    // destructor in read_line.
    if (in_edit && have_attributes) tcsetattr(0, TCSANOW, &saved_attributes);
}

}  // namespace

// One editor serves the whole program, so history and killed text last from one line to the next.
Editor& editor() {
    if (!the_editor) the_editor = new Editor;
    return *the_editor;
}

void init() {
    Editor& e = editor();
    if (tcgetattr(0, &saved_attributes) == 0) {
        have_attributes = true;
    } else {
        have_attributes = false;
        // Not fatal: with a file or a pipe as input there are no settings to save, and lines are
        // still read.
        report_terminal_failure("saved_tcio", "tcgetattr");
    }
    const char* lc = std::getenv("LC_CTYPE");
    // Without this exact value bytes from 128 on are shown as decimal escapes.
    e.set_eight_bit(lc && std::strcmp(lc, "iso_8859_1") == 0);
    std::atexit(restore_at_exit);
    for (int sig : {SIGTERM, SIGHUP, SIGQUIT, SIGABRT, SIGSEGV, SIGBUS, SIGFPE})
        std::signal(sig, restore_on_signal);
}

void set_edit() {
    struct termios t;
    if (tcgetattr(0, &t) != 0) {
        report_terminal_failure("set_edit", "tcgetattr");
        return;
    }
    t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | ISIG);
    // Flow control would swallow Ctrl-Q, the quoting key.
    t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF);
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    // TCSANOW keeps what was typed ahead of the prompt.
    if (tcsetattr(0, TCSANOW, &t) != 0) {
        report_terminal_failure("set_edit", "tcsetattr");
        return;
    }
    in_edit = 1;
}

void unset_edit() {
    // The settings go back before in_edit is cleared, so a signal that comes between the two still
    // restores them.
    if (have_attributes) tcsetattr(0, TCSANOW, &saved_attributes);
    in_edit = 0;
}

bool read_line(std::string& out) {
    Editor& e = editor();
    // io is declared before mode and so destroyed after it: the terminal is restored first, then
    // the held echo is sent and unread bytes of a file are given back.
    TerminalIo io;
    io.write(e.get_prompt());
    io.send();  // before the terminal's complaints, if it has any
    // The terminal is given back however the editing ends.
    struct EditMode {
        EditMode() { set_edit(); }
        ~EditMode() { unset_edit(); }
    } mode;
    std::string line;
    try {
        line = e.edit_line(io);
    } catch (const EndOfFile&) {
        return false;
    }
    // out is appended to, not replaced, and always gets a line feed, even for a last line that had
    // none. At the end of the input it is left untouched.
    out += line;
    out += '\n';
    return true;
}

}  // namespace Ledit
