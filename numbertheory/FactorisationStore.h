// The proven factorisations kept on disk between runs, in the user's cache
// directory ($XDG_CACHE_HOME/orvalis, else ~/.cache/orvalis).
//
// One small text record per exponent, "mersenne-<n>.txt": a first line naming
// 2^n − 1, then one line "prime exponent" per prime power. A record is written to
// a temporary file of the same directory and renamed into place, so a reader, in
// this process or another, sees a whole record or none; processes that store the
// same exponent at once write the same text, and the last rename wins. A record
// read back is only a claim: the cache checks it as it checks a fresh one, and
// stores a fresh one in the place of one that fails. Nothing here may stop a
// search: a directory that cannot be made or written makes Store do nothing.
#pragma once

#include "numbertheory/FactoringProcess.h"

#include <optional>
#include <string>

class FactorisationStore {
public:
    // The user's cache directory per the XDG base directory rules; none (an empty
    // path, the store then keeps nothing) without a home.
    static std::string UserDirectory();

    explicit FactorisationStore(std::string directory);

    // The claimed factor list of 2^n − 1 recorded, if a readable record is there.
    std::optional<FactorList> Load(unsigned exponent) const;
    // Records a checked factor list; whether it was written.
    bool Store(unsigned exponent, const FactorList& factors) const;

    const std::string& Directory() const { return directory_; }

private:
    std::string RecordPath(unsigned exponent) const;

    std::string directory_;
};
