/*
 * Applying a Maker allocates an array and feeds the first value to a chain of one-argument
 * closures, each of which stores its value and returns the next link, until the last returns the
 * accessor. The chain, the accessor and its setters share the array through one shared_ptr, so a
 * write by one is seen by the others. A filler runs the same chain over an existing accessor's
 * array.
 */
#include "vm/let_env.h"

#include <typeinfo>

#include "core/failure.h"
#include "core/global.h"

namespace Let_env {

namespace {

[[noreturn]] void out_of_range() { throw Global::Failure(Global::internal_error("mkenv", "slot out of range")); }

}  // namespace

Value LetEnv::call(const Value& i) {
    if (!i.is_int()) throw Global::Failure(Global::internal_error("mkenv"));
    int32_t k = i.as_int();
    // Widened before negating, because the lowest int32 has no int32 opposite; past the range
    // check, -k fits.
    int64_t mag = k < 0 ? -int64_t(k) : int64_t(k);
    if (mag >= static_cast<int64_t>(slots->size())) out_of_range();
    if (k > 0) return (*slots)[static_cast<size_t>(k)];
    size_t slot = static_cast<size_t>(-k);
    if (setters_.size() < slots->size()) setters_.resize(slots->size());
    Value& setter = setters_[slot];
    // Made on first request, then reused. The closure holds the array, not this accessor, and so
    // can outlive it.
    if (!setter.is_funct())
        setter = Valeur::fun_1([s = slots, slot](const Value& v) -> Value {
            (*s)[slot] = v;
            return v;
        });
    return setter;
}

Value accessor(const Slots& slots) { return Value::funct(new LetEnv(slots)); }

std::vector<Value>& slots_of(const Value& env) {
    const Slots* s = slots_if(env);
    if (!s) throw Global::Failure(Global::internal_error("mkenv"));
    return **s;
}

const Slots* slots_if(const Value& env) {
    if (!env.is_funct() || typeid(*env.as_funct()) != typeid(LetEnv)) return nullptr;
    return &static_cast<LetEnv*>(env.as_funct())->slots;
}

Value setter_chain(const std::shared_ptr<const SlotTable>& table, size_t idx, const Slots& slots, int offset) {
    if (idx == table->size()) return accessor(slots);
    int k = (*table)[idx].second + offset;
    // Checked before the closure exists, so a bad slot fails before its value is taken. With
    // offset 3, an entry for slot 2 writes slot 5 and needs at least 6 slots.
    if (k < 0 || static_cast<size_t>(k) >= slots->size()) out_of_range();
    return Valeur::fun_1([table, idx, slots, k, offset](const Value& v) -> Value {
        (*slots)[static_cast<size_t>(k)] = v;
        return setter_chain(table, idx + 1, slots, offset);
    });
}

Maker::Maker(int size, SlotTable table, std::vector<bool> assigned)
    : size_(size), table_(std::make_shared<const SlotTable>(std::move(table))), assigned_(std::move(assigned)) {}

Value Maker::call(const Value& w) {
    auto slots = std::make_shared<std::vector<Value>>(static_cast<size_t>(size_), Value::undef("unitialized let var"));
    Value chain = setter_chain(table_, 0, slots, 0);
    // With an empty table the chain would be the accessor itself, and w would be taken as a slot
    // number.
    return chain.as_funct()->call(w);
}

Value maker(int size, const SlotTable& table, std::vector<bool> assigned) {
    return Value::funct(new Maker(size, table, std::move(assigned)));
}

const Maker* maker_of(const Value& v) {
    if (!v.is_funct() || typeid(*v.as_funct()) != typeid(Maker)) return nullptr;
    return static_cast<const Maker*>(v.as_funct());
}

Value filler(const Maker& m, int offset) {
    return Valeur::fun_1([table = m.table(), offset](const Value& env) -> Value {
        // Called for its error alone: the cast below needs env to be a LetEnv.
        slots_of(env);
        return setter_chain(table, 0, static_cast<LetEnv*>(env.as_funct())->slots, offset);
    });
}

}  // namespace Let_env
