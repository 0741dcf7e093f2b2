// The window's changes reach the screen through update requests: posted when a
// widget first changes after a paint, then held by the toolkit until one is
// served, however many changes follow. An early request is set aside here and
// served when the frame ends; a repaint asked for at once is served as it comes.
#include "Form.h"

#include <QEvent>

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

bool TForm::event(QEvent* event)
{
    if (event->type() != QEvent::UpdateRequest) return QWidget::event(event);
    if (!gRepaintingNow && sinceLastPaint_.isValid() && sinceLastPaint_.elapsed() < kFrameMs) {
        if (!frameEnd_.isActive()) frameEnd_.start(static_cast<int>(kFrameMs - sinceLastPaint_.elapsed()));
        return true;
    }
    frameEnd_.stop();
    sinceLastPaint_.start();
    return QWidget::event(event);
}

void TForm::PaintPendingChanges()
{
    QEvent paint(QEvent::UpdateRequest);
    sinceLastPaint_.start();
    QWidget::event(&paint);
}
