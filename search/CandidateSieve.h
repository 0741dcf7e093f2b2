// A segmented sieve over the scan's progression: which candidates are still worth
// an exact test.
//
// A candidate that is a multiple of a prime power not dividing 2^n − 1 cannot divide
// it. For every odd prime q up to kSievePrimeLimit (those dividing the stride never
// meet a candidate) the sieve strikes the multiples of q^e, the smallest power of q
// that does not divide the candidate: of q itself when 2^n mod q ≠ 1. The smallest
// moduli, together with the mod-8 rule, form a repeating pattern that each segment
// starts from by a copy; the others strike segment by segment from running offsets.
// A segment is short enough to sieve and test in well under a millisecond.
#pragma once

#include "DivisorProgression.h"
#include "MersenneNumber.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

class CandidateSieve {
public:
    static constexpr std::size_t kDefaultSegmentLength = 32768;
    static constexpr std::uint32_t kSievePrimeLimit = 32768;

    // Sieves the indices firstIndex … lastIndex of the progression (none when
    // lastIndex < firstIndex); highestCandidate bounds the moduli worth striking.
    CandidateSieve(const MersenneNumber& candidate, const DivisorProgression& progression,
                   WideUnsigned firstIndex, WideUnsigned lastIndex, WideUnsigned highestCandidate,
                   std::size_t segmentLength = kDefaultSegmentLength);

    // Sieves the next segment; false once the indices are used up.
    bool NextSegment();
    WideUnsigned SegmentFirstIndex() const { return segmentFirst_; }
    // One flag per index from SegmentFirstIndex: non-zero where the candidate survived.
    std::span<const std::uint8_t> Survivors() const { return {flags_.data(), segmentLength_}; }

private:
    struct Striker {
        std::uint32_t modulus;
        std::uint32_t nextOffset; // from the start of the next segment
    };
    struct Modulus {
        std::uint32_t value;
        std::uint32_t zeroIndex; // the indices j ≡ zeroIndex (mod value) are its multiples
    };

    static std::vector<Modulus> ModuliFor(const MersenneNumber& candidate, const DivisorProgression& progression,
                                          WideUnsigned highestCandidate);
    void BuildPattern(const DivisorProgression& progression, const std::vector<Modulus>& moduli);
    void StartStrikers(const std::vector<Modulus>& moduli, std::size_t firstStriker, WideUnsigned firstIndex);

    std::vector<std::uint8_t> pattern_; // one period, then a segment's length more
    std::uint32_t period_ = 1;
    std::vector<Striker> strikers_;
    std::vector<std::uint8_t> flags_;
    std::size_t segmentLength_ = 0;
    WideUnsigned segmentFirst_ = 0;
    WideUnsigned nextIndex_;
    WideUnsigned indicesLeft_;
};
