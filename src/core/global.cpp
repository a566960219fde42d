#include "core/global.h"

#include <pthread.h>
#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <new>
#include <string_view>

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

namespace {
constexpr size_t kMemoryReserve = size_t(4) << 20;
void* memory_reserve = nullptr;
}  // namespace

// The memory tried is given back at once.
bool can_allocate(size_t n) {
    try {
        // A volatile pointer, so that the trial is not optimised away.
        void* volatile room = ::operator new(n);
        ::operator delete(room);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

void take_memory_reserve() {
    if (memory_reserve || !can_allocate(2 * kMemoryReserve)) return;
    try {
        memory_reserve = ::operator new(kMemoryReserve);
    } catch (const std::bad_alloc&) {
    }
}

bool give_back_memory_reserve() {
    if (!memory_reserve) return false;
    ::operator delete(memory_reserve);
    memory_reserve = nullptr;
    return true;
}

void exit_program(int status) {
    if (shut_down_hook) shut_down_hook();
    std::exit(status);
}

namespace {

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// The job on a stack of its own, on the calling thread: starting and
// joining a thread costs a start-up two hand-overs between threads, which a
// busy machine makes milliseconds long.  The sanitizers follow one stack a
// thread, so their builds start a thread instead.
struct OwnStack {
    StackJob* job;
    char* base;
    size_t size;
    ucontext_t caller;
};
thread_local OwnStack* own_stack = nullptr;

void own_stack_job() {
    OwnStack* o = own_stack;
    set_stack_limits(o->base + o->size, o->size);
    o->job->result = o->job->fn(o->job->arg);
}

// Whether the job ran; false when no stack could be had.
bool run_on_own_stack(StackJob& job) {
    const size_t guard = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    void* mem = mmap(nullptr, kLargeStack + guard, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK, -1, 0);
    if (mem == MAP_FAILED) return false;
    char* low = static_cast<char*>(mem);
    ucontext_t context;
    // The lowest page stays unmapped, so that an overflow past the guard of
    // check_stack faults rather than writes over a neighbour.
    if (mprotect(low, guard, PROT_NONE) != 0 || getcontext(&context) != 0) {
        munmap(mem, kLargeStack + guard);
        return false;
    }
    OwnStack o{&job, low + guard, kLargeStack, {}};
    context.uc_stack.ss_sp = o.base;
    context.uc_stack.ss_size = o.size;
    context.uc_link = &o.caller;
    makecontext(&context, own_stack_job, 0);
    OwnStack* outer = own_stack;
    const char* floor = stack_floor;
    own_stack = &o;
    bool ran = swapcontext(&o.caller, &context) == 0;
    own_stack = outer;
    stack_floor = floor;
    munmap(mem, kLargeStack + guard);
    return ran;
}
#endif

}  // namespace

int run_with_large_stack(int (*fn)(void*), void* arg) {
    StackJob job{fn, arg, 0};
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    if (run_on_own_stack(job)) return job.result;
#endif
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

std::vector<Parameter>& table() {
    static auto* rows = new std::vector<Parameter>{
        Parameter::plain("abort_on_error", abort_on_error, true, true),
        Parameter::plain("check_arg_type", check_arg_type, true),
        Parameter::plain("exit_on_error", exit_on_error, false, true),
        Parameter::plain("gbf_collision", gbf_collision, Value()),
        {"match_random", Parameter::Cell<int>{&match_random, 0, &kRandomFallback, "1"}, "match_random", true},
        Parameter::plain("opt_ac", opt_ac, true),
        Parameter::plain("opt_bag_matching", opt_bag_matching, true),
        Parameter::plain("silent_error", silent_error, false, true),
        {"top_level", Parameter::Cell<Value>{&Valeur::top_level, Value()}, "top_level", true, Valeur::set_top_level},
        Parameter::plain("trace_input", trace_input, false, true),
        Parameter::plain("trace_opt", trace_opt, false, true),
    };
    return *rows;
}

void write_default(const Parameter& p) {
    std::visit([](const auto& c) { *c.cell = c.initial; }, p.cell);
}

const void* cell_of(const Parameter& p) {
    return std::visit([](const auto& c) -> const void* { return c.cell; }, p.cell);
}

}  // namespace

const std::vector<Parameter>& parameters() { return table(); }

void add_parameter(const Parameter& row) {
    std::vector<Parameter>& rows = table();
    auto at = rows.begin();
    while (at != rows.end() && std::string_view(at->name) < row.name) ++at;
    if (at != rows.end() && std::string_view(at->name) == row.name) {
        if (cell_of(*at) != cell_of(row))
            throw Failure(internal_error("Global.add_parameter", std::string("two parameters named ") + row.name));
        *at = row;
    } else {
        at = rows.insert(at, row);
    }
    write_default(*at);
}

const Parameter* find_parameter(const std::string& name) {
    for (const Parameter& p : parameters())
        if (name == p.name) return &p;
    return nullptr;
}

void reset_parameters() {
    for (const Parameter& p : parameters()) write_default(p);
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
