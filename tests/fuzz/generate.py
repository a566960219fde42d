"""Generators of hostile VYR programs.

Four kinds of input, each a function of a random.Random and the builtin
names of the interpreter under test:
  - token soup: random runs of every lexeme the language has, literals of
    every kind with their extreme and malformed forms, NUL and Latin-1
    bytes, unbalanced brackets, open comments and strings, stray ";;" and
    "!" commands;
  - programs drawn from the grammar (src/front/parser.yy), well formed but
    of random shape, with literals from the same tables;
  - every builtin called with values of every kind (VALUES), whole, partly
    applied and passed to the higher-order builtins;
  - mutations of the script tests (tests/vyr), spans deleted, repeated,
    swapped or spliced, literals replaced, bytes flipped.

Teaching the fuzzer a new kind is adding rows to the tables below: a literal
form to LITERALS (or to COLLECTION_FORMS when it holds expressions), a
value of it to VALUES, its keywords to KEYWORDS.  Builtin names are read from the binary itself
(builtin_names in fuzz.py); names that would leave the sandbox or wait
for ever are in UNSAFE_NAMES and never generated.
"""
import random

# ---- tables -------------------------------------------------------------------------

# Literal forms: each entry is a text, or a function of the random source
# that makes one.  Extremes and malformed forms on purpose.
INTS = ["0", "1", "2", "7", "10", "42", "255", "1000", "65536", "1073741823", "1073741824", "2147483647",
        "2147483648", "4294967296", "99999999999999999999", "000000", "-1", "-1073741824"]
BASED = ["0x0", "0xff", "0x3FFFFFFF", "0x40000000", "0x7FFFFFFF", "0x80000000", "0xFFFFFFFFFF", "0xg", "0x",
         "0o7", "0o777", "0o17777777777", "0o20000000000", "0o8", "0b0", "0b101", "0b2",
         "0b" + "1" * 31, "0b" + "1" * 32]
REALS = ["0.", "0.0", "1.5", "-2.5", "3.14159", "1e10", "1e308", "1e309", "1e-308", "1e-400", "2.5E+3", "1.e5",
         "1.5e", "1e", "1.0e-", "123456789012345678901234567890.0", "inf", "infty", "infinity", "nan",
         "0.1e99999"]
ESCAPES = ["\\n", "\\t", "\\r", "\\b", "\\\\", "\\\"", "\\'", "\\x41", "\\xE8", "\\xff", "\\xZZ", "\\x4", "\\101",
           "\\377", "\\400", "\\999", "\\q", "\\", "\\0", "\\u00e8"]
WORDS = ["a", "x", "y", "f", "g", "s", "abc", "x1", "_a", "a_b", "A", "Z9", "?q", "a!", "a'b", "ab" * 40]
# Names the parser creates for itself; users cannot type them, but the
# bytes can be sent.
GENERATED = ["$letenv_1", "\xa7raise_BreakTransformation", "$fore1_3", "\xa7id_switch_2"]


def string_literal(r):
    parts = []
    for _ in range(r.randrange(0, 5)):
        c = r.random()
        if c < 0.4:
            parts.append(r.choice(WORDS))
        elif c < 0.7:
            parts.append(r.choice(ESCAPES))
        elif c < 0.8:
            parts.append(chr(r.randrange(0x80, 0x100)))
        elif c < 0.85:
            parts.append("\0")
        else:
            parts.append(r.choice([" ", "\n", "(*", "*)", ";;", "!", "'"]))
    text = '"' + "".join(parts)
    return text if r.random() < 0.05 else text + '"'


def symbol_literal(r):
    return "`" + r.choice(WORDS)


def quoted_name(r):
    return "'" + r.choice(WORDS)


# Right-hand sides asking for the neighbourhood of a pattern variable.
NEIGHBOUR_FORMS = ["neighbors({})", "neighborspos({})", "size(neighbors({}))", "'neighbors({})",
                   "neighbors_fold((\\v. \\a. a), 0, {})", "neighborspos_fold((\\v. \\a. v), 0, {})",
                   "neighbors_exists((\\v. true), {})", "neighbors_forall((\\v. false), {})",
                   "ccells({}, 1)", "icells({}, 0)", "faces({})", "cofaces({})", "ccells_fold((\\v. \\a. a), 0, {}, 0)",
                   "neighbor((\\v. v), {})", "pos({})", "left({})", "rightq({})",
                   # The consumers of a field's neighbourhood, read from its topology.
                   "fold((\\v, a. v + a), 0, neighbors(self, pos({})))", "count(1, neighbors(self, pos({})))",
                   "member({}, neighbors(self, pos({})))", "size(neighbors(self, pos({})))",
                   "fold((\\v, a. a / v), 1.5, neighbors(self, pos({})))"]


def acell_literal(r):
    return "/" + r.choice(["0", "1", "3", "99", "1073741824", "99999999999"]) + "/"


def undef_literal(r):
    return r.choice(["<undef>", "<undef:why>", "<undef:" + r.choice(WORDS) + ">", "<undef:", "nil"])


def generator_literal(r):
    w = r.choice(WORDS[:8])
    return r.choice(["|" + w + ">", "<" + w + "|", "<" + w + ">"])


def char_escape(r):
    return "'\\" + r.choice(["n", "x", "\\", "'", "\0", "\xe8"]) + "'"


LITERALS = [
    lambda r: r.choice(INTS),
    lambda r: r.choice(BASED),
    lambda r: r.choice(REALS),
    string_literal,
    symbol_literal,
    quoted_name,
    acell_literal,
    undef_literal,
    generator_literal,
    char_escape,
    lambda r: r.choice(["true", "false"]),
]

# Forms that hold expressions; "{}" stands for an expression.
COLLECTION_FORMS = [
    "({}, {})", "({}, {}, {})", "[| |]", "[| {} |]", "[| {}, {} |]", "{| {} @ {} |}",
    "{| {} @ {}, {} @ {} |}", "seq:()", "():seq", "set:({})", "bag:({}, {})", "#3 1", "#0 `a", "#2 \"s\"",
    "{}.x", "{}.(0)", "{}.`a", "{}::{}", "{} # {}", "^x",
    "array:({})", "():array", "set:()", "nothing:()", "{| {} = {}, {} @ {} |}:seq", "array:{| {} = {} |}",
    "{| |}:nothing", "[| {} == {}, {} |]",
    "{ a = {}, b }", "{ `k = {}, a = {} }", "NEWS:{| {} @ <East>, {} @ |North> |}",
    "T2:{| {} @ <T2: a>, {} @ <T2: b>, {} @ <T2: a + b> |}", "Moore:{| {} @ <NE> |}",
    "{}.a := {}", "set_field({}, `a, {})", "{} following |East>",
    # Builders that run inside one builtin, over a count or the occurrences
    # of a bag that the program chooses (Ctrl-C must stop them).
    "iota({}, set:())", "iota({}, bag:())", "iota({}, gab:())", "{} * bag:(({}))", "setify({} * bag:(({})))",
    "map(abs, {} * bag:((1)))", "setify(iota({}, seq:()))", "bagify(iota({}, seq:()))", "sort(sub, iota({}, seq:()))",
    # Searches whose results can outgrow memory: the occurrences of n
    # isolated vertices in themselves (n!).
    "(let c = fold((\\i, a. a + achain:{| new_vertex(0) = i |}), achain:(), iota({}, seq:())) in size(trans_of(c)(c)))",
    "[ ]", "[ a := {} ]", "[ a := {} :> b, c ; b := {} ; c ]", "[ a :> a ; ]", "[ (`x) := {} :> (`y) ]",
    "[ ({}) := {} :> ({}) ]", "[ a := {} ; a := {} ]",
    "achain:()", "achain:({})", "achain:{| {} = {} |}", "achain:{| /1/ = {}, /2/ = {} |}", "{} * /1/",
    "faces({})({})", "icells({}, {})({})", "new_acell({}, {}, {})", "new_edge({}, {})",
    # Cells cut out of the complex, loop edges among them.
    "delete_incidence({})", "delete_incidence_force({})", "{} / {}",
    "(let v = new_vertex(0) in let e = new_edge(v, {}) in (delete_incidence_force(v) ; achain:{| e = {} |}))",
    # Cell specifications of patch right-hand sides.
    "({}) : [ ]", "({}) : [d = {}, v = {}]", "({}) : [faces = {}, rcofaces = ({}, {}), val = nil]",
    "({}) : [f = {}, face = {}]", "({}) : [colour = {}]", "{} : [ ]", "{} + ({}) : [dim = {}]",
    "letcell c({}) in {} * c end", "letcell c({}, {}) and d({}, c, {}) in {} * c + nil * d end",
    "letcell c({}, {}, {}, {}, {}) in ({}) * c + {} * x end", "letcell c({}) and c({}) in {} * c end",
    "letcell c({}, {}, {}, {}) in {} * c end",
    # Quasi-manifolds of the declared type Q.
    "Q:{| {} = {} |}", "qmfify({}, Q:())", "qmfify({}, {})(Q:())", "faces(Q:())({})", "icells(Q:(), {})({})",
    "trans <{}, 1> { x => x } (Q:())", "shape({})({})",
    # Directed cells and chains.
    "new_dvertex({})", "new_dcell({}, {}, {}, {}, {})", "new_edge(new_dvertex({}), {})", "rfaces({})",
    "closure({})", "rstar({})", "pneighbors({}, {})", "prneighbors({}, {})", "common_rfaces({}, {})",
    "common_icells({}, {}, {})", "(rclosure({}))({})", "(common_prneighbors({}, {}, {}))({})",
    "{} * new_dvertex(0)", "dchain:()", "dchain:({})", "dchain:{| {} = {} |}", "mapD({}, {}, {})",
    "foldD_indexed({}, {}, {}, {})", "trans <{}, {}> { x, y => ({}, {}) } ({})",
    # Searches of a template chain's shape.
    "trans_of({})({})", "trans_of({}, {})({})", "trans_of(true, achain:{| {} = {} |})({})",
    "trans_of(achain:{| new_edge({}, {}) = {} |})({})", "trans_of({} * new_edge(new_dvertex({}), {}))({})",
    # Geometric graphs, of the types that GRAPH_DECLARATIONS declare.
    "D:()", "P:()", "GP:()", "delaunayfy(D:(), {})", "delaunayfy(DV:(), ({}, {}) :: (1, 0) :: (0, 1) :: seq:())",
    "join(P:(), ({}, {}))", "cons({}, P:())", "join(GP:(), ({}, {}) :: seq:())", "cons({}, GR:())",
    "remove({}, {})", "replace({}, {}, {})", "voronoi({}, {})", "area({})",
    # Numbers of every kind, and bools, under the value order.
    "compare(bintof({}), {})", "setify(({}, bintof({}), nan, true, 1.5))", "bagify((bintof({}), {}, 2.5, false))",
    "sort((\\x, y. compare(x, y)), ({}, bintof({}), {}, nan, -0.0))", "member({}, set:(bintof(7), 1.5, 1000000))",
    # Streams under the value order.
    "compare(run((\\x. x), {}), run((\\x. x), {}))", "setify((run((\\x. x), {}), run((\\x. {}), 0), {}))",
    "sort((\\x, y. compare(x, y)), (run((\\x. x), {}), {}, run((\\x. x), {})))",
    # Values made to hold themselves, then walked.
    "(let f = NEWS:{| {} @ <East> |} in (set_pos(f, |West>, f); f == {}))",
    "(let a = [| {} |] in (set_pos(a, 0, a); compare(a, {})))",
    "(let v = new_vertex(0) in let c = achain:{| v = {} |} in (set_pos(c, v, c); c === {}))",
    "(let s = run((\\x. x), {}) in (set_pos(s, `data, s); setify((s, {}, s))))",
]

# The types of the geometric graph values, declared in some inputs.
GRAPH_DECLARATIONS = [
    "delaunay(2) D = \\x. x;;", "delaunay(2, true) DV = \\x. x;;", "delaunay(1) DL = \\x. x;;",
    "proximal P = \\a, b. a == b;;", "proximal PT = \\a, b. true;;",
    "geoprox GP (2, 1.0) = \\x. x;;", "geoprox GR ((3, 0), 0.5, 1.0 / 0.0) = \\x. [| x, x |];;",
    "geoprox GN (1, 2, 3) = \\x. [| x |];;",
]

# One value of each kind a builtin may meet, as source text: every builtin
# is called with these, one to three at a time.  A new kind adds its rows.
VALUES = ["0", "1", "-7", "max_int", "min_int", "0x7FFFFFFF", "2.5", "-0.0", "1e308", "infinity", "nan",
          "true", "false", '""', '"abc"', '"\\xE8\\0"', "`s", "'x", "<undef>", "<undef:why>", "bintof(3)",
          "bintof(max_int) * bintof(max_int)", "(1, 2, 3)", "(1, `a, \"b\")", "seq:()", "():seq", "#3 0",
          "[| |]", "[| 1, 2 |]", "[| (1, 2), (3, 4) |]", "set:(1, 2)", "bag:(1, 1)", "ring:(1, 2)",
          "{| 1 @ 0 |}", "(\\x. x)", "(\\x. \\y. y)", "(fun x -> (x, x))", "add", "map", "/0/", "/1/",
          "((1, 2), (3, 4))", "(((((1)))))", "(trans { x, y => y, x })", "(trans ( x => x + 1 ))",
          "{}", "{ a = 1, b }", "RED", "<East>", "|North>", "<NE|", "NEWS:{| 1 @ <East> |}", "Moore:{| |}",
          "[ ]", "[ a := 1 :> b, b ; b := 2 :> a ; c ]", "[ x :> x ]",
          "new_vertex(0)", "new_edge(new_vertex(0), new_vertex(0))", "achain:()", "achain:{| /1/ = 1 |}",
          "achainify((1, 2, 3))", "boundary(new_edge(new_vertex(0), new_vertex(0)))", "(\\d. \\x. \\y. 0)",
          "(let v = new_vertex(0) in new_edge(v, v))",
          "(let v = new_vertex(0) in let e = new_edge(v, v) in (delete_incidence_force(v) ; achain:{| e = 1 |}))",
          "new_gmap(0)", "add_edge(new_gmap(0))", "add_volume(new_gmap(0))", "Q:()",
          "qmfify(achainify((1, 2, 3)), Q:())",
          "new_dvertex(0)", "new_edge(new_dvertex(0), new_dvertex(0))", "\"x\" * new_dvertex(0)", "dchain:()",
          "map((\\x. 1), \"\" * new_edge(new_dvertex(0), new_dvertex(0)))",
          "hd(faces(new_edge(new_dvertex(0), new_dvertex(0))))", "faces(\"\" * new_dvertex(0))",
          "trans_of(achain:{| new_vertex(0) = 1 |})", "trans_of(true, \"\" * new_edge(new_dvertex(0), new_dvertex(0)))",
          "delaunayfy(D:(), (0, 0) :: (2, 0) :: (0, 2) :: (2, 3) :: (1, 1) :: seq:())",
          "delaunayfy(DV:(), (0, 0) :: (2, 0) :: (0, 2) :: (2, 3) :: (1, 1) :: seq:())",
          "delaunayfy(DL:(), (3, 1, 2))", "join(P:(), (1, 2, 1))", "join(PT:(), (1, 2, 3))",
          "join(GP:(), (0, 0) :: (0.5, 0.5) :: (3, 3) :: seq:())", "join(GR:(), (0.1, 1.4, -7.0))", "GN:()",
          "set:(bintof(7), 1.5, 1000000, true, nan)", "bag:(bintof(-9), nan, true, 2.5, 3, bintof(3))",
          "run((\\x. x), 0)",
          # Values that hold themselves, of every kind a program changes in place.
          "(let a = [| 0, 1 |] in (set_pos(a, 0, a); a))", "(let f = NEWS:{| 1 @ <East> |} in (set_pos(f, |West>, f); f))",
          "(let v = new_vertex(0) in let c = achain:{| v = 1 |} in (set_pos(c, v, c); c))",
          "(let s = run((\\x. x), 0) in (set_pos(s, `data, s); s))",
          "(let a = [| 0 |] in let q = a::(1::seq:()) in (set_pos(a, 0, q); q))"]

# Quasi-manifolds of the declared type Q that patches are applied to: empty,
# cells without their faces, a triangle and a pair of triangles on one edge
# with every cell held, and a triangle revalued cell by cell.
TRIANGLE = "(let a = new_vertex(0) in let b = new_vertex(0) in let c = new_vertex(0) in let e = new_edge(a, b) in "
QMF_PATCH_TARGETS = [
    "Q:()", "qmfify(achainify((1, 2, 3)), Q:())",
    TRIANGLE + "qmfify(achain:{| a = 1, b = 2, c = 3, e = 4, new_face(e, new_edge(b, c), new_edge(c, a)) = 5 |}, Q:()))",
    TRIANGLE + "qmfify(achain:{| new_face(e, new_edge(b, c), new_edge(c, a)) = 5, new_face(e, new_edge(b, "
    "new_vertex(0)), new_edge(new_vertex(0), a)) = 6 |}, Q:()))",
    "map_indexed((\\x, v. dimension(x)), " + TRIANGLE + "qmfify(achain:{| new_face(e, new_edge(b, c), "
    "new_edge(c, a)) = 5 |}, Q:())))",
]

# Right-hand sides that rewrite the cells of a quasi-manifold around the
# matched cell x.
QMF_RHS = [
    "letcell m(0) and h(1, (m, hd(faces(pos(x))))) in 1 * m + 2 * h end",
    "letcell t(2, faces(pos(x)), hd(cofaces(pos(x)))) in x * t end",
    "letcell m(0) and h(1, (m, hd(icells(pos(x), 0)))) and t(2, (h, hd(icells(pos(x), 1))), "
    "hd(icells(pos(x), 3))) in 1 * m + 2 * h + 3 * t end",
    "(pos(x)) : [v = x]", "(hd(faces(pos(x)))) : [ ]",
]

# Labelled graphs that patches are applied to: loops, repeated edges, nodes
# without a value or an edge, and the empty graph.
GRAPH_PATCH_TARGETS = ["[ ]", "[ a := 1 :> b, b ; b := 2 :> a ; c ]", "[ x :> x ]",
                       "[ a := 1 :> b ; b := 2 :> c ; c := 3 :> a ]", "[ a := `s :> a, b, a ; b := (1, 2) ]",
                       "map((\\x. x + 1), [ a := 1 :> c ; b := 2 :> c ; c := 3 :> a, b ])"]

# Streams played, paused and stopped from the steps of other streams, one
# of them running a patch over an abstract chain, up to the end of the
# input (which stops every thread, also the ones the steps keep starting).
STREAM_SENTENCES = [
    "s := run((\\x. x + 1), 0) ; set_pos(s, `delay, 0.0) ; 0;;",
    "s := run((\\x. ((patch ( x : [dim = 0] => x * 10 ))(achain:{| new_vertex(0) = x |}) ; x + 1)), 0) ; 0;;",
    "k := run((\\x. (stop(s) ; play(s) ; pause(s) ; play(s) ; x + 1)), 0) ; set_pos(k, `delay, 0.0) ; 0;;",
    "k2 := run((\\x. (pause(s) ; stop(k) ; play(k) ; play(s) ; x + 1)), 0) ; set_pos(k2, `delay, 0.0) ; 0;;",
]

# Sentences whose values can outgrow memory: every result of one step of a
# rule over a long sequence, a fixpoint whose value doubles.
MEMORY_SENTENCES = [
    "trans Pairs = { x, y => x + y } ;; size(Pairs[strategy = `relation](iota(30000, seq:())));;",
    "fun grow(s) = s + s ;; size(grow[fixpoint](\"a\"));;",
    "fun grow(s) = s + s ;; size(grow[fixpoint]((1, 2)));;",
]

KEYWORDS = ["abstract", "additive", "and", "arrow", "as", "case", "collection", "default", "constraint",
            "delaunay", "do", "elif", "else", "endif", "eval", "endswitch", "false", "fi", "flat", "following",
            "for", "foreach", "fun", "geoprox", "gbf", "if", "in", "let", "letcell", "nil", "noflat", "notflat",
            "notin", "of", "on", "patch", "priority", "proximal", "qmf", "raise", "record", "return", "switch",
            "then", "to", "trans", "trans2", "true", "try", "type", "when", "while", "with", "begin", "end"]
COMMANDS = ["clear x", "output 1", "collection", "position", "eval 1", "quit", "exit", "record", "gc",
            "struct", "help", "state", "include \".\"", "include \"no_such_file.vyr\"", "include 3", "run",
            "legal", "set trace_input := true", "set trace_opt := true", "set trace_opt := false",
            "set trace_input := false", "set silent_error := true", "set match_random := 2.5",
            "set abort_on_error := false", "set abort_on_error := true", "set opt_delaunay := 3",
            "set opt_delaunay := \"Qz\"", "set opt_delaunay := \"Qz QJ\"", "set opt_delaunay := \"QJ Qbb\"",
            "set opt_delaunay := \"\"",
            "set pcover := 1", "set pcover := \"largeur\"", "set pcover := \"\"", "set psucc := \"all\"",
            "set psucc := \"nothing\"", "set psucc := `faces", "set pcriterion := \"+D\"",
            "set pcriterion := \"odd\"", "set pcriterion := \"+A-B+C-E\"", "set pcriterion := \"\"",
            "set check_arg_type := false", "set nonexistent := 1", "compile \"a\" b 1",
            "list", "trace f", "untrace f", "trace", "type", "version",
            "set opt_ac := false", "set opt_ac := true", "set opt_bag_matching := false",
            "set opt_bag_matching := true", "set gbf_collision := (\\a, b. a)", "set gbf_collision := (\\a, b. nil)"]
OPERATORS = ["\\/", "/\\", "=>", "+=>", "->", "+->", "_", "^", "=", ":=", "@=", "&", "||", "|", "<>", "~=",
             "!=", "=!=", "<", "<=", ">", ">=", "==", "===", "<|", "|>", "<:", ":>", "^+", "^++", "^*",
             "^**", "++", "+", "-", "**", "*", "/", "%", "<<", "<<<", ">>", ">>>", "::", "@", "~", "#", ":",
             ";", ",", ",,", ",,,", ".", "\\", "!!", "-->", "==>", "-name->", "={", "}=>", "$", "?", "\xa4",
             "\xb0"]
BRACKETS = ["(", ")", "[", "]", "{", "}", "[|", "|]", "{|", "|}", "begin", "end"]
COMMENTS = ["(*", "*)", "/*", "*/", "// to the end\n", "\\\\ to the end\n", "(* a (* nested *) *)", "(**)"]
SEPARATORS = [" ", " ", " ", "\n", "\t", "\r", ""]

# Names never generated: they wait for input or time, leave the sandbox
# (programs, files, the terminal) or end the program on purpose.
UNSAFE_NAMES = {"exit", "sleep", "system", "open", "read_line", "top_level", "close", "is_opened", "fold_io",
                "<<", "<<<", "while", "time", "parse", "stdin", "stdout", "stderr", "trace", "untrace",
                "set_error_handler", "!!"}
# Words that mark a sentence of a script test as unsafe to replay mutated.
UNSAFE_WORDS = ["exit", "sleep", "system", "open", "read_line", "top_level", "exit_on_error", "include",
                "stdin", "<<", "while", "parse"]


def literal(r):
    return r.choice(LITERALS)(r)


# ---- token soup ------------------------------------------------------------------------

def soup(r, names):
    out = []
    for _ in range(r.randrange(1, 60)):
        c = r.random()
        if c < 0.25:
            out.append(literal(r))
        elif c < 0.40:
            out.append(r.choice(names) if names else r.choice(WORDS))
        elif c < 0.55:
            out.append(r.choice(OPERATORS))
        elif c < 0.65:
            out.append(r.choice(BRACKETS))
        elif c < 0.72:
            out.append(r.choice(KEYWORDS))
        elif c < 0.78:
            out.append(";;")
        elif c < 0.82:
            out.append("!" + r.choice(COMMANDS) + ";;")
        elif c < 0.85:
            out.append(r.choice(COMMENTS))
        elif c < 0.88:
            out.append(chr(r.randrange(0, 0x100)))
        elif c < 0.90:
            out.append(r.choice(GENERATED))
        else:
            out.append(r.choice(WORDS))
        out.append(r.choice(SEPARATORS))
    if r.random() < 0.7:
        out.append(";;")
    return "".join(out)


# ---- programs from the grammar ---------------------------------------------------------

class Grammar:
    """Random expressions of the grammar of expressions, depth bounded."""

    def __init__(self, r, names):
        self.r = r
        self.names = names or WORDS
        self.bound = []

    def name(self):
        r = self.r
        if self.bound and r.random() < 0.5:
            return r.choice(self.bound)
        return r.choice(self.names)

    def fresh(self):
        return self.r.choice(["x", "y", "z", "a", "b", "n", "s", "t"])

    def args(self, d, lo=1, hi=3):
        return ", ".join(self.expr(d) for _ in range(self.r.randrange(lo, hi + 1)))

    def binder(self, make):
        x = self.fresh()
        self.bound.append(x)
        try:
            return make(x)
        finally:
            self.bound.pop()

    def expr(self, d):
        r = self.r
        if d <= 0 or r.random() < 0.15:
            return literal(r) if r.random() < 0.6 else self.name()
        d -= 1
        c = r.randrange(0, 30)
        if c == 0:
            return "(" + self.expr(d) + " " + r.choice(["+", "-", "*", "/", "%", "**", "::", "==", "!=", "<",
                                                        "<=", ">", ">=", "===", "&", "||", "#", ",", ";",
                                                        "following", "\\/", "/\\", "&&"]) + " " + self.expr(d) + ")"
        if c == 1:
            return r.choice(["~", "-", "^"]) + self.name() if r.random() < 0.3 else "~(" + self.expr(d) + ")"
        if c in (2, 3, 4):
            return self.name() + "(" + self.args(d) + ")"
        if c == 5:
            return "if " + self.expr(d) + " then " + self.expr(d) + self.else_part(d) + " fi"
        if c == 6:
            return self.binder(lambda x: "let " + x + " = " + self.expr(d) + " in " + self.expr(d))
        if c == 7:
            return self.binder(lambda x: "(\\" + x + ". " + self.expr(d) + ")")
        if c == 8:
            return self.binder(lambda x: "(fun " + x + " -> " + self.expr(d) + ")")
        if c == 9:
            return "(" + self.expr(d) + ")(" + self.args(d) + ")"
        if c == 10:
            cases = " ".join(r.choice(["case " + literal(r) + ": " + self.expr(d),
                                       "case (" + literal(r) + ", " + literal(r) + "): " + self.expr(d),
                                       "default: " + self.expr(d)]) for _ in range(r.randrange(1, 4)))
            return "switch " + self.expr(d) + " " + cases + " endswitch"
        if c == 11:
            return "try " + self.expr(d) + " with `E -> " + self.expr(d) + " | `F(v) -> " + self.expr(d)
        if c == 12:
            return r.choice(["raise `E", "raise(`E " + self.expr(d) + ")", "raise(`F)"])
        if c == 13:
            lo, hi = r.randrange(-3, 4), r.randrange(-3, 6)
            return self.binder(lambda x: "for " + x + " = " + str(lo) + " to " + str(hi) + " do " + self.expr(d))
        if c == 14:
            coll = "(" + ", ".join(literal(r) for _ in range(r.randrange(2, 4))) + ")"
            return self.binder(lambda x: "foreach " + x + " in " + coll + " do " + self.expr(d))
        if c == 15:
            form = r.choice(COLLECTION_FORMS)
            while "{}" in form:
                form = form.replace("{}", self.expr(d), 1)
            return form
        if c == 16:
            return self.fresh() + " := " + self.expr(d)
        if c == 17:
            return "begin " + self.expr(d) + "; " + self.expr(d) + " end"
        if c == 18:
            return self.expr(d) + "." + r.choice(["x", "`a", "(0)", "(" + self.expr(d) + ")"])
        if c == 19:
            return self.binder(lambda x: "let (" + x + ", b) as t = " + self.expr(d) + " in " + self.expr(d))
        if c == 20:
            return self.name() + "[" + r.choice(["*", "2", "-1", "a = 1", "a, b = " + literal(r)]) + "](" + \
                self.args(d) + ")"
        if c == 21:
            return "return(" + self.expr(d) + ")"
        if c == 22:
            return "(" + self.expr(d) + ")[" + self.expr(d) + "](" + self.expr(d) + ")"
        if c == 23:
            return self.binder(lambda x: "let " + x + " = " + self.expr(d) + " and _ = " + self.expr(d) + " in " +
                               self.expr(d))
        if c == 24:
            return self.transformation(d)
        if c == 25:
            return "(" + self.transformation(d) + ")(" + self.expr(d) + ")"
        if c == 26:
            return self.patch(d)
        if c == 27:
            c = r.random()
            if c < 0.25:
                target = r.choice(GRAPH_PATCH_TARGETS)
            elif c < 0.5:
                target = r.choice(QMF_PATCH_TARGETS)
            else:
                target = r.choice(VALUES + [self.expr(d)])
            return "(" + self.patch(d) + ")(" + target + ")"
        if c == 28:
            # A run of "," or "::" or array elements, mostly plain literals
            # (the parser reads those past its automaton), in a function's
            # body at times.
            sep, before, after = r.choice([(", ", "(", ")"), (", ", "[| ", " |]"), (" :: ", "(", " :: seq:())"),
                                           (", ", "", "")])
            def run():
                items = [literal(r) if r.random() < 0.7 else self.expr(d) for _ in range(r.randrange(2, 12))]
                return before + sep.join(items) + after
            if r.random() < 0.3:
                return self.binder(lambda x: "(\\" + x + ". " + run() + ")(" + self.expr(d) + ")")
            return run()
        return "(" + self.expr(d) + ")"

    # Transformations: rule blocks of patterns, arrows and right-hand sides.
    def pattern(self, d):
        r = self.r
        if d <= 0 or r.random() < 0.25:
            return r.choice(["_", self.fresh(), self.fresh(), literal(r), "2 " + literal(r), "#3 " + literal(r),
                             "0 1", "{}", "{ a, ~b }", "{ a == 1, b = x, c : int as y }", "{ a = 1 }"])
        d -= 1
        c = r.randrange(0, 11)
        step = r.choice([", ", ", ", ",as d ", " |a> ", " <a| ", " (,) ", " <|a|> "])
        if c == 0:
            return self.pattern(d) + step + self.pattern(d)
        if c == 1:
            return self.pattern(d) + step + r.choice(["<undef>", "(<undef> as u)", "nil", "<undef:why>"])
        if c == 2:
            return self.pattern(d) + " as " + self.fresh()
        if c == 3:
            return "(" + self.pattern(d) + ")"
        if c == 4:
            return self.pattern(d) + " / " + self.expr(d)
        if c == 5:
            return self.pattern(d) + " with " + self.fresh() + " = " + self.expr(d) + \
                r.choice(["", " and b = " + literal(r)])
        if c == 6:
            return self.pattern(d) + r.choice(["+", "*", " +", "++", "**", " <|a|>+", " <|a, b|>*"])
        if c == 7:
            return self.pattern(d) + " | " + self.pattern(d)
        if c == 8:
            return self.pattern(d) + " : " + r.choice(["int", "'seq", "~ float", "~'set", "nothing"])
        if c == 9:
            return self.pattern(d) + " \\/ " + self.pattern(d)
        return self.pattern(d) + step + self.pattern(d)

    def arrow(self):
        return self.r.choice(["=>", "=>", "->", "+=>", "+->", "-{ flat }>", "-{ noflat, A = 1.0 }>", "{ flat }",
                              "-{ Ci = 2 }>", "{ P = 0.5 }", "-{ p = 0.1, D = 1.0 }>", "-{ on = 1 }>",
                              "-{ priority = 1 }>", "-{ !trace }>", "-{ additive }>", "-{ a = 1 }>", "-name->"])

    def rule(self, d):
        r = self.r
        name = r.choice(["", "", "", "r1 = "])
        self.bound.extend(["x", "y", "z"])
        try:
            rhs = self.expr(d)
            if r.random() < 0.2:
                # The neighbourhood forms that the rule compiler rewrites
                # for each family of kinds.
                rhs = r.choice(NEIGHBOUR_FORMS).replace("{}", r.choice(["x", "y", "z"]))
            return name + self.pattern(d) + " " + self.arrow() + " " + rhs
        finally:
            del self.bound[-3:]

    def rule_block(self, d):
        r = self.r
        if r.random() < 0.3:
            return "(" + self.rule(d) + ")"
        rules = [self.rule(d) for _ in range(r.randrange(1, 4))]
        if r.random() < 0.1:
            rules.insert(r.randrange(len(rules)), "trans { x => 1 }")
        return "{ " + " ; ".join(rules) + r.choice(["", " ;"]) + " }"

    def transformation(self, d):
        r = self.r
        head = r.choice(["trans ", "trans ", "trans T = ", "trans T[a = 1, b] = ", "trans <1> ", "trans <0, 1> ",
                         "trans <2> U = "])
        return head + self.rule_block(d)

    # Patches, in both notations: cells with conditions and incidences, or
    # elements with binders, steps, guards and types.
    def cell_condition(self, d):
        r = self.r
        names = ", ".join(self.fresh() for _ in range(r.randrange(1, 3)))
        return r.choice(["dim = " + literal(r), "dim = 0", "dim = 1", "val = " + self.expr(d), self.expr(d),
                         "faces in (" + names + ")", "cofaces in (" + names + ")", "size = 1",
                         "edges in (" + names + ")", "'dim = 0", self.expr(d) + " = " + self.expr(d), "x in (y)"])

    def cell_element(self, d):
        r = self.r
        text = r.choice(["_", self.fresh(), self.fresh()])
        if r.random() < 0.4:
            text += " : [" + ", ".join(self.cell_condition(d) for _ in range(r.randrange(0, 3))) + "]"
        if r.random() < 0.2:
            text += " *"
        return r.choice(["", "", "~"]) + text

    def patch_rhs(self, d):
        r = self.r
        c = r.random()
        if c < 0.1:
            return r.choice(QMF_RHS)
        if c < 0.5:
            return self.expr(d)
        if c < 0.75:
            return "(" + self.fresh() + ") : [" + r.choice(["", "v = " + self.expr(d), "d = 1, f = x",
                                                               "dim = 2, faces = (x, y), value = nil"]) + "]"
        return "letcell c(" + r.choice(["1", "1, x", "2, x, y", "1, x, (), y, ()"]) + ")" + \
            r.choice(["", " and e(0)"]) + " in " + r.choice(["1", "nil", "(1 + 2)", "x / 2"]) + " * c" + \
            r.choice(["", " + 2 * x", " + 3 * e"]) + " end"

    def new_binder(self, d):
        r = self.r
        return r.choice(["_", self.fresh(), literal(r)]) + r.choice(["", "", " as " + self.fresh(), " as a as b"])

    def new_element(self, d):
        r = self.r
        text = r.choice(["", "", "~"]) + self.new_binder(d)
        if r.random() < 0.3:
            text += r.choice([" . ", " * ", " @ "]) + self.new_binder(d)
        if r.random() < 0.3:
            text += r.choice([" ^ " + self.expr(d), " ^ 2 as n", " ^ (" + self.expr(d) + ") as m as k"])
        return text

    def new_pattern(self, d):
        r = self.r
        text = self.new_element(d)
        for _ in range(r.randrange(0, 4)):
            c = r.random()
            if c < 0.6:
                text += r.choice([" ", " + ", " < ", " > "]) + self.new_element(d)
            elif c < 0.8:
                text += " / " + self.expr(d)
            else:
                text += " : " + r.choice(["int", "'acell", "nothing"])
        return text

    def patch_rule(self, d, second):
        r = self.r
        self.bound.extend(["x", "y", "z"])
        try:
            if second:
                lhs = self.new_pattern(d)
            else:
                lhs = r.choice(["", "", "", "r1 = "]) + self.cell_element(d)
                for _ in range(r.randrange(0, 3)):
                    lhs += r.choice([" ", " < ", " > "]) + self.cell_element(d)
            lhs += r.choice(["", "", " when " + self.expr(d), " with " + self.expr(d)])
            return lhs + " " + self.arrow() + " " + self.patch_rhs(d)
        finally:
            del self.bound[-3:]

    def patch(self, d):
        r = self.r
        second = r.random() < 0.4
        head = r.choice(["patch ", "patch ", "patch P = ", "patch P[k = 1, j] = ", "patch P[k = 1 / 0] = "])
        if second:
            head = head.replace("patch", "patch ++", 1)
        if r.random() < 0.3:
            return head + "(" + self.patch_rule(d, second) + ")"
        rules = [self.patch_rule(d, second) for _ in range(r.randrange(1, 4))]
        return head + "{ " + " ; ".join(rules) + r.choice(["", " ;"]) + " }"

    def else_part(self, d):
        c = self.r.random()
        if c < 0.3:
            return ""
        if c < 0.5:
            return " elif " + self.expr(d) + " then " + self.expr(d) + self.else_part(d)
        return " else " + self.expr(d)

    def sentence(self, d):
        r = self.r
        c = r.random()
        if c < 0.7:
            return self.expr(d) + ";;"
        if c < 0.85:
            f = r.choice(["f", "g", "h"])
            params = ", ".join(r.choice(["x", "y", "x:int", "y:float|int", "_"]) for _ in range(r.randrange(1, 3)))
            self.bound.extend(["x", "y"])
            body = self.expr(d)
            del self.bound[-2:]
            return "fun " + f + "(" + params + ") = " + body + ";;"
        if c < 0.93:
            return "!" + r.choice(COMMANDS) + ";;"
        if c < 0.945:
            return r.choice(STREAM_SENTENCES + MEMORY_SENTENCES)
        if c < 0.96:
            return r.choice(["arrow -a-> = -{ flat }>;;", "arrow -a-> = { A = 1.0, noflat };;",
                             "arrow -a-> = -{ abstract }>;;", "T[a = 2](" + self.expr(d) + ");;",
                             "T[strategy = `gillespie](" + self.expr(d) + ");;"])
        return r.choice(["record r = { a, b = 1 };;", "constraint c = int | float;;", "gbf G = < a, b ; 2 a >;;",
                         "gbf H = < a >;;", "!set check_arg_type := " + r.choice(["true", "false"]) + ";;",
                         "qmf Q;;", "qmf Q on " + self.expr(d) + ";;",
                         "delaunay(" + literal(r) + ") DX = " + self.expr(d) + ";;",
                         "proximal PX = " + self.expr(d) + ";;",
                         "geoprox GX (" + r.choice(["1", "2", "(2, 0)", "(0)"]) + ", " + literal(r) + ", " +
                         self.expr(d) + ") = " + self.expr(d) + ";;"] + GRAPH_DECLARATIONS)


# Groups whose position arithmetic reduces torsion slots (one near 2^30)
# and wraps free ones, with the generators a position of each is built of.
POSITION_GROUPS = [("NEWS", "", ["East", "North", "West"]),
                   ("P6", "gbf P6 = < u, v ; 6 u = 0 >;;\n", ["u", "v"]),
                   ("P48", "gbf P48 = < s, t ; 12 s = 0, 8 t = 0 >;;\n", ["s", "t"]),
                   ("PK", "gbf PK = < w ; 1000000007 w = 0 >;;\n", ["w"])]
# 1023, 1024, -1024 and -1025: at both ends of the multiples a generator keeps.
POSITION_FACTORS = ["0", "1", "2", "-1", "-3", "7", "1000", "536870911", "-536870912", "1073741823", "600000000",
                    "1023", "1024", "-1024", "-1025"]


def position_block(r):
    """Positions summed, subtracted and multiplied, bound in a field and read
    back as vectors, points and points of other weights (and once in a
    while through a position of another group)."""
    name, decl, gens = r.choice(POSITION_GROUPS)

    def position(depth=0):
        c = r.random()
        if c < 0.3 or depth > 2:
            g = r.choice(gens)
            return r.choice(["|%s: %s>" % (name, g), "<%s: %s>" % (name, g), "|%s: %s - %s>" % (name, g, g)])
        if c < 0.5:
            return r.choice(POSITION_FACTORS) + " * " + position(depth + 1)
        if c < 0.6:
            return "(" + position(depth + 1) + ") * " + r.choice(POSITION_FACTORS)
        if c < 0.95:
            return "(" + position(depth + 1) + r.choice([" + ", " - "]) + position(depth + 1) + ")"
        return r.choice(["|East>", "<T2: a>", "|P6: u>"])

    text = decl + "pf := " + name + ":{| |};;\n"
    for _ in range(r.randrange(1, 12)):
        c = r.random()
        if c < 0.1:
            # Enough bindings for a field of a finite group to go dense.
            text += "iter((\\i. set_pos(pf, i * |%s: %s> + (i / 5) * %s, i)), iota(%d, seq:()));;\n" % (
                name, gens[0], position(2), r.randrange(10, 120))
        elif c < 0.45:
            text += "set_pos(pf, %s, %d);;\n" % (position(), r.randrange(-5, 50))
        elif c < 0.85:
            text += "take(pf, %s);;\n" % position()
        elif c < 0.9:
            text += "set_pos(pf, %s, nil);;\n" % position()
        else:
            text += r.choice(["pf;;\n", "size(pf);;\n", "sequify(%s);;\n" % position(), "%s;;\n" % position()])
    return text


def program(r, names):
    g = Grammar(r, names)
    # The quasi-manifolds patches are applied to are of a declared type.
    text = ("qmf Q;;\n" if r.random() < 0.5 else "") + graph_types(r)
    if r.random() < 0.3:
        # A field of a finite group, which its table holds densely, under a
        # rule that consumes the neighbourhood of its element.
        text += "gbf T2 = < a, b ; 2 a = 0, 2 b = 0 >;;\n"
        if r.random() < 0.5:
            form = r.choice(NEIGHBOUR_FORMS[-5:]).replace("{}", "x")
            cells = ", ".join((literal(r) if r.random() < 0.6 else g.expr(1)) + " @ <T2: " + p + ">" for p in ["a", "b", "a + b", "a - a"][:r.randrange(2, 5)])
            text += "trans TN = { x => " + form + " };;\nTN(T2:{| " + cells + " |});;\n"
    if r.random() < 0.15:
        text += position_block(r)
    return text + "\n".join(g.sentence(r.randrange(1, 6)) for _ in range(r.randrange(1, 8))) + "\n"


# ---- mutations of the script tests -----------------------------------------------------

def safe_sentences(text):
    """The sentences of a script test that cannot leave the sandbox."""
    out = []
    for s in text.split(";;"):
        if s.strip() and not any(w in s for w in UNSAFE_WORDS):
            out.append(s + ";;")
    return out


def mutate(r, corpus, names):
    sentences = list(r.choice(corpus))
    if not sentences:
        return soup(r, names)
    text = "".join(sentences)
    for _ in range(r.randrange(1, 6)):
        if not text:
            break
        c = r.randrange(0, 9)
        i = r.randrange(0, len(text))
        j = min(len(text), i + r.randrange(1, 40))
        if c == 0:  # delete a span
            text = text[:i] + text[j:]
        elif c == 1:  # repeat a span
            text = text[:j] + text[i:j] + text[j:]
        elif c == 2:  # insert soup
            text = text[:i] + " " + soup(r, names)[:40] + " " + text[i:]
        elif c == 3:  # replace a span by a literal
            text = text[:i] + literal(r) + text[j:]
        elif c == 4:  # flip a byte
            text = text[:i] + chr(r.randrange(0, 0x100)) + text[i + 1:]
        elif c == 5:  # splice a sentence of another test
            other = r.choice(corpus)
            if other:
                text = text[:i] + r.choice(other) + text[i:]
        elif c == 6:  # swap two sentences
            parts = text.split(";;")
            if len(parts) > 2:
                a, b = r.randrange(len(parts)), r.randrange(len(parts))
                parts[a], parts[b] = parts[b], parts[a]
                text = ";;".join(parts)
        elif c == 7:  # truncate
            text = text[:i]
        else:  # nest a span deeper
            text = text[:i] + "(" * 30 + text[i:j] + ")" * 30 + text[j:]
    return text


# ---- builtins called with values of every kind ---------------------------------------

def graph_types(r):
    """The declarations of the geometric graph types, in half the inputs."""
    return "\n".join(GRAPH_DECLARATIONS) + "\n" if r.random() < 0.5 else ""


def calls(r, names):
    # The quasi-manifolds among the values are of a declared type.
    out = ["qmf Q;;"] if r.random() < 0.5 else []
    out.append(graph_types(r))
    for _ in range(r.randrange(1, 12)):
        f = r.choice(names) if names else r.choice(WORDS)
        args = ", ".join(r.choice(VALUES) for _ in range(r.randrange(1, 4)))
        form = r.random()
        if form < 0.7:
            out.append(f + "(" + args + ");;")
        elif form < 0.85:  # partial application, then the rest
            out.append("(" + f + "(" + r.choice(VALUES) + "))(" + args + ");;")
        else:  # as an argument
            out.append(r.choice(["map", "fold", "iter", "filter", "exists", "forall", "apply"]) + "(" + f + ", " +
                       args + ");;")
    return "\n".join(out) + "\n"


def make_input(r, corpus, names):
    """One input: its kind and its text."""
    c = r.random()
    if c < 0.28:
        return "soup", soup(r, names)
    if c < 0.55:
        return "grammar", program(r, names)
    if c < 0.78 or not corpus:
        return "calls", calls(r, names)
    return "mutation", mutate(r, corpus, names)
