// The strategies of class topology: which rules are tried, in what order,
// how many matches are accepted, and what an application answers.
//
// Every random draw is the interpreter's own generator, drawn directly (not
// through crandom), so the randomised strategies draw even when match_random
// is 0; with one rule they draw nothing, or under a bound of 1.
#include <cmath>
#include <cstdio>
#include <limits>

#include <gmpxx.h>

#include "coll/seq.h"
#include "core/environnement.h"
#include "core/global.h"
#include "core/printer.h"
#include "core/random.h"
#include "topo/pattern_root.h"
#include "topo/topology.h"
#include "vm/compile.h"
#include "vm/options.h"

namespace Topology {

namespace {

// The rules in a random order: indices shuffled as the neighbour arrays are.
std::vector<Pos> shuffled_order(const RuleList& rules) {
    std::vector<Pos> order(rules.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<Pos>(i);
    in_place_shuffle_array(static_cast<int>(order.size()), order);
    return order;
}

bool number_of(const Value& v, double& out) {
    if (v.is_int()) out = v.as_int();
    else if (v.is_float()) out = v.as_float();
    else return false;
    return true;
}

// The weight of a rule under the stochastic strategy.
double weight(const Terme::RuleProperty& props, const Value& collection) {
    if (!props.probability) throw Global::Erreur("TOPOLOGY: ALL rules must have a probability specified");
    const Terme::Probability& p = *props.probability;
    double w = 0;
    switch (p.kind) {
        case Terme::Probability::ProbConst: return p.c;
        case Terme::Probability::ProbFunction:
            if (!number_of(p.f(collection), w))
                throw Global::Erreur("TOPOLOGY: only float/int in the definition of a probability (1)");
            return w;
        case Terme::Probability::PExp:
        case Terme::Probability::ProbCompiled: {
            Terme::HostFn f = p.f;
            if (p.kind == Terme::Probability::PExp) {
                Value c = Compile::eval(p.t);
                if (!c.is_funct()) Valeur::error_bad_type("funct", c);
                f = [c](const Value& x) { return c.as_funct()->call(x); };
            }
            Value r = f(Value());
            if (number_of(r, w)) return w;
            if (r.is_funct()) {
                if (!number_of(r.as_funct()->call(collection), w))
                    throw Global::Erreur("TOPOLOGY: only float/int in the definition of a probability (3)");
                return w;
            }
            throw Global::Erreur("TOPOLOGY: only float/int in the definition of a probability (2)");
        }
    }
    return w;
}

// C(n, k) in 64 bits: false when it does not fit.  Each step is exact:
// C(n, i) (n - i) is a multiple of i + 1.
bool binomial_64(uint64_t n, uint64_t k, uint64_t& out) {
    if (k > n - k) k = n - k;
    // One copy taken, the commonest reaction: n ways, without a division.
    if (k <= 1) {
        out = k == 0 ? 1 : n;
        return true;
    }
    unsigned __int128 r = 1;
    for (uint64_t i = 0; i < k; ++i) {
        r = r * (n - i) / (i + 1);
        if (r >> 64) return false;
    }
    out = static_cast<uint64_t>(r);
    return true;
}

// The multiplicity of n.value in available, num_b's answer.  A bag passes
// its keys on from event to event, so the key met at the last event is
// looked for first, among the nodes of a small tree: when every key there
// is a scalar, the keys are distinct and in their order, and the one node
// holding that key, equal to n.value, is the node num_b would find.
int32_t have_of(GillespieCache::Need& n, const Species& available) {
    constexpr int kWalk = 8;
    if (!n.seen.is_undef() && available) {
        const Core_bag::N* stack[kWalk];
        const Core_bag::N* hit = nullptr;
        int depth = 0, visited = 0;
        bool plain = true;
        stack[depth++] = available.get();
        while (depth > 0 && plain) {
            const Core_bag::N* x = stack[--depth];
            if (++visited > kWalk || !Value_order::total_kind(x->k)) {
                plain = false;
                break;
            }
            if (x->k.identical(n.seen)) hit = x;
            if (x->l) stack[depth++] = x->l.get();
            if (x->r) stack[depth++] = x->r.get();
        }
        if (plain && hit) return hit->p;
    }
    const Core_bag::N* f = Core_bag::Tree::find(n.value, available);
    if (f && Value_order::total_kind(n.value) && Value_order::total_kind(f->k)) n.seen = f->k;
    return f ? f->p : 0;
}

// The factor below in machine integers while the product stays below 2^53,
// where a double holds it exactly (what the exact product's conversion
// gives); false when it does not.
bool small_factor(std::vector<GillespieCache::Need>& needs, const Species& available, double& out) {
    constexpr unsigned __int128 kExact = static_cast<unsigned __int128>(1) << 53;
    unsigned __int128 h = 1;
    bool fits = true, zero = false;
    for (GillespieCache::Need& n : needs) {
        int32_t have = have_of(n, available);
        int32_t need = n.count;
        if (have < need) {
            zero = true;
            break;
        }
        uint64_t c;
        if (need < 0 || !binomial_64(static_cast<uint64_t>(have), static_cast<uint64_t>(need), c)) {
            fits = false;
            break;
        }
        h *= c;
        if (h >= kExact) {
            fits = false;
            break;
        }
    }
    if (zero) {
        out = 0.0;
        return true;
    }
    if (!fits) return false;
    out = static_cast<double>(static_cast<uint64_t>(h));
    return true;
}

// h(available): the product over the required values of the binomial
// coefficients C(available, required), on exact integers.
double combinatorial_factor(GillespieCache& cache, const Species& available) {
    const Species& required = cache.required;
    double small;
    if (small_factor(cache.needs, available, small)) return small;
    mpz_class h = 1;
    bool zero = false;
    Core_bag::Tree::iter(required, [&](const Core_bag::N& n) {
        if (zero) return;
        int32_t have = Core_bag::num_b(n.k, available);
        int32_t need = n.p;
        if (have < need) {
            zero = true;
            return;
        }
        mpz_class c;
        mpz_bin_uiui(c.get_mpz_t(), static_cast<unsigned long>(have), static_cast<unsigned long>(need));
        h *= c;
    });
    return zero ? 0.0 : h.get_d();
}

std::string fmt_f(const char* format, double x) {
    char buf[512];
    std::snprintf(buf, sizeof buf, format, x);
    return buf;
}

}  // namespace

Value topology::transform(const RuleList& rules) {
    const Value& s = Environnement::get_varidx(Options::strategy_slot());
    if (!s.is_int() || s.as_int() < 0 || s.as_int() > 8) throw Global::Erreur("Topology: transform: impossible strategy");
    try {
        switch (s.as_int()) {
            case 1: return apply_gillespie(rules);
            case 2: return apply_multiStochastic(rules);
            case 3: return apply_singleStochastic(rules);
            case 4: return apply_true_stochastic(rules);
            case 5: return apply_asynchronous(rules);
            case 7: return apply_sooner(rules);
            case 8: return apply_relation(rules);
            default: return apply_default(rules);
        }
    } catch (Valeur::BreakTransformation& b) {
        return std::move(b.v);
    }
}

Value topology::apply_default(const RuleList& rules) {
    for (const compiled_rule& r : rules) apply_one_rule(true, r);
    return build_result();
}

Value topology::apply_singleStochastic(const RuleList& rules) {
    for (Pos i : shuffled_order(rules)) apply_one_rule(true, rules[static_cast<size_t>(i)]);
    return build_result();
}

Value topology::apply_asynchronous(const RuleList& rules) {
    for (Pos i : shuffled_order(rules))
        if (apply_one_rule(false, rules[static_cast<size_t>(i)]) != 0) break;
    return build_result();
}

Value topology::apply_multiStochastic(const RuleList& rules) {
    std::vector<const compiled_rule*> candidates;
    candidates.reserve(rules.size());
    for (const compiled_rule& r : rules) candidates.push_back(&r);
    while (!candidates.empty()) {
        int i = Random::crandom(static_cast<int>(candidates.size()));
        const compiled_rule* r = candidates[static_cast<size_t>(i)];
        if (apply_one_rule(false, *r) == 0) candidates.erase(candidates.begin() + i);
    }
    return build_result();
}

Value topology::apply_true_stochastic(const RuleList& rules) {
    std::vector<double> w;
    w.reserve(rules.size());
    double total = 0;
    for (const compiled_rule& r : rules) {
        w.push_back(weight(*r.props, collection()));
        total += w.back();
    }
    for (double& x : w) x /= total;
    double u = Random::float_(1.0);
    double acc = 0;
    const compiled_rule* chosen = nullptr;
    for (size_t i = rules.size(); i-- > 0;) {
        acc += w[i];
        if (u <= acc) {
            chosen = &rules[i];
            break;
        }
    }
    // Normalised weights can add up to slightly less than 1: a draw in that
    // gap goes to the rule visited last.
    if (!chosen && total > 0 && !rules.empty()) chosen = &rules.front();
    if (!chosen) {
        char buf[256];
        std::snprintf(buf, sizeof buf, "TOPOLOGY: internal error on stochastic. No rule applied while (%f, %f).", 1.0, u);
        throw Global::Erreur(buf);
    }
    apply_one_rule(false, *chosen);
    return build_result();
}

Value topology::apply_gillespie(const RuleList& rules) {
    Species available = all_occurences();
    // The required species are learnt once per rule list, at its first
    // application, and kept in the compiled rules.
    bool static_flag = true;
    if (!rules.empty() && !rules.front().gillespie->has_factor) {
        try {
            for (const compiled_rule& r : rules) {
                GillespieCache& c = *r.gillespie;
                if (r.props->rate_kind == 1) {
                    c.factor_fails = true;
                } else {
                    c.required = r.pattern->required_species();
                    c.needs.clear();
                    Core_bag::Tree::iter(c.required, [&](const Core_bag::N& n) {
                        c.needs.push_back({n.k, n.p, Value()});
                    });
                }
                c.has_factor = true;
            }
        } catch (const DynamicPattern&) {
            static_flag = false;
        }
    }
    double best = std::numeric_limits<double>::infinity();
    const compiled_rule* chosen = nullptr;
    for (const compiled_rule& r : rules) {
        const Terme::RuleProperty& p = *r.props;
        GillespieCache& c = *r.gillespie;
        double a = 0;
        auto factor = [&]() {
            if (c.factor_fails)
                throw Global::Erreur("Topology: gillespie: trying a_gillespie_H application for a GAiExp rule type");
            return combinatorial_factor(c, available);
        };
        if (p.rate_kind == 1) {
            Value f = p.rate_function(Value());
            if (!f.is_funct()) throw Global::Erreur("Topology: apply_gillespie: Ai must evaluate in a function");
            if (!number_of(f.as_funct()->call(collection()), a))
                throw Global::Erreur("Topology: Ai has to be either int or float");
        } else {
            if (!c.has_factor || !static_flag) throw Global::Erreur("TOPOLOGY:this kind of rule is not handled yet");
            double k = 1.0;
            if (p.rate_kind == 2) {
                Value cv = p.rate_function(Value());
                if (cv.is_funct()) {
                    if (!number_of(cv.as_funct()->call(collection()), k))
                        throw Global::Erreur("Topology: Ci has to be either int or float (1)");
                } else if (!number_of(cv, k)) {
                    throw Global::Erreur("Topology: apply_gillespie: Ci must evaluate in a float, an integer or a function");
                }
            }
            a = k * factor();
        }
        // u in (0, 1]: a draw of 0 would make the waiting time infinite.
        double u = 1.0 - Random::float_(1.0);
        double tau_r = (1.0 / a) * std::log(1.0 / u);
        if (tau_r < best) {
            best = tau_r;
            chosen = &r;
        }
    }
    Value tau = Options::get_tau();
    if (!tau.is_float()) throw Global::Erreur("Topology: apply_gillespie: major faillure");
    if (best < 0) throw Global::Erreur(fmt_f("Topology: apply_gillespie: negative tau %f", best));
    if (std::isnan(best)) throw Global::Erreur("Topology: apply_gillespie: major faillure");
    Options::set_tau(Value::of_float(tau.as_float() + best));
    // The result may take the bag's tree apart when nothing else holds it.
    available = Species();
    if (chosen && apply_one_rule(false, *chosen) == 0)
        throw Global::Erreur("Topology: apply_gillespie: application of a rule with no available occurence: " +
                             chosen->pattern->to_full_string());
    return build_last_result();
}

Value topology::apply_sooner(const RuleList& rules) {
    struct Entry {
        Path path;
        std::vector<EnvEntry> env;
        Terme::RulePropertyP props;
        const CompiledTerm* rhs;
    };
    double best = std::numeric_limits<double>::infinity();
    std::vector<Entry> found;
    for (const compiled_rule& r : rules) {
        Rc<Funct> delay = Printer::pf_apply(r.props->date_function);
        find_all_matching(
            [&](PathView path) {
                Value d = delay->call(get_val_of_rule_variable());
                if (!d.is_float()) Valeur::error_bad_type("float", d);
                double x = d.as_float();
                if (!(x <= best)) return;  // larger, or not a number
                if (x < best) {
                    best = x;
                    found.clear();
                }
                found.push_back(Entry{Path(path.begin(), path.end()), environment(), r.props, &r.rhs});
            },
            r);
    }
    if (!found.empty()) {
        Entry& e = found.front();
        use_all(e.path);
        restore_environment(std::move(e.env));
        Value v = e.rhs->call(*this);
        add_match(e.props, e.path, std::move(v));
    }
    return build_result();
}

Value topology::apply_relation(const RuleList& rules) {
    std::vector<Value> results;
    for (const compiled_rule& r : rules) {
        find_all_matching(
            [&](PathView path) {
                Value v;
                try {
                    v = r.rhs.call(*this);
                } catch (Valeur::BreakTransformation& b) {
                    results.push_back(std::move(b.v));
                    return;
                }
                add_match(r.props, path, std::move(v));
                results.push_back(build_result());
                remove_all_match();
            },
            r);
    }
    std::vector<Value> last_first(results.rbegin(), results.rend());
    return Seq::make(std::move(last_first));
}

}  // namespace Topology
