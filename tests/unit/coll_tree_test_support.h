// What the unit tests of sets, bags and gabs share: the start-up once per
// process, and the texts and errors they compare.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "core/failure.h"
#include "core/printer.h"
#include "core/valeur.h"
#include "error_test_support.h"
#include "system_test_support.h"

namespace Coll_tree_test {

// The fixture of every test: the modules without the front end.
class Test : public ::testing::Test {
protected:
    void SetUp() override { SystemTest::start_once(); }
};

inline Value I(int n) { return Value::of_int(n); }
inline CollRecord* R(const Value& v) { return v.as_coll(); }
inline std::string plain(const Value& v) { return Printer::plain_text(v); }
inline std::string formatted(const Value& v) { return Printer::prsvalue2(v); }
// The reason of an undefined value; anything else shows itself.
inline std::string reason(const Value& v) { return v.is_undef() ? v.as_bytes() : "(not undef: " + plain(v) + ")"; }

using ErrorTest::error_of;

}  // namespace Coll_tree_test
