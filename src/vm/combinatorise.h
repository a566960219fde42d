// Combinator code and the translation of terms into it.
//
// Local identifiers become parameters, abstractions are then removed by
// bracket abstraction into I, K, B, C, S and S4, and whatever depends on the
// global environment or on evaluation order (reads and writes of global
// variables, conditionals, sequences) becomes an n-ary Cupl node carrying
// the number of abstractions that enclose it.  The shape of the code is
// observable (trace_input prints it, and it decides what is computed once
// when a function is built and what at each call), so the translation is
// kept exactly as designed.
#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/valeur.h"
#include "vm/terme.h"

namespace Let_env {
class Maker;
}

namespace Combinatorise {

enum class CodeKind : uint8_t { I, K, B, C, S, S4, CApp, CAbs, Param, GlobalName, Const, Cupl };
// ChainRight and ChainLeft stand for a run of two-argument applications of
// one variable, as a literal writes them, in one node: args x1 ... xn of
// ChainRight are f(x1, f(x2, ... f(xn-1, xn))), args x0 ... xn of ChainLeft
// f(... f(f(x0, x1), x2) ..., xn).  Every pass sees the same operands in the
// same order as in the nested nodes, which chain_nested gives back.
// LetRead and LetAssign are the read and the assignment of slot `slot` of a
// let's array, which the let's body would otherwise reach through '$delay
// and the let's accessor: args are the environment (the accessor), then,
// for LetAssign, the value assigned.
enum class CuplOp : uint8_t { IF, FBY, Var, Assign, ChainRight, ChainLeft, LetRead, LetAssign };

// The optimiser's two named combinators, which resolve to the builtin
// values themselves rather than to whatever the names are bound to.
enum class Builtin : uint8_t { None, B_K, S4_S };

struct Code;
using CodeP = Rc<Code>;

struct Code final : RcObj {
    const CodeKind kind;
    CuplOp op = CuplOp::IF;           // Cupl
    Builtin builtin = Builtin::None;  // GlobalName
    mutable bool optimal = false;     // known to be a fixed point of the optimiser
    int level = 0;                    // Cupl
    int slot = -1;                    // Cupl Var / Assign (a global), LetRead / LetAssign (a let's)
    // The arguments of the abstraction this node's code was written as (0
    // when it was none): how many its value is worth taking at once.
    int8_t lambda_args = 0;
    // A code translated apart, with no parameter of the abstractions around
    // it free and Cupl nodes that count only its own: bracket abstraction
    // takes it as a constant.
    bool closed = false;
    // What the node's code has nowhere inside, set by the builders from
    // the parts' own: the passes ask at every node, and walking the code
    // below each time would be a pass of its own.
    bool no_cupl = true;
    bool no_abs = true;
    bool no_param = true;
    // The part only some kinds have: a code of a large program is millions
    // of nodes, walked by every pass, and fits in fewer cache lines with one
    // field where three were.  Only the field of the node's kind is alive.
    union {
        std::string name;         // CAbs (parameter), Param, GlobalName
        Value value;              // Const
        std::vector<CodeP> args;  // Cupl
    };
    CodeP f, a;   // CApp: function, argument; CAbs: body in f
    // A ChainRight or ChainLeft of level 0 holds the values of the
    // constants that end its operands here, in order, after those in args.
    Rc<ValueArray> constants;
    mutable std::shared_ptr<const Terme::StringSet> fv_cache;

    explicit Code(CodeKind k);
    ~Code() override;
    bool is_combinator() const { return kind <= CodeKind::S4; }
};

// The six combinators are shared constants.
const CodeP& comb(CodeKind k);
inline const CodeP& I() { return comb(CodeKind::I); }
inline const CodeP& K() { return comb(CodeKind::K); }
inline const CodeP& B() { return comb(CodeKind::B); }
inline const CodeP& C() { return comb(CodeKind::C); }
inline const CodeP& S() { return comb(CodeKind::S); }
inline const CodeP& S4() { return comb(CodeKind::S4); }

CodeP capp(CodeP f, CodeP a);
CodeP cabs(std::string x, CodeP body);
CodeP param(std::string x);
CodeP global_name(std::string x);
CodeP builtin_name(Builtin b);  // "B_K" or "S4_S"
CodeP cst(Value v);
CodeP cupl(CuplOp op, int level, std::vector<CodeP> args, int slot = -1);

// The generic fold of a code.
template <class R>
struct CodeFold {
    std::function<R(const Value&)> v;
    std::function<R(const std::string&)> d;
    std::function<R(const std::string&)> p;
    std::function<R(const std::string&, R)> abs;
    std::function<R(R, R)> app;
    std::function<R(CuplOp, int, int, std::vector<R>)> cupl;  // operator, slot, level, folded args
    std::function<R()> i, k, b, c, s, s4;
};

template <class R>
R foldcode(const CodeFold<R>& f, const CodeP& c) {
    Global::check_stack();
    switch (c->kind) {
        case CodeKind::I: return f.i();
        case CodeKind::K: return f.k();
        case CodeKind::B: return f.b();
        case CodeKind::C: return f.c();
        case CodeKind::S: return f.s();
        case CodeKind::S4: return f.s4();
        case CodeKind::CApp: {
            R a = foldcode(f, c->a);
            R fn = foldcode(f, c->f);
            return f.app(std::move(fn), std::move(a));
        }
        case CodeKind::CAbs: return f.abs(c->name, foldcode(f, c->f));
        case CodeKind::Param: return f.p(c->name);
        case CodeKind::GlobalName: return f.d(c->name);
        case CodeKind::Const: return f.v(c->value);
        case CodeKind::Cupl: {
            std::vector<R> args;
            args.reserve(c->args.size());
            for (const CodeP& x : c->args) args.push_back(foldcode(f, x));
            return f.cupl(c->op, c->slot, c->level, std::move(args));
        }
    }
    return f.i();
}

// The Param names free in a code (cached per node).
const Terme::StringSet& code_free_vars(const CodeP& c);
bool is_free_in(const std::string& x, const CodeP& c);
// No Cupl node inside.
inline bool simple(const CodeP& c) { return c->no_cupl; }
// No CAbs node inside: propage leaves such a code as it is.
inline bool abs_free(const CodeP& c) { return c->no_abs; }

// The operand of c that continues a run of applications of c's own
// variable (Runs): the last, or else the first, when it is a Cupl Var node
// of the same slot, level and number of arguments; for a sequence, the
// last when it is a sequence of the same level and number of operands (a
// nest of statements, as deep as it is long); -1 otherwise.
int run_operand(const CodeP& c);

// The nested Var nodes that a ChainRight or ChainLeft node stands for.
CodeP chain_nested(const Code& c);

// CApp(...CApp(head, a1)..., an); at least one argument.
CodeP make_app(CodeP head, const std::vector<CodeP>& args);

// The parameters in scope where a term is translated, a count per name
// (an abstraction may hide an outer one of the same name): entering an
// abstraction copies nothing, and a name is looked up at once however deep
// the nest, so a function of n parameters translates in linear time.
//
// The environment of a let kept in an enclosing let's array is no
// parameter: its name stands for the enclosing one's, its slots offset.
//
// A closure made in a let's scope may copy the slots it reads when no
// assignment writes them (see translate): its translation reads the copy
// of slot k of environment env from the parameter copy_name(env, k).
class Locals {
public:
    struct Alias {
        std::string env;
        int offset;
    };
    bool has(const std::string& x) const { return count_.find(x) != count_.end(); }
    void enter(const std::string& x) { ++count_[x]; }
    void leave(const std::string& x) {
        auto it = count_.find(x);
        if (--it->second == 0) count_.erase(it);
    }
    const Alias* alias_of(const std::string& x) const {
        auto it = aliases_.find(x);
        return it == aliases_.end() ? nullptr : &it->second;
    }
    void alias(const std::string& x, Alias a) { aliases_.insert_or_assign(x, std::move(a)); }
    void unalias(const std::string& x) { aliases_.erase(x); }

    // The lets whose environments are in scope (a parameter or an alias),
    // by environment name, with the function that tells their slots.
    void enter_let(const std::string& env, const Let_env::Maker* m) { lets_.insert_or_assign(env, m); }
    void leave_let(const std::string& env) { lets_.erase(env); }
    const Let_env::Maker* let_of(const std::string& env) const {
        auto it = lets_.find(env);
        return it == lets_.end() ? nullptr : it->second;
    }
    bool in_let_scope() const { return !lets_.empty(); }

    static std::string copy_name(const std::string& env, int k);
    // The reads of env's slots are those of copies, parameters in scope.
    void copy_from(const std::string& env) { copied_envs_.insert(env); }
    bool copies_from(const std::string& env) const { return copied_envs_.count(env) != 0; }

    // The lets of the term being translated that the translation alone
    // holds (a term handed over to it): once a let's values are
    // translated, their terms can go.  They are as many as the lets of a
    // nest: a sorted array holds them, where a set had a node apiece to
    // allocate, reach cold and free.
    void own(std::vector<const Terme::Term*> lets) {
        owned_ = std::move(lets);
        std::sort(owned_.begin(), owned_.end());
    }
    bool owns(const Terme::Term* let) const { return std::binary_search(owned_.begin(), owned_.end(), let); }

    // How many closures translated so far may hold the environment of a
    // let in scope.
    size_t holders() const { return holders_; }
    void note_holder() { ++holders_; }

private:
    std::unordered_map<std::string, int> count_;
    std::unordered_map<std::string, Alias> aliases_;
    std::unordered_map<std::string, const Let_env::Maker*> lets_;
    std::unordered_set<std::string> copied_envs_;
    std::vector<const Terme::Term*> owned_;
    size_t holders_ = 0;
};

CodeP translate(int level, Locals& locals, const Terme::TermP& t);
// Whether a let's body reads and assigns its names through the nodes of
// LetRead and LetAssign (not under the trace parameters).
bool let_nodes();
// Bracket abstraction.  A code handed over (held by the call alone) is
// taken apart as it is rebuilt, each part freed once abstracted, so that a
// large code and its abstraction are never both alive whole.
CodeP propage(CodeP c);
CodeP fonctorise(const std::string& x, CodeP c);
// t is let go of before its translation is abstracted.
CodeP term2bytecode(Terme::TermP t);
// How many warnings translations have printed so far (an assignment to a
// local name assigns the global of that name): a caller that would reuse a
// translation's result must know whether translating again would print.
long warnings_printed();

void init();

}  // namespace Combinatorise
