// The worker's progress-step rule.
#include "numbertheory/DivisorSlice.h"

namespace {

// 0.01 as the extended real nearest to it: a hundredth of the slice between points.
constexpr Extended kProgressFactor = 0.01L;
// Up to this candidate (n ≤ 13) the step stays 100, beyond every slice's end, so
// such small passes report only their finds.
constexpr Extended kProgressStepFloor = 10000;
constexpr Extended kSmallPassStep = 100;

} // namespace

DivisorSlice DivisorSlice::OfWorker(Extended exponent, Extended candidate, Extended start, Extended end,
                                    bool isWorkerZero)
{
    Extended step = kSmallPassStep;
    if (candidate > kProgressStepFloor && isWorkerZero) step = FloorOfDouble((end - (start + 1)) * kProgressFactor);
    if (step == 0) step = 1;
    return {static_cast<unsigned>(exponent), WholeFromExtended(start) + 1, WholeFromExtended(end),
            isWorkerZero ? WholeFromExtended(step) : Whole(0)};
}
