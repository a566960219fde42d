// The message of the user-level error that a piece of code raises.
#pragma once

#include <string>

#include "core/failure.h"

namespace ErrorTest {

// The message of the Global::Erreur that f raises, or "(no error)".
template <class F>
std::string error_of(F&& f) {
    try {
        f();
    } catch (const Global::Erreur& e) {
        return e.msg;
    }
    return "(no error)";
}

}  // namespace ErrorTest
