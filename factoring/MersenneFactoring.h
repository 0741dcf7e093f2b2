// The factor list of 2^n − 1 as the search gets it when no table holds it: FLINT's
// cheap parts in the process, and PARI's factors of the hard cofactors from the
// factoring child, under its budget. Only a claim: MersenneFactorisation::Checked
// proves it.
#pragma once

#include "factoring/FactoringProcess.h"

#include <optional>

namespace MersenneFactoring {

// The factor list of 2^n − 1, not yet checked, or why there is none; a child is
// started only for a hard part, and only until a stop is requested on unwanted.
// A budget of 0 starts none: a hard part is then beyond the budget at once.
FactoringAttempt Attempt(unsigned exponent, unsigned budgetSeconds = FactoringProcess::kBudgetSeconds,
                         std::stop_token unwanted = {});
// The factor list of Attempt, when there is one.
std::optional<FactorList> Factor(unsigned exponent);

} // namespace MersenneFactoring
