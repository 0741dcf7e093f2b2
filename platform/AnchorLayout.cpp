// Placing controls by their anchors (see AnchorLayout.h).
#include "platform/AnchorLayout.h"

namespace {

// One axis: start and length of a control at the design extent, resolved for a
// new extent.
struct Span {
    int start;
    int length;
};

Span resolveAxis(Span design, int designExtent, int extent, bool nearEdge, bool farEdge)
{
    // Worked example: in a design extent of 400, start 10 and length 100 leave a far margin of
    // 290. At extent 500, both anchors give length 200 from start 10; the far anchor alone gives
    // start 110, length 100.
    const int farMargin = designExtent - design.start - design.length;
    if (nearEdge && farEdge) return {design.start, extent - design.start - farMargin};
    if (farEdge) return {extent - farMargin - design.length, design.length};
    return design;
}

} // namespace

void TAnchorLayout::Place(QWidget* control, QRect designRect, unsigned anchors)
{
    // Only the pointer is kept, so the control must still exist at each later Apply.
    items_.push_back({control, designRect, anchors});
    control->setGeometry(designRect);
}

void TAnchorLayout::Apply(QSize clientSize) const
{
    // Each rectangle is worked out from the design one, not the current geometry, so repeated
    // resizes build up no rounding or drift.
    for (const Item& item : items_) item.control->setGeometry(Resolve(item, clientSize));
}

QRect TAnchorLayout::Resolve(const Item& item, QSize clientSize) const
{
    const QRect& r = item.designRect;
    const Span x = resolveAxis({r.x(), r.width()}, design_.width(), clientSize.width(),
                               item.anchors & akLeft, item.anchors & akRight);
    const Span y = resolveAxis({r.y(), r.height()}, design_.height(), clientSize.height(),
                               item.anchors & akTop, item.anchors & akBottom);
    return {x.start, y.start, x.length, y.length};
}
