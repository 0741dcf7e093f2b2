// The scan loop: for each segment of the slice, walk every smooth part's rough parts
// (sieved for the small smooth parts, tried one by one for the rest), test what is
// left exactly, and hand the finds, sorted, to the sink between the progress points.
#include "numbertheory/DivisorScan.h"

#include "numbertheory/CandidateSieve.h"
#include "numbertheory/DivisorShape.h"
#include "numbertheory/MersenneNumber.h"
#include "numbertheory/ScanEventOrder.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <optional>
#include <vector>

namespace {

// Smooth parts up to this walk through the sieve; a larger one has so few rough
// parts per segment that trying each costs less than sieving for it.
constexpr WideUnsigned kSievedSmoothLimit = 32;
// A divisor past 64 bits is tested by long division, far slower than by the
// hardware division, so a segment of such divisors spans that much less, and a
// Stop is heard as soon as in a segment of 64-bit divisors.
constexpr std::size_t kWideSegmentShrink = 64;

// The sieve's prime bound is half a segment, so every sieving prime strikes each
// segment at least twice.
static_assert(2 * std::size_t{DivisorShape::kSievePrimeLimit} == kDefaultScanSegmentLength);

// One smooth part's way up the slice: the next rough index it has to look at. A
// walk tried without the sieve also meets rough parts with small factors, so a
// divisor can turn up from two walks; each segment's finds are made unique.
struct SmoothPartWalk {
    WideUnsigned smooth;
    WideUnsigned nextIndex;
    std::optional<CandidateSieve::Walk> sieved;
};

class SegmentScanner {
public:
    SegmentScanner(WideUnsigned lowest, WideUnsigned highest, const MersenneNumber& candidate,
                   std::size_t segmentLength)
        : candidate_(candidate),
          shape_(DivisorShape::For(candidate, highest)),
          sieve_(shape_, segmentLength + 1)
    {
        for (const WideUnsigned smooth : shape_.smoothParts) {
            // the first rough part r with smooth·r ≥ lowest, as an index of 1 + M·k
            const WideUnsigned lowestRough = WideQuotient(lowest + smooth - 1, smooth);
            const WideUnsigned index = WideQuotient(lowestRough - 1 + shape_.roughStride - 1, shape_.roughStride);
            walks_.push_back({smooth, index, std::nullopt});
            if (smooth <= kSievedSmoothLimit) walks_.back().sieved = sieve_.StartAt(index);
        }
    }

    WideUnsigned Width(std::size_t segmentLength) const { return shape_.roughStride * segmentLength; }

    // The divisors of the candidate from where the walks stand up to top, ascending.
    const std::vector<WideUnsigned>& DivisorsUpTo(WideUnsigned top)
    {
        found_.clear();
        for (SmoothPartWalk& walk : walks_) {
            if (walk.smooth > top) break;
            const WideUnsigned highestRough = WideQuotient(top, walk.smooth);
            const WideUnsigned lastIndex = WideQuotient(highestRough - 1, shape_.roughStride);
            if (lastIndex < walk.nextIndex) continue;
            const auto count = static_cast<std::size_t>(lastIndex - walk.nextIndex + 1);
            if (walk.sieved)
                TestSieved(walk, count);
            else
                TestEach(walk, count);
            walk.nextIndex = lastIndex + 1;
        }
        std::ranges::sort(found_);
        found_.erase(std::ranges::unique(found_).begin(), found_.end());
        return found_;
    }

private:
    // Survivors are sparse, so the flags are read eight at a time and only the
    // non-zero bytes of a word are visited.
    void TestSieved(SmoothPartWalk& walk, std::size_t count)
    {
        const auto survivors = sieve_.Sieve(*walk.sieved, count);
        std::size_t i = 0;
        for (; i + 8 <= count; i += 8) {
            std::uint64_t word;
            std::memcpy(&word, survivors.data() + i, 8);
            for (; word != 0; word &= word - 1)
                TestSurvivor(walk, i + static_cast<std::size_t>(std::countr_zero(word)) / 8);
        }
        for (; i < count; ++i)
            if (survivors[i] != 0) TestSurvivor(walk, i);
    }

    void TestSurvivor(const SmoothPartWalk& walk, std::size_t offset)
    {
        Test(walk.smooth * shape_.Rough(walk.nextIndex + offset));
    }

    void TestEach(const SmoothPartWalk& walk, std::size_t count)
    {
        for (std::size_t i = 0; i < count; ++i) {
            const WideUnsigned index = walk.nextIndex + i;
            if (shape_.keepRoughIndexMod4[static_cast<unsigned>(index % 4)]) Test(walk.smooth * shape_.Rough(index));
        }
    }

    void Test(WideUnsigned divisor)
    {
        if (candidate_.DividedBy(divisor)) found_.push_back(divisor);
    }

    const MersenneNumber& candidate_;
    DivisorShape shape_;
    CandidateSieve sieve_;
    std::vector<SmoothPartWalk> walks_;
    std::vector<WideUnsigned> found_;
};

} // namespace

bool WithinScanReach(const DivisorSlice& slice)
{
    return slice.Empty() || slice.highest <= WholeFromWide(kScanCeiling);
}

bool ScanForDivisors(const DivisorSlice& slice, DivisorScanSink& sink, std::size_t segmentLength)
{
    if (slice.Empty()) return true;
    const WideUnsigned lowest = WideFromWhole(slice.lowest);
    const WideUnsigned highest = WideFromWhole(slice.highest);
    if (highest > kLow64) segmentLength = std::max<std::size_t>(1, segmentLength / kWideSegmentShrink);
    const MersenneNumber candidate(slice.exponent);
    SegmentScanner scanner(lowest, highest, candidate, segmentLength);
    ScanEventOrder events(slice, sink);
    const WideUnsigned width = scanner.Width(segmentLength);

    for (WideUnsigned bottom = lowest;; bottom += width) {
        if (!sink.KeepScanning()) return false;
        sink.Reached(WholeFromWide(bottom));
        const WideUnsigned top = std::min(bottom + width - 1, highest);
        for (const WideUnsigned divisor : scanner.DivisorsUpTo(top))
            if (!events.Find(WholeFromWide(divisor), candidate.CofactorNearest(divisor))) return false;
        if (!events.PointsBelow(WholeFromWide(top + 1))) return false;
        if (top == highest) return true;
    }
}
