// The proven factorisations kept on disk between runs, one text record per
// exponent in the user's cache directory. The records' format, the checks a record
// passes before it is read, and how it is written whole, are stated once, in
// numbertheory/README.md ("The factorisation records"). A record read here is only
// a claim, which the cache checks as it checks a fresh one. Nothing here may stop
// a search: a directory that cannot be made or written makes Store do nothing,
// and Unusable says why, once, for whoever tells the user. Folders are made only
// below a base that exists (the parent of $XDG_CACHE_HOME, else $HOME), never the
// base itself.
#pragma once

#include "factoring/FactoringProcess.h"

#include <optional>
#include <string>

class FactorisationStore {
public:
    // The user's cache directory per the XDG base directory rules; none (an empty
    // path, the store then keeps nothing) without a home.
    static std::string UserDirectory();
    // The store in the user's cache directory, made only inside its base.
    static FactorisationStore User();

    // A store in directory, whose missing folders are made only below base (by
    // default the directory's parent: only the directory itself is made).
    explicit FactorisationStore(std::string directory, std::string base = {});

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
    // The processor seconds a factorisation of 2^n − 1 once used up without an
    // answer, as noted beside its record (mersenne-n.budget); none without a note
    // that reads as one.
    std::optional<unsigned> BudgetSpent(unsigned exponent) const;
    bool StoreBudgetSpent(unsigned exponent, unsigned seconds) const;
    // Removes the temporary files of writers that ended before renaming them.
    void SweepAbandoned() const;
    std::string RecordPath(unsigned exponent) const;
    // Why the directory cannot hold records (a file in its place, no permission, a
    // base that does not exist, no directory at all), making it when it is missing
    // and giving a folder of the user's own back its owner's rights; null when it
    // can.
    const char* Unusable() const;

    const std::string& Directory() const { return directory_; }

private:
    bool MakeDirectory() const;
    std::string BudgetPath(unsigned exponent) const;
    // Writes text whole into a temporary file renamed to path.
    bool Place(unsigned exponent, const std::string& path, const std::string& text) const;

    std::string directory_;
    std::string base_;
};
