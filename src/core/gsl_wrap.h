// The one way the interpreter calls the GNU Scientific Library.
//
// GSL reports errors through a handler that, by default, aborts the process.
// install() replaces it, before any other GSL call, by a handler that only
// records the first report (code and reason) of the current call: throwing
// from the handler would unwind through GSL's C frames.  call() clears the
// record, runs the library call and, once GSL has returned, raises
// Global::Erreur with the recorded text.
#pragma once

#include <string>
#include <type_traits>
#include <utility>

namespace Gsl {

// Replaces GSL's error handler; idempotent.
void install();

// The first error reported since the latest clear(), if any.
bool pending();
int pending_code();
const std::string& pending_reason();
void clear();
// The text of a GSL failure: "GSL error (" + gsl_strerror(code) + "): " + reason.
std::string failure_text(int code, const std::string& reason);
// Raises Global::Erreur with the recorded failure, when there is one.
void check();
// Raise Global::Erreur with the text GSL itself gives an invalid argument
// ("GSL error (invalid argument supplied by user): " + reason), a result
// outside the range of the caller's type, or an overflow: for the checks
// made before a call, where the library would not report the fault itself.
[[noreturn]] void invalid_argument(const std::string& reason);
[[noreturn]] void out_of_range(const std::string& reason);
[[noreturn]] void overflow(const std::string& reason);

template <class F>
auto call(F&& f) -> decltype(f()) {
    clear();
    if constexpr (std::is_void_v<decltype(f())>) {
        f();
        check();
    } else {
        auto r = f();
        check();
        return r;
    }
}

}  // namespace Gsl
