/*
 * Turns words into lexer tokens through two hash tables, one for keywords and one for commands,
 * each filled from a constant array. Every lookup first folds its word to lower case and fetches
 * its table through an accessor that calls init when the table is missing, so no order of calls is
 * needed. The tables are not freed or changed once filled, which keeps a pointer from find_keyword
 * usable.
 */
#include "front/keyword.h"

#include "core/hash.h"

namespace Keyword {

namespace {

using Lexer::Tok;
using Table = Hash::Table<std::string, Tok>;

Table* keyword_table = nullptr;
Table* command_table = nullptr;

struct Entry {
    const char* word;
    Tok tok;
};

// Words must be in lower case here, as lookups search for folded text. Several words may share a
// token: fi and endif both give ENDIF, and type gives CONSTRAINT just as constraint does.
const Entry kKeywords[] = {
    {"abstract", Tok::ABSTRACT},     {"additive", Tok::PARALL},     {"and", Tok::ANDDEF},
    {"arrow", Tok::ARROW_SPEC},      {"as", Tok::AS},               {"case", Tok::CASE},
    {"collection", Tok::COLLECTION}, {"default", Tok::DEFAULT},     {"constraint", Tok::CONSTRAINT},
    {"delaunay", Tok::DELAUNAY},     {"do", Tok::DO},               {"elif", Tok::ELIF},
    {"else", Tok::ELSE},             {"endif", Tok::ENDIF},         {"eval", Tok::EVAL},
    {"endswitch", Tok::ENDSWITCH},   {"false", Tok::FALSE},         {"fi", Tok::ENDIF},
    {"flat", Tok::FLAT},             {"following", Tok::FOLLOWING}, {"for", Tok::FOR},
    {"foreach", Tok::FOREACH},       {"fun", Tok::FUN},             {"geoprox", Tok::GEOPROX},
    {"gbf", Tok::GBF},               {"if", Tok::IF},               {"in", Tok::IN},
    {"let", Tok::LET},               {"letcell", Tok::LETCELL},     {"nil", Tok::UNDEF},
    {"noflat", Tok::NOFLAT},         {"notflat", Tok::NOFLAT},      {"notin", Tok::NOTIN},
    {"of", Tok::OF},                 {"on", Tok::ON},               {"patch", Tok::PATCH},
    {"priority", Tok::PRIORITY},     {"proximal", Tok::PROXIMAL},   {"qmf", Tok::QMF},
    {"raise", Tok::RAISE},           {"record", Tok::RECORD},       {"return", Tok::RETURN},
    {"switch", Tok::SWITCH},         {"then", Tok::THEN},           {"to", Tok::TO},
    {"trans", Tok::TRANSFORM},       {"trans2", Tok::TRANSFORM2},   {"true", Tok::TRUE},
    {"try", Tok::TRY},               {"type", Tok::CONSTRAINT},     {"when", Tok::WHEN},
    {"while", Tok::WHILE},           {"with", Tok::WITH},
};

// Kept apart from the keywords because the same word can differ between them: type is TYPE as a
// command but CONSTRAINT as a keyword.
const Entry kCommands[] = {
    {"clear", Tok::CLEAR},     {"output", Tok::OUTPUT},    {"collection", Tok::COLLECTION},
    {"position", Tok::POSITION}, {"eval", Tok::EVAL},      {"quit", Tok::QUIT},
    {"exit", Tok::QUIT},       {"record", Tok::RECORD},    {"gc", Tok::GC},
    {"struct", Tok::STATE},    {"help", Tok::HELP},        {"state", Tok::STATE},
    {"include", Tok::INCLUDE}, {"run", Tok::RUN},          {"legal", Tok::LEGAL},
    {"set", Tok::SETPARAM},    {"compile", Tok::COMPILE},  {"trace", Tok::TRACE},
    {"list", Tok::LIST},       {"untrace", Tok::UNTRACE},  {"type", Tok::TYPE},
    {"version", Tok::VERSION},
};
// These counts make the build fail when a row is lost, or added without a change here.
static_assert(sizeof kKeywords / sizeof kKeywords[0] == 53);
static_assert(sizeof kCommands / sizeof kCommands[0] == 22);

// Folds only A to Z, whatever the locale, so LetCell becomes letcell and accented bytes pass
// unchanged.
std::string lower(const std::string& w) {
    std::string r = w;
    for (char& c : r)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return r;
}

Table& keywords_table() {
    if (!keyword_table) init();
    return *keyword_table;
}
Table& commands_table() {
    if (!command_table) init();
    return *command_table;
}

std::vector<std::string> words(const Table& t) {
    std::vector<std::string> r;
    t.iter([&](const std::string& w, Tok) { r.push_back(w); });
    return r;
}

}  // namespace

Lexer::Tok get_keyword(const std::string& word) { return keywords_table().find(lower(word)); }
const Lexer::Tok* find_keyword(const std::string& word) { return keywords_table().find_opt(lower(word)); }
Lexer::Tok get_commande(const std::string& word) { return commands_table().find(lower(word)); }

std::vector<std::string> keywords() { return words(keywords_table()); }
std::vector<std::string> commands() { return words(commands_table()); }

void init() {
    // One table stands for both, since they are created together; a later call returns without
    // adding the words twice.
    if (keyword_table) return;
    keyword_table = new Table(7);
    command_table = new Table(7);
    for (const Entry& e : kKeywords) keyword_table->add(e.word, e.tok);
    for (const Entry& e : kCommands) command_table->add(e.word, e.tok);
}

}  // namespace Keyword
