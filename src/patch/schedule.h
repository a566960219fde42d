// The matching order of a second-notation pattern and its conversion to a
// sorted motif (module Patch).
//
// schedule walks the incidences depth first, one tree per connected group
// of cells, each entered at its best cell; at every step the best
// candidate is the one that compare_criteria1 puts first: a known
// position, then more neighbours already scheduled, more guards, fewer
// unscheduled cofaces and rcofaces, more unscheduled faces and rfaces,
// and last the smaller id.
//
// convert_for_compatibility writes one motif element per cell in that
// order, named by the cell's smallest value name.  Its conditions are the
// known dimension, position and value, then the guards placed there: a
// guard goes to the first element at which every cell it depends on is
// matched, and a guard that depends on no cell to the first element.  Each
// relation list names the earlier elements (the element itself included)
// in decreasing id order.
#pragma once

#include <vector>

#include "patch/pattern_builder.h"

namespace Patch {

struct Schedule {
    std::vector<int> order;  // cell ids, each once
};

// The scheduling state of one cell during a walk.
struct ScheduleRecord {
    int id = 0;
    bool position_known = false;
    int guards = 0;
    int unmatched_faces = 0, unmatched_rfaces = 0, unmatched_cofaces = 0, unmatched_rcofaces = 0;
    int matched_faces = 0, matched_rfaces = 0, matched_cofaces = 0, matched_rcofaces = 0;
};

// Negative when a is to be matched before b, positive for the converse;
// never 0 for two different cells.
int compare_criteria1(const ScheduleRecord& a, const ScheduleRecord& b);

}  // namespace Patch
