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
    if (placed_) return;
    placed_ = true;
    PlaceOnScreen();
}

// The frame's margins are the window system's: known once the window exists.
void TForm::PlaceOnScreen()
{
    QScreen* screen = QGuiApplication::screenAt(designPosition_);
    if (!screen) screen = this->screen();
    if (!screen) return;
    const QMargins margins = windowHandle() ? windowHandle()->frameMargins() : QMargins();
    const QRect frame(designPosition_, size().grownBy(margins));
    move(PlacedWithin(frame, screen->availableGeometry()));
}
