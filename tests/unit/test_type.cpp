// Type descriptors and the hierarchy, derived and constraint types,
// extension and the user exceptions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/dispatch_sig.h"
#include "core/environnement.h"
#include "core/global.h"
#include "core/type.h"
#include "core/valeur.h"

using Type::TypeDescriptor;

namespace {

// Writes a value the way the expected strings below spell it. A collection gives its kind, its
// type name and, by recursion, its elements, so a set of 1 and 2 under type S becomes set:S(1, 2).
// SetUp installs it as forward_prsvalue, so error messages that quote a value use this format too.
std::string show(const Value& v) {
    switch (v.kind()) {
        case Kind::Int: return std::to_string(v.as_int());
        case Kind::Bool: return v.as_bool() ? "true" : "false";
        case Kind::String: return "\"" + v.as_bytes() + "\"";
        case Kind::Symbol: return "`" + v.as_bytes();
        case Kind::Undef: return v.as_bytes().empty() ? "<undef>" : "<undef: " + v.as_bytes() + ">";
        case Kind::Funct: return "[funct]";
        default:
            if (v.is_collection() && (v.is(Kind::Seq) || v.is(Kind::Set) || v.is(Kind::Array) || v.is(Kind::Bag))) {
                std::string s = std::string(Valeur::kind_name(v.kind())) + ":" + v.as_coll()->coll_type->name + "(";
                const auto& e = static_cast<ValueArray*>(v.as_coll()->contents.get())->elems;
                for (size_t i = 0; i < e.size(); ++i) s += (i ? ", " : "") + show(e[i]);
                return s + ")";
            }
            return Valeur::kind_name(v.kind());
    }
}

// Takes the contents for a ValueArray without a check, so v must be a collection built on a value
// array. The reference points into the contents that v shares and stays valid as long as something
// holds them.
const ValueRun& elems(const Value& v) { return static_cast<ValueArray*>(v.as_coll()->contents.get())->elems; }

// Stand-ins for the builtins that the type module reaches through the
// forward table; the collections of these tests all hold value arrays.
Value test_size(const Value& v) {
    if (!v.is_collection()) return Value::undef("size");
    return Value::of_int(static_cast<int32_t>(elems(v).size()));
}
Value test_fold(const Value& f, const Value& init, const Value& c) {
    // The callback gets the element first and the accumulator second. Over (e1, e2) the result is
    // f(e2, f(e1, init)), and an empty collection gives init back.
    Value acc = init;
    for (const Value& e : elems(c)) acc = Valeur::app_2(f.as_funct(), e, acc);
    return acc;
}
Value test_compare(const Value& a, const Value& b) { return Value::of_int(Valeur::structural_compare(a, b)); }
Value test_int_predicate(const Value& v) { return Valeur::of_bool(v.is_int()); }

// Builds a type for the tests and registers it. The father is looked up by name, so it has to be
// registered before its sons; an unknown name throws Global::NotFound. pred and empty are set
// after create_type, once the descriptor can already be found.
TypeDescriptor* kind_type(const std::string& name, const std::string& father, bool concrete, bool leibniz, Kind k) {
    TypeDescriptor* t = Type::new_descriptor();
    t->uid = Type::get_new_uid();
    t->name = name;
    // Names the direct father alone. After create_type the list holds the whole path from the root
    // down to the type itself, for 'array that is 'any, 'collection, 'newton, 'array.
    t->fathers = {Valeur::find_type_from_name(father)};
    t->concrete = concrete;
    t->leibniz = leibniz;
    t->make = Type::make_dummy;
    t->pospred = Type::int_pospred();
    t->xxxify = Type::xxxify_dummy(name);
    Type::create_type(t);
    if (is_collection_kind(k)) {
        // The closures keep the bare pointer t, so the descriptor must outlive the functions made
        // here. coll_pred gets the descriptor and not just a kind, which lets values of derived
        // types pass as well.
        t->pred = Type::wrap_pred([t](const Value& v) { return Type::coll_pred(t, v); });
        t->empty = [t, k] { return Valeur::make_seqarr(k, {}, t); };
        // The first member of each (value, position) pair.
        t->make = [t, k](const std::vector<Value>& pairs) {
            std::vector<Value> e;
            for (const Value& p : pairs) e.push_back(Valeur::to_seqarr(p)[0]);
            return Valeur::make_seqarr(k, std::move(e), t);
        };
        // Converts a value array of any kind into this kind.
        t->xxxify = Valeur::fun_1([t, k](const Value& v) { return Valeur::make_seqarr(k, elems(v).to_vector(), t); });
    } else {
        t->pred = Type::wrap_pred([k](const Value& v) { return v.is(k); });
        t->empty = [] { return Valeur::vzero; };
    }
    return t;
}

// Rebuilds the interpreter state before each test, so that the uids, the registry and the sons
// lists do not depend on the tests that ran earlier. The descriptors kept as members are made anew
// as well, so a test may overwrite their fields.
class TypeTest : public ::testing::Test {
protected:
    void SetUp() override {
        Valeur::init();
        Environnement::init();
        Dispatch_sig::init();
        Type::init();
        Valeur::forward_prsvalue = [](const Value& v) { return show(v); };
        Global::abort_on_error = true;
        Global::silent_error = false;
        // These assignments must follow Dispatch_sig::init, which puts the failing stubs back into
        // the cells. Without them int_pospred, for one, would throw Global::Failure when called.
        Dispatch_sig::cells.size = test_size;
        Dispatch_sig::cells.fold = test_fold;
        Dispatch_sig::cells.compareVyrVal = test_compare;
        Dispatch_sig::cells.intPredicate = test_int_predicate;
        // The order of creation matters twice. 'scalar has to exist before 'int and 'string can
        // name it as their father, and the order also fixes the newest-first lists and the listing
        // that the tests compare literally.
        scalar = kind_type("'scalar", "'any", false, false, Kind::Undef);
        int_t = kind_type("'int", "'scalar", true, false, Kind::Int);
        string_t = kind_type("'string", "'scalar", true, false, Kind::String);
        set = kind_type("'set", "'monoidal", true, false, Kind::Set);
        bag = kind_type("'bag", "'monoidal", true, false, Kind::Bag);
        seq_t = kind_type("'seq", "'monoidal", true, false, Kind::Seq);
        ring = kind_type("'ring", "'monoidal", true, true, Kind::Seq);
        array = kind_type("'array", "'newton", true, false, Kind::Array);
    }
    // gtest runs this even after a failed ASSERT, so flags and cells changed halfway through a
    // test do not reach the next one.
    void TearDown() override {
        Dispatch_sig::init();
        Global::abort_on_error = true;
        Global::silent_error = false;
    }

    Value seq(std::vector<Value> e) { return Valeur::make_seqarr(Kind::Seq, std::move(e), seq_t); }
    Value set_of(std::vector<Value> e, TypeDescriptor* t = nullptr) {
        return Valeur::make_seqarr(Kind::Set, std::move(e), t ? t : set);
    }
    // Gives the (value, position) shape that make and _extension_string_seq read: an array, not a
    // seq, with the value at index 0 and the position at index 1.
    Value pair(Value a, Value b) { return Valeur::make_seqarr(Kind::Array, {std::move(a), std::move(b)}, array); }

    TypeDescriptor *scalar, *int_t, *string_t, *set, *bag, *seq_t, *ring, *array;
};

Value I(int i) { return Value::of_int(i); }
Value S(const std::string& s) { return Value::string(s); }

bool holds(const Value& pred, const Value& v) { return Valeur::to_bool(pred.as_funct()->call(v)); }

// Each name is followed by a space, the last one included, hence the trailing space in the
// expected strings.
std::string names(const std::vector<TypeDescriptor*>& l) {
    std::string r;
    for (const TypeDescriptor* t : l) r += t->name + " ";
    return r;
}

// Runs f, which must raise Global::Erreur; returns its message.
template <class F>
std::string erreur_of(F&& f) {
    // An exception of an unrelated type passes through and fails the test. When f returns
    // normally, the failure is recorded without stopping the test, and the empty string that goes
    // back makes the caller's comparison fail as well.
    try {
        f();
    } catch (const Global::Erreur& e) {
        return e.msg;
    }
    ADD_FAILURE() << "no Global::Erreur raised";
    return {};
}

}  // namespace

TEST_F(TypeTest, BuiltinTypesAndTheHierarchyLists) {
    const char* builtin[] = {"'any", "'collection", "'leibniz", "'newton", "'monoidal"};
    for (int i = 0; i < 5; ++i) {
        TypeDescriptor* t = Valeur::find_type_from_name(builtin[i]);
        EXPECT_EQ(t->uid, i);
        EXPECT_FALSE(t->concrete);
    }
    EXPECT_EQ(names(Type::type_monoidal()->fathers), "'any 'collection 'leibniz 'monoidal ");
    EXPECT_EQ(names(array->fathers), "'any 'collection 'newton 'array ");
    // Every descendant, newest first; never the type itself.
    EXPECT_EQ(names(Type::type_any()->sons),
              "'array 'ring 'seq 'bag 'set 'string 'int 'scalar 'monoidal 'newton 'leibniz 'collection ");
    EXPECT_EQ(names(Type::type_monoidal()->sons), "'ring 'seq 'bag 'set ");
    EXPECT_EQ(Type::get_new_uid(), array->uid + 1);
    // The supposed ancestor is the first argument and the type in question the second. Swapping
    // them changes the answer, and a type counts as a subtype of itself.
    EXPECT_TRUE(Type::is_subtype(Type::type_leibniz(), set));
    EXPECT_FALSE(Type::is_subtype(set, Type::type_leibniz()));
    EXPECT_TRUE(Type::is_subtype(set, set));
    EXPECT_TRUE(Type::coll_type_pred(set));
    EXPECT_TRUE(Type::coll_type_pred(Type::type_collection()));
    EXPECT_FALSE(Type::coll_type_pred(int_t));

    // The two converters of the abstract types are bound as constants.
    for (const char* n : {"'leibnizify", "'newtonify"}) {
        auto b = Environnement::find_exact(n);
        ASSERT_TRUE(b.has_value()) << n;
        EXPECT_FALSE(b->impure);
    }
    EXPECT_TRUE(Environnement::get_var("'leibnizify").identical(Type::type_leibniz()->xxxify));
    EXPECT_FALSE(Environnement::is_defined_var("'anyify"));
    EXPECT_FALSE(Environnement::is_defined_var("'monoidalify"));

    // The placeholders of the abstract types.
    EXPECT_EQ(erreur_of([&] { Type::type_any()->pospred.as_funct()->call(I(1)); }),
              "Internal error: pospred not defined in type descriptor");
    Value e = Type::type_newton()->empty();
    EXPECT_EQ(e.as_bytes(), "dummy for empty field in type descriptor 'newton");
}

TEST_F(TypeTest, PredicatesOfTheAbstractTypes) {
    // A set hangs under 'monoidal with the flag false; a ring with the flag true.
    struct Case {
        Value v;
        bool any, collection, leibniz, newton, monoidal;
    } cases[] = {
        {set_of({}), true, true, false, true, true},
        {Valeur::make_seqarr(Kind::Seq, {}, ring), true, true, true, false, true},
        {Valeur::make_seqarr(Kind::Array, {}, array), true, true, false, true, false},
        {I(3), true, false, false, false, false},
        {Value(), true, false, false, false, false},
    };
    // Each value goes through all five predicates. 'any accepts even the default value, and every
    // collection in the table satisfies exactly one of 'leibniz and 'newton, while the values that
    // are not collections satisfy neither.
    for (const Case& c : cases) {
        SCOPED_TRACE(show(c.v));
        EXPECT_EQ(holds(Type::type_any()->pred, c.v), c.any);
        EXPECT_EQ(holds(Type::type_collection()->pred, c.v), c.collection);
        EXPECT_EQ(holds(Type::type_leibniz()->pred, c.v), c.leibniz);
        EXPECT_EQ(holds(Type::type_newton()->pred, c.v), c.newton);
        EXPECT_EQ(holds(Type::type_monoidal()->pred, c.v), c.monoidal);
    }
}

TEST_F(TypeTest, CommonTypes) {
    TypeDescriptor* s = Type::create_new_color("S", "set");
    struct Case {
        TypeDescriptor *a, *b;
        const char* common;
    } cases[] = {
        {set, bag, "'monoidal"},   {set, array, "'collection"}, {set, set, "'set"},
        {s, set, "'set"},          {set, s, "'set"},            {int_t, set, "'any"},
        {int_t, string_t, "'scalar"}, {s, bag, "'monoidal"},
    };
    // commontype picks the nearest ancestor that both lists share. 'set has 'any, 'collection,
    // 'leibniz, 'monoidal, 'set and 'array has 'any, 'collection, 'newton, 'array, so the two part
    // after 'collection. A type is in its own list, which makes 'set the answer for S and 'set.
    for (const Case& c : cases) EXPECT_EQ(Type::commontype(c.a, c.b)->name, c.common) << c.a->name << " " << c.b->name;
    // Here the shared ancestor must also be concrete. S and 'set meet in 'set, but 'set and 'bag
    // meet in 'monoidal, and since the types above that are abstract too, the second call raises.
    EXPECT_EQ(Type::commonconcretetype(s, set), set);
    EXPECT_EQ(erreur_of([&] { Type::commonconcretetype(set, bag); }),
              "Type: commonconcretetype: no common concrete ancestor");

    // Two roots share nothing: the message goes to stderr and the two type
    // lines to stdout.
    TypeDescriptor* root = Type::new_descriptor();
    root->uid = Type::get_new_uid();
    root->name = "root";
    Type::create_type(root);
    EXPECT_TRUE(Type::common_type(root, set).empty());
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    std::string msg = erreur_of([&] { Type::commontype(root, Type::type_any()); });
    std::string err = testing::internal::GetCapturedStderr();
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(msg, "Error: root and 'any does not have a commonn ancestor !!!");
    EXPECT_EQ(err, msg + "\n");
    EXPECT_EQ(out, "\tabstract type  root     \tderives from root \n\tabstract type  'any     \tderives from 'any \n");
}

TEST_F(TypeTest, ListingAndDuplicateNames) {
    testing::internal::CaptureStdout();
    // A type line pads the name to eight characters and then adds one space. 'array has six
    // characters and gets three spaces in all; 'monoidal has nine and gets just the one.
    Type::prtype(Type::type_monoidal());
    Type::prtype(array);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "\tabstract type  'monoidal \tderives from 'any 'collection 'leibniz 'monoidal \n"
              "\tconcrete type  'array   \tderives from 'any 'collection 'newton 'array \n");

    int before = Type::number_defined();
    EXPECT_EQ(before, 13);
    // The second 'set hides the first for lookups by name, yet the old binding stays and still
    // counts. The total goes from 13 to 14 and the listing shows two 'set lines.
    TypeDescriptor* again = kind_type("'set", "'monoidal", true, false, Kind::Set);
    EXPECT_EQ(Valeur::find_type_from_name("'set"), again);
    EXPECT_EQ(Type::number_defined(), before + 1);

    // listing writes to a FILE, so its text goes through a temporary one that disappears on
    // fclose. The rewind is required, because a stream cannot switch from writing to reading
    // without repositioning.
    FILE* f = std::tmpfile();
    Type::listing(f);
    std::rewind(f);
    std::string text;
    for (int c; (c = std::fgetc(f)) != EOF;) text += static_cast<char>(c);
    std::fclose(f);
    // One line per binding, hidden ones included, by increasing uid.
    const char* expected =
        "\tabstract type  'any     \tderives from 'any \n"
        "\tabstract type  'collection \tderives from 'any 'collection \n"
        "\tabstract type  'leibniz \tderives from 'any 'collection 'leibniz \n"
        "\tabstract type  'newton  \tderives from 'any 'collection 'newton \n"
        "\tabstract type  'monoidal \tderives from 'any 'collection 'leibniz 'monoidal \n"
        "\tabstract type  'scalar  \tderives from 'any 'scalar \n"
        "\tconcrete type  'int     \tderives from 'any 'scalar 'int \n"
        "\tconcrete type  'string  \tderives from 'any 'scalar 'string \n"
        "\tconcrete type  'set     \tderives from 'any 'collection 'leibniz 'monoidal 'set \n"
        "\tconcrete type  'bag     \tderives from 'any 'collection 'leibniz 'monoidal 'bag \n"
        "\tconcrete type  'seq     \tderives from 'any 'collection 'leibniz 'monoidal 'seq \n"
        "\tconcrete type  'ring    \tderives from 'any 'collection 'leibniz 'monoidal 'ring \n"
        "\tconcrete type  'array   \tderives from 'any 'collection 'newton 'array \n"
        "\tconcrete type  'set     \tderives from 'any 'collection 'leibniz 'monoidal 'set \n";
    EXPECT_EQ(text, expected);
}

TEST_F(TypeTest, ConvertersAndLookupsByName) {
    // A converter needs a father.
    EXPECT_EQ(erreur_of([&] { Type::make_xxxify(Type::type_any()); }), "Internal error: 'avant_dernier' in make_xxxfy");

    // The abstract converter reports through the error path.
    testing::internal::CaptureStderr();
    std::string msg = erreur_of([&] { Environnement::get_var("'newtonify").as_funct()->call(I(4)); });
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Error: Error: 'newtonifycannot translate a int into the abstract type 'newton\n");
    EXPECT_EQ(msg, "Error: 'newtonifycannot translate a int into the abstract type 'newton");
    // ... so a handler's answer becomes the converter's result.
    Global::abort_on_error = false;
    Global::silent_error = true;
    // With abort_on_error off, the error path calls this function instead of throwing. 77 matches
    // none of the arguments below, so it can come from nowhere but the handler.
    Valeur::current_error_handler = Valeur::fun_1([](const Value&) { return I(77); });
    EXPECT_EQ(Type::type_leibniz()->xxxify.as_funct()->call(S("x")).as_int(), 77);
    EXPECT_EQ(Type::xxxify_dummy("'any").as_funct()->call(I(1)).as_int(), 77);
    // Throwing has to be switched on again before the next erreur_of; otherwise the handler would
    // answer 77 and erreur_of would record a failure.
    Global::abort_on_error = true;
    Global::silent_error = false;
    EXPECT_EQ(erreur_of([&] { Type::type_any()->xxxify.as_funct()->call(I(1)); }),
              "Error: function 'anyify not defined");

    // A bound name is hidden with a warning; a variable of that name refuses.
    Environnement::addenv("'setify", false, I(0));
    testing::internal::CaptureStderr();
    Type::make_xxxify(set);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Warning: type related function   'setify  hiddes a function with same name\n");
    EXPECT_TRUE(Environnement::get_var("'setify").identical(set->xxxify));
    Environnement::addenv("'bagify", true, I(0));
    testing::internal::CaptureStderr();
    EXPECT_EQ(erreur_of([&] { Type::make_xxxify(bag); }),
              "Error: cannot add to env existing variable: 'bagify with pure mode");
    testing::internal::GetCapturedStderr();

    // Lookups try the apostrophe; only concrete types have an empty value.
    EXPECT_EQ(show(Type::empty_from_type_name("set")), "set:'set()");
    EXPECT_EQ(show(Type::empty_from_type_name("'seq")), "seq:'seq()");
    for (const char* n : {"monoidal", "nothing"}) {
        testing::internal::CaptureStderr();
        std::string m = erreur_of([&] { Type::empty_from_type_name(n); });
        EXPECT_EQ(m, std::string("Error: identifier '") + n + "' is not a concrete type name");
        EXPECT_EQ(testing::internal::GetCapturedStderr(), m + "\n");
    }
    EXPECT_TRUE(Type::xxxify_from_type_name("newton").identical(Type::type_newton()->xxxify));
    testing::internal::CaptureStderr();
    EXPECT_EQ(erreur_of([&] { Type::xxxify_from_type_name("nothing"); }), "Error: unknown type identifier nothing");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(TypeTest, AccessorsAndChecks) {
    Value s = set_of({I(1)});
    EXPECT_EQ(Type::collection_name(s).as_bytes(), "'set");
    EXPECT_TRUE(Type::predicate_from_coll(s).identical(set->pred));
    EXPECT_TRUE(Type::pospredicate_from_coll(s).identical(Type::int_pospred()));
    EXPECT_EQ(show(Type::empty_from_coll(s)), "set:'set()");
    testing::internal::CaptureStderr();
    EXPECT_EQ(erreur_of([&] { Type::collection_name(I(1)); }),
              "Error: internal: collection_type: value of type int is not a collection");
    testing::internal::GetCapturedStderr();

    // The position predicates read the builtin's cell when they run.
    EXPECT_TRUE(holds(Type::int_pospred(), I(3)));
    // With the stub back in the cell, the position predicate that just answered now fails, so it
    // cannot have kept a copy of the old cell. The exception is a Global::Failure, which needs its
    // own try block in place of erreur_of.
    Dispatch_sig::init();
    try {
        Type::int_pospred().as_funct()->call(I(3));
        ADD_FAILURE();
    } catch (const Global::Failure& f) {
        EXPECT_EQ(f.text, "internal error: forward dispatch stub intPredicate");
    }

    struct {
        std::vector<std::string> names;
        bool ok;
    } cases[] = {{{}, true}, {{"a", "b", "c"}, true}, {{"a", "b", "a"}, false}, {{"x", "x"}, false}};
    // True means that no name occurs twice. The list a, b, a is rejected although the equal names
    // are not neighbours, and the empty list passes.
    for (const auto& c : cases) EXPECT_EQ(Type::check_no_double(c.names), c.ok);
}

TEST_F(TypeTest, DerivedCollectionTypes) {
    Environnement::addenv("S", false, I(0));
    testing::internal::CaptureStderr();
    TypeDescriptor* s = Type::create_new_color("S", "set");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Warning: type predicate S hiddes a function with same name\n");
    EXPECT_EQ(names(s->fathers), "'any 'collection 'leibniz 'monoidal 'set S ");
    EXPECT_EQ(set->sons.front(), s);
    EXPECT_TRUE(s->concrete);
    EXPECT_FALSE(s->leibniz);
    EXPECT_TRUE(s->pospred.identical(set->pospred));
    EXPECT_EQ(Valeur::find_type_from_name("S"), s);

    // S names its predicate; Sify converts through the set converter.
    EXPECT_TRUE(Environnement::get_var("S").identical(s->pred));
    Value conv = Environnement::get_var("Sify");
    EXPECT_TRUE(conv.identical(s->xxxify));
    EXPECT_EQ(show(conv.as_funct()->call(seq({I(1), I(2)}))), "set:S(1, 2)");
    Value empty = Type::empty_from_type_name("S");
    EXPECT_EQ(show(empty), "set:S()");
    // Membership goes up the hierarchy and not down: the empty value of S passes the predicate of
    // 'set, while an empty 'set fails the one of S.
    EXPECT_TRUE(holds(set->pred, empty));
    EXPECT_FALSE(holds(s->pred, set_of({})));
    EXPECT_TRUE(holds(s->pred, empty));
    EXPECT_EQ(show(s->make({pair(I(5), I(0))})), "set:S(5)");

    // A type derived from S is accepted by S's predicate.
    TypeDescriptor* t = Type::create_new_color("T", "S");
    EXPECT_TRUE(holds(s->pred, t->empty()));
    EXPECT_EQ(show(Environnement::get_var("Tify").as_funct()->call(seq({I(3)}))), "set:T(3)");

    struct Case {
        const char *name, *father, *message;
        bool type_line;
    } cases[] = {
        {"S", "bag", "Error: type  S  already defined.", true},
        {"M", "monoidal", "Error: cannot derive type M from a non concrete type 'monoidal", true},
        {"N", "int", "Error: cannot derive type N from a non collection type 'int", true},
        {"U", "nothing", "Error: type  nothing  is not a valid type to derive U", false},
    };
    // type_line tells whether the description of a type follows the message on stderr. For U the
    // father is unknown, so there is nothing to describe. The extra text itself is not compared; a
    // capture longer than the message line is enough to show it is there.
    for (const Case& c : cases) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(erreur_of([&] { Type::create_new_color(c.name, c.father); }), c.message);
        std::string err = testing::internal::GetCapturedStderr();
        std::string line = std::string(c.message) + "\n";
        EXPECT_EQ(err.substr(0, line.size()), line);
        EXPECT_EQ(err.size() > line.size(), c.type_line) << err;
    }
}

TEST_F(TypeTest, SetColor) {
    TypeDescriptor* s = Type::create_new_color("S", "set");
    TypeDescriptor* s2 = Type::create_new_color("S2", "set");
    Value a = set_of({I(1), I(2)});
    Value r = Type::_setColor_any_any(a, s->empty());
    EXPECT_EQ(show(r), "set:S(1, 2)");
    EXPECT_EQ(r.as_coll()->contents.get(), a.as_coll()->contents.get());
    EXPECT_EQ(show(Type::_setColor_any_any(r, s2->empty())), "set:S2(1, 2)");
    EXPECT_EQ(show(Type::_setColor_any_any(r, set_of({}))), "set:'set(1, 2)");

    struct Case {
        Value a, b;
        const char* message;
    } cases[] = {
        {a, Valeur::make_seqarr(Kind::Bag, {}, bag), "Type: set_color: incompatible type"},
        {I(1), a, "Type: set_color: waiting for two collections"},
        {a, S("x"), "Type: set_color: waiting for two collections"},
    };
    // 'set and 'bag have nothing but abstract types in common, which makes the first pair
    // incompatible. The other two cases put the value that is not a collection on the left and
    // then on the right.
    for (const Case& c : cases) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(erreur_of([&] { Type::_setColor_any_any(c.a, c.b); }), c.message);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), std::string(c.message) + "\n");
    }
}

TEST_F(TypeTest, ConstraintEvaluation) {
    using namespace Type;
    // seq of size 2 whose elements are ints.
    Value p = build_constraint_pred({cst_coll(seq_t, cst_leaf(cst_coll(int_t)), 2)});
    struct Case {
        Value v;
        bool ok;
    } cases[] = {
        {seq({I(1), I(2)}), true},
        {seq({I(1), I(2), I(3)}), false},
        {seq({S("a"), S("b")}), false},
        {set_of({I(1), I(2)}), false},
        {I(1), false},
    };
    // Each rejected value breaks a different part of the constraint: three elements fail the size,
    // two strings fail the contents, a 'set of two ints fails the type although size and contents
    // fit, and 1 is no collection at all.
    for (const Case& c : cases) EXPECT_EQ(holds(p, c.v), c.ok) << show(c.v);
    // A contents constraint holds on an empty collection.
    EXPECT_TRUE(holds(build_constraint_pred({cst_coll(seq_t, cst_leaf(cst_coll(int_t)))}), seq({})));
    // No alternative: nothing satisfies it.
    EXPECT_FALSE(holds(build_constraint_pred({}), I(1)));

    // Alternatives in order, constants, negations, named predicates.
    Value even = Valeur::fun_1([](const Value& v) { return Valeur::of_bool(v.is_int() && v.as_int() % 2 == 0); });
    // One alternative is enough. The string x equals the constant, y is no int and so passes the
    // negation, and 4 fails both but is even. 3 fails all three.
    Value q = build_constraint_pred({cst_value(S("x")), cst_not_elt(cst_coll(int_t)), cst_pred("even", even)});
    EXPECT_TRUE(holds(q, S("x")));
    EXPECT_TRUE(holds(q, S("y")));
    EXPECT_TRUE(holds(q, I(4)));
    EXPECT_FALSE(holds(q, I(3)));

    // And / Or stop early: the right-hand side here would fail if evaluated.
    TreeRef boom = cst_leaf(cst_unknown("Later"));
    TreeRef is_int = cst_leaf(cst_coll(int_t));
    // The string a is no int, which settles the And on its left side, and 1 settles the Or in the
    // same way. boom names something undefined and raises once it is reached, as the And on 1
    // shows further down.
    EXPECT_FALSE(build_constraint_pred_tree(S("a"), cst_and(is_int, boom)));
    EXPECT_TRUE(build_constraint_pred_tree(I(1), cst_or(is_int, boom)));
    EXPECT_TRUE(build_constraint_pred_tree(S("a"), cst_not(is_int)));
    EXPECT_TRUE(build_constraint_pred_elt(I(1), *cst_tree(cst_and(is_int, cst_not(cst_leaf(cst_value(I(2))))))));
    EXPECT_EQ(erreur_of([&] { build_constraint_pred_tree(I(1), cst_and(is_int, boom)); }),
              "Type: build_constraint: variable Later undefined.");

    // Results of the wrong kind.
    struct Bad {
        EltRef e;
        const char* expected;
    } bad[] = {
        {cst_pred("p", I(3)), "Error: expect a funct and got :\n\t3\n"},
        {cst_pred("p", Valeur::fun_1([](const Value&) { return I(1); })), "Error: expect a bool and got :\n\t1\n"},
    };
    for (const Bad& b : bad) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(erreur_of([&] { build_constraint_pred_elt(I(0), *b.e); }), b.expected);
        testing::internal::GetCapturedStderr();
    }
    // p was built before this assignment and still meets the new function, so the size cell is
    // read at evaluation time. The size is checked even for an empty seq, and a string as its
    // answer is a type error, not a plain mismatch.
    Dispatch_sig::cells.size = [](const Value&) { return S("two"); };
    testing::internal::CaptureStderr();
    EXPECT_EQ(erreur_of([&] { holds(p, seq({})); }), "Error: expect a int and got :\n\t\"two\"\n");
    testing::internal::GetCapturedStderr();
}

TEST_F(TypeTest, ConstraintGroups) {
    using namespace Type;
    // constraint T = int | seq of T
    CstrtList elements = {cst_coll(int_t), cst_coll(seq_t, cst_leaf(cst_unknown("T")))};
    // The second argument lists the names that the elements may refer to. T occurs inside its own
    // definition, so the check passes when T is listed and fails when the list holds just U.
    EXPECT_TRUE(check_unknown_names_lcstrt(elements, {"T"}));
    EXPECT_FALSE(check_unknown_names_lcstrt(elements, {"U"}));
    EXPECT_FALSE(check_unknown_names_cstrt_tree({}, cst_not(cst_leaf(cst_not_elt(cst_unknown("V"))))));
    EXPECT_TRUE(check_unknown_names_cstrt_tree({}, cst_or(cst_leaf(cst_value(I(1))), cst_leaf(cst_pred("p", I(0))))));

    // A recursive constraint needs a descriptor before its elements can refer to it. This
    // placeholder accepts any value and is not yet bound to its name; update_new_cstrt_node
    // completes it below.
    TypeDescriptor* t = create_dummy_constraint("T");
    EXPECT_EQ(names(t->fathers), "'any T ");
    EXPECT_FALSE(t->concrete);
    EXPECT_EQ(t->empty().as_bytes(), "transient dummy in type creation T");
    EXPECT_TRUE(holds(t->pred, S("anything")));
    EXPECT_FALSE(Environnement::is_defined_var("T"));

    // The map resolves the name T inside the elements to this same descriptor, and the name T is
    // then bound to the new predicate. No converter comes with it, unlike for a derived collection
    // type.
    update_new_cstrt_node({{"T", t}}, t, "T", elements);
    EXPECT_TRUE(Environnement::get_var("T").identical(t->pred));
    EXPECT_FALSE(Environnement::is_defined_var("Tify"));
    struct Case {
        Value v;
        bool ok;
    } cases[] = {
        {I(1), true},
        {seq({}), true},
        {seq({I(1), seq({I(2), seq({I(3)})})}), true},
        {seq({I(1), seq({S("a")})}), false},
        {S("a"), false},
    };
    // The predicate calls itself through the elements. In seq(1, seq("a")) the 1 passes as an int
    // and the inner seq is tested against T again; there the string is neither an int nor a seq,
    // so the whole value fails. An empty seq has no element that could fail.
    for (const Case& c : cases) EXPECT_EQ(holds(t->pred, c.v), c.ok) << show(c.v);
    // The elements themselves stay as the parser built them.
    EXPECT_TRUE(std::holds_alternative<CstUnknown>(std::get<CstLeaf>(std::get<CstColl>(elements[1]->node).contents->node).elt->node));

    // Completing a group again replaces the constant.
    update_new_cstrt_node({{"T", t}}, t, "T", {cst_coll(string_t)});
    EXPECT_TRUE(holds(Environnement::get_var("T"), S("a")));
    EXPECT_THROW(replaceDico_unknown_type({{"T", t}}, {cst_unknown("Z")}), Global::NotFound);
}

TEST_F(TypeTest, Extension) {
    Value vp = seq({pair(I(1), I(0)), pair(I(2), I(1))});
    EXPECT_EQ(show(Type::_extension_string_seq("set", vp.as_coll())), "set:'set(1, 2)");
    struct Case {
        std::string name;
        Value s;
        const char* message;
        bool printed;
    } cases[] = {
        {"set", seq({Valeur::make_seqarr(Kind::Array, {I(1), I(2), I(3)}, array)}),
         "Error: extension: the (value, position) sequence is incorrect for building a set", true},
        {"'bag", seq({pair(I(1), I(0)), seq({I(1), I(2)})}),
         "Error: extension: the (value, position) sequence is incorrect for building a 'bag", true},
        {"nothing", seq({}), "Error: 'extension: unknown collection type 'nothing'", true},
        {"collection", seq({}), "Internal error: make not defined in type descriptor", false},
    };
    // One malformed entry spoils the whole sequence: three members instead of two in the first
    // case, a seq in place of an array in the second, although a good pair precedes it. The
    // message repeats the type name as the caller gave it. 'collection is found but abstract, so
    // its make placeholder raises, and that error is not printed.
    for (const Case& c : cases) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(erreur_of([&] { Type::_extension_string_seq(c.name, c.s.as_coll()); }), c.message);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.printed ? std::string(c.message) + "\n" : "");
    }
    // The positions are tested with the predicate of the type being built, and an integer in its
    // place is a type error. The pairs in vp are well formed, so the call gets as far as that
    // predicate. SetUp makes a new 'array for the next test.
    array->pospred = I(0);
    testing::internal::CaptureStderr();
    EXPECT_EQ(erreur_of([&] { Type::_extension_string_seq("array", vp.as_coll()); }),
              "Error: expect a funct and got :\n\t0\n");
    testing::internal::GetCapturedStderr();
}

namespace {

// A handler that records every argument it receives and keeps taking more.
struct Recorder final : Funct {
    // The log belongs to the test and is shared by all recorders of a chain, so it must outlive
    // them. Each call hands back a new recorder on the same log, which keeps the arguments in
    // order.
    std::vector<std::string>* log;
    explicit Recorder(std::vector<std::string>* l) : log(l) {}
    Value call(const Value& x) override {
        log->push_back(show(x));
        return Value::funct(new Recorder(log));
    }
};

}  // namespace

TEST_F(TypeTest, RaiseAndTry) {
    // The handler receives its arguments one at a time: the name as a symbol, the number of parts,
    // the raised value, then each part. A value that is not a collection counts as its own single
    // part, so 5 arrives twice after the count 1. An empty seq has the count 0 and nothing follows
    // it.
    struct Case {
        Value raised;
        std::vector<std::string> received;
    } cases[] = {
        {I(5), {"`oops", "1", "5", "5"}},
        {seq({I(1), I(2)}), {"`oops", "2", "seq:'seq(1, 2)", "1", "2"}},
        {seq({}), {"`oops", "0", "seq:'seq()"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> log;
        Value raised = c.raised;
        Value body = Valeur::fun_1([raised](const Value& x) -> Value {
            EXPECT_TRUE(x.is_undef() && x.as_bytes().empty());
            Type::_raiseFct_symbol_any("oops", raised);
        });
        Value handler = Value::funct(new Recorder(&log));
        Value r = Type::_tryFct_funct_funct(body.as_funct(), handler.as_funct());
        EXPECT_TRUE(r.is_funct());
        EXPECT_EQ(log, c.received);
    }

    // A body that returns never reaches the handler.
    std::vector<std::string> log;
    Value handler = Value::funct(new Recorder(&log));
    Value ok = Valeur::fun_1([](const Value&) { return I(9); });
    EXPECT_EQ(Type::_tryFct_funct_funct(ok.as_funct(), handler.as_funct()).as_int(), 9);
    EXPECT_TRUE(log.empty());

    // Other exceptions, and those of the handler, pass through.
    Value fails = Valeur::fun_1([](const Value&) -> Value { throw Global::Erreur("plain"); });
    EXPECT_EQ(erreur_of([&] { Type::_tryFct_funct_funct(fails.as_funct(), handler.as_funct()); }), "plain");
    Value raises = Valeur::fun_1([](const Value&) -> Value { Type::_raiseFct_symbol_any("e", I(1)); });
    Value rethrows = Valeur::fun_1([](const Value& s) -> Value { Type::_raiseFct_symbol_any("again", s); });
    // The handler throws on its very first argument, the symbol e, and raises that symbol under
    // the name again. The new exception leaves _tryFct_funct_funct instead of going back to the
    // same handler, so the value caught here is the symbol and not 1.
    try {
        Type::_tryFct_funct_funct(raises.as_funct(), rethrows.as_funct());
        ADD_FAILURE();
    } catch (const Valeur::VYRExn& e) {
        EXPECT_EQ(e.name, "again");
        EXPECT_EQ(show(e.v), "`e");
    }
    // A handler that stops taking arguments too early.
    Value short_handler = Valeur::fun_2([](const Value&, const Value&) { return I(0); });
    // raises sends the symbol e, the count 1, the value 1 and the part 1. This handler is complete
    // after the first two and answers 0, so handing it the third argument fails because 0 is not a
    // function.
    testing::internal::CaptureStderr();
    EXPECT_EQ(erreur_of([&] { Type::_tryFct_funct_funct(raises.as_funct(), short_handler.as_funct()); }),
              "Error: expect a funct and got :\n\t0\n");
    testing::internal::GetCapturedStderr();
}
