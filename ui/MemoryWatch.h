// Ends the window's search in its orderly way once memory has run out under an
// address-space limit (ulimit -v). The first allocation that fails there gives back
// a reserve kept for it and goes on; the next one would end the process. So, within
// a tick of the first, a running search is stopped as «Стоп!» stops it, with its
// «Поиск прерван!» line, and a line under it names the limit and says that the
// program must be started again to go on (its memory of where the search stopped
// offers the place). A search started again before that is stopped the same way.
#pragma once

#include "platform/AnsiString.h"

#include <QObject>
#include <QTimer>

#include <functional>
#include <optional>

class TMainForm;

class TMemoryWatch : public QObject {
public:
    static constexpr int kInterval = 250; // ms: soon after the failure, at no cost worth counting

    // spent: whether memory has run out; limitKb: the limit, in kB, for the line.
    TMemoryWatch(TMainForm& form, std::function<bool()> spent, std::optional<unsigned long long> limitKb);

private:
    void check();
    // " в пределе … КБ (ulimit -v)", naming the limit; nothing without one.
    AnsiString limitWords() const;

    TMainForm& form_;
    std::function<bool()> spent_;
    std::optional<unsigned long long> limitKb_;
    QTimer ticker_;
};
