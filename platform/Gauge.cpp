#include "Gauge.h"

#include <QPainter>

#include <algorithm>

namespace {
constexpr int kMinValue = 0;
constexpr int kMaxValue = 100;
const QColor kSkyBlue(166, 202, 240);
} // namespace

TCGauge::TCGauge(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
}

void TCGauge::SetProgress(int progress)
{
    const int clamped = std::clamp(progress, kMinValue, kMaxValue);
    if (clamped == progress_) return;
    progress_ = clamped;
    update();
}

void TCGauge::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect frame = rect().adjusted(0, 0, -1, -1);
    const QRect inside = rect().adjusted(1, 1, -1, -1);
    painter.fillRect(inside, Qt::white);
    QRect bar = inside;
    bar.setWidth(inside.width() * (progress_ - kMinValue) / (kMaxValue - kMinValue));
    painter.fillRect(bar, kSkyBlue);
    painter.setPen(Qt::black);
    painter.drawRect(frame);
    painter.drawText(inside, Qt::AlignCenter, QString::number(progress_) + QLatin1Char('%'));
    paintedProgress_ = progress_;
}
