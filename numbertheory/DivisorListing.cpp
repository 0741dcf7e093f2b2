// The two shapes of the listing: the merge of two sorted halves, and the pruned walk
// over the prime powers in windows; the events, and the count of a slice's divisors
// by the shape that lists it.
#include "numbertheory/DivisorListing.h"

#include "numbertheory/LeadingBits.h"
#include "numbertheory/ScanEventOrder.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <optional>
#include <random>
#include <vector>

static_assert(GMP_NUMB_BITS == 64 && GMP_NAIL_BITS == 0, "a limb holds 64 bits of the number");

namespace {

// Half of the prime powers of a factorisation, and their divisors ascending, each
// with its complement in the half (the product of the half's powers over it).
struct DivisorHalf {
    std::vector<Whole> divisors;
    std::vector<Whole> complements;
};

// The most divisors both halves may hold together. The halves are made once a pass
// and shared by its workers, and each worker's merge holds a product per divisor
// of the smaller half, so the bound is one on memory: at 2^19 divisors of a few
// hundred bits, some tens of megabytes. Beyond it a factorisation has more than
// 2^36 divisors, far more finds than a pass can report in a sitting, and its
// slices are walked in bounded memory instead. A cursor's index is 32 bits.
constexpr double kMostHalfDivisors = 1 << 19;
static_assert(kMostHalfDivisors <= 0xFFFF'FFFF, "a cursor's index is held in 32 bits");
// Questions to the sink while a slice's cursors are placed or counted: one for so
// many divisors of the smaller half, few enough that a Stop is heard at once.
constexpr std::size_t kCursorsPerQuestion = 1 << 12;

// The divisors of the given prime powers with their complements, sorted once. Each
// prime power p^e multiplies every pair (d, c) made so far, d·c the product of the
// powers before it, into (d·p^k, c·p^(e−k)) for k = 0 … e.
DivisorHalf HalfOf(const FactorList& powers)
{
    std::vector<std::pair<Whole, Whole>> pairs{{Whole(1), Whole(1)}};
    for (const PrimePower& power : powers) {
        std::vector<Whole> primePowers(power.exponent + 1, Whole(1));
        for (unsigned e = 1; e <= power.exponent; ++e) primePowers[e] = primePowers[e - 1] * power.prime;
        std::vector<std::pair<Whole, Whole>> multiplied;
        multiplied.reserve(pairs.size() * (power.exponent + 1));
        for (unsigned k = 0; k <= power.exponent; ++k)
            for (const auto& [divisor, complement] : pairs)
                multiplied.emplace_back(divisor * primePowers[k], complement * primePowers[power.exponent - k]);
        pairs = std::move(multiplied);
    }
    std::ranges::sort(pairs, [](const auto& x, const auto& y) { return x.first < y.first; });
    DivisorHalf half;
    half.divisors.reserve(pairs.size());
    half.complements.reserve(pairs.size());
    for (auto& [divisor, complement] : pairs) {
        half.divisors.push_back(std::move(divisor));
        half.complements.push_back(std::move(complement));
    }
    return half;
}

// Every divisor of 2^n − 1 is a·b, a divisor of one half of its prime powers and b
// of the other, in one way only, and its cofactor is the product of their
// complements. The powers are dealt, most divisors first, to the half that makes
// fewer, so the halves make about √τ divisors each for τ in all. The smaller half,
// over which the merge keeps its cursors, comes first.
struct DivisorHalves {
    DivisorHalf small;
    DivisorHalf large;

    static std::optional<DivisorHalves> Of(const MersenneFactorisation& factorisation)
    {
        FactorList byExponent = factorisation.Factors();
        std::ranges::stable_sort(byExponent, [](const PrimePower& a, const PrimePower& b) { return a.exponent > b.exponent; });
        FactorList dealt[2];
        double made[2] = {1, 1};
        for (PrimePower& power : byExponent) {
            const int to = made[0] <= made[1] ? 0 : 1;
            made[to] *= power.exponent + 1;
            dealt[to].push_back(std::move(power));
        }
        if (made[0] + made[1] > kMostHalfDivisors) return std::nullopt;
        return DivisorHalves{HalfOf(dealt[0]), HalfOf(dealt[1])};
    }
};

// The divisors of a slice ascending, merged from the halves: a cursor for each
// divisor a of the smaller half stands at the least b of the larger whose product
// a·b is still to come, and a heap of the cursors gives the next divisor. The heap
// holds only each cursor's leading bits and its a, so a sift moves small entries
// within the processor's caches; the exact products stay in place, one per a. A
// find costs one product for the cursor moved on, one for the cofactor and a sift
// of the heap, whose size is at most the smaller half's: the same at the end of a
// slice as at its start.
class MergedLister {
public:
    MergedLister(const DivisorHalves& halves, const DivisorSlice& slice, DivisorScanSink& sink)
        : halves_(halves), slice_(slice), events_(slice, sink), sink_(sink)
    {
    }

    bool List()
    {
        if (!PlaceCursors()) return false;
        while (!heap_.empty()) {
            const std::uint32_t a = heap_.front().a;
            mpz_mul(cofactor_.get_mpz_t(), halves_.small.complements[a].get_mpz_t(),
                    halves_.large.complements[b_[a]].get_mpz_t());
            if (!events_.Find(products_[a], ExtendedNearest(cofactor_))) return false;
            MoveOn(a);
        }
        return events_.PointsBelow(slice_.highest + 1);
    }

private:
    // A cursor in the heap: its a, and its product's key (LeadingBits), packed into
    // 16 bytes so that four entries share a cache line. Equal keys, which products
    // agreeing in their first 64 bits make, leave the order to the exact products.
    struct Entry {
        std::uint64_t top;
        std::uint32_t bits;
        std::uint32_t a;

        Entry(const Whole& product, std::uint32_t cursor) : a(cursor)
        {
            const LeadingBits key = LeadingBits::Of(product);
            top = key.top;
            bits = key.bits;
        }
        LeadingBits Key() const { return {top, bits}; }
    };
    static_assert(sizeof(Entry) == 16, "four heap entries a cache line");

    // Each a of the smaller half up to the slice's top starts at the least b with
    // a·b in the slice, where there is one.
    bool PlaceCursors()
    {
        const std::vector<Whole>& small = halves_.small.divisors;
        const std::vector<Whole>& large = halves_.large.divisors;
        products_.resize(small.size());
        b_.resize(small.size());
        Whole least;
        for (std::size_t a = 0; a < small.size() && small[a] <= slice_.highest; ++a) {
            if (a % kCursorsPerQuestion == 0 && !sink_.KeepScanning()) return false;
            mpz_cdiv_q(least.get_mpz_t(), slice_.lowest.get_mpz_t(), small[a].get_mpz_t());
            const auto b = static_cast<std::size_t>(std::ranges::lower_bound(large, least) - large.begin());
            if (b == large.size()) continue;
            b_[a] = static_cast<std::uint32_t>(b);
            mpz_mul(products_[a].get_mpz_t(), small[a].get_mpz_t(), large[b].get_mpz_t());
            if (products_[a] <= slice_.highest) heap_.emplace_back(products_[a], static_cast<std::uint32_t>(a));
        }
        for (std::size_t i = heap_.size() / 2; i-- > 0;) SiftDown(i);
        return true;
    }

    // The cursor just reported, at the heap's top, moves on to its next b, or
    // leaves when its next product passes the slice.
    void MoveOn(std::uint32_t a)
    {
        const std::vector<Whole>& large = halves_.large.divisors;
        if (++b_[a] < large.size()) {
            Whole& product = products_[a];
            mpz_mul(product.get_mpz_t(), halves_.small.divisors[a].get_mpz_t(), large[b_[a]].get_mpz_t());
            if (product <= slice_.highest) {
                heap_.front() = Entry(product, a);
                return SiftDown(0);
            }
        }
        heap_.front() = heap_.back();
        heap_.pop_back();
        if (!heap_.empty()) SiftDown(0);
    }

    bool Less(const Entry& x, const Entry& y) const
    {
        const int order = LeadingBits::Order(x.Key(), y.Key());
        return order != 0 ? order < 0 : products_[x.a] < products_[y.a]; // the products read only at a tie
    }

    void SiftDown(std::size_t i)
    {
        const Entry moving = heap_[i];
        for (;;) {
            std::size_t child = 2 * i + 1;
            if (child >= heap_.size()) break;
            if (child + 1 < heap_.size() && Less(heap_[child + 1], heap_[child])) ++child;
            if (!Less(heap_[child], moving)) break;
            heap_[i] = heap_[child];
            i = child;
        }
        heap_[i] = moving;
    }

    const DivisorHalves& halves_;
    const DivisorSlice& slice_;
    ScanEventOrder events_;
    DivisorScanSink& sink_;
    std::vector<Entry> heap_;
    std::vector<Whole> products_;  // a·b for each a's cursor, at its b
    std::vector<std::uint32_t> b_; // each a's cursor
    Whole cofactor_;               // the latest find's cofactor, its storage kept from find to find
};

// The divisors a·b in the slice, counted for each a of the smaller half by two
// searches in the larger.
std::optional<Whole> CountMerged(const DivisorHalves& halves, const DivisorSlice& slice, DivisorScanSink& sink)
{
    const std::vector<Whole>& small = halves.small.divisors;
    const std::vector<Whole>& large = halves.large.divisors;
    Whole count = 0, least, most;
    for (std::size_t a = 0; a < small.size() && small[a] <= slice.highest; ++a) {
        if (a % kCursorsPerQuestion == 0 && !sink.KeepScanning()) return std::nullopt;
        mpz_cdiv_q(least.get_mpz_t(), slice.lowest.get_mpz_t(), small[a].get_mpz_t());
        mpz_fdiv_q(most.get_mpz_t(), slice.highest.get_mpz_t(), small[a].get_mpz_t());
        const auto from = std::ranges::lower_bound(large, least), to = std::ranges::upper_bound(large, most);
        if (to > from) count += static_cast<unsigned long>(to - from);
    }
    return count;
}

// Samples drawn for each piece a slice is cut into, and the most drawn in all. A
// divisor a·b drawn with a and b uniform in their halves is uniform over all the
// divisors of 2^n − 1 (each is one pair), so the sample's divisors inside the
// slice fall as its divisors do, and its quantiles cut the slice into pieces of
// about equal finds; a few dozen samples a piece hold each piece within a small
// factor of its share, and the cost stays a few milliseconds.
constexpr std::size_t kSamplesPerPiece = 64;
constexpr std::size_t kMostSamples = 1 << 16;

std::vector<Whole> CutsOfMerged(const DivisorHalves& halves, const DivisorSlice& slice, std::size_t pieces)
{
    const std::vector<Whole>& small = halves.small.divisors;
    const std::vector<Whole>& large = halves.large.divisors;
    std::mt19937_64 random(slice.exponent); // the same cuts for the same slice
    std::uniform_int_distribution<std::size_t> ofSmall(0, small.size() - 1), ofLarge(0, large.size() - 1);
    std::vector<Whole> inside;
    Whole product;
    const std::size_t draws = std::min(kMostSamples, kSamplesPerPiece * pieces);
    for (std::size_t i = 0; i < draws; ++i) {
        mpz_mul(product.get_mpz_t(), small[ofSmall(random)].get_mpz_t(), large[ofLarge(random)].get_mpz_t());
        if (product > slice.lowest && product <= slice.highest) inside.push_back(product);
    }
    std::ranges::sort(inside);
    std::vector<Whole> cuts;
    for (std::size_t piece = 1; piece < pieces && !inside.empty(); ++piece) {
        const Whole& cut = inside[piece * inside.size() / pieces];
        if (cuts.empty() || cut > cuts.back()) cuts.push_back(cut);
    }
    return cuts;
}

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

struct DivisorListing::Halves {
    DivisorHalves halves;
};

DivisorListing::DivisorListing(const MersenneFactorisation& factorisation) : factorisation_(factorisation)
{
    if (std::optional<DivisorHalves> halves = DivisorHalves::Of(factorisation))
        halves_ = std::make_unique<const Halves>(Halves{std::move(*halves)});
}

DivisorListing::~DivisorListing() = default;

std::optional<Whole> DivisorListing::Count(const DivisorSlice& slice, DivisorScanSink& sink) const
{
    if (slice.Empty()) return Whole(0);
    if (halves_) return CountMerged(halves_->halves, slice, sink);
    return RangeCounter(factorisation_, sink).Count(slice.lowest, slice.highest);
}

std::vector<Whole> DivisorListing::Cuts(const DivisorSlice& slice, std::size_t pieces) const
{
    if (slice.Empty() || pieces < 2 || !halves_) return {};
    return CutsOfMerged(halves_->halves, slice, pieces);
}

bool DivisorListing::List(const DivisorSlice& slice, DivisorScanSink& sink) const
{
    if (slice.Empty()) return true;
    if (halves_) return MergedLister(halves_->halves, slice, sink).List();
    return WalkDivisors(factorisation_, slice, sink);
}

std::optional<Whole> CountDivisors(const MersenneFactorisation& factorisation, const DivisorSlice& slice,
                                   DivisorScanSink& sink)
{
    return DivisorListing(factorisation).Count(slice, sink);
}

bool ListDivisors(const MersenneFactorisation& factorisation, const DivisorSlice& slice, DivisorScanSink& sink)
{
    return DivisorListing(factorisation).List(slice, sink);
}

// Windows double in width from the slice's bottom, so a slice spanning many
// orders of magnitude takes a window per binary order, and a crowded one is split.
bool WalkDivisors(const MersenneFactorisation& factorisation, const DivisorSlice& slice, DivisorScanSink& sink)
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
