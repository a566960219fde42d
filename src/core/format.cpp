#include "core/format.h"

#include <algorithm>
#include <cstring>

#include "core/failure.h"

namespace Format {

namespace {
constexpr long kInfinity = 1000000010;
}

struct Formatter::Token {
    enum Tag { Text, Break, Begin, End, Newline } tag;
    std::string text;  // Text
    int width = 0;     // Break: blanks on the same line
    int offset = 0;    // Break: indentation offset on a new line; Begin: box indentation
    BoxKind kind = BoxKind::B;
};

// An element is held by the queue until it is output and by each entry of
// the scan stack that names it; it is freed when the last of them lets it
// go, so a long print keeps only the pending part of its text.
struct Formatter::QueueElem {
    long size;  // negative while unknown
    Token token;
    int length;
    int holders = 0;
};

struct Formatter::ScanElem {
    long left_total;
    QueueElem* elem;
};

Formatter::Formatter(std::string* out)
    : sink_([out](const char* p, size_t n) { out->append(p, n); }) {
    reinit();
}

Formatter::Formatter(FILE* out) : sink_([out](const char* p, size_t n) { std::fwrite(p, 1, n, out); }) { reinit(); }

Formatter::Formatter(Sink sink) : sink_(std::move(sink)) { reinit(); }

Formatter::~Formatter() { release_all(); }

void Formatter::release(QueueElem* e) {
    if (--e->holders == 0) delete e;
}

void Formatter::release_all() {
    for (size_t i = queue_head_; i < queue_.size(); ++i) release(queue_[i]);
    queue_.clear();
    queue_head_ = 0;
    for (ScanElem& s : scan_stack_) release(s.elem);
    scan_stack_.clear();
}

void Formatter::set_margin(int n) {
    if (n < 1) return;
    margin_ = std::min(n, static_cast<int>(kInfinity - 1));
    // The maximal indentation stays unless it no longer fits the margin.
    if (max_indent_ > margin_) max_indent_ = std::max(std::max(margin_ - min_space_left_, margin_ / 2), 1);
    space_left_ = margin_ - current_indent_;
}

void Formatter::out(std::string_view s) {
    if (!s.empty()) sink_(s.data(), s.size());
}

void Formatter::out_newline() { sink_("\n", 1); }

void Formatter::out_blanks(int n) {
    static const char blanks[] = "                                                                                ";
    while (n > 0) {
        int k = std::min(n, 80);
        sink_(blanks, static_cast<size_t>(k));
        n -= k;
    }
}

void Formatter::init_scan_stack() {
    for (ScanElem& s : scan_stack_) release(s.elem);
    scan_stack_.clear();
    // The sentinel: an element that is never output.
    QueueElem* sentinel = new QueueElem{-1, Token{Token::Text, "", 0, 0, BoxKind::B}, 0, 1};
    scan_stack_.push_back(ScanElem{-1, sentinel});
}

void Formatter::reinit() {
    release_all();
    init_scan_stack();
    current_indent_ = 0;
    curr_depth_ = 0;
    space_left_ = margin_;
    format_stack_.clear();
    left_total_ = 1;
    right_total_ = 1;
    is_new_line_ = true;
    // The system box, which flush never closes.
    open_box(BoxKind::HOV, 0);
}

void Formatter::break_new_line(int offset, int width) {
    out_newline();
    is_new_line_ = true;
    int indent = margin_ - width + offset;
    int real_indent = std::min(max_indent_, indent);
    current_indent_ = real_indent;
    space_left_ = margin_ - current_indent_;
    out_blanks(current_indent_);
}

void Formatter::break_same_line(int width) {
    space_left_ -= width;
    out_blanks(width);
}

void Formatter::force_break_line() {
    if (format_stack_.empty()) {
        out_newline();
        return;
    }
    const FormatElem& top = format_stack_.back();
    if (top.width > space_left_ && top.kind != BoxKind::Fits && top.kind != BoxKind::H) break_new_line(0, top.width);
}

void Formatter::format_token(long size, const QueueElem& e) {
    const Token& t = e.token;
    switch (t.tag) {
        case Token::Text:
            space_left_ -= static_cast<int>(std::min<long>(size, kInfinity));
            out(t.text);
            is_new_line_ = false;
            break;
        case Token::Begin: {
            int insertion_point = margin_ - space_left_;
            if (insertion_point > max_indent_) force_break_line();  // no room to open a box here
            int width = space_left_ - t.offset;
            BoxKind kind = t.kind == BoxKind::V ? BoxKind::V : size > space_left_ ? t.kind : BoxKind::Fits;
            format_stack_.push_back(FormatElem{kind, width});
            break;
        }
        case Token::End:
            if (!format_stack_.empty()) format_stack_.pop_back();
            break;
        case Token::Newline:
            if (format_stack_.empty()) out_newline();
            else break_new_line(0, format_stack_.back().width);
            break;
        case Token::Break: {
            if (format_stack_.empty()) break;
            const FormatElem top = format_stack_.back();
            switch (top.kind) {
                case BoxKind::HOV:
                    if (size > space_left_) break_new_line(t.offset, top.width);
                    else break_same_line(t.width);
                    break;
                case BoxKind::B:
                    if (is_new_line_) break_same_line(t.width);
                    else if (size > space_left_) break_new_line(t.offset, top.width);
                    else if (current_indent_ > margin_ - top.width + t.offset) break_new_line(t.offset, top.width);
                    else break_same_line(t.width);
                    break;
                case BoxKind::HV:
                case BoxKind::V: break_new_line(t.offset, top.width); break;
                case BoxKind::Fits:
                case BoxKind::H: break_same_line(t.width); break;
            }
            break;
        }
    }
}

void Formatter::advance_left() {
    while (queue_head_ < queue_.size()) {
        QueueElem* e = queue_[queue_head_];
        long pending = right_total_ - left_total_;
        if (e->size < 0 && pending < space_left_) return;  // not decidable yet
        ++queue_head_;
        format_token(e->size < 0 ? kInfinity : e->size, *e);
        left_total_ += e->length;
        release(e);
    }
    // Everything queued is out: the storage of the queue can be reused.
    queue_.clear();
    queue_head_ = 0;
}

void Formatter::enqueue(QueueElem* e) {
    right_total_ += e->length;
    ++e->holders;
    queue_.push_back(e);
}

void Formatter::enqueue_advance(QueueElem* e) {
    enqueue(e);
    advance_left();
}

void Formatter::set_size(bool is_break) {
    if (scan_stack_.empty()) return;
    ScanElem& top = scan_stack_.back();
    if (top.left_total < left_total_) {
        // The element has already been output.
        init_scan_stack();
        return;
    }
    QueueElem* e = top.elem;
    if (e->token.tag == Token::Break) {
        if (is_break) {
            e->size = right_total_ + e->size;
            scan_stack_.pop_back();
            release(e);
        }
    } else if (e->token.tag == Token::Begin) {
        if (!is_break) {
            e->size = right_total_ + e->size;
            scan_stack_.pop_back();
            release(e);
        }
    }
}

void Formatter::scan_push(bool set, QueueElem* e) {
    enqueue(e);
    if (set) set_size(true);
    ++e->holders;
    scan_stack_.push_back(ScanElem{right_total_, e});
}

void Formatter::open_box(BoxKind kind, int indent) {
    ++curr_depth_;
    QueueElem* e = new QueueElem{-right_total_, Token{Token::Begin, "", 0, indent, kind}, 0};
    scan_push(false, e);
}

void Formatter::close_box() {
    if (curr_depth_ > 1) {
        QueueElem* e = new QueueElem{0, Token{Token::End, "", 0, 0, BoxKind::B}, 0};
        enqueue(e);
        set_size(true);
        set_size(false);
        --curr_depth_;
    }
}

void Formatter::print_as(int size, std::string_view s) {
    QueueElem* e = new QueueElem{size, Token{Token::Text, std::string(s), 0, 0, BoxKind::B}, size};
    enqueue_advance(e);
}

void Formatter::print_string(std::string_view s) { print_as(static_cast<int>(s.size()), s); }

void Formatter::print_int(long n) { print_string(std::to_string(n)); }

void Formatter::print_break(int width, int offset) {
    QueueElem* e = new QueueElem{-right_total_, Token{Token::Break, "", width, offset, BoxKind::B}, width};
    scan_push(true, e);
}

void Formatter::force_newline() {
    QueueElem* e = new QueueElem{0, Token{Token::Newline, "", 0, 0, BoxKind::B}, 0};
    enqueue_advance(e);
}

void Formatter::flush_queue(bool newline) {
    while (curr_depth_ > 1) close_box();
    right_total_ = kInfinity;
    advance_left();
    if (newline) out_newline();
    reinit();
}

void Formatter::flush() { flush_queue(false); }

void Formatter::print_newline() { flush_queue(true); }

// ---- fprintf ---------------------------------------------------------------

namespace detail {

namespace {

[[noreturn]] void bad_format(std::string_view fmt) {
    throw Global::Failure(Global::internal_error("Format.fprintf", "bad format \"" + std::string(fmt) + "\""));
}

bool read_int(std::string_view fmt, size_t& i, int& out) {
    size_t j = i;
    bool neg = false;
    if (j < fmt.size() && fmt[j] == '-') neg = true, ++j;
    size_t start = j;
    int v = 0;
    while (j < fmt.size() && fmt[j] >= '0' && fmt[j] <= '9') v = v * 10 + (fmt[j++] - '0');
    if (j == start) return false;
    out = neg ? -v : v;
    i = j;
    return true;
}

void skip_blanks(std::string_view fmt, size_t& i) {
    while (i < fmt.size() && fmt[i] == ' ') ++i;
}

// "@[" has been read; reads an optional "<kind n>".
void open_box_directive(Formatter& fm, std::string_view fmt, size_t& i) {
    if (i >= fmt.size() || fmt[i] != '<') {
        fm.open_box(BoxKind::B, 0);
        return;
    }
    size_t close = fmt.find('>', i);
    if (close == std::string_view::npos) bad_format(fmt);
    std::string_view spec = fmt.substr(i + 1, close - i - 1);
    i = close + 1;
    size_t k = 0;
    while (k < spec.size() && spec[k] >= 'a' && spec[k] <= 'z') ++k;
    std::string_view word = spec.substr(0, k);
    BoxKind kind;
    if (word == "h") kind = BoxKind::H;
    else if (word == "v") kind = BoxKind::V;
    else if (word == "hv") kind = BoxKind::HV;
    else if (word == "hov") kind = BoxKind::HOV;
    else if (word == "b" || word.empty()) kind = BoxKind::B;
    else bad_format(fmt);
    int indent = 0;
    skip_blanks(spec, k);
    if (k < spec.size() && !read_int(spec, k, indent)) bad_format(fmt);
    fm.open_box(kind, indent);
}

}  // namespace

void run(Formatter& fm, std::string_view fmt, const Arg* args, size_t nargs) {
    size_t next = 0;
    auto take = [&](Arg::Tag tag) -> const Arg& {
        if (next >= nargs || args[next].tag != tag) bad_format(fmt);
        return args[next++];
    };
    std::string text;
    auto flush_text = [&] {
        if (!text.empty()) {
            fm.print_string(text);
            text.clear();
        }
    };
    for (size_t i = 0; i < fmt.size();) {
        char c = fmt[i];
        if (c == '@' && i + 1 < fmt.size()) {
            char d = fmt[i + 1];
            i += 2;
            if (d == '@') {
                text += '@';
                continue;
            }
            flush_text();
            switch (d) {
                case '[': open_box_directive(fm, fmt, i); break;
                case ']': fm.close_box(); break;
                case ' ': fm.print_space(); break;
                case ',': fm.print_cut(); break;
                case '.': fm.print_newline(); break;
                case '\n': fm.force_newline(); break;
                case '?': fm.flush(); break;
                case ';': {
                    int width = 1, offset = 0;
                    if (i < fmt.size() && fmt[i] == '<') {
                        size_t close = fmt.find('>', i);
                        if (close == std::string_view::npos) bad_format(fmt);
                        std::string_view spec = fmt.substr(i + 1, close - i - 1);
                        size_t k = 0;
                        skip_blanks(spec, k);
                        if (!read_int(spec, k, width)) bad_format(fmt);
                        skip_blanks(spec, k);
                        if (k < spec.size() && !read_int(spec, k, offset)) bad_format(fmt);
                        i = close + 1;
                    }
                    fm.print_break(width, offset);
                    break;
                }
                default: bad_format(fmt);
            }
        } else if (c == '%' && i + 1 < fmt.size()) {
            char d = fmt[i + 1];
            i += 2;
            if (d == '%') {
                text += '%';
                continue;
            }
            switch (d) {
                case 's': text.append(take(Arg::Str).s); break;
                case 'd':
                case 'i': text += std::to_string(take(Arg::Int).n); break;
                case 'a': {
                    const Arg& a = take(Arg::Fn);
                    flush_text();
                    a.f(fm);
                    break;
                }
                default: bad_format(fmt);
            }
        } else {
            text += c;
            ++i;
        }
    }
    flush_text();
    if (next != nargs) bad_format(fmt);
}

}  // namespace detail

}  // namespace Format
