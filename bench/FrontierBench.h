// The factoring frontier: the processor time to factor and prove 2^n − 1 for each n
// of a range, and the whole search through the console with an empty and then a
// full cache of factorisations.
#pragma once

#include <vector>

// Per n of [from, to]: PARI's time in its child process and FLINT's proofs; then
// the slowest ten and those beyond the budget.
void BenchFactoringFrontier(unsigned from, unsigned to);
// orvalis-console --from 2 --to the highest of ends on a fresh cache directory,
// then --to each of ends on the cache it filled.
void BenchCachedSearch(std::vector<unsigned> ends);
