/*
 * Builds and registers the 'stream descriptor, borrowing from 'scalar what streams do not define
 * themselves. The scalar types must exist first, since init reads their descriptor.
 */
#include "coll/type_stream.h"

#include "coll/core_stream.h"
#include "core/type_scalar.h"

namespace Type_stream {

namespace {
Type::TypeDescriptor* t_stream = nullptr;
}  // namespace

Type::TypeDescriptor* stream() { return t_stream; }

void init() {
    Type::TypeDescriptor* scalar = Type_scalar::scalar_type();
    Type::TypeDescriptor* t = Type::new_descriptor();
    t->uid = Type::get_new_uid();
    t->name = "'stream";
    t->pred = Type::wrap_pred([](const Value& v) { return Valeur::is_stream(v); });
    t->fathers.push_back(scalar);
    t->concrete = true;
    t->leibniz = false;
    // The empty stream plays at once: identity step, undefined data.
    static const Value identity = [] {
        Value f = Valeur::fun_1([](const Value& x) { return x; });
        // run is given a bare function pointer at each call of empty, so the function must never
        // be freed.
        f.as_funct()->make_immortal();
        return f;
    }();
    t->empty = [] { return Core_stream::run(identity.as_funct(), Value()); };
    // Copied at this moment: a later change to the scalar's make does not reach 'stream.
    t->make = scalar->make;
    t->pospred = scalar->pospred;
    Bytes* reason = new Bytes("Type_scalar: stream_desc: not yet implemented on stream");
    reason->make_immortal();
    t->xxxify = Value::undef(reason);
    Type::create_type(t);
    t_stream = t;
}

}  // namespace Type_stream
