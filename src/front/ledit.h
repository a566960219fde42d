// The line editor of the interactive input: emacs-like editing of one line
// on a raw terminal, with history, reverse search, abbreviation expansion
// and word completion.
//
// The editor is a pure core over an Io interface (a byte source and a byte
// sink), so that its behaviour can be driven without a terminal; the
// terminal layer below it switches the terminal to raw mode only while a
// line is edited.  Everything it writes goes to standard error.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "front/cursor.h"

namespace Ledit {

// The end of the input: a read of no byte, or Ctrl-D on an empty line.
struct EndOfFile {};

class Io {
public:
    virtual ~Io() = default;
    // The next byte, or -1 at the end of the input.
    virtual int read_byte() = 0;
    // Whether a byte is ready within the given time (it is not consumed).
    virtual bool wait_input(double seconds) = 0;
    virtual void write(std::string_view bytes) = 0;
    virtual void flush() = 0;
    // Ctrl-Z: restore the terminal, stop the process, edit again on resume.
    virtual void suspend() {}
    // Forwards a signal to the registered child process.
    virtual void signal_child(int /*pid*/, int /*sig*/) {}
};

class Editor {
public:
    Editor();

    void set_prompt(std::string p) { prompt_ = std::move(p); }
    const std::string& get_prompt() const { return prompt_; }
    // Throws Global::Erreur("set_max_len") for a width of 3 or less.
    void set_max_len(int n);
    void set_eight_bit(bool on) {
        eight_bit_ = on;
        changed_from(0);
    }
    void set_son(int pid) { son_ = pid; }

    // Edits one line and returns it; throws EndOfFile.
    std::string edit_line(Io& io);

    // History (oldest first) and the kill buffer, for inspection.
    Cursor::Cursor<std::string>& history() { return history_; }
    const std::string& kill_buffer() const { return kill_; }

    // What the terminal row shows now, and the column of its cursor.
    const std::string& shown_text() const { return shown_.text; }
    int shown_cursor() const { return shown_.cur; }

    // The command numbers of the three key maps.
    int plain_command(unsigned char b) const { return plain_[b]; }

    // Completion: the word set provider.  Given a prefix, the candidates.
    using Completer = std::vector<std::string> (*)(const std::string& prefix);
    void set_completer(Completer c) { completer_ = c; }

private:
    struct Display {
        std::string text;
        int cur = 0;
    };
    struct Abbrev {
        bool active = false;
        std::vector<std::string> texts;
        size_t text = 0;  // the text being scanned
        size_t pos = 0;   // scan position in it
        size_t exp_len = 0;
        std::string abbrev;
        std::vector<std::string> offered;
    };

    void execute(Io& io, int cmd, unsigned char byte);
    void insert(unsigned char c);
    void insert_text(const std::string& s);
    void erase(size_t from, size_t to);
    size_t prev_word_start(size_t from) const;
    size_t next_word_end(size_t from) const;
    void load(const std::string& s);
    void changed_from(size_t pos);
    void bell(Io& io);
    void redraw(Io& io) { redraw_at(io, cur_); }
    void redraw_at(Io& io, size_t cursor);
    // Sets next_ to the row to show with the cursor before the given byte.
    void build(size_t cursor);
    void show_matching_bracket(Io& io, unsigned char closer);
    void history_move(Io& io, int cmd);
    void reverse_search(Io& io);
    void expand_abbrev(Io& io);
    void complete(Io& io);
    void save_history(const std::string& line);
    std::string text() const { return line_.substr(0, len_); }

    std::string prompt_;
    int max_len_ = 70;
    bool eight_bit_ = false;
    int son_ = 0;
    std::string line_;
    size_t cur_ = 0, len_ = 0;
    Display shown_;
    // Room kept from one redraw to the next: the row being built, and the
    // bytes that turn the shown row into it.
    Display next_;
    std::string out_;
    // The display of line_[0, column_.size()): column_[i] is where byte i's
    // picture starts in rendered_.  A byte's picture depends only on the
    // bytes before it (a tab reaches the next multiple of 8), so an edit at
    // a position keeps what is before it and a typed character costs only
    // its own picture.
    std::string rendered_;
    std::vector<int> column_;
    // opener_of_[i], for a closing bracket at i that found its opener, is
    // where that opener is: typing the closers of a deep nest then scans
    // each level once, not once per closer.  Like column_, it covers a
    // prefix of the line that no edit has touched since.
    static constexpr size_t kNoOpener = static_cast<size_t>(-1);
    std::vector<size_t> opener_of_;
    int shift_ = 0;
    enum class Prefix { Normal, Quote, Escape, EscapeBracket } prefix_ = Prefix::Normal;
    std::string kill_;
    int last_cmd_ = 0;
    bool after_ctrl_x_ = false;
    Cursor::Cursor<std::string> history_;
    Abbrev abbrev_;
    unsigned char plain_[256], escape_[256], escape_bracket_[256];
    Completer completer_ = nullptr;
};

// Lists words in columns on the given sink (the completion listing).
void affiche_colone(Io& io, const std::vector<std::string>& words);

// ---- the terminal layer ----

// The one editor of the interactive input.
Editor& editor();
// Records the terminal attributes and reads LC_CTYPE; once at start-up.
void init();
void set_edit();
void unset_edit();
// Appends the next edited line and a line feed: the refill of the lexing
// buffer of standard input.  Writes the prompt first.  Returns false at
// the end of the input.
bool read_line(std::string& out);

}  // namespace Ledit
