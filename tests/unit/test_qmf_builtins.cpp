// Quasi-manifold builtins in the cases no script reaches, since every
// quasi-manifold a program builds has dimension 3: the union of a
// quasi-manifold of a lower dimension with one holding higher cells.
#include <gtest/gtest.h>


#include "cells/core_qmf.h"
#include "cells/qmf.h"
#include "cells/type_qmf.h"
#include "system_test_support.h"

namespace {

using namespace Core_qmf;

class QmfBuiltins : public ::testing::Test {
protected:
    static void SetUpTestSuite() { SystemTest::start_once(); }
};

TEST_F(QmfBuiltins, UnionKeepsTheCellsAboveTheFirstDimension) {
    SGMapVertex* g = Stub_gmap_ml::ml_create_gmap();
    Ncell tri = new_face(g);
    Ncell e = faces(tri)[0];
    Ncell v = faces(e)[0];
    Type::TypeDescriptor* t = Type_qmf::qmf();

    // p: the vertex alone, in a quasi-manifold of dimension 0.
    Core_qmf::Qmf low = create_qmf(g, 0);
    add(low, v, Value::of_int(1));
    Value p = make_value(low, t);
    // q: the triangle with its faces, the edge valued.
    Core_qmf::Qmf full = new_qmf(g);
    full = add_ncell(full, tri, Value::of_int(7));
    add(full, e, Value::of_int(5));
    add(full, v, Value::of_int(2));
    Value q = make_value(full, t);

    Value u = Qmf::add_qmf_qmf(p.as_coll(), q.as_coll());
    const Core_qmf::Qmf& r = of(u);
    EXPECT_EQ(r.dim, 2);
    EXPECT_EQ(size(r), 7);
    EXPECT_EQ(find(r, v).as_int(), 3);
    EXPECT_EQ(find(r, e).as_int(), 5);
    EXPECT_EQ(find(r, tri).as_int(), 7);
    // Neither argument changed.
    EXPECT_EQ(of(p).dim, 0);
    EXPECT_EQ(size(of(p)), 1);
    EXPECT_EQ(find(of(p), v).as_int(), 1);
    EXPECT_EQ(size(of(q)), 7);
}

}  // namespace
