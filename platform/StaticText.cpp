#include "platform/StaticText.h"

TStaticText::TStaticText(QWidget* parent, const AnsiString& caption, Qt::Alignment alignment)
    : QLabel(parent)
{
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setAlignment(alignment | Qt::AlignVCenter);
    setTextFormat(Qt::PlainText);
    setFocusPolicy(Qt::NoFocus);
    SetCaption(caption);
}
