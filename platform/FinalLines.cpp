// When a log line becomes final (see FinalLines.h).
#include "platform/FinalLines.h"

void FinalLines::Add(const AnsiString& line)
{
    SettleProvisional();
    final_(line);
}

void FinalLines::AddProvisional(const AnsiString& line)
{
    SettleProvisional();
    provisional_ = line;
}

void FinalLines::SettleProvisional()
{
    if (!provisional_) return;
    // The held line is emptied out before the listener runs, so a listener that adds lines itself
    // cannot settle it twice.
    const AnsiString settled = std::move(*provisional_);
    provisional_.reset();
    final_(settled);
}
