// The rewriting of the names of a term that an index binds (module Rebind).
//
// Four notations give names of their own a meaning inside ordinary terms:
// the pattern variables of transformation rules, those of patch rules, the
// declared options of a definition and the names a let binds.  Each holds
// an index from names to numbers and rewrites a term the same way: an
// identifier bound in the index becomes the notation's read of its number,
// an assignment to one the notation's write (or stays the assignment of
// the global), an abstraction's parameter hides its name in the body, and
// every other form is rebuilt from its rewritten parts.  Where the
// notations differ (what a parameter hides, the applications a notation
// takes over whole, what becomes of a closure, whether rebuilt nodes keep
// their annotation) a subclass of Rewriter says so.
//
// The walk only builds terms and looks names up, so the order in which it
// visits sub-terms is unobservable.  It walks a run of applications (a
// literal's "," or "::" or array elements) in a loop, and guards the stack
// at every node it recurses into, so a term too deep fails with the stack
// error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "vm/terme.h"

namespace Rebind {

using Terme::Term;
using Terme::TermP;

// Name to number, newest first: a lookup takes the first pair of the name.
using Index = std::vector<std::pair<std::string, int>>;

std::optional<int> lookup(const Index& index, std::string_view name);

// What the parameter of an abstraction hides in its body: every pair of its
// name, or only the first (a name bound twice then reads the older number).
enum class Hiding : uint8_t { EveryPair, FirstPair };

// An index hashed by name, for the many lookups of one rewriting or of one
// rule's compilation: a lookup costs the same however long the index is.
// An abstraction's parameter hides pairs of its name in its body through a
// Shadow, which shows them again when the walk leaves the body; nothing is
// copied.  The index must outlive the table.
class Table {
    struct Entry;

public:
    explicit Table(const Index& index);
    // What lookup finds in the index without the pairs hidden now.
    std::optional<int> find(std::string_view name) const;
    const Index& index() const { return *index_; }

    class Shadow {
    public:
        Shadow(Table& table, std::string_view name, Hiding hiding);
        ~Shadow();
        Shadow(const Shadow&) = delete;
        Shadow& operator=(const Shadow&) = delete;

    private:
        Entry* entry_ = nullptr;
        uint32_t shown_ = 0;
    };

private:
    static constexpr uint32_t kNone = UINT32_MAX;
    struct Entry {
        uint32_t first_shown;  // the position of the first pair not hidden, or kNone
        uint32_t last;         // the position of the last pair of the name
    };
    const Index* index_;
    std::unordered_map<std::string_view, Entry> entries_;
    // For each position, the position of the next pair of the same name.
    std::vector<uint32_t> next_;
};

class Rewriter {
public:
    virtual ~Rewriter() = default;

    TermP rewrite(const Index& index, const TermP& t) const;
    // The same through a table of the index that nothing hides now, for the
    // many terms of one index (the guards of a rule): the table is built
    // once, and shows the same pairs again when the rewriting returns.
    TermP rewrite(Table& table, const TermP& t) const;
    // The rewriting of t where it is applied to `applied` arguments at once
    // (the head of an application): the abstractions it begins with are the
    // redex's, not closures.  Hooks call it on the sub-terms of the forms
    // they take over.
    TermP walk(Table& table, const TermP& t, size_t applied) const;

protected:
    Rewriter(Hiding hiding, bool keep_annotations) : hiding_(hiding), keep_annotations_(keep_annotations) {}

    // A notation whose parameters hide every pair of their name, whose hooks
    // rebuild what they are given as it was (the defaults, annotations
    // kept) and whose read or write is all that changes a term can leave as
    // they are the terms where no name of the index is free: a nest of n
    // such notations (lets) then rewrites in time linear in n, not
    // quadratic.
    void keep_unbound() { keep_unbound_ = hiding_ == Hiding::EveryPair; }

    // An identifier bound to n.
    virtual TermP read(const Term& id, int n) const = 0;
    // An assignment to a name bound to n, its expression e rewritten.  By
    // default the assignment stays: it assigns the global of that name.
    virtual TermP write(const Term& update, TermP e, int n) const;
    // An application the notation rewrites as a whole, or null when it is
    // rebuilt from its rewritten head and arguments.
    virtual TermP whole(Table& table, const Term& app) const;
    // An abstraction, its body rewritten, that is not applied where it
    // stands: a closure, kept as it is by default.
    virtual TermP closure(TermP abs) const;

    // The annotation of a node rebuilt from t.
    Terme::Annot annotation(const Term& t) const { return keep_annotations_ ? t.annot : Terme::Annot{}; }

private:
    // An application that continues a run (Terme::run_operand), walked in a
    // loop down the run: a literal's run is as deep as it is long.
    TermP walk_run(Table& table, const TermP& t) const;

    Hiding hiding_;
    bool keep_annotations_;
    bool keep_unbound_ = false;
    // With keep_unbound, the hashes (Terme::name_hash) of the names of the
    // index being rewritten: a term where none is free, and without a Run
    // (which any rewriting expands), stays.
    mutable std::vector<size_t> index_names_;
    bool leaves(const Term& t) const;
};

}  // namespace Rebind
