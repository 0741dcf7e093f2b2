#include "Form.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include <algorithm>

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
    const bool handled = QWidget::event(event);
    const bool frameMayBeKnown = event->type() == QEvent::Move || event->type() == QEvent::WindowActivate;
    if (placement_ == Placement::FrameUnknown && frameMayBeKnown && !FrameMargins().isNull()) {
        placement_ = Placement::Done;
        PlaceOnScreen();
    }
    return handled;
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
