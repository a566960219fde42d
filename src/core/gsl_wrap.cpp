#include "core/gsl_wrap.h"

#include <gsl/gsl_errno.h>

#include <new>

#include "core/failure.h"

namespace Gsl {

namespace {

bool has_error = false;
int error_code = 0;
std::string error_reason;

// Called from inside GSL: records, never throws.  Only the first report
// counts, since GSL often reports the same failure again on its way out
// (the _e function, then its plain wrapper).
void record_handler(const char* reason, const char*, int, int gsl_errno) noexcept {
    if (has_error) return;
    has_error = true;
    error_code = gsl_errno;
    try {
        error_reason = reason ? reason : "";
    } catch (const std::bad_alloc&) {
        error_reason.clear();
    }
}

}  // namespace

void install() { gsl_set_error_handler(&record_handler); }

bool pending() { return has_error; }
int pending_code() { return error_code; }
const std::string& pending_reason() { return error_reason; }

void clear() {
    has_error = false;
    error_code = 0;
    error_reason.clear();
}

std::string failure_text(int code, const std::string& reason) {
    return std::string("GSL error (") + gsl_strerror(code) + "): " + reason;
}

void invalid_argument(const std::string& reason) { throw Global::Erreur(failure_text(GSL_EINVAL, reason)); }
void out_of_range(const std::string& reason) { throw Global::Erreur(failure_text(GSL_ERANGE, reason)); }
void overflow(const std::string& reason) { throw Global::Erreur(failure_text(GSL_EOVRFLW, reason)); }

void check() {
    if (!has_error) return;
    std::string text = failure_text(error_code, error_reason);
    clear();
    throw Global::Erreur(text);
}

}  // namespace Gsl
