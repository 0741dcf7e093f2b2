// The listing's sink here only counts and marks the time at each tenth of a slice's
// finds, counted ahead, so what is measured is the listing and its roundings.
#include "ListingBench.h"

#include "ProcessorTime.h"

#include "numbertheory/DivisorListing.h"
#include "numbertheory/KnownFactorisations.h"
#include "factoring/MersenneFactoring.h"
#include "numbertheory/MersenneFactorisation.h"
#include "numbertheory/PassSlices.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>

namespace {

constexpr int kWorkers = 2;
constexpr int kTenths = 10;

// Readings come from the calling thread's own clock, so the timer must be built and fed on one
// thread, immediately before the listing. The per-tenth figures hold only once all ten marks are
// set.
class TenthsTimer final : public DivisorScanSink {
public:
    explicit TenthsTimer(long finds) : finds_(finds), began_(ThreadSeconds()) {}

    bool KeepScanning() override { return true; }
    void ProgressPoint(const Whole&) override {}
    void DivisorFound(const Whole&, Extended cofactor) override
    {
        checksum_ += cofactor;
        // Cross-multiplied to stay in integers: with 25 finds the marks fall at finds 3, 5, 8, 10
        // and so on up to 25. One find sets at most one mark, and the bound on tenth_ keeps finds
        // beyond the expected count from writing past the array.
        if (++found_ * kTenths >= (tenth_ + 1) * finds_ && tenth_ < kTenths) marks_[tenth_++] = ThreadSeconds();
    }

    // µs a find in tenth i of the slice.
    double MicrosecondsAt(int i) const
    {
        // The first tenth starts at construction, so it also carries the listing's set-up before
        // its first find. The divisor is the average share, 2.5 for 25 finds, though a tenth then
        // really holds 2 or 3.
        const double from = i == 0 ? began_ : marks_[i - 1];
        return (marks_[i] - from) * 1e6 / (static_cast<double>(finds_) / kTenths);
    }
    // Ends at the last find; work the listing does after it is not counted.
    double Seconds() const { return marks_[kTenths - 1] - began_; }
    long Found() const { return found_; }

private:
    long finds_;
    long found_ = 0;
    int tenth_ = 0;
    double began_;
    std::array<double, kTenths> marks_{};
    Extended checksum_ = 0; // keeps the cofactors' rounding from being left out
};

void BenchSlices(const MersenneFactorisation& factorisation, int n, bool walk)
{
    const Extended limit = PassSearchLimit(PassCandidate(n));
    for (int i = 0; i < kWorkers; ++i) {
        const DivisorSlice slice = DivisorSlice::OfWorker(n, PassCandidate(n), SliceBoundary(i, kWorkers, limit),
                                                          SliceBoundary(i + 1, kWorkers, limit), false);
        // Serves only as the sink the count asks for; its marks are not read.
        TenthsTimer counter(0);
        const long finds = CountDivisors(factorisation, slice, counter).value().get_si();
        // With fewer than ten finds, at one mark a find, the last marks would stay zero and the
        // times would be meaningless.
        if (finds < kTenths) continue;
        TenthsTimer timer(finds);
        walk ? WalkDivisors(factorisation, slice, timer) : ListDivisors(factorisation, slice, timer);
        std::printf("  n=%-4d %s slice %d of %d: %11ld finds %8.2f s  µs a find: first tenth %.3f, middle %.3f, "
                    "last %.3f (last/first %.2f)\n",
                    n, walk ? "walked" : "merged", i + 1, kWorkers, timer.Found(), timer.Seconds(), timer.MicrosecondsAt(0),
                    timer.MicrosecondsAt(kTenths / 2), timer.MicrosecondsAt(kTenths - 1),
                    timer.MicrosecondsAt(kTenths - 1) / timer.MicrosecondsAt(0));
    }
}

} // namespace

void BenchListing(const std::vector<int>& exponents, bool walk)
{
    std::printf("the divisor listing alone, slices of %d workers, this thread's processor time\n", kWorkers);
    for (int n : exponents) {
        // The embedded factorisation spares factoring here; either claim must still pass Checked.
        // All this precedes the timers, so it is not in the figures.
        std::optional<FactorList> claim = KnownFactorisations::Embedded().Claim(static_cast<unsigned>(n));
        if (!claim) claim = MersenneFactoring::Factor(static_cast<unsigned>(n));
        std::optional<MersenneFactorisation> factorisation;
        if (claim) factorisation = MersenneFactorisation::Checked(static_cast<unsigned>(n), std::move(*claim));
        if (!factorisation) {
            std::printf("  n=%-4d no factorisation\n", n);
            continue;
        }
        BenchSlices(*factorisation, n, false);
        if (walk) BenchSlices(*factorisation, n, true);
    }
}
