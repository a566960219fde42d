// The transformation engine driven by rules built directly, as the parser
// would hand them over: rule application, strategies, matchers, naming and
// the topologies of scalars, sequences, arrays, rings and records.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "coll/marray.h"
#include "coll/ring.h"
#include "coll/seq.h"
#include "core/environnement.h"
#include "core/global.h"
#include "core/printer.h"
#include "front/init.h"
#include "topo/transformation.h"
#include "vm/options.h"
#include "vm/terme.h"

namespace {

using Terme::PatternP;
using Terme::TermP;

void setup() {
    static bool done = false;
    if (done) return;
    done = true;
    std::fflush(stdout);
    testing::internal::CaptureStdout();
    Init::init_core();
    testing::internal::GetCapturedStdout();
}

class TopoTest : public ::testing::Test {
protected:
    void SetUp() override { setup(); }
};

Value I(int n) { return Value::of_int(n); }
Value Si(std::initializer_list<int> l) {
    std::vector<Value> v;
    for (int x : l) v.push_back(I(x));
    return Seq::make(std::move(v));
}
std::string shown(const Value& v) { return Printer::prsvalue2(v); }

PatternP var(const std::string& x) { return Terme::var_pat(x); }
PatternP comma(PatternP a, PatternP b) { return Terme::commapat(std::nullopt, std::nullopt, a, b); }
TermP id(const std::string& x) { return Terme::id(x); }
TermP op2(const char* o, TermP a, TermP b) { return Terme::op_apply2({}, o, a, b); }
TermP cte(int n) { return Terme::cte(I(n)); }

Terme::TransRule rule(PatternP p, TermP rhs) {
    return Terme::TransRule{std::nullopt, p, Terme::emtpy_rule_property(), rhs};
}

Value run(const std::vector<Terme::TransRule>& rules, const Value& c) {
    Terme::HostFn f = Transformation::transform(rules);
    return f(c);
}

TEST_F(TopoTest, SumsOfNeighbours) {
    Value r = run({rule(comma(var("x"), var("y")), op2("'+", id("x"), id("y")))}, Si({1, 2, 3, 4}));
    EXPECT_EQ(shown(r), "(3, 7):'seq");
}

}  // namespace
