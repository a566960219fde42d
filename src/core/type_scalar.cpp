/*
 * Builds one descriptor for 'scalar and one for each of eight scalar kinds, and keeps them in
 * module pointers that the two lookup functions read. The start-up function fills every field of a
 * descriptor before handing it to Type::create_type, parent first, because the kind types name
 * 'scalar as their direct father and borrow its make and pospred. It needs Type::type_any() and
 * the shared uid counter to be ready, so the type module must be started before it.
 */
#include "core/type_scalar.h"

#include <functional>

#include "core/global.h"

namespace Type_scalar {

namespace {

Type::TypeDescriptor* t_scalar = nullptr;
Type::TypeDescriptor* t_kinds[kKindCount] = {};

Value shared_undef(const std::string& reason) {
    Bytes* b = new Bytes(reason);
    b->make_immortal();
    return Value::undef(b);
}

// Only the direct father goes into fathers; create_type works out the rest of the path. make,
// pospred and xxxify stay unset here, so the caller fills them before registering.
Type::TypeDescriptor* make(const std::string& name, Type::TypeDescriptor* father, bool concrete,
                           std::function<bool(const Value&)> pred, std::function<Value()> empty) {
    Type::TypeDescriptor* t = Type::new_descriptor();
    t->uid = Type::get_new_uid();
    t->name = name;
    t->pred = Type::wrap_pred(std::move(pred));
    if (father) t->fathers.push_back(father);
    t->concrete = concrete;
    t->leibniz = false;
    t->empty = std::move(empty);
    return t;
}

}  // namespace

Type::TypeDescriptor* scalar_type() { return t_scalar; }

Type::TypeDescriptor* kind_type(Kind k) { return t_kinds[kind_index(k)]; }

void init() {
    Global::register_version("$RCSfile: type_scalar.cpp,v $", "$Revision: 1.4 $", "$Date: 2013-07-26 14:01:15 $");
    for (auto& t : t_kinds) t = nullptr;

    Value scalar_empty = shared_undef("Scalar empty value = scalar default value");
    Value make_reason = shared_undef("Scalar make not available: what does this mean?");
    Value pospred = shared_undef("Scalar pospredicate not available: what does this mean?");
    // The predicate accepts whatever is not a collection, so a cell or a stream also satisfies
    // 'scalar although kind_type gives null for its kind.
    t_scalar = make("'scalar", Type::type_any(), false, [](const Value& v) { return !v.is_collection(); },
                    [scalar_empty] { return scalar_empty; });
    t_scalar->make = [make_reason](const std::vector<Value>&) { return make_reason; };
    t_scalar->pospred = pospred;
    t_scalar->xxxify = shared_undef("Scalar xxxify not available: what does this mean?");
    Type::create_type(t_scalar);

    Value undef_empty = shared_undef("undef default value");
    // One shared identity function serves as the empty value of 'funct. structural_compare throws
    // on two distinct functions, so handing out the same object keeps two empties comparable.
    Value identity = Valeur::fun_1([](const Value& x) { return x; });
    struct KindType {
        Kind kind;
        const char* word;
        std::function<Value()> empty;
    };
    const KindType kinds[] = {
        {Kind::Undef, "undef", [undef_empty] { return undef_empty; }},
        {Kind::Bool, "bool", [] { return Valeur::vfalse; }},
        {Kind::Int, "int", [] { return Value::of_int(0); }},
        {Kind::Bint, "bint", [] { return Value::bint(0); }},
        {Kind::Symbol, "symbol", [] { return Value::symbol("Default"); }},
        {Kind::String, "string", [] { return Value::string(""); }},
        {Kind::Funct, "funct", [identity] { return identity; }},
        {Kind::Float, "float", [] { return Value::of_float(0.0); }},
    };
    for (const KindType& k : kinds) {
        Kind kind = k.kind;
        Type::TypeDescriptor* t =
            make(std::string("'") + k.word, t_scalar, true, [kind](const Value& v) { return v.is(kind); }, k.empty);
        t->make = t_scalar->make;
        t->pospred = t_scalar->pospred;
        t->xxxify = shared_undef(std::string("Type_scalar: undef_desc: not yet implemented on ") + k.word);
        Type::create_type(t);
        // Indexed by kind number, not by position in the list above; slots of kinds without a
        // scalar type stay null.
        t_kinds[kind_index(kind)] = t;
    }
}

}  // namespace Type_scalar
