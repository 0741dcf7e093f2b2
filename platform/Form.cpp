// The window's changes reach the screen through update requests: posted when a
// widget first changes after a paint, then held by the toolkit until one is
// served, however many changes follow. An early request is set aside here and
// served when the frame ends; a repaint asked for at once is served as it comes.
#include "platform/Form.h"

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
    gRepaintingNow = true;
    widget->repaint();
    gRepaintingNow = false;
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
    PlaceOnScreen();
    placement_ = FrameMargins().isNull() ? Placement::FrameUnknown : Placement::Done;
}

bool TForm::event(QEvent* event)
{
    if (HoldUntilFrameEnd(event)) return true;
    const bool handled = QWidget::event(event);
    PlaceOnceFrameKnown(event);
    return handled;
}

// True when an update request comes within a frame of the latest paint: it is then
// served when the frame ends.
bool TForm::HoldUntilFrameEnd(QEvent* event)
{
    if (event->type() != QEvent::UpdateRequest) return false;
    if (!gRepaintingNow && sinceLastPaint_.isValid() && sinceLastPaint_.elapsed() < kFrameMs) {
        if (!frameEnd_.isActive()) frameEnd_.start(static_cast<int>(kFrameMs - sinceLastPaint_.elapsed()));
        return true;
    }
    frameEnd_.stop();
    sinceLastPaint_.start();
    return false;
}

void TForm::PaintPendingChanges()
{
    QEvent paint(QEvent::UpdateRequest);
    sinceLastPaint_.start();
    QWidget::event(&paint);
}

void TForm::PlaceOnceFrameKnown(QEvent* event)
{
    const bool frameMayBeKnown = event->type() == QEvent::Move || event->type() == QEvent::WindowActivate;
    if (placement_ == Placement::FrameUnknown && frameMayBeKnown && !FrameMargins().isNull()) {
        placement_ = Placement::Done;
        PlaceOnScreen();
    }
}

QMargins TForm::FrameMargins() const
{
    return windowHandle() ? windowHandle()->frameMargins() : QMargins();
}

void TForm::PlaceOnScreen()
{
    QScreen* screen = QGuiApplication::screenAt(designPosition_);
    if (!screen) screen = this->screen();
    if (!screen) return;
    const QRect frame(designPosition_, size().grownBy(FrameMargins()));
    move(PlacedWithin(frame, screen->availableGeometry()));
}
