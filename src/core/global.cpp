#include "core/global.h"

#include <pthread.h>

#include <cstdio>

namespace Global {

namespace {

void parse_stub(const std::string&) { throw Failure("internal error : forward on analyse_et_exec"); }
void add_word_stub(const std::string&) {}
void flush_std() {
    std::fflush(stdout);
    std::fflush(stderr);
}

VersionTable* version_table = nullptr;

// A margin below the recorded stack floor, so that the error path itself
// (printing, unwinding) still has room to run.
constexpr size_t kStackMargin = size_t(4) << 20;

}  // namespace

void (*parse_hook)(const std::string&) = parse_stub;
void (*add_word_hook)(const std::string&) = add_word_stub;
void (*flush_all_hook)() = flush_std;

void register_version(const std::string& rcsfile, const std::string& revision, const std::string& date) {
    // The revision-control markers are removed by position; a text shorter
    // than its markers is a malformed header in our own sources.
    if (rcsfile.size() < 14 || revision.size() < 13 || date.size() < 9)
        throw Failure(Global::internal_error("register_version", "malformed revision header"));
    std::string file = rcsfile.substr(10, rcsfile.size() - 10 - 4);
    std::string rev = revision.substr(11, revision.size() - 11 - 2);
    std::string d = date.substr(7, date.size() - 7 - 2);
    if (!version_table) version_table = new VersionTable(3);
    version_table->add(file, {rev, d});
}

const VersionTable& versions() {
    if (!version_table) version_table = new VersionTable(3);
    return *version_table;
}

void set_stack_limits(const void* base, size_t size) {
    const char* top = static_cast<const char*>(base);
    if (size == 0) {
        stack_floor = nullptr;
        return;
    }
    // A small stack keeps a quarter of itself for the error path.
    size_t margin = size / 4 < kStackMargin ? size / 4 : kStackMargin;
    stack_floor = top - size + margin;
}

namespace {

#if defined(__SANITIZE_ADDRESS__)
// AddressSanitizer cannot clean up after an exception thrown on a stack
// larger than 64 MiB and then reports errors that are not there.
constexpr size_t kLargeStack = size_t(48) << 20;
#else
constexpr size_t kLargeStack = size_t(256) << 20;
#endif

struct StackJob {
    int (*fn)(void*);
    void* arg;
    int result;
};

void* stack_job(void* p) {
    auto* job = static_cast<StackJob*>(p);
    record_current_stack();
    job->result = job->fn(job->arg);
    return nullptr;
}

}  // namespace

void record_current_stack() {
    pthread_attr_t attr;
    void* addr = nullptr;
    size_t size = 0;
    if (pthread_getattr_np(pthread_self(), &attr) == 0) {
        pthread_attr_getstack(&attr, &addr, &size);
        pthread_attr_destroy(&attr);
        set_stack_limits(static_cast<char*>(addr) + size, size);
    }
}

int run_with_large_stack(int (*fn)(void*), void* arg) {
    StackJob job{fn, arg, 0};
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_t thread;
    if (pthread_attr_setstacksize(&attr, kLargeStack) != 0 || pthread_create(&thread, &attr, stack_job, &job) != 0) {
        // No large stack to be had: run here, guarded by the current stack's bounds.
        pthread_attr_destroy(&attr);
        stack_job(&job);
        return job.result;
    }
    pthread_attr_destroy(&attr);
    pthread_join(thread, nullptr);
    return job.result;
}

namespace {

const int kRandomFallback = 1;
const std::string kEmptyText;

template <class T>
Parameter::Cell<T> cell(T& c, T initial) {
    return Parameter::Cell<T>{&c, std::move(initial)};
}

Parameter plain(const char* name, Parameter::Cell<bool> c, bool completed = false) {
    return Parameter{name, c, name, completed};
}

}  // namespace

const std::vector<Parameter>& parameters() {
    static const std::vector<Parameter>* table = new std::vector<Parameter>{
        plain("abort_on_error", cell(abort_on_error, true), true),
        plain("check_arg_type", cell(check_arg_type, true)),
        plain("exit_on_error", cell(exit_on_error, false), true),
        {"gbf_collision", cell(gbf_collision, Value()), "gbf_collision", false},
        {"match_random", Parameter::Cell<int>{&match_random, 0, &kRandomFallback, "1"}, "match_random", true},
        plain("modifiable_acell", cell(modifiable_acell, false)),
        plain("opt_ac", cell(opt_ac, true)),
        plain("opt_bag_matching", cell(opt_bag_matching, true)),
        {"opt_delaunay", Parameter::Cell<std::string>{&opt_delaunay, "", &kEmptyText, "the empty string"},
         "delaunay_opt", true},
        {"pcover", cell(pcover, std::string("profondeur")), "pcover", false},
        {"pcriterion", cell(pcriterion, std::string("-E+B-A")), "pcriterion", false},
        {"psucc", cell(psucc, std::string("(r)faces")), "psucc", false},
        plain("silent_error", cell(silent_error, false), true),
        plain("static_graph", cell(static_graph, true)),
        {"top_level", cell(Valeur::top_level, Value()), "top_level", true, Valeur::set_top_level},
        plain("trace_input", cell(trace_input, false), true),
        plain("trace_opt", cell(trace_opt, false), true),
    };
    return *table;
}

const Parameter* find_parameter(const std::string& name) {
    for (const Parameter& p : parameters())
        if (name == p.name) return &p;
    return nullptr;
}

void reset_parameters() {
    for (const Parameter& p : parameters()) std::visit([](const auto& c) { *c.cell = c.initial; }, p.cell);
}

void stack_overflow() { throw Erreur("stack overflow: the recursion is too deep"); }

void init() {
    if (!version_table) version_table = new VersionTable(3);
    register_version("$RCSfile: global.cpp,v $", "$Revision: 1.9 $", "$Date: 2014-02-27 09:21:01 $");
    reset_parameters();
    random_string_length = 11;
    line_editing = true;
    std::fputs("\n\n(* VYR: Start of initializations *)\n", stdout);
}

}  // namespace Global
