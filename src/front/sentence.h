// What the parser returns for one sentence, executed by the loop.
#pragma once

#include <string>
#include <vector>

#include "vm/terme.h"

namespace Type {
struct TypeDescriptor;
}

namespace Eval {

enum class SentenceKind : uint8_t {
    Cquit,             // quit, exit
    Cnothing,          // ";;" alone
    Chelp,
    Clegal,
    Clist,
    CVersion,
    Cpositionprinter,  // position
    Cgc,
    Carrowdef,         // no sentence makes it
    Ctypedecl,         // no sentence makes it
    Ctypedecls,        // type declarations, registered while they are parsed
    Ctype,             // type (1), collection (2), record (3)
    Ccompil,           // compile
    Cset,              // set NAME := term
    Cclear,
    Ceval,             // an expression, or eval
    Ctrace,            // names, last written first
    Cuntrace,          // names, last written first
    Cinclude,          // the file name, computed while the sentence is parsed
    Cexp,              // an arrow declaration
    Coutput,
};

struct Sentence {
    SentenceKind kind = SentenceKind::Cnothing;
    std::vector<Type::TypeDescriptor*> types;  // Ctypedecl (one), Ctypedecls
    int number = 0;                            // Ctype
    bool flag = false;                         // Coutput
    std::string text;                          // Ccompil (the string), Cinclude (the file)
    std::string name;                          // Ccompil, Cset, Cclear
    std::vector<std::string> names;            // Ctrace, Cuntrace
    Terme::TermP term;                         // Ccompil, Cset, Ceval
};

}  // namespace Eval
