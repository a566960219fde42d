/*
 * Turns terms, patterns and record filters into text, and lists the global environment. prbterm
 * and prbpat are recursive and append to one string; a pattern calls on prbterm for its guard and
 * local definitions, and on prbfilt for a record. The variants that write to a stream or make a
 * Value build the complete string first, so a failure during the walk writes nothing. The listing
 * and the name sequence both start from sorted_bindings and drop the names hiden_variable rejects,
 * so they agree on order and content.
 */
#include "vm/printer_term.h"

#include <algorithm>

#include "core/environnement.h"
#include "core/printer.h"
#include "core/type.h"

namespace Printer_term {

using Terme::PatKind;
using Terme::TermKind;

namespace {

void put(FILE* ch, const std::string& s) { std::fwrite(s.data(), 1, s.size(), ch); }

// Values inside terms and patterns are printed in the plain style.
void plain(std::string& buf, const Value& v) { Printer::uprbval2(buf, v); }

// Writes only the values; the callers add the brackets. A relation that is present but empty
// therefore still shows as an empty pair of brackets.
void prbrelation(std::string& buf, const std::vector<Value>& rel) {
    for (size_t i = 0; i < rel.size(); ++i) {
        if (i) buf += ", ";
        plain(buf, rel[i]);
    }
}

}  // namespace

// ------------------------------------------------------------------ terms

void prbterm(std::string& buf, const TermP& t) {
    // Terms can nest deeply, so every recursive step checks the stack before it descends.
    Global::check_stack();
    switch (t->kind) {
        case TermKind::Nyi: buf += "<NYI>"; return;
        case TermKind::CNil: buf += "<cNIL>"; return;
        case TermKind::Cte: plain(buf, t->value); return;
        case TermKind::Id: buf += t->name; return;
        // An application holds all its arguments in one node, so f applied to a and b prints as
        // "(f a b)", not "((f a) b)".
        case TermKind::App:
            buf += '(';
            prbterm(buf, t->head());
            buf += ' ';
            for (size_t i = 0; i < t->args.size(); ++i) {
                if (i) buf += ' ';
                prbterm(buf, t->args[i]);
            }
            buf += ')';
            return;
        // No parentheses are put around an abstraction: \x.x applied to y prints as "(\x.x y)",
        // while an abstraction whose body applies x to y prints as "\x.(x y)". The place of the
        // parentheses is what tells them apart.
        case TermKind::Abs:
            buf += '\\';
            buf += t->name;
            buf += '.';
            prbterm(buf, t->body());
            return;
        case TermKind::Cond:
            buf += "if ";
            prbterm(buf, t->cond());
            buf += " then ";
            prbterm(buf, t->then_branch());
            buf += " else ";
            prbterm(buf, t->else_branch());
            buf += " fi";
            return;
        // Sequences print without brackets, so the text does not show whether they are nested to
        // the left or to the right.
        case TermKind::Fby:
            prbterm(buf, t->first());
            buf += "; ";
            prbterm(buf, t->second());
            return;
        case TermKind::Update:
            buf += t->name;
            buf += " := ";
            prbterm(buf, t->expr());
            return;
        // A Run is expanded into a term first and that term is printed, so the compact form does
        // not show in the text.
        case TermKind::Run: prbterm(buf, Terme::expand_run(*t)); return;
    }
}

std::string term_to_string(const TermP& t) {
    std::string buf;
    prbterm(buf, t);
    return buf;
}

TermP prterm(const TermP& t) { return prfterm(stdout, t); }
TermP prfterm(FILE* ch, const TermP& t) {
    put(ch, term_to_string(t));
    return t;
}
void prfterm2(FILE* ch, const TermP& t) { prfterm(ch, t); }
Value prsterm(const TermP& t) { return Value::string(term_to_string(t)); }

// --------------------------------------------------------------- patterns

void prbpat(std::string& buf, const PatternP& p) {
    // prbpat recurses through left and right, and needs the same guard as prbterm.
    Global::check_stack();
    switch (p->kind) {
        case PatKind::NyiPat: buf += "<not yet implemented pattern>"; return;
        case PatKind::Wildcard: buf += "_"; return;
        // Only the inner pattern is printed; nothing in the text shows that a NamedPat surrounds
        // it.
        case PatKind::NamedPat: prbpat(buf, p->left); return;
        case PatKind::CtePat:
            // A repeat count is written in front of the value unless it is 1: count 3 on a value
            // shown as v gives "3 v", count 1 just "v".
            if (p->count != 1) {
                char n[16];
                std::snprintf(n, sizeof n, "%d ", p->count);
                buf += n;
            }
            plain(buf, p->value);
            return;
        case PatKind::AsPat:
            // A name on a wildcard is shortened to the name alone, so "x" is printed instead of "_
            // as x".
            if (p->left->kind == PatKind::Wildcard) {
                buf += p->name;
                return;
            }
            prbpat(buf, p->left);
            buf += " as ";
            buf += p->name;
            return;
        // With left a and right b the text is "a, b", or "a <|r|> b" when a relation r links them.
        // If as_name is n, the right pattern goes into parentheses after it: "a, as n (b)".
        case PatKind::CommaPat:
            prbpat(buf, p->left);
            if (p->relation) {
                buf += " <|";
                prbrelation(buf, *p->relation);
                buf += "|> ";
            } else {
                buf += ", ";
            }
            if (p->as_name) {
                buf += "as ";
                buf += *p->as_name;
                buf += " (";
                prbpat(buf, p->right);
                buf += ')';
            } else {
                prbpat(buf, p->right);
            }
            return;
        // Two separate names can appear, as_name before "<undef>" and the first of names after it.
        // For left x, as_name a and names starting with b, the text is "x, as a <undef> as b";
        // further entries of names are not shown.
        case PatKind::UndefPat:
            prbpat(buf, p->left);
            if (p->relation) {
                buf += " <";
                prbrelation(buf, *p->relation);
                buf += "> ";
            } else {
                buf += ',';
            }
            if (p->as_name) {
                buf += " as ";
                buf += *p->as_name;
            }
            buf += " <undef>";
            if (!p->names.empty()) {
                buf += " as ";
                buf += p->names.front();
            }
            return;
        case PatKind::DownPat:
            prbpat(buf, p->left);
            buf += " \\/ ";
            prbpat(buf, p->right);
            return;
        case PatKind::GuardedPat:
            prbpat(buf, p->left);
            buf += " / ";
            prbterm(buf, p->guard);
            return;
        case PatKind::BindingPat:
            // A pattern with local definitions has no concrete syntax of its
            // own; show the pattern and the definitions.
            prbpat(buf, p->left);
            buf += " where ";
            for (size_t i = 0; i < p->bindings.size(); ++i) {
                if (i) buf += ", ";
                buf += p->bindings[i].first;
                buf += " = ";
                prbterm(buf, p->bindings[i].second);
            }
            return;
        case PatKind::OrPat:
            prbpat(buf, p->left);
            buf += " | ";
            prbpat(buf, p->right);
            return;
        case PatKind::RecordPat: prbfilt(buf, p->filters); return;
        // The repeated pattern is always parenthesised, then come the optional relation and the
        // operator. Pattern x with relation r and a doubled star gives "(x)<|r|>**".
        case PatKind::IterPat: {
            buf += '(';
            prbpat(buf, p->left);
            buf += ')';
            if (p->iter.relation) {
                buf += "<|";
                prbrelation(buf, *p->iter.relation);
                buf += "|>";
            }
            const char* op = p->iter.op == Terme::IterKind::Star ? "*" : "+";
            buf += op;
            if (p->iter.doubled) buf += op;
            return;
        }
        case PatKind::NotPat:
            buf += "~ ";
            prbpat(buf, p->left);
            return;
    }
}

std::string pat_to_string(const PatternP& p) {
    std::string buf;
    prbpat(buf, p);
    return buf;
}

PatternP prpat(const PatternP& p) { return prfpat(stdout, p); }
PatternP prfpat(FILE* ch, const PatternP& p) {
    put(ch, pat_to_string(p));
    return p;
}
void prfpat2(FILE* ch, const PatternP& p) { prfpat(ch, p); }
Value prspat(const PatternP& p) { return Value::string(pat_to_string(p)); }

// ---------------------------------------------------------- record filters

std::string fieldspec_to_string(const std::string& name, const Terme::FieldSpec& spec) {
    using K = Terme::FieldSpecKind;
    // The presence and absence cases return at once because they have no value to show; the three
    // that set op go on to print spec.v after it.
    const char* op = nullptr;
    switch (spec.kind) {
        case K::FieldPresent: return name;
        case K::FieldAbsent: return "~" + name;
        case K::FieldType: op = " : "; break;
        case K::FieldEqual: op = " = "; break;
        case K::FieldNotEqual: op = " ~= "; break;
        case K::FieldOther:
            // FieldOther has no text. The exception also passes through prbfilt and prbpat, so
            // printing a record pattern that contains such a field fails as a whole.
            throw Global::Erreur("Type_rec: fieldspec_to_string: internal error: this case shouldn't happen");
    }
    Value s = Printer::pfsvalue(spec.v);
    return name + op + Valeur::to_string(s);
}

// Each field may carry its own name after its condition: a present field a and an absent field b
// named c give "{ a, ~b as c }".
void prbfilt(std::string& buf, const Terme::Filter& f) {
    buf += "{ ";
    for (size_t i = 0; i < f.size(); ++i) {
        if (i) buf += ", ";
        buf += fieldspec_to_string(f[i].field, f[i].spec);
        if (f[i].as_name) {
            buf += " as ";
            buf += *f[i].as_name;
        }
    }
    buf += " }";
}

// ------------------------------------------------------------ the listing

bool hiden_variable(const std::string& name) {
    // An empty name counts as hidden, which also means that name[0] below is a real character.
    if (name.empty() || name == "'copyright") return true;
    // Where char is signed, bytes from 0x80 up are negative and would not equal 0xA7 or 0xA3; the
    // conversion to unsigned char makes these comparisons work.
    unsigned char b = static_cast<unsigned char>(name[0]);
    return b == '$' || b == '%' || b == 0xA7 || b == 0xA3;
}

namespace {

// A copy of what the listing needs from a binding. The value is not copied, only the slot it can
// be fetched from.
struct Entry {
    std::string name;
    int slot;
    bool impure;
};

std::vector<Entry> sorted_bindings() {
    std::vector<Entry> all;
    Environnement::name_table().iter([&](const std::string& n, const Environnement::Binding& b) {
        all.push_back({n, b.slot, b.impure});
    });
    // Names are ordered by byte value, so uppercase ASCII letters come before lowercase ones. The
    // sort works on the copied entries and leaves the name table alone.
    std::stable_sort(all.begin(), all.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
    return all;
}

}  // namespace

void listing_bindings(FILE* ch) {
    for (const Entry& e : sorted_bindings()) {
        if (hiden_variable(e.name)) continue;
        std::string head = "\t" + e.name;
        // Names are padded to ten characters so that the operators line up: "abc" gets seven
        // spaces. A longer name is kept whole and pushes its operator to the right.
        if (e.name.size() < 10) head.append(10 - e.name.size(), ' ');
        // The operator tells the two sorts of binding apart: ":=" for an impure one, "==" for the
        // others.
        head += e.impure ? " := " : " == ";
        put(ch, head);
        // The value is read from its slot at this point and goes straight to the stream, so a
        // failure here leaves the earlier bindings already written.
        Printer::pffvalue(ch, Environnement::get_varidx(e.slot));
        std::fputc('\n', ch);
    }
    // The closing text is written even when no binding was listed.
    std::fputs("\n\n\n\n(* --- end of listing ---- *)\n\n\n", ch);
}

// Gives the names in the order of the listing; if all are hidden, the sequence is built from an
// empty vector.
Value list_var_in_seq() {
    std::vector<Value> names;
    for (const Entry& e : sorted_bindings())
        if (!hiden_variable(e.name)) names.push_back(Value::string(e.name));
    Type::TypeDescriptor* seq = Valeur::required_type("'seq", "listvar");
    return Valeur::make_seqarr(Kind::Seq, std::move(names), seq);
}

void init() {
    Global::register_version("$RCSfile: printer_term.cpp,v $", "$Revision: 1.8 $", "$Date: 2014-02-27 09:21:01 $");
}

}  // namespace Printer_term
