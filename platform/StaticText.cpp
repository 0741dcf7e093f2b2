// The caption's record-now, paint-later rule: a change asks for one paint, and
// further changes before it is served only replace the text it will draw.
#include "platform/StaticText.h"

#include "platform/Form.h"

#include <QPaintEvent>
#include <QPainter>
#include <QStyle>

TStaticText::TStaticText(QWidget* parent, const AnsiString& caption, Qt::Alignment alignment)
    : QFrame(parent), caption_(caption), alignment_(alignment | Qt::AlignVCenter)
{
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setFocusPolicy(Qt::NoFocus);
}

void TStaticText::SetCaption(std::string_view bytes)
{
    if (bytes == caption_.bytes()) return;
    caption_.assign(bytes);
    if (paintAsked_ || !isVisible()) return; // a hidden caption is painted in full when shown
    paintAsked_ = true;
    TForm::PaintAtNextFrame(this, contentsRect());
}

// A change of the text repaints the inside alone: the frame stays as painted.
void TStaticText::paintEvent(QPaintEvent* event)
{
    paintAsked_ = false;
    if (!contentsRect().contains(event->rect())) QFrame::paintEvent(event);
    QPainter painter(this);
    style()->drawItemText(&painter, TextRect(), static_cast<int>(QStyle::visualAlignment(layoutDirection(), alignment_)),
                          palette(), isEnabled(), caption_.toQString(), foregroundRole());
}

// The frame's inside, less the indent a framed label keeps from the side its text
// is aligned to.
QRect TStaticText::TextRect() const
{
    QRect inside = contentsRect();
    const int indent = fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2;
    const Qt::Alignment aligned = QStyle::visualAlignment(layoutDirection(), alignment_);
    if (aligned & Qt::AlignLeft) inside.setLeft(inside.left() + indent);
    if (aligned & Qt::AlignRight) inside.setRight(inside.right() - indent);
    return inside;
}
