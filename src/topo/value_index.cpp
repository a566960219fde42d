#include "topo/value_index.h"

#include <cmath>
#include <cstring>
#include <string_view>

namespace Value_index {

namespace {

// The kinds apart in the key's top bits, so that an int and a bool, or a
// string and a symbol of one text, rarely share a bucket.
uint64_t salted(Kind k, uint64_t x) { return x ^ (static_cast<uint64_t>(k) << 56); }

uint64_t text_key(const std::string& s) {
    // FNV-1a: the index is built once per application, over short texts.
    uint64_t h = 0xcbf29ce484222325ull;
    for (unsigned char c : s) h = (h ^ c) * 0x100000001b3ull;
    return h;
}

}  // namespace

bool Index::key(const Value& v, uint64_t& out) {
    switch (v.kind()) {
        case Kind::Int: out = static_cast<uint32_t>(v.as_int()); return true;
        case Kind::Bool: out = salted(Kind::Bool, v.as_bool()); return true;
        case Kind::Float: {
            double x = v.as_float();
            if (std::isnan(x)) x = std::nan("");
            else if (x == 0) x = 0.0;
            uint64_t bits;
            std::memcpy(&bits, &x, sizeof bits);
            out = salted(Kind::Float, bits);
            return true;
        }
        case Kind::String: out = salted(Kind::String, text_key(v.as_bytes())); return true;
        case Kind::Symbol: out = salted(Kind::Symbol, text_key(v.as_bytes())); return true;
        default: return false;
    }
}

bool Index::decides(const Value& v) const {
    uint64_t k;
    return key(v, k) && !(bints_ && v.is_int());
}

std::span<const Pos> Index::bucket(const Value& v) const {
    uint64_t k;
    if (!key(v, k)) return {};
    size_t b = bucket_of(k);
    return std::span<const Pos>(positions_.data() + starts_[b], ends_[b] - starts_[b]);
}

}  // namespace Value_index
