// The two samples of a listing's rate, moved on as the listing ages.
#include "search/FindsRate.h"

void FindsRate::Note(TDateTime began, TDateTime now, std::int64_t reported)
{
    if (began != began_) {
        began_ = began;
        from_ = next_ = {began, 0};
    }
    if (now - began_ < 2 * (next_.at - began_)) return;
    from_ = next_;
    next_ = {now, reported};
}

std::optional<FindsSample> FindsRate::From(TDateTime began) const
{
    if (began != began_) return std::nullopt;
    return from_;
}
