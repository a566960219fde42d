// The environments of lets (module Let_env).
//
// The names a let binds live in the slots of one array, made afresh at each
// evaluation of the let, and its body reaches them through the accessor, a
// function of a slot number: a positive number reads its slot, any other
// gives the setter of the opposite slot (slot 0 is never used).  The
// environment function, a Maker, is what the let applies to its bound
// values, the first binding of the source first: it makes the array, fills
// it and yields the accessor.
//
// A let in the tail of another's body may keep its names in the outer let's
// array, in slots above the outer's own (the translation decides): its
// filler, given the outer's accessor, then its values, writes them there.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/valeur.h"

namespace Let_env {

// Name to slot, in the order of the setter chain: the first binding of the
// source (slot n) first.
using SlotTable = std::vector<std::pair<std::string, int>>;
using Slots = std::shared_ptr<std::vector<Value>>;

struct LetEnv final : Funct {
    Slots slots;
    explicit LetEnv(Slots s) : slots(std::move(s)) {}
    Value call(const Value& i) override;

private:
    // The setters made so far, by slot: an assignment in a loop asks for
    // the same one at every turn.
    std::vector<Value> setters_;
};

Value accessor(const Slots& slots);
// The slots of the accessor env (an internal error for any other value).
std::vector<Value>& slots_of(const Value& env);
// The same, null for any other value.
const Slots* slots_if(const Value& env);

// The setter chain from entry idx of the table on, each slot of the table
// raised by offset, then the accessor.
Value setter_chain(const std::shared_ptr<const SlotTable>& table, size_t idx, const Slots& slots, int offset);

class Maker final : public Funct {
public:
    // assigned: by slot, whether an assignment in the let's scope may write
    // it; a slot beyond it may be written.
    Maker(int size, SlotTable table, std::vector<bool> assigned = {});
    Value call(const Value& w) override;
    // The array's size: one more than the number of values.
    int size() const { return size_; }
    const std::shared_ptr<const SlotTable>& table() const { return table_; }
    // Whether slot k may change once the let's values are in.
    bool assigned(int k) const {
        return k < 0 || static_cast<size_t>(k) >= assigned_.size() || assigned_[static_cast<size_t>(k)];
    }

private:
    int size_;
    std::shared_ptr<const SlotTable> table_;
    std::vector<bool> assigned_;
};

// The environment function of a let of size - 1 bindings.
Value maker(int size, const SlotTable& table, std::vector<bool> assigned = {});
// v's Maker, or null.
const Maker* maker_of(const Value& v);
// The function of an accessor, then of the values m takes, that writes
// them into the accessor's slots as m would, offset slots higher.
Value filler(const Maker& m, int offset);

}  // namespace Let_env
