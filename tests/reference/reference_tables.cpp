// Writes the tables of the system's bound names, from which the generated
// parts of docs/reference.md are made and against which they are checked
// (tests/reference/reference.py).
//
// The modules are started row by row, as the interpreter starts them, and
// the names that each row binds are recorded under the row's name.  Then,
// for every name that the listing of the bindings shows, one line of
// tab-separated fields:
//   name  purity  module  kind  arity  builtin  fails  cases  value
// purity is "pure" or "impure"; kind is the kind of the bound value.  For a
// builtin's own function value, arity is the builtin's number of arguments,
// builtin is its internal name, fails says
// whether some kinds of arguments reach its dispatch failure ("yes" or
// "no"), and cases lists its cases in order, separated by " ; ", each the
// kinds of its arguments separated by ", " (a set of kinds joined by "|",
// "any" for every kind).  A field that does not apply is "-".  value is the
// formatted rendering of a value that is not a function, on one line.
//
// usage: reference_tables OUTPUT   (the start-up's own texts go to the
// standard output, as the interpreter prints them)
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "builtins/dispatch.h"
#include "core/environnement.h"
#include "core/printer.h"
#include "front/init.h"
#include "vm/printer_term.h"

namespace {

std::vector<std::string> bound_names() {
    std::vector<std::string> names;
    Environnement::name_table().iter(
        [&](const std::string& n, const Environnement::Binding&) { names.push_back(n); });
    return names;
}

std::string mask_text(Dispatch::KMask m) {
    if (m == Dispatch::kAnyMask) return "any";
    std::string t;
    for (int k = 0; k < kKindCount; ++k) {
        if (!(m & (1u << k))) continue;
        if (!t.empty()) t += "|";
        t += Valeur::kind_name(static_cast<Kind>(k));
    }
    return t;
}

std::string host_text(Dispatch::HostWord w) {
    switch (w) {
        case Dispatch::HostWord::OutBuffer: return "'outBuffer";
        case Dispatch::HostWord::OutBufferF: return "'outBufferF";
        case Dispatch::HostWord::Bool: return "'bool";
        default: return "";
    }
}

std::string cases_text(const Dispatch::Builtin& b) {
    std::string t;
    for (const Dispatch::Case& c : b.cases) {
        if (!t.empty()) t += " ; ";
        for (int i = 0; i < b.arity; ++i) {
            if (i) t += ", ";
            std::string host = host_text(b.host[static_cast<size_t>(i)]);
            t += host.empty() ? mask_text(c.pat[static_cast<size_t>(i)]) : host;
        }
    }
    return t.empty() ? "-" : t;
}

// A rendering on one line, without the tabs that separate the fields.
std::string one_line(std::string s) {
    std::string t;
    bool blank = false;
    for (char ch : s) {
        bool space = ch == '\n' || ch == '\t' || ch == ' ';
        if (space) {
            blank = !t.empty();
            continue;
        }
        if (blank) t += ' ';
        blank = false;
        t += ch;
    }
    return t;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT\n", argv[0]);
        return 2;
    }
    std::map<std::string, std::string> module_of;
    for (const Init::Module* m = Init::modules_begin(); m != Init::modules_end(); ++m) {
        m->init();
        for (const std::string& n : bound_names())
            if (!module_of.count(n)) module_of[n] = m->name;
    }
    std::fflush(stdout);
    FILE* out = std::fopen(argv[1], "w");
    if (!out) {
        std::perror(argv[1]);
        return 2;
    }
    for (const auto& [name, module] : module_of) {
        if (Printer_term::hiden_variable(name)) continue;
        Environnement::Binding bd = *Environnement::find_exact(name);
        const Value& v = Environnement::get_varidx(bd.slot);
        std::string arity = "-", builtin = "-", fails = "-", cases = "-", value = "-";
        if (v.is_funct()) {
            if (const Dispatch::Builtin* b = Dispatch::builtin_of(v)) {
                arity = std::to_string(b->arity);
                builtin = b->name;
                fails = Dispatch::can_reach_failure(*b) ? "yes" : "no";
                cases = cases_text(*b);
            } else if (const auto* c = dynamic_cast<const Valeur::detail::Curried*>(v.as_funct())) {
                arity = std::to_string(c->arity());
            } else if (dynamic_cast<const Valeur::detail::HostOne*>(v.as_funct())) {
                arity = "1";
            }
        } else {
            value = one_line(Printer::prsvalue2(v));
        }
        std::fprintf(out, "%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n", name.c_str(), bd.impure ? "impure" : "pure",
                     module.c_str(), Valeur::kind_name(v.kind()), arity.c_str(), builtin.c_str(), fails.c_str(),
                     cases.c_str(), value.c_str());
    }
    std::fclose(out);
    return 0;
}
