// The expansion of graph literals into applications of 'graph_process.
#include "coll/seq.h"
#include "coll/type_rec.h"
#include "front/macro.h"

namespace Macro {

namespace {

TermP empty_seq() { return Terme::cte(Seq::empty()); }
TermP cons(const TermP& x, const TermP& rest) { return Terme::op_apply2({}, "'cons", x, rest ? rest : empty_seq()); }

}  // namespace

TermP make_graph(const TermP& nodes) { return Terme::op_apply1({}, "'graph_process", nodes ? nodes : empty_seq()); }

// The three keys in this order, handed to the record builder as they are.
TermP make_graph_node(const TermP& label, const TermP& value, const TermP& neighbours) {
    return make_record({{Value::symbol("label"), label},
                        {Value::symbol("value"), value ? value : Terme::cte(Value())},
                        {Value::symbol("nghbr"), neighbours ? neighbours : empty_seq()}},
                       Type_rec::record());
}

TermP graph_node_cons(const TermP& node, const TermP& list) { return cons(node, list); }

TermP graph_neighbour_append(const TermP& list, const TermP& label) {
    if (!list) return cons(label, nullptr);
    return Terme::op_apply2({}, "'join", list, cons(label, nullptr));
}

}  // namespace Macro
