// The proven factorisations kept on disk between runs, one text record per
// exponent in the user's cache directory. The records' format, the checks a record
// passes before it is read, and how it is written whole, are stated once, in
// numbertheory/README.md ("The factorisation records"). A record read here is only
// a claim, which the cache checks as it checks a fresh one. Nothing here may stop
// a search: a directory that cannot be made or written makes Store do nothing.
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

    // What the store holds for an exponent: no record, a record refused unread or
    // unparsed, or the factor list a record claims.
    struct Loaded {
        std::optional<FactorList> claim;
        const char* refusal = nullptr; // why a record that is there was not read
    };
    Loaded Load(unsigned exponent) const;
    // Records a checked factor list in the place of whatever is there; whether it
    // was written.
    bool Store(unsigned exponent, const FactorList& factors) const;
    // Removes the temporary files of writers that ended before renaming them.
    void SweepAbandoned() const;
    std::string RecordPath(unsigned exponent) const;

    const std::string& Directory() const { return directory_; }

private:
    std::string directory_;
};
