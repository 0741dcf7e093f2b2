// The console's checkpoint file (--checkpoint FILE), in the window's format
// (PassCheckpoint): read once at the start, where the run's first pass goes on
// from it when it is of that exponent and number of workers and was written by
// this version; written once a minute while a pass has a state to keep and at the
// stop that leaves it, and taken away by that pass's verdict. The file is untrusted
// input, read within its bound, never through a link or a FIFO; a write replaces
// it whole or not at all.
#pragma once

#include <QString>

#include <optional>
#include <string>

class SearchEngine;

class ConsoleCheckpoint {
public:
    explicit ConsoleCheckpoint(QString file);

    // Hands the engine the file's checkpoint for the pass of exponent with workers;
    // why it is not, in words for one line (a file that does not exist needs none).
    std::optional<std::string> GoOn(SearchEngine& engine, int exponent, int workers) const;
    // Writes the running pass's state, when it has one; why it could not be written.
    std::optional<std::string> Keep(const SearchEngine& engine) const;
    // The pass of exponent has its verdict: a checkpoint of it is of no more use.
    void PassOver(int exponent) const;

private:
    QString file_;
};
