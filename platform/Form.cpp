// The window's changes reach the screen through update requests: posted when a
// widget first changes after a paint, then held by the toolkit until one is
// served, however many changes follow. An early request is set aside here and
// served when the frame ends; a repaint asked for at once is served as it comes.
// The areas held for the next frame are marked for painting just before a frame
// is painted, so they join its paint.
#include "platform/Form.h"

#include "platform/WindowManager.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include <algorithm>

namespace {

// 60 paints a second, the refresh rate of common screens.
constexpr int kFrameMs = 16;
// Set while a repaint asked for at once runs. Interface thread only.
bool gRepaintingNow = false;

} // namespace

TForm::TForm()
{
    frameEnd_.setSingleShot(true);
    connect(&frameEnd_, &QTimer::timeout, this, [this] { PaintPendingChanges(); });
}

void TForm::RepaintNow(QWidget* widget)
{
    if (auto* form = dynamic_cast<TForm*>(widget->window())) form->MarkHeldAreas(widget);
    gRepaintingNow = true;
    widget->repaint();
    gRepaintingNow = false;
}

void TForm::PaintAtNextFrame(QWidget* widget, const QRect& area)
{
    auto* form = dynamic_cast<TForm*>(widget->window());
    if (!form) {
        widget->update(area);
        return;
    }
    form->heldAreas_.push_back({widget, area});
    form->ArrangeFrameEnd();
}

void TForm::ArrangeFrameEnd()
{
    if (frameEnd_.isActive()) return;
    const qint64 sincePaint = sinceLastPaint_.isValid() ? sinceLastPaint_.elapsed() : kFrameMs;
    frameEnd_.start(static_cast<int>(std::max<qint64>(0, kFrameMs - sincePaint)));
}

// Marks the held areas of within and its children for painting.
void TForm::MarkHeldAreas(const QWidget* within)
{
    std::erase_if(heldAreas_, [within](const HeldArea& held) {
        if (!held.widget) return true;
        if (held.widget != within && !within->isAncestorOf(held.widget)) return false;
        held.widget->update(held.area);
        return true;
    });
}

void TForm::SetDesignPosition(QPoint position)
{
    designPosition_ = position;
    move(position);
}

QPoint TForm::PlacedWithin(const QRect& frame, const QRect& available)
{
    const auto placed = [](int start, int length, int areaStart, int areaLength) {
        return std::max(areaStart, std::min(start, areaStart + areaLength - length));
    };
    return {placed(frame.x(), frame.width(), available.x(), available.width()),
            placed(frame.y(), frame.height(), available.y(), available.height())};
}

void TForm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (placement_ != Placement::NotYet) return;
    placement_ = Placement::FrameUnknown;
    if (const QWindow* window = windowHandle(); window && !WindowManagerRuns(*window))
        PlaceFrame(*window, QMargins());
    PlaceOnceFrameKnown();
}

bool TForm::event(QEvent* event)
{
    if (HoldUntilFrameEnd(event)) return true;
    const bool handled = QWidget::event(event);
    if (placement_ == Placement::FrameUnknown && MayFollowTheFrame(event)) PlaceOnceFrameKnown();
    return handled;
}

// The events by which a window learns of its frame: the window manager moves the
// window into its frame, activates it, and it is painted once mapped.
bool TForm::MayFollowTheFrame(const QEvent* event)
{
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::WindowActivate:
    case QEvent::UpdateRequest:
        return true;
    default:
        return false;
    }
}

// True when an update request comes within a frame of the latest paint: it is then
// served when the frame ends.
bool TForm::HoldUntilFrameEnd(QEvent* event)
{
    if (event->type() != QEvent::UpdateRequest) return false;
    if (!gRepaintingNow && sinceLastPaint_.isValid() && sinceLastPaint_.elapsed() < kFrameMs) {
        ArrangeFrameEnd();
        return true;
    }
    if (!gRepaintingNow) MarkHeldAreas(this);
    if (heldAreas_.empty()) frameEnd_.stop();
    sinceLastPaint_.start();
    return false;
}

void TForm::PaintPendingChanges()
{
    MarkHeldAreas(this);
    QEvent paint(QEvent::UpdateRequest);
    sinceLastPaint_.start();
    QWidget::event(&paint);
}

// The position is decided once, from the frame the window system has given the
// window, and the window is moved only when it is not there already. The move
// names the inner corner, from the frame's margins as they are now: the window's
// own idea of them may still be the unframed one, which would put the window a
// title bar's height off.
void TForm::PlaceOnceFrameKnown()
{
    const QWindow* window = windowHandle();
    if (!window) return;
    const QMargins margins = window->frameMargins();
    if (margins.isNull()) return;
    placement_ = Placement::Done;
    PlaceFrame(*window, margins);
}

// A minimum larger than the screen's available area with the frame around it (a
// large scale factor on a small screen) shrinks to that area, and so does the
// window, so the whole of it can be on the screen; the controls that stretch, the
// log first, give up the space. On a screen that holds the minimum nothing changes.
void TForm::FitScreen(const QScreen& screen, const QMargins& margins)
{
    if (!designMinimum_) designMinimum_ = minimumSize();
    const QSize room = screen.availableGeometry().size().shrunkBy(margins);
    setMinimumSize(designMinimum_->boundedTo(room));
    if (width() > room.width() || height() > room.height()) resize(size().boundedTo(room));
}

void TForm::PlaceFrame(const QWindow& window, const QMargins& margins)
{
    QScreen* screen = QGuiApplication::screenAt(designPosition_);
    if (!screen) screen = window.screen();
    if (!screen) return;
    FitScreen(*screen, margins);
    const QRect frame = window.frameGeometry();
    const QPoint placed = PlacedWithin(QRect(designPosition_, frame.size()), screen->availableGeometry());
    if (frame.topLeft() != placed) setGeometry(QRect(placed + QPoint(margins.left(), margins.top()), size()));
}
