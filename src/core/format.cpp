/*
 * Lays out text by queueing it and deciding each line break once enough of what follows is known.
 * Printing calls append to queue_ and raise right_total_; set_size finds open boxes and hints
 * through scan_stack_ and fills in their sizes. advance_left takes elements from the head, raises
 * left_total_ and hands each to format_token, which picks blanks or a new line by the box on top
 * of format_stack_. The result gathers in decided_ until pass_on delivers it. Text, forced
 * newlines and flushes drive advance_left; boxes and hints are only queued. detail::run turns a
 * format string into these calls.
 */
#include "core/format.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "core/failure.h"

namespace Format {

namespace {
constexpr long kInfinity = 1000000010;
// The scan stack's sentinel names no element.
constexpr size_t kNoElem = static_cast<size_t>(-1);
}  // namespace

// An element of the queue.  The text of a Text element lives in text_, at
// text_at; an element is named by its rank among all the elements ever
// queued, so the scan stack can still name one that has been output.
struct Formatter::QueueElem {
    // Starts as minus the right_total_ of queueing time; set_size adds the later total, leaving
    // the columns in between. A box opened at 5 and closed at 12 gets -5 + 12 = 7.
    long size;  // negative while unknown
    // Columns added to right_total_ when queued and to left_total_ when output; zero for Begin,
    // End and Newline.
    int length;
    Tag tag;
    BoxKind kind = BoxKind::B;  // Begin
    int width = 0;              // Break: blanks on the same line
    int offset = 0;             // Break: indentation offset on a new line; Begin: box indentation
    size_t text_at = 0;         // Text
    size_t text_size = 0;
};

// left_total is right_total_ just after the element was queued, so once left_total_ exceeds it,
// output has moved past the element.
struct Formatter::ScanElem {
    long left_total;
    size_t rank;
    Tag tag;
};

// The string is borrowed and must outlive the formatter, whose destructor may still append to it.
Formatter::Formatter(std::string* out) : string_out_(out) { reinit(); }

// The stream is neither closed nor flushed here, so bytes may stay in the stdio buffer after
// flush().
Formatter::Formatter(FILE* out) : sink_([out](const char* p, size_t n) { std::fwrite(p, 1, n, out); }) { reinit(); }

Formatter::Formatter(Sink sink) : sink_(std::move(sink)) { reinit(); }

// Elements still undecided in the queue are dropped; a complete output needs flush() first.
Formatter::~Formatter() {
    // What a layout abandoned by an error had decided still goes out, as it
    // would have gone out as soon as it was decided; a target that cannot
    // take it any more loses it.
    try {
        pass_on();
    } catch (...) {
    }
}

void Formatter::Bytes::grow(size_t k) {
    size_t cap = std::max<size_t>(std::max<size_t>(2 * cap_, n_ + k), 256);
    std::unique_ptr<char[]> q(new char[cap]);
    if (n_) std::memcpy(q.get(), p_.get(), n_);
    p_ = std::move(q);
    cap_ = cap;
}

void Formatter::pass_on() {
    if (decided_.size() == 0) return;
    if (string_out_) string_out_->append(decided_.data(), decided_.size());
    else sink_(decided_.data(), decided_.size());
    // If the sink throws, the bytes stay and the next pass_on offers them again.
    decided_.clear();
}

void Formatter::clear_queue() {
    // Ranks keep counting across a clear, or a stale scan_stack_ entry could name a newer element.
    queue_base_ += queue_.size();
    queue_.clear();
    queue_head_ = 0;
    text_.clear();
}

// Drops the elements already output once they make up half of the queue,
// and the text that only they used.
void Formatter::compact_queue() {
    queue_.erase(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(queue_head_));
    queue_base_ += queue_head_;
    queue_head_ = 0;
    // Texts lie in queue order, so the first Text left has the lowest offset in use; with none
    // left, all of text_ goes.
    size_t first_text = text_.size();
    for (const QueueElem& e : queue_)
        if (e.tag == Tag::Text) {
            first_text = e.text_at;
            break;
        }
    if (first_text == 0) return;
    text_.erase_front(first_text);
    for (QueueElem& e : queue_)
        if (e.tag == Tag::Text) e.text_at -= first_text;
}

// Null for the sentinel and for an element already output. The pointer is good only until the
// queue changes.
Formatter::QueueElem* Formatter::queued(size_t rank) {
    if (rank == kNoElem || rank < queue_base_ + queue_head_) return nullptr;
    return &queue_[rank - queue_base_];
}

// A margin of 40 turns the maximal indentation 68 into max(30, 20) = 30; a wider margin later does
// not bring 68 back. Values below 1 are ignored.
void Formatter::set_margin(int n) {
    if (n < 1) return;
    margin_ = std::min(n, static_cast<int>(kInfinity - 1));
    // The maximal indentation stays unless it no longer fits the margin.
    if (max_indent_ > margin_) max_indent_ = std::max(std::max(margin_ - min_space_left_, margin_ / 2), 1);
    space_left_ = margin_ - current_indent_;
}

void Formatter::out(const char* p, size_t n) {
    if (n == 1) decided_.push_back(*p);
    else decided_.append(p, n);
    if (decided_.size() >= (1 << 16)) pass_on();
}

void Formatter::out_newline() { out("\n", 1); }

void Formatter::out_blanks(int n) {
    static const char blanks[] = "                                                                                ";
    if (n == 1) {
        out(blanks, 1);
        return;
    }
    while (n > 0) {
        int k = std::min(n, 80);
        out(blanks, static_cast<size_t>(k));
        n -= k;
    }
}

void Formatter::init_scan_stack() {
    scan_stack_.clear();
    // The sentinel: an element that is never output.
    scan_stack_.push_back(ScanElem{-1, kNoElem, Tag::Text});
}

// Leaves decided_ alone. The system box comes last, because open_box uses the totals, depth and
// scan stack reset before it.
void Formatter::reinit() {
    clear_queue();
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

// width is the room at the box's left edge. With margin 78, a box opened at column 10 with
// indentation 2 has width 66, so a hint of offset 3 starts its line at 78 - 66 + 3 = 15, unless
// max_indent_ is lower.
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

// Breaks only when the current column lies right of the box's edge, as a new line would otherwise
// gain no room.
void Formatter::force_break_line() {
    if (format_stack_.empty()) {
        out_newline();
        return;
    }
    const FormatElem& top = format_stack_.back();
    if (top.width > space_left_ && top.kind != BoxKind::Fits && top.kind != BoxKind::H) break_new_line(0, top.width);
}

void Formatter::format_token(long size, const QueueElem& t) {
    switch (t.tag) {
        case Tag::Text:
            space_left_ -= static_cast<int>(std::min<long>(size, kInfinity));
            out(text_.data() + t.text_at, t.text_size);
            is_new_line_ = false;
            break;
        case Tag::Begin: {
            int insertion_point = margin_ - space_left_;
            if (insertion_point > max_indent_) force_break_line();  // no room to open a box here
            int width = space_left_ - t.offset;
            // A box that fits whole becomes Fits, so none of its hints break; V keeps its kind as
            // it breaks even with room to spare.
            BoxKind kind = t.kind == BoxKind::V ? BoxKind::V : size > space_left_ ? t.kind : BoxKind::Fits;
            format_stack_.push_back(FormatElem{kind, width});
            break;
        }
        case Tag::End:
            if (!format_stack_.empty()) format_stack_.pop_back();
            break;
        case Tag::Newline:
            if (format_stack_.empty()) out_newline();
            else break_new_line(0, format_stack_.back().width);
            break;
        case Tag::Break: {
            if (format_stack_.empty()) break;
            const FormatElem top = format_stack_.back();
            switch (top.kind) {
                case BoxKind::HOV:
                    if (size > space_left_) break_new_line(t.offset, top.width);
                    else break_same_line(t.width);
                    break;
                // A hint with no text yet on its line gives blanks only. With the line indented to
                // 20 and the box's edge at 4 (width 74), 20 > 78 - 74 + 0, so the hint breaks even
                // with room left.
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
        const QueueElem& e = queue_[queue_head_];
        // An element of unknown size waits while the columns pending are fewer than the room left:
        // with 10 left, 9 pending wait, and 10 decide it as too long.
        long pending = right_total_ - left_total_;
        if (e.size < 0 && pending < space_left_) {
            // Not decidable yet.
            if (queue_head_ >= 64 && queue_head_ * 2 >= queue_.size()) compact_queue();
            return;
        }
        ++queue_head_;
        format_token(e.size < 0 ? kInfinity : e.size, e);
        left_total_ += e.length;
    }
    // Everything queued is out: the storage of the queue can be reused.
    clear_queue();
}

void Formatter::enqueue(const QueueElem& e) {
    right_total_ += e.length;
    queue_.push_back(e);
}

// Settles the top entry only if its kind matches is_break. A hint of width 1 queued at total 10,
// then "abc" and a second such hint, gets -10 + 15 = 5: its size counts the next hint's width too.
void Formatter::set_size(bool is_break) {
    if (scan_stack_.empty()) return;
    const ScanElem top = scan_stack_.back();
    if (top.left_total < left_total_) {
        // The element has already been output.
        init_scan_stack();
        return;
    }
    // An element still named here may have been output all the same; its
    // size no longer matters then.
    QueueElem* e = queued(top.rank);
    if (top.tag == Tag::Break) {
        if (is_break) {
            if (e) e->size = right_total_ + e->size;
            scan_stack_.pop_back();
        }
    } else if (top.tag == Tag::Begin) {
        if (!is_break) {
            if (e) e->size = right_total_ + e->size;
            scan_stack_.pop_back();
        }
    }
}

// e is queued first so that its width counts in the hint it settles, and pushed last so that
// set_size does not settle e itself.
void Formatter::scan_push(bool set, const QueueElem& e) {
    enqueue(e);
    size_t rank = queue_base_ + queue_.size() - 1;
    if (set) set_size(true);
    scan_stack_.push_back(ScanElem{right_total_, rank, e.tag});
}

void Formatter::open_box(BoxKind kind, int indent) {
    ++curr_depth_;
    QueueElem e{-right_total_, 0, Tag::Begin};
    e.kind = kind;
    e.offset = indent;
    scan_push(false, e);
}

// At depth 1 only the system box is open and nothing happens. The last hint inside lies above the
// box's Begin on scan_stack_, so it must be settled first.
void Formatter::close_box() {
    if (curr_depth_ > 1) {
        enqueue(QueueElem{0, 0, Tag::End});
        set_size(true);
        set_size(false);
        --curr_depth_;
    }
}

void Formatter::print_as(int size, std::string_view s) {
    // A text that follows a queued text joins it: the two are always output
    // one after the other, and every decision made in between would see the
    // same totals.  Sizes stay far from the infinite size.
    constexpr int kJoinable = 1 << 20;
    if (queue_head_ < queue_.size() && size >= 0 && size < kJoinable) {
        QueueElem& last = queue_.back();
        if (last.tag == Tag::Text && last.size >= 0 && last.size < kJoinable) {
            last.size += size;
            last.length += size;
            last.text_size += s.size();
            text_.append(s.data(), s.size());
            right_total_ += size;
            advance_left();
            return;
        }
    }
    QueueElem e{size, size, Tag::Text};
    e.text_at = text_.size();
    e.text_size = s.size();
    text_.append(s.data(), s.size());
    enqueue(e);
    advance_left();
}

// Counts one column per byte; multibyte text needs print_as for its true width.
void Formatter::print_string(std::string_view s) { print_as(static_cast<int>(s.size()), s); }

void Formatter::print_separated(std::string_view sep, std::string_view text) {
    // The steady state of a long run in a box already laid out: all that
    // waits is the last space hint and the text after it.  The separator
    // joins that text, the new hint decides the old one, and both go out
    // as the general path would put them; the new hint and text then take
    // their places.
    constexpr size_t kShort = 1 << 16;
    const size_t h = queue_head_;
    if (queue_.size() - h == 2 && sep.size() < kShort && text.size() < kShort) {
        QueueElem& b = queue_[h];
        QueueElem& t = queue_[h + 1];
        const ScanElem& top = scan_stack_.back();
        const long ls = static_cast<long>(sep.size());
        // The last test sends a separator that would fill the line to the general path, where
        // print_string(sep) decides the old hint as too long.
        if (b.tag == Tag::Break && b.size < 0 && t.tag == Tag::Text && t.size >= 0 && t.size < (1 << 20) &&
            top.rank == queue_base_ + h && top.tag == Tag::Break && top.left_total >= left_total_ &&
            right_total_ + ls - left_total_ < space_left_) {
            text_.append(sep.data(), sep.size());
            t.text_size += sep.size();
            t.size += ls;
            t.length += static_cast<int>(ls);
            right_total_ += ls;
            // The old hint is settled only after the new one's column is added. Queued at 10 and
            // followed by "abc" and ",", it gets -10 + 16 = 6.
            const long hint_at = right_total_;
            right_total_ += 1;
            b.size += right_total_;
            const long hint_total = right_total_;
            right_total_ += static_cast<long>(text.size());
            format_token(b.size, b);
            left_total_ += b.length;
            format_token(t.size, t);
            left_total_ += t.length;
            queue_base_ += h + 2;
            queue_head_ = 0;
            queue_.resize(2);
            QueueElem& nb = queue_[0];
            nb = QueueElem{-hint_at, 1, Tag::Break};
            nb.width = 1;
            nb.offset = 0;
            text_.clear();
            text_.append(text.data(), text.size());
            QueueElem& nt = queue_[1];
            nt = QueueElem{static_cast<long>(text.size()), static_cast<int>(text.size()), Tag::Text};
            nt.text_at = 0;
            nt.text_size = text.size();
            scan_stack_.back() = ScanElem{hint_total, queue_base_, Tag::Break};
            if (right_total_ - left_total_ >= space_left_) advance_left();
            return;
        }
    }
    print_string(sep);
    print_space();
    print_string(text);
}

void Formatter::print_int(long n) {
    char digits[24];
    // A 64-bit long takes at most 20 characters, so the conversion cannot fail.
    auto r = std::to_chars(digits, digits + sizeof digits, n);
    print_string(std::string_view(digits, static_cast<size_t>(r.ptr - digits)));
}

void Formatter::print_break(int width, int offset) {
    QueueElem e{-right_total_, width, Tag::Break};
    e.width = width;
    e.offset = offset;
    scan_push(true, e);
}

void Formatter::force_newline() {
    // The newline waits behind an undecided hint and does not settle it.
    enqueue(QueueElem{0, 0, Tag::Newline});
    advance_left();
}

void Formatter::flush_queue(bool newline) {
    while (curr_depth_ > 1) close_box();
    // Makes advance_left stop waiting. A hint still open directly in the system box counts as too
    // long and becomes a new line.
    right_total_ = kInfinity;
    advance_left();
    if (newline) out_newline();
    reinit();
    pass_on();
}

void Formatter::flush() { flush_queue(false); }

void Formatter::print_newline() { flush_queue(true); }

// ---- fprintf ---------------------------------------------------------------

namespace detail {

namespace {

// Directives handled before the bad one have already acted on the formatter.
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
    // "<hov 2>" gives kind hov and indentation 2; "<2>" has no word and opens a b box with
    // indentation 2.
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
    // Arguments go strictly in order and must match the directive's type; nothing is converted.
    auto take = [&](Arg::Tag tag) -> const Arg& {
        if (next >= nargs || args[next].tag != tag) bad_format(fmt);
        return args[next++];
    };
    // Joins literals with %s and %d results into one text. It is flushed before any box, hint or
    // callable, which would otherwise overtake it.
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
            // A bare '\n' is one column of text and does not renew the room on the line; "@\n"
            // does.
            text += c;
            ++i;
        }
    }
    flush_text();
    // Left-over arguments are noticed only after everything was printed.
    if (next != nargs) bad_format(fmt);
}

}  // namespace detail

}  // namespace Format
