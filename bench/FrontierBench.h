// The factoring frontier: the processor time to factor and prove 2^n − 1 for each n
// of a range, and the whole search through the console with an empty and then a
// full cache of factorisations.
#pragma once

// Per n of [from, to]: PARI's time in its child process and FLINT's proofs; then
// the slowest ten and those beyond the budget.
void BenchFactoringFrontier(unsigned from, unsigned to);
// orvalis-console --from 2 --to `to` twice on one fresh cache directory.
void BenchCachedSearch(unsigned to);
