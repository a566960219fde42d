// The two forms of a field's table (Core_gbf::Cells): the hash table, and
// the dense form that mirrors its buckets and chains over point numbers.
#include <algorithm>

#include "coll/core_gbf.h"

namespace Core_gbf {

namespace {

// The largest group numbered densely (a full field of it takes 20 bytes a
// point, where the hash table takes about a hundred).
constexpr int kDenseMax = 1 << 24;

// A hash table goes dense once a quarter of the group's points are bound;
// a dense table goes back when fewer than a sixteenth are, in a group large
// enough for the difference to matter.  The gap keeps a field that grows
// and shrinks around one fill from changing form at every change.
bool full_enough(int n, int order) { return int64_t(n) * 4 >= order; }
bool too_sparse(int n, int order) { return order >= 1024 && int64_t(n) * 16 < order; }

// VecTraits::hash is a sum of the hashed slots times powers of its
// multiplier (modulo 2^32, masked at the end): counting through the
// numbers moves the slots like an odometer, and the sum with them.
const std::vector<uint32_t>& point_hashes(const Presentation& p) {
    if (!p.point_hashes.empty()) return p.point_hashes;
    p.point_hashes.resize(static_cast<size_t>(p.order));
    const size_t rank = static_cast<size_t>(p.rank), k = p.torsions.size();
    const size_t stop = rank > VecTraits::kHashedSlots ? rank - VecTraits::kHashedSlots : 0;
    std::vector<uint32_t> weight(rank, 0);
    uint32_t w = 1;
    for (size_t i = stop; i < rank; ++i, w *= 65599u) weight[i] = w;
    // The origin: every slot 0, the weight slot 1.
    uint32_t h = weight[rank - 1];
    std::vector<int32_t> slots(k, 0);
    for (int n = 0; n < p.order; ++n) {
        p.point_hashes[static_cast<size_t>(n)] = h & 0x3FFFFFFFu;
        for (size_t i = 0; i < k; ++i) {
            h += weight[i];
            if (++slots[i] < p.torsions[i]) break;
            h -= static_cast<uint32_t>(p.torsions[i]) * weight[i];
            slots[i] = 0;
        }
    }
    return p.point_hashes;
}

// The buffers of the last large dense form to go, for the next one of the
// same group: the boards of a simulation then take turns in the same memory
// rather than fresh pages every generation.  Every spare value is
// undefined, every spare link kAbsent.  They are never destroyed: a field
// may go after them at exit.
constexpr size_t kSpareMin = 4096;
std::vector<Value>& spare_values = *new std::vector<Value>;
std::vector<int32_t>& spare_next = *new std::vector<int32_t>;

template <class T>
void take_spare(std::vector<T>& spare, std::vector<T>& v, size_t n, const T& fill) {
    if (spare.size() == n) v.swap(spare);
    else v.assign(n, fill);
}

std::shared_ptr<DenseCells> empty_dense(const Presentation& p, int nbuckets) {
    point_hashes(p);
    const size_t n = static_cast<size_t>(p.order);
    auto d = std::make_shared<DenseCells>();
    take_spare(spare_values, d->values, n, Value());
    d->chains = std::make_shared<DenseChains>();
    take_spare(spare_next, d->chains->next, n, DenseCells::kAbsent);
    d->chains->heads.assign(static_cast<size_t>(nbuckets), DenseCells::kEnd);
    return d;
}

TableRanks ranks(const DenseChains& c) {
    TableRanks r;
    r.order.reserve(static_cast<size_t>(c.size));
    r.bucket.reserve(static_cast<size_t>(c.size));
    for (size_t b = 0; b < c.heads.size(); ++b)
        for (int32_t n = c.heads[b]; n != DenseChains::kEnd; n = c.next[static_cast<size_t>(n)]) {
            r.order.push_back(n);
            r.bucket.push_back(static_cast<int32_t>(b));
        }
    r.find_bucket_firsts(c.heads.size());
    return r;
}

}  // namespace

void TableRanks::find_bucket_firsts(size_t nb) {
    const int32_t n = static_cast<int32_t>(bucket.size());
    bucket_first.assign(nb + 1, n);
    for (int32_t k = n; k-- > 0;) bucket_first[static_cast<size_t>(bucket[static_cast<size_t>(k)])] = k;
    for (size_t b = nb; b-- > 0;) bucket_first[b] = std::min(bucket_first[b], bucket_first[b + 1]);
}

DenseChains::~DenseChains() {
    if (size == 0 && next.size() >= kSpareMin) spare_next.swap(next);
}

DenseCells::~DenseCells() {
    if (values.size() < kSpareMin) return;
    for (Value& v : values) v = Value();
    spare_values.swap(values);
}

std::shared_ptr<const TableRanks> ranks_of(const DenseChains& c) {
    if (c.ranks) return c.ranks;
    auto r = std::make_shared<const TableRanks>(ranks(c));
    if (c.relink_fixed == 1) c.ranks = r;
    return r;
}

bool dense_group(const Presentation& p) {
    return p.order > 0 && p.order <= kDenseMax && p.rank == static_cast<int>(p.torsions.size()) + 1;
}

int dense_number(const Presentation& p, const Vec& v) {
    if (static_cast<int>(v.size()) != p.rank || v.back() != 1) return -1;
    int64_t n = 0;
    for (size_t i = p.torsions.size(); i-- > 0;) {
        const int32_t t = p.torsions[i], x = v[i];
        if (x < 0 || x >= t) return -1;
        n = n * t + x;
    }
    return static_cast<int>(n);
}

void dense_point(const Presentation& p, int n, Vec& v) {
    if (static_cast<int>(v.size()) != p.rank) v = Vec(static_cast<size_t>(p.rank));
    const int32_t* t = p.torsions.data();
    v.back() = 1;
    int32_t* slot = v.data();
    for (size_t i = 0; i < p.torsions.size(); ++i) {
        slot[i] = n % t[i];
        n /= t[i];
    }
}

// The directions are in normal form: a slot plus a direction's slot is
// below twice the torsion.
void dense_neighbours(const Presentation& p, int n, int32_t* out) {
    const size_t k = p.torsions.size();
    const int32_t* t = p.torsions.data();
    int32_t slots[Vec::kInline];
    std::vector<int32_t> more;
    int32_t* s = slots;
    if (k > Vec::kInline) {
        more.resize(k);
        s = more.data();
    }
    for (size_t i = 0; i < k; ++i) {
        s[i] = n % t[i];
        n /= t[i];
    }
    const int32_t* d = p.direction_torsion_slots.data();
    if (k == 2) {
        // The square grids.
        const int32_t t0 = t[0], t1 = t[1], s0 = s[0], s1 = s[1];
        for (size_t j = 0; j < p.directions.size(); ++j, d += 2) {
            int32_t x0 = s0 + d[0], x1 = s1 + d[1];
            if (x0 >= t0) x0 -= t0;
            if (x1 >= t1) x1 -= t1;
            out[j] = x1 * t0 + x0;
        }
        return;
    }
    for (size_t j = 0; j < p.directions.size(); ++j, d += k) {
        int32_t m = 0;
        for (size_t i = k; i-- > 0;) {
            int32_t x = s[i] + d[i];
            if (x >= t[i]) x -= t[i];
            m = m * t[i] + x;
        }
        out[j] = m;
    }
}

DenseKeyOrder::DenseKeyOrder(const Presentation& p) : t_(p.torsions), slots_(p.torsions.size(), 0) {
    int32_t stride = 1;
    for (int32_t t : t_) {
        strides_.push_back(stride);
        stride *= t;
    }
}

void DenseKeyOrder::advance() {
    for (size_t i = t_.size(); i-- > 0;) {
        n_ += strides_[i];
        if (++slots_[i] < t_[i]) return;
        n_ -= strides_[i] * t_[i];
        slots_[i] = 0;
    }
}

Cells Cells::expecting(const Presentation* p, int n) {
    Cells c(p);
    if (dense_group(*p) && full_enough(n, p->order)) c.dense_ = empty_dense(*p, c.table_.nbuckets());
    return c;
}

uint32_t Cells::bucket_of(int n, size_t nb) const {
    return static_cast<uint32_t>(p_->point_hashes[static_cast<size_t>(n)] % nb);
}

DenseCells& Cells::own() {
    if (dense_.use_count() > 1) dense_ = std::make_shared<DenseCells>(*dense_);
    return *dense_;
}

DenseChains& Cells::own_chains() {
    DenseCells& d = own();
    if (d.chains.use_count() > 1) {
        auto c = std::make_shared<DenseChains>();
        c->next = d.chains->next;
        c->heads = d.chains->heads;
        c->size = d.chains->size;
        d.chains = std::move(c);
    } else if (d.chains->relink_fixed != -1) {
        d.chains->relink_fixed = -1;
        d.chains->ranks.reset();
    }
    return *d.chains;
}

// Hash::Table::add on numbers: the binding goes in front of its bucket,
// and the buckets are redistributed once there are more than two a bucket.
void Cells::add_number(int n, Value v) {
    own().values[static_cast<size_t>(n)] = std::move(v);
    link_number(n);
}

void Cells::link_number(int n) {
    DenseChains& d = own_chains();
    const size_t b = bucket_of(n, d.heads.size());
    d.next[static_cast<size_t>(n)] = d.heads[b];
    d.heads[b] = n;
    ++d.size;
    if (d.size > 2 * static_cast<long>(d.heads.size())) grow_dense(d);
}

// A table where nothing is bound, in the buckets a table starts with, ends
// up with the chains the numbers are linked into, whatever it holds: from's
// chains are the answer as soon as one relink has rebuilt them.
void Cells::relink(const DenseCells& from, const TableRanks& r) {
    const DenseChains& src = *from.chains;
    DenseCells& d = own();
    const bool fresh = d.chains->size == 0 && d.chains->heads.size() == static_cast<size_t>(kFirstBuckets);
    if (fresh && src.relink_fixed == 1) {
        d.chains = from.chains;
        return;
    }
    for (size_t k = r.order.size(); k-- > 0;) link_number(r.order[k]);
    if (fresh && src.relink_fixed == -1) {
        src.relink_fixed = d.chains->same_links(src) ? 1 : 0;
        if (src.relink_fixed == 1) d.chains = from.chains;
    }
}

// Hash::Table::resize: the old buckets in order, each chain from its last
// binding to its first, every binding put in front of its new bucket.
void Cells::grow_dense(DenseChains& d) {
    long nsize = 2 * static_cast<long>(d.heads.size()) + 1;
    if (nsize > Hash::kMaxBuckets) nsize = Hash::kMaxBuckets;
    if (nsize == static_cast<long>(d.heads.size())) return;
    std::vector<int32_t> fresh(static_cast<size_t>(nsize), DenseCells::kEnd);
    std::vector<int32_t> chain;
    for (int32_t h : d.heads) {
        chain.clear();
        for (int32_t n = h; n != DenseCells::kEnd; n = d.next[static_cast<size_t>(n)]) chain.push_back(n);
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
            const size_t b = bucket_of(*it, fresh.size());
            d.next[static_cast<size_t>(*it)] = fresh[b];
            fresh[b] = *it;
        }
    }
    d.heads = std::move(fresh);
}

void Cells::add(const Vec& k, Value v) {
    if (dense_) {
        const int n = dense_number(*p_, k);
        if (n >= 0 && !dense_->bound(n)) {
            add_number(n, std::move(v));
            return;
        }
        to_hash();
    }
    table_.add(k, std::move(v));
    settle();
}

void Cells::replace(const Vec& k, Value v) {
    if (dense_) {
        const int n = dense_number(*p_, k);
        if (n >= 0) {
            if (dense_->bound(n)) own().values[static_cast<size_t>(n)] = std::move(v);
            else add_number(n, std::move(v));
            return;
        }
        to_hash();
    }
    table_.replace(k, std::move(v));
    settle();
}

void Cells::remove(const Vec& k) {
    if (!dense_) {
        table_.remove(k);
        return;
    }
    const int n = dense_number(*p_, k);
    if (n < 0 || !dense_->bound(n)) return;
    DenseChains& d = own_chains();
    int32_t* link = &d.heads[bucket_of(n, d.heads.size())];
    while (*link != n) link = &d.next[static_cast<size_t>(*link)];
    *link = d.next[static_cast<size_t>(n)];
    d.next[static_cast<size_t>(n)] = DenseCells::kAbsent;
    --d.size;
    dense_->values[static_cast<size_t>(n)] = Value();
    settle();
}

const Value* Cells::find_opt(const Vec& k) const {
    if (!dense_) return table_.find_opt(k);
    const int n = dense_number(*p_, k);
    if (n < 0 || !dense_->bound(n)) return nullptr;
    return &dense_->values[static_cast<size_t>(n)];
}

const Value* Cells::find_vector_point(const Vec& v) const {
    const size_t n = v.size();
    if (!dense_)
        return table_.find_opt_hashed(VecTraits::hash_as_point(v), [&](const Vec& k) {
            if (k.size() != n || k.back() != 1) return false;
            const int32_t *a = k.data(), *b = v.data();
            for (size_t i = 0; i + 1 < n; ++i)
                if (a[i] != b[i]) return false;
            return true;
        });
    if (static_cast<int>(n) != p_->rank) return nullptr;
    int64_t number = 0;
    for (size_t i = p_->torsions.size(); i-- > 0;) {
        const int32_t t = p_->torsions[i], x = v[i];
        if (x < 0 || x >= t) return nullptr;
        number = number * t + x;
    }
    if (!dense_->bound(static_cast<int>(number))) return nullptr;
    return &dense_->values[static_cast<size_t>(number)];
}

const Value* Cells::find_dense_slots(const int32_t* s, size_t n) const {
    // Only points of weight 1 have a number; a vector stands for its point.
    if (static_cast<int>(n) != p_->rank || (s[n - 1] != 0 && s[n - 1] != 1)) return nullptr;
    int64_t number = 0;
    for (size_t i = p_->torsions.size(); i-- > 0;) {
        const int32_t t = p_->torsions[i], x = s[i];
        if (x < 0 || x >= t) return nullptr;
        number = number * t + x;
    }
    if (!dense_->bound(static_cast<int>(number))) return nullptr;
    return &dense_->values[static_cast<size_t>(number)];
}

Cells Cells::copy() const {
    Cells c(p_);
    c.dense_retry_ = dense_retry_;
    if (dense_) c.dense_ = dense_;
    else c.table_ = table_.copy();
    return c;
}

void Cells::settle() {
    if (changing_ > 0) return;
    if (dense_) {
        if (too_sparse(dense_->size(), p_->order)) to_hash();
        return;
    }
    const int n = table_.stored_size();
    if (n < dense_retry_ || !dense_group(*p_) || !full_enough(n, p_->order)) return;
    if (!to_dense()) dense_retry_ = 2 * n + 1;
}

// The hash table's iteration goes bucket by bucket, each chain in order:
// the chains are rebuilt as they come.
bool Cells::to_dense() const {
    const size_t nb = static_cast<size_t>(table_.nbuckets());
    std::shared_ptr<DenseCells> d = empty_dense(*p_, static_cast<int>(nb));
    bool ok = true;
    size_t bucket = nb;
    int32_t last = DenseCells::kEnd;
    table_.iter([&](const Vec& k, const Value& v) {
        if (!ok) return;
        const int n = dense_number(*p_, k);
        if (n < 0 || d->bound(n)) {
            ok = false;
            return;
        }
        const size_t b = VecTraits::hash(k) % nb;
        DenseChains& c = *d->chains;
        if (b == bucket) c.next[static_cast<size_t>(last)] = n;
        else c.heads[b] = n;
        c.next[static_cast<size_t>(n)] = DenseCells::kEnd;
        d->values[static_cast<size_t>(n)] = v;
        ++c.size;
        bucket = b;
        last = n;
    });
    if (!ok) return false;
    dense_ = std::move(d);
    table_ = Table(1);
    return true;
}

// Each chain added from its last binding to its first, into as many
// buckets: no resize (a table never holds more than two bindings a bucket),
// and every chain comes out as it was.
void Cells::to_hash() const {
    if (!dense_) return;
    const DenseCells& d = *dense_;
    const DenseChains& c = *d.chains;
    Table t(static_cast<int>(c.heads.size()));
    std::vector<int32_t> chain;
    Vec k;
    for (int32_t h : c.heads) {
        chain.clear();
        for (int32_t n = h; n != DenseCells::kEnd; n = c.next[static_cast<size_t>(n)]) chain.push_back(n);
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
            dense_point(*p_, *it, k);
            t.add(k, d.values[static_cast<size_t>(*it)]);
        }
    }
    table_ = std::move(t);
    dense_.reset();
    dense_retry_ = 0;
}

}  // namespace Core_gbf
