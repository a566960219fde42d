// The start-up sequence of the interpreter's modules.
#pragma once

namespace Init {

// Initialises every module once, in the fixed order in which each module
// follows those it uses.
void init_all();

}  // namespace Init
