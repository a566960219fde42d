// The label set of the labelled graphs: an ordered set of label texts,
// compared byte by byte as unsigned bytes, a proper prefix first.
#pragma once

#include <string>

#include "core/keyorder.h"

namespace Def_grf {

struct ByteOrder {
    int operator()(const std::string& a, const std::string& b) const {
        int c = a.compare(b);
        return (c > 0) - (c < 0);
    }
};

using LabelSet = KeyOrder::Set<std::string, ByteOrder>;

// Records the module in the version registry.
void init();

}  // namespace Def_grf
