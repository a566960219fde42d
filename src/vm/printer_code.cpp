/*
 * Turns combinator code into text. prbcode walks a node recursively and appends to the caller's
 * string, while the other printing functions go through code_to_string and then write the result
 * to a stream or wrap it as a Value. The text is complete before the first byte is written, so a
 * walk that fails on the stack check leaves no partial output. Cupl nodes get a second switch on
 * their operator, and those with the wrong number of operands come out as an error text instead of
 * raising.
 */
#include "vm/printer_code.h"

#include "core/dispatch_sig.h"
#include "core/environnement.h"

namespace Printer_code {

using Combinatorise::CodeKind;
using Combinatorise::CuplOp;

namespace {

void put_int(std::string& buf, int n) {
    // The longest 32-bit value, -2147483648, takes 11 characters and the terminator, so 16 bytes
    // are enough.
    char t[16];
    std::snprintf(t, sizeof t, "%d", n);
    buf += t;
}

void join(std::string& buf, const std::vector<CodeP>& args, const char* sep) {
    for (size_t i = 0; i < args.size(); ++i) {
        // The separator goes before every element but the first, so an empty list adds nothing and
        // a single element stands alone.
        if (i) buf += sep;
        prbcode(buf, args[i]);
    }
}

}  // namespace

void prbcode(std::string& buf, const CodeP& c) {
    // The recursion is as deep as the code is nested, so the stack is checked at each node before
    // going further down.
    Global::check_stack();
    switch (c->kind) {
        case CodeKind::I: buf += "I"; return;
        case CodeKind::K: buf += "K"; return;
        case CodeKind::B: buf += "B"; return;
        case CodeKind::C: buf += "C"; return;
        case CodeKind::S: buf += "S"; return;
        case CodeKind::S4: buf += "S4"; return;
        case CodeKind::CApp:
            buf += '(';
            prbcode(buf, c->f);
            buf += ' ';
            prbcode(buf, c->a);
            buf += ')';
            return;
        // The body of an abstraction is held in f, the field that CApp uses for its function. An
        // abstraction over x whose body is Param x prints as "(x)[#x]".
        case CodeKind::CAbs:
            buf += '(';
            buf += c->name;
            buf += ")[";
            prbcode(buf, c->f);
            buf += ']';
            return;
        case CodeKind::Param: buf += '#'; buf += c->name; return;
        case CodeKind::GlobalName: buf += c->name; return;
        case CodeKind::Const: Dispatch_sig::uprbval(buf, c->value); return;
        case CodeKind::Cupl: break;
    }
    // Only Cupl gets this far, as the other kinds have returned. In the switch below, a break
    // means a malformed node and leads to the error text at the end, so a well-formed case must
    // return.
    const auto& args = c->args;
    switch (c->op) {
        case CuplOp::FBY:
            buf += "FBY<";
            put_int(buf, c->level);
            buf += "> ";
            join(buf, args, " ; ");
            buf += " YBF";
            return;
        case CuplOp::IF:
            if (args.size() != 3) break;
            buf += "IF<";
            put_int(buf, c->level);
            buf += "> ";
            prbcode(buf, args[0]);
            buf += " Then ";
            prbcode(buf, args[1]);
            buf += " Else ";
            prbcode(buf, args[2]);
            buf += " Fi";
            return;
        case CuplOp::Var:
            buf += Environnement::name_of_var(c->slot);
            buf += '<';
            put_int(buf, c->level);
            buf += '>';
            // Without operands only the name and level appear, as in "x<0>"; with operands a and b
            // the text is "x<0>@(a, b)".
            if (!args.empty()) {
                buf += "@(";
                join(buf, args, ", ");
                buf += ')';
            }
            return;
        // One node stands for a whole nest of binary applications of the same variable. With x at
        // level 0 and operands a, b, c, ChainRight gives "x<0>@(a, x<0>@(b, c))" and ChainLeft
        // gives "x<0>@(x<0>@(a, b), c)".
        case CuplOp::ChainRight:
        case CuplOp::ChainLeft: {
            // As the nested nodes print.
            std::string head = Environnement::name_of_var(c->slot);
            head += '<';
            put_int(head, c->level);
            head += ">@(";
            const ValueArray* k = c->constants.get();
            const size_t n = args.size() + (k ? k->elems.size() : 0);
            // Operands are numbered through args first and then the constants: with two args and
            // three constants, operand 3 is elems[1]. When k is null, n equals args.size() and the
            // second branch is not reached.
            auto operand = [&](size_t i) {
                if (i < args.size()) prbcode(buf, args[i]);
                else Dispatch_sig::uprbval(buf, k->elems[i - args.size()]);
            };
            if (c->op == CuplOp::ChainRight) {
                for (size_t i = 0; i + 1 < n; ++i) {
                    buf += head;
                    operand(i);
                    buf += ", ";
                }
                operand(n - 1);
                // Each of the n - 1 heads opened one parenthesis, and they all close together
                // after the last operand.
                buf.append(n - 1, ')');
                return;
            }
            // Nesting to the left puts all the heads before the first operand; each later operand
            // then closes one of them.
            for (size_t i = 1; i < n; ++i) buf += head;
            operand(0);
            for (size_t i = 1; i < n; ++i) {
                buf += ", ";
                operand(i);
                buf += ')';
            }
            return;
        }
        case CuplOp::Assign:
            if (args.size() != 1) break;
            buf += Environnement::name_of_var(c->slot);
            buf += '<';
            put_int(buf, c->level);
            buf += "> := ";
            prbcode(buf, args[0]);
            return;
        case CuplOp::LetRead:
        case CuplOp::LetAssign:
            // A read has just the operand printed inside "@( )"; an assignment has a second one,
            // the expression after ":=". The slot is printed as a number here, not looked up as a
            // variable name.
            if (args.size() != (c->op == CuplOp::LetRead ? 1u : 2u)) break;
            buf += "LET<";
            put_int(buf, c->level);
            buf += ">@(";
            prbcode(buf, args[0]);
            buf += ")[";
            put_int(buf, c->slot);
            buf += ']';
            if (c->op == CuplOp::LetAssign) {
                buf += " := ";
                prbcode(buf, args[1]);
            }
            return;
    }
    // The operands are still printed, separated by "/", so that the malformed node can be
    // recognised in the output.
    buf += "\nERROR: Cupl syntax: [";
    join(buf, args, "/");
    buf += "]\n\n";
}

std::string code_to_string(const CodeP& c) {
    std::string buf;
    prbcode(buf, c);
    return buf;
}

CodeP prcode(const CodeP& c) { return prfcode(stdout, c); }

// Hands back the code it was given, so a trace can be put around an expression without changing
// its result.
CodeP prfcode(FILE* ch, const CodeP& c) {
    std::string buf = code_to_string(c);
    std::fwrite(buf.data(), 1, buf.size(), ch);
    return c;
}

void prfcode2(FILE* ch, const CodeP& c) { prfcode(ch, c); }

Value prscode(const CodeP& c) { return Value::string(code_to_string(c)); }

void error_c(const CodeP& c) {
    std::string buf = "\nError: " + code_to_string(c) + "\n";
    std::fwrite(buf.data(), 1, buf.size(), stdout);
}

void init() {
    Global::register_version("$RCSfile: printer_code.cpp,v $", "$Revision: 1.5 $", "$Date: 2014-02-27 09:21:01 $");
}

}  // namespace Printer_code
