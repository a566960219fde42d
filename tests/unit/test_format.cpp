#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/failure.h"
#include "core/format.h"

namespace {

using Format::Formatter;

// Lays out `fmt` with the words a, bb, ccc, ... on a formatter of the
// given margin.
std::string layout(int margin, const std::string& fmt) {
    std::string out;
    Formatter f(&out);
    f.set_margin(margin);
    Format::fprintf(f, fmt);
    f.flush();
    return out;
}

TEST(Format, BoxKindsDecideTheirBreaks) {
    struct Case {
        int margin;
        const char* fmt;
        const char* want;
    };
    std::vector<Case> cases = {
        // Everything fits: no box breaks.
        {20, "@[<hov 2>aaa@ bbb@ ccc@]", "aaa bbb ccc"},
        {20, "@[<hv 2>aaa@ bbb@ ccc@]", "aaa bbb ccc"},
        {20, "@[<b 2>aaa@ bbb@ ccc@]", "aaa bbb ccc"},
        // A vertical box breaks at every hint, fitting or not.
        {20, "@[<v 2>aaa@ bbb@ ccc@]", "aaa\n  bbb\n  ccc"},
        // A horizontal box never breaks.
        {12, "@[<h>aaaa@ bbbb@ cccc@ dddd@]", "aaaa bbbb cccc dddd"},
        // hov fills the lines; hv breaks every hint once the box does not fit.
        {12, "@[<hov 1>aaaa@ bbbb@ cccc@ dddd@]", "aaaa bbbb\n cccc dddd"},
        {12, "@[<hv 1>aaaa@ bbbb@ cccc@ dddd@]", "aaaa\n bbbb\n cccc\n dddd"},
        // A cut hint adds nothing on the same line; the break offset adds to
        // the box's indentation on a new line.
        {8, "@[<hov 0>aaaa@,bbbb@,cc@]", "aaaa\nbbbbcc"},
        {8, "@[<hov 0>aaaa@;<1 3>bbbb@]", "aaaa\n   bbbb"},
        // The indentation counts from where the box opens.
        {14, "xx@[<hov 1>aaaa@ bbbb@ cccc@]", "xxaaaa bbbb\n   cccc"},
        // Literal at-sign and percent.
        {20, "a@@b%%c", "a@b%c"},
        // A forced newline inside a box indents like a break.
        {20, "@[<hov 2>aa@\nbb@]", "aa\n  bb"},
    };
    for (const auto& c : cases) EXPECT_EQ(layout(c.margin, c.fmt), c.want) << c.fmt;
}

TEST(Format, StructuredBoxesBreakOutsideFirst) {
    // An inner box that fits stays on one line even when its parent breaks.
    std::string got = layout(16, "@[<hv 1>(@[<hov>1,@ 2@]),@ (@[<hov>3,@ 4@]),@ (@[<hov>5,@ 6@])@]");
    EXPECT_EQ(got, "(1, 2),\n (3, 4),\n (5, 6)");
}

TEST(Format, ArgumentsAndNesting) {
    std::string out;
    Formatter f(&out);
    Format::fprintf(f, "(@[<hov>%s,@ %d,@ %a@]):%s", std::string("x"), 42,
                    [](Formatter& g) { Format::fprintf(g, "[%i]", 7); }, "seq");
    f.flush();
    EXPECT_EQ(out, "(x, 42, [7]):seq");
    EXPECT_THROW(Format::fprintf(f, "%s"), Global::Failure);
    EXPECT_THROW(Format::fprintf(f, "%d", "text"), Global::Failure);
    EXPECT_THROW(Format::fprintf(f, "@[<zz>"), Global::Failure);
}

TEST(Format, LongSequencesWrapAtTheMargin) {
    std::string out;
    Formatter f(&out);
    f.open_hovbox(1);
    f.print_string("(");
    for (int i = 0; i < 40; ++i) {
        if (i) {
            f.print_string(",");
            f.print_space();
        }
        f.print_int(1000 + i);
    }
    f.print_string(")");
    f.close_box();
    f.print_newline();
    size_t start = 0, longest = 0, lines = 0;
    for (size_t i = 0; i < out.size(); ++i)
        if (out[i] == '\n') {
            longest = std::max(longest, i - start);
            start = i + 1;
            ++lines;
        }
    EXPECT_LE(longest, 78u);
    EXPECT_GE(lines, 3u);
    EXPECT_EQ(out.substr(0, 7), "(1000, ");
    EXPECT_EQ(out.back(), '\n');
    // A continuation line starts with the box's indentation.
    EXPECT_EQ(out[out.find('\n') + 1], ' ');
}

TEST(Format, DeepIndentationIsCapped) {
    // Boxes opened far right are moved back so that the text stays visible.
    std::string out;
    Formatter f(&out);
    f.print_string(std::string(75, 'x'));
    f.open_hovbox(0);
    f.print_string("abc");
    f.print_space();
    f.print_string("def");
    f.close_box();
    f.flush();
    size_t nl = out.find('\n');
    ASSERT_NE(nl, std::string::npos);
    EXPECT_LE(out.size() - nl - 1, 78u);
}

TEST(Format, FlushClosesBoxesAndRestarts) {
    std::string out;
    Formatter f(&out);
    Format::fprintf(f, "@[<v 2>a@ b");
    EXPECT_EQ(out, "");  // nothing is decided before the box closes or the flush
    f.flush();
    EXPECT_EQ(out, "a\n  b");
    Format::fprintf(f, "c@.");
    EXPECT_EQ(out, "a\n  bc\n");
}

TEST(Format, TextsPrintedWhileABreakWaitsLayOutAsApart) {
    // Each element ends with a second text printed while the break before
    // it is still undecided: the breaks fall as if every text were alone.
    std::string out;
    Formatter f(&out);
    f.set_margin(20);
    f.open_hovbox(1);
    f.print_string("(");
    for (int i = 0; i < 12; ++i) {
        if (i) {
            f.print_string(",");
            f.print_space();
        }
        f.print_string("ab");
        f.print_string(std::string(static_cast<size_t>(i % 4), 'x'));
    }
    f.print_string(")");
    f.close_box();
    f.flush();
    EXPECT_EQ(out, "(ab, abx, abxx,\n abxxx, ab, abx,\n abxx, abxxx, ab,\n abx, abxx, abxxx)");
}

TEST(Format, ATextOfNegativeSizeStaysApart) {
    std::string out;
    Formatter f(&out);
    f.set_margin(12);
    f.open_box(0);
    f.print_string("aaaa");
    f.print_space();
    f.print_string("bb");
    f.print_as(-3, "ccc");
    f.print_string("dd");
    f.print_space();
    f.print_string("eeeeee");
    f.close_box();
    f.flush();
    EXPECT_EQ(out, "aaaa bbcccdd\neeeeee");
}

TEST(Format, ALongRunOfBoxedElementsKeepsItsBreaks) {
    // Long enough for the queue to drop what it has output many times over,
    // with boxes, empty texts and break offsets inside the run.
    std::string out;
    Formatter f(&out);
    f.set_margin(30);
    f.open_hovbox(2);
    for (int i = 0; i < 90; ++i) {
        if (i) {
            f.print_string(",");
            f.print_break(1, i % 3);
        }
        f.open_box(1);
        f.print_string("");
        f.print_int(i * 37 - 400);
        f.close_box();
    }
    f.close_box();
    f.flush();
    const char* want =
        "-400, -363, -326, -289, \n"
        "  -252, -215, -178, -141,\n"
        "    -104, -67, -30, 7, \n"
        "  44, 81, 118, 155, 192, \n"
        "  229, 266, 303, 340, \n"
        "  377, 414, 451, 488, \n"
        "  525, 562, 599, 636, \n"
        "  673, 710, 747, 784, \n"
        "  821, 858, 895, 932, \n"
        "  969, 1006, 1043, 1080,\n"
        "    1117, 1154, 1191, \n"
        "  1228, 1265, 1302, 1339,\n"
        "  1376, 1413, 1450, 1487,\n"
        "   1524, 1561, 1598, \n"
        "  1635, 1672, 1709, 1746,\n"
        "    1783, 1820, 1857, \n"
        "  1894, 1931, 1968, 2005,\n"
        "  2042, 2079, 2116, 2153,\n"
        "   2190, 2227, 2264, \n"
        "  2301, 2338, 2375, 2412,\n"
        "    2449, 2486, 2523, \n"
        "  2560, 2597, 2634, 2671,\n"
        "  2708, 2745, 2782, 2819,\n"
        "   2856, 2893";
    EXPECT_EQ(out, want);
}

// Lays out a run of texts, each after "," and a space hint, inside boxes,
// either through print_separated or through its three steps.
std::string run_of_texts(int margin, bool separated) {
    std::string out;
    Formatter f(&out);
    f.set_margin(margin);
    f.open_hovbox(1);
    f.print_string("(");
    for (int i = 0; i < 200; ++i) {
        // Texts of every width up to past the margin, a nested box now and
        // then, and a text counted with a negative size.
        std::string text(static_cast<size_t>((i * 7) % 13 + (i % 50 == 49 ? margin : 0)), static_cast<char>('a' + i % 26));
        if (i == 0) {
            f.print_string(text);
        } else if (separated) {
            f.print_separated(",", text);
        } else {
            f.print_string(",");
            f.print_space();
            f.print_string(text);
        }
        if (i % 40 == 17) {
            f.open_box(2);
            f.print_string("[");
            f.print_separated(";", "x");
            f.print_separated(";", "yy");
            f.print_string("]");
            f.close_box();
        }
        if (i % 60 == 31) f.print_as(-1, "~");
    }
    f.print_string(")");
    f.close_box();
    f.flush();
    return out;
}

TEST(Format, PrintSeparatedLaysOutAsItsThreeSteps) {
    for (int margin : {1, 2, 5, 9, 10, 11, 20, 33, 78, 200}) {
        EXPECT_EQ(run_of_texts(margin, true), run_of_texts(margin, false)) << margin;
    }
}

}  // namespace
