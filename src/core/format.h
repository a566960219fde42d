// The pretty-printing formatter behind the formatted style of printing.
//
// A formatter lays out text in nested boxes with break hints, in the
// manner of Oppen's algorithm: text and hints go into a queue until the
// size of what follows a hint is known (or exceeds the room left on the
// line), then each hint is decided by the kind of its box:
//   h    never breaks;
//   v    breaks at every hint;
//   hv   breaks at every hint if the box does not fit on the line, else none;
//   hov  fills lines, breaking only the hints needed;
//   b    like hov, but also breaks a hint when that reduces the indentation
//        (so a box's continuation lines start left of where they would).
// The right margin is 78 and the maximal indentation 68.  Every printer of
// every kind writes on a Formatter through the primitives below or through
// fprintf's directives:
//   "@["  "@[<hov>" "@[<b 1>" "@[<hv 2>" "@[<v>" "@[<h>"  open a box
//   "@]"  close a box            "@ "  a space hint (break 1 0)
//   "@,"  a cut hint (break 0 0) "@;"  break 1 0; "@;<n m>" break n m
//   "@."  flush with a newline   "@\n" force a newline   "@?" flush
//   "@@"  an at-sign             "%%"  a percent sign
//   "%s"  a string (std::string or const char*), "%d" / "%i" an integer,
//   "%a"  a callable printing on the formatter, called as f(Formatter&).
// Nothing is written to the sink before the layout of a piece is decided;
// flush() decides everything, closes every box and writes it out.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace Format {

enum class BoxKind : uint8_t { H, V, HV, HOV, B, Fits };

class Formatter {
public:
    using Sink = std::function<void(const char*, size_t)>;

    // A formatter appending to a string, or writing on a stdio stream.
    explicit Formatter(std::string* out);
    explicit Formatter(FILE* out);
    explicit Formatter(Sink sink);
    Formatter(const Formatter&) = delete;
    Formatter& operator=(const Formatter&) = delete;

    int margin() const { return margin_; }
    int max_indent() const { return max_indent_; }
    // Sets the margin; a maximal indentation beyond it is brought back to
    // max(margin - 10, margin / 2).
    void set_margin(int n);

    void open_box(BoxKind kind, int indent);
    void open_box(int indent) { open_box(BoxKind::B, indent); }
    void open_hbox() { open_box(BoxKind::H, 0); }
    void open_vbox(int indent) { open_box(BoxKind::V, indent); }
    void open_hvbox(int indent) { open_box(BoxKind::HV, indent); }
    void open_hovbox(int indent) { open_box(BoxKind::HOV, indent); }
    void close_box();

    void print_string(std::string_view s);
    // Text counted as `size` columns whatever its length.
    void print_as(int size, std::string_view s);
    void print_int(long n);
    // print_string(sep), print_space(), print_string(text).
    void print_separated(std::string_view sep, std::string_view text);
    void print_break(int width, int offset);
    void print_space() { print_break(1, 0); }
    void print_cut() { print_break(0, 0); }
    void force_newline();
    // Decides and writes out everything, closing every open box.
    void flush();
    // flush, then a newline.
    void print_newline();

private:
    // A growable run of bytes, cheaper than a string for the many short
    // appends of a layout.
    class Bytes {
    public:
        const char* data() const { return p_.get(); }
        size_t size() const { return n_; }
        void clear() { n_ = 0; }
        void append(const char* s, size_t k) {
            if (k == 0) return;  // s may be null then, and so may the storage
            if (k > cap_ - n_) grow(k);
            std::memcpy(p_.get() + n_, s, k);
            n_ += k;
        }
        void push_back(char c) {
            if (n_ == cap_) grow(1);
            p_[n_++] = c;
        }
        void erase_front(size_t k) {
            std::memmove(p_.get(), p_.get() + k, n_ - k);
            n_ -= k;
        }

    private:
        void grow(size_t k);
        std::unique_ptr<char[]> p_;
        size_t n_ = 0;
        size_t cap_ = 0;
    };

    enum class Tag : uint8_t { Text, Break, Begin, End, Newline };
    struct QueueElem;
    struct ScanElem;
    struct FormatElem {
        BoxKind kind;
        int width;
    };

    void reinit();
    void clear_queue();
    void compact_queue();
    QueueElem* queued(size_t rank);
    void enqueue(const QueueElem& e);
    void advance_left();
    void format_token(long size, const QueueElem& e);
    void scan_push(bool set, const QueueElem& e);
    void set_size(bool is_break);
    void init_scan_stack();
    void flush_queue(bool newline);
    void break_new_line(int offset, int width);
    void break_same_line(int width);
    void force_break_line();
    void out(const char* p, size_t n);
    void out_newline();
    void out_blanks(int n);

    // The text decided, on its way to string_out_ when there is one, else
    // to the sink; it is passed on at every flush, when it grows long, and
    // at the end.
    void pass_on();
    std::string* string_out_ = nullptr;
    Bytes decided_;
    Sink sink_;
    int margin_ = 78;
    int min_space_left_ = 10;
    int max_indent_ = 68;
    int space_left_ = 78;
    int current_indent_ = 0;
    bool is_new_line_ = true;
    long left_total_ = 1;
    long right_total_ = 1;
    int curr_depth_ = 0;
    std::vector<FormatElem> format_stack_;
    std::vector<ScanElem> scan_stack_;
    // The elements not yet output start at queue_head_; queue_base_ is the
    // rank of queue_[0] among every element ever queued.
    std::vector<QueueElem> queue_;
    size_t queue_head_ = 0;
    size_t queue_base_ = 0;
    // The texts of the queued Text elements.
    Bytes text_;

public:
    ~Formatter();
};

// ---- fprintf ---------------------------------------------------------------

namespace detail {

struct Arg {
    enum Tag { Str, Int, Fn } tag;
    std::string_view s;
    long n = 0;
    std::function<void(Formatter&)> f;
};

inline Arg make_arg(const std::string& s) { return Arg{Arg::Str, s, 0, {}}; }
inline Arg make_arg(std::string_view s) { return Arg{Arg::Str, s, 0, {}}; }
inline Arg make_arg(const char* s) { return Arg{Arg::Str, s, 0, {}}; }
template <class T, std::enable_if_t<std::is_integral_v<T>, int> = 0>
Arg make_arg(T n) {
    return Arg{Arg::Int, {}, static_cast<long>(n), {}};
}
template <class F, std::enable_if_t<std::is_invocable_v<F&, Formatter&>, int> = 0>
Arg make_arg(F&& f) {
    return Arg{Arg::Fn, {}, 0, std::function<void(Formatter&)>(std::forward<F>(f))};
}

void run(Formatter& fm, std::string_view fmt, const Arg* args, size_t nargs);

}  // namespace detail

template <class... A>
void fprintf(Formatter& fm, std::string_view fmt, A&&... args) {
    if constexpr (sizeof...(A) == 0) {
        detail::run(fm, fmt, nullptr, 0);
    } else {
        const detail::Arg list[] = {detail::make_arg(std::forward<A>(args))...};
        detail::run(fm, fmt, list, sizeof...(A));
    }
}

}  // namespace Format
