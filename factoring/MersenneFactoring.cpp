// FLINT's cheap parts first; the child only for what they leave.
#include "factoring/MersenneFactoring.h"

#include "numbertheory/MersenneFactorisation.h"

FactoringAttempt MersenneFactoring::Attempt(unsigned exponent, unsigned budgetSeconds,
                                            std::stop_token unwanted)
{
    // 2^0 − 1 is 0, which has no prime factorisation.
    if (exponent == 0) return {FactoringStatus::Failed, {}};
    MersenneFactorisation::CheapParts cheap = MersenneFactorisation::FactorCheaply(exponent);
    // Tested before the budget, so a number the cheap parts finish is Factored even with a budget
    // of 0.
    if (cheap.hard.empty()) return {FactoringStatus::Factored, std::move(cheap.claimed)};
    if (budgetSeconds == 0) return {FactoringStatus::BeyondBudget, {}};
    FactoringAttempt attempt = FactoringProcess::Factor(cheap.hard, budgetSeconds, std::move(unwanted));
    if (attempt.status != FactoringStatus::Factored) return attempt;
    // The child was given only the hard cofactors, so without the cheap parts the list's product
    // would fall short of 2^n − 1.
    attempt.factors.insert(attempt.factors.begin(), cheap.claimed.begin(), cheap.claimed.end());
    return attempt;
}

std::optional<FactorList> MersenneFactoring::Factor(unsigned exponent)
{
    FactoringAttempt attempt = Attempt(exponent);
    if (attempt.status != FactoringStatus::Factored) return std::nullopt;
    // A member is not moved implicitly on return; without the move the list would be copied.
    return std::move(attempt.factors);
}
