// Windows over the slice, the pruned walk over the prime powers, the events, and
// the count of a slice's divisors by the same walk.
#include "numbertheory/DivisorListing.h"

#include "numbertheory/ScanEventOrder.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace {

// The most divisors a window may hold. Each window is a walk of its own from the
// first prime power, and a narrow window walks past many products for each one it
// keeps, so a wide one spends fewer steps of the walk on each find. A window is
// listed and sorted before its first report, so its width also bounds the memory
// it holds and the time before a report; at 2^16 both stay small beside the
// worker's reports of its divisors.
constexpr std::size_t kWindowCapacity = 1 << 16;
// Steps of the walk between two questions to the sink: a window crowded with
// products just outside it can take many steps, and 2^14 of them (a product and a
// comparison each) are few enough that a Stop is heard at once.
constexpr std::size_t kStepsPerQuestion = 1 << 14;

// The prime powers of a factorisation for a walk over its divisors: large primes
// first, as they pass a bound soonest, so a walk prunes early. above[i] is the
// product of every full prime power from i on, the most the rest of a walk can
// multiply by; divisorsFrom[i] is how many divisors those prime powers make.
struct DescendingPowers {
    explicit DescendingPowers(const MersenneFactorisation& factorisation)
        : powers(factorisation.Factors().rbegin(), factorisation.Factors().rend()),
          above(powers.size() + 1, Whole(1)),
          divisorsFrom(powers.size() + 1, Whole(1))
    {
        for (std::size_t i = powers.size(); i-- > 0;) {
            Whole full;
            mpz_pow_ui(full.get_mpz_t(), powers[i].prime.get_mpz_t(), powers[i].exponent);
            above[i] = above[i + 1] * full;
            divisorsFrom[i] = divisorsFrom[i + 1] * (powers[i].exponent + 1);
        }
    }

    FactorList powers;
    std::vector<Whole> above;
    std::vector<Whole> divisorsFrom;
};

class WindowLister {
public:
    enum class Result { Listed, Crowded, Stopped };

    WindowLister(const MersenneFactorisation& factorisation, DivisorScanSink& sink)
        : sink_(sink), powers_(factorisation), products_(powers_.powers.size() + 1, Whole(1))
    {
    }

    // The divisors in [low, high], ascending; Crowded (and nothing) when there are
    // more than kWindowCapacity, Stopped when the sink said to stop.
    Result List(const Whole& low, const Whole& high, std::vector<Whole>& divisors)
    {
        divisors.clear();
        low_ = &low;
        high_ = &high;
        out_ = &divisors;
        result_ = Result::Listed;
        products_[0] = 1;
        if (!Walk(0)) {
            divisors.clear();
            return result_;
        }
        std::ranges::sort(divisors);
        return Result::Listed;
    }

private:
    // products_[i]: the product of the powers chosen before i, which the walk
    // multiplies in place at each depth (a step allocates nothing once the numbers
    // have grown).
    bool Walk(std::size_t i)
    {
        if (++steps_ % kStepsPerQuestion == 0 && !sink_.KeepScanning()) {
            result_ = Result::Stopped;
            return false;
        }
        const Whole& product = products_[i];
        mpz_mul(reach_.get_mpz_t(), product.get_mpz_t(), powers_.above[i].get_mpz_t());
        if (reach_ < *low_) return true;
        if (i == powers_.powers.size()) {
            if (out_->size() == kWindowCapacity) {
                result_ = Result::Crowded;
                return false;
            }
            out_->push_back(product);
            return true;
        }
        const PrimePower& power = powers_.powers[i];
        Whole& next = products_[i + 1];
        next = product;
        for (unsigned e = 0; e <= power.exponent && next <= *high_; ++e) {
            if (!Walk(i + 1)) return false;
            mpz_mul(next.get_mpz_t(), next.get_mpz_t(), power.prime.get_mpz_t());
        }
        return true;
    }

    DivisorScanSink& sink_;
    DescendingPowers powers_;
    std::vector<Whole> products_;
    Whole reach_; // the most a product can become, at the step being taken
    std::size_t steps_ = 0;
    Result result_ = Result::Listed;
    const Whole* low_ = nullptr;
    const Whole* high_ = nullptr;
    std::vector<Whole>* out_ = nullptr;
};

class SliceLister {
public:
    SliceLister(const MersenneFactorisation& factorisation, const DivisorSlice& slice, DivisorScanSink& sink)
        : factorisation_(factorisation), windows_(factorisation, sink), events_(slice, sink), sink_(sink)
    {
    }

    // Lists [low, high], which holds no more divisors than the candidate has.
    bool ListRange(const Whole& low, const Whole& high)
    {
        if (!sink_.KeepScanning()) return false;
        switch (windows_.List(low, high, divisors_)) {
        case WindowLister::Result::Stopped: return false;
        case WindowLister::Result::Crowded: {
            const Whole middle = (low + high) / 2;
            return ListRange(low, middle) && ListRange(middle + 1, high);
        }
        case WindowLister::Result::Listed: break;
        }
        for (const Whole& divisor : divisors_) {
            // divisor divides the candidate, so the exact division's faster form holds
            mpz_divexact(cofactor_.get_mpz_t(), factorisation_.Candidate().get_mpz_t(), divisor.get_mpz_t());
            if (!events_.Find(divisor, ExtendedNearest(cofactor_))) return false;
        }
        return events_.PointsBelow(high + 1);
    }

private:
    const MersenneFactorisation& factorisation_;
    WindowLister windows_;
    ScanEventOrder events_;
    DivisorScanSink& sink_;
    std::vector<Whole> divisors_;
    Whole cofactor_; // the latest divisor's cofactor, its storage kept from find to find
};

// Counts the divisors in [low, high] by the same walk, without listing them: a
// branch whose products all lie inside counts whole, from divisorsFrom.
class RangeCounter {
public:
    RangeCounter(const MersenneFactorisation& factorisation, DivisorScanSink& sink) : sink_(sink), powers_(factorisation)
    {
    }

    std::optional<Whole> Count(const Whole& low, const Whole& high)
    {
        low_ = &low;
        high_ = &high;
        count_ = 0;
        if (!Walk(0, Whole(1))) return std::nullopt;
        return count_;
    }

private:
    bool Walk(std::size_t i, Whole product)
    {
        if (++steps_ % kStepsPerQuestion == 0 && !sink_.KeepScanning()) return false;
        const Whole largest = product * powers_.above[i];
        if (largest < *low_ || product > *high_) return true;
        if (product >= *low_ && largest <= *high_) {
            count_ += powers_.divisorsFrom[i];
            return true;
        }
        const PrimePower& power = powers_.powers[i];
        for (unsigned e = 0; e <= power.exponent && product <= *high_; ++e) {
            if (!Walk(i + 1, product)) return false;
            product *= power.prime;
        }
        return true;
    }

    DivisorScanSink& sink_;
    DescendingPowers powers_;
    std::size_t steps_ = 0;
    const Whole* low_ = nullptr;
    const Whole* high_ = nullptr;
    Whole count_;
};

} // namespace

std::optional<Whole> CountDivisors(const MersenneFactorisation& factorisation, const DivisorSlice& slice,
                                   DivisorScanSink& sink)
{
    if (slice.Empty()) return Whole(0);
    return RangeCounter(factorisation, sink).Count(slice.lowest, slice.highest);
}

// Windows double in width from the slice's bottom, so a slice spanning many
// orders of magnitude takes a window per binary order, and a crowded one is split.
bool ListDivisors(const MersenneFactorisation& factorisation, const DivisorSlice& slice, DivisorScanSink& sink)
{
    if (slice.Empty()) return true;
    SliceLister lister(factorisation, slice, sink);
    for (Whole low = slice.lowest; low <= slice.highest;) {
        const Whole high = std::min<Whole>(slice.highest, 2 * low);
        if (!lister.ListRange(low, high)) return false;
        low = high + 1;
    }
    return true;
}
