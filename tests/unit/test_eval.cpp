// The evaluation of a source file: sentence after sentence until its end,
// and a source whose reading fails, which is no end of file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/failure.h"
#include "front/eval.h"
#include "front/lexer.h"
#include "parser_test_support.h"

namespace {

// A source that delivers its chunks, then fails with EIO or ends.
Lexer::Buffer source(std::vector<std::string> chunks, bool fails) {
    auto next = std::make_shared<size_t>(0);
    auto parts = std::make_shared<std::vector<std::string>>(std::move(chunks));
    return Lexer::Buffer::of_reader("prog.vyr", [next, parts, fails](char* out, size_t size) -> long {
        if (*next >= parts->size()) {
            if (!fails) return 0;
            errno = EIO;
            return -1;
        }
        const std::string& c = (*parts)[(*next)++];
        size_t n = std::min(size, c.size());
        c.copy(out, n);
        return static_cast<long>(n);
    });
}

TEST(EvalSource, AFailedReadIsAnErrorNamingTheFile) {
    ParserTest::setup();
    struct Case {
        bool fails;
        std::string error;
    };
    for (const Case& c :
         {Case{true, "file prog.vyr cannot be opened for input: Input/output error"}, Case{false, ""}}) {
        SCOPED_TRACE(c.error);
        // The sentences read before the failure run; the partial one does not.
        Lexer::Buffer b = source({"1 + 1;;\n", "2 + 2;;\n3 +"}, c.fails);
        std::fflush(stdout);
        testing::internal::CaptureStdout();
        std::string error;
        try {
            Eval::eval_source("prog.vyr", b);
        } catch (const Global::Erreur& e) {
            error = e.msg;
        }
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(error, c.error);
        EXPECT_NE(out.find("2"), std::string::npos);
        EXPECT_NE(out.find("4"), std::string::npos);
    }
}

}  // namespace
