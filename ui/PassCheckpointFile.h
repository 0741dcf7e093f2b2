// A checkpoint's file (PassCheckpoint's text), as the window keeps it beside its
// remembered place and the console where --checkpoint names it: read when a
// search goes on, where the pass it goes on with is that checkpoint's exponent and
// number of workers and it was written by this version; written while a pass has a
// state to keep and at the stop that leaves it; and taken away by that pass's
// verdict. The file is untrusted input, read within its bound, never through a
// link or a FIFO; a write replaces it whole or not at all.
#pragma once

#include <QString>

#include <optional>
#include <string>

class SearchEngine;

class PassCheckpointFile {
public:
    explicit PassCheckpointFile(QString file);

    const QString& Name() const { return file_; }
    // Hands the engine the file's checkpoint for the pass of exponent with workers;
    // why it is not, in words for one line, where resumed names that pass (a file
    // that does not exist needs none).
    std::optional<std::string> GoOn(SearchEngine& engine, int exponent, int workers, const std::string& resumed) const;
    // Writes the running pass's state, when it has one; why it could not be written.
    std::optional<std::string> Keep(const SearchEngine& engine) const;
    // The pass of exponent has its verdict: a checkpoint of it is of no more use.
    void PassOver(int exponent) const;

private:
    QString file_;
};
