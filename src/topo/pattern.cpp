/*
 * Runs a compiled pattern as a chain of matchers over a topology: a matcher tests or binds at the
 * cursor, then calls its next_, so a match stands only if the rest of the chain succeeds too.
 * filtre looks for one match, collecting positions in the path and marking them used; when the
 * continuation fails, the positions just taken are given back. filtre_and_process carries a
 * callback down the chain instead, and the end matcher calls it with the collected path. Cursor,
 * used marks and variable slots live in the topology. Slots are not reset on failure, so a matcher
 * that reads one must follow the matcher that binds it.
 */
#include "topo/pattern.h"

#include <cstdio>
#include <typeinfo>

#include "coll/core_rec.h"
#include "coll/value_order.h"
#include "core/auxfct.h"
#include "core/dispatch_sig.h"
#include "core/failure.h"
#include "core/global.h"
#include "core/global_aux.h"
#include "core/interrupt.h"
#include "core/printer.h"
#include "topo/trace.h"
#include "vm/printer_term.h"

namespace Topology {

// ---- pattern_root ----

pattern_root::pattern_root(Slots slots, bool single)
    : slots_(std::move(slots)), single_(single), need_matched_value_(!slots_.empty()) {}

pattern_root::~pattern_root() = default;

// A kind of pattern that does not override the enumeration raises an error here, rather than
// passing for a pattern without matches.
void pattern_root::filtre_and_process(topology&, const topology::Callback&, Path&) const {
    throw Global::Erreur("Topology: filtre_and_process: not implemented for this kind of pattern");
}

// Signals by exception that the needed constants cannot be listed. The callers along a chain, such
// as cte_pattern1, do not catch it, so one such matcher makes the request fail for the whole
// chain.
Species pattern_root::required_species() const { throw DynamicPattern(); }

// Slots 0 and 3 give "^( 0 3)"; a matcher without variables gives "^()".
std::string pattern_root::string_var() const {
    std::string s = "^(";
    for (int i : slots_) s += ' ' + std::to_string(i);
    return s + ")";
}

void pattern_root::print() const {
    std::printf("%s\n", to_string().c_str());
    std::fflush(stdout);
}

// An empty slot list returns before the path is looked at, so an empty path is an error only when
// a variable is waiting for an element. Of a longer path, just the first position is stored.
void pattern_root::update_elem_variables_from_list(const Slots& slots, topology& t, PathView path) {
    if (slots.empty()) return;
    if (path.empty())
        throw Global::Erreur(Global::internal_error("Pattern.update_elem_variables", "an element variable of an empty path"));
    for (int s : slots) t.set_elt(s, path.front());
}

}  // namespace Topology

namespace Pattern {

namespace {

std::string shown(const Value& v) { return Printer::prsvalue2(v); }

std::string cursor_text(topology& t) { return t.prpos(t.cpos()); }

// Truncates path back to n entries after releasing the positions beyond.
void release_from(topology& t, Path& path, size_t n) {
    // The view points into path's own storage, so the positions must be released before the resize
    // drops them. With 5 entries and n = 3, the entries at indexes 3 and 4 are released.
    t.unuse_all(PathView(path.data() + n, path.size() - n));
    path.resize(n);
}

}  // namespace

// The separator precedes every item, the first included: with "<" and ">" around the items 1 and 2
// the text is "<, 1, 2>". r is dereferenced without a test, so it must not be null.
std::string relation_text(const Terme::Relation& r, const char* open, const char* close) {
    std::string s = open;
    for (const Value& d : *r) s += ", " + shown(d);
    return s + close;
}

// ---- the element step ----

bool element_step(const Topology::pattern_element& self, topology& t, Path& path) {
    // The position and the path length are saved now because the rest of the chain may move the
    // cursor and lengthen the path, and the undo below needs both.
    Pos p = t.cpos();
    size_t n = path.size();
    t.use(p);
    path.push_back(p);
    // Bound before the continuation runs, since a guard or a named step further down the chain may
    // read the variable.
    self.update_elem_variables(t, PathView(&p, 1));
    if (self.next()->filtre(t, path)) return true;
    // Just this step's own mark is undone: the matchers after it give back theirs before they
    // return false. The slot keeps its value until a later attempt overwrites it.
    t.unuse(p);
    path.resize(n);
    return false;
}

// There is no result to test here, so the undo is unconditional: after the continuation has
// enumerated everything, the element is released and acc is as on entry. A callback that wants to
// keep a path must therefore copy it.
void element_step_all(const Topology::pattern_element& self, topology& t, const Callback& k, Path& acc) {
    Pos p = t.cpos();
    t.use(p);
    self.update_elem_variables(t, PathView(&p, 1));
    acc.push_back(p);
    self.next()->filtre_and_process(t, k, acc);
    acc.pop_back();
    t.unuse(p);
}

// ---- end ----

void end_pattern::filtre_and_process(topology&, const Callback& k, Path& acc) const { k(acc); }

// ---- blank ----

bool blank_pattern::filtre(topology& t, Path& path) const {
    TOPO_TRACE("    ~~ blank_pattern: filtre pos: %s\n", cursor_text(t).c_str());
    TOPO_TRACE("    ~~ blank_pattern: use OK\n");
    return element_step(*this, t, path);
}

void blank_pattern::filtre_and_process(topology& t, const Callback& k, Path& acc) const {
    element_step_all(*this, t, k, acc);
}

std::string blank_pattern::to_string() const { return '_' + next_->to_string(); }
std::string blank_pattern::to_full_string() const { return '_' + string_var() + ' ' + next_->to_full_string(); }
// A matcher counts the elements it takes itself and leaves the rest to next_: a blank, a guard and
// a constant in a row give 1 + 0 + 1, plus whatever the end matcher reports.
int blank_pattern::minimal_path_length() const { return 1 + next_->minimal_path_length(); }

// ---- constants ----

namespace {

// equal_vyr_value, with two scalars (a constant against the elements of a
// line, tried at every start) compared as the value order compares them,
// without the dispatch.
bool equal_value(const Value& a, const Value& b) {
    // Both values must be of a kind the total order covers; a mixed pair goes through the dispatch
    // like two collections.
    if (Value_order::total_kind(a) && Value_order::total_kind(b)) return Value_order::compare(a, b) == 0;
    return Dispatch_sig::equal_vyr_value(a, b);
}

}  // namespace

bool cte_pattern1::filtre(topology& t, Path& path) const {
    TOPO_TRACE("    ~~ cte_pattern: filtre pos: %s\n", cursor_text(t).c_str());
    TOPO_TRACE("    ~~ cte_pattern: use OK\n");
    // The value is compared before anything is marked, so a mismatch leaves marks, slots and path
    // untouched and there is nothing to undo.
    if (!equal_value(value_, t.get_value_from_pos(t.cpos()))) return false;
    return element_step(*this, t, path);
}

void cte_pattern1::filtre_and_process(topology& t, const Callback& k, Path& acc) const {
    if (!equal_value(value_, t.get_value_from_pos(t.cpos()))) return;
    element_step_all(*this, t, k, acc);
}

// Only the plain constant: the matchers built on it search their own way.
bool cte_pattern1::apply_on_line(topology& t, bool keep_going, const Topology::compiled_rule& rule, int& count) const {
    // The exact type is tested because derived classes inherit this method; for them the && stops
    // before apply_by_value and the answer is false. The empty last argument says that no slot is
    // bound beforehand, where guarded_constant passes its own list.
    return typeid(*this) == typeid(cte_pattern1) && t.apply_by_value(*this, value_, keep_going, rule, count, {});
}

std::string cte_pattern1::to_string() const { return shown(value_) + next_->to_string(); }
std::string cte_pattern1::to_full_string() const {
    return shown(value_) + string_var() + " " + next_->to_full_string();
}
int cte_pattern1::minimal_path_length() const { return 1 + next_->minimal_path_length(); }
// One occurrence is added to what the rest of the chain requires, so two matchers for the constant
// 3 ask for a bag holding 3 twice.
Species cte_pattern1::required_species() const { return Core_bag::add_b(value_, next_->required_species()); }

cte_patternN::cte_patternN(Slots slots, Value v, int count, MatcherP fallback, MatcherP next)
    : pattern_element(std::move(slots), true, std::move(next)),
      value_(std::move(v)),
      count_(count),
      fallback_(std::move(fallback)) {
    // Refusing smaller counts when the matcher is built spares filtre from handling a run of one,
    // none or a negative number.
    if (count_ < 2)
        throw Global::Erreur(Global::internal_error("Pattern.cte_patternN", "a run of constants needs a count of 2 or more"));
}

bool cte_patternN::filtre(topology& t, Path& path) const {
    TOPO_TRACE("    ~~ cte_patternN: filtre pos: #%d %s\n", count_, cursor_text(t).c_str());
    // The fallback's result is returned without calling next_, so the fallback chain must itself
    // contain the continuation as well as the count_ single constants.
    if (!t.dispose_get_NvalueS_from_pos()) return fallback_->filtre(t, path);
    Pos p0 = t.cpos();
    // One request finds all count_ occurrences or none. When it finds none, nothing has been
    // marked yet and the step can simply fail.
    std::optional<topology::Found> r = t.get_NposS_from_pos(p0, count_, value_);
    if (!r) return false;
    size_t n = path.size();
    for (Pos p : r->positions) t.use(p);
    update_elem_variables(t, r->positions);
    // next_ starts from the cursor, so the cursor has to be moved to the place returned by the
    // search before the continuation is called.
    t.goto_(r->where);
    path.insert(path.end(), r->positions.begin(), r->positions.end());
    if (next_->filtre(t, path)) return true;
    // Undoes the run as a whole. With 2 positions in the path on entry and a count of 3, the path
    // had grown to 5 and is cut back to 2. The cursor returns to p0 because this step moved it
    // itself.
    release_from(t, path, n);
    t.goto_(p0);
    return false;
}

// The grouped search yields a single set of positions, which cannot serve an enumeration; the
// chain of single constants is walked instead, and it reaches the continuation by itself.
void cte_patternN::filtre_and_process(topology& t, const Callback& k, Path& acc) const {
    fallback_->filtre_and_process(t, k, acc);
}

std::string cte_patternN::to_string() const {
    return std::to_string(count_) + " " + shown(value_) + next_->to_string();
}
std::string cte_patternN::to_full_string() const {
    return std::to_string(count_) + " " + shown(value_) + string_var() + " " + next_->to_full_string();
}
int cte_patternN::minimal_path_length() const { return count_ + next_->minimal_path_length(); }
// Adds the whole run at once: a count of 3 asks for three occurrences of the value on top of what
// the rest needs.
Species cte_patternN::required_species() const {
    return Core_bag::addn_b(value_, count_, next_->required_species());
}

guarded_constant::guarded_constant(MatcherP chain, Value c, Slots bound)
    : chain_stand_in(std::move(chain)),
      value_(std::move(c)),
      bound_(std::move(bound)) {}

// Tries the search by constant first, telling it which slots are bound_. The chain's own search
// runs only when the first returns false, and both receive the same count.
bool guarded_constant::apply_on_line(topology& t, bool keep_going, const Topology::compiled_rule& rule,
                                     int& count) const {
    return t.apply_by_value(*chain_, value_, keep_going, rule, count, bound_) ||
           chain_->apply_on_line(t, keep_going, rule, count);
}

// ---- records ----

namespace {

// Turns the parsed form of a field test into the form Type_rec checks at match time, so that the
// conversion is done once per pattern and not once per element.
Type_rec::FieldSpec field_spec_of(const Terme::FieldSpec& s) {
    switch (s.kind) {
        case Terme::FieldSpecKind::FieldPresent: return Type_rec::FieldSpec::present();
        case Terme::FieldSpecKind::FieldAbsent: return Type_rec::FieldSpec::absent();
        case Terme::FieldSpecKind::FieldType: return Type_rec::FieldSpec::typed(s.v);
        case Terme::FieldSpecKind::FieldOther: return Type_rec::FieldSpec::of_constraint(nullptr);
        case Terme::FieldSpecKind::FieldEqual: return Type_rec::FieldSpec::equal(s.v);
        case Terme::FieldSpecKind::FieldNotEqual: return Type_rec::FieldSpec::differ(s.v);
    }
    // Reached only by a kind outside the cases above; the switch alone does not give every path a
    // return value.
    return Type_rec::FieldSpec::present();
}

}  // namespace

// Builds a list parallel to spec. For three fields of which only the second is named, by a
// variable in slot 4, the result is -1, 4, -1.
Slots record_slots(const Rebind::Table& table, const Terme::Filter& spec) {
    Slots out;
    out.reserve(spec.size());
    for (const Terme::FilterElt& e : spec) {
        if (!e.as_name) {
            // The -1 keeps the indexes aligned: record_pattern's constructor reads field_slots[i]
            // for spec[i] and takes a negative slot as a field without a variable.
            out.push_back(-1);
            continue;
        }
        std::optional<int> slot = table.find(*e.as_name);
        if (!slot)
            throw Global::Erreur(
                Global::internal_error("Pattern.record_pattern", "the variable " + *e.as_name + " has no slot"));
        out.push_back(*slot);
    }
    return out;
}

// field_slots must have an entry for each element of spec, as record_slots gives it; the index is
// not checked. The printed text is computed once here, since spec_ does not change afterwards.
record_pattern::record_pattern(Slots slots, const Terme::Filter& spec, const Slots& field_slots, MatcherP next)
    : pattern_element(std::move(slots), true, std::move(next)), spec_(spec) {
    for (size_t i = 0; i < spec_.size(); ++i) {
        const Terme::FilterElt& e = spec_[i];
        SpecField f;
        f.slot = field_slots[i];
        f.field = e.field;
        f.key = Value::symbol(Global::strip_backquote(e.field));
        f.spec = field_spec_of(e.spec);
        specfield_.push_back(std::move(f));
    }
    text_ = Printer_term::pat_to_string(Terme::recordpat(spec_));
}

// Tests the fields in the pattern's order and binds the named ones on the way. When a later field
// fails, the slots already set keep their values, so they mean something only after a true result.
bool record_pattern::check_and_bind_record(topology& t, Pos p) const {
    Value v = t.get_value_from_pos(p);
    // An element that is not a record is a plain mismatch, not an error; the test must also
    // precede the access to the record's contents below.
    if (!v.is(Kind::Rec)) return false;
    const Core_rec::T& c = Core_rec::of(v.as_coll());
    for (const SpecField& f : specfield_) {
        // Without a variable a yes or no is enough; the named case below needs get_field, which
        // also hands back the value.
        if (f.slot < 0) {
            if (!Type_rec::check_field(f.field, c, f.spec)) return false;
            continue;
        }
        Type_rec::FieldCheck r = Type_rec::get_field(f.key, c, f.spec);
        switch (r.kind) {
            case Type_rec::FieldCheck::Kind::FieldValue: t.set_immediate(f.slot, r.v); break;
            // The field meets its test but there is no value to bind, so the slot is left as it
            // was.
            case Type_rec::FieldCheck::Kind::Satisfied: break;
            case Type_rec::FieldCheck::Kind::Unsatisfied: return false;
        }
    }
    return true;
}

bool record_pattern::filtre(topology& t, Path& path) const {
    TOPO_TRACE("    ~~ record_pattern: motif %s filtre pos: %s\n", to_full_string().c_str(), cursor_text(t).c_str());
    TOPO_TRACE("    ~~ record_pattern: use OK\n");
    if (!check_and_bind_record(t, t.cpos())) return false;
    return element_step(*this, t, path);
}

void record_pattern::filtre_and_process(topology& t, const Callback& k, Path& acc) const {
    if (check_and_bind_record(t, t.cpos())) element_step_all(*this, t, k, acc);
}

std::string record_pattern::to_string() const { return text_ + next_->to_string(); }
std::string record_pattern::to_full_string() const { return text_ + string_var() + " " + next_->to_full_string(); }
int record_pattern::minimal_path_length() const { return 1 + next_->minimal_path_length(); }

// ---- guards ----

guarded_pattern::guarded_pattern(Slots slots, Slots used, Terme::TermP guard, CompiledTerm compiled, MatcherP next,
                                 Purity purity)
    : pattern_element(std::move(slots), true, std::move(next)),
      used_(std::move(used)),
      guard_(std::move(guard)),
      compiled_(std::move(compiled)),
      text_(Printer_term::term_to_string(guard_)),
      purity_(std::move(purity)) {}

// A boolean is read directly; another value goes through bool_from_val, which decides what counts
// as true. The guard's value is shown here when tracing is on.
bool guarded_pattern::truth(const Value& g) const {
    if (Global::trace_opt) [[unlikely]] {
        std::fputs("    ~~ guarded_pattern: guard = ", stdout);
        Printer::pffvalue(stdout, g);
        std::fputs("\n", stdout);
    }
    return g.is_bool() ? g.as_bool() : Auxfct::bool_from_val(g);
}

// A guard takes no element: next_ starts from the same cursor with the same path, and a failure on
// either side leaves nothing for this matcher to undo.
bool guarded_pattern::filtre(topology& t, Path& path) const {
    TOPO_TRACE("    ~~ guarded_pattern: motif %s filtre from pos %s\n", to_full_string().c_str(),
               cursor_text(t).c_str());
    if (!holds(t)) return false;
    return next_->filtre(t, path);
}

// A guard that does not hold just cuts this branch of the enumeration: k is not called and control
// returns to the matcher before, which goes on.
void guarded_pattern::filtre_and_process(topology& t, const Callback& k, Path& acc) const {
    Value g = compiled_.call(t);
    if (g.is_bool() ? g.as_bool() : Auxfct::bool_from_val(g)) next_->filtre_and_process(t, k, acc);
}

std::string guarded_pattern::to_string() const { return " //" + text_ + "//" + next_->to_string(); }
std::string guarded_pattern::to_full_string() const { return " //" + text_ + "//" + next_->to_full_string(); }
int guarded_pattern::minimal_path_length() const { return next_->minimal_path_length(); }

// ---- local definitions ----

binding_pattern::binding_pattern(Slots slots, Definitions defs, MatcherP next)
    : pattern_element(std::move(slots), true, std::move(next)), defs_(std::move(defs)) {}

// Every definition is evaluated before any is stored: a definition reads
// the slots as they were before the group.
void binding_pattern::bind(topology& t) const {
    // With x = 1 and y = 2, the group x := y, y := x gives x = 2 and y = 1; storing while
    // evaluating would give 2 for both.
    std::vector<Value> vs;
    vs.reserve(defs_.size());
    for (const auto& d : defs_) vs.push_back(d.second.call(t));
    for (size_t i = 0; i < defs_.size(); ++i) t.set_immediate(defs_[i].first, std::move(vs[i]));
}

bool binding_pattern::filtre(topology& t, Path& path) const {
    TOPO_TRACE("    ~~ binding_pattern: motif %s filtre from pos %s\n", to_full_string().c_str(),
               cursor_text(t).c_str());
    // The definitions must be stored before next_ runs, because the matchers after this one may
    // read them. They are evaluated again at each attempt, with the slots of that attempt.
    bind(t);
    return next_->filtre(t, path);
}

void binding_pattern::filtre_and_process(topology& t, const Callback& k, Path& acc) const {
    bind(t);
    next_->filtre_and_process(t, k, acc);
}

std::string binding_pattern::to_string() const { return " with some_bindings " + next_->to_string(); }
std::string binding_pattern::to_full_string() const { return " with some_bindings " + next_->to_full_string(); }
int binding_pattern::minimal_path_length() const { return next_->minimal_path_length(); }

// ---- named steps ----

update_pattern::update_pattern(Slots slots, int left, int right, MatcherP next)
    : pattern_element(std::move(slots), false, std::move(next)), left_(left), right_(right) {}

// Appends the positions of the left part, then those of the right: an element gives one position,
// a path all of its own. Left at position 7 and right covering 8 and 9 give 7, 8, 9. Both slots
// must have been bound earlier in the chain.
void update_pattern::step_path(topology& t, Path& out) const {
    using Tag = Topology::EnvEntry::Tag;
    const Topology::EnvEntry& a = t.get_env(left_);
    switch (a.tag) {
        // An immediate value or a lower topology is not a list of positions, so it cannot be part
        // of a step's path and stops the match with an error instead of failing it.
        case Tag::Immediate: throw Global::Erreur("Error: internal: immediate valuein update_pattern (a)");
        case Tag::DownTopo: throw Global::Erreur("Error: internal: dtopo value in update_pattern (a')");
        case Tag::EltColl: out.push_back(a.pos); break;
        case Tag::PathColl: out.insert(out.end(), a.path.begin(), a.path.end()); break;
    }
    // Kept just to choose the wording of the errors below, which tell whether the left part was an
    // element or a path.
    bool elt = a.tag == Tag::EltColl;
    const Topology::EnvEntry& b = t.get_env(right_);
    switch (b.tag) {
        case Tag::Immediate:
            throw Global::Erreur(elt ? "Error: internal: immediate value in update_pattern (b)"
                                     : "Error: internal: immediate valuein update_pattern (c)");
        case Tag::DownTopo:
            throw Global::Erreur(elt ? "Error: internal: dtopo value in update_pattern (b')"
                                     : "Error: internal: dtopo value in update_pattern (c')");
        case Tag::EltColl: out.push_back(b.pos); break;
        case Tag::PathColl: out.insert(out.end(), b.path.begin(), b.path.end()); break;
    }
}

bool update_pattern::filtre(topology& t, Path& path) const {
    TOPO_TRACE("    ~~ update_pattern: motif %s filtre from pos %s\n", to_full_string().c_str(),
               cursor_text(t).c_str());
    // The positions go to a local list, not to path: the matchers of the two parts have already
    // added them there, and a second copy would make the match contain them twice.
    Path step;
    step_path(t, step);
    update_path_variables(t, step);
    return next_->filtre(t, path);
}

void update_pattern::filtre_and_process(topology& t, const Callback& k, Path& acc) const {
    Path step;
    step_path(t, step);
    update_path_variables(t, step);
    next_->filtre_and_process(t, k, acc);
}

std::string update_pattern::to_string() const {
    return " //" + string_var() + " := " + std::to_string(left_) + ", " + std::to_string(right_) + "//" +
           next_->to_string();
}
std::string update_pattern::to_full_string() const {
    return " //" + string_var() + " := " + std::to_string(left_) + ", " + std::to_string(right_) + "//" +
           next_->to_full_string();
}
// Adds nothing, since the elements of the pair are counted by the matchers that take them.
int update_pattern::minimal_path_length() const { return next_->minimal_path_length(); }
Species update_pattern::required_species() const { return next_->required_species(); }

// ---- alternatives ----

or_pattern::or_pattern(Slots slots, bool single, MatcherP left, MatcherP right, MatcherP next)
    : pattern_element(std::move(slots), single, std::move(next)), left_(std::move(left)), right_(std::move(right)) {}

// Runs one alternative, binds the variables to the part of path it added (from index n on), then
// continues with next_. The alternative must therefore stop at its own end and leave its positions
// in path. If next_ fails, everything beyond n is released.
bool or_pattern::essai_pat(topology& t, const Topology::pattern_root& x, Path& path) const {
    size_t n = path.size();
    if (!x.filtre(t, path)) return false;
    Pos c = t.cpos();
    update_variables(t, PathView(path.data() + n, path.size() - n));
    if (next_->filtre(t, path)) return true;
    release_from(t, path, n);
    t.move(c);
    return false;
}

// Both alternatives start from the cursor the alternative started from: the
// first one may have moved it (a failed step leaves it on a neighbour).
bool or_pattern::filtre(topology& t, Path& path) const {
    TOPO_TRACE("    ~~ or_pattern: filtre\n");
    Pos c0 = t.cpos();
    // The draw settles only which side is tried first; the other is still tried when that one, or
    // the continuation after it, fails.
    bool left_first = Global::crandom(2) == 0;
    const Topology::pattern_root& first = left_first ? *left_ : *right_;
    const Topology::pattern_root& second = left_first ? *right_ : *left_;
    if (essai_pat(t, first, path)) return true;
    t.goto_(c0);
    return essai_pat(t, second, path);
}

std::string or_pattern::to_string() const {
    return left_->to_string() + " | " + right_->to_string() + next_->to_string();
}
std::string or_pattern::to_full_string() const {
    return '(' + left_->to_full_string() + " | " + right_->to_full_string() + ")" + string_var() +
           next_->to_full_string();
}
int or_pattern::minimal_path_length() const { return left_->minimal_path_length() + next_->minimal_path_length(); }

// ---- negation ----

bool not_pattern::filtre(topology& t, Path& path) const {
    TOPO_TRACE("    ~~ not_pattern: motif %s filtre from pos %s\n", to_full_string().c_str(), cursor_text(t).c_str());
    size_t n = path.size();
    // The rest of the chain has to match first, because the element to be left out is the first
    // one it adds to the path.
    if (!next_->filtre(t, path)) return false;
    // An empty addition would leave no position at index n to remove, so it is an error and not a
    // failed match.
    if (path.size() == n) throw Global::Erreur("Pattern: not_pattern: filtre: waiting for a non empty path");
    Pos p = path[n];
    TOPO_TRACE("    ~~ not_pattern: motif %s untag first pos %s\n", to_full_string().c_str(), t.prpos(p).c_str());
    t.force_unuse(p);
    // Removing the entry keeps the element out of the matched path while the later ones close up:
    // a path holding a, to which next_ adds p and q, ends as a, q.
    path.erase(path.begin() + static_cast<std::ptrdiff_t>(n));
    return true;
}

std::string not_pattern::to_string() const { return " ~" + next_->to_string(); }
std::string not_pattern::to_full_string() const { return " ~" + next_->to_full_string(); }
int not_pattern::minimal_path_length() const { return next_->minimal_path_length(); }

// ---- the single-element test ----

bool is_single_element(const Terme::NamedPatternP& p) {
    using Names = Terme::NamedPatternFold<bool>::Names;
    using OptName = Terme::NamedPatternFold<bool>::OptName;
    // The fold is built at the first call and shared by later ones. It works from the inside out:
    // the bool arguments are the answers already found for the sub-patterns.
    static const Terme::NamedPatternFold<bool> f = [] {
        Terme::NamedPatternFold<bool> g;
        g.blank = [](const Names&) { return true; };
        g.constant = [](const Names&, const Value&, int, const Terme::NamedPatternP&) { return true; };
        // A sequence is a path whatever its two sides are, so their answers are ignored.
        g.comma = [](const Names&, const Terme::Relation&, const OptName&, bool, bool) { return false; };
        g.undef = [](const Names&, const Terme::Relation&, const OptName&, bool, const Names&) { return false; };
        g.down = [](const Names&, bool, bool) { return false; };
        // A guard or a definition takes no element of its own, so the answer of the pattern it is
        // attached to passes through.
        g.guarded = [](const Names&, bool s, const Terme::TermP&) { return s; };
        g.binding = [](const Names&, bool s, const Terme::Bindings&) { return s; };
        g.or_ = [](const Names&, bool l, bool r) {
            // A variable on the alternative is bound either to an element or to a path, so both
            // sides must agree: a blank against a sequence gives true and false, and throws.
            if (l != r)
                throw Global::Erreur(
                    "Error: the two alternatives of a pattern must both take one element, or both a path");
            return l;
        };
        g.record = [](const Names&, const Terme::Filter&) { return true; };
        // A repetition counts as a path even when its body takes one element, because the number
        // of turns is not fixed by the body.
        g.iter = [](const Names&, const Terme::IterKind&, bool) { return false; };
        g.not_ = [](const Names&, bool s) { return s; };
        return g;
    }();
    return Terme::fold_named_pattern(f, p);
}

}  // namespace Pattern
