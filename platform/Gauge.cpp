// The bar gauge and its painting (see Gauge.h).
#include "platform/Gauge.h"

#include "platform/Form.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {
constexpr int kMinValue = 0;
constexpr int kMaxValue = 100;
const QColor kSkyBlue(166, 202, 240);

// The device pixel rectangle whose edges are nearest to those of the logical one.
QRect SnappedToPixels(const QRectF& rect)
{
    const QPoint topLeft(static_cast<int>(std::lround(rect.left())), static_cast<int>(std::lround(rect.top())));
    const QPoint end(static_cast<int>(std::lround(rect.right())), static_cast<int>(std::lround(rect.bottom())));
    return {topLeft, end - QPoint(1, 1)};
}
} // namespace

TCGauge::TCGauge(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
}

void TCGauge::Refresh()
{
    if (paintedProgress_ != progress_) TForm::RepaintNow(this);
}

void TCGauge::SetProgress(int progress)
{
    const int clamped = std::clamp(progress, kMinValue, kMaxValue);
    if (clamped == progress_) return;
    progress_ = clamped;
    TForm::PaintAtNextFrame(this, rect());
}

void TCGauge::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    DrawFrameAndBar(painter);
    painter.setPen(Qt::black);
    painter.drawText(rect().adjusted(1, 1, -1, -1), Qt::AlignCenter, QString::number(progress_) + QLatin1Char('%'));
    paintedProgress_ = progress_;
}

// Paints in the device's own pixels: the widget's edges are snapped to the pixel
// grid and the border is one device pixel thick per whole unit of the ratio.
void TCGauge::DrawFrameAndBar(QPainter& painter) const
{
    const QTransform toDevice = painter.deviceTransform();
    const QRect outer = SnappedToPixels(toDevice.mapRect(QRectF(rect())));
    const int border = std::max(1, static_cast<int>(toDevice.m11()));
    painter.save();
    painter.setWorldTransform(toDevice.inverted() * painter.worldTransform());
    painter.fillRect(outer, Qt::black);
    const QRect inside = outer.adjusted(border, border, -border, -border);
    painter.fillRect(inside, Qt::white);
    QRect bar = inside;
    bar.setWidth(inside.width() * (progress_ - kMinValue) / (kMaxValue - kMinValue));
    painter.fillRect(bar, kSkyBlue);
    painter.restore();
}
